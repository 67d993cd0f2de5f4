// Colour parse-and-print throughput, and the per-sample cost of gradient interpolation in each space:
// every colour a style holds is parsed from text, and the gradient sampler interpolates per stop pair.

#include <benchmark/benchmark.h>

#include <string>
#include <string_view>
#include <vector>

#include "design-core/color/color.h"
#include "design-core/color/mix.h"

using namespace design_core;

namespace {

// Times three operations, reading colours from text, printing them as CSS and blending two of them
// at a position t, each in its own loop over fixed inputs. Results go through DoNotOptimize so the
// compiler can't drop the work. Throughput counts colours or blended samples, not passes over a
// list.
const std::vector<std::string_view> COLORS = {
    "#1a2b3c",
    "rebeccapurple",
    "rgba(255, 128, 0, 0.5)",
    "hsl(210 40% 50% / 80%)",
    "oklch(0.7 0.15 145)",
    "lab(52 40 -30)",
    "color(display-p3 0.9 0.3 0.2)",
    "rgb(from #336699 calc(r * 1.2) g b / 0.9)",
    "color-mix(in oklch longer hue, crimson 30%, teal)",
};

void BM_ParseColor(benchmark::State& state) {
    for (auto _ : state) {
        for (std::string_view text : COLORS) benchmark::DoNotOptimize(Color::parse(text));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(COLORS.size()));
}
BENCHMARK(BM_ParseColor);

void BM_PrintColor(benchmark::State& state) {
    const Color colors[] = {{0.1f, 0.2f, 0.3f, 1}, {1, 0.5f, 0, 0.5f}, {0, 0, 0, 0}};
    for (auto _ : state) {
        for (const Color& c : colors) benchmark::DoNotOptimize(c.to_css());
    }
    // The 3 is the length of colors, so a colour added there has to be counted here too.
    state.SetItemsProcessed(state.iterations() * 3);
}
BENCHMARK(BM_PrintColor);

void BM_Interpolate(benchmark::State& state, const char* method) {
    const Color from{0.9f, 0.1f, 0.2f, 1};
    const Color to{0.1f, 0.4f, 0.9f, 0.6f};
    float t = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(interpolate(from, to, method, t));
        // The test runs before the step, so a sweep ends with the first t that reaches or passes
        // 1, then restarts at 0.
        t = t >= 1 ? 0 : t + 0.01f;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK_CAPTURE(BM_Interpolate, straight, "");
BENCHMARK_CAPTURE(BM_Interpolate, srgb, "srgb");
BENCHMARK_CAPTURE(BM_Interpolate, oklab, "oklab");
BENCHMARK_CAPTURE(BM_Interpolate, oklch_longer, "oklch longer hue");
BENCHMARK_CAPTURE(BM_Interpolate, lab, "lab");

}  // namespace
