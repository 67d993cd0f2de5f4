/*
 * Follows CSS declaration text into a Style and back out. parse_declarations cuts the text into
 * name and value pairs without interpreting them; Style::parse goes further, normalising values
 * and spreading shorthands over their longhands, and to_css folds these together again where one
 * shorthand can say the same. The tests compare exact text, so order, spacing and units count, and
 * the later ones check that a written list reads back unchanged and how token links are kept.
 */
#include <gtest/gtest.h>

#include "design-core/css/declarations.h"
#include "design-core/style/style.h"

using namespace design_core;

namespace {

using Decls = Declarations;

// Semicolons inside quotes or parentheses do not split. A piece without a colon or without a name
// is dropped, while an empty value is kept. A backslash does not escape a quote here: in 'it\'s'
// the second quote closes the string and the third opens a new one, which swallows "; color: red".
// A closing parenthesis without a partner likewise keeps the rest in one value, and comments stay
// in the text.
TEST(ParseDeclarations, Splitting) {
    struct Case {
        const char* text;
        Decls pairs;
    } cases[] = {
        {"a:b;c:d", {{"a", "b"}, {"c", "d"}}},
        {"color: red;;", {{"color", "red"}}},
        {"color:", {{"color", ""}}},
        {": red", {}},
        {"color red", {}},
        {"background-image: url(a;b.png); color: red",
         {{"background-image", "url(a;b.png)"}, {"color", "red"}}},
        {"content: 'a;b'; color: red", {{"content", "'a;b'"}, {"color", "red"}}},
        {"width: 1px); height: 2px", {{"width", "1px); height: 2px"}}},
        {"content: 'it\\'s'; color: red", {{"content", "'it\\'s'; color: red"}}},
        {"  a  :  b : c  ", {{"a", "b : c"}}},
        {"/* x */ color: red", {{"/* x */ color", "red"}}},
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_declarations(c.text), c.pairs) << c.text;
}

// Reading a list and writing it again.
TEST(StyleDeclarations, ParseThenWrite) {
    // A later longhand overrides one side of a shorthand, so 4px with a left side of 8px folds to
    // "4px 4px 4px 8px". When the left side is cleared, no shorthand fits the three that remain
    // and they are written singly. A border colour on one side blocks folding into "border" in the
    // same way. Values that are not understood, such as "margin: oops", keep their text and follow
    // the known ones.
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"", ""},
        {"color:", ""},
        {"padding: 4px; padding-left: 8px", "padding: 4px 4px 4px 8px"},
        {"padding: 8px", "padding: 8px"},
        {"padding: 8px; padding-left: ", "padding-top: 8px; padding-right: 8px; padding-bottom: 8px"},
        {"border-width: 1px; border-style: solid", "border: 1px solid"},
        {"border: 1px solid #1a1a1a", "border: 1px solid #1A1A1A"},
        {"border-width: 1px; border-style: solid; border-left-color: red",
         "border-width: 1px; border-style: solid; border-left-color: #FF0000"},
        {"border-width: 1px 2px; border-style: solid", "border-width: 1px 2px; border-style: solid"},
        {"border-radius: 4px 4px 0 0", "border-radius: 4px 4px 0px 0px"},
        {"row-gap: 8px; column-gap: 8px", "gap: 8px"},
        {"gap: 8px 4px", "gap: 8px 4px"},
        {"overflow: hidden", "overflow: hidden"},
        {"filter: blur(2px); width: 10px", "width: 10px; filter: blur(2px)"},
        {"display: flex; padding: 8px 16px; background-color: white",
         "display: flex; padding: 8px 16px; background-color: #FFFFFF"},
        {"inset: 0; flex: 1; font: 12px serif",
         "top: 0px; right: 0px; bottom: 0px; left: 0px; flex-grow: 1; flex-shrink: 1; flex-basis: 0%; "
         "font-family: serif; font-size: 12px; line-height: normal"},
        {"fontSize: 12px; WebkitLineClamp: 2", "font-size: 12px; -webkit-line-clamp: 2"},
        {"width: 10px !important; cursor: pointer", "width: 10px; cursor: pointer"},
        {"width: 1px; width: 2px", "width: 2px"},
        {"margin: oops; margin-top: 1px", "margin-top: 1px; margin: oops"},
    };
    for (const auto& c : cases) EXPECT_EQ(Style::parse(c.in).to_css(), c.out) << c.in;
}

TEST(StyleDeclarations, FoldedShorthandStandsAtItsFirstLonghand) {
    // Output order does not follow the input: color is given first and comes out last. The gap
    // value lists the row before the column, hence "2px 3px".
    Style s = Style::parse("color: red; margin: 1px; display: block; row-gap: 2px; column-gap: 3px");
    EXPECT_EQ(s.plain_declarations(),
              (Decls{{"display", "block"}, {"gap", "2px 3px"}, {"margin", "1px"}, {"color", "#FF0000"}}));
}

// Printing a parsed record and parsing the text again gives the same text and the same record.
TEST(StyleDeclarations, ParseAndWriteAreAFixedPoint) {
    // Unknown values, var() references, custom properties and non-ASCII text are included because
    // they must settle too. This checks stability alone; the text expected for a value belongs in
    // ParseThenWrite.
    const char* corpus[] = {
        "display: inline-flex; position: absolute; top: 10%; left: calc(50% - 20px); z-index: -3",
        "box-sizing: content-box; width: min(100%, 640px); height: fit-content; aspect-ratio: 16 / 9",
        "min-width: 0; max-height: 100vh; min-height: 2.5em; max-width: 40rem",
        "flex-direction: column-reverse; flex-wrap: wrap; justify-content: space-between; align-items: "
        "baseline",
        "align-content: space-evenly; justify-items: stretch; gap: 1px 2px",
        "grid-template-columns: repeat(auto-fill, minmax(120px, 1fr)); grid-template-rows: 40px auto 1fr",
        "grid-auto-columns: min-content; grid-auto-rows: max-content; grid-auto-flow: column dense",
        "flex: 2 0 30%; align-self: end; justify-self: self-start; order: 5; grid-column: 2 / span 3; "
        "grid-row: -1",
        "padding: 1px 2px 3px; margin: 0 auto",
        "overflow-x: scroll; overflow-y: clip",
        "background: linear-gradient(45deg, red 10%, blue) #eee",
        "background: url('a b.png') center / cover no-repeat, radial-gradient(circle, #fff, #000)",
        "background-image: conic-gradient(from 90deg, red, blue)",
        "border: 2px dashed rgba(0, 0, 0, 0.5)",
        "border-top: 1px solid red; border-bottom-width: 4px",
        "border-radius: 1px 2px 3px 4px",
        "box-shadow: 0 1px 2px rgba(0,0,0,.2), inset 0 0 0 1px #000; opacity: 0.25; visibility: collapse",
        "object-fit: scale-down; color: oklch(0.7 0.1 200)",
        "font: italic 600 14px/20px \"Fira Code\", monospace; letter-spacing: 0.02em",
        "text-align: justify; text-transform: capitalize; text-decoration: line-through #f00; white-space: "
        "pre-wrap",
        "text-overflow: ellipsis; text-decoration: underline dotted",
        "filter: drop-shadow(0 0 2px red); transform: translate(1px, 2px) rotate(3deg); --brand: #fff",
        "cursor: pointer; transition: all 0.2s ease; content: \"a;b\"",
        "width: wide; margin: oops; font: nonsense",
        "color: var(--fg); padding: var(--space) 4px",
        "font-family: 'Ünïcödé Sans', serif; content: '\\201C'",
    };
    for (const char* text : corpus) {
        // The first print may round (a colour to 8-bit channels); from then on nothing changes.
        std::string written = Style::parse(text).to_css();
        // Comparison starts from this second record, because the first may still hold a colour
        // more precise than its printed form.
        Style second = Style::parse(written);
        EXPECT_EQ(second.to_css(), written) << text;
        EXPECT_EQ(Style::parse(second.to_css()), second) << text << "\n -> " << written;
    }
}

TEST(StyleDeclarations, TokenLinkedPropertiesComeLastWithTheirText) {
    Style s = Style::parse("padding: 4px; width: 10px; filter: blur(1px)");
    (void)s.set_resolved("padding", "var(--space)", "8px");
    // A linked property has two faces: get() answers with the resolved value, 8px, while to_css()
    // writes the reference, so the link to the token survives saving. The plain 4px set before is
    // replaced.
    EXPECT_EQ(s.get("padding"), "8px");
    EXPECT_EQ(s.to_css(), "width: 10px; filter: blur(1px); padding: var(--space)");
    (void)s.set_resolved("background", "var(--bg)", "red");
    EXPECT_EQ(s.declarations(), (Decls{{"width", "10px"},
                                       {"filter", "blur(1px)"},
                                       {"padding", "var(--space)"},
                                       {"background", "var(--bg)"}}));
}

}  // namespace
