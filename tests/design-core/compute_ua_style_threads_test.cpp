// Any thread may ask for the user-agent styles; run under ThreadSanitizer (-DOLVIK_TSAN=ON) this shows
// that the first callers, arriving together, build the table once and read it without a data race.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "design-core/compute/ua_style.h"

namespace design_core {
namespace {

TEST(UaStyleThreads, EightThreadsBuildTheTableOnce) {
    std::atomic<int> waiting{8};
    std::vector<const Style*> divs(8), spans(8);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            waiting.fetch_sub(1);
            while (waiting.load() > 0) std::this_thread::yield();
            divs[t] = &ua_style("div");
            spans[t] = &ua_style("span");
            EXPECT_EQ(*divs[t]->display(), Display::Block);
            EXPECT_EQ(*spans[t]->display(), Display::Inline);
        });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(ua_table_builds(), 1u);
    for (int t = 1; t < 8; ++t) {
        EXPECT_EQ(divs[t], divs[0]);
        EXPECT_EQ(spans[t], spans[0]);
    }
}

}  // namespace
}  // namespace design_core
