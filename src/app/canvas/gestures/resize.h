#pragma once
// Resizing the selection by one of the eight handles of its bounds. Every step starts again from what
// the press recorded (the bounds, each layer's box and pixel insets), so that no step accumulates
// rounding: the pointer gives a new rectangle for the whole selection (its aspect kept with Shift, its
// dragged edges snapped onto the parent and siblings otherwise), and every layer is scaled from its box
// at the press into it, written as pixel sizes and positions. The whole resize is one undo step.

#include <vector>

#include "app/canvas/gestures/gesture.h"
#include "app/canvas/gestures/snapping.h"
#include "app/editor/editor.h"
#include "design-core/base/geometry.h"

namespace olvik::canvas {

// What one step makes of the pointer: the rectangle, which axes it writes, and the alignment lines on
// its start and end lines.
struct ResizeStep {
    design_core::Rect rect;
    bool set_width = false;
    bool set_height = false;
    std::vector<Guide> guides;
};

// The step for the pointer at canvas point `pointer`, with the Shift and Control states, the snap
// targets (none: no snapping and no guides) and the zoom.
ResizeStep resize_step(const Resize& resize, design_core::Point pointer, bool shift, bool control,
                       const SnapSet* snap, float zoom);

// Writes a step: the checkpoint of the whole resize on the first one, then every pressed layer scaled
// from the press bounds into `step.rect`. One editor update.
void drag_resize(Editor& editor, bool first, const Resize& resize, const ResizeStep& step);

}  // namespace olvik::canvas
