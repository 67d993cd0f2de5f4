// The Vector section under real input: shown only while every selected node is a vector; the dash and
// arrow popups, the fill added and removed, the stroke weight, each pick one step of its own.

#include "app/inspector/vectors/vector.h"
#include "design-core/html/standalone.h"
#include "sections_fixture.h"

namespace olvik {
namespace {

using design_core::NodeId;
using sections_test::SectionsTest;
using ui_test::settle;

// Fixture that opens an inspector with render_vector as its sole renderer, so what the tests find
// and click comes from the vector section.
class VectorSection : public SectionsTest {
  protected:
    void open_vector(std::vector<std::string> selected, QSize size = {280, 760}) {
        open({[](inspector::Inspector& i) { inspector::vectors::render_vector(i); }}, std::move(selected),
             size);
    }
    // The section counts as shown when its widget can be found, so absence is a null pointer and
    // not a hidden flag read from it.
    bool section_shown() { return shown("section-vector") != nullptr; }
};

TEST_F(VectorSection, ShownForVectorsOnly) {
    add_html(R"(<div data-probe="frame" style="width: 40px; height: 40px"></div>)");
    add_vector("v1");
    add_vector("v2");
    // One frame among the selected nodes is enough to hide the section, even with a vector
    // selected first.
    open_vector({"v1", "frame"});
    EXPECT_FALSE(section_shown());
    select({"v1", "v2"});
    EXPECT_TRUE(section_shown());
    // The empty selection needs its own check: "every selected node is a vector" is trivially true
    // of no nodes, yet the section must stay away.
    select({});
    EXPECT_FALSE(section_shown());
}

TEST_F(VectorSection, DashAndArrows) {
    add_vector("v1", {{"data-dash", "dashed"}, {"data-end", "arrow"}});
    add_vector("v2", {{"data-dash", "dotted"}, {"data-start", "wave"}});
    open_vector({"v1", "v2"});
    // The two nodes disagree on all three attributes, and the labels follow v1, the first
    // selected: "Dashed" although v2 is dotted, "None" although v2 starts with a wave.
    EXPECT_EQ(popup_label("vector-dash"), "Dashed");
    EXPECT_EQ(popup_label("vector-start"), "None");
    EXPECT_EQ(popup_label("vector-end"), "Arrow");
    pick("vector-dash", "Solid");
    // Solid is stored as no data-dash at all, so the pick removes the attribute from both nodes;
    // None does the same for the arrows below.
    EXPECT_EQ(attr("v1", "data-dash"), "<absent>");
    EXPECT_EQ(attr("v2", "data-dash"), "<absent>");
    EXPECT_EQ(popup_label("vector-dash"), "Solid");
    EXPECT_EQ(steps(), 1u);
    pick("vector-start", "Arrow");
    EXPECT_EQ(attr("v1", "data-start"), "arrow");
    EXPECT_EQ(attr("v2", "data-start"), "arrow");
    EXPECT_EQ(steps(), 2u) << "no merge key: each pick its own step";
    pick("vector-end", "None");
    EXPECT_EQ(attr("v1", "data-end"), "<absent>");
    pick("vector-dash", "Dotted");
    EXPECT_EQ(attr("v1", "data-dash"), "dotted");
    // Four picks, four steps: Solid, Arrow, None, Dotted. A pick that writes to two nodes still
    // counts once.
    EXPECT_EQ(steps(), 4u);
    // The same pick again changes nothing and leaves no step.
    const std::string before = design_core::html::node_to_html(editor_->document, probe("v1"), {});
    pick("vector-dash", "Dotted");
    EXPECT_EQ(design_core::html::node_to_html(editor_->document, probe("v1"), {}), before);
    EXPECT_EQ(steps(), 4u);
}

TEST_F(VectorSection, FillAddedAndRemoved) {
    add_vector("v1");
    add_vector("v2");
    add_vector("empty", {});
    {
        Editor::Update update(*editor_);
        design_core::vector_node::set_attr(editor_->document, probe("empty"), "fill", "");
        editor_->changed();
    }
    open_vector({"v1", "v2"});
    // A vector without paint carries the word "none", and that brings up the add button in place
    // of the remove button.
    EXPECT_EQ(attr("v1", "fill"), "none");
    ASSERT_NE(shown("add-vector-fill"), nullptr);
    EXPECT_EQ(shown("add-vector-fill")->toolTip(), "Add Fill");
    EXPECT_EQ(shown("remove-vector-fill"), nullptr);
    click("add-vector-fill");
    EXPECT_EQ(attr("v1", "fill"), "#D9D9D9");
    EXPECT_EQ(attr("v2", "fill"), "#D9D9D9");
    EXPECT_EQ(shown("add-vector-fill"), nullptr);
    ASSERT_NE(shown("remove-vector-fill"), nullptr);
    EXPECT_EQ(input("field-vector-fill")->text(), "#D9D9D9");
    // Removing the fill writes "none" back and keeps the attribute, unlike the dash, where the
    // default is an absent attribute.
    click("remove-vector-fill");
    EXPECT_EQ(attr("v1", "fill"), "none");
    EXPECT_EQ(attr("v2", "fill"), "none");
    EXPECT_NE(shown("add-vector-fill"), nullptr);
    // One step for the add and one for the remove, though the two clicks changed four attributes.
    EXPECT_EQ(steps(), 2u);
    select({"empty"});
    EXPECT_NE(shown("remove-vector-fill"), nullptr) << "an empty fill is a fill";
    EXPECT_EQ(shown("add-vector-fill"), nullptr);
}

TEST_F(VectorSection, StrokeWeightAndColour) {
    add_vector("v1");
    add_vector("v2");
    open_vector({"v1", "v2"});
    EXPECT_EQ(input("field-vector-stroke-width")->text(), "2");
    // A negative weight is raised to 0 and written, not refused: from 2, typing -2 leaves both
    // nodes at 0.
    type_into("field-vector-stroke-width", "-2");
    EXPECT_EQ(attr("v1", "stroke-width"), "0");
    EXPECT_EQ(attr("v2", "stroke-width"), "0");
    type_into("field-vector-stroke-width", "5");
    EXPECT_EQ(attr("v1", "stroke-width"), "5");
    type_into("field-vector-stroke", "#FF0000");
    EXPECT_EQ(attr("v1", "stroke"), "#FF0000");
    EXPECT_EQ(attr("v2", "stroke"), "#FF0000");
}

TEST_F(VectorSection, Pictures) {
    add_vector("v1", {{"data-dash", "dashed"}, {"data-end", "arrow"}, {"fill", "#FFCC00"}});
    open_vector({"v1"}, QSize(280, 270));
    for (kit::Mode mode : {kit::Mode::Light, kit::Mode::Dark}) {
        palette::apply(mode);
        // The palette change has to be worked through before the picture is taken; the test
        // compares nothing itself.
        settle();
        ui_test::shoot(&window(), std::string("vector-") + (mode == kit::Mode::Dark ? "dark" : "light"));
    }
}

}  // namespace
}  // namespace olvik
