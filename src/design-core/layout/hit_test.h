#pragma once
// Rectangle arithmetic with the NaN rules of bounds and clips, and the rounded-rectangle clip that box
// placement hands to the descendants of a box that clips its overflow with rounded inner corners. The
// engine's bounds and hit-test queries are members of `LayoutEngine` (engine.h), defined in hit_test.cpp.

#include <array>

#include "design-core/base/geometry.h"

namespace design_core {

// The smaller and larger of two values; where one is not a number, the other.
float min_or_other(float a, float b);
float max_or_other(float a, float b);

// The smallest rectangle holding both, on the corners; a NaN coordinate yields the other rectangle's.
Rect rect_join(Rect a, Rect b);
// The larger left and top, the smaller right and bottom, width and height clamped at 0 (NaN as above).
Rect rect_intersect(Rect a, Rect b);

// A rounded-rectangle clip: per corner (rx, ry) in the order top-left, top-right, bottom-right,
// bottom-left, then the clip rectangle. A corner with rx or ry at most 0 is square.
struct RoundClip {
    std::array<float, 8> radii{};
    Rect rect;

    // Inside the rectangle (edges included) and not in a rounded corner's cut-away part.
    bool contains(float x, float y) const;
    // For each corner (top-left, top-right, bottom-right, bottom-left): does the rounded corner cut
    // into the part of `r` that the clip rectangle keeps?
    std::array<bool, 4> cut_corners(Rect r) const;
    // Every corner's |rx − ry| < 0.01 (NaN: false).
    bool is_circular() const;

    bool operator==(const RoundClip&) const = default;
};

}  // namespace design_core
