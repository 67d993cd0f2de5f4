#pragma once
// Resolving style lengths against a percentage basis, through the host's calc hook.

#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>

#include "box-layout/geometry.h"
#include "box-layout/protocol.h"
#include "box-layout/style.h"

namespace box_layout {

// Evaluates calc() expressions; the engine calls it only when a basis exists.
class CalcResolver {
  public:
    virtual float resolve_calc(CalcHandle handle, float basis) = 0;

  protected:
    ~CalcResolver() = default;
};

// A length against an optional basis: percentages and calc without a basis give nothing.
inline std::optional<float> maybe_resolve(const LengthPercentage& v, std::optional<float> basis,
                                          CalcResolver& calc) {
    if (v.kind == LengthPercentage::Kind::Length) return v.value;
    if (!basis) return std::nullopt;
    if (v.kind == LengthPercentage::Kind::Percent) return v.value * *basis;
    return calc.resolve_calc(v.calc, *basis);
}
inline std::optional<float> maybe_resolve(const LengthPercentageAuto& v, std::optional<float> basis,
                                          CalcResolver& calc) {
    if (v.kind == LengthPercentageAuto::Kind::Length) return v.value;
    if (v.kind == LengthPercentageAuto::Kind::Auto || !basis) return std::nullopt;
    if (v.kind == LengthPercentageAuto::Kind::Percent) return v.value * *basis;
    return calc.resolve_calc(v.calc, *basis);
}
// The same with nothing counting as 0 (margins, padding, insets in sums).
inline float resolve_or_zero(const LengthPercentage& v, std::optional<float> basis, CalcResolver& calc) {
    return maybe_resolve(v, basis, calc).value_or(0.0f);
}
inline float resolve_or_zero(const LengthPercentageAuto& v, std::optional<float> basis, CalcResolver& calc) {
    return maybe_resolve(v, basis, calc).value_or(0.0f);
}

// NOTE: these small helpers are inline: formatting contexts call them for every item of every layout.
inline OptSize maybe_resolve(const Size<Dimension>& v, OptSize basis, CalcResolver& calc) {
    return {maybe_resolve(v.width, basis.width, calc), maybe_resolve(v.height, basis.height, calc)};
}
inline Rect<float> resolve_or_zero(const Rect<LengthPercentage>& v, std::optional<float> basis,
                                   CalcResolver& calc) {
    return {resolve_or_zero(v.left, basis, calc), resolve_or_zero(v.right, basis, calc),
            resolve_or_zero(v.top, basis, calc), resolve_or_zero(v.bottom, basis, calc)};
}
inline Rect<float> resolve_or_zero(const Rect<LengthPercentageAuto>& v, std::optional<float> basis,
                                   CalcResolver& calc) {
    return {resolve_or_zero(v.left, basis, calc), resolve_or_zero(v.right, basis, calc),
            resolve_or_zero(v.top, basis, calc), resolve_or_zero(v.bottom, basis, calc)};
}
inline Rect<std::optional<float>> maybe_resolve(const Rect<LengthPercentageAuto>& v,
                                                std::optional<float> basis, CalcResolver& calc) {
    return {maybe_resolve(v.left, basis, calc), maybe_resolve(v.right, basis, calc),
            maybe_resolve(v.top, basis, calc), maybe_resolve(v.bottom, basis, calc)};
}

// CSS Box Sizing 4 §5: a preferred aspect ratio (width / height) applies when it is positive and finite;
// any other counts as none. The one rule every algorithm asks.
inline bool usable_ratio(std::optional<float> ratio) {
    return ratio && *ratio > 0 && std::isfinite(*ratio);
}
// The largest length a ratio gives: a huge but finite ratio saturates here instead of reaching infinity.
// AD-HOC: at 2^25 px, the largest length browsers lay out, as they answer such a ratio.
inline constexpr float kLargestRatioLength = 33554432.0f;
inline float saturate_ratio_length(float v) {
    return v < kLargestRatioLength ? v : kLargestRatioLength;
}

// A length divided by a usable aspect ratio. A quotient below one layout unit (1/64 px) is 0, as layout units
// answer it: a width over a huge ratio gives an empty box, not a height too small to lay out (which would
// keep margins from collapsing through the box, CSS 2 §8.3.1).
inline constexpr float kLayoutUnit = 1.0f / 64.0f;
inline float length_over_ratio(float length, float ratio) {
    const float q = length / ratio;
    return q < kLayoutUnit ? 0.0f : q;
}

// Fills in the missing dimension of a size from an aspect ratio (width / height).
inline OptSize maybe_apply_aspect_ratio(OptSize size, std::optional<float> ratio) {
    if (!usable_ratio(ratio)) return size;
    if (size.width && !size.height) return {size.width, length_over_ratio(*size.width, *ratio)};
    if (size.height && !size.width) return {saturate_ratio_length(*size.height * *ratio), size.height};
    return size;
}
inline OptSize maybe_add(OptSize size, Size<float> amount) {
    return {maybe_add(size.width, amount.width), maybe_add(size.height, amount.height)};
}
inline OptSize maybe_clamp(OptSize size, OptSize min, OptSize max) {
    return {maybe_clamp(size.width, min.width, max.width), maybe_clamp(size.height, min.height, max.height)};
}

// The style fields that size a box, copied out of a `BoxStyle` (cheaper to copy than the whole style).
struct SizingFields {
    Size<Dimension> size;
    Size<Dimension> min_size;
    Size<Dimension> max_size;
    std::optional<float> aspect_ratio;
    BoxSizing box_sizing;
    Rect<LengthPercentage> padding;
    Rect<float> border;
    bool is_scroll_container;

    static SizingFields of(const BoxStyle& s) {
        return {s.size,       s.min_size, s.max_size, s.aspect_ratio,
                s.box_sizing, s.padding,  s.border,   s.is_scroll_container()};
    }
};

// The other dimension of a box from its aspect ratio (width / height), which applies to the border box or the
// content box as box-sizing says. The given size counts as the box can be, never below its padding and
// border. The ratio must be usable (`usable_ratio`); a width from a huge one saturates at
// `kLargestRatioLength`.
float height_from_ratio(float ratio, BoxSizing box_sizing, float border_box_width, Size<float> pb_sum);
float width_from_ratio(float ratio, BoxSizing box_sizing, float border_box_height, Size<float> pb_sum);
inline float height_from_ratio(const SizingFields& s, float border_box_width, Size<float> pb_sum) {
    return height_from_ratio(*s.aspect_ratio, s.box_sizing, border_box_width, pb_sum);
}
inline float width_from_ratio(const SizingFields& s, float border_box_height, Size<float> pb_sum) {
    return width_from_ratio(*s.aspect_ratio, s.box_sizing, border_box_height, pb_sum);
}
inline float height_from_ratio(const BoxStyle& s, float border_box_width, Size<float> pb_sum) {
    return height_from_ratio(*s.aspect_ratio, s.box_sizing, border_box_width, pb_sum);
}
inline float width_from_ratio(const BoxStyle& s, float border_box_height, Size<float> pb_sum) {
    return width_from_ratio(*s.aspect_ratio, s.box_sizing, border_box_height, pb_sum);
}

// Negative, NaN and infinite lengths in widths that must be non-negative (padding, border) become 0.
inline float sanitize_non_negative(float v) {
    return v >= 0 && v <= 3.0e38f ? v : 0.0f;
}

// The resolved padding and border of a box, against the containing block's width.
struct BoxEdges {
    Rect<float> padding;
    Rect<float> border;
    Rect<float> padding_border() const {
        return {saturating_add(padding.left, border.left), saturating_add(padding.right, border.right),
                saturating_add(padding.top, border.top), saturating_add(padding.bottom, border.bottom)};
    }
    Size<float> padding_border_sum() const { return horizontal_vertical_sum(padding_border()); }
};
// Whether a percentage or calc() is among the box's margins, padding, sizes, min-sizes and max-sizes: the
// values its own layout resolves against its percentage basis.
bool uses_percentage_basis(const BoxStyle& style);

// The resolved size, min-size and max-size of a box as border-box sizes (content-box sizes grown by padding
// and border). The aspect ratio is not applied to the size (each algorithm does that once the other axis is
// known) but min and max sizes transfer through it into an axis whose size is automatic.
struct SizeStyles {
    OptSize size;
    OptSize min_size;
    OptSize max_size;
};

namespace detail {

// `sanitize_non_negative` of each side. Told first from the four values' bits at once: when none has the sign
// bit and none reaches 2^125 (so none is NaN, infinite or above 3.0e38), each is kept as it is.
inline Rect<float> sanitize_edges(const Rect<float>& r) {
    const std::uint32_t any = std::bit_cast<std::uint32_t>(r.left) | std::bit_cast<std::uint32_t>(r.right) |
                              std::bit_cast<std::uint32_t>(r.top) | std::bit_cast<std::uint32_t>(r.bottom);
    if (any < 0x7e000000u) return r;
    return {sanitize_non_negative(r.left), sanitize_non_negative(r.right), sanitize_non_negative(r.top),
            sanitize_non_negative(r.bottom)};
}

// The two types that carry sizing styles (`BoxStyle` and `SizingFields`) name their fields alike;
// these read them in place instead of copying a `BoxStyle` into a `SizingFields` first.
template <typename Style>
inline BoxEdges box_edges_of(const Style& style, std::optional<float> basis, CalcResolver& calc) {
    BoxEdges edges;
    edges.padding = sanitize_edges(resolve_or_zero(style.padding, basis, calc));
    edges.border = sanitize_edges(style.border);
    return edges;
}

template <typename Style>
inline SizeStyles size_styles_of(const Style& style, OptSize parent_size, Size<float> padding_border_sum,
                                 CalcResolver& calc) {
    const Size<float> adjust =
        style.box_sizing == BoxSizing::ContentBox ? padding_border_sum : Size<float>{0, 0};
    SizeStyles resolved;
    const OptSize size = maybe_resolve(style.size, parent_size, calc);
    resolved.size = maybe_add(size, adjust);
    // CSS Box Sizing 4 §5.1: min and max sizes transfer through the ratio into an axis whose size is
    // automatic. A transferred minimum is capped by that axis's own maximum, a transferred maximum floored by
    // its own minimum.
    OptSize min = maybe_resolve(style.min_size, parent_size, calc);
    OptSize max = maybe_resolve(style.max_size, parent_size, calc);
    if (usable_ratio(style.aspect_ratio)) {
        // A limit transfers as the box can be: never smaller than its padding and border.
        const Size<float> floor =
            style.box_sizing == BoxSizing::BorderBox ? padding_border_sum : Size<float>{0, 0};
        auto floored = [](OptSize limit, Size<float> least) {
            return OptSize{
                limit.width ? std::optional<float>(f32_max(*limit.width, least.width)) : std::nullopt,
                limit.height ? std::optional<float>(f32_max(*limit.height, least.height)) : std::nullopt};
        };
        // A maximum below the minimum in the same axis gives way to it (CSS 2.1 §10.4) before it transfers.
        const OptSize min_src = floored(min, floor);
        auto raised = [](std::optional<float> limit, std::optional<float> least) {
            return limit && least ? std::optional<float>(f32_max(*limit, *least)) : limit;
        };
        const OptSize max_src =
            floored({raised(max.width, min.width), raised(max.height, min.height)}, floor);
        // The limits each axis's limit transfers to the other one.
        const OptSize from_min_width =
            maybe_apply_aspect_ratio({min_src.width, std::nullopt}, style.aspect_ratio);
        const OptSize from_min_height =
            maybe_apply_aspect_ratio({std::nullopt, min_src.height}, style.aspect_ratio);
        const OptSize from_max_width =
            maybe_apply_aspect_ratio({max_src.width, std::nullopt}, style.aspect_ratio);
        const OptSize from_max_height =
            maybe_apply_aspect_ratio({std::nullopt, max_src.height}, style.aspect_ratio);
        OptSize new_min = min, new_max = max;
        if (!size.height) {
            if (from_min_width.height)
                new_min.height = maybe_max(min.height, maybe_min(from_min_width.height, max.height));
            if (from_max_width.height)
                new_max.height = maybe_min(max.height, maybe_max(from_max_width.height, min.height));
        }
        if (!size.width) {
            if (from_min_height.width)
                new_min.width = maybe_max(min.width, maybe_min(from_min_height.width, max.width));
            if (from_max_height.width)
                new_max.width = maybe_min(max.width, maybe_max(from_max_height.width, min.width));
        }
        min = new_min;
        max = new_max;
    }
    resolved.min_size = maybe_add(min, adjust);
    resolved.max_size = maybe_add(max, adjust);
    // Negative or NaN sizes are invalid: treat them as the smallest box.
    auto sane = [](OptSize& size) {
        if (size.width && !(*size.width >= 0)) size.width = 0.0f;
        if (size.height && !(*size.height >= 0)) size.height = 0.0f;
    };
    sane(resolved.size);
    sane(resolved.min_size);
    sane(resolved.max_size);
    return resolved;
}

}  // namespace detail

inline BoxEdges resolve_box_edges(const SizingFields& style, std::optional<float> basis, CalcResolver& calc) {
    return detail::box_edges_of(style, basis, calc);
}
inline BoxEdges resolve_box_edges(const BoxStyle& style, std::optional<float> basis, CalcResolver& calc) {
    return detail::box_edges_of(style, basis, calc);
}
inline SizeStyles resolve_size_styles(const SizingFields& style, OptSize parent_size,
                                      Size<float> padding_border_sum, CalcResolver& calc) {
    return detail::size_styles_of(style, parent_size, padding_border_sum, calc);
}
inline SizeStyles resolve_size_styles(const BoxStyle& style, OptSize parent_size,
                                      Size<float> padding_border_sum, CalcResolver& calc) {
    return detail::size_styles_of(style, parent_size, padding_border_sum, calc);
}

// CSS Box Sizing 4 §5 and §5.1: what a box's preferred aspect ratio decides of its size where one axis is
// automatic, the same for every box that lays out content (block, flex and grid containers): a definite
// height gives the width (at least the automatic minimum width); a definite width gives a preferred height,
// definite for percentages, that the content height floors (the automatic minimum height) unless min-height
// is given or the box is a scroll container. A box whose sizes are both automatic (a flex or grid item, an
// absolutely positioned or fit-content box) takes its width from its content or the stretch first.
struct RatioSizing {
    float ratio = 1;
    BoxSizing box_sizing = BoxSizing::BorderBox;
    Size<float> pb_sum{0, 0};
    OptSize min_size;  // border box, with the limits the ratio transfers from the other axis
    OptSize max_size;
    OptSize own_min_size;  // border box, the box's own limits alone
    OptSize own_max_size;
    bool automatic_minimum_width = false;   // min-width auto and not a scroll container
    bool automatic_minimum_height = false;  // min-height and height auto and not a scroll container
};
// Nothing when the box has no usable ratio. `min_size` and `max_size`: its border-box limits as
// `resolve_size_styles` gives them.
std::optional<RatioSizing> ratio_sizing_of(const BoxStyle& style, OptSize min_size, OptSize max_size,
                                           OptSize parent_size, Size<float> pb_sum, CalcResolver& calc);
// The automatic minimum width of a box with an aspect ratio: the width its padding and border height gives
// through the ratio (AD-HOC: as browsers do, whatever min-width says), and, where the height is definite
// and the automatic minimum applies, its min-content width (`min_content`, border box); capped by its own
// maximum width.
float ratio_minimum_width(const RatioSizing& box, std::optional<float> min_content);
// A definite border-box height and an automatic width: the width through the ratio within the limits, at
// least the automatic minimum width.
float width_through_ratio(const RatioSizing& box, float height, std::optional<float> min_content);
// A definite border-box width and an automatic height: the preferred height through the ratio, within the
// limits.
float height_through_ratio(const RatioSizing& box, float width);
// The limits an automatic height sizes the content within, given the preferred height through the ratio:
// from that height up to the own maximum height where the automatic minimum height applies, else that
// height within the own limits alone (min and max then equal).
struct HeightLimits {
    std::optional<float> min;
    std::optional<float> max;
};
HeightLimits ratio_height_limits(const RatioSizing& box, float ratio_height);
// The used border-box height of such a box whose content (with padding and border) is `content_height`.
inline float used_height_through_ratio(const RatioSizing& box, float ratio_height, float content_height) {
    const HeightLimits limits = ratio_height_limits(box, ratio_height);
    return f32_max(clamp_min_max(content_height, limits.min, limits.max), box.pb_sum.height);
}

// A flex or grid container's own size under an inherent-size request: its min and max sizes, and the sizes
// `known` lacks where its styles give them (clamped into the limits) or, for an auto width, the available
// width less the margins that a block-level box fills (CSS 2.1 §10.3.3), as block layout does, unless the
// width follows a definite height through the aspect ratio (CSS Box Sizing 4 §5).
void resolve_container_size(const BoxStyle& style, const LayoutInput& input, Size<float> padding_border_sum,
                            const Rect<float>& margin, CalcResolver& calc, OptSize& min_size,
                            OptSize& max_size, OptSize& known);
// The same from the container's size styles, resolved already.
void container_size_from(const SizeStyles& sizes, const BoxStyle& style, const LayoutInput& input,
                         const Rect<float>& margin, OptSize& min_size, OptSize& max_size, OptSize& known);

}  // namespace box_layout
