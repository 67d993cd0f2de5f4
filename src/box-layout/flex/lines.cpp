// css-flexbox-1 §9.3 step 5: collecting the items into flex lines.

#include "box-layout/flex/steps.h"

namespace box_layout::flexbox {

namespace {

// css-flexbox-1 §9.3 step 5, for a multi-line container with a line limit (`lines` empty).
void break_flex_items_into_flex_lines(const std::vector<FlexItem>& items, const FlexContainer& container,
                                      float line_limit, std::vector<FlexLine>& lines) {
    // Starting from the first uncollected item, collect consecutive items one by one until the
    // first time that the next collected item would not fit into the flex container's inner main size. If the
    // very first uncollected item wouldn't fit, collect just it into the line.
    std::size_t begin = 0;
    while (begin < items.size()) {
        float used = outer_hypothetical_main(items[begin]);
        std::size_t end = begin + 1;
        while (end < items.size()) {
            const float next = used + container.gap_main + outer_hypothetical_main(items[end]);
            // NOTE: a tolerance of a few ULPs keeps a line that fits exactly from breaking on rounding.
            if (next > line_limit + std::fabs(line_limit) * 1e-6f) break;
            used = next;
            ++end;
        }
        lines.push_back(FlexLine{begin, end});
        begin = end;
    }
}

}  // namespace

// css-flexbox-1 §9.3 step 5: collect flex items into flex lines (into `lines`, emptied first).
void collect_flex_items_into_flex_lines(const std::vector<FlexItem>& items, const FlexContainer& container,
                                        std::optional<float> line_limit, std::vector<FlexLine>& lines) {
    lines.clear();
    if (items.empty()) return;
    // If the flex container is single-line, collect all the flex items into a single flex line.
    if (!container.axes.multi_line || !line_limit) {
        lines.push_back(FlexLine{0, items.size()});
        return;
    }
    break_flex_items_into_flex_lines(items, container, *line_limit, lines);
}

}  // namespace box_layout::flexbox
