#include "app/mcp_host/channel.h"

#include <QCoreApplication>

#include "app/async/executor.h"

namespace olvik::mcp_host {

namespace {

// The call task: the router to its end, then the reply. A host that stopped waiting never reads it.
async::Task<async::Done> run_call(Route route, std::string name, nlohmann::ordered_json arguments,
                                  std::promise<ToolResult> reply) {
    ToolResult result = co_await route(std::move(name), std::move(arguments));
    reply.set_value(std::move(result));
    co_return async::Done{};
}

}  // namespace

bool CallQueue::push(McpCall call) {
    std::function<void()> wake;
    {
        std::lock_guard lock(mutex_);
        // While the application object goes away, nothing on the UI thread will take the call.
        if (closed_ || QCoreApplication::instance() == nullptr) return false;
        calls_.push_back(std::move(call));
        if (wake_queued_) return true;
        wake_queued_ = true;
        wake = wake_;
    }
    async::post_to_ui(std::move(wake));
    return true;
}

CallLoop::CallLoop(std::shared_ptr<CallQueue> queue, Route route) : queue_(std::move(queue)), route_(std::move(route)) {
    std::lock_guard lock(queue_->mutex_);
    queue_->closed_ = false;
    queue_->wake_ = [weak = std::weak_ptr<bool>(alive_), this] {
        if (weak.lock()) take();
    };
}

CallLoop::~CallLoop() {
    std::deque<McpCall> dropped;
    {
        std::lock_guard lock(queue_->mutex_);
        queue_->closed_ = true;
        queue_->wake_ = {};
        dropped.swap(queue_->calls_);
    }
    alive_.reset();
    // The queued calls and the running tasks go with their replies, which ends their hosts' waits.
    tasks_.clear();
}

void CallLoop::take() {
    std::deque<McpCall> calls;
    {
        std::lock_guard lock(queue_->mutex_);
        calls.swap(queue_->calls_);
        queue_->wake_queued_ = false;
    }
    for (McpCall& call : calls) {
        std::uint8_t queued = Queued;
        // A call its host gave up on never runs; dropping it drops its reply.
        if (!call.state->compare_exchange_strong(queued, Started)) continue;
        call.state.reset();
        auto& task = tasks_.emplace_back(run_call(route_, std::move(call.name), std::move(call.arguments),
                                                  std::move(call.reply)));
        auto at = std::prev(tasks_.end());
        task.start([this, at, weak = std::weak_ptr<bool>(alive_)] {
            if (weak.lock()) tasks_.erase(at);
        });
    }
}

design_mcp::Result<std::vector<design_mcp::ToolContent>> ChannelHost::call(const std::string& name,
                                                                           nlohmann::ordered_json arguments) {
    std::promise<ToolResult> reply;
    std::future<ToolResult> answer = reply.get_future();
    auto state = std::make_shared<std::atomic<std::uint8_t>>(Queued);
    if (!queue_->push(McpCall{name, std::move(arguments), std::move(reply), state})) {
        return design_mcp::err(std::string(shutting_down));
    }
    // A reply dropped unsent (its task or the whole loop went) ends the wait at once, as a broken promise.
    if (answer.wait_for(timeout_) == std::future_status::ready) {
        try {
            ToolResult result = answer.get();
            if (result.ok()) return std::move(result).value();
            return design_mcp::err(std::move(result).error());
        } catch (const std::future_error&) {
        }
    }
    std::uint8_t queued = Queued;
    if (state->compare_exchange_strong(queued, Abandoned)) return design_mcp::err(std::string(timed_out_queued));
    return design_mcp::err(std::string(timed_out_running));
}

}  // namespace olvik::mcp_host
