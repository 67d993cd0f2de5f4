// Copy and paste on the canvas of a 1440×900 offscreen window:
//  - copying a frame of 3,000 layers (target ≤ 50 ms);
//  - pasting that copy's own-form text back, to the frame that shows it (target ≤ 150 ms);
//  - pasting 1 MB of HTML from elsewhere: frames are painted while it imports in the background, each
//    timed (target: none over 16 ms; the iteration time is the slowest; the paste itself and the frame
//    it lands in are counted apart), and the time from the paste to the frame that shows the layers, beside
//    Chromium pasting the same HTML into a contenteditable element from its paste event to its next frame
//    (canvas_paste_chromium.mjs; target within 2×);
//  - the input floor of the window (input_floor.h).
#include <QApplication>
#include <QMimeData>
#include <QTest>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/canvas/canvas_view.h"
#include "app/canvas/transfer/copy.h"
#include "design-core/ops/insert.h"
#include "environment.h"
#include "html_fragment.h"
#include "input_floor.h"
#include "support/frame_timing.h"

namespace {

using namespace olvik;
using Clock = std::chrono::steady_clock;
using olvik::bench::ms_since;

// A frame of 300 cards of ten layers each: 3,001 layers.
std::string cards() {
    std::string html =
        "<div data-name=\"Cards\" style=\"width: 1200px; display: flex; flex-wrap: wrap; gap: 8px; "
        "background-color: var(--surface)\">";
    for (int i = 0; i < 300; ++i) {
        html +=
            "<div style=\"width: 110px; padding: 6px; display: flex; flex-direction: column; gap: 2px; "
            "background-color: #f4f4f8; border-radius: 6px\">";
        for (int j = 0; j < 9; ++j)
            html += "<p style=\"margin: 0; font-size: 11px; color: var(--ink)\">Card " + std::to_string(i) +
                    " line " + std::to_string(j) + "</p>";
        html += "</div>";
    }
    return html + "</div>";
}

// 1 MB of an outside page: sections of headings, paragraphs and lists.
std::string outside_page() {
    std::string body;
    for (int i = 0; body.size() < (1u << 20); ++i) {
        body +=
            "<section style=\"padding: 12px; border-bottom: 1px solid #ddd\"><h2 style=\"color: "
            "#224\">Section " +
            std::to_string(i) +
            "</h2><p style=\"line-height: 1.4\">Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed "
            "do eiusmod tempor incididunt ut labore et dolore magna aliqua.</p><ul><li>One</li><li>Two</li>"
            "</ul></section>";
    }
    return "<html><body>" + body + "</body></html>";
}

struct PasteCanvas {
    std::unique_ptr<QWidget> window;
    canvas::CanvasView* view = nullptr;
    EditorHandle editor;

    PasteCanvas() {
        ui_test::application();
        editor = Editor::create(EditorSetup{std::vector<std::string>{"DejaVu Sans"}});
        design_core::Theme theme;
        theme.set("--surface", "#ffffff");
        theme.set("--ink", "#111111");
        editor->document.set_theme(theme);
        window = std::make_unique<QWidget>();
        window->resize(1440, 900);
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        view = new canvas::CanvasView(editor, window.get());
        layout->addWidget(view);
        window->show();
        (void)QTest::qWaitForWindowExposed(window.get());
        editor->camera = Camera{0, 0, 0.25f};
        view->repaint();
    }
    ~PasteCanvas() {
        window.reset();
        QApplication::processEvents();
    }
    design_core::NodeId insert(const std::string& html) {
        auto parsed = design_core::testing::read_html_fragment(html);
        auto placed = design_core::ops::insert_nodes(
            editor->document, std::nullopt, design_core::ops::InsertMode::Append, parsed.value(), {0, 0});
        editor->changed();
        view->repaint();
        return placed.value().front();
    }
};

void BM_Copy3000(benchmark::State& state) {
    PasteCanvas c;
    const design_core::NodeId cards_id = c.insert(cards());
    c.editor->select({cards_id});
    std::size_t layers = c.editor->document.descendants(cards_id).size();
    for (auto _ : state) {
        const auto t0 = Clock::now();
        c.view->copy();
        state.SetIterationTime(ms_since(t0) / 1000.0);
    }
    state.counters["layers"] = double(layers);
    state.counters["bytes"] = double(c.view->last_copy()->first.size());
}

void BM_PasteOwnForm3000(benchmark::State& state) {
    PasteCanvas c;
    const design_core::NodeId cards_id = c.insert(cards());
    auto copied = canvas::copy_layers(*c.editor, std::vector{cards_id});
    QMimeData data;
    data.setText(QString::fromStdString(copied->text));
    for (auto _ : state) {
        c.editor->select({});
        const std::size_t roots = c.editor->document.roots().size();
        const auto t0 = Clock::now();
        c.view->paste_from(data);
        c.view->repaint();
        const double took = ms_since(t0);
        if (c.editor->document.roots().size() != roots + 1) state.SkipWithError("the paste inserted nothing");
        state.SetIterationTime(took / 1000.0);
        // Each paste meets the same design: the one before is undone, untimed.
        c.editor->undo();
        c.view->repaint();
    }
}

// Frames painted while the outside page imports; the iteration time is the slowest of them. The frame
// in which the import lands (its insertion and the layout of the new layers) is counted apart.
void BM_OutsideHtml1MB(benchmark::State& state) {
    PasteCanvas c;
    c.insert(cards());
    QMimeData data;
    data.setHtml(QString::fromStdString(outside_page()));
    double slowest = 0, landed = 0, landing = 0, paste = 0;
    std::size_t frames = 0;
    for (auto _ : state) {
        c.editor->select({});
        const std::size_t roots = c.editor->document.roots().size();
        const auto t0 = Clock::now();
        c.view->paste_from(data);
        c.view->repaint();
        paste = ms_since(t0);
        slowest = 0;
        while (true) {
            const auto f0 = Clock::now();
            QApplication::processEvents(QEventLoop::AllEvents, 5);
            c.editor->notify();
            c.view->repaint();
            const double took = ms_since(f0);
            if (c.editor->document.roots().size() != roots) {
                landing = took;
                break;
            }
            slowest = std::max(slowest, took);
            ++frames;
            if (ms_since(t0) > 120000) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        landed = ms_since(t0);
        state.SetIterationTime(slowest / 1000.0);
    }
    state.counters["paste_ms"] = paste;
    state.counters["slowest_frame_ms"] = slowest;
    state.counters["frames"] = double(frames);
    state.counters["landing_frame_ms"] = landing;
    state.counters["paste_to_frame_ms"] = landed;
}

void BM_ChromiumPaste1MB(benchmark::State& state) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("canvas-paste-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "page.html") << outside_page();
    const std::string command = "node '" OLVIK_PASTE_CHROMIUM_SCRIPT "' '" + (dir / "page.html").string() +
                                "' > '" + (dir / "ms.txt").string() + "'";
    double ms = -1;
    if (std::system(command.c_str()) == 0) std::ifstream(dir / "ms.txt") >> ms;
    std::filesystem::remove_all(dir);
    if (ms < 0) {
        state.SkipWithError("Chromium could not be run");
        return;
    }
    for (auto _ : state) state.SetIterationTime(ms / 1000.0);
    state.counters["paste_to_frame_ms"] = ms;
}

}  // namespace

BENCHMARK(olvik::bench::input_floor)
    ->Name("floor/click_to_repaint")
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Copy3000)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PasteOwnForm3000)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OutsideHtml1MB)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChromiumPaste1MB)
    ->Name("chromium/contenteditable_paste_1mb")
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
