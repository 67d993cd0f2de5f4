#pragma once
// Resolving style lengths against a percentage basis, through the host's calc hook.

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

OptSize maybe_resolve(const Size<Dimension>& v, OptSize basis, CalcResolver& calc);
Rect<float> resolve_or_zero(const Rect<LengthPercentage>& v, std::optional<float> basis, CalcResolver& calc);
Rect<float> resolve_or_zero(const Rect<LengthPercentageAuto>& v, std::optional<float> basis,
                            CalcResolver& calc);
Rect<std::optional<float>> maybe_resolve(const Rect<LengthPercentageAuto>& v, std::optional<float> basis,
                                         CalcResolver& calc);

// Fills in the missing dimension of a size from an aspect ratio (width / height).
OptSize maybe_apply_aspect_ratio(OptSize size, std::optional<float> ratio);
OptSize maybe_add(OptSize size, Size<float> amount);
OptSize maybe_clamp(OptSize size, OptSize min, OptSize max);

// The style fields that size a box, copied out of a `BoxStyle` (cheaper to copy than the whole record).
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
// content box as box-sizing says. Nothing when the ratio is unusable.
std::optional<float> height_from_ratio(std::optional<float> ratio, BoxSizing box_sizing,
                                       float border_box_width, Size<float> pb_sum);
std::optional<float> width_from_ratio(std::optional<float> ratio, BoxSizing box_sizing,
                                      float border_box_height, Size<float> pb_sum);
inline std::optional<float> height_from_ratio(const SizingFields& s, float border_box_width,
                                              Size<float> pb_sum) {
    return height_from_ratio(s.aspect_ratio, s.box_sizing, border_box_width, pb_sum);
}
inline std::optional<float> width_from_ratio(const SizingFields& s, float border_box_height,
                                             Size<float> pb_sum) {
    return width_from_ratio(s.aspect_ratio, s.box_sizing, border_box_height, pb_sum);
}
inline std::optional<float> height_from_ratio(const BoxStyle& s, float border_box_width, Size<float> pb_sum) {
    return height_from_ratio(s.aspect_ratio, s.box_sizing, border_box_width, pb_sum);
}
inline std::optional<float> width_from_ratio(const BoxStyle& s, float border_box_height, Size<float> pb_sum) {
    return width_from_ratio(s.aspect_ratio, s.box_sizing, border_box_height, pb_sum);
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
        return {padding.left + border.left, padding.right + border.right, padding.top + border.top,
                padding.bottom + border.bottom};
    }
    Size<float> padding_border_sum() const { return horizontal_vertical_sum(padding_border()); }
};
// Whether a percentage or calc() is among the box's margins, padding, sizes, min-sizes and max-sizes: the
// values its own layout resolves against its percentage basis.
bool uses_percentage_basis(const BoxStyle& style);

BoxEdges resolve_box_edges(const SizingFields& style, std::optional<float> basis, CalcResolver& calc);
BoxEdges resolve_box_edges(const BoxStyle& style, std::optional<float> basis, CalcResolver& calc);

// The resolved size, min-size and max-size of a box as border-box sizes (content-box sizes grown by padding
// and border). The aspect ratio is not applied to the size (each algorithm does that once the other axis is
// known) but min and max sizes transfer through it into an axis whose size is automatic.
struct SizeStyles {
    OptSize size;
    OptSize min_size;
    OptSize max_size;
};
SizeStyles resolve_size_styles(const SizingFields& style, OptSize parent_size, Size<float> padding_border_sum,
                               CalcResolver& calc);
SizeStyles resolve_size_styles(const BoxStyle& style, OptSize parent_size, Size<float> padding_border_sum,
                               CalcResolver& calc);

// A flex or grid container's own size under an inherent-size request: its min and max sizes, and the sizes
// `known` lacks where its styles give them (clamped into the limits) or, for an auto width, the available
// width less the margins that a block-level box fills (CSS 2.1 §10.3.3), as block layout does.
void resolve_container_size(const BoxStyle& style, const LayoutInput& input, Size<float> padding_border_sum,
                            const Rect<float>& margin, CalcResolver& calc, OptSize& min_size,
                            OptSize& max_size, OptSize& known);

}  // namespace box_layout
