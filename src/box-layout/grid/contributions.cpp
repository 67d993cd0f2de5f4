#include "box-layout/grid/contributions.h"

#include <algorithm>
#include <limits>

namespace box_layout::grid {

namespace {

// The item's size styles against a grid area as written, without the limits its aspect ratio carries over
// from one axis to the other; lengths that do not resolve are absent.
SizeStyles own_size_styles(LayoutHost& host, const GridItem& item, OptSize area) {
    SizingFields own = item.details->sizing;
    own.aspect_ratio.reset();
    return finite_sizes(resolve_size_styles(own, area, item.pb_sum, host));
}

float measure_width(LayoutHost& host, const GridItem& item, AvailableSpace constraint, OptSize parent,
                    std::optional<float> height) {
    const LayoutOutput out =
        host.layout_child(item.node,
                          size_request(RequestedAxis::Horizontal, {std::nullopt, height}, parent,
                                       {constraint, parent.height ? AvailableSpace::definite(*parent.height)
                                                                  : AvailableSpace::max_content()}),
                          nullptr);
    return f32_max(finite_or_zero(out.size.width), item.pb_sum.width);
}

// css-grid-2 §6.6: the automatic minimum size of an item in an axis, its content-based minimum size when it
// is not a scroll container, spans an auto min track, and spans no flexible track if more than one;
// otherwise 0. `content` is its content size suggestion (border box).
float automatic_minimum_size(const GridItem& item, const GridAxis& axis, int a, const SizeStyles& s,
                             float content) {
    if (item.scroll_container || !item.crosses_auto_min[a] ||
        (item.tracks[a] > 1 && item.crosses_flexible[a])) {
        return 0;
    }
    const std::optional<float> specified = a == kColumns ? s.size.width : s.size.height;
    float result = content;
    if (specified) {
        result = *specified;
    } else if (item.replaced && item.ratio) {
        // The transferred size suggestion.
        const std::optional<float> other = a == kColumns ? s.size.height : s.size.width;
        if (other) {
            const float v = a == kColumns ? width_from_ratio(item.details->sizing, *other, item.pb_sum)
                                          : height_from_ratio(item.details->sizing, *other, item.pb_sum);
            result = f32_min(v, content);
        }
    }
    if (auto max = a == kColumns ? s.max_size.width : s.max_size.height) result = f32_min(result, *max);
    // Spanning only fixed max tracks, it is clamped by the stretch fit into their sum.
    if (item.only_fixed_max[a]) {
        const float margins =
            a == kColumns ? item.margin.left + item.margin.right : item.margin.top + item.margin.bottom;
        result = f32_min(result, *fixed_max_limit(axis, item, a, false) - margins);
    }
    return f32_max(result, a == kColumns ? item.pb_sum.width : item.pb_sum.height);
}

// The used minimum size in axis `a` of an item whose preferred size there is automatic, which is its minimum
// contribution there (css-grid-2 §6.6); `basis` resolves the item's percentages.
float used_minimum_size(LayoutHost& host, const GridItem& item, const GridAxis& axis, int a,
                        const SizeStyles& s, float content_size, OptSize basis) {
    if (a == kColumns ? item.auto_min_size.width : item.auto_min_size.height) {
        // NOTE: browsers clamp the content-based minimum of an item with an aspect ratio by its own maximum
        // size, not by one its other axis's maximum gives through the ratio.
        if (item.ratio && !item.replaced)
            return automatic_minimum_size(item, axis, a, own_size_styles(host, item, basis), content_size);
        return automatic_minimum_size(item, axis, a, s, content_size);
    }
    if (item.ratio && !item.replaced) {
        // NOTE: browsers take a given min size as it stands here, without a minimum transferred from the
        // other axis's min size through the ratio.
        const OptSize min = own_size_styles(host, item, basis).min_size;
        return (a == kColumns ? min.width : min.height).value_or(0);
    }
    return (a == kColumns ? s.min_size.width : s.min_size.height).value_or(0);
}

// The max-content column contribution of an item whose measuring was put off.
void measure_pending_max_content(LayoutHost& host, GridItem& item) {
    item.max_content_pending = false;
    const ItemDetails& d = *item.details;
    const float max_content = measure_width(host, item, AvailableSpace::max_content(),
                                            {std::nullopt, d.pending_parent_height}, d.pending_known_height);
    item.max_content[kColumns] = f32_max(max_content, d.pending_min_content) + d.pending_margins;
}

}  // namespace

bool content_width_follows_height(const Tree& tree, NodeId node, int depth) {
    const BoxStyle& s = tree.style(node);
    const bool column =
        s.flex_direction == FlexDirection::Column || s.flex_direction == FlexDirection::ColumnReverse;
    if (s.display == Display::Flex && column && s.flex_wrap != FlexWrap::NoWrap) return true;
    if (depth == 0) return false;
    for (NodeId child : tree.children(node)) {
        const BoxStyle& cs = tree.style(child);
        if (cs.display == Display::None || cs.position == Position::Absolute) continue;
        const Dimension::Kind h = cs.size.height.kind;
        if (h == Dimension::Kind::Length) continue;
        // NOTE: browsers count a replaced box of a fixed width too, where its height follows this box's: a
        // percentage height, or stretched in a flex row or a grid row.
        if (cs.size.width.kind == Dimension::Kind::Length && !cs.replaced) continue;
        if (s.display == Display::Block && h == Dimension::Kind::Auto) continue;
        // NOTE: browsers size a column flex container's width from its items' widths without flexing them,
        // so an item of an auto height there takes its height from its content, not from the container's.
        if (s.display == Display::Flex && column && h == Dimension::Kind::Auto) continue;
        // A flex item or grid item that its alignment or an auto margin keeps from stretching in its line
        // or row takes its height from its content (css-flexbox-1 §8.1, §8.3; css-grid-2 §6.2: `normal`
        // is start for replaced grid items).
        if (h == Dimension::Kind::Auto) {
            const std::optional<AlignItems> align = cs.align_self ? cs.align_self : s.align_items;
            const bool normal_stretch = s.display == Display::Flex || !cs.replaced;
            if (!(align ? *align == AlignItems::Stretch : normal_stretch) || cs.margin.top.is_auto() ||
                cs.margin.bottom.is_auto())
                continue;
        }
        if (cs.replaced || usable_ratio(cs.aspect_ratio)) return true;
        if (content_width_follows_height(tree, child, depth - 1)) return true;
    }
    return false;
}

void resolve_item_edges(LayoutHost& host, GridItem& item, std::optional<float> area_width) {
    if (!item.sizes_fixed || !item.edges_fixed) item.sizes_valid = false;
    if (item.edges_fixed && item.edges_valid) return;
    item.edges_valid = true;
    item.details->edges = resolve_box_edges(item.details->sizing, area_width, host);
    item.pb_sum = item.details->edges.padding_border_sum();
    const Rect<std::optional<float>> m = maybe_resolve(item.details->margin, area_width, host);
    item.margin = {finite_or_zero(m.left.value_or(0)), finite_or_zero(m.right.value_or(0)),
                   finite_or_zero(m.top.value_or(0)), finite_or_zero(m.bottom.value_or(0))};
}

// CSS Box Sizing 4 §5.1: whether the width an item's definite height gives through its aspect ratio is
// floored by the item's automatic minimum width (its min-content width): a non-replaced item with an auto
// min-width that is not a scroll container. The item's own layout takes that step (the shared ratio step),
// so it is asked for its width at that height instead of being told one.
bool ratio_width_has_automatic_minimum(const GridItem& item) {
    return item.ratio && !item.replaced && !item.scroll_container && item.auto_min_size.width;
}

namespace {

// The width of a non-replaced item with an aspect ratio stretched to the height of its area: the width the
// ratio gives the stretched height, at least the item's automatic minimum width (css-sizing-4 §5.1).
// AD-HOC: browsers floor the width by that minimum only where the stretch is explicit; under a `normal`
// block alignment the width the ratio gives stands, even below the item's min-content width.
float width_through_stretched_height(LayoutHost& host, const GridItem& item, OptSize area, float area_h) {
    const float height = area_h - item.margin.top - item.margin.bottom;
    const SizeStyles s = item_sizes(host, item, area);
    if (ratio_width_has_automatic_minimum(item) && !item.align_normal) {
        const SizeStyles own = own_size_styles(host, item, area);
        const float own_height = clamp_min_max(height, own.min_size.height, own.max_size.height);
        return measure_width(host, item, AvailableSpace::min_content(), area,
                             f32_max(own_height, item.pb_sum.height));
    }
    const float w = width_from_ratio(item.details->sizing, height, item.pb_sum);
    return f32_max(clamp_min_max(w, s.min_size.width, s.max_size.width), item.pb_sum.width);
}

}  // namespace

float item_width_in_area(LayoutHost& host, const GridItem& item, float area_w, std::optional<float> area_h) {
    const OptSize area{area_w, area_h};
    const SizeStyles s = item_sizes(host, item, area);
    const float margins = item.margin.left + item.margin.right;
    float w;
    if (s.size.width) {
        w = *s.size.width;
    } else if (item.ratio && s.size.height && (item.justify_normal || !is_stretched(item, kColumns))) {
        // css-grid-2 §6.2: `normal` sizes an item with a preferred aspect ratio as a block-level box, so a
        // definite height gives its width through the ratio (css-sizing-4 §5.1) instead of stretching it, at
        // least its automatic minimum width.
        const float height = clamp_min_max(*s.size.height, s.min_size.height, s.max_size.height);
        if (ratio_width_has_automatic_minimum(item)) {
            return measure_width(host, item, AvailableSpace::min_content(), area,
                                 f32_max(height, item.pb_sum.height));
        }
        w = width_from_ratio(item.details->sizing, height, item.pb_sum);
    } else if (item.ratio && !item.replaced && item.justify_normal && !item.align_normal &&
               is_stretched(item, kRows) && area_h) {
        // An explicit stretch in the block axis wins over a `normal` one in the inline axis.
        return width_through_stretched_height(host, item, area, *area_h);
    } else if (is_stretched(item, kColumns)) {
        w = area_w - margins;
        if (item.ratio && item.justify_normal && !item.replaced) {
            // AD-HOC: browsers stretch a `normal` item with a preferred aspect ratio only down to the width
            // its padding and border height gives through the ratio.
            w = f32_max(w, width_from_ratio(item.details->sizing, item.pb_sum.height, item.pb_sum));
        }
        if (item.ratio && !item.justify_normal) {
            // NOTE: an explicitly stretched width is not limited by min and max heights transferred through
            // the ratio (`normal` is).
            const SizeStyles limits = own_size_styles(host, item, area);
            return f32_max(clamp_min_max(w, limits.min_size.width, limits.max_size.width), item.pb_sum.width);
        }
    } else if (item.ratio && is_stretched(item, kRows) && area_h && !item.replaced) {
        return width_through_stretched_height(host, item, area, *area_h);
    } else if (item.replaced && is_stretched(item, kRows) && area_h) {
        // A replaced item stretched in the block axis takes its width from the stretched height.
        const float h = clamp_min_max(*area_h - item.margin.top - item.margin.bottom, s.min_size.height,
                                      s.max_size.height);
        w = measure_width(host, item, AvailableSpace::max_content(), area, f32_max(h, item.pb_sum.height));
    } else {
        // Fit-content within the area. NOTE: an item stretched to a known row height is measured at that
        // height, as browsers do: its content may depend on it (a flex item stretched to the line).
        std::optional<float> stretched_h;
        if (area_h && is_stretched(item, kRows)) {
            stretched_h = f32_max(clamp_min_max(*area_h - item.margin.top - item.margin.bottom,
                                                s.min_size.height, s.max_size.height),
                                  item.pb_sum.height);
        }
        const float min_content = measure_width(host, item, AvailableSpace::min_content(), area, stretched_h);
        const float max_content = measure_width(host, item, AvailableSpace::max_content(), area, stretched_h);
        w = f32_min(f32_max(min_content, area_w - margins), max_content);
    }
    return f32_max(clamp_min_max(w, s.min_size.width, s.max_size.width), item.pb_sum.width);
}

float item_height_in_area(LayoutHost& host, const GridItem& item, float width, float area_w,
                          std::optional<float> area_h) {
    const OptSize area{area_w, area_h};
    const SizeStyles s = item_sizes(host, item, area);
    float h;
    if (s.size.height) {
        h = *s.size.height;
    } else if (area_h && is_stretched(item, kRows) && (!item.ratio || !item.align_normal)) {
        h = *area_h - item.margin.top - item.margin.bottom;
        if (item.ratio) {
            // NOTE: an explicitly stretched height is not limited by min and max widths transferred through
            // the ratio.
            const SizeStyles limits = own_size_styles(host, item, area);
            return f32_max(clamp_min_max(h, limits.min_size.height, limits.max_size.height),
                           item.pb_sum.height);
        }
        // css-grid-2 §6.6: a stretched replaced item does not shrink below its automatic minimum size, the
        // height its natural aspect ratio gives its width, unless it spans only fixed-size rows.
        if (item.replaced && item.auto_min_size.height && !item.scroll_container &&
            item.crosses_auto_min[kRows] && !item.only_fixed_max[kRows] &&
            !(item.tracks[kRows] > 1 && item.crosses_flexible[kRows])) {
            const LayoutOutput out = host.layout_child(
                item.node,
                size_request(RequestedAxis::Vertical, {width, std::nullopt}, area,
                             {AvailableSpace::definite(width), AvailableSpace::definite(*area_h)}),
                nullptr);
            h = f32_max(h, finite_or_zero(out.size.height));
        }
    } else {
        const LayoutOutput out = host.layout_child(
            item.node,
            size_request(RequestedAxis::Vertical, {width, std::nullopt}, area,
                         {AvailableSpace::definite(width),
                          area_h ? AvailableSpace::definite(*area_h) : AvailableSpace::max_content()}),
            nullptr);
        return f32_max(finite_or_zero(out.size.height), item.pb_sum.height);
    }
    return f32_max(clamp_min_max(h, s.min_size.height, s.max_size.height), item.pb_sum.height);
}

void measure_column_contributions(LayoutHost& host, GridItem& item, const GridAxis& columns,
                                  std::optional<float> area_h, bool need_max_content) {
    if (item.measured[kColumns]) {
        if (need_max_content && item.max_content_pending) measure_pending_max_content(host, item);
        return;
    }
    item.measured[kColumns] = true;
    const float margins = item.margin.left + item.margin.right;
    const SizeStyles s = item_sizes(host, item, {std::nullopt, area_h});
    // AD-HOC: a replaced item with a ratio and a definite height contributes the width the ratio gives.
    std::optional<float> ratio_width;
    std::optional<float> height = s.size.height;
    if (!height && area_h && is_stretched(item, kRows))
        height = *area_h - item.margin.top - item.margin.bottom;
    if (item.ratio && height && !s.size.width) {
        const float clamped = clamp_min_max(*height, s.min_size.height, s.max_size.height);
        // With an automatic minimum width (css-sizing-4 §5.1), the item's own layout gives the width.
        ratio_width = ratio_width_has_automatic_minimum(item)
                          ? measure_width(host, item, AvailableSpace::min_content(), {std::nullopt, area_h},
                                          f32_max(clamped, item.pb_sum.height))
                          : clamp_min_max(width_from_ratio(item.details->sizing, clamped, item.pb_sum),
                                          s.min_size.width, s.max_size.width);
    }
    // A replaced item measures its width at the height it is given, through its natural aspect ratio, and so
    // does an item whose content takes its width from that height.
    std::optional<float> known_height;
    if (item.replaced && area_h && height) known_height = height;
    // The stretched height keeps within the item's min and max heights.
    if (item.width_follows_height && area_h && height)
        known_height =
            f32_max(clamp_min_max(*height, s.min_size.height, s.max_size.height), item.pb_sum.height);
    const OptSize parent{std::nullopt, area_h};
    if (item.replaced) ratio_width.reset();
    const float min_content =
        ratio_width ? *ratio_width
                    : measure_width(host, item, AvailableSpace::min_content(), parent, known_height);
    item.min_content[kColumns] = min_content + margins;
    item.max_content_pending = false;
    if (ratio_width || need_max_content) {
        const float max_content =
            ratio_width ? *ratio_width
                        : measure_width(host, item, AvailableSpace::max_content(), parent, known_height);
        item.max_content[kColumns] = f32_max(max_content, min_content) + margins;
    } else {
        item.max_content_pending = true;
        item.details->pending_parent_height = area_h;
        item.details->pending_known_height = known_height;
        item.details->pending_min_content = min_content;
        item.details->pending_margins = margins;
        item.max_content[kColumns] = std::numeric_limits<float>::quiet_NaN();
    }
    // The minimum contribution: with an automatic preferred size, the used minimum size as the size; with a
    // content keyword, the min-content contribution, which the keyword gives.
    const bool content_width = !item.auto_size.width && item.details->sizing.size.width.is_auto();
    if (s.size.width || content_width) {
        item.minimum[kColumns] = item.min_content[kColumns];
    } else {
        float minimum =
            used_minimum_size(host, item, columns, kColumns, s, min_content, {std::nullopt, area_h});
        minimum = f32_max(minimum, item.pb_sum.width);
        item.minimum[kColumns] = minimum + margins;
    }
}

void measure_row_contributions(LayoutHost& host, GridItem& item, const GridAxis& columns,
                               const GridAxis& rows) {
    if (item.measured[kRows]) return;
    item.measured[kRows] = true;
    const float area_w = f32_max(
        columns.segments[item.seg_end[kColumns] - 1].end - columns.segments[item.seg_begin[kColumns]].start,
        0);
    const float width = item_width_in_area(host, item, area_w, std::nullopt);
    const float height = item_height_in_area(host, item, width, area_w, std::nullopt);
    const float margins = item.margin.top + item.margin.bottom;
    const float outer = height + margins + item.baseline_shim;
    item.min_content[kRows] = item.max_content[kRows] = outer;
    const SizeStyles s = item_sizes(host, item, {area_w, std::nullopt});
    if (s.size.height) {
        item.minimum[kRows] = outer;
    } else {
        float minimum = used_minimum_size(host, item, rows, kRows, s, height, {area_w, std::nullopt});
        // AD-HOC: as in browsers, the baseline shim (css-grid-2 §12.5 step 1) raises the min-content and
        // max-content contributions, but the minimum contribution only where it is the content-based
        // minimum (css-grid-2 §6.6), not a given min-height or an automatic minimum of zero (a scroll
        // container, or an item spanning several rows with a flexible one among them).
        const bool shim_minimum = item.auto_min_size.height && !item.scroll_container &&
                                  item.crosses_auto_min[kRows] &&
                                  !(item.crosses_flexible[kRows] && item.tracks[kRows] > 1);
        minimum = f32_max(minimum, item.pb_sum.height);
        item.minimum[kRows] = minimum + margins + (shim_minimum ? item.baseline_shim : 0.0f);
    }
}

bool width_contribution_measured(const GridItem& item, const GridAxis& columns) {
    bool intrinsic_max = false, content_min = false;
    for (std::size_t i = item.set_begin[kColumns]; i < item.set_end[kColumns]; ++i) {
        const TrackSet& t = columns.sets[i];
        if (t.has_intrinsic_max()) intrinsic_max = true;
        if (t.min_kind == MinTrackSizing::Kind::MinContent || t.min_kind == MinTrackSizing::Kind::MaxContent)
            content_min = true;
    }
    const bool content_minimum = item.crosses_auto_min[kColumns] && item.auto_min_size.width &&
                                 !item.scroll_container &&
                                 (item.tracks[kColumns] == 1 || !item.crosses_flexible[kColumns]);
    return (intrinsic_max && !item.crosses_flexible[kColumns]) || content_min || content_minimum;
}

void shim_baseline_aligned_items(LayoutHost& host, std::vector<GridItem>& items, const GridAxis& columns,
                                 const GridAxis& rows) {
    std::vector<std::size_t> baseline_items;
    for (std::size_t i = 0; i < items.size(); ++i) {
        GridItem& item = items[i];
        if (!in_baseline_alignment(item)) continue;
        const float area_w = area_size(columns, item, kColumns);
        item.width = item_width_in_area(host, item, area_w, std::nullopt);
        // NOTE: laid out, not only measured: a size-only request lets boxes of decided size inside the item
        // skip their children, and so their baselines.
        // Rows of a fixed size give the grid area a definite height for the item's percentages already.
        std::optional<float> area_h;
        if (std::all_of(rows.sets.begin() + static_cast<std::ptrdiff_t>(item.set_begin[kRows]),
                        rows.sets.begin() + static_cast<std::ptrdiff_t>(item.set_end[kRows]),
                        [](const TrackSet& t) { return !t.has_intrinsic_min() && t.has_fixed_max(); })) {
            area_h = fixed_max_limit(rows, item, kRows, false);
        }
        LayoutInput request =
            size_request(RequestedAxis::Both, {item.width, std::nullopt}, {area_w, area_h},
                         {AvailableSpace::definite(area_w), AvailableSpace::max_content()});
        request.run_mode = RunMode::PerformLayout;
        const LayoutOutput out = host.layout_child(item.node, request, nullptr);
        const float h = f32_max(finite_or_zero(out.size.height), item.pb_sum.height);
        item.ascent = item.margin.top + (out.first_baselines.y ? finite_or_zero(*out.first_baselines.y) : h);
        baseline_items.push_back(i);
    }
    std::stable_sort(baseline_items.begin(), baseline_items.end(), [&](std::size_t x, std::size_t y) {
        return items[x].area.row.start < items[y].area.row.start;
    });
    for (std::size_t g = 0; g < baseline_items.size();) {
        std::size_t h = g;
        // The largest ascent of the group, which may be negative (negative margins).
        float max_ascent = items[baseline_items[g]].ascent;
        while (h < baseline_items.size() &&
               items[baseline_items[h]].area.row.start == items[baseline_items[g]].area.row.start) {
            max_ascent = f32_max(max_ascent, items[baseline_items[h]].ascent);
            ++h;
        }
        for (std::size_t k = g; k < h; ++k)
            items[baseline_items[k]].baseline_shim = max_ascent - items[baseline_items[k]].ascent;
        g = h;
    }
}

}  // namespace box_layout::grid
