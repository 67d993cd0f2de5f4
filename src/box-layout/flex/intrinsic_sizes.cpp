// css-flexbox-1 §9.9: the container's intrinsic sizes.

#include "box-layout/flex/flex.h"
#include "box-layout/flex/steps.h"

namespace box_layout::flexbox {

// The main size an item's own request gives it whatever the space (its preferred main size, a length,
// clamped by its min and max main sizes and floored at its padding and border), where its styles decide it
// alone: without an aspect ratio, natural size or percentage, the box resolves them as the item did.
std::optional<float> styled_main_size(const Tree& tree, const FlexItem& item,
                                      const FlexContainer& container) {
    const std::optional<float> size = main_of(container, item.sizes.size);
    if (!size || item.replaced || tree.uses_percentage_basis(item.node)) return std::nullopt;
    const BoxStyle& s = tree.style(item.node);
    if (s.aspect_ratio) return std::nullopt;
    const FlexAxes& axes = container.axes;
    // Each limit the style gives must have come through as a number (a non-finite one the item drops).
    if (!axes.main(s.min_size).is_auto() && !main_of(container, item.sizes.min_size)) return std::nullopt;
    if (!axes.main(s.max_size).is_auto() && !main_of(container, item.sizes.max_size)) return std::nullopt;
    return clamp_min_max(*size, main_of(container, item.sizes.min_size),
                         main_of(container, item.sizes.max_size));
}

// css-flexbox-1 §9.9.3: the main-size min-content or max-content contribution of an item.
float determine_main_size_contribution(LayoutHost& host, const FlexItem& item, const FlexContainer& container,
                                       AvailableSpace constraint, bool clamp_by_flex_base_size) {
    const FlexAxes& axes = container.axes;
    // The larger of the outer min-content or max-content size and the outer preferred size: the item's own
    // request, which honours its size property, clamped by its min and max sizes.
    const std::optional<float> styled = styled_main_size(host.tree(), item, container);
    // NOTE: the container's main size is what is being found, so its percentage basis has none: the item's
    // percentage main sizes and its percentage padding count as auto and 0 here (css-sizing-3 §5.2.1).
    const OptSize basis = container.percent_basis;
    const std::optional<float> cross = cross_size_for_content_sizing(item, container);
    const OptSize known = axes.size<std::optional<float>>(std::nullopt, cross);
    auto measure = [&](AvailableSpace space) {
        if (styled) return f32_max(*styled, axes.main(item.pb_sum));
        const Size<float> out =
            measure_item(host, item,
                         size_request(axes.main_axis(), SizingMode::InherentSize, known, basis,
                                      axes.size(space, intrinsic_cross_space(cross))));
        return f32_max(finite_or_zero(axes.main(out)), axes.main(item.pb_sum));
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
                if (item.box_sizing == BoxSizing::ContentBox) base = *base + axes.main(item.pb_sum);
            }
        } else {
            base = main_of(container, item.sizes.size);
        }
        if (base) {
            const float b = f32_max(*base, axes.main(item.pb_sum));
            if (!growable) size = f32_min(size, b);
            if (!shrinkable) size = f32_max(size, b);
            // Then further clamped by the min and max main sizes; an auto minimum is the content-based one.
            // NOTE: as for the flexed size, limits an aspect ratio carries over from the cross axis do not
            // count.
            std::optional<float> min = item.own_min_main;
            if (axes.main(item.min_size_auto) && !item.scroll_container &&
                size < measure(AvailableSpace::min_content())) {
                min = determine_automatic_minimum_size(host, item, container);
            }
            size = clamp_min_max(size, min, item.own_max_main);
            size = f32_max(size, axes.main(item.pb_sum));
        }
    }
    return size + item.margin_main;
}

// css-flexbox-1 §9.9.1: the container's min-content or max-content main size (of a row container: a column
// container's intrinsic main size is its laid-out content size).
float determine_intrinsic_main_size(LayoutHost& host, const std::vector<FlexItem>& items,
                                    const FlexContainer& container, AvailableSpace constraint) {
    // AD-HOC: browsers do not run the flex-fraction algorithm. A single-line container sums its items'
    // contributions. A multi-line one takes its largest min-content contribution (not clamped by the flex
    // base size) under a min-content constraint, and under a max-content constraint the larger of that and
    // the sum of the clamped max-content contributions.
    float sum = 0, largest = 0;
    for (const FlexItem& item : items) {
        if (!container.axes.multi_line || constraint.kind == AvailableSpace::Kind::MaxContent) {
            sum = saturating_add(sum,
                                 determine_main_size_contribution(host, item, container, constraint, true));
        }
        if (container.axes.multi_line) {
            largest = f32_max(largest, determine_main_size_contribution(
                                           host, item, container, AvailableSpace::min_content(), false));
        }
    }
    if (!items.empty()) sum = saturating_add(sum, container.gap_main * static_cast<float>(items.size() - 1));
    if (!container.axes.multi_line) return sum;
    if (constraint.kind == AvailableSpace::Kind::MinContent) return largest;
    return f32_max(sum, largest);
}

// css-flexbox-1 §9.9.2: the min-content or max-content cross size of a column container (its width). A
// single-line container takes the largest contribution of its items; a multi-line one the sum of its lines'
// largest contributions, the lines broken with the items sized at their contributions.
float determine_intrinsic_cross_size_of_column(LayoutHost& host, std::vector<FlexItem>& items,
                                               FlexContainer& container, AvailableSpace constraint,
                                               std::optional<float> line_limit, std::vector<float>& outer) {
    outer.assign(items.size(), 0.0f);
    for (std::size_t i = 0; i < items.size(); ++i) {
        FlexItem& item = items[i];
        float w;
        if (item.definite_cross) {
            w = *item.definite_cross;
        } else {
            const Size<float> out = measure_item(
                host, item,
                size_request(RequestedAxis::Horizontal, SizingMode::InherentSize, {}, container.percent_basis,
                             {constraint, AvailableSpace::max_content()}));
            w = clamp_cross(item, container, finite_or_zero(out.width));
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
            if (with_baselines && item.align_self == AlignSelf::Baseline && !item.cross_auto_margin) {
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
    if (!container.axes.multi_line || !line_limit || items.empty() ||
        constraint.kind == AvailableSpace::Kind::MinContent) {
        return line_width(0, items.size(),
                          container.axes.multi_line && constraint.kind != AvailableSpace::Kind::MinContent);
    }
    // AD-HOC: browsers break the lines of a multi-line column container for its intrinsic width, as the
    // items would be broken with their contributions as widths, and sum the lines. The widths count as
    // definite there, so that an item with an aspect ratio takes its content-based minimum height from its
    // contribution (at layout, where the width of an item in a multi-line container is not definite, it
    // does not).
    const AvailableSpace saved = container.available.width;
    container.available.width = constraint;
    for (FlexItem& item : items) {
        const std::optional<float> own_cross = item.definite_cross;
        item.definite_cross = item.fit_content_cross;
        determine_flex_base_size_and_hypothetical_main_size(host, item, container);
        item.definite_cross = own_cross;
    }
    container.available.width = saved;
    std::vector<FlexLine> lines;
    collect_flex_items_into_flex_lines(items, container, line_limit, lines);
    float sum = container.gap_cross * static_cast<float>(lines.size() - 1);
    for (const FlexLine& line : lines) sum += line_width(line.begin, line.end, true);
    return sum;
}

namespace {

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
        usable_ratio(style.aspect_ratio) || tree.uses_percentage_basis(node)) {
        return false;
    }
    for (NodeId child : tree.children(node)) {
        if ((below && --budget < 0) || tree.uses_percentage_basis(child)) return false;
        if (column) continue;
        const BoxStyle& item = tree.style(child);
        if (item.position == Position::Absolute || item.display == Display::None) return false;
        if (tree.child_count(child) == 0) {
            if (item.display == Display::Grid || usable_ratio(item.aspect_ratio) || tree.context(child)) {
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

std::optional<LayoutInput> width_request_without_named_height(Tree& tree, NodeId node,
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

}  // namespace box_layout::flexbox
