#include "box-layout/flex.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <memory>
#include <span>
#include <vector>

#include "box-layout/absolute.h"
#include "box-layout/scratch.h"

// Flex layout, following the steps of css-flexbox-1 §9
// (https://www.w3.org/TR/css-flexbox-1/#layout-algorithm). Every step works in main/cross terms; `FlexAxes`
// maps them onto the physical axes. Positions are first computed along the flow (from main-start and
// cross-start) and mirrored for the reverse directions at the end.

namespace box_layout {

namespace {

// Flex factors are kept finite so that no product or sum of them becomes infinite or NaN.
float sane_factor(float v) {
    return v >= 0 ? f32_min(v, 1.0e15f) : 0.0f;
}

struct FlexAxes {
    bool row = true;            // the main axis is horizontal
    bool main_reverse = false;  // main-start is the right or bottom edge
    bool wrap_reverse = false;  // cross-start is the bottom or right edge
    bool multi_line = false;

    // NOTE: the accessors return references, which inline where returned optional values were not.
    template <typename T>
    const T& main(const Size<T>& s) const {
        return row ? s.width : s.height;
    }
    template <typename T>
    const T& cross(const Size<T>& s) const {
        return row ? s.height : s.width;
    }
    template <typename T>
    Size<T> size(T main, T cross) const {
        return row ? Size<T>{main, cross} : Size<T>{cross, main};
    }
    // The physical start (left or top) and end sides of a rectangle in each axis.
    template <typename T>
    const T& main_start(const Rect<T>& r) const {
        return row ? r.left : r.top;
    }
    template <typename T>
    const T& main_end(const Rect<T>& r) const {
        return row ? r.right : r.bottom;
    }
    template <typename T>
    const T& cross_start(const Rect<T>& r) const {
        return row ? r.top : r.left;
    }
    template <typename T>
    const T& cross_end(const Rect<T>& r) const {
        return row ? r.bottom : r.right;
    }
    template <typename T>
    T main_sum(const Rect<T>& r) const {
        return main_start(r) + main_end(r);
    }
    template <typename T>
    T cross_sum(const Rect<T>& r) const {
        return cross_start(r) + cross_end(r);
    }
    RequestedAxis main_axis() const { return row ? RequestedAxis::Horizontal : RequestedAxis::Vertical; }
    RequestedAxis cross_axis() const { return row ? RequestedAxis::Vertical : RequestedAxis::Horizontal; }
};

struct RecordEntry;

// An optional length in four bytes, for what an item keeps (copied on every run, and kept with each item
// from one layout to the next): every length an item keeps is finite or absent, so NaN stands for absent.
class CompactLength {
  public:
    CompactLength() = default;
    CompactLength(std::nullopt_t) {}  // NOLINT: converts as std::optional does
    CompactLength(const std::optional<float>& v) : value_(v ? *v : kAbsent) {}  // NOLINT: likewise
    CompactLength(float v) : value_(v) {}                                      // NOLINT: likewise
    operator std::optional<float>() const {  // NOLINT: likewise
        return has_value() ? std::optional<float>(value_) : std::nullopt;
    }
    bool has_value() const { return value_ == value_; }
    explicit operator bool() const { return has_value(); }
    float operator*() const { return value_; }
    float value_or(float fallback) const { return has_value() ? value_ : fallback; }

  private:
    static constexpr float kAbsent = std::numeric_limits<float>::quiet_NaN();
    float value_ = kAbsent;
};
using CompactSize = Size<CompactLength>;

// `SizeStyles` as an item keeps them.
struct CompactSizeStyles {
    CompactSize size;
    CompactSize min_size;
    CompactSize max_size;
    SizeStyles expanded() const {
        return {{size.width, size.height}, {min_size.width, min_size.height}, {max_size.width, max_size.height}};
    }
};

// What an in-flow child's style gives, copied before any child is laid out and resolved against the
// container (`make_flex_item`). A record keeps it from one layout to the next (`FlexRecord`).
struct ItemStyle {
    NodeId node;
    // Copied style (the insets of an item that has them are copied apart, `ItemInset`).
    Size<bool> size_auto;  // width and height are auto
    Size<bool> min_size_auto;
    bool replaced = false;
    bool scroll_container = false;
    bool is_container = false;  // a flex or grid container with children: its width may follow its height
    BoxSizing box_sizing = BoxSizing::BorderBox;
    Dimension flex_basis;

    // Resolved against the container.
    CompactSizeStyles sizes;     // border-box
    CompactLength own_min_main;  // the main min and max sizes without aspect-ratio transfer
    CompactLength own_max_main;
    CompactLength ratio;

    Size<float> pb_sum;
    float flex_grow = 0;
    float flex_shrink = 1;
    BoxEdges edges;
    CompactLength stretch_min_cross;  // the cross min and max sizes without aspect-ratio transfer
    CompactLength stretch_max_cross;
    // What the steps that walk the whole line read, last, next to what they write (`FlexItem`).
    Rect<float> margin;      // auto margins as 0
    float margin_main = 0;   // the sum of the main-axis margins (auto as 0)
    float margin_cross = 0;  // the sum of the cross-axis margins (auto as 0)
    Rect<bool> margin_auto;
    AlignSelf align_self = AlignSelf::Stretch;  // `normal` resolved
    bool has_inset = false;                     // an inset other than auto: a relative offset

    bool any_auto_margin() const {
        return margin_auto.left || margin_auto.right || margin_auto.top || margin_auto.bottom;
    }
};

// One in-flow child: its style and the algorithm's state, what the steps that walk the whole line read and
// write first.
struct FlexItem : ItemStyle {
    FlexItem() = default;
    explicit FlexItem(const ItemStyle& style) : ItemStyle(style) {}

    // Decided once the container's sizes are known (`settle_item`).
    bool cross_auto_margin = false;  // an auto margin in the cross axis
    bool stretch = false;            // `is_stretched`

    // css-flexbox-1 §9.2 to §9.4.
    bool stretched = false;
    bool min_main_deferred = false;  // the automatic minimum, not yet measured (see below)
    float target_main_size = 0;
    float hypothetical_cross_size = 0;
    float target_cross_size = 0;
    // Flow offsets of the margin box: along the main axis from the container's content-box main-start, across
    // from the line's cross-start.
    float offset_main = 0;
    float offset_cross = 0;
    Rect<float> used_margin;
    // Read by the item's own steps and the flexing of its line, which walks `FlexingItem`s.
    float flex_base_size = 0;  // border box
    float hypothetical_main_size = 0;
    float min_main = 0;
    CompactLength max_main;
    float baseline = 0;  // from the border-box cross-start (top)
    bool basis_is_definite = false;
    CompactLength definite_cross;     // the item's own cross size, when definite (border box)
    CompactLength fit_content_cross;  // for column containers: the fit-content width
    CompactLength stretched_cross;    // `definite_stretched_cross`

    RecordEntry* entry = nullptr;  // what the container's record keeps of the child, if it keeps one
};

struct FlexLine {
    std::size_t begin = 0;
    std::size_t end = 0;
    float cross_size = 0;
    float offset_cross = 0;  // flow offset from the content-box cross-start
    float max_baseline = 0;
};

// Everything the steps share about the container.
struct FlexContainer {
    FlexAxes axes;
    ScrollableSides scrollable;  // for aligned absolutely positioned children
    BoxEdges edges;
    Rect<float> pb;
    Size<float> pb_sum;
    OptSize min_size;  // border box
    OptSize max_size;
    Size<float> gap;  // main-axis gap in width for rows; `gap_main`/`gap_cross` read it by axis
    float gap_main = 0;
    float gap_cross = 0;
    JustifyContent justify_content = JustifyContent::FlexStart;
    AlignContent align_content = AlignContent::Stretch;
    AlignItems align_items = AlignItems::Stretch;
    OptSize inner;                   // content-box size where definite
    OptSize percent_basis;           // what the items' percentages resolve against
    Size<AvailableSpace> available;  // css-flexbox-1 §9.2 step 2, inside padding and border
};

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
struct RecordEntry {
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

// What §9.7 reads and writes of an item, packed so that its rounds run over a short array.
struct FlexingItem {
    float base = 0;          // flex base size
    float hypothetical = 0;  // hypothetical main size
    float margins = 0;       // main-axis margins
    float grow = 0;
    float shrink = 0;
    float scaled_shrink = 0;  // the flex shrink factor times the inner flex base size
    float min = 0;
    float max = 0;
    float pb = 0;  // main-axis padding and border
    float target = 0;
    float violation = 0;
    bool has_max = false;
    bool frozen = false;
};

// What the last final layout of a single-line container of many items leaves of itself, so that the next
// final layout of the same request, after only a few children changed, runs over the items as that layout
// left them (`compute_flexbox_layout`). An item's own steps read only its style, the container's state and
// what the child answers, so for an unchanged item in an unchanged container they give again what they
// gave: they run for the changed items alone, and for the others only where what they read of the line
// changed. The steps that read the whole line run as ever.
struct KeptLine {
    // It describes the container's last final layout, of `request`, and `changed` lists every child whose
    // style or subtree changed since (the container's own inputs did not).
    bool valid = false;
    RequestKey request{};
    std::uint64_t detached_layouts = 0;    // `Tree::detached_layouts` then
    bool growing = false;                  // the line used the flex grow factor
    bool any_baseline_aligned = false;     // an item was (or may have been) baseline-aligned
    bool any_auto_margin = false;          // an item had (or may have had) an auto margin
    bool any_inset = false;                // an item had (or may have had) a relative offset
    const RecordEntry* entries = nullptr;  // the record's entries the items point into
    std::vector<FlexItem> items;           // as the layout left them
    std::vector<FlexingItem> flexing;      // what resolving their flexible lengths read of them
    float line_cross_size = 0;
    float line_max_baseline = 0;
    std::vector<Layout> delivered;  // each item's layout, as delivered (with its used sizes)
    // By the child's place in the child list: its item, kHiddenChild or kAbsoluteChild.
    std::vector<std::uint32_t> item_of_child;
    // The absolutely positioned children, laid out in the container's size, and their overflow.
    std::vector<NodeId> absolute_children;
    Size<float> size;
    Size<float> absolute_content;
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
    std::vector<RecordEntry> entries;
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

LayoutInput size_request(RequestedAxis axis, SizingMode mode, OptSize known, OptSize parent,
                         Size<AvailableSpace> available) {
    LayoutInput in;
    in.run_mode = RunMode::ComputeSize;
    in.sizing_mode = mode;
    in.axis = axis;
    in.known_dimensions = known;
    in.parent_size = parent;
    in.available_space = available;
    return in;
}

// The item's size along an axis from the other one through its aspect ratio, border box to border box.
float transfer_through_ratio(const FlexItem& item, float other, bool to_width) {
    const float r = *item.ratio;
    if (item.box_sizing == BoxSizing::BorderBox) return to_width ? other * r : other / r;
    if (to_width) return (other - item.pb_sum.height) * r + item.pb_sum.width;
    return (other - item.pb_sum.width) / r + item.pb_sum.height;
}

AlignSelf resolve_align_self(std::optional<AlignSelf> self, AlignItems items) {
    return self ? *self : items;
}

// Brings the entry up to the child's current answers epoch (read only when some epoch changed since it was
// last read).
inline void check_entry(RecordEntry& e, const Tree& tree) {
    const std::uint64_t clock = tree.answers_clock();
    if (e.checked == clock) [[likely]]
        return;
    e.renew(tree.answers_epoch(e.node));
    e.checked = clock;
}

// Whether an answer the child just gave (through the host) holds for the epoch `before` it was asked in: a
// hook may have changed the tree meanwhile.
bool still_holds(RecordEntry& e, const Tree& tree, std::uint64_t before) {
    if (tree.answers_clock() == e.checked) return true;
    if (!tree.contains(e.node) || tree.answers_epoch(e.node) != before) return false;
    e.checked = tree.answers_clock();
    return true;
}

// Every request for an item goes through here (the host drops a percentage basis the item cannot use, so
// that its measures share cache entries: host.cpp). A request that the container's record answered before is
// answered from it, as long as the child's answers epoch is the one it was recorded with.
// `final_request`: for a final layout, the request in the final pass's terms (`final_layout_of_item`).
LayoutOutput layout_item(LayoutHost& host, const FlexItem& item, const LayoutInput& input,
                         const FinalRequest* final_request = nullptr);

// `measure_item` of an item the container's record keeps an entry for.
// NOTE: out of line, so that a request for an item of a container without a record (one of few items) costs
// little more than the call to the host.
[[gnu::noinline]] Size<float> measure_recorded_item(LayoutHost& host, const FlexItem& item,
                                                    const LayoutInput& input) {
    RecordEntry* const e = item.entry;
    Tree& tree = host.tree();
    check_entry(*e, tree);
    const RequestKey key = key_of(input);
    const std::size_t n = e->answer_count;
    for (std::size_t k = 0, i = e->hint; k < n; ++k, i = i + 1 == n ? 0 : i + 1) {
        if (Cache::same_key(e->keys[i], key)) {
            e->hint = static_cast<std::uint8_t>(i + 1 == n ? 0 : i + 1);
            return e->sizes[i];
        }
    }
    const std::uint64_t before = e->epoch;
    const LayoutOutput out = host.layout_child(item.node, input, nullptr);
    if (!still_holds(*e, tree, before)) return out.size;
    std::size_t slot = e->answer_count;
    if (slot < RecordEntry::kAnswers) {
        ++e->answer_count;
    } else {
        slot = e->next_answer;
        e->next_answer = static_cast<std::uint8_t>((slot + 1) % RecordEntry::kAnswers);
    }
    e->keys[slot] = key;
    e->sizes[slot] = out.size;
    e->hint = static_cast<std::uint8_t>(slot + 1 == e->answer_count ? 0 : slot + 1);
    return out.size;
}

// A size-only request: only the size is read.
Size<float> measure_item(LayoutHost& host, const FlexItem& item, const LayoutInput& input) {
    if (!item.entry) return host.layout_child(item.node, input, nullptr).size;
    return measure_recorded_item(host, item, input);
}

LayoutOutput layout_item(LayoutHost& host, const FlexItem& item, const LayoutInput& input,
                         const FinalRequest* final_request) {
    if (input.run_mode == RunMode::ComputeSize)
        return LayoutOutput::from_size(measure_item(host, item, input));
    RecordEntry* const e = item.entry;
    if (!e || input.run_mode != RunMode::PerformLayout) return host.layout_child(item.node, input, nullptr);
    Tree& tree = host.tree();
    check_entry(*e, tree);
    // A final layout is answered by the last final layout of the same request only: the layouts below the
    // child are then those of that layout.
    const bool final_layout = !host.measuring();
    const RequestKey key = key_of(input);
    if (e->has_layout && Cache::same_key(e->layout_key, key) &&
        (!final_layout ||
         (e->layout_final && tree.final_layout_changes(item.node) == e->final_layout_changes))) {
        if (final_layout && final_request) {
            e->has_final_request = true;
            e->final_request = *final_request;
        }
        return e->layout;
    }
    const std::uint64_t before = e->epoch;
    const LayoutOutput out = host.layout_child(item.node, input, nullptr);
    // A final layout is kept while it is the one the child's cache holds: it is as it returns, since only a
    // host whose `layout_child` is `layout_through_cache` lets records be kept, and that answers a final
    // layout from the cache's final slot or stores it there before it returns.
    if (still_holds(*e, tree, before)) {
        e->has_layout = true;
        e->layout_final = final_layout;
        e->final_layout_changes = tree.final_layout_changes(item.node);
        e->layout_key = key;
        e->layout = out;
        e->has_final_request = final_layout && final_request;
        if (e->has_final_request) e->final_request = *final_request;
    }
    return out;
}

// An item's final layout (`layout_item` of the request `r` gives). Where the container's record holds the
// item's final layout of the same request, still the one the child's cache holds, the request is not even
// packed.
LayoutOutput final_layout_of_item(LayoutHost& host, const FlexItem& item, const FinalRequest& r) {
    RecordEntry* const e = item.entry;
    if (!e) return host.layout_child(item.node, r.input(), nullptr);
    const bool final_layout = !host.measuring();
    Tree& tree = host.tree();
    if (final_layout) {
        check_entry(*e, tree);
        if (e->has_final_request && e->final_request == r && e->layout_final &&
            tree.final_layout_changes(item.node) == e->final_layout_changes) {
            return e->layout;
        }
    }
    return layout_item(host, item, r.input(), &r);
}

// css-flexbox-1 §4: the in-flow children become flex items; their style is copied and resolved against the
// container's content box. `item` arrives default-constructed and is filled in place (it is a large record).
[[gnu::always_inline]] inline void make_flex_item(ItemStyle& item, LayoutHost& host, NodeId node,
                                                  const BoxStyle& s, const FlexContainer& c) {
    item.node = node;
    item.is_container = s.display != Display::Block && host.tree().child_count(node) > 0;
    item.has_inset = !s.inset.left.is_auto() || !s.inset.right.is_auto() || !s.inset.top.is_auto() ||
                     !s.inset.bottom.is_auto();
    item.size_auto = {s.size.width.is_auto(), s.size.height.is_auto()};
    item.min_size_auto = {s.min_size.width.is_auto(), s.min_size.height.is_auto()};
    item.box_sizing = s.box_sizing;
    item.flex_basis = s.flex_basis;
    item.flex_grow = sane_factor(s.flex_grow);
    item.flex_shrink = sane_factor(s.flex_shrink);
    item.align_self = resolve_align_self(s.align_self, c.align_items);
    item.replaced = s.replaced;
    item.scroll_container = s.is_scroll_container();
    if (is_finite_ratio(s.aspect_ratio)) item.ratio = s.aspect_ratio;

    // Percentages of margins and padding resolve against the container's inline size (CSS Box Model 3 §5).
    const std::optional<float> basis_w = c.percent_basis.width;
    item.edges = resolve_box_edges(s, basis_w, host);
    item.pb_sum = item.edges.padding_border_sum();
    const Rect<std::optional<float>> m = maybe_resolve(s.margin, basis_w, host);
    item.margin_auto = {s.margin.left.is_auto(), s.margin.right.is_auto(), s.margin.top.is_auto(),
                        s.margin.bottom.is_auto()};
    item.margin = {finite_or_zero(m.left.value_or(0)), finite_or_zero(m.right.value_or(0)),
                   finite_or_zero(m.top.value_or(0)), finite_or_zero(m.bottom.value_or(0))};
    item.margin_main = c.axes.main_sum(item.margin);
    item.margin_cross = c.axes.cross_sum(item.margin);
    // Read from a copy of its own, not from the item: each value goes to the item once, finite or absent.
    const SizeStyles sizes = resolve_size_styles(s, c.percent_basis, item.pb_sum, host);
    if (item.ratio) {
        // A stretched cross size is limited by the item's own cross min and max sizes, not by those its
        // main-axis limits give through the ratio.
        BoxStyle plain = s;
        plain.aspect_ratio.reset();
        const SizeStyles raw = resolve_size_styles(plain, c.percent_basis, item.pb_sum, host);
        item.stretch_min_cross = finite_or_none(c.axes.cross(raw.min_size));
        item.stretch_max_cross = finite_or_none(c.axes.cross(raw.max_size));
        item.own_min_main = finite_or_none(c.axes.main(raw.min_size));
        item.own_max_main = finite_or_none(c.axes.main(raw.max_size));
    } else {
        item.stretch_min_cross = finite_or_none(c.axes.cross(sizes.min_size));
        item.stretch_max_cross = finite_or_none(c.axes.cross(sizes.max_size));
        item.own_min_main = finite_or_none(c.axes.main(sizes.min_size));
        item.own_max_main = finite_or_none(c.axes.main(sizes.max_size));
    }
    item.sizes.size = {finite_or_none(sizes.size.width), finite_or_none(sizes.size.height)};
    item.sizes.min_size = {finite_or_none(sizes.min_size.width), finite_or_none(sizes.min_size.height)};
    item.sizes.max_size = {finite_or_none(sizes.max_size.width), finite_or_none(sizes.max_size.height)};
}

const FlexAxes& axes_of(const FlexContainer& c) {
    return c.axes;
}

// Of an `OptSize` or a `CompactSize`.
template <typename Length>
std::optional<float> main_of(const FlexContainer& c, const Size<Length>& s) {
    return axes_of(c).main(s);
}
template <typename Length>
std::optional<float> cross_of(const FlexContainer& c, const Size<Length>& s) {
    return axes_of(c).cross(s);
}

float clamp_main(const FlexItem& item, const FlexContainer& c, float v) {
    return f32_max(clamp_min_max(v, item.min_main, item.max_main), c.axes.main(item.pb_sum));
}

float clamp_stretched_cross(const FlexItem& item, const FlexContainer& c, float v) {
    return f32_max(clamp_min_max(v, item.stretch_min_cross, item.stretch_max_cross),
                   c.axes.cross(item.pb_sum));
}

inline float clamp_cross(const FlexItem& item, const FlexContainer& c, float v) {
    return f32_max(clamp_min_max(v, cross_of(c, item.sizes.min_size), cross_of(c, item.sizes.max_size)),
                   c.axes.cross(item.pb_sum));
}

bool cross_margins_auto(const FlexItem& item, const FlexAxes&) {
    return item.cross_auto_margin;
}

// Whether the item is stretched: align-self stretch, an auto cross size and no auto cross-axis margin
// (css-flexbox-1 §9.4 step 11).
bool is_stretched(const FlexItem& item, const FlexAxes&) {
    return item.stretch;
}

// css-flexbox-1 §9.8 rule 3: a stretched item of a single-line container with a definite cross size has a
// definite cross size, the container's inner cross size less its margins (clamped).
std::optional<float> definite_stretched_cross(const FlexItem& item, const FlexContainer&) {
    return item.stretched_cross;
}

// Decides what the item's style and the container's sizes (which no later step changes) give for the steps
// that ask it again and again.
void settle_item(FlexItem& item, const FlexContainer& c) {
    const FlexAxes& a = c.axes;
    item.cross_auto_margin = a.cross_start(item.margin_auto) || a.cross_end(item.margin_auto);
    item.stretch =
        item.align_self == AlignSelf::Stretch && a.cross(item.size_auto) && !item.cross_auto_margin;
    // A cross size the caller marks as not definite (see LayoutInput) still sizes the line, but does not
    // make the stretched size definite.
    // NOTE: only a column container's inner width is decided later, and then its percentage basis has none.
    item.stretched_cross = std::nullopt;
    if (a.multi_line || !cross_of(c, c.percent_basis) || !item.stretch) return;
    item.stretched_cross = clamp_stretched_cross(item, c, *cross_of(c, c.inner) - item.margin_cross);
}

// The cross size used while the item's main size is found: its own definite cross size, the stretched one,
// or, for a column container whose items would otherwise fill the line, the fit-content width.
inline std::optional<float> cross_size_for_main_sizing(const FlexItem& item, const FlexContainer& c) {
    if (item.definite_cross) return item.definite_cross;
    if (auto s = definite_stretched_cross(item, c)) return s;
    if (!c.axes.row) return item.fit_content_cross;
    return std::nullopt;
}

// CSS Sizing 3 §5.2 and css-flexbox-1 §9.2 step 3E: for a column container the item's width is auto and not
// definite, so fit-content: min(max-content, max(min-content, available)).
float fit_content_width(LayoutHost& host, const FlexItem& item, const FlexContainer& c,
                        std::optional<float> height, bool height_indefinite = false,
                        SizingMode mode = SizingMode::InherentSize,
                        std::optional<float> available_width = std::nullopt) {
    const OptSize basis = c.percent_basis;
    auto request = [&](AvailableSpace width) {
        LayoutInput input =
            size_request(RequestedAxis::Horizontal, mode, {std::nullopt, height}, basis,
                         {width, height ? AvailableSpace::definite(*height) : AvailableSpace::max_content()});
        input.known_indefinite.height = height && height_indefinite;
        return measure_item(host, item, input).width;
    };
    const float margins = item.margin_cross;
    const AvailableSpace avail =
        available_width ? AvailableSpace::definite(*available_width) : c.available.width;
    float w;
    if (avail.kind == AvailableSpace::Kind::MinContent) {
        w = request(AvailableSpace::min_content());
    } else if (avail.kind == AvailableSpace::Kind::MaxContent) {
        w = request(AvailableSpace::max_content());
    } else {
        const float min_content = request(AvailableSpace::min_content());
        const float max_content = request(AvailableSpace::max_content());
        w = f32_min(f32_max(min_content, avail.value - margins), max_content);
    }
    return clamp_cross(item, c, finite_or_zero(w));
}

inline void determine_fit_content_cross_size(LayoutHost& host, FlexItem& item, const FlexContainer& c) {
    if (c.axes.row || item.definite_cross || definite_stretched_cross(item, c)) return;
    // NOTE: a flex basis other than auto stands in for the preferred height, so a width that would follow
    // that height (through the aspect ratio, or through content that resolves a percentage against it) is
    // measured without it.
    const bool follows_height = (item.ratio && !item.replaced) || host.tree().child_count(item.node) > 0;
    const SizingMode mode = !item.flex_basis.is_auto() && follows_height && main_of(c, item.sizes.size)
                                ? SizingMode::ContentSize
                                : SizingMode::InherentSize;
    item.fit_content_cross = fit_content_width(host, item, c, std::nullopt, false, mode);
}

// Measures the item's content-based main size (its own size styles ignored) under `main_space`.
// A replaced item's border-box main size from its natural size, with a clamped cross size carried over
// through its natural aspect ratio (CSS 2.1 §10.4).
float replaced_main_size(const FlexItem& item, const FlexContainer& c, Size<float> natural) {
    const FlexAxes& a = c.axes;
    const Size<float> content{natural.width - item.pb_sum.width, natural.height - item.pb_sum.height};
    const float cross = a.cross(natural);
    const float clamped = clamp_cross(item, c, cross);
    if (same_bits(clamped, cross) || !(a.cross(content) > 0)) return a.main(natural);
    const float ratio = a.main(content) / a.cross(content);
    return (clamped - a.cross(item.pb_sum)) * ratio + a.main(item.pb_sum);
}

// Measures the item's content-based main size (its own size styles ignored) under `main_space`.
// The available cross space of a request for a content-based main size: the known cross size, else none.
// NOTE: a box's min-content and max-content sizes do not depend on the space in the other axis, so these
// requests name it the same way whatever the container's own constraints, and answer one another from the
// cache.
AvailableSpace intrinsic_cross_space(std::optional<float> cross) {
    return cross ? AvailableSpace::definite(*cross) : AvailableSpace::max_content();
}

// The percentage basis of intrinsic size requests: none in the main axis.
OptSize intrinsic_basis(const FlexContainer& c) {
    OptSize basis = c.percent_basis;
    if (c.axes.row)
        basis.width = std::nullopt;
    else
        basis.height = std::nullopt;
    return basis;
}

// The cross size an item's content-based main sizes are measured with.
std::optional<float> cross_size_for_content_sizing(const FlexItem& item, const FlexContainer& c) {
    // A replaced item's content size is its natural size, whatever width its own height gives it.
    if (!c.axes.row && item.replaced) {
        return item.definite_cross ? std::optional<float>(item.definite_cross) : definite_stretched_cross(item, c);
    }
    return cross_size_for_main_sizing(item, c);
}

float measure_content_main_size(LayoutHost& host, const FlexItem& item, const FlexContainer& c,
                                AvailableSpace main_space, bool own_cross_only = false,
                                std::optional<float> own_cross_fallback = std::nullopt) {
    const FlexAxes& a = c.axes;
    std::optional<float> cross = cross_size_for_content_sizing(item, c);
    if (own_cross_only) {
        cross = item.definite_cross ? std::optional<float>(item.definite_cross) : definite_stretched_cross(item, c);
        if (!cross) cross = own_cross_fallback;
    }
    const OptSize known = a.size<std::optional<float>>(std::nullopt, cross);
    const Size<AvailableSpace> available = a.size(main_space, intrinsic_cross_space(cross));
    const bool replaced = item.replaced && !cross;
    // NOTE: an item without main size styles measures the same either way; as an inherent-size request it
    // is the one its intrinsic contributions make, and the cache answers both.
    const bool no_main_styles = !main_of(c, item.sizes.size) && !main_of(c, item.sizes.min_size) &&
                                !main_of(c, item.sizes.max_size) && !item.replaced && !item.ratio;
    const Size<float> out =
        measure_item(host, item,
                     size_request(replaced ? RequestedAxis::Both : a.main_axis(),
                                  no_main_styles ? SizingMode::InherentSize : SizingMode::ContentSize, known,
                                  no_main_styles ? intrinsic_basis(c) : c.percent_basis, available));
    if (replaced) return finite_or_zero(replaced_main_size(item, c, out));
    float size = finite_or_zero(a.main(out));
    // NOTE: a box with an aspect ratio is at least as large as its cross size (or, without one, its min cross
    // size or its padding and border across) makes it through the ratio.
    if (item.ratio && !item.replaced) {
        const float least_cross =
            cross ? *cross : f32_max(a.cross(item.pb_sum), item.stretch_min_cross.value_or(0));
        size = f32_max(size, transfer_through_ratio(item, least_cross, a.row));
    }
    return size;
}

// css-flexbox-1 §4.5: the content-based minimum size of an item whose min main size is auto.
float determine_automatic_minimum_size(LayoutHost& host, const FlexItem& item, const FlexContainer& c) {
    const FlexAxes& a = c.axes;
    // For scroll containers the automatic minimum size is zero, as usual.
    if (item.scroll_container) return 0;
    // content size suggestion: the min-content size in the main axis, clamped, with a preferred aspect ratio,
    // by the definite min and max cross sizes converted through the ratio.
    // NOTE: the min-content block size of a box is its content height at its width; for column containers
    // the max-content request is asked, which the flex base size often asked already.
    const AvailableSpace constraint = a.row ? AvailableSpace::min_content() : AvailableSpace::max_content();
    // AD-HOC: in a column container, an item with an aspect ratio and a preferred height but no definite
    // width measures its content without the width that height gives it through the ratio, as browsers do
    // (else the specified size would come back as the content size).
    const bool own_cross_only = !a.row && item.ratio && !item.replaced && main_of(c, item.sizes.size);
    // AD-HOC: likewise a flex or grid container item, whose content may be stretched to its height, measures
    // its content at the fit-content width it has without its preferred height, as browsers do.
    const bool container_without_height = !a.row && item.is_container && !item.ratio &&
                                          main_of(c, item.sizes.size) && !item.definite_cross &&
                                          !definite_stretched_cross(item, c);
    float content;
    if (container_without_height) {
        const float width = fit_content_width(host, item, c, std::nullopt, false, SizingMode::ContentSize);
        content = measure_content_main_size(host, item, c, constraint, true, width);
    } else {
        content = measure_content_main_size(host, item, c, constraint, own_cross_only);
    }
    // NOTE: the min-content size of a box with a preferred aspect ratio and a definite cross size is the size
    // the ratio gives, or its content when that is larger.
    if (item.ratio && !item.replaced) {
        if (const std::optional<float> cross = cross_size_for_main_sizing(item, c);
            cross && (item.definite_cross || definite_stretched_cross(item, c))) {
            content = f32_max(content, transfer_through_ratio(item, *cross, a.row));
        }
    }
    if (item.ratio) {
        const std::optional<float> min_cross = cross_of(c, item.sizes.min_size);
        const std::optional<float> max_cross = cross_of(c, item.sizes.max_size);
        // The limits are border-box sizes, never below the padding and border.
        const float pb_cross = a.cross(item.pb_sum);
        if (max_cross) {
            content = f32_min(content, transfer_through_ratio(item, f32_max(*max_cross, pb_cross), a.row));
        }
        if (min_cross) {
            content = f32_max(content, transfer_through_ratio(item, f32_max(*min_cross, pb_cross), a.row));
        }
    }
    // specified size suggestion: the preferred main size, when definite.
    const std::optional<float> specified = main_of(c, item.sizes.size);
    // transferred size suggestion: for replaced items, a definite preferred cross size (clamped by the min
    // and max cross sizes) converted through the aspect ratio.
    std::optional<float> transferred;
    if (item.replaced && item.ratio && cross_of(c, item.sizes.size)) {
        const float cross = clamp_min_max(*cross_of(c, item.sizes.size), cross_of(c, item.sizes.min_size),
                                          cross_of(c, item.sizes.max_size));
        transferred = transfer_through_ratio(item, cross, a.row);
    }
    float result = content;
    if (specified)
        result = f32_min(*specified, content);
    else if (transferred)
        result = f32_min(*transferred, content);
    // In all cases, the size is clamped by the maximum main size if it's definite.
    if (auto max = main_of(c, item.sizes.max_size)) result = f32_min(result, *max);
    return result;
}

void determine_flex_base_size_and_hypothetical_main_size(LayoutHost& host, FlexItem& item,
                                                         const FlexContainer& c);
void determine_hypothetical_cross_size(LayoutHost& host, FlexItem& item, const FlexContainer& c,
                                       bool perform);

ContainerDigest digest_of(const FlexContainer& c) {
    const FlexAxes& a = c.axes;
    const std::uint32_t flags =
        static_cast<std::uint32_t>(a.row) | static_cast<std::uint32_t>(a.main_reverse) << 1 |
        static_cast<std::uint32_t>(a.wrap_reverse) << 2 | static_cast<std::uint32_t>(a.multi_line) << 3 |
        static_cast<std::uint32_t>(c.available.width.kind) << 4 |
        static_cast<std::uint32_t>(c.available.height.kind) << 6 |
        static_cast<std::uint32_t>(c.inner.width.has_value()) << 8 |
        static_cast<std::uint32_t>(c.inner.height.has_value()) << 9 |
        static_cast<std::uint32_t>(c.percent_basis.width.has_value()) << 10 |
        static_cast<std::uint32_t>(c.percent_basis.height.has_value()) << 11;
    return {{flags, Cache::word_of(c.available.width), Cache::word_of(c.available.height),
             Cache::word_of(c.inner.width), Cache::word_of(c.inner.height),
             Cache::word_of(c.percent_basis.width), Cache::word_of(c.percent_basis.height)}};
}

// An item's own steps, each of which reads only the item (its style, and the state the earlier steps gave
// it), the container state in `ContainerDigest` and the child's answers. So where the container's record
// holds what a step gave for the same item state and container state, while the child's answers epoch is
// unchanged, the step gives that again without running.
class ItemSteps {
  public:
    ItemSteps(LayoutHost& host, const FlexContainer& c, FlexRecord* record, std::size_t items)
        : host_(host), c_(c) {
        if (!record || items < kRecordedSteps) return;
        const ContainerDigest digest = digest_of(c);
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
        if (item.definite_cross &&
            !(item.align_self == AlignSelf::Baseline && !cross_margins_auto(item, c_.axes))) {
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
        const RecordEntry* const e = item.entry;
        if (!e || generation_ == 0) return nullptr;
        return &record_->steps[static_cast<std::size_t>(e - record_->entries.data())][state_];
    }
    // The item's memo (`memo_of`), if what it holds may stand in for a step now.
    const StepMemo* usable(const FlexItem& item, const StepMemo* m) {
        if (!m) return nullptr;
        RecordEntry& e = *item.entry;
        check_entry(e, host_.tree());
        if (!e.has_style || m->generation != generation_ || m->version != e.version) return nullptr;
        return m;
    }
    // The item's memo (`memo_of`), if what a step just gave may be kept: the child did not change while it
    // ran.
    StepMemo* keep(const FlexItem& item, StepMemo* m, std::uint64_t before) {
        if (!m) return nullptr;
        RecordEntry& e = *item.entry;
        if (!still_holds(e, host_.tree(), before) || e.epoch != before || !e.has_style) return nullptr;
        if (m->generation != generation_ || m->version != e.version) {
            *m = StepMemo{};
            m->generation = generation_;
            m->version = e.version;
        }
        return m;
    }

    LayoutHost& host_;
    const FlexContainer& c_;
    FlexRecord* record_ = nullptr;
    std::size_t state_ = 0;
    std::uint32_t generation_ = 0;  // 0: no memos are kept
};

// css-flexbox-1 §9.2 step 3: determine the flex base size and hypothetical main size of each item.
void determine_flex_base_size_and_hypothetical_main_size(LayoutHost& host, FlexItem& item,
                                                         const FlexContainer& c) {
    const FlexAxes& a = c.axes;
    const float pb_main = a.main(item.pb_sum);

    // The used flex basis: flex-basis, or the main size property when flex-basis is auto.
    std::optional<float> basis;
    if (!item.flex_basis.is_auto()) {
        basis = finite_or_none(maybe_resolve(item.flex_basis, main_of(c, c.percent_basis), host));
        if (basis) {
            basis = f32_max(*basis, 0);
            if (item.box_sizing == BoxSizing::ContentBox) basis = *basis + pb_main;
        }
    } else {
        basis = main_of(c, item.sizes.size);
    }

    if (basis) {
        // A. If the item has a definite used flex basis, that's the flex base size.
        item.basis_is_definite = true;
        item.flex_base_size = *basis;
    } else if (item.ratio && cross_size_for_main_sizing(item, c) &&
               (item.definite_cross || definite_stretched_cross(item, c))) {
        // B. A preferred aspect ratio, a used flex basis of content and a definite cross size: the flex base
        // size is calculated from the used cross size and the aspect ratio.
        item.flex_base_size = transfer_through_ratio(item, *cross_size_for_main_sizing(item, c), a.row);
    } else {
        // C. Under a min-content or max-content constraint, size the item under that constraint.
        // E. Otherwise size the item into the available space, treating content as max-content, with
        // fit-content as its cross size when one is needed and not definite.
        const AvailableSpace main_space = a.main(c.available).kind == AvailableSpace::Kind::MinContent
                                              ? AvailableSpace::min_content()
                                              : AvailableSpace::max_content();
        item.flex_base_size = measure_content_main_size(host, item, c, main_space);
    }
    // AD-HOC: the text says the content box is not floored at zero here (a zero border-box basis with padding
    // gives a negative inner flex base size); browsers floor it, and the free space follows them.
    item.flex_base_size = f32_max(finite_or_zero(item.flex_base_size), pb_main);

    // The min and max main sizes, with the automatic minimum size for an auto min main size.
    const bool min_is_auto = a.main(item.min_size_auto);
    // NOTE: limits that an aspect ratio carries over from the cross axis do not bound the flexed size, as in
    // browsers.
    item.max_main = item.own_max_main;
    if (min_is_auto) {
        // NOTE: with an auto flex basis the flex base size is the max-content size or the specified size,
        // neither below the content-based minimum, so the hypothetical main size does not depend on it and
        // only a shrinking line needs it: it is measured then (`determine_deferred_minimums`).
        const bool deferrable =
            item.flex_basis.is_auto() && !item.replaced && !item.ratio && !item.scroll_container;
        if (deferrable) {
            item.min_main = 0;
            item.min_main_deferred = true;
        } else {
            item.min_main = determine_automatic_minimum_size(host, item, c);
        }
    } else {
        item.min_main = item.own_min_main.value_or(0);
    }

    // The hypothetical main size is the flex base size clamped according to the used min and max main sizes
    // (and flooring the content box size at zero).
    item.hypothetical_main_size = clamp_main(item, c, item.flex_base_size);
}

float outer_hypothetical_main(const FlexItem& item) {
    return item.hypothetical_main_size + item.margin_main;
}

// The main size an item's own request gives it whatever the space (its preferred main size, a length,
// clamped by its min and max main sizes and floored at its padding and border), where its styles decide it
// alone: without an aspect ratio, natural size or percentage, the box resolves them as the item did.
std::optional<float> styled_main_size(const Tree& tree, const FlexItem& item, const FlexContainer& c) {
    const std::optional<float> size = main_of(c, item.sizes.size);
    if (!size || item.replaced || tree.uses_percentage_basis(item.node)) return std::nullopt;
    const BoxStyle& s = tree.style(item.node);
    if (s.aspect_ratio) return std::nullopt;
    const FlexAxes& a = c.axes;
    // Each limit the style gives must have come through as a number (a non-finite one the item drops).
    if (!a.main(s.min_size).is_auto() && !main_of(c, item.sizes.min_size)) return std::nullopt;
    if (!a.main(s.max_size).is_auto() && !main_of(c, item.sizes.max_size)) return std::nullopt;
    return clamp_min_max(*size, main_of(c, item.sizes.min_size), main_of(c, item.sizes.max_size));
}

// css-flexbox-1 §9.9.3: the main-size min-content or max-content contribution of an item.
float determine_main_size_contribution(LayoutHost& host, const FlexItem& item, const FlexContainer& c,
                                       AvailableSpace constraint, bool clamp_by_flex_base_size) {
    const FlexAxes& a = c.axes;
    // The larger of the outer min-content or max-content size and the outer preferred size: the item's own
    // request, which honours its size property, clamped by its min and max sizes.
    const std::optional<float> styled = styled_main_size(host.tree(), item, c);
    const OptSize basis = intrinsic_basis(c);
    const std::optional<float> cross = cross_size_for_content_sizing(item, c);
    const OptSize known = a.size<std::optional<float>>(std::nullopt, cross);
    auto measure = [&](AvailableSpace space) {
        if (styled) return f32_max(*styled, a.main(item.pb_sum));
        const Size<float> out =
            measure_item(host, item,
                         size_request(a.main_axis(), SizingMode::InherentSize, known, basis,
                                      a.size(space, intrinsic_cross_space(cross))));
        return f32_max(finite_or_zero(a.main(out)), a.main(item.pb_sum));
    };
    float size = measure(constraint);
    // Clamped by the flex base size as a maximum if the item is not growable, as a minimum if it is not
    // shrinkable.
    // AD-HOC: browsers clamp only by a definite flex basis (or preferred size), not by a content-based one.
    const bool growable = item.flex_grow > 0, shrinkable = item.flex_shrink > 0;
    if ((!growable || !shrinkable) && clamp_by_flex_base_size) {
        std::optional<float> base;
        if (!item.flex_basis.is_auto()) {
            base = finite_or_none(maybe_resolve(item.flex_basis, std::nullopt, host));
            if (base) {
                base = f32_max(*base, 0);
                if (item.box_sizing == BoxSizing::ContentBox) base = *base + a.main(item.pb_sum);
            }
        } else {
            base = main_of(c, item.sizes.size);
        }
        if (base) {
            const float b = f32_max(*base, a.main(item.pb_sum));
            if (!growable) size = f32_min(size, b);
            if (!shrinkable) size = f32_max(size, b);
            // Then further clamped by the min and max main sizes; an auto minimum is the content-based one.
            // NOTE: as for the flexed size, limits an aspect ratio carries over from the cross axis do not
            // count.
            std::optional<float> min = item.own_min_main;
            if (a.main(item.min_size_auto) && !item.scroll_container &&
                size < measure(AvailableSpace::min_content())) {
                min = determine_automatic_minimum_size(host, item, c);
            }
            size = clamp_min_max(size, min, item.own_max_main);
            size = f32_max(size, a.main(item.pb_sum));
        }
    }
    return size + item.margin_main;
}

// css-flexbox-1 §9.9.1: the container's min-content or max-content main size (of a row container: a column
// container's intrinsic main size is its laid-out content size).
float determine_intrinsic_main_size(LayoutHost& host, const std::vector<FlexItem>& items,
                                    const FlexContainer& c, AvailableSpace constraint) {
    // AD-HOC: browsers do not run the flex-fraction algorithm. A single-line container sums its items'
    // contributions. A multi-line one takes its largest min-content contribution (not clamped by the flex
    // base size) under a min-content constraint, and under a max-content constraint the larger of that and
    // the sum of the clamped max-content contributions.
    float sum = 0, largest = 0;
    for (const FlexItem& item : items) {
        if (!c.axes.multi_line || constraint.kind == AvailableSpace::Kind::MaxContent) {
            sum += determine_main_size_contribution(host, item, c, constraint, true);
        }
        if (c.axes.multi_line) {
            largest = f32_max(largest, determine_main_size_contribution(
                                           host, item, c, AvailableSpace::min_content(), false));
        }
    }
    if (!items.empty()) sum += c.gap_main * static_cast<float>(items.size() - 1);
    if (!c.axes.multi_line) return sum;
    if (constraint.kind == AvailableSpace::Kind::MinContent) return largest;
    return f32_max(sum, largest);
}

// Forward declarations of the steps the intrinsic sizes reuse.
void determine_flex_base_size_and_hypothetical_main_size(LayoutHost& host, FlexItem& item,
                                                         const FlexContainer& c);
void break_flex_items_into_flex_lines(const std::vector<FlexItem>& items, const FlexContainer& c,
                                      float line_limit, std::vector<FlexLine>& lines);

// css-flexbox-1 §9.3 step 5: collect flex items into flex lines (into `lines`, emptied first).
[[gnu::always_inline]] inline void collect_flex_items_into_flex_lines(const std::vector<FlexItem>& items,
                                                                      const FlexContainer& c,
                                                                      std::optional<float> line_limit,
                                                                      std::vector<FlexLine>& lines) {
    lines.clear();
    if (items.empty()) return;
    // If the flex container is single-line, collect all the flex items into a single flex line.
    if (!c.axes.multi_line || !line_limit) {
        lines.push_back(FlexLine{0, items.size()});
        return;
    }
    break_flex_items_into_flex_lines(items, c, *line_limit, lines);
}

// css-flexbox-1 §9.9.2: the min-content or max-content cross size of a column container (its width). A
// single-line container takes the largest contribution of its items; a multi-line one the sum of its lines'
// largest contributions, the lines broken with the items sized at their contributions.
float determine_intrinsic_cross_size_of_column(LayoutHost& host, std::vector<FlexItem>& items,
                                               FlexContainer& c, AvailableSpace constraint,
                                               std::optional<float> line_limit, std::vector<float>& outer) {
    outer.assign(items.size(), 0.0f);
    for (std::size_t i = 0; i < items.size(); ++i) {
        FlexItem& item = items[i];
        float w;
        if (item.definite_cross) {
            w = *item.definite_cross;
        } else {
            const Size<float> out =
                measure_item(host, item,
                             size_request(RequestedAxis::Horizontal, SizingMode::InherentSize, {},
                                          c.percent_basis, {constraint, AvailableSpace::max_content()}));
            w = clamp_cross(item, c, finite_or_zero(out.width));
        }
        outer[i] = w + item.margin_cross;
        item.fit_content_cross = w;
    }
    // The width of a line as css-flexbox-1 §9.4 step 8 finds it: baseline-aligned items (whose baselines are
    // synthesized from their left border edges in a column) need the largest extent before that edge plus
    // the largest after it.
    // AD-HOC: browsers do so only for the lines of a multi-line container's max-content width.
    auto line_width = [&](std::size_t begin, std::size_t end, bool with_baselines) {
        const float none = -std::numeric_limits<float>::infinity();
        float largest = 0, before = none, after = none;
        for (std::size_t i = begin; i < end; ++i) {
            const FlexItem& item = items[i];
            if (with_baselines && item.align_self == AlignSelf::Baseline &&
                !cross_margins_auto(item, c.axes)) {
                before = f32_max(before, item.margin.left);
                after = f32_max(after, outer[i] - item.margin.left);
            } else {
                largest = f32_max(largest, outer[i]);
            }
        }
        return before == none ? largest : f32_max(largest, before + after);
    };
    // AD-HOC: browsers give a multi-line column container's min-content width as its largest item's, and
    // break lines for its max-content width only.
    if (!c.axes.multi_line || !line_limit || items.empty() ||
        constraint.kind == AvailableSpace::Kind::MinContent) {
        return line_width(0, items.size(),
                          c.axes.multi_line && constraint.kind != AvailableSpace::Kind::MinContent);
    }
    // AD-HOC: browsers break the lines of a multi-line column container for its intrinsic width, as the
    // items would be broken with their contributions as widths, and sum the lines. The widths count as
    // definite there, so that an item with an aspect ratio takes its content-based minimum height from its
    // contribution (at layout, where the width of an item in a multi-line container is not definite, it
    // does not).
    const AvailableSpace saved = c.available.width;
    c.available.width = constraint;
    for (FlexItem& item : items) {
        const std::optional<float> own_cross = item.definite_cross;
        item.definite_cross = item.fit_content_cross;
        determine_flex_base_size_and_hypothetical_main_size(host, item, c);
        item.definite_cross = own_cross;
    }
    c.available.width = saved;
    std::vector<FlexLine> lines;
    collect_flex_items_into_flex_lines(items, c, line_limit, lines);
    float sum = c.gap_cross * static_cast<float>(lines.size() - 1);
    for (const FlexLine& line : lines) sum += line_width(line.begin, line.end, true);
    return sum;
}

// css-flexbox-1 §9.3 step 5, for a multi-line container with a line limit (`lines` empty).
void break_flex_items_into_flex_lines(const std::vector<FlexItem>& items, const FlexContainer& c,
                                      float line_limit, std::vector<FlexLine>& lines) {
    // Starting from the first uncollected item, collect consecutive items one by one until the
    // first time that the next collected item would not fit into the flex container's inner main size. If the
    // very first uncollected item wouldn't fit, collect just it into the line.
    std::size_t begin = 0;
    while (begin < items.size()) {
        float used = outer_hypothetical_main(items[begin]);
        std::size_t end = begin + 1;
        while (end < items.size()) {
            const float next = used + c.gap_main + outer_hypothetical_main(items[end]);
            // NOTE: a tolerance of a few ULPs keeps a line that fits exactly from breaking on rounding.
            if (next > line_limit + std::fabs(line_limit) * 1e-6f) break;
            used = next;
            ++end;
        }
        lines.push_back(FlexLine{begin, end});
        begin = end;
    }
}

// The main-axis gaps between a line's `count` items.
float main_gaps(const FlexContainer& c, std::size_t count) {
    return count > 1 ? c.gap_main * static_cast<float>(count - 1) : 0.0f;
}

// css-flexbox-1 §9.7 step 1: whether the line uses the flex grow factor (the sum of the outer hypothetical
// main sizes is less than the inner main size), over the items' `FlexingItem`s.
bool line_is_growing(std::span<const FlexingItem> flexing, const FlexContainer& c, float inner_main) {
    const std::size_t count = flexing.size();
    float sum = main_gaps(c, count);
    for (const FlexingItem& f : flexing) sum += f.hypothetical + f.margins;
    return sum < inner_main;
}

// Whether a line that does not grow holds its items exactly at their flex base sizes, each of them its
// hypothetical main size. §9.7 then leaves every item at its flex base size (no free space to distribute,
// no size clamped), whatever its min main size as long as that is not above the flex base size, as the
// automatic minimum left out of §9.2 step 3 never is: the items' deferred minimums are not needed. The free
// space is summed as `resolve_flexible_lengths` sums it, to the bit.
bool fits_at_base_sizes(std::span<const FlexingItem> flexing, const FlexContainer& c, float inner_main) {
    const std::size_t count = flexing.size();
    float used = main_gaps(c, count);
    for (const FlexingItem& f : flexing) {
        if (!same_bits(f.base, f.hypothetical)) return false;
        used += f.base + f.margins;
    }
    return inner_main - used == 0;
}

// The automatic minimum size left out of §9.2 step 3, for an item of a shrinking line that can shrink.
void determine_deferred_minimum(ItemSteps& steps, FlexItem& item) {
    if (!item.min_main_deferred || item.flex_shrink == 0) return;
    item.min_main = steps.automatic_minimum(item);
    item.min_main_deferred = false;
}

// What §9.7 reads of an item, into its `FlexingItem`.
void fill_flexing_item(FlexingItem& f, const FlexItem& item, const FlexAxes& a) {
    f.base = item.flex_base_size;
    f.hypothetical = item.hypothetical_main_size;
    f.margins = item.margin_main;
    f.grow = item.flex_grow;
    f.shrink = item.flex_shrink;
    f.pb = a.main(item.pb_sum);
    f.scaled_shrink = item.flex_shrink * (item.flex_base_size - f.pb);
    f.min = item.min_main;
    f.has_max = item.max_main.has_value();
    f.max = item.max_main.value_or(0);
}

// The smallest size the loop of §9.7 clamps an item to: what `clamp_main` gives a target below its min
// main size and padding and border (the min main size wins over the max).
float smallest_main(const FlexingItem& f) {
    return f32_max(f.min, f.pb);
}

// Only a line of this many items or more looks for its smallest sizes first (`shrink_to_smallest_sizes`):
// it saves more of the loop than the walk costs where they do not decide it.
constexpr std::size_t kSmallestSizesItems = 16;

// Where a shrinking line cannot hold its items even at their smallest sizes, §9.7 ends with each flexible
// item at its smallest size (`smallest_main`) and each inflexible one at its hypothetical main size, and
// this sets them so in one walk. In every round of the loop, the unfrozen items' targets fall short of
// their smallest sizes by the line's whole shortfall (each item frozen so far is at its smallest or
// hypothetical size), so the clamped targets exceed the targets by at least as much, whatever max sizes
// clamp: the total violation is positive, and the round freezes the items clamped up to their smallest
// sizes (none other is clamped up). That holds where each flexible item's shrink factor is at least 1 (so
// the free space is never scaled down), its scaled shrink factor is positive (so it takes its share), and
// the shortfall is far beyond the rounding of the sums and the violations the loop counts as none (a
// millionth of the sizes, per item). The sums here need not add as the loop's do.
// `gaps`: `main_gaps` of the line.
bool shrink_to_smallest_sizes(std::span<FlexingItem> flexing, float gaps, float inner_main) {
    const std::size_t count = flexing.size();
    float smallest = gaps;
    float magnitude = gaps + std::fabs(inner_main);
    // Any number that is not finite makes this sum so (as may a sum too large, which only gives up here).
    float limits = 0;
    for (FlexingItem& f : flexing) {
        const bool frozen = f.shrink == 0 || f.base < f.hypothetical;
        if (!frozen && !(f.shrink >= 1 && f.scaled_shrink > 0)) return false;
        // Left as the loop would leave it, or set again by the loop where this gives up.
        f.target = frozen ? f.hypothetical : smallest_main(f);
        smallest += f.target + f.margins;
        magnitude += std::fabs(f.base) + std::fabs(f.hypothetical) + std::fabs(f.margins);
        limits += f.min + f.pb + f.shrink + f.scaled_shrink + (f.has_max ? f.max : 0.0f);
    }
    if (!std::isfinite(smallest) || !std::isfinite(magnitude) || !std::isfinite(limits)) return false;
    return smallest - inner_main > magnitude * static_cast<float>(count + 2) * 1e-5f;
}

// css-flexbox-1 §9.7: resolve the flexible lengths of the items within a flex line, each filled into
// `flexing` (`fill_flexing_item`), which leaves each item's used main size in its `target`. `growing`: the
// line uses the flex grow factor (`line_is_growing` of `flexing`).
// NOTE: the steps that each walk the items are merged where one only reads what the other wrote of the
// same item (the sums still add the items in their order), so that a round walks them twice.
void resolve_flexible_lengths(std::span<FlexingItem> flexing, const FlexContainer& c, float inner_main,
                              bool growing) {
    const std::size_t count = flexing.size();
    const float gaps = main_gaps(c, count);
    if (!growing && count >= kSmallestSizesItems && shrink_to_smallest_sizes(flexing, gaps, inner_main))
        return;
    // `clamp_main`.
    auto clamp = [](const FlexingItem& f, float v) {
        if (f.has_max) v = f32_min(v, f.max);
        v = f32_max(v, f.min);
        return f32_max(v, f.pb);
    };

    // 1. Determine the used flex factor (`growing`). Sum the outer hypothetical main sizes of all items on
    // the line. If the sum is less than the flex container's inner main size, use the flex grow factor for
    // the rest of this algorithm; otherwise, use the flex shrink factor.
    auto factor = [growing](const FlexingItem& f) { return growing ? f.grow : f.shrink; };

    // 2. Each item has a target main size, initially set to its flex base size, and is unfrozen.
    // 3. Size inflexible items: freeze, setting its target main size to its hypothetical main size, any item
    // that has a flex factor of zero; if growing, any item whose flex base size is greater than its
    // hypothetical main size; if shrinking, any item whose flex base size is smaller than it.
    // 4. Calculate initial free space: the inner main size less the outer sizes of all items, frozen items
    // at their target main size, the others at their flex base size.
    float used = gaps;
    for (FlexingItem& f : flexing) {
        f.target = f.base;
        f.frozen =
            factor(f) == 0 || (growing && f.base > f.hypothetical) || (!growing && f.base < f.hypothetical);
        if (f.frozen) f.target = f.hypothetical;
        used += (f.frozen ? f.target : f.base) + f.margins;
    }
    const float initial_free_space = inner_main - used;
    // With no free space, a round gives each unfrozen item its flex base size; where that is within its
    // min and max, nothing is violated and the next round freezes them all there.
    if (initial_free_space == 0) {
        bool violated = false;
        for (const FlexingItem& f : flexing) {
            const float base = finite_or_zero(f.base);
            if (!f.frozen) violated |= !same_bits(base, f.base) || !same_bits(clamp(f, base), base);
        }
        if (!violated) return;
    }

    // 5. Loop. Every round freezes at least one item, so it ends after at most `count` rounds; the bound also
    // holds when NaN sneaks into a sum.
    float total_violation = 0;
    for (std::size_t round = 0; round <= count; ++round) {
        // e. (of the round before) Freeze over-flexed items. Zero: freeze all items. Positive: freeze all the
        // items with min violations. Negative: freeze all the items with max violations.
        // a. Check for flexible items. If all the flex items on the line are frozen, exit this loop.
        // b. Calculate the remaining free space as for initial free space.
        bool any_unfrozen = false;
        float factor_sum = 0;
        float scaled_shrink_sum = 0;
        used = gaps;
        for (FlexingItem& f : flexing) {
            if (round > 0 && !f.frozen) {
                if (!(total_violation > 0) && !(total_violation < 0))
                    f.frozen = true;  // zero, or NaN
                else if (total_violation > 0 && f.violation > 0)
                    f.frozen = true;
                else if (total_violation < 0 && f.violation < 0)
                    f.frozen = true;
            }
            if (!f.frozen) {
                any_unfrozen = true;
                factor_sum += factor(f);
                scaled_shrink_sum += f.scaled_shrink;
            }
            used += (f.frozen ? f.target : f.base) + f.margins;
        }
        if (!any_unfrozen) break;

        // b. If the sum of the unfrozen flex items' flex factors is less than one, multiply the initial free
        // space by this sum; if the magnitude of this value is less than the magnitude of the remaining free
        // space, use it instead.
        float remaining = inner_main - used;
        if (factor_sum < 1) {
            const float scaled = initial_free_space * factor_sum;
            if (std::fabs(scaled) < std::fabs(remaining)) remaining = scaled;
        }

        // c. If the remaining free space is non-zero, distribute it proportional to the flex factors.
        // NOTE: every round starts the unfrozen items from their flex base sizes, so that a round with no
        // free space left gives them exactly those.
        // d. Fix min/max violations: clamp each non-frozen item's target main size by its used min and max
        // main sizes and floor its content-box size at zero. Made smaller: a max violation; made larger: a
        // min violation.
        const bool distribute = remaining != 0 && std::isfinite(remaining);
        total_violation = 0;
        for (FlexingItem& f : flexing) {
            if (f.frozen) continue;
            f.target = f.base;
            if (distribute) {
                if (growing) {
                    // The ratio of the item's flex grow factor to the sum of the unfrozen items' factors.
                    if (factor_sum > 0) f.target = f.base + remaining * (f.grow / factor_sum);
                } else if (scaled_shrink_sum != 0) {
                    // The scaled flex shrink factor is the flex shrink factor times the inner flex base size.
                    f.target = f.base - std::fabs(remaining) * (f.scaled_shrink / scaled_shrink_sum);
                }
            }
            const float unclamped = finite_or_zero(f.target);
            const float clamped = clamp(f, unclamped);
            f.violation = clamped - unclamped;
            // NOTE: a violation within the rounding of the distribution (a few ULPs of the sizes it
            // subtracts) counts as none: an item shrunk exactly to its minimum would otherwise freeze alone,
            // and the next round, its factors summing to less than one, leave the others larger.
            if (std::fabs(f.violation) <= (std::fabs(f.base) + std::fabs(remaining)) * 1e-6f) f.violation = 0;
            f.target = clamped;
            total_violation += f.violation;
        }
        // A total violation of zero (or NaN) freezes every item where it is: the loop ends here.
        if (!(total_violation > 0) && !(total_violation < 0)) break;
        // f. Return to the start of this loop.
    }
}

// css-flexbox-1 §9.8: the flexed main size is definite when the container's main size or the item's flex
// basis is.
// NOTE: a preferred main size that the flex basis overrides, or a percentage one with no definite basis,
// does not make it definite, nor does flexing in a container of indefinite main size (grown into its min
// size or shrunk into its max size), as in browsers: percentages and stretched items inside the item
// behave as for an auto size.
bool flexed_main_size_is_definite(const FlexItem& item, const FlexContainer& c) {
    return main_of(c, c.percent_basis) || item.basis_is_definite;
}

// css-flexbox-1 §9.4 step 7: determine the hypothetical cross size of each item by performing layout as if
// it were an in-flow block-level box with the used main size and the given available space, treating auto as
// fit-content.
// `perform`: the container is performing its layout. An item that will not be stretched then gets the very
// request of its final layout here, so that the final pass finds its answer in the cache.
void determine_hypothetical_cross_size(LayoutHost& host, FlexItem& item, const FlexContainer& c,
                                       bool perform) {
    const FlexAxes& a = c.axes;
    const bool baseline = a.row && item.align_self == AlignSelf::Baseline && !cross_margins_auto(item, a);
    if (!a.row) {
        // The cross size is the width: the definite one, or fit-content at the used height.
        // NOTE: a width follows the height through a replaced item's or an aspect ratio, and, where the
        // flexed height is definite, through any content stretched to it or sized by a percentage of it
        // (a block's child with `height: 50%` and an aspect ratio, a flex container's stretched items).
        // AD-HOC: browsers size an item whose flexed height is not definite to the fit-content width it has
        // at its own height, not at the flexed one.
        const bool follows_flexed_height =
            item.replaced || item.ratio || flexed_main_size_is_definite(item, c);
        if (item.definite_cross) {
            item.hypothetical_cross_size = *item.definite_cross;
        } else if (follows_flexed_height || !item.fit_content_cross) {
            // css-flexbox-1 §9.8: the used height is definite for the item's contents only where the flexed
            // main size is (see the final pass).
            item.hypothetical_cross_size = fit_content_width(host, item, c, item.target_main_size,
                                                             !flexed_main_size_is_definite(item, c));
        } else {
            item.hypothetical_cross_size = *item.fit_content_cross;
        }
        return;
    }
    // NOTE: an item whose cross size is definite has it as its hypothetical cross size; only baseline
    // alignment needs its layout, which is asked without the size so that it reports its baseline.
    if (item.definite_cross && !baseline) {
        item.hypothetical_cross_size = *item.definite_cross;
        return;
    }
    // NOTE: an item whose size is decided may answer a size-only request without a baseline, so a baseline-
    // aligned one is asked for the very layout its final pass asks for.
    const OptSize known = a.size<std::optional<float>>(item.target_main_size, item.definite_cross);
    // NOTE: a content-sized cross size does not depend on the space available across, so the request names
    // none; the final layout of an unstretched item names it the same way (see the final pass).
    const Size<AvailableSpace> available = a.size(
        AvailableSpace::definite(item.target_main_size),
        item.definite_cross ? AvailableSpace::definite(*item.definite_cross) : AvailableSpace::max_content());
    LayoutInput request =
        size_request(RequestedAxis::Both, SizingMode::InherentSize, known, c.percent_basis, available);
    // A baseline-aligned item is laid out even when the container only measures itself: a size-only request
    // lets boxes of decided size inside it skip their children, and so their baselines.
    if ((perform && !is_stretched(item, a)) || item.definite_cross || baseline)
        request.run_mode = RunMode::PerformLayout;
    const LayoutOutput out = layout_item(host, item, request);
    item.hypothetical_cross_size =
        item.definite_cross ? *item.definite_cross : clamp_cross(item, c, finite_or_zero(a.cross(out.size)));
    if (baseline) {
        item.baseline =
            out.first_baselines.y ? finite_or_zero(*out.first_baselines.y) : item.hypothetical_cross_size;
    }
}

// css-flexbox-1 §8.3. NOTE: in a column container the items have no baseline across the main axis; browsers
// align the baselines synthesized from their border boxes' start edges.
bool participates_in_baseline_alignment(const FlexItem& item, const FlexAxes& a) {
    return item.align_self == AlignSelf::Baseline && !cross_margins_auto(item, a);
}

// The distance from the item's outer cross-start edge (in flow terms) to its baseline.
// NOTE: under wrap-reverse the cross-start edge is the bottom one, and browsers align the baselines'
// distances from it.
float baseline_from_cross_start(const FlexItem& item, const FlexAxes& a, float cross_size) {
    const float from_start = item.baseline + a.cross_start(item.margin);
    if (!a.wrap_reverse) return from_start;
    return cross_size + item.margin_cross - from_start;
}

// css-flexbox-1 §9.4 step 8: calculate the cross size of each flex line.
// `any_baseline_aligned`: false where no item's align-self is baseline.
void calculate_cross_size_of_each_flex_line(std::vector<FlexItem>& items, std::vector<FlexLine>& lines,
                                            const FlexContainer& c, bool any_baseline_aligned) {
    const FlexAxes& a = c.axes;
    // If the flex container is single-line and has a definite cross size, the cross size of the flex line is
    // the flex container's inner cross size.
    if (!a.multi_line && cross_of(c, c.inner)) {
        for (FlexLine& line : lines) {
            line.cross_size = *cross_of(c, c.inner);
            float max_before = -std::numeric_limits<float>::infinity();
            for (std::size_t i = line.begin; any_baseline_aligned && i < line.end; ++i) {
                if (participates_in_baseline_alignment(items[i], a)) {
                    max_before = f32_max(
                        max_before, baseline_from_cross_start(items[i], a, items[i].hypothetical_cross_size));
                }
            }
            line.max_baseline = std::isfinite(max_before) ? max_before : 0.0f;
        }
        return;
    }
    for (FlexLine& line : lines) {
        // 1. Baseline-aligned items: the largest distance from the baseline to the outer cross-start edge
        // plus the largest distance from it to the outer cross-end edge.
        // 2. Among the other items, the largest outer hypothetical cross size.
        // NOTE: the two distances are not floored at zero: a baseline below the item's box gives a negative
        // distance to the cross-end edge.
        float max_before = -std::numeric_limits<float>::infinity(), max_after = max_before, largest = 0;
        bool any_baseline = false;
        for (std::size_t i = line.begin; i < line.end; ++i) {
            const FlexItem& item = items[i];
            const float outer = item.hypothetical_cross_size + item.margin_cross;
            if (any_baseline_aligned && participates_in_baseline_alignment(item, a)) {
                const float before = baseline_from_cross_start(item, a, item.hypothetical_cross_size);
                max_before = f32_max(max_before, before);
                max_after = f32_max(max_after, outer - before);
                any_baseline = true;
            } else {
                largest = f32_max(largest, outer);
            }
        }
        if (!any_baseline) max_before = max_after = 0;
        line.max_baseline = max_before;
        // 3. The used cross size of the line is the largest of these and zero; a single-line container clamps
        // it within its min and max cross sizes.
        line.cross_size = f32_max(f32_max(finite_or_zero(max_before + max_after), largest), 0);
        if (!a.multi_line) {
            const std::optional<float> min = maybe_sub(cross_of(c, c.min_size), a.cross(c.pb_sum));
            const std::optional<float> max = maybe_sub(cross_of(c, c.max_size), a.cross(c.pb_sum));
            line.cross_size = f32_max(clamp_min_max(line.cross_size, min, max), 0);
        }
    }
}

// css-flexbox-1 §9.4 step 9: handle align-content: stretch. With a definite cross size, stretch and lines
// that do not fill it, each line grows by an equal share of the difference.
void handle_align_content_stretch(std::vector<FlexLine>& lines, const FlexContainer& c, float inner_cross) {
    if (!c.axes.multi_line || c.align_content != AlignContent::Stretch || lines.empty()) return;
    float sum = c.gap_cross * static_cast<float>(lines.size() - 1);
    for (const FlexLine& line : lines) sum += line.cross_size;
    if (!(sum < inner_cross)) return;
    const float extra = (inner_cross - sum) / static_cast<float>(lines.size());
    for (FlexLine& line : lines) line.cross_size += extra;
}

// css-flexbox-1 §9.4 step 11: determine the used cross size of each flex item. A stretched item's used outer
// cross size is the cross size of its line, clamped by its min and max cross sizes; otherwise the used cross
// size is the hypothetical cross size.
// `skip`: where not null, the items it marks have their used cross sizes already.
void determine_used_cross_size_of_each_item(std::vector<FlexItem>& items, const FlexLine& line,
                                            const FlexContainer& c, const std::uint8_t* skip) {
    for (std::size_t i = line.begin; i < line.end; ++i) {
        if (skip && skip[i]) continue;
        FlexItem& item = items[i];
        item.stretched = is_stretched(item, c.axes);
        item.target_cross_size = item.stretched
                                     ? clamp_stretched_cross(item, c, line.cross_size - item.margin_cross)
                                     : item.hypothetical_cross_size;
    }
}

// AD-HOC: in a multi-line column container, browsers size an item that is not stretched and has an auto
// width to fit-content within the cross size of its line rather than within the container's width.
void fit_unstretched_items_into_line(LayoutHost& host, std::vector<FlexItem>& items, const FlexLine& line,
                                     const FlexContainer& c) {
    if (c.axes.row || !c.axes.multi_line) return;
    if (c.available.width.is_definite() && same_bits(line.cross_size, c.available.width.value)) return;
    for (std::size_t i = line.begin; i < line.end; ++i) {
        FlexItem& item = items[i];
        if (item.stretched || item.definite_cross) continue;
        item.target_cross_size =
            fit_content_width(host, item, c, item.target_main_size, !flexed_main_size_is_definite(item, c),
                              SizingMode::InherentSize, line.cross_size);
    }
}

// justify-content and align-content in flow terms.
enum class FlowAlign : std::uint8_t { Start, End, Center, SpaceBetween, SpaceAround, SpaceEvenly, Stretch };

FlowAlign flow_alignment(AlignContent v, bool reverse) {
    switch (v) {
        case AlignContent::FlexStart:
            return FlowAlign::Start;
        case AlignContent::FlexEnd:
            return FlowAlign::End;
        // start and end are the physical start and end of the axis (no writing modes here).
        case AlignContent::Start:
            return reverse ? FlowAlign::End : FlowAlign::Start;
        case AlignContent::End:
            return reverse ? FlowAlign::Start : FlowAlign::End;
        case AlignContent::Center:
            return FlowAlign::Center;
        case AlignContent::SpaceBetween:
            return FlowAlign::SpaceBetween;
        case AlignContent::SpaceAround:
            return FlowAlign::SpaceAround;
        case AlignContent::SpaceEvenly:
            return FlowAlign::SpaceEvenly;
        case AlignContent::Stretch:
            return FlowAlign::Stretch;
    }
    return FlowAlign::Start;
}

// css-align-3 §5.3 and css-flexbox-1 §8.2, §8.4: the offset of the first subject and the extra space between
// subjects for a distribution of `free_space` over `count` subjects, with the fallbacks for negative free
// space and too few subjects.
struct Distribution {
    float leading = 0;
    float between = 0;
};

// Space-around and space-evenly fall back to safe center (css-align-3 §4.3), which aligns overflowing
// subjects as `start`: the physical start, the flow's end when `reverse`.
Distribution distribute(FlowAlign align, float free_space, std::size_t count, bool reverse) {
    const float n = static_cast<float>(count);
    const float negative_center = reverse ? free_space : 0.0f;
    switch (align) {
        case FlowAlign::Start:
        case FlowAlign::Stretch:
            return {0, 0};
        case FlowAlign::End:
            return {free_space, 0};
        case FlowAlign::Center:
            return {free_space / 2, 0};
        case FlowAlign::SpaceBetween:
            if (free_space <= 0 || count < 2) return {0, 0};
            return {0, free_space / (n - 1)};
        case FlowAlign::SpaceAround:
            if (free_space <= 0 || count == 0) return {negative_center, 0};
            return {free_space / n / 2, free_space / n};
        case FlowAlign::SpaceEvenly:
            if (free_space <= 0 || count == 0) return {negative_center, 0};
            return {free_space / (n + 1), free_space / (n + 1)};
    }
    return {0, 0};
}

// css-flexbox-1 §9.5 step 12: distribute any remaining free space. Free space goes to auto main-axis
// margins first, otherwise the items are aligned per justify-content.
// `kept`: where not null, the items it marks have their used margins already where they have no auto margin.
// `any_auto_margin`: false where no item has an auto margin.
void distribute_remaining_free_space(std::vector<FlexItem>& items, const FlexLine& line,
                                     const FlexContainer& c, float inner_main, const std::uint8_t* kept,
                                     bool any_auto_margin) {
    const FlexAxes& a = c.axes;
    const Distribution none;
    // Without auto margins, justify-content flex-start places the items whatever the free space: they are
    // placed as their margins are set, in one walk.
    if (!any_auto_margin && c.justify_content == JustifyContent::FlexStart) {
        float position = none.leading;
        for (std::size_t i = line.begin; i < line.end; ++i) {
            FlexItem& item = items[i];
            if (!(kept && kept[i])) item.used_margin = item.margin;
            item.offset_main = position;
            position += item.target_main_size + a.main_sum(item.used_margin) + c.gap_main + none.between;
        }
        return;
    }
    const std::size_t count = line.end - line.begin;
    float used = main_gaps(c, count);
    std::size_t auto_margins = 0;
    // 1. If the remaining free space is positive and at least one main-axis margin on this line is auto,
    // distribute the free space equally among these margins. Otherwise, set all auto margins to zero (as
    // each item's are here, while the free space is summed).
    for (std::size_t i = line.begin; i < line.end; ++i) {
        FlexItem& item = items[i];
        used += item.target_main_size + item.margin_main;
        auto_margins += (a.main_start(item.margin_auto) ? 1 : 0) + (a.main_end(item.margin_auto) ? 1 : 0);
        if (!(kept && kept[i] && !item.any_auto_margin())) item.used_margin = item.margin;
    }
    const float free_space = inner_main - used;
    Distribution d;
    if (free_space > 0 && auto_margins > 0) {
        const float share = free_space / static_cast<float>(auto_margins);
        for (std::size_t i = line.begin; i < line.end; ++i) {
            FlexItem& item = items[i];
            if (a.row) {
                if (item.margin_auto.left) item.used_margin.left = share;
                if (item.margin_auto.right) item.used_margin.right = share;
            } else {
                if (item.margin_auto.top) item.used_margin.top = share;
                if (item.margin_auto.bottom) item.used_margin.bottom = share;
            }
        }
    } else if (c.justify_content != JustifyContent::FlexStart) {
        // 2. Align the items along the main axis per justify-content (flex-start leaves them where they are).
        d = distribute(flow_alignment(c.justify_content, a.main_reverse), free_space, count, a.main_reverse);
    }
    float position = d.leading;
    for (std::size_t i = line.begin; i < line.end; ++i) {
        FlexItem& item = items[i];
        item.offset_main = position;
        position += item.target_main_size + a.main_sum(item.used_margin) + c.gap_main + d.between;
    }
}

// css-flexbox-1 §9.6 steps 13 and 14: resolve cross-axis auto margins, then align the items along the cross
// axis per align-self. `skip`: where not null, the items it marks have their places across already, but for
// their auto margins (which the main axis step set aside). `any_auto_margin`: false where no item has one.
void align_items_along_cross_axis(std::vector<FlexItem>& items, const FlexLine& line, const FlexContainer& c,
                                  const std::uint8_t* skip, bool any_auto_margin) {
    const FlexAxes& a = c.axes;
    for (std::size_t i = line.begin; i < line.end; ++i) {
        if (skip && skip[i] && (!any_auto_margin || !items[i].cross_auto_margin)) continue;
        FlexItem& item = items[i];
        const float outer = item.target_cross_size + item.margin_cross;
        const float free_space = line.cross_size - outer;
        const bool auto_start = a.cross_start(item.margin_auto), auto_end = a.cross_end(item.margin_auto);
        // Margins on the physical sides; the flow's cross-start is the physical end under wrap-reverse.
        float& m_start = a.row ? item.used_margin.top : item.used_margin.left;
        float& m_end = a.row ? item.used_margin.bottom : item.used_margin.right;
        if (auto_start || auto_end) {
            // 13. If its outer cross size (auto margins as zero) is less than the cross size of its line,
            // distribute the difference equally to the auto margins. Otherwise, an auto start margin (in the
            // cross axis) becomes zero and the opposite margin takes up the difference.
            if (free_space > 0) {
                if (auto_start && auto_end) {
                    m_start += free_space / 2;
                    m_end += free_space / 2;
                } else if (auto_start) {
                    m_start += free_space;
                } else {
                    m_end += free_space;
                }
            } else if (auto_start && auto_end) {
                m_end += free_space;
            } else if (auto_end) {
                m_end += free_space;
            } else {
                m_end += free_space;
            }
            // The margin box now fills the line; it starts at the line's cross-start.
            item.offset_cross = 0;
            continue;
        }
        // 14. Align per align-self.
        const bool reverse = a.wrap_reverse;
        float offset = 0;
        switch (item.align_self) {
            case AlignSelf::FlexStart:
            case AlignSelf::Stretch:
                offset = 0;
                break;
            case AlignSelf::FlexEnd:
                offset = free_space;
                break;
            case AlignSelf::Start:
                offset = reverse ? free_space : 0;
                break;
            case AlignSelf::End:
                offset = reverse ? 0 : free_space;
                break;
            case AlignSelf::Center:
                offset = free_space / 2;
                break;
            case AlignSelf::Baseline:
                if (participates_in_baseline_alignment(item, a)) {
                    offset = line.max_baseline - baseline_from_cross_start(item, a, item.target_cross_size);
                } else {
                    offset = 0;
                }
                break;
        }
        item.offset_cross = offset;
    }
}

// css-flexbox-1 §9.6 step 16: align all flex lines per align-content, returning the offset of each line
// from the content-box cross-start in flow terms.
void align_all_flex_lines(std::vector<FlexLine>& lines, const FlexContainer& c, float inner_cross) {
    if (lines.empty()) return;
    float used = c.gap_cross * static_cast<float>(lines.size() - 1);
    for (const FlexLine& line : lines) used += line.cross_size;
    const float free_space = inner_cross - used;
    Distribution d;
    if (c.axes.multi_line)
        d = distribute(flow_alignment(c.align_content, c.axes.wrap_reverse), free_space, lines.size(),
                       c.axes.wrap_reverse);
    float position = d.leading;
    for (FlexLine& line : lines) {
        line.offset_cross = position;
        position += line.cross_size + c.gap_cross + d.between;
    }
}

// css-flexbox-1 §4.1: the static position of an absolutely positioned child, as if it were the sole flex
// item, per justify-content and align-self (auto margins as zero).
StaticPosition static_position_of_absolute_child(const BoxStyle& child, const FlexContainer& c,
                                                 Size<float> inner_size) {
    const FlexAxes& a = c.axes;
    auto factor_of = [](FlowAlign align, bool reverse) -> float {
        float f = 0;
        switch (align) {
            case FlowAlign::End:
                f = 1;
                break;
            case FlowAlign::Center:
            case FlowAlign::SpaceAround:
            case FlowAlign::SpaceEvenly:
                f = 0.5f;
                break;
            default:
                f = 0;
                break;
        }
        return reverse ? 1 - f : f;
    };
    const float main_factor = factor_of(flow_alignment(c.justify_content, a.main_reverse), a.main_reverse);
    // Physical factors: flex-start and flex-end follow the flow, start and end the physical axis.
    const bool wr = a.wrap_reverse;
    float cross_factor = wr ? 1.0f : 0.0f;
    const AlignSelf align = resolve_align_self(child.align_self, c.align_items);
    switch (align) {
        case AlignSelf::FlexEnd:
            cross_factor = wr ? 0.0f : 1.0f;
            break;
        case AlignSelf::Center:
            cross_factor = 0.5f;
            break;
        case AlignSelf::Start:
            cross_factor = 0;
            break;
        case AlignSelf::End:
        // NOTE: browsers place a baseline-aligned static position at the physical start.
        case AlignSelf::Baseline:
            cross_factor = align == AlignSelf::End ? 1.0f : 0.0f;
            break;
        default:
            break;
    }
    StaticPosition sp;
    sp.origin = {c.pb.left, c.pb.top};
    sp.extent = inner_size;
    sp.factor = a.row ? Point<float>{main_factor, cross_factor} : Point<float>{cross_factor, main_factor};
    return sp;
}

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

    static const ItemStyle* find(const Tree& tree, NodeId child, const FlexContainer& c) {
        const KeptItemStyle* kept = current(tree, child);
        if (!kept || kept->row != c.axes.row || kept->align_items != c.align_items) return nullptr;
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
    static void keep(Tree& tree, NodeId child, const FlexContainer& c, const ItemStyle& style) {
        if (tree.uses_percentage_basis(child)) return;
        KeptItemStyle* kept = state_of<KeptItemStyle>(tree.child_state(child));
        if (!kept) {
            auto fresh = std::make_unique<KeptItemStyle>();
            kept = fresh.get();
            tree.set_child_state(child, std::move(fresh));
        }
        kept->style_epoch = tree.style_epoch(child);
        kept->row = c.axes.row;
        kept->align_items = c.align_items;
        kept->style = style;
    }
};

bool same_basis(const OptSize& a, const OptSize& b) {
    return same_bits(a.width, b.width) && same_bits(a.height, b.height);
}

// Whether an unchanged item's layout is the one delivered before, to the bit: only its place, its sizes and
// its margins can differ (its padding and border come from its style).
bool same_layout_of_unchanged_item(const Layout& a, const Layout& b) {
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

// The entry takes the style just resolved for its child, the steps it kept forgotten.
[[gnu::always_inline]] inline void keep_style(RecordEntry& e, const ItemStyle& style, const Tree& tree,
                                              const FlexContainer& c) {
    e.renew(tree.answers_epoch(e.node));
    e.checked = tree.answers_clock();
    e.forget_steps();
    e.has_style = true;
    e.style_epoch = tree.style_epoch(e.node);
    e.uses_percentage_basis = tree.uses_percentage_basis(e.node);
    e.axes = c.axes;
    e.align_items = c.align_items;
    e.percent_basis = c.percent_basis;
    e.style = style;
}

// A container asks the memory early for what the layouts of its first children read, as it collects them
// (`Tree::prefetch_for_layout`): in a container of few children, each is laid out soon after. For the later
// children of a long list, the lines would be pushed out of the nearest cache before their turn, and the
// hardware streams the slots of such a list (mostly made one after another) well enough.
constexpr std::size_t kPrefetchedItems = 16;

// css-flexbox-1 §9.1 step 1 and §4: in-flow children become flex items (their order arrives sorted);
// absolutely positioned children and display: none children are set aside. A child whose record entry still
// holds (its answers epoch unchanged, so its style too) keeps the style resolved then, where the container
// resolves it alike. `matched` is working storage.
void collect_items(LayoutHost& host, const KeptRecord& kept, std::span<const NodeId> children,
                   const FlexContainer& c, std::vector<FlexItem>& items, std::vector<std::uint32_t>& matched,
                   std::vector<NodeId>& absolute_children, std::vector<NodeId>& hidden_children) {
    std::unique_ptr<FlexRecord>& record = kept.record();
    Tree& tree = host.tree();
    std::vector<RecordEntry>* old = record ? &record->entries : nullptr;
    constexpr std::uint32_t kNone = UINT32_MAX;
    constexpr std::uint32_t kReused = 1u << 31;  // the item's style comes from the entry
    matched.clear();
    // A container of many children keeps its items' styles in its record, the others with each child.
    // Only such a container keeps a record, which `matched` serves.
    const bool styles_kept_here = kept.keep() && children.size() >= kRecordedItems;
    // Entries are looked for in order, a few places ahead of the last one found.
    std::size_t cursor = 0;
    std::size_t reused_in_place = 0;  // items whose style comes from the entry at their own place
    for (NodeId child : children) {
        std::uint32_t found = kNone;
        if (old) {
            for (std::size_t j = cursor; j < old->size() && j < cursor + 3; ++j) {
                if ((*old)[j].node == child) {
                    found = static_cast<std::uint32_t>(j);
                    cursor = j + 1;
                    break;
                }
            }
        }
        if (found != kNone) {
            RecordEntry& e = (*old)[found];
            // The entry, in the container's own record, tells a container child, which is laid out below
            // this run and reads its slot and style; a leaf is answered from the first lines of its slot.
            if (e.style.is_container && items.size() < kPrefetchedItems) tree.prefetch_for_layout(child);
            check_entry(e, tree);
            if (e.has_style && e.style_epoch == tree.style_epoch(child) && e.axes.row == c.axes.row &&
                e.align_items == c.align_items &&
                (!e.uses_percentage_basis || same_basis(e.percent_basis, c.percent_basis))) {
                if (found == items.size()) ++reused_in_place;
                items.emplace_back(e.style).entry = &e;
                matched.push_back(found | kReused);
                continue;
            }
        }
        if (items.size() < kPrefetchedItems) tree.prefetch_for_layout(child);
        // A style kept with the child is of an item, and the child's style has not changed since.
        if (const ItemStyle* resolved = KeptItemStyle::find(tree, child, c)) {
            items.emplace_back(*resolved);
            if (styles_kept_here) matched.push_back(found);
            continue;
        }
        const BoxStyle& s = tree.style(child);
        if (s.display == Display::None) {
            hidden_children.push_back(child);
        } else if (s.position == Position::Absolute) {
            absolute_children.push_back(child);
        } else {
            FlexItem& item = items.emplace_back();
            make_flex_item(item, host, child, s, c);
            if (!styles_kept_here) KeptItemStyle::keep(tree, child, c, item);
            matched.push_back(found);
        }
    }
    // Only containers of many items keep a record.
    if (!kept.keep() || items.size() < kRecordedItems) {
        if (record) {
            for (FlexItem& item : items) item.entry = nullptr;
        }
        record.reset();
        return;
    }
    // Every item from the entry at its place (and pointing to it): the entries stand as they are.
    if (reused_in_place == items.size() && old->size() == items.size()) return;
    bool in_place = old && old->size() == items.size();
    for (std::size_t k = 0; in_place && k < items.size(); ++k) in_place = (matched[k] & ~kReused) == k;
    if (!in_place) {
        std::vector<RecordEntry> entries(items.size());
        for (std::size_t k = 0; k < items.size(); ++k) {
            if (matched[k] != kNone) entries[k] = (*old)[matched[k] & ~kReused];
        }
        if (!record) record = std::make_unique<FlexRecord>();
        record->entries = std::move(entries);
        record->steps.clear();
    }
    for (std::size_t k = 0; k < items.size(); ++k) {
        RecordEntry& e = record->entries[k];
        FlexItem& item = items[k];
        item.entry = &e;
        if (matched[k] != kNone && (matched[k] & kReused)) continue;
        if (matched[k] == kNone) {
            e = RecordEntry{};
            e.node = item.node;
        }
        keep_style(e, item, tree, c);
    }
}

// An in-flow child of a container that keeps its last final layout (`KeptLine`) made an item again, in
// place, and its entry updated, as `collect_items` does.
void remake_item(LayoutHost& host, FlexItem& item, RecordEntry& e, NodeId child, const BoxStyle& s,
                 const FlexContainer& c) {
    item = FlexItem{};
    make_flex_item(item, host, child, s, c);
    item.entry = &e;
    keep_style(e, item, host.tree(), c);
}

// Takes the items as the container's last final layout left them (`KeptLine`) into `items`, each changed
// child made an item again and marked in `fresh`, where that layout can stand in for collecting them: it was
// of the same request, and each changed child is still what it was then, an in-flow item, a hidden child
// (`hidden` gets those that stay hidden) or an absolutely positioned one (`absolute_changed`).
bool take_kept_items(LayoutHost& host, FlexRecord& record, const RequestKey& request, const FlexContainer& c,
                     std::span<const NodeId> children, std::vector<FlexItem>& items,
                     std::vector<std::uint8_t>& fresh, std::vector<std::uint32_t>& changed_items,
                     std::vector<NodeId>& hidden, bool& absolute_changed) {
    KeptLine& line = record.line;
    Tree& tree = host.tree();
    if (!line.valid || !Cache::same_key(line.request, request) ||
        line.detached_layouts != tree.detached_layouts() || line.entries != record.entries.data() ||
        record.entries.size() != line.items.size() || line.item_of_child.size() != children.size()) {
        return false;
    }
    struct Change {
        std::uint32_t item;
        NodeId child;
    };
    std::vector<Change> changes;
    std::vector<NodeId> stay_hidden;
    for (NodeId child : line.changed) {
        const auto at = std::find(children.begin(), children.end(), child);
        if (at == children.end()) return false;
        const std::uint32_t k = line.item_of_child[static_cast<std::size_t>(at - children.begin())];
        const BoxStyle& s = tree.style(child);
        // It must be what it was: hidden, absolutely positioned, or an item.
        const bool hidden_now = s.display == Display::None;
        const bool absolute_now = !hidden_now && s.position == Position::Absolute;
        if (hidden_now != (k == kHiddenChild) || absolute_now != (k == kAbsoluteChild)) return false;
        if (hidden_now) {
            stay_hidden.push_back(child);
        } else if (absolute_now) {
            absolute_changed = true;
        } else {
            changes.push_back({k, child});
        }
    }
    hidden.insert(hidden.end(), stay_hidden.begin(), stay_hidden.end());
    items.swap(line.items);
    fresh.assign(items.size(), 0);
    changed_items.clear();
    for (const Change& change : changes) {
        remake_item(host, items[change.item], record.entries[change.item], change.child,
                    tree.style(change.child), c);
        if (!fresh[change.item]) changed_items.push_back(change.item);
        fresh[change.item] = 1;
    }
    line.changed.clear();
    return true;
}

// The insets of an item whose relative offset moves it (`has_inset`), copied from its style when the items
// are, apart from the items: few items have them, and the others' styles are copied on every run.
struct ItemInset {
    std::size_t item = 0;
    Rect<LengthPercentageAuto> inset;
};
void copy_insets(const Tree& tree, const std::vector<FlexItem>& items, std::vector<ItemInset>& insets) {
    insets.clear();
    for (std::size_t k = 0; k < items.size(); ++k) {
        if (items[k].has_inset) insets.push_back({k, tree.style(items[k].node).inset});
    }
}

// The working lists of one container's layout (see scratch.h).
struct FlexScratch {
    std::vector<NodeId> children;  // a copy of the child list, where the host runs hooks
    std::vector<FlexItem> items;
    std::vector<ItemInset> insets;  // in item order
    std::vector<FlexLine> lines;
    std::vector<std::uint32_t> matched;
    std::vector<FlexingItem> flexing;
    std::vector<float> outer_widths;  // of a column container's items, for its intrinsic width
    // A layout over the items a final layout left (`KeptLine`): whether each item changed since.
    std::vector<std::uint8_t> fresh;
    std::vector<std::uint32_t> changed_items;  // the items marked in `fresh`
    std::vector<std::uint8_t> settled;         // unchanged, and of the same main size

    bool worth_dropping() const { return mostly_unused(items.size(), items.capacity()); }
};

// Whether a flex container's intrinsic width is the same at any height it is given, or none: its own lengths
// and its children's use no percentage basis (so the height, as a basis, reaches none of them), it has no
// aspect ratio, and each item's width is its own. A single-line column container's width is the largest of
// its items' widths (a multi-line one breaks its lines at its height). A row container's width adds up its
// items' widths, and it measures them in its height (stretched to it, when single-line), so each of them
// must answer the same width at any height too: a leaf without content or aspect ratio, or such a flex
// container. `budget` bounds how many nodes below its children are looked at; past it, the answer is no.
bool width_ignores_height(Tree& tree, NodeId node, int& budget, bool below = false) {
    const BoxStyle& style = tree.style(node);
    const bool column =
        style.flex_direction == FlexDirection::Column || style.flex_direction == FlexDirection::ColumnReverse;
    if (style.display != Display::Flex || (column && style.flex_wrap != FlexWrap::NoWrap) ||
        is_finite_ratio(style.aspect_ratio) || tree.uses_percentage_basis(node)) {
        return false;
    }
    for (NodeId child : tree.children(node)) {
        if ((below && --budget < 0) || tree.uses_percentage_basis(child)) return false;
        if (column) continue;
        const BoxStyle& item = tree.style(child);
        if (item.position == Position::Absolute || item.display == Display::None) return false;
        if (tree.child_count(child) == 0) {
            if (item.display == Display::Grid || is_finite_ratio(item.aspect_ratio) || tree.context(child)) {
                return false;
            }
        } else if (!width_ignores_height(tree, child, budget, true)) {
            return false;
        }
    }
    return true;
}

// How many nodes below a container's children `width_ignores_height` looks at.
constexpr int kWidthCheckBudget = 64;

}  // namespace

std::optional<LayoutInput> detail::flex_width_request_without_named_height(Tree& tree, NodeId node,
                                                                           const LayoutInput& in) {
    if (tree.child_count(node) == 0 ||
        (in.sizing_mode == SizingMode::InherentSize && !tree.style(node).size.width.is_auto())) {
        return std::nullopt;
    }
    int budget = kWidthCheckBudget;
    if (!width_ignores_height(tree, node, budget)) return std::nullopt;
    LayoutInput without = in;
    without.known_dimensions.height = std::nullopt;
    without.known_indefinite.height = false;
    without.parent_size = {};
    without.available_space.height = AvailableSpace::max_content();
    return without;
}

LayoutOutput compute_flexbox_layout(LayoutHost& host, NodeId node, const LayoutInput& raw_input) {
    Tree& tree = host.tree();
    // A request of usable numbers, the usual case, is read in place.
    std::optional<LayoutInput> sanitized;
    const LayoutInput& input = is_sane(raw_input) ? raw_input : sanitized.emplace(sanitize(raw_input));
    // Every answer is built here, in the caller's place.
    LayoutOutput output;

    // The container's own style, copied: child calls may rewrite it.
    FlexContainer c;
    const ScratchLease<FlexScratch> scratch;
    // The child list, copied where the host runs hooks, which may edit the tree during child calls.
    const bool answers_kept = host.child_answers_may_be_kept();
    std::span<const NodeId> children;
    OptSize known = input.known_dimensions;
    Rect<float> margin{};
    std::optional<float> own_ratio;
    BoxSizing own_box_sizing = BoxSizing::BorderBox;
    std::optional<float> content_line_limit;  // where a content-size request breaks the lines
    {
        const BoxStyle& style = tree.style(node);
        c.axes.row =
            style.flex_direction == FlexDirection::Row || style.flex_direction == FlexDirection::RowReverse;
        c.axes.main_reverse = style.flex_direction == FlexDirection::RowReverse ||
                              style.flex_direction == FlexDirection::ColumnReverse;
        c.axes.multi_line = style.flex_wrap != FlexWrap::NoWrap;
        c.axes.wrap_reverse = style.flex_wrap == FlexWrap::WrapReverse;
        // A reversed main or cross axis scrolls its overflow towards the left or top.
        c.scrollable.scroll_container = style.is_scroll_container();
        c.scrollable.to_start = c.axes.row ? Point<bool>{c.axes.main_reverse, c.axes.wrap_reverse}
                                           : Point<bool>{c.axes.wrap_reverse, c.axes.main_reverse};
        // A container that its flex container keeps the style of as an item (only one without percentages)
        // has its edges, margins and size styles resolved already, as they resolve for itself.
        const ItemStyle* as_item = KeptItemStyle::find_any(tree, node);
        c.edges = as_item ? as_item->edges : resolve_box_edges(style, input.parent_size.width, host);
        c.pb = c.edges.padding_border();
        c.pb_sum = c.edges.padding_border_sum();
        // A size the caller decided (and calls definite) in both axes is the container's: its own min, max
        // and preferred sizes, and the margins that shape the space it would fill, do not come into it.
        const bool decided = input.known_dimensions.width && input.known_dimensions.height &&
                             !input.known_indefinite.width && !input.known_indefinite.height;
        if (as_item && !decided) {
            margin = as_item->margin;
        } else if (!decided) {
            const Rect<float> m = resolve_or_zero(style.margin, input.parent_size.width, host);
            margin = {finite_or_zero(m.left), finite_or_zero(m.right), finite_or_zero(m.top),
                      finite_or_zero(m.bottom)};
        }
        // css-align-3: `normal` is flex-start for justify-content, stretch for align-content and align-items.
        // stretch behaves as flex-start for justify-content.
        c.justify_content = style.justify_content.value_or(JustifyContent::FlexStart);
        if (c.justify_content == JustifyContent::Stretch) c.justify_content = JustifyContent::FlexStart;
        c.align_content = style.align_content.value_or(AlignContent::Stretch);
        c.align_items = style.align_items.value_or(AlignItems::Stretch);
        if (input.sizing_mode == SizingMode::InherentSize) {
            if (as_item && !decided) {
                container_size_from(as_item->sizes.expanded(), style, input, margin, c.min_size, c.max_size, known);
            } else if (!decided) {
                resolve_container_size(style, input, c.pb_sum, margin, host, c.min_size, c.max_size, known);
            }
            own_ratio = style.aspect_ratio;
            own_box_sizing = style.box_sizing;
        } else if (!c.axes.row && c.axes.multi_line) {
            // NOTE: measured for its content height, a multi-line column container still breaks its lines at
            // its own height or max height, as browsers do, where they are lengths (not percentages).
            OptSize min, max, own;
            LayoutInput lengths_only = input;
            lengths_only.parent_size.height = std::nullopt;
            resolve_container_size(style, lengths_only, c.pb_sum, margin, host, min, max, own);
            if (!own.height && max.height) own.height = f32_max(*max.height, min.height.value_or(0));
            if (own.height) content_line_limit = f32_max(*own.height - c.pb_sum.height, 0);
        }
        children = tree.children(node);
        if (!answers_kept) {
            scratch->children.assign(children.begin(), children.end());
            children = scratch->children;
        }
        const Size<LengthPercentage> gap = style.gap;
        if (known.width) known.width = f32_max(*known.width, c.pb_sum.width);
        if (known.height) known.height = f32_max(*known.height, c.pb_sum.height);
        c.inner = {inner_of(known.width, c.pb_sum.width), inner_of(known.height, c.pb_sum.height)};
        c.gap = {sanitize_non_negative(resolve_or_zero(gap.width, c.inner.width, host)),
                 sanitize_non_negative(resolve_or_zero(gap.height, c.inner.height, host))};
        c.gap_main = c.axes.main(c.gap);
        c.gap_cross = c.axes.cross(c.gap);
    }
    const FlexAxes& a = c.axes;

    // A block-level box with a preferred aspect ratio takes its auto height from its width.
    if (is_finite_ratio(own_ratio) && known.width && !known.height) {
        const float r = *own_ratio;
        known.height = own_box_sizing == BoxSizing::BorderBox
                           ? *known.width / r
                           : (*known.width - c.pb_sum.width) / r + c.pb_sum.height;
        known.height =
            f32_max(clamp_min_max(*known.height, c.min_size.height, c.max_size.height), c.pb_sum.height);
        c.inner.height = inner_of(known.height, c.pb_sum.height);
    }

    if (input.run_mode == RunMode::ComputeSize && known.width && known.height) {
        output.size = {*known.width, *known.height};
        return output;
    }
    c.percent_basis = c.inner;
    // A known size the caller marks as not definite sizes the container but is no basis for percentages,
    // nor definite for its items' flexed sizes (css-flexbox-1 §9.8).
    if (input.known_dimensions.width && input.known_indefinite.width) c.percent_basis.width = std::nullopt;
    if (input.known_dimensions.height && input.known_indefinite.height) c.percent_basis.height = std::nullopt;

    // css-flexbox-1 §9.2 step 2: determine the available main and cross space for the flex items: the
    // content box where definite, else the constraint, else the space available less margins, border and
    // padding.
    auto available_in = [&](std::optional<float> inner, AvailableSpace outer, float margins, float pb) {
        if (inner) return AvailableSpace::definite(*inner);
        return outer.is_definite() ? AvailableSpace::definite(f32_max(outer.value - margins - pb, 0)) : outer;
    };
    c.available = {
        available_in(c.inner.width, input.available_space.width, margin.left + margin.right, c.pb_sum.width),
        available_in(c.inner.height, input.available_space.height, margin.top + margin.bottom,
                     c.pb_sum.height)};

    // css-flexbox-1 §9.1 step 1 and §4: in-flow children become flex items (their order arrives sorted);
    // absolutely positioned children and display: none children are set aside.
    std::vector<FlexItem>& items = scratch->items;
    items.clear();
    std::vector<NodeId> absolute_children;
    std::vector<NodeId> hidden_children;
    items.reserve(children.size());
    const KeptRecord kept(tree, node, answers_kept, children.size());
    // A final layout of a single-line container of known width runs over the items its last final layout
    // left, where that layout stands for all but a few of them (`KeptLine`); `fresh` marks the others.
    const bool final_pass = input.run_mode == RunMode::PerformLayout && !host.measuring();
    const bool line_keepable = final_pass && kept.keep() && !a.multi_line && known.width;
    const std::uint64_t detached_layouts = tree.detached_layouts();
    std::vector<std::uint8_t>& fresh = scratch->fresh;
    std::vector<std::uint8_t>& settled = scratch->settled;
    bool absolute_changed = false;
    std::vector<std::uint32_t>& changed_items = scratch->changed_items;
    const bool patching = line_keepable && kept.record() &&
                          take_kept_items(host, *kept.record(), key_of(input), c, children, items, fresh,
                                          changed_items, hidden_children, absolute_changed);
    const bool kept_growing = patching && kept.record()->line.growing;
    // This layout replaces the last final one.
    if (final_pass && kept.record()) kept.record()->line.valid = false;
    if (!patching)
        collect_items(host, kept, children, c, items, scratch->matched, absolute_children, hidden_children);
    // Taken before any child is laid out, as the items' styles are: a child call may rewrite a style. Over
    // kept items, only where an item may have one.
    bool may_have_inset = !patching || kept.record()->line.any_inset;
    if (patching) {
        for (std::uint32_t k : changed_items) may_have_inset |= items[k].has_inset;
    }
    if (may_have_inset) {
        copy_insets(tree, items, scratch->insets);
    } else {
        scratch->insets.clear();
    }
    const bool any_inset = !scratch->insets.empty();
    const ItemInset* next_inset = scratch->insets.data();
    // Whether this layout keeps its items for the next (`KeptLine`).
    KeptLine* const keeping =
        line_keepable && kept.record() && items.size() >= kKeptLineItems ? &kept.record()->line : nullptr;
    if (keeping && !patching) keeping->delivered.resize(items.size());
    // Over kept items, an item's used main and cross sizes in the last final layout (until this one delivers
    // its layout).
    auto kept_main = [&](std::size_t k) { return a.main(keeping->delivered[k].size); };
    auto kept_cross = [&](std::size_t k) { return a.cross(keeping->delivered[k].size); };
    // Whether the item's own steps run: it changed, or the layout runs over new items.
    auto own_steps = [&](std::size_t k) { return !patching || fresh[k]; };
    // Runs an item's own step for each item it runs for.
    auto for_own_items = [&](auto&& step) {
        if (!patching) {
            for (FlexItem& item : items) step(item);
        } else {
            for (std::uint32_t k : changed_items) step(items[k]);
        }
    };
    // Where the layout runs over kept items, the last one's answer stands for the unchanged ones.
    // Each flag is false where no item has what it names, so that the steps that walk the whole line need not
    // look.
    bool any_baseline_aligned = patching && kept.record()->line.any_baseline_aligned;
    bool any_auto_margin = patching && kept.record()->line.any_auto_margin;
    for_own_items([&](FlexItem& item) {
        std::optional<float> cross = cross_of(c, item.sizes.size);
        item.definite_cross = cross ? std::optional<float>(clamp_cross(item, c, *cross)) : std::nullopt;
        settle_item(item, c);
        any_baseline_aligned |= item.align_self == AlignSelf::Baseline;
        any_auto_margin |= item.any_auto_margin();
    });

    // Where a multi-line container breaks its lines: its inner main size.
    // NOTE: with an auto height, a multi-line column container breaks its lines at its max height (raised
    // to its min height, which wins over it).
    const float pb_main = a.main(c.pb_sum);
    std::optional<float> auto_line_limit = content_line_limit;
    if (!a.row) {
        if (const std::optional<float> max = main_of(c, c.max_size)) {
            auto_line_limit = f32_max(f32_max(*max, main_of(c, c.min_size).value_or(0)) - pb_main, 0);
        }
    }
    std::optional<float> line_limit = main_of(c, c.inner);
    if (!line_limit) line_limit = auto_line_limit;

    const std::optional<float> intrinsic_line_limit = line_limit;

    // The intrinsic width of the container, when the caller asks for it under a min-content or max-content
    // constraint.
    const bool width_is_intrinsic = !known.width;
    if (width_is_intrinsic) {
        const AvailableSpace constraint = input.available_space.width;
        auto intrinsic = [&](AvailableSpace k) {
            return a.row ? determine_intrinsic_main_size(host, items, c, k)
                         : determine_intrinsic_cross_size_of_column(host, items, c, k, intrinsic_line_limit,
                                                                    scratch->outer_widths);
        };
        float inner_w;
        if (constraint.is_definite()) {
            // Fit-content within the available width (CSS Sizing 3 §5.2).
            const float min_content = intrinsic(AvailableSpace::min_content());
            const float max_content = intrinsic(AvailableSpace::max_content());
            inner_w = f32_min(f32_max(min_content, c.available.width.value), max_content);
        } else {
            inner_w = intrinsic(constraint);
        }
        auto outer_width = [&](float inner) {
            return f32_max(clamp_min_max(inner + c.pb_sum.width, c.min_size.width, c.max_size.width),
                           c.pb_sum.width);
        };
        const float w = outer_width(inner_w);
        if (input.run_mode == RunMode::ComputeSize && input.axis == RequestedAxis::Horizontal &&
            !constraint.is_definite()) {
            // The container's other intrinsic width is nearly always asked too (a flex base size and an
            // automatic minimum, a contribution and a fit-content width), and here it costs only the items'
            // measures: it goes to the cache with this one. Its own run would differ from this one only in
            // the available width, set as that run would have it. Kept only if no answer below changed
            // meanwhile (a hook may edit the tree).
            LayoutInput other = raw_input;
            other.available_space.width = constraint.kind == AvailableSpace::Kind::MinContent
                                              ? AvailableSpace::max_content()
                                              : AvailableSpace::min_content();
            if (!tree.cache_get(node, other, false)) {
                const std::uint64_t clock = tree.answers_clock();
                c.available.width = other.available_space.width;
                const float other_w = outer_width(intrinsic(other.available_space.width));
                c.available.width = constraint;
                if (tree.answers_clock() == clock && tree.contains(node)) {
                    tree.cache_store(
                        node, other, false,
                        LayoutOutput::from_size({other_w, known.height.value_or(c.pb_sum.height)}), nullptr);
                }
            }
        }
        known.width = w;
        c.inner.width = f32_max(w - c.pb_sum.width, 0);
        c.available.width = AvailableSpace::definite(*c.inner.width);
        if (input.run_mode == RunMode::ComputeSize && input.axis == RequestedAxis::Horizontal) {
            output.size = {w, known.height.value_or(c.pb_sum.height)};
            return output;
        }
    }
    // Only a column container's items have one.
    if (a.row) {
        line_limit = c.inner.width;
    } else {
        for_own_items([&](FlexItem& item) { determine_fit_content_cross_size(host, item, c); });
    }

    // css-flexbox-1 §9.2 step 3.
    ItemSteps steps(host, c, kept.record().get(), items.size());
    for_own_items([&](FlexItem& item) { steps.base_size(item); });

    // css-flexbox-1 §9.2 step 4: determine the main size of the flex container. A row container's width is
    // known by now; a column container's auto height is its content: the largest line, clamped.
    std::vector<FlexLine>& lines = scratch->lines;
    auto content_main_size = [&] {
        float largest = 0;
        for (const FlexLine& line : lines) {
            float sum = c.gap_main * static_cast<float>(line.end - line.begin - 1);
            for (std::size_t i = line.begin; i < line.end; ++i) sum += outer_hypothetical_main(items[i]);
            largest = f32_max(largest, sum);
        }
        return f32_max(clamp_min_max(largest + pb_main, main_of(c, c.min_size), main_of(c, c.max_size)),
                       pb_main);
    };
    // AD-HOC: a multi-line column container told a height that is not definite (its flexed height in a
    // column container of indefinite height, css-flexbox-1 §9.8) keeps the lines of its auto height when
    // the height it is told is that one, as Chromium does (it keeps that layout), though breaking them at
    // the told height (§9.3 step 5) can give more lines where negative margins make the content height
    // smaller than the items that fit in one line.
    const bool told_indefinite_height =
        !a.row && a.multi_line && input.known_dimensions.height && input.known_indefinite.height;
    collect_flex_items_into_flex_lines(items, c, told_indefinite_height ? auto_line_limit : line_limit,
                                       lines);
    if (told_indefinite_height && !same_bits(content_main_size(), *known.height))
        collect_flex_items_into_flex_lines(items, c, line_limit, lines);
    const float inner_main = main_of(c, c.inner) ? *main_of(c, c.inner) : content_main_size() - pb_main;
    // A size-only answer of a container whose cross size is definite is known now: what follows sizes the
    // items and the lines within it.
    const bool perform = input.run_mode == RunMode::PerformLayout;
    if (!perform && cross_of(c, c.inner)) {
        output.size = a.size(inner_main + pb_main, *cross_of(c, c.inner) + a.cross(c.pb_sum));
        return output;
    }

    // css-flexbox-1 §9.3 step 6: resolve the flexible lengths of all the flex items.
    bool growing = false;
    for (const FlexLine& line : lines) {
        // Over kept items, the kept inputs of the unchanged ones stand (their minimums too, the line
        // shrinking or growing as before).
        std::vector<FlexingItem>& flexing = patching ? keeping->flexing : scratch->flexing;
        const std::size_t count = line.end - line.begin;
        auto fill_all = [&] {
            flexing.resize(count);
            for (std::size_t k = 0; k < count; ++k) fill_flexing_item(flexing[k], items[line.begin + k], a);
        };
        const bool kept_inputs = patching && flexing.size() == count;
        if (kept_inputs) {
            for (std::uint32_t k : changed_items) fill_flexing_item(flexing[k], items[k], a);
        } else {
            fill_all();
        }
        growing = line_is_growing(flexing, c, inner_main);
        const bool as_before = kept_inputs && growing == kept_growing;
        if (patching && !as_before) {
            // The unchanged items' automatic minimums were measured for a shrinking line, or left for a
            // growing one: they are taken back to what their base size step gave.
            for (std::size_t k = 0; k < items.size(); ++k) {
                if (!fresh[k]) steps.base_size(items[k]);
            }
            fill_all();
        }
        // A line kept for the next layout keeps its items' minimums too, so it measures them.
        if (!growing && (patching || keeping || !fits_at_base_sizes(flexing, c, inner_main))) {
            auto defer = [&](std::size_t k) {
                FlexItem& item = items[line.begin + k];
                determine_deferred_minimum(steps, item);
                flexing[k].min = item.min_main;
            };
            if (as_before) {
                for (std::uint32_t k : changed_items) defer(k);
            } else {
                for (std::size_t k = 0; k < count; ++k) defer(k);
            }
        }
        // Refilled, the items' hypothetical main sizes are summed again.
        resolve_flexible_lengths(flexing, c, inner_main,
                                 patching && !as_before ? line_is_growing(flexing, c, inner_main) : growing);
        // 6. Set each item's used main size to its target main size (`target_main_size` is read from here
        // on). An unchanged item kept over has its own already where it is the same: it is settled.
        if (patching) settled.assign(count, 0);
        for (std::size_t k = 0; k < count; ++k) {
            const float target = flexing[k].target;
            if (patching && !own_steps(k) && same_bits(kept_main(k), target)) {
                settled[k] = 1;
            } else {
                items[line.begin + k].target_main_size = target;
            }
        }
    }

    // css-flexbox-1 §9.4 step 7: it reads the item and its flexed main size.
    for (std::size_t k = 0; k < items.size(); ++k) {
        FlexItem& item = items[k];
        if (patching && settled[k]) continue;
        if (const std::optional<float> stretched = definite_stretched_cross(item, c)) {
            // The line's cross size is the container's; the item's own is not needed.
            item.hypothetical_cross_size = *stretched;
            continue;
        }
        steps.hypothetical_cross_size(item, perform);
    }

    // css-flexbox-1 §9.4 step 8.
    calculate_cross_size_of_each_flex_line(items, lines, c, any_baseline_aligned);

    // css-flexbox-1 §9.6 step 15: determine the flex container's used cross size: the definite one, or the
    // sum of the flex lines' cross sizes, clamped.
    const float pb_cross = a.cross(c.pb_sum);
    float inner_cross;
    if (cross_of(c, c.inner)) {
        inner_cross = *cross_of(c, c.inner);
    } else {
        float sum = lines.empty() ? 0.0f : c.gap_cross * static_cast<float>(lines.size() - 1);
        for (const FlexLine& line : lines) sum += line.cross_size;
        inner_cross = f32_max(clamp_min_max(sum + pb_cross, cross_of(c, c.min_size), cross_of(c, c.max_size)),
                              pb_cross) -
                      pb_cross;
    }

    // A size-only answer is the size alone (host.cpp): what follows places the items.
    if (!perform) {
        output.size = a.size(inner_main + pb_main, inner_cross + pb_cross);
        return output;
    }

    // css-flexbox-1 §9.4 step 9.
    // NOTE: browsers stretch the lines into the container's used cross size also when it comes from the
    // min or max cross size of an auto-sized container.
    handle_align_content_stretch(lines, c, inner_cross);

    // css-flexbox-1 §9.4 step 11. A settled item of a line of the same cross size (and baseline) as before
    // has its used cross size and its place across as before.
    const bool same_line = patching && same_bits(lines.front().cross_size, keeping->line_cross_size) &&
                           same_bits(lines.front().max_baseline, keeping->line_max_baseline);
    const std::uint8_t* const skip = same_line ? settled.data() : nullptr;
    for (const FlexLine& line : lines) {
        determine_used_cross_size_of_each_item(items, line, c, skip);
        fit_unstretched_items_into_line(host, items, line, c);
    }

    const Size<float> container_size = a.size(inner_main + pb_main, inner_cross + pb_cross);
    // css-flexbox-1 §8.5: the first baseline comes from the first line's baseline-aligned items, else from
    // its first item (synthesized from its border box when it has none).
    // AD-HOC: under wrap-reverse browsers take the last line, the one nearest the top or left edge.
    // A size-only answer has no baseline (host.cpp), so only a layout looks for it.
    std::optional<std::size_t> baseline_item;
    if (perform && !lines.empty()) {
        const FlexLine& baseline_line = a.wrap_reverse ? lines.back() : lines.front();
        // AD-HOC: browsers take the items in their physical order (the last one first under a reversed main
        // axis).
        const std::size_t n = baseline_line.end - baseline_line.begin;
        auto physical = [&](std::size_t k) {
            return a.main_reverse ? baseline_line.end - 1 - k : baseline_line.begin + k;
        };
        baseline_item = baseline_line.begin;
        if (n > 0) baseline_item = physical(0);
        for (std::size_t k = 0; a.row && any_baseline_aligned && k < n; ++k) {
            if (participates_in_baseline_alignment(items[physical(k)], a)) {
                baseline_item = physical(k);
                break;
            }
        }
    }

    // css-flexbox-1 §9.5 step 12 and §9.6 steps 13, 14 and 16.
    for (const FlexLine& line : lines) {
        distribute_remaining_free_space(items, line, c, inner_main, patching ? settled.data() : nullptr,
                                        any_auto_margin);
        align_items_along_cross_axis(items, line, c, skip, any_auto_margin);
    }
    align_all_flex_lines(lines, c, inner_cross);

    output.size = container_size;

    // Final layout of each item with its used sizes (redoing layout of stretched items with the used cross
    // size as definite, css-flexbox-1 §9.4 step 11), then its position.
    const OptSize inner_final{container_size.width - c.pb_sum.width, container_size.height - c.pb_sum.height};
    Size<float> content_size{0, 0};
    for (const FlexLine& line : lines) {
        for (std::size_t i = line.begin; i < line.end; ++i) {
            FlexItem& item = items[i];
            // A stretched item, or any item of a column container, has its cross size decided; a row
            // container's other items keep an auto height so that percentages inside behave as for auto.
            // An unchanged item of the same sizes as in the last final layout has that layout still (its
            // final request reads nothing else that can change), but for its first baseline, not kept.
            const bool laid_out = patching && settled[i] &&
                                  (same_line || same_bits(kept_cross(i), item.target_cross_size)) &&
                                  baseline_item != i;
            LayoutOutput out{};
            if (laid_out) {
                out.content_size = keeping->delivered[i].content_size;
            } else if (perform) {
                std::optional<float> cross;
                if (item.stretched || !a.row || item.definite_cross) cross = item.target_cross_size;
                // css-flexbox-1 §9.8: the flexed main size is definite when the container's main size or the
                // item's flex basis is. An item of a column container is told its height either way, marked
                // as not definite for its contents where it is not; a row container's unflexed item of
                // indefinite main size is left to size itself (to the same width).
                const bool main_definite = flexed_main_size_is_definite(item, c);
                const FinalRequest final_request{a.row,         item.target_main_size, cross,
                                                 main_definite || !a.row, main_definite,
                                                 c.percent_basis};
                out = final_layout_of_item(host, item, final_request);
            } else {
                out.size = a.size(item.target_main_size, item.target_cross_size);
            }
            const Size<float> size = a.size(item.target_main_size, item.target_cross_size);

            // Flow offsets to physical positions.
            const float outer_main = item.target_main_size + a.main_sum(item.used_margin);
            const float outer_cross = item.target_cross_size + a.cross_sum(item.used_margin);
            const float flow_main =
                a.main_reverse ? inner_main - item.offset_main - outer_main : item.offset_main;
            const float line_start =
                a.wrap_reverse ? inner_cross - line.offset_cross - line.cross_size : line.offset_cross;
            const float in_line =
                a.wrap_reverse ? line.cross_size - item.offset_cross - outer_cross : item.offset_cross;
            const float main_pos = a.main_start(c.pb) + flow_main + a.main_start(item.used_margin);
            const float cross_pos =
                a.cross_start(c.pb) + line_start + in_line + a.cross_start(item.used_margin);
            Point<float> location =
                a.row ? Point<float>{main_pos, cross_pos} : Point<float>{cross_pos, main_pos};

            // CSS Position 3 §3.4: a relative offset moves the box without affecting its siblings; left beats
            // right and top beats bottom.
            // The baseline does not follow the relative offset (as in block layout).
            const float unshifted_y = location.y;
            if (item.has_inset) {
                // The lines hold the items in order.
                BOX_LAYOUT_CHECK(next_inset->item == i, "item insets out of order");
                const Rect<LengthPercentageAuto>& style_inset = (next_inset++)->inset;
                const Rect<std::optional<float>> inset{
                    maybe_resolve(style_inset.left, inner_final.width, host),
                    maybe_resolve(style_inset.right, inner_final.width, host),
                    maybe_resolve(style_inset.top, c.percent_basis.height, host),
                    maybe_resolve(style_inset.bottom, c.percent_basis.height, host)};
                location.x += finite_or_zero(inset.left ? *inset.left : (inset.right ? -*inset.right : 0.0f));
                location.y += finite_or_zero(inset.top ? *inset.top : (inset.bottom ? -*inset.bottom : 0.0f));
            } else {
                // As the offsets of auto insets would: adding 0 turns -0 into 0.
                location.x += 0.0f;
                location.y += 0.0f;
            }

            if (baseline_item == i) {
                output.first_baselines.y =
                    unshifted_y +
                    (out.first_baselines.y ? finite_or_zero(*out.first_baselines.y) : size.height);
            }

            if (laid_out && (!any_auto_margin || !item.any_auto_margin())) {
                // Of a layout as before, only the place can differ (with no auto margin to take up space).
                // The host keeps a layout it was given, while the item's parent does not change it.
                Layout& delivered = keeping->delivered[i];
                if (!same_bits(delivered.location.x, location.x) ||
                    !same_bits(delivered.location.y, location.y)) {
                    delivered.location = location;
                    host.set_unrounded_layout(item.node, delivered);
                }
            } else if (perform) {
                Layout layout;
                layout.location = location;
                layout.size = size;
                layout.content_size = out.content_size;
                layout.padding = item.edges.padding;
                layout.border = item.edges.border;
                layout.margin = item.used_margin;
                if (!keeping) {
                    host.set_unrounded_layout(item.node, layout);
                } else if (Layout& delivered = keeping->delivered[i];
                           own_steps(i) || !same_layout_of_unchanged_item(delivered, layout)) {
                    // The host keeps a layout it was given, while the item's parent does not change it.
                    delivered = layout;
                    host.set_unrounded_layout(item.node, layout);
                }
            }
            // CSS Overflow 3 §2.2: the items' margin boxes and their own visible overflow.
            const Size<float> extent{f32_max(size.width, out.content_size.width),
                                     f32_max(size.height, out.content_size.height)};
            if (extent.width > 0 && extent.height > 0) {
                content_size.width = f32_max(content_size.width, location.x + extent.width);
                content_size.height = f32_max(content_size.height, location.y + extent.height);
            }
        }
    }

    // AD-HOC: as in browsers, a scroll container's baseline stays within its border box.
    if (c.scrollable.scroll_container && output.first_baselines.y)
        output.first_baselines.y = f32_max(f32_min(*output.first_baselines.y, container_size.height), 0);

    if (!perform) {
        output.content_size = content_size;
        return output;
    }

    for (NodeId child : hidden_children) {
        LayoutInput hidden;
        hidden.run_mode = RunMode::PerformHiddenLayout;
        host.layout_child(child, hidden, nullptr);
    }
    // The absolutely positioned children of a layout over kept items stand where none of them changed and
    // the container kept its size; without any, they add nothing.
    Size<float> absolute_content{0, 0};
    if (patching && !absolute_changed && same_bits(container_size.width, keeping->size.width) &&
        same_bits(container_size.height, keeping->size.height)) {
        absolute_content = keeping->absolute_content;
    } else if (patching ? !keeping->absolute_children.empty() : !absolute_children.empty()) {
        if (patching) absolute_children = keeping->absolute_children;
        std::vector<AbsoluteChild> absolute;
        absolute.reserve(absolute_children.size());
        for (NodeId child : absolute_children) {
            absolute.push_back(
                AbsoluteChild{child, static_position_of_absolute_child(
                                         tree.style(child), c, {*inner_final.width, *inner_final.height})});
        }
        absolute_content =
            layout_absolute_children(host, absolute, container_size, c.edges.border, c.scrollable);
    }
    output.content_size = {f32_max(content_size.width, absolute_content.width),
                           f32_max(content_size.height, absolute_content.height)};
    if (keeping) {
        // The items, as this layout leaves them, for the next.
        if (!patching) {
            keeping->item_of_child.resize(children.size());
            std::uint32_t k = 0;
            std::size_t b = 0;
            for (std::size_t p = 0; p < children.size(); ++p) {
                std::uint32_t& kind = keeping->item_of_child[p];
                if (k < items.size() && items[k].node == children[p]) {
                    kind = k++;
                } else if (b < absolute_children.size() && absolute_children[b] == children[p]) {
                    kind = kAbsoluteChild;
                    ++b;
                } else {
                    kind = kHiddenChild;
                }
            }
            keeping->absolute_children = absolute_children;
        }
        keeping->size = container_size;
        keeping->absolute_content = absolute_content;
        keeping->valid = true;
        keeping->request = key_of(input);
        keeping->detached_layouts = detached_layouts;
        keeping->growing = growing;
        keeping->line_cross_size = lines.front().cross_size;
        keeping->line_max_baseline = lines.front().max_baseline;
        keeping->any_baseline_aligned = any_baseline_aligned;
        keeping->any_auto_margin = any_auto_margin;
        keeping->any_inset = any_inset;
        keeping->entries = kept.record()->entries.data();
        keeping->changed.clear();
        items.swap(keeping->items);
        if (!patching) keeping->flexing.swap(scratch->flexing);
    }
    return output;
}

}  // namespace box_layout
