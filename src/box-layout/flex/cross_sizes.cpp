// css-flexbox-1 §9.4: the cross sizes of the items and the lines, and the baselines they align by.

#include "box-layout/flex/steps.h"

namespace box_layout::flexbox {

// css-flexbox-1 §9.4 step 7: determine the hypothetical cross size of each item by performing layout as if
// it were an in-flow block-level box with the used main size and the given available space, treating auto as
// fit-content.
// `perform`: the container is performing its layout. An item that will not be stretched then gets the very
// request of its final layout here, so that the final pass finds its answer in the cache.
void determine_hypothetical_cross_size(LayoutHost& host, FlexItem& item, const FlexContainer& container,
                                       bool perform) {
    const FlexAxes& axes = container.axes;
    const bool baseline = axes.row && item.align_self == AlignSelf::Baseline && !item.cross_auto_margin;
    if (!axes.row) {
        // The cross size is the width: the definite one, or fit-content at the used height.
        // NOTE: a width follows the height through a replaced item's or an aspect ratio, and, where the
        // flexed height is definite, through any content stretched to it or sized by a percentage of it
        // (a block's child with `height: 50%` and an aspect ratio, a flex container's stretched items).
        // AD-HOC: browsers size an item whose flexed height is not definite to the fit-content width it has
        // at its own height, not at the flexed one.
        const bool follows_flexed_height =
            item.replaced || item.ratio || flexed_main_size_is_definite(item, container);
        // CSS Box Sizing 4 §5.1: a non-replaced item with an aspect ratio and an automatic height takes the
        // width its flexed height gives through the ratio, with no min-content floor: that height is not its
        // own, so the width is not the ratio-dependent axis.
        if (item.definite_cross) {
            item.hypothetical_cross_size = *item.definite_cross;
        } else if (item.ratio && !item.replaced && item.size_auto.height) {
            const float ratio_minimum = transfer_through_ratio(item, item.pb_sum.height, true);
            const float width = transfer_through_ratio(item, item.target_main_size, true);
            item.hypothetical_cross_size = clamp_cross(item, container, f32_max(width, ratio_minimum));
        } else if (follows_flexed_height || !item.fit_content_cross) {
            // css-flexbox-1 §9.8: the used height is definite for the item's contents only where the flexed
            // main size is (see the final pass).
            item.hypothetical_cross_size = fit_content_width(host, item, container, item.target_main_size,
                                                             !flexed_main_size_is_definite(item, container));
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
    const OptSize known = axes.size<std::optional<float>>(item.target_main_size, item.definite_cross);
    // NOTE: a content-sized cross size does not depend on the space available across, so the request names
    // none; the final layout of an unstretched item names it the same way (see the final pass).
    const Size<AvailableSpace> available = axes.size(
        AvailableSpace::definite(item.target_main_size),
        item.definite_cross ? AvailableSpace::definite(*item.definite_cross) : AvailableSpace::max_content());
    LayoutInput request = size_request(RequestedAxis::Both, SizingMode::InherentSize, known,
                                       container.percent_basis, available);
    // A baseline-aligned item is laid out even when the container only measures itself: a size-only request
    // lets boxes of decided size inside it skip their children, and so their baselines.
    if ((perform && !item.stretch) || item.definite_cross || baseline)
        request.run_mode = RunMode::PerformLayout;
    const LayoutOutput out = layout_item(host, item, request);
    item.hypothetical_cross_size = item.definite_cross
                                       ? *item.definite_cross
                                       : clamp_cross(item, container, finite_or_zero(axes.cross(out.size)));
    if (baseline) {
        item.baseline =
            out.first_baselines.y ? finite_or_zero(*out.first_baselines.y) : item.hypothetical_cross_size;
    }
}

// css-flexbox-1 §9.4 step 8: calculate the cross size of each flex line.
// `any_baseline_aligned`: false where no item's align-self is baseline.
void calculate_cross_size_of_each_flex_line(std::vector<FlexItem>& items, std::vector<FlexLine>& lines,
                                            const FlexContainer& container, bool any_baseline_aligned) {
    const FlexAxes& axes = container.axes;
    // If the flex container is single-line and has a definite cross size, the cross size of the flex line is
    // the flex container's inner cross size.
    if (!axes.multi_line && cross_of(container, container.inner)) {
        for (FlexLine& line : lines) {
            line.cross_size = *cross_of(container, container.inner);
            float max_before = -std::numeric_limits<float>::infinity();
            for (std::size_t i = line.begin; any_baseline_aligned && i < line.end; ++i) {
                if (participates_in_baseline_alignment(items[i])) {
                    max_before = f32_max(max_before, baseline_from_cross_start(
                                                         items[i], axes, items[i].hypothetical_cross_size));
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
            if (any_baseline_aligned && participates_in_baseline_alignment(item)) {
                const float before = baseline_from_cross_start(item, axes, item.hypothetical_cross_size);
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
        if (!axes.multi_line) {
            const std::optional<float> min =
                maybe_sub(cross_of(container, container.min_size), axes.cross(container.pb_sum));
            const std::optional<float> max =
                maybe_sub(cross_of(container, container.max_size), axes.cross(container.pb_sum));
            line.cross_size = f32_max(clamp_min_max(line.cross_size, min, max), 0);
        }
    }
}

// css-flexbox-1 §9.4 step 9: handle align-content: stretch. With a definite cross size, stretch and lines
// that do not fill it, each line grows by an equal share of the difference.
void handle_align_content_stretch(std::vector<FlexLine>& lines, const FlexContainer& container,
                                  float inner_cross) {
    if (!container.axes.multi_line || container.align_content != AlignContent::Stretch || lines.empty())
        return;
    float sum = container.gap_cross * static_cast<float>(lines.size() - 1);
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
                                            const FlexContainer& container, const std::uint8_t* skip) {
    for (std::size_t i = line.begin; i < line.end; ++i) {
        if (skip && skip[i]) continue;
        FlexItem& item = items[i];
        item.stretched = item.stretch;
        item.target_cross_size =
            item.stretched ? clamp_stretched_cross(item, container, line.cross_size - item.margin_cross)
                           : item.hypothetical_cross_size;
    }
}

// AD-HOC: in a multi-line column container, browsers size an item that is not stretched and has an auto
// width to fit-content within the cross size of its line rather than within the container's width. A
// non-replaced item with an aspect ratio and an automatic height keeps the width its flexed height gives
// through the ratio (step 7).
void fit_unstretched_items_into_line(LayoutHost& host, std::vector<FlexItem>& items, const FlexLine& line,
                                     const FlexContainer& container) {
    if (container.axes.row || !container.axes.multi_line) return;
    if (container.available.width.is_definite() &&
        same_bits(line.cross_size, container.available.width.value))
        return;
    for (std::size_t i = line.begin; i < line.end; ++i) {
        FlexItem& item = items[i];
        if (item.stretched || item.definite_cross) continue;
        if (item.ratio && !item.replaced && item.size_auto.height) continue;
        item.target_cross_size = fit_content_width(host, item, container, item.target_main_size,
                                                   !flexed_main_size_is_definite(item, container),
                                                   SizingMode::InherentSize, line.cross_size);
    }
}

}  // namespace box_layout::flexbox
