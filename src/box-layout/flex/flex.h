#pragma once
// Flexbox layout (CSS Flexible Box Layout 1 §9).

#include "box-layout/host.h"

namespace box_layout {

LayoutOutput compute_flexbox_layout(LayoutHost& host, NodeId node, const LayoutInput& input);

namespace flexbox {
// The rest of `flex_request_in_place`, for a request that names a height.
std::optional<LayoutInput> width_request_without_named_height(Tree& tree, NodeId node,
                                                              const LayoutInput& input);
}  // namespace flexbox

// The request a flex container answers in place of `in` (the dispatcher's hook, host.cpp): for a size-only
// request for its intrinsic width (a node with children, laid out as a flex container; any other node
// gets nothing), the same request without the height it names, when that height cannot change the width. A
// row container asks it of a stretched item both before and after its own height is known; the host
// answers both with one answer.
// NOTE: asked on every request that misses a cache: the requests it cannot concern are told apart in line,
// from the request alone.
inline std::optional<LayoutInput> flex_request_in_place(Tree& tree, NodeId node, const LayoutInput& in) {
    if (in.run_mode != RunMode::ComputeSize || in.axis != RequestedAxis::Horizontal ||
        in.known_dimensions.width || in.available_space.width.is_definite() ||
        (!in.known_dimensions.height && !in.parent_size.height && !in.available_space.height.is_definite() &&
         !in.known_indefinite.height)) {
        return std::nullopt;
    }
    return flexbox::width_request_without_named_height(tree, node, in);
}

}  // namespace box_layout
