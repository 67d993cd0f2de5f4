#pragma once
// The host side of the protocol: the hooks a formatting context calls, the standard dispatch of a node to
// its formatting context, and `TreeHost`, a ready host that keeps layouts in the tree (used by the tests,
// the oracle runner and the benchmarks; the design core has a host of its own).

#include "box-layout/protocol.h"
#include "box-layout/resolve.h"
#include "box-layout/tree.h"

namespace box_layout {

// Where a box would sit if it were in flow, for insets that are auto: its margin box's top-left corner is
// `origin + factor × (extent − margin-box size)` per axis, in the parent's border-box coordinates. Block
// flow, flexbox and grid use 0, 0.5 or 1 for start, center and end alignment.
struct StaticPosition {
    Point<float> origin{};
    Size<float> extent{};
    Point<float> factor{};
};

class LayoutHost : public CalcResolver {
  public:
    explicit LayoutHost(Tree& tree) : tree_(tree) {}
    virtual ~LayoutHost() = default;
    Tree& tree() { return tree_; }

    // Lays out or measures one child. Formatting contexts call it for every child, with no shortcut of their
    // own: the host does the hidden-layout check, the cache look-up and the dispatch, through
    // `layout_through_cache`. `block_context` is non-null only when a block container lays out a block-level
    // child inside its own formatting context.
    virtual LayoutOutput layout_child(NodeId child, const LayoutInput& input,
                                      BlockContext* block_context) = 0;
    // Called for every calc-tagged length that is resolved against a basis.
    float resolve_calc(CalcHandle handle, float basis) override = 0;
    // Delivers a node's layout once it is known: the root's, every laid-out descendant's, and zero layouts
    // for hidden subtrees. Only the final layouts count: inside a size-only request a formatting context
    // may still lay a child out (for its baseline, say), but that layout is not the child's final one and
    // is not delivered. So the stored layouts never depend on the order in which boxes were measured.
    void set_unrounded_layout(NodeId node, const Layout& layout) {
        if (!measuring_) store_unrounded_layout(node, layout);
    }
    // Whether the request being answered is part of a size-only request.
    bool measuring() const { return measuring_; }
    // Lays a child out for the host's own measurement (an inline object's height and baseline, say), as a
    // size-only request does: nothing below it is delivered, so a node laid out both by its parent and by
    // the host keeps the layout its parent gave it, whichever of the two ran last.
    LayoutOutput layout_child_measuring(NodeId child, const LayoutInput& input) {
        const bool measuring = measuring_;
        measuring_ = true;
        const LayoutOutput output = layout_child(child, input, nullptr);
        measuring_ = measuring;
        return output;
    }
    // Whether a formatting context may answer a child's request from what it kept of the child's answers
    // while they stand (flex.cpp keeps them for containers of several items), without calling `layout_child`.
    // Only a host whose `layout_child` does no more than `layout_through_cache` may allow it: one that runs
    // hooks there must see every request.
    virtual bool child_answers_may_be_kept() const { return false; }
    // The host's own steps around the formatting context of a request that missed the cache (and that the
    // node's previous answers did not answer): `before_dispatch` may rewrite the node's style and mark it
    // dirty (a table sizes its columns there) or lay other nodes out; `after_dispatch` may add to the
    // answer what only the host knows (a text's baseline) before it is stored.
    virtual void before_dispatch(NodeId, const LayoutInput&) {}
    virtual void after_dispatch(NodeId, const LayoutInput&, LayoutOutput&) {}

    // CSS Positioned Layout 3 §3.5.1: an absolutely positioned box whose containing block is an ancestor
    // beyond its parent takes its static position from its parent's flow. A host that hangs such a box under
    // its containing block leaves a stand-in for it among the parent's children: an absolutely positioned
    // child that the parent's formatting context does not lay out, but gives the static position it would
    // give the box (`set_static_position`, in the parent's border-box coordinates). The containing block then
    // places the box from that position (`static_position_from_flow`, in the containing block's border-box
    // coordinates) instead of one of its own.
    virtual bool is_static_position_stand_in(NodeId) const { return false; }
    void set_static_position(NodeId stand_in, const StaticPosition& position) {
        if (!measuring_) store_static_position(stand_in, position);
    }
    virtual std::optional<StaticPosition> static_position_from_flow(NodeId) { return std::nullopt; }

  protected:
    // Keeps a delivered layout.
    virtual void store_unrounded_layout(NodeId node, const Layout& layout) = 0;
    // Keeps the static position a stand-in was given.
    virtual void store_static_position(NodeId, const StaticPosition&) {}

  private:
    friend LayoutOutput layout_through_cache(LayoutHost&, NodeId, const LayoutInput&, BlockContext*,
                                             MeasureFn);
    Tree& tree_;
    bool measuring_ = false;
};

// The standard dispatch for a request that missed the cache: display none gives the hidden layout; a node
// without children is a leaf (measured with `measure`); otherwise block, flexbox or grid layout.
LayoutOutput dispatch_layout(LayoutHost& host, NodeId node, const LayoutInput& input,
                             BlockContext* block_context, MeasureFn measure);

// Whether a request for the node may leave out its percentage basis, which the node's answer does not
// depend on: its answer is cached without it.
bool basis_unused(const Tree& tree, NodeId node, const LayoutInput& input);

// The standard answer to a child request, for every host's `layout_child`: the hidden layout, the node's
// cache, its previous answers when only its descendants changed and none of them answers differently
// (`Tree::reuse_previous_answers`), or else `dispatch_layout`, whose answer is stored in the cache.
LayoutOutput layout_through_cache(LayoutHost& host, NodeId node, const LayoutInput& input,
                                  BlockContext* block_context, MeasureFn measure);

// A host over a `Tree` that stores every unrounded layout in the tree. Subclasses override `measure` for
// leaves with content and `resolve_calc` for calc values.
class TreeHost : public LayoutHost {
  public:
    explicit TreeHost(Tree& tree) : LayoutHost(tree) {}

    LayoutOutput layout_child(NodeId child, const LayoutInput& input, BlockContext* block_context) override;
    float resolve_calc(CalcHandle, float) override { return 0; }
    // Its `layout_child` is `layout_through_cache`; a subclass that overrides it to run hooks overrides this
    // too.
    bool child_answers_may_be_kept() const override { return true; }

  protected:
    void store_unrounded_layout(NodeId node, const Layout& layout) override {
        tree().set_unrounded_layout(node, layout);
    }

  public:
    // The content-box size of a leaf; the default has no content.
    virtual Size<float> measure(NodeId, OptSize known_dimensions, Size<AvailableSpace>) {
        return {known_dimensions.width.value_or(0), known_dimensions.height.value_or(0)};
    }
};

}  // namespace box_layout
