#pragma once
// The view of one page: a canvas point p shows in the viewport at p × zoom + pan. The editor keeps one
// live camera for the current page and the last camera of every other page; the fit rule and the zoom
// about the viewport centre are plain functions so that the canvas and the probe share them.

#include <optional>

#include "design-core/base/geometry.h"

namespace olvik {

struct Camera {
    float pan_x = 80;
    float pan_y = 80;
    float zoom = 1.0f;

    bool operator==(const Camera&) const = default;
};

struct Viewport {
    float width = 0;
    float height = 0;
};

// Pixels kept free on each side of a fit.
inline constexpr float fit_margin = 64;
inline constexpr float min_zoom = 0.02f;
inline constexpr float max_fit_all_zoom = 1.0f;
inline constexpr float max_fit_nodes_zoom = 4.0f;
inline constexpr float max_zoom = 64.0f;

// The camera that centres `bounds` in the viewport at the largest zoom up to `largest` that leaves the
// margins free; nothing (the camera stays) for an empty box or a viewport without height.
std::optional<Camera> fit_camera(design_core::Rect bounds, Viewport viewport, float largest);

// `camera` zoomed to `zoom` (clamped to 0.02 to 64) about the viewport centre.
Camera zoom_about_centre(Camera camera, Viewport viewport, float zoom);

// The union of two boxes; a NaN edge of `more` never replaces a number of `into`.
design_core::Rect join(design_core::Rect into, design_core::Rect more);

}  // namespace olvik
