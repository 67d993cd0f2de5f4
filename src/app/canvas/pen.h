#pragma once
// The path the pen tool is drawing, and the vector node whose points are being edited.
//
// FIXME: placing points, the preview's constraint and the edit's handles come with the pen tool.

#include <optional>
#include <vector>

#include "design-core/base/geometry.h"
#include "design-core/document/node.h"
#include "design-core/vector/vector.h"

namespace olvik::canvas {

struct PenPath {
    std::optional<design_core::NodeId> parent;
    design_core::VectorPath path;  // canvas points
    design_core::Point preview;    // where the next point would go
};

struct VectorEdit {
    design_core::NodeId node;
    design_core::VectorPath path;  // canvas points
    std::optional<std::size_t> selected;
};

}  // namespace olvik::canvas
