// Keys in a text edited in place, in a 1440×900 offscreen window: a paragraph of 5,000 characters in 60
// hard lines, opened with Enter; each key is sent as the window system sends it (through the application's
// key filter to the text action) and timed until its frame has been painted; the iteration time is the
// 95th percentile, the median and the largest beside it:
//  - 200 Backspaces at the end of the text (target p95 ≤ 16 ms, and at most twice Chromium's);
//  - 200 down moves from the top, wrapping to the top again at the end (target p95 ≤ 16 ms);
//  - Chromium deleting in a contenteditable paragraph of the same text and font, keydown to the next frame
//    (canvas_text_keys_chromium.mjs), as the "chromium/" row;
//  - the input floor of the window (input_floor.h).
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/peer_timing.h"
#include "support/text_canvas.h"

namespace {

using namespace olvik;
using olvik::bench::text_canvas::paragraph;
using olvik::bench::text_canvas::report;
using olvik::bench::text_canvas::TextCanvas;

void BM_Backspaces(benchmark::State& state) {
    TextCanvas c;
    if (!c.view->text_edit()) {
        state.SkipWithError("the text did not open");
        return;
    }
    std::vector<double> samples;
    for (auto _ : state) {
        samples.clear();
        c.caret_at(c.view->text_edit()->text.size());
        for (int i = 0; i < 200; ++i) samples.push_back(c.key(Qt::Key_Backspace, Qt::NoModifier));
        report(state, samples);
    }
    state.SetLabel("5,000 characters in 60 lines, 200 keys, scale " +
                   std::to_string(int(c.view->devicePixelRatioF())));
}

void BM_DownMoves(benchmark::State& state) {
    TextCanvas c;
    if (!c.view->text_edit()) {
        state.SkipWithError("the text did not open");
        return;
    }
    std::vector<double> samples;
    for (auto _ : state) {
        samples.clear();
        for (int i = 0; i < 200; ++i) {
            if (i % 60 == 0) c.caret_at(3);
            samples.push_back(c.key(Qt::Key_Down, Qt::NoModifier));
        }
        report(state, samples);
    }
    state.SetLabel("5,000 characters in 60 lines, 200 keys, scale " +
                   std::to_string(int(c.view->devicePixelRatioF())));
}

void BM_ChromiumBackspaces(benchmark::State& state) {
    const std::vector<double> figures = bench::peer_figures({OLVIK_TEXT_KEYS_CHROMIUM_SCRIPT, "text.txt"}, paragraph());
    const double p95 = figures.size() >= 2 ? figures[0] : -1, p50 = figures.size() >= 2 ? figures[1] : -1;
    if (p95 < 0) {
        state.SkipWithError("Chromium could not be run");
        return;
    }
    for (auto _ : state) state.SetIterationTime(p95 / 1000.0);
    state.counters["p95_ms"] = p95;
    state.counters["p50_ms"] = p50;
}

}  // namespace

BENCHMARK(olvik::bench::input_floor)
    ->Name("floor/click_to_repaint")
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Backspaces)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DownMoves)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChromiumBackspaces)
    ->Name("chromium/contenteditable_backspaces")
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
