#pragma once
// The path the Pen tool is drawing: its points so far, in canvas coordinates, and where the next one
// would go. A press places a point (a drag pulls out its handles), a press on the first point closes the
// path, and finishing turns it into a vector node (pen.cpp). `PenHandle` is the drag from the point just
// placed that pulls out its handles.

#include <optional>

#include "design-core/base/geometry.h"
#include "design-core/document/node.h"
#include "design-core/vector/vector.h"

namespace olvik::canvas {

struct GestureContext;

// Closing: a press within this many window pixels of the first of at least two points.
inline constexpr float kPenCloseDistance = 8;

struct PenPath {
    // The container under the first press; the finished node goes into it.
    std::optional<design_core::NodeId> parent;
    design_core::VectorPath path;  // canvas points; `closed` once closed on its first point
    design_core::Point preview;    // where the next point would go

    // The preview follows the pointer at canvas point `at`, in 45° steps from the last point with Shift.
    void follow(design_core::Point at, bool shift);
    // The last point becomes a smooth one at `anchor`: its out-handle at `at`, the in-handle mirrored
    // through the anchor.
    void pull_handles(design_core::Point anchor, design_core::Point at);
};

struct PenHandle {
    design_core::Point start;

    // Past the threshold the new point's handles follow the pointer.
    void move(const GestureContext& cx, design_core::Point view, design_core::Point at);
};

// A pen press at canvas point `at`: the first one begins the path in the container `parent`, which takes
// the finished node; one within the closing distance of the first of two points or more closes and
// finishes the path; any other places a corner point and starts its `PenHandle` (Shift: in 45° steps).
void pen_press(const GestureContext& cx, std::optional<design_core::NodeId> parent, design_core::Point at);
// Ends the pen's path: a vector node from two points or more, nothing from fewer; with `return_to_move`
// the Move tool follows.
void finish_pen(const GestureContext& cx, bool return_to_move = true);
// Makes a vector node of `path` (canvas points), one undo step: absolutely in `parent` while that stands
// on the current page, else as a top-level layer; selects it, and with `return_to_move` goes back to the
// Move tool. The Line tool's path becomes its node the same way.
void add_vector(const GestureContext& cx, const design_core::VectorPath& path,
                std::optional<design_core::NodeId> parent, bool return_to_move);

}  // namespace olvik::canvas
