/*
 * Checks tasks, the background pool, channels, oneshots and the async mutex on real timers and
 * threads. A test usually starts a task, turns the Qt event loop through run_task or run_until
 * until a condition holds, and then reads flags and results. Flags that a pool thread touches are
 * atomic, while those set by a task stay on the test's thread. Much of the checking is about
 * dropped tasks: reset destroys a suspended task, which must release what it holds, give up its
 * place in any queue and never resume.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "app/async/channel.h"
#include "app/async/executor.h"
#include "app/async/mutex.h"
#include "app/async/oneshot.h"
#include "app/async/task.h"
#include "app/async/timer.h"
#include "support/qt_loop.h"

namespace olvik::async {
namespace {

using namespace std::chrono_literals;
using olvik::testing::run_task;
using olvik::testing::run_until;

// The four fixtures add nothing to the Qt setup; they only group the tests by name.
class TaskTest : public olvik::testing::QtTest {};
class ChannelTest : public olvik::testing::QtTest {};
class OneshotTest : public olvik::testing::QtTest {};
class AsyncMutexTest : public olvik::testing::QtTest {};

// Counts the live copies of itself, to see what a dropped task released.
struct Held {
    std::shared_ptr<int> count;
    explicit Held(std::shared_ptr<int> c) : count(std::move(c)) { ++*count; }
    // A move hands the count over without changing it. The source is left null, so its destructor
    // does not count down a second time.
    Held(Held&& other) noexcept : count(std::move(other.count)) {}
    ~Held() {
        if (count) --*count;
    }
};

Task<int> add_later(int a, int b) {
    co_await sleep_for(5ms);
    co_return a + b;
}

Task<int> nested() {
    int first = co_await add_later(1, 2);
    int second = co_await add_later(first, 10);
    co_return second;
}

TEST_F(TaskTest, AwaitsNestedTasksAndTimers) {
    auto task = nested();
    // 1 + 2 = 3, then 3 + 10 = 13. The second call needs the first one's result, so the two sleeps
    // run one after the other.
    EXPECT_EQ(run_task(task), 13);
}

Task<bool> background_on_other_thread() {
    const auto ui = std::this_thread::get_id();
    auto worker = co_await background([] { return std::this_thread::get_id(); });
    // The second comparison runs after the await, so it shows where the task resumed and not where
    // the work ran.
    co_return worker != ui&& std::this_thread::get_id() == ui;
}

TEST_F(TaskTest, BackgroundWorkReturnsToTheUiThread) {
    auto task = background_on_other_thread();
    EXPECT_TRUE(run_task(task));
}

TEST_F(TaskTest, BackgroundPoolRunsFourBlockedJobsAtOnce) {
    std::atomic<int> running = 0, peak = 0;
    std::atomic<bool> release = false;
    // Each job stays in its loop until release is set, so the peak reaches 4 only if the pool runs
    // all four at the same time.
    for (int i = 0; i < 4; ++i) {
        run_in_background([&] {
            int now = ++running;
            // Raises peak to now unless it is already as high. A failed exchange reloads seen with
            // the current peak, so the loop ends once another thread has stored an equal or larger
            // number.
            for (int seen = peak; seen < now && !peak.compare_exchange_weak(seen, now);) {
            }
            while (!release) std::this_thread::sleep_for(1ms);
            --running;
        });
    }
    EXPECT_TRUE(run_until([&] { return peak == 4; }));
    release = true;
    // The jobs hold these locals by reference, so the test waits until each has counted itself out
    // before the locals go.
    EXPECT_TRUE(run_until([&] { return running == 0; }));
}

// The shared pointer is taken by value and so lives in the coroutine's own frame. The flag is a
// reference and must outlive the task.
Task<int> hold_and_sleep(std::shared_ptr<int> count, bool& resumed) {
    Held held(count);
    co_await sleep_for(20ms);
    resumed = true;
    co_return 1;
}

TEST_F(TaskTest, DroppingASuspendedTaskReleasesWhatItHoldsAndNeverResumes) {
    auto count = std::make_shared<int>(0);
    bool resumed = false;
    auto task = hold_and_sleep(count, resumed);
    task.start();
    // start runs the body up to its first suspension, so held already exists here.
    EXPECT_EQ(*count, 1);
    task.reset();
    // Destroying the suspended frame runs the destructors of its locals, as a normal return would.
    EXPECT_EQ(*count, 0);
    bool waited = false;
    // The captures live in the lambda object and not in the coroutine's frame, so the lambda needs
    // a name that outlives the task.
    auto pause = [&]() -> Task<Done> {
        // Three times the dropped task's 20 ms, so its timer would have come due by now.
        co_await sleep_for(60ms);
        waited = true;
        co_return Done{};
    };
    auto wait = pause();
    run_task(wait);
    EXPECT_TRUE(waited);
    EXPECT_FALSE(resumed);
}

// An exception out of background work is that work's failure: the awaiting task sees it as its error, and
// the pool, the program and the next job go on.
TEST_F(TaskTest, AnExceptionInBackgroundWorkIsThatWorksFailure) {
    using Outcome = design_core::Result<int, std::string>;
    auto failing = []() -> Task<Outcome> {
        // The return type is spelled out because a body that only throws would be deduced as void,
        // which has no place for an error.
        co_return co_await background([]() -> Outcome { throw std::runtime_error("the answer was cut"); });
    };
    auto first = failing();
    const Outcome failed = run_task(first);
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error(), "an unexpected fault stopped the work: the answer was cut");

    // An int has no what() to quote, so the message ends in a fixed phrase.
    auto unknown = []() -> Task<Outcome> { co_return co_await background([]() -> Outcome { throw 7; }); };
    auto second = unknown();
    EXPECT_EQ(run_task(second).error(), "an unexpected fault stopped the work: an exception of an unknown kind");

    // A result that cannot carry a failure: the task is left waiting, as a dropped one is.
    bool resumed = false;
    auto plain = [&]() -> Task<Done> {
        co_await background([]() -> int { throw std::logic_error("no"); });
        resumed = true;
        co_return Done{};
    };
    auto third = plain();
    third.start();
    std::atomic<bool> raw_ran = false;
    // Nobody awaits this job, so its exception has nowhere to go. The next job must still run.
    run_in_background([] { throw std::runtime_error("raw"); });
    run_in_background([&] { raw_ran = true; });
    EXPECT_TRUE(run_until([&] { return raw_ran.load(); }));
    run_until([] { return false; }, 30ms);
    EXPECT_FALSE(resumed);
    // Four jobs have thrown by now, and the pool must still deliver an ordinary value.
    auto after = []() -> Task<Outcome> { co_return co_await background([] { return Outcome(5); }); };
    auto fourth = after();
    EXPECT_EQ(run_task(fourth).value(), 5);
}

TEST_F(TaskTest, DroppedWhileBackgroundWorkRunsNeverResumes) {
    std::atomic<bool> started = false, release = false, ran = false;
    bool resumed = false;
    auto body = [&]() -> Task<Done> {
        co_await background([&] {
            started = true;
            while (!release) std::this_thread::sleep_for(1ms);
            ran = true;
            return 0;
        });
        resumed = true;
        co_return Done{};
    };
    olvik::testing::qt_application();
    auto task = body();
    task.start();
    ASSERT_TRUE(run_until([&] { return started.load(); }));
    // Dropped while the job is still in its loop, so the result arrives when no task is left to
    // take it.
    task.reset();
    release = true;
    // Running work is not stopped by the drop; it finishes and its result is discarded. The wait
    // also keeps the captured locals alive until the job has set its last flag.
    EXPECT_TRUE(run_until([&] { return ran.load(); }));
    run_until([] { return false; }, 30ms);
    EXPECT_FALSE(resumed);
}

TEST_F(ChannelTest, BoundedTrySendAndReceiveInOrder) {
    auto [sender, receiver] = channel<int>(2);
    EXPECT_EQ(sender.try_send(1), SendResult::Sent);
    EXPECT_EQ(sender.try_send(2), SendResult::Sent);
    EXPECT_EQ(sender.try_send(3), SendResult::Full);
    // The receiver is a parameter and not a capture: the unnamed lambda is gone after this
    // statement, while parameters are copied into the coroutine's frame.
    auto task = [](Receiver<int> r) -> Task<std::vector<int>> {
        std::vector<int> got;
        while (auto value = co_await r.recv()) got.push_back(*value);
        co_return got;
    }(receiver);
    task.start();
    // There is room again because start has already taken out 1 and 2. The refused 3 was not kept,
    // so it is missing from the result.
    EXPECT_EQ(sender.try_send(4), SendResult::Sent);
    { auto gone = std::move(sender); }
    // With the only sender gone, recv gives an empty value after the queued ones, which ends the
    // task's loop.
    EXPECT_TRUE(run_until([&] { return task.done(); }));
    EXPECT_EQ(task.result(), (std::vector<int>{1, 2, 4}));
}

TEST_F(ChannelTest, SendFromAnotherThreadWakesTheWaitingTask) {
    auto [sender, receiver] = channel<int>(1);
    auto task = [](Receiver<int> r) -> Task<int> { co_return (co_await r.recv()).value_or(-1); }(receiver);
    task.start();
    // The thread has ended before the event loop turns, so the wake-up must wait for this thread.
    // The copied sender leaves the original open, so -1 would mean a wrongly closed channel.
    std::thread([s = sender] { EXPECT_EQ(s.try_send(7), SendResult::Sent); }).join();
    EXPECT_TRUE(run_until([&] { return task.done(); }));
    EXPECT_EQ(task.result(), 7);
}

TEST_F(ChannelTest, ValueHandedToADroppedTaskGoesToTheNextReceiver) {
    auto [sender, receiver] = channel<int>(1);
    auto first = [](Receiver<int> r) -> Task<int> { co_return *co_await r.recv(); }(receiver);
    auto second = [](Receiver<int> r) -> Task<int> { co_return *co_await r.recv(); }(receiver);
    first.start();
    second.start();
    EXPECT_EQ(sender.try_send(5), SendResult::Sent);  // handed to the first waiter
    first.reset();                                    // which goes before it resumes
    // The value given to the dropped task is passed on and not lost with it.
    EXPECT_TRUE(run_until([&] { return second.done(); }));
    EXPECT_EQ(second.result(), 5);
}

TEST_F(ChannelTest, ClosedForSendersWhenEveryReceiverHasGone) {
    auto [sender, receiver] = channel<int>(4);
    { auto gone = std::move(receiver); }
    // All four places are free, so the refusal comes from the missing receiver and not from a full
    // buffer.
    EXPECT_EQ(sender.try_send(1), SendResult::Closed);
}

TEST_F(OneshotTest, DeliversOnceAcrossThreads) {
    auto [sender, receiver] = oneshot<std::string>();
    auto task = [](OneshotReceiver<std::string> r) -> Task<std::string> {
        co_return (co_await r).value();
    }(std::move(receiver));
    task.start();
    // send uses up the sender, so it is called on an rvalue, and the lambda is mutable to let its
    // captured sender be moved from.
    std::thread([s = std::move(sender)]() mutable { EXPECT_TRUE(std::move(s).send("reply")); }).join();
    EXPECT_TRUE(run_until([&] { return task.done(); }));
    EXPECT_EQ(task.result(), "reply");
}

TEST_F(OneshotTest, SenderDroppedWithoutAValueCancelsTheReceiver) {
    auto [sender, receiver] = oneshot<int>();
    { auto gone = std::move(sender); }
    auto reply = receiver.wait_for(1s);
    // Two layers: an empty optional means the deadline passed, while a result holding an error
    // means the sender went without sending.
    ASSERT_TRUE(reply.has_value());
    ASSERT_FALSE(reply->ok());
    EXPECT_EQ(reply->error(), "oneshot canceled");
}

TEST_F(OneshotTest, SenderSeesTheReceiverGo) {
    auto [sender, receiver] = oneshot<int>();
    EXPECT_FALSE(sender.is_closed());
    { auto gone = std::move(receiver); }
    EXPECT_TRUE(sender.is_closed());
    EXPECT_FALSE(std::move(sender).send(1));
}

TEST_F(OneshotTest, WaitForGivesUpAtTheDeadline) {
    auto [sender, receiver] = oneshot<int>();
    // The sender is still in scope, so the wait can end only by the deadline and not by a
    // cancellation.
    EXPECT_FALSE(receiver.wait_for(20ms).has_value());
}

TEST_F(AsyncMutexTest, HandsTheLockToWaitersInOrderAndSkipsDroppedOnes) {
    AsyncMutex mutex;
    std::vector<int> order;
    auto hold = [&](int id, std::chrono::milliseconds pause) -> Task<Done> {
        // The guard lives in the coroutine's frame across the sleep, so the lock is held until the
        // task finishes or is dropped.
        auto guard = co_await mutex.lock();
        order.push_back(id);
        co_await sleep_for(pause);
        co_return Done{};
    };
    // The first holds the lock for 20 ms, long enough for the other two to queue behind it. The
    // mutex and the list are declared earlier, so they outlive all three.
    auto a = hold(1, 20ms), b = hold(2, 0ms), c = hold(3, 0ms);
    a.start();
    b.start();
    c.start();
    EXPECT_TRUE(mutex.is_locked());
    b.reset();  // leaves the queue while it waits
    EXPECT_TRUE(run_until([&] { return c.done(); }));
    // Had the dropped waiter kept its place, the lock would have gone to it and the third task
    // would never have finished.
    EXPECT_EQ(order, (std::vector<int>{1, 3}));
    EXPECT_FALSE(mutex.is_locked());
}

}  // namespace
}  // namespace olvik::async
