/*
 * Table tests for three helpers that work on CSS text: one turns a property name in camelCase,
 * snake_case or vendor-prefix spelling into its hyphenated form, one expands a shorthand name into
 * its longhands, and one collapses four side values into the shortest equivalent text. Each test
 * walks a local array of rows with non-fatal checks that stream the row's text, so one bad row is
 * named and the rest still run. The tests share no state and can run in any order.
 */
#include "design-core/css/property.h"

#include <gtest/gtest.h>

using namespace design_core;

namespace {

// Whitespace around the name is trimmed first, U+00A0 and U+3000 included. Then each capital
// becomes a hyphen plus its lower-case letter and each underscore a hyphen, so a leading capital
// is what gives "WebkitLineClamp" its prefix hyphen, and also why "Color" becomes "-color". "ms"
// starts in lower case and needs its own rule, which applies only when something follows it. Names
// starting with "--" are custom properties, which are case-sensitive, so they keep capitals and
// underscores.
TEST(NormalizePropertyName, Table) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"fontSize", "font-size"},
        {"  fontSize ", "font-size"},
        {"font-size", "font-size"},
        {"font_weight", "font-weight"},
        {"background_color", "background-color"},
        {"WebkitLineClamp", "-webkit-line-clamp"},
        {"MozAppearance", "-moz-appearance"},
        {"msTransform", "-ms-transform"},
        {"ms-transform", "-ms-transform"},
        {"ms-filter", "-ms-filter"},
        {"ms", "ms"},
        {"COLOR", "-c-o-l-o-r"},
        {"Color", "-color"},
        {"--Brand-Color", "--Brand-Color"},
        {" --my_Token ", "--my_Token"},
        {"-", "-"},
        {"--", "--"},
        {"\u00a0borderTopLeftRadius\u3000", "border-top-left-radius"},
        {"gridColumn2", "grid-column2"},
        {"f\u00e9eSize", "f\u00e9e-size"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(normalize_property_name(c.in), c.out) << c.in;
}

// Order is part of the result, because vectors compare element by element: sides go top, right,
// bottom, left, and "border" lists the four widths before the styles and colours. The lookup is
// exact: "Margin" and " margin" find nothing, and an unknown name gives an empty list, the same
// answer as for a longhand.
TEST(ShorthandLonghands, Table) {
    using V = std::vector<std::string>;
    struct Case {
        const char* name;
        V longhands;
    } cases[] = {
        {"margin", {"margin-top", "margin-right", "margin-bottom", "margin-left"}},
        {"padding", {"padding-top", "padding-right", "padding-bottom", "padding-left"}},
        {"inset", {"top", "right", "bottom", "left"}},
        {"border",
         {"border-top-width", "border-right-width", "border-bottom-width", "border-left-width",
          "border-top-style", "border-right-style", "border-bottom-style", "border-left-style",
          "border-top-color", "border-right-color", "border-bottom-color", "border-left-color"}},
        {"border-top", {"border-top-width", "border-top-style", "border-top-color"}},
        {"border-right", {"border-right-width", "border-right-style", "border-right-color"}},
        {"border-bottom", {"border-bottom-width", "border-bottom-style", "border-bottom-color"}},
        {"border-left", {"border-left-width", "border-left-style", "border-left-color"}},
        {"border-width", {"border-top-width", "border-right-width", "border-bottom-width", "border-left-width"}},
        {"border-style", {"border-top-style", "border-right-style", "border-bottom-style", "border-left-style"}},
        {"border-color", {"border-top-color", "border-right-color", "border-bottom-color", "border-left-color"}},
        {"border-radius",
         {"border-top-left-radius", "border-top-right-radius", "border-bottom-right-radius",
          "border-bottom-left-radius"}},
        {"gap", {"row-gap", "column-gap"}},
        {"grid-gap", {"row-gap", "column-gap"}},
        {"overflow", {"overflow-x", "overflow-y"}},
        {"flex", {"flex-grow", "flex-shrink", "flex-basis"}},
        {"flex-flow", {"flex-direction", "flex-wrap"}},
        {"place-content", {"align-content", "justify-content"}},
        {"place-items", {"align-items", "justify-items"}},
        {"place-self", {"align-self", "justify-self"}},
        {"font", {"font-style", "font-weight", "font-size", "line-height", "font-family"}},
        {"background", {"background-color", "background-image"}},
        {"text-decoration", {"text-decoration-line", "text-decoration-color"}},
        // Names without an entry: longhands, the grid placement names, case variants.
        {"grid-row-start", {}},
        {"grid-column", {}},
        {"row-gap", {}},
        {"grid-row-gap", {}},
        {"margin-top", {}},
        {"border-top-width", {}},
        {"border-", {}},
        {"Margin", {}},
        {" margin", {}},
        {"", {}},
    };
    int shorthands = 0;
    for (const auto& c : cases) {
        EXPECT_EQ(shorthand_longhands(c.name), c.longhands) << c.name;
        if (!c.longhands.empty()) ++shorthands;
    }
    // Counts the expected lists, not the results, so it guards the table itself: losing one
    // shorthand row gives 22 and fails. A new shorthand row needs this number raised.
    EXPECT_EQ(shorthands, 23);
}

// Values come in the order top, right, bottom, left. Left can go only when it equals right, then
// bottom only when it equals top, then right only when it equals top. So 1px 1px 1px 2px keeps all
// four, although its first three agree, while auto auto 0px auto loses just the last.
TEST(CompressFour, Table) {
    struct Case {
        const char *t, *r, *b, *l, *out;
    } cases[] = {
        {"0px", "0px", "0px", "0px", "0px"},
        {"1px", "2px", "1px", "2px", "1px 2px"},
        {"1px", "2px", "3px", "2px", "1px 2px 3px"},
        {"1px", "2px", "3px", "4px", "1px 2px 3px 4px"},
        {"1px", "1px", "1px", "2px", "1px 1px 1px 2px"},
        {"1px", "2px", "1px", "3px", "1px 2px 1px 3px"},
        {"auto", "auto", "0px", "auto", "auto auto 0px"},
        // Compared byte for byte: '0' and '0px' differ.
        {"0", "0px", "0", "0px", "0 0px"},
    };
    for (const auto& c : cases) EXPECT_EQ(compress_four(c.t, c.r, c.b, c.l), c.out) << c.out;
}

}  // namespace
