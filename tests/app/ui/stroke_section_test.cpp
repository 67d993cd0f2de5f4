// The Stroke section under real input: which borders and outlines show rows, the add menu's entries and
// defaults, the sides popup's writes and the side Fields, the removals, and the `outline` shorthand
// that Outline and its removal clear.

#include "app/inspector/stroke/stroke.h"
#include "design-core/html/standalone.h"
#include "sections_fixture.h"

namespace olvik {
namespace {

using design_core::NodeId;
using sections_test::SectionsTest;
using ui_test::settle;

// Tests name nodes by their data-probe value, load them as HTML and read the result from two
// places: the widgets on show and the styles stored in the document. A test that checks both
// proves that the view followed the write.
class StrokeSection : public SectionsTest {
  protected:
    // The HTML goes in before the section opens, so that the names in `selected` have nodes to
    // refer to. An empty list opens the section with nothing selected, which NothingSelected
    // relies on.
    void open_stroke(std::string_view html, std::vector<std::string> selected) {
        add_html(html);
        open({[](inspector::Inspector& i) { inspector::stroke::render_stroke(i); }}, std::move(selected));
    }
    // The remove button stands for the whole group of border rows here, as the outline's does in
    // the next helper.
    bool border_rows() { return shown("remove-border") != nullptr; }
    bool outline_rows() { return shown("remove-outline") != nullptr; }
    // The order is that of the CSS shorthand, so an expected list reads like a `border-width`
    // value: `2px 2px 2px 0` has its zero on the left side.
    std::vector<std::string> widths(std::string_view name) {
        std::vector<std::string> out;
        for (const char* side :
             {"border-top-width", "border-right-width", "border-bottom-width", "border-left-width"})
            out.push_back(style(name, side));
        return out;
    }
    using Entries = std::vector<std::pair<std::string, bool>>;
};

TEST_F(StrokeSection, WhichBordersShowRows) {
    struct Case {
        const char* style;
        bool rows;
        const char* style_label;  // the border style popup
        const char* sides_label;
    };
    // A border needs a usable width and a style that is not `none`. A width with no style at all
    // still shows rows and reads "Mixed", while widths in em or calc() show none even when solid.
    // A zero or `hidden` side drops out of the sides label: `2px 0 2px 2px` leaves three sides,
    // which is "Custom".
    const Case cases[] = {
        {"border-style: none; border-width: 2px", false, "", ""},
        {"border-width: 2px", true, "Mixed", "All sides"},
        {"border-width: 1em; border-style: solid", false, "", ""},
        {"border-width: calc(1px + 1em); border-style: solid", false, "", ""},
        {"border-bottom: 2px solid #FF0000", true, "Solid", "Bottom"},
        {"border: 3px dashed #00FF00", true, "Dashed", "All sides"},
        {"border-width: 0; border-style: solid", false, "", ""},
        {"border-width: 2px 0 2px 2px; border-style: dotted", true, "Dotted", "Custom"},
        {"border-width: 2px; border-style: hidden solid solid solid", true, "Mixed", "Custom"},
    };
    std::string html;
    // All the nodes are loaded at once as n0, n1 and so on, and the loop below changes just the
    // selection, so the rows have to follow the selection alone.
    for (std::size_t i = 0; i < std::size(cases); ++i)
        html += "<div data-probe=\"n" + std::to_string(i) + "\" style=\"" + cases[i].style + "\"></div>";
    open_stroke(html, {"n0"});
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        select({"n" + std::to_string(i)});
        EXPECT_EQ(border_rows(), c.rows) << c.style;
        // The empty labels in the cases without rows are placeholders that are not compared.
        if (!c.rows) continue;
        EXPECT_EQ(popup_label("border-style").toStdString(), c.style_label) << c.style;
        EXPECT_EQ(popup_label("border-sides").toStdString(), c.sides_label) << c.style;
    }
}

// The width and colour left under `border-style: none` must not come back when a border is added:
// 2px and red are overwritten by 1px and the default grey.
TEST_F(StrokeSection, BorderOverNoneWritesTheDefaults) {
    open_stroke(
        R"(<div data-probe="a" style="border-style: none; border-width: 2px; border-color: #FF0000"></div>)",
        {"a"});
    EXPECT_FALSE(border_rows());
    // The flag beside an entry tells whether it can be picked; Border turns false once the node
    // has a border.
    EXPECT_EQ(menu_of("add-stroke"), (Entries{{"Border", true}, {"Outline", true}}));
    pick("add-stroke", "Border");
    EXPECT_EQ(widths("a"), (std::vector<std::string>{"1px", "1px", "1px", "1px"}));
    EXPECT_EQ(style("a", "border-style"), "solid");
    EXPECT_EQ(style("a", "border-color"), "#D4D4D8");
    // Four widths, a style and a colour land as a single step. The removal and the second add then
    // bring the count to 3 by the end of the test.
    EXPECT_EQ(steps(), 1u);
    EXPECT_TRUE(border_rows());
    EXPECT_EQ(menu_of("add-stroke"), (Entries{{"Border", false}, {"Outline", true}}));
    // Removed, then added again: Border is offered and writes the defaults.
    click("remove-border");
    // Removal writes the widths as 0px but clears the style and colour, so a removed border still
    // leaves width declarations on the node.
    EXPECT_EQ(widths("a"), (std::vector<std::string>{"0px", "0px", "0px", "0px"}));
    EXPECT_EQ(style("a", "border-style"), "");
    EXPECT_EQ(style("a", "border-color"), "");
    EXPECT_FALSE(border_rows());
    EXPECT_EQ(menu_of("add-stroke"), (Entries{{"Border", true}, {"Outline", true}}));
    pick("add-stroke", "Border");
    EXPECT_EQ(widths("a"), (std::vector<std::string>{"1px", "1px", "1px", "1px"}));
    EXPECT_EQ(style("a", "border-color"), "#D4D4D8");
    EXPECT_EQ(steps(), 3u);
}

TEST_F(StrokeSection, ABottomBorderAndThreeSides) {
    open_stroke(R"(<div data-probe="b" style="border-bottom-width: 2px; border-bottom-style: solid"></div>)"
                R"(<div data-probe="c" style="border-width: 2px 2px 2px 0; border-style: solid"></div>)",
                {"b"});
    EXPECT_EQ(popup_label("border-sides"), "Bottom");
    ASSERT_NE(shown("field-border-width"), nullptr);
    // The one width Field speaks for all four sides, and the bottom's 2px differs from the three
    // unset widths, hence "Mixed" although the popup names a single side.
    EXPECT_EQ(input("field-border-width")->text(), "Mixed");
    EXPECT_EQ(shown("field-border-top-width"), nullptr);
    // Here the left side is 0, and a border on three sides matches no named choice, so the four
    // side Fields take the place of the single one.
    select({"c"});
    EXPECT_EQ(popup_label("border-sides"), "Custom");
    EXPECT_EQ(shown("field-border-width"), nullptr) << "no width Field while the sides are custom";
    for (const char* side : {"field-border-top-width", "field-border-right-width",
                             "field-border-bottom-width", "field-border-left-width"})
        EXPECT_NE(shown(side), nullptr) << side;
    EXPECT_EQ(input("field-border-left-width")->text(), "0");
    // A bare number typed into the Field is stored in pixels.
    type_into("field-border-left-width", "4");
    EXPECT_EQ(style("c", "border-left-width"), "4px");
    // The label depends on which sides have a border, not on equal widths: 2, 2, 2 and 4 pixels
    // still count as "All sides".
    EXPECT_EQ(popup_label("border-sides"), "All sides");
}

// The carried width is not simply the first one above zero. The left's 3px moves to Top while the
// top is unset, but a top set to 0px gives 1px instead, and the right's 3px does not move to Left,
// which gets 1px. With "All sides" the top's `thin` wins over the bottom's 2px and is copied as
// the keyword.
TEST_F(StrokeSection, SidesPicksCarryTheWidthOver) {
    struct Case {
        const char* style;
        const char* pick;
        std::vector<std::string> widths;  // top, right, bottom, left
    };
    const std::vector<Case> cases{
        {"border-left: 3px solid", "Top", {"3px", "0px", "0px", "0px"}},
        {"border-left: 3px solid; border-top-width: 0px", "Top", {"1px", "0px", "0px", "0px"}},
        {"border-right: 3px solid", "Left", {"0px", "0px", "0px", "1px"}},
        {"border: 5px solid", "Bottom", {"0px", "0px", "5px", "0px"}},
        {"border-bottom: 2px solid; border-top-width: thin", "All sides", {"thin", "thin", "thin", "thin"}},
    };
    std::string html;
    for (std::size_t i = 0; i < cases.size(); ++i)
        html += "<div data-probe=\"n" + std::to_string(i) + "\" style=\"" + cases[i].style + "\"></div>";
    open_stroke(html, {"n0"});
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const std::string name = "n" + std::to_string(i);
        select({name});
        // The count is taken per case because the steps of earlier cases add up in the same
        // editor.
        const std::size_t before = steps();
        pick("border-sides", cases[i].pick);
        // The sides that were not picked are expected as an explicit 0px, even where they had no
        // width before.
        EXPECT_EQ(widths(name), cases[i].widths) << cases[i].style;
        EXPECT_EQ(steps(), before + 1) << cases[i].style;
    }
}

TEST_F(StrokeSection, CustomWritesNothingAndTheSideFieldsStay) {
    open_stroke(R"(<div data-probe="a" style="border: 2px solid #000000"></div>)", {"a"});
    EXPECT_EQ(shown("field-border-top-width"), nullptr);
    // The whole style is kept as CSS text, so a write to a property this test does not name would
    // show up as well.
    const std::string before = editor_->document.get(probe("a"))->style.to_css();
    pick("border-sides", "Custom");
    EXPECT_EQ(editor_->document.get(probe("a"))->style.to_css(), before);
    // Choosing "Custom" changes what the inspector shows and not the document, so there is nothing
    // to undo.
    EXPECT_EQ(steps(), 0u);
    EXPECT_NE(shown("field-border-top-width"), nullptr);
    EXPECT_NE(shown("field-border-width"), nullptr) << "the sides are still all four";
    // Going back to "All sides" writes the widths but does not fold the side Fields away, because
    // the split is the inspector's own state, kept under the name "border".
    pick("border-sides", "All sides");
    EXPECT_EQ(widths("a"), (std::vector<std::string>{"2px", "2px", "2px", "2px"}));
    EXPECT_NE(shown("field-border-top-width"), nullptr) << "the split stays";
    EXPECT_TRUE(inspector_->split("border"));
}

TEST_F(StrokeSection, OnlyTheFirstNodeCounts) {
    // The first selected node has no border and the second has one, so the order of the names
    // matters: with "b" first the rows would show.
    open_stroke(R"(<div data-probe="a"></div><div data-probe="b" style="border: 2px solid #FF0000"></div>)",
                {"a", "b"});
    EXPECT_FALSE(border_rows());
    pick("add-stroke", "Border");
    // The add writes to the whole selection, so b's own 2px red border is replaced by the defaults
    // too, and both nodes share one step.
    for (const char* n : {"a", "b"}) {
        EXPECT_EQ(widths(n), (std::vector<std::string>{"1px", "1px", "1px", "1px"})) << n;
        EXPECT_EQ(style(n, "border-color"), "#D4D4D8") << n;
    }
    EXPECT_EQ(steps(), 1u);
    // The style popup writes to both.
    pick("border-style", "Double");
    EXPECT_EQ(style("a", "border-style"), "double");
    EXPECT_EQ(style("b", "border-style"), "double");
}

TEST_F(StrokeSection, Outlines) {
    // A solid outline of width 0 counts as none, whereas `auto` with no width and `dashed` with
    // the keyword `thin` both count as outlines.
    open_stroke(R"(<div data-probe="zero" style="outline-style: solid; outline-width: 0"></div>)"
                R"(<div data-probe="auto" style="outline-style: auto"></div>)"
                R"(<div data-probe="thin" style="outline-style: dashed; outline-width: thin"></div>)",
                {"zero"});
    EXPECT_FALSE(outline_rows());
    EXPECT_EQ(menu_of("add-stroke"), (Entries{{"Border", true}, {"Outline", true}}));
    select({"auto"});
    EXPECT_TRUE(outline_rows());
    // `auto` is shown as "Mixed", though a single node is selected.
    EXPECT_EQ(popup_label("outline-style"), "Mixed");
    EXPECT_EQ(menu_of("add-stroke"), (Entries{{"Border", true}, {"Outline", false}}));
    select({"thin"});
    EXPECT_EQ(popup_label("outline-style"), "Dashed");
    type_into("field-outline-offset", "6");
    EXPECT_EQ(style("thin", "outline-offset"), "6px");
    pick("outline-style", "Groove");
    EXPECT_EQ(style("thin", "outline-style"), "groove");
    click("remove-outline");
    // Unlike a removed border, which keeps 0px widths, a removed outline leaves none of its four
    // longhands behind.
    for (const char* p : {"outline-width", "outline-style", "outline-color", "outline-offset"})
        EXPECT_EQ(style("thin", p), "") << p;
    EXPECT_FALSE(outline_rows());
}

TEST_F(StrokeSection, TheOutlineShorthandIsClearedByOutlineAndItsRemoval) {
    // Imported HTML has its shorthand expanded; one written by an agent or a paste stays as written.
    open_stroke(R"(<div data-probe="a"></div>)", {"a"});
    {
        // The braces end the update before settle() runs, so the section is read after the edit is
        // complete.
        Editor::Update update(*editor_);
        editor_->set_styles({probe("a")}, {{"outline", "4px dotted #FF0000"}});
    }
    settle();
    ASSERT_EQ(style("a", "outline"), "4px dotted #FF0000");
    // The set-up edit above may count as a step itself, so the add is measured from here.
    const std::size_t depth = steps();
    EXPECT_FALSE(outline_rows()) << "the shorthand alone is no outline here";
    // The add writes the four longhands and clears the shorthand in the same step; otherwise `4px
    // dotted` would stay in the style beside values that contradict it.
    pick("add-stroke", "Outline");
    EXPECT_EQ(style("a", "outline"), "");
    EXPECT_EQ(style("a", "outline-width"), "2px");
    EXPECT_EQ(style("a", "outline-style"), "solid");
    EXPECT_EQ(style("a", "outline-color"), "#0A84FF");
    EXPECT_EQ(style("a", "outline-offset"), "2px");
    EXPECT_TRUE(outline_rows());
    EXPECT_EQ(steps(), depth + 1);
    click("remove-outline");
    // Searching the written HTML for the bare word finds the shorthand and every longhand at once,
    // since all their names begin with it.
    const std::string html =
        design_core::html::node_to_html(editor_->document, probe("a"), design_core::html::HtmlFlags{});
    EXPECT_EQ(html.find("outline"), std::string::npos) << html;
    // Removing it from a node with the shorthand beside the longhands clears both as well.
    {
        Editor::Update update(*editor_);
        // The `outline-style` longhand is what makes the rows appear this time, and with them the
        // remove button that the test needs.
        editor_->set_styles({probe("a")}, {{"outline", "3px solid #000000"}, {"outline-style", "solid"}});
    }
    settle();
    EXPECT_TRUE(outline_rows());
    click("remove-outline");
    const std::string after =
        design_core::html::node_to_html(editor_->document, probe("a"), design_core::html::HtmlFlags{});
    EXPECT_EQ(after.find("outline"), std::string::npos) << after;
}

// These helpers accept a null node. With no width to carry over, the picked side gets 1px and the
// others 0px, the same fallback as in SidesPicksCarryTheWidthOver.
TEST_F(StrokeSection, NothingSelected) {
    open_stroke(R"(<div data-probe="a" style="border: 2px solid #000000"></div>)", {});
    EXPECT_EQ(inspector::stroke::sides_writes(nullptr, "top"),
              (inspector::Pairs{{"border-top-width", "1px"},
                                {"border-right-width", "0px"},
                                {"border-bottom-width", "0px"},
                                {"border-left-width", "0px"}}));
    EXPECT_FALSE(inspector::stroke::has_border(nullptr));
    EXPECT_FALSE(inspector::stroke::has_outline(nullptr));
    // "custom" gives an empty list, which is why picking it leaves the document alone.
    EXPECT_EQ(inspector::stroke::sides_writes(nullptr, "custom"), inspector::Pairs{});
}

// Takes four pictures, the section and its open add menu in light and in dark mode. The node has a
// three-sided border and an offset outline, so that the side Fields and the outline rows are on
// show together.
TEST_F(StrokeSection, Pictures) {
    add_html(
        R"(<div data-probe="a" style="width: 120px; height: 60px; border-width: 2px 2px 2px 0; border-style: solid; )"
        R"(border-color: #3366FF; outline-style: dashed; outline-width: 3px; outline-color: #FF6600; outline-offset: 4px"></div>)");
    open({[](inspector::Inspector& i) { inspector::stroke::render_stroke(i); }}, {"a"}, QSize(280, 260));
    for (kit::Mode mode : {kit::Mode::Light, kit::Mode::Dark}) {
        palette::apply(mode);
        settle();
        const std::string name = mode == kit::Mode::Dark ? "dark" : "light";
        ui_test::shoot(&window(), "stroke-" + name + "-custom-sides-outline");
        ui_test::click(find("add-stroke"));
        settle();
        ui_test::shoot(&window(), "stroke-" + name + "-add-menu");
        // The menu has to be closed before the next mode is drawn, or it would cover the section
        // in the next picture; hence an assertion that stops the test.
        ASSERT_TRUE(ui_test::key("escape").ok());
        settle();
    }
}

}  // namespace
}  // namespace olvik
