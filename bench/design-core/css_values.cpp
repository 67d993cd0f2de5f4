// Parse-and-print throughput of lengths: every style value read or written goes through this path.

#include <benchmark/benchmark.h>

#include <string>
#include <string_view>
#include <vector>

#include "design-core/css/keywords.h"
#include "design-core/css/length.h"
#include "design-core/css/math.h"

using namespace design_core;

namespace {

// Measures CSS lengths and keywords: parsing alone, parsing with printing, and resolving to a
// number. Most loops share two lists, plain lengths here and math functions below, so the two
// kinds can be compared, and so can a parse with and without its print. Resolving takes both
// lists, parsed ahead of its loop, which means that every entry has to be a valid length. The
// remaining benchmarks build their own inputs.
const std::vector<std::string_view> PLAIN = {
    "10px", "1.5em", "50%", "0", "auto", " 12pt ", ".5rem", "100vw", "-3.25px", "1in", "fit-content", "24PX",
};

const std::vector<std::string_view> CALC = {
    "calc(100% - 20px)",
    "calc(2 * (1em + 3px) - 1rem)",
    "min(100%, 640px)",
    "clamp(1rem, 2.5vw + 0.5rem, 3rem)",
    "max(10px, min(50%, 300px))",
    "calc(min(10px, 5%) + 5px)",
    "calc((100vw - 2 * 24px) / 3)",
    "calc(10px + 5px)",
};

// Texts parsed and printed per iteration; bytes counted are the input texts.
void parse_print(benchmark::State& state, const std::vector<std::string_view>& texts) {
    std::size_t bytes = 0;
    for (auto t : texts) bytes += t.size();
    for (auto _ : state) {
        for (auto t : texts) {
            auto d = Dim::parse_css(t);
            // A text that fails to parse gives an empty string here but still counts in the items
            // and bytes below.
            std::string out = d.ok() ? d->to_css() : std::string();
            benchmark::DoNotOptimize(out);
        }
    }
    // The product with size() is unsigned, so it is cast back to the signed 64-bit count the
    // library takes.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * texts.size()));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

void BM_PlainLengthParsePrint(benchmark::State& state) {
    parse_print(state, PLAIN);
}
BENCHMARK(BM_PlainLengthParsePrint);

void BM_CalcParsePrint(benchmark::State& state) {
    parse_print(state, CALC);
}
BENCHMARK(BM_CalcParsePrint);

void BM_PlainLengthParse(benchmark::State& state) {
    for (auto _ : state) {
        for (auto t : PLAIN) benchmark::DoNotOptimize(Dim::parse_css(t));
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * PLAIN.size()));
}
BENCHMARK(BM_PlainLengthParse);

void BM_CalcParse(benchmark::State& state) {
    for (auto _ : state) {
        for (auto t : CALC) benchmark::DoNotOptimize(Dim::parse_css(t));
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * CALC.size()));
}
BENCHMARK(BM_CalcParse);

void BM_Resolve(benchmark::State& state) {
    // By the CSS rules, 1.5em is 24px in this context, 100vw is 1440px, and calc((100vw - 2 *
    // 24px) / 3) is (1440 - 48) / 3 = 464px.
    LengthContext c{.viewport_width = 1440, .viewport_height = 900, .font_size = 16, .root_font_size = 16};
    std::vector<Dim> dims;
    // Dereferenced without a check, unlike in parse_print. The lists give 8 + 12 = 20 lengths per
    // iteration.
    for (auto t : CALC) dims.push_back(*Dim::parse_css(t));
    for (auto t : PLAIN) dims.push_back(*Dim::parse_css(t));
    for (auto _ : state) {
        for (const Dim& d : dims) benchmark::DoNotOptimize(d.resolve(c, 800.0f));
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * dims.size()));
}
BENCHMARK(BM_Resolve);

void BM_KeywordParsePrint(benchmark::State& state) {
    const std::vector<std::string_view> texts = {"flex", " Space-Between ", "inline-grid", "none",
                                                 "column dense"};
    for (auto _ : state) {
        // Each index is tied to the type that parses it, so reordering texts would hand a keyword
        // to the wrong type. The results are dereferenced unchecked, so each text must be valid
        // for its type.
        benchmark::DoNotOptimize(Display::parse_css(texts[0])->to_css());
        benchmark::DoNotOptimize(Align::parse_css(texts[1])->to_css());
        benchmark::DoNotOptimize(Display::parse_css(texts[2])->to_css());
        benchmark::DoNotOptimize(BorderStyle::parse_css(texts[3])->to_css());
        benchmark::DoNotOptimize(GridAutoFlow::parse_css(texts[4])->to_css());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * texts.size()));
}
BENCHMARK(BM_KeywordParsePrint);

// A 100,000-deep calc( nesting: refused at the nesting limit after one lower-casing pass.
void BM_DeepNestingRefused(benchmark::State& state) {
    // Built once, outside the timing: 500,000 bytes of openings, 3 of "1px" and 100,000 closing
    // brackets, 600,003 in all. The byte rate is based on this full length even though the parse
    // is refused.
    std::string text;
    for (int i = 0; i < 100000; ++i) text += "calc(";
    text += "1px";
    text.append(100000, ')');
    for (auto _ : state) benchmark::DoNotOptimize(Dim::parse_css(text).ok());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_DeepNestingRefused);

}  // namespace
