// The window's Shell with real input: the front tab through cycling and removal, the in-place rename,
// the window title, the painted tabs (marks, close, double click, widths, drag, menus, the agent's orb
// and finished dot), against a documents list that records what the Shell asks of it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QProcess>
#include <QTest>
#include <QWindow>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/actions/keymap.h"
#include "app/actions/menu_bar.h"
#include "app/async/clock.h"
#include "app/canvas/canvas_view.h"
#include "app/documents/app_actions.h"
#include "app/documents/closing.h"
#include "app/documents/list.h"
#include "app/editor/editor.h"
#include "app/kit/window_root.h"
#include "app/look/appearance.h"
#include "app/look/palette.h"
#include "app/program/globals.h"
#include "app/settings/updates.h"
#include "app/shell/documents_binding.h"
#include "app/shell/frame.h"
#include "app/shell/menu_button.h"
#include "app/shell/shell.h"
#include "app/shell/tab.h"
#include "app/workspace/workspace.h"
#include "design-core/document/document.h"
#include "ui_test.h"
#include "window_probe.h"

namespace olvik::ui_test {
namespace {

using namespace std::chrono_literals;
using shell::Shell;
using shell::TabView;

// What the Shell asked of the documents list, one line a call: "active", "close 2", "close others 2",
// "rename 1 Poster", "reveal 1", "request close", "close window".
class RecordingDocuments final : public shell::ShellDocuments {
  public:
    // Calls are kept in the order they come. The tests compare the whole list, so an extra or
    // repeated call fails just as a missing one does; they clear the log before the step they look
    // at.
    std::vector<std::string> log;
    // The answer to request_window_close(). With false the Shell has to stop after asking, so no
    // "close window" line may follow "request close".
    bool window_may_close = true;

    void set_active(kit::WindowRoot*) override { log.push_back("active"); }
    void close_tab(kit::WindowRoot*, std::uint64_t id) override {
        log.push_back("close " + std::to_string(id));
    }
    void close_other_tabs(kit::WindowRoot*, std::uint64_t keep) override {
        log.push_back("close others " + std::to_string(keep));
    }
    void rename(kit::WindowRoot*, std::uint64_t id, std::string text) override {
        log.push_back("rename " + std::to_string(id) + " " + text);
    }
    void reveal(kit::WindowRoot*, std::uint64_t id) override {
        log.push_back("reveal " + std::to_string(id));
    }
    bool request_window_close(kit::WindowRoot*) override {
        // Logged before the answer is given, so a refused request shows in the log too.
        log.push_back("request close");
        return window_may_close;
    }
    void close_window(kit::WindowRoot*) override { log.push_back("close window"); }

    // The calls other than the window's activation.
    std::vector<std::string> calls() const {
        // Builds a filtered copy and leaves the log as it is. Activation depends on when the
        // desktop hands the window over, so an "active" line could turn up between the calls a
        // test expects.
        std::vector<std::string> kept;
        for (const std::string& line : log) {
            if (line != "active") kept.push_back(line);
        }
        return kept;
    }
};

// Counts the title and edited-mark changes the window is handed, and the paints of a widget.
class EventCounter final : public QObject {
  public:
    // The counts only rise. A test either compares them as running totals or sets them back to
    // zero before the step it measures.
    int titles = 0;
    int marks = 0;
    int paints = 0;

  protected:
    // An event filter sees only the events of the object it is installed on, so on the window it
    // does not count the paints of the tabs inside it. Returning false lets the event go on to its
    // receiver, so counting changes nothing.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::WindowTitleChange) ++titles;
        if (event->type() == QEvent::ModifiedChange) ++marks;
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

// Makes a design unsaved by a real change: afterwards the document's version no longer equals the
// editor's saved_revision. Setting saved_revision to document.version() makes it clean again,
// which is how the tests stand in for a save.
void edit(Editor& editor) {
    // This object lives to the end of the function, so the create, the attach and changed() all
    // run within its scope.
    Editor::Update update(editor);
    design_core::NodeId layer =
        editor.document.create("div", design_core::Style{}, design_core::Content::children());
    editor.document.attach(layer, std::nullopt, std::nullopt, {0, 0});
    editor.changed();
}

// Holds one Shell in an active window, with a fake clock and a recording documents list. Since
// that list only writes calls down, closing or renaming through the interface leaves the tabs as
// they were; a test that wants a tab gone calls remove_tab() itself.
class ShellTest : public ::testing::Test {
  protected:
    void SetUp() override {
        application();
        testing::bind_keys_once();
        palette::apply(kit::Mode::Light);
        clock_ = std::make_shared<async::FakeClock>();
        // The fake clock goes in before the window and the Shell are made, so nothing built below
        // can take the real time. From here on time passes only through advance().
        async::install_clock(clock_);
        documents_ = std::make_shared<RecordingDocuments>();
        root_ = std::make_unique<kit::WindowRoot>();
        root_->setObjectName("window");
        // The Shell belongs to the root it is made for and set into. shell_ is a plain pointer for
        // the tests to use, must not be deleted here, and is no longer valid once TearDown resets
        // root_.
        shell_ = new Shell(root_.get(), documents_);
        root_->set_content(shell_);
        root_->resize(size_);
        root_->show();
        root_->activateWindow();
        // Focus and key input need a window that is both shown and active. A failed ASSERT in
        // SetUp makes gtest skip the test's body, but TearDown still runs.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(root_.get()));
        ASSERT_TRUE(QTest::qWaitForWindowActive(root_.get()));
        settle();
    }
    void TearDown() override {
        // The window goes first, while the fake clock is still installed. The settle() then runs
        // what its end left queued, and only after that is the clock taken away.
        root_.reset();
        settle();
        async::install_clock(nullptr);
    }

    // A design tab with a new editor; ids count from 1.
    EditorHandle add(std::string name = {}) {
        EditorHandle editor = Editor::create(EditorSetup{std::vector<std::string>{}});
        // An empty name leaves the editor's own in place; with no path either, the tab is titled
        // "Untitled".
        if (!name.empty()) editor->name = name;
        shell_->add_document(next_id_++, editor);
        settle();
        return editor;
    }
    void add_settings() {
        // Takes its id from the same counter as add(). The id is used up even when Settings is
        // already open, so a second call raises next_id_ without making a tab.
        shell_->open_settings(next_id_++);
        settle();
    }
    // Gives the painted view in the bar. The record with the tab's kind, workspace or settings
    // page comes from shell_->tab(id) instead.
    TabView* tab(std::uint64_t id) { return shell_->frame()->tab_view(id); }
    // A name that is not found counts as a failure at once and gives null. ADD_FAILURE does not
    // end the test, so a caller that cannot go on without the widget adds its own ASSERT.
    QWidget* find(std::string_view id) {
        Result<QWidget*> found = element(id);
        if (!found.ok()) {
            ADD_FAILURE() << found.error();
            return nullptr;
        }
        return found.value();
    }
    // The ids in the order of the Shell's tab records, the order that dragging and move_tab()
    // change.
    std::vector<std::uint64_t> order() const {
        std::vector<std::uint64_t> ids;
        for (const shell::Tab& tab : shell_->tabs()) ids.push_back(tab.id);
        return ids;
    }
    // For design tabs only: the canvas is reached through the tab's workspace, and neither the tab
    // nor the workspace is checked for null.
    canvas::CanvasView* canvas_of(std::uint64_t id) { return shell_->tab(id)->workspace->canvas(); }
    // Settling after the clock has moved lets whatever became due in that time run before the test
    // looks at the result.
    void advance(std::chrono::milliseconds by) {
        clock_->advance(by);
        settle();
    }

    // SetUp sizes the window from this. A test that changes it later has to resize the root as
    // well, since the window is already up and the expected right edges are worked out from size_.
    QSize size_{1000, 600};
    std::shared_ptr<async::FakeClock> clock_;
    std::shared_ptr<RecordingDocuments> documents_;
    std::unique_ptr<kit::WindowRoot> root_;
    Shell* shell_ = nullptr;
    std::uint64_t next_id_ = 1;
};

// ---- The front tab ----

TEST_F(ShellTest, NewTabsGoRightAndComeToTheFrontWithTheirCanvasFocused) {
    // The window was activated as it opened: the list heard of it.
    EXPECT_EQ(documents_->log, (std::vector<std::string>{"active"}));
    add("A");
    add("B");
    EXPECT_EQ(order(), (std::vector<std::uint64_t>{1, 2}));
    EXPECT_EQ(shell_->active(), 2u);
    // Coming to the front includes the keyboard focus: tab 2's canvas has it without a click.
    EXPECT_EQ(QApplication::focusWidget(), canvas_of(2));
    EXPECT_EQ(shell_->frame()->shown(), shell_->tab(2)->workspace.data());
}

struct CycleCase {
    const char* name;
    int tabs;
    std::optional<std::uint64_t> from;  // nothing: Home
    const char* key;
    std::optional<std::uint64_t> to;
};

// The ring is Home, 1, 2 and back to Home. Next from 2 therefore gives Home and previous from Home
// gives 2; without tabs Home is the whole ring, so either key stays there.
TEST_F(ShellTest, NextAndPreviousTabGoRoundHomeAndTheTabs) {
    const CycleCase cases[] = {
        {"next from Home", 2, std::nullopt, "ctrl-tab", 1},
        {"previous from Home", 2, std::nullopt, "ctrl-shift-tab", 2},
        {"next from the last", 2, 2, "ctrl-tab", std::nullopt},
        {"previous from the first", 2, 1, "ctrl-shift-tab", std::nullopt},
        {"next without tabs", 0, std::nullopt, "ctrl-tab", std::nullopt},
        {"previous without tabs", 0, std::nullopt, "ctrl-shift-tab", std::nullopt},
    };
    for (const CycleCase& c : cases) {
        SCOPED_TRACE(c.name);
        while (!shell_->tabs().empty()) shell_->remove_tab(shell_->tabs().front().id);
        // With the tabs of the last case removed, the ids start again at 1, so the numbers in the
        // table mean the same tabs in each case.
        next_id_ = 1;
        for (int i = 0; i < c.tabs; ++i) add(std::string(1, char('A' + i)));
        shell_->activate(c.from);
        // The keys reach the Shell wherever the focus is inside it, Home's page included.
        shell_->frame()->tab_bar()->setFocus();
        ASSERT_TRUE(key(c.key).ok());
        EXPECT_EQ(shell_->active(), c.to);
    }
}

// `then` is the front tab expected after the removal.
struct RemoveCase {
    const char* name;
    std::uint64_t front;
    std::uint64_t removed;
    std::optional<std::uint64_t> then;
};

// With tabs 1, 2, 3 the right neighbour is preferred: removing 2 brings 3. Removing 3 leaves
// nothing to its right, so 2 comes. Removing a tab that is not in front changes only the row.
TEST_F(ShellTest, RemovingATabBringsItsNeighbourOrHome) {
    const RemoveCase cases[] = {
        {"the front in the middle: its right neighbour", 2, 2, 3},
        {"the front at the end: its left neighbour", 3, 3, 2},
        {"a background tab: the front stays", 1, 3, 1},
        {"an unknown id: nothing", 2, 9, 2},
    };
    for (const RemoveCase& c : cases) {
        SCOPED_TRACE(c.name);
        while (!shell_->tabs().empty()) shell_->remove_tab(shell_->tabs().front().id);
        next_id_ = 1;
        add("A");
        add("B");
        add("C");
        shell_->activate(c.front);
        // Taken after the activation and just before the removal, so that for the unknown id 9 any
        // render at all shows as a difference.
        const std::uint64_t renders = shell_->renders();
        shell_->remove_tab(c.removed);
        settle();
        EXPECT_EQ(shell_->active(), c.then);
        if (c.removed == 9) EXPECT_EQ(shell_->renders(), renders);
        if (c.then) EXPECT_EQ(QApplication::focusWidget(), canvas_of(*c.then));
    }
    // The last tab: Home, and the window stays.
    while (shell_->tabs().size() > 1) shell_->remove_tab(shell_->tabs().back().id);
    // The loop above stops at one tab, so this is the removal with no neighbour on either side.
    shell_->remove_tab(shell_->tabs().front().id);
    settle();
    EXPECT_EQ(shell_->active(), std::nullopt);
    EXPECT_EQ(shell_->frame()->shown(), shell_->home());
    EXPECT_TRUE(root_->isVisible());
}

TEST_F(ShellTest, SettingsOpensOnceAndUnknownIdsShowHome) {
    add("A");
    add_settings();
    // The second call is handed id 3, but the tab already open is brought forward under its own
    // id: the count stays 1 and the front is 2.
    add_settings();
    int settings = 0;
    for (const shell::Tab& tab : shell_->tabs()) settings += tab.kind == shell::TabKind::Settings;
    EXPECT_EQ(settings, 1);
    EXPECT_EQ(shell_->active(), 2u);
    EXPECT_EQ(QApplication::focusWidget(), shell_->tab(2)->settings.data());
    shell_->activate(42);
    EXPECT_EQ(shell_->active(), std::nullopt);
    // Tab 2 is still open, only not in front. No rename starts because Settings has no name of its
    // own to change.
    shell_->start_rename(2);
    EXPECT_FALSE(shell_->rename().has_value());
}

TEST_F(ShellTest, CloseWindowClosesTheFrontTabOrAsksForTheWindow) {
    add("A");
    ASSERT_TRUE(key("secondary-w").ok());
    settle();
    EXPECT_EQ(documents_->calls(), (std::vector<std::string>{"close 1"}));
    documents_->log.clear();
    // The recording list has not removed tab 1, so Home must be brought to the front by hand
    // before the same key can ask for the window.
    shell_->activate(std::nullopt);
    shell_->frame()->tab_bar()->setFocus();
    ASSERT_TRUE(key("secondary-w").ok());
    settle();
    EXPECT_EQ(documents_->calls(), (std::vector<std::string>{"request close", "close window"}));
    documents_->log.clear();
    documents_->window_may_close = false;
    // The same key with the list refusing: the Shell asks once and does not go on to close the
    // window.
    ASSERT_TRUE(key("secondary-w").ok());
    settle();
    EXPECT_EQ(documents_->calls(), (std::vector<std::string>{"request close"}));
}

TEST_F(ShellTest, AChangeOfTheDesktopsAppearanceRecoloursTheInterface) {
    kit::Appearance& appearance = kit::Appearance::of_app();
    appearance.set_fixed(kit::Mode::Dark);
    settle();
    EXPECT_EQ(kit::theme().mode, kit::Mode::Dark);
    appearance.set_fixed(kit::Mode::Light);
    settle();
    EXPECT_EQ(kit::theme().mode, kit::Mode::Light);
    // The appearance is shared by the whole program and outlives this test's window, so the fixed
    // mode is dropped again for the tests that follow.
    appearance.set_fixed(std::nullopt);
}

// ---- Rename ----

TEST_F(ShellTest, EnterCommitsOnceAndRefocusesTheCanvas) {
    add("Card");
    // The focus starts on the tab, not on the canvas. The last check can then only pass if the
    // commit moved the focus there.
    tab(1)->setFocus();
    shell_->start_rename(1);
    settle();
    ASSERT_TRUE(shell_->rename().has_value());
    QLineEdit* input = shell_->rename()->input;
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(QApplication::focusWidget(), input);
    // The whole name is selected, so typing replaces it: the result is "Poster" and not
    // "CardPoster".
    EXPECT_EQ(input->selectedText(), "Card");
    type("Poster");
    ASSERT_TRUE(key("enter").ok());
    settle();
    // Exactly one call. Enter ends the rename, and the field loses the focus as it goes; if that
    // loss committed as well, a second "rename 1 Poster" would stand here.
    EXPECT_EQ(documents_->calls(), (std::vector<std::string>{"rename 1 Poster"}));
    EXPECT_FALSE(shell_->rename().has_value());
    EXPECT_EQ(QApplication::focusWidget(), canvas_of(1));
}

TEST_F(ShellTest, AClickElsewhereCommitsAndLeavesTheFocus) {
    add("Card");
    shell_->start_rename(1);
    settle();
    type("Poster");
    click(find("home-tab"));
    settle();
    EXPECT_EQ(documents_->calls(), (std::vector<std::string>{"rename 1 Poster"}));
    EXPECT_FALSE(shell_->rename().has_value());
    // Unlike Enter, a commit by a click does not send the focus back to the canvas, since the
    // person has gone elsewhere on purpose.
    EXPECT_NE(QApplication::focusWidget(), canvas_of(1));
}

TEST_F(ShellTest, ANewRenameDropsTheOldOneUncommitted) {
    add("A");
    add("B");
    shell_->start_rename(1);
    settle();
    type("Dropped");
    // Starting a second rename while the first field still holds "Dropped" must not count as
    // leaving that field, which would commit the text; the empty call list below checks this.
    shell_->start_rename(2);
    settle();
    ASSERT_TRUE(shell_->rename().has_value());
    EXPECT_EQ(shell_->rename()->id, 2u);
    EXPECT_EQ(QApplication::focusWidget(), shell_->rename()->input.data());
    EXPECT_TRUE(documents_->calls().empty());
    // A click on the tab being renamed keeps it open.
    click(tab(2), 1, Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_TRUE(shell_->rename().has_value());
}

// ---- The window title ----

TEST_F(ShellTest, TheTitleFollowsTheFrontTabAndIsSetOnlyOnAChange) {
    EventCounter counter;
    // Installed after the Shell has given the window its first title, so the totals below start
    // from zero at Home.
    root_->installEventFilter(&counter);
    // The title and the mark are each handed to the window once per change of their own.
    auto expect_title = [&](const char* title, bool edited, int titles, int marks) {
        // `titles` and `marks` are totals since the filter was installed, not changes since the
        // last call. An expected number that stays the same therefore says that nothing was handed
        // over in between.
        settle();
        EXPECT_EQ(shell_->window_title(), title);
        // "[*]" is Qt's placeholder for the edited mark. windowTitle() returns it unreplaced,
        // while the Shell's own window_title() does not hold it.
        EXPECT_EQ(root_->windowTitle(), QString(title) + "[*]");
        EXPECT_EQ(root_->isWindowModified(), edited);
        EXPECT_EQ(counter.titles, titles);
        EXPECT_EQ(counter.marks, marks);
    };
    // Home was titled when the Shell was made.
    EXPECT_EQ(shell_->window_title(), "Olvik");
    EXPECT_FALSE(root_->isWindowModified());

    EditorHandle editor = add();
    edit(*editor);
    expect_title("Untitled", true, 1, 1);
    editor->path = std::filesystem::path("/tmp/designs/Poster.olvik");
    // The fields are written directly, so the Shell hears of them through notify(). Equal
    // revisions mean saved: the name and the mark both change, and each count goes from 1 to 2.
    editor->saved_revision = editor->document.version();
    editor->notify();
    expect_title("Poster", false, 2, 2);
    add_settings();
    // The saved design and Settings are both unedited, so the title count goes to 3 while the mark
    // count stays at 2.
    expect_title("Settings", false, 3, 2);
    shell_->activate(1);
    expect_title("Poster", false, 4, 2);

    // A notification that changes nothing shown renders nothing and repaints no tab.
    EventCounter paints;
    tab(1)->installEventFilter(&paints);
    settle();
    // The settle() above lets paints still waiting from the steps before arrive first, so that
    // only those caused by the notification are counted.
    paints.paints = 0;
    const std::uint64_t renders = shell_->renders();
    editor->notify();
    settle();
    EXPECT_EQ(shell_->renders(), renders);
    EXPECT_EQ(paints.paints, 0);
    expect_title("Poster", false, 4, 2);
}

TEST_F(ShellTest, ATitleHoldingTheMarksPlaceholderShowsAsItIs) {
    EditorHandle editor = add("Draft [*] v2");
    settle();
    ASSERT_NE(root_->windowHandle(), nullptr);
    // The window handle holds the title after Qt has dealt with the placeholder, as the desktop
    // gets it. The "[*]" in the design's name must survive that, and only the one added at the end
    // may turn into "*".
    EXPECT_EQ(root_->windowHandle()->title(), "Draft [*] v2");
    edit(*editor);
    settle();
    EXPECT_EQ(root_->windowHandle()->title(), "Draft [*] v2*");
}

TEST_F(ShellTest, TheUpdateButtonShowsOnlyWithANewerVersion) {
    // The entry is shared by the whole program, so it is removed first in case one is set, and
    // again at the end.
    Globals::of_app().remove<Updates>();
    settle();
    QWidget* new_tab = find("new-tab");
    QWidget* settings = find("settings-button");
    EXPECT_FALSE(element("update").ok());
    // 28 is the width of a bar button and 4 the gap between neighbours. Without an update the
    // settings button follows the new-tab button directly, with no room held for the hidden one.
    EXPECT_EQ(settings->x(), new_tab->x() + 28 + 4);
    Globals::of_app().set(Updates{std::string("0.2.0")});
    settle();
    QWidget* update = find("update");
    ASSERT_NE(update, nullptr);
    EXPECT_EQ(update->toolTip(), "Olvik 0.2.0 is available");
    EXPECT_EQ(update->x(), new_tab->x() + 28 + 4);
    EXPECT_EQ(settings->x(), update->x() + update->width() + 4);
    // QRect::right() is the last pixel inside, hence the 1. In a window 1000 wide the button ends
    // at 995: 1000 - 1, less the 4 px gap before the caption space, which has no width here.
    EXPECT_EQ(settings->geometry().right(), size_.width() - 1 - 4);
    Globals::of_app().remove<Updates>();
    settle();
    EXPECT_FALSE(element("update").ok());
}

TEST_F(ShellTest, TheMenuSlotAndCaptionSpaceKeepTheirWidthsInTheBar) {
    shell::TabBar* bar = shell_->frame()->tab_bar();
    bar->menu_slot()->resize(28, 28);
    bar->caption_space()->resize(120, 28);
    settle();
    // 12 px of padding, the 28 px slot and a 4 px gap put the Home button at 44.
    EXPECT_EQ(find("home-tab")->x(), 12 + 28 + 4);
    // The caption space takes 120 px at the right end, so the settings button ends at 1000 - 1 -
    // 120 - 4 = 875.
    EXPECT_EQ(find("settings-button")->geometry().right(), size_.width() - 1 - 120 - 4);
}

TEST_F(ShellTest, TheHomeAndSettingsButtonsShowTheirTabInFront) {
    // The cast is not checked at run time: both names must belong to a BarButton.
    auto* home = static_cast<shell::BarButton*>(find("home-tab"));
    auto* settings = static_cast<shell::BarButton*>(find("settings-button"));
    EXPECT_TRUE(home->front());
    EXPECT_FALSE(settings->front());
    add_settings();
    EXPECT_FALSE(home->front());
    EXPECT_TRUE(settings->front());
    click(home);
    EXPECT_EQ(shell_->active(), std::nullopt);
    EXPECT_TRUE(home->front());
    // Again while Home is in front: nothing changes.
    const std::uint64_t renders = shell_->renders();
    click(home);
    EXPECT_EQ(shell_->active(), std::nullopt);
    EXPECT_EQ(shell_->window_title(), "Olvik");
    EXPECT_GE(shell_->renders(), renders);
}

// ---- The keyboard ----

// The controls Tab reaches in the window as it shows now: visible, enabled, taking the focus by Tab.
std::set<QWidget*> tab_stops(QWidget* window) {
    std::set<QWidget*> stops;
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        // isVisible() is false for a widget inside a hidden parent, so pages that are not in front
        // add nothing. Testing the TabFocus bit also takes in policies such as StrongFocus, which
        // contain it.
        if (widget->isVisible() && widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus)) {
            stops.insert(widget);
        }
    }
    return stops;
}

// The names Tab (or Shift+Tab) visits from the focus until it comes back round, starting at the menu
// button; empty when it never comes back.
std::vector<std::string> tab_walk(const char* keystroke) {
    std::vector<QWidget*> visited;
    for (int i = 0; i < 200; ++i) {
        if (!key(keystroke).ok()) return {};
        settle();
        QWidget* focus = QApplication::focusWidget();
        if (focus == nullptr) return {};
        if (std::find(visited.begin(), visited.end(), focus) != visited.end()) {
            // The walk has to close at the widget it began with. A walk such as A, B, C, B would
            // go round for ever without A, so it is reported even though every name was visited.
            if (focus != visited.front()) ADD_FAILURE() << "came back to " << focus->objectName().toStdString();
            break;
        }
        visited.push_back(focus);
    }
    std::vector<std::string> names;
    for (QWidget* widget : visited) names.push_back(widget->objectName().toStdString());
    const auto menu = std::find(names.begin(), names.end(), "menu-button");
    // Turns the round so that it starts at the menu button, wherever the focus was at first. If
    // that name was not visited, `menu` is the end and the order stays as it is.
    std::rotate(names.begin(), menu, names.end());
    return names;
}

// Tabs until `target` has the focus; false when Tab never reaches it.
bool tab_to(QWidget* target) {
    // The focus is looked at before each press, so a target that already has it gets no key at
    // all. The limit ends the loop when the target is not on the round.
    for (int i = 0; i < 200 && QApplication::focusWidget() != target; ++i) {
        if (!key("tab").ok()) return false;
        settle();
    }
    return QApplication::focusWidget() == target;
}

TEST_F(ShellTest, TabVisitsEveryControlOnceInTheOrderTheyShow) {
    add("A");
    add("B");
    // Brings Home to the front, so its start buttons follow the bar in the walk in place of a
    // design's controls.
    click(find("home-tab"));
    settle();
    ASSERT_EQ(shell_->active(), std::nullopt);
    const std::vector<std::string> walk = tab_walk("tab");
    const std::vector<std::string> bar = {"menu-button", "home-tab", "tab-1", "close-tab-1", "tab-2",
                                          "close-tab-2", "new-tab", "settings-button", "start-new",
                                          "start-open", "start-settings"};
    // Must hold before the next line, which reads the first bar.size() names of the walk.
    ASSERT_GE(walk.size(), bar.size());
    EXPECT_EQ(std::vector<std::string>(walk.begin(), walk.begin() + bar.size()), bar);
    std::set<std::string> stops;
    for (QWidget* widget : tab_stops(root_.get())) stops.insert(widget->objectName().toStdString());
    EXPECT_EQ(std::set<std::string>(walk.begin(), walk.end()), stops) << "every control, once";
    // A set hides repeats, so equal sets alone do not rule out a control visited twice; the equal
    // sizes do.
    EXPECT_EQ(walk.size(), stops.size());
    // Shift+Tab goes the same way back.
    std::vector<std::string> back = tab_walk("shift-tab");
    // Both walks start at the menu button, so only the rest is turned round: forward a, b, c comes
    // back as a, c, b, and reversing all but the first gives a, b, c again.
    std::reverse(back.begin() + 1, back.end());
    EXPECT_EQ(back, walk);
}

// With a design in front, the order among the workspace's controls is left open. Only the bar's
// order at the start is fixed, and that every stop comes exactly once.
TEST_F(ShellTest, TheWorkspacesControlsFollowTheBarOnce) {
    add("A");
    const std::vector<std::string> walk = tab_walk("tab");
    ASSERT_FALSE(walk.empty());
    std::set<std::string> stops;
    for (QWidget* widget : tab_stops(root_.get())) stops.insert(widget->objectName().toStdString());
    EXPECT_EQ(std::set<std::string>(walk.begin(), walk.end()), stops);
    EXPECT_EQ(walk.size(), stops.size()) << "no control twice";
    const std::vector<std::string> bar = {"menu-button", "home-tab", "tab-1", "close-tab-1", "new-tab",
                                          "settings-button"};
    EXPECT_EQ(std::vector<std::string>(walk.begin(), walk.begin() + bar.size()), bar);
}

struct PressCase {
    const char* control;
    const char* keystroke;
    std::optional<std::uint64_t> front;  // the front tab after the press
    const char* call;                     // what the documents list was asked, or nothing
};

// Pressing close-tab-1 leaves 2 in front: the close button does not activate its tab. Since the
// recording list removes nothing, both tabs are still there for the cases that follow.
TEST_F(ShellTest, SpaceAndReturnPressTheFocusedControl) {
    const std::vector<PressCase> cases = {
        {"home-tab", "enter", std::nullopt, nullptr}, {"home-tab", "space", std::nullopt, nullptr},
        {"tab-1", "enter", 1, nullptr},               {"tab-2", "space", 2, nullptr},
        {"close-tab-1", "enter", 2, "close 1"},       {"close-tab-2", "space", 2, "close 2"},
    };
    add("A");
    add("B");
    for (const PressCase& c : cases) {
        SCOPED_TRACE(std::string(c.control) + " " + c.keystroke);
        // Each case starts with tab 2 in front, so the case that presses tab-1 has a front to
        // change.
        shell_->activate(2);
        settle();
        documents_->log.clear();
        ASSERT_TRUE(tab_to(find(c.control)));
        ASSERT_TRUE(key(c.keystroke).ok());
        settle();
        EXPECT_EQ(shell_->active(), c.front);
        EXPECT_EQ(documents_->calls(), c.call ? std::vector<std::string>{c.call} : std::vector<std::string>{});
    }
    // The menu button opens its popup on either key, with the first menu ready for the arrows.
    actions::set_menus();
    for (const char* keystroke : {"enter", "space"}) {
        SCOPED_TRACE(keystroke);
        shell::MenuButton* button = shell_->frame()->tab_bar()->menu_button();
        ASSERT_TRUE(tab_to(button));
        ASSERT_TRUE(key(keystroke).ok());
        settle();
        // A QPointer turns null if the menu is deleted when it closes. The last check accepts
        // either outcome, deleted or only hidden.
        QPointer<QMenu> popup = button->popup();
        ASSERT_NE(popup, nullptr);
        EXPECT_TRUE(popup->isVisible());
        EXPECT_EQ(popup->activeAction(), popup->actions().front());
        EXPECT_EQ(QApplication::activePopupWidget(), popup.data());
        ASSERT_TRUE(key("escape").ok());
        settle();
        EXPECT_TRUE(popup.isNull() || !popup->isVisible());
    }
}

TEST_F(ShellTest, F10OpensTheMenuWhereverTheFocusIs) {
    actions::set_menus();
    shell::MenuButton* button = shell_->frame()->tab_bar()->menu_button();
    const std::vector<std::pair<const char*, std::function<void()>>> places = {
        {"Home", [] {}},
        {"a design's canvas", [this] { add("A"); }},
        {"Settings", [this] { add_settings(); }},
    };
    // The places build on each other: the design is added on top of Home and Settings on top of
    // the design, so each round has another page in front when F10 is pressed.
    for (const auto& [name, go] : places) {
        SCOPED_TRACE(name);
        go();
        ASSERT_TRUE(key("f10").ok());
        settle();
        QPointer<QMenu> popup = button->popup();
        ASSERT_NE(popup, nullptr);
        EXPECT_TRUE(popup->isVisible());
        ASSERT_NE(popup->activeAction(), nullptr);
        EXPECT_EQ(popup->activeAction(), popup->actions().front());
        EXPECT_EQ(QApplication::activePopupWidget(), popup.data()) << "no submenu opened by itself";
        ASSERT_TRUE(key("escape").ok());
        settle();
        EXPECT_TRUE(popup.isNull() || !popup->isVisible());
    }
}

// ---- Tabs ----

TEST_F(ShellTest, CloseMarksFollowTheFrontTheUnsavedStateAndThePointer) {
    EditorHandle a = add("A");
    EditorHandle b = add("B");
    shell_->activate(1);
    settle();
    hover(find("home-tab"));
    using Mark = TabView::CloseMark;
    // The pointer decides first: a hovered tab shows the cross. Otherwise an unsaved tab shows the
    // dot, a clean one in front the cross, and a clean one in the background nothing.
    EXPECT_EQ(tab(1)->close_mark(), Mark::Cross);  // clean front
    EXPECT_EQ(tab(2)->close_mark(), Mark::None);   // clean background
    hover(tab(2));
    EXPECT_EQ(tab(2)->close_mark(), Mark::Cross);
    edit(*a);
    edit(*b);
    settle();
    hover(find("home-tab"));
    EXPECT_EQ(tab(1)->close_mark(), Mark::Dot);
    EXPECT_EQ(tab(2)->close_mark(), Mark::Dot);
    hover(tab(1));
    EXPECT_EQ(tab(1)->close_mark(), Mark::Cross);
    hover(tab(2));
    EXPECT_EQ(tab(2)->close_mark(), Mark::Cross);
}

TEST_F(ShellTest, TheCrossOfABackgroundTabClosesItWithoutActivating) {
    add("A");
    add("B");
    shell_->activate(1);
    settle();
    // A clean background tab has no mark until the pointer is over it, so it is hovered before the
    // click, as a person would do it.
    hover(tab(2));
    click(find("close-tab-2"));
    EXPECT_EQ(documents_->calls(), (std::vector<std::string>{"close 2"}));
    EXPECT_EQ(shell_->active(), 1u);
}

TEST_F(ShellTest, ADoubleClickRenamesDesignTabsOnly) {
    add("A");
    add_settings();
    // With Home in front, the checks on the active tab show that the double click also activates
    // the tab it lands on.
    shell_->activate(std::nullopt);
    click(tab(2), 2);
    EXPECT_EQ(shell_->active(), 2u);
    EXPECT_FALSE(shell_->rename().has_value());
    click(tab(1), 2);
    EXPECT_EQ(shell_->active(), 1u);
    ASSERT_TRUE(shell_->rename().has_value());
    EXPECT_EQ(shell_->rename()->id, 1u);
}

TEST_F(ShellTest, TabsShareTheStripBetween96And220) {
    add("A");
    add("B");
    // Shared evenly, two tabs would each get more than 220 px of a 1000 px window, so the upper
    // limit holds and the rest of the strip stays empty.
    for (std::uint64_t id : {1u, 2u}) EXPECT_EQ(tab(id)->width(), 220);
    // Goes past add() so that the layout settles once, not 28 times. With 30 tabs an even share is
    // at most 1000 / 30, about 33 px, so the lower limit of 96 holds and the strip overflows.
    for (int i = 0; i < 28; ++i)
        shell_->add_document(next_id_++, Editor::create(EditorSetup{std::vector<std::string>{}}));
    settle();
    for (const shell::Tab& record : shell_->tabs()) EXPECT_EQ(tab(record.id)->width(), 96) << record.id;
    // The buttons keep their place at the right end.
    EXPECT_EQ(find("settings-button")->geometry().right(), size_.width() - 1 - 4);
}

struct DragCase {
    const char* name;
    std::uint64_t dragged;
    std::uint64_t onto;
    std::vector<std::uint64_t> then;
};

// The dragged tab is taken out first and then put before the target. A on C: B, C remain, and A
// goes before C, giving B, A, C. A on B therefore changes nothing.
TEST_F(ShellTest, ADragLandsATabJustBeforeTheOneItIsDroppedOn) {
    const DragCase cases[] = {
        {"A on C", 1, 3, {2, 1, 3}},
        {"C on A", 3, 1, {3, 1, 2}},
        {"A on B", 1, 2, {1, 2, 3}},
        {"A on A", 1, 1, {1, 2, 3}},
    };
    add("A");
    add("B");
    add("C");
    for (const DragCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Back to A, B, C.
        shell_->move_tab(1, 2);
        // From C, A, B the first move changes nothing, this one gives B, C, A and the last one A,
        // B, C. The other orders the cases leave behind come out the same, which the ASSERT
        // confirms.
        shell_->move_tab(2, 3);
        shell_->move_tab(1, 2);
        settle();
        ASSERT_EQ(order(), (std::vector<std::uint64_t>{1, 2, 3}));
        const std::uint64_t front = *shell_->active();
        drag(tab(c.dragged), tab(c.onto));
        EXPECT_EQ(order(), c.then);
        // Dragging a background tab does not bring it to the front, and the preview is gone once
        // it is dropped.
        EXPECT_EQ(shell_->active(), front);
        EXPECT_EQ(tab(c.dragged)->preview(), nullptr);
    }
    // Onto the empty part of the strip, and a drag from outside the program: nothing moves.
    drag(tab(1), find("tab-strip"), Qt::LeftButton, {}, QPoint(find("tab-strip")->width() - 10, 14));
    EXPECT_EQ(order(), (std::vector<std::uint64_t>{1, 2, 3}));
    // Plain text is not a tab being dragged, even if it reads like one: the tab refuses the drop.
    QMimeData text;
    text.setText("tab 1");
    EXPECT_FALSE(drop(tab(2), text));
    EXPECT_EQ(order(), (std::vector<std::uint64_t>{1, 2, 3}));
}

TEST_F(ShellTest, TheTabMenuIsBuiltForItsKind) {
    add("A");
    add_settings();
    auto entries = [](QMenu* menu) {
        std::vector<std::string> labels;
        for (QAction* action : menu->actions())
            labels.push_back(action->isSeparator() ? "-" : action->text().toStdString());
        return labels;
    };
    // The caller owns the menu that make_menu() returns, so it is held here only to read its
    // entries.
    std::unique_ptr<QMenu> settings(tab(2)->make_menu());
    EXPECT_EQ(entries(settings.get()), (std::vector<std::string>{"Close Tab", "Close Other Tabs"}));
    std::unique_ptr<QMenu> design(tab(1)->make_menu());
    EXPECT_EQ(entries(design.get()),
              (std::vector<std::string>{"Close Tab", "Close Other Tabs", "-", "Rename…", "Show in Files"}));
    // Through the right button, as a person opens it.
    struct Choice {
        const char* label;
        std::string call;
    };
    // The choices only reach the recording list, so tab 1 stays open even after "Close Tab" and
    // can be clicked again for the next one.
    for (const Choice& choice : {Choice{"Close Tab", "close 1"}, Choice{"Close Other Tabs", "close others 1"},
                                 Choice{"Show in Files", "reveal 1"}}) {
        documents_->log.clear();
        click(tab(1), 1, Qt::RightButton);
        ASSERT_TRUE(choose_menu(choice.label).ok()) << choice.label;
        settle();
        EXPECT_EQ(documents_->calls(), (std::vector<std::string>{choice.call}));
    }
    click(tab(1), 1, Qt::RightButton);
    ASSERT_TRUE(choose_menu("Rename…").ok());
    settle();
    // Rename does not ask the documents list at once: it opens the field in the tab, and the list
    // hears only of the committed name.
    ASSERT_TRUE(shell_->rename().has_value());
    EXPECT_EQ(QApplication::focusWidget(), shell_->rename()->input.data());
}

TEST_F(ShellTest, TheOrbShowsWhileAnAgentWorksAndTheDotUntilTheTabIsActivated) {
    EditorHandle editor = add("A");
    add("B");
    using Indicator = TabView::Indicator;
    // The editor's own time, so the call is recorded at a moment that advance() moves on from: 119
    // s later the orb still shows, and one more second reaches the limit.
    const Instant start = editor->now();
    editor->agent.record_call("create_artboard", start);
    editor->notify();
    settle();
    EXPECT_EQ(tab(1)->indicator(), Indicator::Orb);
    EXPECT_TRUE(find("agent-orb-1")->isVisible());
    advance(119s);
    EXPECT_EQ(tab(1)->indicator(), Indicator::Orb);
    // At 120 seconds it goes without any input.
    advance(1s);
    EXPECT_EQ(tab(1)->indicator(), Indicator::None);

    editor->agent.finish(editor->now());
    // Set by hand, since the test has no agent to finish its work. Unlike the orb, the dot has no
    // time limit: 600 s change nothing, and the click that activates the tab clears the flag.
    editor->finished_work = true;
    editor->notify();
    settle();
    EXPECT_EQ(tab(1)->indicator(), Indicator::Finished);
    advance(600s);
    EXPECT_EQ(tab(1)->indicator(), Indicator::Finished);
    click(tab(1));
    EXPECT_EQ(shell_->active(), 1u);
    EXPECT_FALSE(editor->finished_work);
    EXPECT_EQ(tab(1)->indicator(), Indicator::None);
}

// ---- The program's documents list around the Shell ----

class ListShellTest : public ::testing::Test {
  protected:
    void SetUp() override {
        application();
        testing::bind_keys_once();
        palette::apply(kit::Mode::Light);
        documents::register_actions(QString());
        // Leaving the program does nothing here, so a test that closes windows cannot end the test
        // process.
        documents::set_program_exit([](int) {});
        // The list is shared by the whole program, so each test starts by emptying it.
        documents::Documents::close_all();
    }
    void TearDown() override {
        // Closed while the exit set in SetUp still does nothing; only then is it taken away.
        documents::Documents::close_all();
        documents::set_program_exit({});
        settle();
    }
    // A new window of the list, with its root and Shell.
    static std::pair<kit::WindowRoot*, shell::Shell*> open_window() {
        std::optional<documents::WindowEntry> entry = documents::open_window();
        // Gives two nulls when no window was opened, and a null Shell when the entry's tabs are
        // something else, so a test checks the pair before using it.
        if (!entry) return {nullptr, nullptr};
        return {documents::root_of(entry->window), qobject_cast<shell::Shell*>(entry->tabs.data())};
    }
};

TEST_F(ListShellTest, ClosingKeepsChangedDesignsAndRemovesTheRest) {
    auto [window, shell_view] = open_window();
    ASSERT_NE(window, nullptr);
    ASSERT_NE(shell_view, nullptr);
    settle();
    EXPECT_EQ(window->size(), QSize(1440, 900));
    EXPECT_TRUE(window->isVisible());
    shell::Shell& shell = *shell_view;
    std::optional<documents::OpenDoc> clean = documents::new_document();
    std::optional<documents::OpenDoc> changed = documents::new_document();
    std::optional<documents::OpenDoc> kept = documents::new_document();
    ASSERT_TRUE(clean && changed && kept);
    settle();
    edit(*changed->editor);
    ASSERT_TRUE(actions::dispatch(actions::ActionId::OpenSettings, &shell));
    settle();
    ASSERT_EQ(shell.tabs().size(), 4u);
    // Settings is a tab but never a listed document.
    EXPECT_EQ(documents::Documents::all().size(), 3u);
    EXPECT_FALSE(documents::Documents::active().has_value());

    // Leaves out `kept` alone. The clean design and Settings go without a question, which leaves
    // one dialog, for the changed design.
    shell.documents().close_other_tabs(window, kept->id);
    settle();
    settle();
    // The changed design is asked about; Cancel keeps it.
    ASSERT_EQ(window->dialog_titles().size(), 1u);
    click(window->findChild<QWidget*>("prompt-2"));
    settle();
    std::vector<std::uint64_t> left;
    for (const shell::Tab& tab : shell.tabs()) left.push_back(tab.id);
    EXPECT_EQ(left, (std::vector<std::uint64_t>{changed->id, kept->id}));
    // The window does not close over a changed design (it asks first); without one it does.
    EXPECT_FALSE(shell.documents().request_window_close(window));
    settle();
    settle();
    // The refused request has put its question up. It has to go before the next step, or it would
    // still lie over the window.
    ASSERT_TRUE(kit::close_top_dialog(*window));
    settle();
    shell.documents().close_tab(window, kept->id);
    settle();
    EXPECT_EQ(shell.tabs().size(), 1u);
    // Counts as saved without writing a file, so the last design left no longer holds the window
    // back.
    changed->editor->saved_revision = changed->editor->document.version();
    EXPECT_TRUE(shell.documents().request_window_close(window));
}

TEST_F(ListShellTest, TheWindowTheDesktopActivatesBecomesTheFrontWindow) {
    auto [first, first_shell] = open_window();
    auto [second, second_shell] = open_window();
    ASSERT_TRUE(first && second);
    settle();
    // The window's root for the list's front entry, or null when the list has none.
    auto front = [] {
        std::optional<documents::WindowEntry> entry = documents::Documents::front();
        return entry ? documents::root_of(entry->window) : nullptr;
    };
    EXPECT_EQ(front(), second);
    first->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(first));
    settle();
    EXPECT_EQ(front(), first);
    // A design made now goes to that window.
    std::optional<documents::OpenDoc> doc = documents::new_document();
    ASSERT_TRUE(doc.has_value());
    EXPECT_EQ(documents::root_of(doc->window), first);
    settle();
    second->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(second));
    settle();
    EXPECT_EQ(front(), second);
    // The new design went to the first window, so with the second in front there is no active
    // document.
    EXPECT_FALSE(documents::Documents::active().has_value());
}

TEST_F(ListShellTest, ChangeKeyAndConnectAgentOpenTheirDialogs) {
    auto [window, shell] = open_window();
    ASSERT_TRUE(window && shell);
    settle();
    ASSERT_TRUE(actions::dispatch(actions::ActionId::ChangeKey, shell));
    settle();
    EXPECT_EQ(window->dialog_titles(), (std::vector<std::string>{"Change your key"}));
    // Closed first, because dialog_titles() lists the open ones and the next check expects a
    // single title.
    ASSERT_TRUE(kit::close_top_dialog(*window));
    ASSERT_TRUE(actions::dispatch(actions::ActionId::ShowMcpInfo, shell));
    settle();
    EXPECT_EQ(window->dialog_titles(), (std::vector<std::string>{"Work with an agent"}));
}

// ---- The script driver's shell target ----

TEST(ShellScript, TheShellTargetTakesRealInputFromAScript) {
    QProcess script;
    // Runs the script driver as a process of its own, so its window, its list and its input are
    // apart from this test's. Here the close really removes the tab, unlike with the recording
    // list.
    script.start(OLVIK_UI_SCRIPT, {"--target", "shell", "--size", "1000x300", "--run",
                                   "shell-new A; shell-new B; shell-edit 2; dump title; drag tab-2 tab-1; "
                                   "click close-tab-1; dump tabs"});
    ASSERT_TRUE(script.waitForFinished(30000));
    EXPECT_EQ(script.exitCode(), 0) << script.readAllStandardError().toStdString();
    std::vector<nlohmann::json> results;
    for (const QByteArray& line : script.readAllStandardOutput().split('\n')) {
        if (line.trimmed().isEmpty()) continue;
        nlohmann::json parsed = nlohmann::json::parse(line.toStdString());
        // Lines without a "result" are passed over, so the numbers below count results and not
        // commands: the title is at 2 and the tabs at 3.
        if (parsed.contains("result")) results.push_back(parsed["result"]);
    }
    ASSERT_EQ(results.size(), 4u);
    EXPECT_EQ(results[2], (nlohmann::json{{"title", "B"}, {"edited", true}}));
    ASSERT_EQ(results[3].size(), 1u);
    EXPECT_EQ(results[3][0]["id"], 2);
    // B was in front before tab 1 was closed and remains so.
    EXPECT_EQ(results[3][0]["front"], true);
}

// ---- Pictures, light and dark (run again at scale 2) ----

class ShellShots : public ShellTest {
  protected:
    // Tabs in every state: the front one clean, one unsaved, one with an agent at work, one finished.
    void stage() {
        // The ids follow the order here: 1 clean, 2 unsaved, 3 with an agent at work, 4 finished,
        // 5 Settings. The shots name their tabs by these numbers.
        add("Landing page");
        EditorHandle dirty = add("Pricing");
        edit(*dirty);
        EditorHandle working = add("Onboarding flow with a long name");
        working->agent.record_call("create_artboard", working->now());
        EditorHandle finished = add("Icons");
        finished->finished_work = true;
        add_settings();
        // Activating a tab clears its finished mark, so tab 1 is chosen and tab 4 is left alone
        // after its flag is set.
        shell_->activate(1);
        settle();
    }
    // Calls `take` once for each mode with the palette already applied. A failed ASSERT inside it
    // leaves only that call, so the other mode is still shot and Light is put back at the end.
    void shoot_modes(const std::function<void(const std::string& mode)>& take) {
        for (kit::Mode mode : {kit::Mode::Light, kit::Mode::Dark}) {
            palette::apply(mode);
            settle();
            take(mode == kit::Mode::Light ? "light" : "dark");
        }
        palette::apply(kit::Mode::Light);
    }
};

TEST_F(ShellShots, TabsDirtyHoveredAndRenaming) {
    size_ = {1000, 200};
    // SetUp has already shown the window at the fixture's size, so the new one must be applied
    // here.
    root_->resize(size_);
    stage();
    shoot_modes([&](const std::string& mode) {
        hover(find("home-tab"));
        shoot(root_.get(), "tabs-" + mode);
        hover(tab(2));
        shoot(root_.get(), "tab-dirty-hovered-" + mode);
        hover(find("close-tab-2"));
        shoot(root_.get(), "close-hovered-" + mode);
        shell_->start_rename(1);
        settle();
        shoot(root_.get(), "renaming-" + mode);
        // Ends the rename with the name unchanged, so the dark round starts from the same plain
        // tabs as the light one.
        ASSERT_TRUE(key("enter").ok());
        settle();
    });
}

TEST_F(ShellShots, FocusRings) {
    size_ = {1000, 600};
    root_->resize(size_);
    stage();
    const char* controls[] = {"menu-button", "home-tab", "tab-2", "close-tab-2", "new-tab", "settings-button",
                              "left-tab-Theme", "toggle-layers", "tool-shaders"};
    shoot_modes([&](const std::string& mode) {
        for (const char* id : controls) {
            SCOPED_TRACE(std::string(id) + " " + mode);
            QWidget* control = find(id);
            ASSERT_NE(control, nullptr);
            // Away from it first: the focus on the canvas of the front design.
            canvas_of(1)->setFocus(Qt::OtherFocusReason);
            settle();
            // Taken with the focus on the canvas, so that the two pictures differ by what the
            // focus changes on the control.
            const QImage before = control->grab().toImage();
            ASSERT_TRUE(tab_to(control));
            const QImage after = control->grab().toImage();
            // The loops below read the same coordinates in both pictures, so these must be of
            // equal size.
            ASSERT_EQ(before.size(), after.size());
            // The ring: pixels that change, and most of them towards the accent blue (a close button's
            // dot also turns into its grey ×).
            int changed = 0, bluer = 0;
            for (int y = 0; y < after.height(); ++y) {
                for (int x = 0; x < after.width(); ++x) {
                    const QColor a = after.pixelColor(x, y), b = before.pixelColor(x, y);
                    if (a == b) continue;
                    ++changed;
                    // Blue less red measures how blue a pixel is; any grey gives 0. Going from
                    // grey 200, 200, 200 to 50, 100, 250 raises it from 0 to 200 and counts.
                    if (a.blue() - a.red() > b.blue() - b.red()) ++bluer;
                }
            }
            // The limit grows with the scale: more than 4 changed pixels at scale 1, more than 8
            // at scale 2.
            EXPECT_GT(changed, 4 * control->devicePixelRatio()) << "no ring";
            // At least three quarters of the changed pixels, in whole numbers: with 100 changed,
            // 75 give 300 >= 300 and pass, while 74 give 296 and fail.
            EXPECT_GE(bluer * 4, changed * 3) << "the ring is the accent";
            shoot(root_.get(), std::string("focus-") + id + "-" + mode);
        }
    });
}

TEST_F(ShellShots, ADragPreview) {
    size_ = {1000, 200};
    root_->resize(size_);
    stage();
    shoot_modes([&](const std::string& mode) {
        // The button stays down through both moves, so the tab is carried over tab 2 and on to tab
        // 3, where the picture is taken.
        press(tab(1));
        hover(tab(2), QPoint(20, 10));
        hover(tab(3), QPoint(30, 14));
        ASSERT_NE(tab(1)->preview(), nullptr);
        EXPECT_TRUE(tab(3)->drag_over());
        shoot(root_.get(), "drag-preview-" + mode);
        // Back where it started: dropped on its right neighbour.
        release(tab(2));
        settle();
        // A tab dropped just before its right neighbour keeps its place, so the dark round starts
        // from the same order.
        EXPECT_EQ(order().front(), 1u);
    });
}

TEST_F(ShellShots, HomeSettingsAndManyTabs) {
    size_ = {900, 300};
    root_->resize(size_);
    // Shot before any tab is added, with Home alone in the window.
    shoot_modes([&](const std::string& mode) { shoot(root_.get(), "home-" + mode); });
    add_settings();
    shoot_modes([&](const std::string& mode) { shoot(root_.get(), "settings-" + mode); });
    // With Settings this makes 13 tabs. At 96 px each and gaps of 4 they need 13 * 96 + 12 * 4 =
    // 1296 px, more than the 900 px window, so the picture shows an overflowing strip.
    for (int i = 0; i < 12; ++i) add("Design " + std::to_string(i + 1));
    shoot_modes([&](const std::string& mode) { shoot(root_.get(), "many-tabs-" + mode); });
}

}  // namespace
}  // namespace olvik::ui_test
