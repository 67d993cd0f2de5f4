#pragma once
// Flexbox layout (CSS Flexible Box Layout 1 §9).

#include "box-layout/host.h"

namespace box_layout {

LayoutOutput compute_flexbox_layout(LayoutHost& host, NodeId node, const LayoutInput& input);

// For a size-only request for the intrinsic width of a flex container (one with children, so laid out as a
// flex container; any other node gets nothing), the same request without the height it names, when that
// height cannot change the width. A row container asks it of a stretched item both before and after its own
// height is known; the host answers both with one answer.
std::optional<LayoutInput> flex_width_request_without_height(Tree& tree, NodeId node,
                                                             const LayoutInput& input);

}  // namespace box_layout
