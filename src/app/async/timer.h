#pragma once
// An awaitable pause on the application's clock. A task dropped while it sleeps is never resumed: its
// callback is cancelled with it.

#include <chrono>
#include <coroutine>
#include <memory>

#include "app/async/clock.h"

namespace olvik::async {

class Sleep {
  public:
    explicit Sleep(std::chrono::milliseconds duration);
    Sleep(Sleep&&) noexcept;
    Sleep& operator=(Sleep&&) = delete;
    ~Sleep();

    bool await_ready() const noexcept { return duration_.count() < 0; }
    void await_suspend(std::coroutine_handle<> waiting);
    void await_resume() const noexcept {}

  private:
    std::chrono::milliseconds duration_;
    std::shared_ptr<Clock> clock_;  // the clock the callback waits on, once suspended
    TimerId timer_ = 0;
};

// Resumes the awaiting task after `duration` on the application's clock (zero: at the next event-loop
// turn).
inline Sleep sleep_for(std::chrono::milliseconds duration) {
    return Sleep(duration);
}

}  // namespace olvik::async
