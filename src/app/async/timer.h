#pragma once
// An awaitable pause on the UI thread's event loop. A task dropped while it sleeps is never resumed by
// its timer.

#include <chrono>
#include <coroutine>
#include <memory>

namespace olvik::async {

class Sleep {
  public:
    explicit Sleep(std::chrono::milliseconds duration);
    Sleep(Sleep&&) noexcept;
    ~Sleep();

    bool await_ready() const noexcept { return duration_.count() < 0; }
    void await_suspend(std::coroutine_handle<> waiting);
    void await_resume() const noexcept {}

  private:
    std::chrono::milliseconds duration_;
    std::shared_ptr<bool> waiting_;  // false once the sleeping task is gone
};

// Resumes the awaiting task after `duration` (zero: at the next event-loop turn).
inline Sleep sleep_for(std::chrono::milliseconds duration) {
    return Sleep(duration);
}

}  // namespace olvik::async
