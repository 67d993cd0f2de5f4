#pragma once
// What a flex container remembers of its earlier layouts (flex.cpp): the answers its items gave, what their
// own steps gave, and the line its last final layout left.

#include "box-layout/flex/steps.h"

namespace box_layout::flexbox {

// A request packed into words compared in one go: the cache's key (cache.h) with the run mode and the axis,
// which a record's answers do not keep apart.
using RequestKey = Cache::Key;

[[gnu::always_inline]] inline RequestKey key_of(const LayoutInput& in) {
    RequestKey key = Cache::key_of(in);
    key[0] |= static_cast<std::uint32_t>(in.run_mode) << 16 | static_cast<std::uint32_t>(in.axis) << 18;
    return key;
}

// Records. A flex container of several items keeps, from one layout to the next, what it learnt of each item
// (`FlexRecord`, kept with its node as a `LayoutState`), so that a layout that runs again over mostly
// unchanged items (one of them changed, or the container's own size) reads neither their styles nor their
// caches, and skips the steps whose inputs are all unchanged. Nothing in a record is trusted beyond the
// item's answers epoch (tree.h), which changes with any change to the item's style or below it.

// What an item's own steps (its base size, automatic minimum and hypothetical cross size) read of the
// container: its axes, the available space, its inner size and the percentage basis, packed into words.
struct ContainerDigest {
    std::array<std::uint32_t, 7> words{};
    bool operator==(const ContainerDigest& o) const { return Cache::same_key(words, o.words); }
};

// What an item's own steps gave in the last layout that ran them in one container state (`ItemSteps`), with
// the item state they read. It holds while `generation` is its record's for that container state and
// `version` its entry's.
struct StepMemo {
    std::uint32_t generation = 0;
    std::uint32_t version = 0;
    bool has_base = false;
    bool has_minimum = false;
    bool has_cross = false;
    std::optional<float> fit_content_cross;  // the item state the base size step read
    // css-flexbox-1 §9.2 step 3.
    float flex_base_size = 0;
    bool basis_is_definite = false;
    float hypothetical_main_size = 0;
    float min_main = 0;
    bool min_main_deferred = false;
    std::optional<float> max_main;
    float deferred_min_main = 0;  // the automatic minimum measured for a shrinking line
    // css-flexbox-1 §9.4 step 7, and the item state and container mode it read.
    float cross_target_main_size = 0;
    bool cross_perform = false;
    float hypothetical_cross_size = 0;
    float baseline = 0;
};
// How many container states a record keeps steps for: a container is often asked for its size at one
// width and then laid out at it.
constexpr std::size_t kStepStates = 2;

// What decides the request of an item's final layout, given the container's axes: its used main size, its
// cross size where it is told one, whether its main size is told and is definite, and the percentage basis.
struct FinalRequest {
    bool row = true;  // the container's main axis is horizontal
    float main = 0;
    std::optional<float> cross;
    bool tell_main = false;
    bool main_definite = false;
    OptSize basis;

    bool operator==(const FinalRequest& o) const {
        return row == o.row && same_bits(main, o.main) && same_bits(cross, o.cross) &&
               tell_main == o.tell_main && main_definite == o.main_definite &&
               same_bits(basis.width, o.basis.width) && same_bits(basis.height, o.basis.height);
    }
    // The request: a layout of the item at these sizes, its main size marked as not definite for its contents
    // where it is not (in a column container, which tells it either way).
    LayoutInput input() const {
        FlexAxes a;
        a.row = row;
        LayoutInput request;
        request.run_mode = RunMode::PerformLayout;
        request.sizing_mode = SizingMode::InherentSize;
        request.axis = RequestedAxis::Both;
        request.known_dimensions =
            a.size<std::optional<float>>(tell_main ? std::optional<float>(main) : std::nullopt, cross);
        if (!row && !main_definite) request.known_indefinite.height = true;
        request.parent_size = basis;
        request.available_space =
            a.size(AvailableSpace::definite(main),
                   cross ? AvailableSpace::definite(*cross) : AvailableSpace::max_content());
        return request;
    }
};

// What a flex container keeps of one in-flow child from one layout to the next: the child's style as the
// container resolved it, the sizes the child gave for the size-only requests made of it and the last layout
// asked of it. All of it holds while the child's answers epoch (tree.h) is the one it was recorded with: any
// change to the child's style or below it changes the epoch. A final layout holds while the child's cache
// has taken no other final layout since. So the answers are the ones the child's cache would give, read
// without going to the child.
struct ItemEntry {
    static constexpr std::size_t kAnswers = 4;
    NodeId node;
    std::uint64_t epoch = 0;
    std::uint64_t checked = 0;  // the answers clock when the child's epoch was last seen to be `epoch`
    // The style, if resolved with the container inputs below, and the child's style epoch then: the style
    // stands through changes of the answers epoch (a layout below, say) that leave the style epoch alone.
    bool has_style = false;
    std::uint64_t style_epoch = 0;
    bool uses_percentage_basis = false;  // the child's lengths resolve against the basis below
    FlexAxes axes;
    AlignItems align_items = AlignItems::Stretch;
    OptSize percent_basis;
    ItemStyle style;
    std::uint8_t answer_count = 0;
    std::uint8_t next_answer = 0;  // replaced next once all are taken
    std::uint8_t hint = 0;         // where the next request is looked for first: a layout asks in its order
    std::array<RequestKey, kAnswers> keys{};
    std::array<Size<float>, kAnswers> sizes{};
    // The last layout (PerformLayout request) and whether it was a final one, with the child's
    // `final_layout_changes` then.
    bool has_layout = false;
    bool layout_final = false;
    std::uint64_t final_layout_changes = 0;
    RequestKey layout_key{};
    LayoutOutput layout;
    // When that layout is a final one, the request in the terms the container's final pass asks it
    // (`FinalRequest`), so that the pass can find it without packing the request.
    bool has_final_request = false;
    FinalRequest final_request;
    // Changes whenever what the item's steps gave may no longer hold (`StepMemo`).
    std::uint32_t version = 1;

    // Forgets what no longer holds for the child's current epoch.
    void renew(std::uint64_t now) {
        if (epoch == now) return;
        epoch = now;
        has_layout = false;
        has_final_request = false;
        forget_steps();
        answer_count = next_answer = 0;
    }
    void forget_steps() { ++version; }
};

// What the last final layout of a single-line container of many items leaves of itself, so that the next
// final layout of the same request, after only a few children changed, runs over the items as that layout
// left them (`compute_flexbox_layout`). An item's own steps read only its style, the container's state and
// what the child answers, so for an unchanged item in an unchanged container they give again what they
// gave: they run for the changed items alone, and for the others only where what they read of the line
// changed. The steps that read the whole line run as ever.
// What a final layout leaves of its line for the next one, besides its items (`KeptLine`).
struct LineLeft {
    Size<float> size;  // the container's
    // The overflow of the absolutely positioned children, laid out in that size.
    Size<float> absolute_content;
    bool growing = false;  // the line used the flex grow factor
    float line_cross_size = 0;
    float line_max_baseline = 0;
    bool any_baseline_aligned = false;  // an item was (or may have been) baseline-aligned
    bool any_auto_margin = false;       // an item had (or may have had) an auto margin
    bool any_inset = false;             // an item had (or may have had) a relative offset
};

struct KeptLine {
    // It describes the container's last final layout, of `request`, and `changed` lists every child whose
    // style or subtree changed since (the container's own inputs did not).
    bool valid = false;
    RequestKey request{};
    std::uint64_t detached_layouts = 0;  // `Tree::detached_layouts` then
    LineLeft left;
    const ItemEntry* entries = nullptr;  // the record's entries the items point into
    std::vector<FlexItem> items;         // as the layout left them
    std::vector<FlexingItem> flexing;    // what resolving their flexible lengths read of them
    std::vector<Layout> delivered;       // each item's layout, as delivered (with its used sizes)
    // By the child's place in the child list: its item, kHiddenChild or kAbsoluteChild.
    std::vector<std::uint32_t> item_of_child;
    std::vector<NodeId> absolute_children;
    std::vector<NodeId> changed;
};
constexpr std::uint32_t kHiddenChild = UINT32_MAX, kAbsoluteChild = UINT32_MAX - 1;
// Only containers of this many items keep their last final layout: a smaller one lays out again in little
// time.
constexpr std::size_t kKeptLineItems = 64;

// The state a flex container keeps with its node (`Tree::take_layout_state`): an entry per in-flow child,
// in order. Kept only by containers of `kRecordedItems` items or more, where re-reading every child's style
// and cache on each layout costs most (a smaller one would pay more in memory than it saves).
struct FlexRecord final : LayoutState {
    std::vector<ItemEntry> entries;
    // For each entry (in a container of `kRecordedSteps` items or more), what its steps gave in each of the
    // container states below, each with the generation its memos carry.
    std::vector<std::array<StepMemo, kStepStates>> steps;
    std::array<ContainerDigest, kStepStates> digests{};
    std::array<std::uint32_t, kStepStates> generations{};
    std::uint8_t next_state = 0;  // taken next by a new container state
    KeptLine line;
};
constexpr std::size_t kRecordedItems = 4;
// Only containers of this many items or more keep what their items' own steps gave (`ItemSteps`): in a
// smaller one that costs more than it saves.
constexpr std::size_t kRecordedSteps = 8;

// Brings the entry up to the child's current answers epoch (read only when some epoch changed since it was
// last read).
inline void check_entry(ItemEntry& entry, const Tree& tree) {
    const std::uint64_t clock = tree.answers_clock();
    if (entry.checked == clock) [[likely]]
        return;
    entry.renew(tree.answers_epoch(entry.node));
    entry.checked = clock;
}

// Whether an answer the child just gave (through the host) holds for the epoch `before` it was asked in: a
// hook may have changed the tree meanwhile.
inline bool still_holds(ItemEntry& entry, const Tree& tree, std::uint64_t before) {
    if (tree.answers_clock() == entry.checked) return true;
    if (!tree.contains(entry.node) || tree.answers_epoch(entry.node) != before) return false;
    entry.checked = tree.answers_clock();
    return true;
}

// What an item's own steps read of the container (`ItemSteps`).
ContainerDigest digest_of(const FlexContainer& container);

// An item's own steps, each of which reads only the item (its style, and the state the earlier steps gave
// it), the container state in `ContainerDigest` and the child's answers. So where the container's record
// holds what a step gave for the same item state and container state, while the child's answers epoch is
// unchanged, the step gives that again without running.
class ItemSteps {
  public:
    ItemSteps(LayoutHost& host, const FlexContainer& container, FlexRecord* record, std::size_t items)
        : host_(host), c_(container) {
        if (!record || items < kRecordedSteps) return;
        const ContainerDigest digest = digest_of(container);
        std::size_t k = 0;
        while (k < kStepStates && !(record->generations[k] != 0 && record->digests[k] == digest)) ++k;
        if (k == kStepStates) {
            // A new container state takes the place of the one kept longest.
            k = record->next_state;
            record->next_state = static_cast<std::uint8_t>((k + 1) % kStepStates);
            record->digests[k] = digest;
            // Never 0, the generation of no memo.
            if (++record->generations[k] == 0) record->generations[k] = 1;
        }
        if (record->steps.size() != record->entries.size()) record->steps.assign(record->entries.size(), {});
        record_ = record;
        state_ = k;
        generation_ = record->generations[k];
    }

    // css-flexbox-1 §9.2 step 3.
    void base_size(FlexItem& item) {
        StepMemo* const memo = memo_of(item);
        if (const StepMemo* m = usable(item, memo);
            m && m->has_base && same_bits(m->fit_content_cross, item.fit_content_cross)) {
            item.flex_base_size = m->flex_base_size;
            item.basis_is_definite = m->basis_is_definite;
            item.hypothetical_main_size = m->hypothetical_main_size;
            item.min_main = m->min_main;
            item.min_main_deferred = m->min_main_deferred;
            item.max_main = m->max_main;
            return;
        }
        const std::uint64_t before = item.entry ? item.entry->epoch : 0;
        determine_flex_base_size_and_hypothetical_main_size(host_, item, c_);
        if (StepMemo* m = keep(item, memo, before)) {
            m->has_base = true;
            m->has_minimum = m->has_cross = false;
            m->fit_content_cross = item.fit_content_cross;
            m->flex_base_size = item.flex_base_size;
            m->basis_is_definite = item.basis_is_definite;
            m->hypothetical_main_size = item.hypothetical_main_size;
            m->min_main = item.min_main;
            m->min_main_deferred = item.min_main_deferred;
            m->max_main = item.max_main;
        }
    }

    // The automatic minimum of an item of a shrinking line (`determine_deferred_minimums`): it reads what the
    // base size step read.
    float automatic_minimum(const FlexItem& item) {
        StepMemo* const memo = memo_of(item);
        if (const StepMemo* m = usable(item, memo);
            m && m->has_base && m->has_minimum && same_bits(m->fit_content_cross, item.fit_content_cross))
            return m->deferred_min_main;
        const std::uint64_t before = item.entry ? item.entry->epoch : 0;
        const float min = determine_automatic_minimum_size(host_, item, c_);
        StepMemo* m = keep(item, memo, before);
        if (m && m->has_base && same_bits(m->fit_content_cross, item.fit_content_cross)) {
            m->has_minimum = true;
            m->deferred_min_main = min;
        }
        return min;
    }

    // css-flexbox-1 §9.4 step 7: it reads the flexed main size too, and whether the container performs its
    // layout.
    void hypothetical_cross_size(FlexItem& item, bool perform) {
        // NOTE: an item's own definite cross size is its hypothetical cross size where it is not aligned by
        // its baseline (`determine_hypothetical_cross_size`): the step then asks the child nothing, and costs
        // less than its memo.
        if (item.definite_cross && !(item.align_self == AlignSelf::Baseline && !item.cross_auto_margin)) {
            item.hypothetical_cross_size = *item.definite_cross;
            return;
        }
        StepMemo* const memo = memo_of(item);
        if (const StepMemo* m = usable(item, memo);
            m && m->has_base && m->has_cross && same_bits(m->fit_content_cross, item.fit_content_cross) &&
            m->basis_is_definite == item.basis_is_definite && m->cross_perform == perform &&
            same_bits(m->cross_target_main_size, item.target_main_size)) {
            item.hypothetical_cross_size = m->hypothetical_cross_size;
            item.baseline = m->baseline;
            return;
        }
        const std::uint64_t before = item.entry ? item.entry->epoch : 0;
        determine_hypothetical_cross_size(host_, item, c_, perform);
        StepMemo* m = keep(item, memo, before);
        if (m && m->has_base && same_bits(m->fit_content_cross, item.fit_content_cross) &&
            m->basis_is_definite == item.basis_is_definite) {
            m->has_cross = true;
            m->cross_perform = perform;
            m->cross_target_main_size = item.target_main_size;
            m->hypothetical_cross_size = item.hypothetical_cross_size;
            m->baseline = item.baseline;
        }
    }

  private:
    // The item's memo for this container state, or null where none is kept (found once for both of the
    // look-ups below).
    StepMemo* memo_of(const FlexItem& item) {
        const ItemEntry* const entry = item.entry;
        if (!entry || generation_ == 0) return nullptr;
        return &record_->steps[static_cast<std::size_t>(entry - record_->entries.data())][state_];
    }
    // The item's memo (`memo_of`), if what it holds may stand in for a step now.
    const StepMemo* usable(const FlexItem& item, const StepMemo* m) {
        if (!m) return nullptr;
        ItemEntry& entry = *item.entry;
        check_entry(entry, host_.tree());
        if (!entry.has_style || m->generation != generation_ || m->version != entry.version) return nullptr;
        return m;
    }
    // The item's memo (`memo_of`), if what a step just gave may be kept: the child did not change while it
    // ran.
    StepMemo* keep(const FlexItem& item, StepMemo* m, std::uint64_t before) {
        if (!m) return nullptr;
        ItemEntry& entry = *item.entry;
        if (!still_holds(entry, host_.tree(), before) || entry.epoch != before || !entry.has_style)
            return nullptr;
        if (m->generation != generation_ || m->version != entry.version) {
            *m = StepMemo{};
            m->generation = generation_;
            m->version = entry.version;
        }
        return m;
    }

    LayoutHost& host_;
    const FlexContainer& c_;
    FlexRecord* record_ = nullptr;
    std::size_t state_ = 0;
    std::uint32_t generation_ = 0;  // 0: no memos are kept
};

// The container's record, taken from its node for the layout that runs now and given back at the end.
class KeptRecord {
  public:
    // `keep`: the host lets the container answer from its record (`LayoutHost::child_answers_may_be_kept`).
    [[gnu::always_inline]] KeptRecord(Tree& tree, NodeId node, bool keep, std::size_t child_count)
        : tree_(tree), node_(node), keep_(keep) {
        // A container of few children keeps none; one that kept a record when it had more drops it now.
        if (keep && (child_count >= kRecordedItems || tree.holds_layout_state(node))) take();
    }
    ~KeptRecord() {
        if (record_) give_back();
    }
    KeptRecord(const KeptRecord&) = delete;
    KeptRecord& operator=(const KeptRecord&) = delete;
    std::unique_ptr<FlexRecord>& record() const { return record_; }
    bool keep() const { return keep_; }

  private:
    void take() {
        // The node may have been laid out by another formatting context before.
        Tree::KeptState state = tree_.take_layout_state(node_);
        record_ = state_as<FlexRecord>(std::move(state.state));
        if (!record_ || !record_->line.valid) return;
        KeptLine& line = record_->line;
        if (!state.current) {
            line.valid = false;
        } else {
            // NOTE: past a small share of changed items, laying out again costs less.
            line.changed.insert(line.changed.end(), state.changed_children.begin(),
                                state.changed_children.end());
            if (line.changed.size() > line.items.size() / 16 + 4) line.valid = false;
        }
    }
    void give_back() {
        const bool current = record_->line.valid;
        tree_.keep_layout_state(node_, std::move(record_), current);
    }

    Tree& tree_;
    NodeId node_;
    bool keep_ = false;
    mutable std::unique_ptr<FlexRecord> record_;
};

// The style a container that keeps no record (one of few items) resolved for a child, kept with the child
// (`Tree::child_state`): such a container is asked several sizes in each layout, and each run would resolve
// its items' styles again. Only styles that use no percentage basis are kept: they then depend on the
// child's style and whether it has children (its style epoch, tree.h) and on the container's axis and
// align-items alone.
struct KeptItemStyle final : LayoutState {
    std::uint64_t style_epoch = 0;
    bool row = false;
    AlignItems align_items = AlignItems::Stretch;
    ItemStyle style;

    static const ItemStyle* find(const Tree& tree, NodeId child, const FlexContainer& container) {
        const KeptItemStyle* kept = current(tree, child);
        if (!kept || kept->row != container.axes.row || kept->align_items != container.align_items)
            return nullptr;
        return &kept->style;
    }
    // What does not depend on the container: the child's edges, margins (auto as 0) and size styles.
    static const ItemStyle* find_any(const Tree& tree, NodeId child) {
        const KeptItemStyle* kept = current(tree, child);
        return kept ? &kept->style : nullptr;
    }
    static const KeptItemStyle* current(const Tree& tree, NodeId child) {
        const KeptItemStyle* kept = state_of<KeptItemStyle>(tree.child_state(child));
        return kept && kept->style_epoch == tree.style_epoch(child) ? kept : nullptr;
    }
    static void keep(Tree& tree, NodeId child, const FlexContainer& container, const ItemStyle& style) {
        if (tree.uses_percentage_basis(child)) return;
        KeptItemStyle* kept = state_of<KeptItemStyle>(tree.child_state(child));
        if (!kept) {
            auto fresh = std::make_unique<KeptItemStyle>();
            kept = fresh.get();
            tree.set_child_state(child, std::move(fresh));
        }
        kept->style_epoch = tree.style_epoch(child);
        kept->row = container.axes.row;
        kept->align_items = container.align_items;
        kept->style = style;
    }
};

inline bool same_basis(const OptSize& a, const OptSize& b) {
    return same_bits(a.width, b.width) && same_bits(a.height, b.height);
}

// Whether an unchanged item's layout is the one delivered before, to the bit: only its place, its sizes and
// its margins can differ (its padding and border come from its style).
inline bool same_layout_of_unchanged_item(const Layout& a, const Layout& b) {
    auto differ = [](float x, float y) {
        return std::bit_cast<std::uint32_t>(x) ^ std::bit_cast<std::uint32_t>(y);
    };
    // Every value compared, with no branch.
    return (differ(a.location.x, b.location.x) | differ(a.location.y, b.location.y) |
            differ(a.size.width, b.size.width) | differ(a.size.height, b.size.height) |
            differ(a.content_size.width, b.content_size.width) |
            differ(a.content_size.height, b.content_size.height) | differ(a.margin.left, b.margin.left) |
            differ(a.margin.right, b.margin.right) | differ(a.margin.top, b.margin.top) |
            differ(a.margin.bottom, b.margin.bottom)) == 0;
}

// css-flexbox-1 §9.1 step 1 and §4: in-flow children become flex items (their order arrives sorted);
// absolutely positioned children and display: none children are set aside. An item whose entry still
// holds keeps the style resolved then. `matched` is working storage.
void collect_items(LayoutHost& host, const KeptRecord& kept, std::span<const NodeId> children,
                   const FlexContainer& container, std::vector<FlexItem>& items,
                   std::vector<std::uint32_t>& matched, std::vector<NodeId>& absolute_children,
                   std::vector<NodeId>& hidden_children);

// An item's final layout (`layout_item` of the request `r` gives), answered from what the container
// remembers of the item's last final layout where that is of the same request and still the one the child's
// cache holds, without packing the request.
LayoutOutput final_layout_of_item(LayoutHost& host, const FlexItem& item, const FinalRequest& r);

// Takes the items as the container's last final layout left them (`KeptLine`), where that layout can stand
// in for collecting them (memory.cpp).
bool take_kept_items(LayoutHost& host, FlexRecord& record, const RequestKey& request,
                     const FlexContainer& container, std::span<const NodeId> children,
                     std::vector<FlexItem>& items, std::vector<std::uint8_t>& fresh,
                     std::vector<std::uint32_t>& changed_items, std::vector<NodeId>& hidden,
                     bool& absolute_changed);

// A changed item of a layout over kept items (`patch_flex_layout`): its place in the line.
using ChangedItems = std::vector<std::uint32_t>;

// What one layout of a flex container remembers and asks of what earlier layouts left: the one thing the
// driver and the steps ask (an item's requests go through `measure_item` and `layout_item`, items.h). It
// takes the container's record for the layout, answers the items' own steps from their memos, keeps the
// line of a final layout for the next one, and gives the record back at the end.
class FlexMemory {
  public:
    // `known_width`: the container's width is known to the caller.
    [[gnu::always_inline]] FlexMemory(LayoutHost& host, NodeId node, const LayoutInput& input,
                                      const FlexContainer& container, bool known_width,
                                      std::size_t child_count)
        : host_(host),
          kept_(host.tree(), node, host.child_answers_may_be_kept(), child_count),
          final_pass_(input.run_mode == RunMode::PerformLayout && !host.measuring()),
          // A final layout of a single-line container of known width runs over the items its last final
          // layout left, where that layout stands for all but a few of them (`KeptLine`).
          line_keepable_(final_pass_ && kept_.keep() && !container.axes.multi_line && known_width),
          input_(input),
          detached_layouts_(host.tree().detached_layouts()) {}

    // css-flexbox-1 §9.1 step 1 and §4, from the entries of the children where they hold (`collect_items`).
    void collect_items(std::span<const NodeId> children, const FlexContainer& container,
                       std::vector<FlexItem>& items, std::vector<std::uint32_t>& matched,
                       std::vector<NodeId>& absolute_children, std::vector<NodeId>& hidden_children) {
        // This layout replaces the last final one.
        if (final_pass_ && kept_.record()) kept_.record()->line.valid = false;
        flexbox::collect_items(host_, kept_, children, container, items, matched, absolute_children,
                               hidden_children);
        // Whether this layout keeps its items for the next.
        if (line_keepable_ && kept_.record() && items.size() >= kKeptLineItems) {
            line_ = &kept_.record()->line;
            line_->delivered.resize(items.size());
        }
    }

    // The line the last final layout left, with its items taken into `items` (`take_kept_items`), where it
    // can stand in for collecting them; null where it cannot.
    KeptLine* take_kept_line(const FlexContainer& container, std::span<const NodeId> children,
                             std::vector<FlexItem>& items, std::vector<std::uint8_t>& fresh,
                             ChangedItems& changed_items, std::vector<NodeId>& hidden,
                             bool& absolute_changed) {
        FlexRecord* const record = kept_.record().get();
        if (!line_keepable_ || !record ||
            !take_kept_items(host_, *record, key_of(input_), container, children, items, fresh, changed_items,
                             hidden, absolute_changed)) {
            return nullptr;
        }
        // This layout replaces the last final one.
        record->line.valid = false;
        line_ = &record->line;
        return line_;
    }

    // The items' own steps (`ItemSteps`), once the container's sizes are decided.
    void start_item_steps(const FlexContainer& container, std::size_t items) {
        steps_.emplace(host_, container, kept_.record().get(), items);
    }
    void base_size(FlexItem& item) { steps_->base_size(item); }
    float automatic_minimum(const FlexItem& item) { return steps_->automatic_minimum(item); }
    void hypothetical_cross_size(FlexItem& item, bool perform) {
        steps_->hypothetical_cross_size(item, perform);
    }

    // Whether this layout keeps its line for the next one.
    bool keeps_line() const { return line_ != nullptr; }
    // Gives an item the layout of this one.
    void deliver(std::size_t item, NodeId node, const Layout& layout) {
        if (line_) line_->delivered[item] = layout;
        host_.set_unrounded_layout(node, layout);
    }
    // Keeps the line of a layout over new items for the next one (where it keeps one): its items and what
    // resolving their lengths read of them, and where each child went.
    void keep_new_line(const LineLeft& left, std::vector<FlexItem>& items, std::vector<FlexingItem>& flexing,
                       std::span<const NodeId> children, const std::vector<NodeId>& absolute_children);
    // Keeps the line of a layout over kept items for the next one.
    void keep_line(const LineLeft& left, std::vector<FlexItem>& items);

  private:
    LayoutHost& host_;
    const KeptRecord kept_;
    const bool final_pass_;
    const bool line_keepable_;
    const LayoutInput& input_;
    const std::uint64_t detached_layouts_;  // taken before any child is laid out
    std::optional<ItemSteps> steps_;
    KeptLine* line_ = nullptr;
};

}  // namespace box_layout::flexbox
