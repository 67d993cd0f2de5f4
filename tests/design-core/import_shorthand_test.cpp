// Shorthand expansion and logical names of the import: every grammar with its output order and its
// corners, `longhands_of` against `expand`, and the whole physical map.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "design-core/import/shorthand.h"

namespace {

using namespace design_core::import;

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Copies the expansion into owned strings so that it can be compared with literal tables. A
// refused value stays `nullopt`, which is distinct from an expansion with no entries.
std::optional<Pairs> expanded(std::string_view property, std::string_view value) {
    auto e = expand(property, value);
    if (!e) return std::nullopt;
    Pairs out;
    for (const auto& [name, v] : *e) out.emplace_back(name, v);
    return out;
}

// Builds the text for failure messages. A refusal prints as `nothing`, while an empty list would
// print as an empty string, so the two can be told apart.
std::string show(const std::optional<Pairs>& pairs) {
    if (!pairs) return "nothing";
    std::string out;
    for (const auto& [name, value] : *pairs) out += "[" + name + ": " + value + "] ";
    return out;
}

// One table row. `longhands` lists the expected pairs in output order, and `nullopt` means that
// `expand` must refuse the value.
struct Case {
    const char* property;
    const char* value;
    std::optional<Pairs> longhands;
};

// `values` must hold four entries in top, right, bottom, left order, because the loop indexes 0 to
// 3 without a check. With prefix `border-` and suffix `-width` the first entry is named
// `border-top-width`; with both empty, as for `inset`, it is just `top`.
Pairs sides(const std::string& prefix, const std::string& suffix, std::vector<std::string> values) {
    Pairs out;
    const char* names[] = {"top", "right", "bottom", "left"};
    for (int i = 0; i < 4; ++i) out.emplace_back(prefix + names[i] + suffix, values[i]);
    return out;
}

// Groups the output by side, then width, style and color within the side. For `top` and `bottom`
// that makes six pairs, the three of `top` first. The comparison is between vectors, so this order
// is part of what the tests check.
Pairs border_on(std::vector<std::string> side_names, const std::string& w, const std::string& s, const std::string& c) {
    Pairs out;
    for (const auto& side : side_names) {
        out.emplace_back("border-" + side + "-width", w);
        out.emplace_back("border-" + side + "-style", s);
        out.emplace_back("border-" + side + "-color", c);
    }
    return out;
}

// Listed in the order in which `border` must emit its sides; reordering it would break the
// expected lists built from it.
const std::vector<std::string> ALL_SIDES = {"top", "right", "bottom", "left"};

// Box shorthands take one to four tokens, and two-sided ones take one or two; an empty value or a
// surplus token refuses the whole declaration. Missing tokens are filled from the opposite side:
// `1px 2px 3px` gives left the 2px of right. For a two-sided form a single token serves both
// sides, so `inset-inline: 4px` sets left and right to 4px.
TEST(Expand, BoxSidesAndPairs) {
    // In `border-radius` the lists before and after the slash are filled to four corners
    // separately, then paired. For `1px 2px / 1px 5px` the top left corner gets 1px and 1px, which
    // collapses to `1px`, while the top right one gets `2px 5px`. A second slash or an empty side
    // refuses the value. Tokens are not checked for meaning here, as the `a b c d e` row fails by
    // count alone. Property names must be lower case, and longhands such as `margin-left` are not
    // expanded.
    const Case cases[] = {
        {"margin", "1px 2px 3px", sides("margin-", "", {"1px", "2px", "3px", "2px"})},
        {"margin", "1px 2px 3px 4px 5px", std::nullopt},
        {"margin", "", std::nullopt},
        {"padding", "1em", sides("padding-", "", {"1em", "1em", "1em", "1em"})},
        {"padding", "1px 2px", sides("padding-", "", {"1px", "2px", "1px", "2px"})},
        {"inset", "1px 2px 3px 4px", sides("", "", {"1px", "2px", "3px", "4px"})},
        {"inset-inline", "4px", Pairs{{"left", "4px"}, {"right", "4px"}}},
        {"inset-block", "1px auto", Pairs{{"top", "1px"}, {"bottom", "auto"}}},
        {"margin-block", "1px 2px", Pairs{{"margin-top", "1px"}, {"margin-bottom", "2px"}}},
        {"margin-inline", "auto", Pairs{{"margin-left", "auto"}, {"margin-right", "auto"}}},
        {"padding-block", "3px", Pairs{{"padding-top", "3px"}, {"padding-bottom", "3px"}}},
        {"padding-inline", "1px 2px", Pairs{{"padding-left", "1px"}, {"padding-right", "2px"}}},
        {"padding-inline", "1px 2px 3px", std::nullopt},
        {"border-width", "1px 2px", sides("border-", "-width", {"1px", "2px", "1px", "2px"})},
        {"border-style", "solid dashed dotted", sides("border-", "-style", {"solid", "dashed", "dotted", "dashed"})},
        {"border-color", "red", sides("border-", "-color", {"red", "red", "red", "red"})},
        {"border-color", "a b c d e", std::nullopt},
        {"border-block-width", "1px 2px", Pairs{{"border-top-width", "1px"}, {"border-bottom-width", "2px"}}},
        {"border-block-style", "solid", Pairs{{"border-top-style", "solid"}, {"border-bottom-style", "solid"}}},
        {"border-block-color", "red blue", Pairs{{"border-top-color", "red"}, {"border-bottom-color", "blue"}}},
        {"border-inline-width", "1px 2px", Pairs{{"border-left-width", "1px"}, {"border-right-width", "2px"}}},
        {"border-inline-style", "dotted", Pairs{{"border-left-style", "dotted"}, {"border-right-style", "dotted"}}},
        {"border-inline-color", "red blue", Pairs{{"border-left-color", "red"}, {"border-right-color", "blue"}}},
        {"border-inline-color", "", std::nullopt},
        {"border-radius", "10px / 20px", Pairs{{"border-top-left-radius", "10px 20px"}, {"border-top-right-radius", "10px 20px"},
                                               {"border-bottom-right-radius", "10px 20px"}, {"border-bottom-left-radius", "10px 20px"}}},
        {"border-radius", "1px 2px / 1px 5px", Pairs{{"border-top-left-radius", "1px"}, {"border-top-right-radius", "2px 5px"},
                                                     {"border-bottom-right-radius", "1px"}, {"border-bottom-left-radius", "2px 5px"}}},
        {"border-radius", "1px / 2px / 3px", std::nullopt},
        {"border-radius", "1px 2px 3px", Pairs{{"border-top-left-radius", "1px"}, {"border-top-right-radius", "2px"},
                                               {"border-bottom-right-radius", "3px"}, {"border-bottom-left-radius", "2px"}}},
        {"border-radius", "/ 2px", std::nullopt},
        {"gap", "1px 2px", Pairs{{"row-gap", "1px"}, {"column-gap", "2px"}}},
        {"grid-gap", "4px", Pairs{{"row-gap", "4px"}, {"column-gap", "4px"}}},
        {"overflow", "hidden auto", Pairs{{"overflow-x", "hidden"}, {"overflow-y", "auto"}}},
        {"overflow", "a b c", std::nullopt},
        {"place-content", "center", Pairs{{"align-content", "center"}, {"justify-content", "center"}}},
        {"place-items", "start end", Pairs{{"align-items", "start"}, {"justify-items", "end"}}},
        {"place-self", "auto center", Pairs{{"align-self", "auto"}, {"justify-self", "center"}}},
        {"color", "red", std::nullopt},
        {"Margin", "1px", std::nullopt},
        {"margin-left", "1px", std::nullopt},
    };
    // The text after `<<` is evaluated only when the comparison fails, so the second expansion
    // costs nothing in a passing run.
    for (const Case& c : cases) EXPECT_EQ(expanded(c.property, c.value), c.longhands) << c.property << ": " << c.value << " gave " << show(expanded(c.property, c.value));
}

// Tokens are sorted by kind, not by position. A style keyword in any letter case is emitted in
// lower case, a length or width keyword becomes the width, and whatever is left becomes the color,
// which is why `var(--w)` lands there. Parts not given are reset to `medium`, `none` and
// `currentcolor`, so even an empty value expands, unlike `margin`.
TEST(Expand, Borders) {
    // When a kind appears twice the later token wins: `red 1px blue 0 none DOTTED` ends as width
    // 0, style dotted, color blue. Blanks inside parentheses do not split, so `rgb(0 0 0)` stays
    // one color. Logical borders come out under physical names, block as top and bottom, inline as
    // left and right.
    const Case cases[] = {
        {"border", "2px dashed red", border_on(ALL_SIDES, "2px", "dashed", "red")},
        {"border", "Solid", border_on(ALL_SIDES, "medium", "solid", "currentcolor")},
        {"border", "thin", border_on(ALL_SIDES, "thin", "none", "currentcolor")},
        {"border", "", border_on(ALL_SIDES, "medium", "none", "currentcolor")},
        {"border", "red 1px blue 0 none DOTTED", border_on(ALL_SIDES, "0", "dotted", "blue")},
        {"border-top", "1px solid rgb(0 0 0)", border_on({"top"}, "1px", "solid", "rgb(0 0 0)")},
        {"border-right", "var(--w)", border_on({"right"}, "medium", "none", "var(--w)")},
        {"border-bottom", "inset", border_on({"bottom"}, "medium", "inset", "currentcolor")},
        {"border-left", "3px", border_on({"left"}, "3px", "none", "currentcolor")},
        {"border-block", "1px solid", border_on({"top", "bottom"}, "1px", "solid", "currentcolor")},
        {"border-inline", "1px solid", border_on({"left", "right"}, "1px", "solid", "currentcolor")},
        {"border-block-start", "1px", border_on({"top"}, "1px", "none", "currentcolor")},
        {"border-block-end", "1px", border_on({"bottom"}, "1px", "none", "currentcolor")},
        {"border-inline-start", "1px solid", border_on({"left"}, "1px", "solid", "currentcolor")},
        {"border-inline-end", "ridge", border_on({"right"}, "medium", "ridge", "currentcolor")},
        {"outline", "2px Dotted #00f", Pairs{{"outline-width", "2px"}, {"outline-style", "dotted"}, {"outline-color", "#00f"}}},
    };
    for (const Case& c : cases) EXPECT_EQ(expanded(c.property, c.value), c.longhands) << c.property << ": " << c.value << " gave " << show(expanded(c.property, c.value));
}

// Keeps the order grow, shrink, basis that `expand` must produce.
Pairs flex(const char* grow, const char* shrink, const char* basis) {
    return {{"flex-grow", grow}, {"flex-shrink", shrink}, {"flex-basis", basis}};
}

// Omitted `flex` parts do not fall back to the initial values: `2` gives shrink 1 and basis `0%`,
// and `30px` gives grow 1 and shrink 1. The keywords `none`, `initial` and `auto` each stand for a
// fixed triple, in any letter case and with surrounding blanks. More than three tokens, or none,
// are refused, whereas an empty `flex-flow` yields its defaults.
TEST(Expand, FlexListsGridAndDecoration) {
    // `grid-area` deals its parts out alternately: the first and third form the row, the second
    // and fourth the column, so 1, 2, 3, 4 become `1 / 3` and `2 / 4`. In `list-style` a `none`
    // fills the type unless another type follows, so `none circle` gives `circle`. Several
    // `text-decoration` line keywords are joined in one value, and the remaining parts are
    // recognised by kind and default to `solid`, `currentcolor` and `auto`.
    const Case cases[] = {
        {"flex", "2", flex("2", "1", "0%")},
        {"flex", "-1e3", flex("-1e3", "1", "0%")},
        {"flex", "+inf", flex("+inf", "1", "0%")},
        {"flex", "30px", flex("1", "1", "30px")},
        {"flex", "NONE", flex("0", "0", "auto")},
        {"flex", " Initial ", flex("0", "1", "auto")},
        {"flex", "auto", flex("1", "1", "auto")},
        {"flex", "2 3", flex("2", "3", "0%")},
        {"flex", "2 10%", flex("2", "1", "10%")},
        {"flex", "1 0 auto", flex("1", "0", "auto")},
        {"flex", "1 1 1 1", std::nullopt},
        {"flex", "", std::nullopt},
        {"flex-flow", "wrap column", Pairs{{"flex-direction", "column"}, {"flex-wrap", "wrap"}}},
        {"flex-flow", "Column", Pairs{{"flex-direction", "row"}, {"flex-wrap", "Column"}}},
        {"flex-flow", "", Pairs{{"flex-direction", "row"}, {"flex-wrap", "nowrap"}}},
        {"grid-area", "1 / 2 / 3 / 4 / 5", Pairs{{"grid-row", "1 / 3"}, {"grid-column", "2 / 4"}}},
        {"grid-area", "a", Pairs{{"grid-row", "a / auto"}, {"grid-column", "auto / auto"}}},
        {"grid-area", "1/span 2", Pairs{{"grid-row", "1 / auto"}, {"grid-column", "span 2 / auto"}}},
        {"list-style", "none", Pairs{{"list-style-type", "none"}, {"list-style-position", "outside"}, {"list-style-image", "none"}}},
        {"list-style", "square INSIDE", Pairs{{"list-style-type", "square"}, {"list-style-position", "inside"}, {"list-style-image", "none"}}},
        {"list-style", "url(a.png) none", Pairs{{"list-style-type", "none"}, {"list-style-position", "outside"}, {"list-style-image", "url(a.png)"}}},
        {"list-style", "none circle", Pairs{{"list-style-type", "circle"}, {"list-style-position", "outside"}, {"list-style-image", "none"}}},
        {"text-decoration", "underline dotted 2px blue",
         Pairs{{"text-decoration-line", "underline"}, {"text-decoration-style", "dotted"},
               {"text-decoration-color", "blue"}, {"text-decoration-thickness", "2px"}}},
        {"text-decoration", "underline overline red",
         Pairs{{"text-decoration-line", "underline overline"}, {"text-decoration-style", "solid"},
               {"text-decoration-color", "red"}, {"text-decoration-thickness", "auto"}}},
        {"text-decoration", "wavy from-font",
         Pairs{{"text-decoration-line", "none"}, {"text-decoration-style", "wavy"},
               {"text-decoration-color", "currentcolor"}, {"text-decoration-thickness", "from-font"}}},
    };
    for (const Case& c : cases) EXPECT_EQ(expanded(c.property, c.value), c.longhands) << c.property << ": " << c.value << " gave " << show(expanded(c.property, c.value));
}

// The six longhands appear in this order whatever the input, and those not given carry `normal`.
Pairs font(const char* style, const char* variant, const char* weight, const char* size, const char* line_height,
           const char* family) {
    return {{"font-style", style}, {"font-variant", variant}, {"font-weight", weight},
            {"font-size", size},   {"line-height", line_height}, {"font-family", family}};
}

// Tokens before the size are sorted into style, variant and weight; the size ends that part, an
// optional line height follows a slash, and the rest is the family. The slash may have blanks on
// either side. A value without both size and family is refused, which is why `12px`, `menu` and
// `12px / 2` give nothing.
TEST(Expand, Font) {
    // Runs of blanks in the family shrink to one, so `a   b` becomes `a b`, but quoted text keeps
    // its double blank. The keyword `condensed` is accepted and leaves no longhand behind.
    // `Italic` keeps its letter case, unlike the style keywords of `border`.
    const Case cases[] = {
        {"font", "bold 12px/1.5 Arial, sans-serif", font("normal", "normal", "bold", "12px", "1.5", "Arial, sans-serif")},
        {"font", "12px / 2 serif", font("normal", "normal", "normal", "12px", "2", "serif")},
        {"font", "12px/ 2 serif", font("normal", "normal", "normal", "12px", "2", "serif")},
        {"font", "italic 700 1em x", font("italic", "normal", "700", "1em", "normal", "x")},
        {"font", "Italic small-caps condensed 400 16px \"Open  Sans\"",
         font("Italic", "small-caps", "400", "16px", "normal", "\"Open  Sans\"")},
        {"font", "normal normal 12px a   b", font("normal", "normal", "normal", "12px", "normal", "a b")},
        {"font", "12px", std::nullopt},
        {"font", "menu", std::nullopt},
        {"font", "bold 700", std::nullopt},
        {"font", "12px /", std::nullopt},
        {"font", "12px/", std::nullopt},
        {"font", "12px / 2", std::nullopt},
        {"font", "", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(expanded(c.property, c.value), c.longhands) << c.property << ": " << c.value << " gave " << show(expanded(c.property, c.value));
}

// The color is a single value, while the other five may be comma lists with one entry per layer.
Pairs background(const char* color, const char* image, const char* position, const char* size, const char* repeat,
                 const char* clip) {
    return {{"background-color", color}, {"background-image", image},   {"background-position", position},
            {"background-size", size},   {"background-repeat", repeat}, {"background-clip", clip}};
}

// The value is split into layers at top-level commas, and each layer fills its own defaults. In
// the first row the second layer only holds `#fff`, yet it still adds `none`, `0% 0%`, `auto`,
// `repeat` and `border-box` to the lists, which keeps them equally long. A color is allowed only
// in the last layer, so `blue, red` is refused as a whole.
TEST(Expand, Background) {
    // A slash starts the size only outside parentheses, so the one in `rgb(0 0 0 / 50%)` belongs
    // to the color, and the later `blue` then replaces it. With two box keywords the second is the
    // clip: `Padding-Box content-box` gives `content-box`. `fixed` is consumed without producing a
    // longhand, so it does not get mistaken for something else.
    const Case cases[] = {
        {"background", "url(a.png) center / cover no-repeat, #fff",
         background("#fff", "url(a.png), none", "center, 0% 0%", "cover, auto", "no-repeat, repeat",
                    "border-box, border-box")},
        {"background", "red url(x) fixed", background("red", "url(x)", "0% 0%", "auto", "repeat", "border-box")},
        {"background", "blue, red", std::nullopt},
        {"background", "none", background("transparent", "none", "0% 0%", "auto", "repeat", "border-box")},
        {"background", "linear-gradient(red, blue) 10px 20px/50% auto Repeat-X Padding-Box content-box",
         background("transparent", "linear-gradient(red, blue)", "10px 20px", "50% auto", "repeat-x", "content-box")},
        {"background", "left top / 10px", background("transparent", "none", "left top", "10px", "repeat", "border-box")},
        {"background", "rgb(0 0 0 / 50%) blue", background("blue", "none", "0% 0%", "auto", "repeat", "border-box")},
        {"background", "", background("transparent", "none", "0% 0%", "auto", "repeat", "border-box")},
    };
    for (const Case& c : cases) EXPECT_EQ(expanded(c.property, c.value), c.longhands) << c.property << ": " << c.value << " gave " << show(expanded(c.property, c.value));
    // The direct functions must agree with the dispatch through `expand`, including for several
    // layers.
    EXPECT_EQ(expand_background("url(a), url(b)"), expand("background", "url(a), url(b)"));
    EXPECT_EQ(expand_font("12px x"), expand("font", "12px x"));
}

// These shorthands are not taken apart: the result is one pair under the shorthand's own name,
// with blanks and commas exactly as given.
TEST(Expand, WholeShorthandsPassTheValueOn) {
    for (const char* name : {"columns", "mask", "animation", "container", "transition", "border-image",
                             "scroll-margin", "scroll-padding"}) {
        // The extra parentheses around `Pairs{...}` are needed because the preprocessor would
        // otherwise split the macro argument at the commas inside the braces.
        EXPECT_EQ(expanded(name, " a  b , c "), (Pairs{{name, " a  b , c "}})) << name;
    }
}

TEST(BorderParts, Defaults) {
    BorderParts p = border_parts("");
    EXPECT_EQ(p.width, "medium");
    EXPECT_EQ(p.style, "none");
    EXPECT_EQ(p.color, "currentcolor");
    // The parts may come in any order. The style is lowered to `hidden`, while the color keeps its
    // upper-case letters.
    p = border_parts("HIDDEN thick #ABC");
    EXPECT_EQ(p.width, "thick");
    EXPECT_EQ(p.style, "hidden");
    EXPECT_EQ(p.color, "#ABC");
}

// Checks the fill rule of the box shorthands on its own: a missing second token copies the first,
// a missing third the first, and a missing fourth the second. Zero tokens and five tokens both
// give `nullopt` and never a partial result.
TEST(Four, OneToFourTokens) {
    using A = std::array<std::string_view, 4>;
    std::vector<std::string_view> t = {"a", "b", "c", "d", "e"};
    EXPECT_EQ(four(std::span(t).first(0)), std::nullopt);
    EXPECT_EQ(four(std::span(t).first(1)), (A{"a", "a", "a", "a"}));
    EXPECT_EQ(four(std::span(t).first(2)), (A{"a", "b", "a", "b"}));
    EXPECT_EQ(four(std::span(t).first(3)), (A{"a", "b", "c", "b"}));
    EXPECT_EQ(four(std::span(t).first(4)), (A{"a", "b", "c", "d"}));
    EXPECT_EQ(four(t), std::nullopt);
}

// The names that the next test walks through. A shorthand added to `expand` is compared with
// `longhands_of` only once it is listed here too.
const char* const SHORTHANDS[] = {
    "margin", "padding", "inset", "margin-block", "margin-inline", "padding-block", "padding-inline",
    "inset-block", "inset-inline", "border", "border-top", "border-right", "border-bottom", "border-left",
    "border-block", "border-inline", "border-block-start", "border-block-end", "border-inline-start",
    "border-inline-end", "border-width", "border-style", "border-color", "border-block-width",
    "border-block-style", "border-block-color", "border-inline-width", "border-inline-style",
    "border-inline-color", "border-radius", "outline", "gap", "grid-gap", "overflow", "place-content",
    "place-items", "place-self", "flex", "flex-flow", "grid-area", "list-style", "text-decoration", "font",
    "background", "columns", "mask", "animation", "container", "transition", "border-image", "scroll-margin",
    "scroll-padding",
};

// `longhands_of` gives the names without a value, so it must match `expand` in both content and
// order; comparing vectors checks both.
TEST(LonghandsOf, EqualsTheNamesExpandYields) {
    // A value of each shorthand's full form, so that every longhand is present in the expansion.
    auto full_value = [](std::string_view name) -> std::string {
        // `font` needs its own value because a lone `1px` has no family and would be refused. For
        // the names that fall through, one token is enough, since omitted parts are filled in or
        // the value is passed on whole.
        if (name == "font") return "italic small-caps bold 12px/2 serif";
        if (name == "flex") return "1 1 0";
        if (name == "background") return "url(a) 0 0 / 1px repeat border-box red";
        if (name == "grid-area") return "1 / 2 / 3 / 4";
        return "1px";
    };
    for (const char* name : SHORTHANDS) {
        auto e = expand(name, full_value(name));
        // Stops the test before `*e` is read, as dereferencing an empty optional is undefined.
        ASSERT_TRUE(e) << name;
        std::vector<std::string_view> names;
        // The collected views may point into `e`, so they are compared inside the same loop pass,
        // while `e` is still alive.
        for (const auto& [longhand, value] : *e) names.push_back(longhand);
        EXPECT_EQ(longhands_of(name), names) << name;
    }
    EXPECT_EQ(longhands_of("font"), (std::vector<std::string_view>{"font-style", "font-variant", "font-weight",
                                                                   "font-size", "line-height", "font-family"}));
    EXPECT_TRUE(longhands_of("color").empty());
    EXPECT_TRUE(longhands_of("").empty());
    // A shorthand that is passed on whole reports itself as its only longhand, whereas a plain
    // property such as `color` reports an empty list.
    EXPECT_EQ(longhands_of("columns"), (std::vector<std::string_view>{"columns"}));
}

// Under horizontal-tb and ltr (css-logical-1 §4), block-start and block-end are the top and bottom sides,
// inline-start and inline-end the left and right ones, the inline size the width and the block size the
// height; the legacy gap and word-wrap names are aliases.
TEST(Physical, AllRows) {
    // Collects the whole expected map, logical name first and physical name second, before any
    // lookup is made.
    std::vector<std::pair<std::string, std::string>> rows;
    const std::pair<const char*, const char*> sides[] = {
        {"block-start", "top"}, {"block-end", "bottom"}, {"inline-start", "left"}, {"inline-end", "right"}};
    for (const auto& [logical, side] : sides) {
        // The inset names lose their prefix altogether: `inset-block-start` maps to plain `top`,
        // while margin, padding and border names keep theirs.
        rows.emplace_back(std::string("inset-") + logical, side);
        for (const char* box : {"margin-", "padding-"})
            rows.emplace_back(box + std::string(logical), box + std::string(side));
        for (const char* part : {"-width", "-style", "-color"})
            rows.emplace_back("border-" + std::string(logical) + part, "border-" + std::string(side) + part);
    }
    // The empty prefix covers the plain sizes, so the same two lines yield `inline-size` to
    // `width` and `max-block-size` to `max-height`.
    for (const char* limit : {"", "min-", "max-"}) {
        rows.emplace_back(limit + std::string("inline-size"), limit + std::string("width"));
        rows.emplace_back(limit + std::string("block-size"), limit + std::string("height"));
    }
    rows.emplace_back("overflow-inline", "overflow-x");
    rows.emplace_back("overflow-block", "overflow-y");
    // The first word of a corner is the block side and the second the inline side, so `start-end`
    // is top and right, and `end-start` is bottom and left.
    const std::pair<const char*, const char*> corners[] = {{"start-start", "top-left"},
                                                           {"start-end", "top-right"},
                                                           {"end-start", "bottom-left"},
                                                           {"end-end", "bottom-right"}};
    for (const auto& [logical, corner] : corners)
        rows.emplace_back("border-" + std::string(logical) + "-radius",
                          "border-" + std::string(corner) + "-radius");
    rows.emplace_back("grid-row-gap", "row-gap");
    rows.emplace_back("grid-column-gap", "column-gap");
    rows.emplace_back("word-wrap", "overflow-wrap");
    // The total guards against a lost row: four sides with six names each give 24, then 6 sizes, 2
    // overflows, 4 corners and 3 aliases make 39.
    ASSERT_EQ(rows.size(), 39u);
    for (const auto& [name, to] : rows) EXPECT_EQ(physical(name), to) << name;
    // Names that must not be mapped: ones that are already physical, the shorthands
    // `margin-inline` and `border-inline-start`, which `expand` handles instead, the empty name,
    // and a name in the wrong letter case. The result is `nullopt`, not the name itself, so a
    // caller has to keep the original name in that case.
    for (const char* none :
         {"margin-left", "margin-inline", "border-inline-start", "", "Inline-Size", "width"}) {
        EXPECT_EQ(physical(none), std::nullopt) << none;
    }
}

}  // namespace
