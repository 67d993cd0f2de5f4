#include "box-layout/hidden.h"

#include <vector>

namespace box_layout {

LayoutOutput compute_hidden_layout(LayoutHost& host, NodeId node) {
    // Iterative, and re-reading the child list after every delivery: the hook may change the tree.
    std::vector<NodeId> stack{node};
    while (!stack.empty()) {
        const NodeId current = stack.back();
        stack.pop_back();
        host.set_unrounded_layout(current, Layout{});
        // The stored layouts below no longer match the cached final layouts: a cache hit on showing the
        // subtree again would leave them zero.
        if (!host.measuring()) host.tree().forget_answers(current);
        std::span<const NodeId> children = host.tree().children(current);
        for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(*it);
    }
    return LayoutOutput{};
}

}  // namespace box_layout
