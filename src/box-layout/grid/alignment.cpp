#include "box-layout/grid/alignment.h"

#include <limits>

#include "box-layout/absolute.h"
#include "box-layout/alignment.h"
#include "box-layout/grid/contributions.h"

namespace box_layout::grid {

namespace {

// css-align-3 §6.1 and css-grid-2 §10.3, §10.4: the offset of an item's margin box within its grid area,
// and its used margins (auto margins take the free space; with none they are 0).
inline float align_item_in_area(AlignItems align, float free, float& margin_start, float& margin_end,
                                bool auto_start, bool auto_end) {
    if (give_free_space_to_auto_margins(free, auto_start, auto_end, margin_start, margin_end)) return 0;
    return self_alignment_offset(align, free);
}

// css-grid-2 §9.1: the containing block of an absolutely positioned child: the area between the lines its
// grid-placement gives, where they exist, and the padding edges otherwise.
Line<float> absolute_containing_block(const GridPlacement& placement, const GridAxis& axis,
                                      std::int64_t explicit_tracks, std::int64_t implicit_start,
                                      float padding_start, float padding_end, float content_start) {
    // A line outside the implicit grid counts as auto.
    auto [s, e] = absolute_lines(placement, explicit_tracks);
    if (s && (*s < implicit_start || *s > axis.end_line())) s.reset();
    if (e && (*e < implicit_start || *e > axis.end_line())) e.reset();
    auto position = [&](std::int64_t line, bool end_side) {
        const std::size_t i = axis.segment_at(line);
        if (end_side) {
            if (i == 0)
                return content_start + (axis.segments.empty() ? axis.leading : axis.segments[0].start);
            return content_start + axis.segments[i - 1].end;
        }
        if (i >= axis.segments.size())
            return content_start + (axis.segments.empty() ? axis.leading : axis.segments.back().end);
        return content_start + axis.segments[i].start;
    };
    return {s ? position(*s, false) : padding_start, e ? position(*e, true) : padding_end};
}

}  // namespace

void position_tracks(GridAxis& axis, float inner, std::optional<AlignContent> align) {
    // css-align-3 §5.3 and css-grid-2 §10.5: aligning the grid. Its free space goes before the first track
    // and into every gutter; space-between falls back to start and space-around and space-evenly to safe
    // center when there is no room.
    const float free = inner - grid_size(axis);
    const Distribution d = distribute_free_space(flow_alignment(align.value_or(AlignContent::Start)), free,
                                                 static_cast<std::size_t>(axis.visible_tracks));
    const float gap = axis.gap + d.between;
    float cursor = d.leading;
    axis.leading = d.leading;
    Segment* before = nullptr;
    for (Segment& s : axis.segments) {
        if (s.collapsed) {
            // css-grid-2 §7.2.3.2: the gutters around a collapsed track collapse. AD-HOC: as browsers do, its
            // lines sit after the gutter that follows the track before it when they start an area, and at
            // that track's end edge when they end one.
            s.start = before ? saturating_add(cursor, gap) : cursor;
            s.end = cursor;
            continue;
        }
        if (before) {
            // The lines saturate at the end of the layout range. Browsers measure an area up to the next
            // line less the gutter, so where the line after a gutter saturated, the area before it ends a
            // gutter short of that line.
            const float next = saturating_add(cursor, gap);
            if (next != cursor + gap) before->end = f32_min(before->end, next - gap);
            cursor = next;
        }
        s.start = cursor;
        float pattern = 0;
        for (std::uint32_t j = 0; j < s.pattern_len; ++j) pattern += axis.sets[s.first_set + j].base;
        const auto tracks = static_cast<float>(s.track_count());
        cursor = saturating_add(cursor, pattern * static_cast<float>(s.reps) + gap * (tracks - 1));
        s.end = cursor;
        before = &s;
    }
}

PlacedItem place_item_in_area(LayoutHost& host, GridItem& item, const GridAxis& columns, const GridAxis& rows,
                              const Rect<float>& pb, bool perform) {
    const float area_x = saturating_add(pb.left, area_start(columns, item, kColumns));
    const float area_y = saturating_add(pb.top, area_start(rows, item, kRows));
    // An area's far edge, measured from the border box's start, saturates at the end of the layout range.
    auto within_range = [](float start, float size) {
        return start + size > kLayoutLimit ? f32_max(kLayoutLimit - start, 0) : size;
    };
    const float area_w = within_range(area_x, area_size(columns, item, kColumns));
    const float area_h = within_range(area_y, area_size(rows, item, kRows));
    item.width = item_width_in_area(host, item, area_w, area_h);
    item.height = item_height_in_area(host, item, item.width, area_w, area_h);
    item.used_margin = item.margin;
    const float x =
        align_item_in_area(item.justify == AlignItems::Baseline ? AlignItems::Start : item.justify,
                           area_w - item.width - item.margin.left - item.margin.right, item.used_margin.left,
                           item.used_margin.right, item.margin_auto.left, item.margin_auto.right);
    float y;
    if (in_baseline_alignment(item)) {
        y = item.baseline_shim;
    } else {
        y = align_item_in_area(item.align, area_h - item.height - item.margin.top - item.margin.bottom,
                               item.used_margin.top, item.used_margin.bottom, item.margin_auto.top,
                               item.margin_auto.bottom);
    }
    Point<float> location{saturating_add(saturating_add(area_x, x), item.used_margin.left),
                          saturating_add(saturating_add(area_y, y), item.used_margin.top)};
    // CSS Position 3 §3.4: a relative offset moves the box without affecting its siblings; left beats
    // right and top beats bottom. Percentages resolve against the grid area.
    const Rect<std::optional<float>> inset{maybe_resolve(item.details->inset.left, area_w, host),
                                           maybe_resolve(item.details->inset.right, area_w, host),
                                           maybe_resolve(item.details->inset.top, area_h, host),
                                           maybe_resolve(item.details->inset.bottom, area_h, host)};
    location.x += finite_or_zero(inset.left ? *inset.left : (inset.right ? -*inset.right : 0.0f));
    location.y += finite_or_zero(inset.top ? *inset.top : (inset.bottom ? -*inset.bottom : 0.0f));

    LayoutOutput out{};
    if (perform) {
        LayoutInput request;
        request.run_mode = RunMode::PerformLayout;
        request.sizing_mode = SizingMode::InherentSize;
        request.axis = RequestedAxis::Both;
        // An item whose height is its content's keeps an auto height, so that its own tracks and
        // percentages inside it behave as for an auto height.
        const bool content_height = !is_stretched(item, kRows) && !item.replaced && !item.ratio &&
                                    !item_sizes(host, item, {area_w, area_h}).size.height;
        request.known_dimensions = {item.width,
                                    content_height ? std::nullopt : std::optional<float>(item.height)};
        // CSS Box Sizing 4 §5: an item with an aspect ratio whose height is its own (not stretched, no
        // preferred height) is told it as not definite, so that percentages inside resolve against the
        // preferred height through the ratio, as for any such box.
        if (item.ratio && !item.replaced && (!is_stretched(item, kRows) || item.align_normal) &&
            !item_sizes(host, item, {area_w, area_h}).size.height) {
            request.known_indefinite.height = true;
        }
        // NOTE: browsers lay an item with an aspect ratio that is explicitly stretched to the very height
        // its content gives it out as it was measured, so percentages inside it keep resolving against its
        // preferred height through the ratio (as in a flex line).
        if (item.ratio && !item.replaced && is_stretched(item, kRows) && !item.align_normal &&
            !item_sizes(host, item, {area_w, area_h}).size.height) {
            const LayoutOutput own = host.layout_child(
                item.node,
                size_request(RequestedAxis::Vertical, {item.width, std::nullopt}, {area_w, area_h},
                             {AvailableSpace::definite(area_w), AvailableSpace::definite(area_h)}),
                nullptr);
            if (same_bits(f32_max(finite_or_zero(own.size.height), item.pb_sum.height), item.height))
                request.known_indefinite.height = true;
        }
        request.parent_size = {area_w, area_h};
        request.available_space = {AvailableSpace::definite(area_w), AvailableSpace::definite(area_h)};
        out = host.layout_child(item.node, request, nullptr);

        Layout layout;
        layout.location = location;
        layout.size = {item.width, item.height};
        layout.content_size = out.content_size;
        layout.padding = item.details->edges.padding;
        layout.border = item.details->edges.border;
        layout.margin = item.used_margin;
        host.set_unrounded_layout(item.node, layout);
    }
    PlacedItem placed;
    placed.baseline =
        location.y + (out.first_baselines.y ? finite_or_zero(*out.first_baselines.y) : item.height);
    const Size<float> extent{f32_max(item.width, out.content_size.width),
                             f32_max(item.height, out.content_size.height)};
    constexpr float kNone = std::numeric_limits<float>::quiet_NaN();
    placed.reach = extent.width > 0 && extent.height > 0
                       ? Point<float>{location.x + extent.width, location.y + extent.height}
                       : Point<float>{kNone, kNone};
    return placed;
}

std::optional<std::size_t> first_baseline_item(const std::vector<GridItem>& items) {
    std::optional<std::size_t> baseline_item;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const GridItem& item = items[i];
        if (!baseline_item) {
            baseline_item = i;
            continue;
        }
        const GridItem& best = items[*baseline_item];
        const bool best_baseline = in_baseline_alignment(best);
        const bool this_baseline = in_baseline_alignment(item);
        if (item.area.row.start < best.area.row.start ||
            (item.area.row.start == best.area.row.start &&
             ((this_baseline && !best_baseline) ||
              (this_baseline == best_baseline && item.area.column.start < best.area.column.start)))) {
            baseline_item = i;
        }
    }
    return baseline_item;
}

Size<float> lay_out_absolute_children(LayoutHost& host, const GridScratch& scratch, const GridContainer& c,
                                      Size<float> container_size) {
    const Tree& tree = host.tree();
    Size<float> absolute_content{0, 0};
    for (std::size_t i = 0; i < scratch.absolute_children.size(); ++i) {
        const NodeId child = scratch.absolute_children[i];
        const Line<float> x = absolute_containing_block(
            scratch.absolute_columns[i], scratch.columns, scratch.explicit_columns.track_count,
            scratch.placement.columns.start, c.edges.border.left, container_size.width - c.edges.border.right,
            c.pb.left);
        const Line<float> y = absolute_containing_block(
            scratch.absolute_rows[i], scratch.rows, scratch.explicit_rows.track_count,
            scratch.placement.rows.start, c.edges.border.top, container_size.height - c.edges.border.bottom,
            c.pb.top);
        const BoxStyle& s = tree.style(child);
        AbsoluteChild abs;
        abs.node = child;
        abs.static_position.origin = {x.start, y.start};
        abs.static_position.extent = {f32_max(x.end - x.start, 0), f32_max(y.end - y.start, 0)};
        abs.static_position.factor = {self_alignment_share(s.justify_self ? s.justify_self : c.justify_items),
                                      self_alignment_share(s.align_self ? s.align_self : c.align_items)};
        if (host.is_static_position_stand_in(child)) {
            // css-grid-2 §9.2: a box whose containing block is not the grid container sits as the sole item
            // of an area that is the container's content box; its grid lines do not place it.
            abs.static_position.origin = {c.pb.left, c.pb.top};
            abs.static_position.extent = {f32_max(container_size.width - c.pb_sum.width, 0),
                                          f32_max(container_size.height - c.pb_sum.height, 0)};
        }
        // The containing block is handed over as the container's box with the area's edges as its border.
        const Rect<float> edges{x.start, container_size.width - x.end, y.start,
                                container_size.height - y.end};
        const Size<float> extent =
            layout_absolute_children(host, std::span<const AbsoluteChild>(&abs, 1), container_size, edges);
        absolute_content = {f32_max(absolute_content.width, extent.width),
                            f32_max(absolute_content.height, extent.height)};
    }
    return absolute_content;
}

}  // namespace box_layout::grid
