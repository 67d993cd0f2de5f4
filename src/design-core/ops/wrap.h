#pragma once
// Wrapping sibling nodes into a new frame and dissolving a frame into its children, both keeping what
// is drawn where it was: positions come from the last layout, and children that leave a frame keep
// the text styles they inherited from it.

#include <array>
#include <span>
#include <string_view>
#include <vector>

#include "design-core/document/document.h"
#include "design-core/ops/error.h"
#include "design-core/ops/layout.h"

namespace design_core::ops {

// Canvas roots, or children that are all absolutely or fixed positioned, go into a frame that exactly
// covers them and keep their canvas places; children in flow go into a flex column that takes the
// place of the first of them.
OpResult<NodeId> wrap_in_frame(Document& doc, const LayoutResults& layout, std::span<const NodeId> ids);

// Moves the frame's children into its place, in order, and removes the frame. Gives the children.
OpResult<std::vector<NodeId>> ungroup(Document& doc, const LayoutResults& layout, NodeId frame);

}  // namespace design_core::ops
