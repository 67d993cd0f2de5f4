// Typing into a text edited in place, in a 1440×900 offscreen window: a paragraph of 5,000 characters in
// 60 hard lines, opened with Enter, the caret in its middle; each key or input-method event is sent as the
// window system sends it (keys through the application's key filter) and timed until its frame has been
// painted; the iteration time is the 95th percentile, the median and the largest beside it:
//  - 200 characters typed (target p95 ≤ 16 ms, and at most twice Chromium's);
//  - 200 composition updates of an input method, a longer composition each time and a commit every tenth
//    (target p95 ≤ 16 ms);
//  - Chromium typing into a contenteditable paragraph of the same text and font, keydown to the next frame
//    (canvas_typing_chromium.mjs), as the "chromium/" row;
//  - the input floor of the window (input_floor.h).
#include <QInputMethodEvent>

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

void BM_Typing(benchmark::State& state) {
    TextCanvas c;
    if (!c.view->text_edit()) {
        state.SkipWithError("the text did not open");
        return;
    }
    std::vector<double> samples;
    const QString letters = "typing into the canvas ";
    for (auto _ : state) {
        samples.clear();
        c.caret_at(c.view->text_edit()->text.size() / 2);
        for (int i = 0; i < 200; ++i) {
            const QChar ch = letters[i % letters.size()];
            const Qt::Key code = ch == ' ' ? Qt::Key_Space : Qt::Key(Qt::Key_A + (ch.unicode() - 'a'));
            samples.push_back(c.key(code, Qt::NoModifier, QString(ch)));
        }
        report(state, samples);
    }
    state.SetLabel("5,000 characters in 60 lines, 200 keys, scale " +
                   std::to_string(int(c.view->devicePixelRatioF())));
}

void BM_Compositions(benchmark::State& state) {
    TextCanvas c;
    if (!c.view->text_edit()) {
        state.SkipWithError("the text did not open");
        return;
    }
    std::vector<double> samples;
    const QString syllables =
        QString::fromUtf8("\u306b\u307b\u3093\u3054\u306e\u304b\u306a\u3067\u3059\u3088");
    for (auto _ : state) {
        samples.clear();
        c.caret_at(c.view->text_edit()->text.size() / 2);
        for (int i = 0; i < 200; ++i) {
            const QString composing = syllables.left(i % 10 + 1);
            QList<QInputMethodEvent::Attribute> attributes{
                QInputMethodEvent::Attribute(QInputMethodEvent::Cursor, int(composing.size()), 1)};
            // Every tenth update commits what was composed and starts afresh.
            QInputMethodEvent event(i % 10 == 9 ? QString() : composing, attributes);
            if (i % 10 == 9) event.setCommitString(composing);
            samples.push_back(c.input_method(event));
        }
        report(state, samples);
    }
    state.SetLabel("5,000 characters in 60 lines, 200 composition updates, scale " +
                   std::to_string(int(c.view->devicePixelRatioF())));
}

void BM_ChromiumTyping(benchmark::State& state) {
    const std::vector<double> figures = bench::peer_figures({OLVIK_TYPING_CHROMIUM_SCRIPT, "text.txt"}, paragraph());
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
BENCHMARK(BM_Typing)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Compositions)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChromiumTyping)
    ->Name("chromium/contenteditable_typing")
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
