#pragma once
// The colour value: CSS colour text in any syntax of css-color-4 and css-color-5 (hexadecimal, named
// colours, the colour functions, color(), relative colours and color-mix()) read into an sRGB colour,
// and the one canonical text printed back.

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

#include "design-core/color/space.h"
#include "design-core/css/value.h"

namespace design_core {

// A colour in gamma-encoded sRGB, each member 0 to 1, alpha not premultiplied.
struct Color {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;

    // Any colour text; colours of other spaces are converted to sRGB and clamped channel by channel
    // (no gamut mapping). The error carries the kind "color" and the text as passed.
    static CssResult<Color> parse(std::string_view text);
    static CssResult<Color> parse_css(std::string_view text) { return parse(text); }

    // "#RRGGBB" when opaque, "transparent" for transparent black, "rgba(r, g, b, a)" otherwise.
    std::string to_css() const;

    // sRGB channels and alpha of a colour computation: clamped to 0..1, NaN read as 0.
    static Color from_channels(const Channels& rgb, double alpha);

    // "Color { r: 1, g: 0.5, b: 0, a: 1 }", with the members in shortest round-trip form.
    std::string debug() const;

    bool operator==(const Color&) const = default;
};

static_assert(CssValue<Color>);

// For test failure messages.
void PrintTo(const Color& color, std::ostream* out);

// The colour parser proper, on text that is already trimmed and lower-cased. The colour stays in the
// space it was written in; missing components are NaN.
std::optional<Spec> parse_spec(std::string_view text);

// An angle in degrees: a number with "deg", "grad", "rad" or "turn" (lower case), or a bare number.
std::optional<float> parse_angle_deg(std::string_view text);

}  // namespace design_core
