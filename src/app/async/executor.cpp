#include "app/async/executor.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMetaObject>
#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <exception>
#include <memory>

#include "design-core/base/check.h"

namespace olvik::async {

namespace {

// ThreadSanitizer sees no order between a thread that queues a call and the thread that runs it: the
// handover happens inside Qt's event queue and thread pool, whose locks and atomics were not built with
// the sanitizer. Each queued call marks its own job as handed over (release) and taken (acquire), so
// what the caller wrote before queuing is ordered before the call, as Qt guarantees.
#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void* addr);
extern "C" void __tsan_release(void* addr);
void handed_over(void* job) { __tsan_release(job); }
void taken(void* job) { __tsan_acquire(job); }
#else
void handed_over(void*) {}
void taken(void*) {}
#endif

// The job `f` as a call that runs it once, marked as handed over to the thread that will run it.
std::function<void()> handover(std::function<void()> f) {
    auto job = std::make_shared<std::function<void()>>(std::move(f));
    handed_over(job.get());
    return [job] {
        taken(job.get());
        (*job)();
    };
}

QThreadPool& pool() {
    static QThreadPool* const instance = [] {
        auto* p = new QThreadPool();
        p->setMaxThreadCount(std::max(4, QThread::idealThreadCount()));
        return p;
    }();
    return *instance;
}

}  // namespace

void post_to_ui(std::function<void()> f) {
    QCoreApplication* app = QCoreApplication::instance();
    OLVIK_CHECK(app != nullptr, "the UI thread runs a Qt application");
    QMetaObject::invokeMethod(app, handover(std::move(f)), Qt::QueuedConnection);
}

bool on_ui_thread() {
    QCoreApplication* app = QCoreApplication::instance();
    return app != nullptr && QThread::currentThread() == app->thread();
}

void run_in_background(std::function<void()> f, int priority) {
    pool().start(
        [f = handover(std::move(f))] {
            try {
                f();
            } catch (...) {
                detail::escaped_failure();
            }
        },
        priority);
}

namespace detail {

std::string escaped_failure() {
    std::string what = "an exception of an unknown kind";
    try {
        throw;
    } catch (const std::exception& e) {
        what = e.what();
    } catch (...) {
    }
    std::string failure = "an unexpected fault stopped the work: " + what;
    qWarning().noquote() << QString::fromStdString(failure);
    return failure;
}

}  // namespace detail

}  // namespace olvik::async
