#pragma once
// The vector node whose points are being edited on the canvas: its path in canvas coordinates, the point
// selected, and where its box stood, so that every change of the points goes back into the node as its
// path in box coordinates. Opening it, writing it back and deleting points are here (vector_edit.cpp);
// grabbing and dragging them is the canvas's path gestures (path_points.cpp). The view starts the edit
// and ends it when the document, the selection or the tool changes under it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "design-core/base/geometry.h"
#include "design-core/document/node.h"
#include "design-core/vector/vector.h"

namespace olvik::canvas {

struct GestureContext;

struct VectorEdit {
    design_core::NodeId node;
    design_core::VectorPath path;  // canvas points
    std::optional<std::size_t> selected;
    // The canvas point of the node's box top-left, the origin of the path's box coordinates.
    design_core::Point origin;
    // The document's version when the edit opened or last wrote the path; a later one is a change under
    // the edit, which ends it.
    std::uint64_t version = 0;

    // The points whose handles show and can be grabbed, in order: the selected one, then its neighbours
    // along the path (around a closed one's ends), each once; none without a selected point.
    std::vector<std::size_t> with_handles() const;
};

// Opens the points of vector node `node` for editing and returns to the Move tool; nothing for a node
// without a laid-out box or a path.
void begin_vector_edit(const GestureContext& cx, design_core::NodeId node);
// Writes the vector edit's path back into its node, one undo step (merged under `merge_key`); a write
// that leaves the node's content as it was leaves no step.
void write_path(const GestureContext& cx, std::optional<std::string_view> merge_key);
// Delete while points are edited: the selected point goes when the path keeps at least two.
void delete_selected_point(const GestureContext& cx);

}  // namespace olvik::canvas
