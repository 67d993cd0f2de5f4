#include "design-mcp/thread_pool.h"

#include <pthread.h>

#include <system_error>
#include <thread>

namespace design_mcp {

void name_this_thread(const char* name) {
    pthread_setname_np(pthread_self(), name);
}

std::shared_ptr<ThreadPool> ThreadPool::make(std::size_t max_threads, std::string thread_name) {
    return std::shared_ptr<ThreadPool>(new ThreadPool(max_threads, std::move(thread_name)));
}

void ThreadPool::submit(std::function<void()> job) {
    std::lock_guard lock(mutex_);
    if (closed_) return;
    jobs_.push_back(std::move(job));
    // A woken thread counts as waiting until it takes its job: a job needs a new thread whenever the queue
    // holds more jobs than there are waiting threads to take them.
    if (jobs_.size() > waiting_ && threads_ < max_threads_) {
        try {
            std::thread([self = shared_from_this()] { self->work(); }).detach();
            ++threads_;
            return;
        } catch (const std::system_error&) {
            // No thread to be had: a running one takes the job when it is free.
            if (threads_ > 0) return;
            jobs_.pop_back();
            throw;
        }
    }
    wake_.notify_one();
}

void ThreadPool::close(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(mutex_);
    closed_ = true;
    jobs_.clear();
    wake_.notify_all();
    idle_.wait_until(lock, deadline, [&] { return running_ == 0; });
}

void ThreadPool::work() {
    name_this_thread(thread_name_.c_str());
    std::unique_lock lock(mutex_);
    for (;;) {
        ++waiting_;
        wake_.wait(lock, [&] { return closed_ || !jobs_.empty(); });
        --waiting_;
        if (jobs_.empty()) break;
        auto job = std::move(jobs_.front());
        jobs_.pop_front();
        ++running_;
        lock.unlock();
        job();
        job = nullptr;
        lock.lock();
        --running_;
        idle_.notify_all();
    }
    --threads_;
}

}  // namespace design_mcp
