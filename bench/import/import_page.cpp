// Import speed: `import::import` of a whole page of 5,000 elements and 2,000 rules (sheets inline, no
// Tailwind CSS), and `parse_html` of a fragment of 500 elements with the same sheet, each beside
// Chromium parsing the same text and computing every element's style in this run
// (import_page_chromium.mjs, reported as manual time of the "chromium/" rows).
//
// Target: at most Chromium's time.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "cascade_page.h"
#include "design-core/html/parse.h"
#include "design-core/import/import.h"
#include "support/peer_timing.h"

namespace {

const std::string& page() {
    static const std::string text = bench::cascade_page(5000);
    return text;
}

const std::string& fragment() {
    static const std::string text = bench::cascade_page(500, false);
    return text;
}

double chromium_ms(const std::string& html) {
    return olvik::bench::peer_milliseconds({OLVIK_IMPORT_PAGE_CHROMIUM_SCRIPT}, html);
}

void BM_ImportPage(benchmark::State& state) {
    design_core::import::ImportOptions options;
    options.page_import = true;
    std::size_t nodes = 0;
    for (auto _ : state) {
        auto imported = design_core::import::import(page(), options);
        nodes = imported.nodes.size();
        benchmark::DoNotOptimize(imported);
    }
    state.counters["top_nodes"] = static_cast<double>(nodes);
}

void BM_ParseFragment(benchmark::State& state) {
    for (auto _ : state) {
        auto nodes = design_core::html::parse_html(fragment());
        benchmark::DoNotOptimize(nodes);
    }
}

void manual(benchmark::State& state, const std::string& html) {
    const double ms = chromium_ms(html);
    if (ms < 0) {
        state.SkipWithError("Chromium could not be run");
        return;
    }
    for (auto _ : state) state.SetIterationTime(ms / 1000.0);
}

void BM_ChromiumPage(benchmark::State& state) { manual(state, page()); }
void BM_ChromiumFragment(benchmark::State& state) { manual(state, fragment()); }

}  // namespace

// In turns: each of ours, then Chromium on the same text.
BENCHMARK(BM_ImportPage)->Name("import/page")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChromiumPage)->Name("chromium/page")->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseFragment)->Name("parse_html/fragment")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChromiumFragment)->Name("chromium/fragment")->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
