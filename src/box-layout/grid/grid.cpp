#include "box-layout/grid/grid.h"

#include <algorithm>
#include <optional>
#include <span>
#include <vector>

#include "box-layout/grid/alignment.h"
#include "box-layout/grid/contributions.h"
#include "box-layout/grid/grid_internal.h"
#include "box-layout/grid/patch.h"
#include "box-layout/grid/track_sizing.h"
#include "box-layout/grid/tracks.h"

// Grid layout, following css-grid-2 (https://www.w3.org/TR/css-grid-2/): the explicit grid (§7,
// explicit_grid.cpp), placement (§8, placement.cpp), absolutely positioned children (§9), alignment (§10,
// alignment.cpp), the grid item sizing rules (§6, contributions.cpp) and the grid sizing algorithm (§12,
// track_sizing.cpp). What a grid keeps between layouts is patch.cpp's.

namespace box_layout::grid {

namespace {

// One layout of a grid container: its request, its state as the steps of the algorithm build it, and the
// steps.
struct GridLayout {
    LayoutHost& host;
    Tree& tree;
    NodeId node;
    const LayoutInput& input;
    GridScratch& scratch;
    std::vector<GridItem>& items;
    GridAxis& columns;
    GridAxis& rows;

    // The container's own style, copied: child calls may rewrite it.
    GridContainer c;
    OptSize known;  // border-box size, where decided
    Rect<float> margin{};
    OptSize repeat_min, repeat_max;  // the limits auto repeats fill (css-grid-2 §7.2.3.2)
    OptSize min_inner;               // the content-box min size the tracks stretch to
    // A known height the caller marks as not definite.
    std::optional<float> indefinite_height;
    // Some item is baseline-aligned in its row; some item's width may follow its row height (the column and
    // row sizes are resolved again for those).
    bool any_baseline = false, resized_by_ratio = false;
    bool intrinsic_width = false;
    // CSS Box Sizing 4 §5: where the container has a usable aspect ratio (an inherent-size request), and
    // whether its width follows a definite height through it with the automatic minimum still to come.
    std::optional<RatioSizing> ratio;
    bool ratio_minimum_pending = false;
    // The content-box height of an automatic height that the aspect ratio prefers: definite for the rows.
    std::optional<float> ratio_inner_height;
    // The content-box height the rows are sized in: the definite one, else the one the ratio prefers.
    std::optional<float> rows_inner_height() const { return c.inner.height ? c.inner.height : ratio_inner_height; }
    float column_gap = 0, row_gap = 0;
    // The rows' sum from css-grid-2 §12.1 step 2, and the auto height it gives.
    float first_rows_size = 0, auto_height = 0;
    bool rows_in_resolved_height = false, rows_sized_again = false;

    GridLayout(LayoutHost& h, NodeId n, const LayoutInput& in, GridScratch& s)
        : host(h),
          tree(h.tree()),
          node(n),
          input(in),
          scratch(s),
          items(s.items),
          columns(s.columns),
          rows(s.rows) {}

    std::optional<LayoutOutput> resolve_container_box();
    void collect_grid_items();
    void resolve_explicit_grid();
    void place_grid_items_in_implicit_grid();
    void size_columns(AvailableSpace space, std::optional<float> basis, bool rows_known);
    void size_rows(std::optional<float> basis, std::optional<float> available, bool flexible_fill_min = true);
    void leave_cyclic_items_out_of_baseline_alignment();
    std::optional<LayoutOutput> resolve_column_sizes(SizedColumns* sized_columns);
    void size_columns_in_definite_width(float inner_w, SizedColumns* sized_columns);
    std::optional<LayoutOutput> resolve_row_sizes();
    void resolve_sizes_again_for_ratios();
    void resolve_container_height();
    LayoutOutput lay_out_items_and_absolute_children();
};

// The container's box: its edges, and its border-box size where the request or its style decides it. Gives
// the answer when a size-only request needs nothing more.
std::optional<LayoutOutput> GridLayout::resolve_container_box() {
    known = input.known_dimensions;
    OptSize content_min;
    {
        const BoxStyle& style = tree.style(node);
        c.edges = resolve_box_edges(style, input.parent_size.width, host);
        c.pb = c.edges.padding_border();
        c.pb_sum = c.edges.padding_border_sum();
        const Rect<float> m = resolve_or_zero(style.margin, input.parent_size.width, host);
        margin = {finite_or_zero(m.left), finite_or_zero(m.right), finite_or_zero(m.top),
                  finite_or_zero(m.bottom)};
        c.gap_style = style.gap;
        scratch.template_columns = style.grid_template_columns;
        scratch.template_rows = style.grid_template_rows;
        scratch.auto_columns = style.grid_auto_columns;
        scratch.auto_rows = style.grid_auto_rows;
        c.flow = style.grid_auto_flow;
        c.justify_content = style.justify_content;
        c.align_content = style.align_content;
        c.justify_items = style.justify_items;
        c.align_items = style.align_items;
        c.scroll_container = style.is_scroll_container();
        // The repetition count of auto repeats follows the min and max sizes even when a caller measures the
        // content size.
        {
            const SizeStyles sizes = resolve_size_styles(style, input.parent_size, c.pb_sum, host);
            repeat_min = {finite_or_none(sizes.min_size.width), finite_or_none(sizes.min_size.height)};
            repeat_max = {finite_or_none(sizes.max_size.width), finite_or_none(sizes.max_size.height)};
        }
        if (input.sizing_mode == SizingMode::InherentSize) {
            resolve_container_size(style, input, c.pb_sum, margin, host, c.min_size, c.max_size, known);
            ratio = ratio_sizing_of(style, c.min_size, c.max_size, input.parent_size, c.pb_sum, host);
        } else {
            // AD-HOC: a measure of the content size (a flex item's flex base size) still stretches the auto
            // tracks to a min size that is a length, as browsers do, but not the flexible ones; a percentage
            // min height counts as indefinite there (grid/sizing/content-height-min-height.html,
            // grid/sizing/content-width-min-width.html).
            // Its own min sizes: not those the aspect ratio transfers from the other axis.
            const OptSize basis{input.parent_size.width, std::nullopt};
            if (usable_ratio(style.aspect_ratio)) {
                BoxStyle plain = style;
                plain.aspect_ratio.reset();
                content_min = resolve_size_styles(plain, basis, c.pb_sum, host).min_size;
            } else {
                content_min = resolve_size_styles(style, basis, c.pb_sum, host).min_size;
            }
        }
        const std::span<const NodeId> list = tree.children(node);
        scratch.children.assign(list.begin(), list.end());
    }
    if (known.width) known.width = f32_max(*known.width, c.pb_sum.width);
    if (known.height) known.height = f32_max(*known.height, c.pb_sum.height);
    // CSS Box Sizing 4 §5 and §5.1: the size the aspect ratio gives an automatic axis from the other one. A
    // definite height gives the width (no stretch), whose automatic minimum waits for the items; a definite
    // width gives a preferred height that the content floors where the automatic minimum height applies.
    if (ratio && !known.width && known.height) {
        known.width = width_through_ratio(*ratio, *known.height, std::nullopt);
        ratio_minimum_pending = ratio->automatic_minimum_width;
    }
    // A height the caller tells as not definite leaves the preferred height through the ratio definite for
    // the rows.
    const bool height_told_indefinite = input.known_dimensions.height && input.known_indefinite.height &&
                                        tree.style(node).size.height.is_auto();
    if (ratio && known.width && (!known.height || height_told_indefinite)) {
        const HeightLimits limits = ratio_height_limits(*ratio, height_through_ratio(*ratio, *known.width));
        if (ratio->automatic_minimum_height) {
            c.min_size.height = limits.min;
            c.max_size.height = limits.max;
            ratio_inner_height = f32_max(*limits.min - c.pb_sum.height, 0);
        } else if (height_told_indefinite) {
            ratio_inner_height = f32_max(*limits.min - c.pb_sum.height, 0);
        } else {
            known.height = f32_max(*limits.min, c.pb_sum.height);
        }
    }
    if (input.run_mode == RunMode::ComputeSize && known.width && known.height && !ratio_minimum_pending) {
        return LayoutOutput::from_size({*known.width, *known.height});
    }
    // css-flexbox-1 §9.8: a known height the caller marks as not definite (the flexed height of an item of an
    // auto-height column container) is the container's height, but the tracks are sized as for an auto
    // height first: percentage rows and gaps resolve against it only when the rows are sized again in it.
    if (known.height && input.known_indefinite.height) {
        indefinite_height = known.height;
        known.height.reset();
    }
    c.inner = {inner_of(known.width, c.pb_sum.width), inner_of(known.height, c.pb_sum.height)};
    min_inner = {maybe_sub(c.min_size.width ? c.min_size.width : content_min.width, c.pb_sum.width),
                 maybe_sub(c.min_size.height ? c.min_size.height : content_min.height, c.pb_sum.height)};
    return std::nullopt;
}

// css-grid-2 §6: in-flow children become grid items; absolutely positioned and display: none children are
// set aside.
void GridLayout::collect_grid_items() {
    std::vector<ItemDetails>& item_details = scratch.item_details;
    items.clear();
    item_details.clear();
    scratch.column_placements.clear();
    scratch.row_placements.clear();
    scratch.absolute_children.clear();
    scratch.hidden_children.clear();
    // Reserved so that no growth moves an item's details after the item points at them.
    items.reserve(scratch.children.size());
    item_details.reserve(scratch.children.size());
    for (NodeId child : scratch.children) {
        const BoxStyle& s = tree.style(child);
        if (s.display == Display::None) {
            scratch.hidden_children.push_back(child);
            continue;
        }
        if (s.position == Position::Absolute) {
            scratch.absolute_children.push_back(child);
            continue;
        }
        GridItem& item = items.emplace_back();
        ItemDetails& details = item_details.emplace_back();
        scratch.column_placements.push_back(s.grid_column);
        scratch.row_placements.push_back(s.grid_row);
        collect_grid_item(item, details, child, s, c, tree);
        any_baseline = any_baseline || item.align == AlignItems::Baseline;
        resized_by_ratio = resized_by_ratio || item.ratio || item.replaced || item.width_follows_height;
    }
}

// css-grid-2 §10.1 and §7.2: the gutters and the explicit grid. Percentage gutters resolve against the
// content box, as 0 while it is indefinite.
void GridLayout::resolve_explicit_grid() {
    column_gap = sanitize_non_negative(resolve_or_zero(c.gap_style.width, c.inner.width, host));
    row_gap = sanitize_non_negative(resolve_or_zero(c.gap_style.height, rows_inner_height(), host));
    auto inner_limit = [](std::optional<float> v, float pb) {
        return v ? std::optional<float>(f32_max(*v - pb, 0)) : v;
    };
    expand_track_list(scratch.template_columns,
                      {c.inner.width, inner_limit(repeat_max.width, c.pb_sum.width),
                       inner_limit(repeat_min.width, c.pb_sum.width)},
                      column_gap, host, scratch.explicit_columns);
    expand_track_list(scratch.template_rows,
                      {rows_inner_height(), inner_limit(repeat_max.height, c.pb_sum.height),
                       inner_limit(repeat_min.height, c.pb_sum.height)},
                      row_gap, host, scratch.explicit_rows);
}

// css-grid-2 §8 and §7.5: the items placed, and the tracks of the implicit grid split at every line an item
// or an absolutely positioned child starts or ends at.
void GridLayout::place_grid_items_in_implicit_grid() {
    GridPlacementResult& placement = scratch.placement;
    place_grid_items(scratch.column_placements, scratch.row_placements, scratch.explicit_columns.track_count,
                     scratch.explicit_rows.track_count, c.flow, placement);
    std::vector<GridPlacement>& absolute_columns = scratch.absolute_columns;
    std::vector<GridPlacement>& absolute_rows = scratch.absolute_rows;
    absolute_columns.clear();
    absolute_rows.clear();
    for (NodeId child : scratch.absolute_children) {
        absolute_columns.push_back(tree.style(child).grid_column);
        absolute_rows.push_back(tree.style(child).grid_row);
    }
    auto boundaries_of = [&](int a, const ExplicitTracks& ex,
                             GridSpan implicit) -> std::vector<std::int64_t>& {
        std::vector<std::int64_t>& lines = scratch.lines;
        lines.clear();
        for (const GridArea& area : placement.areas) {
            const GridSpan s = a == kColumns ? area.column : area.row;
            lines.push_back(s.start);
            lines.push_back(s.end);
        }
        const auto& absolute = a == kColumns ? absolute_columns : absolute_rows;
        for (const GridPlacement& p : absolute) {
            const auto [start, end] = absolute_lines(p, ex.track_count);
            for (const std::optional<std::int64_t>& line : {start, end}) {
                if (line && *line > implicit.start && *line < implicit.end) lines.push_back(*line);
            }
        }
        return lines;
    };
    build_grid_axis(scratch.explicit_columns, placement.columns, scratch.auto_columns,
                    boundaries_of(kColumns, scratch.explicit_columns, placement.columns), columns);
    build_grid_axis(scratch.explicit_rows, placement.rows, scratch.auto_rows,
                    boundaries_of(kRows, scratch.explicit_rows, placement.rows), rows);
    columns.gap = column_gap;
    rows.gap = row_gap;
    note_item_spans(items, placement.areas, columns, rows);
}

// css-grid-2 §12.1 step 1: resolve the sizes of the grid columns. `rows_known` re-measures the items whose
// widths follow their heights (a preferred aspect ratio, or such content) at the heights of their grid areas.
void GridLayout::size_columns(AvailableSpace space, std::optional<float> basis, bool rows_known) {
    resolve_track_sizing_functions(columns, basis, host);
    note_item_track_kinds(items, columns, kColumns);
    for (GridItem& item : items) {
        if (!rows_known || item.ratio || item.replaced || item.width_follows_height)
            item.measured[kColumns] = false;
        resolve_item_edges(host, item, std::nullopt);
    }
    SizingPass pass{columns, kColumns, space, min_inner.width};
    // A measure of the content width stretches the auto columns to the min width, not the flexible ones.
    pass.flexible_fill_min = input.sizing_mode == SizingMode::InherentSize;
    run_track_sizing_algorithm(pass, items, c.justify_content,
                               ColumnContributions{host, columns, rows, rows_known});
}

// css-grid-2 §12.1 step 2: resolve the sizes of the grid rows, the items' heights measured at their widths in
// the columns. `basis` resolves percentage rows.
void GridLayout::size_rows(std::optional<float> basis, std::optional<float> available,
                           bool flexible_fill_min) {
    resolve_track_sizing_functions(rows, basis, host);
    note_item_track_kinds(items, rows, kRows);
    for (GridItem& item : items) {
        item.measured[kRows] = false;
        item.baseline_shim = 0;
        resolve_item_edges(host, item, area_size(columns, item, kColumns));
    }
    if (any_baseline) shim_baseline_aligned_items(host, items, columns, rows);
    // The rows of a grid whose height is not definite are sized as for an indefinite available space, which
    // is no intrinsic sizing constraint unless the caller asks for its min-content height.
    const bool min_content = input.available_space.height.kind == AvailableSpace::Kind::MinContent;
    const AvailableSpace row_space = available     ? AvailableSpace::definite(*available)
                                     : min_content ? AvailableSpace::min_content()
                                                   : AvailableSpace::max_content();
    // AD-HOC: css-grid-2 §12.7.1 keeps flexible rows of an indefinite height within the max height; browsers
    // measure steps 3 and 4 at the rows found without it, and the rows are sized again in the clamped height
    // below.
    SizingPass pass{rows, kRows, row_space, min_inner.height};
    pass.flexible_fill_min = flexible_fill_min;
    run_track_sizing_algorithm(pass, items, c.align_content, RowContributions{host, columns, rows});
}

// css-grid-2, Column-axis Alignment (align-self): an item whose height depends on the size of an
// intrinsically sized row (a percentage of its grid area where a row it spans is intrinsic or flexible,
// whether or not the container's height is definite) does not take part in baseline alignment and uses its
// fallback alignment, start.
void GridLayout::leave_cyclic_items_out_of_baseline_alignment() {
    for (GridItem& item : items) {
        if (item.align != AlignItems::Baseline) continue;
        const Dimension::Kind h = item.details->sizing.size.height.kind;
        if (h != Dimension::Kind::Percent && h != Dimension::Kind::Calc) continue;
        for (std::size_t i = item.set_begin[kRows]; i < item.set_end[kRows]; ++i) {
            const TrackSet& t = rows.sets[i];
            if (t.has_intrinsic_min() || !t.has_fixed_max() || t.is_flexible()) {
                item.align = AlignItems::Start;
                break;
            }
        }
    }
}

// css-grid-2 §12.1 step 1 and §12.2: the container's width, from its content when not decided, and the
// columns sized in it. Gives the answer when a size-only request needs nothing more.
std::optional<LayoutOutput> GridLayout::resolve_column_sizes(SizedColumns* sized_columns) {
    // The rows' track sizing functions, which the column contributions read (fixed rows), resolved first.
    resolve_track_sizing_functions(rows, rows_inner_height(), host);
    note_item_track_kinds(items, rows, kRows);
    if (any_baseline) leave_cyclic_items_out_of_baseline_alignment();
    // css-grid-2 §12.2 and CSS Sizing 3 §5: the container's min-content and max-content widths are the
    // column sizes under those constraints, measured again at the row sizes as in steps 3 and 4 when items'
    // widths follow their heights.
    intrinsic_width = !known.width || ratio_minimum_pending;
    auto intrinsic = [&](AvailableSpace k) {
        size_columns(k, std::nullopt, false);
        if (resized_by_ratio) {
            position_tracks(columns, grid_size(columns), c.justify_content);
            // AD-HOC: browsers measure the intrinsic widths at flexible rows that an indefinite height
            // does not grow to the min height (auto rows still stretch to it), and at the container's own
            // min height, without the one its min width transfers through the aspect ratio.
            const std::optional<float> min_height = min_inner.height;
            if (ratio && !c.inner.height)
                min_inner.height = maybe_sub(ratio->own_min_size.height, c.pb_sum.height);
            size_rows(c.inner.height, c.inner.height, false);
            min_inner.height = min_height;
            position_tracks(rows, c.inner.height.value_or(grid_size(rows)), c.align_content);
            size_columns(k, std::nullopt, true);
        }
        return grid_size(columns);
    };
    if (ratio_minimum_pending) {
        // CSS Box Sizing 4 §5.1: the automatic minimum of a width through the aspect ratio is the
        // min-content width, measured as for an automatic width: percentage gaps count as 0 there
        // (css-align-3 §8.1), and resolve against the width it gives afterwards.
        columns.gap = sanitize_non_negative(resolve_or_zero(c.gap_style.width, std::nullopt, host));
        known.width = f32_max(
            *known.width, ratio_minimum_width(*ratio, saturating_add(intrinsic(AvailableSpace::min_content()),
                                                                     c.pb_sum.width)));
        if (input.run_mode == RunMode::ComputeSize && input.axis == RequestedAxis::Horizontal)
            return LayoutOutput::from_size({*known.width, known.height.value_or(c.pb_sum.height)});
        c.inner.width = f32_max(*known.width - c.pb_sum.width, 0);
        columns.gap = sanitize_non_negative(resolve_or_zero(c.gap_style.width, c.inner.width, host));
    }
    if (!known.width) {
        const AvailableSpace constraint = input.available_space.width;
        float inner_w;
        if (constraint.is_definite()) {
            const float min_content = intrinsic(AvailableSpace::min_content());
            const float max_content = intrinsic(AvailableSpace::max_content());
            const float available = constraint.value - margin.left - margin.right - c.pb_sum.width;
            inner_w = f32_min(f32_max(min_content, available), max_content);
        } else {
            inner_w = intrinsic(constraint);
        }
        known.width = f32_max(
            clamp_min_max(saturating_add(inner_w, c.pb_sum.width), c.min_size.width, c.max_size.width),
            c.pb_sum.width);
        if (input.run_mode == RunMode::ComputeSize && input.axis == RequestedAxis::Horizontal) {
            return LayoutOutput::from_size({*known.width, known.height.value_or(c.pb_sum.height)});
        }
        c.inner.width = f32_max(*known.width - c.pb_sum.width, 0);
        columns.gap = sanitize_non_negative(resolve_or_zero(c.gap_style.width, c.inner.width, host));
    }
    // NOTE: a size-only answer carries the size alone (host.cpp), so once both sizes are known the rest of
    // the layout has nothing to add to it.
    if (input.run_mode == RunMode::ComputeSize && known.height) {
        return LayoutOutput::from_size({*known.width, *known.height});
    }
    size_columns_in_definite_width(*c.inner.width, sized_columns);
    return std::nullopt;
}

// The columns sized and positioned in the container's content width `inner_w`, or, where nothing changed
// since its last layout at that width, the columns it kept then (`SizedColumns`, which stand only while no
// item's width follows its height).
void GridLayout::size_columns_in_definite_width(float inner_w, SizedColumns* sized_columns) {
    SizedColumns* memory = resized_by_ratio ? nullptr : sized_columns;
    if (sized_columns && resized_by_ratio) sized_columns->valid = false;
    if (memory && memory->recall(host, columns, items, inner_w, min_inner, c.justify_content)) return;
    size_columns(AvailableSpace::definite(inner_w), inner_w, false);
    position_tracks(columns, inner_w, c.justify_content);
    if (memory) memory->remember(columns, items, inner_w, min_inner, c.justify_content);
}

// css-grid-2 §12.1 step 2: the rows, and the auto height their sum gives. Gives the answer when a size-only
// request needs nothing more.
std::optional<LayoutOutput> GridLayout::resolve_row_sizes() {
    // AD-HOC: steps 3 and 4 measure the items at flexible rows that an indefinite height does not grow to the
    // min height either (auto rows still stretch to it); the min height only clamps the auto height
    // (grid/sizing/ratio-flexible-rows-min-height.html).
    size_rows(rows_inner_height(), rows_inner_height(), false);
    // The rows' sum from step 2 gives an auto height (below), unless the caller told it.
    first_rows_size = grid_size(rows);
    auto_height = indefinite_height.value_or(f32_max(
        clamp_min_max(saturating_add(first_rows_size, c.pb_sum.height), c.min_size.height, c.max_size.height),
        c.pb_sum.height));
    // The auto height does not depend on steps 3 and 4, nor on anything after them.
    if (input.run_mode == RunMode::ComputeSize) return LayoutOutput::from_size({*known.width, auto_height});
    return std::nullopt;
}

// css-grid-2 §12.1 steps 3 and 4: when items with a preferred or natural aspect ratio, or with content that
// has one, take their widths from the row sizes, re-resolve the columns with their new contributions, then
// the rows, once.
// AD-HOC: when the width an item contributes to an intrinsic column follows the height its grid area gives
// it (a stretched replaced item in an auto column, not one in fixed columns or in more than one column with a
// flexible one; or a stretched item of an auto or percentage width around content that takes its width from
// that height, such as a grid around a stretched box with an aspect ratio; and only where the column reads
// more of it than a minimum that is not content-based), browsers resolve an auto height from the rows of
// step 2 first, clamped by the min and max heights, and size the rows of step 4 in that definite height: a
// max height then keeps intrinsic rows from growing past it, as css-grid-2 §12.6 asks
// (grid/sizing/max-height-rows-again.html, grid/sizing/max-height-rows-content-ratio.html).
void GridLayout::resolve_sizes_again_for_ratios() {
    if (!resized_by_ratio) return;
    const float inner_w = *c.inner.width;
    // The row sizes and alignment of step 2 give the grid areas' heights.
    position_tracks(rows, c.inner.height.value_or(grid_size(rows)), c.align_content);
    size_columns(AvailableSpace::definite(inner_w), inner_w, true);
    position_tracks(columns, inner_w, c.justify_content);
    std::optional<float> height = c.inner.height;
    if (!height && std::any_of(items.begin(), items.end(), [&](const GridItem& item) {
            // NOTE: browsers leave out an item whose rows all have a fixed max track sizing function, a grid
            // area height step 1 could tell (grid/sizing/max-height-rows-fixed-row.html). A percentage width
            // is indefinite while the columns are sized (css-grid-2 §6.1).
            const bool fixed_width = item.details->sizing.size.width.kind == Dimension::Kind::Length;
            return (item.ratio_from_area_height || (item.width_follows_height && !fixed_width)) &&
                   width_contribution_measured(item, columns) && !fixed_max_limit(rows, item, kRows, false);
        })) {
        height = f32_max(auto_height - c.pb_sum.height, 0);
        rows.gap = sanitize_non_negative(resolve_or_zero(c.gap_style.height, *height, host));
        rows_in_resolved_height = true;
    }
    size_rows(height, height);
}

// The container's height: definite, told as not definite, or the rows' sum clamped by the min and max
// heights; then the rows aligned in it.
// AD-HOC: browsers take an auto height from the rows of step 2, before steps 3 and 4 resize them.
void GridLayout::resolve_container_height() {
    if (!known.height) {
        known.height = auto_height;
        // css-grid-2 §7.2.1 and §10.1: percentage rows and gaps, treated as auto and 0 for the height,
        // resolve against it for the layout, and the rows are sized again in that definite height.
        const bool percent_rows = std::any_of(rows.sets.begin(), rows.sets.end(), [](const TrackSet& t) {
            const bool min_percent = t.sizing.min.kind == MinTrackSizing::Kind::Fixed &&
                                     t.sizing.min.fixed.kind != LengthPercentage::Kind::Length;
            const bool max_percent = (t.sizing.max.kind == MaxTrackSizing::Kind::Fixed ||
                                      t.sizing.max.kind == MaxTrackSizing::Kind::FitContent) &&
                                     t.sizing.max.fixed.kind != LengthPercentage::Kind::Length;
            return min_percent || max_percent;
        });
        const bool percent_gap = c.gap_style.height.kind != LengthPercentage::Kind::Length;
        // NOTE: browsers size flexible rows again in the resulting height too (a flex factor sum below 1
        // then leaves room that auto rows take).
        const bool flexible_rows = std::any_of(rows.sets.begin(), rows.sets.end(),
                                               [](const TrackSet& t) { return t.is_flexible(); });
        // css-grid-2 §12.8: rows that steps 3 and 4 resized are stretched again to the height of step 2.
        const bool resized_rows = resized_by_ratio && grid_size(rows) != first_rows_size;
        // A height told as not definite that is the rows' own sum (an item neither grown nor shrunk) gives
        // them back as they are.
        const bool told_other_height =
            indefinite_height && !same_bits(*indefinite_height, first_rows_size + c.pb_sum.height);
        if (!rows_in_resolved_height &&
            (told_other_height || percent_rows || percent_gap || flexible_rows || resized_rows)) {
            const float resolved = f32_max(*known.height - c.pb_sum.height, 0);
            rows.gap = sanitize_non_negative(resolve_or_zero(c.gap_style.height, resolved, host));
            size_rows(resolved, resolved);
            rows_sized_again = true;
        }
    }
    const float inner_h = f32_max(*known.height - c.pb_sum.height, 0);
    position_tracks(rows, inner_h, c.align_content);
}

// css-grid-2 §10: the final size and position of every item within its grid area, the container's first
// baseline (§10.7), and with a layout, the absolutely positioned children (§9).
LayoutOutput GridLayout::lay_out_items_and_absolute_children() {
    const Size<float> container_size{*known.width, *known.height};
    const bool perform = input.run_mode == RunMode::PerformLayout;
    // A size-only answer has no baseline (host.cpp), so only a layout looks for it.
    const std::optional<std::size_t> baseline_item =
        perform ? first_baseline_item(items) : std::optional<std::size_t>();
    Size<float> content_size{0, 0};
    std::optional<float> first_baseline;
    scratch.reach.clear();
    for (std::size_t i = 0; i < items.size(); ++i) {
        const PlacedItem placed = place_item_in_area(host, items[i], columns, rows, c.pb, perform);
        if (baseline_item == i) first_baseline = placed.baseline;
        const Point<float> reach = placed.reach;
        scratch.reach.push_back(reach);
        content_size = {f32_max(content_size.width, reach.x), f32_max(content_size.height, reach.y)};
    }
    if (!perform) {
        LayoutOutput output;
        output.size = container_size;
        output.content_size = content_size;
        return output;
    }
    for (NodeId child : scratch.hidden_children) {
        LayoutInput hidden;
        hidden.run_mode = RunMode::PerformHiddenLayout;
        host.layout_child(child, hidden, nullptr);
    }
    const Size<float> absolute_content = lay_out_absolute_children(host, scratch, c, container_size);
    GridOutcome& outcome = scratch.outcome;
    outcome.single_pass = !intrinsic_width && !resized_by_ratio && !rows_sized_again;
    outcome.container = c;
    outcome.size = container_size;
    outcome.items_content = content_size;
    outcome.absolute_content = absolute_content;
    outcome.baseline_item = baseline_item;
    outcome.first_baseline = first_baseline;
    return grid_output(container_size, content_size, absolute_content, first_baseline, c.scroll_container);
}

// The grid layout algorithm, in `scratch`, which it leaves holding what it found. `sized_columns`, where
// given, holds the columns a smaller grid kept from its last layout.
LayoutOutput lay_out_grid(LayoutHost& host, NodeId node, const LayoutInput& input, GridScratch& scratch,
                          SizedColumns* sized_columns) {
    scratch.outcome.single_pass = false;
    GridLayout grid(host, node, input, scratch);
    if (std::optional<LayoutOutput> size = grid.resolve_container_box()) return *size;
    // css-grid-2 §6: the grid items.
    grid.collect_grid_items();
    // css-grid-2 §7: the explicit grid.
    grid.resolve_explicit_grid();
    // css-grid-2 §8: placing the items, which gives the implicit grid.
    grid.place_grid_items_in_implicit_grid();
    // css-grid-2 §12.1: the grid sizing algorithm.
    // 1. Resolve the sizes of the grid columns.
    if (std::optional<LayoutOutput> size = grid.resolve_column_sizes(sized_columns)) return *size;
    // 2. Resolve the sizes of the grid rows.
    if (std::optional<LayoutOutput> size = grid.resolve_row_sizes()) return *size;
    // 3 and 4. If the min-content contribution of any grid item has changed based on the row sizes and
    // alignment, re-resolve the columns, then the rows.
    grid.resolve_sizes_again_for_ratios();
    // The container's height, and the rows aligned in it (css-grid-2 §10.5).
    grid.resolve_container_height();
    // css-grid-2 §10 and §9: the items in their grid areas, and the absolutely positioned children.
    return grid.lay_out_items_and_absolute_children();
}

}  // namespace

}  // namespace box_layout::grid

namespace box_layout {

LayoutOutput compute_grid_layout(LayoutHost& host, NodeId node, const LayoutInput& raw_input) {
    using namespace grid;
    const LayoutInput input = sanitize(raw_input);
    Tree& tree = host.tree();
    // A final layout of a large grid runs in storage kept with the node, and keeps there what patching it
    // needs; the other requests run in leased storage.
    if (input.run_mode == RunMode::PerformLayout && !host.measuring() &&
        tree.child_count(node) >= kKeptGridChildren) {
        Tree::KeptState kept = tree.take_layout_state(node);
        std::unique_ptr<GridState> state = state_as<GridState>(std::move(kept.state));
        if (!state) state = std::make_unique<GridState>();
        std::optional<LayoutOutput> output;
        if (kept.current && state->kept.current)
            output = patch_grid_layout(host, node, input, *state, kept.changed_children);
        if (!output) {
            const std::uint64_t detached_layouts = tree.detached_layouts();
            output = lay_out_grid(host, node, input, state->scratch, nullptr);
            keep_grid_layout(state->kept, state->scratch, input, detached_layouts);
        }
        const bool current = state->kept.current;
        tree.keep_layout_state(node, std::move(state), current);
        return *output;
    }
    const ScratchLease<GridScratch> lease;
    if (tree.child_count(node) >= kKeptGridChildren) return lay_out_grid(host, node, input, *lease, nullptr);
    Tree::KeptState kept = tree.take_layout_state(node);
    std::unique_ptr<SizedColumns> sized = state_as<SizedColumns>(std::move(kept.state));
    if (!sized) sized = std::make_unique<SizedColumns>();
    // The kept columns stand only if nothing in the grid changed since they were sized.
    if (!kept.current || !kept.changed_children.empty()) sized->valid = false;
    const LayoutOutput output = lay_out_grid(host, node, input, *lease, sized.get());
    const bool valid = sized->valid;
    tree.keep_layout_state(node, std::move(sized), valid);
    return output;
}

}  // namespace box_layout
