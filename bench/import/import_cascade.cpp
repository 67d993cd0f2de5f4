// Cascade speed: resolving and emitting every element of a page of 5,000 elements and 2,000 rules
// (1,500 keyed by class, 300 custom properties on :root, 20 levels deep) in a whole-page import; and,
// for the same page, Chromium's full style recalculation measured in this run
// (import_cascade_chromium.mjs, reported as manual time of the "chromium/" row).
//
// Target: at most Chromium's time.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "cascade_page.h"
#include "design-core/import/emit.h"
#include "resolved_page.h"
#include "support/peer_timing.h"

namespace {

const std::string& page() {
    static const std::string text = bench::cascade_page(5000);
    return text;
}

void BM_ResolveAndEmit(benchmark::State& state) {
    auto prepared = fixture::ResolvedPage::prepare(page(), true, false);
    if (!prepared) {
        state.SkipWithError("the page has no body");
        return;
    }
    std::size_t declarations = 0;
    for (auto _ : state) {
        prepared->resolve_all();
        declarations = 0;
        for (auto at : prepared->elements) {
            auto style = design_core::import::emit_linked(prepared->node(at).tag, *prepared->resolved[at], true);
            declarations += style.declarations().size();
        }
        benchmark::DoNotOptimize(declarations);
    }
    state.counters["elements"] = static_cast<double>(prepared->elements.size());
    state.counters["rules"] = static_cast<double>(prepared->cascade.sheets.rules.size());
    std::size_t matched = 0;
    for (auto at : prepared->elements) matched += prepared->cascade.matched(at).size();
    state.counters["matched/element"] = static_cast<double>(matched) / static_cast<double>(prepared->elements.size());
}

// Resolution alone, to tell its share from emission's.
void BM_Resolve(benchmark::State& state) {
    auto prepared = fixture::ResolvedPage::prepare(page(), true, false);
    if (!prepared) {
        state.SkipWithError("the page has no body");
        return;
    }
    for (auto _ : state) {
        prepared->resolve_all();
        benchmark::DoNotOptimize(prepared->resolved.data());
    }
}

// Chromium's time for the page, taken once in one browser and handed out as manual time.
double chromium_ms() {
    static const double ms = [] {
        return olvik::bench::peer_milliseconds({OLVIK_CASCADE_CHROMIUM_BENCH_SCRIPT}, page());
    }();
    return ms;
}

void BM_Chromium(benchmark::State& state) {
    double ms = chromium_ms();
    if (ms < 0) {
        state.SkipWithError("Chromium could not be run");
        return;
    }
    for (auto _ : state) state.SetIterationTime(ms / 1000.0);
}

}  // namespace

BENCHMARK(BM_ResolveAndEmit)->Name("resolve+emit")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Resolve)->Name("resolve")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Chromium)->Name("chromium/style-recalc")->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
