#include "design-core/layout/table.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <span>
#include <vector>

#include "box-layout/resolve.h"
#include "design-core/layout/calc_view.h"

namespace design_core {

using box_layout::AvailableSpace;

namespace {

// A value that is not a number never replaces a column's value.
void raise(float& to, float v) {
    if (!std::isnan(v)) to = std::max(to, v);
}

// The number of columns of a template (a repeat counts its tracks as many times as it repeats; auto-fill
// and auto-fit once), or 0 past the limit.
std::size_t column_count(const std::vector<box_layout::TemplateComponent>& columns) {
    std::size_t n = 0;
    for (const box_layout::TemplateComponent& c : columns) {
        std::size_t k = 1;
        if (c.kind == box_layout::TemplateComponent::Kind::Repeat) {
            const std::size_t times = c.repeat.kind == box_layout::RepeatCount::Kind::Count ? c.repeat.count : 1;
            if (!c.tracks.empty() && times > MAX_TABLE_COLUMNS / c.tracks.size()) return 0;
            k = times * c.tracks.size();
        }
        n += k;
        if (n > MAX_TABLE_COLUMNS) return 0;
    }
    return n;
}

// The minimum width of a table whose columns need `needed` px of border box: its own minimum when that is
// not a length (a percentage or calc() keeps its meaning), else the larger of the two, in the box that
// `sizing` names.
box_layout::Dimension table_minimum(box_layout::Dimension own, float needed, box_layout::BoxSizing sizing, float pb) {
    if (sizing == box_layout::BoxSizing::ContentBox) needed -= pb;
    if (std::isnan(needed) || needed <= 0) return own;
    if (own.is_auto()) return box_layout::Dimension::length(needed);
    if (own.kind == box_layout::Dimension::Kind::Length) return box_layout::Dimension::length(std::max(own.value, needed));
    return own;
}

// A cell lays out at automatic width, filling the columns it spans; a width it declares in px sizes
// those columns instead (css-tables-3 §3.9.2: as Chromium does, it is the cell's maximum width, never
// less than its min-content width, which stays its minimum). The declared width moves to the cell's
// `table_cell_width` until its style is computed again. Returns the declared width, if any.
std::optional<box_layout::Dimension> take_declared_width(box_layout::Tree& tree, box_layout::NodeId cell) {
    const box_layout::BoxStyle& style = tree.style(cell);
    if (style.size.width.kind == box_layout::Dimension::Kind::Length) {
        box_layout::BoxStyle updated = style;
        updated.table_cell_width = style.size.width;
        updated.size.width = box_layout::Dimension::auto_();
        const box_layout::Dimension declared = style.size.width;
        tree.set_style(cell, std::move(updated));
        tree.mark_dirty(cell);
        return declared;
    }
    if (style.size.width.is_auto() && style.table_cell_width.kind == box_layout::Dimension::Kind::Length)
        return style.table_cell_width;
    return std::nullopt;
}

struct ColumnSpan {
    std::size_t first = 0;
    std::size_t end = 0;
    float min = 0;
    float max = 0;
};

// The widths that columns with minimum widths `mins` and maximum widths `maxes` take in `target` px
// (css-tables-3 §3.9.3): never less than their minimums; up to their maximums, the columns of a declared
// width (`fixed`, none when empty) first, each growing in proportion to its range between the two; past
// them, the columns of automatic width that hold content (all columns when none does), each growing in
// proportion to its maximum, or all equally when no column has one.
std::vector<float> distribute_width(float target, std::span<const float> mins, std::span<const float> maxes,
                                    std::span<const char> fixed = {}) {
    const std::size_t n = mins.size();
    auto is_fixed = [&](std::size_t i) { return i < fixed.size() && fixed[i]; };
    float sum_min = 0;
    float sum_max = 0;
    float fixed_range = 0;
    float auto_max = 0;
    bool any_auto = false;
    for (std::size_t i = 0; i < n; ++i) {
        sum_min += mins[i];
        sum_max += maxes[i];
        if (is_fixed(i)) {
            fixed_range += maxes[i] - mins[i];
        } else {
            auto_max += maxes[i];
            any_auto = true;
        }
    }
    // With every column of a declared width, they all grow as columns of automatic width do.
    if (!any_auto) fixed_range = 0;
    const float auto_range = sum_max - sum_min - fixed_range;
    const bool excess_to_auto = any_auto && auto_max > 0 && auto_max < sum_max;
    std::vector<float> widths(n, 0.0f);
    for (std::size_t i = 0; i < n; ++i) {
        const bool first = any_auto && is_fixed(i);  // grows before the columns of automatic width
        const float range = maxes[i] - mins[i];
        const float grown = target - sum_min;
        const float excess = target - sum_max;
        if (!(target > sum_min)) {
            widths[i] = mins[i];
        } else if (target < sum_max && first) {
            widths[i] = mins[i] + (grown < fixed_range ? range * grown / fixed_range : range);
        } else if (target < sum_max) {
            const bool grows = grown > fixed_range && auto_range > 0;
            widths[i] = mins[i] + (grows ? range * (grown - fixed_range) / auto_range : 0);
        } else if (excess_to_auto) {
            widths[i] = is_fixed(i) ? maxes[i] : maxes[i] + excess * maxes[i] / auto_max;
        } else if (sum_max > 0) {
            widths[i] = maxes[i] + excess * maxes[i] / sum_max;
        } else {
            widths[i] = target / static_cast<float>(n);
        }
    }
    return widths;
}

}  // namespace

void size_table_columns(CalcView& view, box_layout::NodeId table, const box_layout::LayoutInput& input) {
    box_layout::Tree& tree = view.tree();
    const box_layout::BoxStyle& style = tree.style(table);
    // Column count.
    const std::size_t n = column_count(style.grid_template_columns);
    if (n == 0) return;
    // Table insets, and the gap, against the parent width.
    const std::optional<float> parent = input.parent_size.width;
    const box_layout::Rect<float> padding = box_layout::resolve_or_zero(style.padding, parent, view);
    const float pb = padding.left + padding.right + style.border.left + style.border.right;
    const float gap = box_layout::resolve_or_zero(style.gap.width, parent, view);
    // Cells: each measured at its min-content and max-content width.
    std::vector<float> mins(n, 0.0f);
    std::vector<float> maxes(n, 0.0f);
    std::vector<char> fixed(n, 0);  // the columns a cell of one column declares a width for
    std::vector<ColumnSpan> spans;
    // A caption (an item across every column, to the last line) sizes no column: the table is at least
    // as wide as its min-content width (css-tables-3 §3.9.1, CAPMIN).
    float caption_min = 0;
    const std::vector<box_layout::NodeId> cells(tree.children(table).begin(), tree.children(table).end());
    for (box_layout::NodeId cell : cells) {
        const box_layout::GridPlacement placement = tree.style(cell).grid_column;
        if (placement.start.kind != box_layout::GridLine::Kind::Line) continue;
        const std::size_t index = placement.start.value > 0 ? static_cast<std::size_t>(placement.start.value - 1) : 0;
        if (index >= n) continue;
        const std::size_t span = placement.end.kind == box_layout::GridLine::Kind::Span && placement.end.value >= 2
                                     ? static_cast<std::size_t>(placement.end.value)
                                     : 1;
        const bool caption = placement.end.kind == box_layout::GridLine::Kind::Line && placement.end.value < 0;
        const std::optional<box_layout::Dimension> declared =
            caption ? std::nullopt : take_declared_width(tree, cell);
        const box_layout::BoxStyle& cell_style = tree.style(cell);
        const box_layout::Rect<float> margin = box_layout::resolve_or_zero(cell_style.margin, parent, view);
        // The declared width as a border box.
        float declared_width = 0;
        if (declared) {
            declared_width = declared->value;
            if (cell_style.box_sizing == box_layout::BoxSizing::ContentBox) {
                const box_layout::Rect<float> insets = box_layout::resolve_or_zero(cell_style.padding, parent, view);
                declared_width += insets.left + insets.right + cell_style.border.left + cell_style.border.right;
            }
        }
        box_layout::LayoutInput request;
        request.run_mode = box_layout::RunMode::ComputeSize;
        request.sizing_mode = box_layout::SizingMode::InherentSize;
        request.axis = box_layout::RequestedAxis::Horizontal;
        request.available_space = {AvailableSpace::min_content(), AvailableSpace::max_content()};
        const float min = margin.left + margin.right + view.layout_child(cell, request, nullptr).size.width;
        if (caption) {
            raise(caption_min, min);
            continue;
        }
        float max = 0;
        if (declared) {
            max = margin.left + margin.right + declared_width;
            if (span == 1) fixed[index] = 1;
        } else {
            request.available_space.width = AvailableSpace::max_content();
            max = margin.left + margin.right + view.layout_child(cell, request, nullptr).size.width;
        }
        if (span == 1) {
            raise(mins[index], min);
            raise(maxes[index], std::isnan(min) ? max : std::isnan(max) ? min : std::max(min, max));
        } else {
            spans.push_back(ColumnSpan{index, std::min(n, index + span), min, max});
        }
    }
    // Spanning cells, fewest columns first and then from the left, raise the minimums and maximums of
    // the columns they span to what sharing out the cell's own minimum and maximum would give them.
    // AD-HOC: css-tables-3 §3.9.2 shares a cell's minimum above the columns' minimums in proportion to
    // their maximums; Chromium shares it as it shares a table's width among its columns (up to their
    // maximums in proportion to their ranges), and so does this.
    std::stable_sort(spans.begin(), spans.end(), [](const ColumnSpan& a, const ColumnSpan& b) {
        return a.end - a.first != b.end - b.first ? a.end - a.first < b.end - b.first : a.first < b.first;
    });
    for (const ColumnSpan& s : spans) {
        const float inner = static_cast<float>(s.end - s.first - 1) * gap;
        const std::span<float> span_mins(mins.begin() + s.first, mins.begin() + s.end);
        const std::span<float> span_maxes(maxes.begin() + s.first, maxes.begin() + s.end);
        const std::vector<float> min_shares = distribute_width(s.min - inner, span_mins, span_maxes);
        for (std::size_t i = 0; i < min_shares.size(); ++i) raise(span_mins[i], min_shares[i]);
        for (std::size_t i = 0; i < min_shares.size(); ++i) raise(span_maxes[i], span_mins[i]);
        const std::vector<float> max_shares = distribute_width(s.max - inner, span_mins, span_maxes);
        for (std::size_t i = 0; i < max_shares.size(); ++i) raise(span_maxes[i], max_shares[i]);
    }
    // Totals.
    float sum_min = 0;
    float sum_max = 0;
    for (std::size_t i = 0; i < n; ++i) {
        maxes[i] = std::max(maxes[i], mins[i]);
        sum_min += mins[i];
        sum_max += maxes[i];
    }
    const float insets = static_cast<float>(n - 1) * gap + pb;
    // The target width of the columns.
    std::optional<float> width = input.known_dimensions.width;
    if (!width) {
        if (style.size.width.kind == box_layout::Dimension::Kind::Length) width = style.size.width.value;
        else if (style.size.width.kind == box_layout::Dimension::Kind::Percent && parent)
            width = style.size.width.value * *parent;
        if (width && style.box_sizing == box_layout::BoxSizing::ContentBox) *width += pb;
    }
    float target = 0;
    if (width) {
        target = *width - insets;
    } else {
        switch (input.available_space.width.kind) {
            case AvailableSpace::Kind::MaxContent:
                target = sum_max;
                break;
            case AvailableSpace::Kind::MinContent:
                target = std::min(sum_max, sum_min);
                break;
            case AvailableSpace::Kind::Definite: {
                const float room = input.available_space.width.value - insets;
                target = std::isnan(room) ? sum_max : std::min(sum_max, room);
                break;
            }
        }
    }
    target = std::isnan(target) ? sum_min : std::max(target, sum_min);
    const float caption_columns = caption_min - static_cast<float>(n - 1) * gap;
    target = std::max(target, caption_columns);
    // Column widths.
    const std::vector<float> widths = distribute_width(target, mins, maxes, fixed);
    std::vector<box_layout::TemplateComponent> tracks;
    tracks.reserve(n);
    for (float w : widths)
        tracks.push_back(box_layout::TemplateComponent::track(
            box_layout::TrackSizing::fixed(box_layout::LengthPercentage::length(w))));
    // Write-back, only when the tracks changed. A table is never narrower than its columns' minimums
    // (css2 §17.5.2.2): its laid-out width (known once it is laid out in its parent) also becomes its
    // minimum width, with the minimum its own style gives.
    box_layout::Dimension min_width = style.min_size.width;
    if (input.run_mode == box_layout::RunMode::PerformLayout)
        min_width = table_minimum(view.table_min_width(table), std::max(sum_min, caption_columns) + insets,
                                  style.box_sizing, pb);
    if (tracks == style.grid_template_columns && min_width == style.min_size.width) return;
    const bool widened = !(min_width == style.min_size.width);
    box_layout::BoxStyle updated = style;
    updated.grid_template_columns = std::move(tracks);
    updated.min_size.width = min_width;
    tree.set_style(table, std::move(updated));
    tree.mark_dirty(table);
    if (widened) view.note_widened_table(table);
}

}  // namespace design_core
