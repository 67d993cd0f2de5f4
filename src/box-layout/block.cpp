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
    bool has_clearance;
    bool clears_past_floats;
    std::optional<AlignItems> justify_self;
    Rect<LengthPercentageAuto> margin;
    Rect<LengthPercentageAuto> inset;
    SizingFields sizing;
};

BlockItem make_item(NodeId node, const BoxStyle& s) {
    return BlockItem{node,      s.display,      s.position, s.replaced, s.shrink_to_fit, s.has_clearance,
                     s.clears_past_floats, s.justify_self, s.margin, s.inset,    SizingFields::of(s)};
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

// What block layout resolves of the container itself before looking at its children.
struct BlockContainer {
    const BoxStyle& style;
    BoxEdges edges;
    Rect<float> pb;
    Size<float> pb_sum;
    Rect<float> margin;
    SizeStyles sizes{};
    // A block box keeps its parent's formatting context unless it is a scroll container; flex, grid,
    // absolutely positioned and root boxes are laid out without one and start their own.
    bool in_parent_context = false;
    bool has_ratio = false;
    std::optional<RatioSizing> ratio{};  // CSS Box Sizing 4 §5: where the box has a usable aspect ratio
    // CSS 2.1 §8.3.1: the top margin collapses with the first child's unless padding or border separate
    // them; the bottom margin with the last child's also needs an auto height.
    bool collapse_top = false;
    bool bottom_adjoins_last_child = false;
};

// NOTE: the steps that run for every layout or every child are always inlined, as they were when they were
// one function: the compiler leaves some out otherwise, and the values they return then pass through memory.
[[gnu::always_inline]] inline BlockContainer resolve_block_container(LayoutHost& host, const BoxStyle& style,
                                                                     const LayoutInput& input,
                                                                     const BlockContext* block_context) {
    const std::optional<float> basis_w = input.parent_size.width;
    const BoxEdges edges = resolve_box_edges(style, basis_w, host);
    BlockContainer container{style, edges, edges.padding_border(), edges.padding_border_sum(),
                             resolve_or_zero(style.margin, basis_w, host)};
    if (input.sizing_mode == SizingMode::InherentSize) {
        container.sizes = resolve_size_styles(style, input.parent_size, container.pb_sum, host);
    }
    // css-align-3 §5.4: align-content other than normal makes a block container an independent formatting
    // context.
    container.in_parent_context = block_context != nullptr && style.display == Display::Block &&
                                  !style.is_scroll_container() && style.position != Position::Absolute &&
                                  !style.align_content && !style.formatting_root;
    if (input.sizing_mode == SizingMode::InherentSize && usable_ratio(style.aspect_ratio)) {
        container.ratio = ratio_sizing_of(style, container.sizes.min_size, container.sizes.max_size,
                                          input.parent_size, container.pb_sum, host);
    }
    container.has_ratio = container.ratio.has_value();
    const bool height_is_auto = style.size.height.is_auto() || !container.sizes.size.height;
    container.collapse_top = container.in_parent_context && container.pb.top == 0;
    container.bottom_adjoins_last_child =
        container.in_parent_context && container.pb.bottom == 0 && height_is_auto;
    return container;
}

// The border-box size decided before looking at the children: known to the caller, or styled.
OptSize determine_decided_size(const BlockContainer& container, const LayoutInput& input) {
    const OptSize min_size = container.sizes.min_size, max_size = container.sizes.max_size;
    OptSize known = input.known_dimensions;
    if (input.sizing_mode == SizingMode::InherentSize) {
        if (!known.width)
            known.width = maybe_clamp(container.sizes.size.width, min_size.width, max_size.width);
        if (!known.height)
            known.height = maybe_clamp(container.sizes.size.height, min_size.height, max_size.height);
        // CSS 2.1 §10.3.3: an auto width fills the containing block less the margins (stretch-fit), unless
        // it follows a decided height through the aspect ratio.
        if (!known.width && input.available_space.width.is_definite() && !container.style.shrink_to_fit &&
            !container.style.replaced && !(container.has_ratio && known.height)) {
            known.width = clamp_min_max(
                input.available_space.width.value - container.margin.left - container.margin.right,
                min_size.width, max_size.width);
        }
    }
    if (known.width) known.width = f32_max(*known.width, container.pb_sum.width);
    if (known.height) known.height = f32_max(*known.height, container.pb_sum.height);
    return known;
}

// The container's border-box width when it is not decided: through the aspect ratio from a decided height
// (CSS Box Sizing 4 §5), or its content-based width, shrink-to-fit when the available width is definite
// (CSS 2.1 §10.3.5).
float determine_content_based_width(LayoutHost& host, const BlockContainer& container,
                                    const LayoutInput& input, OptSize known,
                                    const std::vector<BlockItem>& items,
                                    std::optional<float> content_height) {
    const Size<float> pb_sum = container.pb_sum;
    const Rect<float>& margin = container.margin;
    const OptSize min_size = container.sizes.min_size, max_size = container.sizes.max_size;
    if (container.has_ratio && known.height) {
        // The automatic minimum width (CSS Box Sizing 4 §5.3) keeps the min-content width in, unless the
        // box is a scroll container (`apply_automatic_minimum_width`).
        return width_through_ratio(*container.ratio, *known.height, std::nullopt);
    }
    const AvailableSpace inner = input.available_space.width.minus(pb_sum.width + margin.left + margin.right);
    float width = saturating_add(determine_content_based_container_width(host, items, inner, content_height),
                                 pb_sum.width);
    if (input.available_space.width.is_definite()) {
        // Shrink-to-fit: min(max(min-content, available), max-content).
        const float min_content =
            saturating_add(determine_content_based_container_width(host, items, AvailableSpace::min_content(),
                                                                   content_height),
                           pb_sum.width);
        width = f32_min(f32_max(min_content, input.available_space.width.value - margin.left - margin.right),
                        width);
    }
    return f32_max(clamp_min_max(width, min_size.width, max_size.width), pb_sum.width);
}

// An automatic width of a box with an aspect ratio is at least what the padding and border height asks for
// through the ratio (AD-HOC: as browsers do, whatever min-width says), and, with a definite height (the
// width is then the ratio-dependent axis), its automatic minimum width is the min-content width (CSS Box
// Sizing 4 §5.3); both capped by its own maximum width.
float apply_automatic_minimum_width(LayoutHost& host, const BlockContainer& container, OptSize known,
                                    const std::vector<BlockItem>& items, std::optional<float> content_height,
                                    float container_width) {
    std::optional<float> min_content;
    if (known.height && container.ratio->automatic_minimum_width) {
        min_content = determine_content_based_container_width(host, items, AvailableSpace::min_content(),
                                                              content_height) +
                      container.pb_sum.width;
    }
    return f32_max(container_width, ratio_minimum_width(*container.ratio, min_content));
}

// CSS 2.1 §8.3.1: where the flow of in-flow children stands and which margins adjoin that position, as the
// children are stacked top to bottom.
struct MarginCollapsing {
    bool collapse_top;                           // this box's top margin collapses with its first child's
    float committed_y;                           // the bottom of the last child that did not collapse through
    CollapsibleMarginSet active_margins{};       // margins adjoining the current position
    CollapsibleMarginSet first_child_margins{};  // margins collapsing through this box's top edge
    bool collapsing_with_first = true;           // no box has separated this box's top edge from the flow yet
    bool all_children_collapse_through = true;

    // Where an absolutely positioned box would start if it were static. NOTE: the margins adjoining the
    // position count only once this box's own position in the flow is fixed, as browsers do.
    float static_position_y() const {
        const bool position_fixed = !collapse_top || !collapsing_with_first;
        return committed_y + (position_fixed ? active_margins.resolve() : 0.0f);
    }

    // The top of a child's border box, whose top and bottom margins (with those collapsing through it) are
    // `top_set` and `bottom_set`; the flow moves on past it. A child whose margins collapse through it
    // leaves the position where it is and adds its margins to those adjoining it.
    float collapse_child_margins(CollapsibleMarginSet top_set, CollapsibleMarginSet bottom_set,
                                 bool collapses_through, float height) {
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
        const float y = saturating_add(committed_y, y_offset);
        if (collapses_through) {
            active_margins = active_margins.collapse_with_set(top_set).collapse_with_set(bottom_set);
        } else {
            all_children_collapse_through = false;
            committed_y = saturating_add(y, height);
            active_margins = bottom_set;
        }
        return y;
    }

    // The same for a child with clearance (CSS 2.2 §8.3.1, §9.5.2): its top margin stays apart from the
    // margins before it and from this box's top margin, and the flow moves on past it, empty or not.
    float place_cleared_child(CollapsibleMarginSet top_set, CollapsibleMarginSet bottom_set, float height) {
        const float before = (collapsing_with_first && collapse_top) ? 0.0f : active_margins.resolve();
        collapsing_with_first = false;
        all_children_collapse_through = false;
        const float y = saturating_add(saturating_add(committed_y, before), top_set.resolve());
        committed_y = saturating_add(y, height);
        active_margins = bottom_set;
        return y;
    }
};

// What stacking the children gave: the flow's end, the children's layouts (delivered once align-content has
// moved them) and what the container's answer gathers from them.
struct StackedChildren {
    MarginCollapsing flow;
    Size<float> content_size{0, 0};
    std::optional<float> first_baseline{};
    std::vector<AbsoluteChild> absolute_children{};
    std::vector<std::pair<NodeId, Layout>> placed{};
};

// CSS Positioned Layout 3 §3.5.1: where an absolutely positioned child would be if it were static, aligned
// across the line by its justify-self and, in the zero-height static-position rectangle, by its align-self
// (css-align-3 §6.1: `auto` is `normal` for such a box).
AbsoluteChild static_position_of(const BlockItem& item, const BlockContainer& container, float cb_width,
                                 float y, std::optional<AlignItems> align_self) {
    const float share =
        self_alignment_share(item.justify_self ? item.justify_self : container.style.justify_items);
    return AbsoluteChild{item.node, StaticPosition{{container.pb.left, y},
                                                   {cb_width, 0},
                                                   {share, self_alignment_share(align_self)}}};
}

// What an in-flow child's own layout starts from, resolved against the containing block (this box's
// content box).
struct BlockChild {
    BoxEdges edges;
    Size<float> pb;
    SizeStyles sizes;
    Rect<std::optional<float>> margin;  // nothing where auto
    float margin_left;
    float margin_right;
};

[[gnu::always_inline]] inline BlockChild resolve_block_child(LayoutHost& host, const BlockItem& item,
                                                             float cb_width, std::optional<float> cb_height) {
    const BoxEdges edges = resolve_box_edges(item.sizing, cb_width, host);
    const Size<float> pb = edges.padding_border_sum();
    const SizeStyles sizes = resolve_size_styles(item.sizing, {cb_width, cb_height}, pb, host);
    const Rect<std::optional<float>> margin = maybe_resolve(item.margin, cb_width, host);
    return BlockChild{edges, pb, sizes, margin, margin.left.value_or(0), margin.right.value_or(0)};
}

// CSS 2.1 §10.3.3 (block-level non-replaced elements in normal flow) and §10.3.4 (block-level replaced
// elements): the used width of a child, or nothing where the child decides it. css-align-3 §6.1:
// justify-self aligns a block-level box in its containing block; stretch fills the containing block even
// for replaced boxes and boxes whose width would follow their height through the aspect ratio; the
// positional values give an auto width its fit-content size; normal keeps CSS 2.1 §10.3.3.
[[gnu::always_inline]] inline std::optional<float> determine_child_width(
    LayoutHost& host, const BlockItem& item, const BlockChild& child, std::optional<AlignItems> justify,
    float cb_width, std::optional<float> cb_height) {
    const bool justify_stretch = justify == AlignItems::Stretch;
    const bool justify_positional = justify && !justify_stretch;
    const SizeStyles& sizes = child.sizes;
    std::optional<float> width = maybe_clamp(sizes.size.width, sizes.min_size.width, sizes.max_size.width);
    const float fill = cb_width - child.margin_left - child.margin_right;
    if (!width && justify_stretch) {
        // An explicit stretch is no automatic width: the limits that the aspect ratio would carry over
        // from the height do not apply (CSS Box Sizing 4 §5.1), only the box's own.
        SizingFields own_limits = item.sizing;
        own_limits.aspect_ratio = std::nullopt;
        const SizeStyles own = resolve_size_styles(own_limits, {cb_width, cb_height}, child.pb, host);
        width = clamp_min_max(fill, own.min_size.width, own.max_size.width);
    } else if (!width && item.replaced) {
        // CSS 2.1 §10.3.4: a replaced box keeps its natural width (the leaf's measure decides).
    } else if (!width && (item.shrink_to_fit || justify_positional)) {
        LayoutInput measure;
        measure.run_mode = RunMode::ComputeSize;
        measure.axis = RequestedAxis::Horizontal;
        measure.parent_size = {cb_width, cb_height};
        measure.known_dimensions = {
            std::nullopt, maybe_clamp(sizes.size.height, sizes.min_size.height, sizes.max_size.height)};
        measure.available_space = {AvailableSpace::min_content(), AvailableSpace::max_content()};
        const float min_content = host.layout_child(item.node, measure, nullptr).size.width;
        measure.available_space.width = AvailableSpace::max_content();
        const float max_content = host.layout_child(item.node, measure, nullptr).size.width;
        // A child with an aspect ratio and a definite height answers with the width through the ratio,
        // within the limits it carries over and at least its automatic minimum (CSS Box Sizing 4 §5.1):
        // only its own limits clamp that answer.
        const SizeStyles* limits = &sizes;
        SizeStyles own;
        if (usable_ratio(item.sizing.aspect_ratio) && measure.known_dimensions.height) {
            SizingFields own_limits = item.sizing;
            own_limits.aspect_ratio = std::nullopt;
            own = resolve_size_styles(own_limits, {cb_width, cb_height}, child.pb, host);
            limits = &own;
        }
        width = clamp_min_max(f32_min(f32_max(min_content, fill), max_content), limits->min_size.width,
                              limits->max_size.width);
    } else if (!width && usable_ratio(item.sizing.aspect_ratio) && sizes.size.height) {
        // The width follows the height through the aspect ratio: the child decides.
    } else if (!width) {
        width = clamp_min_max(fill, sizes.min_size.width, sizes.max_size.width);
    }
    if (width && usable_ratio(item.sizing.aspect_ratio) && !sizes.size.width) {
        // The automatic minimum width of a box with an aspect ratio: at least the width its padding and
        // border height asks for.
        const float ratio_width = width_from_ratio(item.sizing, child.pb.height, child.pb);
        width =
            f32_max(*width, sizes.max_size.width ? f32_min(ratio_width, *sizes.max_size.width) : ratio_width);
    }
    if (width) width = f32_max(*width, child.pb.width);
    return width;
}

// CSS 2.1 §10.6.3: a child's styled height; an auto height, or one that follows from the aspect ratio, is
// left to the child, which knows its content.
std::optional<float> determine_child_height(const BlockItem& item, const BlockChild& child) {
    const SizeStyles& sizes = child.sizes;
    std::optional<float> height =
        item.sizing.size.height.is_auto()
            ? std::nullopt
            : maybe_clamp(sizes.size.height, sizes.min_size.height, sizes.max_size.height);
    if (height) height = f32_max(*height, child.pb.height);
    return height;
}

struct HorizontalMargins {
    float left;
    float right;
};

// CSS 2.1 §10.3.3: auto margins centre or push the box. Without them, the box is over-constrained and
// justify-self places it (css-align-3 §6.1), unsafely, as browsers do: the free space may be negative.
HorizontalMargins align_block_level_box(const BlockChild& child, std::optional<AlignItems> justify,
                                        float cb_width, float width) {
    const float free = cb_width - width - child.margin_left - child.margin_right;
    float left = child.margin_left;
    if (!child.margin.left && !child.margin.right)
        left = f32_max(free / 2, 0);
    else if (!child.margin.left)
        left = f32_max(free, 0);
    else if (child.margin.right)
        left = child.margin_left + self_alignment_share(justify) * free;
    return {left, cb_width - width - left};
}

// CSS 2.1 §9.4.3: a relative offset moves the box without affecting the flow; left beats right and top
// beats bottom.
Point<float> offset_relatively(LayoutHost& host, Point<float> static_location,
                               const Rect<LengthPercentageAuto>& insets, float cb_width,
                               std::optional<float> cb_height) {
    const Rect<std::optional<float>> inset = {
        maybe_resolve(insets.left, cb_width, host), maybe_resolve(insets.right, cb_width, host),
        maybe_resolve(insets.top, cb_height, host), maybe_resolve(insets.bottom, cb_height, host)};
    const Point<float> offset{inset.left ? *inset.left : (inset.right ? -*inset.right : 0.0f),
                              inset.top ? *inset.top : (inset.bottom ? -*inset.bottom : 0.0f)};
    return {static_location.x + offset.x, static_location.y + offset.y};
}

// Lays the in-flow children out top to bottom, collapsing their margins (CSS 2.1 §9.4.1), and notes
// where each absolutely positioned child would be.
[[gnu::always_inline]] inline StackedChildren stack_children(LayoutHost& host,
                                                             const BlockContainer& container,
                                                             const LayoutInput& input,
                                                             const BlockContext* block_context,
                                                             const std::vector<BlockItem>& items,
                                                             float cb_width, std::optional<float> cb_height) {
    const RunMode child_run_mode =
        input.run_mode == RunMode::PerformLayout ? RunMode::PerformLayout : RunMode::ComputeSize;
    const bool deliver = input.run_mode == RunMode::PerformLayout;
    BlockContext child_context{block_context && container.in_parent_context ? block_context->depth + 1 : 0};
    StackedChildren stacked{MarginCollapsing{container.collapse_top, container.pb.top}};
    MarginCollapsing& flow = stacked.flow;

    for (const BlockItem& item : items) {
        if (item.display == Display::None) {
            LayoutInput hidden;
            hidden.run_mode = RunMode::PerformHiddenLayout;
            if (deliver) host.layout_child(item.node, hidden, nullptr);
            continue;
        }
        if (item.position == Position::Absolute) {
            stacked.absolute_children.push_back(
                static_position_of(item, container, cb_width, flow.static_position_y(),
                                   host.tree().style(item.node).align_self));
            continue;
        }

        // The child's size, where this box decides it; auto takes this box's justify-items.
        const BlockChild child = resolve_block_child(host, item, cb_width, cb_height);
        const std::optional<AlignItems> justify =
            item.justify_self ? item.justify_self : container.style.justify_items;
        const std::optional<float> width =
            determine_child_width(host, item, child, justify, cb_width, cb_height);
        const std::optional<float> height = determine_child_height(item, child);

        LayoutInput request;
        request.run_mode = child_run_mode;
        request.sizing_mode = SizingMode::InherentSize;
        request.axis = RequestedAxis::Both;
        request.known_dimensions = {width, height};
        request.parent_size = {cb_width, cb_height};
        request.available_space = {
            AvailableSpace::definite(cb_width),
            cb_height ? AvailableSpace::definite(*cb_height) : input.available_space.height};
        const bool item_is_block = item.display == Display::Block;
        const LayoutOutput out =
            host.layout_child(item.node, request, item_is_block ? &child_context : nullptr);

        // Across: the margins and justify-self.
        const HorizontalMargins used = align_block_level_box(child, justify, cb_width, out.size.width);

        // Down: the child's margins join the sets of margins adjoining it.
        const float margin_top = child.margin.top.value_or(0),
                    margin_bottom = child.margin.bottom.value_or(0);
        const CollapsibleMarginSet top_set = out.top_margin.collapse_with_margin(margin_top);
        const CollapsibleMarginSet bottom_set = out.bottom_margin.collapse_with_margin(margin_bottom);
        const bool collapses_through =
            item_is_block && out.margins_can_collapse_through && !item.clears_past_floats;
        const float y = item.has_clearance
                            ? flow.place_cleared_child(top_set, bottom_set, out.size.height)
                            : flow.collapse_child_margins(top_set, bottom_set, collapses_through, out.size.height);
        const Point<float> static_location{saturating_add(container.pb.left, used.left), y};
        const Point<float> location =
            offset_relatively(host, static_location, item.inset, cb_width, cb_height);

        if (deliver) {
            Layout layout;
            layout.location = location;
            layout.size = out.size;
            layout.content_size = out.content_size;
            layout.padding = child.edges.padding;
            layout.border = child.edges.border;
            layout.margin = {used.left, used.right, margin_top, margin_bottom};
            stacked.placed.emplace_back(item.node, layout);
        }
        const Size<float> contribution = content_size_contribution(location, out.size, out.content_size);
        stacked.content_size = {f32_max(stacked.content_size.width, contribution.width),
                                f32_max(stacked.content_size.height, contribution.height)};
        if (!stacked.first_baseline && out.first_baselines.y)
            stacked.first_baseline = static_location.y + *out.first_baselines.y;
    }
    return stacked;
}

// CSS 2.1 §10.6.3, and §10.6.7 for a box that starts a block formatting context: the bottom edge of the
// content, from the bottom of the last child. The margins after the last child count inside unless they
// leave through the bottom edge (or would, if the height were the content height: browsers drop them
// then).
float determine_content_bottom(const BlockContainer& container, const MarginCollapsing& flow) {
    float content_bottom = flow.committed_y;
    if (!container.bottom_adjoins_last_child && !(container.collapse_top && flow.collapsing_with_first))
        content_bottom = saturating_add(content_bottom, flow.active_margins.resolve());
    content_bottom = saturating_add(content_bottom, container.pb.bottom);
    return content_bottom;
}

// CSS 2.1 §10.6.3: an auto height is the content height, within min-height and max-height.
float determine_auto_height(const BlockContainer& container, std::optional<float> ratio_height,
                            float content_bottom) {
    const float height = f32_max(content_bottom, 0);
    // CSS Box Sizing 4 §5.1: the height follows the width; the automatic minimum keeps the content in.
    if (ratio_height) return used_height_through_ratio(*container.ratio, *ratio_height, height);
    return f32_max(clamp_min_max(height, container.sizes.min_size.height, container.sizes.max_size.height),
                   container.pb_sum.height);
}

// css-align-3 §5.4: how far align-content moves the content within a taller content box. AD-HOC: as in
// browsers, the alignment is safe (content taller than the box stays at the start) and the distributed
// values fall back to start (space-between, stretch) or center (space-around, space-evenly).
float align_content_shift(const BoxStyle& style, float container_height, float content_bottom) {
    if (!style.align_content) return 0;
    const float free = container_height - content_bottom;
    if (free > 0 && free < 3.0e38f)
        return distribute_free_space(flow_alignment(*style.align_content), free, 1).leading;
    return 0;
}

// CSS 2.1 §8.3.1: the margins that collapse through this box's top and bottom edges, given its size; a box's
// own top and bottom margins are adjoining when nothing separates them.
void set_margins_through_edges(LayoutOutput& output, const BlockContainer& container,
                               const MarginCollapsing& flow, bool height_decided, float content_bottom) {
    const float height = output.size.height;
    // The bottom margin collapses with the last child's. AD-HOC: as in browsers, not when the height
    // follows the width through the aspect ratio (the last child's bottom margin is dropped then), nor when
    // min-height or max-height changed the height (it stays inside).
    const bool collapse_bottom =
        container.bottom_adjoins_last_child && !container.has_ratio &&
        (height_decided || same_bits(height, f32_max(f32_max(content_bottom, 0), container.pb_sum.height)));
    if (container.collapse_top) output.top_margin = flow.first_child_margins;
    if (collapse_bottom) output.bottom_margin = flow.active_margins;
    const bool min_height_zero = !container.sizes.min_size.height || *container.sizes.min_size.height <= 0;
    output.margins_can_collapse_through = container.in_parent_context && container.pb.top == 0 &&
                                          container.pb.bottom == 0 && min_height_zero &&
                                          flow.all_children_collapse_through && height == 0;
    if (output.margins_can_collapse_through && !collapse_bottom) output.bottom_margin = flow.active_margins;
}

void shift_content(StackedChildren& stacked, float shift) {
    for (auto& [child, layout] : stacked.placed) layout.location.y += shift;
    for (AbsoluteChild& child : stacked.absolute_children) child.static_position.origin.y += shift;
    if (stacked.first_baseline) *stacked.first_baseline += shift;
    if (stacked.content_size.height > 0) stacked.content_size.height += shift;
}

}  // namespace

LayoutOutput compute_block_layout(LayoutHost& host, NodeId node, const LayoutInput& input,
                                  BlockContext* block_context) {
    // Own style, copied: child calls may rewrite it.
    const BoxStyle style = host.tree().style(node);
    const BlockContainer container = resolve_block_container(host, style, input, block_context);
    const Size<float> pb_sum = container.pb_sum;

    // 1. The border-box size decided before looking at the children.
    const OptSize known = determine_decided_size(container, input);
    // A size-only request whose size is decided needs no children, unless the caller reads the margins
    // that collapse through this box, or the width is automatic and the box has an aspect ratio: step 2
    // widens a width it decides (from a decided height through the ratio, or a stretch-fit) to the automatic
    // minimum width (CSS Box Sizing 4 §5.1), which the children give, so that a size-only answer is the one
    // a layout gives. A width the caller tells (a flex item's stretched or flexed size, a grid item's
    // width in its area) is the caller's used width, its minimum already applied: it is not widened.
    const bool width_may_widen =
        container.has_ratio && !container.sizes.size.width && !input.known_dimensions.width;
    if (input.run_mode == RunMode::ComputeSize && known.width && known.height && !container.collapse_top &&
        !width_may_widen) {
        return LayoutOutput::from_size({*known.width, *known.height});
    }
    const std::vector<BlockItem> items = generate_item_list(host.tree(), node);
    // A known height the caller marks as not definite sizes the box but is no basis for percentages.
    const bool height_indefinite = input.known_dimensions.height && input.known_indefinite.height;
    const std::optional<float> content_height =
        known.height && !height_indefinite ? std::optional<float>(f32_max(*known.height - pb_sum.height, 0))
                                           : std::nullopt;

    // 2. The width: decided, or the content-based (intrinsic) width.
    float container_width =
        known.width ? *known.width
                    : determine_content_based_width(host, container, input, known, items, content_height);
    if (width_may_widen) {
        container_width =
            apply_automatic_minimum_width(host, container, known, items, content_height, container_width);
    }
    if (input.run_mode == RunMode::ComputeSize && input.axis == RequestedAxis::Horizontal) {
        return LayoutOutput::from_size({container_width, known.height.value_or(pb_sum.height)});
    }

    // 3. Lay out the in-flow children top to bottom, collapsing margins, in the content box.
    const float cb_width = f32_max(container_width - pb_sum.width, 0);
    // A height that follows the width through the aspect ratio is definite for percentages (CSS Box Sizing 4
    // §5, CSS 2.1 §10.5), also where the caller tells a height it marks as not definite (the flexed height of
    // an item of an auto-height column flex container).
    std::optional<float> ratio_height;
    if (container.has_ratio && !container.sizes.size.height && (!known.height || height_indefinite))
        ratio_height = height_through_ratio(*container.ratio, container_width);
    const std::optional<float> definite_height =
        known.height && !height_indefinite ? known.height : ratio_height;
    const std::optional<float> cb_height =
        definite_height ? std::optional<float>(f32_max(*definite_height - pb_sum.height, 0)) : std::nullopt;
    StackedChildren stacked =
        stack_children(host, container, input, block_context, items, cb_width, cb_height);
    const MarginCollapsing& flow = stacked.flow;

    // 4. The height: decided, or the content height.
    const float content_bottom = determine_content_bottom(container, flow);
    const float container_height =
        known.height ? *known.height : determine_auto_height(container, ratio_height, content_bottom);
    const Size<float> final_size{container_width, container_height};

    // css-align-3 §5.4: align-content.
    const float align_shift = align_content_shift(style, container_height, content_bottom);
    if (align_shift > 0) shift_content(stacked, align_shift);
    for (const auto& [child, layout] : stacked.placed) host.set_unrounded_layout(child, layout);

    LayoutOutput output;
    output.size = final_size;
    // AD-HOC: as in browsers, a scroll container's baseline stays within its border box (as in flex and grid
    // layout): content above its top edge, such as the upper lines of a wrap-reverse flex container, gives
    // the top edge.
    std::optional<float> first_baseline = stacked.first_baseline;
    if (first_baseline && style.is_scroll_container())
        first_baseline = f32_max(f32_min(*first_baseline, container_height), 0);
    output.first_baselines = {std::nullopt, first_baseline};
    set_margins_through_edges(output, container, flow, known.height.has_value(), content_bottom);

    if (input.run_mode != RunMode::PerformLayout) {
        output.content_size = stacked.content_size;
        return output;
    }

    // 5. Absolutely positioned children, against the padding box.
    const Size<float> absolute_content =
        layout_absolute_children(host, stacked.absolute_children, final_size, container.edges.border,
                                 ScrollableSides{style.is_scroll_container(), {false, false}});
    // The in-flow content's scrollable overflow ends at the end padding edge.
    output.content_size = {
        f32_max(stacked.content_size.width, absolute_content.width),
        f32_max(f32_max(stacked.content_size.height, content_bottom), absolute_content.height)};
    return output;
}

}  // namespace box_layout
