#include "app/async/executor.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <QThreadPool>
#include <algorithm>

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
    pool().start(std::move(f), priority);
}

}  // namespace olvik::async
