#pragma once
// What the import does to the nodes it has built: inherited values handed down past an element that
// leaves no node, the margin that collapses through the edge of a box from its first or last child
// (CSS 2.1 §8.3.1), and the removal of the zero boxes a CSS reset sheet gives every element.

#include <optional>
#include <span>

#include "design-core/document/parsed_node.h"
#include "design-core/style/style.h"

namespace design_core::import {

struct Resolved;

// Sets each inherited property among the parent's resolved values (custom properties aside) that
// `style` lacks, with the parent's token link of that property where it has one.
void inherit_onto(Style& style, const Resolved& parent);

enum class Edge { Top, Bottom };

// The margin in pixels that the first (top) or last (bottom) of `siblings` lets collapse through that
// edge of their parent; nothing when it cannot be decided from the nodes' styles. `font_size` is what
// the nodes' em lengths refer to.
std::optional<float> collapsing_margin(std::span<const ParsedNode> siblings, Edge edge, float font_size,
                                       float root_font_size);

// Removes, from the node and its descendants, `box-sizing: border-box` and all-zero margins, paddings
// and plain solid zero borders: what a reset sheet declares and the design engine gives anyway.
void strip_preflight_tree(ParsedNode& node);

}  // namespace design_core::import
