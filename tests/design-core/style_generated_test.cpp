// Generated declaration lists and theme blocks: whatever the text, reading it never fails, and what
// is written reads back to the same text.

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "design-core/css/declarations.h"
#include "design-core/style/style.h"
#include "design-core/style/theme.h"

using namespace design_core;

namespace {

// Shorthands stand beside properties they overlap with, such as border and border-top, so that one
// list can set the same side twice. Adding or moving an entry changes the texts drawn from the
// same seed.
const char* const kNames[] = {"width",
                              "margin",
                              "padding",
                              "border",
                              "border-top",
                              "background",
                              "font",
                              "flex",
                              "gap",
                              "color",
                              "filter",
                              "--t",
                              "inset",
                              "grid-row-start",
                              "text-decoration",
                              "overflow",
                              "place-items",
                              "flex-flow",
                              "border-radius",
                              "line-height",
                              "cursor",
                              "fontSize",
                              "opacity",
                              "box-shadow",
                              "grid-template-columns",
                              "letter-spacing"};
// Fragments are joined with nothing between them, so "1px" and "50%" may become "1px50%". Lone
// quotes, brackets, backslashes and comment marks are there to leave constructs open. The space is
// listed twice and is therefore drawn twice as often.
const char* const kParts[] = {"1px",
                              "0",
                              "auto",
                              "50%",
                              "red",
                              "#fff",
                              "solid",
                              "none",
                              "/",
                              " ",
                              " ",
                              ",",
                              "(",
                              ")",
                              "\"",
                              "'",
                              ";",
                              "{",
                              "}",
                              "\\",
                              "url(a.png)",
                              "var(--t)",
                              "calc(1px + 2%)",
                              "!important",
                              "inherit",
                              "center",
                              "span 2",
                              "1fr",
                              "bold",
                              "Inter",
                              "12px/1.5",
                              "linear-gradient(red, blue)",
                              "/*",
                              "*/",
                              "</style>",
                              "\n",
                              "-",
                              "2",
                              "wrap",
                              "é"};

// size must not be zero, since it is the divisor; a count of zero gives an empty string. The
// generator is passed by reference so that successive calls continue one sequence instead of
// repeating it.
std::string generate(std::mt19937& rng, const char* const* list, std::size_t size, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += list[rng() % size];
    return out;
}

TEST(StyleGenerated, ParseAndWriteSettle) {
    std::mt19937 rng(20261216);
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        // One to five declarations, with values of one to six fragments. A fragment can itself be
        // a semicolon or an open quote, so the number parsed may differ.
        int declarations = 1 + static_cast<int>(rng() % 5);
        for (int d = 0; d < declarations; ++d) {
            text += kNames[rng() % std::size(kNames)];
            text += ": ";
            text += generate(rng, kParts, std::size(kParts), 1 + static_cast<int>(rng() % 6));
            text += "; ";
        }
        Style first = Style::parse(text);
        std::string written = first.to_css();
        Style second = Style::parse(written);
        // ASSERT ends the test at the first bad round, and the printed text is enough to repeat it
        // by itself.
        ASSERT_EQ(second.to_css(), written) << text;
        ASSERT_EQ(Style::parse(second.to_css()), second) << text;

        // Every name written is a plain property name.
        for (const auto& [name, value] : second.declarations()) {
            // Broken values can push odd text in front of a colon: in "width: ;(; margin: 1px" the
            // open parenthesis hides the next semicolon, which leaves "(; margin" where a name
            // belongs. Such a name must not be written out.
            EXPECT_TRUE(is_plain_property_name(name)) << name;
        }
    }
}

TEST(StyleGenerated, ThemeBlocksSettle) {
    std::mt19937 rng(7);
    for (int round = 0; round < 2000; ++round) {
        Theme theme;
        int tokens = static_cast<int>(rng() % 4);
        // Token names are limited to --t0, --t1 and --t2, so repeats occur. Two arguments of one
        // call draw from rng, and C++ leaves their order open, so another compiler may build other
        // themes from the same seed.
        for (int i = 0; i < tokens; ++i) {
            (void)theme.set("--t" + std::to_string(rng() % 3),
                            generate(rng, kParts, std::size(kParts), 1 + static_cast<int>(rng() % 5)));
        }
        int modes = static_cast<int>(rng() % 3);
        for (int i = 0; i < modes; ++i) {
            (void)theme.set_in_mode(
                generate(rng, kParts, std::size(kParts), static_cast<int>(rng() % 4)),
                "--t" + std::to_string(rng() % 3),
                generate(rng, kParts, std::size(kParts), 1 + static_cast<int>(rng() % 5)));
        }
        std::string css = theme.to_css();
        // The fragments include "</style>", which would end a style element in HTML. The output
        // must therefore avoid "</" and still read back to the same theme.
        ASSERT_EQ(css.find("</"), std::string::npos) << css;
        ASSERT_EQ(Theme::from_css(css), theme) << css;
        // Resolving any value against the theme terminates with an answer.
        for (const Token& t : theme.tokens) (void)theme.resolve_depth(t.value, 0);
    }
    // Random sheet text is read leniently.
    for (int round = 0; round < 2000; ++round) {
        // No closing brace is added after the generated parts, so the block is often still open
        // where the text ends.
        std::string text = ":root {" +
                           generate(rng, kParts, std::size(kParts), static_cast<int>(rng() % 20)) +
                           "--a: " + generate(rng, kParts, std::size(kParts), static_cast<int>(rng() % 5));
        Theme theme = Theme::from_css(text);
        ASSERT_EQ(Theme::from_css(theme.to_css()), theme) << text;
    }
}

TEST(StyleGenerated, DeepAndLongTextsGetAnAnswer) {
    std::string deep(100000, '(');
    deep += std::string(100000, ')');
    Style s;
    EXPECT_FALSE(s.set("width", deep));
    // Here the 50000 parentheses are left unclosed inside a var() fallback.
    EXPECT_FALSE(s.set("--x", "var(--x, " + std::string(50000, '(')));
    Theme t;
    // The theme takes the same text that Style refuses for width, and must hand it back unchanged
    // when it is read from a sheet, as the last check shows.
    EXPECT_TRUE(t.set("--deep", deep));
    std::string nested;
    for (int i = 0; i < 20000; ++i) nested += "var(--a, ";
    nested += "1px" + std::string(20000, ')');
    // The theme has no --a, so resolving would have to step through 20000 nested fallbacks to
    // reach 1px. It gives up with an empty result instead.
    EXPECT_EQ(t.resolve_depth(nested, 0), std::nullopt);
    EXPECT_EQ(Theme::from_css(":root { --deep: " + deep + " }").get("--deep"), deep);
}

}  // namespace
