// The crossing of calls from the server's worker threads onto the UI thread: time-outs before and after
// a call started, a loop that is gone, a task dropped while it runs, order, and many threads at once.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "app/async/timer.h"
#include "app/mcp_host/channel.h"
#include "qt_loop.h"

namespace olvik::mcp_host {
namespace {

using namespace std::chrono_literals;
using json = nlohmann::ordered_json;
using Answer = design_mcp::Result<std::vector<design_mcp::ToolContent>>;

// Drives calls through a host, a shared queue and a loop, with worker threads as the callers and
// the test's own thread as the UI thread. A host's call blocks until it has an answer or its time
// runs out, and queued calls start only while the test turns the event loop, so each test decides
// when work can happen. Answers are flattened to one string, with failures marked by a prefix, so
// that a single comparison covers both the kind and the text.
std::string text_of(const Answer& answer) {
    if (!answer.ok()) return "error: " + answer.error();
    return std::get<ToolContent::Text>(answer.value().at(0).item).text;
}

// The name is taken by value so that the coroutine's frame owns it; a reference could dangle once
// the route that made the task has returned.
async::Task<ToolResult> answer_now(std::string name) { co_return text(std::move(name)); }

// Stands for a tool that changes something and then takes long. The counter is raised before the
// first suspension, so a caller that gives up during the wait cannot prevent the edit.
async::Task<ToolResult> work_then_wait(std::atomic<int>* edits, std::chrono::milliseconds wait) {
    ++*edits;  // the call's edit, made before it waits
    co_await async::sleep_for(wait);
    co_return text("finished");
}

// Holds both ends of one queue. The loop lives in the fixture and so outlives the test body, which
// means that a route capturing a test's locals by reference must not be called after that body
// ends.
class Crossing : public testing::QtTest {
  protected:
    void open(Route route, std::chrono::milliseconds timeout) {
        queue = std::make_shared<CallQueue>();
        loop = std::make_unique<CallLoop>(queue, std::move(route));
        host = std::make_shared<ChannelHost>(queue, timeout);
    }

    // Calls from a worker thread while the UI thread turns its loop.
    Answer call_from_worker(std::string name) {
        std::optional<Answer> answer;
        std::atomic<bool> done{false};
        std::thread worker([&] {
            answer.emplace(host->call(name, json::object()));
            done = true;
        });
        EXPECT_TRUE(testing::run_until([&] { return done.load(); }));
        worker.join();
        return std::move(*answer);
    }

    std::shared_ptr<CallQueue> queue;
    std::unique_ptr<CallLoop> loop;
    std::shared_ptr<ChannelHost> host;
    std::atomic<int> runs{0};
};

TEST_F(Crossing, ACallAnswers) {
    open([](std::string name, json) { return answer_now(name + " done"); }, 10s);
    EXPECT_EQ(text_of(call_from_worker("get_tree")), "get_tree done");
}

TEST_F(Crossing, ACallQueuedBehindABusyLoopTimesOutAndNeverRuns) {
    open([this](std::string, json) {
        ++runs;
        return answer_now("ran");
    }, 100ms);
    std::optional<Answer> answer;
    std::thread worker([&] { answer.emplace(host->call("update_styles", json::object())); });
    // The UI thread is busy: nothing of the loop runs while the host waits.
    std::this_thread::sleep_for(400ms);
    worker.join();
    EXPECT_EQ(text_of(*answer), std::string("error: ") + timed_out_queued);
    // The condition is never true, so this simply turns the loop for 200 ms and gives the
    // abandoned call its chance to start. Without it, a count of zero would prove nothing.
    testing::run_until([] { return false; }, 200ms);
    EXPECT_EQ(runs, 0);
}

TEST_F(Crossing, AStartedLongCallTimesOutAndItsEditStays) {
    std::atomic<int> edits{0};
    // The task waits 600 ms and the host only 100 ms, so the time-out falls between the edit and
    // the end of the task.
    open([&](std::string, json) { return work_then_wait(&edits, 600ms); }, 100ms);
    EXPECT_EQ(text_of(call_from_worker("write_html")), std::string("error: ") + timed_out_running);
    EXPECT_EQ(edits, 1);
    // The abandoned task is left to finish; the count checked after it shows that the edit was
    // neither taken back nor made twice.
    EXPECT_TRUE(testing::run_until([&] { return loop->running() == 0; }));
    EXPECT_EQ(edits, 1);
}

TEST_F(Crossing, AGoneLoopAnswersAtOnce) {
    // With a time-out of 60 s, an answer within one second cannot have come from the clock. The
    // call can be made on this thread because there is no loop left that it could block.
    open([](std::string, json) { return answer_now("ran"); }, 60s);
    loop.reset();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(text_of(host->call("get_tree", json::object())), std::string("error: ") + shutting_down);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
}

TEST_F(Crossing, ATaskDroppedWhileItRunsAnswersAtOnce) {
    std::atomic<int> edits{0};
    open([&](std::string, json) { return work_then_wait(&edits, 60s); }, 60s);
    std::optional<Answer> answer;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        answer.emplace(host->call("write_html", json::object()));
        done = true;
    });
    // Waits until the call has started, so that the reset below drops a running task and not one
    // still in the queue.
    ASSERT_TRUE(testing::run_until([&] { return loop && loop->running() == 1; }));
    const auto start = std::chrono::steady_clock::now();
    loop.reset();  // the application quits
    // The loop is not turned again, so the worker can return early only because destroying the
    // loop released it. Its answer is the one for a started call, since the edit may already have
    // been made.
    worker.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    EXPECT_EQ(text_of(*answer), std::string("error: ") + timed_out_running);
    EXPECT_TRUE(done);
}

TEST_F(Crossing, CallsStartInTheOrderTheyWereQueued) {
    std::vector<std::string> started;
    open([&](std::string name, json) {
        started.push_back(name);
        return answer_now(name);
    }, 10s);
    std::vector<std::future<ToolResult>> replies;
    std::vector<std::string> sent;
    for (int i = 0; i < 200; ++i) {
        std::promise<ToolResult> reply;
        // The future has to be taken before the promise is moved into the call. Pushing straight
        // into the queue from one thread fixes the order, which calls from several workers would
        // not.
        replies.push_back(reply.get_future());
        sent.push_back("call " + std::to_string(i));
        ASSERT_TRUE(queue->push(McpCall{sent.back(), json::object(), std::move(reply),
                                        std::make_shared<std::atomic<std::uint8_t>>(Queued)}));
    }
    ASSERT_TRUE(testing::run_until([&] { return started.size() == sent.size(); }));
    EXPECT_EQ(started, sent);
    // A wait of zero only asks whether the reply is there: these tasks never suspend, so each has
    // to be answered by the time the last has started.
    for (auto& reply : replies) EXPECT_EQ(reply.wait_for(0s), std::future_status::ready);
}

TEST_F(Crossing, AThousandCallsFromFiftyThreadsAreAllAnswered) {
    open([](std::string name, json) { return answer_now(name); }, 30s);
    std::atomic<int> right{0}, finished{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 50; ++t) {
        // The thread's number is copied because the loop goes on changing it. Every call has its
        // own name, such as 7/13, and the route echoes it, so an answer handed to the wrong caller
        // is not counted as right.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 20; ++i) {
                const std::string name = std::to_string(t) + "/" + std::to_string(i);
                if (text_of(host->call(name, json::object())) == name) ++right;
            }
            ++finished;
        });
    }
    EXPECT_TRUE(testing::run_until([&] { return finished == 50; }, 120s));
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(right, 1000);
}

}  // namespace
}  // namespace olvik::mcp_host
