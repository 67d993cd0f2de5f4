#pragma once
// Threads for blocking work: up to a fixed number at once, further jobs wait their turn in order. The
// threads are started on demand and hold the pool themselves, so a job may outlive its owner's interest.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace design_mcp {

class ThreadPool : public std::enable_shared_from_this<ThreadPool> {
  public:
    static std::shared_ptr<ThreadPool> make(std::size_t max_threads, std::string thread_name);

    void submit(std::function<void()> job);
    // Drops the waiting jobs and lets idle threads end; waits until `deadline` for the running ones.
    void close(std::chrono::steady_clock::time_point deadline);

  private:
    ThreadPool(std::size_t max_threads, std::string thread_name)
        : max_threads_(max_threads), thread_name_(std::move(thread_name)) {}
    void work();

    const std::size_t max_threads_;
    const std::string thread_name_;
    std::mutex mutex_;
    std::condition_variable wake_, idle_;
    std::deque<std::function<void()>> jobs_;
    std::size_t threads_ = 0, waiting_ = 0, running_ = 0;
    bool closed_ = false;
};

// Names the calling thread (at most 15 characters show).
void name_this_thread(const char* name);

}  // namespace design_mcp
