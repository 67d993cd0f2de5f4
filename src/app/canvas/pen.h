#pragma once
// The path the pen tool is drawing, and the vector node whose points are being edited.
//
// FIXME: points with handles, the preview and the selected point come with the pen tool.

#include <optional>
#include <vector>

#include "design-core/base/geometry.h"
#include "design-core/document/node.h"

namespace olvik::canvas {

struct PenPath {
    std::optional<design_core::NodeId> parent;
    std::vector<design_core::Point> points;  // canvas points
};

struct VectorEdit {
    design_core::NodeId node;
    std::vector<design_core::Point> points;
    std::optional<std::size_t> selected;
};

}  // namespace olvik::canvas
