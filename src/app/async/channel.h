#pragma once
// A bounded channel from any thread to tasks on the UI thread. `try_send` never waits: it hands the value
// to the longest-waiting receiver, or buffers it while there is room. `recv` is awaited by tasks; it
// yields nothing once every sender has gone and the buffer is empty. Copies of a sender or a receiver
// share the channel; it closes for receivers when the last sender drops and for senders when the last
// receiver drops. A value handed to a task that is dropped before it resumes goes back into the channel.

#include <coroutine>
#include <cstddef>
#include <deque>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "app/async/executor.h"

namespace olvik::async {

enum class SendResult { Sent, Full, Closed };

namespace detail {

template <typename T>
struct ChannelCore : std::enable_shared_from_this<ChannelCore<T>> {
    struct Waiter {
        std::coroutine_handle<> task;
        std::optional<T> value;
        bool handed = false;     // a value or the end was handed over; a resume is queued
        bool cancelled = false;  // the waiting task has gone (UI thread only)
    };

    explicit ChannelCore(std::size_t capacity) : capacity(capacity) {}

    SendResult try_send(T value) {
        std::shared_ptr<Waiter> waiter;
        {
            std::lock_guard lock(mutex);
            if (receivers == 0) return SendResult::Closed;
            if (waiters.empty()) {
                if (buffer.size() >= capacity) return SendResult::Full;
                buffer.push_back(std::move(value));
                return SendResult::Sent;
            }
            waiter = std::move(waiters.front());
            waiters.pop_front();
            waiter->value.emplace(std::move(value));
            waiter->handed = true;
        }
        wake(std::move(waiter));
        return SendResult::Sent;
    }

    void wake(std::shared_ptr<Waiter> waiter) {
        post_to_ui([core = this->shared_from_this(), waiter = std::move(waiter)]() mutable {
            if (!waiter->cancelled) {
                waiter->task.resume();
            } else if (waiter->value) {
                core->try_send(std::move(*waiter->value));
            }
        });
    }

    void drop_sender() {
        std::deque<std::shared_ptr<Waiter>> ended;
        {
            std::lock_guard lock(mutex);
            if (--senders > 0) return;
            ended.swap(waiters);
            for (auto& waiter : ended) waiter->handed = true;
        }
        for (auto& waiter : ended) wake(std::move(waiter));
    }

    void drop_receiver() {
        std::lock_guard lock(mutex);
        if (--receivers == 0) buffer.clear();
    }

    std::mutex mutex;
    const std::size_t capacity;
    std::deque<T> buffer;
    std::deque<std::shared_ptr<Waiter>> waiters;
    std::size_t senders = 1;
    std::size_t receivers = 1;
};

}  // namespace detail

template <typename T>
class Sender {
  public:
    explicit Sender(std::shared_ptr<detail::ChannelCore<T>> core) : core_(std::move(core)) {}
    Sender(const Sender& other) : core_(other.core_) {
        std::lock_guard lock(core_->mutex);
        ++core_->senders;
    }
    Sender(Sender&&) noexcept = default;
    Sender& operator=(Sender other) noexcept {
        std::swap(core_, other.core_);
        return *this;
    }
    ~Sender() {
        if (core_) core_->drop_sender();
    }

    SendResult try_send(T value) const { return core_->try_send(std::move(value)); }

  private:
    std::shared_ptr<detail::ChannelCore<T>> core_;
};

template <typename T>
class Receiver {
  public:
    explicit Receiver(std::shared_ptr<detail::ChannelCore<T>> core) : core_(std::move(core)) {}
    Receiver(const Receiver& other) : core_(other.core_) {
        std::lock_guard lock(core_->mutex);
        ++core_->receivers;
    }
    Receiver(Receiver&&) noexcept = default;
    Receiver& operator=(Receiver other) noexcept {
        std::swap(core_, other.core_);
        return *this;
    }
    ~Receiver() {
        if (core_) core_->drop_receiver();
    }

    class Recv {
      public:
        explicit Recv(std::shared_ptr<detail::ChannelCore<T>> core) : core_(std::move(core)) {}
        Recv(Recv&&) noexcept = default;
        ~Recv() {
            if (!waiter_) return;
            waiter_->cancelled = true;
            std::lock_guard lock(core_->mutex);
            if (!waiter_->handed) std::erase(core_->waiters, waiter_);
        }

        bool await_ready() const noexcept { return false; }
        bool await_suspend(std::coroutine_handle<> task) {
            std::lock_guard lock(core_->mutex);
            if (!core_->buffer.empty()) {
                ready_.emplace(std::move(core_->buffer.front()));
                core_->buffer.pop_front();
                return false;
            }
            if (core_->senders == 0) return false;
            waiter_ = std::make_shared<typename detail::ChannelCore<T>::Waiter>();
            waiter_->task = task;
            core_->waiters.push_back(waiter_);
            return true;
        }
        std::optional<T> await_resume() {
            if (ready_) return std::move(ready_);
            if (!waiter_) return std::nullopt;
            auto value = std::move(waiter_->value);
            waiter_.reset();
            return value;
        }

      private:
        std::shared_ptr<detail::ChannelCore<T>> core_;
        std::shared_ptr<typename detail::ChannelCore<T>::Waiter> waiter_;
        std::optional<T> ready_;
    };

    // The next value, or nothing once the channel has closed.
    Recv recv() const { return Recv(core_); }

  private:
    std::shared_ptr<detail::ChannelCore<T>> core_;
};

inline constexpr std::size_t unbounded = std::numeric_limits<std::size_t>::max();

template <typename T>
std::pair<Sender<T>, Receiver<T>> channel(std::size_t capacity) {
    auto core = std::make_shared<detail::ChannelCore<T>>(capacity);
    return {Sender<T>(core), Receiver<T>(core)};
}

}  // namespace olvik::async
