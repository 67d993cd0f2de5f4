// The pages panel in the workspace of a 1440×860 window root, with real input through the window: the
// cached names, showing, adding and renaming pages, the header folded, the row menu (duplicate, delete),
// reordering by drops (drag events sent through the window: the offscreen platform cannot drag), another
// editor's drags, and pictures.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QDragMoveEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QProcess>
#include <QScrollBar>

#include <nlohmann/json.hpp>

#include "app/actions/keymap.h"
#include "app/async/clock.h"
#include "app/canvas/canvas_view.h"
#include "app/kit/window_root.h"
#include "app/look/palette.h"
#include "app/mcp_host/start.h"
#include "app/mcp_host/transaction.h"
#include "app/panels/assets_panel.h"
#include "app/panels/pages_panel.h"
#include "app/program/globals.h"
#include "app/workspace/workspace.h"
#include "design-core/ops/insert.h"
#include "ui_test.h"
#include "window_probe.h"

namespace olvik::ui_test {
namespace {

using pages::DropPosition;
using pages::PagesPanel;

// Each test names its pages, opens the workspace and then acts on the list's viewport, comparing
// the document with the panel's cached names. The editor exists from SetUp on, but the window only
// from open(), so panel(), view() and the helpers built on them need open() first.
class PagesPanelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        application();
        testing::bind_keys_once();
        palette::apply(kit::Mode::Light);
        clock_ = std::make_shared<async::FakeClock>();
        // The clock is in place before the editor and the window are made, and TearDown takes it
        // out again after the window is gone. No test here advances it.
        async::install_clock(clock_);
        editor_ = Editor::create(EditorSetup{std::vector<std::string>{}});
    }
    void TearDown() override {
        // Deleting the window takes the workspace with it as its child. A test that never opened a
        // window has null here, which delete accepts.
        delete window_;
        window_ = nullptr;
        settle();
        async::install_clock(nullptr);
        palette::apply(kit::Mode::Light);
    }

    // Pages named as given (the first renames "Page 1"), the first current, with no undo step.
    void name_pages(const std::vector<std::string>& names) {
        // The edits go to the document itself and changed() then announces them, so tests can
        // count undo steps from a clean start. The list of names must not be empty, since its
        // first entry is read without a check.
        Editor::Update update(*editor_);
        design_core::Document& document = editor_->document;
        document.rename_page(0, names[0]);
        for (std::size_t i = 1; i < names.size(); ++i) document.add_page(names[i], std::nullopt);
        editor_->changed();
    }
    // Builds the window around the current editor_. A failed assertion leaves this helper but not
    // the test that called it.
    void open() {
        window_ = new kit::WindowRoot;
        workspace_ = new workspace::Workspace(editor_, window_);
        window_->set_content(workspace_);
        window_->resize(1440, 860);
        window_->show();
        window_->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_));
        settle();
    }
    PagesPanel* panel() { return workspace_->pages(); }
    QWidget* find(std::string_view id) {
        Result<QWidget*> found = element(id);
        if (!found.ok()) {
            ADD_FAILURE() << found.error();
            return nullptr;
        }
        return found.value();
    }
    // The list is a scroll area, so mouse and drag events belong to its viewport, and the row
    // rectangles are used as viewport positions.
    QWidget* view() { return panel()->list()->viewport(); }
    QPoint centre(std::size_t row) {
        const QRect box = panel()->list()->row_rect(row);
        // The point is in the middle of the height but a third of the way across: in a row 240 px
        // wide it lies 80 px from the left edge.
        return QPoint(box.left() + box.width() / 3, box.center().y());
    }
    void click_row(std::size_t row, int count = 1) { click(view(), count, Qt::LeftButton, {}, centre(row)); }
    std::vector<std::string> names() {
        std::vector<std::string> all;
        for (const design_core::Page& page : editor_->document.pages()) all.push_back(page.name);
        return all;
    }
    std::size_t undo_steps() { return editor_->document.undo_steps().size(); }
    std::size_t current() { return editor_->document.current_page(); }

    // Plays a drag as Qt delivers it: enter, move and, with release, drop. The fraction runs from
    // 0 at the row's top edge to 1 at its bottom, so 0.25 falls in the upper half. Without release
    // the drag stays over the row and its indicator can be looked at.
    void drag_to(const pages::DraggedPage& payload, std::size_t row, double fraction, bool release = true) {
        const QRect box = panel()->list()->row_rect(row);
        const QPointF at(box.left() + box.width() / 2.0, box.top() + fraction * box.height());
        // The events carry a bare pointer to this data, so it has to live until the last of them
        // has been sent.
        std::unique_ptr<QMimeData> data(payload.to_mime());
        // Enter and move take whole pixels while the drop takes the exact position. In a row 28 px
        // high from 0, a fraction of 0.51 gives 14 for the move and 14.28 for the drop, on
        // different sides of the middle, so fractions should keep clear of one half.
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
    QMenu* open_menu(std::size_t row) {
        click(view(), 1, Qt::RightButton, {}, centre(row));
        // The menu is looked up by name below the list while it is open. Tests fetch it again for
        // each opening and do not keep the pointer past a choice.
        auto* menu = panel()->list()->findChild<QMenu*>("page-row-menu");
        EXPECT_NE(menu, nullptr);
        return menu;
    }
    QAction* entry(QMenu* menu, const char* label) {
        for (QAction* action : menu->actions())
            if (plain_label(action->text()) == label) return action;
        ADD_FAILURE() << "no entry " << label;
        return nullptr;
    }

    std::shared_ptr<async::FakeClock> clock_;
    EditorHandle editor_;
    // Held without a smart pointer: TearDown deletes it, and so does the deletion test between its
    // cases.
    kit::WindowRoot* window_ = nullptr;
    // Belongs to the window and is good only as long as that window lives; open() sets both
    // together.
    workspace::Workspace* workspace_ = nullptr;
};

// ---- Rows and the cache ----

TEST_F(PagesPanelTest, RowsNameThePagesAndSyncReportsOnlyChanges) {
    name_pages({"Home", "About", "Contact"});
    open();
    EXPECT_EQ(panel()->pages().names, (std::vector<std::string>{"Home", "About", "Contact"}));
    EXPECT_EQ(panel()->pages().current, 0u);
    // The cache was filled on opening, so a further sync finds the document's names and current
    // page equal to it and reports no change.
    EXPECT_FALSE(panel()->sync()) << "nothing changed";
    // Three rows and 8 px besides them; the height follows the rows until it meets the maximum
    // checked further down.
    EXPECT_EQ(panel()->list()->height(), 3 * pages::row_height + 8);
    // A change of a node leaves the cache as it is.
    const std::uint64_t refreshes = panel()->refreshes();
    {
        // The update lasts to the end of this block, so it is over before the events are settled
        // and the refreshes are counted.
        Editor::Update update(*editor_);
        editor_->document.checkpoint();
        (void)design_core::ops::insert_html(editor_->document, std::nullopt,
                                            design_core::ops::InsertMode::Append, "<div></div>",
                                            design_core::Point{0, 0});
        editor_->changed();
    }
    settle();
    // The counter tells a skipped refresh from one that happened to give the same names.
    EXPECT_EQ(panel()->refreshes(), refreshes);
    // An agent's page edits show at the next event.
    editor_->rename_page(1, "Team");
    // There is no settle before this line: the cache has to follow within the rename call itself.
    EXPECT_EQ(panel()->pages().names[1], "Team");
    // Many pages: the list stops at 182 px and scrolls.
    for (int i = 0; i < 20; ++i) editor_->add_page();
    settle();
    EXPECT_EQ(panel()->list()->height(), pages::list_max_height);
    // A range above zero means that there are rows outside the visible part.
    EXPECT_GT(panel()->list()->verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(pages::PageList::row_id(4).toStdString(), "page-4");
    // The rows are the list's accessible children, named as shown, described by their id.
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(view());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->role(), QAccessible::List);
    // The three named pages and the twenty added ones; rows scrolled out of view count too.
    EXPECT_EQ(list->childCount(), 23);
    QAccessibleInterface* second = list->child(1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->text(QAccessible::Name), "Team");
    EXPECT_EQ(second->text(QAccessible::Description), "page-1");
    // Comparing the pointers shows that a row's interface is kept and not made anew for each
    // question.
    EXPECT_EQ(list->child(1), second) << "the same interface each time";
    EXPECT_FALSE(second->state().selected);
    EXPECT_TRUE(list->child(int(panel()->pages().current))->state().selected) << "the current page";
}

TEST_F(PagesPanelTest, AClickOnTheCurrentPageDoesNothingAndOnAnotherShowsItWithoutAStep) {
    name_pages({"A", "B", "C"});
    open();
    const std::size_t steps = undo_steps();
    int selection_events = 0;
    // The subscription counts for as long as this object lives, so it has to stay a named local
    // until the last check.
    Subscription counting = editor_->subscribe([&](EditorEvent event) {
        if (event == EditorEvent::SelectionChanged) ++selection_events;
    });
    click_row(0);
    EXPECT_EQ(current(), 0u);
    // Showing the current page again would send an event even though nothing looks different,
    // which is why events are counted and not just the page compared.
    EXPECT_EQ(selection_events, 0);
    click_row(2);
    EXPECT_EQ(current(), 2u);
    EXPECT_EQ(panel()->pages().current, 2u);
    EXPECT_EQ(undo_steps(), steps) << "showing a page is no undo step";
    // The single event comes from the click on C; the one on A added none.
    EXPECT_EQ(selection_events, 1);
    EXPECT_EQ(QApplication::focusWidget(), workspace_->canvas()) << "the focus goes back to the canvas";
}

TEST_F(PagesPanelTest, APageShowsOnTheClicksReleaseAndADragOnlyReorders) {
    name_pages({"A", "B", "C"});
    open();
    // A press alone shows nothing; its release on the same row shows the page.
    press(view(), Qt::LeftButton, centre(2));
    settle();
    // If the press already changed the page, starting to drag a row would switch pages too.
    EXPECT_EQ(current(), 0u) << "a press is not yet a click";
    release(view(), Qt::LeftButton, centre(2));
    settle();
    EXPECT_EQ(current(), 2u);
    // A press on B whose drag drops it onto A's upper half reorders and leaves C current, and so does its
    // undo; the release after the drop is no click.
    press(view(), Qt::LeftButton, centre(1));
    // The upper quarter of A's row means before A, so B moves from index 1 to 0 and the order
    // becomes B, A, C.
    drag_to(panel()->payload_of(1), 0, 0.25);
    EXPECT_EQ(names(), (std::vector<std::string>{"B", "A", "C"}));
    // Compared by name, because a reorder can change the index of a page that stays current.
    EXPECT_EQ(names()[current()], "C");
    // The button comes up over row 1, where A now lies. Taken as a click it would show A, so C
    // staying current proves that the drag used up the press.
    release(view(), Qt::LeftButton, centre(1));
    settle();
    EXPECT_EQ(names()[current()], "C");
    editor_->undo();
    settle();
    EXPECT_EQ(names(), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(names()[current()], "C");
}

// ---- Adding and renaming ----

TEST_F(PagesPanelTest, TheAddButtonMakesPage3CurrentWithItsNameSelectedAndEnterKeepsIt) {
    name_pages({"Page 1", "Page 2"});
    open();
    // Folded beforehand, so that the unfolding below is the button's doing.
    panel()->set_collapsed(true);
    const std::size_t steps = undo_steps();
    click(find("add-page"));
    EXPECT_FALSE(panel()->collapsed()) << "the list unfolds";
    EXPECT_EQ(names(), (std::vector<std::string>{"Page 1", "Page 2", "Page 3"}));
    EXPECT_EQ(current(), 2u);
    // Adding the page is one undo step. The rename that opens with it must add none unless the
    // name changes.
    EXPECT_EQ(undo_steps(), steps + 1);
    ASSERT_EQ(panel()->renaming(), std::optional<std::size_t>(2));
    QLineEdit* field = panel()->rename_field();
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(field->hasFocus());
    EXPECT_EQ(field->selectedText(), "Page 3");
    ASSERT_TRUE(key("enter").ok());
    settle();
    EXPECT_FALSE(panel()->renaming());
    EXPECT_EQ(names()[2], "Page 3");
    EXPECT_EQ(undo_steps(), steps + 1) << "an unchanged name adds no step";
    EXPECT_EQ(find("add-page")->toolTip(), "Add Page");
}

TEST_F(PagesPanelTest, RenamesTrimAndSpacesKeepTheOldName) {
    name_pages({"A", "B"});
    open();
    struct Case {
        const char* typed;
        const char* kept;
        bool step;
    };
    // The cases build on each other: the second renames the page, so the empty name in the third
    // falls back to "Landing" and not to "B".
    const Case cases[] = {{"   ", "B", false}, {"  Landing  ", "Landing", true}, {"", "Landing", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const std::size_t steps = undo_steps();
        // A double click on the row opens its name for editing.
        click_row(1, 2);
        ASSERT_EQ(panel()->renaming(), std::optional<std::size_t>(1));
        ASSERT_TRUE(key("secondary-a").ok());
        // There is nothing to type for the empty case, so the selected old name is deleted with
        // Backspace.
        if (*c.typed)
            type(QString::fromUtf8(c.typed));
        else
            ASSERT_TRUE(key("backspace").ok());
        ASSERT_TRUE(key("enter").ok());
        settle();
        EXPECT_EQ(names()[1], c.kept);
        EXPECT_EQ(undo_steps(), steps + (c.step ? 1 : 0));
    }
    // The loss of focus ends a rename as Enter does, once.
    panel()->start_rename(0);
    settle();
    type("Start");
    // Counted after the typing and before the focus leaves, so the difference is what ending the
    // rename adds. An exact one also rules out a second commit while the field goes away.
    const std::size_t steps = undo_steps();
    workspace_->canvas()->setFocus();
    settle();
    EXPECT_EQ(names()[0], "Start") << "typing replaces the selected name";
    EXPECT_EQ(undo_steps(), steps + 1);
    EXPECT_FALSE(panel()->renaming());
}

// ---- The header ----

TEST_F(PagesPanelTest, FoldedTheHeaderNamesTheCurrentPageWithARightChevron) {
    name_pages({"Home", "Pricing"});
    open();
    // The cast is not checked at run time; it relies on this id belonging to a PagesToggle.
    auto* toggle = static_cast<pages::PagesToggle*>(find("pages-toggle"));
    EXPECT_EQ(toggle->shown_text(), "Pages");
    // Pricing is made current so that the folded header has to name the current page and not
    // simply the first one.
    click_row(1);
    click(toggle);
    EXPECT_TRUE(panel()->collapsed());
    EXPECT_FALSE(panel()->list()->isVisible());
    EXPECT_EQ(toggle->shown_text(), "Pages Pricing");
    click(toggle);
    EXPECT_FALSE(panel()->collapsed());
    EXPECT_TRUE(panel()->list()->isVisible());
}

// ---- The row menu ----

TEST_F(PagesPanelTest, TheMenuRenamesDuplicatesAndDeletesAndDeleteNeedsTwoPages) {
    // No names are given, so this starts from the single "Page 1" of a new editor, the case in
    // which Delete is disabled.
    open();
    QMenu* menu = open_menu(0);
    ASSERT_NE(menu, nullptr);
    const QList<QAction*> entries = menu->actions();
    // Asserted, since the entries are read by index below.
    ASSERT_EQ(entries.size(), 4);
    EXPECT_EQ(entries[0]->text(), "Rename");
    EXPECT_EQ(entries[1]->text(), "Duplicate");
    EXPECT_TRUE(entries[2]->isSeparator());
    EXPECT_EQ(entries[3]->text(), "Delete");
    EXPECT_FALSE(entries[3]->isEnabled()) << "one page";
    EXPECT_GE(menu->width(), 160);
    ASSERT_TRUE(choose_menu("Duplicate").ok());
    settle();
    EXPECT_EQ(names(), (std::vector<std::string>{"Page 1", "Page 1 copy"}));
    EXPECT_EQ(current(), 1u);
    // Opened on row 0 while row 1 is current, to tell the menu's row from the current page in the
    // checks that follow.
    menu = open_menu(0);
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(entry(menu, "Delete")->isEnabled());
    EXPECT_EQ(current(), 1u) << "the menu changes no page";
    ASSERT_TRUE(choose_menu("Rename").ok());
    settle();
    // The rename goes to the row the menu was opened on, although the copy at index 1 is the
    // current page.
    EXPECT_EQ(panel()->renaming(), std::optional<std::size_t>(0));
    ASSERT_TRUE(key("enter").ok());
}

TEST_F(PagesPanelTest, DeletingTheCurrentPageShowsTheNextOrThePreviousWhenLast) {
    struct Case {
        std::size_t current;
        std::vector<std::string> left;
        std::string shown;
    };
    // Each case deletes the current page. With B gone, index 1 holds C, which is shown; with C
    // gone, index 2 no longer exists and the new last page B is shown; with A gone, B has moved up
    // to index 0.
    const Case cases[] = {{1, {"A", "C"}, "C"}, {2, {"A", "B"}, "B"}, {0, {"B", "C"}, "B"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.current);
        editor_ = Editor::create(EditorSetup{std::vector<std::string>{}});
        name_pages({"A", "B", "C"});
        editor_->show_page(c.current);
        // The window of the case before was built on the previous editor, so it is replaced. In
        // the first case there is none and the pointer is null.
        delete window_;
        open();
        const std::size_t steps = undo_steps();
        // The deleted row is the current one, because c.current was shown before the window
        // opened.
        open_menu(c.current);
        ASSERT_TRUE(choose_menu("Delete").ok());
        settle();
        EXPECT_EQ(names(), c.left);
        EXPECT_EQ(names()[current()], c.shown);
        EXPECT_EQ(panel()->pages().names, c.left);
        EXPECT_EQ(undo_steps(), steps + 1);
    }
    // The last page left refuses, should "Delete" run anyway.
    panel()->remove(0);
    // The last case left B and C. The call above takes B, so this one meets the single page C and
    // must leave it.
    panel()->remove(0);
    EXPECT_EQ(names().size(), 1u);
}

// ---- Reordering ----

TEST_F(PagesPanelTest, DropsReorderByHalvesAndADropInPlaceLeavesNoStep) {
    name_pages({"A", "B", "C"});
    open();
    struct Case {
        const char* dragged;
        const char* onto;
        double fraction;
        std::vector<std::string> order;
        bool step;
    };
    // Each from A, B, C: A onto C's lower half, C onto A's upper half, B onto A's lower half (where it
    // already is), B onto itself.
    const Case cases[] = {
        {"A", "C", 0.75, {"B", "C", "A"}, true},
        {"C", "A", 0.25, {"C", "A", "B"}, true},
        {"B", "A", 0.75, {"A", "B", "C"}, false},
        {"B", "B", 0.25, {"A", "B", "C"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.dragged << " onto " << c.onto << " at " << c.fraction);
        // Looks a page's index up by name, so the cases can speak of pages and not of positions.
        const auto at = [&](const char* name) {
            const auto all = names();
            return static_cast<std::size_t>(std::find(all.begin(), all.end(), name) - all.begin());
        };
        const std::size_t steps = undo_steps();
        // Both indexes are taken before the drag, since a drop changes them.
        const std::size_t from = at(c.dragged);
        const std::size_t row = at(c.onto);
        // The first drag stops over the row so that its indicator can be read; the second one
        // below repeats it and drops.
        drag_to(panel()->payload_of(from), row, c.fraction, false);
        ASSERT_TRUE(panel()->drop_target());
        EXPECT_EQ(panel()->drop_target()->row, row);
        EXPECT_EQ(panel()->drop_target()->position,
                  c.fraction > 0.5 ? DropPosition::After : DropPosition::Before);
        drag_to(panel()->payload_of(from), row, c.fraction);
        EXPECT_EQ(names(), c.order);
        // After A is the place B already has, and a page put before itself does not move either,
        // so those two drops must not leave a step.
        EXPECT_EQ(undo_steps(), steps + (c.step ? 1 : 0));
        EXPECT_FALSE(panel()->drop_target()) << "no indicator after a drop";
        // A drop in place made no step, so an undo there would take back something else.
        if (c.step) editor_->undo();
        settle();
        ASSERT_EQ(names(), (std::vector<std::string>{"A", "B", "C"}));
    }
    // Exactly half is Before.
    EXPECT_EQ(pages::drop_position(14, 28), DropPosition::Before);
    // The offset is compared with half the height: 14 of 28 still counts as the upper half, and
    // 14.5 is past it.
    EXPECT_EQ(pages::drop_position(14.5, 28), DropPosition::After);
    // The current page stays the same page.
    editor_->show_page(0);
    drag_to(panel()->payload_of(0), 2, 0.9);
    EXPECT_EQ(names(), (std::vector<std::string>{"B", "C", "A"}));
    // A went from index 0 to 2, so the current index had to move with it.
    EXPECT_EQ(names()[current()], "A");
    EXPECT_EQ(panel()->pages().current, current());
}

TEST_F(PagesPanelTest, AnotherEditorsOrProcesssDragChangesNothing) {
    name_pages({"A", "B", "C"});
    open();
    EditorHandle other = Editor::create(EditorSetup{std::vector<std::string>{}});
    pages::DraggedPage foreign = panel()->payload_of(2);
    // The payload carries the editor's address as a number. The rest describes page C of this
    // editor, a drop that would reorder if the editor matched.
    foreign.editor = reinterpret_cast<std::uintptr_t>(other.get());
    const std::size_t steps = undo_steps();
    drag_to(foreign, 0, 0.25, false);
    EXPECT_FALSE(panel()->drop_target()) << "no indicator";
    drag_to(foreign, 0, 0.25);
    pages::DraggedPage elsewhere = panel()->payload_of(2);
    // The editor address here is the right one and only the process differs. Two processes can
    // hold the same address, so the address alone does not tell whose page it is.
    elsewhere.process += 1;
    drag_to(elsewhere, 0, 0.25);
    // Nor a layer's drag.
    std::unique_ptr<QMimeData> layer(new QMimeData);
    layer->setData("application/x-olvik-layer", "1 2 3");
    // Data without the page format gives no payload, so a layer dragged over the list is not taken
    // for a page.
    EXPECT_FALSE(pages::DraggedPage::from_mime(layer.get()));
    EXPECT_EQ(names(), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(undo_steps(), steps);
    // The payload reads back; a bad one does not read.
    const auto back =
        pages::DraggedPage::from_mime(std::unique_ptr<QMimeData>(panel()->payload_of(1).to_mime()).get());
    // The mime data is gone by now, so the index and label below are read from the payload's own
    // copy.
    ASSERT_TRUE(back);
    EXPECT_EQ(back->index, 1u);
    EXPECT_EQ(back->label, "B");
    QMimeData junk;
    junk.setData(pages::page_mime, "1 2 -3");
    EXPECT_FALSE(pages::DraggedPage::from_mime(&junk));
}

// ---- Oracle: the official MCP SDK client reads what the panels show ----

class PagesMcpOracle : public PagesPanelTest {
  protected:
    void TearDown() override {
        // The server global goes before the base class takes down the window, so it is gone while
        // the editor still stands.
        Globals::of_app().remove<mcp_host::McpServer>();
        PagesPanelTest::TearDown();
    }
    // The server on a free port, its calls run on this test's editor as every tool call runs.
    std::string serve() {
        // A local copy of the handle is captured by value, because the tool calls arrive after
        // this function has returned.
        const EditorHandle editor = editor_;
        const auto address = mcp_host::start_with(
            0, false,
            [editor](std::string name,
                     nlohmann::ordered_json arguments) -> async::Task<mcp_host::ToolResult> {
                co_return mcp_host::execute_edit_with(*editor, name, arguments, {}, nullptr);
            });
        EXPECT_TRUE(address);
        // A failed start gives an empty address, which the test asserts on before it calls
        // anything.
        return address.value_or("");
    }
    // The SDK client's answers to `calls`, the event loop turning meanwhile; each answer's data.
    std::vector<nlohmann::json> calls(const std::string& address, const nlohmann::json& list) {
        QProcess node;
        node.start("node", {OLVIK_UI_ORACLES "/mcp_calls_sdk.mjs", QString::fromStdString(address),
                            QString::fromStdString(list.dump())});
        EXPECT_TRUE(node.waitForStarted(10000));
        // The server answers from this process's event loop, so simply waiting for the client
        // would block the answers it waits for. Each pass turns the loop and then waits at most 50
        // ms; 600 passes end the attempt if the client hangs.
        for (int i = 0; i < 600 && node.state() != QProcess::NotRunning; ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            node.waitForFinished(50);
        }
        EXPECT_EQ(node.exitCode(), 0) << node.readAllStandardError().toStdString();
        std::vector<nlohmann::json> answers;
        for (const QByteArray& line : node.readAllStandardOutput().split('\n')) {
            if (line.trimmed().isEmpty()) continue;
            // Parsing without exceptions turns a bad line into a discarded value, so the test goes
            // on to its own checks instead of being thrown out.
            nlohmann::json answer = nlohmann::json::parse(line.toStdString(), nullptr, false);
            EXPECT_FALSE(answer.contains("error")) << line.toStdString();
            answers.push_back(answer.contains("data") ? answer["data"] : answer);
        }
        // One output line for each call. A lost answer would shift the later ones, and the tests
        // read them by position.
        EXPECT_EQ(answers.size(), list.size());
        // Lets the panels catch up with the edits the calls made before the caller compares them.
        settle();
        return answers;
    }
    std::vector<std::string> listed(const nlohmann::json& answer) {
        std::vector<std::string> all;
        for (const auto& page : answer["pages"]) all.push_back(page["name"].get<std::string>());
        return all;
    }
};

TEST_F(PagesMcpOracle, ListPagesAndComponentsAgreeWithThePanels) {
    if (!std::getenv("OLVIK_ORACLE")) GTEST_SKIP() << "oracle test: set OLVIK_ORACLE=1";
    name_pages({"A", "B", "C"});
    {
        Editor::Update update(*editor_);
        (void)design_core::ops::insert_html(
            editor_->document, std::nullopt, design_core::ops::InsertMode::Append,
            "<div data-component=Card></div><div data-component=Chip></div><div data-instance=Card></div>"
            "<div data-instance=Card></div><div data-instance=Chip></div>",
            design_core::Point{0, 0});
        editor_->changed();
    }
    open();
    const std::string address = serve();
    ASSERT_FALSE(address.empty());
    // Reorder (A after C), rename (B to "Blog"), delete (C) through the panel.
    drag_to(panel()->payload_of(0), 2, 0.75);
    // After the drop the order is B, C, A, so row 0 is B, and row 1 below is C.
    click_row(0, 2);
    type("Blog");
    ASSERT_TRUE(key("enter").ok());
    open_menu(1);
    ASSERT_TRUE(choose_menu("Delete").ok());
    settle();
    ASSERT_EQ(panel()->pages().names, (std::vector<std::string>{"Blog", "A"}));
    std::vector<nlohmann::json> answers =
        calls(address, nlohmann::json::array({{"list_pages", nlohmann::json::object()}}));
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(listed(answers[0]), panel()->pages().names);
    EXPECT_EQ(answers[0]["current_page"].get<std::size_t>(), panel()->pages().current);
    // An agent's new and renamed pages show at the next event.
    answers = calls(address, nlohmann::json::array({{"create_page", {{"name", "From agent"}}},
                                                    {"update_page", {{"page", 0}, {"name", "Journal"}}},
                                                    {"list_pages", nlohmann::json::object()}}));
    // One answer for each of the three calls; the list asked for last therefore includes both
    // edits.
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_EQ(panel()->pages().names, (std::vector<std::string>{"Journal", "A", "From agent"}));
    EXPECT_EQ(listed(answers[2]), panel()->pages().names);
    // The components' counts.
    workspace_->choose_left_tab(workspace::LeftTab::Assets);
    settle();
    answers = calls(address, nlohmann::json::array({{"list_components", nlohmann::json::object()}}));
    ASSERT_EQ(answers.size(), 1u);
    const auto& shown = workspace_->assets()->lists().components;
    // Asserted before the loop, which pairs the two lists by index and so also requires the same
    // order. The inserted markup has two instances of Card and one of Chip.
    ASSERT_EQ(answers[0]["components"].size(), shown.size());
    for (std::size_t i = 0; i < shown.size(); ++i) {
        EXPECT_EQ(answers[0]["components"][i]["name"].get<std::string>(), shown[i].name);
        EXPECT_EQ(answers[0]["components"][i]["instances"].size(), shown[i].instances);
    }
}

// ---- The olvik-ui-script targets ----

std::vector<nlohmann::json> script_results(const QStringList& arguments) {
    QProcess script;
    script.start(OLVIK_UI_SCRIPT, arguments);
    EXPECT_TRUE(script.waitForFinished(60000));
    EXPECT_EQ(script.exitCode(), 0) << script.readAllStandardError().toStdString();
    std::vector<nlohmann::json> results;
    for (const QByteArray& line : script.readAllStandardOutput().split('\n')) {
        if (line.trimmed().isEmpty()) continue;
        nlohmann::json parsed = nlohmann::json::parse(line.toStdString(), nullptr, false);
        EXPECT_FALSE(parsed.contains("error")) << line.toStdString();
        // Lines without a result are passed over, so the list holds the results alone, in the
        // order of the commands that gave them.
        if (parsed.contains("result")) results.push_back(parsed["result"]);
    }
    return results;
}

TEST(PagesAndAssetsScript, DragsAPageAndDumpsRowsAndTooltips) {
    const std::vector<nlohmann::json> pages =
        script_results({"--target", "pages", "--run",
                        "page-drag-start page-2; page-drag-over page-0 0.2; dump pages; page-drop; dump "
                        "pages; click pages-toggle; "
                        "dump pages"});
    // One result for each dump: during the drag, after the drop and with the list folded.
    ASSERT_EQ(pages.size(), 3u);
    // 0.2 lies in the upper half of the first row, so the mark is before it and the drop puts
    // Contact first.
    EXPECT_EQ(pages[0]["rows"][0]["indicator"], "before");
    EXPECT_EQ(pages[0]["add_tooltip"], "Add Page");
    std::vector<std::string> order;
    for (const auto& row : pages[1]["rows"]) order.push_back(row["name"]);
    EXPECT_EQ(order, (std::vector<std::string>{"Contact", "Home", "About"}));
    EXPECT_EQ(pages[1]["rows"][1]["current"], true) << "Home stays current";
    EXPECT_EQ(pages[2]["header"], "Pages Home");
    EXPECT_EQ(pages[2]["collapsed"], true);

    const std::vector<nlohmann::json> assets = script_results({"--target", "assets", "--run", "dump assets"});
    ASSERT_EQ(assets.size(), 1u);
    std::map<std::string, nlohmann::json> items;
    // Keyed by id, so the checks do not depend on the order of the dump; a missing item reads as
    // null and fails its comparison.
    for (const auto& item : assets[0]["items"]) items[item["id"]] = item;
    EXPECT_EQ(items["asset-component-Card"]["text"], "Card \u00b7 2 instances");
    EXPECT_EQ(items["insert-Card"]["tooltip"], "Add Instance");
    EXPECT_EQ(items["asset-image-0"]["tooltip"], "photo.png\nUsed by 2 layers");
    EXPECT_EQ(items["asset-font-1"]["text"], "No Such Family \u00b7 Not installed \u00b7 1 layer");
}

// ---- Pictures ----

TEST_F(PagesPanelTest, PicturesLightAndDark) {
    name_pages({"Landing page", "Pricing", "A page whose name is long enough to be cut at the end", "Blog"});
    editor_->show_page(1);
    (void)design_core::ops::insert_html(editor_->document, std::nullopt, design_core::ops::InsertMode::Append,
                                        "<div data-name=Hero></div>", design_core::Point{0, 0});
    editor_->changed();
    open();
    for (kit::Mode mode : {kit::Mode::Light, kit::Mode::Dark}) {
        const std::string name = mode == kit::Mode::Light ? "light" : "dark";
        SCOPED_TRACE(name);
        palette::apply(mode);
        hover(view(), centre(3));
        shoot(window_, "open-" + name);
        // Not released, so the indicator stays for the picture and the order is the same for the
        // next one.
        drag_to(panel()->payload_of(3), 0, 0.2, false);
        shoot(window_, "drop-before-" + name);
        drag_to(panel()->payload_of(3), 2, 0.8, false);
        shoot(window_, "drop-after-" + name);
        // No drop ended the drag above, so its indicator has to be taken away by hand before the
        // other pictures.
        panel()->clear_indicator();
        open_menu(2);
        settle();
        shoot(window_, "menu-" + name);
        ASSERT_TRUE(key("escape").ok());
        settle();
        panel()->start_rename(0);
        settle();
        shoot(window_, "rename-" + name);
        // The name was not edited, so Enter closes the field and the dark pass starts from the
        // same names.
        ASSERT_TRUE(key("enter").ok());
        panel()->set_collapsed(true);
        settle();
        shoot(window_, "folded-" + name);
        // Unfolded again, because the next pass begins by pointing at a row of the list.
        panel()->set_collapsed(false);
        settle();
    }
}

}  // namespace
}  // namespace olvik::ui_test
