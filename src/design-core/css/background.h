#pragma once
// background-image: layers of image references and linear, radial and conic gradients, optionally
// repeating. The model keeps what the design tool draws of a gradient (direction, shape, size, centre,
// colour stops with positions, interpolation text, repetition); other extras are dropped or refused while
// parsing.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "design-core/color/color.h"
#include "design-core/css/length.h"
#include "design-core/css/value.h"

namespace design_core {

// A linear gradient's direction as an angle as written in CSS: degrees, 180 points down.
struct GradientAngle {
    float deg = 180;
    bool operator==(const GradientAngle&) const = default;
};

// A linear gradient's direction as the sides of "to …".
struct GradientSides {
    std::optional<bool> right;   // true "right", false "left", absent: no horizontal side
    std::optional<bool> bottom;  // true "bottom", false "top", absent: no vertical side
    bool operator==(const GradientSides&) const = default;
};

struct GradientDirection {
    using Angle = GradientAngle;
    using To = GradientSides;
    std::variant<Angle, To> value;

    bool operator==(const GradientDirection&) const = default;
};

// A gradient's centre as fractions of the box: (0.5, 0.5) is the middle, 0 the left or top edge. An axis
// given as a length ("at 10px 20%") holds it instead, from the left or top edge.
struct PositionFraction {
    float x = 0.5f;
    float y = 0.5f;
    std::optional<Dim> x_length;
    std::optional<Dim> y_length;

    bool operator==(const PositionFraction&) const = default;
};

struct ColorStop {
    Color color;
    std::optional<Dim> pos;

    bool operator==(const ColorStop&) const = default;
};

struct LinearGradient {
    GradientDirection direction;
    std::vector<ColorStop> stops;
    bool repeating = false;
    std::optional<std::string> interp;  // the text after "in ", lower-cased: 'oklch longer hue'

    bool operator==(const LinearGradient&) const = default;
};

// Where a radial gradient's ending shape reaches (CSS Images 3 §3.2.1): to a side or a corner of the box.
enum class RadialExtent : std::uint8_t { ClosestSide, FarthestSide, ClosestCorner, FarthestCorner };

// An explicit ending shape: a circle's radius (a length), or an ellipse's two radii (lengths or
// percentages of the box's width and height).
struct RadialRadii {
    Dim x;
    std::optional<Dim> y;  // absent for a circle

    bool operator==(const RadialRadii&) const = default;
};

struct RadialGradient {
    bool circle = false;
    RadialExtent extent = RadialExtent::FarthestCorner;
    std::optional<RadialRadii> radii;  // explicit radii, which replace the extent
    std::vector<ColorStop> stops;
    PositionFraction position;
    bool repeating = false;
    std::optional<std::string> interp;

    bool operator==(const RadialGradient&) const = default;
};

struct ConicGradient {
    float from = 0;                // degrees
    std::vector<ColorStop> stops;  // angle positions are held as percentages of the turn
    PositionFraction position;
    bool repeating = false;
    std::optional<std::string> interp;

    bool operator==(const ConicGradient&) const = default;
};

struct ImageUrl {
    std::string url;  // the reference, without quotes or escapes

    bool operator==(const ImageUrl&) const = default;
};

// A layer written "none" inside a list: it takes its place in the list (the per-layer sizes, positions and
// clips count it) and paints nothing.
struct NoImage {
    bool operator==(const NoImage&) const = default;
};

// One background layer.
struct BgImage {
    using Linear = LinearGradient;
    using Radial = RadialGradient;
    using Conic = ConicGradient;
    using Url = ImageUrl;
    using None = NoImage;

    std::variant<Linear, Radial, Conic, Url, None> layer;

    std::string to_css() const;

    bool operator==(const BgImage&) const = default;
};

// The layers in the order written; empty is "none" (a lone "none"; inside a list each "none" is a layer).
struct BgImages {
    std::vector<BgImage> layers;

    static CssResult<BgImages> parse_css(std::string_view text);
    std::string to_css() const;

    bool operator==(const BgImages&) const = default;
};

// One layer ("none" included); nothing when it is not one we read.
std::optional<BgImage> parse_bg_image(std::string_view text);

// Colour stops, one per written position; nothing for a bad stop or fewer than two stops.
std::optional<std::vector<ColorStop>> parse_stops(const std::vector<std::string_view>& parts);
std::string stops_to_css(const std::vector<ColorStop>& stops);

// The text before a gradient's stops: its head words and interpolation, followed by ", " when either
// is present, else empty.
std::string with_interp(std::string_view head, const std::optional<std::string>& interp);

// A "x y" position of keywords, percentages and lengths; unrecognised or missing words are 0.5.
PositionFraction parse_position_fraction(std::string_view text);

static_assert(CssValue<BgImages>);

}  // namespace design_core
