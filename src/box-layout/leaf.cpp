#include "box-layout/leaf.h"

#include <cmath>

namespace box_layout {

namespace {

// A measured length that is not a usable number counts as 0.
Size<float> sane(Size<float> measured) {
    return {sanitize_non_negative(measured.width), sanitize_non_negative(measured.height)};
}

// The style fields a leaf reads, copied before `measure` runs: host code inside it may rewrite the style.
struct LeafStyle {
    SizingFields sizing;
    Rect<LengthPercentageAuto> margin;
    bool replaced;
    Position position;

    bool is_scroll_container() const { return sizing.is_scroll_container; }
};

// Whether the margins of a leaf of no height and no content collapse through it (`BoxStyle` or `LeafStyle`).
template <typename Style>
bool may_collapse_through(const Style& style, const Rect<float>& pb) {
    return !style.replaced && !style.is_scroll_container() && style.position != Position::Absolute &&
           pb.top == 0 && pb.bottom == 0;
}

LayoutOutput layout_leaf(const LayoutInput& input, const LeafStyle& style, CalcResolver& calc,
                         MeasureFn measure) {
    const std::optional<float> basis_w = input.parent_size.width;
    const BoxEdges edges = resolve_box_edges(style.sizing, basis_w, calc);
    const Rect<float> pb = edges.padding_border();
    const Size<float> pb_sum = edges.padding_border_sum();
    // A size the caller decided in both axes is taken as it stands: neither the styled sizes nor the margins
    // (which only shape the space a measure is given) come into it.
    const bool decided = input.known_dimensions.width && input.known_dimensions.height;
    const Rect<float> margin = decided ? Rect<float>{} : resolve_or_zero(style.margin, basis_w, calc);

    OptSize node_size = input.known_dimensions;
    OptSize min_size{}, max_size{};
    std::optional<float> ratio;
    if (input.sizing_mode == SizingMode::InherentSize && !decided) {
        const SizeStyles styled = resolve_size_styles(style.sizing, input.parent_size, pb_sum, calc);
        node_size = {input.known_dimensions.width ? input.known_dimensions.width : styled.size.width,
                     input.known_dimensions.height ? input.known_dimensions.height : styled.size.height};
        min_size = styled.min_size;
        max_size = styled.max_size;
        const std::optional<float> aspect_ratio = style.sizing.aspect_ratio;
        if (usable_ratio(aspect_ratio)) {
            ratio = aspect_ratio;
        }
        // Styled sizes are clamped; sizes the caller decided are taken as they stand.
        if (!input.known_dimensions.width)
            node_size.width = maybe_clamp(node_size.width, min_size.width, max_size.width);
        if (!input.known_dimensions.height)
            node_size.height = maybe_clamp(node_size.height, min_size.height, max_size.height);
        if (node_size.width) node_size.width = f32_max(*node_size.width, pb_sum.width);
        if (node_size.height) node_size.height = f32_max(*node_size.height, pb_sum.height);
        // CSS Box Sizing 4 §5: a box with a preferred aspect ratio gets its auto size from the other one.
        if (ratio && node_size.width && !node_size.height) {
            node_size.height = clamp_min_max(height_from_ratio(style.sizing, *node_size.width, pb_sum),
                                             min_size.height, max_size.height);
        } else if (ratio && node_size.height && !node_size.width) {
            node_size.width = clamp_min_max(width_from_ratio(style.sizing, *node_size.height, pb_sum),
                                            min_size.width, max_size.width);
        }
    }

    auto finish = [&](Size<float> size, Size<float> content) {
        size.width = f32_max(size.width, pb_sum.width);
        size.height = f32_max(size.height, pb_sum.height);
        LayoutOutput out;
        out.size = size;
        out.content_size = {content.width + pb_sum.width, content.height + pb_sum.height};
        out.margins_can_collapse_through =
            may_collapse_through(style, pb) && size.height == 0 && content.height == 0;
        return out;
    };

    if (input.run_mode == RunMode::ComputeSize && node_size.width && node_size.height) {
        return finish({*node_size.width, *node_size.height}, {0, 0});
    }

    // The available space inside padding and border.
    auto inner_available = [&](AvailableSpace avail, std::optional<float> known, float margin_sum,
                               float pb_axis) -> AvailableSpace {
        if (known) return AvailableSpace::definite(f32_max(*known - pb_axis, 0));
        if (avail.is_definite())
            return AvailableSpace::definite(f32_max(avail.value - margin_sum - pb_axis, 0));
        return avail;
    };
    const Size<AvailableSpace> available{inner_available(input.available_space.width, node_size.width,
                                                         margin.left + margin.right, pb_sum.width),
                                         inner_available(input.available_space.height, node_size.height,
                                                         margin.top + margin.bottom, pb_sum.height)};
    // A border-box length as a content-box one.
    auto content_known = [&](std::optional<float> border_box, float pb_axis) -> std::optional<float> {
        if (!border_box) return std::nullopt;
        return f32_max(*border_box - pb_axis, 0);
    };

    if (style.replaced && input.sizing_mode == SizingMode::InherentSize) {
        // CSS 2.1 §10.3.2 and §10.6.2, with the constraints of §10.4: the natural size, its ratio carrying
        // a decided or clamped dimension over to the other one.
        const std::optional<float> min_w = content_known(min_size.width, pb_sum.width),
                                   max_w = content_known(max_size.width, pb_sum.width);
        const std::optional<float> min_h = content_known(min_size.height, pb_sum.height),
                                   max_h = content_known(max_size.height, pb_sum.height);
        const std::optional<float> width = content_known(node_size.width, pb_sum.width);
        const std::optional<float> height = content_known(node_size.height, pb_sum.height);
        Size<float> content{};
        if (width && height) {
            content = {*width, *height};
        } else if (width) {
            content = {*width,
                       clamp_min_max(sanitize_non_negative(measure({width, std::nullopt}, available).height),
                                     min_h, max_h)};
        } else if (height) {
            content = {clamp_min_max(sanitize_non_negative(measure({std::nullopt, height}, available).width),
                                     min_w, max_w),
                       *height};
        } else {
            const Size<float> natural = sane(measure({std::nullopt, std::nullopt}, available));
            const float clamped_width = clamp_min_max(natural.width, min_w, max_w);
            if (!same_bits(clamped_width, natural.width)) {
                content = {clamped_width,
                           clamp_min_max(sanitize_non_negative(
                                             measure({clamped_width, std::nullopt}, available).height),
                                         min_h, max_h)};
            } else {
                const float clamped_height = clamp_min_max(natural.height, min_h, max_h);
                if (!same_bits(clamped_height, natural.height)) {
                    content = {clamp_min_max(sanitize_non_negative(
                                                 measure({std::nullopt, clamped_height}, available).width),
                                             min_w, max_w),
                               clamped_height};
                } else {
                    content = natural;
                }
            }
        }
        return finish({content.width + pb_sum.width, content.height + pb_sum.height}, content);
    }

    Size<float> measured{0, 0};
    const bool need_measure = !(node_size.width && node_size.height);
    if (need_measure) {
        measured = sane(measure(
            {content_known(node_size.width, pb_sum.width), content_known(node_size.height, pb_sum.height)},
            available));
    }
    Size<float> size{
        node_size.width ? *node_size.width
                        : clamp_min_max(measured.width + pb_sum.width, min_size.width, max_size.width),
        node_size.height ? *node_size.height
                         : clamp_min_max(measured.height + pb_sum.height, min_size.height, max_size.height)};
    if (ratio && !node_size.width && !node_size.height) {
        // Neither size given: the measured width sets the height through the ratio. The automatic minimum
        // width is what the padding and border height asks for through the ratio.
        size.width = f32_max(size.width, pb_sum.width);
        float automatic = width_from_ratio(style.sizing, pb_sum.height, pb_sum);
        if (max_size.width) automatic = f32_min(automatic, *max_size.width);
        size.width = f32_max(size.width, automatic);
        size.height = f32_max(size.height, clamp_min_max(height_from_ratio(style.sizing, size.width, pb_sum),
                                                         min_size.height, max_size.height));
    }
    return finish(size, measured);
}

}  // namespace

LayoutOutput compute_leaf_layout(const LayoutInput& input, const BoxStyle& style, CalcResolver& calc,
                                 MeasureFn measure) {
    const LeafStyle copied{SizingFields::of(style), style.margin, style.replaced, style.position};
    return layout_leaf(input, copied, calc, measure);
}

DecidedLeafStyle decided_leaf_style_of(const BoxStyle& style) {
    DecidedLeafStyle decided;
    const Rect<LengthPercentage>& p = style.padding;
    decided.usable = !style.replaced && p.left.kind == LengthPercentage::Kind::Length &&
                     p.right.kind == LengthPercentage::Kind::Length &&
                     p.top.kind == LengthPercentage::Kind::Length &&
                     p.bottom.kind == LengthPercentage::Kind::Length;
    if (!decided.usable) return decided;
    // Lengths resolve without a basis (and without the calc hook), as `layout_leaf` resolves them.
    struct NoCalc final : CalcResolver {
        float resolve_calc(CalcHandle, float) override { return 0; }
    } no_calc;
    const BoxEdges edges = resolve_box_edges(style, std::nullopt, no_calc);
    const Rect<float> pb = edges.padding_border();
    decided.padding_border_sum = edges.padding_border_sum();
    decided.may_collapse_through = may_collapse_through(style, pb);
    return decided;
}

}  // namespace box_layout
