/*
 * Tests for the low-level text helpers of CSS values: number printing, splitting at top-level
 * separators, unit conversion, strict number grammars, trimming and lower-casing. The helpers
 * differ in what they tolerate, and the tables fix those differences: some trim their input or
 * ignore case, others refuse both. Failed parses give an empty optional, while numbers too large
 * for a float still parse, as infinity.
 */
#include "design-core/css/value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace design_core;

namespace {

// Copies the views into strings, because a vector of string_view has no == against a vector of
// string.
std::vector<std::string> strs(const std::vector<std::string_view>& parts) {
    return {parts.begin(), parts.end()};
}

// Numbers are rounded to three decimals and lose trailing zeros: 16.666666 prints "16.667" and
// 0.9999 prints "1". A value that rounds to zero prints "0" without a minus sign. Values beyond
// the 64-bit integer range, infinities included, stop at its limits, and NaN prints "0".
TEST(FmtNum, Table) {
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float in;
        const char* out;
    } cases[] = {
        {12, "12"},          {0.1f, "0.1"},       {2.5f, "2.5"},      {1.0f / 3, "0.333"},
        {16.666666f, "16.667"}, {1.2345f, "1.235"}, {0.0005f, "0.001"}, {-0.0004f, "0"},
        {0.9999f, "1"},      {-0.0f, "0"},        {-2.5f, "-2.5"},    {-0.0005f, "-0.001"},
        {1e20f, "9223372036854775807"}, {-1e20f, "-9223372036854775808"}, {inf, "9223372036854775807"},
        {-inf, "-9223372036854775808"}, {std::nanf(""), "0"}, {1e-30f, "0"}, {100.5f, "100.5"},
        {123456.789f, "123456.789"},
    };
    for (const auto& c : cases) EXPECT_EQ(fmt_num(c.in), c.out) << c.in;
}

// Separators inside parentheses or quotes do not split. The whitespace and comma splitters drop
// empty pieces, but the slash splitter keeps them, so "1 / 2 / " ends in an empty third piece and
// a missing operand stays visible.
TEST(Splitters, Table) {
    EXPECT_EQ(strs(split_ws("1px  solid\tred")), (std::vector<std::string>{"1px", "solid", "red"}));
    EXPECT_EQ(strs(split_ws("calc(1px + 2px) 3px")), (std::vector<std::string>{"calc(1px + 2px)", "3px"}));
    EXPECT_EQ(strs(split_ws("a \"b c\"")), (std::vector<std::string>{"a", "\"b c\""}));
    EXPECT_TRUE(split_ws("").empty());
    EXPECT_TRUE(split_ws(" \t\u00a0\u3000").empty());
    EXPECT_EQ(strs(split_ws("a\u2003b")), (std::vector<std::string>{"a", "b"}));

    EXPECT_EQ(strs(split_commas("a, (b, c),, d")), (std::vector<std::string>{"a", "(b, c)", "d"}));
    EXPECT_EQ(strs(split_commas("'a, b', c")), (std::vector<std::string>{"'a, b'", "c"}));
    // An unmatched ")" ends splitting for the rest of the text, so both later commas stay inside
    // the one piece.
    EXPECT_EQ(strs(split_commas("a), b, c")), (std::vector<std::string>{"a), b, c"}));
    EXPECT_EQ(strs(split_commas("f(x, \")\"), g")), (std::vector<std::string>{"f(x, \")\")", "g"}));
    EXPECT_EQ(strs(split_commas("\"unclosed, x")), (std::vector<std::string>{"\"unclosed, x"}));

    EXPECT_EQ(strs(split_slash("1 / 2 / ")), (std::vector<std::string>{"1", "2", ""}));
    EXPECT_EQ(strs(split_slash("")), (std::vector<std::string>{""}));
    EXPECT_EQ(strs(split_slash("a(b/c)/d")), (std::vector<std::string>{"a(b/c)", "d"}));
}

// Everything follows from 96px to the inch: 12pt is 12 / 72 * 96 = 16, and 101.6q is 25.4mm, one
// inch. Unit names must already be lower case, and "px" itself gives no value, so callers handle
// it themselves.
TEST(AbsolutePx, Units) {
    EXPECT_EQ(absolute_px("pt", 12), 16.0f);
    EXPECT_EQ(absolute_px("in", 1), 96.0f);
    EXPECT_EQ(absolute_px("cm", 2.54f), 96.0f);
    EXPECT_EQ(absolute_px("mm", 25.4f), 96.0f);
    EXPECT_EQ(absolute_px("pc", 1), 16.0f);
    EXPECT_EQ(absolute_px("q", 101.6f), 96.0f);
    EXPECT_FALSE(absolute_px("PT", 12));
    EXPECT_FALSE(absolute_px("px", 12));
    EXPECT_FALSE(absolute_px("", 12));
}

// The second argument is what 100% stands for: "50%" with 255 gives 127.5. "none" counts as zero,
// but only in lower case.
TEST(NumberOrPercent, Table) {
    EXPECT_EQ(parse_number_or_percent("50 %", 1), 0.5f);
    EXPECT_EQ(parse_number_or_percent("none", 1), 0.0f);
    EXPECT_FALSE(parse_number_or_percent("NONE", 1));
    EXPECT_EQ(parse_number_or_percent(" 2.5 ", 1), 2.5f);
    EXPECT_EQ(parse_number_or_percent("50%", 255), 127.5f);
    EXPECT_FALSE(parse_number_or_percent("%", 1));
    EXPECT_TRUE(std::isinf(*parse_number_or_percent("inf", 1)));
}

// The whole text must match, with no trimming: " 5" and "5 " are refused here, while
// parse_number_or_percent accepts " 2.5 ". An exponent needs digits on both sides, so "e5" and
// "1e+" fail.
TEST(Decimal, Grammar) {
    for (const char* ok : {"5", "5.", ".5", "+5", "-5", "1e3", "1E-3", "1.5e+2", "0", "+.5e-3", "+inf", "-nan", "+0"}) {
        EXPECT_TRUE(parse_decimal(ok)) << ok;
    }
    for (const char* bad : {"", ".", "+", "-", "e5", "1e", "1e+", "5px", " 5", "--5", "+-5", "0x10", "1.2.3", "+e1", "in", "+ 5", "5 "}) {
        EXPECT_FALSE(parse_decimal(bad)) << bad;
    }
    // Out-of-range numbers are no parse failure: 1e39 is above the largest float and becomes
    // infinity, and 1e-400 becomes zero. A caller that needs a finite number has to check for it.
    EXPECT_TRUE(std::isinf(*parse_decimal("1e39")));
    EXPECT_TRUE(std::isinf(*parse_decimal("-1e400")));
    EXPECT_EQ(*parse_decimal("1e-400"), 0.0f);
    EXPECT_TRUE(std::isnan(*parse_decimal("NaN")));
    EXPECT_TRUE(std::isinf(*parse_decimal("Infinity")));
    EXPECT_EQ(*parse_decimal("0.1"), 0.1f);
    EXPECT_EQ(*parse_decimal("+2.5E1"), 25.0f);
    EXPECT_EQ(*parse_decimal("-Inf"), -std::numeric_limits<float>::infinity());
}

TEST(Integer, Grammar) {
    EXPECT_EQ(parse_integer("42", -100, 100), 42);
    EXPECT_EQ(parse_integer("+42", -100, 100), 42);
    EXPECT_EQ(parse_integer("-42", -100, 100), -42);
    EXPECT_FALSE(parse_integer("-1", 0, 100));
    EXPECT_FALSE(parse_integer("101", -100, 100));
    EXPECT_FALSE(parse_integer("+", -100, 100));
    EXPECT_FALSE(parse_integer("", -100, 100));
    EXPECT_FALSE(parse_integer("99999999999999999999", INT64_MIN, INT64_MAX));
    // The magnitude is one more than INT64_MAX, so reading the digits as a positive int64 and
    // negating afterwards would overflow on this valid input.
    EXPECT_EQ(parse_integer("-9223372036854775808", INT64_MIN, INT64_MAX), INT64_MIN);
}

TEST(TextConventions, TrimAndLower) {
    EXPECT_EQ(trim_ws("\u00a0 x y\u3000\n"), "x y");
    EXPECT_EQ(trim_ws("   "), "");
    // Only A to Z change; the two UTF-8 bytes of "Ä" pass through untouched.
    EXPECT_EQ(ascii_lower("ÄBC-Def"), "Äbc-def");
    EXPECT_EQ(CssError::invalid("length", "px").message(), "invalid length value `px`");
}

}  // namespace
