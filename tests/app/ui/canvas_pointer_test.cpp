// Selecting layers on the canvas with the pointer, through real input to its window on the offscreen
// platform: clicks that pick a layer by the selection's level, Shift toggles, clicks on empty canvas, a
// press on an artboard's background, double-clicks a level deeper, the marquee, the click-or-drag
// threshold, and the outlines and handles the canvas draws over the selection.

#include <QApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QStyleHints>
#include <QVBoxLayout>

#include <cmath>

#include <string>
#include <vector>

#include "app/canvas/canvas_view.h"
#include "app/canvas/frame/overlays.h"
#include "app/canvas/picking.h"
#include "app/look/palette.h"
#include "app/look/theme.h"
#include "design-core/ops/insert.h"
#include "design-core/vector/vector_node.h"
#include "html_fragment.h"
#include "canvas_fixture.h"
#include "ui_test.h"

namespace olvik::ui_test {
namespace {

using namespace std::chrono_literals;
using canvas::CanvasView;
using design_core::NodeId;

// At zoom 1 with no pan, canvas points are the canvas widget's own points:
//   Board 40,40 300 × 200 ─ Group 60,60 120 × 100 ─ A 70,70 40 × 40, B 120,70 40 × 40
//                         └ C 200,60 60 × 60
//   Loose 400,40 80 × 80 (an empty top-level frame)
constexpr const char* kBoard =
    "<div data-name=\"Board\" style=\"width: 300px; height: 200px; padding: 20px; display: flex; gap: 20px; "
    "align-items: flex-start; background-color: #ffffff\">"
    "<div data-name=\"Group\" style=\"width: 120px; height: 100px; padding: 10px; display: flex; gap: 10px; "
    "align-items: flex-start; box-sizing: border-box; background-color: #dde4f4\">"
    "<div data-name=\"A\" style=\"width: 40px; height: 40px; background-color: #3b6fd8\"></div>"
    "<div data-name=\"B\" style=\"width: 40px; height: 40px; background-color: #e0803a\"></div></div>"
    "<div data-name=\"C\" style=\"width: 60px; height: 60px; background-color: #50a060\"></div></div>";
// Loose stands at the top level and has no children. That makes a press on it behave unlike a
// press on Board's background: the first click picks Loose itself, while Board's bare area starts
// a marquee over its children.
constexpr const char* kLoose =
    "<div data-name=\"Loose\" style=\"width: 80px; height: 80px; background-color: #c0c0c8\"></div>";

// Each test starts from the same two trees, so the points used below can be checked against the
// boxes drawn above: 90,90 lies in A, 140,90 in B, 230,90 in C, 300,200 on Board's bare
// background, and 440,80 in Loose.
class CanvasPointerTest : public CanvasFixture {
  protected:
    // This override hides the base SetUp, so the base has to be called here, before anything is
    // inserted. Both trees are in the document before open() is called.
    void SetUp() override {
        CanvasFixture::SetUp();
        insert(kBoard, {40, 40});
        insert(kLoose, {400, 40});
        open();
    }

    // Unlike click(), this leaves the button down, so a test can look at the running gesture
    // before it calls release_at. A test that presses this way also has to release, or the gesture
    // stays open.
    void press_at(QPoint at) { press(view, Qt::LeftButton, at); }
    void release_at(QPoint at) { release(view, Qt::LeftButton, at); }
};

// The cases form one sequence. Each click acts on the selection the previous case left behind, so
// moving, adding or removing a case changes what the later ones must expect.
TEST_F(CanvasPointerTest, AClickSelectsByTheLevelOfTheSelection) {
    struct Case {
        const char* what;
        QPoint at;
        Qt::KeyboardModifiers keys;
        std::vector<const char*> selected;
    };
    // The same point gives different picks as the selection changes. At 90,90 with nothing
    // selected, the pick is Group, the child of Board that holds the point. With Group selected it
    // is A. The last case presses 65,150, which is inside Group (down to y 160) but below A and B,
    // so even the deepest pick is Group.
    const Case cases[] = {
        {"inside an artboard, its child that holds the hit", {90, 90}, {}, {"Group"}},
        {"on a selected frame: its child, at the release", {90, 90}, {}, {"A"}},
        {"a sibling of the selection", {140, 90}, {}, {"B"}},
        {"Shift appends", {90, 90}, Qt::ShiftModifier, {"B", "A"}},
        {"Shift on a selected node removes it", {90, 90}, Qt::ShiftModifier, {"B"}},
        {"an empty top-level frame is picked itself", {440, 80}, {}, {"Loose"}},
        {"Shift on empty canvas keeps", {560, 320}, Qt::ShiftModifier, {"Loose"}},
        {"empty canvas clears", {560, 320}, {}, {}},
        {"an artboard's background, released there, selects it", {300, 200}, {}, {"Board"}},
        {"a selected artboard with children is passed over", {230, 90}, {}, {"C"}},
        {"Control picks the deepest", {90, 90}, Qt::ControlModifier, {"A"}},
        {"Control on the deepest's parent area", {65, 150}, Qt::ControlModifier, {"Group"}},
    };
    // The first case needs an empty selection: with Group already selected, the same click would
    // go on to A.
    editor->select({});
    for (const Case& c : cases) {
        click(view, 1, Qt::LeftButton, c.keys, c.at);
        std::vector<NodeId> expected;
        // The ids are compared as an ordered list, so {"B", "A"} also checks that a Shift click
        // puts the new node after the ones already selected.
        for (const char* n : c.selected) expected.push_back(named(std::string(n)));
        EXPECT_EQ(editor->selection, expected) << c.what;
        EXPECT_TRUE(std::holds_alternative<canvas::Idle>(view->gesture())) << c.what;
    }
    EXPECT_TRUE(view->hasFocus());
}

// A press on one node of a multi-selection can't yet tell whether the user wants that node alone
// or a drag of all of them. The selection therefore stays whole at the press and is settled at the
// release.
TEST_F(CanvasPointerTest, AClickOnAMultiSelectionReducesItAtTheReleaseUnlessDragged) {
    editor->select(named({"A", "B"}));
    // 2 pixels is still a click: the selection becomes the pressed node alone.
    press_at({90, 90});
    // The Move gesture exists from the press on, before the pointer has travelled. Its dragging
    // flag, not its presence, tells a drag from a click.
    EXPECT_TRUE(std::holds_alternative<canvas::Move>(view->gesture()));
    // This is 2 pixels on both axes, about 2.83 in a straight line, and still short of the 3 that
    // make a drag.
    hover(view, QPoint(92, 92));
    release_at({92, 92});
    EXPECT_EQ(editor->selection, named({"A"}));
    // 3 pixels along one axis is a drag: the whole selection stays.
    editor->select(named({"A", "B"}));
    press_at({90, 90});
    hover(view, QPoint(93, 90));
    ASSERT_TRUE(std::holds_alternative<canvas::Move>(view->gesture()));
    EXPECT_TRUE(std::get<canvas::Move>(view->gesture()).dragging);
    // Both selected nodes are carried by the drag, although the pointer pressed only A.
    EXPECT_EQ(std::get<canvas::Move>(view->gesture()).items.size(), 2u);
    release_at({93, 90});
    EXPECT_EQ(editor->selection, named({"A", "B"}));
}

TEST_F(CanvasPointerTest, ADoubleClickSelectsOneLevelDeeper) {
    // The two presses do different work: the first picks Group as a single click would, and the
    // second goes from Group down to A.
    click(view, 2, Qt::LeftButton, {}, QPoint(90, 90));
    EXPECT_EQ(editor->selection, named({"A"}));
    // On the selected node itself there is nothing deeper: it stays.
    click(view, 2, Qt::LeftButton, {}, QPoint(90, 90));
    EXPECT_EQ(editor->selection, named({"A"}));
    // From the artboard down, one level a double-click.
    editor->select(named({"Board"}));
    click(view, 1, Qt::LeftButton, {}, QPoint(300, 200));  // the background: the artboard again
    EXPECT_EQ(editor->selection, named({"Board"}));
}

TEST_F(CanvasPointerTest, AMarqueeSelectsTopLevelLayersOrTheArtboardsChildren) {
    // From empty canvas: the top-level layers it touches, never what lies inside them.
    drag(view, view, Qt::LeftButton, QPoint(10, 10), QPoint(420, 60));
    EXPECT_EQ(editor->selection, named({"Board", "Loose"}));
    EXPECT_TRUE(std::holds_alternative<canvas::Idle>(view->gesture()));
    // Locked and hidden layers never qualify.
    editor->document.node_mut(named("Loose"))->locked = true;
    // The flag was written straight into the node, so changed() and a frame follow before the
    // marquee is tried again. The same pair follows the edits below.
    editor->changed();
    frame();
    drag(view, view, Qt::LeftButton, QPoint(10, 10), QPoint(420, 60));
    EXPECT_EQ(editor->selection, named({"Board"}));
    editor->document.node_mut(named("Loose"))->locked = false;
    editor->document.node_mut(named("Loose"))->hidden = true;
    editor->changed();
    frame();
    drag(view, view, Qt::LeftButton, QPoint(10, 10), QPoint(420, 60));
    EXPECT_EQ(editor->selection, named({"Board"})) << "hidden";
    editor->document.node_mut(named("Loose"))->hidden = false;
    // Loose stays locked from here until the Shift part. The marquee that crosses its corner
    // further down relies on this to find nothing.
    editor->document.node_mut(named("Loose"))->locked = true;
    editor->changed();
    frame();
    // From an artboard's background: its direct children the rectangle meets.
    editor->select({});
    // Dragged up and to the left, this covers 250..300 by 100..200. It overlaps C only in its
    // corner, 250..260 by 100..120, and that is enough. Group ends at x 180 and is not reached.
    drag(view, view, Qt::LeftButton, QPoint(300, 200), QPoint(250, 100));
    EXPECT_EQ(editor->selection, named({"C"}));
    // A press on empty canvas clears at once; the first move already selects.
    press_at({560, 320});
    EXPECT_TRUE(editor->selection.empty());
    ASSERT_TRUE(std::holds_alternative<canvas::Marquee>(view->gesture()));
    // The rectangle now reaches 10 pixels into Loose, whose far corner is 480,120. Without the
    // lock, Loose would be selected here.
    hover(view, QPoint(470, 110));
    EXPECT_TRUE(editor->selection.empty());  // Loose is locked
    // The marquee has swung to 330..560 by 230..320. It no longer meets Loose, and it takes in the
    // last 10 pixels of Board's corner at 340,240.
    hover(view, QPoint(330, 230));
    EXPECT_EQ(editor->selection, named({"Board"}));
    release_at({330, 230});
    // With Shift the selection stays and the marquee's hits come after it.
    editor->document.node_mut(named("Loose"))->locked = false;
    editor->select(named({"C"}));
    // Without Shift, this press on empty canvas would clear C, as the press above did.
    press(view, Qt::LeftButton, QPoint(560, 20), Qt::ShiftModifier);
    EXPECT_EQ(editor->selection, named({"C"}));
    hover(view, QPoint(300, 60));
    // C keeps its place at the front although its parent Board is now selected as well: the
    // marquee adds its hits and doesn't remove nodes that lie inside them.
    EXPECT_EQ(editor->selection, named({"C", "Board", "Loose"}));
    release_at({300, 60});
    // Shift on an artboard's background: its children after the selection; released at once, the artboard.
    editor->select(named({"Loose"}));
    press(view, Qt::LeftButton, QPoint(300, 200), Qt::ShiftModifier);
    // This is the rectangle from before, 250..300 by 100..200, so C is again the one child it
    // meets. It is appended after Loose.
    hover(view, QPoint(250, 100));
    EXPECT_EQ(editor->selection, named({"Loose", "C"}));
    release_at({250, 100});
    // A press and release without travel is no marquee. It selects the artboard alone: Loose and C
    // are dropped although Shift is held, unlike a Shift click on an ordinary layer, which
    // appends.
    click(view, 1, Qt::LeftButton, Qt::ShiftModifier, QPoint(300, 200));
    EXPECT_EQ(editor->selection, named({"Board"}));
}

// A right press has to leave a selection alone when it lands inside it, so that the context menu
// acts on all of it. Elsewhere it picks as a left click does.
TEST_F(CanvasPointerTest, TheRightButtonKeepsTheSelectionItPressesInside) {
    struct Case {
        const char* what;
        std::vector<const char*> before;
        QPoint at;
        std::vector<const char*> after;
    };
    // The second case shows the difference from the left button: 140,90 lies in B, and with Group
    // selected a left click there would go down to B, while the right button keeps Group. Every
    // case sets its own starting selection, so the order doesn't matter here.
    const Case cases[] = {
        {"on a selected node", {"A", "B"}, {90, 90}, {"A", "B"}},
        {"inside a selected ancestor", {"Group"}, {140, 90}, {"Group"}},
        {"outside the selection: the click's pick", {"A", "B"}, {230, 90}, {"C"}},
        {"a sibling level of the selection", {"C"}, {65, 65}, {"Group"}},
        {"empty canvas clears", {"A"}, {560, 320}, {}},
    };
    for (const Case& c : cases) {
        std::vector<NodeId> before;
        for (const char* n : c.before) before.push_back(named(std::string(n)));
        editor->select(before);
        click(view, 1, Qt::RightButton, {}, c.at);
        // The press opened the context menu; it is closed before the next case.
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        EXPECT_NE(menu, nullptr) << c.what;
        // EXPECT_NE records a failure but lets the test go on, so the pointer still needs its own
        // null check. A menu left open would take the press of the next case.
        if (menu) menu->close();
        settle();
        std::vector<NodeId> expected;
        for (const char* n : c.after) expected.push_back(named(std::string(n)));
        EXPECT_EQ(editor->selection, expected) << c.what;
        EXPECT_TRUE(std::holds_alternative<canvas::Idle>(view->gesture())) << c.what;
    }
}

// The hover is kept in two places, in the view and in the editor's shared state. They must agree
// when the pointer enters a layer and when it leaves the canvas.
TEST_F(CanvasPointerTest, TheHoverFollowsWhatAClickWouldSelectAndLeavesWithThePointer) {
    hover(view, QPoint(90, 90));
    EXPECT_EQ(view->hover(), named("Group"));
    EXPECT_EQ(editor->hovered, named("Group"));
    frame();
    const std::vector<canvas::OverlayQuad> outlined = canvas::overlay_quads(*view);
    // Nothing is selected yet, so the hovered layer's outline is the only quad. A selection would
    // add handles and a size pill.
    ASSERT_EQ(outlined.size(), 1u);
    EXPECT_EQ(outlined[0].rect, (design_core::Rect{60, 60, 120, 100}));
    // Over the artboard's own background nothing would be selected.
    hover(view, QPoint(300, 200));
    EXPECT_EQ(editor->hovered, std::nullopt);
    // A selected node is not outlined twice; over its handle there is no hover.
    editor->select(named({"C"}));
    // The hover still names C although it is selected. Only its outline is left out, as the count
    // below shows: a second outline would make 11 quads instead of 10.
    hover(view, QPoint(240, 100));
    EXPECT_EQ(editor->hovered, named("C"));
    EXPECT_EQ(canvas::overlay_quads(*view).size(), 1u + 8u + 1u) << "C's outline, handles and size pill";
    // C ends at 260,120, so this point is one pixel outside the box and within reach of the
    // handle. A press here would resize, not select.
    hover(view, QPoint(261, 121));  // the bottom-right handle
    EXPECT_EQ(editor->hovered, std::nullopt);
    hover(view, QPoint(440, 80));
    EXPECT_EQ(editor->hovered, named("Loose"));
    // This move goes to the window, not to the canvas, at a point beneath the canvas. It makes the
    // pointer leave the view, which must clear both copies of the hover.
    hover(&window(), QPoint(440, 390));  // below the canvas
    EXPECT_EQ(view->hover(), std::nullopt);
    EXPECT_EQ(editor->hovered, std::nullopt);
}

TEST_F(CanvasPointerTest, HandlesAreFoundAtTheirPointsInOrder) {
    using canvas::SizeHandle;
    using design_core::Point;
    editor->select(named({"A"}));  // 70,70 40 × 40
    struct Case {
        const char* what;
        float zoom;
        Point at;
        std::optional<SizeHandle> handle;
    };
    // The reach is 8 pixels on each axis, a square and not a circle: 78,62 is 8 off both ways,
    // about 11.3 in a straight line, and still hits. At zoom 0.6, A spans 42..66, so 49,42 is 7
    // from the top-left handle and only 5 from the top one. Top-left still wins, because the order
    // decides and not the distance.
    const Case cases[] = {
        {"top-left", 1, {70, 70}, SizeHandle::TopLeft},
        {"8 pixels off is near", 1, {78, 62}, SizeHandle::TopLeft},
        {"9 pixels off is not", 1, {79, 70}, std::nullopt},
        {"top", 1, {90, 70}, SizeHandle::Top},
        {"left", 1, {70, 90}, SizeHandle::Left},
        {"bottom-right", 1, {110, 110}, SizeHandle::BottomRight},
        {"overlapping zones: top-left beats top", 0.6f, {49, 42}, SizeHandle::TopLeft},
        {"23 pixels: no top-left", 23.f / 40, {70 * 23.f / 40, 70 * 23.f / 40}, std::nullopt},
        {"23 pixels: bottom", 23.f / 40, {90 * 23.f / 40, 110 * 23.f / 40}, SizeHandle::Bottom},
        {"24 pixels: top-left", 24.f / 40, {70 * 24.f / 40, 70 * 24.f / 40}, SizeHandle::TopLeft},
    };
    for (const Case& c : cases) {
        // Points are given in window pixels, so with no pan a document point is multiplied by the
        // zoom. At 23/40 the 40-unit box is 23 pixels on screen, and its top-left handle isn't
        // found even at its exact point. At 24/40 it is.
        editor->camera = Camera{0, 0, c.zoom};
        EXPECT_EQ(canvas::handle_at(*editor, c.at), c.handle) << c.what;
    }
    editor->camera = Camera{0, 0, 1};
    // A is still selected and the point is exactly on its corner. The tool alone turns the handles
    // off.
    editor->tool = Tool::Hand;
    EXPECT_EQ(canvas::handle_at(*editor, {70, 70}), std::nullopt) << "another tool";
    editor->tool = Tool::Move;
    // A itself stays unlocked. The lock is on its parent, so handle_at has to look at the
    // ancestors as well as at the selected node.
    editor->document.node_mut(named("Group"))->locked = true;
    EXPECT_EQ(canvas::handle_at(*editor, {70, 70}), std::nullopt) << "inside a locked frame";
}

TEST_F(CanvasPointerTest, ArtboardLabelsAreHitInTheirBandAboveTheBox) {
    using design_core::Point;
    // A narrow artboard, an unnamed empty frame, a text at the top level.
    insert(
        "<div data-name=\"Narrow\" style=\"width: 20px; height: 20px\"><div style=\"width: 4px; height: "
        "4px\"></div></div>",
        {520, 200});
    insert("<div style=\"width: 30px; height: 30px; background-color: #eee\"></div>", {580, 200});
    insert("<p style=\"font-family: DejaVu Sans; font-size: 14px; margin: 0\">Note</p>", {520, 300});
    insert(
        "<div data-name=\"Card\" style=\"width: 60px; height: 16px\"><p data-name=\"Hi\" style=\"margin: 0; "
        "font-family: DejaVu Sans; font-size: 12px\">Hi</p></div>",
        {560, 300});
    editor->notify();
    frame();
    struct Case {
        const char* what;
        Point at;
        std::optional<const char*> label;
    };
    // The band stops short of the box: 20 pixels above still hits and 1 pixel above does not, so a
    // press just over the top edge misses the label. Narrow is 20 wide but is hit up to 39 from
    // its left edge and not at 41.
    const Case cases[] = {
        {"19 pixels above the top edge", {100, 40 - 19}, "Board"},
        {"20 pixels above, the band's top edge", {100, 40 - 20}, "Board"},
        {"21 pixels above", {100, 40 - 21}, std::nullopt},
        {"1 pixel above", {100, 40 - 1}, std::nullopt},
        {"a named empty frame", {420, 30}, "Loose"},
        {"a narrow artboard's label is 40 wide", {520 + 39, 190}, "Narrow"},
        {"and no wider", {520 + 41, 190}, std::nullopt},
        {"an unnamed empty frame has none", {590, 190}, std::nullopt},
    };
    for (const Case& c : cases) {
        // A case without a label expects nullopt, which also rules out a hit on some other
        // artboard's label.
        const std::optional<NodeId> expected =
            c.label ? std::optional(named(std::string(*c.label))) : std::nullopt;
        EXPECT_EQ(canvas::label_hit(*editor, c.at), expected) << c.what;
    }
    // Hidden and locked artboards both lose the label's hit zone. Drawing differs: a locked
    // artboard still shows its label, as the test of the drawn labels below checks.
    editor->document.node_mut(named("Board"))->hidden = true;
    editor->document.node_mut(named("Loose"))->locked = true;
    EXPECT_EQ(canvas::label_hit(*editor, {100, 30}), std::nullopt) << "hidden";
    EXPECT_EQ(canvas::label_hit(*editor, {420, 30}), std::nullopt) << "locked";
    editor->document.node_mut(named("Board"))->hidden = false;
    editor->document.node_mut(named("Loose"))->locked = false;

    // A click on the label selects the artboard, and the hover names it there.
    click(view, 1, Qt::LeftButton, {}, QPoint(100, 30));
    EXPECT_EQ(editor->selection, named({"Board"}));
    hover(view, QPoint(420, 30));
    EXPECT_EQ(editor->hovered, named("Loose"));

    // The container a new shape would go into.
    EXPECT_EQ(canvas::frame_at(*editor, {565, 305}), named("Card")) << "a text inside a frame";
    EXPECT_EQ(canvas::frame_at(*editor, {90, 90}), named("A")) << "an empty frame is a container";
    EXPECT_EQ(canvas::frame_at(*editor, {65, 65}), named("Group"));
    EXPECT_EQ(canvas::frame_at(*editor, {300, 200}), named("Board"));
    // This point is on the text Note, which has no frame above it, so a shape drawn there would go
    // to the top level.
    EXPECT_EQ(canvas::frame_at(*editor, {530, 305}), std::nullopt) << "a top-level text";
    // Card is 16 high from y 300, so this point is 4 pixels below it and outside every frame.
    EXPECT_EQ(canvas::frame_at(*editor, {560, 320}), std::nullopt) << "empty canvas";
}

TEST_F(CanvasPointerTest, APressOnAHandleStartsAResizeOfTheSelection) {
    // One offset is in pixels and the other is a percentage, so the two halves of the stored pair
    // can be told apart below.
    editor->document.node_mut(named("Loose"))->style.set("left", "12px");
    editor->document.node_mut(named("Loose"))->style.set("top", "10%");
    editor->changed();
    frame();
    editor->select(named({"Loose"}));  // 400,40 80 × 80
    // This is Loose's bottom-right corner, 400 + 80 and 40 + 80. The handle takes the press before
    // the layer under it does, so this is a Resize and not a Move.
    press_at({480, 120});
    ASSERT_TRUE(std::holds_alternative<canvas::Resize>(view->gesture()));
    // The gesture is copied, because the view goes on changing its own while the pointer moves.
    // The copy keeps the state as it was at the press.
    const canvas::Resize resize = std::get<canvas::Resize>(view->gesture());
    EXPECT_EQ(resize.handle, canvas::SizeHandle::BottomRight);
    EXPECT_FALSE(resize.dragging);
    ASSERT_EQ(resize.items.size(), 1u);
    // With a single selected node, the bounds of the whole selection are that node's own
    // rectangle.
    EXPECT_EQ(resize.bounds, resize.items[0].second);
    ASSERT_EQ(resize.offsets.size(), 1u);
    // The pair holds left, then top. Left is "12px" and gives 12. Top is "10%", has no pixel value
    // and gives nullopt, not 0, which would look like a real offset.
    EXPECT_EQ(resize.offsets[0].first, 12.f);
    EXPECT_EQ(resize.offsets[0].second, std::nullopt) << "a percentage is no pixel offset";
    // The resize uses the same threshold as a move: 2 pixels on both axes is still a click, and 3
    // along one axis starts the drag.
    hover(view, QPoint(482, 122));
    EXPECT_FALSE(std::get<canvas::Resize>(view->gesture()).dragging);
    hover(view, QPoint(483, 120));
    EXPECT_TRUE(std::get<canvas::Resize>(view->gesture()).dragging);
    release_at({483, 120});
    EXPECT_TRUE(std::holds_alternative<canvas::Idle>(view->gesture()));
    EXPECT_EQ(editor->selection, named({"Loose"}));
}

TEST_F(CanvasPointerTest, PressesInARowAreCountedWithinTheIntervalAndDistance) {
    // Both limits are read from the platform's style hints, so the cases sit exactly on and just
    // past them whatever their values are.
    const int interval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
    const int distance = QGuiApplication::styleHints()->mouseDoubleClickDistance();
    struct Case {
        const char* what;
        int gap_ms;  // between one press and the next
        int step;    // pixels between one press and the next
        std::vector<int> counts;
    };
    // Both limits are inclusive. Distance is measured from the previous press, not from the first:
    // with a step equal to the limit, the third press is twice that far from the first and still
    // counts as 3.
    const Case cases[] = {
        {"a triple click", 10, 0, {1, 2, 3}},
        {"a fourth press counts on", 10, 0, {1, 2, 3, 4}},
        {"at the interval still", interval, 0, {1, 2, 3}},
        {"past the interval each press starts again", interval + 1, 0, {1, 1, 1}},
        {"at the distance still", 10, distance, {1, 2, 3}},
        {"past the distance each press starts again", 10, distance + 1, {1, 1, 1}},
    };
    // The timestamps are made up and only ever grow, so the test runs through long gaps without
    // waiting for them.
    ulong stamp = 1'000'000;
    for (const Case& c : cases) {
        // Ten intervals between cases is well past the limit, so the first press of each case
        // counts as 1 whatever the case before ended with.
        stamp += ulong(interval) * 10;
        std::vector<int> counts;
        for (std::size_t i = 0; i < c.counts.size(); ++i) {
            const QPointF at(300 + double(i) * c.step, 320);
            // Sent straight to the view as a plain press, the event isn't turned into a double
            // click by Qt. The number read below is therefore the view's own count, made from
            // timestamp and position.
            QMouseEvent press(QEvent::MouseButtonPress, at, view->mapToGlobal(at), Qt::LeftButton,
                              Qt::LeftButton, {});
            press.setTimestamp(stamp);
            QCoreApplication::sendEvent(view, &press);
            counts.push_back(view->click_count());
            QMouseEvent up(QEvent::MouseButtonRelease, at, view->mapToGlobal(at), Qt::LeftButton,
                           Qt::NoButton, {});
            up.setTimestamp(stamp + 1);
            QCoreApplication::sendEvent(view, &up);
            stamp += ulong(c.gap_ms);
        }
        EXPECT_EQ(counts, c.counts) << c.what;
    }
    // Through the window: Qt's double click is the second press, the third is counted here.
    click(view, 3, Qt::LeftButton, {}, QPoint(560, 320));
    EXPECT_EQ(view->click_count(), 3);
    // The middle button: a right press would open the context menu, which takes the next press.
    click(view, 2, Qt::MiddleButton, {}, QPoint(560, 320));
    // The three left clicks came just before at the same point. Without a reset on the change of
    // button, the count would have gone on to 5.
    EXPECT_EQ(view->click_count(), 2) << "a new button starts a new series";
}

TEST_F(CanvasPointerTest, ADoubleClickOnTextHandsItToTheTextEditor) {
    insert(
        "<div data-name=\"Card\" style=\"width: 120px; height: 60px; padding: 10px\"><div data-name=\"Row\" "
        "style=\"padding: 4px\"><p data-name=\"Hi\" style=\"margin: 0; font-family: DejaVu Sans; font-size: "
        "14px\">"
        "Hello there</p></div></div>",
        {400, 200});
    frame();
    // Card's padding of 10 and Row's of 4 put the text's corner at 414,214, so this point is
    // inside Hi as well as inside both frames around it.
    const QPoint on_text(420, 220);
    // Each double-click goes one level deeper; the one that reaches the text opens it.
    click(view, 2, Qt::LeftButton, {}, on_text);
    EXPECT_EQ(editor->selection, named({"Hi"})) << "the click picks Row, the double-click drills to Hi";
    ASSERT_TRUE(view->text_edit().has_value());
    EXPECT_EQ(view->text_edit()->node, named("Hi"));
    EXPECT_EQ(view->text_edit()->text, "Hello there");
    // A press the open edit does not take ends it and goes on as an ordinary press.
    click(view, 1, Qt::LeftButton, {}, QPoint(560, 320));
    EXPECT_FALSE(view->text_edit().has_value());
    EXPECT_TRUE(editor->selection.empty());
    // A double-click inside the one selected text opens it at once.
    editor->select(named({"Hi"}));
    click(view, 2, Qt::LeftButton, {}, on_text);
    ASSERT_TRUE(view->text_edit().has_value());
    EXPECT_EQ(view->text_edit()->node, named("Hi"));
    // The edit is closed by hand, so the next clicks meet no open editor.
    view->end_text_edit();
    // On a frame that is no text nothing opens; on empty canvas nothing changes.
    editor->select({});
    // The first press picks Group and the second goes down to A. A is a frame without text, so the
    // double-click ends with a selection and no editor.
    click(view, 2, Qt::LeftButton, {}, QPoint(90, 90));
    EXPECT_FALSE(view->text_edit().has_value());
    const std::vector<NodeId> before = editor->selection;
    click(view, 2, Qt::LeftButton, {}, QPoint(560, 320));
    EXPECT_TRUE(editor->selection.empty()) << "the first press of it cleared, the second did nothing";
    (void)before;
}

TEST_F(CanvasPointerTest, ADoubleClickOnTheSelectedVectorEditsItsPoints) {
    design_core::VectorPath path;
    design_core::Anchor start, end;
    start.point = {500, 200};
    end.point = {560, 260};
    path.points = {start, end};
    // create() returns the new node together with the place to attach it at. The node isn't in the
    // tree until attach() is called, and the layout has a box for it only after the change and the
    // frame that follow.
    auto [vector, at] = design_core::vector_node::create(editor->document, path, "#000000", std::nullopt, 2);
    editor->document.attach(vector, std::nullopt, std::nullopt, at);
    editor->changed();
    frame();
    const design_core::LayoutBox* box = editor->layout->get(vector);
    ASSERT_NE(box, nullptr);
    // The vector has to be selected already. This test covers a double-click that opens the
    // selected vector, also from a little outside its box.
    editor->select({vector});
    // 6 window pixels beside its box still opens it; a press away from the path ends it again.
    const QPoint beside(int(box->rect.x + box->rect.w + 6), int(box->rect.y + box->rect.h / 2));
    click(view, 2, Qt::LeftButton, {}, beside);
    ASSERT_TRUE(view->vector_edit().has_value());
    EXPECT_EQ(view->vector_edit()->node, vector);
    click(view, 1, Qt::LeftButton, {}, QPoint(560, 340));
    EXPECT_FALSE(view->vector_edit().has_value());
    editor->select({vector});
    // The reach ends somewhere between the 6 pixels that opened it above and the 8 tried here.
    // int() cuts the fraction, so the true distance can be slightly under 8.
    click(view, 2, Qt::LeftButton, {}, QPoint(int(box->rect.x + box->rect.w + 8), int(box->rect.y)));
    EXPECT_FALSE(view->vector_edit().has_value()) << "8 pixels off";
}

TEST_F(CanvasPointerTest, TheCreationToolsDragOutTheirRectangle) {
    using canvas::Create;
    using design_core::Point;
    using design_core::Rect;
    struct Case {
        const char* what;
        Create create;
        float zoom;
        Rect rect;
    };
    const NodeId board = named("Board");
    // Each Create holds the tool, the press, the current point and the parent. In the first case
    // the drag runs up and left, and 10.4, 20.6 becomes 10, 21 with a size of 40 × 39. The
    // threshold is measured on screen: at zoom 4, 0.5 units are 2 pixels and a click, while 0.75
    // units are 3 pixels and a drag. No side falls below 1.
    const Case cases[] = {
        {"a drag, either way round",
         {Tool::Rectangle, {50, 60}, {10.4f, 20.6f}, std::nullopt},
         1,
         {10, 21, 40, 39}},
        {"a Rectangle click: 100 × 100 at the press",
         {Tool::Rectangle, {50.4f, 60}, {51, 61}, std::nullopt},
         1,
         {50, 60, 100, 100}},
        {"a Frame click on empty canvas: an artboard",
         {Tool::Frame, {5, 6}, {5, 6}, std::nullopt},
         1,
         {5, 6, 390, 844}},
        {"a Frame click inside a frame", {Tool::Frame, {5, 6}, {5, 6}, board}, 1, {5, 6, 100, 100}},
        {"a Text click: 1 × 1", {Tool::Text, {5, 6}, {7, 8}, std::nullopt}, 1, {5, 6, 1, 1}},
        {"a thin drag keeps a side of 1",
         {Tool::Ellipse, {0, 0}, {0.4f, 250}, std::nullopt},
         1,
         {0, 0, 1, 250}},
        {"2 window pixels at zoom 4 is a click",
         {Tool::Rectangle, {0, 0}, {0.5f, 0.5f}, std::nullopt},
         4,
         {0, 0, 100, 100}},
        {"3 window pixels at zoom 4 is a drag",
         {Tool::Rectangle, {0, 0}, {0.75f, 0}, std::nullopt},
         4,
         {0, 0, 1, 1}},
    };
    for (const Case& c : cases) EXPECT_EQ(canvas::creation_rect(c.create, c.zoom), c.rect) << c.what;

    // The Line tool's end in 45° steps, at the same distance.
    struct Step {
        Point to, expected;
    };
    const float d = 10 / std::sqrt(2.f);
    // The length is kept and only the angle snaps. 10,1 is at about 5.7° and goes to 0°, its x
    // growing to about 10.05. 7,7.5 is at about 47° and goes to 45°. The last step has no length
    // and so no direction, and must stay at zero.
    const Step steps[] = {
        {{10, 1}, {std::hypot(10.f, 1.f), 0}},
        {{7, 7.5f}, {std::hypot(7.f, 7.5f) / std::sqrt(2.f), std::hypot(7.f, 7.5f) / std::sqrt(2.f)}},
        {{-d, d}, {-d, d}},
        {{-10, -0.5f}, {-std::hypot(10.f, 0.5f), 0}},
        {{0, 0}, {0, 0}}};
    for (const Step& s : steps) {
        const Point got = canvas::in_45_degree_steps({0, 0}, s.to);
        EXPECT_NEAR(got.x, s.expected.x, 1e-4) << s.to.x << "," << s.to.y;
        EXPECT_NEAR(got.y, s.expected.y, 1e-4) << s.to.x << "," << s.to.y;
    }

    // Through the window: the press starts Create in the container under it, moves carry its end.
    editor->set_tool(Tool::Rectangle);
    press_at({90, 90});
    ASSERT_TRUE(std::holds_alternative<Create>(view->gesture()));
    // A is an empty frame, and an empty frame counts as a container, so the new rectangle would go
    // into A and not into Group or Board.
    EXPECT_EQ(std::get<Create>(view->gesture()).parent, named("A"));
    hover(view, QPoint(130, 150));
    EXPECT_EQ(std::get<Create>(view->gesture()).current, (Point{130, 150}));
    frame();
    const std::vector<canvas::OverlayQuad> preview = canvas::overlay_quads(*view);
    // The assertion comes before back(), which has no defined result on an empty vector. The
    // preview is the last quad, so it is drawn over the others.
    ASSERT_FALSE(preview.empty());
    EXPECT_EQ(preview.back().rect, (Rect{90, 90, 40, 60})) << "the preview's outline";
    release_at({130, 150});
    EXPECT_TRUE(std::holds_alternative<canvas::Idle>(view->gesture()));
    // The Line tool: Shift holds the end to 45°; a click draws nothing and returns to the Move tool.
    editor->set_tool(Tool::Line);
    press(view, Qt::LeftButton, QPoint(560, 200), Qt::ShiftModifier);
    ASSERT_TRUE(std::holds_alternative<Create>(view->gesture()));
    EXPECT_EQ(std::get<Create>(view->gesture()).parent, std::nullopt);
    // This move is built by hand because it has to carry Shift together with the held left button.
    QMouseEvent shifted(QEvent::MouseMove, QPointF(600, 203), view->mapToGlobal(QPointF(600, 203)),
                        Qt::NoButton, Qt::LeftButton, Qt::ShiftModifier);
    QCoreApplication::sendEvent(view, &shifted);
    // The move is 40 across and 3 down, about 4.3°, which snaps to 0°. The line's end therefore
    // stays at the press's height of 200.
    EXPECT_NEAR(std::get<Create>(view->gesture()).current.y, 200, 1e-3);
    release_at({600, 203});
    EXPECT_EQ(editor->tool, Tool::Move);
    editor->set_tool(Tool::Line);
    click(view, 1, Qt::LeftButton, {}, QPoint(560, 200));
    EXPECT_EQ(editor->tool, Tool::Move);
}

TEST_F(CanvasPointerTest, ArtboardLabelsStandAboveShownArtboardsNearTheCanvas) {
    insert("<div style=\"width: 30px; height: 30px; background-color: #eee\"></div>",
           {520, 200});  // unnamed, empty
    frame();
    const QColor accent = kit::qcolor(kit::theme().highlight);
    const QColor plain = kit::qcolor(palette::canvas_label(editor->document));
    // Every call builds the overlays afresh, so a change of the selection, hover or camera shows
    // in the next call without a frame in between.
    const auto labels = [this] { return canvas::build_overlays(*view).labels; };
    std::vector<canvas::OverlayLabel> shown = labels();
    ASSERT_EQ(shown.size(), 2u) << "Board and Loose; no label for an unnamed empty frame";
    // The label starts 17 above the box's top edge at 40. Its clip is as wide as the artboard,
    // which cuts a long name at the artboard's right edge.
    EXPECT_EQ(shown[0], (canvas::OverlayLabel{"Board", {40, 23}, {40, 23, 300, 20}, plain}));
    EXPECT_EQ(shown[1], (canvas::OverlayLabel{"Loose", {400, 23}, {400, 23, 80, 20}, plain}));
    // Selected or hovered: the accent.
    editor->select(named({"Loose"}));
    editor->hovered = named("Board");
    shown = labels();
    EXPECT_EQ(shown[0].colour, accent);
    EXPECT_EQ(shown[1].colour, accent);
    editor->hovered.reset();
    editor->select({});
    // 30 units above the canvas's top still shows; 41 does not.
    editor->camera = Camera{0, -70, 1};
    EXPECT_EQ(labels().size(), 2u);
    editor->camera = Camera{0, -81, 1};
    EXPECT_TRUE(labels().empty());
    // Zoomed out, a label is still 40 wide.
    editor->camera = Camera{0, 0, 0.1f};
    shown = labels();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].clip.w, 40);
    editor->camera = Camera{0, 0, 1};
    // Hidden artboards have none; locked ones keep theirs.
    editor->document.node_mut(named("Board"))->hidden = true;
    editor->document.node_mut(named("Loose"))->locked = true;
    editor->changed();
    frame();
    shown = labels();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "Loose");
}

TEST_F(CanvasPointerTest, AnAgentsMarkFadesOverASecondAndAHalf) {
    editor->mark_agent_touched({named("A")});
    const QColor activity = kit::qcolor(kit::theme().warning);
    // A border of 2 picks out the agent's marks: the outlines and handles of a selection are drawn
    // with a border of 1.
    const auto marks = [this] {
        std::vector<canvas::OverlayQuad> out;
        for (const canvas::OverlayQuad& q : canvas::overlay_quads(*view))
            if (q.border == 2) out.push_back(q);
        return out;
    };
    std::vector<canvas::OverlayQuad> shown = marks();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].rect, (design_core::Rect{69, 69, 42, 42})) << "one unit outside the box";
    EXPECT_NEAR(shown[0].border_color.alphaF(), activity.alphaF(), 0.01);
    // The fade follows the fixture's clock, so the test moves the time on itself. The mark is at
    // half strength after 800 ms, and after 1600 ms, past the second and a half, it is gone and
    // not just transparent.
    clock->set(clock->now() + 800ms);
    shown = marks();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NEAR(shown[0].border_color.alphaF(), 0.5 * activity.alphaF(), 0.02);
    clock->set(clock->now() + 800ms);
    EXPECT_TRUE(marks().empty());
}

TEST_F(CanvasPointerTest, TheVectorEditAndThePenShowTheirPathsAndPoints) {
    using design_core::Anchor;
    using design_core::Point;
    const QColor accent = kit::qcolor(kit::theme().highlight);
    Anchor a, z;
    a.point = {100, 250};
    a.out_handle = Point{130, 250};
    z.point = {200, 300};
    z.in_handle = Point{170, 300};
    const design_core::VectorPath path{{a, z}, false};
    editor->select(named({"C"}));
    // The path handed over needn't be C's own: the overlay draws what the edit holds. The last
    // value is the index of the selected point, here z.
    view->set_vector_edit(canvas::VectorEdit{named("C"), path, 1});
    canvas::OverlayInputs inputs;
    // Handles are shown only for the points listed here. Point 1 has an in-handle too, but it
    // isn't listed, so neither its line nor its knob is counted below.
    inputs.shown_handles = {0};
    canvas::Overlays shown = canvas::build_overlays(*view, inputs);
    // No selection outline, bounds or handles while the vector is edited: its path, the out-handle of
    // point 0 with its knob, then the two anchors (a fill and a ring each), the selected one filled.
    ASSERT_EQ(shown.paths.size(), 2u);
    EXPECT_EQ(shown.paths[0].points.front(), (Point{100, 250}));
    EXPECT_EQ(shown.paths[0].points.back(), (Point{200, 300}));
    EXPECT_EQ(shown.paths[1].points, (std::vector<Point>{{100, 250}, {130, 250}}));
    ASSERT_EQ(shown.quads.size(), 1u + 4u);
    // The knob is 7 wide and centred on the handle's end: 130 - 3.5 and 250 - 3.5. A radius of
    // half its width makes it round.
    EXPECT_EQ(shown.quads[0].rect, (design_core::Rect{126.5f, 246.5f, 7, 7}));
    EXPECT_EQ(shown.quads[0].radius, 3.5f);
    EXPECT_EQ(shown.quads[1].fill, QColor(Qt::white));
    EXPECT_EQ(shown.quads[3].fill, accent) << "the selected point";
    // Quads 1 and 2 belong to the first anchor and 3 and 4 to the second, the fill before the
    // ring. The ring is 8 wide around 200,300.
    EXPECT_EQ(shown.quads[4].rect, (design_core::Rect{196, 296, 8, 8}));
    // The outline is the stroke's, 1 unit wide along the horizontal handle.
    const QRectF line = shown.paths[1].outline.boundingRect();
    EXPECT_NEAR(line.height(), 1, 1e-3);
    // The outline is as long as the handle's line, 100 to 130, so the stroke adds nothing past its
    // ends.
    EXPECT_NEAR(line.width(), 30, 1e-3);
    view->set_vector_edit(std::nullopt);

    // The pen: its path 1.5 wide, the preview at half the accent from the last point, then its points.
    view->set_pen(canvas::PenPath{std::nullopt, path, Point{260, 300}});
    shown = canvas::build_overlays(*view, {});
    // One path, one preview line and two handle lines. The pen shows the handles of its points
    // although no shown_handles are passed.
    ASSERT_EQ(shown.paths.size(), 1u + 1u + 2u);
    EXPECT_EQ(shown.paths[0].width, 1.5f);
    EXPECT_EQ(shown.paths[1].points.front(), (Point{200, 300}));
    EXPECT_EQ(shown.paths[1].points.back(), (Point{260, 300}));
    EXPECT_NEAR(shown.paths[1].colour.alphaF(), accent.alphaF() * 0.5, 0.01);
    EXPECT_EQ(shown.quads.size(), 1u + 8u + 1u + 3u + 3u)
        << "C with its handles and size pill, then each point's knob and anchor";
    view->set_pen(std::nullopt);

    // Fewer than two points make no path.
    EXPECT_FALSE(canvas::path_outline({{1, 1}}, {0, 0}, Camera{0, 0, 1}, accent).has_value());
}

TEST_F(CanvasPointerTest, TheTextEditShowsItsSelectionOrItsCaret) {
    insert(
        "<p data-name=\"Note\" style=\"margin: 0; width: 200px; font-family: DejaVu Sans; font-size: 20px\">"
        "Hello there</p>",
        {400, 200});
    frame();
    const design_core::LayoutBox* box = editor->layout->get(named("Note"));
    ASSERT_TRUE(box && box->text);
    const QColor accent = kit::qcolor(kit::theme().highlight);
    canvas::OverlayInputs inputs;
    // TextShown takes a pointer into the layout's box, so that box must stay alive while the
    // overlays are built. The offsets 0 and 5 select "Hello".
    inputs.text = canvas::TextShown{&*box->text, 0, 5, false, std::nullopt};
    canvas::Overlays shown = canvas::build_overlays(*view, inputs);
    ASSERT_EQ(shown.quads.size(), 1u);
    EXPECT_NEAR(shown.quads[0].fill.alphaF(), accent.alphaF() * 0.25, 0.01);
    EXPECT_EQ(shown.quads[0].rect.x, 400);
    // Only a lower limit is checked, since the exact width depends on the font's glyphs.
    EXPECT_GT(shown.quads[0].rect.w, 30);
    // A caret 1.5 wide centred on the caret stop, one line high.
    inputs.text = canvas::TextShown{&*box->text, 5, 5, false, std::pair<std::size_t, std::size_t>{0, 5}};
    shown = canvas::build_overlays(*view, inputs);
    ASSERT_EQ(shown.quads.size(), 2u);
    EXPECT_EQ(shown.quads[0].rect.h, 1) << "the composition's underline";
    const float x = box->text->line_x_of(0, 5).x;
    // The caret is moved left by 0.75, half its width, so that its middle stands on the stop.
    EXPECT_EQ(shown.quads[1].rect,
              (design_core::Rect{x - 0.75f, box->text->y, 1.5f, box->text->layout->line_height}));
    EXPECT_EQ(shown.quads[1].fill, accent);
}

TEST_F(CanvasPointerTest, TheSizeLabelIsAPillUnderTheSelection) {
    using design_core::Rect;
    struct Case {
        Rect bounds;
        const char* text;
    };
    // One decimal is shown, and dropped when it is zero. Halves go up: 12.25 gives 12.3. The float
    // 1999.95f is in fact a little below 1999.95, so rounding its exact value would give 1999.9,
    // yet the label must say 2000.
    const Case cases[] = {
        {{0, 0, 100, 50.04f}, "100 × 50"}, {{0, 0, 100, 12.25f}, "100 × 12.3"}, {{0, 0, 0.05f, 7}, "0.1 × 7"},
        {{0, 0, 1999.95f, 1}, "2000 × 1"}, {{0, 0, 40, 40}, "40 × 40"},
    };
    for (const Case& c : cases) EXPECT_EQ(canvas::size_label(c.bounds).toStdString(), c.text);
    // Two selected: one label for the union (90 × 40), centred 6 below it, white on the accent.
    editor->select(named({"A", "B"}));
    canvas::Overlays shown = canvas::build_overlays(*view);
    ASSERT_EQ(shown.labels.size(), 2u + 1u) << "the artboard labels, then the size";
    const canvas::OverlayLabel& size = shown.labels.back();
    EXPECT_EQ(size.text, "90 × 40");
    // The width is reckoned from the number of characters, not measured: "90 × 40" has 7, which
    // gives 53.4.
    const float d = 7 * 6.2f + 10;
    // The union runs from 70 to 160, so its centre is 115, and its bottom is 110, so the pill
    // starts at 116. The text stands 5 in from the pill's left, half of the 10 added to the width.
    EXPECT_EQ(size.clip, (Rect{115 - d / 2, 116, d, 16}));
    EXPECT_EQ(size.origin, (design_core::Point{115 - d / 2 + 5, 117}));
    EXPECT_EQ(size.colour, QColor(Qt::white));
    EXPECT_EQ(shown.quads.back().rect, size.clip);
    EXPECT_EQ(shown.quads.back().radius, 3);
    // With the Hand tool: the label, no handles; while a vector is edited: neither.
    editor->tool = Tool::Hand;
    EXPECT_EQ(canvas::build_overlays(*view).labels.size(), 3u);
    editor->tool = Tool::Move;
    editor->select(named({"C"}));
    view->set_vector_edit(canvas::VectorEdit{named("C"), {}, std::nullopt});
    // Only the two artboard labels are left. The size label goes along with the outline and
    // handles while a vector is edited.
    EXPECT_EQ(canvas::build_overlays(*view).labels.size(), 2u);
    view->set_vector_edit(std::nullopt);
}

TEST_F(CanvasPointerTest, TheHandToolPansWithEveryButtonAndAReleaseOutsideEndsAGesture) {
    editor->set_tool(Tool::Hand);
    for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
        // The pans add up from one button to the next, so each is checked against the camera as it
        // was just before its own press.
        const Camera before = editor->camera;
        press(view, button, QPoint(300, 300));
        EXPECT_TRUE(std::holds_alternative<canvas::Pan>(view->gesture())) << button;
        hover(view, QPoint(320, 290));
        release(view, button, QPoint(320, 290));
        EXPECT_EQ(editor->camera.pan_x, before.pan_x + 20) << button;
        EXPECT_EQ(editor->camera.pan_y, before.pan_y - 10) << button;
        EXPECT_TRUE(editor->selection.empty()) << "the Hand tool selects nothing";
    }
    // With the Move tool: a move, a marquee and a creation released below the canvas end there.
    editor->set_tool(Tool::Move);
    // The three pans have left the camera at 60,-30. It has to go back to zero for the points
    // below to meet the layers again.
    editor->camera = Camera{0, 0, 1};
    editor->select(named({"C"}));
    press_at({230, 90});
    ASSERT_TRUE(std::holds_alternative<canvas::Move>(view->gesture()));
    // The release goes to the window, at a point under the canvas. The view that took the press
    // still has to receive it, or the gesture would stay open with no button held.
    release(&window(), Qt::LeftButton, QPoint(230, 390));
    EXPECT_TRUE(std::holds_alternative<canvas::Idle>(view->gesture()));
    press_at({560, 320});
    ASSERT_TRUE(std::holds_alternative<canvas::Marquee>(view->gesture()));
    release(&window(), Qt::LeftButton, QPoint(560, 390));
    EXPECT_TRUE(std::holds_alternative<canvas::Idle>(view->gesture()));
    editor->set_tool(Tool::Rectangle);
    press_at({560, 320});
    ASSERT_TRUE(std::holds_alternative<canvas::Create>(view->gesture()));
    release(&window(), Qt::LeftButton, QPoint(560, 390));
    EXPECT_TRUE(std::holds_alternative<canvas::Idle>(view->gesture()));
}

// The quads the overlay draws, as (x, y, w, h, border) in window units.
std::vector<std::array<float, 5>> quads(const CanvasView& view) {
    std::vector<std::array<float, 5>> out;
    // Flattening each quad to plain numbers lets a whole quad be compared at once. The drawing
    // order is kept, since the test below reads quads by their index.
    for (const canvas::OverlayQuad& q : canvas::overlay_quads(view))
        out.push_back({q.rect.x, q.rect.y, q.rect.w, q.rect.h, q.border});
    return out;
}

TEST_F(CanvasPointerTest, TheSelectionIsOutlinedWithItsBoundsAndHandles) {
    using Q = std::array<float, 5>;
    editor->select(named({"A", "B"}));
    frame();
    const std::vector<Q> two = quads(*view);
    // Two outlines, the bounds around both, eight handles and the size pill. A single selection
    // has no separate bounds, so further down the count is 1 + 8 + 1.
    ASSERT_EQ(two.size(), 2u + 1u + 8u + 1u);
    EXPECT_EQ(two[0], (Q{70, 70, 40, 40, 1}));
    EXPECT_EQ(two[1], (Q{120, 70, 40, 40, 1}));
    EXPECT_EQ(two[2], (Q{70, 70, 90, 40, 1}));       // the union
    EXPECT_EQ(two[3], (Q{66.5f, 66.5f, 7, 7, 1}));   // top-left first
    EXPECT_EQ(two[10], (Q{66.5f, 86.5f, 7, 7, 1}));  // left-middle last
    // 23 pixels on screen: three handles; 24: eight.
    editor->select(named({"A"}));
    editor->camera = Camera{0, 0, 23.f / 40};
    // A is 40 units wide, so at this zoom it is 23 pixels on screen. These are the limits
    // handle_at uses, so a handle is found only where one is drawn.
    EXPECT_EQ(quads(*view).size(), 1u + 3u + 1u);
    editor->camera = Camera{0, 0, 24.f / 40};
    EXPECT_EQ(quads(*view).size(), 1u + 8u + 1u);
    // With the Hand tool: the outline and the size pill, no handles.
    editor->tool = Tool::Hand;
    EXPECT_EQ(quads(*view).size(), 1u + 1u);
    editor->tool = Tool::Move;
    editor->select({});
    EXPECT_TRUE(quads(*view).empty());
}

TEST_F(CanvasPointerTest, PicturesOfASelectionAndAMarqueeInLightAndDark) {
    for (kit::Mode mode : {kit::Mode::Light, kit::Mode::Dark}) {
        palette::apply(mode);
        const std::string suffix = mode == kit::Mode::Light ? "-light" : "-dark";
        // The second pass needs an empty start as well. From there the two clicks go down one
        // level each, to Group and then to A, and the Shift click adds C.
        editor->select({});
        click(view, 1, Qt::LeftButton, {}, QPoint(90, 90));
        click(view, 1, Qt::LeftButton, {}, QPoint(90, 90));
        click(view, 1, Qt::LeftButton, Qt::ShiftModifier, QPoint(230, 90));
        ASSERT_EQ(editor->selection, named({"A", "C"}));
        frame();
        shoot(&window(), "canvas-two-selected" + suffix);
        press_at({560, 320});
        // This rectangle stays clear of Board, which ends at x 340, and of Loose, which ends at y
        // 120. The press has cleared the selection, so the picture shows the marquee alone.
        hover(view, QPoint(380, 180));
        frame();
        shoot(&window(), "canvas-marquee" + suffix);
        release_at({380, 180});
    }
    // The mode set by apply() would outlast this test, so it is put back to light.
    palette::apply(kit::Mode::Light);
}

TEST_F(CanvasPointerTest, PicturesOfADragWithItsDropTargetAndAGuideInLightAndDark) {
    // A plain top-level square dragged into Loose, its top snapping onto Loose's.
    insert("<div style=\"width: 40px; height: 40px; background-color: #d04040\"></div>", {520, 200});
    frame();
    for (kit::Mode mode : {kit::Mode::Light, kit::Mode::Dark}) {
        palette::apply(mode);
        const std::string suffix = mode == kit::Mode::Light ? "-light" : "-dark";
        editor->select({});
        press_at({540, 220});
        hover(view, QPoint(480, 120));
        // The pointer has moved by -110,-158 from the press, which takes the square from 520,200
        // to 410,42. That is inside Loose and 2 pixels below its top edge at 40, near enough to
        // snap and show a guide.
        hover(view, QPoint(430, 62));
        frame();
        ASSERT_TRUE(std::holds_alternative<canvas::Move>(view->gesture()));
        EXPECT_TRUE(std::get<canvas::Move>(view->gesture()).drop_target.has_value());
        EXPECT_FALSE(view->guides().empty());
        shoot(&window(), "canvas-drop-and-guide" + suffix);
        // A new press drops the drag where it is; undo puts the square back.
        press(view, Qt::RightButton, QPoint(430, 62));
        release(view, Qt::RightButton, QPoint(430, 62));
        // The second pass presses at 540,220 again, so the square has to be back at its first
        // place by then.
        editor->undo();
        frame();
    }
    palette::apply(kit::Mode::Light);
}

TEST_F(CanvasPointerTest, PicturesOfTheTextEditThePenAndAVectorEditInLightAndDark) {
    using design_core::Anchor;
    using design_core::Point;
    insert(
        "<p data-name=\"Note\" style=\"margin: 0; width: 180px; font-family: DejaVu Sans; font-size: 20px\">"
        "Hello there, canvas</p>",
        {400, 200});
    frame();
    const design_core::LayoutBox* box = editor->layout->get(named("Note"));
    ASSERT_TRUE(box && box->text);
    // The text edit's geometry as the text editor will pass it.
    canvas::OverlayInputs inputs;
    // The lambda holds inputs by reference, so changing inputs between frames is enough to change
    // the picture. It must not stay installed after this function returns, which is why the
    // overlay is removed at the end.
    view->set_overlay([&inputs](QPainter& out, const CanvasView& v) {
        canvas::Overlays shown = canvas::build_overlays(v, inputs);
        shown.labels.clear();
        canvas::paint_overlays(out, v, shown);
    });
    Anchor a, m, z;
    a.point = {80, 280};
    m.point = {160, 250};
    m.in_handle = Point{130, 250};
    m.out_handle = Point{190, 250};
    z.point = {240, 320};
    for (kit::Mode mode : {kit::Mode::Light, kit::Mode::Dark}) {
        palette::apply(mode);
        const std::string suffix = mode == kit::Mode::Light ? "-light" : "-dark";
        editor->select(named({"Note"}));
        // The offsets 6 to 17 cover "there, canv", so the selection ends inside a word.
        inputs.text = canvas::TextShown{&*box->text, 6, 17, false, std::nullopt};
        editor->notify();
        frame();
        shoot(&window(), "canvas-text-selection" + suffix);
        inputs.text =
            canvas::TextShown{&*box->text, 11, 11, false, std::pair<std::size_t, std::size_t>{6, 11}};
        editor->notify();
        frame();
        shoot(&window(), "canvas-text-caret" + suffix);
        // The text edit is taken out before the pen's picture, or its caret would be painted there
        // as well.
        inputs.text.reset();
        editor->select({});
        view->set_pen(
            canvas::PenPath{std::nullopt, design_core::VectorPath{{a, m, z}, false}, Point{300, 280}});
        editor->mark_agent_touched({named("Loose")});
        editor->notify();
        frame();
        shoot(&window(), "canvas-pen-and-agent" + suffix);
        view->set_pen(std::nullopt);
        editor->select(named({"C"}));
        // The selected point is m, the one with a handle on either side, and the next line shows
        // the handles of that same point.
        view->set_vector_edit(canvas::VectorEdit{named("C"), design_core::VectorPath{{a, m, z}, true}, 1});
        inputs.shown_handles = {1};
        editor->notify();
        frame();
        shoot(&window(), "canvas-vector-edit" + suffix);
        // Both the edit and the handle list are cleared, so that the dark pass starts as the light
        // one did.
        view->set_vector_edit(std::nullopt);
        inputs.shown_handles.clear();
    }
    view->set_overlay(nullptr);
    palette::apply(kit::Mode::Light);
}

}  // namespace
}  // namespace olvik::ui_test
