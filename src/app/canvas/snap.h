#pragma once
// Snap targets of a move or resize, and the alignment lines shown while it runs.
//
// FIXME: snapping fills the targets; the canvas only keeps and clears them.

#include <vector>

#include "design-core/base/geometry.h"

namespace olvik::canvas {

struct SnapSet {
    std::vector<float> xs;  // canvas x of the edges and centres snapped to
    std::vector<float> ys;
};

struct Guide {
    design_core::Point from;  // canvas points
    design_core::Point to;
};

}  // namespace olvik::canvas
