#pragma once
// What agents did in one document over MCP: the open task (lapsing after 120 quiet seconds) with its
// call count, and the nodes agent tools touched in the last 1.6 seconds, which the canvas highlights and
// the layers panel marks. Times come from the application's clock. UI thread only.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "app/async/clock.h"
#include "design-core/document/node.h"

namespace olvik {

using async::Duration;
using async::Instant;

struct FinishedTask {
    std::uint64_t calls = 0;
    Duration duration{};
};

struct AgentActivity {
    // A task lapses when no call came for this long.
    static constexpr std::chrono::seconds task_lapse{120};
    // A touched stamp lasts this long.
    static constexpr std::chrono::milliseconds touch_life{1600};

    std::string last_tool;
    std::optional<Instant> last_call;
    std::optional<Instant> task_start;
    std::uint64_t task_calls = 0;
    std::unordered_map<design_core::NodeId, Instant> touched;

    // Records one call at `now`, opening a new task after a quiet time of 120 whole seconds or more.
    void record_call(std::string_view tool, Instant now);
    // Closes the task; its calls and length unless it had lapsed already.
    std::optional<FinishedTask> finish(Instant now);
    // Forgets the stamps that are 1.6 seconds old or older.
    void prune(Instant now);
    // Is a task open with a call less than 120 seconds ago?
    bool live(Instant now) const;
};

}  // namespace olvik
