#include "box-layout/tree.h"

#include <algorithm>
#include <atomic>
#include <iterator>

#include "box-layout/check.h"
#include "box-layout/resolve.h"

namespace box_layout {

namespace {

// Answers epochs are drawn from one count for every tree, so that an epoch names one state of one node of one
// tree: what is kept by epoch outside a tree (flex.cpp) cannot be taken for another tree's node.
std::atomic<std::uint64_t> epoch_count{0};

}  // namespace

std::uint64_t Tree::next_epoch() {
    epoch_clock_ = epoch_count.fetch_add(1, std::memory_order_relaxed) + 1;
    return epoch_clock_;
}

NodeId Tree::new_leaf(BoxStyle style) {
    return new_leaf_with_context(std::move(style), nullptr);
}

NodeId Tree::new_leaf_with_context(BoxStyle style, std::unique_ptr<NodeContext> context) {
    std::uint32_t index;
    if (!free_.empty()) {
        index = free_.back();
        free_.pop_back();
    } else {
        BOX_LAYOUT_CHECK(slots_.size() < UINT32_MAX - 1, "node count");
        index = static_cast<std::uint32_t>(slots_.size());
        slots_.emplace_back();
        slot_count_ = static_cast<std::uint32_t>(slots_.size());
        contexts_.emplace_back();
    }
    Slot& s = slots_[index];
    s.parent.reset();
    s.style = std::move(style);
    s.uses_percentage_basis = box_layout::uses_percentage_basis(s.style);
    s.decided_leaf = decided_leaf_style_of(s.style);
    s.children.clear();
    s.cache.clear();
    s.layout = Layout{};
    s.previous.clear();
    s.previous_complete = false;
    s.own_inputs_changed = true;
    s.listed_in_parent = false;
    s.dirty_children.clear();
    s.state.reset();
    s.state_current = s.state_taken = s.listed_as_changed = false;
    s.child_state.reset();
    s.changed_children.clear();
    s.answers_epoch = next_epoch();
    s.style_epoch = s.answers_epoch;
    contexts_[index] = std::move(context);
    ++live_;
    return NodeId{index, s.generation};
}

NodeId Tree::new_with_children(BoxStyle style, std::span<const NodeId> children) {
    NodeId node = new_leaf(std::move(style));
    set_children(node, children);
    return node;
}

void Tree::unlink_child(Slot& child) {
    child.parent.reset();
    child.listed_in_parent = false;
    child.listed_as_changed = false;
}

void Tree::detach_from_parent(NodeId child) {
    Slot& child_slot = slot(child);
    if (!child_slot.parent) return;
    NodeId parent = *child_slot.parent;
    unlink_child(child_slot);
    Slot& parent_slot = slot(parent);
    // From the end: children leaving a list one after another go last first (a child is listed once).
    auto it = std::find(parent_slot.children.rbegin(), parent_slot.children.rend(), child);
    if (it != parent_slot.children.rend()) parent_slot.children.erase(std::next(it).base());
    parent_slot.style_epoch = next_epoch();
    mark_dirty(parent);
}

void Tree::remove(NodeId node) {
    detach_from_parent(node);
    Slot& s = slot(node);
    for (NodeId child : s.children) unlink_child(slots_[child.index]);
    s.children.clear();
    s.children.shrink_to_fit();
    ++s.generation;  // the id never names a live node again
    s.cache.clear();
    s.previous.clear();
    s.dirty_children.clear();
    s.state.reset();
    s.state_current = s.state_taken = false;
    s.changed_children.clear();
    s.child_state.reset();
    s.style = BoxStyle{};
    s.uses_percentage_basis = false;
    s.decided_leaf = {};
    contexts_[node.index].reset();
    free_.push_back(node.index);
    --live_;
}

void Tree::set_style(NodeId node, BoxStyle style) {
    Slot& s = slot(node);
    // A block container lays its block children out in its own formatting context, a flex or grid
    // container does not: the children's cached answers (and their margin-collapsing data) change with
    // the display, though the cache key does not show it.
    if (s.style.display != style.display) {
        for (NodeId child : s.children) forget_answers(child);
    }
    s.style = std::move(style);
    s.uses_percentage_basis = box_layout::uses_percentage_basis(s.style);
    s.decided_leaf = decided_leaf_style_of(s.style);
    s.style_epoch = next_epoch();
    mark_dirty(node);
    // Formatting contexts read their children's styles directly, so the parent cannot cut off; the layout it
    // kept lists the child as changed (`take_layout_state`).
    if (const std::optional<NodeId> parent = slot(node).parent) slot(*parent).own_inputs_changed = true;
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

void Tree::remove_context(NodeId node) {
    set_context(node, nullptr);
}

void Tree::set_children(NodeId node, std::span<const NodeId> children) {
    // Copy first: `children` may be this node's own list.
    std::vector<NodeId> list(children.begin(), children.end());
    std::vector<NodeId> arriving;
    for (NodeId child : list) {
        if (!(slot(child).parent == node)) arriving.push_back(child);
    }
    for (NodeId old : slot(node).children) unlink_child(slots_[old.index]);
    slot(node).children.clear();
    for (NodeId child : list) {
        BOX_LAYOUT_CHECK(!(child == node), "node made its own child");
        detach_from_parent(child);
        slot(child).parent = node;
    }
    for (NodeId child : arriving) forget_answers(child);
    slot(node).children = std::move(list);
    slot(node).style_epoch = next_epoch();
    mark_dirty(node);
}

void Tree::add_child(NodeId parent, NodeId child) {
    BOX_LAYOUT_CHECK(!(child == parent), "node made its own child");
    detach_from_parent(child);
    slot(child).parent = parent;
    slot(parent).children.push_back(child);
    slot(parent).style_epoch = next_epoch();
    forget_answers(child);
    mark_dirty(parent);
}

void Tree::remove_child(NodeId parent, NodeId child) {
    Slot& parent_slot = slot(parent);
    auto it = std::find(parent_slot.children.begin(), parent_slot.children.end(), child);
    if (it == parent_slot.children.end()) return;
    parent_slot.children.erase(it);
    parent_slot.style_epoch = next_epoch();
    unlink_child(slot(child));
    mark_dirty(parent);
}

void Tree::clear_parent(NodeId child) {
    detach_from_parent(child);
}

NodeId Tree::child_at(NodeId node, std::size_t i) const {
    const Slot& s = slot(node);
    BOX_LAYOUT_CHECK(i < s.children.size(), "child index");
    return s.children[i];
}

void Tree::mark_dirty(NodeId node) {
    invalidate_path(node);
    note_own_inputs_changed(node, slot(node));
}

void Tree::note_own_inputs_changed(NodeId node, Slot& s) {
    s.own_inputs_changed = true;
    s.state_current = s.state_taken = false;
    forget_changed_children(node, s);
}

template <std::vector<NodeId> Tree::Slot::*List, bool Tree::Slot::*Listed>
void Tree::forget_listed_children(NodeId node, Slot& s) {
    std::vector<NodeId>& children = s.*List;
    for (NodeId child : children) {
        // A listed child may have been removed or moved since; its flag was reset then.
        if (contains(child) && slots_[child.index].parent == node) slots_[child.index].*Listed = false;
    }
    children.clear();
}

void Tree::forget_dirty_children(NodeId node, Slot& s) {
    forget_listed_children<&Slot::dirty_children, &Slot::listed_in_parent>(node, s);
}

void Tree::forget_changed_children(NodeId node, Slot& s) {
    forget_listed_children<&Slot::changed_children, &Slot::listed_as_changed>(node, s);
}

void Tree::invalidate_path(NodeId node) {
    // Walk every ancestor: a node's cache may be empty while its ancestors' are not (a hook may have
    // cleared it mid-layout), so stopping early at a clean-looking node would be wrong.
    std::optional<NodeId> current = node;
    std::optional<NodeId> from;
    bool from_set_aside = false;
    std::size_t guard = 0;
    while (current) {
        Slot& node_slot = slot(*current);
        node_slot.answers_epoch = next_epoch();
        // An empty cache keeps the previous answers it already has: they are the ones the parent's
        // previous answers were computed from.
        const bool set_aside = !node_slot.cache.is_empty();
        if (set_aside) {
            std::swap(node_slot.previous, node_slot.cache);
            node_slot.cache.clear();
            node_slot.previous_complete = !node_slot.previous.dropped();
            // Children marked dirty while these answers were computed may have answered them from
            // stale caches.
            if (!node_slot.dirty_children.empty()) {
                node_slot.own_inputs_changed = true;
                forget_dirty_children(*current, node_slot);
            }
        }
        if (from) {
            Slot& from_slot = slots_[from->index];
            // Only a kept layout that may describe the node needs the list.
            if (!from_slot.listed_as_changed && (node_slot.state_current || node_slot.state_taken)) {
                from_slot.listed_as_changed = true;
                node_slot.changed_children.push_back(*from);
            }
            if (!from_slot.listed_in_parent) {
                from_slot.listed_in_parent = true;
                node_slot.dirty_children.push_back(*from);
            } else if (from_set_aside) {
                // The child was answered again since it was listed, and has now set aside those newer
                // answers in place of the ones this node's previous answers were computed from.
                node_slot.own_inputs_changed = true;
            }
        }
        from = current;
        from_set_aside = set_aside;
        current = node_slot.parent;
        BOX_LAYOUT_CHECK(++guard <= slots_.size(), "cycle in the node tree");
    }
}

void Tree::forget_answers(NodeId node) {
    forget_answers(node, slot(node));
}

void Tree::forget_answers(NodeId node, Slot& s) {
    s.answers_epoch = next_epoch();
    s.cache.clear();
    s.previous.clear();
    s.previous_complete = false;
    note_own_inputs_changed(node, s);
}

void Tree::mark_subtree_dirty(NodeId node) {
    std::vector<NodeId> stack{node};
    while (!stack.empty()) {
        const NodeId current = stack.back();
        stack.pop_back();
        Slot& current_slot = slot(current);
        forget_answers(current, current_slot);
        for (NodeId child : current_slot.children) stack.push_back(child);
    }
    mark_dirty(node);
}

namespace {

bool same_margins(const CollapsibleMarginSet& a, const CollapsibleMarginSet& b) {
    return same_bits(a.positive, b.positive) && same_bits(a.negative, b.negative);
}

bool same_output(const LayoutOutput& a, const LayoutOutput& b) {
    return same_bits(a.size.width, b.size.width) && same_bits(a.size.height, b.size.height) &&
           same_bits(a.content_size.width, b.content_size.width) &&
           same_bits(a.content_size.height, b.content_size.height) &&
           same_bits(a.first_baselines.x, b.first_baselines.x) &&
           same_bits(a.first_baselines.y, b.first_baselines.y) && same_margins(a.top_margin, b.top_margin) &&
           same_margins(a.bottom_margin, b.bottom_margin) &&
           a.margins_can_collapse_through == b.margins_can_collapse_through;
}

}  // namespace

std::optional<LayoutOutput> Tree::reuse_previous_answers(NodeId node, const Cache::Key& key,
                                                         const LayoutInput& input, bool final_layout,
                                                         AskFn ask) {
    if (!previous_may_answer(slot(node), key, input, final_layout)) return std::nullopt;
    // By index, re-reading the list: an answer may run a hook that marks more children dirty.
    for (std::size_t i = 0;; ++i) {
        NodeId child;
        {
            const Slot& node_slot = slot(node);
            if (node_slot.own_inputs_changed || !node_slot.cache.is_empty()) return std::nullopt;
            if (i == node_slot.dirty_children.size()) break;
            child = node_slot.dirty_children[i];
        }
        if (!contains(child) || !(slots_[child.index].parent == node)) return std::nullopt;
        const Slot& child_slot = slots_[child.index];
        if (!child_slot.previous_complete) return std::nullopt;
        // Copied: asking sets the child's own previous answers back into its cache.
        const Cache::AnswerList answers = child_slot.previous.answers();
        for (std::size_t answer = 0; answer < answers.size(); ++answer) {
            const Cache::Answer before = answers[answer];
            BlockContext context = before.block_context;
            const LayoutOutput now =
                ask(child, before.input, before.in_block_context ? &context : nullptr, before.final_layout);
            if (!same_output(now, before.output)) return std::nullopt;
        }
    }
    Slot& node_slot = slot(node);
    if (node_slot.own_inputs_changed || !node_slot.cache.is_empty()) return std::nullopt;
    std::swap(node_slot.cache, node_slot.previous);
    node_slot.previous.clear();
    forget_dirty_children(node, node_slot);
    return node_slot.cache.get(key, input, final_layout);
}

void Tree::cache_store(NodeId node, const LayoutInput& input, bool final_layout, const LayoutOutput& output,
                       const BlockContext* block_context) {
    cache_store(node, Cache::key_of(input), input, final_layout, output, block_context);
}

Tree::KeptState Tree::take_layout_state(NodeId node) {
    Slot& s = slot(node);
    KeptState kept{std::move(s.state), s.state_current, s.changed_children};
    forget_changed_children(node, s);
    s.state.reset();
    s.state_current = false;
    s.state_taken = true;
    return kept;
}

void Tree::keep_layout_state(NodeId node, std::unique_ptr<LayoutState> state, bool current) {
    if (!contains(node)) return;
    Slot& s = slot(node);
    s.state = std::move(state);
    s.state_current = current && s.state_taken;
    s.state_taken = false;
}

}  // namespace box_layout
