#pragma once
// Panning with the pointer: a press with the middle button, with the space bar held or with the Hand
// tool moves the camera with the pointer until the release.

#include "design-core/base/geometry.h"

namespace olvik::canvas {

struct GestureContext;

struct Pan {
    design_core::Point last;  // view point

    // The camera follows the pointer from `last` to view point `view`.
    void move(const GestureContext& cx, design_core::Point view, design_core::Point at);
};

}  // namespace olvik::canvas
