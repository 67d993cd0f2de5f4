// Resizing layers on the canvas by a handle in a 1440×900 offscreen window, through mouse events
// delivered to the canvas as the window gives them (a press on the handle, 120 moves, the release), each
// move followed by its frame, over canvas_drag's 10,000-node artboard:
//  - one card of 20 nodes inside the artboard by its bottom-right handle (target p95 ≤ 16 ms, the
//    layout's time ≤ 2 ms);
//  - 200 selected layers of the artboard at once by the bottom-right handle of their bounds (≤ 16 ms a
//    move).
// Each figure is the 95th percentile of the moves of one run, input to the end of the frame, with the
// layout's and the move handler's times as counters; the input floor of the window is printed beside.
#include <benchmark/benchmark.h>

#include "support/canvas_drag_scene.h"

namespace {

using namespace olvik::bench::canvas_drag;

// Presses the bottom-right handle of the selection's bounds (zoom 1, no pan: canvas and view points agree)
// and drags it by (2, 1) a move.
Samples resize_by_corner(Canvas& c, const std::vector<NodeId>& layers) {
    c.editor->select(layers);
    c.view->repaint();
    const design_core::Rect b = *c.editor->selection_bounds();
    return press_move_release(c, QPointF(b.x + b.w, b.y + b.h), {2, 1});
}

void BM_ResizeCard(benchmark::State& state) {
    Canvas& c = canvas();
    const std::vector<NodeId> card{c.named("Card")};
    for (auto _ : state) report(state, resize_by_corner(c, card), "20-node card, 10,000 nodes");
}

void BM_ResizeManyLayers(benchmark::State& state) {
    Canvas& c = canvas();
    const auto children = c.editor->document.children(c.named("Board"));
    const std::vector<NodeId> layers(children.begin() + 1000, children.begin() + 1200);
    for (auto _ : state) report(state, resize_by_corner(c, layers), "200 layers of 10,000 at once");
}

}  // namespace

BENCHMARK(input_floor)
    ->Name("floor/click_to_repaint")
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResizeCard)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResizeManyLayers)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
