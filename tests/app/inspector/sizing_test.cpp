// The sizing of a box on one axis, without widgets: what a node's properties and its parent's layout
// read as (Fixed, Hug, Fill), and what each choice writes under each kind of parent.

#include <gtest/gtest.h>

#include "../editor/editor_fixture.h"
#include "app/inspector/layout/sizing.h"

namespace olvik {
namespace {

using design_core::NodeId;
using inspector::layout::Axis;
using inspector::layout::Sizing;

class LayoutSizing : public testing::EditorTest {
  protected:
    void open(std::string_view html) {
        add(html);
        editor->ensure_layout();
    }
    NodeId probe(std::string_view name) const {
        for (NodeId id : editor->document.nodes().keys())
            if (const design_core::Node* node = editor->document.get(id); node && node->attr("data-probe") == name) return id;
        ADD_FAILURE() << "no probe " << name;
        return NodeId{};
    }
    std::string declared(std::string_view name, std::string_view property) const {
        return editor->document.get(probe(name))->style.get(property).value_or("-");
    }
    std::size_t depth() const { return editor->document.undo_steps().size(); }
    void choose(std::vector<std::string_view> names, Axis axis, Sizing choice) {
        std::vector<NodeId> ids;
        for (std::string_view name : names) ids.push_back(probe(name));
        editor->select(ids);
        inspector::layout::set_sizing(*editor, axis, choice);
        editor->ensure_layout();
    }
};

const char* name_of(std::optional<Sizing> sizing) {
    if (!sizing) return "none";
    switch (*sizing) {
        case Sizing::Fixed: return "Fixed";
        case Sizing::Hug: return "Hug";
        case Sizing::Fill: return "Fill";
    }
    return "?";
}

struct Recognised {
    const char* what;
    const char* html;  // the node read is data-probe="n"
    Axis axis;
    const char* shows;
};

TEST_F(LayoutSizing, RecognisesTheChoiceFromTheNodeAndItsParent) {
    const std::vector<Recognised> cases{
        {"main axis, flex-grow 2", R"(<div style="display: flex"><div data-probe="n" style="flex-grow: 2"></div></div>)", Axis::Width, "Fill"},
        {"main axis, flex-grow 0", R"(<div style="display: flex"><div data-probe="n" style="flex-grow: 0"></div></div>)", Axis::Width, "Hug"},
        {"main axis, no flex-grow", R"(<div style="display: flex"><div data-probe="n"></div></div>)", Axis::Width, "Hug"},
        {"column main axis is the height", R"(<div style="display: flex; flex-direction: column"><div data-probe="n" style="flex-grow: 1"></div></div>)", Axis::Height, "Fill"},
        {"cross axis, align-items absent", R"(<div style="display: flex"><div data-probe="n"></div></div>)", Axis::Height, "Fill"},
        {"cross axis, stretch", R"(<div style="display: flex; align-items: stretch"><div data-probe="n"></div></div>)", Axis::Height, "Fill"},
        {"cross axis, center", R"(<div style="display: flex; align-items: center"><div data-probe="n"></div></div>)", Axis::Height, "Hug"},
        {"cross axis, own align-self stretch under center", R"(<div style="display: flex; align-items: center"><div data-probe="n" style="align-self: stretch"></div></div>)", Axis::Height, "Fill"},
        {"cross axis, own align-self center under stretch", R"(<div style="display: flex"><div data-probe="n" style="align-self: center"></div></div>)", Axis::Height, "Hug"},
        {"cross axis, own align-self auto under center", R"(<div style="display: flex; align-items: center"><div data-probe="n" style="align-self: auto"></div></div>)", Axis::Height, "Hug"},
        {"cross axis, absolute", R"(<div style="display: flex"><div data-probe="n" style="position: absolute"></div></div>)", Axis::Height, "Hug"},
        {"inline-flex column: width is the cross axis", R"(<div style="display: inline-flex; flex-direction: column"><div data-probe="n"></div></div>)", Axis::Width, "Fill"},
        {"99.9%", R"(<div><div data-probe="n" style="width: 99.9%"></div></div>)", Axis::Width, "Fill"},
        {"150%", R"(<div><div data-probe="n" style="width: 150%"></div></div>)", Axis::Width, "Fill"},
        {"99%", R"(<div><div data-probe="n" style="width: 99%"></div></div>)", Axis::Width, "Fixed"},
        {"12px", R"(<div><div data-probe="n" style="height: 12px"></div></div>)", Axis::Height, "Fixed"},
        {"calc()", R"x(<div><div data-probe="n" style="width: calc(100% - 8px)"></div></div>)x", Axis::Width, "Fixed"},
        {"2em", R"(<div><div data-probe="n" style="width: 2em"></div></div>)", Axis::Width, "Fixed"},
        {"fit-content", R"(<div><div data-probe="n" style="width: fit-content"></div></div>)", Axis::Width, "Hug"},
        {"max-content", R"(<div><div data-probe="n" style="height: max-content"></div></div>)", Axis::Height, "Hug"},
        {"auto in a block", R"(<div><div data-probe="n" style="width: auto"></div></div>)", Axis::Width, "Fill"},
        {"absolute child of a block", R"(<div><div data-probe="n" style="position: absolute"></div></div>)", Axis::Width, "Hug"},
        {"fixed child of a block", R"(<div><div data-probe="n" style="position: fixed"></div></div>)", Axis::Width, "Hug"},
        {"relative child: width", R"(<div><div data-probe="n" style="position: relative"></div></div>)", Axis::Width, "Fill"},
        {"relative child: height", R"(<div><div data-probe="n" style="position: relative"></div></div>)", Axis::Height, "Hug"},
        {"grid child", R"(<div style="display: grid"><div data-probe="n"></div></div>)", Axis::Width, "Fill"},
        {"a root: width", R"(<div data-probe="n"></div>)", Axis::Width, "Hug"},
        {"a root: height", R"(<div data-probe="n"></div>)", Axis::Height, "Hug"},
    };
    for (const Recognised& c : cases) {
        editor = Editor::create(EditorSetup{std::vector<std::string>{}});
        open(c.html);
        EXPECT_STREQ(name_of(inspector::layout::sizing_of(*editor, probe("n"), c.axis)), c.shows) << c.what;
    }
    EXPECT_STREQ(name_of(inspector::layout::sizing_of(*editor, NodeId{999'999}, Axis::Width)), "none");
}

TEST_F(LayoutSizing, FillOnTheMainAxisIsFlexAndTheWidthGetsAZeroMinimum) {
    open(R"(<div style="display: flex; width: 400px"><div data-probe="a" style="width: 120px; flex-basis: 10px"></div></div>)"
         R"(<div style="display: flex; flex-direction: column; height: 400px"><div data-probe="b" style="height: 50px"></div></div>)");
    choose({"a"}, Axis::Width, Sizing::Fill);
    EXPECT_EQ(declared("a", "width"), "-");
    EXPECT_EQ(declared("a", "flex-grow"), "1");
    EXPECT_EQ(declared("a", "flex-shrink"), "1");
    EXPECT_EQ(declared("a", "flex-basis"), "0px");
    EXPECT_EQ(declared("a", "min-width"), "0px");
    EXPECT_FLOAT_EQ(editor->layout->get(probe("a"))->rect.w, 400);
    choose({"b"}, Axis::Height, Sizing::Fill);
    EXPECT_EQ(declared("b", "height"), "-");
    EXPECT_EQ(declared("b", "flex-grow"), "1");
    EXPECT_EQ(declared("b", "flex-basis"), "0px");
    EXPECT_EQ(declared("b", "min-height"), "-");
    EXPECT_EQ(declared("b", "min-width"), "-");
    // Fixed and Hug take the flex growth off again, and leave the shrink alone.
    choose({"a"}, Axis::Width, Sizing::Fixed);
    EXPECT_EQ(declared("a", "width"), "400px");
    EXPECT_EQ(declared("a", "flex-grow"), "-");
    EXPECT_EQ(declared("a", "flex-basis"), "-");
    EXPECT_EQ(declared("a", "flex-shrink"), "1");
    choose({"b"}, Axis::Height, Sizing::Hug);
    EXPECT_EQ(declared("b", "height"), "fit-content");
    EXPECT_EQ(declared("b", "flex-grow"), "-");
}

TEST_F(LayoutSizing, FillOnTheCrossAxisStretchesAndHugTakesTheStretchOffButKeepsAnotherAlignment) {
    open(R"(<div style="display: flex; align-items: center; height: 100px">)"
         R"(<div data-probe="a" style="height: 20px; width: 10px"></div><div data-probe="b" style="align-self: center; width: 10px"></div></div>)");
    choose({"a"}, Axis::Height, Sizing::Fill);
    EXPECT_EQ(declared("a", "height"), "-");
    EXPECT_EQ(declared("a", "align-self"), "stretch");
    // It stretches, and reads back as Fill although the row centres its children.
    EXPECT_FLOAT_EQ(editor->layout->get(probe("a"))->rect.h, 100);
    EXPECT_EQ(inspector::layout::sizing_of(*editor, probe("a"), Axis::Height), Sizing::Fill);
    // So a second click writes nothing and leaves no step.
    const std::size_t steps = depth();
    choose({"a"}, Axis::Height, Sizing::Fill);
    EXPECT_EQ(depth(), steps);
    choose({"a"}, Axis::Height, Sizing::Hug);
    EXPECT_EQ(declared("a", "height"), "fit-content");
    EXPECT_EQ(declared("a", "align-self"), "-");
    EXPECT_EQ(inspector::layout::sizing_of(*editor, probe("a"), Axis::Height), Sizing::Hug);
    choose({"b"}, Axis::Height, Sizing::Hug);
    EXPECT_EQ(declared("b", "align-self"), "center");
}

TEST_F(LayoutSizing, FixedWritesTheRoundedBorderBoxAndKeepsAContentBoxAsItIs) {
    open(R"(<div style="width: 241px"><div data-probe="half" style="width: 50%"></div></div>)"
         R"(<div style="width: 240.8px"><div data-probe="less" style="width: 50%"></div></div>)"
         R"(<div><div data-probe="content" style="box-sizing: content-box; width: 100px; height: 20px; padding: 16px; border: 2px solid red"></div></div>)"
         R"(<div style="display: grid; width: 300px"><div data-probe="cell"></div></div>)");
    choose({"half"}, Axis::Width, Sizing::Fixed);
    EXPECT_EQ(declared("half", "width"), "121px");  // 120.5
    choose({"less"}, Axis::Width, Sizing::Fixed);
    EXPECT_EQ(declared("less", "width"), "120px");  // 120.4
    const float before_w = editor->layout->get(probe("content"))->rect.w;
    const float before_h = editor->layout->get(probe("content"))->rect.h;
    ASSERT_FLOAT_EQ(before_w, 136);
    choose({"content"}, Axis::Width, Sizing::Fixed);
    choose({"content"}, Axis::Height, Sizing::Fixed);
    EXPECT_EQ(declared("content", "width"), "100px");
    EXPECT_EQ(declared("content", "height"), "20px");
    EXPECT_FLOAT_EQ(editor->layout->get(probe("content"))->rect.w, before_w);
    EXPECT_FLOAT_EQ(editor->layout->get(probe("content"))->rect.h, before_h);
    // A grid is no flex parent: Fill is 100%.
    choose({"cell"}, Axis::Width, Sizing::Fill);
    EXPECT_EQ(declared("cell", "width"), "100%");
    EXPECT_EQ(declared("cell", "flex-grow"), "-");
}

TEST_F(LayoutSizing, EachNodeIsWrittenUnderItsOwnParentInOneStepAndARepeatLeavesNone) {
    open(R"(<div style="display: flex; width: 300px"><div data-probe="flexed" style="width: 40px"></div></div>)"
         R"(<div style="width: 300px"><div data-probe="block" style="width: 40px"></div></div>)");
    const std::size_t steps = depth();
    choose({"flexed", "block"}, Axis::Width, Sizing::Fill);
    EXPECT_EQ(depth(), steps + 1);
    EXPECT_EQ(declared("flexed", "flex-grow"), "1");
    EXPECT_EQ(declared("flexed", "width"), "-");
    EXPECT_EQ(declared("block", "width"), "100%");
    EXPECT_EQ(declared("block", "flex-grow"), "-");
    choose({"flexed", "block"}, Axis::Width, Sizing::Fill);
    EXPECT_EQ(depth(), steps + 1);
    ASSERT_TRUE(editor->undo());
    EXPECT_EQ(declared("flexed", "width"), "40px");
    EXPECT_EQ(declared("block", "width"), "40px");
    // Nothing selected, or only a missing node: nothing, and no step.
    editor->select({});
    inspector::layout::set_sizing(*editor, Axis::Width, Sizing::Fixed);
    EXPECT_EQ(depth(), steps);
}

TEST_F(LayoutSizing, ANodeWithoutALayoutBoxIsFixedAtZero) {
    add(R"(<div><div data-probe="n"></div></div>)");
    const auto writes = inspector::layout::sizing_writes(*editor, probe("n"), Axis::Width, Sizing::Fixed);
    ASSERT_EQ(writes.size(), 1u);
    design_core::Style style;
    inspector::layout::apply(style, writes);
    EXPECT_EQ(style.get("width").value_or(""), "0px");
}

}  // namespace
}  // namespace olvik
