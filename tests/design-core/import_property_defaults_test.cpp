// The import's property tables: initial values, inheritance, engine baselines, display keywords,
// replaced elements and the length test.

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "design-core/import/property_defaults.h"

namespace {

using namespace design_core::import;

TEST(InitialValue, Table) {
    const std::pair<const char*, const char*> cases[] = {
        {"margin-top", "0px"},        {"gap", "0px"},           {"border-left-width", "medium"},
        {"font-family", "Times"},     {"border-collapse", "separate"}, {"z-index", "auto"},
        {"text-decoration-line", "none"}, {"justify-content", "normal"}, {"overflow-y", "visible"},
        {"flex-grow", "0"},           {"flex-shrink", "1"},     {"color", "#000000"},
        {"display", "inline"},        {"font-size", "16px"},    {"font-weight", "400"},
        {"text-align", "start"},      {"background-color", "transparent"}, {"list-style-type", "disc"},
        {"", "0px"},                  {"Display", "0px"},       {"--brand", "0px"},
    };
    // Names are matched exactly and in lower case. The last three rows fix the fallback: an empty
    // name, "Display" and a custom property all get "0px" rather than an error, so a caller cannot
    // tell an unknown property from one whose initial value is zero.
    for (const auto& [property, value] : cases) EXPECT_EQ(initial_value(property), value) << property;
}

TEST(Inherits, CustomPropertiesAndTheList) {
    // Two leading dashes are enough to count as a custom property, even with no name after them.
    // Everything else must be on the list of inherited properties.
    for (const char* yes : {"--brand", "--", "color", "font-size", "white-space", "word-wrap", "border-collapse",
                            "-webkit-text-fill-color", "list-style-image", "visibility"}) {
        EXPECT_TRUE(inherits(yes)) << yes;
    }
    // Near misses: a single dash, a capital letter and a name cut one letter short all fail, so
    // the list is compared by whole names and not by prefix.
    for (const char* no : {"-", "", "text-decoration", "text-decoration-line", "margin-top", "display",
                           "background-color", "Color", "-webkit-text-strok"}) {
        EXPECT_FALSE(inherits(no)) << no;
    }
}

TEST(EngineBaseline, Table) {
    struct Case {
        const char* tag;
        const char* property;
        std::optional<std::string> baseline;
    };
    const std::string mono = "ui-monospace, SFMono-Regular, Menlo, monospace";
    // nullopt means that the engine adds nothing for that tag and property, which differs from a
    // baseline of "inherit" or "0px". Rules for all tags, such as box-sizing, sit beside rules for
    // single tags. Headings end at h6, and li has no marker baseline although ul has one. Tags
    // need to be in lower case: "DIV" misses the block list and falls through to inline.
    const Case cases[] = {
        {"div", "box-sizing", "border-box"},
        {"span", "border-left-style", "solid"},
        {"h2", "font-size", "inherit"},
        {"h6", "font-weight", "inherit"},
        {"h7", "font-size", std::nullopt},
        {"small", "font-size", "80%"},
        {"span", "color", std::nullopt},
        {"a", "color", "inherit"},
        {"hr", "color", "inherit"},
        {"a", "text-decoration-line", "inherit"},
        {"b", "font-weight", "700"},
        {"strong", "font-weight", "700"},
        {"em", "font-style", "italic"},
        {"input", "font-style", "inherit"},
        {"select", "letter-spacing", "inherit"},
        {"textarea", "line-height", "inherit"},
        {"button", "font-family", "inherit"},
        {"kbd", "font-family", mono},
        {"pre", "font-family", mono},
        {"pre", "white-space", "pre"},
        {"button", "text-align", "center"},
        {"input", "text-align", std::nullopt},
        {"input", "background-color", "transparent"},
        {"div", "background-color", std::nullopt},
        {"ul", "list-style-type", "none"},
        {"li", "list-style-type", std::nullopt},
        {"table", "border-collapse", "collapse"},
        {"hr", "height", "0px"},
        {"hr", "border-top-width", "1px"},
        {"hr", "border-bottom-width", std::nullopt},
        {"div", "display", "block"},
        {"li", "display", "block"},
        {"input", "display", "inline-block"},
        {"span", "display", "inline"},
        {"DIV", "display", "inline"},
        {"div", "margin-top", std::nullopt},
        {"div", "font", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(engine_baseline(c.tag, c.property), c.baseline) << c.tag << " " << c.property;
}

TEST(DisplayOf, DeclaredInheritedAndDefault) {
    struct Case {
        const char* tag;
        std::optional<std::string_view> declared;
        bool page_import;
        const char* display;
    };
    // A declared keyword wins and is lowercased. "inherit" counts as no declaration here, so it
    // gives the same answer as nullopt: block for a div in a fragment, inline in a page import.
    // "initial" is inline in either case, and an empty declaration stays empty instead of falling
    // back to the tag's default.
    const Case cases[] = {
        {"div", "INLINE-FLEX", false, "inline-flex"},
        {"span", "Table-Cell", true, "table-cell"},
        {"div", "inherit", false, "block"},
        {"div", "inherit", true, "inline"},
        {"div", "initial", false, "inline"},
        {"div", std::nullopt, false, "block"},
        {"div", std::nullopt, true, "inline"},
        {"button", std::nullopt, false, "inline-block"},
        {"span", std::nullopt, false, "inline"},
        {"custom-el", std::nullopt, false, "inline"},
        {"div", "", false, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(display_of(c.tag, c.declared, c.page_import), c.display) << c.tag << " " << c.declared.value_or("-");
    }
    // The overload that takes a map looks up display itself and lowercases it. One map has a
    // transparent comparator and the other the plain one, so the lookup has to work with both.
    const std::map<std::string, std::string, std::less<>> values = {{"display", "Grid"}, {"color", "red"}};
    EXPECT_EQ(display_of("span", values, true), "grid");
    EXPECT_EQ(display_of("p", std::map<std::string, std::string>{{"color", "red"}}, false), "block");
}

TEST(IsReplaced, TheFifteenTags) {
    // The list is wider than CSS's replaced elements, since it takes in br, hr and form controls.
    // Tags are compared in lower case, so "IMG" is not found.
    for (const char* tag : {"br", "hr", "img", "svg", "video", "embed", "input", "meter", "canvas", "iframe",
                            "object", "select", "button", "textarea", "progress"}) {
        EXPECT_TRUE(is_replaced(tag)) << tag;
    }
    for (const char* tag : {"div", "span", "picture", "audio", "IMG", "label", ""}) EXPECT_FALSE(is_replaced(tag)) << tag;
}

TEST(IsLengthLike, Table) {
    // A quick look at how the text starts, not a parser: "5foo", "+-3" and "-." pass, so a true
    // result does not promise a valid length. Function names need their opening parenthesis, which
    // is why "calc" alone fails below.
    for (const char* yes : {"+.5em", "-.5px", "CALC(1px + 2px)", "thin", "0", "MEDIUM", "thick", "5foo", "12px",
                            "min(1px,2px)", "max(1px, 2px)", "clamp(1px, 2vw, 3px)", "+-3", "-.", "50%"}) {
        EXPECT_TRUE(is_length_like(yes)) << yes;
    }
    // A sign must be followed by a digit, a dot or another sign, as in the accepted rows; this
    // keeps vendor keywords such as -webkit-box and custom property names out.
    for (const char* no : {"-webkit-box", "--", "auto", "var(--x)", "", "+", "-", "red", "e5", "#fff", "calc"}) {
        EXPECT_FALSE(is_length_like(no)) << no;
    }
}

}  // namespace
