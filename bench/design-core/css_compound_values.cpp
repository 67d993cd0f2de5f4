// Parse-and-print throughput of the compound value types a style holds (font families, shadows, grid
// tracks, background layers), and the cost of expanding a track list whose repeat() count is huge:
// the expansion is bounded by MAX_GRID_TRACKS, whatever the count written.

#include <benchmark/benchmark.h>

#include <string>
#include <string_view>

#include "design-core/css/background.h"
#include "design-core/css/font.h"
#include "design-core/css/grid.h"
#include "design-core/css/shadow.h"
#include "design-core/css/var.h"

using namespace design_core;

namespace {

// Times a parse and a print together for any type with a static parse_css and a to_css; four
// benchmarks differ only in the type and text they pass in. The text has to parse, since value()
// is taken with no check, and throughput counts its bytes, not the printed ones. The last two
// benchmarks run loops of their own: one expands a track list parsed beforehand, the other scans a
// string for calls.
template <typename T>
void parse_and_print(benchmark::State& state, std::string_view text) {
    for (auto _ : state) {
        auto value = T::parse_css(text);
        benchmark::DoNotOptimize(value.value().to_css());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

void BM_FontFamily(benchmark::State& state) {
    // Once C++ has unescaped it, the fourth name is a quoted string with an escaped quote inside,
    // next to double-quoted, single-quoted and bare names.
    parse_and_print<FontFamily>(state, "\"Helvetica Neue\", 'Segoe UI', Roboto, \"a\\\"b\", sans-serif");
}
BENCHMARK(BM_FontFamily);

void BM_Shadows(benchmark::State& state) {
    parse_and_print<Shadows>(state, "0 1px 2px rgba(0, 0, 0, 0.1), inset 0 0 0 1px #e5e7eb, 0 10px 15px -3px black");
}
BENCHMARK(BM_Shadows);

void BM_GridTracks(benchmark::State& state) {
    parse_and_print<GridTracks>(state, "[full] minmax(1rem, 1fr) repeat(auto-fill, minmax(200px, 1fr)) 2fr fit-content(30%)");
}
BENCHMARK(BM_GridTracks);

void BM_BgImages(benchmark::State& state) {
    parse_and_print<BgImages>(state,
                              "linear-gradient(135deg in oklab, #667eea 0%, #764ba2 100%), "
                              "radial-gradient(circle at top right, rgba(255, 255, 255, 0.3), transparent 60%), "
                              "conic-gradient(from 90deg at 25% 75%, red, blue 90deg), url(\"noise.png\")");
}
BENCHMARK(BM_BgImages);

void BM_ExpandHugeRepeat(benchmark::State& state) {
    // As written this asks for 100,000,000 + 2 * 4,294,967,295 = 8,689,934,590 tracks, more than
    // 32 bits can count. Parsing stays outside the loop, so only expand() is timed.
    auto tracks = GridTracks::parse_css("repeat(100000000, 10px) repeat(4294967295, 1fr 2fr)").value();
    for (auto _ : state) benchmark::DoNotOptimize(tracks.expand());
    state.counters["tracks"] = tracks.track_count();
}
BENCHMARK(BM_ExpandHugeRepeat);

void BM_VarCalls(benchmark::State& state) {
    std::string_view text = "var(--space-4, calc(1rem + 2px)) var(--brand, var(--fallback, rgb(1, 2, 3)))";
    for (auto _ : state) {
        for (std::size_t at = text.find("var("); at != std::string_view::npos; at = text.find("var(", at)) {
            auto call = VarCall::parse(text, at);
            benchmark::DoNotOptimize(call);
            // The search resumes at the end of a parsed call. After a failed parse it steps over
            // the four characters of "var(", or the same match would be found forever.
            at = call ? call->end : at + 4;
        }
    }
}
BENCHMARK(BM_VarCalls);

}  // namespace
