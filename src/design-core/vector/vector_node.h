#pragma once
// Vector nodes: "svg" elements marked "data-vector" whose inner markup is generated from a
// `VectorPath`. The path data is stored relative to the path's bounds with room for the stroke and the
// arrowheads around it (the padding); the node's viewBox and CSS size follow from both. These
// operations create such nodes, read the path back in the coordinates of the node's box, write an
// edited path, and change stroke, fill, dash and arrowheads while keeping the drawing where it is.
//
// Nothing is reported: a node that is not a vector, has broken path data or a malformed viewBox reads
// as no path; writes to non-vector nodes and to missing ids do nothing.

#include <optional>
#include <string_view>
#include <utility>

#include "design-core/document/document.h"
#include "design-core/base/geometry.h"
#include "design-core/vector/vector.h"

namespace design_core::vector_node {

// A detached vector node drawing `path` (canvas coordinates), and the canvas position of its top-left
// corner, where the caller attaches it. Without a fill the fill is "none".
std::pair<NodeId, Point> create(Document& doc, const VectorPath& path, std::string_view stroke,
                                std::optional<std::string_view> fill, float stroke_width);

// The node exists and carries "data-vector".
bool is_vector(const Document& doc, NodeId id);

// The stored path in the coordinates of the node's box at `width` by `height`: the path stretches with
// the box while the padding keeps its size.
std::optional<VectorPath> path_in_box(const Document& doc, NodeId id, float width, float height);

// Writes a path given in box coordinates and moves the node by the returned offset, so the drawing
// stays in place on the canvas while the box refits around it.
std::optional<Point> set_path_in_box(Document& doc, NodeId id, const VectorPath& path);

// After a resize: rewrites the path at the node's current px size, so stroke and arrowheads keep their
// size instead of stretching with the box.
void bake_size(Document& doc, NodeId id);

// Sets or removes an attribute ("stroke-width", "data-dash", "data-start", "data-end", a stroke that
// arrowheads repeat) and refits the node to its new padding.
void restyle(Document& doc, NodeId id, std::string_view name, std::optional<std::string_view> value);

// Sets "fill" or "stroke"; a blank value is "none".
void set_paint(Document& doc, NodeId id, std::string_view name, std::string_view value);

// Sets or removes one attribute (a rewritten one moves to the end); records no change when the node
// already has that value.
void set_attr(Document& doc, NodeId id, std::string_view name, std::optional<std::string_view> value);

// Half the stroke width; three times that with an arrowhead at either end.
float padding(const Document& doc, NodeId id);

// Writes the markup, viewBox and CSS size of `path` with its bounds and padding.
void write_path(Document& doc, NodeId id, const VectorPath& path, Rect bounds, float padding);

// The number of a px "width" or "height" of the node's style.
std::optional<float> box_size(const Node& node, std::string_view name);

}  // namespace design_core::vector_node
