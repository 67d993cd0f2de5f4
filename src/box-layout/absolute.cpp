#include "box-layout/absolute.h"

#include <limits>

#include "box-layout/alignment.h"

namespace box_layout {

namespace {

// One axis of CSS Positioned Layout 3 §4.1 and §5.1 (CSS 2.1 §10.3.7 and §10.6.4): the used margins and the
// position of the margin box's start edge, given the box's used size.
struct AxisPlacement {
    float margin_start;
    float margin_end;
    float position;  // of the border-box start edge, in the parent's border-box coordinates
};

AxisPlacement place_axis(float cb_start, float cb_size, std::optional<float> inset_start,
                         std::optional<float> inset_end, std::optional<float> margin_start,
                         std::optional<float> margin_end, float size, float static_start, bool vertical,
                         std::optional<float> align_factor, int unbounded_side) {
    float ms = margin_start.value_or(0), me = margin_end.value_or(0);
    if (inset_start && inset_end) {
        // CSS Positioned Layout 3 §4.1: the inset-modified containing block is never negative.
        const float imcb = f32_max(cb_size - *inset_start - *inset_end, 0);
        const float free = imcb - size - ms - me;
        if (!margin_start && !margin_end) {
            // Equal auto margins; horizontally, unless they would be negative: then the start margin is 0
            // (CSS 2.1 §10.3.7 and §10.6.4).
            if (free >= 0 || vertical) {
                ms = free / 2;
                me = free - ms;
            } else {
                ms = 0;
                me = free;
            }
        } else if (!margin_start) {
            ms = free;
        } else if (!margin_end) {
            me = free;
        }
        if (margin_start && margin_end && align_factor) {
            // css-align-3 §6.1 and §6.2, css-position-3 §4.4: the margin box is aligned in the inset-modified
            // containing block. If it overflows it, it is shifted to fit within the containing block (here
            // the union of the two rectangles, as the inset-modified one may reach outside), and put at the
            // start of that when it cannot fit.
            const float margin_box = size + ms + me;
            const float imcb_start = cb_start + *inset_start;
            float start = imcb_start + *align_factor * (imcb - margin_box);
            if (margin_box > imcb) {
                // AD-HOC: browsers do not shift it back from the side a scroll container scrolls towards.
                const float inf = std::numeric_limits<float>::infinity();
                const float lo = unbounded_side < 0 ? -inf : f32_min(cb_start, imcb_start);
                const float hi = unbounded_side > 0 ? inf : f32_max(cb_start + cb_size, imcb_start + imcb);
                if (margin_box > hi - lo)
                    start = lo;
                else
                    start = f32_min(f32_max(start, lo), hi - margin_box);
            }
            return {ms, me, start + ms};
        }
        // Over-constrained: the end inset is ignored.
        return {ms, me, cb_start + *inset_start + ms};
    }
    if (inset_start) return {ms, me, cb_start + *inset_start + ms};
    if (inset_end) return {ms, me, cb_start + cb_size - *inset_end - me - size};
    return {ms, me, static_start + ms};
}

// css-align-3 §6.1 and §6.2: justify-self (horizontal) or align-self (vertical) of an absolutely positioned
// box whose insets in that axis are both given: the factor of the free space before its margin box, or
// nothing for normal and stretch, which fill the inset-modified containing block.
// AD-HOC: browsers read flex-start and flex-end as start and end here, baseline as start.
std::optional<float> self_alignment_factor(std::optional<AlignItems> align) {
    if (!align || *align == AlignItems::Stretch) return std::nullopt;
    return self_alignment_share(align);
}

}  // namespace

Size<float> layout_absolute_children(LayoutHost& host, std::span<const AbsoluteChild> children,
                                     Size<float> container_size, Rect<float> container_border,
                                     ScrollableSides scrollable) {
    const auto unbounded_side = [&](bool to_start) {
        return !scrollable.scroll_container ? 0 : (to_start ? -1 : 1);
    };
    const Point<float> cb_origin{container_border.left, container_border.top};
    const Size<float> cb{f32_max(container_size.width - container_border.left - container_border.right, 0),
                         f32_max(container_size.height - container_border.top - container_border.bottom, 0)};
    Size<float> content_size{0, 0};

    for (const AbsoluteChild& child : children) {
        if (host.is_static_position_stand_in(child.node)) {
            host.set_static_position(child.node, child.static_position);
            continue;
        }
        // Copied: the child calls below may rewrite the tree.
        const BoxStyle style = host.tree().style(child.node);
        if (style.display == Display::None) {
            LayoutInput hidden;
            hidden.run_mode = RunMode::PerformHiddenLayout;
            host.layout_child(child.node, hidden, nullptr);
            continue;
        }
        const BoxEdges edges = resolve_box_edges(style, cb.width, host);
        const Size<float> pb = edges.padding_border_sum();
        const SizeStyles sizes = resolve_size_styles(style, {cb.width, cb.height}, pb, host);
        // Margins resolve against the containing block's width in both axes.
        const Rect<std::optional<float>> margin = maybe_resolve(style.margin, cb.width, host);
        const Rect<std::optional<float>> inset{maybe_resolve(style.inset.left, cb.width, host),
                                               maybe_resolve(style.inset.right, cb.width, host),
                                               maybe_resolve(style.inset.top, cb.height, host),
                                               maybe_resolve(style.inset.bottom, cb.height, host)};
        const float margin_h = margin.left.value_or(0) + margin.right.value_or(0);
        const float margin_v = margin.top.value_or(0) + margin.bottom.value_or(0);
        const std::optional<StaticPosition> from_flow = host.static_position_from_flow(child.node);
        const StaticPosition& static_position = from_flow ? *from_flow : child.static_position;
        const std::optional<float> align_x =
            inset.left && inset.right ? self_alignment_factor(style.justify_self) : std::nullopt;
        const std::optional<float> align_y =
            inset.top && inset.bottom ? self_alignment_factor(style.align_self) : std::nullopt;
        // AD-HOC: browsers place a box with an explicit stretch as start-aligned, shifted into the containing
        // block when it overflows the inset-modified one (as when it cannot shrink to fit it); normal keeps
        // the over-constrained rule of CSS 2.1 §10.3.7 and §10.6.4.
        auto placement = [](std::optional<float> factor, bool both_insets, std::optional<AlignItems> self) {
            if (!factor && both_insets && self == AlignItems::Stretch) return std::optional<float>(0.0f);
            return factor;
        };
        const std::optional<float> place_x =
            placement(align_x, inset.left && inset.right, style.justify_self);
        const std::optional<float> place_y = placement(align_y, inset.top && inset.bottom, style.align_self);

        const bool has_ratio = usable_ratio(style.aspect_ratio);
        // css-align-3 §6.1, §6.2: an explicit stretch between both insets makes the automatic size in that
        // axis the stretch-fit size, which an aspect ratio does not replace (as `normal` lets it).
        const bool stretch_x =
            inset.left && inset.right && style.justify_self == AlignItems::Stretch && !style.replaced;
        const bool stretch_y =
            inset.top && inset.bottom && style.align_self == AlignItems::Stretch && !style.replaced;
        std::optional<float> width =
            maybe_clamp(sizes.size.width, sizes.min_size.width, sizes.max_size.width);
        std::optional<float> height =
            maybe_clamp(sizes.size.height, sizes.min_size.height, sizes.max_size.height);
        // The height that fills the inset-modified containing block less the margins, when top and bottom
        // are both given.
        std::optional<float> inset_height;
        if (inset.top && inset.bottom)
            inset_height = f32_max(cb.height - *inset.top - *inset.bottom, 0) - margin_v;
        // The width follows a decided height (at least the padding and border) through the aspect ratio.
        if (height) height = f32_max(*height, pb.height);
        if (!width && height && has_ratio && !stretch_x)
            width = clamp_min_max(width_from_ratio(style, *height, pb), sizes.min_size.width,
                                  sizes.max_size.width);
        // With an aspect ratio, a height stretched between both insets gives the width.
        if (!width && !height && inset.top && inset.bottom && !align_y && !style.replaced && has_ratio &&
            !(inset.left && inset.right)) {
            width = clamp_min_max(width_from_ratio(style, f32_max(*inset_height, pb.height), pb),
                                  sizes.min_size.width, sizes.max_size.width);
        }
        // Both insets given and the size auto: the box fills the inset-modified containing block.
        // Aligned otherwise than normal or stretch, it takes its fit-content size (css-align-3 §6.1).
        if (!width && inset.left && inset.right && !align_x && !style.replaced) {
            width = clamp_min_max(f32_max(cb.width - *inset.left - *inset.right, 0) - margin_h,
                                  sizes.min_size.width, sizes.max_size.width);
        }
        // With an aspect ratio an auto height follows the width, not the insets, unless stretched explicitly.
        if (!height && inset.top && inset.bottom && !align_y && !style.replaced &&
            (!has_ratio || stretch_y)) {
            height = clamp_min_max(*inset_height, sizes.min_size.height, sizes.max_size.height);
        }
        if (width) width = f32_max(*width, pb.width);
        if (height) height = f32_max(*height, pb.height);
        if (!width) {
            // Shrink-to-fit within the inset-modified containing block; an auto start inset starts it at the
            // static position. css-position-3 §4.1: insets that overlap leave that block zero wide, and
            // negative margins still widen the box from there.
            const float start =
                inset.left ? *inset.left : (inset.right ? 0.0f : static_position.origin.x - cb_origin.x);
            float available = f32_max(cb.width - start - inset.right.value_or(0), 0) - margin_h;
            if (!inset.left && !inset.right && static_position.factor.x > 0) {
                // css-position-3 §4.1: with both insets auto, a box aligned to the end of its static-position
                // rectangle reaches from there back to the containing block's start edge; a centred one gets
                // the largest width centred on the rectangle that stays within the containing block.
                const float static_start = static_position.origin.x - cb_origin.x;
                const float static_end = static_start + static_position.extent.width;
                if (static_position.factor.x >= 1) {
                    available = static_end - margin_h;
                } else {
                    const float centre = (static_start + static_end) / 2;
                    available = 2 * f32_max(f32_min(centre, cb.width - centre), 0) - margin_h;
                }
            }
            LayoutInput measure;
            measure.run_mode = RunMode::ComputeSize;
            measure.axis = RequestedAxis::Horizontal;
            measure.known_dimensions = {std::nullopt, height};
            measure.parent_size = {cb.width, cb.height};
            measure.available_space = {AvailableSpace::min_content(), AvailableSpace::max_content()};
            const float min_content = host.layout_child(child.node, measure, nullptr).size.width;
            measure.available_space.width = AvailableSpace::max_content();
            const float max_content = host.layout_child(child.node, measure, nullptr).size.width;
            width = f32_max(clamp_min_max(f32_min(f32_max(min_content, available), max_content),
                                          sizes.min_size.width, sizes.max_size.width),
                            pb.width);
        }

        // As in block layout, an automatic width of a box with an aspect ratio is at least what its padding
        // and border height asks for through the ratio (AD-HOC: as browsers do, whatever min-width says),
        // capped by its own maximum width.
        if (has_ratio && !sizes.size.width && !style.replaced && !stretch_x) {
            const float w = width_from_ratio(style, pb.height, pb);
            width = f32_max(*width, sizes.max_size.width ? f32_min(w, *sizes.max_size.width) : w);
        }

        // The height the content of a box with an aspect ratio sees while its automatic minimum width is
        // measured: its own, or the one its top and bottom insets stretch it to unless left and right are
        // given too.
        std::optional<float> minimum_basis_height = height;
        if (!height && inset.top && inset.bottom && !align_y && !(inset.left && inset.right)) {
            minimum_basis_height = f32_max(
                clamp_min_max(*inset_height, sizes.min_size.height, sizes.max_size.height), pb.height);
        }
        if (has_ratio && style.min_size.width.is_auto() && !style.is_scroll_container() &&
            minimum_basis_height) {
            // CSS Box Sizing 4 §5.3: the automatic minimum width of a box with an aspect ratio is its
            // min-content width, capped by its own maximum width; the content's percentage heights resolve
            // against that height. AD-HOC: browsers apply it to absolutely positioned boxes whose height is
            // definite or stretched even when a width is given, but not with all four insets and an auto
            // height.
            LayoutInput measure;
            measure.run_mode = RunMode::ComputeSize;
            measure.axis = RequestedAxis::Horizontal;
            measure.known_dimensions = {std::nullopt, minimum_basis_height};
            measure.parent_size = {cb.width, cb.height};
            measure.available_space = {AvailableSpace::min_content(), AvailableSpace::max_content()};
            measure.sizing_mode = SizingMode::ContentSize;  // the content's width, not the styled one
            float automatic = host.layout_child(child.node, measure, nullptr).size.width;
            const std::optional<float> own_max =
                maybe_add(maybe_resolve(style.max_size.width, cb.width, host),
                          style.box_sizing == BoxSizing::ContentBox ? pb.width : 0.0f);
            if (own_max) automatic = f32_min(automatic, *own_max);
            width = f32_max(*width, automatic);
        }

        LayoutInput request;
        request.run_mode = RunMode::PerformLayout;
        request.sizing_mode = SizingMode::InherentSize;
        request.axis = RequestedAxis::Both;
        request.known_dimensions = {width, height};
        request.parent_size = {cb.width, cb.height};
        request.available_space = {AvailableSpace::definite(cb.width), AvailableSpace::definite(cb.height)};
        const LayoutOutput out = host.layout_child(child.node, request, nullptr);

        const float static_x =
            static_position.origin.x +
            static_position.factor.x * (static_position.extent.width - (out.size.width + margin_h));
        const float static_y =
            static_position.origin.y +
            static_position.factor.y * (static_position.extent.height - (out.size.height + margin_v));
        const AxisPlacement horizontal =
            place_axis(cb_origin.x, cb.width, inset.left, inset.right, margin.left, margin.right,
                       out.size.width, static_x, false, place_x, unbounded_side(scrollable.to_start.x));
        const AxisPlacement vertical =
            place_axis(cb_origin.y, cb.height, inset.top, inset.bottom, margin.top, margin.bottom,
                       out.size.height, static_y, true, place_y, unbounded_side(scrollable.to_start.y));

        Layout layout;
        layout.location = {horizontal.position, vertical.position};
        layout.size = out.size;
        layout.content_size = out.content_size;
        layout.padding = edges.padding;
        layout.border = edges.border;
        layout.margin = {horizontal.margin_start, horizontal.margin_end, vertical.margin_start,
                         vertical.margin_end};
        host.set_unrounded_layout(child.node, layout);

        const Size<float> extent{f32_max(out.size.width, out.content_size.width),
                                 f32_max(out.size.height, out.content_size.height)};
        if (extent.width > 0 && extent.height > 0) {
            content_size = {f32_max(content_size.width, layout.location.x + extent.width),
                            f32_max(content_size.height, layout.location.y + extent.height)};
        }
    }
    return content_size;
}

}  // namespace box_layout
