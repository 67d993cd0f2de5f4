#include "app/async/executor.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMetaObject>
#include <QRunnable>
#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <exception>

#include "design-core/base/check.h"

namespace olvik::async {

namespace {

// ThreadSanitizer sees no order between a thread that queues a call and the thread that runs it: the
// handover happens inside Qt's event queue and thread pool, whose locks and atomics were not built with
// the sanitizer. A queued call is marked as handed over (release) once it is whole and as taken (acquire)
// before anything of it is read, so what the caller wrote before queuing, the call itself included, is
// ordered before the call runs, as Qt guarantees.
#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void* addr);
extern "C" void __tsan_release(void* addr);
void handed_over(void* job) { __tsan_release(job); }
void taken(void* job) { __tsan_acquire(job); }
#else
void handed_over(void*) {}
void taken(void*) {}
#endif

// A call queued for the UI thread. Qt moves it into the queued call it builds in the caller's code; each
// copy is marked as handed over once it is whole, so the last one, the one the UI thread runs, comes
// after everything the queuing wrote of it. Qt may destroy that copy on the queuing thread, once the UI
// thread has run it and let go: the run is marked as handed back, and the destruction as taking it.
class UiCall {
  public:
    explicit UiCall(std::function<void()> f) : f_(std::move(f)) { handed_over(this); }
    UiCall(UiCall&& other) noexcept : f_(std::move(other.f_)) { handed_over(this); }
    UiCall(const UiCall& other) : f_(other.f_) { handed_over(this); }
    UiCall& operator=(const UiCall&) = delete;
    ~UiCall() { taken(this); }
    void operator()() {
        taken(this);
        f_();
        handed_over(this);
    }

  private:
    std::function<void()> f_;
};

// A job of the background pool, run once and deleted by the pool.
class PoolJob final : public QRunnable {
  public:
    explicit PoolJob(std::function<void()> f) : f_(std::move(f)) { setAutoDelete(true); }
    void run() override {
        taken(this);
        try {
            f_();
        } catch (...) {
            detail::escaped_failure();
        }
    }

  private:
    std::function<void()> f_;
};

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
    QMetaObject::invokeMethod(app, UiCall(std::move(f)), Qt::QueuedConnection);
}

bool on_ui_thread() {
    QCoreApplication* app = QCoreApplication::instance();
    return app != nullptr && QThread::currentThread() == app->thread();
}

void run_in_background(std::function<void()> f, int priority) {
    auto* job = new PoolJob(std::move(f));
    handed_over(job);
    pool().start(job, priority);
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
