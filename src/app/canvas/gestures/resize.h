#pragma once
// Resizing the selection by one of the eight handles of its bounds. Every step starts again from what
// the press recorded (the bounds, each layer's box and pixel insets), so that no step accumulates
// rounding: the pointer gives a new rectangle for the whole selection (its aspect kept with Shift, its
// dragged edges snapped onto the parent and siblings otherwise), and every layer is scaled from its box
// at the press into it, written as pixel sizes and positions. The whole resize is one undo step.

#include <optional>
#include <utility>
#include <vector>

#include "app/canvas/gestures/move.h"
#include "app/canvas/gestures/snapping.h"
#include "app/canvas/handles.h"
#include "app/editor/editor.h"
#include "design-core/base/geometry.h"

namespace olvik::canvas {

struct GestureContext;

// A resize by a handle of the selection: a Move-tool press on the handle, a drag once the pointer passes
// the threshold, vector layers drawn at their new sizes at the release.
struct Resize {
    SizeHandle handle = SizeHandle::BottomRight;
    bool dragging = false;
    design_core::Point start;
    design_core::Rect bounds;
    std::vector<std::pair<design_core::NodeId, design_core::Rect>> items;
    std::vector<std::pair<std::optional<float>, std::optional<float>>> offsets;
    // Where the history stood after the resize's checkpoint, once it began.
    std::optional<HistoryMark> history;

    // A resize of the selection by `handle` from canvas point `at`: the selection's bounds, and each
    // laid-out selected layer with its box and its pixel `left` and `top`.
    static Resize begin(const Editor& editor, SizeHandle handle, design_core::Point at);
    // Past the threshold: the selection resized into the rectangle the handle gives.
    void move(const GestureContext& cx, design_core::Point view, design_core::Point at);
    void end(const GestureContext& cx) const;
};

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
