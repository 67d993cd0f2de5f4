#pragma once
// An asynchronous mutex for tasks on the UI thread (the save queue holds one for each save): `lock` is
// awaited and yields a guard; dropping the guard hands the mutex to the longest-waiting task, which
// resumes at the next event-loop turn. A task dropped while it waits leaves the queue.

#include <coroutine>
#include <deque>
#include <memory>

namespace olvik::async {

class AsyncMutex {
    struct State;

  public:
    AsyncMutex();
    ~AsyncMutex();
    AsyncMutex(const AsyncMutex&) = delete;
    AsyncMutex& operator=(const AsyncMutex&) = delete;

    class Guard {
      public:
        Guard() = default;
        Guard(Guard&& other) noexcept;
        Guard& operator=(Guard&& other) noexcept;
        ~Guard();
        explicit operator bool() const { return static_cast<bool>(state_); }

      private:
        friend class AsyncMutex;
        explicit Guard(std::shared_ptr<State> state) : state_(std::move(state)) {}
        std::shared_ptr<State> state_;
    };

    class Lock {
      public:
        explicit Lock(std::shared_ptr<State> state) : state_(std::move(state)) {}
        Lock(Lock&&) noexcept = default;
        ~Lock();
        bool await_ready() const noexcept { return false; }
        bool await_suspend(std::coroutine_handle<> task);
        Guard await_resume();

      private:
        std::shared_ptr<State> state_;
        std::shared_ptr<struct MutexWaiter> waiter_;
    };

    Lock lock() { return Lock(state_); }
    bool is_locked() const;

  private:
    std::shared_ptr<State> state_;
};

}  // namespace olvik::async
