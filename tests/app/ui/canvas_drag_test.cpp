// Dragging layers on the canvas with the Move tool, through real input to its window on the offscreen
// platform: absolute children by their insets, top-level layers by their canvas positions, flex children
// by reordering; Alt's copies; the drop target under the pointer and what the release does with it;
// snapping onto the parent and siblings with guides; one undo step per drag; and the layout after many
// random drags, which must equal a fresh layout of the same document.

#include <QProcess>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "app/canvas/canvas_view.h"
#include "app/canvas/gestures/drop.h"
#include "app/canvas/gestures/move.h"
#include "app/canvas/frame/overlays.h"
#include "app/canvas/gestures/snapping.h"
#include "app/export/html_export.h"
#include "app/look/palette.h"
#include "app/look/theme.h"
#include "design-core/ops/insert.h"
#include "html_fragment.h"
#include "canvas_fixture.h"
#include "ui_test.h"

namespace olvik::ui_test {
namespace {

using canvas::CanvasView;
using canvas::DropTarget;
using canvas::Guide;
using canvas::SnapSet;
using design_core::NodeId;
using design_core::Point;
using design_core::Rect;

// At zoom 1 with no pan, canvas points are the canvas widget's own points:
//   Board 20,20 400 × 300, padding 20, relative ─ Abs 120,170 50 × 50 (left 100px, top 150px)
//                                               ├ Pct 220,40 40 × 40 (left 50%)
//                                               └ Flowing 40,40 100 × 40 (in flow)
//   Row 460,20 150 × 50, flex ─ R1 460, R2 510, R3 560 (50 × 50 each, holding a digit)
//   Loose 460,200 80 × 80, an empty frame with a 5 px border
constexpr const char* kBoard =
    "<div data-name=\"Board\" style=\"width: 400px; height: 300px; padding: 20px; box-sizing: border-box; "
    "position: relative; color: #cc0000; font-size: 20px; background-color: #ffffff\">"
    "<div data-name=\"Abs\" style=\"position: absolute; left: 100px; top: 150px; width: 50px; height: 50px; "
    "background-color: #3b6fd8\"></div>"
    "<div data-name=\"Pct\" style=\"position: absolute; left: 50%; top: 20px; width: 40px; height: 40px; "
    "background-color: #e0803a\"></div>"
    "<div data-name=\"Flowing\" style=\"width: 100px; height: 40px; background-color: #50a060\"></div></div>";
// The three children fill the 150 px exactly, so their centres lie at x 485, 535 and 585. The
// reorder and drop cases are chosen around these numbers, so changing a width moves the expected
// orders too.
constexpr const char* kRow =
    "<div data-name=\"Row\" style=\"display: flex; width: 150px; height: 50px; background-color: #eeeeee\">"
    "<div data-name=\"R1\" style=\"width: 50px; height: 50px; background-color: #aa4444\">1</div>"
    "<div data-name=\"R2\" style=\"width: 50px; height: 50px; background-color: #44aa44\">2</div>"
    "<div data-name=\"R3\" style=\"width: 50px; height: 50px; background-color: #4444aa\">3</div></div>";
// Being empty and 80 × 80, it takes drops. With border-box sizing its padding box begins at
// 465,205, the origin from which the insets of a dropped layer are counted.
constexpr const char* kLoose =
    "<div data-name=\"Loose\" style=\"width: 80px; height: 80px; box-sizing: border-box; "
    "border: 5px solid #888888; background-color: #c0c0c8\"></div>";

// Each test either holds a drag open to look at the live gesture or runs it whole. hold() stops
// before the release, so gesture, guides and drop target can still be read; drag_to() goes on to
// the release and the next frame, after which document and layout can be checked.
class CanvasDragTest : public CanvasFixture {
  protected:
    // The board, the row and the loose frame.
    void open_board() {
        // The order counts as well as the positions: the top-level snap targets are expected as
        // the board first, then the row.
        insert(kBoard, {20, 20});
        insert(kRow, {460, 20});
        insert(kLoose, {460, 200});
        open();
    }
    // Copied into a vector, so that it compares directly with the expected orders and does not
    // change with later edits.
    std::vector<NodeId> children(const std::string& name) const {
        const auto list = editor->document.children(named(name));
        return std::vector<NodeId>(list.begin(), list.end());
    }
    // Tests take this before a drag and compare afterwards: one more for a drag that changed
    // something, the same for one that ended as it began.
    std::size_t undo_depth() const { return editor->document.undo_steps().size(); }
    // Null whenever the view's gesture is not a move, so tests assert on it before reading through
    // it. It points into the view's own gesture, so it is asked for again at each use and not kept
    // over a release.
    const canvas::Move* moving() const { return std::get_if<canvas::Move>(&view->gesture()); }

    // Press at `from`, move over to `to` in steps, without letting go.
    void hold(QPoint from, QPoint to, Qt::KeyboardModifiers at_press = {},
              Qt::KeyboardModifiers moving = {}) {
        // The two sets of keys are separate because they are tested at different moments: Alt is
        // given with the press, Control while the pointer moves.
        press(view, Qt::LeftButton, from, at_press);
        hover(view, to, moving);
    }
    // A whole drag, and the frame after it.
    void drag_to(QPoint from, QPoint to, Qt::KeyboardModifiers at_press = {},
                 Qt::KeyboardModifiers moving = {}) {
        hold(from, to, at_press, moving);
        // Let go at the very point the pointer last moved to, so that the release adds no movement
        // of its own.
        release(view, Qt::LeftButton, to);
        frame();
    }

};

// ---- Moving ----

TEST_F(CanvasDragTest, AnAbsoluteChildMovesByTheRoundedMovement) {
    insert(
        "<div data-name=\"Frame\" style=\"width: 200px; height: 200px; position: relative\">"
        "<div data-name=\"Card\" style=\"position: absolute; left: 10px; top: 20px; width: 50px; height: "
        "50px; "
        "background-color: #3b6fd8\"></div></div>",
        {0, 0});
    // At zoom 5 one window pixel is a fifth of a unit: the pointer moves by (15.4, −3.6) units.
    open(Camera{0, 0, 5});
    // The press at window 100,150 is canvas 20,30, inside Card. The pointer moves 77 / 5 = 15.4
    // and −18 / 5 = −3.6, rounded to 15 and −4, so left goes from 10 to 25 and top from 20 to 16.
    editor->select({named("Card")});
    drag_to({100, 150}, {177, 132});
    EXPECT_EQ(css("Card", "left"), "25px");
    EXPECT_EQ(css("Card", "top"), "16px");
}

TEST_F(CanvasDragTest, ChildrenFollowByInsetsFromWhereTheyWereLaidOut) {
    open_board();
    struct Case {
        const char* what;
        const char* layer;
        QPoint from, to;
        const char *left, *top;
    };
    // Insets count from the board's corner at 20,20. Pct's 50% of 400 is 200, plus 30 gives 230,
    // and its top is 20 + 10. Flowing lies at 40,40, which is 20,20 inside the board, and moves by
    // 20,40 to 40,60.
    const Case cases[] = {
        {"a percentage left is made pixels first", "Pct", {240, 60}, {270, 70}, "230px", "30px"},
        {"a block child becomes absolute where it was", "Flowing", {90, 60}, {110, 100}, "40px", "60px"},
    };
    for (const Case& c : cases) {
        editor->select({named(c.layer)});
        // Taken anew for each case, as the case before has left its own step behind.
        const std::size_t depth = undo_depth();
        drag_to(c.from, c.to);
        EXPECT_EQ(css(c.layer, "position"), "absolute") << c.what;
        EXPECT_EQ(css(c.layer, "left"), c.left) << c.what;
        EXPECT_EQ(css(c.layer, "top"), c.top) << c.what;
        // Position, left and top change together, yet the whole drag is a single step.
        EXPECT_EQ(undo_depth(), depth + 1) << c.what;
    }
    // One undo takes the block child back into the flow.
    ASSERT_TRUE(editor->undo());
    // "unset" is read for a property the layer's style does not hold, and Flowing was inserted
    // with none of these three. The undo must remove them, not set them to some neutral value.
    EXPECT_EQ(css("Flowing", "position"), "unset");
    EXPECT_EQ(css("Flowing", "left"), "unset");
    EXPECT_EQ(css("Flowing", "top"), "unset");
}

TEST_F(CanvasDragTest, FlexChildrenReorderUnderThePointerAndStayTogether) {
    open_board();
    const auto [r1, r2, r3] = std::tuple{named("R1"), named("R2"), named("R3")};
    struct Case {
        const char* what;
        std::vector<NodeId> selected;
        QPoint from, to;
        std::vector<NodeId> order;
    };
    // Only the children that stay are compared with the pointer. With R1 dragged, 540 is past R2's
    // centre at 535 and before R3's at 585; exactly 535 is not past. With R1 and R3 dragged only
    // R2 remains, so the pair lands whole after it at 540 or before it at 470.
    const Case cases[] = {
        {"past the next one's centre: swapped", {r1}, {485, 45}, {540, 45}, {r2, r1, r3}},
        {"on its centre: not past", {r1}, {485, 45}, {535, 45}, {r1, r2, r3}},
        {"two move together after the one passed", {r1, r3}, {485, 45}, {540, 45}, {r2, r1, r3}},
        {"two move together before it", {r1, r3}, {585, 45}, {470, 45}, {r1, r3, r2}},
    };
    for (const Case& c : cases) {
        editor->select(c.selected);
        // The order must already be the new one while the button is down, so the drag is held open
        // here and let go only after the checks.
        hold(c.from, c.to);
        EXPECT_EQ(children("Row"), c.order) << c.what;
        ASSERT_NE(moving(), nullptr);
        // Reordering inside the parent is neither a drop nor a free movement, so it shows no
        // target and snaps to nothing.
        EXPECT_FALSE(moving()->drop_target) << c.what;
        EXPECT_TRUE(view->guides().empty()) << c.what;
        release(view, Qt::LeftButton, c.to);
        frame();
        // The release keeps the order the drag had reached, and gives the reordered children no
        // insets.
        EXPECT_EQ(children("Row"), c.order) << c.what;
        EXPECT_EQ(css("R1", "left"), "unset") << c.what;
        EXPECT_EQ(css("R1", "position"), "unset") << c.what;
        // The case on the centre changes nothing and so has no step to take back. After the others
        // the undo restores R1, R2, R3, which the next case starts from.
        if (c.order != std::vector<NodeId>{r1, r2, r3}) {
            ASSERT_TRUE(editor->undo()) << c.what;
        }
        frame();
    }
    // Back across the centre: the order is restored, and the drag leaves no step.
    editor->select({r1});
    const std::size_t depth = undo_depth();
    hold({485, 45}, {540, 45});
    EXPECT_EQ(children("Row"), (std::vector<NodeId>{r2, r1, r3}));
    // Lays the swapped row out before the pointer returns. R2 is now at 460 with its centre at
    // 485, so 470 is before it and R1 goes first again.
    frame();
    hover(view, QPoint{470, 45});
    EXPECT_EQ(children("Row"), (std::vector<NodeId>{r1, r2, r3}));
    release(view, Qt::LeftButton, QPoint{470, 45});
    frame();
    // The order went there and back within one drag, so document and undo list end as they were
    // before the press.
    EXPECT_EQ(undo_depth(), depth);
}

TEST_F(CanvasDragTest, MixedSelectionsLeaveTheFlow) {
    open_board();
    // A flex child with an absolute sibling: both follow by insets.
    const NodeId extra = insert(
        "<div data-name=\"RAbs\" style=\"position: absolute; left: 0px; top: 60px; "
        "width: 20px; height: 20px\"></div>",
        {0, 0})[0];
    // With no index given the layer goes to the end of the row, as the order checked further down
    // shows.
    editor->document.move_node(extra, named("Row"), std::nullopt, {});
    // The document was edited directly, not through a gesture, so the editor is told of it and a
    // frame is run before the drag relies on the layout.
    editor->changed();
    frame();
    // Reordering needs every dragged layer to be in the flow of one flex parent. RAbs is not, so
    // R1 becomes absolute at its laid-out place 0,0 in the row and then moves down by 10, while
    // RAbs goes from 60 to 70.
    editor->select(named({"R1", "RAbs"}));
    drag_to({485, 45}, {485, 55});
    EXPECT_EQ(css("R1", "position"), "absolute");
    EXPECT_EQ(css("R1", "left"), "0px");
    EXPECT_EQ(css("R1", "top"), "10px");
    EXPECT_EQ(css("RAbs", "top"), "70px");
    ASSERT_TRUE(editor->undo());
    frame();
    // Children of two parents: each in-flow one leaves its flow, none is reordered.
    editor->select(named({"R2", "Flowing"}));
    // The press is on Flowing and R2 follows by the same 0,10. R2 was laid out 50,0 inside the row
    // and ends at 50,10; Flowing was 20,20 inside the board and ends at 20,30.
    drag_to({90, 60}, {90, 70});
    // Leaving the flow changes the style only: R2 keeps its parent and its place among the
    // children.
    EXPECT_EQ(children("Row"), named({"R1", "R2", "R3", "RAbs"}));
    EXPECT_EQ(css("R2", "position"), "absolute");
    EXPECT_EQ(css("R2", "left"), "50px");
    EXPECT_EQ(css("R2", "top"), "10px");
    EXPECT_EQ(css("Flowing", "left"), "20px");
    EXPECT_EQ(css("Flowing", "top"), "30px");
}

TEST_F(CanvasDragTest, LockedLayersStayAndAltMovesCopies) {
    open_board();
    // Locked directly on the node. Abs is still part of the selection below, so this checks that
    // the drag passes it over while Pct moves from 200 to 210.
    editor->document.node_mut(named("Abs"))->locked = true;
    editor->changed();
    frame();
    editor->select(named({"Abs", "Pct"}));
    drag_to({240, 60}, {250, 90});
    EXPECT_EQ(css("Abs", "left"), "100px");
    EXPECT_EQ(css("Abs", "top"), "150px");
    EXPECT_EQ(css("Pct", "left"), "210px");

    // Alt: the copy moves and is selected, the source stays; one undo removes the copy.
    const NodeId loose = named("Loose");
    const std::size_t roots = editor->document.roots().size();
    const std::size_t depth = undo_depth();
    editor->select({loose});
    // Alt is held at the press only, and that is enough for a copy. The copy moves down by 60,
    // from 200 to 260.
    drag_to({500, 240}, {500, 300}, Qt::AltModifier);
    ASSERT_EQ(editor->document.roots().size(), roots + 1);
    ASSERT_EQ(editor->selection.size(), 1u);
    const NodeId copy = editor->selection.front();
    EXPECT_NE(copy, loose);
    EXPECT_EQ(editor->document.root_position(loose), (Point{460, 200}));
    EXPECT_EQ(editor->document.root_position(copy), (Point{460, 260}));
    // Making the copy and moving it are one step, so the single undo below removes the layer
    // altogether.
    EXPECT_EQ(undo_depth(), depth + 1);
    ASSERT_TRUE(editor->undo());
    EXPECT_EQ(editor->document.roots().size(), roots);
    EXPECT_FALSE(editor->document.contains(copy));
}

TEST_F(CanvasDragTest, ADragReleasedWhereItBeganLeavesNoStep) {
    open_board();
    const NodeId loose = named("Loose");
    editor->select({loose});
    const std::size_t depth = undo_depth();
    hold({500, 240}, {560, 240});
    EXPECT_EQ(editor->document.root_position(loose), (Point{520, 200}));
    // The step is already there while the button is down; it goes away again only because the drag
    // ends where it began.
    EXPECT_EQ(undo_depth(), depth + 1);
    hover(view, QPoint{500, 240});
    release(view, Qt::LeftButton, QPoint{500, 240});
    frame();
    EXPECT_EQ(editor->document.root_position(loose), (Point{460, 200}));
    EXPECT_EQ(undo_depth(), depth);
    EXPECT_TRUE(view->guides().empty());
}

TEST_F(CanvasDragTest, TheDropTargetIsTheContainerUnderThePointer) {
    open_board();
    struct Case {
        const char* what;
        const char* layer;
        QPoint from, to;
        // Two kinds of empty: no value means there is nowhere to drop, while a DropTarget without
        // a container means the canvas itself.
        std::optional<DropTarget> target;
    };
    // The point 535,45 lies on R2, which holds text and takes no drop, so Flowing gets the row
    // around it. For R1 the same point is still inside its own parent and means reordering; at
    // 500,240 it has left the row and is over Loose.
    const Case cases[] = {
        {"over empty canvas: the canvas", "Flowing", {90, 60}, {440, 340}, DropTarget{}},
        {"over another artboard: the container holding the layer there",
         "Flowing",
         {90, 60},
         {535, 45},
         DropTarget{named("Row")}},
        {"over its own parent: none", "Flowing", {90, 60}, {300, 250}, std::nullopt},
        {"an artboard: never", "Board", {300, 300}, {500, 240}, std::nullopt},
        {"a flow child inside its parent, over a sibling frame: none",
         "R1",
         {485, 45},
         {535, 45},
         std::nullopt},
        {"a flow child out of its parent: the usual rules",
         "R1",
         {485, 45},
         {500, 240},
         DropTarget{named("Loose")}},
    };
    for (const Case& c : cases) {
        editor->select({named(c.layer)});
        // Held open, since the target belongs to the move gesture and is read before the release.
        hold(c.from, c.to);
        ASSERT_NE(moving(), nullptr) << c.what;
        EXPECT_EQ(moving()->drop_target, c.target) << c.what;
        // The outline shows the target container.
        const std::vector<canvas::OverlayQuad> quads = canvas::overlay_quads(*view);
        // The outline of the drop target is recognised among the overlay's quads by its border of
        // 2.
        const bool outlined = std::any_of(quads.begin(), quads.end(),
                                          [](const canvas::OverlayQuad& q) { return q.border == 2; });
        // With the canvas as target there is no container to outline, so a target alone is not
        // enough.
        EXPECT_EQ(outlined, c.target && c.target->container) << c.what;
        release(view, Qt::LeftButton, c.to);
        frame();
        // The result is not asserted here: R1 let go exactly on R2's centre at 535 leaves the
        // order as it was.
        editor->undo();
        frame();
    }
}

TEST_F(CanvasDragTest, PicturesOfADragOverADropTargetInLightAndDark) {
    open_board();
    for (kit::Mode mode : {kit::Mode::Light, kit::Mode::Dark}) {
        palette::apply(mode);
        editor->select({named("Flowing")});
        frame();
        // Over the row, the drop target outlined; then onto the board's lines, with guides.
        hold({90, 60}, {535, 45});
        frame();
        const std::string suffix = mode == kit::Mode::Light ? "-light" : "-dark";
        shoot(&window(), "canvas-drag-drop-target" + suffix);
        hover(view, QPoint(142, 100));
        frame();
        EXPECT_FALSE(view->guides().empty());
        shoot(&window(), "canvas-drag-guides" + suffix);
        release(view, Qt::LeftButton, QPoint(142, 100));
        frame();
        // Puts Flowing back into the board, so that the dark pictures start from the same document
        // as the light ones.
        ASSERT_TRUE(editor->undo());
        frame();
    }
    // The palette outlives the loop, so it is set back to light for whatever runs next.
    palette::apply(kit::Mode::Light);
}

// ---- Dropping ----

TEST_F(CanvasDragTest, TheReleaseDropsIntoTheTarget) {
    open_board();
    // Into a flex row after the child the pointer is past, in their order (the document's), insets cleared.
    editor->select(named({"Flowing", "Pct", "Abs"}));
    // The pointer at 490 is past R1's centre at 485 and before R2's at 535, so all three go in
    // between those two.
    drag_to({90, 60}, {490, 45});
    EXPECT_EQ(children("Row"), named({"R1", "Abs", "Pct", "Flowing", "R2", "R3"}));
    // Abs and Pct were absolute before; in the row they must take part in the flex flow, so
    // neither position nor left may remain.
    for (const char* layer : {"Flowing", "Pct", "Abs"}) {
        EXPECT_EQ(css(layer, "position"), "unset") << layer;
        EXPECT_EQ(css(layer, "left"), "unset") << layer;
    }
    ASSERT_TRUE(editor->undo());
    frame();
    // Into a block frame: absolute, whole pixels from its padding box (inside the 5 px border).
    editor->select({named("Flowing")});
    // The movement of 440,180 takes Flowing from 40,40 to 480,220. Less Loose's padding box at
    // 465,205 this leaves 15,15; counted from the border it would have been 20,20.
    drag_to({90, 60}, {530, 240});
    EXPECT_EQ(editor->document.get(named("Flowing"))->parent, named("Loose"));
    EXPECT_EQ(css("Flowing", "position"), "absolute");
    EXPECT_EQ(css("Flowing", "left"), "15px");
    EXPECT_EQ(css("Flowing", "top"), "15px");
    ASSERT_TRUE(editor->undo());
    frame();
}

TEST_F(CanvasDragTest, ANestedFrameDroppedOnTheCanvasKeepsItsWidthAndText) {
    insert(kBoard, {20, 20});
    // It has no width of its own and no colour or font size, so after the drop these can only come
    // from what the board gave it.
    const NodeId nested =
        insert("<div data-name=\"Nested\" style=\"height: 30px\"><div>Words</div></div>", {0, 0})[0];
    // Appended after Flowing, it takes part in the board's block flow.
    editor->document.move_node(nested, named("Board"), std::nullopt, {});
    editor->changed();
    open();
    // Below Flowing: 40,80 and as wide as the board's content.
    editor->select({nested});
    // The release at 500 is to the right of the board, which ends at 420, so the target is the
    // canvas. Moving 300 to the right takes the layer from 40 to 340.
    drag_to({200, 95}, {500, 95});
    EXPECT_EQ(editor->document.get(nested)->parent, std::nullopt);
    EXPECT_EQ(editor->document.root_position(nested), (Point{340, 80}));
    // The automatic width was 400 − 2 × 20 = 360. It is written into the style at the drop,
    // because on the canvas there is no parent left to fill.
    EXPECT_EQ(css("Nested", "width"), "360px");
    EXPECT_EQ(css("Nested", "position"), "unset");
    // Colour and font size were inherited from the board. Without being written onto the layer
    // they would be lost together with the parent, and the text would look different.
    EXPECT_EQ(css("Nested", "color"), css("Board", "color"));
    EXPECT_EQ(css("Nested", "font-size"), "20px");
}

TEST_F(CanvasDragTest, ALayerTheDocumentRefusesToMoveKeepsEverything) {
    open_board();
    // A chain as deep as a document may nest: nothing more fits into its innermost frame.
    NodeId deepest = named("Loose");
    // Starts at 1 because Loose is itself the first level. Each attach must still succeed, which
    // puts the last frame exactly at the limit.
    for (std::size_t level = 1; level < design_core::MAX_NESTING; ++level) {
        const NodeId next = editor->document.create("div", {}, design_core::Content::children({}));
        ASSERT_TRUE(editor->document.attach(next, deepest, std::nullopt, {}));
        deepest = next;
    }
    editor->changed();
    frame();
    const NodeId abs = named("Abs");
    // A copy, not a reference, since it is compared after the drop has been tried.
    const design_core::Style before = editor->document.get(abs)->style;
    // Built by hand with Abs's own left and top, as drop_items is called directly here without a
    // gesture.
    const std::vector<canvas::MoveItem> items{{abs, canvas::Placement::Offset, 100, 150}};
    canvas::drop_items(*editor, DropTarget{deepest}, items, {500, 240}, {0, 0});
    EXPECT_EQ(editor->document.get(abs)->parent, named("Board"));
    // The refusal must come before any change of style: a layer that stays in the board with
    // insets meant for another parent would jump.
    EXPECT_TRUE(editor->document.get(abs)->style == before);
}

TEST_F(CanvasDragTest, PointerPastInRowsColumnsAndGrids) {
    insert(kRow, {0, 0});
    insert(
        "<div data-name=\"Col\" style=\"display: flex; flex-direction: column-reverse; width: 50px\">"
        "<div data-name=\"C1\" style=\"height: 40px\"></div><div data-name=\"C2\" style=\"height: "
        "40px\"></div>"
        "<div data-name=\"CAbs\" style=\"position: absolute; width: 10px; height: 10px\"></div></div>",
        {200, 0});
    insert(
        "<div data-name=\"Grid\" style=\"display: grid; grid-template-columns: 50px 50px; width: 100px\">"
        "<div data-name=\"G1\" style=\"height: 30px\"></div><div data-name=\"G2\" style=\"height: "
        "30px\"></div>"
        "<div data-name=\"G3\" style=\"height: 30px\"></div></div>",
        {300, 0});
    open();
    // Row: R1 0..50; Col reversed: C2 at 200,0 and C1 at 200,40 (40 high); Grid: G1 300,0 G2 350,0 G3 300,30.
    struct Case {
        const char *parent, *child;
        Point pointer;
        // No value means that the child cannot be compared with the pointer, which is different
        // from not being past it.
        std::optional<bool> past;
    };
    // The centre itself is not past: R1's is 25, so 25 is false and 25.5 true, and the y of 90 is
    // ignored in a row. A reversed column goes by where the boxes lie. In the grid, below a cell's
    // row is past and above it is not; within the row x decides, so 0,30 is before G1 and 326,10
    // past it.
    const Case cases[] = {
        {"Row", "R1", {25, 10}, false},          {"Row", "R1", {25.5f, 10}, true},
        {"Row", "R1", {24, 90}, false},          {"Col", "C1", {210, 60}, false},
        {"Col", "C1", {210, 60.5f}, true},       {"Col", "C2", {500, 21}, true},
        {"Col", "CAbs", {0, 500}, std::nullopt}, {"Grid", "G1", {400, 31}, true},
        {"Grid", "G1", {0, 30}, false},          {"Grid", "G1", {326, 10}, true},
        {"Grid", "G3", {500, 29}, false},        {"Grid", "G2", {375, 15}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(canvas::pointer_past(*editor, named(c.parent), named(c.child), c.pointer), c.past)
            << c.parent << " " << c.child << " at " << c.pointer.x << ", " << c.pointer.y;
    }
    // A child not laid out yet tells nothing.
    const NodeId fresh = editor->document.create("div", {}, design_core::Content::children({}));
    // Neither changed() nor a frame follows, so the layout has no box for this child when it is
    // asked about.
    editor->document.attach(fresh, named("Row"), std::nullopt, {});
    EXPECT_EQ(canvas::pointer_past(*editor, named("Row"), fresh, {900, 900}), std::nullopt);
}

// ---- Snapping ----

class SnapTest : public CanvasDragTest {
  protected:
    // Two layers of text, no frames to drop into: P at 0,0 and Q at 100,200, both 50 × 50.
    void SetUp() override {
        CanvasDragTest::SetUp();
        // P's lines are 0, 25 and 50 in both directions; Q's are 100, 125 and 150 across and 200,
        // 225 and 250 down. They are far enough apart that small sideways drags only meet Q's
        // vertical lines.
        p = insert("<div style=\"width: 50px; height: 50px; background-color: #3b6fd8\">P</div>", {0, 0})[0];
        q = insert("<div style=\"width: 50px; height: 50px; background-color: #e0803a\">Q</div>",
                   {100, 200})[0];
    }
    // These layers carry no data-name, so tests reach them by the ids kept here.
    NodeId p, q;
};

TEST_F(SnapTest, AnEdgeWithinSixWindowPixelsSnapsWithAGuide) {
    struct Case {
        const char* what;
        float zoom;
        int by;  // window pixels
        Qt::KeyboardModifiers keys;
        float x;
        bool guide;
    };
    // P's right edge starts at 50 and Q's left line is 100. At zoom 1 a drag of 47 leaves 3
    // pixels. At zoom 2, 94 pixels are 47 units and leave 3 units, just 6 pixels, while 92 leave 4
    // units or 8 pixels.
    const Case cases[] = {
        {"3 short of the sibling at zoom 1", 1, 47, {}, 50, true},
        {"3 units at zoom 2", 2, 94, {}, 50, true},
        {"4 units at zoom 2 are too far", 2, 92, {}, 46, false},
        {"Control: no snap", 1, 47, Qt::ControlModifier, 47, false},
    };
    open();
    for (const Case& c : cases) {
        editor->camera = Camera{0, 0, c.zoom};
        editor->select({p});
        frame();
        // P's centre in window pixels: the camera has no pan, so scaling by the zoom is enough to
        // keep the press on the layer.
        const int at = int(25 * c.zoom);
        hold({at, at}, {at + c.by, at}, {}, c.keys);
        // The guide stands at x 100 and runs from P's top at 0 to Q's bottom at 250, covering both
        // layers. P's other lines, 50 and 75, meet none of Q's.
        const std::vector<Guide> expected =
            c.guide ? std::vector<Guide>{Guide{100, 0, 250, true}} : std::vector<Guide>{};
        EXPECT_EQ(view->guides(), expected) << c.what;
        release(view, Qt::LeftButton, QPoint{at + c.by, at});
        frame();
        EXPECT_EQ(editor->document.root_position(p), (Point{c.x, 0})) << c.what;
        EXPECT_TRUE(view->guides().empty()) << c.what;
        editor->undo();
    }
}

TEST_F(SnapTest, AltCopiesStayOnTheirSourcesLines) {
    open();
    editor->select({p});
    struct Case {
        int by;
        float x;
    };
    // The source stays behind as a snap target, so the copy's lines at 4, 29 and 54 are pulled
    // back onto 0, 25 and 50. The limit of 6 still snaps, 7 does not.
    for (const Case& c : {Case{4, 0}, Case{6, 0}, Case{7, 7}}) {
        drag_to({25, 25}, {25 + c.by, 25}, Qt::AltModifier);
        ASSERT_EQ(editor->selection.size(), 1u);
        const NodeId copy = editor->selection.front();
        // Even a copy pulled back exactly onto its source is kept as a layer of its own.
        EXPECT_NE(copy, p);
        EXPECT_EQ(editor->document.root_position(copy), (Point{c.x, 0})) << c.by;
        editor->undo();
        // The undo took the copy away, and the copy was the selection, so the source is selected
        // again for the next round.
        editor->select({p});
        frame();
    }
}

TEST_F(CanvasDragTest, SnapTargetsAreTheParentItsContentBoxAndVisibleSiblings) {
    open_board();
    // Hidden to show that it drops out of the targets, although it is still a child of the board.
    editor->document.node_mut(named("Pct"))->hidden = true;
    editor->changed();
    frame();
    const SnapSet child(*editor, named({"Abs"}));
    EXPECT_EQ(child.moving(), (Rect{120, 170, 50, 50}));
    // In order: the board, its content box 20 further in on each side, then Flowing. Abs itself is
    // missing because it is the one moving.
    EXPECT_EQ(child.targets(),
              (std::vector<Rect>{{20, 20, 400, 300}, {40, 40, 360, 260}, {40, 40, 100, 40}}));
    // Top-level layers snap to the other top-level layers only.
    const SnapSet top(*editor, named({"Loose"}));
    EXPECT_EQ(top.targets(), (std::vector<Rect>{{20, 20, 400, 300}, {460, 20, 150, 50}}));
}

TEST(SnapSetTest, MoveSnappingAndGuides) {
    const Rect moving{0, 0, 50, 50};
    // The target's x lines are 100, 125 and 150; its y of 300 is too far away to pull anything
    // vertically.
    SnapSet set({Rect{100, 300, 50, 50}}, moving);
    struct Case {
        const char* what;
        float zoom;
        Point movement, snapped;
    };
    // Moved by 44 the end is at 94, 6 short of 100. At zoom 2 the limit is 6 / 2 = 3 units, which
    // 97 just meets. Moved by 77 the lines are 77, 102 and 127, each of the last two 2 beyond a
    // target line, so the result is 75.
    const Case cases[] = {
        {"6 window pixels snap", 1, {44, 0}, {50, 0}},
        {"as do 6 at zoom 2 (3 units)", 2, {47, 0}, {50, 0}},
        {"7 do not", 1, {43, 0}, {43, 0}},
        {"the centre and the start too", 1, {77, 0}, {75, 0}},
    };
    for (const Case& c : cases) EXPECT_EQ(set.snap_move(c.movement, c.zoom), c.snapped) << c.what;
    // 6.01 does not snap.
    set = SnapSet({Rect{100.01f, 300, 50, 50}}, moving);
    EXPECT_EQ(set.snap_move({44, 0}, 1), (Point{44, 0}));
    // Ties: the earlier target wins, then the earlier difference.
    set = SnapSet({Rect{52, 300, 10, 10}, Rect{48, 300, 10, 10}}, moving);
    // The moving end at 50 is 2 before the first target's start and 2 beyond the second's. Both
    // pulls are equally strong, so the order of the targets decides for +2.
    EXPECT_EQ(set.snap_move({0, 0}, 1), (Point{2, 0}));
    set = SnapSet({Rect{27, 300, 42, 10}},
                  moving);  // start − moving centre = 2 comes before centre − moving end = −2
    EXPECT_EQ(set.snap_move({0, 0}, 1), (Point{2, 0}));
    // The same x and width as a target: three vertical guides for it.
    set = SnapSet({Rect{0, 100, 50, 20}}, moving);
    // Each guide runs from the top of the upper box at 0 to the bottom of the lower one at 120. No
    // horizontal ones appear, as 0, 25 and 50 meet none of 100, 110 and 120.
    const std::vector<Guide> guides = set.guides(Rect{0, 0, 50, 50});
    EXPECT_EQ(guides, (std::vector<Guide>{{0, 0, 120, true}, {25, 0, 120, true}, {50, 0, 120, true}}));
    // An edge snaps onto the start, centre or end of a target.
    set = SnapSet({Rect{100, 0, 50, 50}}, moving);
    EXPECT_EQ(set.snap_edge(97, true, 1), 3);
    EXPECT_EQ(set.snap_edge(93, true, 1), 0);
    EXPECT_EQ(set.snap_edge(128, true, 1), -3);
    EXPECT_EQ(set.snap_edge(97, false, 1), 0);
}

// The pulls and guides of many targets agree with trying every target line in order.
TEST(SnapSetTest, ManyTargetsAgreeWithTryingEveryLineInOrder) {
    // A fixed seed, so that a failing round can be repeated.
    std::mt19937 rng(7);
    // Whole numbers from 0 to n − 1. Together with the small area this makes equal distances and
    // shared lines frequent, which is where the order of the targets matters.
    auto some = [&](int n) { return float(int(rng() % unsigned(n))); };
    for (int round = 0; round < 200; ++round) {
        std::vector<Rect> targets;
        for (int i = 0; i < 60; ++i)
            targets.push_back(Rect{some(200), some(200), some(40) + 1, some(40) + 1});
        const Rect moving{some(200), some(200), some(40) + 1, some(40) + 1};
        const SnapSet set(targets, moving);
        const Point movement{some(40) - 20, some(40) - 20};
        // Alternates the limit between 6 / 1 = 6 units and 6 / 1.5 = 4 units.
        const float zoom = round % 2 ? 1.0f : 1.5f;
        // Every difference in order, the first of the smallest within 6 window pixels.
        auto naive = [&](float d, bool x) {
            const float t = 6 / zoom;
            auto lines = [&](Rect r) {
                return x ? std::array<float, 3>{r.x, r.x + r.w * 0.5f, r.x + r.w}
                         : std::array<float, 3>{r.y, r.y + r.h * 0.5f, r.y + r.h};
            };
            const auto m = lines(moving);
            std::optional<float> best;
            for (const Rect& target : targets)
                for (float line : lines(target))
                    for (float at : m) {
                        const float diff = line - (at + d);
                        // The comparison is strict, so among equally near lines the first one
                        // found stays. With <= the last would win and ties would be decided the
                        // other way round.
                        if (std::abs(diff) <= t && (!best || std::abs(diff) < std::abs(*best))) best = diff;
                    }
            // Only a snapped result is rounded, since centres may lie on halves; without a pull
            // the movement passes through unchanged.
            return best ? std::round(d + *best) : d;
        };
        EXPECT_EQ(set.snap_move(movement, zoom), (Point{naive(movement.x, true), naive(movement.y, false)}));
        // The unsnapped place is used deliberately: guides() must answer for whatever box it is
        // given, not only for one that has just snapped.
        const Rect placed{moving.x + movement.x, moving.y + movement.y, moving.w, moving.h};
        std::vector<Guide> expected;
        for (const Rect& t : targets) {
            auto near = [](std::array<float, 3> of, float line) {
                // Within half a unit counts as the same line, because rounding after a snap can
                // leave a centre slightly off. A full half does not count.
                return std::any_of(of.begin(), of.end(), [&](float v) { return std::abs(v - line) < 0.5f; });
            };
            const std::array<float, 3> rx{placed.x, placed.x + placed.w * 0.5f, placed.x + placed.w};
            const std::array<float, 3> ry{placed.y, placed.y + placed.h * 0.5f, placed.y + placed.h};
            // The order is part of what is compared: for each target its vertical lines first,
            // then its horizontal ones, each from start to end.
            for (float x : {t.x, t.x + t.w * 0.5f, t.x + t.w})
                if (near(rx, x))
                    expected.push_back(
                        {x, std::min(t.y, placed.y), std::max(t.y + t.h, placed.y + placed.h), true});
            for (float y : {t.y, t.y + t.h * 0.5f, t.y + t.h})
                if (near(ry, y))
                    expected.push_back(
                        {y, std::min(t.x, placed.x), std::max(t.x + t.w, placed.x + placed.w), false});
        }
        EXPECT_EQ(set.guides(placed), expected) << round;
    }
}

// ---- Layout after drags ----

// Every box of the present layout, then every box again after a layout from nothing.
TEST_F(CanvasDragTest, TheLayoutAfterRandomDragsEqualsAFreshLayout) {
    open_board();
    insert(
        "<div data-name=\"Grid\" style=\"display: grid; grid-template-columns: 60px 60px; gap: 4px; "
        "padding: 6px; position: relative\"><div style=\"height: 30px\"></div><div style=\"height: 30px\">"
        "</div><div style=\"height: 30px; position: absolute; left: 4px; top: 70px; width: 20px\"></div>"
        "<p>Some words</p></div>",
        {120, 330});
    frame();
    std::mt19937 rng(20261219);
    auto below = [&](int n) { return int(rng() % unsigned(n)); };
    // The id goes with each box, so a missing box or a changed document order shows up as well as
    // a changed number. A box without a clip gets −1e9, which no real clip here would have, and
    // every entry keeps the same length.
    auto boxes = [&] {
        std::vector<std::pair<NodeId, std::vector<float>>> out;
        for (NodeId root : editor->document.roots()) {
            for (NodeId id : editor->document.descendants(root)) {
                const design_core::LayoutBox* box = editor->layout->get(id);
                if (!box) continue;
                out.push_back({id,
                               {box->rect.x, box->rect.y, box->rect.w, box->rect.h, box->bounds.x,
                                box->bounds.y, box->bounds.w, box->bounds.h, box->clip ? box->clip->x : -1e9f,
                                box->clip ? box->clip->y : -1e9f, box->clip ? box->clip->w : -1e9f,
                                box->clip ? box->clip->h : -1e9f}});
            }
        }
        return out;
    };
    // Until 200 drags changed the document.
    int moved = 0;
    // Many drags change nothing, so attempts are counted apart from changes; the upper limit ends
    // the loop if changes become rare.
    for (int attempt = 0; moved < 200 && attempt < 2000; ++attempt) {
        // Any laid-out layer in sight, from its centre, by up to 80 window pixels, sometimes with Alt.
        std::vector<NodeId> all;
        for (NodeId root : editor->document.roots()) {
            for (NodeId id : editor->document.descendants(root)) {
                const design_core::LayoutBox* box = editor->layout->get(id);
                // Very small boxes are left out, as are layers without a box, since the press is
                // meant to land inside the layer.
                if (!box || box->rect.w < 4 || box->rect.h < 4) continue;
                const float x = box->rect.x + box->rect.w / 2, y = box->rect.y + box->rect.h / 2;
                if (x >= 2 && y >= 2 && x <= 630 && y <= 350) all.push_back(id);
            }
        }
        ASSERT_FALSE(all.empty());
        const NodeId id = all[std::size_t(below(int(all.size())))];
        // A copy of the rectangle, taken before the drag changes the layout.
        const Rect r = editor->layout->get(id)->rect;
        const QPoint from(int(r.x + r.w / 2), int(r.y + r.h / 2));
        // below(161) − 80 gives −80 to 80. The end point is clamped so that the release also stays
        // in sight.
        const QPoint to(std::clamp(from.x() + below(161) - 80, 1, 638),
                        std::clamp(from.y() + below(161) - 80, 1, 358));
        editor->select({id});
        const std::uint64_t version = editor->document.version();
        drag_to(from, to, below(8) == 0 ? Qt::AltModifier : Qt::NoModifier);
        // The document's version tells whether the drag changed anything; a drag undone just below
        // still counts.
        moved += editor->document.version() != version;
        if (below(10) == 0) editor->undo();
        frame();
        const auto incremental = boxes();
        // Copied, because the layout is thrown away on the next line and the fresh orders are
        // compared with these.
        const auto orders = editor->layout->paint_orders();
        // Up to here the boxes came from updates after each drag. Forgetting the layout forces a
        // full one, and any difference means that an update missed something.
        editor->layout->invalidate();
        editor->ensure_layout();
        // Stops at the first difference: later attempts would go on from another layout and only
        // hide the cause.
        ASSERT_EQ(incremental, boxes()) << "after attempt " << attempt;
        ASSERT_TRUE(orders == editor->layout->paint_orders()) << "after attempt " << attempt;
    }
    EXPECT_EQ(moved, 200);
}

// ---- Against Chromium ----

// Layers dropped into a block, a flex and a grid frame: Chromium lays the exported artboard out with each
// where the canvas showed it at the release.
TEST_F(CanvasDragTest, DroppedLayersAreWhereChromiumPutsTheExport) {
    // Needs node and Chromium, so it runs only on request.
    if (!std::getenv("OLVIK_ORACLE")) GTEST_SKIP() << "oracle test: set OLVIK_ORACLE=1";
    insert(
        "<div data-name=\"Board\" data-box=\"board\" style=\"width: 600px; height: 360px; padding: 10px; "
        "box-sizing: border-box; background-color: #ffffff\">"
        "<div data-name=\"Block\" style=\"position: relative; width: 180px; height: 140px; border: 3px solid "
        "#888888; padding: 7px; box-sizing: border-box; margin-bottom: 10px\"></div>"
        "<div data-name=\"Flex\" style=\"display: flex; gap: 6px; padding: 5px; width: 300px; height: 60px; "
        "box-sizing: border-box; margin-bottom: 10px\"><div style=\"width: 40px; height: 40px\">1</div>"
        "<div style=\"width: 40px; height: 40px\">2</div></div>"
        "<div data-name=\"Grid\" style=\"display: grid; grid-template-columns: 50px 50px; gap: 4px; width: "
        "120px\"><div style=\"height: 30px\">1</div><div style=\"height: 30px\">2</div>"
        "<div style=\"height: 30px\">3</div></div></div>",
        {0, 0});
    std::vector<NodeId> dropped;
    for (int i = 0; i < 3; ++i) {
        const std::string html = "<div data-box=\"d" + std::to_string(i + 1) +
                                 "\" style=\"width: 30px; height: 30px; background-color: #3b6fd8\">d</div>";
        // To the right of the board, which ends at 600, and 100 apart, so none starts inside a
        // frame or over another.
        dropped.push_back(insert(html.c_str(), {620, 20 + 100 * float(i)})[0]);
    }
    open();
    // Into the block frame, the flex row after its first child, the grid after its first cell.
    const QPoint to[] = {{100, 80}, {40, 180}, {40, 245}};
    const NodeId into[] = {named("Block"), named("Flex"), named("Grid")};
    std::vector<Rect> shown;
    const NodeId board = named("Board");
    for (int i = 0; i < 3; ++i) {
        editor->select({dropped[std::size_t(i)]});
        frame();
        // The press is at the layer's centre, 15 inside its corner at 620, 20 + 100 × i.
        drag_to(QPoint(635, 35 + 100 * i), to[i]);
        ASSERT_EQ(editor->document.get(dropped[std::size_t(i)])->parent, into[i]) << i;
    }
    // Measured after all three drops, in the state that is exported below.
    const Rect b = editor->layout->get(board)->rect;
    for (NodeId id : dropped) {
        const Rect r = editor->layout->get(id)->rect;
        // Made relative to the board, because the page need not put the board where the canvas has
        // it. Chromium's numbers are treated the same way.
        shown.push_back(Rect{r.x - b.x, r.y - b.y, r.w, r.h});
    }
    QTemporaryDir dir;
    const std::string page = dir.filePath("board.html").toStdString();
    // The stream is a temporary, so the file is written out and closed at the end of this
    // statement, before node opens it.
    std::ofstream(page) << exports::HtmlExport::of_layer(
                               exports::HtmlExportSource{editor->document, editor->images, editor->web_fonts,
                                                         editor->default_family},
                               board)
                               .build();
    QProcess node;
    node.start("node", {OLVIK_UI_ORACLES "/chromium_boxes.mjs", QString::fromStdString(page)});
    // Also false when node could not be started, so a missing program fails here and not in the
    // parsing.
    ASSERT_TRUE(node.waitForFinished(120000));
    ASSERT_EQ(node.exitCode(), 0) << node.readAllStandardError().toStdString();
    // One page was passed, so its boxes are the first entry, keyed by the data-box names given
    // above.
    const nlohmann::json boxes = nlohmann::json::parse(node.readAllStandardOutput().toStdString())[0];
    ASSERT_TRUE(boxes.contains("board"));
    const auto& origin = boxes["board"];
    for (int i = 0; i < 3; ++i) {
        const std::string key = "d" + std::to_string(i + 1);
        ASSERT_TRUE(boxes.contains(key)) << key;
        const auto& c = boxes[key];
        const Rect& mine = shown[std::size_t(i)];
        // Positions are compared from the board's corner and sizes directly, each within half a
        // pixel.
        EXPECT_NEAR(float(c[0]) - float(origin[0]), mine.x, 0.5f) << key;
        EXPECT_NEAR(float(c[1]) - float(origin[1]), mine.y, 0.5f) << key;
        EXPECT_NEAR(float(c[2]), mine.w, 0.5f) << key;
        EXPECT_NEAR(float(c[3]), mine.h, 0.5f) << key;
    }
}

}  // namespace
}  // namespace olvik::ui_test
