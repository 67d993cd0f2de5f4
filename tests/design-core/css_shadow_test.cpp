/*
 * Tests for reading a box-shadow value into a list of shadows and printing it back in one
 * canonical form. The table sends each text through parser and printer together, so a row covers
 * part order, unit conversion, defaults and colour form at once. The second test looks at the
 * parsed fields directly, where a mistake in the parser cannot be hidden by the printer.
 */
#include "design-core/css/shadow.h"

#include <gtest/gtest.h>

#include <string>

using namespace design_core;

namespace {

TEST(Shadows, Table) {
    struct Row {
        const char* in;
        const char* out;  // nullptr: refused
    } rows[] = {
        {"0 4px 8px rgba(0,0,0,0.2)", "0px 4px 8px rgba(0, 0, 0, 0.2)"},
        {"red 2px 2px", "2px 2px 0px #FF0000"},
        {"2px 2px 4px -1px inset black", "inset 2px 2px 4px -1px #000000"},
        {"INSET 0 0 0 1px #abc", "inset 0px 0px 0px 1px #AABBCC"},
        {"inset inset 1px 1px", "inset 1px 1px 0px"},
        // A negative blur is invalid; one that a math function gives is clamped to 0.
        {"2px 2px -3px", nullptr},
        {"2px 2px calc(-3px)", "2px 2px 0px"},
        {"2px 2px 3px -3px", "2px 2px 3px -3px"},
        {"1px 1px 0 0", "1px 1px 0px"},
        {"1px red 1px blue", "1px 1px 0px #0000FF"},
        {"NONE", "none"},
        {"", "none"},
        {"   ", "none"},
        {"1in 1pt", "96px 1.333px 0px"},
        {"calc(1px + 2px) 0", "3px 0px 0px"},
        {"currentcolor 1px 1px", "1px 1px 0px"},
        {"red 1px 1px currentColor", "1px 1px 0px"},
        {"1px 1px", "1px 1px 0px"},
        {"1px 1px red, inset 0 0 2px blue", "1px 1px 0px #FF0000, inset 0px 0px 2px #0000FF"},
        {"1px 1px transparent", "1px 1px 0px transparent"},
        {"1em 1em red", nullptr},
        {"10% 0 red", nullptr},
        {"1px", nullptr},
        {"1px 2px 3px 4px 5px", nullptr},
        {"1px 2px bogus", nullptr},
        {"1px 1px red, 1px", nullptr},
        {"none, 1px 1px", nullptr},
        {"1vw 1px", nullptr},
    };
    for (const auto& row : rows) {
        auto parsed = Shadows::parse_css(row.in);
        if (!row.out) {
            // Fatal, so the error is not read from a successful result. The streamed value() runs
            // only when the check fails, which is when a value exists.
            ASSERT_FALSE(parsed.ok()) << row.in << " gave " << parsed.value().to_css();
            // The message quotes the whole input, even when only one layer is bad, as in "1px 1px
            // red, 1px".
            EXPECT_EQ(parsed.error().message(), std::string("invalid box-shadow value `") + row.in + "`");
            continue;
        }
        ASSERT_TRUE(parsed.ok()) << row.in << ": " << parsed.error().message();
        EXPECT_EQ(parsed.value().to_css(), row.out) << row.in;
    }
}

TEST(Shadows, Model) {
    auto s = Shadows::parse_css("2px 3px 4px -1px inset black, 1in 1pt").value();
    ASSERT_EQ(s.shadows.size(), 2u);
    EXPECT_EQ(s.shadows[0], (Shadow{Color{0, 0, 0, 1}, 2, 3, 4, -1, true}));
    // A layer without a colour leaves the field unset, which differs from black. The printer then
    // leaves the colour out.
    EXPECT_FALSE(s.shadows[1].color);
    EXPECT_EQ(s.shadows[1].x, 96.0f);
    EXPECT_FALSE(s.shadows[1].inset);
    EXPECT_EQ(Shadows{}.to_css(), "none");
}

}  // namespace
