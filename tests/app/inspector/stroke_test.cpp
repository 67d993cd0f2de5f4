// The Stroke section's reading of a node and its writes, without widgets: bordered sides from the typed
// longhands, the outline rule, the sides choice, the current styles and the sides pick's widths.

#include <gtest/gtest.h>

#include "app/inspector/stroke/stroke.h"
#include "design-core/document/document.h"

namespace olvik {
namespace {

using namespace inspector::stroke;
using inspector::Pairs;

class StrokeModel : public ::testing::Test {
  protected:
    // Adds a div to doc_ with css parsed as its style and returns the stored node. Nodes pile up
    // in one document, so each test reads the pointer before it asks for the next node.
    const design_core::Node* node(std::string_view css) {
        const design_core::NodeId id = doc_.create("div", {}, design_core::Content::children());
        doc_.node_mut(id)->style = design_core::Style::parse(css);
        return doc_.get(id);
    }
    design_core::Document doc_;
};

TEST_F(StrokeModel, BorderedSides) {
    struct Case {
        const char* css;
        // Sides run top, right, bottom, left as in CSS: a border-style of none solid leaves the
        // second and fourth flags set.
        SideFlags sides;
        const char* choice;
        std::optional<std::string> style;
    };
    // A side counts when its width is a px length above zero and its style is neither none nor
    // hidden. An undeclared style doesn't rule it out, so border-width: 2px alone gives four
    // sides, while 1em, 10% and calc() give none. The style is read apart from the widths: 0px
    // solid has no bordered side but still reports solid.
    const Case cases[] = {
        {"", {false, false, false, false}, "custom", std::nullopt},
        {"border-width: 2px", {true, true, true, true}, "all", std::nullopt},
        {"border-style: none; border-width: 2px", {false, false, false, false}, "custom", std::nullopt},
        {"border-width: 2px; border-style: hidden", {false, false, false, false}, "custom", std::nullopt},
        {"border-width: 1em; border-style: solid", {false, false, false, false}, "custom", "solid"},
        {"border-width: 10%; border-style: solid", {false, false, false, false}, "custom", "solid"},
        {"border-width: calc(2px + 1em); border-style: solid",
         {false, false, false, false},
         "custom",
         "solid"},
        {"border-width: 0px; border-style: solid", {false, false, false, false}, "custom", "solid"},
        {"border-bottom-width: 2px; border-bottom-style: dashed",
         {false, false, true, false},
         "bottom",
         "dashed"},
        {"border-left-width: 0.5px", {false, false, false, true}, "left", std::nullopt},
        {"border: 3px groove #FF0000", {true, true, true, true}, "all", "groove"},
        {"border-width: 2px 2px 2px 0; border-style: inset", {true, true, true, false}, "custom", "inset"},
        {"border-width: 1px; border-style: none solid", {false, true, false, true}, "custom", std::nullopt},
        {"border-width: 1px; border-right-style: outset", {true, true, true, true}, "all", "outset"},
    };
    for (const Case& c : cases) {
        const design_core::Node* n = node(c.css);
        EXPECT_EQ(bordered_sides(n), c.sides) << c.css;
        // The empty set is custom too, like three sides or right with left; a single side goes by
        // its name.
        EXPECT_EQ(sides_choice(bordered_sides(n)), c.choice) << c.css;
        EXPECT_EQ(current_border_style(n), c.style) << c.css;
    }
}

TEST_F(StrokeModel, Outlines) {
    struct Case {
        const char* css;
        bool outline;
        std::optional<std::string> style;
    };
    // An outline needs an outline-style other than none and a width that isn't zero. A missing
    // width, a keyword or a var() counts as present. The style is narrower than the flag: auto and
    // the capitalised Solid give an outline but no style. The outline shorthand isn't read here,
    // so 2px solid red gives neither.
    const Case cases[] = {
        {"", false, std::nullopt},
        {"outline-style: solid", true, "solid"},
        {"outline-style: none; outline-width: 4px", false, std::nullopt},
        {"outline-style: solid; outline-width: 0", false, "solid"},
        {"outline-style: solid; outline-width: 0px", false, "solid"},
        {"outline-style: solid; outline-width: -0", false, "solid"},
        {"outline-style: double; outline-width: thin", true, "double"},
        {"outline-style: solid; outline-width: var(--w)", true, "solid"},
        {"outline-style: auto", true, std::nullopt},
        {"outline-style: Solid", true, std::nullopt},
        {"outline: 2px solid red", false, std::nullopt},
    };
    for (const Case& c : cases) {
        const design_core::Node* n = node(c.css);
        EXPECT_EQ(has_outline(n), c.outline) << c.css;
        EXPECT_EQ(current_outline_style(n), c.style) << c.css;
    }
}

TEST_F(StrokeModel, SidesPicks) {
    const auto widths = [](const char* t, const char* r, const char* b, const char* l) {
        return Pairs{{"border-top-width", t},
                     {"border-right-width", r},
                     {"border-bottom-width", b},
                     {"border-left-width", l}};
    };
    struct Case {
        const char* css;
        const char* pick;
        Pairs writes;
    };
    // The picked side gets a width and the others an explicit 0px. The rows fit a width taken from
    // the top, or from the left if top declares none, with 1px when that is missing or zero: left
    // 3px moves to top as 3px, but a right-only 3px gives 1px. Units are kept, as 2em shows, and
    // custom writes nothing.
    const std::vector<Case> cases{
        {"border-left: 3px solid", "top", widths("3px", "0px", "0px", "0px")},
        {"border-left-width: 3px; border-top-width: 0px", "top", widths("1px", "0px", "0px", "0px")},
        {"border-right-width: 3px", "left", widths("0px", "0px", "0px", "1px")},
        {"border-width: 4px", "all", widths("4px", "4px", "4px", "4px")},
        {"border-top-width: 2em", "right", widths("0px", "2em", "0px", "0px")},
        {"", "bottom", widths("0px", "0px", "1px", "0px")},
        {"border-width: 4px", "custom", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sides_writes(node(c.css), c.pick), c.writes) << c.css << " " << c.pick;
}

TEST_F(StrokeModel, TheWrittenDeclarationsLeaveNoOutlineShorthand) {
    design_core::Style style = design_core::Style::parse("outline: 4px dotted red; border: 2px solid blue");
    for (const auto& [name, value] : outline_defaults()) style.set(name, value);
    EXPECT_EQ(style.get("outline"), std::nullopt);
    EXPECT_EQ(style.get("outline-width"), "2px");
    // Removal runs on top of the defaults, so it has to clear the longhands they wrote.
    for (const auto& [name, value] : outline_removal()) style.set(name, value);
    for (const auto& [name, value] : border_removal()) style.set(name, value);
    // Comparing the whole style makes any leftover outline longhand or border colour show. The
    // border width stays as an explicit zero.
    EXPECT_EQ(style.to_css(), "border-width: 0px");
}

}  // namespace
}  // namespace olvik
