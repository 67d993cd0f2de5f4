#pragma once
// A one-shot reply channel: one value from any thread to one receiver. The sender can ask whether the
// receiver has gone (so a worker skips a job nobody waits for), and a sender dropped without a value
// fails the receiver with "oneshot canceled". The receiver is awaited by a task on the UI thread, or
// waited for with a deadline by a plain thread.

#include <chrono>
#include <condition_variable>
#include <coroutine>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "app/async/executor.h"
#include "design-core/base/result.h"

namespace olvik::async {

inline constexpr const char* oneshot_canceled = "oneshot canceled";

namespace detail {

template <typename T>
struct OneshotCore {
    std::mutex mutex;
    std::condition_variable changed;
    std::optional<T> value;
    bool sender_gone = false;
    bool receiver_gone = false;
    std::coroutine_handle<> task;  // the awaiting task, if any

    // Wakes whoever waits, after the value arrived or the sender went. Called with the lock held.
    void wake(std::shared_ptr<OneshotCore> self) {
        changed.notify_all();
        if (!task) return;
        post_to_ui([self = std::move(self)] {
            std::coroutine_handle<> task;
            {
                std::lock_guard lock(self->mutex);
                if (self->receiver_gone) return;
                task = std::exchange(self->task, {});
            }
            if (task) task.resume();
        });
    }
};

}  // namespace detail

template <typename T>
class OneshotSender {
  public:
    explicit OneshotSender(std::shared_ptr<detail::OneshotCore<T>> core) : core_(std::move(core)) {}
    OneshotSender(OneshotSender&&) noexcept = default;
    OneshotSender& operator=(OneshotSender&&) noexcept = default;
    ~OneshotSender() {
        if (!core_) return;
        std::lock_guard lock(core_->mutex);
        core_->sender_gone = true;
        core_->wake(core_);
    }

    // True once the receiver has gone: nobody will see a value.
    bool is_closed() const {
        std::lock_guard lock(core_->mutex);
        return core_->receiver_gone;
    }

    // Sends the value; false (and the value dropped) when the receiver has gone.
    bool send(T value) && {
        auto core = std::move(core_);
        std::lock_guard lock(core->mutex);
        core->sender_gone = true;
        if (core->receiver_gone) return false;
        core->value.emplace(std::move(value));
        core->wake(core);
        return true;
    }

  private:
    std::shared_ptr<detail::OneshotCore<T>> core_;
};

template <typename T>
class OneshotReceiver {
  public:
    using Reply = design_core::Result<T, std::string>;

    explicit OneshotReceiver(std::shared_ptr<detail::OneshotCore<T>> core) : core_(std::move(core)) {}
    OneshotReceiver(OneshotReceiver&&) noexcept = default;
    OneshotReceiver& operator=(OneshotReceiver&&) noexcept = default;
    ~OneshotReceiver() {
        if (!core_) return;
        std::lock_guard lock(core_->mutex);
        core_->receiver_gone = true;
        core_->task = {};
    }

    // Waits on a plain thread; nothing when the deadline passed first.
    std::optional<Reply> wait_for(std::chrono::milliseconds timeout) {
        std::unique_lock lock(core_->mutex);
        if (!core_->changed.wait_for(lock, timeout, [&] { return core_->sender_gone; })) return std::nullopt;
        return take();
    }

    auto operator co_await() & noexcept {
        struct Awaiter {
            OneshotReceiver& receiver;
            bool await_ready() const noexcept { return false; }
            bool await_suspend(std::coroutine_handle<> task) {
                std::lock_guard lock(receiver.core_->mutex);
                if (receiver.core_->sender_gone) return false;
                receiver.core_->task = task;
                return true;
            }
            Reply await_resume() {
                std::lock_guard lock(receiver.core_->mutex);
                return receiver.take();
            }
        };
        return Awaiter{*this};
    }

  private:
    Reply take() {
        if (!core_->value) return design_core::err(std::string(oneshot_canceled));
        Reply reply(std::move(*core_->value));
        core_->value.reset();
        return reply;
    }

    std::shared_ptr<detail::OneshotCore<T>> core_;
};

template <typename T>
std::pair<OneshotSender<T>, OneshotReceiver<T>> oneshot() {
    auto core = std::make_shared<detail::OneshotCore<T>>();
    return {OneshotSender<T>(core), OneshotReceiver<T>(core)};
}

}  // namespace olvik::async
