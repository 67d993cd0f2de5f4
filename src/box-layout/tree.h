#pragma once
// The node tree the engine lays out. Ids are (slot index, slot generation): removing a node bumps its
// slot's generation, so an id of a removed node never names a live node again, and using it stops the
// program with the fixed message "stale node id".
//
// Per node: a `BoxStyle`, an ordered child list, a parent link, an optional host context (kept in storage
// of its own so the host can reach it mutably during layout), the layout cache and the last unrounded
// layout. Formatting contexts never hold references into this storage across a child-layout call: a hook
// may rewrite styles, child lists and caches of any node meanwhile.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "box-layout/cache.h"
#include "box-layout/protocol.h"
#include "box-layout/style.h"

namespace box_layout {

struct NodeId {
    std::uint32_t index = UINT32_MAX;
    std::uint32_t generation = 0;
    bool operator==(const NodeId&) const = default;
};

// The host's per-node data (for example a text leaf or a replaced element's natural size).
class NodeContext {
public:
    virtual ~NodeContext() = default;
};

class Tree {
public:
    NodeId new_leaf(BoxStyle style);
    NodeId new_leaf_with_context(BoxStyle style, std::unique_ptr<NodeContext> context);
    NodeId new_with_children(BoxStyle style, std::span<const NodeId> children);
    // Frees the node: detaches it from its parent and clears its children's parent links.
    void remove(NodeId node);
    bool contains(NodeId node) const;
    std::size_t live_count() const { return live_; }

    const BoxStyle& style(NodeId node) const;
    // Replaces the style without comparing and marks the node dirty.
    void set_style(NodeId node, BoxStyle style);

    NodeContext* context(NodeId node);
    void set_context(NodeId node, std::unique_ptr<NodeContext> context);
    void remove_context(NodeId node);

    // Sets the child list, detaching each child from any previous parent. Marks the node dirty.
    void set_children(NodeId node, std::span<const NodeId> children);
    void add_child(NodeId parent, NodeId child);
    void remove_child(NodeId parent, NodeId child);
    // Detaches `child` from its parent, if it has one.
    void clear_parent(NodeId child);
    std::span<const NodeId> children(NodeId node) const;
    std::size_t child_count(NodeId node) const;
    NodeId child_at(NodeId node, std::size_t i) const;
    std::optional<NodeId> parent(NodeId node) const;

    // Clears the cache of the node and of every ancestor.
    void mark_dirty(NodeId node);
    bool cache_is_empty(NodeId node) const;
    std::optional<LayoutOutput> cache_get(NodeId node, const LayoutInput& input) const;
    void cache_store(NodeId node, const LayoutInput& input, const LayoutOutput& output);

    // The unrounded layout stored for the node (by a host that keeps layouts in the tree).
    const Layout& unrounded_layout(NodeId node) const;
    void set_unrounded_layout(NodeId node, const Layout& layout);

private:
    struct Slot {
        std::uint32_t generation = 0;
        bool live = false;
        std::optional<NodeId> parent;
        BoxStyle style;
        std::vector<NodeId> children;
        Cache cache;
        Layout layout;
    };
    Slot& slot(NodeId node);
    const Slot& slot(NodeId node) const;
    void detach_from_parent(NodeId child);

    std::vector<Slot> slots_;
    std::vector<std::unique_ptr<NodeContext>> contexts_;  // parallel to slots_
    std::vector<std::uint32_t> free_;
    std::size_t live_ = 0;
};

}  // namespace box_layout
