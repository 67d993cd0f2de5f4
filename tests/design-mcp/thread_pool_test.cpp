#include "design-mcp/thread_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

using namespace std::chrono_literals;
using design_mcp::ThreadPool;

// Jobs that each wait for all the others to have started: they finish only if they run side by side.
struct Rendezvous {
    explicit Rendezvous(int count) : count(count) {}
    bool meet() {
        std::unique_lock lock(mutex);
        ++arrived;
        changed.notify_all();
        return changed.wait_for(lock, 5s, [&] { return arrived >= count; });
    }
    bool wait_done(int expected) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, 10s, [&] { return done == expected; });
    }
    void finish(bool met) {
        std::lock_guard lock(mutex);
        ++done;
        if (met) ++met_count;
        changed.notify_all();
    }
    const int count;
    std::mutex mutex;
    std::condition_variable changed;
    int arrived = 0, done = 0, met_count = 0;
};

TEST(ThreadPool, JobsSubmittedTogetherRunSideBySideEvenWithIdleThreadsAround) {
    auto pool = ThreadPool::make(64, "test-pool");
    // A first round leaves idle threads waiting; the second round comes in a burst, faster than a woken
    // thread takes its job, and must still get a thread for every job.
    for (int round : {4, 20}) {
        Rendezvous meeting(round);
        for (int i = 0; i < round; ++i) pool->submit([&] { meeting.finish(meeting.meet()); });
        ASSERT_TRUE(meeting.wait_done(round));
        EXPECT_EQ(meeting.met_count, round) << "jobs of a round of " << round << " waited for each other";
    }
    pool->close(std::chrono::steady_clock::now() + 1s);
}

TEST(ThreadPool, BeyondItsThreadsJobsWaitTheirTurnInOrder) {
    auto pool = ThreadPool::make(1, "test-pool");
    std::mutex mutex;
    std::vector<int> order;
    std::atomic<int> done = 0;
    for (int i = 0; i < 5; ++i)
        pool->submit([&, i] {
            std::lock_guard lock(mutex);
            order.push_back(i);
            ++done;
        });
    for (int spin = 0; spin < 500 && done < 5; ++spin) std::this_thread::sleep_for(10ms);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
    pool->close(std::chrono::steady_clock::now() + 1s);
}

}  // namespace
