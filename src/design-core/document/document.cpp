/*
 * Edits the node tree and answers questions about it: nodes are made unattached, linked under a
 * parent or into the root list, moved, copied and erased. A link is stored at both ends, in the
 * parent's child list and in the child's parent field, and attach and detach keep the two in step.
 * Edits raise version_ and leave a trace in the change record, which the revision readers settle
 * later. Writes to an existing node go through node_mut first, because it records the earlier
 * state. Walks down the tree use explicit stacks; walks up follow parent links and end because
 * attach refuses cycles.
 */
#include "design-core/document/document.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "design-core/base/check.h"

namespace design_core {

Document::Document() { pages_.push_back(Page{"Page 1", {}, 1}); }

// The span is a view into the node's own list, so it must not be held across an edit of that list.
// An unknown node and a content without children both give an empty span.
std::span<const NodeId> Document::children(NodeId id) const {
    const Node* node = get(id);
    const auto* ids = node ? node->content.child_ids() : nullptr;
    if (!ids) return {};
    return *ids;
}

// The node starts without a parent and outside the root list; attach() places it. Ids come from a
// rising counter, which created_roots_since() relies on to tell new nodes from old.
NodeId Document::create(std::string tag, Style style, Content content) {
    NodeId id{next_id_++};
    ++version_;
    Node node;
    node.tag = std::move(tag);
    node.style = std::move(style);
    node.content = std::move(content);
    node.id = id;
    node.version = version_;
    nodes_.insert(std::move(node));
    Changes& changes = changes_.exclusive();
    changes.structure_edited = true;
    // While a change of everything is pending, the settle visits all nodes anyway, so the id need
    // not be listed.
    if (!changes.structure_dirty) changes.created.push_back(id);
    return id;
}

// With parents {none, 0, 0, 1} and a next id of 10, the nodes become 10 to 13: 10 lists 11 and 12,
// and 11 lists 13. The result is the id of the first node; the parentless ones are left
// unattached.
std::optional<NodeId> Document::create_tree(std::vector<Node> nodes,
                                            const std::vector<std::optional<std::size_t>>& parents) {
    OLVIK_CHECK(parents.size() == nodes.size(), "a parent index for every new node");
    if (nodes.empty()) return std::nullopt;
    const std::uint64_t first = next_id_;
    next_id_ += nodes.size();
    ++version_;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        Node& node = nodes[i];
        node.id = NodeId{first + i};
        node.version = version_;
        node.parent.reset();
        // Child lists that come in with the nodes are discarded; `parents` alone decides the
        // links.
        if (auto* kids = node.content.child_ids()) kids->clear();
        if (!parents[i]) continue;
        // The parent has to come earlier because its own turn in this loop clears its child list;
        // a child added before that would be lost.
        OLVIK_CHECK(*parents[i] < i, "a new node's parent comes before it");
        node.parent = NodeId{first + *parents[i]};
        auto* siblings = nodes[*parents[i]].content.child_ids();
        OLVIK_CHECK(siblings != nullptr, "a new node's parent holds children");
        siblings->push_back(node.id);
    }
    for (Node& node : nodes) nodes_.insert(std::move(node));
    Changes& changes = changes_.exclusive();
    changes.structure_edited = true;
    // The nodes have been moved from, but the vector still has its length, so the count is still
    // right here.
    if (!changes.structure_dirty)
        for (std::size_t i = 0; i < nodes.size(); ++i) changes.created.push_back(NodeId{first + i});
    return NodeId{first};
}

// Gives write access to a node and marks it as written. The pointer is for immediate use: a write
// through one kept past the next settle would be missing from the change record. The version rises
// even when the id is unknown.
Node* Document::node_mut(NodeId id) {
    ++version_;
    if (!nodes_.contains(id)) return nullptr;
    Changes& changes = changes_.exclusive();
    // Only the state before the first write is kept, and it must be taken before get_mut(). A
    // value changed from A to B and back to A then compares equal and moves no layout revision.
    if (!changes.structure_dirty && !changes.before.contains(id)) changes.before.emplace(id, nodes_.shared(id));
    stamp_root_revision(id);
    Node* node = nodes_.get_mut(id);
    node->version = version_;
    return node;
}

// Uses version_ as it stands, so callers raise it first; and it follows the parent links of the
// moment, so it must run before a node is unlinked.
void Document::stamp_root_revision(NodeId id) { root_revisions_[root_of(id)] = version_; }

void Document::remove_all(std::vector<NodeId>& list, NodeId id) { std::erase(list, id); }

// A node without a parent is on level 1, its child on level 2; an unknown id gives 0.
std::size_t Document::level_of(NodeId id) const {
    std::size_t level = 0;
    for (const Node* node = get(id); node; node = node->parent ? get(*node->parent) : nullptr) ++level;
    return level;
}

bool Document::too_deep(NodeId id, NodeId parent) const {
    const std::size_t base = level_of(parent);
    // Walk the subtree being attached; stop at the first node that would sit too deep.
    std::vector<std::pair<NodeId, std::size_t>> stack{{id, base + 1}};
    while (!stack.empty()) {
        auto [current, level] = stack.back();
        stack.pop_back();
        const Node* node = get(current);
        if (!node) continue;
        // A node exactly on MAX_NESTING is still accepted, so a parent on that level refuses any
        // existing node.
        if (level > MAX_NESTING) return true;
        if (const auto* kids = node->content.child_ids()) {
            for (NodeId child : *kids) stack.emplace_back(child, level + 1);
        }
    }
    return false;
}

// Links a node that is not linked anywhere yet: the old place is not cleared, so a node still
// listed elsewhere must go through move_node(). `at` matters only for a root, and false means the
// node was not linked.
bool Document::attach(NodeId id, std::optional<NodeId> parent, std::optional<std::size_t> index, Point at) {
    if (parent) {
        const NodeId p = *parent;
        // is_ancestor() is strict, so the node itself needs its own test; either case would close
        // a loop that the upward walks could not leave.
        if (id == p || is_ancestor(id, p)) return false;
        if (contains(p) && too_deep(id, p)) return false;
        Node* container = node_mut(p);
        auto* kids = container ? container->content.child_ids() : nullptr;
        if (!kids) return false;
        // An index at or past the end appends: index 7 in a list of three inserts at 3.
        const std::size_t at_index = (index && *index < kids->size()) ? *index : kids->size();
        kids->insert(kids->begin() + static_cast<std::ptrdiff_t>(at_index), id);
        changes_.exclusive().structure_edited = true;
        if (Node* node = node_mut(id)) node->parent = p;
        return true;
    }
    {
        Changes& changes = changes_.exclusive();
        changes.structure_edited = true;
        changes.roots_relisted = true;
    }
    const std::size_t at_index = (index && *index < roots_.size()) ? *index : roots_.size();
    roots_.insert(roots_.begin() + static_cast<std::ptrdiff_t>(at_index), id);
    positions_[id] = at;
    ++version_;
    if (Node* node = node_mut(id)) node->parent.reset();
    return true;
}

// Unlinks a node but keeps it and its subtree in the store, ready for attach(). A root also loses
// its canvas position.
void Document::detach(NodeId id) {
    ++version_;
    changes_.exclusive().structure_edited = true;
    // Stamped while the node is still linked, so the root it is leaving is marked; afterwards
    // root_of() would return the node itself.
    stamp_root_revision(id);
    const Node* node = get(id);
    if (node && node->parent) {
        if (Node* parent = node_mut(*node->parent)) {
            if (auto* kids = parent->content.child_ids()) remove_all(*kids, id);
        }
    } else if (std::find(roots_.begin(), roots_.end(), id) != roots_.end()) {
        changes_.exclusive().roots_relisted = true;
        remove_all(roots_, id);
        positions_.erase(id);
        ++version_;
    } else {
        // Not a root of the current page, so the root lists held by the pages are searched. This
        // does not set roots_relisted, which concerns the current page.
        for (Page& page : pages_) {
            if (std::find(page.roots.begin(), page.roots.end(), id) == page.roots.end()) continue;
            remove_all(page.roots, id);
            positions_.erase(id);
            ++version_;
            break;
        }
    }
    if (Node* self = node_mut(id)) self->parent.reset();
}

void Document::remove(NodeId id) {
    if (!contains(id)) return;
    // Unlinking comes first so that the former parent or root list no longer names the node once
    // it is erased.
    detach(id);
    std::vector<NodeId> stack{id};
    while (!stack.empty()) {
        NodeId current = stack.back();
        stack.pop_back();
        // The erased node is still held by `gone`, which lets its attributes and child list be
        // read after it has left the store.
        Shared<Node> gone = nodes_.erase(current);
        if (!gone) continue;
        Changes& changes = changes_.exclusive();
        if (!changes.structure_dirty) {
            changes.erased.push_back(current);
            changes.erased_component = changes.erased_component || gone->attr("data-component").has_value() ||
                                       gone->attr("data-instance").has_value();
        }
        if (const auto* kids = gone->content.child_ids()) stack.insert(stack.end(), kids->begin(), kids->end());
    }
    ++version_;
}

// The index counts positions in the list as it was before the move. In [A, B, C], moving A to
// index 2 is reduced to 1, because A's own removal shifts the rest; the result is [B, A, C], with
// A before the C that stood at 2.
bool Document::move_node(NodeId id, std::optional<NodeId> parent, std::optional<std::size_t> index, Point at) {
    if (parent) {
        const NodeId p = *parent;
        if (id == p || is_ancestor(id, p)) return false;
        // NOTE: refused before the node is unlinked, so a refused move never leaves it detached.
        const Node* target = get(p);
        if (!target || !target->content.child_ids() || too_deep(id, p)) return false;
        const Node* node = get(id);
        if (node && node->parent == p && index) {
            if (auto k = index_in_parent(id); k && *index > *k) --*index;
        }
        detach(id);
        return attach(id, p, index, at);
    }
    const Node* node = get(id);
    // The same correction for a node that is already a root of the current page; a node coming
    // from elsewhere leaves the root list unshifted.
    if (!(node && node->parent) && index) {
        auto it = std::find(roots_.begin(), roots_.end(), id);
        if (it != roots_.end() && *index > static_cast<std::size_t>(it - roots_.begin())) --*index;
    }
    detach(id);
    return attach(id, std::nullopt, index, at);
}

// The position lives outside the node, so there is no earlier node state to record. The root
// stamp, the flag and the moved list tell the settle which root to move.
void Document::set_root_position(NodeId id, Point at) {
    ++version_;
    positions_[id] = at;
    root_revisions_[id] = version_;
    Changes& changes = changes_.exclusive();
    changes.positions_dirty = true;
    changes.moved.push_back(id);
}

Point Document::root_position(NodeId id) const {
    auto it = positions_.find(id);
    return it == positions_.end() ? Point{} : it->second;
}

void Document::set_canvas_color(std::optional<Color> color) {
    // Setting the same colour again is no edit and leaves the version alone. A real change raises
    // the version without a trace in the change record.
    if (color == canvas_color_) return;
    canvas_color_ = color;
    ++version_;
}

void Document::set_root_font_size(float px) {
    // Values that are not finite, zero or negative are ignored without notice. The finiteness test
    // is needed for NaN, which passes the comparison with zero.
    if (!std::isfinite(px) || px <= 0 || px == root_font_size_) return;
    root_font_size_ = px;
    ++version_;
}

// Is `a` strictly above `b`? A node is not its own ancestor, and an unknown `b` gives false.
bool Document::is_ancestor(NodeId a, NodeId b) const {
    const Node* node = get(b);
    while (node && node->parent) {
        if (*node->parent == a) return true;
        node = get(*node->parent);
    }
    return false;
}

// Outermost ancestor first and the direct parent last; the node itself is not included.
std::vector<NodeId> Document::ancestors(NodeId id) const {
    std::vector<NodeId> chain;
    const Node* node = get(id);
    while (node && node->parent) {
        chain.push_back(*node->parent);
        node = get(*node->parent);
    }
    std::reverse(chain.begin(), chain.end());
    return chain;
}

// Parents before children, starting with the node itself. Children are pushed in reverse so that
// the first is popped first: 1 with children 2 and 3, and 4 under 2, gives 1, 2, 4, 3.
std::vector<NodeId> Document::descendants(NodeId id) const {
    std::vector<NodeId> order;
    std::vector<NodeId> stack{id};
    while (!stack.empty()) {
        NodeId current = stack.back();
        stack.pop_back();
        order.push_back(current);
        std::span<const NodeId> kids = children(current);
        stack.insert(stack.end(), kids.rbegin(), kids.rend());
    }
    return order;
}

NodeId Document::root_of(NodeId id) const {
    NodeId current = id;
    for (const Node* node = get(current); node && node->parent; node = get(current)) current = *node->parent;
    return current;
}

std::optional<std::size_t> Document::index_in_parent(NodeId id) const {
    auto position = [](const std::vector<NodeId>& list, NodeId wanted) -> std::optional<std::size_t> {
        auto it = std::find(list.begin(), list.end(), wanted);
        if (it == list.end()) return std::nullopt;
        return static_cast<std::size_t>(it - list.begin());
    };
    const Node* node = get(id);
    if (node && node->parent) {
        const Node* parent = get(*node->parent);
        const auto* kids = parent ? parent->content.child_ids() : nullptr;
        if (!kids) return std::nullopt;
        return position(*kids, id);
    }
    if (auto k = position(roots_, id)) return k;
    auto page = page_of(id);
    // roots_ has already been searched, so for the current page there is no other list to look in.
    if (!page || *page == current_page_) return std::nullopt;
    return position(pages_[*page].roots, id);
}

// The copy gets new ids and is returned unattached. Because children are copied first, a node with
// two leaves and a next id of 10 gives leaves 10 and 11 and a top node 12.
std::optional<NodeId> Document::clone_subtree(NodeId id) {
    if (!contains(id)) return std::nullopt;
    // Post-order with an explicit stack: every child is copied, in order, before its parent, and the
    // depth of the tree never reaches the call stack.
    struct Frame {
        NodeId source;
        std::size_t next_child = 0;
        std::vector<NodeId> copies;
    };
    std::vector<Frame> stack;
    stack.push_back(Frame{id, 0, {}});
    while (true) {
        Frame& top = stack.back();
        std::span<const NodeId> kids = children(top.source);
        if (top.next_child < kids.size()) {
            // The counter advances before the push, since growing the stack can invalidate `top`;
            // the loop fetches it again on its next turn.
            NodeId child = kids[top.next_child++];
            if (contains(child)) stack.push_back(Frame{child, 0, {}});
            continue;
        }
        const Node& source = *get(top.source);
        std::vector<NodeId> copies = std::move(top.copies);
        Content content = source.content.child_ids() ? Content::children(copies) : source.content;
        NodeId copy = create(source.tag, source.style, std::move(content));
        // The children were made before their parent had an id, so their parent links are set now.
        for (NodeId child : copies) {
            if (Node* node = node_mut(child)) node->parent = copy;
        }
        // Looked up again because create() has since put a node into the store. Tag, style and
        // content went in through create(); the remaining fields are copied here, while id, parent
        // and version stay the copy's own.
        const Node& original = *get(top.source);
        if (Node* node = node_mut(copy)) {
            node->name = original.name;
            node->attributes = original.attributes;
            node->spans = original.spans;
            node->hidden = original.hidden;
            node->locked = original.locked;
        }
        stack.pop_back();
        if (stack.empty()) return copy;
        stack.back().copies.push_back(copy);
    }
}

std::vector<NodeId> Document::all_in_order(std::span<const NodeId> ids) const {
    std::vector<NodeId> order;
    for (NodeId id : ids) {
        std::vector<NodeId> below = descendants(id);
        order.insert(order.end(), below.begin(), below.end());
    }
    return order;
}

// Finds the tops of new subtrees among the nodes attached to the current roots. With `first` 20,
// node 21 under 5 and node 22 under 21, only 21 is returned, since 22 has a new parent.
std::vector<NodeId> Document::created_roots_since(NodeId first) const {
    std::vector<NodeId> created;
    for (NodeId id : all_in_order(roots_)) {
        if (id < first) continue;
        const Node* node = get(id);
        if (!node || !node->parent || *node->parent < first) created.push_back(id);
    }
    return created;
}

}  // namespace design_core
