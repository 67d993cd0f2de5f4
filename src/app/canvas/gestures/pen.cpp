// The Pen tool: each press places a corner point (a drag pulls out its handles),
// Shift keeps the new segment at a multiple of 45°, a press on the first of at least two points closes
// the path, and finishing turns the points into a vector node with a 2-pixel black stroke. The Line
// tool's path becomes its node the same way.

#include "app/canvas/gestures/pen.h"

#include <cmath>
#include <utility>
#include <vector>

#include "app/canvas/canvas_view.h"
#include "app/canvas/gestures/drop.h"
#include "app/canvas/gestures/gesture.h"
#include "design-core/ops/geometry.h"
#include "design-core/vector/vector_node.h"

namespace olvik::canvas {

void PenPath::follow(Point at, bool shift) {
    preview = shift && !path.points.empty() ? in_45_degree_steps(path.points.back().point, at) : at;
}

void PenPath::pull_handles(Point anchor, Point at) {
    design_core::Anchor& last = path.points.back();
    last.point = anchor;
    last.out_handle = at;
    last.in_handle = Point{2 * anchor.x - at.x, 2 * anchor.y - at.y};
    preview = at;
}

void PenHandle::move(const GestureContext& cx, Point, Point at) {
    // A smooth point once the drag passes the threshold.
    if (cx.pen && !cx.pen->path.points.empty() &&
        std::hypot(at.x - start.x, at.y - start.y) * cx.editor.camera.zoom >= kDragThreshold) {
        cx.pen->pull_handles(start, at);
    }
    cx.changed();
}

void pen_press(const GestureContext& cx, std::optional<NodeId> parent, Point at) {
    std::optional<PenPath>& pen = cx.pen;
    // The first press starts the path in the container under it.
    if (!pen) pen = PenPath{parent, {}, at};
    std::vector<design_core::Anchor>& points = pen->path.points;
    if (!points.empty() && cx.modifiers.shift) at = in_45_degree_steps(points.back().point, at);
    if (points.size() >= 2) {
        const Point first = points.front().point;
        if (std::hypot(at.x - first.x, at.y - first.y) * cx.editor.camera.zoom < kPenCloseDistance) {
            pen->path.closed = true;
            finish_pen(cx, true);
            return;
        }
    }
    // A corner point, whose handles a drag from here pulls out.
    points.push_back(design_core::Anchor{std::nullopt, std::nullopt, at});
    pen->preview = at;
    cx.gesture = PenHandle{at};
    cx.changed();
}

void finish_pen(const GestureContext& cx, bool return_to_move) {
    std::optional<PenPath> pen = std::exchange(cx.pen, std::nullopt);
    if (!pen) return;
    if (pen->path.points.size() < 2) {
        if (return_to_move) cx.editor.set_tool(Tool::Move);
        cx.changed();
        return;
    }
    add_vector(cx, pen->path, pen->parent, return_to_move);
}

void add_vector(const GestureContext& cx, const design_core::VectorPath& path, std::optional<NodeId> parent,
                bool return_to_move) {
    Editor& e = cx.editor;
    design_core::Document& doc = e.document;
    {
        Editor::Update update(e);
        // One undo step.
        doc.checkpoint();
        const auto [id, at] = design_core::vector_node::create(doc, path, "#000000", std::nullopt, 2);
        // Into the container the path was begun in while it stands on this page, else onto the canvas.
        const bool in_parent = parent && doc.contains(*parent) && doc.page_of(*parent) == doc.current_page();
        if (in_parent && doc.attach(id, *parent, std::nullopt, {})) {
            const Point origin = inset_origin(e, *parent);
            design_core::Style& style = doc.node_mut(id)->style;
            design_core::ops::put_absolute(style);
            design_core::ops::put_px(style, design_core::Longhand::Left,
                                     design_core::round_hundredths(at.x - origin.x));
            design_core::ops::put_px(style, design_core::Longhand::Top,
                                     design_core::round_hundredths(at.y - origin.y));
        } else if (!in_parent) {
            doc.attach(id, std::nullopt, std::nullopt, at);
        }
        e.changed();
        e.select({id});
        if (return_to_move) e.set_tool(Tool::Move);
    }
    cx.changed();
}

}  // namespace olvik::canvas
