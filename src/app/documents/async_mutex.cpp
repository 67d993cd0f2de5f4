#include "app/documents/async_mutex.h"

#include <QCoreApplication>
#include <QTimer>

namespace olvik {

void AsyncMutex::Guard::release() {
    if (!mutex_) return;
    std::shared_ptr<AsyncMutex> mutex = std::move(mutex_);
    mutex_.reset();
    // A guard may come back from a background job: the release happens on the UI thread.
    QMetaObject::invokeMethod(QCoreApplication::instance(), [mutex] { mutex->unlock(); }, Qt::QueuedConnection);
}

void AsyncMutex::lock(std::function<void(Guard)> locked) {
    if (!locked_) {
        locked_ = true;
        auto self = shared_from_this();
        QTimer::singleShot(0, QCoreApplication::instance(), [self, locked = std::move(locked)] { locked(Guard(self)); });
        return;
    }
    waiting_.push_back(std::move(locked));
}

void AsyncMutex::unlock() {
    if (waiting_.empty()) {
        locked_ = false;
        return;
    }
    auto next = std::move(waiting_.front());
    waiting_.pop_front();
    next(Guard(shared_from_this()));
}

}  // namespace olvik
