// The colour syntax: every notation Color::parse reads, what it rejects, the channel arithmetic,
// the nesting limit, and the printed forms.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "design-core/color/color.h"

namespace design_core {
namespace {

// One row of a parse table: expect_table runs Color::parse on text and expect_near compares the
// outcome with color, channel by channel. Channels are fractions from 0 to 1 with alpha last, so a
// byte value is written as n / 255.0f, for example 128 / 255.0f for about 0.502.
struct Expect {
    const char* text;
    Color color;
};

// Compares within a tolerance because the conversions end in rounded floats. The default of 1e-5
// is far below one byte step (1 / 255, about 0.0039), so a channel that is off by one byte still
// fails. The context is the source text, which tells the rows of a table apart in the output.
void expect_near(const Color& got, const Color& want, const std::string& context, float tolerance = 1e-5f) {
    EXPECT_NEAR(got.r, want.r, tolerance) << context << " got " << got.debug();
    EXPECT_NEAR(got.g, want.g, tolerance) << context << " got " << got.debug();
    EXPECT_NEAR(got.b, want.b, tolerance) << context << " got " << got.debug();
    EXPECT_NEAR(got.a, want.a, tolerance) << context << " got " << got.debug();
}

void expect_table(std::initializer_list<Expect> cases, float tolerance = 1e-5f) {
    for (const Expect& c : cases) {
        CssResult<Color> got = Color::parse(c.text);
        // A failed ASSERT returns from this helper only: the remaining rows are skipped while the
        // calling test goes on. It has to come before the dereference below, which needs a
        // successful result.
        ASSERT_TRUE(got.ok()) << c.text;
        expect_near(*got, c.color, c.text, tolerance);
    }
}

constexpr Color kRed{1, 0, 0, 1};
constexpr Color kLime{0, 1, 0, 1};
constexpr Color kBlue{0, 0, 1, 1};
constexpr Color kWhite{1, 1, 1, 1};
constexpr Color kBlack{0, 0, 0, 1};

TEST(ColorSyntax, HexadecimalForms) {
    // A short form doubles each digit, so A becomes 0xAA, which is 170. Four or eight digits carry
    // alpha last: 80 is 128 / 255, slightly more than one half, so 0.5 would be the wrong
    // expectation here.
    expect_table({
        {"#ABC", {0xAA / 255.0f, 0xBB / 255.0f, 0xCC / 255.0f, 1}},
        {"#aabbcc", {0xAA / 255.0f, 0xBB / 255.0f, 0xCC / 255.0f, 1}},
        {"#abcd", {0xAA / 255.0f, 0xBB / 255.0f, 0xCC / 255.0f, 0xDD / 255.0f}},
        {"#FF000080", {1, 0, 0, 128 / 255.0f}},
        {"#1a2B3c", {0x1A / 255.0f, 0x2B / 255.0f, 0x3C / 255.0f, 1}},
        {"  #000  ", kBlack},
    });
}

TEST(ColorSyntax, NamedColoursAndKeywords) {
    // Names match without regard to case, and both spellings of grey are accepted. The last row
    // surrounds the name with a no-break space and an em space, which a trim limited to ASCII
    // would leave in place, and the name lookup would then fail.
    expect_table({
        {"red", kRed},
        {"Red", kRed},
        {"REBECCAPURPLE", {0x66 / 255.0f, 0x33 / 255.0f, 0x99 / 255.0f, 1}},
        {"grey", {128 / 255.0f, 128 / 255.0f, 128 / 255.0f, 1}},
        {"gray", {128 / 255.0f, 128 / 255.0f, 128 / 255.0f, 1}},
        {"darkslategrey", {0x2F / 255.0f, 0x4F / 255.0f, 0x4F / 255.0f, 1}},
        {"aliceblue", {0xF0 / 255.0f, 0xF8 / 255.0f, 1, 1}},
        {"yellowgreen", {0x9A / 255.0f, 0xCD / 255.0f, 0x32 / 255.0f, 1}},
        {"transparent", {0, 0, 0, 0}},
        {"\u00a0white\u2003", kWhite},  // Unicode white space is trimmed
    });
}

TEST(ColorSyntax, RgbFunctions) {
    // Out-of-range numbers are clamped, not refused: 300 becomes 255, -5 becomes 0 and an alpha of
    // 2 becomes 1. The keyword none counts as 0, which for alpha means fully transparent. Channels
    // are not rounded to bytes while parsing, so 127.5 gives exactly 0.5.
    expect_table({
        {"RGB(255 0 0)", kRed},
        {"rgb(255, 0, 0, 0.5)", {1, 0, 0, 0.5f}},
        {"rgba(255 0 0 / 50%)", {1, 0, 0, 0.5f}},
        {"rgb(100% 0% 0% / .5)", {1, 0, 0, 0.5f}},
        {"rgba(0,0,255)", kBlue},
        {"rgb(300 -5 0)", kRed},
        {"rgb(0 none 0)", kBlack},
        {"rgb(0 0 0 / none)", {0, 0, 0, 0}},
        {"rgb(255 0 0 / 2)", kRed},
        {"rgb(255 0 0 / -1)", {1, 0, 0, 0}},
        {"rgb(127.5 0 0)", {0.5f, 0, 0, 1}},
        {"rgb(1e2% 0 0)", kRed},
        {"rgb(+255 0 0)", kRed},
        {"rgb(255 1e-400 0)", kRed},  // too small for a double: zero
        {"rgb( 255   0\t0 )", kRed},
        {"rgb(50% 0 255)", {0.5f, 0, 1, 1}},  // the modern syntax mixes numbers and percentages
    });
}

TEST(ColorSyntax, HslAndHwb) {
    // For hsl(120 50 50) the chroma is (1 - |2 * 0.5 - 1|) * 0.5 = 0.5, spread around lightness
    // 0.5, which gives green 0.75 and the others 0.25. Hues wrap, so -240 and 480 both land on
    // 120. In hwb, whiteness and blackness that add up to more than 100% are scaled down: 60 / (60
    // + 60) gives a grey of 0.5.
    expect_table({
        {"hsl(120 50 50)", {0.25f, 0.75f, 0.25f, 1}},
        {"hsl(120deg 50% 50%)", {0.25f, 0.75f, 0.25f, 1}},
        {"hsla(120, 50%, 50%, 0.25)", {0.25f, 0.75f, 0.25f, 0.25f}},
        {"hsl(0.5turn 100% 50%)", {0, 1, 1, 1}},
        {"hsl(200grad 100% 50%)", {0, 1, 1, 1}},
        {"hsl(3.141592653589793rad 100% 50%)", {0, 1, 1, 1}},
        {"hsl(-240 100% 50%)", kLime},
        {"hsl(480 100% 50%)", kLime},
        {"hsl(none 0% 50%)", {0.5f, 0.5f, 0.5f, 1}},
        {"hsl(0 150% 50%)", kRed},  // saturation clamps at 100%
        {"hwb(0 0% 0%)", kRed},
        {"hwb(120 0% 50%)", {0, 0.5f, 0, 1}},
        {"hwb(0 60% 60%)", {0.5f, 0.5f, 0.5f, 1}},
        {"hwb(240 20 20 / 0.5)", {0.2f, 0.2f, 0.8f, 0.5f}},
    });
}

// The first table uses a tolerance of 1.5e-3 because its inputs are rounded to a few digits. That
// is still under half a byte step (about 0.00196). The second table compares pairs of notations
// and allows no tolerance.
TEST(ColorSyntax, LabLchOklabOklch) {
    // Reference values of css-color-4's examples, good to the printed digits.
    expect_table(
        {
            {"lab(100 0 0)", kWhite},
            {"lab(0 0 0)", kBlack},
            {"lab(150 0 0)", kWhite},  // L clamps to 100
            {"lch(100 0 0)", kWhite},
            {"oklab(1 0 0)", kWhite},
            {"oklch(0 0 0)", kBlack},
            {"oklch(2 0 0)", kWhite},  // L clamps to 1
            {"lab(54.29 80.81 69.89)", kRed},
            {"lch(54.29 106.84 40.85)", kRed},
            {"oklab(0.62796 0.22486 0.12585)", kRed},
            {"oklch(62.796% 0.25768 29.23)", kRed},
            {"oklch(0.45201 0.31321 264.05)", kBlue},
            {"lab(46.2775% -47.5621 48.5837)", {0, 128 / 255.0f, 0, 1}},
        },
        1.5e-3f);
    struct Same {
        const char* a;
        const char* b;
    };
    // Both texts of a pair must give exactly equal colours, which pins what 100% stands for in
    // each function: 125 for the lab axes, 150 for lch chroma and 0.4 for the oklab axes and oklch
    // chroma. So 50% chroma in oklch is 0.2. A hue of none reads as 0.
    const Same same[] = {
        {"lab(50% 0 0)", "lab(50 0 0)"},
        {"lab(50 100% -100%)", "lab(50 125 -125)"},
        {"lch(50 100% 30)", "lch(50 150 30)"},
        {"lch(50 -10 30)", "lch(50 0 30)"},  // chroma is at least 0
        {"oklab(50% 100% 0)", "oklab(0.5 0.4 0)"},
        {"oklch(0.5 50% 90deg)", "oklch(0.5 0.2 90)"},
        {"oklch(0.7 0.1 none)", "oklch(0.7 0.1 0)"},
    };
    for (const Same& s : same) {
        EXPECT_EQ(Color::parse(s.a).value(), Color::parse(s.b).value()) << s.a << " vs " << s.b;
    }
}

TEST(ColorSyntax, ColorFunctionSpaces) {
    // White in each wide-gamut space must come out as sRGB white, and the two xyz rows give the
    // white points of D65 and D50, so the D50 one passes only with an adaptation between them.
    // Linear 0.21404114 is 0.5 after the sRGB transfer curve. Values outside the sRGB range are
    // clamped, as with 1.5 and -0.1.
    expect_table({
        {"color(srgb 1.5 0 0)", kRed},
        {"color(srgb 50% 0 100%)", {0.5f, 0, 1, 1}},
        {"color(srgb-linear 1 1 1 / 0.25)", {1, 1, 1, 0.25f}},
        {"color(srgb-linear 0.21404114 0 0)", {0.5f, 0, 0, 1}},
        {"color(display-p3 1 1 1)", kWhite},
        {"color(a98-rgb 0 0 0)", kBlack},
        {"color(prophoto-rgb 1 1 1)", kWhite},
        {"color(rec2020 1 1 1)", kWhite},
        {"color(xyz-d65 0.95045592705 1 1.08905775076)", kWhite},
        {"color(xyz-d50 0.96429567643 1 0.82510460251)", kWhite},
        {"color(srgb-linear -0.1 0 0)", kBlack},
    });
    // Plain xyz is the same space as xyz-d65, so the two must agree exactly, not just within a
    // tolerance.
    EXPECT_EQ(Color::parse("color(xyz 0.5 0.4 0.3)").value(),
              Color::parse("color(xyz-d65 0.5 0.4 0.3)").value());
}

TEST(ColorSyntax, RelativeColours) {
    // Channel names carry the units of the outer function. In rgb() the b of blue is 255, so
    // calc(b / 2) is 127.5, while in color(from red srgb ...) r is 1 and calc(r / 2) is 0.5. For
    // hsl, red has l = 50, and 50 - 25 leaves a red channel of 0.5. When no alpha is written, the
    // origin's alpha carries over, as the 0.5 of the nested rgb() shows.
    expect_table({
        {"rgb(from red r g b / 0.5)", {1, 0, 0, 0.5f}},
        {"rgb(from #0000ff calc(b / 2) g r)", {127.5f / 255.0f, 0, 0, 1}},
        {"rgb(from rgb(10 20 30 / 0.5) r g b)", {10 / 255.0f, 20 / 255.0f, 30 / 255.0f, 0.5f}},
        {"rgb(from red r g b / calc(alpha / 4))", {1, 0, 0, 0.25f}},
        {"hsl(from red calc(h + 120) s l)", kLime},
        {"hsl(from red h s calc(l - 25))", {0.5f, 0, 0, 1}},
        {"hwb(from red h w calc(b + 50))", {0.5f, 0, 0, 1}},
        {"color(from red srgb r g b)", kRed},
        {"color(from red srgb calc(r / 2) g b)", {0.5f, 0, 0, 1}},
        {"color(from red xyz x y z)", kRed},
        {"lab(from red l a b)", kRed},
        {"lab(from white l 0 0)", kWhite},
        {"oklch(from red l c h)", kRed},
        {"oklch(from red l 0 h)", Color::parse("oklch(0.6279554 0 0)").value()},
        {"rgb(from hsl(none 0% 50%) r g b)", {0.5f, 0.5f, 0.5f, 1}},
        {"rgb(from rgb(0 0 0 / none) r g b / alpha)", {0, 0, 0, 0}},
        {"rgb(from color-mix(in srgb, red, blue) r g b)", {0.5f, 0, 0.5f, 1}},
    });
    // Printing rounds to whole bytes, so a small error left by the trip through hsl must not show
    // up in the text.
    EXPECT_EQ(Color::parse("hsl(from red calc(h + 120) s l)")->to_css(), "#00FF00");
}

TEST(ColorSyntax, ChannelArithmetic) {
    // A number times a percentage stays a percentage in either order: 2 * 3% is 6% of the channel,
    // not 6 / 255. Operators of equal rank run from left to right, so 100 - 50 + 5 is 55 and 255 /
    // 2 / 2 is 63.75. Angles may mix units: 0.25turn + 30deg is 90 + 30 = 120. Bare parentheses
    // work without calc.
    expect_table({
        {"rgb(calc(2 * 3%) 0 0)", {0.06f, 0, 0, 1}},
        {"rgb(calc(3% * 2) 0 0)", {0.06f, 0, 0, 1}},
        {"rgb(calc(10% + 20%) 0 0)", {0.3f, 0, 0, 1}},
        {"rgb(calc(100 - 50 + 5) 0 0)", {55 / 255.0f, 0, 0, 1}},
        {"rgb(calc(2 * (50 + 10)) 0 0)", {120 / 255.0f, 0, 0, 1}},
        {"rgb(calc(255 / 2 / 2) 0 0)", {63.75f / 255.0f, 0, 0, 1}},
        {"rgb(calc( 10 - -5 ) 0 0)", {15 / 255.0f, 0, 0, 1}},
        {"rgb(calc(1e2) 0 0)", {100 / 255.0f, 0, 0, 1}},
        {"rgb(calc(pi * 10) 0 0)", {31.41592653589793f / 255.0f, 0, 0, 1}},
        {"rgb(calc(e * 10) 0 0)", {27.18281828459045f / 255.0f, 0, 0, 1}},
        {"rgb((((50))) 0 0)", {50 / 255.0f, 0, 0, 1}},
        {"hsl(calc(0.25turn + 30deg) 100% 50%)", kLime},
        {"hsl(calc(60 * 2) 100% 50%)", kLime},
        {"rgb(0 0 0 / calc(25% * 2))", {0, 0, 0, 0.5f}},
    });
}

TEST(ColorSyntax, Rejected) {
    // Commas select the older syntax, which allows no none, no slash before alpha and no mix of
    // numbers and percentages, and which hwb, lab and oklch lack altogether. Channel names need a
    // from colour, and r-10 without spaces is not a subtraction. Units must fit: 50% + 10 and 3% *
    // 3% have no usable type. The literal 1e400 is too large for a double and fails, whereas
    // 1e-400 reads as zero in the table of rgb forms.
    const char* rejected[] = {
        "",
        " ",
        "#",
        "#12345",
        "#1234567",
        "#ggg",
        "#abc ff",
        "rgb (255 0 0)",
        "rgb(255, 0%, 0)",
        "rgb(255 0 0 0.5)",
        "rgb(0, 0, 0, none)",
        "rgb(none, 0, 0)",
        "rgb()",
        "rgb(1 2)",
        "rgb(1 2 3 4)",
        "rgb(1, 2 3)",
        "rgb(1,2,3,)",
        "rgb(,1,2,3)",
        "rgb(1 2 3 /)",
        "rgb(1 2 / 3)",
        "rgb(1 2 3 / 0.5 / 1)",
        "rgb(1 2 3",
        "rgb(1 2 3))",
        "rgb(1 (2 3)",
        "rgb)1 2 3(",
        "rgb(90deg 0 0)",
        "rgb(0 0 0 / 90deg)",
        "rgb(10px 0 0)",
        "rgb(10e 0 0)",
        "rgb(1e400 0 0)",
        "rgb(1.5.5 0 0)",
        "rgb(. 0 0)",
        "rgb(--1 0 0)",
        "hsl(120, 50, 50)",
        "hsl(50% 50% 50%)",
        "hsl(none, 50%, 50%)",
        "hsla(120, 50%, 50% / 0.5)",
        "hwb(0, 0%, 0%)",
        "lab(1, 2, 3)",
        "oklch(0.5, 0.1, 20)",
        "color(lab 50 0 0)",
        "color(hsl 0 0 0)",
        "color(srgb 1 2)",
        "color(srgb 1, 2, 3)",
        "color()",
        "color(1 2 3)",
        "color(from red)",
        "color(from red 1 2 3)",
        "color(xyz-d60 1 1 1)",
        "currentcolor",
        "inset",
        "solid",
        "underline",
        "center",
        "10px",
        "none",
        "auto",
        "redd",
        "foo(1 2 3)",
        "(1 2 3)",
        "rgb(from red r-10 g b)",
        "rgb(from red q g b)",
        "rgb(from red r, g, b)",
        "rgb(from nope r g b)",
        "rgb(r g b)",
        "rgb(from)",
        "rgb(calc(50% + 10) 0 0)",
        "rgb(calc(10 / 0) 0 0)",
        "rgb(calc(3% * 3%) 0 0)",
        "rgb(calc(1 / 50%) 0 0)",
        "rgb(calc(1deg + 1) 0 0)",
        "rgb(calc(1 0 0)",
        "rgb(calc(1 +) 0 0)",
        "rgb(calc 1 0 0)",
        "rgb(calc() 0 0)",
        "rgb(r+10 0 0)",
        "rgb(none(1) 0 0)",
    };
    for (const char* text : rejected) {
        CssResult<Color> got = Color::parse(text);
        EXPECT_FALSE(got.ok()) << text << " parsed as " << (got.ok() ? got->debug() : "");
    }
}

TEST(ColorSyntax, ErrorCarriesKindAndTextAsPassed) {
    // Parsing trims the text, but the error must hold it untrimmed, with both leading spaces and
    // the trailing tab, so that the message quotes what the caller passed.
    CssResult<Color> got = Color::parse("  Nope\t");
    ASSERT_FALSE(got.ok());
    EXPECT_STREQ(got.error().kind, "color");
    EXPECT_EQ(got.error().value, "  Nope\t");
    EXPECT_EQ(got.error().message(), "invalid color value `  Nope\t`");
}

std::string repeat(std::string_view piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

// Nesting of colours inside colours and of parentheses inside channel expressions stops at the shared
// limit; deep text fails the parse instead of exhausting the stack.
TEST(ColorSyntax, NestingIsBounded) {
    // With two levels this builds "rgb(from rgb(from red r g b) r g b)", so the level count equals
    // the number of open functions. The checks below pin the limit from both sides:
    // MAX_CSS_NESTING levels parse and one more fails.
    auto relative_chain = [](int levels) {
        return repeat("rgb(from ", levels) + "red" + repeat(" r g b)", levels);
    };
    EXPECT_TRUE(Color::parse(relative_chain(MAX_CSS_NESTING)).ok());
    EXPECT_FALSE(Color::parse(relative_chain(MAX_CSS_NESTING + 1)).ok());
    EXPECT_FALSE(Color::parse(relative_chain(20000)).ok());

    // Two levels give "rgb(((1)) 0 0)". The parenthesis of rgb( counts too, so only
    // MAX_CSS_NESTING - 1 further ones fit, one fewer than the argument that the relative chain
    // accepts.
    auto paren_chain = [](int levels) {
        return "rgb(" + repeat("(", levels) + "1" + repeat(")", levels) + " 0 0)";
    };
    EXPECT_TRUE(Color::parse(paren_chain(MAX_CSS_NESTING - 1)).ok());
    EXPECT_FALSE(Color::parse(paren_chain(MAX_CSS_NESTING)).ok());
    EXPECT_FALSE(Color::parse(paren_chain(100000)).ok());
    // The 100001 closing parentheses match the 100000 repeated calc( plus the first one, and the
    // literal at the end closes rgb(. The text is balanced, so it is the depth that makes it fail.
    EXPECT_FALSE(
        Color::parse("rgb(calc(" + repeat("calc(", 100000) + "1" + repeat(")", 100001) + " 0 0)").ok());

    // Each level sits in the second colour slot, as in color-mix(in srgb, red, color-mix(in srgb,
    // red, blue)). The depths tried, 30 and 20000, lie well apart and do not pin the exact limit
    // for mixes.
    auto mix_chain = [](int levels) {
        return repeat("color-mix(in srgb, red, ", levels) + "blue" + repeat(")", levels);
    };
    EXPECT_TRUE(Color::parse(mix_chain(30)).ok());
    EXPECT_FALSE(Color::parse(mix_chain(20000)).ok());
    EXPECT_FALSE(Color::parse(repeat("(", 200000)).ok());
}

TEST(ColorSyntax, ParsedColoursAreAlwaysInRange) {
    // Arithmetic may overflow where a literal may not: 1e308 * 10 is infinity, and infinity minus
    // infinity is NaN, yet these texts must parse and still give channels from 0 to 1. An ordinary
    // clamp built on comparisons can let NaN through, so it needs handling of its own.
    const char* inputs[] = {
        "lab(none none none / none)", "color(xyz 1e300 1e300 1e300)",
        "rgb(calc(1e308 * 10) 0 0)",  "color(srgb calc(1e308 * 10 - 1e308 * 10) 0 0)",
        "oklch(1 0.4 none)",          "color(rec2020 -5 7 0.5)",
        "lch(50 1e300 1e300)",        "color(prophoto-rgb -1e30 1e30 0)",
        "hsl(1e300 100% 50%)",        "color(srgb 0 0 0 / calc(1e308 * 10 - 1e308 * 10))",
    };
    for (const char* text : inputs) {
        CssResult<Color> got = Color::parse(text);
        ASSERT_TRUE(got.ok()) << text;
        // Alpha is checked along with the colour channels, since one of the inputs brings NaN in
        // through alpha alone.
        for (float v : {got->r, got->g, got->b, got->a}) {
            EXPECT_FALSE(std::isnan(v)) << text;
            EXPECT_GE(v, 0.0f) << text;
            EXPECT_LE(v, 1.0f) << text;
        }
    }
}

// Generated texts built from colour-syntax fragments: each parses to a colour in range or fails with the
// colour error carrying the text; none crashes or hangs (the sanitizer run checks the rest).
TEST(ColorSyntax, GeneratedTextsParseOrFailCleanly) {
    // The closing parenthesis and the space are listed more than once so that they are drawn more
    // often, which gives more texts that close properly. The last two entries are a no-break space
    // in UTF-8 and a byte that is never valid in UTF-8.
    const char* fragments[] = {
        "rgb(",        "hsl(",  "hwb(",     "lab(", "lch(",  "oklab(", "oklch(",      "color(",
        "color-mix(",  "calc(", "(",        ")",    ")",     ")",      " ",           " ",
        ",",           "/",     "from ",    "in ",  "srgb ", "xyz ",   "display-p3 ", "longer hue",
        "none",        "r",     "g",        "b",    "h",     "l",      "alpha",       "e",
        "pi",          "1",     "0.5",      "255",  "-3",    "1e3",    "50%",         "120deg",
        "1turn",       " + ",   " - ",      " * ",  " / ",   "red",    "#abc",        "#12345678",
        "transparent", "\t",    "\xc2\xa0", "\xff",
    };
    // The fixed start value makes each run produce the same 20000 texts, so a failure can be
    // repeated. The generator relies on unsigned arithmetic wrapping modulo 2^32.
    std::uint32_t state = 12345;
    auto next = [&] {
        state = state * 1664525u + 1013904223u;
        // With an odd multiplier and an odd increment the lowest bit of the state merely
        // alternates, and the bits just above it repeat quickly too. Dropping the low eight keeps
        // those patterns out of the remainders taken below.
        return state >> 8;
    };
    int parsed = 0;
    for (int i = 0; i < 20000; ++i) {
        std::string text;
        int pieces = 1 + static_cast<int>(next() % 14);
        for (int p = 0; p < pieces; ++p) text += fragments[next() % std::size(fragments)];
        CssResult<Color> got = Color::parse(text);
        if (got.ok()) {
            ++parsed;
            // Written as one condition that must be true, this also fails for NaN, because
            // comparisons with NaN are false.
            for (float v : {got->r, got->g, got->b, got->a}) ASSERT_TRUE(v >= 0.0f && v <= 1.0f) << text;
        } else {
            ASSERT_STREQ(got.error().kind, "color");
            ASSERT_EQ(got.error().value, text);
        }
    }
    // Guards the loop itself: if no text parsed, the range check above would never have run and
    // the test would prove nothing about accepted colours.
    EXPECT_GT(parsed, 0);
}

TEST(ColorPrint, Forms) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        Color color;
        const char* css;
    };
    // Channels are clamped and rounded to bytes first: 0.5 * 255 is 127.5, which goes up to 128,
    // or 80 in hex. An opaque colour prints as hex, others as rgba with alpha cut to three
    // decimals. The word transparent needs zero alpha and all colour bytes zero, so transparent
    // white keeps its 255s, while a red of 0.001 (0.255 of a byte) rounds away. A NaN channel
    // prints as 0.
    const Case cases[] = {
        {{1, 0.5f, 0, 1}, "#FF8000"},
        {{0x1A / 255.0f, 0x2B / 255.0f, 0x3C / 255.0f, 1}, "#1A2B3C"},
        {{1, 0, 0, 0.5f}, "rgba(255, 0, 0, 0.5)"},
        {{1, 1, 1, 0}, "rgba(255, 255, 255, 0)"},
        {{0, 0, 0, 0}, "transparent"},
        {{0, 0, 0, -0.5f}, "transparent"},
        {{0, 0, 0, 0.3333f}, "rgba(0, 0, 0, 0.333)"},
        {{0.001f, 0, 0, 0}, "transparent"},              // rounds to byte 0
        {{0.5f / 255.0f, 0, 0, 0}, "rgba(1, 0, 0, 0)"},  // halves round away from zero
        {{2, -1, 0.5f, 1}, "#FF0080"},
        {{1, 1, 1, 1.5f}, "#FFFFFF"},
        {{nan, nan, nan, 1}, "#000000"},
        {{0, 0, 0, nan}, "rgba(0, 0, 0, 0)"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.color.to_css(), c.css) << c.color.debug();
}

// The printed texts are compared, not the colours. Printing rounds channels to bytes, so a colour
// such as the oklch one need not come back equal, but printing it a second time must change
// nothing.
TEST(ColorPrint, PrintedFormsParseBack) {
    const char* inputs[] = {"#1A2B3C",
                            "rgba(255, 0, 0, 0.5)",
                            "transparent",
                            "rgba(12, 34, 56, 0.125)",
                            "oklch(0.7 0.1 200 / 0.4)",
                            "lab(30 20 -40)",
                            "hsl(200 50% 40%)"};
    for (const char* text : inputs) {
        Color first = Color::parse(text).value();
        CssResult<Color> again = Color::parse(first.to_css());
        ASSERT_TRUE(again.ok()) << first.to_css();
        EXPECT_EQ(again->to_css(), first.to_css()) << text;
    }
}

TEST(ColorPrint, DebugForm) {
    // The extra parentheses are needed because the macro would otherwise split its arguments at
    // the commas inside the braces.
    EXPECT_EQ((Color{1, 0.5f, 0, 0.25f}).debug(), "Color { r: 1, g: 0.5, b: 0, a: 0.25 }");
}

TEST(AngleText, Degrees) {
    struct Case {
        const char* text;
        std::optional<float> degrees;
    };
    // All accepted rows work out in degrees: 0.25 of a turn and 100 of the 400 gradians in a
    // circle are both 90, and a bare number is already in degrees. Space before the unit is
    // allowed. Unlike colour names, units are case-sensitive, so 90DEG is refused.
    const Case cases[] = {
        {"90deg", 90.0f},      {" 0.25turn ", 90.0f}, {"100grad", 90.0f},    {"90", 90.0f},
        {"-45deg", -45.0f},    {"1.5e2deg", 150.0f},  {"90 deg", 90.0f},     {"90DEG", std::nullopt},
        {"abc", std::nullopt}, {"", std::nullopt},    {"deg", std::nullopt}, {"90px", std::nullopt},
    };
    for (const Case& c : cases) {
        std::optional<float> got = parse_angle_deg(c.text);
        // Checks that both sides agree on having a value before either is dereferenced. In a
        // refused row both are empty and there is nothing more to compare.
        ASSERT_EQ(got.has_value(), c.degrees.has_value()) << c.text;
        if (got) {
            EXPECT_FLOAT_EQ(*got, *c.degrees) << c.text;
        }
    }
    EXPECT_NEAR(parse_angle_deg("1rad").value(), 57.2958f, 1e-4f);
    // An infinite angle is returned as a value and not refused, so a caller cannot take a result
    // to be finite.
    EXPECT_TRUE(std::isinf(parse_angle_deg("infdeg").value()));
}

}  // namespace
}  // namespace design_core
