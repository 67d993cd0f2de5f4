// Settling the change record: the first revision read after a change compares each node written since
// the last settle with its earlier state and moves exactly the revisions whose inputs changed.

#include <algorithm>
#include <unordered_set>

#include "design-core/document/document.h"
#include "design-core/document/style_links.h"

namespace design_core {

namespace {

// Past this many entries the log is dropped: a consumer that far behind does better to redo everything.
constexpr std::size_t kLayoutLogLimit = std::size_t{1} << 16;

// Everything of a node that layout reads; the layer name, id, version and lock do not count.
bool same_layout_inputs(const Node& a, const Node& b) {
    // The layer tests each stand alone: one difference in tag, style, attributes or content is
    // enough, so a write that ends where it started counts as no change.
    if (a.tag != b.tag || !(a.style == b.style) || a.attributes != b.attributes || !(a.content == b.content)) {
        return false;
    }
    // The length test comes first because the loop indexes both span lists with one counter; spans
    // are then compared pairwise, so two swapped spans count as a change.
    if (a.spans.size() != b.spans.size()) return false;
    for (std::size_t i = 0; i < a.spans.size(); ++i) {
        const Span& x = a.spans[i];
        const Span& y = b.spans[i];
        if (x.start != y.start || x.end != y.end || x.tag != y.tag || x.attributes != y.attributes ||
            !(x.style == y.style)) {
            return false;
        }
    }
    // The parent counts as an input, so a node moved under another parent is reported as changed
    // even when nothing else about it differs.
    return a.parent == b.parent && a.hidden == b.hidden;
}

// Collects the sources in a fixed order so that two states of a node can be compared as plain
// lists. A data-image attribute counts only beside data-shader; adding data-shader to a node that
// already has data-image therefore changes the result.
std::vector<std::string> asset_sources(const Node& node) {
    std::vector<std::string> sources;
    if (node.attr("data-shader")) {
        if (auto image = node.attr("data-image")) sources.emplace_back(*image);
    }
    if (const std::string* src = node.content.image_src()) sources.push_back(*src);
    for (std::string& url : asset_urls_of(node.style)) sources.push_back(std::move(url));
    return sources;
}

// Compares the place in the tree, not the content itself: two contents of one kind without child
// ids are the same shape, so a new image source is left to the asset comparison.
bool same_shape(const Node& earlier, const Node& current) {
    if (earlier.parent != current.parent || earlier.content.kind() != current.content.kind()) return false;
    const auto* a = earlier.content.child_ids();
    const auto* b = current.content.child_ids();
    return !a || !b || *a == *b;
}

// Links of the spans are joined into one list before comparing, so span borders do not matter:
// links x and y in two spans equal x and y in a single span.
bool same_token_links(const Node& earlier, const Node& current) {
    if (token_links_of(earlier.style) != token_links_of(current.style)) return false;
    TokenLinks a;
    TokenLinks b;
    for (const Span& span : earlier.spans) {
        TokenLinks links = token_links_of(span.style);
        a.insert(a.end(), links.begin(), links.end());
    }
    for (const Span& span : current.spans) {
        TokenLinks links = token_links_of(span.style);
        b.insert(b.end(), links.begin(), links.end());
    }
    return a == b;
}

bool is_component_node(const Node& node) {
    return node.attr("data-component").has_value() || node.attr("data-instance").has_value();
}

}  // namespace

// The relaxed load notices a read in progress but orders no memory. The reference returned is used
// without the lock, so it stays valid only while the caller keeps exclusive access to the
// document.
Changes& ChangeTracking::exclusive() {
    OLVIK_CHECK(!reading_.load(std::memory_order_relaxed), "document changes");
    return changes_;
}

void Document::settle_changes(Changes& c) const {
    const std::uint64_t v = version_;
    // The version alone decides whether there is work, so an edit that leaves a trace must also
    // raise version_; otherwise the trace waits unseen until some later edit does.
    if (c.settled == v) return;

    // Edits of structure without a change of everything are settled from what they touched: the nodes
    // made and erased, and the written nodes (the parents whose child lists changed among them).
    const bool edited = c.structure_edited && !c.structure_dirty;
    if (c.structure_dirty || c.positions_dirty || c.structure_edited) {
        // The previous layout revision is kept because c.layout is overwritten on the next line,
        // while the loop over the roots still has to tell stamps made after it from older ones.
        const std::uint64_t old = c.layout;
        c.layout = v;
        // Roots that only moved keep the log: the layout moves them without laying anything out. So do
        // edits inside the roots; a change of the roots themselves does not.
        if (c.structure_dirty || c.roots_relisted) {
            c.log_floor = v;
            c.layout_log.clear();
            c.root_moves.clear();
            c.child_lists.clear();
        }
        for (NodeId root : roots_) {
            auto stamped = root_revisions_.find(root);
            const std::uint64_t t = stamped == root_revisions_.end() ? v : stamped->second;
            // With an old layout revision of 12 and a current version of 16, a root stamped 15
            // moves to 16 and a root stamped 9 keeps its revision. A root without a stamp, or new
            // to the map, is treated as changed.
            if (t > old || !c.root_layout.contains(root)) c.root_layout[root] = v;
        }
        if (!c.structure_dirty) {
            // The set folds repeated moves together: a root placed three times between two reads
            // gets one log entry. Ids that are not roots of the current page are passed over.
            const std::unordered_set<NodeId> moved(c.moved.begin(), c.moved.end());
            for (NodeId root : roots_)
                if (moved.contains(root)) c.root_moves.emplace_back(v, root);
        }
        const std::unordered_set<NodeId> live(roots_.begin(), roots_.end());
        // Drops roots that left the current page, and also entries the comparison below may have
        // added for a root outside it.
        std::erase_if(c.root_layout, [&](const auto& entry) { return !live.contains(entry.first); });
        if (c.structure_dirty) {
            c.assets = v;
            c.tokens = v;
            std::erase_if(c.node_layout, [&](const auto& entry) { return !nodes_.contains(entry.first); });
            c.node_layout.reserve(nodes_.size());
            for (const Node& node : nodes_) {
                // This reads c.before, so it has to run before the map is moved out further down.
                // A node keeps its revision only if it has both an earlier state with equal inputs
                // and an entry already.
                auto earlier = c.before.find(node.id);
                auto entry = c.node_layout.find(node.id);
                if (earlier != c.before.end() && entry != c.node_layout.end() &&
                    same_layout_inputs(*earlier->second, node)) {
                    continue;
                }
                // The node's own version is stored, not v: a node last written at version 40 and
                // settled at 45 gets 40.
                c.node_layout[node.id] = node.version;
            }
        } else if (edited) {
            // Nodes that came or went may carry asset sources and token links, so both revisions
            // move without a comparison.
            c.assets = v;
            c.tokens = v;
            for (NodeId id : c.erased) c.node_layout.erase(id);
            // A node made and erased between two reads stands in both lists; get() finds nothing
            // for it and it gains no entry.
            for (NodeId id : c.created)
                if (const Node* node = get(id)) c.node_layout[id] = node->version;
        }
    }
    if (!c.structure_dirty) {
        if (c.assets_dirty) c.assets = v;
        if (c.tokens_dirty) c.tokens = v;
    }

    // A moved-from map is valid but its content is unspecified, hence the explicit clear before
    // new states are recorded in it.
    const auto written = std::move(c.before);
    c.before.clear();
    bool structure_changed = c.structure_dirty || edited;
    bool components_changed = c.structure_dirty || (edited && c.erased_component);
    bool reshaped = false;
    // The written parents whose child lists changed, with the children they no longer list.
    std::vector<NodeId> relisted;
    std::vector<NodeId> unlisted;
    // The map has no fixed order, but the entries logged by one settle share the revision v, so
    // the logs stay sorted by revision as the binary searches in the readers require.
    for (const auto& [id, earlier] : written) {
        const Node* current = get(id);
        // Erased nodes have no current state to compare; the structural branch above has dealt
        // with their entries.
        if (!current) continue;
        if (!same_shape(*earlier, *current)) {
            c.assets = v;
            c.tokens = v;
            structure_changed = true;
            const auto* a = earlier->content.child_ids();
            const auto* b = current->content.child_ids();
            // A node that changed its kind of content has no two child lists to compare, so the
            // logs are dropped below and the component list is rebuilt.
            if (earlier->content.kind() != current->content.kind()) {
                components_changed = true;
                reshaped = true;
            } else if (a && b && *a != *b) {
                c.child_lists.emplace_back(v, id);
                relisted.push_back(id);
                // From {1, 2, 3} to {1, 3, 4}, child 2 is recorded. The added child 4 needs no
                // record: a component below it now has this parent on its way up.
                for (NodeId child : *a)
                    if (std::find(b->begin(), b->end(), child) == b->end()) unlisted.push_back(child);
            }
        }
        if (!same_layout_inputs(*earlier, *current)) {
            c.layout = v;
            // root_of() follows the current links, so a node moved between roots moves the
            // revision of the root it is under now.
            c.root_layout[root_of(id)] = v;
            c.node_layout[id] = current->version;
            c.layout_log.emplace_back(v, id);
        }
        if (asset_sources(*earlier) != asset_sources(*current)) c.assets = v;
        if (earlier->attr("data-component") != current->attr("data-component") ||
            earlier->attr("data-instance") != current->attr("data-instance")) {
            components_changed = true;
        }
        if (!same_token_links(*earlier, *current)) c.tokens = v;
    }
    if (edited && !components_changed) {
        for (NodeId id : c.created) {
            const Node* node = get(id);
            if (node && is_component_node(*node)) components_changed = true;
        }
    }
    // A changed child list moves a component node when it lies on the way up from one, or when a child it
    // no longer lists did.
    if (!components_changed && !c.components.empty() && !relisted.empty()) {
        // Holds the known component nodes and their present ancestors. A climb stops at the first
        // node already in the set, so shared ancestors are walked once.
        std::unordered_set<NodeId> around;
        for (NodeId id : c.components)
            for (const Node* node = get(id); node && around.insert(node->id).second;)
                node = node->parent ? get(*node->parent) : nullptr;
        auto reaches = [&](NodeId id) { return around.contains(id); };
        // Take component 7 under 3, with 3 moved from parent 5 to 9. The set holds 7, 3 and 9 but
        // perhaps not 5; the match comes from 9 among the relisted parents or 3 among the unlisted
        // children.
        components_changed = std::any_of(relisted.begin(), relisted.end(), reaches) ||
                             std::any_of(unlisted.begin(), unlisted.end(), reaches);
    }

    if (reshaped || c.layout_log.size() > kLayoutLogLimit || c.root_moves.size() > kLayoutLogLimit ||
        c.child_lists.size() > kLayoutLogLimit) {
        // The floor becomes the present layout revision: a consumer already there gets an empty
        // list, an older one is told to redo everything.
        c.log_floor = c.layout;
        c.layout_log.clear();
        c.root_moves.clear();
        c.child_lists.clear();
    }
    if (structure_changed) c.structure = v;
    if (components_changed) {
        c.components.clear();
        // The list is rebuilt by a full walk instead of being patched, which is what keeps it in
        // document order.
        for (NodeId id : all_pages_in_order()) {
            const Node* node = get(id);
            if (node && is_component_node(*node)) c.components.push_back(id);
        }
    }
    c.moved.clear();
    c.created.clear();
    c.erased.clear();
    c.erased_component = false;
    c.structure_dirty = false;
    c.structure_edited = false;
    c.roots_relisted = false;
    c.positions_dirty = false;
    c.assets_dirty = false;
    c.tokens_dirty = false;
    // Marks the record as current for this version; further reads return early until version_
    // moves again.
    c.settled = v;
}

std::uint64_t Document::layout_revision() const {
    return changes_.locked([&](Changes& c) {
        settle_changes(c);
        return c.layout;
    });
}

std::uint64_t Document::root_layout_revision(NodeId root) const {
    return changes_.locked([&](Changes& c) {
        settle_changes(c);
        auto it = c.root_layout.find(root);
        // Zero stands for a root without an entry. It lies below the starting layout revision of
        // 1.
        return it == c.root_layout.end() ? std::uint64_t{0} : it->second;
    });
}

std::uint64_t Document::node_layout_revision(NodeId id) const {
    return changes_.locked([&](Changes& c) {
        settle_changes(c);
        auto it = c.node_layout.find(id);
        return it == c.node_layout.end() ? std::uint64_t{0} : it->second;
    });
}

// Nothing means the log does not reach back to `since`; an empty list means no layout input
// changed after it. A node changed in two settles appears twice, and an id may belong to a node
// erased in the meantime.
std::optional<std::vector<NodeId>> Document::layout_changes_since(std::uint64_t since) const {
    return changes_.locked([&](Changes& c) -> std::optional<std::vector<NodeId>> {
        settle_changes(c);
        if (since < c.log_floor) return std::nullopt;
        // Finds the first entry later than `since`: with revisions 5, 7, 7, 9 and `since` 7, only
        // the entry at 9 is returned.
        const auto first = std::upper_bound(c.layout_log.begin(), c.layout_log.end(), since,
                                            [](std::uint64_t s, const auto& entry) { return s < entry.first; });
        std::vector<NodeId> out;
        out.reserve(static_cast<std::size_t>(c.layout_log.end() - first));
        for (auto it = first; it != c.layout_log.end(); ++it) out.push_back(it->second);
        return out;
    });
}

// Shares log_floor with the layout log, so one refused query means the other two logs are refused
// for the same `since` as well.
std::optional<std::vector<NodeId>> Document::root_moves_since(std::uint64_t since) const {
    return changes_.locked([&](Changes& c) -> std::optional<std::vector<NodeId>> {
        settle_changes(c);
        if (since < c.log_floor) return std::nullopt;
        const auto first = std::upper_bound(c.root_moves.begin(), c.root_moves.end(), since,
                                            [](std::uint64_t s, const auto& entry) { return s < entry.first; });
        std::vector<NodeId> out;
        for (auto it = first; it != c.root_moves.end(); ++it) out.push_back(it->second);
        return out;
    });
}

// Returns the parents, not the children that came or went; the caller compares the lists itself. A
// parent can be named more than once and may no longer exist.
std::optional<std::vector<NodeId>> Document::child_list_changes_since(std::uint64_t since) const {
    return changes_.locked([&](Changes& c) -> std::optional<std::vector<NodeId>> {
        settle_changes(c);
        if (since < c.log_floor) return std::nullopt;
        const auto first = std::upper_bound(c.child_lists.begin(), c.child_lists.end(), since,
                                            [](std::uint64_t s, const auto& entry) { return s < entry.first; });
        std::vector<NodeId> out;
        for (auto it = first; it != c.child_lists.end(); ++it) out.push_back(it->second);
        return out;
    });
}

std::uint64_t Document::structure_revision() const {
    return changes_.locked([&](Changes& c) {
        settle_changes(c);
        return c.structure;
    });
}

// Moves for a theme change, for edits of structure and for a written node whose token links
// differ, so a style edit that keeps its links leaves it alone.
std::uint64_t Document::tokens_revision() const {
    return changes_.locked([&](Changes& c) {
        settle_changes(c);
        return c.tokens;
    });
}

std::uint64_t Document::assets_revision() const {
    return changes_.locked([&](Changes& c) {
        settle_changes(c);
        return c.assets;
    });
}

// The list is copied while the lock is held, so the caller's copy is not affected by a later
// settle.
std::vector<NodeId> Document::component_nodes() const {
    return changes_.locked([&](Changes& c) {
        settle_changes(c);
        return c.components;
    });
}

}  // namespace design_core
