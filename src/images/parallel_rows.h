#pragma once
// Splits the rows of a picture into bands for up to four threads when the work is large enough to pay
// for them; `render(from, to)` renders rows [from, to) and must touch no row outside them.

#include <algorithm>
#include <cstdint>
#include <thread>
#include <vector>

namespace olvik::images {

template <typename Render>
void render_rows_in_parallel(std::uint32_t height, std::uint64_t work, Render&& render) {
    const unsigned threads =
        work < 200'000 ? 1 : std::min(4u, std::max(1u, std::thread::hardware_concurrency()));
    if (threads == 1) {
        render(std::uint32_t(0), height);
        return;
    }
    std::vector<std::thread> workers;
    const std::uint32_t band = (height + threads - 1) / threads;
    for (unsigned i = 0; i < threads; ++i) {
        const std::uint32_t from = std::min(height, i * band), to = std::min(height, from + band);
        workers.emplace_back([&render, from, to] { render(from, to); });
    }
    for (auto& worker : workers) worker.join();
}

}  // namespace olvik::images
