/*
 * Mixes two colours at a given share in a chosen colour space. Both colours are converted first,
 * then missing components are filled from the other colour, then alpha is interpolated, and the
 * channels come last because they are divided by the mixed alpha. The gradient entry point reads a
 * space and a hue method from text, runs the same mix on sRGB input and converts the result back
 * to sRGB.
 */
#include "design-core/color/mix.h"

#include <cmath>
#include <vector>

#include "design-core/css/value.h"

namespace design_core {

namespace {

// Premultiplied mixing of one non-hue channel (css-color-4 §12.3).
double mix_premultiplied(double x1, double x2, double a1, double a2, double alpha, double t) {
    if (!std::isnan(a1)) x1 *= a1;
    if (!std::isnan(a2)) x2 *= a2;
    double x = x1 + (x2 - x1) * t;
    // Zero alpha would divide by zero, and a NaN alpha, missing in both colours, was not
    // multiplied in. With x 1 at alpha 1 and x 0 at alpha 0, t 0.5 gives 0.5 / 0.5 = 1, so the
    // transparent end adds no tint.
    if (alpha != 0.0 && !std::isnan(alpha)) x /= alpha;
    return x;
}

// css-color-4 §12.4: hue interpolation.
double mix_hue(double h1, double h2, HueMethod method, double t) {
    h1 = space::wrap_hue(h1);
    h2 = space::wrap_hue(h2);
    // From 350 to 10 the delta is -340, so Shorter raises h2 to 370 and the midpoint 360 wraps to
    // 0.
    double delta = h2 - h1;
    switch (method) {
        case HueMethod::Shorter:
            if (delta > 180.0) {
                h1 += 360.0;
            } else if (delta < -180.0) {
                h2 += 360.0;
            }
            break;
        case HueMethod::Longer:
            if (delta > 0.0 && delta < 180.0) {
                h1 += 360.0;
            } else if (delta > -180.0 && delta <= 0.0) {
                // Equal hues land here too and make a full turn.
                h2 += 360.0;
            }
            break;
        case HueMethod::Increasing:
            if (delta < 0.0) h2 += 360.0;
            break;
        case HueMethod::Decreasing:
            if (delta > 0.0) h1 += 360.0;
            break;
    }
    return space::wrap_hue(h1 + (h2 - h1) * t);
}

}  // namespace

Spec mix(Space in, HueMethod method, const Spec& first, const Spec& second, double t) {
    Spec a = first.convert(in);
    Spec b = second.convert(in);

    // css-color-4 §12.3: a component missing in one colour takes the other's value.
    auto fill = [](double& x, double& y) {
        if (std::isnan(x)) x = y;
        if (std::isnan(y)) y = x;
    };
    for (std::size_t i = 0; i < 3; ++i) fill(a.channels[i], b.channels[i]);
    fill(a.alpha, b.alpha);

    Spec out{{}, a.alpha + (b.alpha - a.alpha) * t, in};
    int hue = in.hue_index();
    for (std::size_t i = 0; i < 3; ++i) {
        double x1 = a.channels[i];
        double x2 = b.channels[i];
        if (static_cast<int>(i) == hue) {
            out.channels[i] = mix_hue(x1, x2, method, t);
        } else {
            out.channels[i] = mix_premultiplied(x1, x2, a.alpha, b.alpha, out.alpha, t);
        }
    }
    return out;
}

Color interpolate(Color from, Color to, std::string_view method, float t) {
    std::vector<std::string_view> words = split_ws(method);
    std::optional<Space> in = words.empty() ? std::nullopt : Space::from_name(words[0]);
    if (!in) {
        // This path neither premultiplies by alpha nor clamps.
        return Color{from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t, from.b + (to.b - from.b) * t,
                     from.a + (to.a - from.a) * t};
    }
    HueMethod hue = HueMethod::Shorter;
    if (words.size() > 1) {
        if (words[1] == "longer") {
            hue = HueMethod::Longer;
        } else if (words[1] == "increasing") {
            hue = HueMethod::Increasing;
        } else if (words[1] == "decreasing") {
            hue = HueMethod::Decreasing;
        }
    }
    auto widen = [](Color c) { return Spec{{c.r, c.g, c.b}, c.a, Space::Srgb}; };
    Spec mixed = mix(*in, hue, widen(from), widen(to), static_cast<double>(t));
    Channels rgb = mixed.channels;
    // Two greys mixed in a polar space can leave the hue NaN, and space::convert needs numbers.
    for (double& c : rgb) {
        if (std::isnan(c)) c = 0.0;
    }
    if (*in != Space::Srgb) rgb = space::convert(*in, Space::Srgb, rgb);
    return Color::from_channels(rgb, mixed.alpha);
}

}  // namespace design_core
