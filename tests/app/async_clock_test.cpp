/*
 * Checks timed callbacks, animation ticks and sleeping tasks against a clock that moves only when
 * the test says so. The fixture installs a FakeClock as the application's clock before each test
 * body, so callbacks, editors and sleep_for share one time. Tests schedule work, move the time
 * with advance or set, and look at what ran. The last test uses the SystemClock, with real delays
 * and a turning event loop.
 */
#include <gtest/gtest.h>

#include <QObject>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "app/async/clock.h"
#include "app/async/task.h"
#include "app/async/timer.h"
#include "app/editor/editor.h"
#include "support/qt_loop.h"

namespace olvik::async {
namespace {

using namespace std::chrono_literals;
using olvik::testing::run_until;

// Each test runs on a fake clock installed as the application's clock.
class FakeClockTest : public olvik::testing::QtTest {
  protected:
    // The base class sets up first. The fake clock must be installed before the body creates
    // anything that reads the time.
    void SetUp() override {
        QtTest::SetUp();
        clock = std::make_shared<FakeClock>();
        install_clock(clock);
    }
    void TearDown() override { install_clock(nullptr); }

    std::shared_ptr<FakeClock> clock;
    // Owner of the callbacks. A callback is dropped when its owner is destroyed, and this one
    // outlasts the test body.
    QObject context;
};

TEST_F(FakeClockTest, ACallbackFiresAtItsDeadlineAndNotBefore) {
    const Instant start = clock->now();
    std::vector<Instant> fired;
    clock->after(1500ms, &context, [&] { fired.push_back(clock->now()); });
    clock->advance(1499ms);
    EXPECT_TRUE(fired.empty());
    clock->advance(1ms);
    ASSERT_EQ(fired.size(), 1u);
    // The callback reads the clock itself, so this shows that the time stands at the deadline
    // while it runs.
    EXPECT_EQ(fired[0] - start, 1500ms);
    clock->advance(10s);
    EXPECT_EQ(fired.size(), 1u);
}

TEST_F(FakeClockTest, SettingTheTimeRunsNothingAndWaitingCallbacksKeepTheirDistance) {
    const Instant start = clock->now();
    std::vector<Instant> fired;
    clock->after(500ms, &context, [&] { fired.push_back(clock->now()); });
    struct Case {
        Instant at;
        const char* why;
    };
    // The order matters: the last case leaves the clock at its epoch, and the final expectation is
    // measured from there.
    const Case cases[] = {
        {start + 10s, "forward past the deadline"},
        {start - 30min, "back before earlier readings"},
        {Instant{}, "the clock's epoch"},
    };
    for (const Case& c : cases) {
        clock->set(c.at);
        EXPECT_EQ(clock->now(), c.at) << c.why;
        EXPECT_TRUE(fired.empty()) << c.why;
    }
    // All 500 ms are still to go after the three jumps, because set moves the deadline along with
    // the time.
    clock->advance(499ms);
    EXPECT_TRUE(fired.empty());
    clock->advance(1ms);
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(fired[0], Instant{} + 500ms);
}

// The editors read the application's clock: what a test holds still, every editor reads.
TEST_F(FakeClockTest, EditorsReadTheApplicationsClock) {
    const EditorHandle first = Editor::create(EditorSetup{std::vector<std::string>{}});
    const EditorHandle second = Editor::create(EditorSetup{std::vector<std::string>{}});
    // The editors exist before the time is set, so they must read the clock on each call and not
    // keep an earlier reading.
    clock->set(Instant{} + 42s);
    EXPECT_EQ(first->now(), Instant{} + 42s);
    EXPECT_EQ(second->now(), Instant{} + 42s);
    clock->advance(16ms);
    EXPECT_EQ(first->now(), Instant{} + 42s + 16ms);
    EXPECT_EQ(async::now(), Instant{} + 42s + 16ms);
}

TEST_F(FakeClockTest, OneAdvanceRunsDueCallbacksByDeadlineAndTiesInOrder) {
    std::string order;
    clock->after(300ms, &context, [&] { order += "c"; });
    clock->after(100ms, &context, [&] { order += "a"; });
    clock->after(200ms, &context, [&] { order += "b1"; });
    clock->after(200ms, &context, [&] { order += "b2"; });
    // Scheduled while advancing and due before the end: runs in the same advance, at its own time.
    clock->after(150ms, &context, [&] {
        order += "x";
        // Counted from 150 ms, the time while x runs, so y is due at 250 ms. Counted from the end
        // of the advance it would miss this run.
        clock->after(100ms, &context, [&] { order += "y"; });
    });
    clock->advance(1s);
    // a at 100, x at 150, b1 and b2 at 200 in the order they were scheduled, y at 250, c at 300.
    EXPECT_EQ(order, "axb1b2yc");
}

TEST_F(FakeClockTest, CancelledAndOrphanedCallbacksNeverRun) {
    int fired = 0;
    const TimerId cancelled = clock->after(100ms, &context, [&] { ++fired; });
    auto gone = std::make_unique<QObject>();
    clock->after(100ms, gone.get(), [&] { ++fired; });
    EXPECT_TRUE(clock->pending(cancelled));
    clock->cancel(cancelled);
    gone.reset();
    EXPECT_FALSE(clock->pending(cancelled));
    // Both callbacks leave the queue at once, by cancel and by the owner's destruction, and do not
    // linger until their deadline.
    EXPECT_EQ(clock->waiting(), 0u);
    clock->advance(1s);
    EXPECT_EQ(fired, 0);
}

TEST_F(FakeClockTest, TheAnimationTickFollowsTheAdvance) {
    std::vector<Instant> frames;
    const Instant start = clock->now();
    const TimerId tick = clock->on_frame(&context, [&](Instant at) { frames.push_back(at); });
    clock->advance(Clock::frame * 3);
    // Unlike after, on_frame repeats until cancelled. One advance over three frames gives three
    // calls, each with its own time.
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[2] - start, Clock::frame * 3);
    clock->cancel(tick);
    clock->advance(1s);
    EXPECT_EQ(frames.size(), 3u);
}

// The flag is held by reference, so it must outlive the task. The tests declare it first for that
// reason.
Task<Done> sleep_then(bool& resumed, std::chrono::milliseconds pause) {
    co_await sleep_for(pause);
    resumed = true;
    co_return Done{};
}

TEST_F(FakeClockTest, ASleepingTaskResumesOnlyWhenAdvanced) {
    bool resumed = false;
    auto task = sleep_then(resumed, 1500ms);
    task.start();
    // Real time passing moves nothing.
    run_until([] { return false; }, 50ms);
    EXPECT_FALSE(resumed);
    // No event loop turns between these steps, so the task resumes inside advance itself.
    clock->advance(1499ms);
    EXPECT_FALSE(resumed);
    clock->advance(1ms);
    EXPECT_TRUE(resumed);
    EXPECT_TRUE(task.done());
}

TEST_F(FakeClockTest, ADroppedSleepingTaskNeverResumes) {
    bool resumed = false;
    auto task = sleep_then(resumed, 100ms);
    task.start();
    EXPECT_EQ(clock->waiting(), 1u);
    // Destroying the suspended task also takes its sleep out of the clock's queue.
    task.reset();
    EXPECT_EQ(clock->waiting(), 0u);
    clock->advance(1s);
    EXPECT_FALSE(resumed);
}

TEST_F(FakeClockTest, AZeroSleepResumesAtTheNextEventLoopTurn) {
    bool resumed = false;
    auto task = sleep_then(resumed, 0ms);
    task.start();
    // Even a zero sleep suspends: start returns first, and the task goes on from the event loop
    // without any advance.
    EXPECT_FALSE(resumed);
    EXPECT_TRUE(run_until([&] { return resumed; }));
}

TEST(SystemClock, RunsACallbackOnceAfterItsDelayAndCancelsOnRequest) {
    // There is no fixture here, so the test asks for the Qt application itself before it uses
    // timers.
    olvik::testing::qt_application();
    SystemClock clock;
    QObject context;
    int fired = 0;
    int cancelled_fired = 0;
    const Instant start = clock.now();
    const TimerId id = clock.after(20ms, &context, [&] { ++fired; });
    // Shorter than the other delay, so a failed cancel would show by the time the 20 ms callback
    // has run.
    const TimerId cancelled = clock.after(10ms, &context, [&] { ++cancelled_fired; });
    EXPECT_TRUE(clock.pending(id));
    clock.cancel(cancelled);
    EXPECT_TRUE(run_until([&] { return fired > 0; }));
    // Only the lower bound is checked, since a real timer may run late.
    EXPECT_GE(clock.now() - start, 20ms);
    // The condition is never true, so the loop turns for the full 40 ms, twice the delay, and a
    // repeat would be counted.
    run_until([] { return false; }, 40ms);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(cancelled_fired, 0);
    EXPECT_FALSE(clock.pending(id));
}

}  // namespace
}  // namespace olvik::async
