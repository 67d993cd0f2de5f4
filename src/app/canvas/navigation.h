#pragma once
// Navigating the canvas: the wheel pans (with Ctrl or the platform key it zooms about the pointer), a
// pinch zooms about the pointer, and both, like panning with the pointer, go through one camera update.

#include "app/editor/camera.h"
#include "app/editor/editor.h"
#include "design-core/base/geometry.h"

namespace olvik::canvas {

// Window pixels a wheel line moves.
inline constexpr float pixels_per_line = 40;

// Stores `next` as the camera of the editor's page and notifies, unless it equals the camera; stamps a
// zoom change with the time. One editor update. True when the camera changed.
bool update_camera(Editor& editor, Camera next);

// `camera` zoomed to `zoom` (clamped to 0.02 to 64) so that the canvas point under view point `at`
// stays there.
Camera zoom_about(Camera camera, design_core::Point at, float zoom);

// The wheel's delta in window pixels: the pixel delta when the device gives one, else the angle in
// lines of 40 pixels, in Qt's sign.
design_core::Point wheel_pixels(QPoint pixel_delta, QPoint angle_delta);

}  // namespace olvik::canvas
