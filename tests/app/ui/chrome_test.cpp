// The window's own decorations with real input: the tab bar as a title bar (moves past 3 px, double
// clicks, right clicks), the caption buttons and their reserved width, the resize edges of a frameless
// window, and the menu button's popup built from the installed menus. The window system's side is a fake
// that records what it was asked.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include <functional>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/actions/keymap.h"
#include "app/actions/menu_bar.h"
#include "app/documents/app_actions.h"
#include "app/documents/closing.h"
#include "app/documents/list.h"
#include "app/editor/editor.h"
#include "app/kit/menu_style.h"
#include "app/kit/window_root.h"
#include "app/look/theme.h"
#include "app/kit/window_system.h"
#include "app/look/palette.h"
#include "app/program/globals.h"
#include "app/shell/decorations.h"
#include "app/shell/frame.h"
#include "app/shell/menu_button.h"
#include "app/shell/shell.h"
#include "app/shell/tab.h"
#include "app/workspace/workspace.h"
#include "ui_test.h"
#include "window_probe.h"

namespace olvik::ui_test {
namespace {

using kit::Controls;
using kit::Decorations;

// The window system as the decorations reach it, one line a call: "minimize", "zoom", "move",
// "resize LTRB" (the edges' letters), "menu".
class RecordingSystem final : public kit::WindowSystem {
  public:
    // Client-side by default, so open() gives a frameless window with caption buttons and resize
    // edges. A test that wants the server-side variant must set this before open(), because the
    // window is built for the mode it finds.
    Decorations mode = Decorations::Client;
    Controls offered;
    // Only zoom() changes this. No real window is maximised, so the widget keeps its size and
    // points computed from its width stay valid after a "zoom".
    bool is_maximized = false;
    std::vector<std::string> log;

    Decorations decorations() const override { return mode; }
    Controls controls(QWidget*) const override { return offered; }
    bool maximized(QWidget*) const override { return is_maximized; }
    void minimize(QWidget*) override { log.push_back("minimize"); }
    // Toggles like a real maximise button: the first call leaves is_maximized true, the second
    // false again. Both log the same word, so tests read the flag as well to tell maximise from
    // restore.
    void zoom(QWidget*) override {
        log.push_back("zoom");
        is_maximized = !is_maximized;
    }
    void start_move(QWidget*, QPoint) override { log.push_back("move"); }
    void start_resize(QWidget*, Qt::Edges edges) override {
        // The letters are appended in the fixed order L, T, R, B whatever order the flags were
        // combined in. The top right corner therefore reads "resize TR" and the bottom right one
        // "resize RB", and expectations must be spelled that way.
        std::string line = "resize ";
        if (edges & Qt::LeftEdge) line += 'L';
        if (edges & Qt::TopEdge) line += 'T';
        if (edges & Qt::RightEdge) line += 'R';
        if (edges & Qt::BottomEdge) line += 'B';
        log.push_back(line);
    }
    void show_window_menu(QWidget*, QPoint) override { log.push_back("menu"); }
};

// What the close button asks of the documents list.
class ClosingDocuments final : public shell::ShellDocuments {
  public:
    std::vector<std::string> log;
    // The answer request_window_close() gives. With false the window must stay, so "close window"
    // may not follow "request close" in the log.
    bool window_may_close = true;

    // The tab operations leave no trace: the log holds the two closing calls and nothing else, so
    // an empty log says nothing about tabs being renamed or closed.
    void set_active(kit::WindowRoot*) override {}
    void close_tab(kit::WindowRoot*, std::uint64_t) override {}
    void close_other_tabs(kit::WindowRoot*, std::uint64_t) override {}
    void rename(kit::WindowRoot*, std::uint64_t, std::string) override {}
    void reveal(kit::WindowRoot*, std::uint64_t) override {}
    bool request_window_close(kit::WindowRoot*) override {
        log.push_back("request close");
        return window_may_close;
    }
    void close_window(kit::WindowRoot*) override { log.push_back("close window"); }
};

// Runs a real WindowRoot and Shell against the two recording fakes. SetUp() installs a fresh
// RecordingSystem but makes no window, so a test can first change the mode or the offered controls
// and then call open(), more than once if it needs several variants.
class ChromeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        application();
        testing::bind_keys_once();
        // Set again for every test: the picture test switches the palette, and a failed ASSERT
        // there returns before its own line that restores Light.
        palette::apply(kit::Mode::Light);
        system_ = std::make_shared<RecordingSystem>();
        // Passed as a copy of the shared pointer, so the fixture keeps its own hold on the same
        // object and can change its answers or read its log while the kit is using it.
        kit::set_window_system(system_);
        chrome::init();
    }
    void TearDown() override {
        // The window goes first and its pending events are settled while the fake is still
        // installed, so nothing in the teardown of the widgets meets a different window system
        // from the one they were built under.
        root_.reset();
        settle();
        kit::set_window_system(nullptr);
    }

    // A window with a Shell, made under the window system's present mode and controls.
    void open(QSize size = {900, 300}) {
        // A new list for each window, so a test that calls open() in a loop starts each turn with
        // an empty closing log. Assigning root_ below also destroys the window of the turn before.
        documents_ = std::make_shared<ClosingDocuments>();
        root_ = std::make_unique<kit::WindowRoot>();
        root_->setObjectName("window");
        // The fixture hands the Shell to the root and never deletes it. The pointer is therefore
        // good only as long as this root_ lives, and pointers taken from it must be fetched again
        // after another open().
        shell_ = new shell::Shell(root_.get(), documents_);
        root_->set_content(shell_);
        root_->resize(size);
        root_->show();
        root_->activateWindow();
        // A failed ASSERT returns from open() alone, not from the test that called it. Waiting for
        // exposure and activation matters because the input and the pictures that follow depend on
        // a window that is shown and in front.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(root_.get()));
        ASSERT_TRUE(QTest::qWaitForWindowActive(root_.get()));
        settle();
    }
    void add(std::uint64_t id, std::string name) {
        // An editor over an empty list of strings; the tab needs no design content here. The id is
        // what a test later passes to tab_view() to reach this tab.
        EditorHandle editor = Editor::create(EditorSetup{std::vector<std::string>{}});
        editor->name = std::move(name);
        shell_->add_document(id, editor);
        settle();
    }
    QWidget* strip() { return shell_->frame()->tab_bar()->strip(); }
    // A point of the bar's own background: the strip's empty end.
    QPoint empty_spot() { return {strip()->width() - 30, strip()->height() / 2}; }
    // Searches the whole tree below the root by object name. The result is null when no such
    // widget was made, but a hidden widget is still found, so tests that care about visibility
    // must ask isVisible() themselves.
    QWidget* named(const char* id) { return root_->findChild<QWidget*>(id); }
    std::vector<std::string> calls() {
        // Takes the log and leaves it empty, so each check sees just the calls since the one
        // before. The clear() is needed because a moved-from vector is valid but its contents are
        // unspecified.
        std::vector<std::string> taken = std::move(system_->log);
        system_->log.clear();
        return taken;
    }

    std::shared_ptr<RecordingSystem> system_;
    std::shared_ptr<ClosingDocuments> documents_;
    std::unique_ptr<kit::WindowRoot> root_;
    shell::Shell* shell_ = nullptr;
};

TEST_F(ChromeTest, TheBarMovesTheWindowPastThreePixelsAndOnlyFromItsOwnBackground) {
    open();
    add(1, "Poster");
    const QPoint at = empty_spot();
    using Moves = std::vector<std::string>;
    // Press and move (2, 1): a sum of 3 is no drag; one more pixel is one move, and the press is spent.
    press(strip(), Qt::LeftButton, at);
    hover(strip(), at + QPoint(2, 1));
    EXPECT_EQ(calls(), Moves{});
    hover(strip(), at + QPoint(3, 1));
    EXPECT_EQ(calls(), Moves{"move"});
    // Still far past the threshold with the button held, yet nothing may be logged: the window
    // system has taken over the drag after the first "move", and asking again would start it
    // twice.
    hover(strip(), at + QPoint(12, 1));
    EXPECT_EQ(calls(), Moves{});
    release(strip(), Qt::LeftButton, at + QPoint(12, 1));
    // Pressed, released outside, back with no button held: nothing.
    press(strip(), Qt::LeftButton, at);
    // The release goes to the content, so the strip never sees it and may still remember its
    // press. The 8 px move that follows would count as a drag if the bar relied on that memory and
    // did not look at the buttons held.
    release(shell_->frame()->content(), Qt::LeftButton);
    hover(strip(), at + QPoint(8, 0));
    EXPECT_EQ(calls(), Moves{});
    // A press on a caption button (over the bar) or a tab, then a move: no window move.
    QWidget* close = named("window-close");
    ASSERT_NE(close, nullptr);
    press(close);
    hover(close, QPoint(20, 20));
    hover(strip(), at);
    // Released over the strip and not over the close button, so the press on the button is not
    // completed as a click.
    release(strip(), Qt::LeftButton, at);
    QWidget* tab = shell_->frame()->tab_view(1);
    press(tab, Qt::LeftButton, QPoint(20, 10));
    hover(tab, QPoint(26, 14));
    release(tab, Qt::LeftButton, QPoint(26, 14));
    EXPECT_EQ(calls(), Moves{});
    EXPECT_EQ(documents_->log, Moves{});
}

TEST_F(ChromeTest, DoubleClicksOnTheEmptyBarMaximiseAndRestoreButATabIsRenamed) {
    open();
    add(1, "Poster");
    // A double click is two presses and two releases at one point, and the whole of it must come
    // out as a single "zoom", without a "move" from either press.
    click(strip(), 2, Qt::LeftButton, {}, empty_spot());
    EXPECT_EQ(calls(), std::vector<std::string>{"zoom"});
    EXPECT_TRUE(system_->is_maximized);
    settle();
    click(strip(), 2, Qt::LeftButton, {}, empty_spot());
    EXPECT_EQ(calls(), std::vector<std::string>{"zoom"});
    EXPECT_FALSE(system_->is_maximized);
    // On a tab: its rename field, the window left as it is.
    click(shell_->frame()->tab_view(1), 2);
    settle();
    EXPECT_TRUE(shell_->rename().has_value());
    EXPECT_EQ(calls(), std::vector<std::string>{});
    // Double clicks on the bar's buttons are theirs as well.
    click(named("new-tab"), 2);
    click(named("menu-button"), 1);
    // The menu button opens a popup, which would take the mouse input of whatever comes next, so
    // it is closed before the log is read.
    if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    settle();
    EXPECT_EQ(calls(), std::vector<std::string>{});
}

// The widths follow from the measurements checked below: 24 px a button, 12 px between two, 6 px
// to the right edge, which leaves 8 px on the left. One button gives 8 + 24 + 6 = 38, two give 8 +
// 48 + 12 + 6 = 74, three give 8 + 72 + 24 + 6 = 110. A change to any one of them moves every
// expected width.
TEST_F(ChromeTest, TheCaptionButtonsAndTheirSpaceFollowTheOfferedControls) {
    struct Case {
        bool minimize;
        bool maximize;
        int width;
        std::vector<std::string> buttons;
    };
    for (const Case& c : {Case{false, false, 38, {"window-close"}},
                          Case{true, false, 74, {"window-minimize", "window-close"}},
                          Case{false, true, 74, {"window-maximize", "window-close"}},
                          Case{true, true, 110, {"window-minimize", "window-maximize", "window-close"}}}) {
        // Must come before open(), as the buttons are made for the controls offered at that
        // moment.
        system_->offered = Controls{c.minimize, c.maximize, false};
        open();
        EXPECT_EQ(shell_->frame()->tab_bar()->caption_space()->width(), c.width);
        QWidget* row = named("caption-buttons");
        ASSERT_NE(row, nullptr);
        // With three buttons in the 900 px window this is x = 900 - 110 = 790, the full 40 px
        // height of the bar. After the resize to 700 px below it becomes 590.
        EXPECT_EQ(row->geometry(), QRect(root_->width() - c.width, 0, c.width, 40));
        std::vector<std::string> shown;
        // Zero also stands for "no button seen yet", which skips the gap check for the leftmost
        // button shown.
        int last_right = 0;
        for (const char* id : {"window-minimize", "window-maximize", "window-close"}) {
            QWidget* button = named(id);
            if (button == nullptr || !button->isVisible()) continue;
            shown.push_back(id);
            // The buttons' own positions are relative to their parent, so they are mapped into the
            // window before being compared with its edges.
            const QRect box(button->mapTo(root_.get(), QPoint(0, 0)), button->size());
            EXPECT_EQ(box.size(), QSize(24, 24));
            EXPECT_EQ(box.top(), 8);
            if (last_right > 0) {
                EXPECT_EQ(box.left() - last_right, 12) << id;
            }
            // Left plus width, not QRect::right(), which is one less for an integer rectangle and
            // would make the 12 px gap and the 6 px margin come out as 13 and 7.
            last_right = box.left() + box.width();
        }
        EXPECT_EQ(shown, c.buttons);
        // 6 px to the window's right edge, and nothing of the bar under the buttons.
        EXPECT_EQ(root_->width() - last_right, 6);
        const QRect settings(named("settings-button")->mapTo(root_.get(), QPoint(0, 0)),
                             named("settings-button")->size());
        EXPECT_LE(settings.right(), root_->width() - c.width);
        // The row follows the window's width.
        root_->resize(700, 300);
        settle();
        EXPECT_EQ(row->geometry(), QRect(700 - c.width, 0, c.width, 40));
    }
}

TEST_F(ChromeTest, EachCaptionButtonDoesItsOwnThing) {
    open();
    click(named("window-minimize"));
    EXPECT_EQ(calls(), std::vector<std::string>{"minimize"});
    // The icon: maximise, restore while maximised, maximise again.
    QWidget* maximize = named("window-maximize");
    // The pointer is parked on another button before each grab, so the pictures of the maximise
    // button differ by its icon and not by a hover background.
    hover(named("window-close"));
    const QImage normal = maximize->grab().toImage();
    click(maximize);
    EXPECT_EQ(calls(), std::vector<std::string>{"zoom"});
    EXPECT_TRUE(system_->is_maximized);
    hover(named("window-close"));
    EXPECT_NE(maximize->grab().toImage(), normal);
    click(maximize);
    EXPECT_EQ(calls(), std::vector<std::string>{"zoom"});
    EXPECT_FALSE(system_->is_maximized);
    hover(named("window-close"));
    EXPECT_EQ(maximize->grab().toImage(), normal);
    // Close: the list is asked after the click, and the window goes only when it may.
    documents_->window_may_close = false;
    click(named("window-close"));
    // The close is handled after the click has returned, so the event loop is settled twice before
    // the log is read: once for the question and once for the closing that may follow it.
    settle();
    settle();
    EXPECT_EQ(documents_->log, std::vector<std::string>{"request close"});
    documents_->log.clear();
    documents_->window_may_close = true;
    click(named("window-close"));
    settle();
    settle();
    EXPECT_EQ(documents_->log, (std::vector<std::string>{"request close", "close window"}));
    // Closing goes through the documents list and never through the window system, whose log stays
    // empty.
    EXPECT_EQ(calls(), std::vector<std::string>{});
}

TEST_F(ChromeTest, TheCaptionButtonsStayAboveAnOpenDialog) {
    open();
    kit::DialogOptions options;
    options.id = "modal";
    // Without this the double click on the bar could dismiss the dialog as a click outside it, and
    // the count of open dialogs at the end would not hold.
    options.close_on_outside_click = false;
    kit::open_dialog(*root_, options, new QWidget);
    settle();
    // The scrim takes the bar's presses, but not the buttons'.
    click(strip(), 2, Qt::LeftButton, {}, empty_spot());
    EXPECT_EQ(calls(), std::vector<std::string>{});
    click(named("window-maximize"));
    EXPECT_EQ(calls(), std::vector<std::string>{"zoom"});
    click(named("window-close"));
    settle();
    settle();
    EXPECT_EQ(documents_->log, (std::vector<std::string>{"request close", "close window"}));
    // The fake list only logs "close window", so the window still exists here and its dialog can
    // be counted.
    EXPECT_EQ(root_->dialogs().size(), 1u);
}

TEST_F(ChromeTest, ARightClickOpensTheWindowMenuOnlyClientSideWhereOffered) {
    struct Case {
        Decorations mode;
        bool offered;
        std::vector<std::string> calls;
    };
    // The third case offers the menu under server-side decorations and still expects no call,
    // which shows that the mode alone is enough to hold the menu back.
    for (const Case& c : {Case{Decorations::Client, true, {"menu"}}, Case{Decorations::Client, false, {}},
                          Case{Decorations::Server, true, {}}}) {
        system_->mode = c.mode;
        system_->offered.window_menu = c.offered;
        open();
        click(strip(), 1, Qt::RightButton, {}, empty_spot());
        settle();
        EXPECT_EQ(calls(), c.calls);
    }
}

TEST_F(ChromeTest, ServerSideThereAreNoButtonsButTheBarStillMovesAndMaximises) {
    system_->mode = Decorations::Server;
    open();
    // Null, not merely hidden: under server-side decorations these widgets are not made at all.
    // The space reserved for them in the bar does exist, with a width of 0.
    EXPECT_EQ(named("caption-buttons"), nullptr);
    EXPECT_EQ(named("window-close"), nullptr);
    EXPECT_EQ(named("resize-edges"), nullptr);
    EXPECT_EQ(shell_->frame()->tab_bar()->caption_space()->width(), 0);
    EXPECT_FALSE(root_->windowFlags().testFlag(Qt::FramelessWindowHint));
    const QPoint at = empty_spot();
    press(strip(), Qt::LeftButton, at);
    // Four pixels straight down pass the 3 px threshold just as a sideways move would, since the
    // two distances are added.
    hover(strip(), at + QPoint(0, 4));
    release(strip(), Qt::LeftButton, at + QPoint(0, 4));
    click(strip(), 2, Qt::LeftButton, {}, at);
    EXPECT_EQ(calls(), (std::vector<std::string>{"move", "zoom"}));
}

TEST_F(ChromeTest, AFramelessWindowResizesByItsEdgesAndCorners) {
    open({800, 400});
    EXPECT_TRUE(root_->windowFlags().testFlag(Qt::FramelessWindowHint));
    QWidget* edges = named("resize-edges");
    ASSERT_NE(edges, nullptr);
    struct Case {
        QPoint at;
        const char* call;
    };
    // In an 800 by 400 window, (795, 5) lies 5 px from both the right and the top edge and so
    // reads as a corner, "resize TR", while (797, 200) is near the right edge alone and reads
    // "resize R".
    for (const Case& c :
         {Case{{799, 399}, "resize RB"}, Case{{2, 200}, "resize L"}, Case{{400, 397}, "resize B"},
          Case{{797, 200}, "resize R"}, Case{{1, 1}, "resize LT"}, Case{{400, 2}, "resize T"},
          Case{{795, 5}, "resize TR"}}) {
        press(edges, Qt::LeftButton, c.at);
        release(edges, Qt::LeftButton, c.at);
        EXPECT_EQ(calls(), std::vector<std::string>{c.call}) << c.at.x() << "," << c.at.y();
    }
    // 7 px in from the edge is the window's own again: the bar's background, here a drag.
    press(strip(), Qt::LeftButton, empty_spot());
    // Released where it was pressed, so the bar starts no move either. The empty log shows that
    // this point no longer belongs to an edge.
    release(strip(), Qt::LeftButton, empty_spot());
    EXPECT_EQ(calls(), std::vector<std::string>{});
    // A maximised window has no edges.
    click(named("window-maximize"));
    // The fake's zoom flips its flag and leaves the widget as it was, so the test puts the window
    // into Qt's maximised state itself, which is what the edges' visibility is checked against.
    root_->setWindowState(Qt::WindowMaximized);
    settle();
    EXPECT_FALSE(edges->isVisible());
}

// A plain TEST without the fixture: the mode is worked out from the three arguments passed in, so
// no window has to be open.
TEST(ChromeDecorations, TheModeFollowsThePlatformTheDesktopAndTheOverride) {
    struct Case {
        const char* platform;
        std::optional<std::string_view> chosen;
        const char* desktop;
        Decorations mode;
    };
    // An explicit "client" or "server" wins over both platform and desktop. An unknown word counts
    // as no choice: "nonsense" on Wayland under KDE gives Server, the same as the row without an
    // override. The desktop may be a colon-separated list, as in "ubuntu:GNOME".
    for (const Case& c : {Case{"xcb", std::nullopt, "GNOME", Decorations::Server},
                          Case{"wayland", std::nullopt, "GNOME", Decorations::Client},
                          Case{"wayland", std::nullopt, "ubuntu:GNOME", Decorations::Client},
                          Case{"wayland", std::nullopt, "KDE", Decorations::Server},
                          Case{"wayland", std::nullopt, "sway", Decorations::Server},
                          Case{"wayland", std::nullopt, "", Decorations::Client},
                          Case{"offscreen", std::nullopt, "", Decorations::Server},
                          Case{"xcb", "client", "", Decorations::Client},
                          Case{"wayland", "server", "GNOME", Decorations::Server},
                          Case{"wayland", "nonsense", "KDE", Decorations::Server}}) {
        EXPECT_EQ(kit::decorations_for(c.platform, c.chosen, c.desktop), c.mode)
            << c.platform << " " << c.desktop;
    }
}

TEST_F(ChromeTest, Pictures) {
    for (kit::Mode mode : {kit::Mode::Light, kit::Mode::Dark}) {
        palette::apply(mode);
        const std::string suffix = mode == kit::Mode::Light ? "light" : "dark";
        open({720, 120});
        add(1, "Poster");
        add(2, "Landing page");
        shoot(root_.get(), "captions-active-" + suffix);
        hover(named("window-close"));
        shoot(root_.get(), "captions-close-hovered-" + suffix);
        // Another window in front: the icons turn muted.
        QWidget other;
        other.resize(100, 100);
        other.show();
        other.activateWindow();
        // The other window must really be active before the third picture, or the icons would
        // still be drawn in their active colours. It is a local of the loop body, so it is gone
        // before the next mode opens its window.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
        settle();
        shoot(root_.get(), "captions-inactive-" + suffix);
    }
    palette::apply(kit::Mode::Light);
}

// ---- The menu button ----

class MenuButtonTest : public ::testing::Test {
  protected:
    void SetUp() override {
        application();
        testing::bind_keys_once();
        palette::apply(kit::Mode::Light);
        kit::set_window_system(nullptr);
        documents::register_actions(QString());
        // Closing the last window may ask the program to exit, so the exit is replaced with a
        // function that does nothing before close_all() runs. TearDown() likewise closes the
        // windows first and removes the replacement afterwards.
        documents::set_program_exit([](int) {});
        documents::Documents::close_all();
        actions::set_menus();
        std::optional<documents::WindowEntry> entry = documents::open_window();
        // After a fatal failure in SetUp() GoogleTest skips the test body but still runs
        // TearDown(), so the test never runs with a null root_.
        ASSERT_TRUE(entry.has_value());
        // Borrowed: the window belongs to the documents list and goes with close_all(), so the
        // fixture neither deletes it nor keeps it beyond TearDown().
        root_ = documents::root_of(entry->window);
        shell_ = qobject_cast<shell::Shell*>(entry->tabs.data());
        settle();
    }
    void TearDown() override {
        // A test that failed halfway can leave its popup open; it is closed before the window it
        // belongs to.
        if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
        documents::Documents::close_all();
        documents::set_program_exit({});
        // Installs the program's own menus again, since a test may have put a list of its own into
        // the globals, which outlive the fixture.
        actions::set_menus();
        settle();
    }
    // Clicks the button and returns whatever popup is then active. The button toggles, so with the
    // popup already open this closes it and returns null; callers close the popup before asking
    // again.
    QMenu* open_menu() {
        click(root_->findChild<QWidget*>("menu-button"));
        settle();
        return qobject_cast<QMenu*>(QApplication::activePopupWidget());
    }
    // The text of an entry carries its shortcut after a tab character, so the part before the
    // first tab is the label. Separators become "-", which lets a whole menu be compared as a list
    // of strings.
    static std::vector<std::string> entries(QMenu* menu) {
        std::vector<std::string> labels;
        for (QAction* action : menu->actions())
            labels.push_back(action->isSeparator() ? "-" : action->text().section('\t', 0, 0).toStdString());
        return labels;
    }

    kit::WindowRoot* root_ = nullptr;
    shell::Shell* shell_ = nullptr;
};

// Leading separators go and runs of them shrink to one: gap, New Design, gap, gap, Save becomes
// New Design, -, Save. A menu of nothing but separators ends up empty yet stays enabled, and one
// trailing separator is kept, as the View menu shows.
TEST_F(MenuButtonTest, ThePopupHoldsEachMenuWithItsSeparatorsTidied) {
    using actions::ActionId;
    using actions::MenuEntry;
    auto entry = [](ActionId id, bool checked = false) {
        MenuEntry made = MenuEntry::of(id);
        made.checked = checked;
        return made;
    };
    const MenuEntry gap = MenuEntry::separator();
    std::vector<actions::Menu> menus = {
        {"File", {gap, entry(ActionId::NewDocument), gap, gap, entry(ActionId::Save)}, false},
        {"Edit", {entry(ActionId::Undo), gap, entry(ActionId::Redo, true)}, false},
        {"Object", {gap, gap}, true},
        {"Tools", {entry(ActionId::ZoomIn)}, false},
        {"View", {entry(ActionId::NextTab), gap}, false},
    };
    // Stores a copy of the list, so the changes made to the local vector further down have no
    // effect until it is set again.
    Globals::of_app().set(actions::Menus{menus});
    QMenu* popup = open_menu();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(entries(popup), (std::vector<std::string>{"File", "Edit", "Object", "Tools", "View"}));
    EXPECT_GE(popup->width(), 160);
    std::vector<std::vector<std::string>> inside;
    int checks = 0;
    for (QAction* action : popup->actions()) {
        QMenu* submenu = action->menu();
        ASSERT_NE(submenu, nullptr);
        EXPECT_TRUE(action->isEnabled());
        EXPECT_GE(submenu->minimumWidth(), 220);
        inside.push_back(entries(submenu));
        for (QAction* item : submenu->actions()) checks += item->isChecked() ? 1 : 0;
    }
    EXPECT_EQ(
        inside,
        (std::vector<std::vector<std::string>>{
            {"New Design", "-", "Save"}, {"Undo", "-", "Redo"}, {}, {"Zoom In"}, {"Show Next Tab", "-"}}));
    // Redo is the one entry made with its check set; a second count would mean the state had
    // leaked to another entry.
    EXPECT_EQ(checks, 1);
    // Opened on a submenu, as a person does.
    hover(popup, popup->actionGeometry(popup->actions().at(0)).center());
    // A submenu opens only after the pointer has rested on its entry for a moment, so real time
    // has to pass here; settling the event loop alone would be too early.
    QTest::qWait(400);
    settle();
    auto* file = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(file, nullptr);
    EXPECT_GE(file->width(), 220);
    popup->close();
    settle();
    // A list changed while the popup is closed shows at the next opening.
    menus.pop_back();
    menus[0].name = "Design";
    Globals::of_app().set(actions::Menus{menus});
    popup = open_menu();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(entries(popup), (std::vector<std::string>{"Design", "Edit", "Object", "Tools"}));
    popup->close();
    // A second click on the button closes the popup and opens none.
    popup = open_menu();
    ASSERT_NE(popup, nullptr);
    // The popup is open at this point, so the click both dismisses it and lands on the button. The
    // button must not take it as a request to open the popup again.
    click(root_->findChild<QWidget*>("menu-button"));
    settle();
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    // No menus at all: an empty popup, 160 px wide.
    Globals::of_app().set(actions::Menus{});
    popup = open_menu();
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->actions().isEmpty());
    EXPECT_GE(popup->width(), 160);
}

TEST_F(MenuButtonTest, EntriesActOnTheDesignInFront) {
    using actions::ActionId;
    std::optional<documents::OpenDoc> doc = documents::new_document();
    ASSERT_TRUE(doc.has_value());
    settle();
    const shell::Tab* tab = shell_->tab(doc->id);
    ASSERT_NE(tab, nullptr);
    int saves = 0;
    // The handler sits on the workspace of this one tab, so the counter rises only when the entry
    // reaches the design in front.
    actions::on(tab->workspace, ActionId::Save, [&saves] { ++saves; });
    // The focus elsewhere: the entry still goes to the canvas of the design in front.
    root_->findChild<QWidget*>("menu-button")->setFocus();
    ASSERT_NE(open_menu(), nullptr);
    ASSERT_TRUE(choose_menu("File > Save").ok());
    settle();
    EXPECT_EQ(saves, 1);
    // Home in front: Save finds no handler, New Design still opens a tab.
    shell_->activate(std::nullopt);
    settle();
    ASSERT_NE(open_menu(), nullptr);
    ASSERT_TRUE(choose_menu("File > Save").ok());
    settle();
    // Still the one save from before: with Home in front no handler is reached, and the entry
    // passes without effect.
    EXPECT_EQ(saves, 0 + 1);
    ASSERT_NE(open_menu(), nullptr);
    ASSERT_TRUE(choose_menu("File > New Design").ok());
    settle();
    settle();
    EXPECT_EQ(shell_->tabs().size(), 2u);
    // The Shell's own commands reach it from Home too.
    shell_->activate(std::nullopt);
    settle();
    ASSERT_NE(open_menu(), nullptr);
    ASSERT_TRUE(choose_menu("View > Show Next Tab").ok());
    settle();
    // Home is the empty value of active(), and the next tab from there is the first one, the
    // design opened at the start and not the one added from the menu.
    EXPECT_EQ(shell_->active(), std::optional<std::uint64_t>(doc->id));
}

// Near `want` in each channel: antialiased edges and the offscreen blending stay within a step or two.
bool near(QColor got, QColor want) {
    // Alpha is not compared, so a transparent pixel with the right colour would pass; the corners
    // are checked for alpha separately.
    return std::abs(got.red() - want.red()) <= 3 && std::abs(got.green() - want.green()) <= 3 &&
           std::abs(got.blue() - want.blue()) <= 3;
}

TEST_F(MenuButtonTest, EveryMenuWearsTheKitsLook) {
    // The tab and canvas menus need a design in front; without one there is no tab or canvas to
    // click.
    ASSERT_TRUE(documents::new_document().has_value());
    settle();
    const std::vector<std::pair<std::string, std::function<QMenu*()>>> menus = {
        {"window", [this] { return open_menu(); }},
        {"window-file", [this]() -> QMenu* {
             QMenu* popup = open_menu();
             if (popup == nullptr) return nullptr;
             hover(popup, popup->actionGeometry(popup->actions().at(0)).center());
             QTest::qWait(400);
             settle();
             QMenu* file = popup->actions().at(0)->menu();
             // The submenu object exists whether or not the hover opened it, so its visibility is
             // checked and null returned otherwise, which fails the test at the caller.
             return file != nullptr && file->isVisible() ? file : nullptr;
         }},
        {"tab", [this]() -> QMenu* {
             // TabView has no meta-object of its own: each widget is checked by its type.
             shell::TabView* tab = nullptr;
             for (QWidget* child : root_->findChildren<QWidget*>())
                 if (tab == nullptr) tab = dynamic_cast<shell::TabView*>(child);
             if (tab == nullptr) return nullptr;
             click(tab, 1, Qt::RightButton);
             settle();
             return qobject_cast<QMenu*>(QApplication::activePopupWidget());
         }},
        {"canvas", [this]() -> QMenu* {
             QWidget* canvas = root_->findChild<QWidget*>("design-canvas");
             if (canvas == nullptr) return nullptr;
             click(canvas, 1, Qt::RightButton);
             settle();
             return qobject_cast<QMenu*>(QApplication::activePopupWidget());
         }},
    };
    for (kit::Mode mode : {kit::Mode::Light, kit::Mode::Dark}) {
        palette::apply(mode);
        settle();
        const kit::Theme& t = kit::theme();
        for (const auto& [name, open] : menus) {
            SCOPED_TRACE(name + (mode == kit::Mode::Light ? " light" : " dark"));
            QMenu* menu = open();
            ASSERT_NE(menu, nullptr);
            EXPECT_NE(dynamic_cast<kit::MenuStyle*>(menu->style()), nullptr);
            // The first entry under the pointer, then the menu's own picture.
            QAction* first = nullptr;
            // Separators and disabled entries are passed over, since the tint checked below
            // belongs to a row that can be active.
            for (QAction* action : menu->actions()) {
                if (!action->isSeparator() && action->isEnabled()) {
                    first = action;
                    break;
                }
            }
            ASSERT_NE(first, nullptr);
            const QRect row = menu->actionGeometry(first);
            hover(menu, row.center());
            settle();
            const QImage picture = menu->grab().toImage();
            const qreal ratio = picture.devicePixelRatio();
            // Takes logical coordinates, while the grabbed image is in device pixels: at a ratio
            // of 2, (10, 5) reads the pixel at (20, 10).
            const auto at = [&](int x, int y) { return picture.pixelColor(int(x * ratio), int(y * ratio)); };
            EXPECT_EQ(at(0, 0).alpha(), 0) << "a rounded corner";
            EXPECT_EQ(at(menu->width() - 1, menu->height() - 1).alpha(), 0) << "a rounded corner";
            EXPECT_TRUE(near(at(2, menu->height() / 2), kit::qcolor(t.popover))) << "the raised surface";
            EXPECT_TRUE(near(at(menu->width() / 2, 0), kit::qcolor(t.border)) ||
                        at(menu->width() / 2, 0) != at(2, menu->height() / 2))
                << "the border";
            const QColor tint = kit::qcolor(t.list_active), surface = kit::qcolor(t.popover);
            // The tint is translucent, so the colour on screen is it laid over the popover
            // surface. With an alpha of 0.5, a channel of 200 over 100 gives 150.
            const auto mix = [&](int over, int under) { return int(std::lround(tint.alphaF() * over + (1 - tint.alphaF()) * under)); };
            const QColor row_tint(mix(tint.red(), surface.red()), mix(tint.green(), surface.green()),
                                  mix(tint.blue(), surface.blue()));
            // Sampled 2 px inside the row's left end, to meet the row's background and not its
            // label.
            EXPECT_TRUE(near(at(row.left() + 2, row.center().y()), row_tint)) << "the active row's tint";
            shoot(root_, "menu-look-" + name + (mode == kit::Mode::Light ? "-light" : "-dark"));
            // Closing the submenu leaves its parent as the active popup, so this repeats until
            // none is left. The next opener needs that, because a click while a popup is open
            // would dismiss it.
            while (QWidget* popup = QApplication::activePopupWidget()) {
                popup->close();
                settle();
            }
        }
    }
    palette::apply(kit::Mode::Light);
}

TEST_F(MenuButtonTest, Pictures) {
    // A design in front: the entries show the keys bound where they act.
    ASSERT_TRUE(documents::new_document().has_value());
    settle();
    for (kit::Mode mode : {kit::Mode::Light, kit::Mode::Dark}) {
        palette::apply(mode);
        const std::string suffix = mode == kit::Mode::Light ? "light" : "dark";
        QMenu* popup = open_menu();
        ASSERT_NE(popup, nullptr);
        // The second menu is opened by hovering and waiting, as its submenu appears only after a
        // delay; the picture then holds the popup and the open submenu together.
        hover(popup, popup->actionGeometry(popup->actions().at(1)).center());
        QTest::qWait(400);
        settle();
        shoot(root_, "menu-edit-open-" + suffix);
        popup->close();
        settle();
    }
    palette::apply(kit::Mode::Light);
}

}  // namespace
}  // namespace olvik::ui_test
