/*
 * Checks colour reading, hex writing, hue conversion and white space trimming against fixed
 * expectations. Reading reports no error: a text it rejects yields color::GREY, so the table mixes
 * accepted spellings with near misses that must land on grey. Two of the hex checks send a parsed
 * colour back through to_hex, which ties both directions together.
 */
#include "shaders/color.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shaders/text.h"

namespace shaders {
namespace {

// One step of an 8-bit channel as a fraction: 0xaa * B is 170 / 255, about 0.667.
constexpr float B = 1.0f / 255.0f;

TEST(Color, ReadsHexRgbAndHslTexts) {
    struct Case {
        std::string text;
        Color color;
    };
    const Color red{1, 0, 0, 1};
    // Alpha is optional under both rgb and rgba, and values above the range clamp, so alpha 7
    // reads as 1. Thirty nines overflow a 64-bit integer and 400 nines overflow a double, yet both
    // must clamp to 255 rather than wrap or fail.
    for (const Case& t : std::vector<Case>{
             {"#abc", {0xaa * B, 0xbb * B, 0xcc * B, 1}},
             {"#abcd", {0xaa * B, 0xbb * B, 0xcc * B, 0xdd * B}},
             {"#aabbcc", {0xaa * B, 0xbb * B, 0xcc * B, 1}},
             {"#AABBCC80", {0xaa * B, 0xbb * B, 0xcc * B, 0x80 * B}},
             {"#abcde", color::GREY},
             {"#abcdef0", color::GREY},
             {"#abg", color::GREY},
             {"#", color::GREY},
             {"rgba(255, 0, 0)", red},
             {"rgb(255, 0, 0, 0.5)", {1, 0, 0, 0.5f}},
             {"rgb(255,0,0,.5)", {1, 0, 0, 0.5f}},
             {"rgb(255,0,0,1.)", red},
             {"rgb(255,0,0,7)", red},
             {"rgb (255,0,0)", red},
             {"rgb(100%, 0%, 0%)", color::GREY},
             {"rgb(254.5, 0, 0)", color::GREY},
             {"rgb(255 0 0)", color::GREY},
             {"rgb(-1, 0, 0)", color::GREY},
             {"rgb(255, 0, 0, 50%)", color::GREY},
             {"rgb(255, 0, 0, 1.2.3)", color::GREY},
             {"rgb(255, 0, 0, .)", color::GREY},
             {"rgb(255, 0)", color::GREY},
             {"rgb(1, 2, 3, 4, 5)", color::GREY},
             {"RGB(255, 0, 0)", color::GREY},
             {"rgb(255, 0, 0", color::GREY},
             {"rgb(" + std::string(30, '9') + ", 0, 0)", red},
             {"rgb(" + std::string(400, '9') + ", 0, 0)", red},
             {"hsl(120, 100%, 50%)", {0, 1, 0, 1}},
             {"hsla(0, 100%, 50%, 0.25)", {1, 0, 0, 0.25f}},
             {"hsl(0, 0%, 30%)", {0.3f, 0.3f, 0.3f, 1}},
             {"hsl(120deg, 100%, 50%)", color::GREY},
             {"hsl(120, 100, 50%)", color::GREY},
             {"red", color::GREY},
             {"transparent", color::GREY},
             {"", color::GREY},
             {" \t\n", color::GREY},
             {"\u3000#abc\u00a0", {0xaa * B, 0xbb * B, 0xcc * B, 1}},
             {"rgb(\u0085255,0,0)", red},
             {"rgb(\ufeff255,0,0)", color::GREY},
         }) {
        const Color c = color::parse(t.text);
        EXPECT_NEAR(c.r, t.color.r, 1e-6) << t.text;
        EXPECT_NEAR(c.g, t.color.g, 1e-6) << t.text;
        EXPECT_NEAR(c.b, t.color.b, 1e-6) << t.text;
        EXPECT_NEAR(c.a, t.color.a, 1e-6) << t.text;
    }
}

TEST(Color, WritesHex) {
    EXPECT_EQ(color::to_hex({1, 0, 0, 1}), "#ff0000");
    // Half alpha is 127.5 of 255 and rounds up to 128, hex 80.
    EXPECT_EQ(color::to_hex({1, 0, 0, 0.5f}), "#ff000080");
    // Channels clamp before writing: 2 gives ff, -1 gives 00, and alpha 3 becomes 1, which drops
    // the alpha digits.
    EXPECT_EQ(color::to_hex({2, -1, 0.5f, 3}), "#ff0080");
    EXPECT_EQ(color::to_hex(color::parse("#e0eaff")), "#e0eaff");
    EXPECT_EQ(color::to_hex(color::parse("#12345678")), "#12345678");
}

TEST(Color, HueWrapsOnce) {
    EXPECT_DOUBLE_EQ(color::hsl_rgba(0, 1, -0.25), color::hsl_rgba(0, 1, 0.75));
    EXPECT_DOUBLE_EQ(color::hsl_rgba(0, 1, 1.25), color::hsl_rgba(0, 1, 0.25));
    EXPECT_DOUBLE_EQ(color::hsl_rgba(0, 1, 2.5), 0.0);  // 1.5 after one wrap: past 2/3, so p
}

TEST(Color, ReadsLongListsOfPartsInBoundedWork) {
    std::string text = "rgb(";
    // Builds 1,000,001 parts, far more than the four a colour can take.
    for (int i = 0; i < 1'000'000; ++i) text += "1,";
    text += "1)";
    EXPECT_EQ(color::parse(text), color::GREY);
}

TEST(Text, TrimsUnicodeWhiteSpace) {
    struct Case {
        const char* text;
        const char* trimmed;
    };
    // U+FEFF and U+200B do not count as white space and must stay. The bytes c2 and e2 80 begin
    // white space characters but lack the last byte, so they must be kept too.
    for (const Case& t : std::vector<Case>{{"  a b \t", "a b"},
                                           {"\u0085\u00a0\u1680a\u2000\u200a\u2028\u2029\u202f\u205f\u3000", "a"},
                                           {"\ufeffa", "\ufeffa"},
                                           {"\u200ba", "\u200ba"},
                                           {"\xc2", "\xc2"},
                                           {"a\xe2\x80", "a\xe2\x80"},
                                           {"", ""}}) {
        EXPECT_EQ(trim(t.text), t.trimmed) << t.text;
    }
}

}  // namespace
}  // namespace shaders
