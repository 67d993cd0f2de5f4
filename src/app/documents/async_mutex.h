#pragma once
// An asynchronous mutex for tasks on the UI thread: a waiter is called back (through the event loop)
// when the lock is its own, in the order the waiters asked. Its guard can move into a background job
// and back; the lock is released when the last guard goes. Lock and callbacks on the UI thread only.

#include <deque>
#include <functional>
#include <memory>

namespace olvik {

class AsyncMutex : public std::enable_shared_from_this<AsyncMutex> {
public:
    class Guard {
    public:
        Guard() = default;
        Guard(Guard&&) noexcept = default;
        Guard& operator=(Guard&&) noexcept = default;
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;
        ~Guard() { release(); }
        bool held() const { return mutex_ != nullptr; }
        void release();

    private:
        friend class AsyncMutex;
        explicit Guard(std::shared_ptr<AsyncMutex> mutex) : mutex_(std::move(mutex)) {}
        std::shared_ptr<AsyncMutex> mutex_;
    };

    static std::shared_ptr<AsyncMutex> make() { return std::shared_ptr<AsyncMutex>(new AsyncMutex()); }

    // Calls `locked` with the guard once every earlier waiter has had the lock and let it go.
    void lock(std::function<void(Guard)> locked);
    bool is_locked() const { return locked_; }

private:
    AsyncMutex() = default;
    void unlock();

    bool locked_ = false;
    std::deque<std::function<void(Guard)>> waiting_;
};

}  // namespace olvik
