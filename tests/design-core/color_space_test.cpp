// Colour spaces: names, conversions and their round trips, missing and powerless components, mixing
// with the hue methods, and gradient interpolation.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "design-core/color/color.h"
#include "design-core/color/mix.h"
#include "design-core/color/space.h"

namespace design_core {
namespace {

// The loops over spaces in the tests below draw on this list, so a space missing from it would go
// without the name, round-trip and range checks. The entries stand in the order of their numbers,
// from Srgb at 0 to Hwb at 13.
const Space kAllSpaces[] = {Space::Srgb,        Space::SrgbLinear, Space::DisplayP3, Space::A98Rgb,
                            Space::ProphotoRgb, Space::Rec2020,    Space::XyzD50,    Space::XyzD65,
                            Space::Lab,         Space::Lch,        Space::Oklab,     Space::Oklch,
                            Space::Hsl,         Space::Hwb};

// Used for failure messages only. std::to_string prints six decimals, so a difference smaller than
// that doesn't show in the text even when it fails a check.
std::string show(const Channels& c) {
    return "(" + std::to_string(c[0]) + ", " + std::to_string(c[1]) + ", " + std::to_string(c[2]) + ")";
}

// Hue channels (index `hue`) are compared around the circle: 359.9999 is near 0.
void expect_channels(const Channels& got, const Channels& want, double tolerance, const std::string& context,
                     int hue = -1) {
    // A NaN in want demands a NaN in got. The reverse is caught too: a NaN in got where a number
    // is wanted fails both comparisons below, since no comparison with NaN holds. The default hue
    // of -1 matches no index, so all three channels are then compared as plain numbers.
    for (std::size_t i = 0; i < 3; ++i) {
        if (std::isnan(want[i])) {
            EXPECT_TRUE(std::isnan(got[i])) << context << " channel " << i << " got " << show(got);
        } else if (static_cast<int>(i) == hue) {
            // Hues 350 and 10 differ by 340, and 360 - 340 leaves the true distance of 20. The
            // fmod first drops whole turns, so 370 and 10 count as equal.
            double diff = std::fmod(std::fabs(got[i] - want[i]), 360.0);
            EXPECT_LE(std::min(diff, 360.0 - diff), tolerance) << context << " hue got " << show(got);
        } else {
            EXPECT_NEAR(got[i], want[i], tolerance) << context << " channel " << i << " got " << show(got);
        }
    }
}

// Stands for a missing component, both in the inputs and in the wanted values. NaN is unequal to
// itself, so it has to be tested with std::isnan and not with ==.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Each space must be found again under the name it reports. Plain "xyz" is a second name for
// XyzD65, and so is checked separately from the loop.
TEST(ColorSpace, Names) {
    for (Space s : kAllSpaces) EXPECT_EQ(Space::from_name(s.name()), s) << s.name();
    EXPECT_EQ(Space::from_name("xyz"), Space::XyzD65);
    EXPECT_EQ(Space::from_name("xyz-d65"), Space::XyzD65);
    // The lookup is exact: no case folding, no trimming of spaces and no short forms.
    for (const char* bad : {"XYZ", "sRGB", "lab ", " lab", "", "p3", "rgb", "hsv"}) {
        EXPECT_FALSE(Space::from_name(bad).has_value()) << bad;
    }
    // The numbering is stored by other code.
    EXPECT_EQ(static_cast<int>(Space::Srgb), 0);
    // Together with the check for 0, these pin the first, a middle and the last number, so a space
    // inserted or removed between them shifts at least one.
    EXPECT_EQ(static_cast<int>(Space::Hwb), 13);
    EXPECT_EQ(static_cast<int>(Space::Oklab), 10);
}

// Known values of sRGB primaries and white in the other spaces (css-color-4's worked examples).
TEST(ColorSpace, KnownConversions) {
    struct Case {
        Space to;
        Channels srgb;
        Channels want;
        double tolerance;
    };
    // The XYZ whites follow from the white point's x and y as x/y, 1, (1 - x - y)/y. For hwb, {0,
    // 0.5, 0} has its smallest channel 0 as whiteness and 1 - 0.5 = 0.5 as blackness. The
    // tolerance follows the precision of the wanted value: Lab red is given to two decimals and
    // gets 0.02, while the exact hsl results get 1e-9.
    const Case cases[] = {
        {Space::Hsl, {1, 0, 0}, {0, 1, 0.5}, 1e-9},
        {Space::Hsl, {0, 0, 1}, {240, 1, 0.5}, 1e-9},
        {Space::Hwb, {0, 0.5, 0}, {120, 0, 0.5}, 1e-9},
        {Space::XyzD65, {1, 1, 1}, {0.3127 / 0.3290, 1, (1 - 0.3127 - 0.3290) / 0.3290}, 1e-9},
        {Space::XyzD50, {1, 1, 1}, {0.3457 / 0.3585, 1, (1 - 0.3457 - 0.3585) / 0.3585}, 1e-4},
        {Space::Lab, {1, 1, 1}, {100, 0, 0}, 1e-4},
        {Space::Lab, {1, 0, 0}, {54.29, 80.81, 69.89}, 0.02},
        {Space::Lch, {1, 0, 0}, {54.29, 106.84, 40.85}, 0.02},
        {Space::Oklab, {1, 0, 0}, {0.62796, 0.22486, 0.12585}, 1e-5},
        {Space::Oklch, {0, 0, 1}, {0.45201, 0.31321, 264.052}, 1e-3},
        {Space::DisplayP3, {1, 0, 0}, {0.91749, 0.20029, 0.13856}, 1e-4},
        {Space::SrgbLinear, {0.5, 0.5, 0.5}, {0.21404, 0.21404, 0.21404}, 1e-5},
    };
    for (const Case& c : cases) {
        // hue_index() tells the helper which channel of the target space to compare around the
        // circle.
        expect_channels(space::convert(Space::Srgb, c.to, c.srgb), c.want, c.tolerance,
                        std::string(c.to.name()), c.to.hue_index());
    }
}

// Every space to every other and back, over colours inside the sRGB gamut and some outside it.
TEST(ColorSpace, RoundTripsBetweenAllSpaces) {
    // No sample has three equal channels: a grey has no definite hue, so its hue could not be
    // compared after a round trip. The nearly grey {0.3, 0.3, 0.31} stays just clear of that.
    const Channels samples[] = {{0.2, 0.4, 0.6},  {0.9, 0.1, 0.3}, {0.05, 0.8, 0.2}, {1, 1, 0},
                                {0.3, 0.3, 0.31}, {0.6, 0.2, 0.9}, {0.95, 0.6, 0.1}};
    for (const Channels& srgb : samples) {
        for (Space a : kAllSpaces) {
            // The starting point is the sample expressed in a, so what is compared at the end is
            // a's own channels and not the sRGB ones.
            Channels in_a = a == Space::Srgb ? srgb : space::convert(Space::Srgb, a, srgb);
            for (Space b : kAllSpaces) {
                if (a == b) continue;
                Channels there = space::convert(a, b, in_a);
                Channels back = space::convert(b, a, there);
                std::string context =
                    std::string(a.name()) + " -> " + std::string(b.name()) + " " + show(srgb);
                Channels want = in_a;
                // Lab and Lch lightness runs to 100 where the other spaces use about 1, so their
                // tolerance is scaled alike, from 1e-7 to 1e-5.
                expect_channels(back, want, 1e-7 * (a == Space::Lab || a == Space::Lch ? 100 : 1), context,
                                a.hue_index());
            }
        }
    }
}

TEST(ColorSpace, ExtendedRangeSurvives) {
    // Negative linear light stays negative through the transfer functions.
    Channels srgb = space::convert(Space::SrgbLinear, Space::Srgb, {-0.1, 0, 0});
    EXPECT_LT(srgb[0], 0.0);
    // The XYZ input lies outside these RGB gamuts. The way back agrees to 1e-9 only if no step
    // clamps a channel or raises a negative number to a fractional power, which would give NaN.
    for (Space s : {Space::Srgb, Space::DisplayP3, Space::A98Rgb, Space::ProphotoRgb, Space::Rec2020}) {
        Channels wide = space::convert(Space::XyzD65, s, {-0.2, 1.4, 0.3});
        Channels back = space::convert(s, Space::XyzD65, wide);
        expect_channels(back, {-0.2, 1.4, 0.3}, 1e-9, std::string(s.name()));
    }
}

// When whiteness and blackness add up to 1 or more, the hue drops out and the grey is w / (w + b):
// 0.6 / 1.2 = 0.5. The second case sits exactly on the limit, 0.3 + 0.7 = 1, and gives 0.3.
TEST(ColorSpace, HwbGreyWhenWhitenessAndBlacknessFill) {
    expect_channels(space::convert(Space::Hwb, Space::Srgb, {200, 0.6, 0.6}), {0.5, 0.5, 0.5}, 1e-12, "hwb");
    expect_channels(space::convert(Space::Hwb, Space::Srgb, {0, 0.3, 0.7}), {0.3, 0.3, 0.3}, 1e-12, "hwb");
}

// Spec::convert works on missing components, unlike the plain number conversions above. A missing
// component stays missing if the target space has a counterpart for it; otherwise it counts as 0
// and turns into an ordinary value. A hue also becomes missing when the colour turns out grey.
TEST(ColorSpace, MissingAndPowerlessComponents) {
    struct Case {
        const char* what;
        Spec from;
        Space to;
        Channels want;  // NaN: missing
    };
    // Hsl {missing, 0.5, 0.5} has no counterpart for its hue in Srgb, so hue 0 is used and gives
    // {0.75, 0.25, 0.25}. Hsl {120, missing, 0.5} goes to Lch with a missing chroma, and its hue
    // is missing too, because saturation 0 makes it a grey. A missing hwb whiteness has no
    // counterpart in Hsl: taken as 0, it gives plain red.
    const Case cases[] = {
        {"grey has no hsl hue", {{0.5, 0.5, 0.5}, 1, Space::Srgb}, Space::Hsl, {kNaN, 0, 0.5}},
        {"grey has no lch hue", {{0.5, 0.5, 0.5}, 1, Space::Srgb}, Space::Lch, {53.389, 0, kNaN}},
        {"grey has no oklch hue", {{0.5, 0.5, 0.5}, 1, Space::Srgb}, Space::Oklch, {0.59987, 0, kNaN}},
        {"grey has no hwb hue", {{0.5, 0.5, 0.5}, 1, Space::Srgb}, Space::Hwb, {kNaN, 0.5, 0.5}},
        {"missing L carries to oklch", {{kNaN, 20, 30}, 1, Space::Lab}, Space::Oklch, {kNaN, 0.0905, 73.9}},
        {"missing hue carries to lch", {{kNaN, 0.5, 0.5}, 1, Space::Hsl}, Space::Lch, {54.3, 0, kNaN}},
        {"srgb has no hue to carry", {{kNaN, 0.5, 0.5}, 1, Space::Hsl}, Space::Srgb, {0.75, 0.25, 0.25}},
        {"missing red carries to xyz", {{kNaN, 0.5, 0.5}, 1, Space::Srgb}, Space::XyzD50, {kNaN, 0.0, 0.0}},
        {"missing s carries to lch c", {{120, kNaN, 0.5}, 1, Space::Hsl}, Space::Lch, {53.39, kNaN, kNaN}},
        {"hwb whiteness is in no set", {{0, kNaN, 0}, 1, Space::Hwb}, Space::Hsl, {0, 1, 0.5}},
    };
    for (const Case& c : cases) {
        Spec got = c.from.convert(c.to);
        EXPECT_EQ(got.space, c.to) << c.what;
        for (std::size_t i = 0; i < 3; ++i) {
            // Which components are missing is checked for each target space.
            if (std::isnan(c.want[i])) {
                EXPECT_TRUE(std::isnan(got.channels[i])) << c.what << " channel " << i;
            } else {
                EXPECT_FALSE(std::isnan(got.channels[i])) << c.what << " channel " << i;
            }
        }
        // Values are compared for these three targets only. For the others a number in want says
        // just that the component is present.
        if (c.to == Space::Hsl || c.to == Space::Hwb || c.to == Space::Srgb) {
            expect_channels(got.channels, c.want, 1e-6, c.what, c.to.hue_index());
        }
    }
    // An Srgb round trip gives the missing hue back a value; alpha is carried as it is.
    Spec hsl{{kNaN, 0.5, 0.5}, kNaN, Space::Hsl};
    // Srgb has no place for a missing hue, so the first step turns it into hue 0, and the second
    // reads 0 back from the reddish colour. The missing alpha passes through both steps.
    Spec back = hsl.convert(Space::Srgb).convert(Space::Hsl);
    EXPECT_NEAR(back.channels[0], 0.0, 1e-9);
    EXPECT_TRUE(std::isnan(back.alpha));
    // Converting into the own space changes nothing.
    Spec same = hsl.convert(Space::Hsl);
    EXPECT_TRUE(std::isnan(same.channels[0]));
}

// Shortens the tables below. Alpha is opaque unless given, and kNaN may be passed for a channel or
// for alpha to make it missing.
Spec srgb(double r, double g, double b, double a = 1) {
    return Spec{{r, g, b}, a, Space::Srgb};
}

// Channels are weighted by their alpha, mixed, and divided by the mixed alpha.
TEST(ColorMix, PremultipliedChannels) {
    struct Case {
        const char* what;
        Space in;
        Spec a, b;
        double t;
        Channels want;
        double alpha;
    };
    // For alphas 0.2 and 0.6 at t = 0.5 the mixed alpha is 0.4, red is 0.5 * 0.2 / 0.4 = 0.25 and
    // blue is 0.5 * 0.6 / 0.4 = 0.75. If both alphas are 0 there is nothing to divide by, so the
    // channels stay at 0. At t = 2 the weights are -1 and 2, which gives red -1 and blue 2.
    const Case cases[] = {
        {"red and blue", Space::Srgb, srgb(1, 0, 0), srgb(0, 0, 1), 0.5, {0.5, 0, 0.5}, 1},
        {"towards transparent black keeps the colour",
         Space::Srgb,
         srgb(1, 0, 0),
         srgb(0, 0, 0, 0),
         0.5,
         {1, 0, 0},
         0.5},
        {"alpha weights the channels",
         Space::Srgb,
         srgb(1, 0, 0, 0.2),
         srgb(0, 0, 1, 0.6),
         0.5,
         {0.25, 0, 0.75},
         0.4},
        {"both transparent stay premultiplied",
         Space::Srgb,
         srgb(1, 0, 0, 0),
         srgb(0, 0, 1, 0),
         0.5,
         {0, 0, 0},
         0},
        {"t is not clamped", Space::Srgb, srgb(1, 0, 0), srgb(0, 0, 1), 2, {-1, 0, 2}, 1},
        {"missing takes the other side",
         Space::Srgb,
         srgb(kNaN, 0, 0),
         srgb(0.6, 0, 1),
         0.5,
         {0.6, 0, 0.5},
         1},
        {"missing on both sides stays missing",
         Space::Srgb,
         srgb(kNaN, 0, 0),
         srgb(kNaN, 0, 1),
         0.5,
         {kNaN, 0, 0.5},
         1},
        {"missing alpha takes the other",
         Space::Srgb,
         srgb(1, 0, 0, kNaN),
         srgb(0, 0, 1, 0.5),
         0.5,
         {0.5, 0, 0.5},
         0.5},
        {"grey hue is powerless in hsl",
         Space::Hsl,
         srgb(0.5, 0.5, 0.5),
         srgb(0, 0, 1),
         0.5,
         {240, 0.5, 0.5},
         1},
    };
    for (const Case& c : cases) {
        Spec got = mix(c.in, HueMethod::Shorter, c.a, c.b, c.t);
        EXPECT_EQ(got.space, c.in) << c.what;
        // No hue index is passed, so the hsl case must give 240 itself and not an equal angle such
        // as -120.
        expect_channels(got.channels, c.want, 1e-9, c.what);
        EXPECT_NEAR(got.alpha, c.alpha, 1e-12) << c.what;
    }
    // With alpha missing on both sides there is no weight to apply: the channels are averaged as
    // they are, and the result's alpha stays missing.
    Spec both_missing = mix(Space::Srgb, HueMethod::Shorter, srgb(1, 0, 0, kNaN), srgb(0, 0, 1, kNaN), 0.5);
    EXPECT_TRUE(std::isnan(both_missing.alpha));
    expect_channels(both_missing.channels, {0.5, 0, 0.5}, 1e-12, "no premultiplication without alpha");
}

TEST(ColorMix, HueMethods) {
    struct Case {
        double h1, h2;
        HueMethod method;
        double want;  // at t = 0.5
    };
    // The method decides which hue gains a full turn before the average is taken. From 10 to 350,
    // shorter averages 370 and 350 to 360, which is 0, while longer keeps both and gives 180. From
    // 30 to 90, longer averages 390 and 90 to 240. Hues are first brought into one turn, so 720
    // counts as 0 and pairs with 180 to give 90. At a distance of exactly 180 neither hue moves,
    // and equal hues under longer go once round: (100 + 460) / 2 = 280.
    const Case cases[] = {
        {10, 350, HueMethod::Shorter, 0},      {10, 350, HueMethod::Longer, 180},
        {10, 350, HueMethod::Increasing, 180}, {10, 350, HueMethod::Decreasing, 0},
        {350, 10, HueMethod::Shorter, 0},      {350, 10, HueMethod::Longer, 180},
        {350, 10, HueMethod::Increasing, 0},   {350, 10, HueMethod::Decreasing, 180},
        {30, 90, HueMethod::Shorter, 60},      {30, 90, HueMethod::Longer, 240},
        {30, 90, HueMethod::Increasing, 60},   {30, 90, HueMethod::Decreasing, 240},
        {90, 30, HueMethod::Increasing, 240},  {90, 30, HueMethod::Decreasing, 60},
        {-30, 390, HueMethod::Shorter, 0},     {720, 180, HueMethod::Shorter, 90},
        {0, 180, HueMethod::Shorter, 90},      {180, 0, HueMethod::Shorter, 90},
        {0, 180, HueMethod::Longer, 90},       {100, 100, HueMethod::Longer, 280},
    };
    // The same table runs in each space with a hue, since the hue sits at a different index in Hsl
    // and Hwb than in Lch and Oklch.
    for (Space in : {Space::Hsl, Space::Hwb, Space::Lch, Space::Oklch}) {
        int h = in.hue_index();
        for (const Case& c : cases) {
            Spec a{{0.5, 0.5, 0.5}, 1, in};
            Spec b = a;
            a.channels[h] = c.h1;
            b.channels[h] = c.h2;
            // Whiteness and blackness of 0.5 each would add up to 1, a grey without a meaningful
            // hue. With 0.1 each the colour has one; the hue just set in channel 0 is kept.
            if (in == Space::Hwb) {
                a.channels = {a.channels[0], 0.1, 0.1};
                b.channels = {b.channels[0], 0.1, 0.1};
            }
            // Lch lightness runs to 100, so 0.5 would be almost black; lightness 50 with chroma 40
            // is a clearly coloured middle tone.
            if (in == Space::Lch) a.channels[0] = b.channels[0] = 50, a.channels[1] = b.channels[1] = 40;
            // Oklch chroma has a small scale, about 0.31 for sRGB blue, so 0.1 is already clearly
            // coloured.
            if (in == Space::Oklch) a.channels[1] = b.channels[1] = 0.1;
            Spec got = mix(in, c.method, a, b, 0.5);
            // The distance is taken around the circle, so a result of 360 satisfies a wanted 0.
            double diff = std::fmod(std::fabs(got.channels[h] - c.want), 360.0);
            EXPECT_LT(std::min(diff, 360.0 - diff), 1e-9)
                << in.name() << " " << c.h1 << " -> " << c.h2 << " method " << static_cast<int>(c.method)
                << " got " << got.channels[h];
        }
        // Two equal hues under longer would move half a turn, as 100 and 100 do above. Two missing
        // hues must stay missing instead of being treated as equal numbers.
        Spec grey_a{{0, 0, 0}, 1, in};
        grey_a.channels[h] = kNaN;
        Spec got = mix(in, HueMethod::Longer, grey_a, grey_a, 0.5);
        EXPECT_TRUE(std::isnan(got.channels[h])) << in.name();
    }
}

// Red's hue is about 29 and blue's about 264, more than 180 apart, so their plain average, about
// 147, already lies on the long arc. The short arc needs 360 added to red, which puts its middle
// at about 327.
TEST(ColorMix, LongerHueInOklchTakesTheLongArc) {
    Spec red = srgb(1, 0, 0);
    Spec blue = srgb(0, 0, 1);
    double red_h = red.convert(Space::Oklch).channels[2];
    double blue_h = blue.convert(Space::Oklch).channels[2];
    Spec shorter = mix(Space::Oklch, HueMethod::Shorter, red, blue, 0.5);
    Spec longer = mix(Space::Oklch, HueMethod::Longer, red, blue, 0.5);
    EXPECT_NEAR(longer.channels[2], (red_h + blue_h) / 2, 1e-9);
    EXPECT_NEAR(shorter.channels[2], std::fmod((red_h + 360 + blue_h) / 2, 360.0), 1e-9);
}

TEST(Interpolate, MethodText) {
    const Color red{1, 0, 0, 1};
    const Color blue{0, 0, 1, 1};
    const Color clear{0, 0, 0, 0};
    struct Case {
        Color a, b;
        const char* method;
        float t;
        Color want;
    };
    // The wanted colour is built by hand from mix and a conversion back to sRGB, so this case
    // checks that the text selects the right space and method, and not the colour arithmetic
    // itself.
    Color oklch_longer = Color::from_channels(
        space::convert(Space::Oklch, Space::Srgb,
                       mix(Space::Oklch, HueMethod::Longer, srgb(1, 0, 0), srgb(0, 0, 1), 0.5).channels),
        1);
    // Red with a fully clear colour tells the two kinds of mixing apart: the straight one halves
    // red to 0.5, the premultiplied one keeps it at 1. An empty or unknown space name falls back
    // to the straight mix, whereas an unknown hue method after a known space still mixes in that
    // space, by the shorter arc. At t = 2 the srgb mix is {-1, 0, 2} and is clamped to {0, 0, 1}.
    const Case cases[] = {
        {red, clear, "", 0.5f, {0.5f, 0, 0, 0.5f}},  // straight, not premultiplied
        {red, clear, "foo", 0.5f, {0.5f, 0, 0, 0.5f}},
        {red, clear, "OKLCH", 0.5f, {0.5f, 0, 0, 0.5f}},  // names are lower case
        {red, clear, "srgb", 0.5f, {1, 0, 0, 0.5f}},      // premultiplied
        {red, blue, "srgb", 0.25f, {0.75f, 0, 0.25f, 1}},
        {red, blue, "hsl", 0.5f, {1, 0, 1, 1}},  // shorter: through magenta
        {red, blue, "hsl longer hue", 0.5f, {0, 1, 0, 1}},
        {red, blue, "hsl increasing hue", 0.5f, {0, 1, 0, 1}},
        {red, blue, "hsl decreasing hue", 0.5f, {1, 0, 1, 1}},
        {red, blue, "hsl sideways hue", 0.5f, {1, 0, 1, 1}},  // an unknown method is shorter
        {red, blue, "oklch longer hue", 0.5f, oklch_longer},
        {red, blue, "  srgb  ", 1.0f, blue},
        {red, blue, "srgb", 2.0f, {0, 0, 1, 1}},  // clamped after the mix
        {red, blue, "", 2.0f, {-1, 0, 2, 1}},     // the straight mix is not
    };
    for (const Case& c : cases) {
        Color got = interpolate(c.a, c.b, c.method, c.t);
        EXPECT_NEAR(got.r, c.want.r, 1e-5) << c.method << " " << got.debug();
        EXPECT_NEAR(got.g, c.want.g, 1e-5) << c.method << " " << got.debug();
        EXPECT_NEAR(got.b, c.want.b, 1e-5) << c.method << " " << got.debug();
        EXPECT_NEAR(got.a, c.want.a, 1e-5) << c.method << " " << got.debug();
    }
    // Every space gives a colour in range.
    for (Space s : kAllSpaces) {
        // A mix made in a wider or a polar space can land outside sRGB, so this relies on the
        // clamp. The bounds are written so that a NaN channel fails them as well.
        Color got = interpolate(red, Color{0, 1, 1, 0.5f}, std::string(s.name()), 0.37f);
        for (float v : {got.r, got.g, got.b, got.a}) {
            EXPECT_TRUE(v >= 0.0f && v <= 1.0f) << s.name() << " " << got.debug();
        }
    }
}

}  // namespace
}  // namespace design_core
