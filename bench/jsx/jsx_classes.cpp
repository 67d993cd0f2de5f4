// Tailwind class merging: a 300-class list (goal under 1 ms) and a typical 12-class cn() argument (goal
// under 5 µs). Absolute figures: no peer merges by these rules.

#include <benchmark/benchmark.h>

#include <string>

#include "design-core/jsx/classes.h"

namespace {

namespace classes = design_core::jsx::classes;

const char* const POOL[] = {"p-2", "px-4", "py-1", "m-1", "mx-auto", "flex", "items-center", "justify-between",
                            "gap-2", "rounded-md", "border", "border-gray-200", "bg-white", "text-sm",
                            "font-medium", "text-gray-900", "shadow-sm", "hover:bg-gray-50", "focus:ring-2",
                            "md:p-6", "w-full", "h-10", "size-4", "transition-colors", "disabled:opacity-50"};

std::string classes_of(int count) {
    std::string out;
    for (int i = 0; i < count; ++i) {
        if (i) out += ' ';
        out += POOL[(i * 7 + i / 25) % std::size(POOL)];
    }
    return out;
}

void BM_TwMerge(benchmark::State& state) {
    std::string input = classes_of(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(classes::tw_merge(input));
    state.SetLabel(std::to_string(state.range(0)) + " classes");
}
BENCHMARK(BM_TwMerge)->Arg(12)->Arg(300)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
