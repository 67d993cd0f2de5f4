#include "app/async/executor.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMetaObject>
#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <exception>

#include "design-core/base/check.h"

namespace olvik::async {

namespace {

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
    QMetaObject::invokeMethod(app, std::move(f), Qt::QueuedConnection);
}

bool on_ui_thread() {
    QCoreApplication* app = QCoreApplication::instance();
    return app != nullptr && QThread::currentThread() == app->thread();
}

void run_in_background(std::function<void()> f, int priority) {
    pool().start(
        [f = std::move(f)] {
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
