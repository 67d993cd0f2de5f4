// css-flexbox-1 §9.5 and §9.6: distributing the free space and aligning the items and the lines, and the
// static position of an absolutely positioned child (§4.1).

#include "box-layout/alignment.h"
#include "box-layout/flex/steps.h"

namespace box_layout::flexbox {

// css-flexbox-1 §9.5 step 12: distribute any remaining free space. Free space goes to auto main-axis
// margins first, otherwise the items are aligned per justify-content.
// `kept`: where not null, the items it marks have their used margins already where they have no auto margin.
// `any_auto_margin`: false where no item has an auto margin.
void distribute_remaining_free_space(std::vector<FlexItem>& items, const FlexLine& line,
                                     const FlexContainer& container, float inner_main,
                                     const std::uint8_t* kept, bool any_auto_margin) {
    const FlexAxes& axes = container.axes;
    const Distribution none;
    // Without auto margins, justify-content flex-start places the items whatever the free space: they are
    // placed as their margins are set, in one walk.
    if (!any_auto_margin && container.justify_content == JustifyContent::FlexStart) {
        float position = none.leading;
        for (std::size_t i = line.begin; i < line.end; ++i) {
            FlexItem& item = items[i];
            if (!(kept && kept[i])) item.used_margin = item.margin;
            item.offset_main = position;
            position = saturating_add(position, item.target_main_size + axes.main_sum(item.used_margin) +
                                                    container.gap_main + none.between);
        }
        return;
    }
    const std::size_t count = line.end - line.begin;
    float used = main_gaps(container, count);
    std::size_t auto_margins = 0;
    // 1. If the remaining free space is positive and at least one main-axis margin on this line is auto,
    // distribute the free space equally among these margins. Otherwise, set all auto margins to zero (as
    // each item's are here, while the free space is summed).
    for (std::size_t i = line.begin; i < line.end; ++i) {
        FlexItem& item = items[i];
        used += item.target_main_size + item.margin_main;
        auto_margins +=
            (axes.main_start(item.margin_auto) ? 1 : 0) + (axes.main_end(item.margin_auto) ? 1 : 0);
        if (!(kept && kept[i] && !item.any_auto_margin())) item.used_margin = item.margin;
    }
    const float free_space = inner_main - used;
    Distribution d;
    if (free_space > 0 && auto_margins > 0) {
        const float share = free_space / static_cast<float>(auto_margins);
        for (std::size_t i = line.begin; i < line.end; ++i) {
            FlexItem& item = items[i];
            if (axes.row) {
                if (item.margin_auto.left) item.used_margin.left = share;
                if (item.margin_auto.right) item.used_margin.right = share;
            } else {
                if (item.margin_auto.top) item.used_margin.top = share;
                if (item.margin_auto.bottom) item.used_margin.bottom = share;
            }
        }
    } else if (container.justify_content != JustifyContent::FlexStart) {
        // 2. Align the items along the main axis per justify-content (flex-start leaves them where they are).
        d = distribute_free_space(flow_alignment(container.justify_content, axes.main_reverse), free_space,
                                  count, axes.main_reverse);
    }
    float position = d.leading;
    for (std::size_t i = line.begin; i < line.end; ++i) {
        FlexItem& item = items[i];
        item.offset_main = position;
        position = saturating_add(position, item.target_main_size + axes.main_sum(item.used_margin) +
                                                container.gap_main + d.between);
    }
}

// css-flexbox-1 §9.6 steps 13 and 14: resolve cross-axis auto margins, then align the items along the cross
// axis per align-self. `skip`: where not null, the items it marks have their places across already, but for
// their auto margins (which the main axis step set aside). `any_auto_margin`: false where no item has one.
void align_items_along_cross_axis(std::vector<FlexItem>& items, const FlexLine& line,
                                  const FlexContainer& container, const std::uint8_t* skip,
                                  bool any_auto_margin) {
    const FlexAxes& axes = container.axes;
    for (std::size_t i = line.begin; i < line.end; ++i) {
        if (skip && skip[i] && (!any_auto_margin || !items[i].cross_auto_margin)) continue;
        FlexItem& item = items[i];
        const float outer = item.target_cross_size + item.margin_cross;
        const float free_space = line.cross_size - outer;
        const bool auto_start = axes.cross_start(item.margin_auto),
                   auto_end = axes.cross_end(item.margin_auto);
        // Margins on the physical sides; the flow's cross-start is the physical end under wrap-reverse.
        float& m_start = axes.row ? item.used_margin.top : item.used_margin.left;
        float& m_end = axes.row ? item.used_margin.bottom : item.used_margin.right;
        if (auto_start || auto_end) {
            // 13. If its outer cross size (auto margins as zero) is less than the cross size of its line,
            // distribute the difference equally to the auto margins. Otherwise, an auto start margin (in the
            // cross axis) becomes zero and the opposite margin takes up the difference.
            give_free_space_to_auto_margins(free_space, auto_start, auto_end, m_start, m_end);
            if (free_space <= 0) m_end += free_space;
            // The margin box now fills the line; it starts at the line's cross-start.
            item.offset_cross = 0;
            continue;
        }
        // 14. Align per align-self.
        const bool reverse = axes.wrap_reverse;
        float offset = self_alignment_offset(item.align_self, free_space, reverse);
        if (item.align_self == AlignSelf::Baseline && participates_in_baseline_alignment(item))
            offset = line.max_baseline - baseline_from_cross_start(item, axes, item.target_cross_size);
        item.offset_cross = offset;
    }
}

// css-flexbox-1 §9.6 step 16: align all flex lines per align-content, returning the offset of each line
// from the content-box cross-start in flow terms.
void align_all_flex_lines(std::vector<FlexLine>& lines, const FlexContainer& container, float inner_cross) {
    if (lines.empty()) return;
    float used = container.gap_cross * static_cast<float>(lines.size() - 1);
    for (const FlexLine& line : lines) used += line.cross_size;
    const float free_space = inner_cross - used;
    Distribution d;
    if (container.axes.multi_line)
        d = distribute_free_space(flow_alignment(container.align_content, container.axes.wrap_reverse),
                                  free_space, lines.size(), container.axes.wrap_reverse);
    float position = d.leading;
    for (FlexLine& line : lines) {
        line.offset_cross = position;
        position = saturating_add(position, line.cross_size + container.gap_cross + d.between);
    }
}

// css-flexbox-1 §4.1: the static position of an absolutely positioned child, as if it were the sole flex
// item, per justify-content and align-self (auto margins as zero).
StaticPosition static_position_of_absolute_child(const BoxStyle& child, const FlexContainer& container,
                                                 Size<float> inner_size) {
    const FlexAxes& axes = container.axes;
    auto factor_of = [](ContentAlign align, bool reverse) -> float {
        float f = 0;
        switch (align) {
            case ContentAlign::End:
                f = 1;
                break;
            case ContentAlign::Center:
            case ContentAlign::SpaceAround:
            case ContentAlign::SpaceEvenly:
                f = 0.5f;
                break;
            default:
                f = 0;
                break;
        }
        return reverse ? 1 - f : f;
    };
    const float main_factor =
        factor_of(flow_alignment(container.justify_content, axes.main_reverse), axes.main_reverse);
    // Physical factors: flex-start and flex-end follow the flow, start and end the physical axis.
    const bool wr = axes.wrap_reverse;
    float cross_factor = wr ? 1.0f : 0.0f;
    const AlignSelf align = resolve_align_self(child.align_self, container.align_items);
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
    sp.origin = {container.pb.left, container.pb.top};
    sp.extent = inner_size;
    sp.factor = axes.row ? Point<float>{main_factor, cross_factor} : Point<float>{cross_factor, main_factor};
    return sp;
}

}  // namespace box_layout::flexbox
