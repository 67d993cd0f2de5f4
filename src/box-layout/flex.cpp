#include "box-layout/flex.h"

#include "box-layout/block.h"

namespace box_layout {

// FIXME: flexbox is not implemented yet; a flex container lays out like a block container that starts its
// own formatting context.
LayoutOutput compute_flexbox_layout(LayoutHost& host, NodeId node, const LayoutInput& input) {
    return compute_block_layout(host, node, input, nullptr);
}

}  // namespace box_layout
