#pragma once
// The host side of the protocol: the hooks a formatting context calls, the standard dispatch of a node to
// its formatting context, and `TreeHost`, a ready host that keeps layouts in the tree (used by the tests,
// the oracle runner and the benchmarks; the design core has a host of its own).

#include "box-layout/protocol.h"
#include "box-layout/resolve.h"
#include "box-layout/tree.h"

namespace box_layout {

class LayoutHost : public CalcResolver {
public:
    explicit LayoutHost(Tree& tree) : tree_(tree) {}
    virtual ~LayoutHost() = default;
    Tree& tree() { return tree_; }

    // Lays out or measures one child. Formatting contexts call it for every child, with no shortcut of their
    // own: the host does the hidden-layout check, the cache look-up and the dispatch. `block_context` is
    // non-null only when a block container lays out a block-level child inside its own formatting context.
    virtual LayoutOutput layout_child(NodeId child, const LayoutInput& input, BlockContext* block_context) = 0;
    // Called for every calc-tagged length that is resolved against a basis.
    float resolve_calc(CalcHandle handle, float basis) override = 0;
    // Called once per node whose final layout is performed (the root, every laid-out descendant, and zero
    // layouts for hidden subtrees), after its layout in that pass is known.
    virtual void set_unrounded_layout(NodeId node, const Layout& layout) = 0;

private:
    Tree& tree_;
};

// The standard dispatch for a request that missed the cache: display none gives the hidden layout; a node
// without children is a leaf (measured with `measure`); otherwise block, flexbox or grid layout.
LayoutOutput dispatch_layout(LayoutHost& host, NodeId node, const LayoutInput& input, BlockContext* block_context,
                             MeasureFn measure);

// A host over a `Tree` that stores every unrounded layout in the tree. Subclasses override `measure` for
// leaves with content and `resolve_calc` for calc values.
class TreeHost : public LayoutHost {
public:
    explicit TreeHost(Tree& tree) : LayoutHost(tree) {}

    LayoutOutput layout_child(NodeId child, const LayoutInput& input, BlockContext* block_context) override;
    float resolve_calc(CalcHandle, float) override { return 0; }
    void set_unrounded_layout(NodeId node, const Layout& layout) override { tree().set_unrounded_layout(node, layout); }
    // The content-box size of a leaf; the default has no content.
    virtual Size<float> measure(NodeId, OptSize known_dimensions, Size<AvailableSpace>) {
        return {known_dimensions.width.value_or(0), known_dimensions.height.value_or(0)};
    }
};

}  // namespace box_layout
