#pragma once
// The vector node whose points are being edited on the canvas: its path in canvas coordinates, the point
// selected, and where its box stood, so that every change of the points goes back into the node as its
// path in box coordinates. Opening, writing and deleting points are `CanvasView`'s (vector_edit.cpp);
// grabbing and dragging them is the canvas's path gestures (path_points.cpp).

#include <cstddef>
#include <optional>
#include <vector>

#include "design-core/base/geometry.h"
#include "design-core/document/node.h"
#include "design-core/vector/vector.h"

namespace olvik::canvas {

struct VectorEdit {
    design_core::NodeId node;
    design_core::VectorPath path;  // canvas points
    std::optional<std::size_t> selected;
    // The canvas point of the node's box top-left, the origin of the path's box coordinates.
    design_core::Point origin;

    // The points whose handles show and can be grabbed, in order: the selected one, then its neighbours
    // along the path (around a closed one's ends), each once; none without a selected point.
    std::vector<std::size_t> with_handles() const;
};

}  // namespace olvik::canvas
