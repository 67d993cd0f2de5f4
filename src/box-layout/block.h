#pragma once
// Block layout (CSS 2.1 §9.4.1, §10.3.3, §10.6.3, margin collapsing §8.3.1): in-flow children stacked
// vertically, absolutely positioned children placed against the padding box.

#include "box-layout/host.h"

namespace box_layout {

// Keeps the passed block formatting context unless the node establishes its own (overflow hidden on either
// axis); with no context passed (roots, flex and grid items, absolutely positioned boxes) it starts a new
// one. Only a node in its parent's context lets its margins collapse with its children's.
LayoutOutput compute_block_layout(LayoutHost& host, NodeId node, const LayoutInput& input,
                                  BlockContext* block_context);

}  // namespace box_layout
