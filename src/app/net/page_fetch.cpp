#include "app/net/page_fetch.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "app/net/permits.h"

namespace olvik::net {

std::optional<Agent> agent_until(std::chrono::steady_clock::time_point deadline, std::size_t body_limit) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return std::nullopt;
    AgentSettings settings;
    // A remaining time of less than a millisecond still gets one: libcurl reads zero as no limit at all.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
    settings.timeout = std::clamp(left, std::chrono::milliseconds(1), settings.timeout);
    settings.body_limit = body_limit;
    return Agent(settings);
}

void side_by_side(std::size_t count, const std::function<void(std::size_t)>& job) {
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        for (std::size_t i = next++; i < count; i = next++) {
            try {
                job(i);
            } catch (...) {
                // NOTE: a fetch that fails has nothing to give; the page goes on without it.
            }
        }
    };
    // The request permits bound what is in flight; more threads would only wait for them.
    std::vector<std::thread> threads;
    const std::size_t wanted = std::min<std::size_t>(count, max_requests_in_flight);
    for (std::size_t t = 1; t < wanted; ++t) threads.emplace_back(work);
    work();
    for (std::thread& thread : threads) thread.join();
}

}  // namespace olvik::net
