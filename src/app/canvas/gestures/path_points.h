#pragma once
// Dragging a point or handle of the vector path being edited (path_points.cpp): the gesture keeps the
// path as it was at the press, and every move writes the vector edit's path from it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "design-core/base/geometry.h"
#include "design-core/vector/vector.h"

namespace olvik::canvas {

struct GestureContext;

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

// A left press at canvas point `at` while a vector edit is open: true when it grabbed or changed the
// path; else the edit has ended and the press goes on as an ordinary one.
bool vector_press(const GestureContext& cx, design_core::Point at, int click_count);

}  // namespace olvik::canvas
