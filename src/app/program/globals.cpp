/*
 * Finds or makes the registry under the application object and batches change notices. queue
 * collects the changed types and posts one deliver to the event loop, which then calls the
 * observers of those types.
 */
#include "app/program/globals.h"

#include <QCoreApplication>
#include <QThread>

#include "design-core/base/check.h"

namespace olvik {

Globals::Globals(QObject* app) : QObject(app) {}

Globals& Globals::of_app() {
    QCoreApplication* app = QCoreApplication::instance();
    OLVIK_CHECK(app != nullptr, "the application globals were used before the application exists");
    auto* registry = app->findChild<Globals*>(QString(), Qt::FindDirectChildrenOnly);
    return registry != nullptr ? *registry : *new Globals(app);
}

void Globals::check_thread() const {
    OLVIK_CHECK(QThread::currentThread() == thread(), "an application global was used off the UI thread");
}

void Globals::queue(std::type_index type) {
    check_thread();
    pending_.insert(type);
    if (delivery_queued_) return;
    delivery_queued_ = true;
    QMetaObject::invokeMethod(this, &Globals::deliver, Qt::QueuedConnection);
}

void Globals::deliver() {
    // The flag and the set are reset before observers run, so a change made inside a callback
    // queues a fresh delivery instead of being lost.
    delivery_queued_ = false;
    std::unordered_set<std::type_index> changed;
    changed.swap(pending_);
    std::erase_if(observers_, [](const Observer& observer) { return observer.owner.isNull(); });
    // An observer may subscribe, or change another global, while we call: walk a copy.
    std::vector<Observer> observers = observers_;
    for (const Observer& observer : observers) {
        // The owner is tested again because an earlier callback in this pass may have destroyed
        // it.
        if (!observer.owner.isNull() && changed.contains(observer.type)) observer.changed();
    }
}

}  // namespace olvik
