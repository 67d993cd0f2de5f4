#include "box-layout/block.h"

#include <utility>
#include <vector>

#include "box-layout/absolute.h"
#include "box-layout/alignment.h"

namespace box_layout {

namespace {

// What block layout needs of one child, copied out of the tree before any child is laid out.
struct BlockItem {
    NodeId node;
    Display display;
    Position position;
    bool replaced;
    bool shrink_to_fit;
    std::optional<AlignItems> justify_self;
    Rect<LengthPercentageAuto> margin;
    Rect<LengthPercentageAuto> inset;
    SizingFields sizing;
};

BlockItem make_item(NodeId node, const BoxStyle& s) {
    return BlockItem{node,           s.display, s.position, s.replaced,         s.shrink_to_fit,
                     s.justify_self, s.margin,  s.inset,    SizingFields::of(s)};
}

std::vector<BlockItem> generate_item_list(Tree& tree, NodeId node) {
    std::vector<BlockItem> items;
    std::span<const NodeId> children = tree.children(node);
    items.reserve(children.size());
    for (NodeId child : children) items.push_back(make_item(child, tree.style(child)));
    return items;
}

bool in_flow(const BlockItem& item) {
    return item.display != Display::None && item.position != Position::Absolute;
}

// Scrollable overflow of one child (CSS Overflow 3 §2.2): its border box, and its own overflow when that is
// visible, from the parent's border-box origin.
Size<float> content_size_contribution(Point<float> location, Size<float> size, Size<float> content_size) {
    const Size<float> extent{f32_max(size.width, content_size.width),
                             f32_max(size.height, content_size.height)};
    if (!(extent.width > 0) || !(extent.height > 0)) return {0, 0};
    return {location.x + extent.width, location.y + extent.height};
}

// CSS Box Sizing 3 §5.2: the min-content or max-content width of a block container is the largest
// min-content or max-content contribution of its in-flow children.
float determine_content_based_container_width(LayoutHost& host, const std::vector<BlockItem>& items,
                                              AvailableSpace available, std::optional<float> content_height) {
    float max_child_width = 0;
    for (const BlockItem& item : items) {
        if (!in_flow(item)) continue;
        // Percentages have no basis while the container's width depends on its content (cyclic
        // percentages, CSS Box Sizing 3 §5.2.1): sizes behave as auto, and margins and padding resolve
        // against 0, so that calc(25% - 8px) counts as -8px, as in browsers.
        const SizingFields& s = item.sizing;
        const BoxEdges edges = resolve_box_edges(s, 0.0f, host);
        const SizeStyles sizes =
            resolve_size_styles(s, {std::nullopt, content_height}, edges.padding_border_sum(), host);
        const Rect<float> margin = resolve_or_zero(item.margin, 0.0f, host);
        const float margin_sum = margin.left + margin.right;
        float width;
        if (sizes.size.width) {
            width = clamp_min_max(*sizes.size.width, sizes.min_size.width, sizes.max_size.width);
        } else {
            LayoutInput request;
            request.run_mode = RunMode::ComputeSize;
            request.sizing_mode = SizingMode::InherentSize;
            request.axis = RequestedAxis::Horizontal;
            request.known_dimensions = OptSize{};
            request.parent_size = {std::nullopt, content_height};
            request.available_space = {available.minus(margin_sum), AvailableSpace::max_content()};
            width = host.layout_child(item.node, request, nullptr).size.width;
        }
        width = f32_max(width, edges.padding_border_sum().width);
        max_child_width = f32_max(max_child_width, width + margin_sum);
    }
    return max_child_width;
}

}  // namespace

LayoutOutput compute_block_layout(LayoutHost& host, NodeId node, const LayoutInput& input,
                                  BlockContext* block_context) {
    Tree& tree = host.tree();
    // Own style, copied: child calls may rewrite it.
    const BoxStyle style = tree.style(node);
    const std::optional<float> basis_w = input.parent_size.width;
    const BoxEdges edges = resolve_box_edges(style, basis_w, host);
    const Rect<float> pb = edges.padding_border();
    const Size<float> pb_sum = edges.padding_border_sum();
    const Rect<float> margin = resolve_or_zero(style.margin, basis_w, host);

    SizeStyles sizes{};
    if (input.sizing_mode == SizingMode::InherentSize) {
        sizes = resolve_size_styles(style, input.parent_size, pb_sum, host);
    }
    const OptSize min_size = sizes.min_size, max_size = sizes.max_size;

    // A block box keeps its parent's formatting context unless it is a scroll container; flex, grid,
    // absolutely positioned and root boxes are laid out without one and start their own.
    // css-align-3 §5.4: align-content other than normal makes a block container an independent formatting
    // context.
    const bool in_parent_context = block_context != nullptr && style.display == Display::Block &&
                                   !style.is_scroll_container() && style.position != Position::Absolute &&
                                   !style.align_content;
    const bool has_ratio = style.aspect_ratio && *style.aspect_ratio > 0 && *style.aspect_ratio < 3.0e38f &&
                           input.sizing_mode == SizingMode::InherentSize;
    const bool height_is_auto = style.size.height.is_auto() || !sizes.size.height;
    // CSS 2.1 §8.3.1: the top margin collapses with the first child's unless padding or border separate
    // them; the bottom margin with the last child's also needs an auto height. AD-HOC: a height that
    // follows the width through the aspect ratio is not auto here; browsers drop the last child's bottom
    // margin then, as they do when min-height or max-height change the height (step 4).
    const bool collapse_top = in_parent_context && pb.top == 0;
    const bool bottom_adjoins_last_child = in_parent_context && pb.bottom == 0 && height_is_auto;
    bool collapse_bottom = bottom_adjoins_last_child && !has_ratio;

    // 1. The border-box size decided before looking at the children.
    OptSize known = input.known_dimensions;
    if (input.sizing_mode == SizingMode::InherentSize) {
        if (!known.width) known.width = maybe_clamp(sizes.size.width, min_size.width, max_size.width);
        if (!known.height) known.height = maybe_clamp(sizes.size.height, min_size.height, max_size.height);
        // CSS 2.1 §10.3.3: an auto width fills the containing block less the margins (stretch-fit), unless
        // it follows a decided height through the aspect ratio.
        if (!known.width && input.available_space.width.is_definite() && !style.shrink_to_fit &&
            !style.replaced && !(has_ratio && known.height)) {
            known.width = clamp_min_max(input.available_space.width.value - margin.left - margin.right,
                                        min_size.width, max_size.width);
        }
    }
    if (known.width) known.width = f32_max(*known.width, pb_sum.width);
    if (known.height) known.height = f32_max(*known.height, pb_sum.height);

    // A size-only request whose size is decided needs no children, unless the caller reads the margins
    // that collapse through this box.
    if (input.run_mode == RunMode::ComputeSize && known.width && known.height && !collapse_top) {
        return LayoutOutput::from_size({*known.width, *known.height});
    }

    std::vector<BlockItem> items = generate_item_list(tree, node);
    // A known height the caller marks as not definite sizes the box but is no basis for percentages.
    const bool height_indefinite = input.known_dimensions.height && input.known_indefinite.height;
    const std::optional<float> content_height =
        known.height && !height_indefinite ? std::optional<float>(f32_max(*known.height - pb_sum.height, 0))
                                           : std::nullopt;

    // 2. The width: decided, or the content-based (intrinsic) width.
    float container_width;
    if (known.width) {
        container_width = *known.width;
    } else if (has_ratio && known.height) {
        // CSS Box Sizing 4 §5: the width follows the height; the automatic minimum width (CSS Box Sizing 4
        // §5.3) keeps the min-content width in, unless the box is a scroll container.
        const float w = *width_from_ratio(style, *known.height, pb_sum);
        container_width = f32_max(clamp_min_max(w, min_size.width, max_size.width), pb_sum.width);
    } else {
        const AvailableSpace inner =
            input.available_space.width.minus(pb_sum.width + margin.left + margin.right);
        float w = determine_content_based_container_width(host, items, inner, content_height) + pb_sum.width;
        if (input.available_space.width.is_definite()) {
            // Shrink-to-fit (CSS 2.1 §10.3.5): min(max(min-content, available), max-content).
            const float min_content = determine_content_based_container_width(
                                          host, items, AvailableSpace::min_content(), content_height) +
                                      pb_sum.width;
            w = f32_min(f32_max(min_content, input.available_space.width.value - margin.left - margin.right),
                        w);
        }
        container_width = f32_max(clamp_min_max(w, min_size.width, max_size.width), pb_sum.width);
    }
    if (has_ratio && !sizes.size.width) {
        // An automatic width of a box with an aspect ratio is at least what the padding and border height
        // asks for through the ratio (AD-HOC: as browsers do, whatever min-width says), and, with a
        // definite height (the width is then the ratio-dependent axis), its automatic minimum width is the
        // min-content width (CSS Box Sizing 4 §5.3); both capped by its own maximum width.
        float automatic = *width_from_ratio(style, pb_sum.height, pb_sum);
        if (known.height && style.min_size.width.is_auto() && !style.is_scroll_container()) {
            automatic = f32_max(automatic, determine_content_based_container_width(
                                               host, items, AvailableSpace::min_content(), content_height) +
                                               pb_sum.width);
        }
        const std::optional<float> own_max =
            maybe_add(maybe_resolve(style.max_size.width, input.parent_size.width, host),
                      style.box_sizing == BoxSizing::ContentBox ? pb_sum.width : 0.0f);
        if (own_max) automatic = f32_min(automatic, *own_max);
        container_width = f32_max(container_width, automatic);
    }
    if (input.run_mode == RunMode::ComputeSize && input.axis == RequestedAxis::Horizontal) {
        return LayoutOutput::from_size({container_width, known.height.value_or(pb_sum.height)});
    }

    // 3. Lay out the in-flow children top to bottom, collapsing margins.
    const float cb_width = f32_max(container_width - pb_sum.width, 0);
    // A height that follows the width through the aspect ratio is definite for percentages.
    std::optional<float> ratio_height;
    if (has_ratio && !known.height) {
        ratio_height = clamp_min_max(*height_from_ratio(style, container_width, pb_sum), min_size.height,
                                     max_size.height);
    }
    const std::optional<float> definite_height =
        known.height ? (height_indefinite ? std::nullopt : known.height) : ratio_height;
    const std::optional<float> cb_height =
        definite_height ? std::optional<float>(f32_max(*definite_height - pb_sum.height, 0)) : std::nullopt;
    const RunMode child_run_mode =
        input.run_mode == RunMode::PerformLayout ? RunMode::PerformLayout : RunMode::ComputeSize;
    const bool deliver = input.run_mode == RunMode::PerformLayout;

    BlockContext child_context{block_context && in_parent_context ? block_context->depth + 1 : 0};
    float committed_y = pb.top;
    CollapsibleMarginSet active_margins{};       // margins adjoining the current position
    CollapsibleMarginSet first_child_margins{};  // margins collapsing through this box's top edge
    bool collapsing_with_first = true;           // no box has separated this box's top edge from the flow yet
    bool all_children_collapse_through = true;
    Size<float> content_size{0, 0};
    std::optional<float> first_baseline;
    std::vector<AbsoluteChild> absolute_children;
    // In-flow children's layouts, delivered once align-content has moved them.
    std::vector<std::pair<NodeId, Layout>> placed;

    for (const BlockItem& item : items) {
        if (item.display == Display::None) {
            LayoutInput hidden;
            hidden.run_mode = RunMode::PerformHiddenLayout;
            if (deliver) host.layout_child(item.node, hidden, nullptr);
            continue;
        }
        if (item.position == Position::Absolute) {
            // CSS Positioned Layout 3 §3.5.1: where the box would be if it were static, aligned across the
            // line by its justify-self (css-align-3 §6.1). NOTE: the margins adjoining the position count
            // only once this box's own position in the flow is fixed, as browsers do.
            const bool position_fixed = !collapse_top || !collapsing_with_first;
            const float y = committed_y + (position_fixed ? active_margins.resolve() : 0.0f);
            const float share =
                self_alignment_share(item.justify_self ? item.justify_self : style.justify_items);
            absolute_children.push_back(
                AbsoluteChild{item.node, StaticPosition{{pb.left, y}, {cb_width, 0}, {share, 0}}});
            continue;
        }

        const SizingFields& item_sizing = item.sizing;
        const BoxEdges item_edges = resolve_box_edges(item_sizing, cb_width, host);
        const Size<float> item_pb = item_edges.padding_border_sum();
        const SizeStyles item_sizes = resolve_size_styles(item_sizing, {cb_width, cb_height}, item_pb, host);
        const Rect<std::optional<float>> item_margin = maybe_resolve(item.margin, cb_width, host);
        const float margin_left = item_margin.left.value_or(0), margin_right = item_margin.right.value_or(0);

        // css-align-3 §6.1: justify-self aligns a block-level box in its containing block; auto takes this
        // box's justify-items. stretch fills the containing block even for replaced boxes and boxes whose
        // width would follow their height through the aspect ratio; the positional values give an auto
        // width its fit-content size; normal keeps CSS 2.1 §10.3.3.
        const std::optional<AlignItems> justify = item.justify_self ? item.justify_self : style.justify_items;
        const bool justify_stretch = justify == AlignItems::Stretch;
        const bool justify_positional = justify && !justify_stretch;

        // CSS 2.1 §10.3.3: the used width of a block-level box in normal flow.
        std::optional<float> item_width =
            maybe_clamp(item_sizes.size.width, item_sizes.min_size.width, item_sizes.max_size.width);
        const float fill = cb_width - margin_left - margin_right;
        if (!item_width && justify_stretch) {
            // An explicit stretch is no automatic width: the limits that the aspect ratio would carry over
            // from the height do not apply (CSS Box Sizing 4 §5.1), only the box's own.
            SizingFields own_limits = item_sizing;
            own_limits.aspect_ratio = std::nullopt;
            const SizeStyles own = resolve_size_styles(own_limits, {cb_width, cb_height}, item_pb, host);
            item_width = clamp_min_max(fill, own.min_size.width, own.max_size.width);
        } else if (!item_width && item.replaced) {
            // A replaced box keeps its natural width (the leaf's measure decides).
        } else if (!item_width && (item.shrink_to_fit || justify_positional)) {
            LayoutInput measure;
            measure.run_mode = RunMode::ComputeSize;
            measure.axis = RequestedAxis::Horizontal;
            measure.parent_size = {cb_width, cb_height};
            measure.known_dimensions = {
                std::nullopt,
                maybe_clamp(item_sizes.size.height, item_sizes.min_size.height, item_sizes.max_size.height)};
            measure.available_space = {AvailableSpace::min_content(), AvailableSpace::max_content()};
            const float min_content = host.layout_child(item.node, measure, nullptr).size.width;
            measure.available_space.width = AvailableSpace::max_content();
            const float max_content = host.layout_child(item.node, measure, nullptr).size.width;
            item_width = clamp_min_max(f32_min(f32_max(min_content, fill), max_content),
                                       item_sizes.min_size.width, item_sizes.max_size.width);
        } else if (!item_width && item.sizing.aspect_ratio && item_sizes.size.height) {
            // The width follows the height through the aspect ratio: the child decides.
        } else if (!item_width) {
            item_width = clamp_min_max(fill, item_sizes.min_size.width, item_sizes.max_size.width);
        }
        if (item_width && item.sizing.aspect_ratio && !item_sizes.size.width) {
            // The automatic minimum width of a box with an aspect ratio: at least the width its padding and
            // border height asks for.
            if (auto w = width_from_ratio(item_sizing.aspect_ratio, item_sizing.box_sizing, item_pb.height,
                                          item_pb)) {
                item_width = f32_max(
                    *item_width, item_sizes.max_size.width ? f32_min(*w, *item_sizes.max_size.width) : *w);
            }
        }
        if (item_width) item_width = f32_max(*item_width, item_pb.width);
        // A height that follows from the aspect ratio is left to the child, which knows its content.
        std::optional<float> item_height =
            item.sizing.size.height.is_auto()
                ? std::nullopt
                : maybe_clamp(item_sizes.size.height, item_sizes.min_size.height, item_sizes.max_size.height);
        if (item_height) item_height = f32_max(*item_height, item_pb.height);

        LayoutInput request;
        request.run_mode = child_run_mode;
        request.sizing_mode = SizingMode::InherentSize;
        request.axis = RequestedAxis::Both;
        request.known_dimensions = {item_width, item_height};
        request.parent_size = {cb_width, cb_height};
        request.available_space = {
            AvailableSpace::definite(cb_width),
            cb_height ? AvailableSpace::definite(*cb_height) : input.available_space.height};
        const bool item_is_block = item.display == Display::Block;
        const LayoutOutput out =
            host.layout_child(item.node, request, item_is_block ? &child_context : nullptr);

        // CSS 2.1 §10.3.3: auto margins centre or push the box. Without them, the box is over-constrained and
        // justify-self places it (css-align-3 §6.1), unsafely, as browsers do: the free space may be
        // negative.
        const float free = cb_width - out.size.width - margin_left - margin_right;
        float used_margin_left = margin_left;
        if (!item_margin.left && !item_margin.right)
            used_margin_left = f32_max(free / 2, 0);
        else if (!item_margin.left)
            used_margin_left = f32_max(free, 0);
        else if (item_margin.right)
            used_margin_left = margin_left + self_alignment_share(justify) * free;
        const float used_margin_right = cb_width - out.size.width - used_margin_left;

        // CSS 2.1 §8.3.1: the item's margins join the sets of margins adjoining it.
        const float margin_top = item_margin.top.value_or(0), margin_bottom = item_margin.bottom.value_or(0);
        const CollapsibleMarginSet top_set = out.top_margin.collapse_with_margin(margin_top);
        const CollapsibleMarginSet bottom_set = out.bottom_margin.collapse_with_margin(margin_bottom);
        const bool collapses_through = item_is_block && out.margins_can_collapse_through;

        const float y_offset = (collapsing_with_first && collapse_top)
                                   ? 0.0f
                                   : active_margins.collapse_with_set(top_set).resolve();
        if (collapsing_with_first) {
            first_child_margins = first_child_margins.collapse_with_set(top_set);
            if (collapses_through)
                first_child_margins = first_child_margins.collapse_with_set(bottom_set);
            else
                collapsing_with_first = false;
        }
        const Point<float> static_location{pb.left + used_margin_left, committed_y + y_offset};

        // CSS 2.1 §9.4.3: a relative offset moves the box without affecting the flow; left beats right and
        // top beats bottom.
        const Rect<std::optional<float>> inset = {maybe_resolve(item.inset.left, cb_width, host),
                                                  maybe_resolve(item.inset.right, cb_width, host),
                                                  maybe_resolve(item.inset.top, cb_height, host),
                                                  maybe_resolve(item.inset.bottom, cb_height, host)};
        const Point<float> offset{inset.left ? *inset.left : (inset.right ? -*inset.right : 0.0f),
                                  inset.top ? *inset.top : (inset.bottom ? -*inset.bottom : 0.0f)};
        const Point<float> location{static_location.x + offset.x, static_location.y + offset.y};

        if (deliver) {
            Layout layout;
            layout.location = location;
            layout.size = out.size;
            layout.content_size = out.content_size;
            layout.padding = item_edges.padding;
            layout.border = item_edges.border;
            layout.margin = {used_margin_left, used_margin_right, margin_top, margin_bottom};
            placed.emplace_back(item.node, layout);
        }
        const Size<float> contribution = content_size_contribution(location, out.size, out.content_size);
        content_size = {f32_max(content_size.width, contribution.width),
                        f32_max(content_size.height, contribution.height)};
        if (!first_baseline && out.first_baselines.y)
            first_baseline = static_location.y + *out.first_baselines.y;

        if (collapses_through) {
            active_margins = active_margins.collapse_with_set(top_set).collapse_with_set(bottom_set);
        } else {
            all_children_collapse_through = false;
            committed_y = static_location.y + out.size.height;
            active_margins = bottom_set;
        }
    }

    // 4. The height: decided, or the content height (CSS 2.1 §10.6.3).
    const CollapsibleMarginSet last_child_margins = active_margins;
    float content_bottom = committed_y;
    // The margins after the last child count inside unless they leave through the bottom edge (or would,
    // if the height were the content height: browsers drop them then).
    if (!bottom_adjoins_last_child && !(collapse_top && collapsing_with_first))
        content_bottom += last_child_margins.resolve();
    content_bottom += pb.bottom;
    float container_height;
    if (known.height) {
        container_height = *known.height;
    } else {
        float h = f32_max(content_bottom, 0);
        std::optional<float> min_h = min_size.height, max_h = max_size.height;
        if (ratio_height) {
            // CSS Box Sizing 4 §5: the height follows the width; the automatic minimum keeps the content in.
            // Limits transferred from the width bound only the ratio height, not the content.
            const bool auto_minimum = !style.is_scroll_container() && style.min_size.height.is_auto() &&
                                      style.size.height.is_auto();
            h = auto_minimum ? f32_max(*ratio_height, h) : *ratio_height;
            const Size<float> adjust = style.box_sizing == BoxSizing::ContentBox ? pb_sum : Size<float>{0, 0};
            min_h = maybe_add(maybe_resolve(style.min_size.height, input.parent_size.height, host),
                              adjust.height);
            max_h = maybe_add(maybe_resolve(style.max_size.height, input.parent_size.height, host),
                              adjust.height);
        }
        container_height = f32_max(clamp_min_max(h, min_h, max_h), pb_sum.height);
        // AD-HOC: as in browsers, the last child's bottom margin stays inside a box whose height min-height
        // or max-height changed.
        if (collapse_bottom &&
            !same_bits(container_height, f32_max(f32_max(content_bottom, 0), pb_sum.height)))
            collapse_bottom = false;
    }
    const Size<float> final_size{container_width, container_height};

    // css-align-3 §5.4: align-content moves the content within a taller content box. AD-HOC: as in
    // browsers, the alignment is safe (content taller than the box stays at the start) and the distributed
    // values fall back to start (space-between, stretch) or center (space-around, space-evenly).
    float align_shift = 0;
    if (style.align_content) {
        const float free = container_height - content_bottom;
        if (free > 0 && free < 3.0e38f)
            align_shift = distribute_free_space(flow_alignment(*style.align_content), free, 1).leading;
    }
    if (align_shift > 0) {
        for (auto& [child, layout] : placed) layout.location.y += align_shift;
        for (AbsoluteChild& child : absolute_children) child.static_position.origin.y += align_shift;
        if (first_baseline) *first_baseline += align_shift;
        if (content_size.height > 0) content_size.height += align_shift;
    }
    for (const auto& [child, layout] : placed) host.set_unrounded_layout(child, layout);

    LayoutOutput output;
    output.size = final_size;
    // AD-HOC: as in browsers, a scroll container's baseline stays within its border box (as in flex and grid
    // layout): content above its top edge, such as the upper lines of a wrap-reverse flex container, gives
    // the top edge.
    if (first_baseline && style.is_scroll_container())
        first_baseline = f32_max(f32_min(*first_baseline, container_height), 0);
    output.first_baselines = {std::nullopt, first_baseline};
    if (collapse_top) output.top_margin = first_child_margins;
    if (collapse_bottom) output.bottom_margin = last_child_margins;
    // CSS 2.1 §8.3.1: a box's own top and bottom margins are adjoining when nothing separates them.
    const bool min_height_zero = !min_size.height || *min_size.height <= 0;
    output.margins_can_collapse_through = in_parent_context && pb.top == 0 && pb.bottom == 0 &&
                                          min_height_zero && all_children_collapse_through &&
                                          container_height == 0;
    if (output.margins_can_collapse_through && !collapse_bottom) output.bottom_margin = last_child_margins;

    if (input.run_mode != RunMode::PerformLayout) {
        output.content_size = content_size;
        return output;
    }

    // 5. Absolutely positioned children, against the padding box.
    const Size<float> absolute_content =
        layout_absolute_children(host, absolute_children, final_size, edges.border,
                                 ScrollableSides{style.is_scroll_container(), {false, false}});
    // The in-flow content's scrollable overflow ends at the end padding edge.
    content_size = {f32_max(content_size.width, absolute_content.width),
                    f32_max(f32_max(content_size.height, content_bottom), absolute_content.height)};
    output.content_size = content_size;
    return output;
}

}  // namespace box_layout
