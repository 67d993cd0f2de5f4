/*
 * Feeds background-image text through the parser and checks what comes back, once as printed CSS
 * and once as the held model. The Table test sends each row through BgImages::parse_css and then
 * to_css(), so it pins parsing and printing together, and a slip in one could hide behind a
 * matching slip in the other. The Model test closes that gap: it takes single layers apart with
 * parse_bg_image and checks units, axes and optional fields directly. The last test calls the
 * helpers for positions, interpolation prefixes and stop lists on their own. The tests share only
 * the two colours and a row type.
 */
#include "design-core/css/background.h"

#include <gtest/gtest.h>

#include <string>

using namespace design_core;

namespace {

// Channels run from 0 to 1 with alpha last. These are the values `red` and `blue` must parse to in
// the Model test; the Table test sees the same colours as #FF0000 and #0000FF.
const Color kRed{1, 0, 0, 1};
const Color kBlue{0, 0, 1, 1};

struct Row {
    const char* in;
    const char* out;  // nullptr: refused
};

// A list is accepted or refused as a whole: `url(a.png), linear-gradient(red)` fails although its
// first layer is fine. Empty text and a lone comma hold no layer and print as `none`, while a
// written `none` next to another layer keeps its place in the list.
TEST(BgImages, Table) {
    // Expected text is the canonical print, so defaults vanish: 180deg, `from 0deg`, `ellipse`,
    // `farthest-corner` and a centred position are left out. Angles come out in degrees: 0.25turn
    // is 0.25 * 360 = 90deg, 100grad is 100 * 0.9 = 90deg, 1rad is 180 / pi = 57.296deg.
    // 179.9999deg counts as the default too, so a tiny deviation must not show. Conic stops become
    // shares of a full turn: 10deg is 10 / 360 = 2.778%, and 400grad is 360deg, hence 100%.
    Row rows[] = {
        {"NONE", "none"},
        {"  none ", "none"},
        {"", "none"},
        {",", "none"},
        // Linear: default direction, angles in every unit, sides, interpolation.
        {"linear-gradient(red, blue)", "linear-gradient(#FF0000, #0000FF)"},
        {"linear-gradient(180deg, red, blue)", "linear-gradient(#FF0000, #0000FF)"},
        {"linear-gradient(179.9999deg, red, blue)", "linear-gradient(#FF0000, #0000FF)"},
        {"linear-gradient(45deg, red, blue)", "linear-gradient(45deg, #FF0000, #0000FF)"},
        {"linear-gradient(45DEG, red, blue)", "linear-gradient(45deg, #FF0000, #0000FF)"},
        {"linear-gradient(-90deg, red, blue)", "linear-gradient(-90deg, #FF0000, #0000FF)"},
        {"linear-gradient(0, red, blue)", "linear-gradient(0deg, #FF0000, #0000FF)"},
        {"linear-gradient(0.25turn, red, blue)", "linear-gradient(90deg, #FF0000, #0000FF)"},
        {"linear-gradient(100grad, red, blue)", "linear-gradient(90deg, #FF0000, #0000FF)"},
        {"linear-gradient(1rad, red, blue)", "linear-gradient(57.296deg, #FF0000, #0000FF)"},
        {"LINEAR-GRADIENT(to Right, red, blue)", "linear-gradient(to right, #FF0000, #0000FF)"},
        {"linear-gradient(to right top, red, blue)", "linear-gradient(to top right, #FF0000, #0000FF)"},
        {"linear-gradient(to left bottom, red, blue)", "linear-gradient(to bottom left, #FF0000, #0000FF)"},
        {"linear-gradient(to top, red, blue)", "linear-gradient(to top, #FF0000, #0000FF)"},
        {"linear-gradient(to top bottom, red, blue)", "linear-gradient(to bottom, #FF0000, #0000FF)"},
        {"linear-gradient(to right in oklch longer hue, red, blue)",
         "linear-gradient(to right in oklch longer hue, #FF0000, #0000FF)"},
        {"linear-gradient(in oklab, red, blue)", "linear-gradient(in oklab, #FF0000, #0000FF)"},
        {"linear-gradient(45deg IN OKLab, red, blue)", "linear-gradient(45deg in oklab, #FF0000, #0000FF)"},
        {"linear-gradient(red 0% 50%)", "linear-gradient(#FF0000 0%, #FF0000 50%)"},
        {"linear-gradient(red 10px, blue calc(100% - 10px))",
         "linear-gradient(#FF0000 10px, #0000FF calc(100% - 10px))"},
        {"linear-gradient(rgba(0, 0, 0, 0.5) 0%, transparent 100%)",
         "linear-gradient(rgba(0, 0, 0, 0.5) 0%, transparent 100%)"},
        {"repeating-linear-gradient(45deg, red 0 10px, blue 10px 20px)",
         "repeating-linear-gradient(45deg, #FF0000 0px, #FF0000 10px, #0000FF 10px, #0000FF 20px)"},
        {"linear-gradient(to middle, red, blue)", nullptr},
        {"linear-gradient(45, red, blue)", nullptr},
        {"linear-gradient(red)", nullptr},
        {"linear-gradient(red, 30%, blue)", nullptr},
        {"linear-gradient(red auto, blue)", nullptr},
        {"linear-gradient()", nullptr},
        {"linear-gradient(to right in , red, blue)", nullptr},
        {"linear-gradient(infdeg, red, blue)", nullptr},
        // Radial: shape, extent keywords and explicit radii, centres in keywords and percentages.
        {"radial-gradient(red, blue)", "radial-gradient(#FF0000, #0000FF)"},
        {"radial-gradient(circle, red, blue)", "radial-gradient(circle, #FF0000, #0000FF)"},
        {"radial-gradient(circle at top right, red, blue)", "radial-gradient(circle at 100% 0%, #FF0000, #0000FF)"},
        {"radial-gradient(circle at right top, red, blue)", "radial-gradient(circle at 100% 0%, #FF0000, #0000FF)"},
        {"radial-gradient(ellipse at bottom left, red, blue)", "radial-gradient(at 0% 100%, #FF0000, #0000FF)"},
        {"radial-gradient(at 25% 75%, red, blue)", "radial-gradient(at 25% 75%, #FF0000, #0000FF)"},
        {"radial-gradient(at center, red, blue)", "radial-gradient(#FF0000, #0000FF)"},
        {"radial-gradient(at left, red, blue)", "radial-gradient(at 0% 50%, #FF0000, #0000FF)"},
        {"radial-gradient(at top, red, blue)", "radial-gradient(at 50% 0%, #FF0000, #0000FF)"},
        {"radial-gradient(at 10px 20%, red, blue)", "radial-gradient(at 10px 20%, #FF0000, #0000FF)"},
        {"radial-gradient(circle 8px at top 2em, red, blue)", "radial-gradient(circle 8px at 2em 0%, #FF0000, #0000FF)"},
        {"conic-gradient(from 90deg at 12px 3px, red, blue)", "conic-gradient(from 90deg at 12px 3px, #FF0000, #0000FF)"},
        {"radial-gradient(closest-side, red, blue)", "radial-gradient(closest-side, #FF0000, #0000FF)"},
        {"radial-gradient(circle farthest-corner at 30% 40%, red, blue)",
         "radial-gradient(circle at 30% 40%, #FF0000, #0000FF)"},
        {"radial-gradient(farthest-side circle, red, blue)", "radial-gradient(circle farthest-side, #FF0000, #0000FF)"},
        {"radial-gradient(ellipse closest-corner at 30% 30%, red, blue)",
         "radial-gradient(closest-corner at 30% 30%, #FF0000, #0000FF)"},
        {"radial-gradient(circle 20px at 30% 40%, red, blue)", "radial-gradient(circle 20px at 30% 40%, #FF0000, #0000FF)"},
        {"radial-gradient(20px, red, blue)", "radial-gradient(circle 20px, #FF0000, #0000FF)"},
        {"radial-gradient(50px 30px, red, blue)", "radial-gradient(50px 30px, #FF0000, #0000FF)"},
        {"radial-gradient(ellipse 30% 60% at right, red, blue)", "radial-gradient(30% 60% at 100% 50%, #FF0000, #0000FF)"},
        {"radial-gradient(20%, red, blue)", nullptr},
        {"radial-gradient(circle 10px 20px, red, blue)", nullptr},
        {"radial-gradient(ellipse 10px, red, blue)", nullptr},
        {"radial-gradient(closest-side 10px, red, blue)", nullptr},
        {"radial-gradient(-10px, red, blue)", nullptr},
        {"radial-gradient(circle circle, red, blue)", nullptr},
        {"radial-gradient(circle in srgb, red, blue)", "radial-gradient(circle in srgb, #FF0000, #0000FF)"},
        {"repeating-radial-gradient(circle, red 0 5px, blue 5px 10px)",
         "repeating-radial-gradient(circle, #FF0000 0px, #FF0000 5px, #0000FF 5px, #0000FF 10px)"},
        // Conic: from angles, centres, angle stops held as percentages.
        {"conic-gradient(red, blue)", "conic-gradient(#FF0000, #0000FF)"},
        {"conic-gradient(from 90deg at 25% 75%, red, blue)", "conic-gradient(from 90deg at 25% 75%, #FF0000, #0000FF)"},
        {"conic-gradient(from 0.5turn, red, blue)", "conic-gradient(from 180deg, #FF0000, #0000FF)"},
        {"conic-gradient(from 0deg, red, blue)", "conic-gradient(#FF0000, #0000FF)"},
        {"conic-gradient(at top left, red, blue)", "conic-gradient(at 0% 0%, #FF0000, #0000FF)"},
        {"conic-gradient(red 0deg, blue 90deg)", "conic-gradient(#FF0000 0%, #0000FF 25%)"},
        {"conic-gradient(red 0.5turn, blue 400grad)", "conic-gradient(#FF0000 50%, #0000FF 100%)"},
        {"conic-gradient(from 45deg in oklch, red, blue 50%)",
         "conic-gradient(from 45deg in oklch, #FF0000, #0000FF 50%)"},
        {"repeating-conic-gradient(red 0deg 10deg, blue 10deg 20deg)",
         "repeating-conic-gradient(#FF0000 0%, #FF0000 2.778%, #0000FF 2.778%, #0000FF 5.556%)"},
        {"conic-gradient(from foo, red, blue)", nullptr},
        // References.
        {"url(a.png)", "url(\"a.png\")"},
        {"url( \"'a.png'\" )", "url(\"a.png\")"},
        {"URL('img/b c.png')", "url(\"img/b c.png\")"},
        {"url()", "url(\"\")"},
        {"url(a(b).png)", "url(\"a(b).png\")"},
        {"url(\"a\\\"), b.png\")", "url(\"a\\22 ), b.png\")"},
        {"url(\"back\\\\slash\")", "url(\"back\\5c slash\")"},
        {"url(\"x\\a y\")", "url(\"x\\a y\")"},
        {"url(a.png), linear-gradient(red, blue)", "url(\"a.png\"), linear-gradient(#FF0000, #0000FF)"},
        {"url(a.png), linear-gradient(red)", nullptr},
        // A "none" inside a list is a layer of its own.
        {"none, url(a.png)", "none, url(\"a.png\")"},
        {"linear-gradient(red, blue), none", "linear-gradient(#FF0000, #0000FF), none"},
        {"none, none", "none, none"},
        {"webkit-gradient(linear, left top, left bottom, from(red), to(blue))", nullptr},
        {"-webkit-linear-gradient(red, blue)", nullptr},
        {"linear-gradient(red, blue) 50%", nullptr},
        {"image(red)", nullptr},
        {"red", nullptr},
    };
    for (const auto& row : rows) {
        auto parsed = BgImages::parse_css(row.in);
        if (!row.out) {
            // ASSERT leaves the test at the first wrong row, so error() below is reached only for
            // a refused result. The streamed text is evaluated only when the assertion fails,
            // which is when a value exists, so value() is valid there.
            ASSERT_FALSE(parsed.ok()) << row.in << " gave " << parsed.value().to_css();
            // The message quotes the complete input, even when a single layer of a list is at
            // fault. The std::string wrapper is needed because two C strings cannot be joined with
            // +.
            EXPECT_EQ(parsed.error().message(), std::string("invalid background-image value `") + row.in + "`");
            continue;
        }
        // Must come before value() below, which needs a successful parse; on failure the parser's
        // own message names the reason.
        ASSERT_TRUE(parsed.ok()) << row.in << ": " << parsed.error().message();
        EXPECT_EQ(parsed.value().to_css(), row.out) << row.in;
    }
}

TEST(BgImages, Model) {
    // std::get throws if the layer is of another kind, so this line also checks that the text
    // became a Linear. Plain auto copies the layer out, which keeps it valid once the parse result
    // that held it is gone.
    auto linear = std::get<BgImage::Linear>(parse_bg_image("linear-gradient(0.25turn in oklab, red, blue 50%)")->layer);
    // 0.25turn is already converted to degrees in the model; the unit it was written in is not
    // kept.
    EXPECT_EQ(linear.direction, (GradientDirection{GradientDirection::Angle{90}}));
    EXPECT_EQ(linear.interp, std::optional<std::string>("oklab"));
    // A stop without a position holds nullopt rather than 0% or 100%. That is why `red` prints
    // without a position instead of gaining one.
    EXPECT_EQ(linear.stops, (std::vector<ColorStop>{{kRed, std::nullopt}, {kBlue, Dim::pct(50)}}));
    EXPECT_FALSE(linear.repeating);

    // The first flag is the horizontal side with true for right, the second the vertical side with
    // false for top. The words may come in either order: `right top` gives {true, false} and
    // prints as `to top right`.
    auto to = std::get<BgImage::Linear>(parse_bg_image("linear-gradient(to right top, red, blue)")->layer);
    EXPECT_EQ(to.direction, (GradientDirection{GradientDirection::To{true, false}}));
    auto to_left = std::get<BgImage::Linear>(parse_bg_image("linear-gradient(to left, red, blue)")->layer);
    // A side that is not named stays nullopt. Were it false, `to left` could not be told from `to
    // left top`.
    EXPECT_EQ(to_left.direction, (GradientDirection{GradientDirection::To{false, std::nullopt}}));

    auto radial = std::get<BgImage::Radial>(parse_bg_image("radial-gradient(circle at top right, red, blue)")->layer);
    EXPECT_TRUE(radial.circle);
    // Positions are held as x, then y, with 0 at the left or top and 1 at the right or bottom.
    // `top right` is therefore {1, 0}, although the vertical word is written first.
    EXPECT_EQ(radial.position, (PositionFraction{1, 0}));
    // A length cannot be turned into a fraction without knowing the box, so 10px goes into a
    // separate x length and the x fraction stays 0. The y axis is a plain 20%, giving 0.2 and no
    // length.
    EXPECT_EQ(std::get<BgImage::Radial>(parse_bg_image("radial-gradient(at 10px 20%, red, blue)")->layer).position,
              (PositionFraction{0, 0.2f, *Dim::parse_css("10px"), std::nullopt}));

    // 90deg appears twice with different outcomes: the `from` angle stays in degrees, while the
    // stop position becomes a percentage.
    auto conic = std::get<BgImage::Conic>(parse_bg_image("repeating-conic-gradient(from 90deg at 25% 75%, red, blue 90deg)")->layer);
    EXPECT_EQ(conic.from, 90.0f);
    EXPECT_EQ(conic.position, (PositionFraction{0.25f, 0.75f}));
    EXPECT_TRUE(conic.repeating);
    // 90 / 360 of a turn is 25%, so conic stops share the percentage form that other gradients
    // use.
    EXPECT_EQ(conic.stops[1].pos, Dim::pct(25));

    // White space around url( ) and around its argument is dropped, then both layers of quotes.
    // The space inside the inner quotes belongs to the address and has to survive.
    EXPECT_EQ(std::get<BgImage::Url>(parse_bg_image(" url( \"' a.png'\" ) ")->layer).url, " a.png");
    // The held address has its escapes undone. Printing must put them back, as the table shows
    // with \22 for a quote, or the quote would end the string early.
    EXPECT_EQ(std::get<BgImage::Url>(parse_bg_image("url(\"a\\\"b\")")->layer).url, "a\"b");
    // The first closing parenthesis belongs to the inner pair; ending the reference there would
    // cut the address to `a(b`.
    EXPECT_EQ(std::get<BgImage::Url>(parse_bg_image("url(a(b).png)")->layer).url, "a(b).png");
}

// The helpers are stricter or looser than the gradient parser around them, so their edge cases are
// checked without a surrounding gradient.
TEST(BgImages, Helpers) {
    // The first two members of p are the x and y fractions. The optional lengths behind them are
    // left at their defaults except where a row uses a length.
    struct Case {
        const char* text;
        PositionFraction p;
    } cases[] = {
        {"", {0.5f, 0.5f}},          {"left", {0, 0.5f}},        {"top", {0.5f, 0}},
        {"top right", {1, 0}},       {"right top", {1, 0}},      {"bottom left", {0, 1}},
        {"25% 75%", {0.25f, 0.75f}}, {"10px 20%", {0, 0.2f, *Dim::parse_css("10px"), std::nullopt}}, {"center bottom", {0.5f, 1}},
        {"50% left", {0, 0.5f}},     {"bogus words", {0.5f, 0.5f}}, {"-50% 150%", {-0.5f, 1.5f}},
    };
    // An axis that is not named falls back to 0.5, and so do both axes for unknown words, so no
    // row here is refused. A keyword claims its own axis and pushes the other value across: `50%
    // left` is x = 0, y = 0.5. Percentages are not clamped, so `-50% 150%` stays {-0.5, 1.5}.
    for (const auto& c : cases) EXPECT_EQ(parse_position_fraction(c.text), c.p) << c.text;

    // The result ends in a comma and a space so that the stop list can be appended directly.
    EXPECT_EQ(with_interp("45deg", std::string("oklab")), "45deg in oklab, ");
    EXPECT_EQ(with_interp("", std::string("oklab")), "in oklab, ");
    EXPECT_EQ(with_interp("circle", std::nullopt), "circle, ");
    // With neither a prefix nor an interpolation the result has to be empty; a stray comma would
    // make the gradient start with an empty argument.
    EXPECT_EQ(with_interp("", std::nullopt), "");

    // A gradient needs at least two stops, so one stop and an empty list are both refused. A
    // position without a colour is refused as well.
    EXPECT_FALSE(parse_stops({"red"}));
    EXPECT_FALSE(parse_stops({}));
    EXPECT_FALSE(parse_stops({"30%", "blue"}));
    // One colour with two positions expands to two stops, red at 0% and red at 50%. The minimum of
    // two is thus met by a single argument, which is why the table accepts `linear-gradient(red 0%
    // 50%)`.
    EXPECT_EQ(parse_stops({"red 0% 50%"})->size(), 2u);
    EXPECT_EQ(stops_to_css(*parse_stops({"red 0% 50%", "blue"})), "#FF0000 0%, #FF0000 50%, #0000FF");
}

}  // namespace
