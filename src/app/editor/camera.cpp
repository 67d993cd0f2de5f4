#include "app/editor/camera.h"

#include <cmath>

namespace olvik {
namespace {

// The smaller of two edges; NaN in `b` keeps `a`.
float lesser(float a, float b) { return b < a ? b : a; }
float greater(float a, float b) { return b > a ? b : a; }

}  // namespace

std::optional<Camera> fit_camera(design_core::Rect b, Viewport viewport, float largest) {
    // Rule 1: nothing to fit, or nowhere to fit it.
    if (!(b.w > 0) || !(b.h > 0) || !(viewport.height > 0)) return std::nullopt;
    // Rule 2: the scale of each side with the margins taken off.
    const float sx = (viewport.width - 2 * fit_margin) / b.w;
    const float sy = (viewport.height - 2 * fit_margin) / b.h;
    const float s = std::isnan(sy) ? sx : (sy < sx ? sy : sx);
    // Rule 3: clamped below, then above.
    float zoom = s >= min_zoom ? s : min_zoom;
    if (zoom > largest) zoom = largest;
    // Rule 4: centred.
    Camera camera;
    camera.zoom = zoom;
    camera.pan_x = (viewport.width - b.w * zoom) * 0.5f - b.x * zoom;
    camera.pan_y = (viewport.height - b.h * zoom) * 0.5f - b.y * zoom;
    return camera;
}

Camera zoom_about_centre(Camera camera, Viewport viewport, float zoom) {
    const float old = camera.zoom;
    const float z = zoom < min_zoom ? min_zoom : (zoom > max_zoom ? max_zoom : zoom);
    const float cx = viewport.width * 0.5f;
    const float cy = viewport.height * 0.5f;
    const float px = (cx - camera.pan_x) / old;
    const float py = (cy - camera.pan_y) / old;
    camera.pan_x = cx - z * px;
    camera.pan_y = cy - z * py;
    camera.zoom = z;
    return camera;
}

design_core::Rect join(design_core::Rect into, design_core::Rect more) {
    const float left = lesser(into.x, more.x);
    const float top = lesser(into.y, more.y);
    const float right = greater(into.x + into.w, more.x + more.w);
    const float bottom = greater(into.y + into.h, more.y + more.h);
    return {left, top, right - left, bottom - top};
}

}  // namespace olvik
