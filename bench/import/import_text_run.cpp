// One paragraph gathered into an inline run and turned into its text layer: text of mixed words, runs
// of white space, line breaks and multi-byte characters, with 10,000 spans (half nested, half crossing
// their neighbours), collapsed while appended, then finished and made into layers. The sizes show
// whether the cost stays linear in the text.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <deque>
#include <string>
#include <vector>

#include "design-core/import/text_run.h"

namespace {

using design_core::Span;
using design_core::import::TextRun;

// Pieces of source text, as a page's HTML holds them between tags.
const std::vector<std::string>& pieces() {
    static const std::vector<std::string> p = {"word ",         "caf\xC3\xA9   ",  "\n      indented ", "\xE2\x82\xAC ",
                                               "x\xC2\xA0y ",  "  two  blanks ",  "tab\tstop ",        "\xE6\x97\xA5\xE6\x9C\xAC "};
    return p;
}

void BM_TextRunFinishIntoLayers(benchmark::State& state) {
    const auto bytes = static_cast<std::size_t>(state.range(0));
    constexpr std::size_t SPANS = 10'000;
    // The pushes, with where each span opens and closes, prepared outside the timing.
    std::vector<const std::string*> pushes;
    std::size_t total = 0;
    for (std::size_t i = 0; total < bytes; ++i) {
        const std::string& piece = pieces()[i % pieces().size()];
        pushes.push_back(&piece);
        total += piece.size();
    }
    const std::size_t every = pushes.size() / SPANS;
    for (auto _ : state) {
        TextRun run;
        run.text.reserve(bytes);
        std::deque<std::size_t> open;
        for (std::size_t i = 0; i < pushes.size(); ++i) {
            if (i % every == 0 && run.spans.size() < SPANS) {
                // Even spans nest inside the one open before; odd ones close the older one first, so
                // that they cross.
                if (run.spans.size() % 2 == 1 && !open.empty()) {
                    run.spans[open.front()].end = run.text.size();
                    open.pop_front();
                }
                open.push_back(run.spans.size());
                run.spans.push_back(Span{"b", {}, {}, run.text.size(), run.text.size()});
                if (open.size() > 8) {
                    run.spans[open.back()].end = run.text.size();
                }
            }
            if (i % 97 == 96) run.push_break();
            run.push_text(*pushes[i], false);
            if (i % every == every / 2 && open.size() > 4) {
                run.spans[open.back()].end = run.text.size();
                open.pop_back();
            }
        }
        for (std::size_t s : open) run.spans[s].end = run.text.size();
        auto layers = run.into_layers(false);
        benchmark::DoNotOptimize(layers);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * total));
}
BENCHMARK(BM_TextRunFinishIntoLayers)->Arg(256 << 10)->Arg(1 << 20)->Arg(4 << 20)->Unit(benchmark::kMillisecond);

}  // namespace
