// The effect record is built for every node on every computed-style pass, so the common node without
// effects must cost next to nothing; nodes with effects pay for parsing their filters and transforms.

#include <benchmark/benchmark.h>

#include <string>
#include <utility>
#include <vector>

#include "design-core/style/effects.h"

using namespace design_core;

namespace {

using Decls = std::vector<std::pair<std::string, std::string>>;

constexpr LengthContext CONTEXT{1440, 900, 16, 16};

// A typical node: a few extra declarations, none of them an effect.
const Decls PLAIN = {{"cursor", "pointer"}, {"user-select", "none"}, {"transition", "all 150ms ease"}};

const Decls EFFECTS = {
    {"filter", "blur(4px) drop-shadow(0 4px 12px rgb(0 0 0 / 25%)) saturate(120%)"},
    {"backdrop-filter", "blur(20px)"},
    {"mix-blend-mode", "multiply"},
    {"clip-path", "polygon(0 0, 100% 0, 100% 80%, 50% 100%, 0 80%)"},
    {"transform", "translate(-50%, 10px) rotate(15deg) scale(1.05)"},
    {"transform-origin", "left top"},
    {"outline-style", "solid"},
    {"outline-width", "2px"},
    {"outline-color", "#3b82f6"},
};

void BM_EffectsOfPlainNode(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(effects_of(PLAIN, CONTEXT));
}
BENCHMARK(BM_EffectsOfPlainNode);

void BM_EffectsOfEffectNode(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(effects_of(EFFECTS, CONTEXT));
}
BENCHMARK(BM_EffectsOfEffectNode);

void BM_BoxTransform(benchmark::State& state) {
    const Rect box{100, 200, 320, 180};
    for (auto _ : state) benchmark::DoNotOptimize(box_transform(EFFECTS, CONTEXT, box));
}
BENCHMARK(BM_BoxTransform);

}  // namespace
