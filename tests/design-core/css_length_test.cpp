/*
 * Checks how CSS text becomes lengths, numbers, integers and aspect ratios, and how those values
 * print back. Most tests walk a table of rows, parse the text of a row and compare either the
 * value and its canonical text or the error, which must carry the input unchanged. Two of the
 * length tests go one step further and resolve the parsed value against viewport sizes, font sizes
 * and a percentage basis.
 */
#include "design-core/css/length.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace design_core {
// Internal linkage: other test files may print lengths their own way.
static void PrintTo(const Dim& d, std::ostream* os) {
    *os << d.to_css();
}
}  // namespace design_core

using namespace design_core;

namespace {

// Absolute units turn into px while parsing: 12pt is 12 * 96 / 72 = 16px, and 1cm is 96 / 2.54,
// printed as 37.795px because the text keeps at most three decimals. A zero without a unit is
// accepted as px whatever its sign or exponent, and a calc() whose terms share one unit collapses
// to that plain unit.
TEST(Dim, ParseAndPrint) {
    struct Case {
        const char* in;
        Dim::Kind kind;
        const char* out;
    } cases[] = {
        {"10px", Dim::Kind::Px, "10px"},
        {" 10 PX ", Dim::Kind::Px, "10px"},
        {"10 px", Dim::Kind::Px, "10px"},
        {"1.5EM", Dim::Kind::Em, "1.5em"},
        {".5rem", Dim::Kind::Rem, "0.5rem"},
        {"+5px", Dim::Kind::Px, "5px"},
        {"1.0px", Dim::Kind::Px, "1px"},
        {"-2.25px", Dim::Kind::Px, "-2.25px"},
        {"5.px", Dim::Kind::Px, "5px"},
        {"50%", Dim::Kind::Pct, "50%"},
        {"50 %", Dim::Kind::Pct, "50%"},
        {"0%", Dim::Kind::Pct, "0%"},
        {"12.5vw", Dim::Kind::Vw, "12.5vw"},
        {"100VH", Dim::Kind::Vh, "100vh"},
        {"0", Dim::Kind::Px, "0px"},
        {"-0", Dim::Kind::Px, "0px"},
        {"0.0", Dim::Kind::Px, "0px"},
        {"+0e5", Dim::Kind::Px, "0px"},
        {"-0px", Dim::Kind::Px, "0px"},
        {"1in", Dim::Kind::Px, "96px"},
        {"12pt", Dim::Kind::Px, "16px"},
        {"1pc", Dim::Kind::Px, "16px"},
        {"1cm", Dim::Kind::Px, "37.795px"},
        {"10mm", Dim::Kind::Px, "37.795px"},
        {"40q", Dim::Kind::Px, "37.795px"},
        {"1e3px", Dim::Kind::Px, "1000px"},
        {"1E3PX", Dim::Kind::Px, "1000px"},
        {"1em", Dim::Kind::Em, "1em"},
        {"2e1em", Dim::Kind::Em, "20em"},
        {"1.23456px", Dim::Kind::Px, "1.235px"},
        {"\u00a010px\u2003", Dim::Kind::Px, "10px"},
        {"none", Dim::Kind::Auto, "auto"},
        {"AUTO", Dim::Kind::Auto, "auto"},
        {"fit-content", Dim::Kind::FitContent, "fit-content"},
        {"-webkit-fit-content", Dim::Kind::FitContent, "fit-content"},
        {"-moz-fit-content", Dim::Kind::FitContent, "fit-content"},
        {"Min-Content", Dim::Kind::MinContent, "min-content"},
        {"max-content", Dim::Kind::MaxContent, "max-content"},
        {"calc(10px + 5px)", Dim::Kind::Px, "15px"},
        {"calc(20px + 50%)", Dim::Kind::Calc, "calc(50% + 20px)"},
        {"min(100%, 500px)", Dim::Kind::Math, "min(100%, 500px)"},
        {"calc(10px)  ", Dim::Kind::Px, "10px"},
        {"calc(50%)", Dim::Kind::Pct, "50%"},
        {"calc(1px - 1px)", Dim::Kind::Px, "0px"},
    };
    for (const auto& c : cases) {
        auto r = Dim::parse_css(c.in);
        // ASSERT leaves the test at the first refused row, since the lines below dereference the
        // result.
        ASSERT_TRUE(r.ok()) << c.in;
        EXPECT_EQ(r->kind(), c.kind) << c.in;
        EXPECT_EQ(r->to_css(), c.out) << c.in;
        // The canonical text is a fixed point.
        auto again = Dim::parse_css(r->to_css());
        ASSERT_TRUE(again.ok()) << c.in;
        // The text is compared here and not the value, because printing rounds: 1cm holds about
        // 37.7953 and its text parses back to 37.795, yet both print the same.
        EXPECT_EQ(again->to_css(), c.out) << c.in;
    }
}

TEST(Dim, Values) {
    EXPECT_EQ(*Dim::parse_css("10px"), Dim::px(10));
    EXPECT_EQ(*Dim::parse_css("1.5em"), Dim::em(1.5f));
    EXPECT_EQ(*Dim::parse_css("50%"), Dim::pct(50));
    EXPECT_EQ(*Dim::parse_css("0"), Dim::px(0));
    EXPECT_EQ(*Dim::parse_css("-0"), Dim::px(0));
    // These comparisons have no tolerance, so the conversions must give 96 and 16 to the last bit.
    EXPECT_EQ(Dim::parse_css("1in")->number(), 96.0f);
    EXPECT_EQ(Dim::parse_css("12pt")->number(), 16.0f);
    EXPECT_EQ(Dim::parse_css("calc(10px + 5px)")->number(), 15.0f);
    // The order in the text does not matter, as each unit has its own field in the sum. The extra
    // parentheses keep the preprocessor from splitting the braced list at its comma into two macro
    // arguments.
    EXPECT_EQ(Dim::parse_css("calc(20px + 50%)")->sum(), (Calc{.px = 20, .pct = 50}));
    EXPECT_NE(Dim::px(1), Dim::em(1));
    EXPECT_EQ(Dim(), Dim::px(0));
    EXPECT_EQ(Dim::auto_(), *Dim::parse_css("none"));
}

// A bare number is refused unless it is zero, so 5 fails where 0 parses. A number beyond the float
// range fails too, as 1e39 exceeds the maximum of about 3.4e38. Math that yields a plain number,
// such as calc(2 * 3), is no length, and text left over after a complete length rejects the whole
// input.
TEST(Dim, Refused) {
    const char* cases[] = {
        "5",
        "-3",
        "10vmin",
        "2ch",
        "1ex",
        "1vmax",
        "1fr",
        "10px 20px",
        "px",
        "em",
        "1e",
        "1-2px",
        "1.2.3px",
        ".px",
        "1e39px",
        "-1e39px",
        "infpx",
        "nanpx",
        "inf",
        "1e",
        "",
        "   ",
        "calc(10px) x",
        "var(--gap)",
        "env(x)",
        "calc(2 * 3)",
        "min(1, 2)",
        "10px)",
        "calc(1px",
        "calc(1px))",
        "fit-content(10px)",
        "-webkit-max-content",
        "\u00a0",
        "1 0px",
        "1em2",
        "10px;",
    };
    for (const char* in : cases) {
        auto r = Dim::parse_css(in);
        ASSERT_FALSE(r.ok()) << in;
        EXPECT_STREQ(r.error().kind, "length");
        // The stored value is the input as given, so the row of three spaces must come back
        // untrimmed.
        EXPECT_EQ(r.error().value, in);
        EXPECT_EQ(r.error().message(), std::string("invalid length value `") + in + "`");
    }
    EXPECT_EQ(Dim::parse_css("5").error().message(), "invalid length value `5`");
}

TEST(Dim, EveryUnit) {
    // The sizes differ from one another so that a mix-up shows: 2em is 2 * 20 = 40 while 2rem is 2
    // * 16 = 32, and 10vw is 100 while 10vh is 50.
    LengthContext c{.viewport_width = 1000, .viewport_height = 500, .font_size = 20, .root_font_size = 16};
    struct Case {
        const char* in;
        float px;  // resolved with a basis of 200
    } cases[] = {
        {"3px", 3},           {"25%", 50},          {"2em", 40}, {"2rem", 32},  {"10vw", 100},
        {"10vh", 50},         {"1in", 96},          {"3pt", 4},  {"1pc", 16},   {"2.54cm", 96},
        {"25.4mm", 96},       {"101.6q", 96},       {"0", 0},    {"auto", NAN}, {"min-content", NAN},
        {"max-content", NAN}, {"fit-content", NAN},
    };
    for (const auto& k : cases) {
        auto d = Dim::parse_css(k.in);
        ASSERT_TRUE(d.ok()) << k.in;
        auto v = d->resolve(c, 200.0f);
        // NAN marks the keyword rows, which must resolve to no value. NaN never equals itself, so
        // the marker has to be tested with isnan.
        if (std::isnan(k.px)) {
            EXPECT_FALSE(v) << k.in;
        } else {
            ASSERT_TRUE(v) << k.in;
            EXPECT_FLOAT_EQ(*v, k.px) << k.in;
        }
    }
}

// A percentage needs a basis, so even 0% gives no value without one. The long calc() row adds 10
// for 1em, 32 for 2rem, 100 for 10vw, 80 for 10vh, 5 for 10% of 50 and 1px, which makes 228. In
// clamp(10px, 50%, 300px) the bases 100, 10 and 1000 give a middle value of 50, 5 and 500, so the
// results are 50, the lower bound 10 and the upper bound 300.
TEST(Dim, Resolve) {
    LengthContext c{.viewport_width = 1000, .viewport_height = 800, .font_size = 10, .root_font_size = 16};
    struct Case {
        const char* in;
        std::optional<float> basis;
        std::optional<float> out;
        bool has_percent;
    } cases[] = {
        {"calc(50% + 10px)", std::nullopt, std::nullopt, true},
        {"calc(50% + 10px)", 200.0f, 110.0f, true},
        {"50%", std::nullopt, std::nullopt, true},
        {"0%", std::nullopt, std::nullopt, true},
        {"50%", 300.0f, 150.0f, true},
        {"10px", std::nullopt, 10.0f, false},
        {"calc(1em + 1rem)", std::nullopt, 26.0f, false},
        {"calc(10vw - 10vh)", std::nullopt, 20.0f, false},
        {"calc(1em + 2rem + 10vw + 10vh + 10% + 1px)", 50.0f, 10 + 1 + 32 + 100 + 80 + 5.0f, true},
        {"min(100%, 500px)", 300.0f, 300.0f, true},
        {"min(100%, 500px)", 900.0f, 500.0f, true},
        {"min(100%, 500px)", std::nullopt, std::nullopt, true},
        {"max(1em, 1rem)", std::nullopt, 16.0f, false},
        {"clamp(10px, 50%, 300px)", 100.0f, 50.0f, true},
        {"clamp(10px, 50%, 300px)", 10.0f, 10.0f, true},
        {"clamp(10px, 50%, 300px)", 1000.0f, 300.0f, true},
        {"clamp(10px, 5vw, 1em)", std::nullopt, 10.0f, false},
        {"auto", 100.0f, std::nullopt, false},
        {"auto", std::nullopt, std::nullopt, false},
    };
    for (const auto& k : cases) {
        auto d = Dim::parse_css(k.in);
        ASSERT_TRUE(d.ok()) << k.in;
        // This depends on the text alone and not on the basis. A false answer does not promise a
        // value: auto has no percentage and still resolves to nothing.
        EXPECT_EQ(d->has_percent(), k.has_percent) << k.in;
        auto v = d->resolve(c, k.basis);
        ASSERT_EQ(v.has_value(), k.out.has_value()) << k.in;
        if (v) {
            EXPECT_FLOAT_EQ(*v, *k.out) << k.in;
        }
    }
}

// A percentage becomes a fraction, so 50% is 0.5. The keyword none counts as 0, but in lower case
// only: NONE is refused.
TEST(Number, Table) {
    struct Case {
        const char* in;
        std::optional<float> value;
        const char* out;
    } cases[] = {
        {"1", 1.0f, "1"},           {" 2.5 ", 2.5f, "2.5"},     {"50%", 0.5f, "0.5"},
        {"50 %", 0.5f, "0.5"},      {"none", 0.0f, "0"},        {"-0.25", -0.25f, "-0.25"},
        {"1e2", 100.0f, "100"},     {".5", 0.5f, "0.5"},        {"0.33333", 0.33333f, "0.333"},
        {"NONE", std::nullopt, ""}, {"inf", std::nullopt, ""},  {"nan", std::nullopt, ""},
        {"", std::nullopt, ""},     {"1e39", std::nullopt, ""}, {"1px", std::nullopt, ""},
        {"%", std::nullopt, ""},    {"1 2", std::nullopt, ""},
    };
    for (const auto& c : cases) {
        auto r = Number::parse_css(c.in);
        if (!c.value) {
            ASSERT_FALSE(r.ok()) << c.in;
            EXPECT_EQ(r.error(), CssError::invalid("number", c.in));
            continue;
        }
        ASSERT_TRUE(r.ok()) << c.in;
        // The value keeps its precision while the text is rounded: 0.33333 stays as parsed and
        // prints as 0.333.
        EXPECT_EQ(r->value, *c.value) << c.in;
        EXPECT_EQ(r->to_css(), c.out) << c.in;
    }
}

// Only an optional sign and digits are accepted, so 3e2 fails here although Number reads 1e2 as
// 100. Values one step outside the 32-bit range are refused and do not wrap.
TEST(Int, Table) {
    struct Case {
        const char* in;
        // The lowest value is written as -2147483647 - 1 because C++ negates a positive literal,
        // and 2147483648 does not fit a 32-bit int.
        std::optional<std::int32_t> value;
        const char* out;
    } cases[] = {
        {" 42 ", 42, "42"},
        {"-7", -7, "-7"},
        {"+3", 3, "3"},
        {"0", 0, "0"},
        {"-0", 0, "0"},
        {"2147483647", 2147483647, "2147483647"},
        {"-2147483648", -2147483647 - 1, "-2147483648"},
        {"1.5", std::nullopt, ""},
        {"3e2", std::nullopt, ""},
        {"", std::nullopt, ""},
        {"2147483648", std::nullopt, ""},
        {"-2147483649", std::nullopt, ""},
        {"+", std::nullopt, ""},
        {"-", std::nullopt, ""},
        {"auto", std::nullopt, ""},
        {"1 2", std::nullopt, ""},
    };
    for (const auto& c : cases) {
        auto r = Int::parse_css(c.in);
        if (!c.value) {
            ASSERT_FALSE(r.ok()) << c.in;
            EXPECT_EQ(r.error(), CssError::invalid("integer", c.in));
            continue;
        }
        ASSERT_TRUE(r.ok()) << c.in;
        EXPECT_EQ(r->value, *c.value) << c.in;
        EXPECT_EQ(r->to_css(), c.out) << c.in;
    }
}

// A lower-case auto before the ratio is skipped, with or without a space after it, but auto alone
// gives no ratio. Both sides must be finite and above zero. A height of 1, given or implied, is
// left out of the text, so 2/1 prints as 2, while 0.5 / 0.25 is not reduced.
TEST(AspectRatio, Table) {
    struct Case {
        const char* in;
        const char* out;  // nullptr: refused
    } cases[] = {
        {"16/9", "16 / 9"},
        {" 16 / 9 ", "16 / 9"},
        {"2", "2"},
        {"2/1", "2"},
        {"auto 4/3", "4 / 3"},
        {"4/3 ", "4 / 3"},
        {"16/9/5", "16 / 9"},
        {"autoauto 2", "2"},
        {"1.5", "1.5"},
        {"0.5 / 0.25", "0.5 / 0.25"},
        {"auto2", "2"},
        {"auto", nullptr},
        {"AUTO 16/9", nullptr},
        {"0/1", nullptr},
        {"1/0", nullptr},
        {"-1", nullptr},
        {"16/", nullptr},
        {"auto auto 2", nullptr},
        {"", nullptr},
        {"/2", nullptr},
        {"inf", nullptr},
        {"1e39/1", nullptr},
        {"4 3", nullptr},
        {"nan/1", nullptr},
    };
    for (const auto& c : cases) {
        auto r = AspectRatio::parse_css(c.in);
        if (c.out == nullptr) {
            ASSERT_FALSE(r.ok()) << c.in;
            EXPECT_EQ(r.error().message(), std::string("invalid aspect-ratio value `") + c.in + "`");
            continue;
        }
        ASSERT_TRUE(r.ok()) << c.in;
        EXPECT_EQ(r->to_css(), c.out) << c.in;
    }
    EXPECT_FLOAT_EQ(AspectRatio::parse_css("16/9")->ratio(), 16.0f / 9.0f);
    // The part after the second slash has no effect on the height.
    EXPECT_EQ(AspectRatio::parse_css("16/9/5")->height, 9.0f);
}

}  // namespace
