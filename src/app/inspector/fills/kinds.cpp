#include "app/inspector/fills/kinds.h"

#include <type_traits>
#include <variant>

namespace olvik::inspector::fills {

using design_core::BgImage;
using design_core::ColorStop;

Kind kind_of(const BgImage& layer) {
    switch (layer.layer.index()) {
        case 0:
            return Kind::Linear;
        case 1:
            return Kind::Radial;
        case 2:
            return Kind::Conic;
        default:
            return Kind::Image;
    }
}

bool is_gradient(const BgImage& layer) { return kind_of(layer) != Kind::Image; }

std::vector<ColorStop>* stops_of(BgImage& layer) {
    return std::visit(
        [](auto& value) -> std::vector<ColorStop>* {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, BgImage::Linear> || std::is_same_v<T, BgImage::Radial> ||
                          std::is_same_v<T, BgImage::Conic>) {
                return &value.stops;
            } else {
                return nullptr;
            }
        },
        layer.layer);
}

const std::vector<ColorStop>* stops_of(const BgImage& layer) { return stops_of(const_cast<BgImage&>(layer)); }

namespace {

float sides_angle(const design_core::GradientSides& to) {
    const std::optional<bool>& right = to.right;
    const std::optional<bool>& bottom = to.bottom;
    if (!right && !bottom) return 180;
    if (!right) return *bottom ? 180 : 0;
    if (!bottom) return *right ? 90 : 270;
    if (*right) return *bottom ? 135 : 45;
    return *bottom ? 225 : 315;
}

}  // namespace

std::optional<float> layer_angle(const BgImage& layer) {
    if (const auto* linear = std::get_if<BgImage::Linear>(&layer.layer)) {
        if (const auto* angle = std::get_if<design_core::GradientAngle>(&linear->direction.value)) return angle->deg;
        return sides_angle(std::get<design_core::GradientSides>(linear->direction.value));
    }
    if (const auto* conic = std::get_if<BgImage::Conic>(&layer.layer)) return conic->from;
    return std::nullopt;
}

BgImage convert(const BgImage& layer, Kind kind) {
    if (kind == Kind::Image) return layer;
    const std::vector<ColorStop>* source = stops_of(layer);
    std::vector<ColorStop> stops = source != nullptr ? *source : std::vector<ColorStop>{};
    switch (kind) {
        case Kind::Linear: {
            BgImage::Linear made;
            made.direction.value = design_core::GradientAngle{layer_angle(layer).value_or(180)};
            made.stops = std::move(stops);
            return BgImage{made};
        }
        case Kind::Radial: {
            BgImage::Radial made;
            made.stops = std::move(stops);
            return BgImage{made};
        }
        case Kind::Conic:
        case Kind::Image:
            break;
    }
    BgImage::Conic made;
    made.stops = std::move(stops);
    return BgImage{made};
}

BgImage default_layer() {
    BgImage::Linear made;
    made.direction.value = design_core::GradientAngle{180};
    made.stops = {ColorStop{design_core::Color{0, 0, 0, 1}, design_core::Dim::pct(0)},
                  ColorStop{design_core::Color{1, 1, 1, 1}, design_core::Dim::pct(100)}};
    return BgImage{made};
}

ColorStop appended_stop(const BgImage& layer) {
    const std::vector<ColorStop>* stops = stops_of(layer);
    const design_core::Color color =
        stops != nullptr && !stops->empty() ? stops->back().color : design_core::Color{1, 1, 1, 1};
    return ColorStop{color, design_core::Dim::pct(100)};
}

}  // namespace olvik::inspector::fills
