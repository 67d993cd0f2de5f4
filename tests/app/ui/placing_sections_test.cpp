// The Position, Flex child, Grid child and Image sections of the Design panel under real input: the
// position modes and their insets, X and Y, the flips; how a child sits in its flex or grid parent; how
// a picture fills its box. Pictures of each.

#include <QLineEdit>
#include <QMenu>

#include <gtest/gtest.h>

#include "app/inspector/field.h"
#include "app/inspector/inspector.h"
#include "app/inspector/rows.h"
#include "design-core/css/value.h"
#include "panel_fixture.h"
#include "ui_test.h"

namespace olvik {
namespace {

using design_core::NodeId;
using inspector::Inspector;
using ui_test::click;
using ui_test::settle;
using panel_test::PanelFixture;


// Opens small HTML fragments in the editor and checks both sides of an edit: what the panel shows
// and what the document now declares. A test selects nodes by their data-probe name, then reads
// the panel or picks, presses and types; the selection comes first, because the panel works on the
// selected nodes. Edits stay in the document for the rest of a test, so later steps start from
// styles that earlier ones wrote. In the expected strings a dash stands for an undeclared
// property, and differences in depth() count undo steps.
class PositionSection : public PanelFixture {};

// The root is relative, which makes it the containing block once flow turns absolute; its 10px
// padding and the child's 7px margin keep the inset and the box position apart. unset declares no
// position, while static spells it out.
constexpr const char* MODES =
    R"(<div data-probe="root" style="width: 400px; height: 300px; position: relative; padding: 10px">)"
    R"(<div data-probe="rel" style="position: relative; top: 12px; left: 3px; width: 40px; height: 20px"></div>)"
    R"(<div data-probe="unset" style="width: 40px; height: 20px"></div>)"
    R"(<div data-probe="static" style="position: static; width: 40px; height: 20px"></div>)"
    R"(<div data-probe="flow" style="width: 60px; height: 24px; margin-left: 7px"></div>)"
    R"(<div data-probe="abs" style="position: absolute; top: 5px; left: 6px; width: 30px; height: 30px"></div>)"
    R"(<div data-probe="fixed" style="position: fixed; top: 8px; left: 9px; width: 30px; height: 30px"></div>)"
    R"(<div data-probe="plain" style="width: 40px; height: 20px"></div>)"
    R"(</div>)";

TEST_F(PositionSection, ModesShowTheirInsetsAndWriteThem) {
    open(MODES);
    // Relative and unset: "Mixed", no insets, X and Y dimmed.
    select({"rel", "unset"});
    EXPECT_EQ(popup_label("position-mode"), "Mixed");
    EXPECT_EQ(shown("field-top"), nullptr);
    EXPECT_FALSE(enabled("field-x"));
    EXPECT_FALSE(enabled("field-y"));
    EXPECT_TRUE(inspector_->fields_of("x").front()->disabled());
    select({"static"});
    EXPECT_EQ(popup_label("position-mode"), "In flow");
    press(QStringLiteral("position-mode"));
    auto* menu = qobject_cast<QMenu*>(inspector_->window()->findChild<QWidget*>("position-mode-menu"));
    ASSERT_NE(menu, nullptr);
    QStringList labels;
    // A star marks the checked entry, so one comparison covers the labels, their order and which
    // of them is current.
    for (QAction* action : menu->actions()) labels << action->text() + (action->isChecked() ? "*" : "");
    EXPECT_EQ(labels, QStringList({"In flow*", "Relative", "Absolute", "Fixed", "Sticky"}));
    ASSERT_TRUE(ui_test::key("escape").ok());
    settle();
    // Absolute on an in-flow child keeps its box and shows the insets; In flow takes it back.
    select({"flow"});
    const design_core::Rect flow = box("flow");
    std::size_t steps = depth();
    pick(QStringLiteral("position-mode"), "Absolute");
    EXPECT_EQ(depth(), steps + 1);
    EXPECT_EQ(declared("flow", "position"), "absolute");
    // The border box starts 10 + 7 = 17 px inside the root. An absolute box is placed by its
    // margin edge, so left has to be 17 - 7 = 10; writing 17 would push the box to 24.
    expect_same_box("flow", flow);
    EXPECT_EQ(popup_label("position-mode"), "Absolute");
    EXPECT_NE(shown("field-top"), nullptr);
    // The root's padding (10) less nothing: the margin (7) stands between the inset and the box.
    EXPECT_EQ(text_of("field-left"), "10");
    EXPECT_TRUE(enabled("field-x"));
    pick(QStringLiteral("position-mode"), "In flow");
    // Position first, then top, right, bottom and left. Going back in flow removes the
    // declarations and does not write static.
    EXPECT_EQ(declared("flow", "position") + " " + insets("flow"), "- - - - -");
    EXPECT_EQ(shown("field-top"), nullptr);
    // Relative or Fixed from absolute drop the insets; Fixed from relative keeps them.
    select({"abs"});
    pick(QStringLiteral("position-mode"), "Relative");
    // Insets of an absolute box are distances from its containing block, but on a relative one
    // they shift it from its place in the flow; keeping top 5px and left 6px would offset the box
    // by that much.
    EXPECT_EQ(declared("abs", "position") + " " + insets("abs"), "relative - - - -");
    select({"rel"});
    pick(QStringLiteral("position-mode"), "Fixed");
    EXPECT_EQ(declared("rel", "position") + " " + insets("rel"), "fixed 12px - - 3px");
    // Fixed on a fixed node changes nothing and leaves no step.
    select({"fixed"});
    const design_core::Rect fixed = box("fixed");
    steps = depth();
    pick(QStringLiteral("position-mode"), "Fixed");
    EXPECT_EQ(declared("fixed", "position") + " " + insets("fixed"), "fixed 8px - - 9px");
    EXPECT_EQ(depth(), steps);
    expect_same_box("fixed", fixed);
    pick(QStringLiteral("position-mode"), "Relative");
    EXPECT_EQ(insets("fixed"), "- - - -");
}

// A sticky box needs an inset to stick to, so the pick makes sure there is a top. Without one it
// writes 0px; the relative node keeps its 12px; the absolute node loses its top of 30px, its left
// and its bottom, and ends with a top of 0px alone.
TEST_F(PositionSection, StickyTopsUpItsTop) {
    open(
        R"(<div data-probe="root" style="width: 200px; height: 300px">)"
        R"(<div data-probe="none" style="height: 10px"></div><div data-probe="rel" style="position: relative; top: 12px; height: 10px"></div>)"
        R"(<div data-probe="abs" style="position: absolute; top: 30px; left: 4px; bottom: 2px; height: 10px"></div></div>)");
    struct Case {
        const char* probe;
        const char* insets;
    };
    for (const Case& c : {Case{"none", "0px - - -"}, Case{"rel", "12px - - -"}, Case{"abs", "0px - - -"}}) {
        select({c.probe});
        pick(QStringLiteral("position-mode"), "Sticky");
        EXPECT_EQ(declared(c.probe, "position"), "sticky") << c.probe;
        EXPECT_EQ(insets(c.probe), c.insets) << c.probe;
        EXPECT_EQ(popup_label("position-mode"), "Sticky");
        EXPECT_NE(shown("field-top"), nullptr);
        EXPECT_FALSE(enabled("field-x"));
    }
}

// A root is placed by the document's root_position and not by CSS, so X and Y work while the mode
// popup and the insets are absent. Typing 120 changes x from 0 to 120, leaves y at 0 and counts as
// one step.
TEST_F(PositionSection, ARootHasNoModeAndMovesOnTheCanvas) {
    open(MODES);
    select({"root"});
    EXPECT_EQ(shown("position-mode"), nullptr);
    EXPECT_EQ(shown("field-top"), nullptr);
    EXPECT_TRUE(enabled("field-x"));
    EXPECT_TRUE(enabled("field-y"));
    EXPECT_EQ(text_of("field-x"), "0");
    const std::size_t steps = depth();
    type_into(QStringLiteral("field-x"), QStringLiteral("120"));
    EXPECT_EQ(editor_->document.root_position(probe("root")).x, 120);
    EXPECT_EQ(editor_->document.root_position(probe("root")).y, 0);
    EXPECT_EQ(depth(), steps + 1);
    EXPECT_EQ(text_of("field-x"), "120");
    // Enter handed the focus to the panel.
    EXPECT_FALSE(shown("field-x")->hasFocus());
    select({"flow"});
    EXPECT_NE(shown("position-mode"), nullptr);
}

// An absolute child of a static parent inside a positioned, bordered grandparent.
constexpr const char* NESTED =
    R"(<div data-probe="root" style="width: 500px; height: 400px; padding: 11px">)"
    R"(<div data-probe="gp" style="position: relative; border: 10px solid; padding: 5px; height: 300px">)"
    R"(<div data-probe="p" style="margin: 20px 0 0 30px; border: 3px solid; padding: 4px; height: 200px">)"
    R"(<div data-probe="c" style="position: absolute; left: 7px; top: 9px; margin: 4px 0 0 6px; width: 20px; height: 20px"></div>)"
    R"(<div data-probe="r" style="position: relative; left: 2px; width: 20px; height: 20px"></div>)"
    R"(</div></div></div>)";

// c is measured from p but positioned from gp, its nearest positioned ancestor, so X and left
// differ. With the root's edge at 0, gp's padding box starts at 11 + 10 = 21 and p's border box at
// 21 + 5 + 30 = 56. c lies at 21 + 7 + 6 = 34, so its X is 34 - 56 = -22 while its left is 7.
TEST_F(PositionSection, XAndYAreTheBorderBoxFromTheParents) {
    open(NESTED);
    select({"c"});
    const QString x = text_of("field-x");
    const QString y = text_of("field-y");
    EXPECT_EQ(x.toStdString(), design_core::fmt_num(box("c").x - box("p").x));
    std::vector<design_core::Rect> before;
    // The order of the names matters: the loop below walks the same list by index, and before[4]
    // at the end of the test is r.
    for (const char* name : {"root", "gp", "p", "c", "r"}) before.push_back(box(name));
    // Typing the shown value back leaves every box where it was.
    type_into(QStringLiteral("field-x"), x + " ");
    type_into(QStringLiteral("field-y"), y + " ");
    int i = 0;
    for (const char* name : {"root", "gp", "p", "c", "r"}) expect_same_box(name, before[i++]);
    // 200 puts the border box 200 px right of the parent's, one step.
    const std::size_t steps = depth();
    type_into(QStringLiteral("field-x"), QStringLiteral("200"));
    // With its margin of 6 kept, c needs a left of 229px for this: 56 + 200 = 256, less 21 and 6.
    EXPECT_NEAR(box("c").x - box("p").x, 200, 0.01);
    EXPECT_EQ(depth(), steps + 1);
    EXPECT_EQ(text_of("field-x"), "200");
    // Dragging the caption 12 px moves it 12 px, all of the drag one step.
    QWidget* caption = inspector_->fields_of("x").front()->caption();
    const QPoint start(caption->width() / 2, caption->height() / 2);
    ui_test::press(caption, Qt::LeftButton, start);
    // Each move is given from the press point and not from the last move: 3, 6, 9 and 12 px. X
    // therefore ends at 200 + 12 = 212; adding the four moves up would give 230.
    for (int moved = 3; moved <= 12; moved += 3) ui_test::hover(caption, start + QPoint(moved, 0));
    ui_test::release(caption, Qt::LeftButton, start + QPoint(12, 0));
    settle();
    EXPECT_NEAR(box("c").x - box("p").x, 212, 0.01);
    EXPECT_EQ(depth(), steps + 2);
    EXPECT_EQ(text_of("field-x"), "212");
    editor_->undo();
    settle();
    EXPECT_NEAR(box("c").x - box("p").x, 200, 0.01);
    // A relative node's X is dimmed and its input off.
    select({"r"});
    EXPECT_FALSE(enabled("field-x"));
    auto* input = qobject_cast<QLineEdit*>(shown("field-x"));
    ASSERT_NE(input, nullptr);
    click(input);
    settle();
    EXPECT_FALSE(input->hasFocus());
    expect_same_box("r", before[4]);
}

// flip-0 and flip-1 stand for the first and second factor of scale, and a negative factor shows as
// a flip. A press changes the sign of its own factor and keeps the other.
TEST_F(PositionSection, FlipsReadTheScaleAndWriteBothFactors) {
    // The last piece uses the delimiter x because the closing bracket of calc(-1) is followed by a
    // quote, and that pair would end a plain raw string.
    open(
        R"(<div data-probe="root" style="width: 200px; height: 200px"><div data-probe="h" style="scale: -1 1"></div>)"
        R"(<div data-probe="both" style="scale: -2"></div><div data-probe="v" style="scale: 1 -1"></div>)"
        R"x(<div data-probe="calc" style="scale: calc(-1)"></div><div data-probe="v2" style="scale: 1 -1"></div></div>)x");
    struct Case {
        const char* probe;
        bool horizontal;
        bool vertical;
    };
    // A single factor counts for both axes, so a scale of -2 lights both buttons. The calc() is
    // not evaluated and reads as no flip, even though it comes to -1.
    for (const Case& c : {Case{"h", true, false}, Case{"both", true, true}, Case{"v", false, true},
                          Case{"calc", false, false}}) {
        select({c.probe});
        EXPECT_EQ(on("flip-0"), c.horizontal) << c.probe;
        EXPECT_EQ(on("flip-1"), c.vertical) << c.probe;
    }
    EXPECT_EQ(shown("flip-0")->toolTip(), "Flip Horizontally");
    EXPECT_EQ(shown("flip-1")->toolTip(), "Flip Vertically");
    select({"v"});
    press(QStringLiteral("flip-0"));
    EXPECT_EQ(declared("v", "scale"), "-1 -1");
    EXPECT_TRUE(on("flip-0"));
    select({"v2"});
    const std::size_t steps = depth();
    press(QStringLiteral("flip-1"));
    // Flipping 1 -1 back gives 1 1, which scales nothing, so the declaration is removed instead of
    // rewritten.
    EXPECT_EQ(declared("v2", "scale"), "-");
    EXPECT_EQ(depth(), steps + 1);
    // Two nodes: the first decides, both are written.
    select({"calc", "h"});
    press(QStringLiteral("flip-1"));
    EXPECT_EQ(declared("calc", "scale"), "1 -1");
    // h came with -1 1 and loses its horizontal flip: the new pair is worked out from calc, read
    // as unflipped and turned to 1 -1, and goes to both nodes.
    EXPECT_EQ(declared("h", "scale"), "1 -1");
}

TEST_F(PositionSection, Pictures) {
    open(MODES);
    shoot_both("position-root", [&] { select({"root"}); });
    shoot_both("position-in-flow", [&] { select({"flow"}); });
    shoot_both("position-absolute", [&] { select({"abs"}); });
}

class ChildSection : public PanelFixture {
  protected:
    bool showing(const char* section) { return shown(section) != nullptr; }
};

// What counts is whether the parent lays the node out as a flex or grid item. The inline forms
// count too, absolute and fixed children have left that layout, relative and sticky ones are still
// in it, and display: contents makes no flex or grid container.
TEST_F(ChildSection, ShownUnderFlexAndGridParentsOnly) {
    open(
        R"(<div data-probe="root" style="width: 400px">)"
        R"(<div style="display: inline-flex"><div data-probe="iflex"></div><div data-probe="abs" style="position: absolute"></div>)"
        R"(<div data-probe="fixed" style="position: fixed"></div><div data-probe="rel" style="position: relative"></div></div>)"
        R"(<div style="display: inline-grid"><div data-probe="igrid"></div><div data-probe="sticky" style="position: sticky"></div></div>)"
        R"(<div style="display: contents"><div data-probe="contents"></div></div></div>)");
    struct Case {
        const char* probe;
        bool flex;
        bool grid;
    };
    for (const Case& c :
         {Case{"iflex", true, false}, Case{"igrid", false, true}, Case{"contents", false, false},
          Case{"abs", false, false}, Case{"fixed", false, false}, Case{"rel", true, false},
          Case{"sticky", false, true}, Case{"root", false, false}}) {
        select({c.probe});
        EXPECT_EQ(showing("section-flex-child"), c.flex) << c.probe;
        EXPECT_EQ(showing("section-grid-child"), c.grid) << c.probe;
    }
    select({"iflex"});
    for (const char* id : {"align-self", "field-order", "field-flex-grow", "field-flex-shrink"})
        EXPECT_NE(shown(id), nullptr) << id;
    EXPECT_EQ(shown("justify-self"), nullptr);
    select({"igrid"});
    for (const char* id : {"field-grid-column", "field-grid-row", "align-self", "justify-self"})
        EXPECT_NE(shown(id), nullptr) << id;
    EXPECT_EQ(shown("field-order"), nullptr);
}

// f sits in a flex parent and g in a grid. f comes first in the selection, so it decides the
// section and the label, while a pick is written to both.
TEST_F(ChildSection, AlignmentPicksWriteEverySelectedChild) {
    open(
        R"(<div data-probe="root" style="width: 400px"><div style="display: flex"><div data-probe="f" style="align-self: normal"></div></div>)"
        R"(<div style="display: grid"><div data-probe="g" style="justify-self: self-start"></div></div></div>)");
    select({"f", "g"});
    EXPECT_NE(shown("section-flex-child"), nullptr);
    EXPECT_EQ(shown("section-grid-child"), nullptr);
    EXPECT_EQ(popup_label("align-self"), "Auto");
    pick(QStringLiteral("align-self"), "Start");
    EXPECT_EQ(declared("f", "align-self"), "flex-start");
    EXPECT_EQ(declared("g", "align-self"), "flex-start");
    EXPECT_EQ(popup_label("align-self"), "Start");
    pick(QStringLiteral("align-self"), "Auto");
    // Auto is the initial value, so the pick removes the declaration; the normal that f came with
    // does not return.
    EXPECT_EQ(declared("f", "align-self"), "-");
    EXPECT_EQ(declared("g", "align-self"), "-");
    select({"g"});
    // Reading accepts more keywords than a pick writes: self-start shows as Start here, while
    // picking Start wrote flex-start above.
    EXPECT_EQ(popup_label("justify-self"), "Start");
    pick(QStringLiteral("justify-self"), "End");
    EXPECT_EQ(declared("g", "justify-self"), "flex-end");
    EXPECT_EQ(popup_label("justify-self"), "End");
    // The Fields write through the core.
    select({"f"});
    type_into(QStringLiteral("field-flex-grow"), QStringLiteral("2"));
    EXPECT_EQ(declared("f", "flex-grow"), "2");
}

TEST_F(ChildSection, Pictures) {
    open(
        R"(<div data-probe="root" style="width: 400px"><div style="display: flex"><div data-probe="f" style="flex-grow: 1; order: 2"></div></div>)"
        R"(<div style="display: grid"><div data-probe="g" style="grid-column: 1 / 3; align-self: center"></div></div></div>)");
    shoot_both("child-flex", [&] { select({"f"}); });
    shoot_both("child-grid", [&] { select({"g"}); });
}

class ImageSection : public PanelFixture {};

TEST_F(ImageSection, FitAndFocus) {
    open(
        R"(<div data-probe="root" style="width: 400px"><img data-probe="img" src="photo.png" style="width: 100px; height: 80px">)"
        R"(<div data-probe="frame"></div></div>)");
    select({"img"});
    EXPECT_NE(shown("section-image"), nullptr);
    EXPECT_EQ(popup_label("object-fit"), "Stretch");
    pick(QStringLiteral("object-fit"), "Stretch");
    // Picking the entry already shown still writes fill, whereas picking Center for the position
    // further down removes the declaration.
    EXPECT_EQ(declared("img", "object-fit"), "fill");
    pick(QStringLiteral("object-fit"), "Shrink to fit");
    EXPECT_EQ(declared("img", "object-fit"), "scale-down");
    EXPECT_EQ(popup_label("object-fit"), "Shrink to fit");
    struct Focus {
        const char* declared;
        const char* shown;
    };
    // The vertical edge wins: left top shows as Top, and Left or Right appears when the vertical
    // part is center or missing. Percentages such as 20% 80% and the capitalised Top fall back to
    // Center.
    for (const Focus& f :
         {Focus{"left top", "Top"}, Focus{"right bottom", "Bottom"}, Focus{"left center", "Left"},
          Focus{"right", "Right"}, Focus{"20% 80%", "Center"}, Focus{"Top", "Center"}}) {
        {
            // The inner block ends the Update before settle() runs. The style is set directly,
            // which lets the loop try values whatever the popup itself would write.
            Editor::Update update(*editor_);
            editor_->document.node_mut(probe("img"))->style.set("object-position", f.declared);
            editor_->changed();
        }
        settle();
        EXPECT_EQ(popup_label("object-position"), f.shown) << f.declared;
    }
    pick(QStringLiteral("object-position"), "Bottom");
    EXPECT_EQ(declared("img", "object-position"), "bottom");
    pick(QStringLiteral("object-position"), "Center");
    EXPECT_EQ(declared("img", "object-position"), "-");
    // The first node decides: a frame first shows no section; an image first writes to both.
    select({"frame", "img"});
    EXPECT_EQ(shown("section-image"), nullptr);
    select({"img", "frame"});
    pick(QStringLiteral("object-fit"), "Crop");
    EXPECT_EQ(declared("img", "object-fit"), "cover");
    // The pick does not look at the kind of the later nodes: frame is a div and gets cover too.
    EXPECT_EQ(declared("frame", "object-fit"), "cover");
}

TEST_F(ImageSection, Pictures) {
    open(
        R"(<div data-probe="root" style="width: 400px"><img data-probe="img" src="photo.png" style="object-fit: contain; object-position: left top"></div>)");
    shoot_both("image", [&] { select({"img"}); });
}

}  // namespace
}  // namespace olvik
