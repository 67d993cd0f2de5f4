#pragma once
// The node tree the engine lays out. Ids are (slot index, slot generation): removing a node bumps its
// slot's generation, so an id of a removed node never names a live node again, and using it stops the
// program with the fixed message "stale node id".
//
// Per node: a `BoxStyle`, an ordered child list, a parent link, an optional host context (kept in storage
// of its own so the host can reach it mutably during layout), the layout cache and the last unrounded
// layout. Formatting contexts never hold references into this storage across a child-layout call: a hook
// may rewrite styles, child lists and caches of any node meanwhile.
//
// Incremental relayout cuts off early. Marking a node dirty empties the caches on its path to the root but
// keeps each node's last answers aside as its previous answers, and records why each node is dirty: its
// own inputs changed (its style, its child list, its context, a child's style, which formatting contexts
// read directly, or a bare `mark_dirty` from the host), or only descendants did. A node of the second kind
// asks each child marked dirty since then all it was asked before; when every answer comes back the same to
// the bit, the node's previous answers are still right and return to its cache without its formatting
// context running. Clean children need no asking: their stored answers and layouts stand.
//
// A formatting context may also keep what it needs of its last final layout of a node (`LayoutState`, the
// kept layout) and patch that layout when only a few children changed. The tree owns the kept layout, drops
// its claim to describe the node when the node's own inputs change, and lists the children whose style or
// subtree changed since.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "box-layout/cache.h"
#include "box-layout/check.h"
#include "box-layout/leaf.h"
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

// What a formatting context keeps with a node from one layout to the next (grid.cpp, flex.cpp). The tree
// only holds it; the context checks it before relying on any of it.
class LayoutState {
  public:
    virtual ~LayoutState() = default;
};

// A kept state as the context's own kind, or null where another context (or none) kept it: a node may have
// been laid out by another formatting context before. `state_of` looks in place, `state_as` takes it over.
template <class T>
T* state_of(LayoutState* state) {
    // A final kind is told by its type alone, which costs less than a cast through the hierarchy.
    if constexpr (std::is_final_v<T>) {
        return state && typeid(*state) == typeid(T) ? static_cast<T*>(state) : nullptr;
    } else {
        return dynamic_cast<T*>(state);
    }
}
template <class T>
std::unique_ptr<T> state_as(std::unique_ptr<LayoutState> state) {
    T* const own = state_of<T>(state.get());
    if (!own) return nullptr;
    static_cast<void>(state.release());
    return std::unique_ptr<T>(own);
}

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
    // `uses_percentage_basis(style(node))` (resolve.h), kept with the style: every child request asks it.
    bool uses_percentage_basis(NodeId node) const;
    // Whether a request for the node names a percentage basis the node does not use (`basis_unused`,
    // host.h).
    bool basis_unused(NodeId node, const LayoutInput& input) const { return basis_unused(slot(node), input); }

    NodeContext* context(NodeId node);
    void set_context(NodeId node, std::unique_ptr<NodeContext> context);
    void remove_context(NodeId node);

    // Sets the child list, detaching each child from any previous parent. Marks the node dirty. A child
    // that arrives from another parent (or none) forgets its answers: whether it sits in its parent's block
    // formatting context changes them, though no cache key shows it.
    void set_children(NodeId node, std::span<const NodeId> children);
    void add_child(NodeId parent, NodeId child);
    void remove_child(NodeId parent, NodeId child);
    // Detaches `child` from its parent, if it has one.
    void clear_parent(NodeId child);
    std::span<const NodeId> children(NodeId node) const;
    std::size_t child_count(NodeId node) const;
    NodeId child_at(NodeId node, std::size_t i) const;
    std::optional<NodeId> parent(NodeId node) const;

    // The node's own inputs changed: clears the cache of the node and of every ancestor.
    void mark_dirty(NodeId node);
    bool cache_is_empty(NodeId node) const;
    // `final_layout`: whether a PerformLayout request is for the final layout or made inside a size-only
    // request (cache.h).
    std::optional<LayoutOutput> cache_get(NodeId node, const LayoutInput& input,
                                          bool final_layout = true) const;
    void cache_store(NodeId node, const LayoutInput& input, bool final_layout, const LayoutOutput& output,
                     const BlockContext* block_context);
    void cache_store(NodeId node, const Cache::Key& key, const LayoutInput& input, bool final_layout,
                     const LayoutOutput& output, const BlockContext* block_context);
    // Clears the node's cache and forgets its previous answers, without touching its ancestors (for a
    // subtree whose stored layouts were overwritten, as a hidden layout does).
    void forget_answers(NodeId node);
    // Forgets the answers of every node in the subtree and marks the node dirty: the next layout runs every
    // formatting context in it.
    void mark_subtree_dirty(NodeId node);

    // The cut-off. For a node whose cache is empty and whose own inputs have not changed since it was
    // last answered, with a previous answer for `input`: asks every child marked dirty since all that child
    // was asked before, through `ask` (the host's `layout_child`, so that the same happens below), and if
    // every answer is bit-identical to the one given then, puts the node's previous answers back into its
    // cache and returns the one for `input`. Otherwise returns nothing, and the node must be laid out.
    // `ask(child, request, block context, final layout)`.
    using AskFn = FunctionRef<LayoutOutput(NodeId, const LayoutInput&, BlockContext*, bool)>;
    std::optional<LayoutOutput> reuse_previous_answers(NodeId node, const Cache::Key& key,
                                                       const LayoutInput& input, bool final_layout,
                                                       AskFn ask);

    // The host's steps of one child request (host.cpp), each on one check of the node's id; what they
    // return of the node's storage is valid until host code next runs.
    // The look-up: the key packed as the cache stores it (without a basis the node does not use,
    // `basis_unused`), the stored answer or null, and on a miss whether the node's previous answers hold
    // one for the request (only then may `reuse_previous_answers` answer it).
    struct Lookup {
        Cache::Key key;
        bool basis_unused = false;
        bool previous_may_answer = false;
        const LayoutOutput* hit = nullptr;
    };
    Lookup look_up(NodeId node, const LayoutInput& input, bool final_layout) const;
    // What the dispatch reads of the node (`dispatch_facts`), and the same once the node's formatting context
    // is about to run (`begin_layout_facts`), which takes into account what marked the node dirty.
    struct DispatchFacts {
        const BoxStyle& style;
        // `decided_leaf_style_of(style)` (leaf.h), kept with the style.
        const DecidedLeafStyle& decided_leaf;
        bool has_children;
        const std::unique_ptr<NodeContext>& context;  // read only for a grid container without children
    };
    DispatchFacts dispatch_facts(NodeId node) const;
    DispatchFacts begin_layout_facts(NodeId node);

    // The layout a formatting context kept with the node, taken out for the layout that runs now (so that a
    // hook that removes the node meanwhile cannot free it under the context). `current`: it describes the
    // node's last final layout but for `changed_children`, the children whose style or subtree changed
    // since; the list is emptied. A kept layout that is not current is still the context's to reuse the
    // memory of.
    struct KeptState {
        std::unique_ptr<LayoutState> state;
        bool current = false;
        std::vector<NodeId> changed_children;
    };
    KeptState take_layout_state(NodeId node);
    // Whether a formatting context kept a layout with the node (cheaper than taking it to look).
    bool holds_layout_state(NodeId node) const;
    // Gives the kept layout back once the layout is done, `current` if it describes that layout; it stays
    // current only if the node's own inputs did not change since it was taken. Dropped if the node is gone.
    void keep_layout_state(NodeId node, std::unique_ptr<LayoutState> state, bool current);
    // What the formatting context of the node's parent keeps of the node as its child (flex.cpp: the style
    // it resolved), held from one layout to the next until the node is removed. The context checks it before
    // relying on it: the node may have had another parent, or a parent of another kind, since.
    LayoutState* child_state(NodeId node) const;
    void set_child_state(NodeId node, std::unique_ptr<LayoutState> state);
    // Asks the memory early for what a request to the node reads first: its slot past the first line (its
    // child lists, cache and style) and its first size answers. A parent calls it as it collects its
    // children, before it reads their kept styles, so that in a tree too large for the caches the loads
    // overlap the parent's own work rather than each waiting in turn, level after level. The slot's lines
    // follow from the id alone, with no branch on what may miss (a mispredicted one would cost more than the
    // prefetch saves); only the answers' address waits for the slot line that holds it. An id past the
    // slots is ignored.
    // NOTE: always inlined, as `Cache::prefetch`.
    [[gnu::always_inline]] void prefetch_for_layout(NodeId node) const {
        if (node.index >= slot_count_) return;
        const Slot& s = slots_[node.index];
        const char* const first = reinterpret_cast<const char*>(&s);
        for (std::size_t at = kCacheLineBytes; at < kPrefetchedSlotBytes; at += kCacheLineBytes)
            __builtin_prefetch(first + at);
        s.cache.prefetch();
    }
    // Changes whenever what the node answers may change: when the node is marked dirty, itself or through a
    // descendant, or forgets its answers. Never takes the same value twice, in this tree or any other, so an
    // answer kept with it stands while it is unchanged.
    std::uint64_t answers_epoch(NodeId node) const;
    // How many times the node's cache took the final layout of another request (the layouts stored below the
    // node are then that layout's). A final layout kept with it and `answers_epoch` stands while neither
    // changed.
    std::uint64_t final_layout_changes(NodeId node) const;
    // Changes whenever the node's style or its list of children changes, and never takes the same value
    // twice (it is drawn with the answers epochs): what a parent resolved of the child's style stands while
    // it is unchanged, through any number of layouts.
    std::uint64_t style_epoch(NodeId node) const;
    // The last answers epoch given out: while it stays the same, no node's answers epoch changed.
    std::uint64_t answers_clock() const { return epoch_clock_; }
    // A host laid a node that has a parent out by itself (`compute_root_layout`): the layouts below it, and
    // the final layouts their caches hold, are now that layout's, though no ancestor took part. The kept
    // layout of an ancestor then no longer describes the boxes below it.
    void note_detached_layout() { ++detached_layouts_; }
    // How many times that happened.
    std::uint64_t detached_layouts() const { return detached_layouts_; }

    // The unrounded layout stored for the node (by a host that keeps layouts in the tree).
    const Layout& unrounded_layout(NodeId node) const;
    void set_unrounded_layout(NodeId node, const Layout& layout);

  private:
    // What a parent reads of each child on every visit comes first: the first cache line has what collecting
    // an item and looking a request up read, the second what a layout of the node starts from, the next two
    // the cache. Aligned to a cache line, a slot takes 1024 bytes, which scale an index in one shift (1016,
    // say, take three instructions on every access).
    struct alignas(64) Slot {
        // The generation of the id of the node in the slot, or, in a free slot, of the id of its next node.
        std::uint32_t generation = 0;
        bool uses_percentage_basis = false;  // of `style`
        // The node's own inputs changed since it was last laid out: it cannot cut off.
        bool own_inputs_changed = true;
        DecidedLeafStyle decided_leaf;  // of `style`
        std::uint64_t answers_epoch = 0;
        std::uint64_t final_layout_changes = 0;
        std::uint64_t style_epoch = 0;
        // What the parent's formatting context keeps of the node (`child_state`).
        std::unique_ptr<LayoutState> child_state;
        // The formatting context's kept layout (`take_layout_state`).
        std::unique_ptr<LayoutState> state;
        std::vector<NodeId> children;
        // The children marked dirty since this node's previous answers were set aside.
        std::vector<NodeId> dirty_children;
        std::optional<NodeId> parent;
        // Listed in the parent's `dirty_children`.
        bool listed_in_parent = false;
        bool state_current = false;
        // Taken and no own input changed since.
        bool state_taken = false;
        // Listed in the parent's `changed_children`.
        bool listed_as_changed = false;
        Cache cache;
        BoxStyle style;
        // The answers the cache held when the node was last marked dirty.
        Cache previous;
        // They are all the node gave since its cache was last emptied, so a parent's cut-off may rely on
        // them.
        bool previous_complete = false;
        Layout layout;
        // The children whose style or subtree changed since the kept layout was taken.
        std::vector<NodeId> changed_children;
    };
    // How much of a slot `prefetch_for_layout` asks for: the whole cache lines through the style's flex,
    // alignment and gap properties (gap is the last of them).
    // NOTE: a slot is not standard-layout (it holds vectors and pointers), for which offsetof is
    // conditionally supported; g++ supports it for a type with no virtual base, which `Slot` has none of.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
    static constexpr std::size_t kPrefetchedStyleEnd =
        offsetof(Slot, style) + offsetof(BoxStyle, gap) + sizeof(BoxStyle::gap);
#pragma GCC diagnostic pop
    static constexpr std::size_t kPrefetchedSlotBytes =
        (kPrefetchedStyleEnd + kCacheLineBytes - 1) / kCacheLineBytes * kCacheLineBytes;
    static_assert(kPrefetchedSlotBytes <= sizeof(Slot));
    Slot& slot(NodeId node);
    const Slot& slot(NodeId node) const;
    void detach_from_parent(NodeId child);
    void unlink_child(Slot& child);
    void invalidate_path(NodeId node);
    // Empties one of the node's child lists, clearing each listed child's flag for it.
    template <std::vector<NodeId> Slot::*List, bool Slot::*Listed>
    void forget_listed_children(NodeId node, Slot& s);
    void forget_dirty_children(NodeId node, Slot& s);
    void forget_changed_children(NodeId node, Slot& s);
    static bool basis_unused(const Slot& s, const LayoutInput& input) {
        return (input.parent_size.width || input.parent_size.height) && !s.uses_percentage_basis;
    }
    // Whether the node's previous answers may answer a request its cache does not (`reuse_previous_answers`).
    static bool previous_may_answer(const Slot& s, const Cache::Key& key, const LayoutInput& input,
                                    bool final_layout) {
        return s.cache.is_empty() && !s.own_inputs_changed && s.previous.find(key, input, final_layout);
    }
    DispatchFacts facts_of(NodeId node, const Slot& s) const {
        return {s.style, s.decided_leaf, !s.children.empty(), contexts_[node.index]};
    }
    void note_own_inputs_changed(NodeId node, Slot& s);
    void forget_answers(NodeId node, Slot& s);
    // A new answers epoch, also the clock's new value.
    std::uint64_t next_epoch();

    std::vector<Slot> slots_;
    // slots_.size(), which every access compares against without dividing by a slot's size.
    std::uint32_t slot_count_ = 0;
    std::vector<std::unique_ptr<NodeContext>> contexts_;  // parallel to slots_
    std::vector<std::uint32_t> free_;
    std::size_t live_ = 0;
    std::uint64_t epoch_clock_ = 0;  // the last answers epoch given out
    std::uint64_t detached_layouts_ = 0;
};

// The accessors every request calls, inline.

// NOTE: inlined even into the largest formatting contexts, which read a child's slot many times a layout.
// A free slot's generation is one no id carries yet (removal bumps it; the slot's next node gets it), so the
// generation alone tells a live node from a removed one.
[[gnu::always_inline]] inline Tree::Slot& Tree::slot(NodeId node) {
    BOX_LAYOUT_CHECK(node.index < slot_count_ && slots_[node.index].generation == node.generation,
                     "stale node id");
    return slots_[node.index];
}
[[gnu::always_inline]] inline const Tree::Slot& Tree::slot(NodeId node) const {
    return const_cast<Tree*>(this)->slot(node);
}
inline bool Tree::contains(NodeId node) const {
    return node.index < slot_count_ && slots_[node.index].generation == node.generation;
}
inline const BoxStyle& Tree::style(NodeId node) const {
    return slot(node).style;
}
inline bool Tree::uses_percentage_basis(NodeId node) const {
    return slot(node).uses_percentage_basis;
}
inline std::span<const NodeId> Tree::children(NodeId node) const {
    return slot(node).children;
}
inline std::size_t Tree::child_count(NodeId node) const {
    return slot(node).children.size();
}
inline std::optional<NodeId> Tree::parent(NodeId node) const {
    return slot(node).parent;
}
inline bool Tree::cache_is_empty(NodeId node) const {
    return slot(node).cache.is_empty();
}
inline std::optional<LayoutOutput> Tree::cache_get(NodeId node, const LayoutInput& input,
                                                   bool final_layout) const {
    return slot(node).cache.get(input, final_layout);
}
inline Tree::Lookup Tree::look_up(NodeId node, const LayoutInput& input, bool final_layout) const {
    const Slot& s = slot(node);
    Lookup found;
    found.basis_unused = basis_unused(s, input);
    found.key = found.basis_unused ? Cache::without_parent_size(Cache::key_of(input)) : Cache::key_of(input);
    found.hit = s.cache.find(found.key, input, final_layout);
    found.previous_may_answer = !found.hit && previous_may_answer(s, found.key, input, final_layout);
    return found;
}
inline Tree::DispatchFacts Tree::dispatch_facts(NodeId node) const {
    return facts_of(node, slot(node));
}
inline Tree::DispatchFacts Tree::begin_layout_facts(NodeId node) {
    Slot& s = slot(node);
    if (!s.dirty_children.empty()) forget_dirty_children(node, s);
    // Answers computed from now on see the node's inputs as they are. Answers already in the cache do not
    // if an input changed while they were computed (a hook restyled a child mid-layout, as a table's
    // minimum width does): the node then cannot cut off from them until its cache is emptied.
    if (s.cache.is_empty()) s.own_inputs_changed = false;
    return facts_of(node, s);
}
inline void Tree::cache_store(NodeId node, const Cache::Key& key, const LayoutInput& input, bool final_layout,
                              const LayoutOutput& output, const BlockContext* block_context) {
    Slot& s = slot(node);
    // The layouts stored below the node are now those of another final layout.
    if (s.cache.store(key, input, final_layout, block_context, output)) ++s.final_layout_changes;
}
inline std::uint64_t Tree::answers_epoch(NodeId node) const {
    return slot(node).answers_epoch;
}
inline std::uint64_t Tree::final_layout_changes(NodeId node) const {
    return slot(node).final_layout_changes;
}
inline std::uint64_t Tree::style_epoch(NodeId node) const {
    return slot(node).style_epoch;
}
inline bool Tree::holds_layout_state(NodeId node) const {
    return slot(node).state != nullptr;
}
inline LayoutState* Tree::child_state(NodeId node) const {
    return slot(node).child_state.get();
}
inline void Tree::set_child_state(NodeId node, std::unique_ptr<LayoutState> state) {
    slot(node).child_state = std::move(state);
}
inline const Layout& Tree::unrounded_layout(NodeId node) const {
    return slot(node).layout;
}
inline void Tree::set_unrounded_layout(NodeId node, const Layout& layout) {
    slot(node).layout = layout;
}

}  // namespace box_layout
