#pragma once
// One design: the node store arranged as a forest of canvas roots on pages, the canvas position of
// every root, the theme, the undo history and the change record with the revisions that consumers
// poll. Every write goes through the operations here: `create`, `node_mut`, `attach`, `detach`,
// `remove`, `move_node`, the page operations, `set_root_position` and `set_theme`.
//
// `version` grows with every change and is never rolled back, not by undo, redo or revert either: two
// reads with equal versions saw the same content.

#include <cstddef>
#include <deque>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "design-core/document/changes.h"
#include "design-core/color/color.h"
#include "design-core/base/geometry.h"
#include "design-core/document/node.h"
#include "design-core/document/nodes.h"
#include "design-core/style/style.h"
#include "design-core/style/theme.h"

namespace design_core {

// The deepest nesting a document holds (a canvas root is level 1). Deeper attachments are refused, as
// HTML parsers cap their trees, so every walk of the tree stays bounded.
inline constexpr std::size_t MAX_NESTING = 512;
// The undo list keeps at most this many steps; the oldest is dropped first.
inline constexpr std::size_t MAX_UNDO_STEPS = 200;

using Positions = std::unordered_map<NodeId, Point>;

struct Page {
    std::string name;
    // The page's canvas roots while it is not current; empty while it is (the document's live roots
    // hold them then).
    std::vector<NodeId> roots;
    std::uint64_t id = 0;

    bool operator==(const Page&) const = default;
};

// A whole-document state for undo and redo; shares every node and shard with the document.
struct Snapshot {
    Nodes nodes;
    std::vector<NodeId> roots;
    Positions positions;
    Theme theme;
    std::vector<Page> pages;
    std::size_t current_page = 0;
    std::optional<Color> canvas_color;

    // Makes this snapshot show the page `other` shows, so an undone step and its redo appear on the
    // same page.
    void show_page_of(const Snapshot& other);
};

class Document {
public:
    // An empty store and one current page "Page 1" with id 1.
    Document();
    Document(Document&&) = default;
    Document& operator=(Document&&) = default;
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    // ---- Reading ----
    const Node* get(NodeId id) const { return nodes_.get(id); }
    bool contains(NodeId id) const { return nodes_.contains(id); }
    // The child ids of a container; empty for a missing node or any other content.
    std::span<const NodeId> children(NodeId id) const;
    const Nodes& nodes() const { return nodes_; }
    // The canvas roots of the current page, in order.
    const std::vector<NodeId>& roots() const { return roots_; }
    const Positions& positions() const { return positions_; }
    const Theme& theme() const { return theme_; }
    const std::optional<Color>& canvas_color() const { return canvas_color_; }
    // The font size of the root element, in px: the basis of rem and what the canvas roots inherit.
    float root_font_size() const { return root_font_size_; }
    std::uint64_t version() const { return version_; }
    std::uint64_t next_id() const { return next_id_; }
    std::uint64_t checkpoints() const { return checkpoints_; }

    // ---- Tree ----
    // A detached node; the caller attaches it.
    NodeId create(std::string tag, Style style, Content content);
    // A detached tree of new nodes in one step, for trees too large to attach node by node (each attach
    // walks the ancestors). `nodes` come in pre-order; `parents[i]` is the index of an earlier entry that
    // holds node i among its children, in order (none for the first, the top); their ids, links and
    // child lists are set here. Gives the top's id; nothing for an empty list.
    std::optional<NodeId> create_tree(std::vector<Node> nodes,
                                      const std::vector<std::optional<std::size_t>>& parents);
    // The only write access to an existing node. Adds 1 to `version` even when the node is missing.
    // Callers that change `parent` or a child list keep the tree's links themselves.
    Node* node_mut(NodeId id);
    // With a parent: into its children at `index` (absent or past the end: appended); refused when the
    // node is the parent or one of its ancestors, when the parent is no container, or when the result
    // would nest deeper than MAX_NESTING. Without a parent: a canvas root of the current page at `at`.
    // Does not detach the node from an earlier place first.
    bool attach(NodeId id, std::optional<NodeId> parent, std::optional<std::size_t> index, Point at);
    // Unlinks a node from its parent or root list; it stays in the store.
    void detach(NodeId id);
    // Detaches a node and deletes it with its whole subtree.
    void remove(NodeId id);
    // `index` counts positions in the target list before the move. Refused, with nothing changed, for
    // the same reasons as `attach`.
    bool move_node(NodeId id, std::optional<NodeId> parent, std::optional<std::size_t> index, Point at);
    void set_root_position(NodeId id, Point at);
    Point root_position(NodeId id) const;
    void set_canvas_color(std::optional<Color> color);
    // A size that is not a positive finite number leaves the document as it was.
    void set_root_font_size(float px);

    // Is `a` on `b`'s parent chain? A node is not its own ancestor.
    bool is_ancestor(NodeId a, NodeId b) const;
    // From the canvas root down to the direct parent.
    std::vector<NodeId> ancestors(NodeId id) const;
    // `id` first, then its subtree in pre-order.
    std::vector<NodeId> descendants(NodeId id) const;
    NodeId root_of(NodeId id) const;
    std::optional<std::size_t> index_in_parent(NodeId id) const;
    // A detached deep copy with fresh ids (children get theirs before their parent).
    std::optional<NodeId> clone_subtree(NodeId id);
    std::vector<NodeId> all_in_order(std::span<const NodeId> ids) const;
    // The topmost nodes of the current page created since `first` was the next id.
    std::vector<NodeId> created_roots_since(NodeId first) const;

    // ---- Pages ----
    const std::vector<Page>& pages() const { return pages_; }
    std::size_t current_page() const { return current_page_; }
    std::uint64_t next_page_id() const { return next_page_id_; }
    std::size_t add_page(std::string name, std::optional<std::size_t> index);
    bool remove_page(std::size_t index);
    bool rename_page(std::size_t index, std::string_view name);
    bool move_page(std::size_t from, std::size_t to);
    bool set_current_page(std::size_t index);
    // "Page {n}", the first free n from the number of pages + 1.
    std::string new_page_name() const;
    std::optional<std::size_t> duplicate_page(std::size_t index);
    // Places a detached node as the last canvas root of a page (a valid index).
    void attach_to_page(NodeId id, std::size_t page, Point at);
    bool move_to_page(std::span<const NodeId> ids, std::size_t page);
    std::optional<std::size_t> page_of(NodeId id) const;
    std::vector<NodeId> all_roots() const;
    // Every node of every page in document order.
    std::vector<NodeId> all_pages_in_order() const;

    // ---- History ----
    Snapshot snapshot() const;
    void restore(Snapshot snapshot);
    void checkpoint();
    void discard_checkpoint();
    void revert_checkpoint();
    // Pages, roots, positions, theme, canvas colour and nodes as the last checkpoint has them; false
    // without a checkpoint. A write access counts as a change unless `ignore_versions`, which compares
    // the nodes' contents only (an agent edit that wrote every value back as it was changed nothing).
    bool unchanged_since_checkpoint(bool ignore_versions = false) const;
    bool undo();
    bool redo();
    const std::deque<Snapshot>& undo_steps() const { return undo_; }
    const std::deque<Snapshot>& redo_steps() const { return redo_; }
    bool history_suspended() const { return history_suspended_; }
    // While suspended, checkpoints and their discards and reverts do nothing: an agent transaction is
    // one undo step.
    void set_history_suspended(bool suspended) { history_suspended_ = suspended; }
    // A history-free copy sharing every node, for saving and exporting on a background thread.
    Document snapshot_for_save() const;

    // ---- Revisions (each settles the change record first; safe from any thread holding a shared
    // reference) ----
    std::uint64_t layout_revision() const;
    std::uint64_t root_layout_revision(NodeId root) const;
    std::uint64_t node_layout_revision(NodeId id) const;
    // The nodes whose layout inputs changed after layout revision `since`, oldest change first, a node
    // once per change; none when the record no longer reaches back to `since`: a change of the canvas
    // roots, of a page or of everything since then may have touched any node. Nodes made since then are
    // not listed: they are found in the child lists that changed (`child_list_changes_since`).
    std::optional<std::vector<NodeId>> layout_changes_since(std::uint64_t since) const;
    // The canvas roots moved on the canvas after layout revision `since`, oldest move first; none when
    // the record no longer reaches back to `since`, as above.
    std::optional<std::vector<NodeId>> root_moves_since(std::uint64_t since) const;
    // The nodes whose child lists changed (by attaching, detaching, moving or erasing nodes) after layout
    // revision `since`, oldest change first; none when the record no longer reaches back to `since`: a
    // change of the canvas roots, of a page or of everything since then. Each such parent is among the
    // layout changes too.
    std::optional<std::vector<NodeId>> child_list_changes_since(std::uint64_t since) const;
    std::uint64_t structure_revision() const;
    std::uint64_t tokens_revision() const;
    std::uint64_t assets_revision() const;
    std::vector<NodeId> component_nodes() const;

    // ---- Theme and modes ----
    // The mode in force at a node: the nearest `data-theme` on the way up decides; a name the theme
    // has no mode for gives the base theme.
    std::optional<std::string> mode_of(NodeId id) const;
    // Re-resolves token-linked properties; writes only nodes whose resolved values changed.
    void resolve_tokens(std::span<const NodeId> ids);
    void set_theme(Theme theme);
    // Applies `edit` to the style of every node that uses tokens and to each of its spans' styles.
    void edit_token_users(const std::function<void(Style&)>& edit);

private:
    // Depth of a node counted from the top of its tree (a root or a detached top is level 1).
    std::size_t level_of(NodeId id) const;
    // Would attaching `id` under `parent` nest deeper than MAX_NESTING?
    bool too_deep(NodeId id, NodeId parent) const;
    void stamp_root_revision(NodeId id);
    static void remove_all(std::vector<NodeId>& list, NodeId id);
    void settle_changes(Changes& changes) const;

    Nodes nodes_;
    std::vector<NodeId> roots_;
    std::vector<Page> pages_;
    Positions positions_;
    std::deque<Snapshot> undo_;  // newest last
    std::deque<Snapshot> redo_;  // newest last
    std::optional<std::deque<Snapshot>> stashed_redo_;
    std::unordered_map<NodeId, std::uint64_t> root_revisions_;
    Theme theme_;
    ChangeTracking changes_;
    std::size_t current_page_ = 0;
    std::uint64_t next_page_id_ = 2;
    std::uint64_t next_id_ = 1;
    std::uint64_t version_ = 1;
    std::uint64_t checkpoints_ = 0;
    std::optional<Color> canvas_color_;
    float root_font_size_ = 16;
    bool history_suspended_ = false;
};

}  // namespace design_core
