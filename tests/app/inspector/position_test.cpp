// Placing a layer without widgets: the position modes and what each writes, the flips read from and
// written to `scale`, X and Y read and committed under nested containing blocks; and the options the
// Flex child, Grid child, Image and Appearance popups show for declared values.

#include <gtest/gtest.h>

#include "../editor/editor_fixture.h"
#include "app/inspector/layout/position.h"
#include "app/inspector/sections/appearance.h"
#include "app/inspector/sections/image.h"
#include "app/inspector/sections/item.h"

namespace olvik {
namespace {

using design_core::NodeId;
using inspector::layout::Coordinate;
using inspector::layout::Mode;

class PositionModes : public testing::EditorTest {
  protected:
    void open(std::string_view html) {
        add(html);
        editor->ensure_layout();
    }
    NodeId probe(std::string_view name) const {
        for (NodeId id : editor->document.nodes().keys())
            if (const design_core::Node* node = editor->document.get(id);
                node && node->attr("data-probe") == name)
                return id;
        ADD_FAILURE() << "no probe " << name;
        return NodeId{};
    }
    std::string declared(std::string_view name, std::string_view property) const {
        return editor->document.get(probe(name))->style.get(property).value_or("-");
    }
    std::string insets(std::string_view name) const {
        return declared(name, "top") + " " + declared(name, "right") + " " + declared(name, "bottom") + " " +
               declared(name, "left");
    }
    std::size_t depth() const { return editor->document.undo_steps().size(); }
    std::vector<NodeId> ids(std::vector<std::string_view> names) const {
        std::vector<NodeId> found;
        for (std::string_view name : names) found.push_back(probe(name));
        return found;
    }
    void choose(std::vector<std::string_view> names, Mode mode) {
        editor->select(ids(names));
        inspector::layout::set_position_mode(*editor, ids(names), mode);
        editor->ensure_layout();
    }
    design_core::Rect box(std::string_view name) const { return editor->layout->get(probe(name))->rect; }
    void select(std::vector<std::string_view> names) {
        editor->select(ids(names));
        editor->ensure_layout();
    }
    std::string read(Coordinate axis) const { return inspector::layout::read_coordinate(*editor, axis); }
    std::optional<std::string> commit(Coordinate axis, std::string_view text) {
        auto refused = inspector::layout::commit_coordinate(*editor, axis, text, std::nullopt);
        editor->ensure_layout();
        return refused;
    }
};

void expect_same_box(const design_core::Rect& a, const design_core::Rect& b, const std::string& what) {
    EXPECT_NEAR(a.x, b.x, 0.01) << what;
    EXPECT_NEAR(a.y, b.y, 0.01) << what;
    EXPECT_NEAR(a.w, b.w, 0.01) << what;
    EXPECT_NEAR(a.h, b.h, 0.01) << what;
}

TEST_F(PositionModes, TheCommonModeOfTheSelection) {
    open(
        R"(<div><div data-probe="rel" style="position: relative"></div><div data-probe="unset"></div>)"
        R"(<div data-probe="static" style="position: static"></div><div data-probe="sticky" style="position: sticky"></div></div>)");
    const design_core::Document& doc = editor->document;
    EXPECT_EQ(inspector::layout::common_mode(doc, ids({"rel", "unset"})), std::nullopt);
    EXPECT_EQ(inspector::layout::common_mode(doc, ids({"static"})), Mode::InFlow);
    EXPECT_EQ(inspector::layout::common_mode(doc, ids({"static", "unset"})), Mode::InFlow);
    EXPECT_EQ(inspector::layout::common_mode(doc, ids({"sticky"})), Mode::Sticky);
    // Ids the document does not hold are skipped; none found is no mode.
    EXPECT_EQ(inspector::layout::common_mode(doc, {NodeId{}, probe("rel")}), Mode::Relative);
    EXPECT_EQ(inspector::layout::common_mode(doc, {NodeId{}}), std::nullopt);
}

TEST_F(PositionModes, EachModeWritesItsInsets) {
    struct Case {
        const char* what;
        const char* style;
        Mode mode;
        const char* position;  // "-": none
        const char* insets;    // top right bottom left
        bool step;
    };
    const std::vector<Case> cases{
        {"relative from absolute drops the insets", "position: absolute; top: 5px; left: 6px", Mode::Relative,
         "relative", "- - - -", true},
        {"fixed from absolute drops the insets", "position: absolute; top: 5px; left: 6px", Mode::Fixed,
         "fixed", "- - - -", true},
        {"fixed from relative keeps them", "position: relative; top: 5px; left: 6px", Mode::Fixed, "fixed",
         "5px - - 6px", true},
        {"fixed on fixed leaves it", "position: fixed; top: 5px; left: 6px", Mode::Fixed, "fixed",
         "5px - - 6px", false},
        {"relative on relative leaves it", "position: relative; top: 5px", Mode::Relative, "relative",
         "5px - - -", false},
        {"sticky without top gets 0px", "", Mode::Sticky, "sticky", "0px - - -", true},
        {"sticky keeps a relative 12px", "position: relative; top: 12px", Mode::Sticky, "sticky",
         "12px - - -", true},
        {"sticky from absolute clears and sets 0px", "position: absolute; top: 5px; right: 3px; left: 6px",
         Mode::Sticky, "sticky", "0px - - -", true},
        {"in flow removes position and insets",
         "position: relative; top: 1px; right: 2px; bottom: 3px; left: 4px", Mode::InFlow, "-", "- - - -",
         true},
        {"in flow on in flow leaves no step", "", Mode::InFlow, "-", "- - - -", false},
    };
    for (const Case& c : cases) {
        editor = Editor::create(EditorSetup{std::vector<std::string>{}});
        open(
            std::string(
                R"(<div style="position: relative; width: 300px; height: 200px"><div data-probe="n" style=")") +
            c.style + R"(; width: 40px; height: 30px"></div></div>)");
        const std::size_t before = depth();
        choose({"n"}, c.mode);
        EXPECT_EQ(declared("n", "position"), c.position) << c.what;
        EXPECT_EQ(insets("n"), c.insets) << c.what;
        EXPECT_EQ(depth(), before + (c.step ? 1 : 0)) << c.what;
    }
}

TEST_F(PositionModes, AbsoluteKeepsEachChildWhereItWasAndInFlowTakesItBack) {
    open(
        R"(<div data-probe="root" style="width: 400px; padding: 10px; border: 4px solid"><div style="margin: 13px; border: 2px solid; padding: 7px">)"
        R"(<div data-probe="a" style="height: 20px; margin-left: 0"></div><div data-probe="b" style="height: 30px; margin: 5px 0 0 9px"></div>)"
        R"(<p data-probe="c" style="margin: 0 auto; width: 80px">Text</p></div></div>)");
    const design_core::Rect a = box("a"), b = box("b"), c = box("c");
    const std::size_t before = depth();
    choose({"a", "b", "c"}, Mode::Absolute);
    EXPECT_EQ(depth(), before + 1);
    for (const char* name : {"a", "b", "c"}) EXPECT_EQ(declared(name, "position"), "absolute") << name;
    expect_same_box(box("a"), a, "a");
    expect_same_box(box("b"), b, "b");
    expect_same_box(box("c"), c, "c");
    EXPECT_NE(declared("b", "top"), "-");
    choose({"a", "b", "c"}, Mode::InFlow);
    for (const char* name : {"a", "b", "c"})
        EXPECT_EQ(declared(name, "position") + insets(name), "-- - - -") << name;
    expect_same_box(box("b"), b, "b back in flow");
    // A canvas root cannot be made absolute: nothing changes, no step.
    const std::size_t steps = depth();
    choose({"root"}, Mode::Absolute);
    EXPECT_EQ(declared("root", "position"), "-");
    EXPECT_EQ(depth(), steps);
}

TEST_F(PositionModes, AbsoluteKeepsTheSizeOfBoxesThatFilledTheirParent) {
    open(
        R"(<div style="width: 300px; padding: 10px"><div style="border: 3px solid; padding: 4px">)"
        R"(<p data-probe="text" style="margin: 0; padding: 6px">A line of text long enough to wrap in the box once or twice over</p>)"
        R"(<div data-probe="frame" style="padding: 5px; border: 2px solid"><div style="height: 10px"></div></div>)"
        R"(<div data-probe="cbox" style="box-sizing: content-box; padding: 5px; border: 2px solid"><div style="height: 10px"></div></div>)"
        R"(</div></div>)");
    const design_core::Rect text = box("text"), frame = box("frame"), cbox = box("cbox");
    choose({"text", "frame", "cbox"}, Mode::Absolute);
    expect_same_box(box("text"), text, "text");
    expect_same_box(box("frame"), frame, "frame");
    expect_same_box(box("cbox"), cbox, "content-box frame");
}

TEST_F(PositionModes, FlipsReadFromScaleAndWriteBothFactors) {
    using inspector::layout::Flips;
    using inspector::layout::flips_of;
    struct Case {
        std::optional<std::string> scale;
        Flips flips;
    };
    const std::vector<Case> cases{
        {std::nullopt, {false, false}}, {"-1 1", {true, false}},
        {"-2", {true, true}},           {"1 -1", {false, true}},
        {"calc(-1)", {false, false}},   {"2", {false, false}},
        {" -1  -1 ", {true, true}},     {"-0.5 2 1", {true, false}},
        {"50% -1", {true, true}},  // the percentage does not parse: one number, both axes
        {"none", {false, false}},
    };
    for (const Case& c : cases) EXPECT_EQ(flips_of(c.scale), c.flips) << c.scale.value_or("(absent)");
    EXPECT_EQ(inspector::layout::flipped_scale({false, true}, true), "-1 -1");
    EXPECT_EQ(inspector::layout::flipped_scale({false, true}, false), "");
    EXPECT_EQ(inspector::layout::flipped_scale({false, false}, true), "-1 1");
    EXPECT_EQ(inspector::layout::flipped_scale({false, false}, false), "1 -1");
    EXPECT_EQ(inspector::layout::flipped_scale({true, true}, true), "1 -1");
}

// An absolute child of a static parent with margins and a border, inside a positioned and bordered
// grandparent: X is measured from the parent, `left` from the grandparent's padding box.
constexpr const char* NESTED =
    R"(<div data-probe="root" style="width: 500px; height: 400px; padding: 11px">)"
    R"(<div data-probe="gp" style="position: relative; border: 10px solid; padding: 5px; height: 300px">)"
    R"(<div data-probe="p" style="margin: 20px 0 0 30px; border: 3px solid; padding: 4px; height: 200px">)"
    R"(<div data-probe="c" style="position: absolute; left: 7px; top: 9px; margin: 4px 0 0 6px; width: 20px; height: 20px"></div>)"
    R"(<div data-probe="r" style="position: relative; left: 2px; width: 20px; height: 20px"></div>)"
    R"(</div></div></div>)";

TEST_F(PositionModes, TypingTheShownCoordinateBackLeavesEveryBox) {
    open(NESTED);
    select({"c"});
    const std::string x = read(Coordinate::X), y = read(Coordinate::Y);
    // The child's border box from the parent's border box.
    EXPECT_EQ(x, design_core::fmt_num(box("c").x - box("p").x));
    EXPECT_EQ(y, design_core::fmt_num(box("c").y - box("p").y));
    std::vector<design_core::Rect> before;
    for (const char* name : {"root", "gp", "p", "c", "r"}) before.push_back(box(name));
    EXPECT_EQ(commit(Coordinate::X, x), std::nullopt);
    EXPECT_EQ(commit(Coordinate::Y, y), std::nullopt);
    int i = 0;
    for (const char* name : {"root", "gp", "p", "c", "r"}) expect_same_box(box(name), before[i++], name);
    EXPECT_EQ(read(Coordinate::X), x);
}

TEST_F(PositionModes, ACoordinateMovesAbsoluteChildrenAndRootsOnly) {
    open(NESTED);
    open(R"(<div data-probe="other" style="width: 50px; height: 50px"></div>)");
    const design_core::Rect r = box("r");
    select({"c", "r"});
    const std::size_t before = depth();
    EXPECT_EQ(commit(Coordinate::X, "200"), std::nullopt);
    EXPECT_EQ(depth(), before + 1);
    EXPECT_NEAR(box("c").x - box("p").x, 200, 0.01);
    EXPECT_EQ(declared("c", "right"), "-");
    expect_same_box(box("r"), r, "a relative node stays");
    // Right and bottom give way to left and top.
    select({"c"});
    {
        Editor::Update update(*editor);
        editor->document.node_mut(probe("c"))->style.set("bottom", "3px");
        editor->changed();
    }
    editor->ensure_layout();
    EXPECT_EQ(commit(Coordinate::Y, "12.5px"), std::nullopt);
    EXPECT_NEAR(box("c").y - box("p").y, 12.5, 0.01);
    EXPECT_EQ(declared("c", "bottom"), "-");
    EXPECT_EQ(read(Coordinate::Y), "12.5");
    // A canvas root moves on the canvas.
    select({"root", "other"});
    EXPECT_EQ(commit(Coordinate::X, "-40"), std::nullopt);
    EXPECT_EQ(editor->document.root_position(probe("root")).x, -40);
    EXPECT_EQ(editor->document.root_position(probe("other")).x, -40);
    EXPECT_EQ(read(Coordinate::X), "-40");
    // Not a number: refused, nothing written.
    const std::size_t steps = depth();
    EXPECT_NE(commit(Coordinate::X, "abc"), std::nullopt);
    EXPECT_NE(commit(Coordinate::X, "1e2"), std::nullopt);
    EXPECT_EQ(depth(), steps);
}

TEST_F(PositionModes, AChildOfAFlexGridOrOtherParent) {
    using inspector::sections::Item;
    struct Case {
        const char* parent;
        const char* child;
        std::optional<Item> item;
    };
    const std::vector<Case> cases{
        {"display: flex", "", Item::Flex},
        {"display: inline-flex", "", Item::Flex},
        {"display: grid", "", Item::Grid},
        {"display: inline-grid", "", Item::Grid},
        {"display: contents", "", std::nullopt},
        {"display: block", "", std::nullopt},
        {"display: flex", "position: absolute", std::nullopt},
        {"display: flex", "position: fixed", std::nullopt},
        {"display: flex", "position: relative", Item::Flex},
        {"display: grid", "position: sticky", Item::Grid},
    };
    for (const Case& c : cases) {
        editor = Editor::create(EditorSetup{std::vector<std::string>{}});
        open(std::string(R"(<div data-probe="root"><div style=")") + c.parent +
             R"("><div data-probe="n" style=")" + c.child + R"("></div></div></div>)");
        select({"n"});
        EXPECT_EQ(inspector::sections::item_of(*editor), c.item) << c.parent << " / " << c.child;
        select({"root"});
        EXPECT_EQ(inspector::sections::item_of(*editor), std::nullopt) << "an artboard";
    }
}

TEST(SurfaceOptions, DeclaredValuesAndTheOptionsTheyShow) {
    using inspector::sections::alignment_option;
    using inspector::sections::blend_shown;
    using inspector::sections::focus_option;
    const std::vector<std::pair<std::optional<std::string>, std::string_view>> alignments{
        {std::nullopt, "auto"},   {"normal", "auto"},           {"auto", "auto"},
        {"start", "flex-start"},  {"self-start", "flex-start"}, {"flex-start", "flex-start"},
        {"self-end", "flex-end"}, {"end", "flex-end"},          {"center", "center"},
        {"stretch", "stretch"},   {"baseline", "baseline"},     {"first baseline", "auto"},
        {"Center", "auto"},       {"safe center", "auto"}};
    for (const auto& [declared, shown] : alignments)
        EXPECT_EQ(alignment_option(declared), shown) << declared.value_or("-");
    const std::vector<std::pair<std::optional<std::string>, std::string_view>> focuses{
        {std::nullopt, "center"},  {"left top", "top"}, {"right bottom", "bottom"},
        {"left center", "left"},   {"right", "right"},  {"center", "center"},
        {"20% 80%", "center"},     {"Top", "center"},   {"center top", "top"},
        {"10px bottom", "bottom"}, {"lef", "center"},   {"var(--x)", "center"}};
    for (const auto& [declared, shown] : focuses)
        EXPECT_EQ(focus_option(declared), shown) << declared.value_or("-");
    const std::vector<std::pair<std::optional<std::string>, std::string_view>> blends{
        {std::nullopt, "normal"},       {"multiply", "multiply"},   {"Multiply", "normal"},
        {"color-dodge", "color-dodge"}, {"plus-lighter", "normal"}, {"var(--blend)", "normal"},
        {"luminosity", "luminosity"}};
    for (const auto& [declared, shown] : blends)
        EXPECT_EQ(blend_shown(declared), shown) << declared.value_or("-");
}

}  // namespace
}  // namespace olvik
