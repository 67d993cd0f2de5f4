#include "app/canvas/navigation.h"

#include <QNativeGestureEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

#include "app/canvas/canvas_view.h"

namespace olvik::canvas {

bool update_camera(Editor& editor, Camera next) {
    Editor::Update update(editor);
    const Camera& now = editor.camera;
    // NaN never compares equal: a NaN value counts as a change, as any other difference does.
    if (next.zoom != now.zoom) editor.zoomed_at = editor.now();
    if (next.pan_x != now.pan_x || next.pan_y != now.pan_y || next.zoom != now.zoom) {
        editor.camera = next;
        editor.notify();
        return true;
    }
    return false;
}

Camera zoom_about(Camera camera, design_core::Point at, float zoom) {
    const float next = std::min(max_zoom, std::max(min_zoom, zoom));
    return Camera{at.x - next * (at.x - camera.pan_x) / camera.zoom, at.y - next * (at.y - camera.pan_y) / camera.zoom,
                  next};
}

design_core::Point wheel_pixels(QPoint pixel_delta, QPoint angle_delta) {
    if (!pixel_delta.isNull()) return {float(pixel_delta.x()), float(pixel_delta.y())};
    return {float(angle_delta.x()) / 120.0f * pixels_per_line, float(angle_delta.y()) / 120.0f * pixels_per_line};
}

void CanvasView::scroll(const QWheelEvent& event) {
    Editor& e = *editor_;
    // The view point: the element is the widget, so its origin is the widget's.
    const design_core::Point p{float(event.position().x()) - bounds_.x, float(event.position().y()) - bounds_.y};
    // The wheel's movement in pixels.
    const design_core::Point d = wheel_pixels(event.pixelDelta(), event.angleDelta());
    if (!std::isfinite(d.x) || !std::isfinite(d.y) || !std::isfinite(p.x) || !std::isfinite(p.y)) return;
    const Qt::KeyboardModifiers keys = event.modifiers();
    const Camera camera = e.camera;
    // Zoom about the pointer.
    if (keys.testFlag(Qt::ControlModifier) || keys.testFlag(Qt::MetaModifier)) {
        update_camera(e, zoom_about(camera, p, camera.zoom * std::exp(d.y * 0.01f)));
        return;
    }
    // Pan; Shift turns a purely vertical turn sideways.
    if (keys.testFlag(Qt::ShiftModifier) && d.x == 0) {
        update_camera(e, Camera{camera.pan_x + d.y, camera.pan_y, camera.zoom});
    } else {
        update_camera(e, Camera{camera.pan_x + d.x, camera.pan_y + d.y, camera.zoom});
    }
}

void CanvasView::pinch(const QNativeGestureEvent& event) {
    Editor& e = *editor_;
    // NOTE: Qt 6.4 hands a gesture on from the window with the window's position, not the widget's: the
    // global position is the one both agree on.
    const QPointF local = mapFromGlobal(event.globalPosition());
    const design_core::Point p{float(local.x()) - bounds_.x, float(local.y()) - bounds_.y};
    const float delta = float(event.value());
    if (!std::isfinite(delta) || !std::isfinite(p.x) || !std::isfinite(p.y)) return;
    const Camera camera = e.camera;
    update_camera(e, zoom_about(camera, p, camera.zoom * (1 + delta)));
}

}  // namespace olvik::canvas
