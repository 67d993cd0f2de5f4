#pragma once
// Mixing colours: premultiplied interpolation in a colour space, as color-mix() and gradients use it.

#include <string_view>

#include "design-core/color/color.h"
#include "design-core/color/space.h"

namespace design_core {

// Premultiplied interpolation in `in` (css-color-4 §12.3, §12.4): `t` is the share of the second colour,
// used as passed. The result is in `in`.
Spec mix(Space in, HueMethod method, const Spec& first, const Spec& second, double t);

// The colour at `t` between two gradient stops. `method` is the interpolation text of a gradient: a
// space name and optionally a hue method ("oklch longer hue"); without a known space the members are
// mixed linearly in sRGB.
Color interpolate(Color from, Color to, std::string_view method, float t);

}  // namespace design_core
