// The pointer on a path's points: while a vector node is edited a press grabs a handle of the points that
// show them, else an anchor (a double-click toggles it between corner and smooth), else inserts a point
// on the segment under it; a press that misses the path ends the edit. Each drag moves what it grabbed
// from where it was at the press and writes the path under its own undo key, so one drag is one step.
// (The pen's own drag and preview are the pen's, pen.cpp.)

#include "app/canvas/gestures/path_points.h"

#include <cmath>
#include <string>
#include <utility>

#include "app/canvas/canvas_view.h"
#include "app/canvas/gestures/gesture.h"
#include "app/canvas/gestures/vector_edit.h"

namespace olvik::canvas {

namespace {

// Points and handles are grabbed within this many window pixels; a drag moves them from the threshold on.
constexpr float kPointRadius = 6;

float distance(Point a, Point b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

enum Part : std::uint8_t { kAnchor = 0, kInHandle = 1, kOutHandle = 2 };

}  // namespace

bool vector_press(const GestureContext& cx, Point at, int click_count) {
    std::optional<VectorEdit>& vector_edit_ = cx.vector_edit;
    if (!vector_edit_) return false;
    const float zoom = cx.editor.camera.zoom;
    auto near = [&](Point p) { return distance(p, at) * zoom <= kPointRadius; };
    design_core::VectorPath& path = vector_edit_->path;
    std::optional<std::pair<Part, std::size_t>> grab;
    // The handles shown, an out-handle before the in-handle it may lie on.
    for (std::size_t i : vector_edit_->with_handles()) {
        const design_core::Anchor& a = path.points[i];
        if (a.out_handle && near(*a.out_handle)) {
            grab = std::pair{kOutHandle, i};
        } else if (a.in_handle && near(*a.in_handle)) {
            grab = std::pair{kInHandle, i};
        }
        if (grab) break;
    }
    // An anchor: a double-click toggles it and starts no drag.
    for (std::size_t i = 0; !grab && i < path.points.size(); ++i) {
        if (!near(path.points[i].point)) continue;
        vector_edit_->selected = i;
        if (click_count > 1) {
            path.toggle_smooth(i);
            write_path(cx, std::nullopt);
            return true;
        }
        grab = std::pair{kAnchor, i};
    }
    // A segment: a point inserted there, and grabbed.
    if (!grab) {
        const std::optional<design_core::SegmentHit> hit = path.nearest_segment(at);
        if (hit && hit->distance * zoom <= kPointRadius) {
            if (const std::optional<std::size_t> inserted = path.insert_point(hit->segment, hit->t)) {
                write_path(cx, std::nullopt);
                if (!vector_edit_) return true;
                vector_edit_->selected = *inserted;
                grab = std::pair{kAnchor, *inserted};
            }
        }
    }
    // A miss: the edit ends unwritten and the press goes on as an ordinary one.
    if (!grab) {
        vector_edit_.reset();
        cx.changed();
        return false;
    }
    ++cx.drag_counter;
    cx.gesture = PathDrag{at, vector_edit_->path.points, vector_edit_->path.closed,
                          "path-drag-" + std::to_string(cx.drag_counter), grab->first, grab->second};
    cx.changed();
    return true;
}

void PathDrag::move(const GestureContext& cx, Point, Point q) {
    std::optional<VectorEdit>& vector_edit = cx.vector_edit;
    if (!vector_edit) return;
    if (distance(q, start) * cx.editor.camera.zoom < kDragThreshold) return;
    if (index >= points.size()) return;
    // From the press's copy every time, so moves never accumulate.
    const float dx = q.x - start.x, dy = q.y - start.y;
    auto moved = [dx, dy](Point p) { return Point{p.x + dx, p.y + dy}; };
    std::vector<design_core::Anchor> next = points;
    design_core::Anchor& a = next[index];
    if (part == kAnchor) {
        // The anchor carries its handles.
        a.point = moved(a.point);
        if (a.in_handle) a.in_handle = moved(*a.in_handle);
        if (a.out_handle) a.out_handle = moved(*a.out_handle);
    } else {
        // The grabbed handle follows; the opposite one turns with it at its own length, unless Alt.
        std::optional<Point>& grabbed = part == kInHandle ? a.in_handle : a.out_handle;
        std::optional<Point>& opposite = part == kInHandle ? a.out_handle : a.in_handle;
        if (!grabbed) return;
        grabbed = moved(*grabbed);
        const float reach = distance(*grabbed, a.point);
        if (!cx.modifiers.alt && opposite && reach > 0) {
            const float length = distance(*opposite, a.point);
            opposite = Point{a.point.x - length * (grabbed->x - a.point.x) / reach,
                             a.point.y - length * (grabbed->y - a.point.y) / reach};
        }
    }
    vector_edit->path.points = std::move(next);
    vector_edit->path.closed = closed;
    const std::string key = merge_key;
    write_path(cx, key);
}

}  // namespace olvik::canvas
