// The layers panel in the workspace of a 1440×860 window root, with real input through the window: the
// rows and when they are rebuilt, revealing the selection, clicks, the eye and lock buttons, renaming,
// drops (drag events sent through the window: the offscreen platform cannot drag), and pictures.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QDragMoveEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QProcess>
#include <QScrollBar>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <fstream>

#include <nlohmann/json.hpp>

#include "app/actions/keymap.h"
#include "app/async/clock.h"
#include "app/canvas/canvas_view.h"
#include "app/kit/window_root.h"
#include "app/look/palette.h"
#include "app/mcp_host/transaction.h"
#include "app/panels/layers_panel.h"
#include "app/workspace/workspace.h"
#include "design-core/html/writer.h"
#include "design-core/ops/insert.h"
#include "ui_test.h"
#include "window_probe.h"

namespace olvik::ui_test {
namespace {

using namespace std::chrono_literals;
using design_core::NodeId;
using layers::DropPosition;
using layers::LayersPanel;
using layers::RowPart;

// Shared fixture. The usual order in a test is insert(), open(), then input through the window and
// settle() before reading rows, selection or pictures. Content goes in before open() because the
// panel expands the top-level nodes it finds when it is made; nodes inserted later test how a
// living panel keeps up.
class LayersPanelTest : public ::testing::Test {
  protected:
    // The fake clock is installed before the editor is created, so no part of the editor starts
    // out on another clock. No window is made here: each test calls open() itself, and a few never
    // do.
    void SetUp() override {
        application();
        testing::bind_keys_once();
        palette::apply(kit::Mode::Light);
        clock_ = std::make_shared<async::FakeClock>();
        async::install_clock(clock_);
        editor_ = Editor::create(EditorSetup{std::vector<std::string>{}});
    }
    // The order matters. The window goes first, while the editor and the fake clock still exist,
    // and settle() then runs what its destruction left in the event queue. Only after that is the
    // clock taken out. The light palette is put back because it is shared by the whole process and
    // some tests end in dark mode.
    void TearDown() override {
        delete window_;
        window_ = nullptr;
        settle();
        async::install_clock(nullptr);
        palette::apply(kit::Mode::Light);
    }

    // The workspace over the document as it is now (the panel expands the top-level nodes it finds).
    void open() {
        // TearDown deletes window_ alone. The workspace is handed to the window as its parent and
        // content, so workspace_ is a borrowed pointer that must not be used after the window is
        // gone.
        window_ = new kit::WindowRoot;
        workspace_ = new workspace::Workspace(editor_, window_);
        window_->set_content(workspace_);
        window_->resize(1440, 860);
        window_->show();
        window_->activateWindow();
        // The ASSERT macros of GoogleTest return from the function they stand in, which is why
        // open() must return void. Positions read from the list mean something only once the
        // window is exposed and laid out, hence the wait and the settle().
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_));
        settle();
    }
    // Top-level nodes from HTML, as one undo step.
    std::vector<NodeId> insert(const std::string& html) {
        // The Update scope encloses the whole edit. checkpoint() comes before the insertion so
        // that undo returns to the state without the new nodes, and changed() comes after it so
        // that observers see the finished document. The ids come back in the order of the HTML, or
        // as an empty list, with a failure recorded, when the insertion fails.
        Editor::Update update(*editor_);
        editor_->document.checkpoint();
        auto made = design_core::ops::insert_html(editor_->document, std::nullopt,
                                                  design_core::ops::InsertMode::Append, html,
                                                  design_core::Point{0, 0});
        EXPECT_TRUE(made.ok());
        editor_->changed();
        return made.ok() ? made.value() : std::vector<NodeId>{};
    }
    // Returns a copy, so the result stays usable after an edit changes the node's own list. A node
    // whose content has no child list gives an empty vector, which is how the loops that walk down
    // a chain know where to stop. The id must exist, since the node is dereferenced without a
    // check.
    std::vector<NodeId> children(NodeId id) {
        const auto* list = editor_->document.get(id)->content.child_ids();
        return list ? *list : std::vector<NodeId>{};
    }
    LayersPanel* panel() { return workspace_->layers(); }
    // Looks an element up by its id in the running window. ADD_FAILURE is used instead of ASSERT
    // because this function returns a value; a miss is recorded with the lookup's own message and
    // gives null.
    QWidget* find(std::string_view id) {
        Result<QWidget*> found = element(id);
        if (!found.ok()) {
            ADD_FAILURE() << found.error();
            return nullptr;
        }
        return found.value();
    }
    // The list's viewport, not the list itself, gets the mouse, hover and drag events, and the
    // rectangles from row_rect() and part_rect() are in its coordinates.
    QWidget* view() { return panel()->list()->viewport(); }
    // Searches the current rows on each call, because an index goes stale as soon as the rows are
    // rebuilt. An id without a row records a failure and gives rows().size(), one past the last
    // valid index.
    std::size_t index_of(NodeId id) {
        const auto& rows = panel()->rows();
        const auto found =
            std::find_if(rows.begin(), rows.end(), [&](const auto& row) { return row.id == id; });
        EXPECT_NE(found, rows.end()) << id.to_string() << " has no row";
        return static_cast<std::size_t>(found - rows.begin());
    }
    // A point to click within a row or one of its parts. A part that is not showing has a null
    // rectangle and records a failure, so a test must first hover or select the row whose button
    // it wants to press.
    QPoint centre(NodeId id, RowPart part = RowPart::Row) {
        const QRect box = panel()->list()->part_rect(index_of(id), part);
        EXPECT_FALSE(box.isNull()) << layers::LayerList::part_id(part, id).toStdString() << " does not show";
        // The row's name, clear of the chevron and the buttons.
        if (part == RowPart::Row) return QPoint(box.left() + box.width() / 3, box.center().y());
        return box.center();
    }
    // Sends real mouse input to the viewport at the chosen part. A count of 2 makes a double
    // click, which is how a rename is started by hand.
    void click_row(NodeId id, Qt::KeyboardModifiers modifiers = {}, RowPart part = RowPart::Row,
                   int count = 1) {
        click(view(), count, Qt::LeftButton, modifiers, centre(id, part));
    }
    // The rows as text, from top to bottom, with two spaces for each level of depth: a row of
    // depth 1 named Section becomes "  Section". One comparison then checks order, nesting and
    // names together.
    std::vector<std::string> names() {
        std::vector<std::string> all;
        for (const auto& row : panel()->rows())
            all.push_back(std::string(row.depth * 2, ' ') + editor_->document.get(row.id)->display_name());
        return all;
    }
    std::size_t undo_steps() { return editor_->document.undo_steps().size(); }

    // A drag of `payload` over row `target` at `fraction` of its height, then (when `release`) its drop,
    // sent through the window to the list.
    void drag_to(const layers::DraggedLayer& payload, NodeId target, double fraction, bool release = true) {
        // The fraction runs from the top of the row: in a row 28 px high, 0.25 lands 7 px below
        // its top. The horizontal place is the middle of the row.
        const QRect box = panel()->list()->row_rect(index_of(target));
        const QPointF at(box.left() + box.width() / 2.0, box.top() + fraction * box.height());
        drag_at(payload, at, release);
    }
    // Sends enter, move and, on request, drop, in the order Qt delivers them in a real drag.
    // Without a release no leave event follows, so the indicator stays for the test to read. The
    // drop is sent even if the move was refused, so a refusal has to hold in the drop handling
    // too. The mime data lives only until this function returns.
    void drag_at(const layers::DraggedLayer& payload, QPointF at, bool release) {
        std::unique_ptr<QMimeData> data(payload.to_mime());
        QDragEnterEvent enter(at.toPoint(), Qt::MoveAction, data.get(), Qt::LeftButton, {});
        QApplication::sendEvent(view(), &enter);
        QDragMoveEvent move(at.toPoint(), Qt::MoveAction, data.get(), Qt::LeftButton, {});
        QApplication::sendEvent(view(), &move);
        if (release) {
            QDropEvent dropped(at, Qt::MoveAction, data.get(), Qt::LeftButton, {});
            QApplication::sendEvent(view(), &dropped);
        }
        settle();
    }

    // The same clock object that is installed for the application, kept here so that a test can
    // move the time by hand.
    std::shared_ptr<async::FakeClock> clock_;
    // A member of the fixture, so it is released only after TearDown has deleted the window and
    // workspace that use it.
    EditorHandle editor_;
    // Null until open() runs. TearDown then deletes a null pointer, which does nothing, so tests
    // that never open a window need no special case.
    kit::WindowRoot* window_ = nullptr;
    workspace::Workspace* workspace_ = nullptr;
};

// ---- Rows ----

TEST_F(LayersPanelTest, RowsListTheTopmostFirstAndChildrenLastFirst) {
    // The document holds A, B, C in that order and the rows run the other way at each level: C
    // before B before A, and a2 before a1. The paragraph inside the section has no row yet, as it
    // lies two levels down.
    insert(
        "<div data-name=A><p>a1</p><p>a2</p></div><div data-name=B><span>b1</span></div>"
        "<div data-name=C><section><p>deep</p></section></div>");
    open();
    // Top-level frames start expanded one level; the nested section stays collapsed.
    EXPECT_EQ(names(), (std::vector<std::string>{"C", "  Section", "B", "A", "  a2", "  a1"}));
    // The section's chevron opens it; again, closes it.
    const NodeId c = editor_->document.roots()[2];
    const NodeId section = children(c)[0];
    // The flag is set although the section is collapsed and none of its children has a row. It has
    // to come from the document and not from the visible rows, or a closed row could show no
    // chevron to open it.
    EXPECT_TRUE(panel()->rows()[1].has_children);
    click_row(section, {}, RowPart::Chevron);
    // The six rows from before plus the section's one paragraph, which takes index 2, directly
    // under the section, at depth 2.
    EXPECT_EQ(panel()->rows().size(), 7u);
    EXPECT_EQ(panel()->rows()[2].depth, 2u);
    EXPECT_TRUE(editor_->selection.empty()) << "the chevron's click does not reach the row";
    click_row(section, {}, RowPart::Chevron);
    EXPECT_EQ(panel()->rows().size(), 6u);
}

TEST_F(LayersPanelTest, RowsInViewAreAccessibleChildrenNamedAsShownAndDescribedById) {
    // Sixty frames are more than the view can show at once, so the count of accessible children
    // can tell rows in view from all the rows.
    std::string frames;
    for (int i = 0; i < 60; ++i) frames += "<div data-name=\"Frame " + std::to_string(i) + "\"></div>";
    insert(frames);
    open();
    // The interface is asked of the viewport, as that is the widget whose children are the rows.
    // Qt keeps ownership of it, so the test does not delete it.
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(view());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->role(), QAccessible::List);
    const int shown = list->childCount();
    EXPECT_GT(shown, 10);
    EXPECT_LT(shown, 60) << "only the rows in view";
    QAccessibleInterface* first = list->child(0);
    ASSERT_NE(first, nullptr);
    // Child 0 is the topmost row, which is the last root: of frames 0 to 59 it is Frame 59.
    EXPECT_EQ(first->text(QAccessible::Name), "Frame 59");
    EXPECT_EQ(first->text(QAccessible::Description).toStdString(),
              "layer-" + editor_->document.roots().back().to_string());
    EXPECT_EQ(first->role(), QAccessible::ListItem);
    EXPECT_EQ(list->child(0), first) << "the same interface each time";
    EXPECT_EQ(list->indexOfChild(list->child(3)), 3);
    click_row(editor_->document.roots().back());
    EXPECT_TRUE(first->state().selected);
    // Accessibility rectangles are in screen coordinates while row_rect() is in the viewport's, so
    // the expected corner goes through mapToGlobal().
    EXPECT_EQ(first->rect().topLeft(), view()->mapToGlobal(panel()->list()->row_rect(0).topLeft()));
}

TEST_F(LayersPanelTest, KindIconsFollowTheTableInOrder) {
    // The children of Top are in the same order as the expected icons. They also show which trait
    // wins: the component has a child and still gets the component icon, and the empty grid and
    // flex boxes get their layout icons, so only the last, plain and empty box falls through to
    // the square.
    const std::vector<NodeId> made = insert(
        "<div data-name=Top><div data-component=Card><p>in</p></div><div data-instance=Card></div>"
        "<p>words</p><img src=\"a.png\">"
        "<div style=\"display:grid\"></div><div style=\"display:flex\"></div>"
        "<div style=\"display:flex;flex-direction:column-reverse\"></div><div></div></div><div "
        "data-name=Lone></div>");
    // No window is opened in this test, so the layout is brought up to date by hand before the
    // icons are asked for.
    editor_->ensure_layout();
    const std::vector<NodeId> inside = children(made[0]);
    const char* expected[] = {"icons/component.svg", "icons/diamond.svg",     "icons/type.svg",
                              "icons/image.svg",     "icons/layout-grid.svg", "icons/columns-3.svg",
                              "icons/rows-3.svg",    "icons/square.svg"};
    std::string kinds;
    for (NodeId id : inside) kinds += editor_->document.get(id)->tag + " ";
    // Checked fatally before the loop, which indexes the expected array by the child's position.
    // The tags in the message show which child is missing or extra.
    ASSERT_EQ(inside.size(), std::size(expected)) << kinds;
    for (std::size_t i = 0; i < inside.size(); ++i) {
        const design_core::Node& node = *editor_->document.get(inside[i]);
        const auto* list = node.content.child_ids();
        EXPECT_STREQ(layers::kind_icon(*editor_, node, list && !list->empty()), expected[i]) << i;
    }
    // Being top-level is not enough for the frame icon. Top has children and gets it; Lone, just
    // below, is top-level and empty and gets the square.
    EXPECT_STREQ(layers::kind_icon(*editor_, *editor_->document.get(made[0]), true), "icons/frame.svg");
    EXPECT_STREQ(layers::kind_icon(*editor_, *editor_->document.get(made[1]), false), "icons/square.svg")
        << "a top-level frame without children";
}

// The darkest ink of a row's name (where its text is drawn), from the list's own picture.
QColor name_ink(layers::LayerList& list, std::size_t index) {
    // The picture is in device pixels and the row's rectangle in logical ones, so each coordinate
    // is multiplied by the ratio before a pixel is read: with a ratio of 2, logical x 44 is column
    // 88.
    const QImage picture = list.viewport()->grab().toImage();
    const qreal dpr = picture.devicePixelRatio();
    const QRect box = list.row_rect(index);
    // The name starts after the indent, the chevron and the icon, and runs well past 40 px.
    const QRect name(box.left() + 8 + 14 + 4 + 14 + 4, box.top() + 6, 40, box.height() - 12);
    QColor ink;
    // Below any possible distance, so the first pixel is taken even if it equals the background,
    // and the function gives a real colour when nothing is drawn there.
    int most = -1;
    // Sampled 2 px below the top of the row, above the text, which starts at 6 px. This gives the
    // fill of this very row, so a selected row is compared with its own highlight.
    const QColor back = picture.pixelColor(int(name.left() * dpr), int((box.top() + 2) * dpr));
    for (int y = int(name.top() * dpr); y < int(name.bottom() * dpr); ++y)
        for (int x = int(name.left() * dpr); x < int(name.right() * dpr); ++x) {
            const QColor c = picture.pixelColor(x, y);
            // The distance adds up the differences of the three channels. Smoothed glyph edges are
            // mixtures with the background and so lie nearer to it; the farthest pixel is closest
            // to the true text colour. Measuring from the background instead of looking for low
            // values makes it work in dark mode too, where the text is the lighter one.
            const int distance = std::abs(c.red() - back.red()) + std::abs(c.green() - back.green()) +
                                 std::abs(c.blue() - back.blue());
            if (distance > most) {
                most = distance;
                ink = c;
            }
        }
    return ink;
}

TEST_F(LayersPanelTest, NamesTakeTheComponentColourUnlessSelectedAndHiddenOnesAreMuted) {
    const std::vector<NodeId> made = insert(
        "<div data-component=Card data-name=Card></div><div data-name=Plain></div>"
        "<div data-name=Gone></div>");
    {
        // The flag is written straight into the node, which tells nobody, so the write stands
        // inside an Update and is followed by changed().
        Editor::Update update(*editor_);
        editor_->document.node_mut(made[2])->hidden = true;
        editor_->changed();
    }
    open();
    for (kit::Mode mode : {kit::Mode::Light, kit::Mode::Dark}) {
        SCOPED_TRACE(mode == kit::Mode::Light ? "light" : "dark");
        palette::apply(mode);
        // The light pass ends with the component selected. Without clearing that, the dark pass
        // would read the selected text colour where it expects violet.
        editor_->select({});
        settle();
        layers::LayerList& list = *panel()->list();
        const QColor card = name_ink(list, index_of(made[0]));
        const QColor plain = name_ink(list, index_of(made[1]));
        const QColor gone = name_ink(list, index_of(made[2]));
        // The component's name is violet: blue and red well above green.
        EXPECT_GT(card.blue(), card.green() + 40) << card.name().toStdString();
        EXPECT_GT(card.red(), card.green() + 20) << card.name().toStdString();
        // A plain name is grey; a hidden one is grey too, nearer the background.
        EXPECT_LT(std::abs(plain.red() - plain.blue()), 12) << plain.name().toStdString();
        // White or black stands in for the real background, which is near enough for a margin of
        // 30. The names are grey, so red alone serves as brightness. In light mode a plain name
        // with red 60 is 195 away and a hidden one with red 160 is 95 away; 195 is more than 95 +
        // 30, so the check passes.
        const int background = mode == kit::Mode::Light ? 255 : 0;
        EXPECT_GT(std::abs(plain.red() - background), std::abs(gone.red() - background) + 30)
            << plain.name().toStdString() << " vs " << gone.name().toStdString();
        // Selected, the component's name takes the text colour.
        editor_->select({made[0]});
        settle();
        const QColor chosen = name_ink(list, index_of(made[0]));
        EXPECT_LT(std::abs(chosen.red() - chosen.blue()), 12) << chosen.name().toStdString();
    }
}

TEST_F(LayersPanelTest, ANodeOfAnotherPageScrollsNothing) {
    std::string frames;
    // Enough rows for the scroll bar to accept 200. With a shorter list the value would be clamped
    // and the later comparison would say nothing about the reveal.
    for (int i = 0; i < 60; ++i) frames += "<div></div>";
    insert(frames);
    open();
    QScrollBar* bar = panel()->list()->verticalScrollBar();
    bar->setValue(200);
    settle();
    // Another page's node is not in the rows: the reveal finds no row and scrolls nowhere.
    editor_->selection = {NodeId{999999}};
    // The selection was assigned to the field directly and not through select(), so the reveal is
    // called by hand and its effect can be read at once.
    panel()->reveal_selection();
    EXPECT_EQ(bar->value(), 200);
}

TEST_F(LayersPanelTest, AnEmptyPageSaysHowToBegin) {
    open();
    QWidget* empty = panel()->findChild<QWidget*>("layers-empty");
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->isVisible());
    EXPECT_EQ(empty->property("text").toString().toStdString(), layers::empty_text);
    EXPECT_FALSE(panel()->list()->isVisible());
    // Inserted while the panel is open, so the change from the message to the list has to happen
    // in the living panel and not only when it is made.
    insert("<div></div>");
    settle();
    EXPECT_FALSE(empty->isVisible());
    EXPECT_TRUE(panel()->list()->isVisible());
}

TEST_F(LayersPanelTest, OnlyStructureAndAnotherDocumentRebuild) {
    const std::vector<NodeId> made = insert("<div><p>one</p></div>");
    open();
    // The baseline for the whole test. The later expectations are cumulative: one more after the
    // insertion, two more after the caches are reset.
    const std::uint64_t builds = panel()->builds();
    for (int i = 0; i < 100; ++i) editor_->set_styles({made[0]}, {{"width", std::to_string(100 + i) + "px"}});
    settle();
    EXPECT_EQ(panel()->builds(), builds) << "100 style edits";
    insert("<div></div>");
    settle();
    EXPECT_EQ(panel()->builds(), builds + 1) << "a structure edit";
    {
        Editor::Update update(*editor_);
        // The nodes are the same before and after this edit, so the extra build can come only from
        // the reset and not from a change of structure.
        editor_->reset_caches();
        editor_->changed();
    }
    settle();
    EXPECT_EQ(panel()->builds(), builds + 2) << "another document";
}

// ---- Revealing the selection ----

TEST_F(LayersPanelTest, ANode30DeepIsRevealedJustInsideTheViewFromBelowAndAbove) {
    // Wraps the paragraph thirty times from the inside out, so the walk through first children
    // further down ends at a node with thirty ancestors.
    std::string deep = "<p>bottom</p>";
    for (int i = 0; i < 30; ++i) deep = "<div>" + deep + "</div>";
    // The deep chain in the first root, listed last, under fifty other frames.
    insert(deep);
    std::string others;
    for (int i = 0; i < 50; ++i) others += "<div data-name=\"Frame " + std::to_string(i) + "\"></div>";
    insert(others);
    open();
    NodeId node = editor_->document.roots()[0];
    while (!children(node).empty()) node = children(node)[0];
    const QScrollBar* bar = panel()->list()->verticalScrollBar();
    // The list has to start at the very top, or the next check would not prove that the row came
    // into view from below the visible part.
    ASSERT_EQ(bar->value(), 0);
    editor_->select({node});
    settle();
    for (NodeId ancestor : editor_->document.ancestors(node))
        EXPECT_TRUE(panel()->expanded().contains(ancestor));
    QRect box = panel()->list()->row_rect(index_of(node));
    // QRect::bottom() is the last row of pixels inside the rectangle, top + height - 1, so one is
    // added to compare it with a height. A row from 672 with a height of 28 has its bottom at 699
    // and ends exactly at a view 700 px high.
    EXPECT_EQ(box.bottom() + 1, view()->height()) << "from above: its bottom at the view's bottom";
    // From below: a top-level frame at the top of the list comes in at the view's top.
    const NodeId top = editor_->document.roots().back();
    editor_->select({top});
    settle();
    box = panel()->list()->row_rect(index_of(top));
    EXPECT_EQ(box.top(), 0) << "from below: its top at the view's top";
    // A row already in view scrolls nothing.
    const int value = bar->value();
    // The list stands at its top after the previous reveal. With 51 roots this is index 48, the
    // third row from the top, and so already in view.
    editor_->select({editor_->document.roots()[editor_->document.roots().size() - 3]});
    settle();
    EXPECT_EQ(bar->value(), value);
}

TEST_F(LayersPanelTest, Rows30DeepKeepEightCharactersOfTheirNamesClearOfTheButtonsAtEveryPanelWidth) {
    std::string deep = "<p data-name=\"Level 31\">bottom</p>";
    // Counts down while wrapping, so the last div added, the outermost, is Level 1 and the names
    // grow with the depth.
    for (int i = 30; i >= 1; --i)
        deep = "<div data-name=\"Level " + std::to_string(i) + "\">" + deep + "</div>";
    insert(deep);
    open();
    // From the root down to the paragraph: thirty divs and one paragraph make the 31 nodes
    // asserted below.
    std::vector<NodeId> chain{editor_->document.roots()[0]};
    while (!children(chain.back()).empty()) chain.push_back(children(chain.back())[0]);
    ASSERT_EQ(chain.size(), 31u);
    // Every row selected, so each shows its lock and eye; the deepest revealed.
    editor_->select(chain);
    settle();
    QWidget* left = window_->findChild<QWidget*>("left-panel");
    ASSERT_NE(left, nullptr);
    const layers::LayerList* list = panel()->list();
    // Measured with the font the list derives for its names from its own font, so the widths match
    // what it draws.
    const QFontMetrics metrics(layers::LayerList::name_font(list->font()));
    for (const int width : {200, 248, 420}) {
        SCOPED_TRACE(::testing::Message() << "panel " << width << " px");
        // The panel is forced to each width in the open window, so the rows have to adapt without
        // being made anew. The viewport's width is checked next, to be sure the change reached the
        // list.
        left->setFixedWidth(width);
        settle();
        ASSERT_LE(view()->width(), width);
        ASSERT_EQ(panel()->rows().size(), 31u);
        std::size_t capped = 0;
        for (std::size_t i = 0; i < panel()->rows().size(); ++i) {
            SCOPED_TRACE(::testing::Message() << "row " << i);
            const QString name =
                QString::fromStdString(editor_->document.get(panel()->rows()[i].id)->display_name());
            const QRect shown = list->name_rect(i);
            const QRect lock = list->part_rect(i, RowPart::Lock);
            ASSERT_FALSE(lock.isNull());
            EXPECT_LT(shown.right(), lock.left()) << "the name stops before the lock";
            EXPECT_LT(list->part_rect(i, RowPart::Lock).right(), list->part_rect(i, RowPart::Eye).left());
            // left(8) gives the whole name when it is shorter, so "Level 1" must fit completely,
            // while "Level 31" is exactly eight characters long.
            EXPECT_GE(shown.width(), metrics.horizontalAdvance(name.left(8))) << name.toStdString();
            EXPECT_GT(shown.left(), list->part_rect(i, RowPart::Chevron).right());
            if (list->indent_capped(panel()->rows()[i].depth)) ++capped;
        }
        // The narrow panels cap the indent; the deepest row shows its level before its chevron and its
        // path in its tooltip.
        if (width < 420) {
            EXPECT_GT(capped, 0u);
        }
        const std::size_t last = panel()->rows().size() - 1;
        // Whether the indent is capped at the widest setting is left open, so the path and the
        // drawn level are checked only where the deepest row really is capped.
        if (list->indent_capped(panel()->rows()[last].depth)) {
            EXPECT_TRUE(list->path_of(last).startsWith("Level 1 › Level 2 › Level 3 › "));
            EXPECT_TRUE(list->path_of(last).endsWith(" › Level 30 › Level 31"));
            // The picture holds only what the viewport shows, so the deepest row has to be
            // scrolled into view before the grab.
            panel()->list()->scroll_to(last);
            settle();
            const QImage picture = view()->grab().toImage();
            const QRect box = list->row_rect(last);
            ASSERT_TRUE(view()->rect().contains(box)) << "the deepest row is in view";
            const double ratio = picture.devicePixelRatio();
            // Against the row's fill at its left edge, clear of its rounded corners.
            const QColor ground =
                picture.pixelColor(int((box.left() + 1) * ratio), int(box.center().y() * ratio));
            // Counts the sampled points left of the chevron that differ from the row's fill. The
            // top and bottom 6 px are left out so that the edges of the row do not count as ink.
            // One point is read for each logical pixel, whatever the device ratio.
            int ink = 0;
            for (int x = box.left() + 1; x < list->part_rect(last, RowPart::Chevron).left(); ++x)
                for (int y = box.top() + 6; y <= box.bottom() - 6; ++y)
                    if (picture.pixelColor(int(x * ratio), int(y * ratio)) != ground) ++ink;
            EXPECT_GT(ink, 4) << "the level is drawn before the chevron";
        }
    }
}

TEST_F(LayersPanelTest, AHiddenPanelRevealsOnShow) {
    const std::vector<NodeId> made = insert("<div><section><p>inner</p></section></div>");
    open();
    // Another tab takes the panel out of sight, so the selection that follows cannot be scrolled
    // to yet and has to be remembered in reveal_pending.
    click(find("left-tab-Theme"));
    const NodeId inner = children(children(made[0])[0])[0];
    editor_->select({inner});
    settle();
    EXPECT_TRUE(panel()->reveal_pending);
    click(find("left-tab-Layers"));
    EXPECT_FALSE(panel()->reveal_pending);
    // index_of() gives rows().size() for a missing row, so a smaller value means the ancestors
    // were opened and the paragraph got its row.
    EXPECT_LT(index_of(inner), panel()->rows().size());
}

// ---- Clicks and buttons ----

TEST_F(LayersPanelTest, ClicksPlainShiftAndControl) {
    insert("<div data-name=A></div><div data-name=B></div><div data-name=C></div>");
    open();
    const std::vector<NodeId> roots = editor_->document.roots();
    struct Case {
        NodeId row;
        Qt::KeyboardModifiers modifiers;
        std::vector<NodeId> after;
    };
    // The cases are one sequence, each starting from the selection the last one left. A plain
    // click replaces it. Shift and Control both toggle: the fourth click takes roots[0] out of the
    // three, the fifth takes roots[1] out of the remaining two. The comparison includes the order
    // of the selection.
    const Case cases[] = {
        {roots[0], {}, {roots[0]}},
        {roots[1], Qt::ShiftModifier, {roots[0], roots[1]}},
        {roots[2], Qt::ControlModifier, {roots[0], roots[1], roots[2]}},
        {roots[0], Qt::ShiftModifier, {roots[1], roots[2]}},
        {roots[1], Qt::ControlModifier, {roots[2]}},
        {roots[0], {}, {roots[0]}},
    };
    for (const Case& c : cases) {
        click_row(c.row, c.modifiers);
        EXPECT_EQ(editor_->selection, c.after) << "clicked " << c.row.to_string();
    }
    EXPECT_EQ(QApplication::focusWidget(), workspace_->canvas()) << "the focus goes back to the canvas";
}

TEST_F(LayersPanelTest, TheEyeOfAnUnselectedRowHidesThatNodeAloneAndButtonsShowWhenTheyShould) {
    insert("<div data-name=A></div><div data-name=B></div>");
    open();
    const NodeId a = editor_->document.roots()[0];
    const NodeId b = editor_->document.roots()[1];
    // Selecting B gives the eye click a wrong target to hit: if the button acted on the selection
    // instead of its own row, B would be hidden and the checks below would fail.
    editor_->select({b});
    settle();
    layers::LayerList* list = panel()->list();
    // A plain row shows neither button until the pointer is over it.
    hover(view(), QPoint(2, view()->height() - 2));
    EXPECT_TRUE(list->part_rect(index_of(a), RowPart::Eye).isNull());
    EXPECT_TRUE(list->part_rect(index_of(a), RowPart::Lock).isNull());
    EXPECT_FALSE(list->part_rect(index_of(b), RowPart::Eye).isNull()) << "selected";
    hover(view(), centre(a));
    EXPECT_EQ(editor_->hovered, a);
    // Fatal, because the click that follows needs a visible button to aim at.
    ASSERT_FALSE(list->part_rect(index_of(a), RowPart::Eye).isNull());
    click_row(a, {}, RowPart::Eye);
    EXPECT_TRUE(editor_->document.get(a)->hidden);
    EXPECT_FALSE(editor_->document.get(b)->hidden);
    EXPECT_EQ(editor_->selection, std::vector<NodeId>{b});
    click_row(a, {}, RowPart::Lock);
    EXPECT_TRUE(editor_->document.get(a)->locked);
    EXPECT_FALSE(editor_->document.get(b)->locked);
    // Hidden and locked rows keep both buttons once the pointer leaves.
    hover(view(), QPoint(2, view()->height() - 2));
    EXPECT_EQ(editor_->hovered, std::nullopt);
    EXPECT_FALSE(list->part_rect(index_of(a), RowPart::Eye).isNull());
    EXPECT_FALSE(list->part_rect(index_of(a), RowPart::Lock).isNull());
}

TEST_F(LayersPanelTest, TheAgentsMarkGoesAfter1point6Seconds) {
    const std::vector<NodeId> made = insert("<div data-name=A></div><div data-name=B></div>");
    open();
    clock_->set(Instant{} + std::chrono::hours(1));
    {
        // As an agent's tool marks what it wrote, within the edit that notifies.
        Editor::Update update(*editor_);
        // Marking alters no node, so this edit ends with notify() where the edits to the document
        // in the other tests call changed().
        editor_->mark_agent_touched({made[0]});
        editor_->notify();
    }
    settle();
    layers::LayerList* list = panel()->list();
    EXPECT_TRUE(list->shows_agent_mark(index_of(made[0])));
    EXPECT_FALSE(list->shows_agent_mark(index_of(made[1])));
    // The mark is tested on both sides of its limit: it still shows at 1599 ms, and one more
    // millisecond makes exactly 1600, where it is already gone.
    clock_->set(clock_->now() + 1599ms);
    EXPECT_TRUE(list->shows_agent_mark(index_of(made[0])));
    clock_->set(clock_->now() + 1ms);
    EXPECT_FALSE(list->shows_agent_mark(index_of(made[0])));
    // The list paints again once the mark has lapsed.
    int paints = 0;
    // An event filter that counts the paint events of the widget it is installed on. As a local
    // object it is destroyed before TearDown deletes the window, and Qt drops a filter when its
    // object goes.
    struct Counter : QObject {
        int* paints;
        explicit Counter(int* p) : paints(p) {}
        bool eventFilter(QObject*, QEvent* event) override {
            *paints += event->type() == QEvent::Paint;
            // False lets the event go on to the viewport, so counting does not stop the painting.
            return false;
        }
    } counter(&paints);
    // Installed only now, so the paints caused by the marking itself are not counted and the one
    // expected below belongs to the time after the mark.
    list->viewport()->installEventFilter(&counter);
    clock_->advance(1700ms);
    settle();
    EXPECT_GE(paints, 1);
}

TEST_F(LayersPanelTest, TheRowMenuActsOnTheSelectionAndOffersRenameFirst) {
    const std::vector<NodeId> made =
        insert("<div data-name=A></div><div data-name=B></div><div data-name=C></div>");
    // Adds a second page, so that there is somewhere for Move to Page to go, then shows page 0,
    // where the three frames are, before the panel is made.
    editor_->add_page();
    editor_->show_page(0);
    open();
    editor_->select({made[0], made[1]});
    settle();
    // A row outside the selection becomes the selection.
    click(view(), 1, Qt::RightButton, {}, centre(made[2]));
    EXPECT_EQ(editor_->selection, std::vector<NodeId>{made[2]});
    auto* menu = panel()->list()->findChild<QMenu*>("layer-row-menu");
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(menu->isVisible());
    const QList<QAction*> entries = menu->actions();
    // Fatal, since the entries are indexed right after. Three is the least that holds Rename, the
    // separator and one action.
    ASSERT_GE(entries.size(), 3);
    EXPECT_EQ(entries[0]->text(), "Rename");
    EXPECT_TRUE(entries[1]->isSeparator());
    EXPECT_TRUE(std::any_of(entries.begin(), entries.end(),
                            [](QAction* a) { return plain_label(a->text()) == "Move to Page"; }));
    // Closes the first menu, so that the right click further down reaches the rows and opens a
    // menu of its own.
    ASSERT_TRUE(key("escape").ok());
    settle();
    // A row inside it keeps the whole selection.
    editor_->select({made[0], made[1]});
    settle();
    click(view(), 1, Qt::RightButton, {}, centre(made[1]));
    EXPECT_EQ(editor_->selection, (std::vector<NodeId>{made[0], made[1]}));
    // With A and B both selected, Rename has to go to the row that was clicked, B, and not to the
    // first of the selection.
    ASSERT_TRUE(choose_menu("Rename").ok());
    settle();
    EXPECT_EQ(panel()->renaming(), std::optional<NodeId>(made[1]));
    ASSERT_TRUE(key("enter").ok());
}

// ---- Renaming ----

TEST_F(LayersPanelTest, RenameSelectsTheWholeNameAndCommitsOnce) {
    const std::vector<NodeId> made = insert("<div data-name=\"Hero card\"></div><p>First line\nsecond</p>");
    open();
    const NodeId card = made[0];
    click_row(card, {}, RowPart::Row, 2);
    QLineEdit* field = panel()->rename_field();
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(field->isVisible());
    // The whole name is selected when the field opens. The rest of the test relies on it: one
    // backspace empties the field, and typed text replaces the old name without clearing it first.
    EXPECT_EQ(field->selectedText(), "Hero card");
    EXPECT_EQ(QApplication::focusWidget(), field);
    // Enter with the name unchanged: no undo step.
    std::size_t steps = undo_steps();
    ASSERT_TRUE(key("enter").ok());
    EXPECT_EQ(panel()->renaming(), std::nullopt);
    EXPECT_EQ(undo_steps(), steps);
    // Erased: the default name comes back.
    panel()->start_rename(card);
    settle();
    ASSERT_TRUE(key("backspace").ok());
    ASSERT_TRUE(key("enter").ok());
    EXPECT_EQ(editor_->document.get(card)->display_name(), "Frame");
    // The count was taken before the rename that changed nothing, so one step more covers both:
    // none for the unchanged name and one for the erased one.
    EXPECT_EQ(undo_steps(), steps + 1);
    // A new name with Return, then the loss of focus: one step.
    steps = undo_steps();
    panel()->start_rename(card);
    settle();
    type("Banner");
    ASSERT_TRUE(key("secondary-enter").ok());
    // The field is gone with the Return: the loss of focus that follows commits nothing more.
    settle();
    EXPECT_EQ(editor_->document.get(card)->display_name(), "Banner");
    // Both the key and the loss of focus could commit. Exactly one new step shows that the second
    // finds nothing left to do.
    EXPECT_EQ(undo_steps(), steps + 1);
    EXPECT_EQ(QApplication::focusWidget(), workspace_->canvas());
    // A text node erased shows its first line again.
    const NodeId text = made[1];
    panel()->start_rename(text);
    settle();
    type("Note");
    ASSERT_TRUE(key("enter").ok());
    EXPECT_EQ(editor_->document.get(text)->display_name(), "Note");
    panel()->start_rename(text);
    settle();
    ASSERT_TRUE(key("backspace").ok());
    // Focus leaving ends it as Enter does.
    workspace_->canvas()->setFocus();
    settle();
    // rfind with position 0 can match only at the start, so this asks whether the name begins with
    // the first line, whatever may follow it.
    EXPECT_EQ(editor_->document.get(text)->display_name().rfind("First line", 0), 0u);
}

// ---- Drag and drop ----

class LayersDropTest : public LayersPanelTest {
  protected:
    // The content goes in before open(), so A is found and expanded and a1 has a row that can be
    // dropped on. The rows then read C, B, T, A, a1 from the top.
    void SetUp() override {
        LayersPanelTest::SetUp();
        // Roots in document order: A (a container with a1), T (a text), B, C.
        made_ = insert(
            "<div data-name=A><div data-name=a1></div></div><p data-name=T>text</p>"
            "<div data-name=B></div><div data-name=C></div>");
        open();
    }
    // Looks the name up among the roots on each call, as drops change their order. A node moved
    // into a container is no longer found here, so tests that drop into one take its id
    // beforehand.
    NodeId root(const char* name) {
        for (NodeId id : editor_->document.roots())
            if (editor_->document.get(id)->display_name() == name) return id;
        ADD_FAILURE() << "no root " << name;
        return {};
    }
    // Names in document order, which is the reverse of the rows: the last one here is the topmost
    // row.
    std::vector<std::string> top_level() {
        std::vector<std::string> all;
        for (NodeId id : editor_->document.roots()) all.push_back(editor_->document.get(id)->display_name());
        return all;
    }
    std::vector<NodeId> made_;
};

TEST_F(LayersDropTest, QuartersOfAContainerAndHalvesOfText) {
    struct Case {
        const char* row;
        double fraction;
        std::optional<DropPosition> shown;
    };
    const Case cases[] = {
        {"A", 0.1, DropPosition::Above}, {"A", 0.25, DropPosition::Into}, {"A", 0.75, DropPosition::Into},
        {"A", 0.9, DropPosition::Below}, {"T", 0.4, DropPosition::Above}, {"T", 0.6, DropPosition::Below},
    };
    // Dragging C, which is none of the target rows, keeps the rule against dropping a layer on
    // itself out of this test.
    const layers::DraggedLayer payload = panel()->payload_of(root("C"));
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.row << " at " << c.fraction);
        drag_to(payload, root(c.row), c.fraction, false);
        // Fatal, because the optional is dereferenced on the next lines. The drag was not
        // released, so the target is still set.
        ASSERT_TRUE(panel()->drop_target());
        EXPECT_EQ(panel()->drop_target()->id, root(c.row));
        EXPECT_EQ(panel()->drop_target()->position, c.shown);
    }
    // Called with a container, an offset and a row height. 7 of 28 is exactly 0.25 and 21 of 28
    // exactly 0.75, and both still count as Into, so Above and Below begin strictly outside the
    // middle half.
    EXPECT_EQ(layers::drop_position(true, 7, 28), DropPosition::Into) << "exactly a quarter";
    EXPECT_EQ(layers::drop_position(true, 21, 28), DropPosition::Into) << "exactly three quarters";
}

TEST_F(LayersDropTest, DropsMoveWhereTheIndicatorSaid) {
    // Above A: after A among the roots; below A: before it; into A: its last child.
    drag_to(panel()->payload_of(root("C")), root("A"), 0.1);
    // The rows run against the document order, so above A in the list means after A in the
    // document: from A, T, B, C the frame C moves to the place right behind A.
    EXPECT_EQ(top_level(), (std::vector<std::string>{"A", "C", "T", "B"}));
    EXPECT_EQ(editor_->selection, std::vector<NodeId>{root("C")});
    EXPECT_FALSE(panel()->drop_target()) << "no indicator after a drop";
    drag_to(panel()->payload_of(root("B")), root("A"), 0.9);
    EXPECT_EQ(top_level(), (std::vector<std::string>{"B", "A", "C", "T"}));
    const NodeId t = root("T");
    drag_to(panel()->payload_of(t), root("A"), 0.5);
    // The id was taken before the drop, since T is no longer a root now and the lookup by name
    // among the roots would fail.
    EXPECT_EQ(editor_->document.get(t)->parent, std::optional<NodeId>(root("A")));
    EXPECT_EQ(children(root("A")).back(), t);
    // Listed first under A.
    EXPECT_EQ(panel()->rows()[index_of(root("A")) + 1].id, t);
    // Into a container that was never opened (a1, inside A), the layer pressed (so selected) first: it
    // opens to show it.
    const NodeId c = root("C");
    click_row(c);
    const NodeId a1 = children(root("A"))[0];
    // Makes sure that a1 is really closed beforehand; otherwise finding it expanded after the drop
    // would prove nothing.
    ASSERT_FALSE(panel()->expanded().contains(a1));
    drag_to(panel()->payload_of(c), a1, 0.5);
    EXPECT_EQ(editor_->document.get(c)->parent, std::optional<NodeId>(a1));
    EXPECT_TRUE(panel()->expanded().contains(a1));
    EXPECT_EQ(panel()->rows()[index_of(a1) + 1].id, c);
}

TEST_F(LayersDropTest, OwnRowOwnDescendantAndUnchangedLeaveNoStep) {
    const std::size_t steps = undo_steps();
    const NodeId a = root("A");
    drag_to(panel()->payload_of(a), a, 0.5);
    EXPECT_EQ(undo_steps(), steps) << "its own row";
    const NodeId a1 = children(a)[0];
    // Moving A into its own child would make a cycle in the tree, so the drop must leave both the
    // parent and the undo steps as they were.
    drag_to(panel()->payload_of(a), a1, 0.5);
    EXPECT_EQ(undo_steps(), steps) << "its own descendant";
    EXPECT_EQ(editor_->document.get(a)->parent, std::nullopt);
    EXPECT_FALSE(panel()->drop_target());
}

TEST_F(LayersDropTest, ThreeSelectedMoveInSelectionOrderAndStaySelected) {
    const NodeId a = root("A"), t = root("T"), b = root("B"), c = root("C");
    editor_->select({t, b, c});
    settle();
    // The payload names B alone, but B is part of the selection, so T, B and C all move, in the
    // order in which they were selected.
    drag_to(panel()->payload_of(b), a, 0.5);
    EXPECT_EQ(children(a), (std::vector<NodeId>{children(a)[0], t, b, c}));
    EXPECT_EQ(editor_->selection, (std::vector<NodeId>{t, b, c}));
    EXPECT_EQ(top_level(), std::vector<std::string>{"A"});
}

TEST_F(LayersDropTest, AboveTheTopmostBecomesTheLastRootAndBelowTheRowsNothing) {
    const NodeId a = root("A");
    const NodeId topmost = panel()->rows().front().id;
    // Just below the top edge of the first row, which means above it. No row lies higher, so the
    // place after it in the document is the very end of the roots.
    drag_to(panel()->payload_of(a), topmost, 0.05);
    EXPECT_EQ(top_level().back(), "A");
    // Released over the empty space below the rows: no indicator anywhere.
    drag_to(panel()->payload_of(root("B")), root("T"), 0.3, false);
    // An indicator has to be showing first, or its absence after the release over empty space
    // would say nothing.
    ASSERT_TRUE(panel()->drop_target());
    drag_at(panel()->payload_of(root("B")), QPointF(40, view()->height() - 4), true);
    EXPECT_FALSE(panel()->drop_target());
    // Paints at once, without waiting for the event loop, to check that drawing the list does not
    // bring the indicator back.
    view()->repaint();
    EXPECT_FALSE(panel()->drop_target());
}

TEST_F(LayersDropTest, ASecondEditorsDragChangesNothing) {
    EditorHandle other = Editor::create(EditorSetup{std::vector<std::string>{}});
    layers::DraggedLayer foreign = panel()->payload_of(root("C"));
    // A payload names its editor by address, as a plain number. The second editor is kept alive
    // through the test, so its address is sure to differ from this one's.
    foreign.editor = reinterpret_cast<std::uintptr_t>(other.get());
    const std::size_t steps = undo_steps();
    drag_to(foreign, root("A"), 0.5, false);
    EXPECT_FALSE(panel()->drop_target()) << "no indicator";
    drag_to(foreign, root("A"), 0.5);
    EXPECT_EQ(undo_steps(), steps);
    EXPECT_EQ(top_level(), (std::vector<std::string>{"A", "T", "B", "C"}));
    // Nor one from another process with this editor's address.
    layers::DraggedLayer elsewhere = panel()->payload_of(root("C"));
    // An address says nothing outside its own process, where the same number may belong to another
    // editor. Changing only the process while the editor still matches shows that both are
    // compared.
    elsewhere.process += 1;
    drag_to(elsewhere, root("A"), 0.5);
    EXPECT_EQ(top_level(), (std::vector<std::string>{"A", "T", "B", "C"}));
    // A payload that does not read as one is refused.
    EXPECT_FALSE(layers::DraggedLayer::from_mime(nullptr));
    QMimeData junk;
    junk.setData(layers::layer_mime, "1 2");
    EXPECT_FALSE(layers::DraggedLayer::from_mime(&junk));
    junk.setData(layers::layer_mime, "1 2 x");
    EXPECT_FALSE(layers::DraggedLayer::from_mime(&junk));
    // The round trip of a good payload. The temporary pointer lives until the end of the full
    // expression, so the mime data is still there while it is read.
    const auto back = layers::DraggedLayer::from_mime(
        std::unique_ptr<QMimeData>(panel()->payload_of(root("C")).to_mime()).get());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->id, root("C"));
    EXPECT_EQ(back->label, "C");
}

// ---- Agents' edits ----

// An agent's move_nodes and rename_node, through the road every tool call takes, show in the rows once
// the event loop turns.
TEST_F(LayersDropTest, AnAgentsMoveAndRenameShowInTheRows) {
    const NodeId a = root("A"), c = root("C");
    // C is appended to A's children behind a1, so it is expected above a1 in the rows. The rename
    // after it uses the same id, which the move does not change.
    const mcp_host::ToolResult moved = mcp_host::execute_edit_with(
        *editor_, "move_nodes", {{"node_ids", {c.to_string()}}, {"parent_id", a.to_string()}}, {}, nullptr);
    EXPECT_TRUE(moved.ok()) << (moved.ok() ? "" : moved.error());
    const mcp_host::ToolResult renamed = mcp_host::execute_edit_with(
        *editor_, "rename_node", {{"node_id", c.to_string()}, {"name", "Moved by agent"}}, {}, nullptr);
    EXPECT_TRUE(renamed.ok()) << (renamed.ok() ? "" : renamed.error());
    settle();
    EXPECT_EQ(names(), (std::vector<std::string>{"B", "T", "A", "  Moved by agent", "  a1"}));
}

// ---- Oracle: the first row is what Chromium finds on top ----

class LayersOracle : public LayersPanelTest {};

TEST_F(LayersOracle, AfterDropsTheFirstRowIsWhatChromiumFindsOnTop) {
    // Runs only on request, as it needs Node and a Chromium. Skipping here, before open(), leaves
    // window_ null for TearDown.
    if (!std::getenv("OLVIK_ORACLE")) GTEST_SKIP() << "oracle test: set OLVIK_ORACLE=1";
    std::string boxes;
    // Each box is 200 px square and sits 20 px further right and down than the last: A covers 100
    // to 300 and D covers 160 to 360. The point 230, 230 asked about later lies inside all four,
    // so the answer depends on their order alone.
    for (int i = 0; i < 4; ++i) {
        const std::string name(1, char('A' + i));
        boxes += "<div data-hit=\"" + name + "\" data-name=\"" + name +
                 "\" style=\"position: absolute; left: " + std::to_string(100 + 20 * i) +
                 "px; top: " + std::to_string(100 + 20 * i) +
                 "px; width: 200px; height: 200px; background-color: #" +
                 std::string(i % 2 ? "4080f0" : "f08040") + "\"></div>";
    }
    const std::vector<NodeId> made = insert(
        "<div data-name=Board style=\"position: relative; width: 400px; height: 400px\">" + boxes + "</div>");
    open();
    const NodeId board = made[0];
    const auto by_name = [&](const char* name) {
        for (NodeId id : children(board))
            if (editor_->document.get(id)->display_name() == name) return id;
        ADD_FAILURE() << "no box " << name;
        return NodeId{};
    };
    // Each page: the board's HTML after a drop, and the first row under the board then.
    nlohmann::json input = {{"pages", nlohmann::json::array()}};
    std::vector<std::string> first_rows;
    // Takes the HTML and the first row under the board at the same moment, so entry i of both
    // lists describes the same state. It is called once before any drop, which makes five entries
    // for four drops.
    const auto record = [&] {
        input["pages"].push_back({{"html", design_core::html::document_to_html(editor_->document, {board},
                                                                               "DejaVu Sans", "t", false)},
                                  {"points", nlohmann::json::array({nlohmann::json::array({230, 230})})}});
        first_rows.push_back(editor_->document.get(panel()->rows()[index_of(board) + 1].id)->display_name());
    };
    record();
    struct Drop {
        const char* dragged;
        const char* onto;
        double fraction;
    };
    // In document order: A above D gives B, C, D, A; C above A gives B, D, A, C; C below B gives
    // C, B, D, A; and 0.3 of D is its middle, so B goes inside it and leaves C, D, A. The last
    // child each time is the first row: A, C, A, A, after D at the start.
    for (const Drop& d :
         {Drop{"A", "D", 0.1}, Drop{"C", "A", 0.2}, Drop{"C", "B", 0.9}, Drop{"B", "D", 0.3}}) {
        drag_to(panel()->payload_of(by_name(d.dragged)), by_name(d.onto), d.fraction);
        record();
    }
    EXPECT_EQ(first_rows, (std::vector<std::string>{"D", "A", "C", "A", "A"})) << "B went into D";
    QTemporaryDir folder;
    const QString path = folder.path() + "/input.json";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the other process opens it.
    std::ofstream(path.toStdString()) << input.dump();
    QProcess node;
    node.start("node", {OLVIK_UI_ORACLES "/chromium_hits.mjs", path});
    // Allows up to four minutes for the browser to start and answer for all the pages.
    ASSERT_TRUE(node.waitForFinished(240000));
    ASSERT_EQ(node.exitCode(), 0) << node.readAllStandardError().toStdString();
    const nlohmann::json theirs = nlohmann::json::parse(node.readAllStandardOutput().toStdString());
    ASSERT_EQ(theirs.size(), first_rows.size());
    for (std::size_t i = 0; i < first_rows.size(); ++i)
        EXPECT_EQ(theirs[i][0][0], first_rows[i]) << "after drop " << i;
}

// ---- The script driver's target ----

TEST(LayersScript, ARowDraggedIntoAContainerThroughTheDriver) {
    application();
    QProcess script;
    // Runs the driver as a separate program with its own document. The drag passes over the middle
    // of one row, then near the top of another, then back, with the rows dumped after each of the
    // first two moves and after the drop.
    script.start(OLVIK_UI_SCRIPT,
                 {"--target", "layers", "--run",
                  "drag-start layer-n5; drag-over layer-n1 0.5; dump rows; drag-over layer-n4 0.1; "
                  "dump rows; drag-over layer-n1 0.5; drop-row; dump rows"});
    ASSERT_TRUE(script.waitForFinished(30000));
    ASSERT_EQ(script.exitCode(), 0) << script.readAllStandardError().toStdString();
    std::vector<nlohmann::ordered_json> dumps;
    for (const QByteArray& line : script.readAllStandardOutput().split('\n')) {
        if (line.trimmed().isEmpty()) continue;
        auto parsed = nlohmann::ordered_json::parse(line.toStdString());
        // Every line that is not blank must parse as JSON. Only results that are arrays are kept,
        // as those are the dumps of rows; the replies to the other commands are passed over.
        if (parsed.contains("result") && parsed["result"].is_array()) dumps.push_back(parsed["result"]);
    }
    ASSERT_EQ(dumps.size(), 3u);
    // Gives "missing" for an absent row, so that it cannot be mistaken for a row that is there and
    // shows no indicator, which gives an empty string.
    const auto indicator = [](const nlohmann::ordered_json& rows, const std::string& id) {
        for (const auto& row : rows)
            if (row["id"] == id) return row["indicator"].get<std::string>();
        return std::string("missing");
    };
    EXPECT_EQ(indicator(dumps[0], "layer-n1"), "into");
    // The indicator has left the first row now that the drag is over another.
    EXPECT_EQ(indicator(dumps[1], "layer-n1"), "");
    EXPECT_EQ(indicator(dumps[1], "layer-n4"), "above");
    // Footer is Card's last child now, listed first under it, and selected.
    std::vector<std::string> order;
    for (const auto& row : dumps[2])
        order.push_back(std::string(row["depth"].get<int>() * 2, ' ') + row["name"].get<std::string>());
    EXPECT_EQ(order, (std::vector<std::string>{"Aside", "Card", "  Footer", "  Body", "  Title"}));
    EXPECT_EQ(dumps[2][2]["selected"], true);
    for (const auto& row : dumps[2]) EXPECT_EQ(row["indicator"], "");
}

// ---- Pictures ----

TEST_F(LayersPanelTest, PicturesLightAndDark) {
    const std::vector<NodeId> made = insert(
        "<div data-name=\"Landing page\" style=\"display:flex;flex-direction:column\">"
        "<div data-name=Header style=\"display:flex\"><p>Olvik</p></div>"
        "<div data-name=Gallery style=\"display:grid\"><img src=\"x.png\"><img src=\"y.png\"></div>"
        "<div data-component=Button data-name=Button><p>Buy</p></div>"
        "<div data-name=\"A name long enough to be cut short at the end of the row\"></div></div>"
        "<div data-name=Hidden></div><div data-name=Locked></div>");
    {
        Editor::Update update(*editor_);
        editor_->document.node_mut(made[1])->hidden = true;
        editor_->document.node_mut(made[2])->locked = true;
        editor_->changed();
    }
    open();
    const std::vector<NodeId> inside = children(made[0]);
    editor_->select({inside[1]});
    // The fake clock is not moved in this test, so the mark does not lapse and appears in the
    // light and the dark pictures alike.
    editor_->mark_agent_touched({inside[0]});
    settle();
    for (kit::Mode mode : {kit::Mode::Light, kit::Mode::Dark}) {
        const std::string name = mode == kit::Mode::Light ? "light" : "dark";
        SCOPED_TRACE(name);
        palette::apply(mode);
        // The pointer rests on the row with the long name, so the picture shows how the name is
        // cut beside the buttons that hovering brings out.
        hover(view(), centre(inside[3]));
        shoot(window_, "rows-" + name);
        drag_to(panel()->payload_of(made[1]), made[0], 0.5, false);
        shoot(window_, "drop-into-" + name);
        drag_to(panel()->payload_of(made[1]), inside[2], 0.1, false);
        shoot(window_, "drop-above-" + name);
        // Ends the drag over the empty space below the rows. Nothing moves and the indicator goes,
        // so the rename picture is free of it and the dark pass starts from the same document.
        drag_at(panel()->payload_of(made[1]), QPointF(40, view()->height() - 4), true);
        panel()->start_rename(inside[1]);
        settle();
        shoot(window_, "rename-" + name);
        // The name was not touched, so Enter only closes the field and the next pass finds the
        // same rows.
        ASSERT_TRUE(key("enter").ok());
        // The drag preview on the panel's surface.
        QLabel preview;
        // The label has no parent and so is a window of its own. Filling its background puts the
        // palette's surface behind the preview in the picture.
        preview.setObjectName("preview");
        preview.setAutoFillBackground(true);
        preview.setPixmap(layers::drag_preview("Landing page", preview.devicePixelRatioF()));
        preview.resize(preview.sizeHint());
        preview.show();
        settle();
        shoot(&preview, "drag-preview-" + name);
        preview.hide();
        // The preview was shown as a separate window and may have taken the activation. The next
        // pass types into the rename field, which needs the main window to be active again.
        window_->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window_));
    }
}

}  // namespace
}  // namespace olvik::ui_test
