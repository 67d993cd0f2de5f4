#include "app/async/mutex.h"

#include <algorithm>
#include <utility>

#include "app/async/executor.h"
#include "design-core/base/check.h"

namespace olvik::async {

struct MutexWaiter {
    std::coroutine_handle<> task;
    bool owns = false;       // the mutex was handed to this waiter
    bool cancelled = false;  // the waiting task has gone
};

struct AsyncMutex::State {
    bool locked = false;
    std::deque<std::shared_ptr<MutexWaiter>> waiters;

    // Hands the mutex to the next waiter, or leaves it unlocked.
    void release(const std::shared_ptr<State>& self) {
        if (waiters.empty()) {
            locked = false;
            return;
        }
        auto next = std::move(waiters.front());
        waiters.pop_front();
        next->owns = true;
        post_to_ui([self, next] {
            if (next->cancelled) {
                self->release(self);
            } else {
                next->task.resume();
            }
        });
    }
};

AsyncMutex::AsyncMutex() : state_(std::make_shared<State>()) {}
AsyncMutex::~AsyncMutex() = default;
bool AsyncMutex::is_locked() const {
    return state_->locked;
}

AsyncMutex::Guard::Guard(Guard&& other) noexcept : state_(std::exchange(other.state_, {})) {}
AsyncMutex::Guard& AsyncMutex::Guard::operator=(Guard&& other) noexcept {
    if (this != &other) {
        Guard old(std::move(*this));
        state_ = std::exchange(other.state_, {});
    }
    return *this;
}
AsyncMutex::Guard::~Guard() {
    if (!state_) return;
    // A guard may travel into background work (a save's document lock) and be dropped there: the
    // hand-over to the next waiter happens on the UI thread.
    if (on_ui_thread()) {
        state_->release(state_);
    } else {
        post_to_ui([state = std::move(state_)] { state->release(state); });
    }
}

AsyncMutex::Lock::~Lock() {
    if (!waiter_) return;
    waiter_->cancelled = true;
    if (!waiter_->owns) std::erase(state_->waiters, waiter_);
}

bool AsyncMutex::Lock::await_suspend(std::coroutine_handle<> task) {
    OLVIK_CHECK(on_ui_thread(), "the async mutex is taken on the UI thread");
    if (!state_->locked) {
        state_->locked = true;
        return false;
    }
    waiter_ = std::make_shared<MutexWaiter>();
    waiter_->task = task;
    state_->waiters.push_back(waiter_);
    return true;
}

AsyncMutex::Guard AsyncMutex::Lock::await_resume() {
    waiter_.reset();
    return Guard(state_);
}

}  // namespace olvik::async
