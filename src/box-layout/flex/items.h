#pragma once
// What the steps of flex layout share (flex.cpp): the container, its items and lines in main/cross terms,
// the small helpers every step reads them through, and the requests an item is asked through.

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <memory>
#include <span>
#include <vector>

#include "box-layout/host.h"

namespace box_layout::flexbox {

// Flex factors are kept finite so that no product or sum of them becomes infinite or NaN.
inline float sane_factor(float v) {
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

struct ItemEntry;

// An optional length in four bytes, for what an item keeps (copied on every run, and kept with each item
// from one layout to the next): every length an item keeps is finite or absent, so NaN stands for absent.
class CompactLength {
  public:
    CompactLength() = default;
    CompactLength(std::nullopt_t) {}  // NOLINT: converts as std::optional does
    CompactLength(const std::optional<float>& v) : value_(v ? *v : kAbsent) {}  // NOLINT: likewise
    CompactLength(float v) : value_(v) {}                                       // NOLINT: likewise
    operator std::optional<float>() const {                                     // NOLINT: likewise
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
        return {
            {size.width, size.height}, {min_size.width, min_size.height}, {max_size.width, max_size.height}};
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
    // Stretched: align-self stretch, an auto cross size and no auto cross-axis margin (css-flexbox-1 §9.4
    // step 11).
    bool stretch = false;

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
    // css-flexbox-1 §9.8 rule 3: a stretched item of a single-line container with a definite cross size has
    // a definite cross size, the container's inner cross size less its margins (clamped).
    CompactLength stretched_cross;

    ItemEntry* entry = nullptr;  // what the container's record keeps of the child, if it keeps one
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

inline LayoutInput size_request(RequestedAxis axis, SizingMode mode, OptSize known, OptSize parent,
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
inline float transfer_through_ratio(const FlexItem& item, float other, bool to_width) {
    return to_width ? width_from_ratio(*item.ratio, item.box_sizing, other, item.pb_sum)
                    : height_from_ratio(*item.ratio, item.box_sizing, other, item.pb_sum);
}

inline AlignSelf resolve_align_self(std::optional<AlignSelf> self, AlignItems items) {
    return self ? *self : items;
}

// Of an `OptSize` or a `CompactSize`.
template <typename Length>
std::optional<float> main_of(const FlexContainer& container, const Size<Length>& s) {
    return container.axes.main(s);
}
template <typename Length>
std::optional<float> cross_of(const FlexContainer& container, const Size<Length>& s) {
    return container.axes.cross(s);
}

inline float clamp_main(const FlexItem& item, const FlexContainer& container, float v) {
    return f32_max(clamp_min_max(v, item.min_main, item.max_main), container.axes.main(item.pb_sum));
}

inline float clamp_stretched_cross(const FlexItem& item, const FlexContainer& container, float v) {
    return f32_max(clamp_min_max(v, item.stretch_min_cross, item.stretch_max_cross),
                   container.axes.cross(item.pb_sum));
}

inline float clamp_cross(const FlexItem& item, const FlexContainer& container, float v) {
    // CSS Box Sizing 4 §5.1: a non-replaced item with an aspect ratio sizes its automatic cross size itself,
    // the automatic minimum (its content) limited by its own maximum only: the limits its main-axis ones
    // transfer through the ratio bound the ratio size, which its layout already applied.
    if (item.ratio && !item.replaced) return clamp_stretched_cross(item, container, v);
    return f32_max(
        clamp_min_max(v, cross_of(container, item.sizes.min_size), cross_of(container, item.sizes.max_size)),
        container.axes.cross(item.pb_sum));
}

// Decides what the item's style and the container's sizes (which no later step changes) give for the steps
// that ask it again and again.
inline void settle_item(FlexItem& item, const FlexContainer& container) {
    const FlexAxes& axes = container.axes;
    item.cross_auto_margin = axes.cross_start(item.margin_auto) || axes.cross_end(item.margin_auto);
    item.stretch =
        item.align_self == AlignSelf::Stretch && axes.cross(item.size_auto) && !item.cross_auto_margin;
    // A cross size the caller marks as not definite (see LayoutInput) still sizes the line, but does not
    // make the stretched size definite.
    // NOTE: only a column container's inner width is decided later, and then its percentage basis has none. A
    // height through the aspect ratio is that basis before the content floors the container's height.
    item.stretched_cross = std::nullopt;
    if (axes.multi_line || !cross_of(container, container.percent_basis) || !item.stretch) return;
    item.stretched_cross = clamp_stretched_cross(
        item, container, *cross_of(container, container.percent_basis) - item.margin_cross);
}

// The cross size used while the item's main size is found: its own definite cross size, the stretched one,
// or, for a column container whose items would otherwise fill the line, the fit-content width.
inline std::optional<float> cross_size_for_main_sizing(const FlexItem& item, const FlexContainer& container) {
    if (item.definite_cross) return item.definite_cross;
    if (item.stretched_cross) return item.stretched_cross;
    if (!container.axes.row) return item.fit_content_cross;
    return std::nullopt;
}

inline float outer_hypothetical_main(const FlexItem& item) {
    return item.hypothetical_main_size + item.margin_main;
}

// The main-axis gaps between a line's `count` items.
inline float main_gaps(const FlexContainer& container, std::size_t count) {
    return count > 1 ? container.gap_main * static_cast<float>(count - 1) : 0.0f;
}

// A line's outer main sizes and the gaps between them, `sum` as added in f32, held as browsers add them
// where it leaves the layout range: each item's outer size with the gap after it, saturating, and the last
// gap taken off at the end (so a huge gap between small items leaves a small sum). `outer(i)` is the outer
// size of the line's item `i` of `count`.
template <typename Outer>
float line_sum_in_range(float sum, std::size_t count, float gap, Outer outer) {
    if (!(std::fabs(sum) > kLayoutLimit) || std::isinf(sum)) return sum;
    float saturating = 0;
    for (std::size_t i = 0; i < count; ++i)
        saturating = saturating_add(saturating, saturating_add(outer(i), gap));
    return saturating_add(saturating, -gap);
}

// css-flexbox-1 §9.8: the flexed main size is definite when the container's main size or the item's flex
// basis is.
// NOTE: a preferred main size that the flex basis overrides, or a percentage one with no definite basis,
// does not make it definite, nor does flexing in a container of indefinite main size (grown into its min
// size or shrunk into its max size), as in browsers: percentages and stretched items inside the item
// behave as for an auto size.
inline bool flexed_main_size_is_definite(const FlexItem& item, const FlexContainer& container) {
    return main_of(container, container.percent_basis) || item.basis_is_definite;
}

// css-flexbox-1 §8.3. NOTE: in a column container the items have no baseline across the main axis; browsers
// align the baselines synthesized from their border boxes' start edges.
inline bool participates_in_baseline_alignment(const FlexItem& item) {
    return item.align_self == AlignSelf::Baseline && !item.cross_auto_margin;
}

// The distance from the item's outer cross-start edge (in flow terms) to its baseline.
// NOTE: under wrap-reverse the cross-start edge is the bottom one, and browsers align the baselines'
// distances from it.
inline float baseline_from_cross_start(const FlexItem& item, const FlexAxes& axes, float cross_size) {
    const float from_start = item.baseline + axes.cross_start(item.margin);
    if (!axes.wrap_reverse) return from_start;
    return cross_size + item.margin_cross - from_start;
}

// css-flexbox-1 §4: the in-flow children become flex items; their style is copied and resolved against the
// container's content box. `item` arrives default-constructed and is filled in place (it is large).
[[gnu::always_inline]] inline void make_flex_item(ItemStyle& item, LayoutHost& host, NodeId node,
                                                  const BoxStyle& s, const FlexContainer& container) {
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
    item.align_self = resolve_align_self(s.align_self, container.align_items);
    item.replaced = s.replaced;
    item.scroll_container = s.is_scroll_container();
    if (usable_ratio(s.aspect_ratio)) item.ratio = s.aspect_ratio;

    // Percentages of margins and padding resolve against the container's inline size (CSS Box Model 3 §5).
    const std::optional<float> basis_w = container.percent_basis.width;
    item.edges = resolve_box_edges(s, basis_w, host);
    item.pb_sum = item.edges.padding_border_sum();
    const Rect<std::optional<float>> m = maybe_resolve(s.margin, basis_w, host);
    item.margin_auto = {s.margin.left.is_auto(), s.margin.right.is_auto(), s.margin.top.is_auto(),
                        s.margin.bottom.is_auto()};
    item.margin = {finite_or_zero(m.left.value_or(0)), finite_or_zero(m.right.value_or(0)),
                   finite_or_zero(m.top.value_or(0)), finite_or_zero(m.bottom.value_or(0))};
    item.margin_main = container.axes.main_sum(item.margin);
    item.margin_cross = container.axes.cross_sum(item.margin);
    // Read from a copy of its own, not from the item: each value goes to the item once, finite or absent.
    const SizeStyles sizes = resolve_size_styles(s, container.percent_basis, item.pb_sum, host);
    if (item.ratio) {
        // A stretched cross size is limited by the item's own cross min and max sizes, not by those its
        // main-axis limits give through the ratio.
        BoxStyle plain = s;
        plain.aspect_ratio.reset();
        const SizeStyles raw = resolve_size_styles(plain, container.percent_basis, item.pb_sum, host);
        item.stretch_min_cross = finite_or_none(container.axes.cross(raw.min_size));
        item.stretch_max_cross = finite_or_none(container.axes.cross(raw.max_size));
        item.own_min_main = finite_or_none(container.axes.main(raw.min_size));
        item.own_max_main = finite_or_none(container.axes.main(raw.max_size));
    } else {
        item.stretch_min_cross = finite_or_none(container.axes.cross(sizes.min_size));
        item.stretch_max_cross = finite_or_none(container.axes.cross(sizes.max_size));
        item.own_min_main = finite_or_none(container.axes.main(sizes.min_size));
        item.own_max_main = finite_or_none(container.axes.main(sizes.max_size));
    }
    item.sizes.size = {finite_or_none(sizes.size.width), finite_or_none(sizes.size.height)};
    item.sizes.min_size = {finite_or_none(sizes.min_size.width), finite_or_none(sizes.min_size.height)};
    item.sizes.max_size = {finite_or_none(sizes.max_size.width), finite_or_none(sizes.max_size.height)};
}

struct FinalRequest;

// Every request for an item goes through these (memory.cpp), which answer it from what the container
// remembers of the item where that still holds (the host drops a percentage basis the item cannot use, so
// that its measures share cache entries: host.cpp).
// `final_request`: for a final layout, the request in the final pass's terms (`final_layout_of_item`).
LayoutOutput layout_item(LayoutHost& host, const FlexItem& item, const LayoutInput& input,
                         const FinalRequest* final_request = nullptr);
// `measure_item` of an item the container remembers.
// NOTE: out of line, so that a request for an item of a container that remembers none (one of few items)
// costs little more than the call to the host.
[[gnu::noinline]] Size<float> measure_remembered_item(LayoutHost& host, const FlexItem& item,
                                                      const LayoutInput& input);
// A size-only request: only the size is read.
inline Size<float> measure_item(LayoutHost& host, const FlexItem& item, const LayoutInput& input) {
    if (!item.entry) return host.layout_child(item.node, input, nullptr).size;
    return measure_remembered_item(host, item, input);
}

}  // namespace box_layout::flexbox
