// color-mix(): the interpolation-method prefix, the percentages and their normalisation, and what
// the function rejects.

#include <gtest/gtest.h>

#include "design-core/color/color.h"

namespace design_core {
namespace {

struct Case {
    const char* text;
    Color want;
};

// Each text goes through the whole parser and is compared per channel within 1e-5. With 30% and
// 30% the sum is 60%, so the weights become 0.5 each and alpha 0.6; with 60% and 60% they also
// become 0.5 each, but alpha stays 1. Red to blue in hsl runs from hue 0 to 240: the shorter way
// has its middle at 300, magenta, and the longer at 120, lime. White with blue gives hsl 240, 0.5,
// 0.75, which is the 0.625, 0.625, 0.875 in the table.
TEST(ColorMixSyntax, Results) {
    const Case cases[] = {
        {"color-mix(in srgb, red 30%, blue)", {0.3f, 0, 0.7f, 1}},
        {"color-mix(in srgb, 30% red, blue)", {0.3f, 0, 0.7f, 1}},
        {"color-mix(in srgb, red, blue 25%)", {0.75f, 0, 0.25f, 1}},
        {"color-mix(in srgb, red, 25% blue)", {0.75f, 0, 0.25f, 1}},
        {"color-mix(in srgb, red 30%, blue 30%)", {0.5f, 0, 0.5f, 0.6f}},  // a sum under 100% scales alpha
        {"color-mix(in srgb, red 60%, blue 60%)", {0.5f, 0, 0.5f, 1}},     // a sum over 100% normalises
        {"color-mix(in srgb, red 100%, blue)", {1, 0, 0, 1}},
        {"color-mix(in srgb, red 0%, blue)", {0, 0, 1, 1}},
        {"color-mix(in srgb, red calc(20% + 10%), blue)", {0.3f, 0, 0.7f, 1}},
        {"color-mix(in srgb, red, transparent)", {1, 0, 0, 0.5f}},  // premultiplied: no darkening
        {"color-mix(in srgb, rgb(none 0 0), rgb(255 0 0))", {1, 0, 0, 1}},
        {"color-mix(in srgb-linear, black, white)", {0.735357f, 0.735357f, 0.735357f, 1}},
        {"color-mix(in hsl, red, blue)", {1, 0, 1, 1}},
        {"color-mix(in hsl shorter hue, red, blue)", {1, 0, 1, 1}},
        {"color-mix(in hsl longer hue, red, blue)", {0, 1, 0, 1}},
        {"color-mix(in hsl increasing hue, red, blue)", {0, 1, 0, 1}},
        {"color-mix(in hsl decreasing hue, red, blue)", {1, 0, 1, 1}},
        {"color-mix(in hwb, red, lime)", {1, 1, 0, 1}},
        {"color-mix(in hsl, white, blue)", {0.625f, 0.625f, 0.875f, 1}},  // white has no hue: blue's is taken
        {"color-mix(in xyz, red, red)", {1, 0, 0, 1}},
        {"color-mix(in lab, red 100%, blue)", {1, 0, 0, 1}},
        {"COLOR-MIX(IN SRGB, RED, BLUE)", {0.5f, 0, 0.5f, 1}},
        {"color-mix(in srgb, color-mix(in srgb, red, blue), blue)", {0.25f, 0, 0.75f, 1}},
    };
    for (const Case& c : cases) {
        CssResult<Color> got = Color::parse(c.text);
        // A failed parse has no colour to read, so the test must stop here before got is
        // dereferenced below.
        ASSERT_TRUE(got.ok()) << c.text;
        EXPECT_NEAR(got->r, c.want.r, 1e-5) << c.text << " " << got->debug();
        EXPECT_NEAR(got->g, c.want.g, 1e-5) << c.text << " " << got->debug();
        EXPECT_NEAR(got->b, c.want.b, 1e-5) << c.text << " " << got->debug();
        EXPECT_NEAR(got->a, c.want.a, 1e-5) << c.text << " " << got->debug();
    }
}

// Both sides of each comparison take the same path through the parser, so the colours are compared
// exactly, without a tolerance.
TEST(ColorMixSyntax, DefaultsToOklabShorter) {
    EXPECT_EQ(Color::parse("color-mix(red, blue)").value(),
              Color::parse("color-mix(in oklab, red, blue)").value());
    EXPECT_EQ(Color::parse("color-mix(in oklch, red, blue)").value(),
              Color::parse("color-mix(in oklch shorter hue, red, blue)").value());
    // Shows that the hue method has an effect in oklch; if it were parsed and then ignored, the
    // comparison above would pass all the same.
    EXPECT_NE(Color::parse("color-mix(in oklch longer hue, red, blue)").value(),
              Color::parse("color-mix(in oklch, red, blue)").value());
}

// The entries differ from accepted texts in small ways, so each pins one rule. Two 0% weights
// leave no sum to normalise, and a single percentage outside 0 to 100 fails even where the pair
// could be scaled. A hue method needs a space with a hue, so srgb and lab refuse it. Upper-case
// SRGB is accepted in Results, so in the entry that uses it here the trailing x is what fails.
TEST(ColorMixSyntax, Rejected) {
    const char* rejected[] = {
        "color-mix(in srgb, red 0%, blue 0%)",
        "color-mix(in srgb, red 120%, blue)",
        "color-mix(in srgb, red -10%, blue)",
        "color-mix(in srgb, red 150%, blue 50%)",
        "color-mix(in srgb, red none, blue)",
        "color-mix(in srgb, red 0.5, blue)",
        "color-mix(in srgb, red 50deg, blue)",
        "color-mix(in srgb longer hue, red, blue)",
        "color-mix(in lab increasing hue, red, blue)",
        "color-mix(in oklch longer, red, blue)",
        "color-mix(in oklch sideways hue, red, blue)",
        "color-mix(in oklch longer hue extra, red, blue)",
        "color-mix(in foo, red, blue)",
        "color-mix(in, red, blue)",
        "color-mix(srgb, red, blue)",
        "color-mix(in srgb, red)",
        "color-mix(red)",
        "color-mix(in srgb, red, blue, lime)",
        "color-mix(in srgb red, blue)",
        "color-mix(in srgb, red 10% 20%, blue)",
        "color-mix(in srgb, 10% 20%, blue)",
        "color-mix(in srgb, red / 50%, blue)",
        "color-mix(in srgb, , blue)",
        "color-mix(in srgb, nope, blue)",
        "color-mix()",
        "color-mix(in SRGB, red, blue) x",
        "color-mix(in srgb, red blue, blue)",
    };
    // A non-fatal check, so one run reports each text that is wrongly accepted.
    for (const char* text : rejected) EXPECT_FALSE(Color::parse(text).ok()) << text;
}

}  // namespace
}  // namespace design_core
