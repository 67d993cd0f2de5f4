#include "box-layout/tree.h"

#include <algorithm>

#include "box-layout/check.h"

namespace box_layout {

Tree::Slot& Tree::slot(NodeId node) {
    BOX_LAYOUT_CHECK(node.index < slots_.size() && slots_[node.index].live &&
                         slots_[node.index].generation == node.generation,
                     "stale node id");
    return slots_[node.index];
}

const Tree::Slot& Tree::slot(NodeId node) const { return const_cast<Tree*>(this)->slot(node); }

bool Tree::contains(NodeId node) const {
    return node.index < slots_.size() && slots_[node.index].live && slots_[node.index].generation == node.generation;
}

NodeId Tree::new_leaf(BoxStyle style) { return new_leaf_with_context(std::move(style), nullptr); }

NodeId Tree::new_leaf_with_context(BoxStyle style, std::unique_ptr<NodeContext> context) {
    std::uint32_t index;
    if (!free_.empty()) {
        index = free_.back();
        free_.pop_back();
    } else {
        BOX_LAYOUT_CHECK(slots_.size() < UINT32_MAX - 1, "node count");
        index = static_cast<std::uint32_t>(slots_.size());
        slots_.emplace_back();
        contexts_.emplace_back();
    }
    Slot& s = slots_[index];
    s.live = true;
    s.parent.reset();
    s.style = std::move(style);
    s.children.clear();
    s.cache.clear();
    s.layout = Layout{};
    contexts_[index] = std::move(context);
    ++live_;
    return NodeId{index, s.generation};
}

NodeId Tree::new_with_children(BoxStyle style, std::span<const NodeId> children) {
    NodeId node = new_leaf(std::move(style));
    set_children(node, children);
    return node;
}

void Tree::detach_from_parent(NodeId child) {
    Slot& c = slot(child);
    if (!c.parent) return;
    NodeId parent = *c.parent;
    c.parent.reset();
    Slot& p = slot(parent);
    auto it = std::find(p.children.begin(), p.children.end(), child);
    if (it != p.children.end()) p.children.erase(it);
    mark_dirty(parent);
}

void Tree::remove(NodeId node) {
    detach_from_parent(node);
    Slot& s = slot(node);
    for (NodeId child : s.children) slots_[child.index].parent.reset();
    s.children.clear();
    s.children.shrink_to_fit();
    s.live = false;
    ++s.generation;  // the id never names a live node again
    s.cache.clear();
    s.style = BoxStyle{};
    contexts_[node.index].reset();
    free_.push_back(node.index);
    --live_;
}

const BoxStyle& Tree::style(NodeId node) const { return slot(node).style; }

void Tree::set_style(NodeId node, BoxStyle style) {
    Slot& s = slot(node);
    // A block container lays its block children out in its own formatting context, a flex or grid
    // container does not: the children's cached answers (and their margin-collapsing data) change with
    // the display, though the cache key does not show it.
    if (s.style.display != style.display) {
        for (NodeId child : s.children) slots_[child.index].cache.clear();
    }
    s.style = std::move(style);
    mark_dirty(node);
}

NodeContext* Tree::context(NodeId node) {
    slot(node);
    return contexts_[node.index].get();
}

void Tree::set_context(NodeId node, std::unique_ptr<NodeContext> context) {
    slot(node);
    contexts_[node.index] = std::move(context);
    mark_dirty(node);
}

void Tree::remove_context(NodeId node) { set_context(node, nullptr); }

void Tree::set_children(NodeId node, std::span<const NodeId> children) {
    // Copy first: `children` may be this node's own list.
    std::vector<NodeId> list(children.begin(), children.end());
    for (NodeId old : slot(node).children) slots_[old.index].parent.reset();
    slot(node).children.clear();
    for (NodeId child : list) {
        BOX_LAYOUT_CHECK(!(child == node), "node made its own child");
        detach_from_parent(child);
        slot(child).parent = node;
    }
    slot(node).children = std::move(list);
    mark_dirty(node);
}

void Tree::add_child(NodeId parent, NodeId child) {
    BOX_LAYOUT_CHECK(!(child == parent), "node made its own child");
    detach_from_parent(child);
    slot(child).parent = parent;
    slot(parent).children.push_back(child);
    mark_dirty(parent);
}

void Tree::remove_child(NodeId parent, NodeId child) {
    Slot& p = slot(parent);
    auto it = std::find(p.children.begin(), p.children.end(), child);
    if (it == p.children.end()) return;
    p.children.erase(it);
    slot(child).parent.reset();
    mark_dirty(parent);
}

void Tree::clear_parent(NodeId child) { detach_from_parent(child); }

std::span<const NodeId> Tree::children(NodeId node) const { return slot(node).children; }
std::size_t Tree::child_count(NodeId node) const { return slot(node).children.size(); }
NodeId Tree::child_at(NodeId node, std::size_t i) const {
    const Slot& s = slot(node);
    BOX_LAYOUT_CHECK(i < s.children.size(), "child index");
    return s.children[i];
}
std::optional<NodeId> Tree::parent(NodeId node) const { return slot(node).parent; }

void Tree::mark_dirty(NodeId node) {
    // Walk every ancestor: a node's cache may be empty while its ancestors' are not (a hook may have
    // cleared it mid-layout), so stopping early at a clean-looking node would be wrong.
    std::optional<NodeId> current = node;
    std::size_t guard = 0;
    while (current) {
        Slot& s = slot(*current);
        s.cache.clear();
        current = s.parent;
        BOX_LAYOUT_CHECK(++guard <= slots_.size(), "cycle in the node tree");
    }
}

bool Tree::cache_is_empty(NodeId node) const { return slot(node).cache.is_empty(); }

std::optional<LayoutOutput> Tree::cache_get(NodeId node, const LayoutInput& input) const {
    return slot(node).cache.get(input);
}

void Tree::cache_store(NodeId node, const LayoutInput& input, const LayoutOutput& output) {
    slot(node).cache.store(input, output);
}

const Layout& Tree::unrounded_layout(NodeId node) const { return slot(node).layout; }
void Tree::set_unrounded_layout(NodeId node, const Layout& layout) { slot(node).layout = layout; }

}  // namespace box_layout
