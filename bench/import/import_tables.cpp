// Tables of whole pages converted into grids: a cell whose spans are four billion, a thousand rows of
// cells spanning 65,534 rows and 1,000 columns (half a billion covered slots), and square tables of
// 100 and 1,000 rows of plain cells, whose time per cell should stay about the same.

#include <benchmark/benchmark.h>

#include <string>

#include "converted_page.h"

namespace {

void run(benchmark::State& state, const std::string& html, std::int64_t cells) {
    for (auto _ : state) {
        auto page = fixture::ConvertedPage::of(html, true);
        benchmark::DoNotOptimize(page);
    }
    state.counters["cells"] = static_cast<double>(cells);
    state.counters["per_cell"] = benchmark::Counter(static_cast<double>(cells * state.iterations()),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_TableHugeSpans(benchmark::State& state) {
    run(state, "<html><body><table><tr><td rowspan=\"4000000000\" colspan=\"4000000000\">x</td></tr></table></body></html>", 1);
}
BENCHMARK(BM_TableHugeSpans)->Unit(benchmark::kMillisecond);

void BM_TableSpanningRows(benchmark::State& state) {
    std::string html = "<html><body><table>";
    for (int i = 0; i < 1000; ++i) html += "<tr><td rowspan=\"65534\" colspan=\"1000\">x</td></tr>";
    run(state, html + "</table></body></html>", 1000);
}
BENCHMARK(BM_TableSpanningRows)->Unit(benchmark::kMillisecond);

void BM_TableSquare(benchmark::State& state) {
    const auto n = state.range(0);
    std::string html = "<html><body><table>";
    for (std::int64_t r = 0; r < n; ++r) {
        html += "<tr>";
        for (std::int64_t c = 0; c < n; ++c) html += "<td>x</td>";
        html += "</tr>";
    }
    run(state, html + "</table></body></html>", n * n);
}
BENCHMARK(BM_TableSquare)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
