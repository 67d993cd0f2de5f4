// Node styles written from resolved values.

#include <gtest/gtest.h>

#include <string>

#include "design-core/css/declarations.h"
#include "design-core/import/cascade.h"
#include "design-core/import/emit.h"

using namespace design_core;
using namespace design_core::import;

namespace {

// A property declared twice keeps its last value, and an empty string gives an empty map.
PropertyValues values_of(const char* declarations) {
    PropertyValues out;
    for (auto& [name, value] : parse_declarations(declarations)) out.insert_or_assign(name, value);
    return out;
}

}  // namespace

// In a page import, content-box is added when a fixed width meets padding that is not zero; auto,
// fit-content or zero padding does not need it. A top border of 2px without a style gets an
// explicit none. Once all four border widths are zero, their widths, styles and colors are all
// dropped. An hr gets height: auto even with no values at all, but only in a page import.
TEST(ImportEmit, WrittenStyles) {
    struct Case {
        const char* tag;
        const char* values;
        bool page_import;
        const char* css;
    } cases[] = {
        // Longhand order first, custom properties and behaviour-only properties never.
        {"div", "color: red; --brand: #f00; display: flex", false, "display: flex; color: #FF0000"},
        {"div", "transition-property: opacity; cursor: pointer; font-feature-settings: normal", false, ""},
        {"div", "font-feature-settings: \"liga\"; animation-name: x", false, "font-feature-settings: \"liga\""},
        {"div", "color: inherit; width: inherit", false, ""},
        {"div", "color: inherit; width: inherit", true, ""},
        // initial: inherited properties take the initial value, others are left to the engine.
        {"div", "width: initial; font-style: initial", false, "font-style: normal"},
        // Whole-page imports write only what the engine would not give the node.
        {"div", "box-sizing: border-box", true, ""},
        {"div", "box-sizing: content-box", true, "box-sizing: content-box"},
        {"div", "margin-top: 0px", true, ""},
        {"div", "margin-top: 8px", true, "margin-top: 8px"},
        {"div", "width: 100px; padding-left: 10px", true, "box-sizing: content-box; width: 100px; padding-left: 10px"},
        {"div", "width: auto; padding-left: 10px", true, "padding-left: 10px"},
        {"div", "width: fit-content; padding-left: 10px", true, "width: fit-content; padding-left: 10px"},
        {"div", "width: 100px; padding-left: 0px", true, "width: 100px"},
        {"div", "border-top-width: 2px", true, "border-top-width: 2px; border-top-style: none"},
        {"div", "border-top-width: 0", true, "border-top-width: 0px"},
        {"div",
         "border-top-width: 0px; border-right-width: 0px; border-bottom-width: 0; border-left-width: 0px; "
         "border-top-style: dashed; border-left-color: red; color: red",
         true, "color: #FF0000"},
        {"hr", "", true, "height: auto"},
        {"hr", "", false, ""},
    };
    for (const Case& c : cases) {
        // Comparing the printed text checks order as well as values: in the first row color is
        // given before display and must come out after it.
        EXPECT_EQ(emit(c.tag, values_of(c.values), c.page_import).to_css(), c.css)
            << c.tag << " {" << c.values << "} " << (c.page_import ? "page" : "fragment");
    }
}

// Two spellings count as equal when the style prints them alike, as with 0 and 0px. A value the
// style does not keep is still compared, as its trimmed text.
TEST(ImportEmit, NormalizedComparesValuesAsTheStylePrintsThem) {
    EXPECT_EQ(normalized("color", "red"), normalized("color", "#ff0000"));
    EXPECT_EQ(normalized("width", "0"), normalized("width", "0px"));
    EXPECT_EQ(normalized("width", " inherit "), "inherit") << "a keyword the style does not keep";
}

TEST(ImportEmit, LinkedStylesKeepLinksOfValuesWrittenUnchanged) {
    Resolved resolved;
    // The props hold final values and the links hold the var() text behind them, under the same
    // property names. A link survives only if its property is written: margin-top at 0px is left
    // out of a page import, so its link goes too.
    resolved.props = values_of("background-color: #3366ff; color: #000000; margin-top: 0px");
    resolved.links = values_of("background-color: var(--primary); color: var(--ink); margin-top: var(--none)");
    Style style = emit_linked("div", resolved, true);
    EXPECT_EQ(style.token("background-color"), "var(--primary)");
    EXPECT_EQ(style.token("color"), "var(--ink)") << "an inherited property is written at its initial value";
    EXPECT_FALSE(style.token("margin-top")) << "a property not written keeps no link";
    // The link to --primary is still in resolved.links here. It must disappear because a
    // transparent background on a button is not written.
    resolved.props.insert_or_assign("background-color", "transparent");
    EXPECT_FALSE(emit_linked("button", resolved, true).token("background-color"))
        << "not written: the engine's baseline";
}

// The rows vary one input at a time: declaration order, tag, import kind, a value, then the links
// alone. A memo that ignored any input affecting the result would hand back the style of an
// earlier row.
TEST(ImportEmit, RememberedStylesEqualDirectOnes) {
    struct Case {
        const char* tag;
        const char* props;
        const char* links;
        bool page_import;
    } cases[] = {
        {"div", "width: 130px; padding-top: 4px; background-color: #eef2f7", "", true},
        {"div", "width: 130px; padding-top: 4px; background-color: #eef2f7", "", true},  // met again
        {"div", "background-color: #eef2f7; padding-top: 4px; width: 130px", "", true},  // in another order
        {"hr", "width: 130px; padding-top: 4px; background-color: #eef2f7", "", true},   // another tag
        {"div", "width: 130px; padding-top: 4px; background-color: #eef2f7", "", false},  // not a page
        {"div", "width: 130px; padding-top: 4px; background-color: #3366ff", "", true},  // another value
        {"div", "background-color: #3366ff; color: #000000", "background-color: var(--primary)", true},
        {"div", "background-color: #3366ff; color: #000000", "color: var(--ink)", true},  // other links
        {"hr", "", "", true},
        {"div", "", "", true},
    };
    // One memo serves both rounds, so in the second round every row has been met before and the
    // answers must still equal the direct ones.
    EmitMemo memo;
    for (int round = 0; round < 2; ++round) {
        for (const Case& c : cases) {
            Resolved resolved;
            resolved.props = values_of(c.props);
            resolved.links = values_of(c.links);
            // The direct call is the reference; it is computed anew each time and does not go
            // through the memo.
            const Style direct = emit_linked(c.tag, resolved, c.page_import);
            const Style remembered = memo.emit_linked(c.tag, resolved, c.page_import);
            EXPECT_EQ(remembered.to_css(), direct.to_css()) << c.tag << " {" << c.props << "}";
            // The two linked rows have identical props, so tokens are compared as well, on the two
            // properties that the rows link.
            EXPECT_EQ(remembered.token("background-color"), direct.token("background-color")) << c.props;
            EXPECT_EQ(remembered.token("color"), direct.token("color")) << c.props;
        }
    }
}
