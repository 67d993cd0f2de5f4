#pragma once
// The two executors: the UI thread (the thread of the Qt application object), reached through queued
// calls, and the background pool for work that blocks or takes long, whose results come back to the UI
// thread. `background(f)` is awaited by a `Task`; a task dropped while it waits never sees the result.

#include <atomic>
#include <coroutine>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "design-core/base/result.h"

namespace olvik::async {

// Runs `f` on the UI thread at the end of the current event-loop turn; callable from any thread.
void post_to_ui(std::function<void()> f);

// True on the thread of the Qt application object (false when there is none).
bool on_ui_thread();

// Runs `f` on the background pool (at least four threads, so blocked fetches do not stall decoding). Queued
// work of a higher `priority` starts first. An exception that escapes `f` is logged and goes no further.
void run_in_background(std::function<void()> f, int priority = 0);

namespace detail {

// Inside a `catch`: the text of the exception being handled, as a task's failure ("an unexpected fault
// stopped the work: {what}"), written to the log as well.
std::string escaped_failure();

// Whether a job's result can carry a failure text: a `Result` whose error is a text.
template <typename R>
struct CarriesFailure : std::false_type {};
template <typename T>
struct CarriesFailure<design_core::Result<T, std::string>> : std::true_type {};

// Shared between an awaiting task and the background job: the result, and whether the task still waits.
template <typename R>
struct BackgroundState {
    std::optional<R> result;
    std::coroutine_handle<> waiting;
    std::atomic<bool> cancelled{false};
};

}  // namespace detail

// An awaitable that runs `f` on the background pool and resumes the awaiting task on the UI thread with
// its result. A job whose task has been dropped before the job starts is skipped. An exception that escapes
// `f` is that job's failure: the task resumes with it as the error when the result is a `Result` with a
// text as its error, and is otherwise never resumed (the failure is logged), as if it had been dropped.
template <typename F>
class Background {
  public:
    using R = std::invoke_result_t<F&>;
    explicit Background(F f, int priority = 0)
        : f_(std::move(f)), state_(std::make_shared<detail::BackgroundState<R>>()), priority_(priority) {}
    Background(Background&&) = default;
    ~Background() {
        if (state_) state_->cancelled = true;
    }

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting) {
        state_->waiting = waiting;
        run_in_background([state = state_, f = std::move(f_)]() mutable {
            if (state->cancelled) return;
            try {
                state->result.emplace(f());
            } catch (...) {
                std::string failure = detail::escaped_failure();
                if constexpr (!detail::CarriesFailure<R>::value) return;
                else state->result.emplace(design_core::err(std::move(failure)));
            }
            post_to_ui([state] {
                if (!state->cancelled) state->waiting.resume();
            });
        }, priority_);
    }
    R await_resume() { return std::move(*state_->result); }

  private:
    F f_;
    std::shared_ptr<detail::BackgroundState<R>> state_;
    int priority_ = 0;
};

template <typename F>
Background<F> background(F f, int priority = 0) {
    return Background<F>(std::move(f), priority);
}

}  // namespace olvik::async
