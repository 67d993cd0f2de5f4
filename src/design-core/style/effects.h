#pragma once
// The visual effects of a node, read from its extra declarations: filter lists, backdrop filters, clip
// paths, blend modes, transforms about their origin and outlines; and the geometry the layout engine
// asks of them (the transform of a placed box, how far painting reaches past the box).
//
// Everything here is a pure function of text and numbers. Unusable effect text never raises an error:
// a filter entry is dropped or defaulted, a transform list or clip path is absent as a whole, an
// unknown blend mode is normal, an unusable outline style is no outline.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "design-core/color/color.h"
#include "design-core/css/keywords.h"
#include "design-core/css/length.h"
#include "design-core/base/geometry.h"
#include "design-core/base/shared.h"

namespace design_core {

// (name, value) pairs in declaration order, as a style keeps its extra declarations.
using DeclarationSpan = std::span<const std::pair<std::string, std::string>>;

// A 2-D affine map, the convention of the CSS matrix() function: (x, y) goes to
// (a·x + c·y + e, b·x + d·y + f). `A * B` applies B first.
struct Affine {
    float a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;

    static constexpr Affine identity() { return Affine{}; }
    static constexpr Affine translate(float tx, float ty) { return Affine{1, 0, 0, 1, tx, ty}; }
    static constexpr Affine scale(float sx, float sy) { return Affine{sx, 0, 0, sy, 0, 0}; }
    static Affine rotate(float radians);

    Affine operator*(const Affine& rhs) const;
    Point apply(Point p) const;

    // The smallest axis-aligned rectangle holding the four mapped corners; corners with a NaN
    // coordinate are left out (all four out gives a NaN rectangle, which joins ignore).
    Rect map_rect(Rect rect) const;

    bool operator==(const Affine&) const = default;
};

namespace filter {
struct Blur {
    float radius = 0;  // CSS px
    bool operator==(const Blur&) const = default;
};
struct Brightness {
    float amount = 1;
    bool operator==(const Brightness&) const = default;
};
struct Contrast {
    float amount = 1;
    bool operator==(const Contrast&) const = default;
};
struct Grayscale {
    float amount = 1;  // at most 1
    bool operator==(const Grayscale&) const = default;
};
struct HueRotate {
    float degrees = 0;
    bool operator==(const HueRotate&) const = default;
};
struct Invert {
    float amount = 1;  // at most 1
    bool operator==(const Invert&) const = default;
};
struct Opacity {
    float amount = 1;  // at most 1
    bool operator==(const Opacity&) const = default;
};
struct Saturate {
    float amount = 1;
    bool operator==(const Saturate&) const = default;
};
struct Sepia {
    float amount = 1;  // at most 1
    bool operator==(const Sepia&) const = default;
};
struct DropShadow {
    std::optional<Color> color;    // none when the text named no colour
    float x = 0, y = 0, blur = 0;  // CSS px
    bool operator==(const DropShadow&) const = default;
};
}  // namespace filter

// One filter function (filter-effects-1 §5), `Filter::Blur` to `Filter::DropShadow`.
struct Filter
    : std::variant<filter::Blur, filter::Brightness, filter::Contrast, filter::Grayscale, filter::HueRotate,
                   filter::Invert, filter::Opacity, filter::Saturate, filter::Sepia, filter::DropShadow> {
    using Blur = filter::Blur;
    using Brightness = filter::Brightness;
    using Contrast = filter::Contrast;
    using Grayscale = filter::Grayscale;
    using HueRotate = filter::HueRotate;
    using Invert = filter::Invert;
    using Opacity = filter::Opacity;
    using Saturate = filter::Saturate;
    using Sepia = filter::Sepia;
    using DropShadow = filter::DropShadow;
    using variant::variant;
};

namespace clip {
struct Inset {
    Dim top, right, bottom, left;
    Dim round;  // one radius for every corner; 0px when none was given
    bool operator==(const Inset&) const = default;
};
struct Circle {
    std::optional<Dim> radius;  // none for a keyword or missing radius
    std::string at = "center";  // the centre, as `parse_origin` reads it
    bool operator==(const Circle&) const = default;
};
struct Ellipse {
    std::optional<Dim> rx, ry;
    std::string at = "center";
    bool operator==(const Ellipse&) const = default;
};
struct Polygon {
    std::vector<std::pair<Dim, Dim>> points;  // at least three
    bool even_odd = false;                    // the fill rule: nonzero unless `evenodd` leads the list
    bool operator==(const Polygon&) const = default;
};
struct Path {
    std::string d;  // SVG path data exactly as written
    bool operator==(const Path&) const = default;
};
}  // namespace clip

// A basic shape of clip-path (css-shapes-1 §3), lengths unresolved: the renderer resolves them against
// the clipped box.
struct ClipPath : std::variant<clip::Inset, clip::Circle, clip::Ellipse, clip::Polygon, clip::Path> {
    using Inset = clip::Inset;
    using Circle = clip::Circle;
    using Ellipse = clip::Ellipse;
    using Polygon = clip::Polygon;
    using Path = clip::Path;
    using variant::variant;
};

struct BlendModeSet {
    enum class Value : std::uint8_t {
        Normal,
        Multiply,
        Screen,
        Overlay,
        Darken,
        Lighten,
        ColorDodge,
        ColorBurn,
        HardLight,
        SoftLight,
        Difference,
        Exclusion,
        Hue,
        Saturation,
        Color,
        Luminosity,
    };
    using enum Value;
    static constexpr const char* kind = "BlendMode";
    static constexpr std::array<std::string_view, 16> keywords{
        "normal",      "multiply",   "screen",     "overlay",    "darken",     "lighten",
        "color-dodge", "color-burn", "hard-light", "soft-light", "difference", "exclusion",
        "hue",         "saturation", "color",      "luminosity"};
};

// mix-blend-mode (compositing-1 §5).
struct BlendMode : Keyword<BlendModeSet> {
    using Keyword::Keyword;
    constexpr BlendMode(Keyword k) : Keyword(k) {}  // NOLINT: implicit widening from the keyword

    // Trimmed and ASCII case-insensitive; anything unknown, or empty, is normal.
    static BlendMode parse(std::string_view text);
};

struct Outline {
    std::optional<Color> color;  // none when outline-color is missing or does not parse
    float width = 3;             // CSS px
    float offset = 0;            // CSS px, may be negative
    BorderStyle style;           // never none or hidden

    bool operator==(const Outline&) const = default;
};

// The effect record of one node; built once per computed style and shared, never changed.
struct Effects {
    std::vector<Filter> filters;
    std::vector<Filter> backdrop_filters;
    std::optional<ClipPath> clip_path;
    BlendMode blend_mode;
    bool has_transform = false;
    std::optional<Outline> outline;

    // How far painting reaches past the border box: blurs and drop shadows of `filters` (three
    // standard deviations) and the outline. Backdrop filters paint inside the box.
    float outset() const;

    bool operator==(const Effects&) const = default;
};

// The record of a node's extra declarations; empty (null) for the common node without any effect.
Shared<Effects> effects_of(DeclarationSpan declarations, const LengthContext& context);

// One length in CSS px: "0", or a length resolved against the context and the percentage basis.
// None for keywords and text that is not a length.
std::optional<float> len(std::string_view text, const LengthContext& context, float basis);

// A filter or backdrop-filter value, functions in text order.
std::vector<Filter> parse_filters(std::string_view text, const LengthContext& context);

std::optional<ClipPath> parse_clip_path(std::string_view text);

// The matrix of a transform list (css-transforms-1 §7), composed in CSS order; 3-D functions reduce to
// their 2-D part. `width` and `height` are the percentage bases of x and y translations. None for
// "none" and for any invalid list.
std::optional<Affine> parse_transform(std::string_view text, const LengthContext& context, float width,
                                      float height);

// A transform-origin (or clip-shape centre) as an absolute point in the space `box` is given in.
Point parse_origin(std::string_view text, const LengthContext& context, Rect box);

// translate, rotate, scale and transform of a placed box, composed in that order (css-transforms-2
// §6) and moved to the box's transform origin. None when nothing transforms the box, when the result
// is the identity, and when an individual transform property is present but unusable.
std::optional<Affine> box_transform(DeclarationSpan declarations, const LengthContext& context, Rect box);

}  // namespace design_core
