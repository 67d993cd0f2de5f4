// Keys in a text edited in place, in a 1440×900 offscreen window: a paragraph of 5,000 characters in 60
// hard lines, opened with Enter; each key is sent as the window system sends it (through the application's
// key filter to the text action) and timed until its frame has been painted; the iteration time is the
// 95th percentile, the median and the largest beside it:
//  - 200 Backspaces at the end of the text (target p95 ≤ 16 ms, and at most twice Chromium's);
//  - 200 down moves from the top, wrapping to the top again at the end (target p95 ≤ 16 ms);
//  - Chromium deleting in a contenteditable paragraph of the same text and font, keydown to the next frame
//    (canvas_text_keys_chromium.mjs), as the "chromium/" row;
//  - the input floor of the window (input_floor.h).
#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/canvas/canvas_view.h"
#include "design-core/ops/insert.h"
#include "design-core/ops/style.h"
#include "environment.h"
#include "html_fragment.h"
#include "input_floor.h"
#include "window_probe.h"
#include "support/frame_timing.h"

namespace {

using namespace olvik;
using Clock = std::chrono::steady_clock;
using olvik::bench::ms_since;
using olvik::bench::percentile;

void report(benchmark::State& state, const std::vector<double>& samples) {
    state.SetIterationTime(percentile(samples, 0.95) / 1000.0);
    state.counters["p50_ms"] = percentile(samples, 0.5);
    state.counters["p95_ms"] = percentile(samples, 0.95);
    state.counters["max_ms"] = samples.empty() ? 0 : *std::max_element(samples.begin(), samples.end());
}

// 60 lines of words, 5,000 characters in all.
std::string paragraph() {
    const char* words[] = {"canvas", "layer", "frame", "text",     "grid",
                           "shadow", "token", "page",  "artboard", "flex"};
    std::string text;
    std::uint32_t state = 7;
    for (int line = 0; line < 60; ++line) {
        std::string row;
        while (row.size() < 5000 / 60 - 1) {
            state = (state * 1103515245u + 12345u) & 0x7fffffffu;
            if (!row.empty()) row += ' ';
            row += words[state % 10];
        }
        text += row.substr(0, 5000 / 60 - 1);
        if (line + 1 < 60) text += '\n';
    }
    return text;
}

struct TextCanvas {
    std::unique_ptr<QWidget> window;
    canvas::CanvasView* view = nullptr;
    EditorHandle editor;
    design_core::NodeId node;

    TextCanvas() {
        ui_test::application();
        testing::bind_keys_once();
        editor = Editor::create(EditorSetup{std::vector<std::string>{"DejaVu Sans"}});
        window = std::make_unique<QWidget>();
        window->resize(1440, 900);
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        view = new canvas::CanvasView(editor, window.get());
        layout->addWidget(view);
        window->show();
        window->activateWindow();
        (void)QTest::qWaitForWindowActive(window.get());
        view->setFocus(Qt::OtherFocusReason);
        auto parsed = design_core::testing::read_html_fragment(
            "<p style=\"margin: 0; width: 1200px; font-family: 'DejaVu Sans'; font-size: 16px; line-height: "
            "20px; "
            "white-space: pre-wrap\">x</p>");
        if (!parsed.ok()) std::exit(1);
        auto placed = design_core::ops::insert_nodes(
            editor->document, std::nullopt, design_core::ops::InsertMode::Append, parsed.value(), {20, 20});
        if (!placed.ok()) std::exit(1);
        node = placed.value().front();
        (void)design_core::ops::set_text(editor->document, node, paragraph());
        editor->changed();
        {
            Editor::Update update(*editor);
            editor->camera = Camera{0, 0, 1};
        }
        view->repaint();
        editor->select({node});
        key(Qt::Key_Return, Qt::NoModifier);
        view->repaint();
    }
    ~TextCanvas() {
        window.reset();
        QApplication::processEvents();
    }
    double key(Qt::Key code, Qt::KeyboardModifiers modifiers) {
        const auto t0 = Clock::now();
        QKeyEvent press(QEvent::KeyPress, code, modifiers, QString());
        QApplication::sendEvent(QApplication::focusWidget() ? QApplication::focusWidget() : window.get(),
                                &press);
        view->repaint();
        return ms_since(t0);
    }
};

void BM_Backspaces(benchmark::State& state) {
    TextCanvas c;
    if (!c.view->text_edit()) {
        state.SkipWithError("the text did not open");
        return;
    }
    std::vector<double> samples;
    for (auto _ : state) {
        samples.clear();
        canvas::TextEdit edit = *c.view->text_edit();
        edit.move_to(edit.text.size(), false);
        c.view->set_text_edit(edit);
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
            if (i % 60 == 0) {
                canvas::TextEdit edit = *c.view->text_edit();
                edit.move_to(3, false);
                c.view->set_text_edit(edit);
            }
            samples.push_back(c.key(Qt::Key_Down, Qt::NoModifier));
        }
        report(state, samples);
    }
    state.SetLabel("5,000 characters in 60 lines, 200 keys, scale " +
                   std::to_string(int(c.view->devicePixelRatioF())));
}

void BM_ChromiumBackspaces(benchmark::State& state) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("canvas-text-keys-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "text.txt") << paragraph();
    const std::string command = "node '" OLVIK_TEXT_KEYS_CHROMIUM_SCRIPT "' '" + (dir / "text.txt").string() +
                                "' > '" + (dir / "ms.txt").string() + "'";
    double p95 = -1, p50 = -1;
    if (std::system(command.c_str()) == 0) std::ifstream(dir / "ms.txt") >> p95 >> p50;
    std::filesystem::remove_all(dir);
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
