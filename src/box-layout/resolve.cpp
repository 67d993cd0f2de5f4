#include "box-layout/resolve.h"

namespace box_layout {

OptSize maybe_resolve(const Size<Dimension>& v, OptSize basis, CalcResolver& calc) {
    return {maybe_resolve(v.width, basis.width, calc), maybe_resolve(v.height, basis.height, calc)};
}

Rect<float> resolve_or_zero(const Rect<LengthPercentage>& v, std::optional<float> basis, CalcResolver& calc) {
    return {resolve_or_zero(v.left, basis, calc), resolve_or_zero(v.right, basis, calc),
            resolve_or_zero(v.top, basis, calc), resolve_or_zero(v.bottom, basis, calc)};
}
Rect<float> resolve_or_zero(const Rect<LengthPercentageAuto>& v, std::optional<float> basis,
                            CalcResolver& calc) {
    return {resolve_or_zero(v.left, basis, calc), resolve_or_zero(v.right, basis, calc),
            resolve_or_zero(v.top, basis, calc), resolve_or_zero(v.bottom, basis, calc)};
}
Rect<std::optional<float>> maybe_resolve(const Rect<LengthPercentageAuto>& v, std::optional<float> basis,
                                         CalcResolver& calc) {
    return {maybe_resolve(v.left, basis, calc), maybe_resolve(v.right, basis, calc),
            maybe_resolve(v.top, basis, calc), maybe_resolve(v.bottom, basis, calc)};
}

OptSize maybe_apply_aspect_ratio(OptSize size, std::optional<float> ratio) {
    if (!ratio || !(*ratio > 0) || !(*ratio < 3.0e38f)) return size;
    if (size.width && !size.height) return {size.width, *size.width / *ratio};
    if (size.height && !size.width) return {*size.height * *ratio, size.height};
    return size;
}

OptSize maybe_add(OptSize size, Size<float> amount) {
    return {maybe_add(size.width, amount.width), maybe_add(size.height, amount.height)};
}

OptSize maybe_clamp(OptSize size, OptSize min, OptSize max) {
    return {maybe_clamp(size.width, min.width, max.width), maybe_clamp(size.height, min.height, max.height)};
}

namespace {
std::optional<float> usable_ratio(std::optional<float> ratio) {
    if (ratio && *ratio > 0 && *ratio < 3.0e38f) return ratio;
    return std::nullopt;
}
}  // namespace

std::optional<float> height_from_ratio(std::optional<float> aspect_ratio, BoxSizing box_sizing,
                                       float border_box_width, Size<float> pb_sum) {
    const std::optional<float> ratio = usable_ratio(aspect_ratio);
    if (!ratio) return std::nullopt;
    if (box_sizing == BoxSizing::BorderBox) return border_box_width / *ratio;
    return f32_max(border_box_width - pb_sum.width, 0) / *ratio + pb_sum.height;
}

std::optional<float> width_from_ratio(std::optional<float> aspect_ratio, BoxSizing box_sizing,
                                      float border_box_height, Size<float> pb_sum) {
    const std::optional<float> ratio = usable_ratio(aspect_ratio);
    if (!ratio) return std::nullopt;
    if (box_sizing == BoxSizing::BorderBox) return border_box_height * *ratio;
    return f32_max(border_box_height - pb_sum.height, 0) * *ratio + pb_sum.width;
}

namespace {

// The two record types that carry sizing styles (`BoxStyle` and `SizingFields`) name their fields alike;
// these read them in place instead of copying a `BoxStyle` into a `SizingFields` first.
template <typename Style>
BoxEdges box_edges_of(const Style& style, std::optional<float> basis, CalcResolver& calc) {
    BoxEdges e;
    Rect<float> p = resolve_or_zero(style.padding, basis, calc);
    e.padding = {sanitize_non_negative(p.left), sanitize_non_negative(p.right), sanitize_non_negative(p.top),
                 sanitize_non_negative(p.bottom)};
    e.border = {sanitize_non_negative(style.border.left), sanitize_non_negative(style.border.right),
                sanitize_non_negative(style.border.top), sanitize_non_negative(style.border.bottom)};
    return e;
}

template <typename Style>
SizeStyles size_styles_of(const Style& style, OptSize parent_size, Size<float> padding_border_sum,
                          CalcResolver& calc) {
    const Size<float> adjust =
        style.box_sizing == BoxSizing::ContentBox ? padding_border_sum : Size<float>{0, 0};
    SizeStyles s;
    const OptSize size = maybe_resolve(style.size, parent_size, calc);
    s.size = maybe_add(size, adjust);
    // CSS Box Sizing 4 §5.1: min and max sizes transfer through the ratio into an axis whose size is
    // automatic. A transferred minimum is capped by that axis's own maximum, a transferred maximum floored by
    // its own minimum.
    OptSize min = maybe_resolve(style.min_size, parent_size, calc);
    OptSize max = maybe_resolve(style.max_size, parent_size, calc);
    if (style.aspect_ratio && *style.aspect_ratio > 0 && *style.aspect_ratio < 3.0e38f) {
        // A limit transfers as the box can be: never smaller than its padding and border.
        const Size<float> floor =
            style.box_sizing == BoxSizing::BorderBox ? padding_border_sum : Size<float>{0, 0};
        auto floored = [](OptSize v, Size<float> f) {
            return OptSize{v.width ? std::optional<float>(f32_max(*v.width, f.width)) : std::nullopt,
                           v.height ? std::optional<float>(f32_max(*v.height, f.height)) : std::nullopt};
        };
        // A maximum below the minimum in the same axis gives way to it (CSS 2.1 §10.4) before it transfers.
        const OptSize min_src = floored(min, floor);
        auto raised = [](std::optional<float> limit, std::optional<float> least) {
            return limit && least ? std::optional<float>(f32_max(*limit, *least)) : limit;
        };
        const OptSize max_src =
            floored({raised(max.width, min.width), raised(max.height, min.height)}, floor);
        const OptSize tmin = maybe_apply_aspect_ratio({min_src.width, std::nullopt}, style.aspect_ratio);
        const OptSize tmin2 = maybe_apply_aspect_ratio({std::nullopt, min_src.height}, style.aspect_ratio);
        const OptSize tmax = maybe_apply_aspect_ratio({max_src.width, std::nullopt}, style.aspect_ratio);
        const OptSize tmax2 = maybe_apply_aspect_ratio({std::nullopt, max_src.height}, style.aspect_ratio);
        OptSize new_min = min, new_max = max;
        if (!size.height) {
            if (tmin.height) new_min.height = maybe_max(min.height, maybe_min(tmin.height, max.height));
            if (tmax.height) new_max.height = maybe_min(max.height, maybe_max(tmax.height, min.height));
        }
        if (!size.width) {
            if (tmin2.width) new_min.width = maybe_max(min.width, maybe_min(tmin2.width, max.width));
            if (tmax2.width) new_max.width = maybe_min(max.width, maybe_max(tmax2.width, min.width));
        }
        min = new_min;
        max = new_max;
    }
    s.min_size = maybe_add(min, adjust);
    s.max_size = maybe_add(max, adjust);
    // Negative or NaN sizes are invalid: treat them as the smallest box.
    auto sane = [](std::optional<float>& v) {
        if (v && !(*v >= 0)) v = 0.0f;
    };
    sane(s.size.width), sane(s.size.height), sane(s.min_size.width), sane(s.min_size.height);
    auto sane_max = [](std::optional<float>& v) {
        if (v && !(*v >= 0)) v = 0.0f;
    };
    sane_max(s.max_size.width), sane_max(s.max_size.height);
    return s;
}

}  // namespace

BoxEdges resolve_box_edges(const SizingFields& style, std::optional<float> basis, CalcResolver& calc) {
    return box_edges_of(style, basis, calc);
}
BoxEdges resolve_box_edges(const BoxStyle& style, std::optional<float> basis, CalcResolver& calc) {
    return box_edges_of(style, basis, calc);
}
SizeStyles resolve_size_styles(const SizingFields& style, OptSize parent_size, Size<float> padding_border_sum,
                               CalcResolver& calc) {
    return size_styles_of(style, parent_size, padding_border_sum, calc);
}
SizeStyles resolve_size_styles(const BoxStyle& style, OptSize parent_size, Size<float> padding_border_sum,
                               CalcResolver& calc) {
    return size_styles_of(style, parent_size, padding_border_sum, calc);
}

void resolve_container_size(const BoxStyle& style, const LayoutInput& input, Size<float> padding_border_sum,
                            const Rect<float>& margin, CalcResolver& calc, OptSize& min_size,
                            OptSize& max_size, OptSize& known) {
    const SizeStyles sizes = resolve_size_styles(style, input.parent_size, padding_border_sum, calc);
    min_size = {finite_or_none(sizes.min_size.width), finite_or_none(sizes.min_size.height)};
    max_size = {finite_or_none(sizes.max_size.width), finite_or_none(sizes.max_size.height)};
    const OptSize styled = maybe_clamp(
        OptSize{finite_or_none(sizes.size.width), finite_or_none(sizes.size.height)}, min_size, max_size);
    if (!known.width) known.width = styled.width;
    if (!known.height) known.height = styled.height;
    if (!known.width && input.available_space.width.is_definite() && !style.shrink_to_fit) {
        known.width = clamp_min_max(input.available_space.width.value - margin.left - margin.right,
                                    min_size.width, max_size.width);
    }
}

bool uses_percentage_basis(const BoxStyle& s) {
    // One bit per value kind seen: Percent and Calc need a basis, Length and Auto do not.
    static_assert(static_cast<unsigned>(LengthPercentage::Kind::Percent) == 1 &&
                  static_cast<unsigned>(LengthPercentage::Kind::Calc) == 2 &&
                  static_cast<unsigned>(LengthPercentageAuto::Kind::Percent) == 1 &&
                  static_cast<unsigned>(LengthPercentageAuto::Kind::Calc) == 2);
    unsigned kinds = 0;
    auto add_rect = [&kinds](const auto& r) {
        for (auto kind : {r.left.kind, r.right.kind, r.top.kind, r.bottom.kind})
            kinds |= 1u << static_cast<unsigned>(kind);
    };
    auto add_size = [&kinds](const Size<Dimension>& v) {
        kinds |= 1u << static_cast<unsigned>(v.width.kind) | 1u << static_cast<unsigned>(v.height.kind);
    };
    add_rect(s.margin);
    add_rect(s.padding);
    add_size(s.size);
    add_size(s.min_size);
    add_size(s.max_size);
    return (kinds & 0b110u) != 0;
}

}  // namespace box_layout
