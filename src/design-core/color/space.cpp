/*
 * Converts colours between the CSS colour spaces by way of CIE XYZ relative to D65. One function
 * brings a space to XYZ and its mirror takes XYZ to a space, so a new space needs a branch in both
 * rather than a converter per pair; HSL and HWB are reached through gamma-encoded sRGB. The plain
 * conversion works on numbers alone. The conversion of a whole colour wraps it: missing components
 * become 0 for the arithmetic, then powerless hues and missing components are marked NaN in the
 * result.
 */
#include "design-core/color/space.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

#include "design-core/css/value.h"

namespace design_core {

namespace {

using Matrix = std::array<std::array<double, 3>, 3>;

Channels multiply(const Matrix& m, const Channels& v) {
    Channels out{};
    for (std::size_t row = 0; row < 3; ++row) {
        out[row] = m[row][0] * v[0] + m[row][1] * v[1] + m[row][2] * v[2];
    }
    return out;
}

// The matrices of the css-color-4 sample conversion code (§18).
constexpr Matrix kLinSrgbToXyz{{
    {506752.0 / 1228815.0, 87881.0 / 245763.0, 12673.0 / 70218.0},
    {87098.0 / 409605.0, 175762.0 / 245763.0, 12673.0 / 175545.0},
    {7918.0 / 409605.0, 87881.0 / 737289.0, 1001167.0 / 1053270.0},
}};
// Inverse of the matrix above, as in the other pairs here; a change to one needs the matching
// change to its partner, or colours drift on a round trip.
constexpr Matrix kXyzToLinSrgb{{
    {12831.0 / 3959.0, -329.0 / 214.0, -1974.0 / 3959.0},
    {-851781.0 / 878810.0, 1648619.0 / 878810.0, 36519.0 / 878810.0},
    {705.0 / 12673.0, -2585.0 / 12673.0, 705.0 / 667.0},
}};
constexpr Matrix kLinP3ToXyz{{
    {608311.0 / 1250200.0, 189793.0 / 714400.0, 198249.0 / 1000160.0},
    {35783.0 / 156275.0, 247089.0 / 357200.0, 198249.0 / 2500400.0},
    {0.0, 32229.0 / 714400.0, 5220557.0 / 5000800.0},
}};
constexpr Matrix kXyzToLinP3{{
    {446124.0 / 178915.0, -333277.0 / 357830.0, -72051.0 / 178915.0},
    {-14852.0 / 17905.0, 63121.0 / 35810.0, 423.0 / 17905.0},
    {11844.0 / 330415.0, -50337.0 / 660830.0, 316169.0 / 330415.0},
}};
constexpr Matrix kLinA98ToXyz{{
    {573536.0 / 994567.0, 263643.0 / 1420810.0, 187206.0 / 994567.0},
    {591459.0 / 1989134.0, 6239551.0 / 9945670.0, 374412.0 / 4972835.0},
    {53769.0 / 1989134.0, 351524.0 / 4972835.0, 4929758.0 / 4972835.0},
}};
constexpr Matrix kXyzToLinA98{{
    {1829569.0 / 896150.0, -506331.0 / 896150.0, -308931.0 / 896150.0},
    {-851781.0 / 878810.0, 1648619.0 / 878810.0, 36519.0 / 878810.0},
    {16779.0 / 1248040.0, -147721.0 / 1248040.0, 1266979.0 / 1248040.0},
}};
// ProPhoto RGB is defined against D50.
constexpr Matrix kLinProphotoToXyzD50{{
    {0.79776664490064230, 0.13518129740053308, 0.03134773412839220},
    {0.28807482881940130, 0.71183523424187300, 0.00008993693872564},
    {0.00000000000000000, 0.00000000000000000, 0.82510460251046020},
}};
constexpr Matrix kXyzD50ToLinProphoto{{
    {1.34578688164715830, -0.25557208737979464, -0.05110186497554526},
    {-0.54463070512490190, 1.50824774284514680, 0.02052744743642139},
    {0.00000000000000000, 0.00000000000000000, 1.21196754563894520},
}};
constexpr Matrix kLinRec2020ToXyz{{
    {63426534.0 / 99577255.0, 20160776.0 / 139408157.0, 47086771.0 / 278816314.0},
    {26158966.0 / 99577255.0, 472592308.0 / 697040785.0, 8267143.0 / 139408157.0},
    {0.0, 19567812.0 / 697040785.0, 295819943.0 / 278816314.0},
}};
constexpr Matrix kXyzToLinRec2020{{
    {30757411.0 / 17917100.0, -6372589.0 / 17917100.0, -4539589.0 / 17917100.0},
    {-19765991.0 / 29648200.0, 47925759.0 / 29648200.0, 467509.0 / 29648200.0},
    {792561.0 / 44930125.0, -1921689.0 / 44930125.0, 42328811.0 / 44930125.0},
}};
// Bradford chromatic adaptation between the D65 and D50 whites.
constexpr Matrix kD65ToD50{{
    {1.0479297925449969, 0.022946870601609652, -0.05019226628920524},
    {0.02962780877005599, 0.9904344267538799, -0.017073799063418826},
    {-0.009243040646204504, 0.015055191490298152, 0.7518742814281371},
}};
constexpr Matrix kD50ToD65{{
    {0.955473421488075, -0.02309845494876471, 0.06325924320057072},
    {-0.0283697093338637, 1.0099953980813041, 0.021041441191917323},
    {0.012314014864481998, -0.020507649298898964, 1.330365926242124},
}};
// OKLab (css-color-4 §9.2), with XYZ relative to D65.
constexpr Matrix kXyzToLms{{
    {0.8190224379967030, 0.3619062600528904, -0.1288737815209879},
    {0.0329836539323885, 0.9292868615863434, 0.0361446663506424},
    {0.0481771893596242, 0.2642395317527308, 0.6335478284694309},
}};
// Applied to the cube roots of LMS. The first row sums to 1 and the others to 0 (up to rounding),
// so three equal values v give L = v and a = b = 0, a neutral grey.
constexpr Matrix kLmsToOklab{{
    {0.2104542683093140, 0.7936177747023054, -0.0040720430116193},
    {1.9779985324311684, -2.4285922420485799, 0.4505937096174110},
    {0.0259040424655478, 0.7827717124575296, -0.8086757549230774},
}};
constexpr Matrix kOklabToLms{{
    {1.0000000000000000, 0.3963377773761749, 0.2158037573099136},
    {1.0000000000000000, -0.1055613458156586, -0.0638541728258133},
    {1.0000000000000000, -0.0894841775298119, -1.2914855480194092},
}};
constexpr Matrix kLmsToXyz{{
    {1.2268798758459243, -0.5578149944602171, 0.2813910456659647},
    {-0.0405757452148008, 1.1122868032803170, -0.0717110580655164},
    {-0.0763729366746601, -0.4214933324022432, 1.5869240198367816},
}};

constexpr Channels kD50White{0.3457 / 0.3585, 1.0, (1.0 - 0.3457 - 0.3585) / 0.3585};
// This is (6/29)^3, about 0.008856, and kappa is (29/3)^3, about 903.3. Their product is 8, the L
// at which Lab changes between its straight and cubic parts.
constexpr double kLabEpsilon = 216.0 / 24389.0;
constexpr double kLabKappa = 24389.0 / 27.0;
constexpr double kRadToDeg = 57.29577951308232;
constexpr double kRec2020Alpha = 1.09929682680944;
constexpr double kRec2020Beta = 0.018053968510807;

// Transfer functions work on the magnitude and keep the sign, so extended-range values survive.
template <typename F>
double signed_curve(double v, F curve) {
    // std::pow of a negative base with a fractional exponent is NaN, which a Spec would read as a
    // missing component. Instead, sRGB -0.5 decodes to minus the decoded value of 0.5, about
    // -0.214.
    double magnitude = curve(std::fabs(v));
    return v < 0.0 ? -magnitude : magnitude;
}

double srgb_decode(double v) {
    if (std::fabs(v) <= 0.04045) return v / 12.92;
    return signed_curve(v, [](double a) { return std::pow((a + 0.055) / 1.055, 2.4); });
}

double srgb_encode(double v) {
    // The limit matches the one in srgb_decode: 0.04045 / 12.92 is about 0.0031308. If only one of
    // them moved, the two functions would stop being inverses near the joint.
    if (std::fabs(v) <= 0.0031308) return 12.92 * v;
    return signed_curve(v, [](double a) { return 1.055 * std::pow(a, 1.0 / 2.4) - 0.055; });
}

// Turns one encoded channel into linear light. The straight parts need no sign handling because
// they are plain multiples of v; SrgbLinear falls to the default and passes unchanged.
double decode(Space space, double v) {
    switch (space) {
        case Space::Srgb:
        case Space::DisplayP3:
            return srgb_decode(v);
        case Space::A98Rgb:
            return signed_curve(v, [](double a) { return std::pow(a, 563.0 / 256.0); });
        case Space::ProphotoRgb:
            if (std::fabs(v) <= 16.0 / 512.0) return v / 16.0;
            return signed_curve(v, [](double a) { return std::pow(a, 1.8); });
        case Space::Rec2020:
            if (std::fabs(v) < 4.5 * kRec2020Beta) return v / 4.5;
            return signed_curve(
                v, [](double a) { return std::pow((a + kRec2020Alpha - 1.0) / kRec2020Alpha, 1.0 / 0.45); });
        default:
            return v;
    }
}

double encode(Space space, double v) {
    switch (space) {
        case Space::Srgb:
        case Space::DisplayP3:
            return srgb_encode(v);
        case Space::A98Rgb:
            return signed_curve(v, [](double a) { return std::pow(a, 256.0 / 563.0); });
        case Space::ProphotoRgb:
            if (std::fabs(v) < 1.0 / 512.0) return 16.0 * v;
            return signed_curve(v, [](double a) { return std::pow(a, 1.0 / 1.8); });
        case Space::Rec2020:
            if (std::fabs(v) <= kRec2020Beta) return 4.5 * v;
            return signed_curve(
                v, [](double a) { return kRec2020Alpha * std::pow(a, 0.45) - (kRec2020Alpha - 1.0); });
        default:
            return v;
    }
}

// css-color-4 §7.1: hslToRgb.
Channels hsl_to_srgb(const Channels& hsl) {
    double h = space::wrap_hue(hsl[0]);
    double s = hsl[1];
    double l = hsl[2];
    // Half the spread between the largest and smallest channel: s = 1 and l = 0.5 give 0.5, so the
    // channels run from 0 to 1.
    double a = s * std::min(l, 1.0 - l);
    auto channel = [&](double n) {
        // The offsets 0, 8 and 4 slide one curve round the hue circle in units of 30 degrees. For
        // hue 120 at s = 1 and l = 0.5, k is 4, 0 and 8 for red, green and blue, which gives 0, 1
        // and 0.
        double k = std::fmod(n + h / 30.0, 12.0);
        return l - a * std::max(-1.0, std::min({k - 3.0, 9.0 - k, 1.0}));
    };
    return {channel(0.0), channel(8.0), channel(4.0)};
}

// css-color-4 §8.1: hwbToRgb.
Channels hwb_to_srgb(const Channels& hwb) {
    double w = hwb[1];
    double b = hwb[2];
    // Whiteness and blackness that fill the colour leave no room for hue, so only their ratio
    // counts: 0.6 and 0.6 give grey 0.5. Past this test the factor 1 - w - b below is positive.
    if (w + b >= 1.0) {
        double grey = w / (w + b);
        return {grey, grey, grey};
    }
    // Starts from the pure hue and squeezes it into the range w to 1 - b: with w = 0.2 and b =
    // 0.3, a channel of 1 becomes 0.7 and one of 0 becomes 0.2.
    Channels rgb = hsl_to_srgb({hwb[0], 1.0, 0.5});
    for (double& c : rgb) c = c * (1.0 - w - b) + w;
    return rgb;
}

// css-color-4 §7.2: rgbToHsl. The hue is missing for achromatic colours. Used for both Hsl and Hwb.
struct HueParts {
    double hue;
    double min;
    double max;
};

HueParts srgb_hue(const Channels& rgb, double* saturation, double* lightness) {
    double r = rgb[0], g = rgb[1], b = rgb[2];
    double max = std::max({r, g, b});
    double min = std::min({r, g, b});
    double l = (max + min) / 2.0;
    double d = max - min;
    double hue = std::nan("");
    double s = 0.0;
    // A smaller spread is treated as no spread: a hue computed from rounding noise would be
    // arbitrary, so the hue stays NaN and the saturation 0.
    if (std::fabs(d) >= 1e-9) {
        s = (l <= 0.0 || l >= 1.0) ? 0.0 : (max - l) / std::min(l, 1.0 - l);
        if (max == r) {
            // The 6 keeps hues just below red positive: r = 1, g = 0, b = 0.5 gives -0.5 + 6 =
            // 5.5, which is 330 degrees.
            hue = (g - b) / d + (g < b ? 6.0 : 0.0);
        } else if (max == g) {
            hue = (b - r) / d + 2.0;
        } else {
            hue = (r - g) / d + 4.0;
        }
        hue *= 60.0;
        // NOTE: out-of-gamut input can give a negative saturation; the same colour has the opposite hue.
        if (s < 0.0) {
            hue += 180.0;
            s = std::fabs(s);
        }
        hue = space::wrap_hue(hue);
    }
    if (saturation) *saturation = s;
    if (lightness) *lightness = l;
    return {hue, min, max};
}

Channels to_xyz_d65(Space from, const Channels& c) {
    switch (from) {
        case Space::Srgb:
        case Space::SrgbLinear:
        case Space::DisplayP3:
        case Space::A98Rgb:
        case Space::ProphotoRgb:
        case Space::Rec2020: {
            Channels linear{decode(from, c[0]), decode(from, c[1]), decode(from, c[2])};
            switch (from) {
                case Space::DisplayP3:
                    return multiply(kLinP3ToXyz, linear);
                case Space::A98Rgb:
                    return multiply(kLinA98ToXyz, linear);
                case Space::ProphotoRgb:
                    // The ProPhoto matrix yields D50 XYZ, so the white has to be adapted before
                    // the value can be returned as D65.
                    return multiply(kD50ToD65, multiply(kLinProphotoToXyzD50, linear));
                case Space::Rec2020:
                    return multiply(kLinRec2020ToXyz, linear);
                default:
                    return multiply(kLinSrgbToXyz, linear);
            }
        }
        case Space::XyzD65:
            return c;
        case Space::XyzD50:
            return multiply(kD50ToD65, c);
        case Space::Lab:
        case Space::Lch: {
            Channels lab = c;
            if (from == Space::Lch) {
                double h = c[2] * std::numbers::pi / 180.0;
                lab = {c[0], c[1] * std::cos(h), c[1] * std::sin(h)};
            }
            // css-color-4 §9.3: Lab to D50 XYZ.
            double f1 = (lab[0] + 16.0) / 116.0;
            double f0 = lab[1] / 500.0 + f1;
            double f2 = f1 - lab[2] / 200.0;
            double x = f0 * f0 * f0 > kLabEpsilon ? f0 * f0 * f0 : (116.0 * f0 - 16.0) / kLabKappa;
            // Tests L itself against 8: L = 50 gives f1 = 66 / 116 and y about 0.184, while L = 4
            // takes the straight part, 4 / 903.3, about 0.0044.
            double y = lab[0] > kLabKappa * kLabEpsilon ? f1 * f1 * f1 : lab[0] / kLabKappa;
            double z = f2 * f2 * f2 > kLabEpsilon ? f2 * f2 * f2 : (116.0 * f2 - 16.0) / kLabKappa;
            return multiply(kD50ToD65, {x * kD50White[0], y * kD50White[1], z * kD50White[2]});
        }
        case Space::Oklab:
        case Space::Oklch: {
            Channels lab = c;
            if (from == Space::Oklch) {
                double h = c[2] * std::numbers::pi / 180.0;
                lab = {c[0], c[1] * std::cos(h), c[1] * std::sin(h)};
            }
            Channels lms = multiply(kOklabToLms, lab);
            // Undoes the cube root in from_xyz. Cubing keeps the sign, so negative values from
            // out-of-gamut colours pass through.
            for (double& v : lms) v = v * v * v;
            return multiply(kLmsToXyz, lms);
        }
        case Space::Hsl:
            return to_xyz_d65(Space::Srgb, hsl_to_srgb(c));
        case Space::Hwb:
            return to_xyz_d65(Space::Srgb, hwb_to_srgb(c));
    }
    return c;
}

Channels to_polar(const Channels& lab) {
    // atan2 gives -180 to 180 degrees: a = 0, b = -0.1 is -90 and wraps to 270, with chroma 0.1.
    // For a = b = 0 the hue is 0 here; Spec::convert is what marks it missing.
    double hue = space::wrap_hue(std::atan2(lab[2], lab[1]) * kRadToDeg);
    return {lab[0], std::hypot(lab[1], lab[2]), hue};
}

// Which analogous set a channel belongs to (css-color-4 §12.2), for carrying missing components forward.
enum class Analogous { Red, Green, Blue, Lightness, Colorfulness, Hue, OpponentA, OpponentB, None };

// index must be 0, 1 or 2. The default also serves the XYZ spaces, so a missing red carries over
// to a missing x. Whiteness and blackness have no counterpart in another space.
Analogous analogous(Space space, std::size_t index) {
    switch (space) {
        case Space::Lab:
        case Space::Oklab:
            return std::array{Analogous::Lightness, Analogous::OpponentA, Analogous::OpponentB}[index];
        case Space::Lch:
        case Space::Oklch:
            return std::array{Analogous::Lightness, Analogous::Colorfulness, Analogous::Hue}[index];
        case Space::Hsl:
            return std::array{Analogous::Hue, Analogous::Colorfulness, Analogous::Lightness}[index];
        case Space::Hwb:
            return std::array{Analogous::Hue, Analogous::None, Analogous::None}[index];
        default:
            return std::array{Analogous::Red, Analogous::Green, Analogous::Blue}[index];
    }
}

}  // namespace

// Returns nothing for an unknown or differently cased name. "xyz" and "xyz-d65" give the same id,
// so name() does not always return the text that was read.
std::optional<Space> Space::from_name(std::string_view name) {
    static constexpr std::pair<std::string_view, Id> kNames[] = {
        {"srgb", Srgb},
        {"srgb-linear", SrgbLinear},
        {"display-p3", DisplayP3},
        {"a98-rgb", A98Rgb},
        {"prophoto-rgb", ProphotoRgb},
        {"rec2020", Rec2020},
        {"xyz-d50", XyzD50},
        {"xyz-d65", XyzD65},
        {"xyz", XyzD65},
        {"lab", Lab},
        {"lch", Lch},
        {"oklab", Oklab},
        {"oklch", Oklch},
        {"hsl", Hsl},
        {"hwb", Hwb},
    };
    for (const auto& [text, id] : kNames) {
        if (text == name) return Space(id);
    }
    return std::nullopt;
}

std::string_view Space::name() const {
    // Indexed by the id, so the order must follow the Id enum; a space added there needs its name
    // at the same position.
    static constexpr std::string_view kNames[] = {
        "srgb",    "srgb-linear", "display-p3", "a98-rgb", "prophoto-rgb", "rec2020", "xyz-d50",
        "xyz-d65", "lab",         "lch",        "oklab",   "oklch",        "hsl",     "hwb"};
    return kNames[id_];
}

int Space::hue_index() const {
    switch (id_) {
        case Lch:
        case Oklch:
            return 2;
        case Hsl:
        case Hwb:
            return 0;
        default:
            return -1;
    }
}

namespace space {

double wrap_hue(double h) {
    // fmod keeps the sign of h: -30 stays -30 and becomes 330, while 750 becomes 30. NaN passes
    // through, so a missing hue stays missing.
    double r = std::fmod(h, 360.0);
    return r < 0.0 ? r + 360.0 : r;
}

Channels convert(Space from, Space to, const Channels& channels) {
    // css-color-4 §7, §8: HSL and HWB are transforms of sRGB and convert to it directly.
    if ((from == Space::Hsl || from == Space::Hwb) && to == Space::Srgb) {
        return from == Space::Hsl ? hsl_to_srgb(channels) : hwb_to_srgb(channels);
    }
    return from_xyz(to, to_xyz_d65(from, channels));
}

// The inverse path of to_xyz_d65. For Hsl and Hwb the hue of a grey comes back NaN, even from
// input without missing components.
Channels from_xyz(Space target, const Channels& xyz) {
    switch (target) {
        case Space::XyzD65:
            return xyz;
        case Space::XyzD50:
            return multiply(kD65ToD50, xyz);
        case Space::Srgb:
        case Space::SrgbLinear:
        case Space::DisplayP3:
        case Space::A98Rgb:
        case Space::ProphotoRgb:
        case Space::Rec2020: {
            Channels linear;
            switch (target) {
                case Space::DisplayP3:
                    linear = multiply(kXyzToLinP3, xyz);
                    break;
                case Space::A98Rgb:
                    linear = multiply(kXyzToLinA98, xyz);
                    break;
                case Space::ProphotoRgb:
                    linear = multiply(kXyzD50ToLinProphoto, multiply(kD65ToD50, xyz));
                    break;
                case Space::Rec2020:
                    linear = multiply(kXyzToLinRec2020, xyz);
                    break;
                default:
                    linear = multiply(kXyzToLinSrgb, xyz);
                    break;
            }
            if (target == Space::SrgbLinear) return linear;
            return {encode(target, linear[0]), encode(target, linear[1]), encode(target, linear[2])};
        }
        case Space::Lab:
        case Space::Lch: {
            // css-color-4 §9.3: D50 XYZ to Lab.
            Channels d50 = multiply(kD65ToD50, xyz);
            Channels f{};
            for (std::size_t i = 0; i < 3; ++i) {
                double v = d50[i] / kD50White[i];
                // Both branches meet at the threshold: the cube root of epsilon is 6/29, and (8 +
                // 16) / 116 is the same, about 0.2069.
                f[i] = v > kLabEpsilon ? std::cbrt(v) : (kLabKappa * v + 16.0) / 116.0;
            }
            Channels lab{116.0 * f[1] - 16.0, 500.0 * (f[0] - f[1]), 200.0 * (f[1] - f[2])};
            return target == Space::Lab ? lab : to_polar(lab);
        }
        case Space::Oklab:
        case Space::Oklch: {
            Channels lms = multiply(kXyzToLms, xyz);
            // std::cbrt accepts negative values, so a colour with a negative LMS component does
            // not turn into NaN.
            for (double& v : lms) v = std::cbrt(v);
            Channels lab = multiply(kLmsToOklab, lms);
            return target == Space::Oklab ? lab : to_polar(lab);
        }
        case Space::Hsl: {
            double s = 0.0, l = 0.0;
            HueParts parts = srgb_hue(from_xyz(Space::Srgb, xyz), &s, &l);
            return {parts.hue, s, l};
        }
        case Space::Hwb: {
            HueParts parts = srgb_hue(from_xyz(Space::Srgb, xyz), nullptr, nullptr);
            // Whiteness is the smallest channel and blackness the distance of the largest from 1:
            // (0.7, 0.2, 0.2) gives 0.2 and 0.3.
            return {parts.hue, parts.min, 1.0 - parts.max};
        }
    }
    return xyz;
}

}  // namespace space

Spec Spec::convert(Space target) const {
    // The same space returns the colour as it is, with its NaN components and without the
    // powerless-hue test.
    if (target == space) return *this;
    // The zeros go into a copy; the member keeps its NaN marks for the carrying loop below.
    Channels source = channels;
    for (double& c : source) {
        if (std::isnan(c)) c = 0.0;
    }
    Spec out{space::convert(space, target, source), alpha, target};
    Channels& c = out.channels;

    // css-color-4 §12.4: the hue of a colour without chroma is powerless. Judged on the converted
    // values, before missing components are carried over them.
    bool powerless = false;
    // The limits sit above 0 because rounding can leave greys a trace of chroma. The Lch limit is
    // larger than the Oklch one since Lab lightness runs to 100 and Oklab lightness to 1.
    switch (target) {
        case Space::Lch:
            powerless = c[1] < 0.0015;
            break;
        case Space::Oklch:
            powerless = c[1] < 0.000004;
            break;
        case Space::Hsl:
            powerless = std::fabs(c[1]) < 1e-6;
            break;
        case Space::Hwb:
            powerless = c[1] + c[2] >= 0.999999;
            break;
        default:
            break;
    }
    if (powerless) c[static_cast<std::size_t>(target.hue_index())] = std::nan("");

    // css-color-4 §12.2: a missing component stays missing in the analogous component of the target.
    for (std::size_t i = 0; i < 3; ++i) {
        if (!std::isnan(channels[i])) continue;
        // A missing Oklch hue (index 2) becomes NaN at index 0 of Hsl. A missing Lab a has no
        // analogous channel in sRGB, so there the result computed with 0 in its place stands.
        Analogous set = analogous(space, i);
        if (set == Analogous::None) continue;
        for (std::size_t j = 0; j < 3; ++j) {
            if (analogous(target, j) == set) c[j] = std::nan("");
        }
    }
    return out;
}

}  // namespace design_core
