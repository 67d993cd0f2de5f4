// 200 sequential small downloads through net::get_as against one curl command fetching the same 200
// URLs over one connection, both from the same loopback peer in the same run.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "app/net/api.h"
#include "support/http_peer.h"

namespace {

constexpr int kRequests = 200;

olvik::testing::HttpPeer& peer() {
    static auto* instance = new olvik::testing::HttpPeer();
    return *instance;
}

std::string url(int i) {
    return peer().url("/echo?n=" + std::to_string(i));
}

void BM_GetAs200Sequential(benchmark::State& state) {
    peer();
    for (auto _ : state) {
        for (int i = 0; i < kRequests; ++i) {
            auto got = olvik::net::get_as(url(i));
            if (!got) state.SkipWithError(got.error().c_str());
            benchmark::DoNotOptimize(got);
        }
    }
}
BENCHMARK(BM_GetAs200Sequential)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Curl200OneConnection(benchmark::State& state) {
    std::string command = "curl -s --noproxy '*'";
    for (int i = 0; i < kRequests; ++i) command += " '" + url(i) + "'";
    command += " > /dev/null";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) state.SkipWithError("curl failed");
    }
}
BENCHMARK(BM_Curl200OneConnection)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
