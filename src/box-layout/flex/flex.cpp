#include "box-layout/flex/flex.h"

#include "box-layout/absolute.h"
#include "box-layout/flex/memory.h"
#include "box-layout/scratch.h"

// Flex layout, following the steps of css-flexbox-1 §9
// (https://www.w3.org/TR/css-flexbox-1/#layout-algorithm). Every step works in main/cross terms; `FlexAxes`
// maps them onto the physical axes. Positions are first computed along the flow (from main-start and
// cross-start) and mirrored for the reverse directions at the end.

namespace box_layout {

namespace {

using namespace flexbox;

// The insets of an item whose relative offset moves it (`has_inset`), copied from its style when the items
// are, apart from the items: few items have them, and the others' styles are copied on every run.
struct ItemInset {
    std::size_t item = 0;
    Rect<LengthPercentageAuto> inset;
};
void copy_insets(const Tree& tree, const std::vector<FlexItem>& items, std::vector<ItemInset>& insets) {
    insets.clear();
    for (std::size_t k = 0; k < items.size(); ++k) {
        if (items[k].has_inset) insets.push_back({k, tree.style(items[k].node).inset});
    }
}

// The working lists of one container's layout (see scratch.h).
struct FlexScratch {
    std::vector<NodeId> children;  // a copy of the child list, where the host runs hooks
    std::vector<FlexItem> items;
    std::vector<ItemInset> insets;  // in item order
    std::vector<FlexLine> lines;
    std::vector<std::uint32_t> matched;
    std::vector<FlexingItem> flexing;
    std::vector<float> outer_widths;  // of a column container's items, for its intrinsic width
    // A layout over the items a final layout left (`patch_flex_layout`): whether each item changed since.
    std::vector<std::uint8_t> fresh;
    ChangedItems changed_items;         // the items marked in `fresh`
    std::vector<std::uint8_t> settled;  // unchanged, and of the same main size

    bool worth_dropping() const { return mostly_unused(items.size(), items.capacity()); }
};

// One layout of a flex container: the container, its items and lines, and what the steps have given so far.
// The drivers (`compute_flexbox_layout`, `patch_flex_layout`) call its steps in order.
struct FlexLayout {
    FlexLayout(LayoutHost& host, NodeId node, const LayoutInput& raw_input, const LayoutInput& input,
               FlexScratch& scratch)
        : host(host),
          tree(host.tree()),
          node(node),
          raw_input(raw_input),
          input(input),
          scratch(scratch),
          items(scratch.items),
          lines(scratch.lines),
          known(input.known_dimensions),
          perform(input.run_mode == RunMode::PerformLayout) {}

    LayoutHost& host;
    Tree& tree;
    const NodeId node;
    const LayoutInput& raw_input;
    const LayoutInput& input;
    FlexScratch& scratch;
    std::vector<FlexItem>& items;
    std::vector<FlexLine>& lines;
    // Every answer is built here, in the caller's place.
    LayoutOutput output;
    // The container's own style, copied: child calls may rewrite it.
    FlexContainer container;
    std::span<const NodeId> children;
    OptSize known;
    const bool perform;
    Rect<float> margin{};
    // CSS Box Sizing 4 §5: where the container has a usable aspect ratio (an inherent-size request).
    std::optional<RatioSizing> ratio;
    // The content-box height the ratio gives from the width: definite for the items' percentages.
    std::optional<float> ratio_inner_height;
    std::optional<float> content_line_limit;  // where a content-size request breaks the lines
    std::vector<NodeId> absolute_children;
    std::vector<NodeId> hidden_children;
    bool any_inset = false;
    const ItemInset* next_inset = nullptr;
    // Each flag is false where no item has what it names, so that the steps that walk the whole line need not
    // look.
    bool any_baseline_aligned = false;
    bool any_auto_margin = false;
    float pb_main = 0;
    float pb_cross = 0;
    std::optional<float> auto_line_limit;
    std::optional<float> line_limit;
    float inner_main = 0;
    float inner_cross = 0;
    bool growing = false;  // the (last) line uses the flex grow factor
    Size<float> container_size;
    std::optional<std::size_t> baseline_item;
    OptSize inner_final;
    Size<float> content_size{0, 0};
    Size<float> absolute_content{0, 0};

    // The container's style: its axes, edges, alignment, sizes and gaps.
    void resolve_container() {
        // The child list, copied where the host runs hooks, which may edit the tree during child calls.
        const bool answers_kept = host.child_answers_may_be_kept();
        const BoxStyle& style = tree.style(node);
        container.axes.row =
            style.flex_direction == FlexDirection::Row || style.flex_direction == FlexDirection::RowReverse;
        container.axes.main_reverse = style.flex_direction == FlexDirection::RowReverse ||
                                      style.flex_direction == FlexDirection::ColumnReverse;
        container.axes.multi_line = style.flex_wrap != FlexWrap::NoWrap;
        container.axes.wrap_reverse = style.flex_wrap == FlexWrap::WrapReverse;
        // A reversed main or cross axis scrolls its overflow towards the left or top.
        container.scrollable.scroll_container = style.is_scroll_container();
        container.scrollable.to_start =
            container.axes.row ? Point<bool>{container.axes.main_reverse, container.axes.wrap_reverse}
                               : Point<bool>{container.axes.wrap_reverse, container.axes.main_reverse};
        // A container that its flex container keeps the style of as an item (only one without percentages)
        // has its edges, margins and size styles resolved already, as they resolve for itself.
        const ItemStyle* as_item = KeptItemStyle::find_any(tree, node);
        container.edges = as_item ? as_item->edges : resolve_box_edges(style, input.parent_size.width, host);
        container.pb = container.edges.padding_border();
        container.pb_sum = container.edges.padding_border_sum();
        // A size the caller decided (and calls definite) in both axes is the container's: its own min, max
        // and preferred sizes, and the margins that shape the space it would fill, do not come into it.
        const bool decided = input.known_dimensions.width && input.known_dimensions.height &&
                             !input.known_indefinite.width && !input.known_indefinite.height;
        if (as_item && !decided) {
            margin = as_item->margin;
        } else if (!decided) {
            const Rect<float> m = resolve_or_zero(style.margin, input.parent_size.width, host);
            margin = {finite_or_zero(m.left), finite_or_zero(m.right), finite_or_zero(m.top),
                      finite_or_zero(m.bottom)};
        }
        // css-align-3: `normal` is flex-start for justify-content, stretch for align-content and align-items.
        // stretch behaves as flex-start for justify-content.
        container.justify_content = style.justify_content.value_or(JustifyContent::FlexStart);
        if (container.justify_content == JustifyContent::Stretch)
            container.justify_content = JustifyContent::FlexStart;
        container.align_content = style.align_content.value_or(AlignContent::Stretch);
        container.align_items = style.align_items.value_or(AlignItems::Stretch);
        if (input.sizing_mode == SizingMode::InherentSize) {
            if (as_item && !decided) {
                container_size_from(as_item->sizes.expanded(), style, input, margin, container.min_size,
                                    container.max_size, known);
            } else if (!decided) {
                resolve_container_size(style, input, container.pb_sum, margin, host, container.min_size,
                                       container.max_size, known);
            }
            if (!decided) {
                ratio = ratio_sizing_of(style, container.min_size, container.max_size, input.parent_size,
                                        container.pb_sum, host);
            }
        } else if (!container.axes.row && container.axes.multi_line) {
            // NOTE: measured for its content height, a multi-line column container still breaks its lines at
            // its own height or max height, as browsers do, where they are lengths (not percentages).
            OptSize min, max, own;
            LayoutInput lengths_only = input;
            lengths_only.parent_size.height = std::nullopt;
            resolve_container_size(style, lengths_only, container.pb_sum, margin, host, min, max, own);
            // CSS Box Sizing 4 §5: with an aspect ratio, they break at the preferred height its width gives
            // through the ratio, as its own layout does.
            const std::optional<float> width =
                input.known_dimensions.width ? input.known_dimensions.width : own.width;
            if (!own.height && width && usable_ratio(style.aspect_ratio)) {
                own.height = clamp_min_max(height_from_ratio(style, f32_max(*width, container.pb_sum.width),
                                                             container.pb_sum),
                                           min.height, max.height);
            }
            if (!own.height && max.height) own.height = f32_max(*max.height, min.height.value_or(0));
            if (own.height) content_line_limit = f32_max(*own.height - container.pb_sum.height, 0);
        }
        children = tree.children(node);
        if (!answers_kept) {
            scratch.children.assign(children.begin(), children.end());
            children = scratch.children;
        }
        if (known.width) known.width = f32_max(*known.width, container.pb_sum.width);
        if (known.height) known.height = f32_max(*known.height, container.pb_sum.height);
        if (ratio) take_size_from_ratio(style);
        container.inner = {inner_of(known.width, container.pb_sum.width),
                           inner_of(known.height, container.pb_sum.height)};
        pb_main = container.axes.main(container.pb_sum);
        pb_cross = container.axes.cross(container.pb_sum);
    }

    // CSS Box Sizing 4 §5 and §5.1: the size the aspect ratio gives an automatic axis from the other one.
    void take_size_from_ratio(const BoxStyle& style) {
        // With an automatic width, a definite height gives the width (no stretch), definite for the items'
        // percentages; its automatic minimum waits for the items.
        if (!known.width && known.height) {
            known.width = width_through_ratio(*ratio, *known.height, std::nullopt);
            if (ratio->automatic_minimum_width) apply_ratio_minimum_width();
        }
        const bool height_told_indefinite = input.known_dimensions.height && input.known_indefinite.height;
        if (known.width && (!known.height || (height_told_indefinite && style.size.height.is_auto())))
            take_height_from_ratio();
    }

    // CSS Box Sizing 4 §5.1: the automatic minimum width of a width that follows the height through the
    // aspect ratio is the min-content width: the container's content measured at that height as for an
    // automatic width, so that the items' percentages of the width count as they do in any min-content
    // contribution and then resolve against the width it gives.
    void apply_ratio_minimum_width() {
        LayoutInput measure = size_request(RequestedAxis::Horizontal, SizingMode::ContentSize,
                                           {std::nullopt, known.height}, input.parent_size,
                                           {AvailableSpace::min_content(), AvailableSpace::definite(*known.height)});
        measure.known_indefinite.height = input.known_dimensions.height && input.known_indefinite.height;
        const float min_content = compute_flexbox_layout(host, node, measure).size.width;
        known.width = f32_max(*known.width, ratio_minimum_width(*ratio, min_content));
    }

    // CSS Box Sizing 4 §5 and §5.1: with an automatic height, the width gives a preferred height through the
    // aspect ratio, definite for the items' percentages (also where the caller tells a height it marks as
    // not definite), which the content height floors where the automatic minimum height applies.
    void take_height_from_ratio() {
        const float ratio_height = height_through_ratio(*ratio, *known.width);
        ratio_inner_height = f32_max(ratio_height - container.pb_sum.height, 0);
        if (known.height) return;
        const HeightLimits limits = ratio_height_limits(*ratio, ratio_height);
        if (!ratio->automatic_minimum_height) {
            known.height = f32_max(*limits.min, container.pb_sum.height);
            return;
        }
        container.min_size.height = limits.min;
        container.max_size.height = limits.max;
    }

    // A size-only request of a container whose size is known in both axes is answered by that size.
    bool size_is_known() {
        if (input.run_mode != RunMode::ComputeSize || !known.width || !known.height)
            return false;
        output.size = {*known.width, *known.height};
        return true;
    }

    // css-flexbox-1 §9.2 step 2, and the basis of the items' percentages.
    void determine_available_main_and_cross_space() {
        container.percent_basis = container.inner;
        // A known size the caller marks as not definite sizes the container but is no basis for percentages,
        // nor definite for its items' flexed sizes (css-flexbox-1 §9.8).
        if (input.known_dimensions.width && input.known_indefinite.width)
            container.percent_basis.width = std::nullopt;
        if (input.known_dimensions.height && input.known_indefinite.height)
            container.percent_basis.height = std::nullopt;
        if (!container.percent_basis.height) container.percent_basis.height = ratio_inner_height;
        // css-align-3 §8.1: percentage gaps resolve against the content box where it is a basis for the
        // items' percentages, and are 0 where it is not.
        const Size<LengthPercentage>& gap = tree.style(node).gap;
        container.gap = {
            sanitize_non_negative(resolve_or_zero(gap.width, container.percent_basis.width, host)),
            sanitize_non_negative(resolve_or_zero(gap.height, container.percent_basis.height, host))};
        container.gap_main = container.axes.main(container.gap);
        container.gap_cross = container.axes.cross(container.gap);
        // The content box where definite, else the constraint, else the space available less margins,
        // border and padding.
        auto available_in = [&](std::optional<float> inner, AvailableSpace outer, float margins, float pb) {
            if (inner) return AvailableSpace::definite(*inner);
            return outer.is_definite() ? AvailableSpace::definite(f32_max(outer.value - margins - pb, 0))
                                       : outer;
        };
        container.available = {available_in(container.inner.width, input.available_space.width,
                                            margin.left + margin.right, container.pb_sum.width),
                               available_in(container.inner.height, input.available_space.height,
                                            margin.top + margin.bottom, container.pb_sum.height)};
    }

    // The items' storage, emptied for as many as the container has children.
    void clear_items() {
        items.clear();
        items.reserve(children.size());
    }

    // The insets of the items, taken before any child is laid out, as the items' styles are: a child call may
    // rewrite a style. Only where an item may have one.
    void copy_insets(bool may_have_inset) {
        if (may_have_inset) {
            box_layout::copy_insets(tree, items, scratch.insets);
        } else {
            scratch.insets.clear();
        }
        any_inset = !scratch.insets.empty();
        next_inset = scratch.insets.data();
    }

    // What the item's style and the container's sizes give for the steps that ask it again and again.
    void settle(FlexItem& item) {
        std::optional<float> cross = cross_of(container, item.sizes.size);
        item.definite_cross =
            cross ? std::optional<float>(clamp_cross(item, container, *cross)) : std::nullopt;
        settle_item(item, container);
        any_baseline_aligned |= item.align_self == AlignSelf::Baseline;
        any_auto_margin |= item.any_auto_margin();
    }

    // Where a multi-line container breaks its lines: its inner main size.
    // NOTE: with an auto height, a multi-line column container breaks its lines at its max height (raised
    // to its min height, which wins over it).
    void determine_line_limit() {
        auto_line_limit = content_line_limit;
        if (!container.axes.row) {
            if (const std::optional<float> max = main_of(container, container.max_size)) {
                auto_line_limit =
                    f32_max(f32_max(*max, main_of(container, container.min_size).value_or(0)) - pb_main, 0);
            }
        }
        line_limit = main_of(container, container.inner);
        // CSS Box Sizing 4 §5: a column container's preferred height through its aspect ratio is definite,
        // and its lines break there, those of its automatic height too (kept where the caller tells it a
        // height it marks as not definite, such as the height its content gave it as a grid item).
        const bool height_told_indefinite = input.known_dimensions.height && input.known_indefinite.height;
        if (!container.axes.row && ratio_inner_height) {
            auto_line_limit = ratio_inner_height;
            if (!line_limit || height_told_indefinite) line_limit = ratio_inner_height;
        }
        if (!line_limit) line_limit = auto_line_limit;
    }

    // css-flexbox-1 §9.9: the intrinsic width of the container, when the caller asks for it under a
    // min-content or max-content constraint. Whether it answers the request.
    bool determine_intrinsic_width() {
        const FlexAxes& axes = container.axes;
        const std::optional<float> intrinsic_line_limit = line_limit;
        const AvailableSpace constraint = input.available_space.width;
        auto intrinsic = [&](AvailableSpace k) {
            return axes.row ? determine_intrinsic_main_size(host, items, container, k)
                            : determine_intrinsic_cross_size_of_column(
                                  host, items, container, k, intrinsic_line_limit, scratch.outer_widths);
        };
        float inner_w;
        if (constraint.is_definite()) {
            // Fit-content within the available width (CSS Sizing 3 §5.2).
            const float min_content = intrinsic(AvailableSpace::min_content());
            const float max_content = intrinsic(AvailableSpace::max_content());
            inner_w = f32_min(f32_max(min_content, container.available.width.value), max_content);
        } else {
            inner_w = intrinsic(constraint);
        }
        // An automatic width of a container with an aspect ratio is at least the width its padding and
        // border height gives through the ratio, as for a block container.
        auto outer_width = [&](float inner) {
            const float w = f32_max(clamp_min_max(saturating_add(inner, container.pb_sum.width),
                                                  container.min_size.width, container.max_size.width),
                                    container.pb_sum.width);
            return ratio ? f32_max(w, ratio_minimum_width(*ratio, std::nullopt)) : w;
        };
        const float w = outer_width(inner_w);
        if (input.run_mode == RunMode::ComputeSize && input.axis == RequestedAxis::Horizontal &&
            !constraint.is_definite()) {
            // The container's other intrinsic width is nearly always asked too (a flex base size and an
            // automatic minimum, a contribution and a fit-content width), and here it costs only the items'
            // measures: it goes to the cache with this one. Its own run would differ from this one only in
            // the available width, set as that run would have it. Kept only if no answer below changed
            // meanwhile (a hook may edit the tree).
            LayoutInput other = raw_input;
            other.available_space.width = constraint.kind == AvailableSpace::Kind::MinContent
                                              ? AvailableSpace::max_content()
                                              : AvailableSpace::min_content();
            if (!tree.cache_get(node, other, false)) {
                const std::uint64_t clock = tree.answers_clock();
                container.available.width = other.available_space.width;
                const float other_w = outer_width(intrinsic(other.available_space.width));
                container.available.width = constraint;
                if (tree.answers_clock() == clock && tree.contains(node)) {
                    tree.cache_store(
                        node, other, false,
                        LayoutOutput::from_size({other_w, known.height.value_or(container.pb_sum.height)}),
                        nullptr);
                }
            }
        }
        known.width = w;
        container.inner.width = f32_max(w - container.pb_sum.width, 0);
        container.available.width = AvailableSpace::definite(*container.inner.width);
        if (input.run_mode == RunMode::ComputeSize && input.axis == RequestedAxis::Horizontal) {
            output.size = {w, known.height.value_or(container.pb_sum.height)};
            return true;
        }
        return false;
    }

    // A column container's content-sized item across its main axis (only those have one).
    void determine_fit_content_cross_size(FlexItem& item) {
        flexbox::determine_fit_content_cross_size(host, item, container);
    }

    // css-flexbox-1 §9.2 step 4 and §9.3 step 5: determine the main size of the flex container, and collect
    // the flex items into flex lines. A row container's width is known by now; a column container's auto
    // height is its content: the largest line, clamped.
    void collect_lines_and_determine_main_size() {
        if (container.axes.row) line_limit = container.inner.width;
        auto content_main_size = [&] {
            float largest = 0;
            for (const FlexLine& line : lines) {
                float sum = container.gap_main * static_cast<float>(line.end - line.begin - 1);
                for (std::size_t i = line.begin; i < line.end; ++i) sum += outer_hypothetical_main(items[i]);
                sum = line_sum_in_range(sum, line.end - line.begin, container.gap_main, [&](std::size_t i) {
                    return outer_hypothetical_main(items[line.begin + i]);
                });
                largest = f32_max(largest, sum);
            }
            return f32_max(
                clamp_min_max(saturating_add(largest, pb_main), main_of(container, container.min_size),
                              main_of(container, container.max_size)),
                pb_main);
        };
        // AD-HOC: a multi-line column container told a height that is not definite (its flexed height in a
        // column container of indefinite height, css-flexbox-1 §9.8) keeps the lines of its auto height when
        // the height it is told is that one, as Chromium does (it keeps that layout), though breaking them at
        // the told height (§9.3 step 5) can give more lines where negative margins make the content height
        // smaller than the items that fit in one line.
        const bool told_indefinite_height = !container.axes.row && container.axes.multi_line &&
                                            input.known_dimensions.height && input.known_indefinite.height;
        collect_flex_items_into_flex_lines(items, container,
                                           told_indefinite_height ? auto_line_limit : line_limit, lines);
        if (told_indefinite_height && !same_bits(content_main_size(), *known.height))
            collect_flex_items_into_flex_lines(items, container, line_limit, lines);
        inner_main = main_of(container, container.inner) ? *main_of(container, container.inner)
                                                         : content_main_size() - pb_main;
    }

    // A size-only answer of a container whose cross size is definite is known once its main size is: what
    // follows sizes the items and the lines within it.
    bool size_is_decided() {
        if (perform || !cross_of(container, container.inner)) return false;
        output.size = container.axes.size(saturating_add(inner_main, pb_main),
                                          saturating_add(*cross_of(container, container.inner), pb_cross));
        return true;
    }

    // css-flexbox-1 §9.3 step 6: resolve the flexible lengths of all the flex items, and set each item's used
    // main size to its target main size. A line kept for the next layout keeps its items' minimums too, so
    // it measures them.
    void resolve_flexible_lengths_of_lines(FlexMemory& memory) {
        std::vector<FlexingItem>& flexing = scratch.flexing;
        for (const FlexLine& line : lines) {
            const std::size_t count = line.end - line.begin;
            flexing.resize(count);
            for (std::size_t k = 0; k < count; ++k)
                fill_flexing_item(flexing[k], items[line.begin + k], container.axes);
            growing = line_is_growing(flexing, container, inner_main);
            if (!growing && (memory.keeps_line() || !fits_at_base_sizes(flexing, container, inner_main))) {
                for (std::size_t k = 0; k < count; ++k) {
                    FlexItem& item = items[line.begin + k];
                    determine_deferred_minimum(memory, item);
                    flexing[k].min = item.min_main;
                }
            }
            resolve_flexible_lengths(flexing, container, inner_main, growing);
            for (std::size_t k = 0; k < count; ++k)
                items[line.begin + k].target_main_size = flexing[k].target;
        }
    }

    // css-flexbox-1 §9.4 step 7: it reads the item and its flexed main size.
    void determine_hypothetical_cross_size(FlexMemory& memory, FlexItem& item) {
        if (const std::optional<float> stretched = item.stretched_cross) {
            // The line's cross size is the container's; the item's own is not needed.
            item.hypothetical_cross_size = *stretched;
            return;
        }
        memory.hypothetical_cross_size(item, perform);
    }

    // css-flexbox-1 §9.6 step 15: determine the flex container's used cross size: the definite one, or the
    // sum of the flex lines' cross sizes, clamped.
    void determine_container_cross_size() {
        if (cross_of(container, container.inner)) {
            inner_cross = *cross_of(container, container.inner);
        } else {
            float sum = lines.empty() ? 0.0f : container.gap_cross * static_cast<float>(lines.size() - 1);
            for (const FlexLine& line : lines) sum = saturating_add(sum, line.cross_size);
            inner_cross =
                f32_max(clamp_min_max(saturating_add(sum, pb_cross), cross_of(container, container.min_size),
                                      cross_of(container, container.max_size)),
                        pb_cross) -
                pb_cross;
        }
        container_size =
            container.axes.size(saturating_add(inner_main, pb_main), saturating_add(inner_cross, pb_cross));
    }

    // A size-only answer is the size alone (host.cpp): what follows places the items.
    bool size_is_answered() {
        if (perform) return false;
        output.size = container_size;
        return true;
    }

    // css-flexbox-1 §9.4 step 11. `skip`: where not null, the items it marks have their used cross sizes and
    // their places across already.
    void determine_used_cross_sizes(const std::uint8_t* skip) {
        for (const FlexLine& line : lines) {
            determine_used_cross_size_of_each_item(items, line, container, skip);
            fit_unstretched_items_into_line(host, items, line, container);
        }
    }

    // css-flexbox-1 §8.5: the first baseline comes from the first line's baseline-aligned items, else from
    // its first item (synthesized from its border box when it has none).
    // AD-HOC: under wrap-reverse browsers take the last line, the one nearest the top or left edge.
    void find_baseline_item() {
        const FlexAxes& axes = container.axes;
        if (lines.empty()) return;
        const FlexLine& baseline_line = axes.wrap_reverse ? lines.back() : lines.front();
        // AD-HOC: browsers take the items in their physical order (the last one first under a reversed main
        // axis).
        const std::size_t n = baseline_line.end - baseline_line.begin;
        auto physical = [&](std::size_t k) {
            return axes.main_reverse ? baseline_line.end - 1 - k : baseline_line.begin + k;
        };
        baseline_item = baseline_line.begin;
        if (n > 0) baseline_item = physical(0);
        for (std::size_t k = 0; axes.row && any_baseline_aligned && k < n; ++k) {
            if (participates_in_baseline_alignment(items[physical(k)])) {
                baseline_item = physical(k);
                break;
            }
        }
    }

    // css-flexbox-1 §9.5 step 12 and §9.6 steps 13, 14 and 16. `kept`: where not null, the items it marks
    // have their used margins already; `skip`: their places across.
    void align(const std::uint8_t* kept, const std::uint8_t* skip) {
        for (const FlexLine& line : lines) {
            distribute_remaining_free_space(items, line, container, inner_main, kept, any_auto_margin);
            align_items_along_cross_axis(items, line, container, skip, any_auto_margin);
        }
        align_all_flex_lines(lines, container, inner_cross);
        output.size = container_size;
        inner_final = {container_size.width - container.pb_sum.width,
                       container_size.height - container.pb_sum.height};
    }

    // The final layout of an item with its used sizes (redoing layout of stretched items with the used cross
    // size as definite, css-flexbox-1 §9.4 step 11). A stretched item, or any item of a column container,
    // has its cross size decided; a row container's other items keep an auto height so that percentages
    // inside behave as for auto.
    LayoutOutput final_layout(const FlexItem& item) {
        std::optional<float> cross;
        if (item.stretched || !container.axes.row || item.definite_cross) cross = item.target_cross_size;
        // NOTE: browsers lay an item with an aspect ratio that stretches to its own hypothetical height out
        // as it was measured, so percentages inside it keep resolving against its preferred height through
        // the ratio.
        if (container.axes.row && item.stretched && !item.definite_cross && !item.stretched_cross &&
            item.ratio && !item.replaced &&
            same_bits(item.target_cross_size, item.hypothetical_cross_size)) {
            cross.reset();
        }
        // css-flexbox-1 §9.8: the flexed main size is definite when the container's main size or the item's
        // flex basis is. An item of a column container is told its height either way, marked as not definite
        // for its contents where it is not; a row container's unflexed item of indefinite main size is left
        // to size itself (to the same width).
        const bool main_definite = flexed_main_size_is_definite(item, container);
        const FinalRequest final_request{
            container.axes.row, item.target_main_size,  cross, main_definite || !container.axes.row,
            main_definite,      container.percent_basis};
        return final_layout_of_item(host, item, final_request);
    }

    // The item's place, from its flow offsets, and what it gives the container's first baseline and
    // overflow; `out`: its final layout.
    Point<float> place(const FlexLine& line, const FlexItem& item, std::size_t i, const LayoutOutput& out) {
        const FlexAxes& axes = container.axes;
        const Size<float> size = axes.size(item.target_main_size, item.target_cross_size);
        // Flow offsets to physical positions.
        const float outer_main = item.target_main_size + axes.main_sum(item.used_margin);
        const float outer_cross = item.target_cross_size + axes.cross_sum(item.used_margin);
        const float flow_main =
            axes.main_reverse ? inner_main - item.offset_main - outer_main : item.offset_main;
        const float line_start =
            axes.wrap_reverse ? inner_cross - line.offset_cross - line.cross_size : line.offset_cross;
        const float in_line =
            axes.wrap_reverse ? line.cross_size - item.offset_cross - outer_cross : item.offset_cross;
        const float main_pos = saturating_add(saturating_add(axes.main_start(container.pb), flow_main),
                                              axes.main_start(item.used_margin));
        const float cross_pos = saturating_add(
            saturating_add(saturating_add(axes.cross_start(container.pb), line_start), in_line),
            axes.cross_start(item.used_margin));
        Point<float> location =
            axes.row ? Point<float>{main_pos, cross_pos} : Point<float>{cross_pos, main_pos};

        // CSS Position 3 §3.4: a relative offset moves the box without affecting its siblings; left beats
        // right and top beats bottom.
        // The baseline does not follow the relative offset (as in block layout).
        const float unshifted_y = location.y;
        if (item.has_inset) {
            // The lines hold the items in order.
            BOX_LAYOUT_CHECK(next_inset->item == i, "item insets out of order");
            const Rect<LengthPercentageAuto>& style_inset = (next_inset++)->inset;
            const Rect<std::optional<float>> inset{
                maybe_resolve(style_inset.left, inner_final.width, host),
                maybe_resolve(style_inset.right, inner_final.width, host),
                maybe_resolve(style_inset.top, container.percent_basis.height, host),
                maybe_resolve(style_inset.bottom, container.percent_basis.height, host)};
            location.x += finite_or_zero(inset.left ? *inset.left : (inset.right ? -*inset.right : 0.0f));
            location.y += finite_or_zero(inset.top ? *inset.top : (inset.bottom ? -*inset.bottom : 0.0f));
        } else {
            // As the offsets of auto insets would: adding 0 turns -0 into 0.
            location.x += 0.0f;
            location.y += 0.0f;
        }

        if (baseline_item == i) {
            output.first_baselines.y =
                unshifted_y + (out.first_baselines.y ? finite_or_zero(*out.first_baselines.y) : size.height);
        }
        // CSS Overflow 3 §2.2: the items' margin boxes and their own visible overflow.
        const Size<float> extent{f32_max(size.width, out.content_size.width),
                                 f32_max(size.height, out.content_size.height)};
        if (extent.width > 0 && extent.height > 0) {
            content_size.width = f32_max(content_size.width, location.x + extent.width);
            content_size.height = f32_max(content_size.height, location.y + extent.height);
        }
        return location;
    }

    // The layout an item is given.
    Layout layout_of(const FlexItem& item, Point<float> location, const LayoutOutput& out) const {
        Layout layout;
        layout.location = location;
        layout.size = container.axes.size(item.target_main_size, item.target_cross_size);
        layout.content_size = out.content_size;
        layout.padding = item.edges.padding;
        layout.border = item.edges.border;
        layout.margin = item.used_margin;
        return layout;
    }

    // Each item's final layout, then its position.
    void lay_out_items(FlexMemory& memory) {
        for (const FlexLine& line : lines) {
            for (std::size_t i = line.begin; i < line.end; ++i) {
                const FlexItem& item = items[i];
                const LayoutOutput out = final_layout(item);
                memory.deliver(i, item.node, layout_of(item, place(line, item, i, out), out));
            }
        }
    }

    // display: none children get an empty layout.
    void lay_out_hidden_children() {
        for (NodeId child : hidden_children) {
            LayoutInput hidden;
            hidden.run_mode = RunMode::PerformHiddenLayout;
            host.layout_child(child, hidden, nullptr);
        }
    }

    // css-flexbox-1 §4.1: the absolutely positioned children, laid out in the container's padding box.
    void lay_out_absolute_children(std::span<const NodeId> absolute_children) {
        std::vector<AbsoluteChild> absolute;
        absolute.reserve(absolute_children.size());
        for (NodeId child : absolute_children) {
            absolute.push_back(AbsoluteChild{
                child, static_position_of_absolute_child(tree.style(child), container,
                                                         {*inner_final.width, *inner_final.height})});
        }
        absolute_content = layout_absolute_children(host, absolute, container_size, container.edges.border,
                                                    container.scrollable);
    }

    // The container's first baseline and overflow, and what its line leaves for the next layout.
    LayoutOutput finish() {
        // AD-HOC: as in browsers, a scroll container's baseline stays within its border box.
        if (container.scrollable.scroll_container && output.first_baselines.y)
            output.first_baselines.y = f32_max(f32_min(*output.first_baselines.y, container_size.height), 0);
        output.content_size = {f32_max(content_size.width, absolute_content.width),
                               f32_max(content_size.height, absolute_content.height)};
        return output;
    }
    LineLeft line_left() const {
        const FlexLine line = lines.empty() ? FlexLine{} : lines.front();
        return {container_size,    absolute_content,     growing,         line.cross_size,
                line.max_baseline, any_baseline_aligned, any_auto_margin, any_inset};
    }
};

// A final layout over the items the container's last final layout left (`KeptLine`), where that layout stands
// for all but a few of them: the items' own steps run for the changed items alone, and for the others only
// where what they read of the line changed; the steps that read the whole line run as ever, each leaving the
// unchanged items that come out as before as they were. Nothing where the kept layout cannot stand in.
std::optional<LayoutOutput> patch_flex_layout(FlexLayout& flex, FlexMemory& memory) {
    FlexScratch& scratch = flex.scratch;
    std::vector<FlexItem>& items = flex.items;
    std::vector<std::uint8_t>& fresh = scratch.fresh;
    const ChangedItems& changed_items = scratch.changed_items;
    bool absolute_changed = false;
    KeptLine* const kept =
        memory.take_kept_line(flex.container, flex.children, items, fresh, scratch.changed_items,
                              flex.hidden_children, absolute_changed);
    if (!kept) return std::nullopt;
    const FlexContainer& container = flex.container;
    const bool kept_growing = kept->left.growing;

    // css-flexbox-1 §9.1 step 1 and §4: the items are the kept ones, the changed ones made again.
    bool may_have_inset = kept->left.any_inset;
    for (std::uint32_t k : changed_items) may_have_inset |= items[k].has_inset;
    flex.copy_insets(may_have_inset);
    // Where the layout runs over kept items, the last one's answer stands for the unchanged ones.
    flex.any_baseline_aligned = kept->left.any_baseline_aligned;
    flex.any_auto_margin = kept->left.any_auto_margin;
    for (std::uint32_t k : changed_items) flex.settle(items[k]);
    flex.determine_line_limit();
    if (!container.axes.row) {
        for (std::uint32_t k : changed_items) flex.determine_fit_content_cross_size(items[k]);
    }

    // css-flexbox-1 §9.2 step 3: determine the flex base size and hypothetical main size of each item.
    memory.start_item_steps(container, items.size());
    for (std::uint32_t k : changed_items) memory.base_size(items[k]);

    // css-flexbox-1 §9.2 step 4 and §9.3 step 5: determine the main size of the flex container, and collect
    // the flex items into a single flex line.
    flex.collect_lines_and_determine_main_size();

    // css-flexbox-1 §9.3 step 6: resolve the flexible lengths of all the flex items. The kept inputs of the
    // unchanged ones stand (their minimums too, the line shrinking or growing as before).
    std::vector<FlexingItem>& flexing = kept->flexing;
    const std::size_t count = items.size();
    auto fill_all = [&] {
        flexing.resize(count);
        for (std::size_t k = 0; k < count; ++k) fill_flexing_item(flexing[k], items[k], container.axes);
    };
    const bool kept_inputs = flexing.size() == count;
    if (kept_inputs) {
        for (std::uint32_t k : changed_items) fill_flexing_item(flexing[k], items[k], container.axes);
    } else {
        fill_all();
    }
    flex.growing = line_is_growing(flexing, container, flex.inner_main);
    const bool as_before = kept_inputs && flex.growing == kept_growing;
    if (!as_before) {
        // The unchanged items' automatic minimums were measured for a shrinking line, or left for a growing
        // one: they are taken back to what their base size step gave.
        for (std::size_t k = 0; k < count; ++k) {
            if (!fresh[k]) memory.base_size(items[k]);
        }
        fill_all();
    }
    // A line kept for the next layout keeps its items' minimums too, so it measures them.
    if (!flex.growing) {
        auto defer = [&](std::size_t k) {
            determine_deferred_minimum(memory, items[k]);
            flexing[k].min = items[k].min_main;
        };
        if (as_before) {
            for (std::uint32_t k : changed_items) defer(k);
        } else {
            for (std::size_t k = 0; k < count; ++k) defer(k);
        }
    }
    // Refilled, the items' hypothetical main sizes are summed again.
    resolve_flexible_lengths(flexing, container, flex.inner_main,
                             as_before ? flex.growing : line_is_growing(flexing, container, flex.inner_main));
    // 6. Set each item's used main size to its target main size. An unchanged item has its own already where
    // it is the same: it is settled.
    std::vector<std::uint8_t>& settled = scratch.settled;
    settled.assign(count, 0);
    for (std::size_t k = 0; k < count; ++k) {
        const float target = flexing[k].target;
        if (!fresh[k] && same_bits(container.axes.main(kept->delivered[k].size), target)) {
            settled[k] = 1;
        } else {
            items[k].target_main_size = target;
        }
    }

    // css-flexbox-1 §9.4 step 7: determine the hypothetical cross size of each item.
    for (std::size_t k = 0; k < count; ++k) {
        if (!settled[k]) flex.determine_hypothetical_cross_size(memory, items[k]);
    }
    // css-flexbox-1 §9.4 step 8: calculate the cross size of each flex line.
    calculate_cross_size_of_each_flex_line(items, flex.lines, container, flex.any_baseline_aligned);
    // css-flexbox-1 §9.6 step 15: determine the flex container's used cross size.
    flex.determine_container_cross_size();
    // css-flexbox-1 §9.4 step 9: handle 'align-content: stretch'.
    handle_align_content_stretch(flex.lines, container, flex.inner_cross);
    // css-flexbox-1 §9.4 step 11: determine the used cross size of each flex item. A settled item of a line
    // of the same cross size (and baseline) as before has its used cross size and its place across as
    // before.
    const FlexLine& line = flex.lines.front();
    const bool same_line = same_bits(line.cross_size, kept->left.line_cross_size) &&
                           same_bits(line.max_baseline, kept->left.line_max_baseline);
    const std::uint8_t* const skip = same_line ? settled.data() : nullptr;
    flex.determine_used_cross_sizes(skip);
    flex.find_baseline_item();
    // css-flexbox-1 §9.5 step 12 and §9.6 steps 13, 14 and 16: main-axis alignment, cross-axis alignment and
    // aligning the flex lines.
    flex.align(settled.data(), skip);

    // The final layout of each item, then its position. An unchanged item of the same sizes as in the last
    // final layout has that layout still (its final request reads nothing else that can change), but for its
    // first baseline, not kept.
    for (std::size_t i = 0; i < count; ++i) {
        const FlexItem& item = items[i];
        Layout& delivered = kept->delivered[i];
        const bool laid_out =
            settled[i] &&
            (same_line || same_bits(container.axes.cross(delivered.size), item.target_cross_size)) &&
            flex.baseline_item != i;
        LayoutOutput out{};
        if (laid_out) {
            out.content_size = delivered.content_size;
        } else {
            out = flex.final_layout(item);
        }
        const Point<float> location = flex.place(line, item, i, out);
        // The host keeps a layout it was given, while the item's parent does not change it.
        if (laid_out && (!flex.any_auto_margin || !item.any_auto_margin())) {
            // Of a layout as before, only the place can differ (with no auto margin to take up space).
            if (!same_bits(delivered.location.x, location.x) ||
                !same_bits(delivered.location.y, location.y)) {
                delivered.location = location;
                flex.host.set_unrounded_layout(item.node, delivered);
            }
        } else if (const Layout layout = flex.layout_of(item, location, out);
                   fresh[i] || !same_layout_of_unchanged_item(delivered, layout)) {
            delivered = layout;
            flex.host.set_unrounded_layout(item.node, layout);
        }
    }
    flex.lay_out_hidden_children();
    // The absolutely positioned children stand where none of them changed and the container kept its size.
    if (!absolute_changed && same_bits(flex.container_size.width, kept->left.size.width) &&
        same_bits(flex.container_size.height, kept->left.size.height)) {
        flex.absolute_content = kept->left.absolute_content;
    } else if (!kept->absolute_children.empty()) {
        flex.absolute_children = kept->absolute_children;
        flex.lay_out_absolute_children(flex.absolute_children);
    }
    const LayoutOutput output = flex.finish();
    memory.keep_line(flex.line_left(), items);
    return output;
}

}  // namespace

LayoutOutput compute_flexbox_layout(LayoutHost& host, NodeId node, const LayoutInput& raw_input) {
    // A request of usable numbers, the usual case, is read in place.
    std::optional<LayoutInput> sanitized;
    const LayoutInput& input = is_sane(raw_input) ? raw_input : sanitized.emplace(sanitize(raw_input));
    const ScratchLease<FlexScratch> scratch;
    FlexLayout flex(host, node, raw_input, input, *scratch);
    // The container's style, its edges and the sizes the caller gave it.
    flex.resolve_container();
    if (flex.size_is_known()) return flex.output;

    // css-flexbox-1 §9.2 step 2: determine the available main and cross space for the flex items.
    flex.determine_available_main_and_cross_space();

    // A final layout over the items the last one left, where it stands for all but a few of them.
    flex.clear_items();
    FlexMemory memory(host, node, input, flex.container,
                      flex.known.width.has_value(), flex.children.size());
    if (std::optional<LayoutOutput> patched = patch_flex_layout(flex, memory)) return *patched;

    // css-flexbox-1 §9.1 step 1 and §4: generate anonymous flex items: in-flow children become flex items
    // (their order arrives sorted); absolutely positioned children and display: none children are set aside.
    std::vector<FlexItem>& items = flex.items;
    memory.collect_items(flex.children, flex.container, items, scratch->matched, flex.absolute_children,
                         flex.hidden_children);
    // What the items' styles and the container's sizes give the steps that ask again and again.
    flex.copy_insets(true);
    for (FlexItem& item : items) flex.settle(item);
    flex.determine_line_limit();

    // css-flexbox-1 §9.9: the container's intrinsic width, where the caller asks for it.
    if (!flex.known.width && flex.determine_intrinsic_width()) return flex.output;
    // css-flexbox-1 §9.2 step 3E: a column container's items are sized across at fit-content.
    if (!flex.container.axes.row) {
        for (FlexItem& item : items) flex.determine_fit_content_cross_size(item);
    }

    // css-flexbox-1 §9.2 step 3: determine the flex base size and hypothetical main size of each item.
    memory.start_item_steps(flex.container, items.size());
    for (FlexItem& item : items) memory.base_size(item);

    // css-flexbox-1 §9.2 step 4 and §9.3 step 5: determine the main size of the flex container, and collect
    // the flex items into flex lines.
    flex.collect_lines_and_determine_main_size();
    if (flex.size_is_decided()) return flex.output;

    // css-flexbox-1 §9.3 step 6: resolve the flexible lengths of all the flex items.
    flex.resolve_flexible_lengths_of_lines(memory);

    // css-flexbox-1 §9.4 step 7: determine the hypothetical cross size of each item.
    for (FlexItem& item : items) flex.determine_hypothetical_cross_size(memory, item);

    // css-flexbox-1 §9.4 step 8: calculate the cross size of each flex line.
    calculate_cross_size_of_each_flex_line(items, flex.lines, flex.container, flex.any_baseline_aligned);

    // css-flexbox-1 §9.6 step 15: determine the flex container's used cross size.
    flex.determine_container_cross_size();
    if (flex.size_is_answered()) return flex.output;

    // css-flexbox-1 §9.4 step 9: handle 'align-content: stretch'.
    // NOTE: browsers stretch the lines into the container's used cross size also when it comes from the
    // min or max cross size of an auto-sized container.
    handle_align_content_stretch(flex.lines, flex.container, flex.inner_cross);

    // css-flexbox-1 §9.4 step 11: determine the used cross size of each flex item.
    flex.determine_used_cross_sizes(nullptr);

    // css-flexbox-1 §8.5: the flex container's first baseline comes from one of its items.
    flex.find_baseline_item();

    // css-flexbox-1 §9.5 step 12 and §9.6 steps 13, 14 and 16: distribute any remaining free space, resolve
    // cross-axis auto margins, align all flex items along the cross axis, and align all flex lines.
    flex.align(nullptr, nullptr);

    // The final layout of each item with its used sizes, then its position; then the other children.
    flex.lay_out_items(memory);
    flex.lay_out_hidden_children();
    if (!flex.absolute_children.empty()) flex.lay_out_absolute_children(flex.absolute_children);
    const LayoutOutput output = flex.finish();
    memory.keep_new_line(flex.line_left(), items, scratch->flexing, flex.children, flex.absolute_children);
    return output;
}

}  // namespace box_layout
