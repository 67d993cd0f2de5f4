/*
 * Groups agent calls into tasks by the quiet time between them: a recorded call extends the open
 * task or starts a new one, and finishing reads that same state and closes it.
 */
#include "app/editor/agent.h"

#include <algorithm>

namespace olvik {
namespace {

// Whole seconds from `since` to `now`; a clock that reads earlier gives 0.
std::chrono::seconds whole_seconds(Instant since, Instant now) {
    if (now <= since) return std::chrono::seconds(0);
    return std::chrono::duration_cast<std::chrono::seconds>(now - since);
}

}  // namespace

void AgentActivity::record_call(std::string_view tool, Instant now) {
    const bool fresh = !task_start || !last_call || whole_seconds(*last_call, now) >= task_lapse;
    if (fresh) {
        task_start = now;
        task_calls = 0;
    }
    last_call = now;
    last_tool = std::string(tool);
    ++task_calls;
}

std::optional<FinishedTask> AgentActivity::finish(Instant now) {
    if (!task_start) return std::nullopt;
    // Cleared before the lapse test, so a lapsed task is closed too and the next call counts from
    // 1 again.
    const Instant start = *std::exchange(task_start, std::nullopt);
    if (!last_call || whole_seconds(*last_call, now) >= task_lapse) return std::nullopt;
    return FinishedTask{task_calls, std::max(now - start, Duration::zero())};
}

void AgentActivity::prune(Instant now) {
    // A stamp later than `now` is kept; one set at 10.0 s goes from 11.6 s on.
    std::erase_if(touched, [&](const auto& entry) { return now >= entry.second && now - entry.second >= touch_life; });
}

bool AgentActivity::live(Instant now) const {
    return task_start && last_call && (now < *last_call || now - *last_call < task_lapse);
}

}  // namespace olvik
