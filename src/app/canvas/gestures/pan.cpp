/*
 * Adds each pointer step, measured in view points, to the camera's pan and keeps its zoom.
 */
#include "app/canvas/gestures/pan.h"

#include "app/canvas/gestures/gesture.h"
#include "app/canvas/navigation.h"

namespace olvik::canvas {

void Pan::move(const GestureContext& cx, Point view, Point) {
    const Point delta{view.x - last.x, view.y - last.y};
    // Steps are relative: without this, the next move would add this one again.
    last = view;
    const Camera camera = cx.editor.camera;
    update_camera(cx.editor, Camera{camera.pan_x + delta.x, camera.pan_y + delta.y, camera.zoom});
}

}  // namespace olvik::canvas
