// Dragging layers on the canvas in a 1440×900 offscreen window, through mouse events delivered to the
// canvas as the window gives them (a press, 120 moves, the release), each move followed by its frame.
// Over a 10,000-node artboard (canvas_frame's drag page):
//  - an absolutely placed card of 20 nodes inside the artboard (moved by its `left` and `top`);
//  - a top-level layer of 20 nodes beside it (moved by its canvas position);
//  - one child of a flex row of 50 inside the artboard, dragged along the row (reordered).
// Each figure is the 95th percentile of the moves of one run: input to the end of the frame (target
// ≤ 16 ms, and every frame under 16.7 ms: the largest is the `max_ms` counter), with the layout's time
// (≤ 2 ms) and the move handler's time (≤ 1 ms) as counters; the input floor of the window
// (input_floor.h) is printed beside. Chromium drags the same card over the same artboard, a
// `pointermove` handler writing its `left` and `top`, pointermove to the frame after it
// (canvas_drag_chromium.mjs), as the "chromium/" row.
#include <benchmark/benchmark.h>

#include <vector>

#include "support/canvas_drag_scene.h"
#include "support/peer_timing.h"

namespace {

using namespace olvik::bench::canvas_drag;

// Presses at `from` (on the layer itself: for the top-level layer, an artboard, on its own background),
// moves 120 times by `step`, each move with its frame, and releases.
Samples drag(Canvas& c, NodeId layer, QPointF from, QPointF step) {
    c.editor->select({layer});
    c.view->repaint();
    return press_move_release(c, from, step);
}

void BM_DragAbsoluteCard(benchmark::State& state) {
    Canvas& c = canvas();
    for (auto _ : state)
        report(state, drag(c, c.named("Card"), {60, 60}, {3, 2}), "20-node absolute card, 10,000 nodes");
}

void BM_ChromiumDragAbsoluteCard(benchmark::State& state) {
    const std::vector<double> figures = olvik::bench::peer_figures({OLVIK_DRAG_CHROMIUM_SCRIPT, "board.html"}, artboard());
    if (figures.size() < 3) {
        state.SkipWithError("Chromium could not be run");
        return;
    }
    for (auto _ : state) state.SetIterationTime(figures[0] / 1000.0);
    state.counters["p95_ms"] = figures[0];
    state.counters["p50_ms"] = figures[1];
    state.counters["max_ms"] = figures[2];
    state.SetLabel("20-node absolute card, 10,000 nodes, pointermove writing left and top");
}

void BM_DragTopLevelLayer(benchmark::State& state) {
    Canvas& c = canvas();
    for (auto _ : state)
        report(state, drag(c, c.named("Layer"), {1244, 44}, {-2, 3}), "20-node top-level layer");
}

void BM_DragFlexChild(benchmark::State& state) {
    Canvas& c = canvas();
    const auto row = c.editor->document.children(c.named("Row"));
    const NodeId first = row.front();
    for (auto _ : state) report(state, drag(c, first, {50, 610}, {8, 0}), "flex child among 50, reordered");
}

}  // namespace

BENCHMARK(input_floor)
    ->Name("floor/click_to_repaint")
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DragAbsoluteCard)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChromiumDragAbsoluteCard)
    ->Name("chromium/drag_absolute_card")
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DragTopLevelLayer)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DragFlexChild)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
