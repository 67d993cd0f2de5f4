// The pointer gestures of the canvas as far as navigation needs them: a press with the middle button,
// with the space bar held or with the Hand tool pans the camera until the release.
//
// FIXME: selection, the marquee, moves, resizes, creation, the pen and text selection come with the
// pointer tools; until then other presses only take the focus.

#include <QMouseEvent>

#include "app/canvas/canvas_view.h"
#include "app/canvas/navigation.h"

namespace olvik::canvas {

namespace {

Point view_point(const QMouseEvent& event, Rect bounds) {
    return Point{float(event.position().x()) - bounds.x, float(event.position().y()) - bounds.y};
}

}  // namespace

void CanvasView::mouse_down(const QMouseEvent& event, int) {
    // 1, 2.
    if (!hasFocus()) setFocus(Qt::MouseFocusReason);
    const Point p = view_point(event, bounds_);
    modifiers_ = Modifiers::of(event.modifiers());
    // 6. Panning replaces whatever gesture ran.
    if (event.button() == Qt::MiddleButton || space_held_ || editor_->tool == Tool::Hand) {
        gesture_ = Pan{p};
        changed();
        return;
    }
}

void CanvasView::mouse_move(const QMouseEvent& event) {
    modifiers_ = Modifiers::of(event.modifiers());
    const Point p = view_point(event, bounds_);
    if (Pan* pan = std::get_if<Pan>(&gesture_)) {
        const Point delta{p.x - pan->last.x, p.y - pan->last.y};
        pan->last = p;
        const Camera camera = editor_->camera;
        update_camera(*editor_, Camera{camera.pan_x + delta.x, camera.pan_y + delta.y, camera.zoom});
    }
}

void CanvasView::mouse_up(const QMouseEvent&) {
    gesture_ = Idle{};
    guides_.clear();
    snap_.reset();
    changed();
}

}  // namespace olvik::canvas
