#pragma once
// The path the Pen tool is drawing: its points so far, in canvas coordinates, and where the next one
// would go. A press places a point (a drag pulls out its handles), a press on the first point closes the
// path, and finishing turns it into a vector node (pen.cpp).

#include <optional>

#include "design-core/base/geometry.h"
#include "design-core/document/node.h"
#include "design-core/vector/vector.h"

namespace olvik::canvas {

// Closing: a press within this many window pixels of the first of at least two points.
inline constexpr float kPenCloseDistance = 8;

struct PenPath {
    // The container under the first press; the finished node goes into it.
    std::optional<design_core::NodeId> parent;
    design_core::VectorPath path;  // canvas points; `closed` once closed on its first point
    design_core::Point preview;    // where the next point would go
};

}  // namespace olvik::canvas
