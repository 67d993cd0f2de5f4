// Vector points on the canvas in a 1440×900 offscreen window, through mouse events delivered to the canvas
// as the window gives them, each move followed by its frame:
//  - one anchor of a 500-anchor path dragged over 120 moves while the path is edited (every move rewrites
//    the node's path and repaints it);
//  - 120 pointer moves of the pen's preview after three placed points.
// Each figure is the 95th percentile of one run's moves from the input to the end of its frame (target
// ≤ 16 ms). Beside them, Chromium sets the same path's `d` once a frame, 120 times, each timed from the
// change to the frame after it: ours should take at most twice its time. The window's input floor
// (input_floor.h) is printed too.
#include <QApplication>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/canvas/canvas_view.h"
#include "design-core/vector/vector_node.h"
#include "environment.h"
#include "support/frame_timing.h"
#include "support/peer_timing.h"

namespace {

using namespace olvik;
using Clock = std::chrono::steady_clock;
using bench::ms_since;
using bench::percentile;
using design_core::Anchor;
using design_core::NodeId;
using design_core::Point;

constexpr int kAnchors = 500;
constexpr int kMoves = 120;

// Anchor i of the path, in canvas (and, at zoom 1 without pan, window) points: a wave across the window.
// The Chromium script makes the same.
Point anchor_at(int i) {
    return Point{40 + float(i) * 2.6f, 450 + 300 * std::sin(float(i) / 9.0f)};
}

struct VectorCanvas {
    std::unique_ptr<QWidget> window;
    canvas::CanvasView* view = nullptr;
    EditorHandle editor;
    NodeId path_node;

    VectorCanvas() {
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
        design_core::VectorPath path;
        for (int i = 0; i < kAnchors; ++i) path.points.push_back(Anchor{std::nullopt, std::nullopt, anchor_at(i)});
        {
            Editor::Update update(*editor);
            const auto [id, at] = design_core::vector_node::create(editor->document, path, "#000000", std::nullopt, 2);
            editor->document.attach(id, std::nullopt, std::nullopt, at);
            path_node = id;
            editor->camera = Camera{0, 0, 1};
            editor->changed();
        }
        view->repaint();
    }
    ~VectorCanvas() {
        window.reset();
        QApplication::processEvents();
    }
    void send(QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, view->mapToGlobal(at), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(view, &event);
    }
    // A move to `at` with `buttons` held, and its frame: the time from the input to the frame's end, and
    // the move handler's part of it.
    std::vector<double> frames, handlers;
    void move(QPointF at, Qt::MouseButtons buttons) {
        const auto t0 = Clock::now();
        send(QEvent::MouseMove, at, Qt::NoButton, buttons);
        handlers.push_back(ms_since(t0));
        view->repaint();
        frames.push_back(ms_since(t0));
    }
};

VectorCanvas& scene() {
    static std::unique_ptr<VectorCanvas> made = std::make_unique<VectorCanvas>();
    return *made;
}

void report(benchmark::State& state, VectorCanvas& c, const std::string& label) {
    state.SetIterationTime(percentile(c.frames, 0.95) / 1000.0);
    state.counters["p50_ms"] = percentile(c.frames, 0.5);
    state.counters["p95_ms"] = percentile(c.frames, 0.95);
    state.counters["handler_p95_ms"] = percentile(c.handlers, 0.95);
    state.SetLabel(label);
}

void BM_AnchorDrag(benchmark::State& state) {
    VectorCanvas& c = scene();
    for (auto _ : state) {
        c.frames.clear();
        c.handlers.clear();
        c.editor->select({c.path_node});
        c.view->begin_vector_edit(c.path_node);
        c.view->repaint();
        if (!c.view->vector_edit()) {
            state.SkipWithError("the path did not open for editing");
            return;
        }
        const Point p = anchor_at(kAnchors / 2);
        QPointF at(p.x, p.y);
        c.send(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
        for (int i = 0; i < kMoves; ++i) {
            at += QPointF(1, 2);
            c.move(at, Qt::LeftButton);
        }
        c.send(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
        c.editor->undo();
        c.view->repaint();
        report(state, c, "one anchor of 500, 120 moves");
    }
}

void BM_PenPreview(benchmark::State& state) {
    VectorCanvas& c = scene();
    for (auto _ : state) {
        c.frames.clear();
        c.handlers.clear();
        c.editor->select({});
        c.editor->set_tool(Tool::Pen);
        for (QPointF p : {QPointF(200, 100), QPointF(400, 140), QPointF(600, 90)}) {
            c.send(QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
            c.send(QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
        }
        c.view->repaint();
        QPointF at(600, 200);
        for (int i = 0; i < kMoves; ++i) {
            at += QPointF(3, 1);
            c.move(at, Qt::NoButton);
        }
        // The path is dropped unfinished.
        c.view->set_pen(std::nullopt);
        c.editor->set_tool(Tool::Move);
        c.view->repaint();
        report(state, c, "pen preview after 3 points, 120 moves, over a 500-anchor path");
    }
}

void BM_ChromiumPathFrames(benchmark::State& state) {
    std::ostringstream input;
    input << kAnchors << " " << kMoves << "\n";
    const double p95 = bench::peer_milliseconds(bench::PeerScript{OLVIK_VECTOR_CHROMIUM_SCRIPT, "path.txt"},
                                                input.str());
    bench::report_peer_time(state, p95);
    state.counters["p95_ms"] = p95;
}

}  // namespace

BENCHMARK(olvik::bench::input_floor)
    ->Name("floor/click_to_repaint")
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnchorDrag)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PenPreview)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChromiumPathFrames)
    ->Name("chromium/svg_path_d_frames")
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
