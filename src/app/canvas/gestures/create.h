#pragma once
// The layers the creation tools make: a frame (an artboard on empty canvas), grey rectangles and
// ellipses, and an empty paragraph; the Line tool's path goes through the pen's vector node instead.
// `CanvasView::create` (create.cpp) places the layer and makes it one undo step. The `Create` gesture
// drags out the rectangle (the Line tool a line, in 45° steps with Shift) and makes the node at the
// release.

#include <optional>
#include <string>
#include <string_view>

#include "app/editor/editor.h"
#include "design-core/base/geometry.h"
#include "design-core/document/node.h"
#include "design-core/style/style.h"

namespace olvik::canvas {

struct GestureContext;

struct Create {
    Tool tool = Tool::Frame;
    design_core::Point start;
    design_core::Point current;
    std::optional<design_core::NodeId> parent;

    // The end point follows the pointer; the Line tool's turns in 45° steps with Shift.
    void move(const GestureContext& cx, design_core::Point view, design_core::Point at);
    // The node made over the rectangle (a text opened for editing), or the Line tool's path.
    void end(const GestureContext& cx) const;
};

// `to` turned about `from` to the nearest multiple of 45°, at the same distance (halves away from zero):
// the Line tool's end and the pen's next point with Shift held.
design_core::Point in_45_degree_steps(design_core::Point from, design_core::Point to);

// The canvas rectangle a creation's release makes its node over, at `zoom`: the dragged rectangle, or
// for a click (under 3 window pixels both ways) one at the press, empty for a text, 390 × 844 for a
// frame on empty canvas and 100 × 100 otherwise; in whole pixels, at least 1 a side.
design_core::Rect creation_rect(const Create& create, float zoom);

// A new layer before it is placed.
struct NewLayer {
    std::string tag;
    design_core::Style style;
    design_core::Content content;
};

// What `tool` makes at `width` × `height` (whole pixels; a text ignores them); a top-level frame or text takes the
// editor's default `family`, a top-level frame also clips its content. None for the tools that make no
// box (Move, Hand, Line, Pen).
std::optional<NewLayer> new_layer(Tool tool, float width, float height, bool top_level, std::string_view family);

}  // namespace olvik::canvas
