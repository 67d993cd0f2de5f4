/*
 * Checks how shorthands are split into typed longhands and extras, and what a refused one leaves
 * behind. Most tests parse a set-up text into a record, write one shorthand over it and compare
 * the complete longhand and extra lists, so a missing reset shows up as well as a wrong value.
 * `set` reports whether the result is drawn, while `set_shorthand` reports the kind of failure and
 * changes nothing when it refuses. Longhands are expected in table order, not in the order the
 * shorthand names them.
 */
#include <gtest/gtest.h>

#include "design-core/style/style.h"

using namespace design_core;

namespace {

using Decls = Declarations;

Style parsed(const char* text) {
    return Style::parse(text);
}

// Each shorthand written into an empty record (after an optional set-up), and the longhands and extras
// it leaves, as `longhand_declarations` and the extras list give them.
TEST(StyleShorthand, Expansions) {
    // Expected lists describe the whole record, so set-up values that survive are listed too. A
    // font without a weight keeps the earlier 300 but resets line-height to normal; flex-flow:
    // column keeps the earlier wrap. A `currentColor` border stores no colour and clears the
    // earlier red on that side.
    struct Case {
        const char* setup;
        const char* name;
        const char* value;
        bool drawn;
        Decls longhands;
        Decls extras;
    } cases[] = {
        {"",
         "margin",
         "1px 2px 3px",
         true,
         {{"margin-top", "1px"}, {"margin-right", "2px"}, {"margin-bottom", "3px"}, {"margin-left", "2px"}},
         {}},
        {"", "padding", "0 wide", false, {}, {{"padding", "0 wide"}}},
        {"",
         "margin",
         "0 auto",
         true,
         {{"margin-top", "0px"}, {"margin-right", "auto"}, {"margin-bottom", "0px"}, {"margin-left", "auto"}},
         {}},
        {"",
         "inset",
         "1px 2px 3px 4px",
         true,
         {{"top", "1px"}, {"right", "2px"}, {"bottom", "3px"}, {"left", "4px"}},
         {}},
        {"",
         "border-radius",
         "10px 20px / 5px",
         true,
         {{"border-top-left-radius", "10px 5px"},
          {"border-top-right-radius", "20px 5px"},
          {"border-bottom-right-radius", "10px 5px"},
          {"border-bottom-left-radius", "20px 5px"}},
         {}},
        {"",
         "border-top",
         "thick dashed currentColor",
         true,
         {{"border-top-width", "5px"}, {"border-top-style", "dashed"}},
         {}},
        {"border: 1px solid red",
         "border-top",
         "thick dashed currentColor",
         true,
         {{"border-top-width", "5px"},
          {"border-right-width", "1px"},
          {"border-bottom-width", "1px"},
          {"border-left-width", "1px"},
          {"border-top-style", "dashed"},
          {"border-right-style", "solid"},
          {"border-bottom-style", "solid"},
          {"border-left-style", "solid"},
          {"border-right-color", "#FF0000"},
          {"border-bottom-color", "#FF0000"},
          {"border-left-color", "#FF0000"}},
         {}},
        {"", "border", "50% solid", false, {}, {{"border", "50% solid"}}},
        {"", "gap", "normal 8px", true, {{"row-gap", "0px"}, {"column-gap", "8px"}}, {}},
        {"", "row-gap", "normal", true, {{"row-gap", "0px"}}, {}},
        {"", "row-gap", "8px", true, {{"row-gap", "8px"}}, {}},
        {"", "grid-column-gap", "4px", true, {{"column-gap", "4px"}}, {}},
        {"", "overflow", "hidden auto", true, {{"overflow-x", "hidden"}, {"overflow-y", "auto"}}, {}},
        {"", "place-items", "center", true, {{"align-items", "center"}, {"justify-items", "center"}}, {}},
        {"",
         "place-content",
         "start end",
         true,
         {{"justify-content", "end"}, {"align-content", "start"}},
         {}},
        {"", "flex", "1", true, {{"flex-grow", "1"}, {"flex-shrink", "1"}, {"flex-basis", "0%"}}, {}},
        {"", "flex", "2 3", true, {{"flex-grow", "2"}, {"flex-shrink", "3"}, {"flex-basis", "0%"}}, {}},
        {"",
         "flex",
         "2 100px",
         true,
         {{"flex-grow", "2"}, {"flex-shrink", "1"}, {"flex-basis", "100px"}},
         {}},
        {"", "flex", "100px", true, {{"flex-grow", "1"}, {"flex-shrink", "1"}, {"flex-basis", "100px"}}, {}},
        {"", "flex", "NONE", true, {{"flex-grow", "0"}, {"flex-shrink", "0"}, {"flex-basis", "auto"}}, {}},
        {"", "flex", "Initial", true, {{"flex-grow", "0"}, {"flex-shrink", "1"}, {"flex-basis", "auto"}}, {}},
        {"flex: 2", "flex", "initial", true, {}, {}},
        {"",
         "flex",
         "1.5e1 -0 auto",
         true,
         {{"flex-grow", "15"}, {"flex-shrink", "0"}, {"flex-basis", "auto"}},
         {}},
        {"", "flex", "100px 2", false, {}, {{"flex", "100px 2"}}},
        {"flex-flow: row wrap",
         "flex-flow",
         "column",
         true,
         {{"flex-direction", "column"}, {"flex-wrap", "wrap"}},
         {}},
        {"", "grid-column-end", "span 2", true, {{"grid-column", "auto / span 2"}}, {}},
        {"grid-column-end: span 2", "grid-column-start", "3", true, {{"grid-column", "3 / span 2"}}, {}},
        {"",
         "text-decoration",
         "underline wavy red",
         true,
         {{"text-decoration-line", "underline"}, {"text-decoration-color", "#FF0000"}},
         {{"text-decoration-style", "wavy"}}},
        {"", "text-decoration", "underline Wavy", false, {}, {{"text-decoration", "underline Wavy"}}},
        {"",
         "font",
         "bold 16px/1.5 Inter, sans-serif",
         true,
         {{"font-family", "Inter, sans-serif"},
          {"font-size", "16px"},
          {"font-weight", "700"},
          {"line-height", "1.5"}},
         {}},
        {"", "font", "16px", false, {}, {{"font", "16px"}}},
        {"font-weight: 300; line-height: 2",
         "font",
         "italic 12px serif",
         true,
         {{"font-family", "serif"},
          {"font-size", "12px"},
          {"font-weight", "300"},
          {"font-style", "italic"},
          {"line-height", "normal"}},
         {}},
        // A slash standing apart joins its neighbours.
        {"",
         "font",
         "16px / 1.5 Inter",
         true,
         {{"font-family", "Inter"}, {"font-size", "16px"}, {"line-height", "1.5"}},
         {}},
        {"",
         "font",
         "small-caps 600 12px/ 20px \"Fira Code\"",
         true,
         {{"font-family", "\"Fira Code\""},
          {"font-size", "12px"},
          {"font-weight", "600"},
          {"line-height", "20px"}},
         {}},
    };
    // Flex fills in what is left out: "2 3" gets a basis of 0%, "2 100px" a shrink of 1, and
    // "100px" alone a grow of 1. Case matters for one keyword: "initial" is the global keyword and
    // removes all three longhands, while "Initial" reaches the flex parser and stores 0 1 auto.
    for (const auto& c : cases) {
        Style s = parsed(c.setup);
        EXPECT_EQ(s.set(c.name, c.value), c.drawn) << c.name << ": " << c.value;
        // Grid line halves are merged into one value: an end of "span 2" alone gives "auto / span
        // 2", and a later start of 3 turns it into "3 / span 2" without losing the end.
        EXPECT_EQ(s.longhand_declarations(), c.longhands) << c.name << ": " << c.value;
        // Extras hold two kinds of leftovers: parts without a typed longhand, such as the wavy
        // decoration style, and the full text of a shorthand that failed, kept under its own name.
        EXPECT_EQ(s.extras, c.extras) << c.name << ": " << c.value;
    }
}

// A refused expansion leaves every longhand as it was.
TEST(StyleShorthand, RefusalsChangeNothing) {
    // `kind` pins which check refused the value: five margin values give "shorthand", but a bad
    // second padding value gives "length", the type that failed. A longhand such as row-gap is
    // refused as "not a shorthand", although `set` accepts it.
    struct Case {
        const char* name;
        const char* value;
        const char* kind;
    } cases[] = {
        {"margin", "1px 2px 3px 4px 5px", "shorthand"},
        {"padding", "4px oops", "length"},
        {"border", "1px solid nonsense", "shorthand"},
        {"gap", "1px 2px 3px", "shorthand"},
        {"overflow", "hidden sideways", "Overflow"},
        {"flex", "a b c d", "shorthand"},
        {"flex-flow", "row sideways", "shorthand"},
        {"text-decoration", "underline Wavy", "shorthand"},
        {"background", "red, url(a.png)", "background"},
        {"background", "url(a.png) nonsense", "background"},
        {"background", "url(a.png) center\\/cover", "background"},
        {"font", "16px", "font"},
        {"font", "bold", "font"},
        {"grid-row-start", "x y z", "grid line"},
        {"cursor", "pointer", "not a shorthand"},
        {"row-gap", "8px", "not a shorthand"},
    };
    // Gives the shorthands under test earlier values that differ from the ones being tried, so a
    // partial write is visible. If "4px oops" were stored side by side while parsing, the 1px
    // padding would already have become 4px.
    const char* setup =
        "padding: 1px; margin: 2px; border: 1px dotted blue; gap: 3px; overflow: clip; flex: 2; flex-flow: "
        "column; "
        "text-decoration: overline; background: linear-gradient(red, blue) green; font: 10px/2 serif; "
        "grid-row: 2";
    for (const auto& c : cases) {
        Style s = parsed(setup);
        Style before = s;
        // Calls the expansion directly. Going through `set` would clear the longhands and keep the
        // raw text, which hides whether the expansion itself left them alone.
        auto r = s.set_shorthand(c.name, c.value);
        ASSERT_FALSE(r.ok()) << c.name << ": " << c.value;
        // Compares the characters, since comparing two C strings with EXPECT_EQ would compare
        // their addresses.
        EXPECT_STREQ(r.error().kind, c.kind) << c.name << ": " << c.value;
        EXPECT_EQ(s, before) << c.name << ": " << c.value;
    }
}

TEST(StyleShorthand, BorderForms) {
    Style solid = parsed("border-top-color: red; border: solid");
    // A border that names only a style still sets the other parts: the width becomes 3px, and the
    // earlier red top colour is cleared instead of showing through.
    EXPECT_EQ(solid.get("border-width"), "3px");
    EXPECT_EQ(solid.get("border-style"), "solid");
    EXPECT_EQ(solid.border_top_color(), nullptr);
    // Both spellings end in the same state, width 0px and style none, although each names just one
    // of the two. The red from the first border must go as well.
    for (const char* v : {"none", "0"}) {
        Style s = Style::parse(std::string("border: 1px solid red; border: ") + v);
        EXPECT_EQ(s.get("border-width"), "0px") << v;
        EXPECT_EQ(s.get("border-style"), "none") << v;
        EXPECT_EQ(s.get("border-color"), std::nullopt) << v;
    }
    EXPECT_EQ(parsed("border: thin").get("border-width"), "1px");
    // Twelve equal longhands fold back into one declaration when written, with the colour in its
    // canonical form.
    EXPECT_EQ(parsed("border: 2px double #00f").to_css(), "border: 2px double #0000FF");
}

TEST(StyleShorthand, Backgrounds) {
    // Extras are expected as size, position, repeat, whatever their order in the value, because
    // the list comparison is order sensitive. With several layers, a part named by one layer is
    // filled in for the others: a size of 10px on the first gives "10px, auto". A part that no
    // layer names gets no extra at all. The colour closing the list is not an image layer and adds
    // no entry.
    struct Case {
        const char* value;
        Decls longhands;
        Decls extras;
    } cases[] = {
        {"red", {{"background-color", "#FF0000"}}, {}},
        {"url(a.png) center/cover no-repeat",
         {{"background-image", "url(\"a.png\")"}},
         {{"background-size", "cover"},
          {"background-position", "center"},
          {"background-repeat", "no-repeat"}}},
        // A slash standing apart joins its neighbours: center is the position and 50% the size.
        {"url(a.png) center / 50%",
         {{"background-image", "url(\"a.png\")"}},
         {{"background-size", "50%"}, {"background-position", "center"}}},
        {"url(a.png) left 10px top / auto 50% fixed",
         {{"background-image", "url(\"a.png\")"}},
         {{"background-size", "auto 50%"}, {"background-position", "left 10px top"}}},
        {"url(a.png), red", {{"background-color", "#FF0000"}, {"background-image", "url(\"a.png\")"}}, {}},
        {"NONE", {{"background-color", "transparent"}}, {}},
        {"Transparent", {{"background-color", "transparent"}}, {}},
        // Several image layers keep one entry per layer in each extra, in layer order.
        {"url(a.png) right 4px / 10px no-repeat, linear-gradient(red, blue) repeat-x, #00f",
         {{"background-color", "#0000FF"},
          {"background-image", "url(\"a.png\"), linear-gradient(#FF0000, #0000FF)"}},
         {{"background-size", "10px, auto"},
          {"background-position", "right 4px, 0% 0%"},
          {"background-repeat", "no-repeat, repeat-x"}}},
        {"url(a.png) top, url(b.png) bottom",
         {{"background-image", "url(\"a.png\"), url(\"b.png\")"}},
         {{"background-position", "top, bottom"}}},
    };
    for (const auto& c : cases) {
        // The old image is there to be displaced: a value with only a colour, or "NONE", must
        // remove it, which the full longhand comparison confirms.
        Style s = parsed("background-image: url(old.png)");
        EXPECT_TRUE(s.set("background", c.value)) << c.value;
        EXPECT_EQ(s.longhand_declarations(), c.longhands) << c.value;
        EXPECT_EQ(s.extras, c.extras) << c.value;
    }
    // Extras the value does not name are kept.
    Style s = parsed("background-size: 10px; background: red");
    // The second declaration resets typed image and colour but has no size to write, so the 10px
    // set before it survives.
    EXPECT_EQ(s.extra_value("background-size"), "10px");
}

}  // namespace
