#include "app/async/timer.h"

#include <QCoreApplication>
#include <QTimer>

namespace olvik::async {

Sleep::Sleep(std::chrono::milliseconds duration) : duration_(duration) {}
Sleep::Sleep(Sleep&&) noexcept = default;
Sleep::~Sleep() {
    if (waiting_) *waiting_ = false;
}

void Sleep::await_suspend(std::coroutine_handle<> waiting) {
    waiting_ = std::make_shared<bool>(true);
    QTimer::singleShot(duration_, Qt::PreciseTimer, QCoreApplication::instance(),
                       [alive = waiting_, waiting] {
                           if (*alive) waiting.resume();
                       });
}

}  // namespace olvik::async
