#pragma once
// The drags of a path's points: pulling out the handles of the point the pen just placed, and dragging
// a point or handle of the vector path being edited. What they move is the view's pen path and vector
// edit (path_points.cpp); these gestures keep where the drag began.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "design-core/base/geometry.h"
#include "design-core/vector/vector.h"

namespace olvik::canvas {

struct GestureContext;

struct PenHandle {
    design_core::Point start;

    // The new point's handles follow the pointer.
    void move(const GestureContext& cx, design_core::Point view, design_core::Point at);
};

struct PathDrag {
    design_core::Point start;
    std::vector<design_core::Anchor> points;  // the path's points at the press
    bool closed = false;
    std::string merge_key;
    std::uint8_t part = 0;  // 0 anchor, 1 in-handle, 2 out-handle
    std::size_t index = 0;

    // The grabbed point or handle follows the pointer, written under the drag's merge key.
    void move(const GestureContext& cx, design_core::Point view, design_core::Point at);
};

}  // namespace olvik::canvas
