#pragma once
// `Task<T>`: a coroutine that runs on the UI thread. A task starts when it is started or awaited, and
// everything it waits for (background work, timers, channels) resumes it through a queued call on the UI
// thread. Dropping a task cancels it: the coroutine frame is destroyed where it is suspended, so it never
// resumes and every local it holds (a permit, a channel end) is released.

#include <coroutine>
#include <exception>
#include <functional>
#include <optional>
#include <utility>

#include "design-core/base/check.h"

namespace olvik::async {

template <typename T>
class Task;

namespace detail {

// What every task promise shares: the coroutine waiting for it, or the callback of a started task.
struct PromiseBase {
    std::coroutine_handle<> continuation;
    std::function<void()> on_done;
    bool detached = false;

    std::suspend_always initial_suspend() noexcept { return {}; }

    struct FinalAwaiter {
        bool await_ready() noexcept { return false; }
        template <typename P>
        std::coroutine_handle<> await_suspend(std::coroutine_handle<P> self) noexcept {
            PromiseBase& promise = self.promise();
            if (promise.continuation) return promise.continuation;
            if (promise.detached) {
                self.destroy();
                return std::noop_coroutine();
            }
            // The callback may drop the task, which destroys this frame and the callback with it.
            auto done = std::move(promise.on_done);
            if (done) done();
            return std::noop_coroutine();
        }
        void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }

    void unhandled_exception() noexcept { std::terminate(); }
};

}  // namespace detail

template <typename T>
class [[nodiscard]] Task {
  public:
    struct promise_type : detail::PromiseBase {
        std::optional<T> value;
        Task get_return_object() { return Task(std::coroutine_handle<promise_type>::from_promise(*this)); }
        template <typename U>
        void return_value(U&& v) {
            value.emplace(std::forward<U>(v));
        }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Task() = default;
    Task(Task&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Task& operator=(Task&& other) noexcept {
        if (this != &other) {
            reset();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    ~Task() { reset(); }

    bool valid() const { return static_cast<bool>(handle_); }
    bool done() const { return handle_ && handle_.done(); }

    // Runs the task up to its first suspension; `on_done` is called on the UI thread when it finishes.
    void start(std::function<void()> on_done = {}) {
        OLVIK_CHECK(handle_ && !started_, "a task is started once");
        started_ = true;
        handle_.promise().on_done = std::move(on_done);
        handle_.resume();
    }

    // Starts the task and lets it own itself: its frame is released when it finishes.
    void detach() && {
        OLVIK_CHECK(handle_ && !started_, "a task is started once");
        auto handle = std::exchange(handle_, {});
        handle.promise().detached = true;
        handle.resume();
    }

    // The value of a finished task.
    T& result() {
        OLVIK_CHECK(done() && handle_.promise().value, "the result of a task that has not finished");
        return *handle_.promise().value;
    }

    // Drops the task: a suspended task never resumes and releases what it holds.
    void reset() {
        if (handle_) std::exchange(handle_, {}).destroy();
        started_ = false;
    }

    auto operator co_await() && noexcept {
        struct Awaiter {
            Handle handle;
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<> waiting) noexcept {
                handle.promise().continuation = waiting;
                return handle;
            }
            T await_resume() { return std::move(*handle.promise().value); }
        };
        OLVIK_CHECK(handle_ && !started_, "a task is awaited once and not started");
        started_ = true;
        return Awaiter{handle_};
    }

  private:
    explicit Task(Handle handle) : handle_(handle) {}
    Handle handle_;
    bool started_ = false;
};

// A task without a value.
struct Done {};

}  // namespace olvik::async
