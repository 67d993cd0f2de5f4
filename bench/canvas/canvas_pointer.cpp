// The canvas's pointer handlers over 10,000 layers (one artboard of 5,000 children and ten of 500) in a
// 1440×900 offscreen window, each figure the 95th percentile of one run (the iteration time), the median
// and the largest beside it as counters, and the window's input floor (input_floor.h) from the same run:
//  - hover: a pointer move without a gesture, the handler alone (one hit, one pick, the hover written;
//    target ≤ 0.5 ms), and to the end of the frame it asks for (target ≤ 4 ms);
//  - a marquee over the 5,000 children of one artboard: each move's handler (target ≤ 1 ms);
//  - a click on a layer: press and release, to the end of the repainted selection (target ≤ 8 ms).
#include <QApplication>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/canvas/canvas_view.h"
#include "design-core/ops/insert.h"
#include "environment.h"
#include "html_fragment.h"
#include "input_floor.h"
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

// An artboard of `count` boxes in a grid of `columns`, each box `size` units with a gap of 2.
std::string artboard(int count, int columns, int size) {
    const int rows = (count + columns - 1) / columns;
    std::ostringstream html;
    html << "<div data-name=\"Board\" style=\"width: " << columns * (size + 2) + 8
         << "px; height: " << rows * (size + 2) + 8 << "px; display: grid; grid-template-columns: repeat("
         << columns << ", " << size << "px); grid-auto-rows: " << size
         << "px; gap: 2px; padding: 4px; box-sizing: border-box; "
         << "background-color: #fbfbf8\">";
    for (int i = 0; i < count; ++i) {
        html << "<div style=\"background-color: rgb(" << (i * 53) % 256 << ", " << (i * 97) % 256
             << ", 200)\"></div>";
    }
    html << "</div>";
    return html.str();
}

struct Canvas {
    std::unique_ptr<QWidget> window;
    canvas::CanvasView* view = nullptr;
    EditorHandle editor;

    Canvas() {
        ui_test::application();
        editor = Editor::create();
        window = std::make_unique<QWidget>();
        window->resize(1440, 900);
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        view = new canvas::CanvasView(editor, window.get());
        layout->addWidget(view);
        window->show();
        QApplication::processEvents();
        // The big artboard at the origin: 100 columns of 8-unit boxes, 808 × 408; the ten others below it.
        insert(artboard(5000, 100, 6), {0, 0});
        for (int i = 0; i < 10; ++i)
            insert(artboard(500, 25, 10), {float(i % 5) * 320, 450 + float(i / 5) * 260});
        editor->changed();
        {
            Editor::Update update(*editor);
            editor->camera = Camera{20, 20, 1};
        }
        frame();
    }
    ~Canvas() {
        window.reset();
        QApplication::processEvents();
    }

    void insert(const std::string& html, design_core::Point at) {
        auto parsed = design_core::testing::read_html_fragment(html);
        if (!parsed.ok()) {
            std::fprintf(stderr, "the benchmark page did not read: %s\n", parsed.error().c_str());
            std::exit(1);
        }
        auto placed = design_core::ops::insert_nodes(
            editor->document, std::nullopt, design_core::ops::InsertMode::Append, parsed.value(), at);
        if (!placed.ok()) std::exit(1);
    }
    double frame() {
        const auto t0 = Clock::now();
        view->repaint();
        return ms_since(t0);
    }
    // A pointer event at a view point, sent to the canvas widget itself.
    void send(QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons held, ulong stamp) {
        QMouseEvent event(type, at, view->mapToGlobal(at), button, held, Qt::NoModifier);
        event.setTimestamp(stamp);
        QApplication::sendEvent(view, &event);
    }
};

Canvas& canvas() {
    static std::unique_ptr<Canvas> made = std::make_unique<Canvas>();
    return *made;
}

// View points over the big artboard's children and the small artboards, in a fixed walk.
QPointF walk(int i) {
    const double x = 30 + std::fmod(i * 37.3, 1500.0);
    const double y = 30 + std::fmod(i * 23.9, 850.0);
    return QPointF(x, y);
}

void BM_HoverHandler(benchmark::State& state) {
    Canvas& c = canvas();
    std::vector<double> samples;
    ulong stamp = 1;
    for (auto _ : state) {
        samples.clear();
        for (int i = 0; i < 400; ++i) {
            const auto t0 = Clock::now();
            c.send(QEvent::MouseMove, walk(i), Qt::NoButton, Qt::NoButton, stamp++);
            samples.push_back(ms_since(t0));
        }
        report(state, samples);
    }
    state.SetLabel("10,000 layers");
}

void BM_HoverToFrame(benchmark::State& state) {
    Canvas& c = canvas();
    std::vector<double> samples;
    ulong stamp = 100000;
    for (auto _ : state) {
        samples.clear();
        for (int i = 0; i < 200; ++i) {
            const auto t0 = Clock::now();
            c.send(QEvent::MouseMove, walk(i), Qt::NoButton, Qt::NoButton, stamp++);
            c.view->repaint();
            samples.push_back(ms_since(t0));
        }
        report(state, samples);
    }
    state.SetLabel("10,000 layers, scale " + std::to_string(int(c.view->devicePixelRatioF())));
}

void BM_MarqueeMove(benchmark::State& state) {
    Canvas& c = canvas();
    std::vector<double> samples;
    ulong stamp = 200000;
    for (auto _ : state) {
        samples.clear();
        // A press on the big artboard's padding starts a marquee over its children.
        c.send(QEvent::MouseButtonPress, QPointF(22, 22), Qt::LeftButton, Qt::LeftButton, stamp += 1000);
        for (int i = 1; i <= 200; ++i) {
            const QPointF at(22 + i * 4.0, 22 + i * 2.0);
            const auto t0 = Clock::now();
            c.send(QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton, ++stamp);
            samples.push_back(ms_since(t0));
        }
        c.send(QEvent::MouseButtonRelease, QPointF(822, 422), Qt::LeftButton, Qt::NoButton, ++stamp);
        report(state, samples);
        state.counters["selected"] = double(c.editor->selection.size());
    }
    state.SetLabel("5,000 children of one artboard");
}

void BM_ClickToRepaintedSelection(benchmark::State& state) {
    Canvas& c = canvas();
    std::vector<double> samples;
    ulong stamp = 400000;
    for (auto _ : state) {
        samples.clear();
        for (int i = 0; i < 100; ++i) {
            // Each click far from the last in time: a single click every time.
            const QPointF at = walk(i * 7 + 3);
            const auto t0 = Clock::now();
            c.send(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, stamp += 1000);
            c.send(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton, ++stamp);
            c.view->repaint();
            samples.push_back(ms_since(t0));
        }
        report(state, samples);
    }
    state.SetLabel("10,000 layers, scale " + std::to_string(int(c.view->devicePixelRatioF())));
}

BENCHMARK(olvik::bench::input_floor)
    ->Name("floor/click_to_repaint")
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HoverHandler)
    ->Name("hover/handler")
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HoverToFrame)
    ->Name("hover/to_frame")
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MarqueeMove)
    ->Name("marquee/move")
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClickToRepaintedSelection)
    ->Name("click/to_repainted_selection")
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
