/*
 * Turns resolved size styles into the border-box width and height of a container, and carries one
 * axis over to the other through the aspect ratio. Containers go through container_size_from,
 * which fills only the dimensions the request left open. Where a ratio applies, ratio_sizing_of
 * gathers the ratio, edges and limits once into a RatioSizing, and the width, height and limit
 * functions then work from that record alone. No state is kept between calls.
 */
#include "box-layout/resolve.h"

namespace box_layout {

float height_from_ratio(float ratio, BoxSizing box_sizing, float border_box_width, Size<float> pb_sum) {
    // With ratio 4, a border-box width of 100 and edges summing to 20 by 10, border-box sizing
    // gives 100 / 4 = 25, while content-box sizing gives (100 - 20) / 4 + 10 = 30.
    if (box_sizing == BoxSizing::BorderBox) return length_over_ratio(f32_max(border_box_width, pb_sum.width), ratio);
    return length_over_ratio(f32_max(border_box_width - pb_sum.width, 0), ratio) + pb_sum.height;
}

float width_from_ratio(float ratio, BoxSizing box_sizing, float border_box_height, Size<float> pb_sum) {
    if (box_sizing == BoxSizing::BorderBox)
        return saturate_ratio_length(f32_max(border_box_height, pb_sum.height) * ratio);
    // The outer cap comes after the edges are added back, so a content width already at the cap
    // cannot push the border box past it.
    return saturate_ratio_length(
        saturate_ratio_length(f32_max(border_box_height - pb_sum.height, 0) * ratio) + pb_sum.width);
}

void resolve_container_size(const BoxStyle& style, const LayoutInput& input, Size<float> padding_border_sum,
                            const Rect<float>& margin, CalcResolver& calc, OptSize& min_size,
                            OptSize& max_size, OptSize& known) {
    container_size_from(resolve_size_styles(style, input.parent_size, padding_border_sum, calc), style, input,
                        margin, min_size, max_size, known);
}

void container_size_from(const SizeStyles& sizes, const BoxStyle& style, const LayoutInput& input,
                         const Rect<float>& margin, OptSize& min_size, OptSize& max_size, OptSize& known) {
    min_size = {finite_or_none(sizes.min_size.width), finite_or_none(sizes.min_size.height)};
    max_size = {finite_or_none(sizes.max_size.width), finite_or_none(sizes.max_size.height)};
    const OptSize styled = maybe_clamp(
        OptSize{finite_or_none(sizes.size.width), finite_or_none(sizes.size.height)}, min_size, max_size);
    // Sizes the caller has decided stay as they are, without clamping. The height is filled before
    // the width test below, which depends on it.
    if (!known.width) known.width = styled.width;
    if (!known.height) known.height = styled.height;
    if (!known.width && input.available_space.width.is_definite() && !style.shrink_to_fit &&
        !(usable_ratio(style.aspect_ratio) && known.height)) {
        // An available width of 300 with margins 10 and 20 gives 270, or 200 under a max-width of
        // 200.
        known.width = clamp_min_max(input.available_space.width.value - margin.left - margin.right,
                                    min_size.width, max_size.width);
    }
}

std::optional<RatioSizing> ratio_sizing_of(const BoxStyle& style, OptSize min_size, OptSize max_size,
                                           OptSize parent_size, Size<float> pb_sum, CalcResolver& calc) {
    if (!usable_ratio(style.aspect_ratio)) return std::nullopt;
    RatioSizing box;
    box.ratio = *style.aspect_ratio;
    box.box_sizing = style.box_sizing;
    box.pb_sum = pb_sum;
    box.min_size = min_size;
    box.max_size = max_size;
    const Size<float> adjust = style.box_sizing == BoxSizing::ContentBox ? pb_sum : Size<float>{0, 0};
    // The own limits are resolved again from the style because min_size and max_size may already
    // hold limits transferred from the other axis.
    box.own_min_size = maybe_add(maybe_resolve(style.min_size, parent_size, calc), adjust);
    box.own_max_size = maybe_add(maybe_resolve(style.max_size, parent_size, calc), adjust);
    const bool scroll = style.is_scroll_container();
    box.automatic_minimum_width = style.min_size.width.is_auto() && !scroll;
    box.automatic_minimum_height = style.min_size.height.is_auto() && style.size.height.is_auto() && !scroll;
    return box;
}

float ratio_minimum_width(const RatioSizing& box, std::optional<float> min_content) {
    // Passing the edges' height as the box height leaves no content: with ratio 2 and edges 10 by
    // 30, border-box sizing gives 60 and content-box sizing gives 10.
    float automatic = width_from_ratio(box.ratio, box.box_sizing, box.pb_sum.height, box.pb_sum);
    if (min_content) automatic = f32_max(automatic, *min_content);
    if (box.own_max_size.width) automatic = f32_min(automatic, *box.own_max_size.width);
    return automatic;
}

float width_through_ratio(const RatioSizing& box, float height, std::optional<float> min_content) {
    const float width = clamp_min_max(width_from_ratio(box.ratio, box.box_sizing, height, box.pb_sum),
                                      box.min_size.width, box.max_size.width);
    // Applied after the clamp, so the automatic minimum wins over a maximum transferred from the
    // height; its own maximum width has already capped it.
    return f32_max(f32_max(width, box.pb_sum.width), ratio_minimum_width(box, min_content));
}

float height_through_ratio(const RatioSizing& box, float width) {
    return f32_max(clamp_min_max(height_from_ratio(box.ratio, box.box_sizing, width, box.pb_sum),
                                 box.min_size.height, box.max_size.height),
                   box.pb_sum.height);
}

HeightLimits ratio_height_limits(const RatioSizing& box, float ratio_height) {
    // Limits transferred from the width bound only the ratio height, not the content.
    const float least = clamp_min_max(ratio_height, box.own_min_size.height, box.own_max_size.height);
    // With a ratio height of 100 and an own maximum of 150, content of 60, 130 and 180 ends at
    // 100, 130 and 150; the equal limits below give 100 for each.
    if (box.automatic_minimum_height) return {least, box.own_max_size.height};
    return {least, least};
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
    // The mask picks bits 1 and 2, Percent and Calc, which is why the assertions above pin those
    // enumerator values.
    return (kinds & 0b110u) != 0;
}

}  // namespace box_layout
