#pragma once
// The fetches one page needs (its linked sheets): made side by side rather than one after another, each
// within the process's request permits, all of them under one deadline for the whole page, so a page of
// many slow sheets costs about one time limit, not one for each sheet. Blocking: off the UI thread.

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>

#include "app/net/agent.h"

namespace olvik::net {

// An agent whose time limit ends at `deadline` at the latest (and at the agent's own limit before it);
// none once the deadline has passed. Bodies are read up to `body_limit`.
std::optional<Agent> agent_until(std::chrono::steady_clock::time_point deadline, std::size_t body_limit = body_limit);

// Runs `job(0)` to `job(count - 1)` on threads of their own, as many at once as requests may be in
// flight, and returns when every one has ended. A job that throws ends as if it had finished.
void side_by_side(std::size_t count, const std::function<void(std::size_t)>& job);

}  // namespace olvik::net
