// The canvas's commands through the window of a workspace, with real keys and right-clicks on the
// offscreen platform and the fake clock: Escape and Enter walking out of and into the layer tree and
// the tools, the layer commands against their rules (the hide rule, duplicates placed, nudges that
// never move a flow child, wraps and ungroups, components), the context menus (which one opens, what it
// holds, what its entries do) and their pictures.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "app/actions/keymap.h"
#include "app/async/clock.h"
#include "app/canvas/canvas_view.h"
#include "app/documents/list.h"
#include "app/kit/window_root.h"
#include "app/look/palette.h"
#include "app/look/theme.h"
#include "app/mcp_host/transaction.h"
#include "app/workspace/workspace.h"
#include "design-core/html/writer.h"
#include "design-core/ops/insert.h"
#include "design-core/vector/vector_node.h"
#include "html_fragment.h"
#include "ui_test.h"
#include "window_probe.h"

namespace olvik::ui_test {
namespace {

using canvas::CanvasView;
using design_core::NodeId;

// At zoom 1 with no pan, canvas points are the canvas widget's own points:
//   Board 40,40 300 × 200 (flex) ─ Group 60,60 120 × 100 ─ A 70,70 40 × 40, B 120,70 40 × 40
//                                ├ C 200,60 60 × 60
//                                └ Free: absolute at left 200, top 130 of Board, 40 × 40
//   Loose 400,40 80 × 80 (an empty frame)       Title 400,160 (a text)
//   Pic 520,40 40 × 40 (an image)
constexpr const char* kBoard =
    "<div data-name=\"Board\" style=\"position: relative; width: 300px; height: 200px; padding: 20px; "
    "display: flex; gap: 20px; align-items: flex-start; background-color: #ffffff\">"
    "<div data-name=\"Group\" style=\"width: 120px; height: 100px; padding: 10px; display: flex; gap: 10px; "
    "align-items: flex-start; box-sizing: border-box; background-color: #dde4f4\">"
    "<div data-name=\"A\" style=\"width: 40px; height: 40px; background-color: #3b6fd8\"></div>"
    "<div data-name=\"B\" style=\"width: 40px; height: 40px; background-color: #e0803a\"></div></div>"
    "<div data-name=\"C\" style=\"width: 60px; height: 60px; background-color: #50a060\"></div>"
    "<div data-name=\"Free\" style=\"position: absolute; left: 200px; top: 130px; width: 40px; height: 40px; "
    "background-color: #a050a0\"></div></div>";
// The Enter and ungroup tests need this frame childless: with a child, Enter would select that
// child and ungroup would dissolve the frame.
constexpr const char* kLoose =
    "<div data-name=\"Loose\" style=\"width: 80px; height: 80px; background-color: #c0c0c8\"></div>";
// Only the width is given, so the height comes from the text layout; no test here relies on a
// number for it.
constexpr const char* kTitle = "<p data-name=\"Title\" style=\"width: 120px; margin: 0\">Hello world</p>";
// The style fixes the box at 40 × 40, so the layout does not depend on the picture being found.
constexpr const char* kPic =
    "<img data-name=\"Pic\" src=\"missing.png\" style=\"width: 40px; height: 40px; display: block\">";

// The menu as a reader sees it: "LABEL", "LABEL (disabled)", "--", "SUBMENU >" and its entries indented.
std::vector<std::string> listing(const QMenu& menu, const std::string& indent = "") {
    // Works recursively: a submenu contributes its own label line and then its listing with two
    // more spaces of indent, so an entry one level down starts with two spaces.
    std::vector<std::string> lines;
    for (const QAction* entry : menu.actions()) {
        if (entry->isSeparator()) {
            lines.push_back(indent + "--");
            continue;
        }
        // The text of a QAction may carry its shortcut after a tab; only the part before the tab
        // is kept, so "Copy\tCtrl+C" reads as "Copy" and expectations need not know the key
        // bindings.
        const std::string label = plain_label(entry->text().section('\t', 0, 0)).toStdString();
        // Checked before the enabled state, so a submenu's line ends in " >" and never carries
        // "(disabled)".
        if (entry->menu() != nullptr) {
            lines.push_back(indent + label + " >");
            for (const std::string& line : listing(*entry->menu(), indent + "  ")) lines.push_back(line);
            continue;
        }
        lines.push_back(indent + label + (entry->isEnabled() ? "" : " (disabled)"));
    }
    return lines;
}

// Null both when no popup is open and when the open popup is not a QMenu, since qobject_cast
// passes null through and rejects other types.
QMenu* front_menu() {
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

// Asks for the active popup again on each pass, because closing a submenu can leave its parent
// menu as the next active one. Does nothing but settle when no menu is open, so tests and TearDown
// can call it at any time.
void close_menus() {
    while (QMenu* menu = front_menu()) menu->close();
    settle();
}

// Gives each test its own editor, window and fake clock over the same four top-level layers. The
// camera ends at 0, 0 with zoom 1, which is why the tests can use the coordinates in the layout
// sketch directly as mouse points. Keys go in through press_key, the mouse through press, hover,
// release and right_click, and results are read back from the editor, the layout and the view.
class CanvasActionsTest : public ::testing::Test {
  protected:
    // The order matters: keys, palette and fake clock are in place before the editor and the
    // window are made, so neither starts out on another clock. The layers go in before the window
    // opens, so its first frame already lays them out.
    void SetUp() override {
        application();
        testing::bind_keys_once();
        palette::apply(kit::Mode::Light);
        clock = std::make_shared<async::FakeClock>();
        async::install_clock(clock);
        // One named font family is handed in, so the text layer is not set up from whatever list
        // the machine offers.
        editor = Editor::create(EditorSetup{std::vector<std::string>{"DejaVu Sans"}});
        insert(kBoard, {40, 40});
        insert(kLoose, {400, 40});
        insert(kTitle, {400, 160});
        insert(kPic, {520, 40});
        // Comes after the four inserts, so that recording is on for what a test does. Tests still
        // compare steps() with a value they read earlier and not with a fixed number.
        editor->document.set_history_suspended(false);
        open();
    }
    // Takes things down in the reverse order of their making: menus first, then the window, then
    // the editor the workspace was built on, and the fake clock last, so it is still installed
    // while the others are destroyed.
    void TearDown() override {
        close_menus();
        delete root;
        // Cleared so that nothing after this point can reach the deleted window through the
        // fixture.
        root = nullptr;
        settle();
        editor.reset();
        async::install_clock(nullptr);
    }

    // Builds the window around the editor, waits until it is exposed and active, then fixes the
    // camera and the focus. Both waits are needed because key presses go to the active window.
    void open() {
        root = documents::root_of(documents::open_window()->window);
        space = new workspace::Workspace(editor, root);
        root->set_content(space);
        root->resize(1280, 800);
        root->show();
        root->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(root));
        ASSERT_TRUE(QTest::qWaitForWindowActive(root));
        view = space->canvas();
        frame();
        // A fit that is still pending could replace the camera on a later frame. It is dropped
        // before the camera is set, or a point such as 440, 80 might no longer lie on Loose.
        editor->pending_fit.reset();
        editor->camera = Camera{0, 0, 1};
        editor->notify();
        frame();
        // The canvas must hold the focus, or the first key of a test would go to another widget of
        // the workspace.
        view->setFocus(Qt::OtherFocusReason);
        settle();
    }
    // Parses the fragment and appends it without a parent, which makes it a top-level layer at the
    // given canvas point. The order of the calls in SetUp is therefore the order of the roots, and
    // Select All is expected to return Board, Loose, Title, Pic in just that order. It returns
    // void because gtest's ASSERT macros require it.
    void insert(const char* html, design_core::Point at) {
        auto parsed = design_core::testing::read_html_fragment(html);
        ASSERT_TRUE(parsed.ok());
        auto placed = design_core::ops::insert_nodes(
            editor->document, std::nullopt, design_core::ops::InsertMode::Append, parsed.value(), at);
        ASSERT_TRUE(placed.ok());
        editor->changed();
    }
    // The fake clock stands still by itself, so work that waits for the next frame happens only
    // when this is called. The first settle handles what is already queued, the advance makes one
    // frame due, and the second settle handles what that frame set off.
    void frame() {
        settle();
        clock->advance(async::Clock::frame);
        settle();
    }
    // Sends one keystroke by its keymap name and then runs a frame, so a test can read the
    // selection, the document and the layout straight afterwards.
    void press_key(std::string_view keystroke) {
        ASSERT_TRUE(key(keystroke).ok()) << keystroke;
        frame();
    }

    // Walks each root's tree in document order and returns the first layer with that name. When a
    // duplicate shares the name of its original, the earlier one is returned; the duplicate test
    // relies on this to tell the copy from the original. An unknown name records a failure and
    // gives a default id, so the test carries on to its next check.
    NodeId named(const std::string& name) const {
        for (NodeId root_id : editor->document.roots()) {
            for (NodeId id : editor->document.descendants(root_id)) {
                const design_core::Node* node = editor->document.get(id);
                if (node && node->name == name) return id;
            }
        }
        ADD_FAILURE() << "no layer " << name;
        return NodeId{};
    }
    // Keeps the order of the names, which matters to commands that look at the first selected
    // layer: Enter on Group, Board goes into Group.
    std::vector<NodeId> ids_of(const std::vector<std::string>& names) const {
        std::vector<NodeId> ids;
        for (const std::string& n : names) ids.push_back(named(n));
        return ids;
    }
    // Names come in selection order, so comparing the result with a list checks the order as well.
    // An id whose node has left the document shows as "?" instead of being dropped, which keeps a
    // stale selection visible in the comparison.
    std::vector<std::string> selected_names() const {
        std::vector<std::string> names;
        for (NodeId id : editor->selection) {
            const design_core::Node* node = editor->document.get(id);
            names.push_back(node ? node->display_name() : "?");
        }
        return names;
    }
    // Reads the laid-out rectangle in canvas points, not the styles, so a change has to go through
    // frame() before it shows here. A layer without a layout box gives an empty rectangle.
    design_core::Rect box(const std::string& name) const {
        const design_core::LayoutBox* found = editor->layout->get(named(name));
        return found ? found->rect : design_core::Rect{};
    }
    // The whole document as one HTML string. Comparing it before and after a command shows that
    // nothing in the written page changed, whichever layer might have been touched.
    std::string page() const {
        return design_core::html::document_to_html(editor->document, {}, "", "t", true);
    }
    std::size_t steps() const { return editor->document.undo_steps().size(); }
    // Returns any style property by its name, not only an inset; the drag test reads
    // background-color through it. A property that is not set gives an empty string.
    std::string inset(const std::string& name, const char* side) const {
        const design_core::Node* node = editor->document.get(named(name));
        return node ? std::string(node->style.get(side).value_or("")) : "";
    }
    std::vector<std::string> notices() const {
        std::vector<std::string> texts;
        for (const kit::Notice& notice : root->notices()) texts.push_back(notice.text);
        return texts;
    }
    // Chooses an entry of the open menu; the window has the focus back as after a real menu.
    void choose(std::string_view label) {
        ASSERT_TRUE(choose_menu(label).ok()) << label;
        settle();
        root->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(root));
        frame();
    }
    // Right-clicks the canvas at a view point; the menu that opened.
    QMenu* right_click(QPoint at) {
        click(view, 1, Qt::RightButton, {}, at);
        QMenu* menu = front_menu();
        // The failure is only recorded and null is still returned, so callers assert on the result
        // before they use the menu.
        EXPECT_NE(menu, nullptr) << "no menu opened";
        return menu;
    }

    std::shared_ptr<async::FakeClock> clock;
    EditorHandle editor;
    // The three raw pointers are set in open(). TearDown deletes the window by hand but neither
    // space nor view, so none of them may be used after that.
    kit::WindowRoot* root = nullptr;
    workspace::Workspace* space = nullptr;
    CanvasView* view = nullptr;
};

// ---- Escape and Enter ----

TEST_F(CanvasActionsTest, EscapeLeavesTheToolThenClimbsThenClears) {
    struct Case {
        const char* what;
        Tool tool;
        std::vector<std::string> before;
        Tool tool_after;
        std::vector<std::string> after;
    };
    // Each case sets its own tool and selection, so the order of the cases does not matter. In the
    // mixed case Loose has no parent and C's parent is Board, which leaves Board alone; A and B
    // share Group, which must appear once and not twice.
    const Case cases[] = {
        {"a drawing tool: back to Move, the selection kept", Tool::Rectangle, {"A"}, Tool::Move, {"A"}},
        {"the Hand tool alike, with nothing selected", Tool::Hand, {}, Tool::Move, {}},
        {"nested: its parent", Tool::Move, {"A"}, Tool::Move, {"Group"}},
        {"two nested siblings: their parent once", Tool::Move, {"A", "B"}, Tool::Move, {"Group"}},
        {"nested beside top-level: the parents only", Tool::Move, {"Loose", "C"}, Tool::Move, {"Board"}},
        {"top-level: none", Tool::Move, {"Board", "Loose"}, Tool::Move, {}},
        {"nothing selected: nothing", Tool::Move, {}, Tool::Move, {}},
    };
    for (const Case& c : cases) {
        editor->set_tool(c.tool);
        editor->select(ids_of(c.before));
        press_key("escape");
        EXPECT_EQ(editor->tool, c.tool_after) << c.what;
        EXPECT_EQ(selected_names(), c.after) << c.what;
    }
    // Repeated presses walk all the way out, one step each.
    editor->set_tool(Tool::Ellipse);
    editor->select(ids_of({"A"}));
    // The first press only leaves the Ellipse tool, so A is still selected after it. The next
    // three climb to Group, then to Board, then to nothing, which makes four entries for four
    // presses.
    std::vector<std::vector<std::string>> walk;
    for (int i = 0; i < 4; ++i) {
        press_key("escape");
        walk.push_back(selected_names());
    }
    EXPECT_EQ(walk, (std::vector<std::vector<std::string>>{{"A"}, {"Group"}, {"Board"}, {}}));
}

TEST_F(CanvasActionsTest, EscapeLeavesAVectorEditBeforeAnythingElse) {
    editor->select(ids_of({"A"}));
    // The edit is placed on A directly, with an empty path, although A is a plain frame: only the
    // presence of an edit counts here.
    view->set_vector_edit(canvas::VectorEdit{named("A"), {}, std::nullopt, {}});
    press_key("escape");
    EXPECT_FALSE(view->vector_edit().has_value());
    // Had the same press also climbed, Group would be selected now.
    EXPECT_EQ(selected_names(), std::vector<std::string>{"A"});
}

TEST_F(CanvasActionsTest, EscapeDuringADragEndsItAndKeepsTheSelection) {
    editor->select(ids_of({"Loose"}));
    // 440, 80 is the middle of Loose, which spans 400 to 480 by 40 to 120. The pointer then moves
    // by 30, 20, which is far enough to count as a drag.
    press(view, Qt::LeftButton, QPoint(440, 80));
    hover(view, QPoint(470, 100));
    ASSERT_TRUE(std::holds_alternative<canvas::Move>(view->gesture()));
    // A Move gesture exists from the press on; this flag tells that the pointer has passed the
    // threshold. Escape behaves differently on either side of it, so the test makes sure which
    // side it is on.
    ASSERT_TRUE(std::get<canvas::Move>(view->gesture()).dragging);
    press_key("escape");
    EXPECT_TRUE(std::holds_alternative<canvas::Idle>(view->gesture()));
    EXPECT_EQ(selected_names(), std::vector<std::string>{"Loose"});
    // The button is still down after Escape. Letting it go must not count as a click or a drop
    // that changes the selection.
    release(view, Qt::LeftButton, QPoint(470, 100));
    EXPECT_EQ(selected_names(), std::vector<std::string>{"Loose"});
    // Before the threshold there is no drag to end: Escape climbs as always.
    press(view, Qt::LeftButton, QPoint(440, 80));
    // One point in each direction stays below the threshold, so the press has not become a drag.
    // Loose is top-level, so climbing from it leaves nothing selected.
    hover(view, QPoint(441, 81));
    press_key("escape");
    EXPECT_TRUE(std::holds_alternative<canvas::Idle>(view->gesture()));
    EXPECT_TRUE(editor->selection.empty());
    release(view, Qt::LeftButton, QPoint(441, 81));
}

// Escape after the threshold puts the dragged layers back only while the drag's step is the newest one:
// an agent's edit that came in meanwhile is kept, and so is the drag as far as it went, each undoable.
TEST_F(CanvasActionsTest, EscapeRevertsADragOnlyWhileItOwnsTheNewestStep) {
    // Both rounds run on one document. The round without the agent comes first and puts Loose
    // back, so the press at 440, 80 in the second round hits its centre again.
    for (bool agent : {false, true}) {
        SCOPED_TRACE(agent ? "an agent's edit mid-drag" : "the drag alone");
        editor->select(ids_of({"Loose"}));
        frame();
        // Read afresh in each round, so the checks at the end compare with the state just before
        // this round's drag.
        const design_core::Rect start = box("Loose");
        const std::string colour_before = inset("C", "background-color");
        press(view, Qt::LeftButton, QPoint(440, 80));
        hover(view, QPoint(460, 95));
        // The pointer is now 40, 30 away from the press. The frame that follows lays the moved
        // layer out, so box() can see the drag while the button is still down.
        hover(view, QPoint(480, 110));
        frame();
        ASSERT_TRUE(std::holds_alternative<canvas::Move>(view->gesture()));
        if (agent) {
            // One update that names C by its id and gives it a new colour. It touches another
            // layer than the dragged one, so the two edits can be told apart afterwards.
            const nlohmann::ordered_json arguments = {
                {"updates",
                 {{{"node_ids", {named("C").to_string()}}, {"styles", {{"background-color", "#123456"}}}}}}};
            // Goes through the same edit entry the agent's tools use and lands while the drag is
            // open. The newest step is now the agent's, so taking back the newest step would
            // remove the colour and not the drag.
            auto result = mcp_host::execute_edit_with(*editor, "update_styles", arguments, {}, root);
            ASSERT_TRUE(result.ok()) << result.error();
            frame();
        }
        const design_core::Rect dragged = box("Loose");
        // Without this guard a drag that never moved anything would pass the check that Loose is
        // back at its start.
        ASSERT_NE(dragged, start) << "the drag moved the layer";
        press_key("escape");
        release(view, Qt::LeftButton, QPoint(480, 110));
        frame();
        EXPECT_TRUE(std::holds_alternative<canvas::Idle>(view->gesture()));
        EXPECT_EQ(selected_names(), std::vector<std::string>{"Loose"});
        if (agent) {
            // Both stay: the agent's colour, and the layer where the drag left it.
            EXPECT_EQ(inset("C", "background-color"), "#123456");
            EXPECT_EQ(box("Loose"), dragged);
        } else {
            EXPECT_EQ(box("Loose"), start);
            EXPECT_EQ(inset("C", "background-color"), colour_before);
        }
    }
}

TEST_F(CanvasActionsTest, EnterGoesIntoTheFirstChildOrOpensTheLayer) {
    struct Case {
        const char* what;
        std::vector<std::string> before;
        std::vector<std::string> after;
        bool text_edit;
    };
    // The case with two layers lists Group before Board on purpose of the order: starting from
    // Board, the result would be Group instead of A. Loose and Pic both keep their selection, one
    // for having no children and the other for being an image.
    const Case cases[] = {
        {"an artboard: its first child", {"Board"}, {"Group"}, false},
        {"a frame: its first child", {"Group"}, {"A"}, false},
        {"two selected: the first one's first child", {"Group", "Board"}, {"A"}, false},
        {"an empty frame: nothing", {"Loose"}, {"Loose"}, false},
        {"an image: nothing", {"Pic"}, {"Pic"}, false},
        {"nothing selected: nothing", {}, {}, false},
        {"a text: editing starts", {"Title"}, {"Title"}, true},
    };
    for (const Case& c : cases) {
        // Ends a text edit left by an earlier case, so the key reaches the canvas and the check on
        // text_edit() speaks only about the current case.
        view->end_text_edit();
        editor->select(ids_of(c.before));
        press_key("enter");
        EXPECT_EQ(selected_names(), c.after) << c.what;
        EXPECT_EQ(view->text_edit().has_value(), c.text_edit) << c.what;
        if (c.text_edit && view->text_edit()) EXPECT_EQ(view->text_edit()->node, named("Title"));
    }
}

// A two-anchor or three-anchor open path as a top-level vector layer named "Path".
NodeId add_path(Editor& editor, int anchors) {
    design_core::VectorPath path;
    // Anchors zigzag to the right, 30 apart: three of them lie at 600, 300, then 630, 320, then
    // 660, 300. The change in height gives even a two-anchor path a box that is not flat.
    for (int i = 0; i < anchors; ++i)
        path.points.push_back(design_core::Anchor{{}, {}, {600.0f + 30 * i, 300.0f + 20 * (i % 2)}});
    // Creating the node does not place it. The returned position is passed on to attach, which
    // adds the layer without a parent, so it becomes a root where the path was drawn.
    auto [id, at] = design_core::vector_node::create(editor.document, path, "#000000", std::nullopt, 2);
    editor.document.attach(id, std::nullopt, std::nullopt, at);
    editor.document.node_mut(id)->name = "Path";
    editor.changed();
    return id;
}

TEST_F(CanvasActionsTest, EnterOnAVectorEditsItsPointsAndDeleteRemovesOnlyASelectedPointOfThree) {
    struct Case {
        int anchors;
        std::optional<std::size_t> selected;
        std::size_t left;
    };
    // With three anchors, deleting the middle one leaves two. With two anchors nothing goes, so a
    // path keeps at least two points. No selected point, or index 7 in a path of three, leaves the
    // path as it is.
    const Case cases[] = {{3, 1, 2}, {2, 1, 2}, {3, std::nullopt, 3}, {3, 7, 3}};
    for (const Case& c : cases) {
        const NodeId path = add_path(*editor, c.anchors);
        frame();
        editor->select({path});
        editor->set_tool(Tool::Move);
        press_key("enter");
        ASSERT_TRUE(view->vector_edit().has_value()) << c.anchors;
        // A copy, because the test changes only the selected point and hands the whole state back.
        // The path in it is in canvas points, which is why the first anchor reads 600, 300.
        canvas::VectorEdit edit = *view->vector_edit();
        ASSERT_EQ(edit.path.points.size(), std::size_t(c.anchors));
        EXPECT_NEAR(edit.path.points[0].point.x, 600, 0.5);
        EXPECT_NEAR(edit.path.points[0].point.y, 300, 0.5);
        edit.selected = c.selected;
        view->set_vector_edit(edit);
        // Taken after Enter and after the point is selected, so only the Delete is counted.
        const std::size_t before = steps();
        press_key("delete");
        // The layer itself is never deleted from a point edit.
        ASSERT_TRUE(editor->document.contains(path)) << c.anchors;
        frame();
        const design_core::LayoutBox* laid = editor->layout->get(path);
        ASSERT_NE(laid, nullptr);
        // Gives the points relative to the layer's box, unlike the path in the edit state. Adding
        // the box's own x brings them back to canvas points for the check on the last anchor.
        auto written =
            design_core::vector_node::path_in_box(editor->document, path, laid->rect.w, laid->rect.h);
        ASSERT_TRUE(written.has_value());
        EXPECT_EQ(written->points.size(), c.left)
            << c.anchors << " anchors, selected " << c.selected.value_or(99);
        // Deleting a point is one step; a Delete that removes nothing records none. For the first
        // case the count goes up by 1, for the other three by 0.
        EXPECT_EQ(steps(), before + (c.left < std::size_t(c.anchors) ? 1 : 0));
        if (c.left < std::size_t(c.anchors)) {
            ASSERT_TRUE(view->vector_edit().has_value());
            // The selected point no longer exists, so the selection must be dropped too, or a
            // second Delete would act on an index that now means another anchor or none.
            EXPECT_FALSE(view->vector_edit()->selected.has_value());
            // The last anchor stays where it was drawn on the canvas.
            EXPECT_NEAR(written->points.back().point.x + laid->rect.x, 660, 0.5);
        }
        // Leaves the point edit before its layer is removed, then takes the path out so the next
        // case starts from the fixture's own layers.
        press_key("escape");
        editor->document.remove(path);
        editor->changed();
    }
}

// ---- Layer commands ----

TEST_F(CanvasActionsTest, SelectAllTakesTheVisibleUnlockedSiblingsOrTheTopLevel) {
    // One hidden nested layer and one locked top-level layer, so each level has something that
    // Select All must pass over.
    editor->document.node_mut(named("C"))->hidden = true;
    editor->document.node_mut(named("Pic"))->locked = true;
    editor->changed();
    frame();
    struct Case {
        const char* what;
        std::vector<std::string> before;
        std::vector<std::string> after;
    };
    // Board's children are Group, C and Free; with C hidden, Group and Free remain. Of the top
    // level, Pic is locked, which leaves Board, Loose and Title.
    const Case cases[] = {
        {"one nested layer: its siblings and itself", {"Group"}, {"Group", "Free"}},
        {"a hidden nested layer: its siblings, not itself", {"C"}, {"Group", "Free"}},
        {"nothing: the page's top-level layers", {}, {"Board", "Loose", "Title"}},
        {"a top-level layer alike", {"Loose"}, {"Board", "Loose", "Title"}},
    };
    for (const Case& c : cases) {
        editor->select(ids_of(c.before));
        press_key("secondary-a");
        EXPECT_EQ(selected_names(), c.after) << c.what;
    }
}

TEST_F(CanvasActionsTest, ToggleHiddenAndLockedFollowTheHideRule) {
    editor->document.node_mut(named("C"))->hidden = true;
    editor->changed();
    // A mixed selection: C is hidden and Loose is visible. The first press hides both, since not
    // all were hidden; the second finds all hidden and shows both.
    editor->select(ids_of({"C", "Loose"}));
    press_key("secondary-shift-h");
    EXPECT_TRUE(editor->document.get(named("C"))->hidden);
    EXPECT_TRUE(editor->document.get(named("Loose"))->hidden);
    press_key("secondary-shift-h");
    EXPECT_FALSE(editor->document.get(named("C"))->hidden);
    EXPECT_FALSE(editor->document.get(named("Loose"))->hidden);
    // The same rule for locks: with Loose locked and C not, one press locks both instead of
    // swapping them.
    editor->document.node_mut(named("Loose"))->locked = true;
    editor->changed();
    press_key("secondary-shift-l");
    EXPECT_TRUE(editor->document.get(named("C"))->locked);
    EXPECT_TRUE(editor->document.get(named("Loose"))->locked);
    // Nothing selected: no step.
    editor->select({});
    const std::size_t before = steps();
    press_key("secondary-shift-h");
    EXPECT_EQ(steps(), before);
}

TEST_F(CanvasActionsTest, DuplicateOffsetsAbsoluteCopiesPlacesRootsInFreeSpaceAndSelectsTheCopies) {
    editor->select(ids_of({"Free"}));
    const std::size_t before = steps();
    press_key("secondary-d");
    ASSERT_EQ(editor->selection.size(), 1u);
    const NodeId copy = editor->selection.front();
    // The copy is found through the selection, not by name, because named() returns the original.
    EXPECT_NE(copy, named("Free"));
    const design_core::Node* made = editor->document.get(copy);
    ASSERT_NE(made, nullptr);
    // Free sits at left 200, top 130 of Board, and its copy is offset by 20 each way, which gives
    // 220 and 150 within the same parent.
    EXPECT_EQ(std::string(made->style.get("left").value_or("")), "220px");
    EXPECT_EQ(std::string(made->style.get("top").value_or("")), "150px");
    EXPECT_EQ(made->parent, editor->document.get(named("Free"))->parent);
    EXPECT_EQ(steps(), before + 1);
    // A top-level layer's copy goes right of everything on the page, overlapping nothing.
    editor->select(ids_of({"Loose"}));
    press_key("secondary-d");
    ASSERT_EQ(editor->selection.size(), 1u);
    const NodeId root_copy = editor->selection.front();
    frame();
    const design_core::LayoutBox* placed = editor->layout->get(root_copy);
    ASSERT_NE(placed, nullptr);
    // Finds the right edge of all other roots from the layout. With the fixture's layers that is
    // Pic's, 520 + 40 = 560, so the copy of Loose must start beyond 560.
    float right = 0;
    for (NodeId id : editor->document.roots()) {
        if (id == root_copy) continue;
        if (const design_core::LayoutBox* other = editor->layout->get(id))
            right = std::max(right, other->rect.x + other->rect.w);
    }
    EXPECT_GT(placed->rect.x, right);
    // One undo takes the copy away again.
    press_key("secondary-z");
    EXPECT_FALSE(editor->document.contains(root_copy));
    // Nothing selected: nothing.
    editor->select({});
    const std::size_t now = steps();
    press_key("secondary-d");
    EXPECT_EQ(steps(), now);
}

TEST_F(CanvasActionsTest, NudgesMoveFreeLayersByOneOrTenAndNeverAFlowChild) {
    struct Case {
        const char* what;
        const char* layer;
        const char* keys;
        float dx;
        float dy;
    };
    // Each case measures the difference from its own starting box, so the nudges of earlier cases
    // on the same layer do not add up. A and C are placed by the flex layout of their parents, and
    // their boxes must not move at all.
    const Case cases[] = {
        {"a top-level layer right by 1", "Loose", "right", 1, 0},
        {"up by 10", "Loose", "shift-up", 0, -10},
        {"an absolute child left by 1", "Free", "left", -1, 0},
        {"down by 10", "Free", "shift-down", 0, 10},
        {"a flow child stays", "A", "right", 0, 0},
        {"a flow child stays on a large nudge", "C", "shift-left", 0, 0},
    };
    for (const Case& c : cases) {
        editor->select(ids_of({c.layer}));
        // Selecting and an earlier nudge have to be laid out before the starting box is read.
        frame();
        const design_core::Rect was = box(c.layer);
        press_key(c.keys);
        frame();
        const design_core::Rect now = box(c.layer);
        EXPECT_FLOAT_EQ(now.x - was.x, c.dx) << c.what;
        EXPECT_FLOAT_EQ(now.y - was.y, c.dy) << c.what;
    }
}

TEST_F(CanvasActionsTest, ZoomToSelectionWithNothingSelectedFitsAllAsZoomToFitDoes) {
    press_key("shift-1");
    frame();
    const Camera fitted = editor->camera;
    // Makes sure the fit really moved the camera; otherwise the comparison further down would hold
    // even if shift-2 did nothing.
    EXPECT_NE(fitted, (Camera{0, 0, 1}));
    editor->camera = Camera{0, 0, 1};
    editor->notify();
    frame();
    editor->select({});
    press_key("shift-2");
    frame();
    EXPECT_EQ(editor->camera, fitted);
    // With a selection it fits the selection instead.
    editor->select(ids_of({"A"}));
    press_key("shift-2");
    frame();
    // A alone is 40 × 40, much smaller than all layers together, so fitting it must give a larger
    // zoom.
    EXPECT_GT(editor->camera.zoom, fitted.zoom);
}

TEST_F(CanvasActionsTest, CommandsThatHaveNothingToDoChangeNothing) {
    std::vector<EditorEvent> events;
    // Collects the editor's events for the whole test; the list is cleared before the tool keys so
    // that only their events are counted.
    Subscription watch = editor->subscribe([&](EditorEvent event) { events.push_back(event); });
    // Select Parent on top-level layers only.
    editor->select(ids_of({"Board", "Loose"}));
    press_key("shift-enter");
    EXPECT_EQ(selected_names(), (std::vector<std::string>{"Board", "Loose"}));
    // The current tool again: no ToolChanged; another tool: one.
    events.clear();
    // The editor is already on Move, which v chooses, so no event may follow. Pressing r brings
    // one event, and the second r leaves the count at 1.
    press_key("v");
    EXPECT_EQ(std::count(events.begin(), events.end(), EditorEvent::ToolChanged), 0);
    press_key("r");
    EXPECT_EQ(std::count(events.begin(), events.end(), EditorEvent::ToolChanged), 1);
    EXPECT_EQ(editor->tool, Tool::Rectangle);
    press_key("r");
    EXPECT_EQ(std::count(events.begin(), events.end(), EditorEvent::ToolChanged), 1);
    press_key("v");
    // Wrapping layers that are not siblings: unchanged, no step, no word.
    editor->select(ids_of({"A", "C"}));
    const std::string before = page();
    const std::size_t depth = steps();
    press_key("secondary-alt-g");
    EXPECT_EQ(page(), before);
    EXPECT_EQ(steps(), depth);
    EXPECT_TRUE(notices().empty());
    EXPECT_EQ(selected_names(), (std::vector<std::string>{"A", "C"}));
    // Undo with nothing to undo still starts the next coalescing edit afresh.
    while (editor->document.undo_steps().size() > 0) editor->undo();
    // Filled in by hand as if a scrub had just happened. If the mark outlived the undo, the next
    // scrub could be merged into an edit from before it.
    editor->last_edit = LastEdit{"scrub", editor->now(), editor->document.checkpoints()};
    press_key("secondary-z");
    EXPECT_FALSE(editor->last_edit.has_value());
}

TEST_F(CanvasActionsTest, WrapAndUngroupSelectWhatTheyMadeAndUngroupSkipsChildlessFrames) {
    // Siblings go into one frame, selected alone.
    editor->select(ids_of({"A", "B"}));
    press_key("secondary-g");
    ASSERT_EQ(editor->selection.size(), 1u);
    const NodeId frame_id = editor->selection.front();
    const design_core::Node* wrapped = editor->document.get(frame_id);
    ASSERT_NE(wrapped, nullptr);
    ASSERT_NE(wrapped->content.child_ids(), nullptr);
    // The order is checked too: the frame must hold A before B, as they stood in Group.
    EXPECT_EQ(*wrapped->content.child_ids(), ids_of({"A", "B"}));
    frame();
    // Ungroup of the new frame beside an empty one: the frame goes, the empty one stays.
    editor->select({frame_id, named("Loose")});
    const std::size_t depth = steps();
    press_key("secondary-shift-g");
    EXPECT_FALSE(editor->document.contains(frame_id));
    EXPECT_TRUE(editor->document.contains(named("Loose")));
    EXPECT_EQ(selected_names(), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(steps(), depth + 1);
    // Only childless frames: nothing, no step.
    editor->select(ids_of({"Loose", "C"}));
    press_key("secondary-shift-g");
    EXPECT_EQ(steps(), depth + 1);
    EXPECT_EQ(selected_names(), (std::vector<std::string>{"Loose", "C"}));
}

TEST_F(CanvasActionsTest, CreateComponentMakesAMainAndRefusesAnInstanceWithAnError) {
    editor->select(ids_of({"Loose"}));
    press_key("secondary-alt-k");
    const design_core::Node* main = editor->document.get(named("Loose"));
    ASSERT_TRUE(main->attr("data-component").has_value());
    // Copied into a string of its own, because it is needed again after further commands have run
    // on the document.
    const std::string component(*main->attr("data-component"));
    // A main already: no further step.
    const std::size_t depth = steps();
    press_key("secondary-alt-k");
    EXPECT_EQ(steps(), depth);
    // Also makes sure no notice is left from the first half, so the single notice expected at the
    // end can only come from the instance.
    EXPECT_TRUE(notices().empty());
    // An instance: refused, unchanged, the reason shown as an error.
    editor->insert_instance(component);
    frame();
    // Inserting the instance leaves it selected, which is how the test gets its id and why the
    // next key press acts on it.
    ASSERT_EQ(editor->selection.size(), 1u);
    const NodeId instance = editor->selection.front();
    ASSERT_TRUE(editor->document.get(instance)->attr("data-instance").has_value());
    const std::string before = page();
    const std::size_t with_instance = steps();
    press_key("secondary-alt-k");
    EXPECT_EQ(page(), before);
    EXPECT_EQ(steps(), with_instance);
    ASSERT_EQ(root->notices().size(), 1u);
    EXPECT_EQ(root->notices()[0].kind, NoticeKind::Error);
    EXPECT_EQ(root->notices()[0].text, "an instance can't become a component; detach it first");
}

// ---- Context menus ----

const std::vector<std::string> kCanvasMenu = {"Paste",   "Select All", "--",           "Add Artboard", "--",
                                              "Zoom In", "Zoom Out",   "Zoom to 100%", "Zoom to Fit"};

TEST_F(CanvasActionsTest, ARightClickOpensTheMenuOfWhatItSelected) {
    struct Case {
        const char* what;
        std::vector<std::string> before;
        QPoint at;
        std::vector<std::string> after;
        bool layer_menu;
    };
    // 90, 90 lies on A, and 140, 90 lies on B inside Group, so a plain hit there would select B.
    // 60, 30 is above Board's top edge at 40, where its label is drawn, and 700, 500 is clear of
    // all layers.
    const Case cases[] = {
        {"on one of three selected: all three stay",
         {"A", "B", "Loose"},
         {90, 90},
         {"A", "B", "Loose"},
         true},
        {"inside a selected frame: it stays", {"Group"}, {140, 90}, {"Group"}, true},
        {"on an unselected layer: it alone", {"A", "B"}, {440, 80}, {"Loose"}, true},
        {"on an artboard's label: it alone", {"A"}, {60, 30}, {"Board"}, true},
        {"on empty canvas: cleared, the canvas menu", {"A", "Loose"}, {700, 500}, {}, false},
    };
    for (const Case& c : cases) {
        editor->select(ids_of(c.before));
        QMenu* menu = right_click(c.at);
        ASSERT_NE(menu, nullptr) << c.what;
        EXPECT_EQ(selected_names(), c.after) << c.what;
        const std::vector<std::string> lines = listing(*menu);
        // The entries in between depend on the selection, so only the two ends of the layer menu
        // are checked here. The last one holds while there is a single page; a second page adds a
        // submenu after it.
        if (c.layer_menu) {
            ASSERT_FALSE(lines.empty());
            EXPECT_EQ(lines.front(), "Copy") << c.what;
            EXPECT_EQ(lines.back(), "Zoom to Selection") << c.what;
        } else {
            EXPECT_EQ(lines, kCanvasMenu) << c.what;
        }
        EXPECT_GE(menu->minimumWidth(), 200) << c.what;
        // An open menu would take the next case's right-click for itself.
        close_menus();
    }
}

// A right press that pans opens no menu: the Hand tool pans with every button.
TEST_F(CanvasActionsTest, ARightPressThatPansOpensNoMenu) {
    // Uses press and release directly, since right_click() records a failure when no menu opens.
    editor->set_tool(Tool::Hand);
    press(view, Qt::RightButton, QPoint(700, 500));
    EXPECT_EQ(front_menu(), nullptr);
    // Shows that the press did reach the canvas, so the missing menu is not just a missed click.
    EXPECT_TRUE(std::holds_alternative<canvas::Pan>(view->gesture()));
    release(view, Qt::RightButton, QPoint(700, 500));
}

TEST_F(CanvasActionsTest, TheLayerMenuFollowsTheSelectionAndThePages) {
    // Two selected: Create Component disabled; one page: no "Move to Page".
    editor->select(ids_of({"A", "B"}));
    QMenu* menu = right_click({90, 90});
    ASSERT_NE(menu, nullptr);
    std::vector<std::string> lines = listing(*menu);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Create Component (disabled)"), lines.end());
    EXPECT_EQ(lines.back(), "Zoom to Selection");
    close_menus();
    // One selected: enabled. A second page: the submenu with it ends the menu.
    editor->add_page();
    // The test goes back to the first page, where the fixture's layers are, before it clicks on
    // one of them.
    editor->show_page(0);
    frame();
    // Changing pages can bring a new fit and camera, so both are set again as in open(); only then
    // is 440, 80 on Loose.
    editor->pending_fit.reset();
    editor->camera = Camera{0, 0, 1};
    editor->notify();
    frame();
    editor->select(ids_of({"Loose"}));
    menu = right_click({440, 80});
    ASSERT_NE(menu, nullptr);
    lines = listing(*menu);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Create Component"), lines.end());
    // The next check steps back three entries from the end, which needs at least three to exist.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(lines.end() - 3, lines.end()),
              (std::vector<std::string>{"--", "Move to Page >", "  " + editor->document.pages()[1].name}));
    close_menus();
}

TEST_F(CanvasActionsTest, CanvasMenuEntriesDoWhatTheirKeysDo) {
    // Select All: every top-level layer.
    ASSERT_NE(right_click({700, 500}), nullptr);
    choose("Select All");
    // Nothing is locked or hidden in this test, so Pic is included, unlike in the Select All test
    // above.
    EXPECT_EQ(selected_names(), (std::vector<std::string>{"Board", "Loose", "Title", "Pic"}));
    // Zoom In reaches the workspace.
    ASSERT_NE(right_click({700, 500}), nullptr);
    choose("Zoom In");
    // One step in from zoom 1 gives 1.25; the entry after it has to bring the zoom back to exactly
    // 1.
    EXPECT_FLOAT_EQ(editor->camera.zoom, 1.25f);
    ASSERT_NE(right_click({700, 500}), nullptr);
    choose("Zoom to 100%");
    EXPECT_FLOAT_EQ(editor->camera.zoom, 1.0f);
    // Zoom to Fit as shift-1 fits.
    ASSERT_NE(right_click({700, 500}), nullptr);
    choose("Zoom to Fit");
    const Camera from_menu = editor->camera;
    // The camera is moved away from the fitted one first, so shift-1 has to compute the fit again
    // and cannot pass by doing nothing.
    editor->camera = Camera{0, 0, 1};
    editor->notify();
    frame();
    press_key("shift-1");
    frame();
    EXPECT_EQ(editor->camera, from_menu);
    // Add Artboard: a new top-level artboard from the workspace.
    editor->camera = Camera{0, 0, 1};
    editor->notify();
    frame();
    const std::size_t roots = editor->document.roots().size();
    ASSERT_NE(right_click({700, 500}), nullptr);
    choose("Add Artboard");
    EXPECT_EQ(editor->document.roots().size(), roots + 1);
    // A layer entry acts on the selection it was opened for: Hide on one of three hides all three.
    editor->camera = Camera{0, 0, 1};
    editor->notify();
    frame();
    editor->select(ids_of({"A", "B", "Loose"}));
    ASSERT_NE(right_click({90, 90}), nullptr);
    choose("Hide");
    for (const char* name : {"A", "B", "Loose"})
        EXPECT_TRUE(editor->document.get(named(name))->hidden) << name;
    // The menu had the focus while it was open; the canvas must have it again or the next shortcut
    // would miss it.
    EXPECT_EQ(QApplication::focusWidget(), view);
}

// The open menu takes the arrow keys and Return for itself: none of them nudges or enters on the canvas.
TEST_F(CanvasActionsTest, KeysWalkTheOpenMenuNotTheCanvas) {
    editor->select(ids_of({"Loose"}));
    frame();
    const design_core::Rect was = box("Loose");
    // Opened on empty canvas, so the click clears the selection and the canvas menu appears, whose
    // first two entries are Paste and Select All.
    QMenu* menu = right_click({700, 500});
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(editor->selection.empty());
    // Down, Down: "Select All"; Return chooses it.
    for (const char* keystroke : {"down", "down", "enter"}) ASSERT_TRUE(key(keystroke).ok()) << keystroke;
    settle();
    frame();
    EXPECT_EQ(front_menu(), nullptr);
    EXPECT_EQ(selected_names(), (std::vector<std::string>{"Board", "Loose", "Title", "Pic"}));
    EXPECT_EQ(box("Loose"), was);
    // The box check alone would not be enough: nothing was selected, so a nudge that reached the
    // canvas would have moved no layer. The view's own record of actions shows whether one
    // arrived.
    EXPECT_EQ(
        std::count(view->actions_seen().begin(), view->actions_seen().end(), actions::ActionId::NudgeDown),
        0);
}

TEST_F(CanvasActionsTest, TheMenuKeyOpensTheMenuOfTheSelectionAtItsCentre) {
    editor->select(ids_of({"A", "B"}));
    view->setFocus(Qt::OtherFocusReason);
    // Sent as a raw key press and release, not by a keymap name, because the Menu key opens the
    // menu through the widget and not through a bound command.
    key_down(Qt::Key_Menu);
    key_up(Qt::Key_Menu);
    settle();
    QMenu* menu = front_menu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(selected_names(), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(listing(*menu).front(), "Copy");
    // A and B span 70..160 by 70..110: the centre is 115, 90 on the canvas.
    EXPECT_EQ(view->mapFromGlobal(menu->pos()), QPoint(115, 90));
    close_menus();
    // The closed menu may leave the window inactive, and the second press of the Menu key must
    // reach the canvas.
    root->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(root));
    editor->select({});
    key_down(Qt::Key_Menu);
    key_up(Qt::Key_Menu);
    settle();
    menu = front_menu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(listing(*menu), kCanvasMenu);
    // With nothing selected there is no box to centre on, so the middle of the canvas widget is
    // used.
    EXPECT_EQ(view->mapFromGlobal(menu->pos()), view->rect().center());
    close_menus();
}

// Pictures of both menus for review, light and dark.
TEST_F(CanvasActionsTest, PicturesOfBothMenus) {
    for (kit::Mode mode : {kit::Mode::Light, kit::Mode::Dark}) {
        palette::apply(mode);
        frame();
        // Builds the start of the picture's name from mode and pixel ratio, for example "light@1x
        // canvas menu". The ratio is cut to a whole number.
        const std::string look = std::string(mode == kit::Mode::Dark ? "dark" : "light") + "@" +
                                 std::to_string(static_cast<int>(root->devicePixelRatio())) + "x ";
        editor->select({});
        // Opened on empty canvas to the right of the layers, so this is the canvas menu; the click
        // at 90, 90 below lands on A and gives the layer menu.
        ASSERT_NE(right_click({700, 300}), nullptr);
        frame();
        shoot(root, look + "canvas menu");
        close_menus();
        editor->select(ids_of({"A", "B"}));
        ASSERT_NE(right_click({90, 90}), nullptr);
        frame();
        shoot(root, look + "layer menu");
        close_menus();
    }
    // The palette is applied without naming a window or an editor, so it outlives this test and is
    // set back to light here.
    palette::apply(kit::Mode::Light);
}

}  // namespace
}  // namespace olvik::ui_test
