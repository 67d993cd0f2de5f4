/*
 * Suspends a coroutine on the shared clock and resumes it from a clock callback, which the
 * destructor cancels while it is pending.
 */
#include "app/async/timer.h"

#include <QCoreApplication>

#include <utility>

namespace olvik::async {

Sleep::Sleep(std::chrono::milliseconds duration) : duration_(duration) {}
Sleep::Sleep(Sleep&& other) noexcept
    : duration_(other.duration_), clock_(std::move(other.clock_)), timer_(std::exchange(other.timer_, 0)) {}
Sleep::~Sleep() {
    if (clock_ && timer_ != 0) clock_->cancel(timer_);
}

void Sleep::await_suspend(std::coroutine_handle<> waiting) {
    clock_ = shared_clock();
    timer_ = clock_->after(duration_, QCoreApplication::instance(), [this, waiting] {
        // Cleared before the resume, which may destroy this object: its destructor then finds
        // nothing to cancel.
        timer_ = 0;
        waiting.resume();
    });
}

}  // namespace olvik::async
