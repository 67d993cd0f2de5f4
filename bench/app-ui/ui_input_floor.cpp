// The window's input floor: a click on a stock QPushButton in a 1440×900 offscreen window, delivered
// through the window, to the end of the button's repaint; the median of 200 clicks (goal: under 2 ms).
// Window benchmarks print this same figure from their own run and set their targets as multiples of it.
#include <benchmark/benchmark.h>

#include <algorithm>

#include "input_floor.h"

namespace {

void BM_ClickToRepaintOfAStockButton(benchmark::State& state) {
    std::vector<double> samples;
    for (auto _ : state) {
        samples = olvik::ui_test::input_floor_samples(200);
        state.SetIterationTime(olvik::ui_test::median(samples) / 1000.0);
    }
    state.counters["median_ms"] = olvik::ui_test::median(samples);
    state.counters["max_ms"] = *std::max_element(samples.begin(), samples.end());
}
BENCHMARK(BM_ClickToRepaintOfAStockButton)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
