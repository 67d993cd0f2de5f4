#pragma once
// The crossing of agent calls onto the UI thread. The MCP server calls `ChannelHost::call` on one of its
// blocking worker threads; the host queues an `McpCall` and waits for the reply with a time-out. On the
// UI thread the call loop takes calls in order and runs each as its own task through the router, so a
// call that waits for background work lets later calls run meanwhile.
//
// One byte of shared state decides, without a lock, whether a call whose wait ended without a result
// was still queued (it will never run) or had started (it may still finish): both sides change it only
// by compare-and-swap from 0.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <list>
#include <memory>
#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

#include "app/async/task.h"
#include "app/mcp_host/tool_kit.h"
#include "design-mcp/tool_host.h"

namespace olvik::mcp_host {

// The state of one call: queued, taken by the call loop, or given up by the waiting host.
enum CallState : std::uint8_t { Queued = 0, Started = 1, Abandoned = 2 };

// One tool call on its way to the UI thread. Moved, never copied.
struct McpCall {
    std::string name;
    nlohmann::ordered_json arguments;
    std::promise<ToolResult> reply;  // set once, by the call task
    std::shared_ptr<std::atomic<std::uint8_t>> state;
};

// The router the call tasks hand each call to, on the UI thread.
using Route = std::function<async::Task<ToolResult>(std::string name, nlohmann::ordered_json arguments)>;

// The unbounded first-in-first-out queue of calls: a locked list that wakes the UI thread with one
// queued invocation per batch of calls.
class CallQueue : public std::enable_shared_from_this<CallQueue> {
  public:
    // Queues the call and wakes the loop; false, with the call dropped, once the loop is gone.
    bool push(McpCall call);

  private:
    friend class CallLoop;
    std::mutex mutex_;
    std::deque<McpCall> calls_;
    std::function<void()> wake_;  // set while a loop receives
    bool wake_queued_ = false;
    bool closed_ = true;
};

// The receiving end on the UI thread: takes every queued call, drops those whose host gave up, and runs
// the others as tasks it keeps until they finish. Dropping the loop drops the queued calls and the
// running tasks, whose hosts then answer at once.
class CallLoop {
  public:
    CallLoop(std::shared_ptr<CallQueue> queue, Route route);
    CallLoop(const CallLoop&) = delete;
    CallLoop& operator=(const CallLoop&) = delete;
    ~CallLoop();

    std::size_t running() const { return tasks_.size(); }

  private:
    void take();

    std::shared_ptr<CallQueue> queue_;
    Route route_;
    std::list<async::Task<async::Done>> tasks_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The application's tool host: queues each call and waits for its reply.
class ChannelHost : public design_mcp::ToolHost {
  public:
    static constexpr std::chrono::seconds default_timeout{120};

    ChannelHost(std::shared_ptr<CallQueue> queue, std::chrono::milliseconds timeout = default_timeout)
        : queue_(std::move(queue)), timeout_(timeout) {}

    // Blocks its thread for at most the time-out; never call it on the UI thread.
    design_mcp::Result<std::vector<design_mcp::ToolContent>> call(const std::string& name,
                                                                  nlohmann::ordered_json arguments) override;

  private:
    std::shared_ptr<CallQueue> queue_;
    std::chrono::milliseconds timeout_;
};

inline constexpr const char* shutting_down = "the design app is shutting down";
inline constexpr const char* timed_out_queued = "timed out before the design app started this call; nothing changed";
inline constexpr const char* timed_out_running =
    "timed out while the design app was running this call; it may still finish. Re-read the document before "
    "retrying.";

}  // namespace olvik::mcp_host
