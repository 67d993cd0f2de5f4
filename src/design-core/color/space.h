#pragma once
// The CSS colour spaces, a colour kept in its own space with missing components, conversion between
// every pair of spaces, and premultiplied mixing with the hue interpolation methods (css-color-4 §9-§12,
// css-color-5 §2). All arithmetic is in 64-bit floats.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace design_core {

// A CSS colour space. The numbering of the values is stable: other code may store it.
class Space {
  public:
    enum Id : std::uint8_t {
        Srgb,
        SrgbLinear,
        DisplayP3,
        A98Rgb,
        ProphotoRgb,
        Rec2020,
        XyzD50,
        XyzD65,
        Lab,
        Lch,
        Oklab,
        Oklch,
        Hsl,
        Hwb,
    };

    constexpr Space() = default;
    constexpr Space(Id id) : id_(id) {}
    constexpr operator Id() const { return id_; }

    // The CSS name in lower case ("srgb", "display-p3", "xyz-d65", "xyz", "oklch", ...), matched exactly.
    static std::optional<Space> from_name(std::string_view name);
    // The canonical CSS name ("xyz-d65" for XyzD65).
    std::string_view name() const;

    // Srgb up to Rec2020: three gamma-encoded (or linear) RGB channels.
    bool is_rgb_like() const { return id_ <= Rec2020; }
    // Lch, Oklch, Hsl and Hwb: spaces with a hue channel.
    bool is_polar() const { return id_ == Lch || id_ == Oklch || id_ == Hsl || id_ == Hwb; }
    // Index of the hue channel of a polar space, or -1.
    int hue_index() const;

  private:
    Id id_ = Srgb;
};

// The three channels of a colour in its space's order and units. Hue in degrees; S, L, W and B of Hsl and
// Hwb as fractions 0..1; Lab L 0..100; Oklab L 0..1.
using Channels = std::array<double, 3>;

// A colour in one space. A channel or alpha that is NaN is missing (the CSS keyword `none`).
struct Spec {
    Channels channels{};
    double alpha = 1.0;
    Space space;

    // The colour in `target`, with the rules for missing components carried forward and for powerless
    // hues (css-color-4 §12.2, §12.4).
    Spec convert(Space target) const;
};

enum class HueMethod : std::uint8_t { Shorter, Longer, Increasing, Decreasing };

namespace space {

// Plain conversion of three channels, with no missing components (the caller puts 0 for them) and no
// gamut mapping or clamping.
Channels convert(Space from, Space to, const Channels& channels);

// Channels in `target` of a colour given as CIE XYZ relative to D65.
Channels from_xyz(Space target, const Channels& xyz_d65);

// A hue angle in degrees brought into [0, 360).
double wrap_hue(double h);

}  // namespace space

}  // namespace design_core
