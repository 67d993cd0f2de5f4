// Colour, font weight and font size as the cascade settles them (css-color-4 §14.1, css-fonts-4 §2.2
// and §2.5), with the monospace rescaling of keyword sizes.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "design-core/import/cascade.h"
#include "design-core/import/font_values.h"

using namespace design_core;
using namespace design_core::import;

namespace {

// Hands font_values small maps of declared properties and a parent made by parent_with, then
// checks both of its outputs: the returned FontValues and the map, which the call rewrites in
// place. Because of that rewriting, each case builds a new map and reads it back with get only
// after the call. The parent carries what a child can inherit here: colour, weight, whether the
// size stems from a keyword, and whether the family is monospace.
Inherit parent_with(std::string color = "red", std::uint16_t weight = 400, bool keyword_size = true,
                    bool monospace = false) {
    Inherit parent = Inherit::root(true);
    parent.color = std::move(color);
    parent.weight = weight;
    parent.keyword_size = keyword_size;
    parent.monospace = monospace;
    return parent;
}

// An absent property gives nullopt, so a declaration that was removed can be told from one kept
// with empty text.
std::optional<std::string> get(const PropertyValues& props, const char* name) {
    auto it = props.find(name);
    return it == props.end() ? std::nullopt : std::optional<std::string>(it->second);
}

}  // namespace

TEST(ImportFontValues, CurrentColour) {
    PropertyValues props{{"color", "currentColor"}, {"border-top-color", "currentColor"},
                         {"box-shadow", "0 0 2px CurrentColor, 1px 1px currentcolor"}};
    FontValues v = font_values(props, parent_with("red"), false);
    EXPECT_EQ(v.color, "red");
    // currentColor on color itself means the inherited colour, so the declaration goes and the
    // child simply inherits red.
    EXPECT_FALSE(get(props, "color"));
    EXPECT_EQ(get(props, "border-top-color"), "red");
    EXPECT_EQ(get(props, "box-shadow"), "0 0 2px red, 1px 1px red");

    // The element's own colour is settled before the other properties use it: the shadow turns
    // blue, not the parent's red.
    PropertyValues blue{{"color", "blue"}, {"box-shadow", "0 0 2px CurrentColor"}};
    EXPECT_EQ(font_values(blue, parent_with(), false).color, "blue");
    EXPECT_EQ(get(blue, "box-shadow"), "0 0 2px blue");

    PropertyValues initial{{"color", "initial"}};
    EXPECT_EQ(font_values(initial, parent_with(), false).color, "#000000");
    EXPECT_EQ(get(initial, "color"), "initial");
}

TEST(ImportFontValues, Weights) {
    struct Case {
        const char* value;
        std::uint16_t parent;
        std::uint16_t weight;
        std::optional<std::string> text;
    } cases[] = {
        {"bolder", 400, 700, "700"}, {"bolder", 600, 900, "900"}, {"bolder", 300, 400, "400"},
        {"lighter", 700, 400, "400"}, {"lighter", 800, 700, "700"}, {"lighter", 500, 100, "100"},
        {"1200", 400, 1000, "1000"}, {"0.5", 400, 1, "1"}, {"550.9", 400, 550, "550"},
        {" BOLD ", 400, 700, "700"}, {"normal", 700, 400, "400"}, {"inherit", 600, 600, std::nullopt},
        {"initial", 600, 600, "initial"}, {"heavy", 300, 300, "heavy"}, {"nan", 400, 0, "0"},
    };
    // Relative weights step from the parent: bolder gives 700 under 400 but 900 under 600. Numbers
    // lose their fraction and stay within 1 to 1000, so 550.9 gives 550 and 1200 gives 1000. An
    // unknown word such as heavy keeps the parent's weight and its own text.
    for (const Case& c : cases) {
        PropertyValues props{{"font-weight", c.value}};
        FontValues v = font_values(props, parent_with("red", c.parent), false);
        EXPECT_EQ(v.weight, c.weight) << c.value << " under " << c.parent;
        EXPECT_EQ(get(props, "font-weight"), c.text) << c.value;
    }
}

TEST(ImportFontValues, KeywordSizes) {
    struct Case {
        const char* value;
        bool parent_flag;
        std::string size;
        bool keyword_size;
    } cases[] = {
        {"small", false, "13px", true},   {"xxx-large", false, "48px", true}, {"LARGER", true, "1.2em", true},
        {"smaller", false, "0.833333em", false}, {"2rem", true, "2rem", false}, {"150%", true, "150%", true},
        {"1.5em", false, "1.5em", false}, {"20px", true, "20px", false},       {"", true, "", false},
    };
    // A size keyword sets the flag, px and rem clear it, and em, % and larger or smaller pass on
    // the parent's. The factor for smaller is 1 / 1.2 = 0.833333.
    for (const Case& c : cases) {
        PropertyValues props{{"font-size", c.value}};
        FontValues v = font_values(props, parent_with("red", 400, c.parent_flag), false);
        EXPECT_EQ(get(props, "font-size"), c.size) << c.value;
        EXPECT_EQ(v.keyword_size, c.keyword_size) << c.value;
    }
}

TEST(ImportFontValues, MonospaceScaling) {
    struct Case {
        const char* family;
        std::optional<std::string> size;  // declared font-size
        bool parent_monospace;
        bool page_import;
        std::optional<std::string> expected;
    } cases[] = {
        {"monospace", std::nullopt, false, true, "0.813em"},
        {"monospace", "medium", false, true, "13px"},
        {"monospace", "20px", false, true, "20px"},
        {"'monospace'", "1em", false, true, "0.813em"},
        {"Courier, monospace", std::nullopt, false, true, std::nullopt},
        {"sans-serif", std::nullopt, true, true, "1.231em"},
        {"sans-serif", "small", true, true, "16px"},
        {"monospace", std::nullopt, false, false, std::nullopt},
        {"monospace", "medium", true, true, "16px"},
    };
    // The factors are 13/16 = 0.813 on entering monospace and 16/13 = 1.231 on leaving it. Without
    // a declared size the factor is written as an em size; a 20px size is left alone.
    for (const Case& c : cases) {
        PropertyValues props{{"font-family", c.family}};
        if (c.size) props.emplace("font-size", *c.size);
        font_values(props, parent_with("red", 400, true, c.parent_monospace), c.page_import);
        EXPECT_EQ(get(props, "font-size"), c.expected) << c.family << " " << c.size.value_or("-");
    }
}
