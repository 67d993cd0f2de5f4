#include "box-layout/grid.h"

#include "box-layout/block.h"

namespace box_layout {

// FIXME: grid is not implemented yet; a grid container lays out like a block container that starts its
// own formatting context.
LayoutOutput compute_grid_layout(LayoutHost& host, NodeId node, const LayoutInput& input) {
    return compute_block_layout(host, node, input, nullptr);
}

}  // namespace box_layout
