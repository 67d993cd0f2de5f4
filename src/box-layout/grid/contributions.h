#pragma once
// Grid items' sizes (css-grid-2 §6) and their contributions to the tracks (css-grid-2 §12.5, CSS Sizing 3
// §5.1).

#include <optional>
#include <vector>

#include "box-layout/grid/grid_internal.h"
#include "box-layout/grid/tracks.h"

namespace box_layout::grid {

inline bool is_stretched(const GridItem& item, int a) {
    const bool auto_size = a == kColumns ? item.auto_size.width : item.auto_size.height;
    const bool auto_margin = a == kColumns ? (item.margin_auto.left || item.margin_auto.right)
                                           : (item.margin_auto.top || item.margin_auto.bottom);
    return (a == kColumns ? item.justify : item.align) == AlignItems::Stretch && auto_size && !auto_margin;
}

// Whether the min-content or max-content width of a box may change once its height is definite: a
// descendant that is replaced or has a preferred aspect ratio takes its height from it (stretched in a flex
// row or a grid row, or through a percentage height), or the box is a wrapping column flex container.
// Descendants of a fixed height, or boxes of a fixed width, shield their content.
bool content_width_follows_height(const Tree& tree, NodeId node, int depth = 8);

// The item's margins, padding and border and its size styles against the grid area (css-grid-2 §6.1:
// percentages of margins and padding resolve against the grid area's inline size).
void resolve_item_edges(LayoutHost& host, GridItem& item, std::optional<float> area_width);

// Size styles with the lengths that do not resolve to a finite value absent.
inline SizeStyles finite_sizes(SizeStyles s) {
    s.size = {finite_or_none(s.size.width), finite_or_none(s.size.height)};
    s.min_size = {finite_or_none(s.min_size.width), finite_or_none(s.min_size.height)};
    s.max_size = {finite_or_none(s.max_size.width), finite_or_none(s.max_size.height)};
    return s;
}

// The item's size styles against a grid area; the last answer is kept, as the same area is asked for many
// times in a pass.
inline SizeStyles item_sizes(LayoutHost& host, const GridItem& item, OptSize area) {
    if (item.sizes_valid && (item.sizes_fixed || (same_bits(item.sizes_area.width, area.width) &&
                                                  same_bits(item.sizes_area.height, area.height)))) {
        return item.sizes;
    }
    const SizeStyles s = finite_sizes(resolve_size_styles(item.details->sizing, area, item.pb_sum, host));
    item.sizes = s;
    item.sizes_area = area;
    item.sizes_valid = true;
    return s;
}

// css-grid-2 §6.2 and css-align-3 §6.1: the border-box width of an item in a grid area `area_w` wide: its
// width, the area less its margins when stretched, or else fit-content within the area.
float item_width_in_area(LayoutHost& host, const GridItem& item, float area_w, std::optional<float> area_h);

// The border-box height of an item `width` wide in a grid area of height `area_h` (indefinite while the
// rows are sized).
float item_height_in_area(LayoutHost& host, const GridItem& item, float width, float area_w,
                          std::optional<float> area_h);

// css-grid-2 §6: an in-flow child as a grid item, copied from its style (`s`, which must not be held across a
// child call) and the container's.
// NOTE: inlined, as it runs once per item in every layout.
[[gnu::always_inline]] inline void collect_grid_item(GridItem& item, ItemDetails& details, NodeId node,
                                                     const BoxStyle& s, const GridContainer& c,
                                                     const Tree& tree) {
    item.node = node;
    item.details = &details;
    details.margin = s.margin;
    details.inset = s.inset;
    details.sizing = SizingFields::of(s);
    // A width of min-content or max-content is no automatic width: it does not stretch (css-align-3 §6.1).
    item.auto_size = {s.size.width.is_auto() && s.content_width == ContentWidth::None, s.size.height.is_auto()};
    item.auto_min_size = {s.min_size.width.is_auto(), s.min_size.height.is_auto()};
    item.scroll_container = s.is_scroll_container();
    item.replaced = s.replaced;
    if (usable_ratio(s.aspect_ratio)) item.ratio = s.aspect_ratio;
    auto is_length = [](const Dimension& d) {
        return d.kind == Dimension::Kind::Length || d.kind == Dimension::Kind::Auto;
    };
    item.sizes_fixed = is_length(s.size.width) && is_length(s.size.height) && is_length(s.min_size.width) &&
                       is_length(s.min_size.height) && is_length(s.max_size.width) &&
                       is_length(s.max_size.height);
    auto lp_is_length = [](const LengthPercentage& l) { return l.kind == LengthPercentage::Kind::Length; };
    item.edges_fixed = is_length(s.margin.left) && is_length(s.margin.right) && is_length(s.margin.top) &&
                       is_length(s.margin.bottom) && lp_is_length(s.padding.left) &&
                       lp_is_length(s.padding.right) && lp_is_length(s.padding.top) &&
                       lp_is_length(s.padding.bottom);
    item.margin_auto = {s.margin.left.is_auto(), s.margin.right.is_auto(), s.margin.top.is_auto(),
                        s.margin.bottom.is_auto()};
    // css-grid-2 §6.2 and css-align-3 §6.1: `normal` behaves as stretch for grid items, as start for
    // replaced ones.
    // NOTE: browsers stretch items with a preferred aspect ratio as well; the ratio then sizes the
    // contribution, not the used size.
    const AlignItems normal_inline = item.replaced ? AlignItems::Start : AlignItems::Stretch;
    const AlignItems normal_block = normal_inline;
    item.justify = s.justify_self ? *s.justify_self : c.justify_items.value_or(normal_inline);
    item.justify_normal = !s.justify_self && !c.justify_items;
    item.align = s.align_self ? *s.align_self : c.align_items.value_or(normal_block);
    item.align_normal = !s.align_self && !c.align_items;
    item.width_follows_height = is_stretched(item, kRows) && content_width_follows_height(tree, node);
    // NOTE: browsers count a replaced item of a fixed width too, not a box with a preferred aspect ratio.
    const bool ratio_width = item.replaced || (item.ratio && s.size.width.kind != Dimension::Kind::Length);
    item.ratio_from_area_height = ratio_width && (is_stretched(item, kRows) || !is_length(s.size.height));
}

// css-grid-2 §12.5 and CSS Sizing 3 §5.1: the min-content, max-content and minimum contributions of an
// item to the columns (margin boxes). `area_h` is the height of the item's grid area once the rows are sized
// (css-grid-2 §12.1 step 3). `need_max_content`: a sizing step may read the max-content contribution;
// without it, measuring that is put off until one does.
void measure_column_contributions(LayoutHost& host, GridItem& item, const GridAxis& columns,
                                  std::optional<float> area_h, bool need_max_content);

// css-grid-2 §12.5: the contributions of an item to the rows, its height measured at its width in the
// columns, raised by its baseline shim.
void measure_row_contributions(LayoutHost& host, GridItem& item, const GridAxis& columns,
                               const GridAxis& rows);

// Whether sizing the columns in a definite width reads the item's min-content or max-content width: it
// spans an intrinsic column, and where only auto minimums are intrinsic (with fixed maximums, or flexible
// ones), its minimum contribution is its content-based minimum size (css-grid-2 §6.6, §12.5).
bool width_contribution_measured(const GridItem& item, const GridAxis& columns);

// css-grid-2 §12.5 step 1: shim baseline-aligned items so that their contributions reflect their
// alignment: the items sharing a start row align their baselines, each shifted down by the difference of
// its ascent from the largest.
void shim_baseline_aligned_items(LayoutHost& host, std::vector<GridItem>& items, const GridAxis& columns,
                                 const GridAxis& rows);

// What the track sizing reads of an item in the columns: its column contributions. css-grid-2 §12.1 step 1:
// before the rows are sized, rows with a fixed max track sizing function count as that size for items whose
// width follows their height, through a ratio or through their content. `rows_known` re-measures those
// items at the heights of their grid areas.
struct ColumnContributions {
    LayoutHost& host;
    const GridAxis& columns;
    const GridAxis& rows;
    bool rows_known;
    void operator()(GridItem& item, bool need_max_content) const {
        std::optional<float> area_h;
        if (rows_known)
            area_h = area_size(rows, item, kRows);
        else if (item.replaced || item.ratio || item.width_follows_height)
            area_h = fixed_max_limit(rows, item, kRows, false);
        measure_column_contributions(host, item, columns, area_h, need_max_content);
    }
};

// What the track sizing reads of an item in the rows: its row contributions.
struct RowContributions {
    LayoutHost& host;
    const GridAxis& columns;
    const GridAxis& rows;
    void operator()(GridItem& item, bool) const { measure_row_contributions(host, item, columns, rows); }
};

}  // namespace box_layout::grid
