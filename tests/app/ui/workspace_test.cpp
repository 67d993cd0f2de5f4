// The workspace of one design in a window of the documents list, with real input and the fake clock:
// autosave after the last change, the zoom steps and their indicator, the panel toggles, Add Artboard,
// the HTML export through the save dialog, and the window's prompt.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEventLoop>
#include <QFileDialog>
#include <QLabel>
#include <QProcess>
#include <QTimer>

#include <sys/resource.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/actions/keymap.h"
#include "app/async/clock.h"
#include "app/canvas/canvas_view.h"
#include "app/controls/push_button.h"
#include "app/documents/list.h"
#include "app/keys/installed.h"
#include "app/keys/keyring.h"
#include "app/kit/prompt.h"
#include "app/look/palette.h"
#include "app/panels/layers_panel.h"
#include "app/settings/settings.h"
#include "app/workspace/workspace.h"
#include "design-core/ops/geometry.h"
#include "design-core/ops/insert.h"
#include "ui_test.h"
#include "window_probe.h"
#include "app/support/qt_loop.h"

namespace olvik::ui_test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using design_core::NodeId;
using workspace::Workspace;

// Reads the whole file as raw bytes, so two contents can be compared exactly. A file that cannot
// be opened reads as an empty string and raises no error here.
std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Counts matches that do not overlap, because each search resumes behind the last match: "aa" is
// found twice in "aaaa", not three times. `part` must not be empty, or the search would stay at
// one position and never end.
std::size_t count_of(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}

// Base of the fixtures here. The editor is held apart from the window, so a test can close the
// window, still read the document, and open a second workspace on the same editor.
class WorkspaceTest : public ::testing::Test {
  protected:
    // The fake clock is installed before the editor and the workspace are made, so that what they
    // schedule from the start runs on time the test controls. A fatal failure in open() keeps the
    // test body from running.
    void SetUp() override {
        application();
        testing::bind_keys_once();
        palette::apply(kit::Mode::Light);
        clock_ = std::make_shared<async::FakeClock>();
        async::install_clock(clock_);
        // The counter gives each test of this process a folder of its own (workspace-1,
        // workspace-2 and so on), so files written by one test cannot satisfy or disturb another.
        folder_ = run_folder() / ("workspace-" + std::to_string(++run_));
        fs::create_directories(folder_);
        editor_ = Editor::create(EditorSetup{std::vector<std::string>{}});
        editor_->viewport = Viewport{800, 600};
        open();
    }
    // The window goes while the fake clock is still installed, and the loop settles before the
    // clock is removed, so that work set off by the closing does not meet a different clock.
    void TearDown() override {
        close();
        settle();
        async::install_clock(nullptr);
    }

    // Puts a fresh workspace on the existing `editor_`, so it can be called again after close(). A
    // failed ASSERT in here returns only from this helper, not from the test that called it.
    void open() {
        window_ = documents::root_of(documents::open_window()->window);
        workspace_ = new Workspace(editor_, window_);
        window_->set_content(workspace_);
        window_->resize(1280, 800);
        window_->show();
        window_->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_));
        // Keyboard focus exists only in an active window. Without this wait, the checks of the
        // focused widget and the key presses could run too early.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window_));
        settle();
    }
    // May be called twice: a test that closes its window itself leaves `window_` null, and the
    // call from TearDown then returns at once. `workspace_` is only cleared, not deleted, as it
    // was handed to the window as its content.
    void close() {
        if (window_ == nullptr) return;
        delete window_;
        window_ = nullptr;
        workspace_ = nullptr;
        settle();
    }
    // Moves the fake time, then lets the event loop work off what came due, so the next assertion
    // sees the result and not merely a timer that has fired.
    void advance(std::chrono::milliseconds by) {
        clock_->advance(by);
        settle();
    }
    // Looks up a widget by its id. A missing one marks the test as failed but does not stop it,
    // and the caller gets null.
    QWidget* find(std::string_view id) {
        Result<QWidget*> found = element(id);
        if (!found.ok()) {
            ADD_FAILURE() << found.error();
            return nullptr;
        }
        return found.value();
    }
    // Searched anew on each call, because close() followed by open() replaces the workspace and
    // its label with it.
    QLabel* zoom_label() { return workspace_->findChild<QLabel*>("zoom-label"); }
    // A change of the document as any edit makes it.
    NodeId edit(std::string name = "Box") {
        // One Update spans the whole change. Within it the checkpoint comes before the artboard
        // exists and changed() after it does.
        Editor::Update update(*editor_);
        editor_->document.checkpoint();
        auto made = design_core::ops::create_artboard(editor_->document, std::move(name), 100, 100,
                                                      design_core::Point{0, 0}, "");
        editor_->changed();
        return made.first;
    }
    // Only the texts, in the window's order. Tests that also care about the kind of a notice read
    // `window_->notices()` directly.
    std::vector<QString> notices() {
        std::vector<QString> texts;
        for (const kit::Notice& notice : window_->notices()) texts.push_back(QString::fromStdString(notice.text));
        return texts;
    }

    // Static, so the numbering runs on across all tests of this fixture and of those derived from
    // it.
    static inline int run_ = 0;
    std::shared_ptr<async::FakeClock> clock_;
    fs::path folder_;
    EditorHandle editor_;
    // Null between close() and the next open(), together with `workspace_`. No test may use either
    // in that span.
    kit::WindowRoot* window_ = nullptr;
    Workspace* workspace_ = nullptr;
};

// ---- A new workspace ----

TEST_F(WorkspaceTest, StartsWithBothPanelsTheLayersTabAndTheCanvasFocused) {
    EXPECT_TRUE(workspace_->show_layers());
    EXPECT_TRUE(workspace_->show_inspector());
    EXPECT_EQ(workspace_->left_tab(), workspace::LeftTab::Layers);
    EXPECT_EQ(QApplication::focusWidget(), workspace_->canvas());
    EXPECT_EQ(editor_->window.data(), window_);
    // `zoom_flash_until()` holds a value only while an indicator is due to go, so an empty one
    // means that opening the workspace started no flash.
    EXPECT_FALSE(workspace_->zoom_flash_until());
    EXPECT_FALSE(workspace_->autosave_pending());
}

// ---- Autosave ----

// The setting, the key and the windowed start-up that autosave needs, and a record of every save that
// completed (each raises the saved revision).
class AutosaveTest : public WorkspaceTest {
  protected:
    // The base class goes first, since `folder_` and `editor_` come from there. The window is
    // therefore already open when autosave is switched on.
    void SetUp() override {
        WorkspaceTest::SetUp();
        documents::Documents::set_windowed(true);
        keys::install_keyring(std::make_shared<keys::MemoryStore>());
        ASSERT_TRUE(keys::installed_keyring()->set("a long enough document key").ok());
        Settings::update([this](Preferences& p) {
            p.autosave = true;
            p.folder = folder_;
        });
        // The starting revision is noted before the observer is attached, so that only saves made
        // from here on are counted.
        last_saved_ = editor_->saved_revision;
        watch_ = editor_->observe([this] {
            // Observers hear of other changes too. Comparing with the last revision seen makes a
            // completed save count once, however many notifications follow it.
            if (editor_->saved_revision != last_saved_) {
                last_saved_ = editor_->saved_revision;
                ++saves_;
            }
        });
    }
    void TearDown() override {
        // The observer uses members of this fixture, so it is dropped before the base class takes
        // the window down and notifications from the closing cannot reach it.
        watch_ = Subscription{};
        WorkspaceTest::TearDown();
        // The windowed flag, the keyring and the settings are shared by the whole process. They
        // are put back here, or the tests that follow would start with autosave on and a key
        // stored.
        documents::Documents::set_windowed(false);
        keys::install_keyring(std::make_shared<keys::MemoryStore>());
        Settings::update([](Preferences& p) { p = Preferences{}; });
    }
    // Lets background saves that were handed on finish.
    void drain() { testing::run_until([] { return false; }, 300ms); }

    Subscription watch_;
    std::uint64_t last_saved_ = 0;
    int saves_ = 0;
};

TEST_F(AutosaveTest, ThreeChangesHalfASecondApartSaveOnce1500MsAfterTheThird) {
    // The changes fall at 0, 500 and 1000 ms and the loop ends at 1500 ms. If a later change did
    // not restart the wait, the save of the first would come due right there.
    for (int change = 0; change < 3; ++change) {
        edit();
        advance(500ms);
    }
    advance(999ms);  // 1.499 s after the third
    drain();
    EXPECT_TRUE(workspace_->autosave_pending());
    EXPECT_EQ(saves_, 0);
    advance(1ms);
    EXPECT_FALSE(workspace_->autosave_pending());
    // No longer pending means only that the save was handed on. The write finishes in the
    // background, so its completion has to be waited for.
    ASSERT_TRUE(testing::run_until([&] { return saves_ == 1; }));
    EXPECT_EQ(editor_->saved_revision, editor_->document.version());
    // Far more than one further delay, to show that a finished save does not schedule another.
    advance(5000ms);
    drain();
    EXPECT_EQ(saves_, 1);
    EXPECT_TRUE(notices().empty()) << "an autosave is quiet";
}

TEST_F(AutosaveTest, OnlyChangesOfTheDocumentScheduleASave) {
    // One real edit, saved at once, gives a count of 1 to compare with. What follows must leave it
    // at 1.
    const NodeId box = edit();
    advance(1500ms);
    ASSERT_TRUE(testing::run_until([&] { return saves_ == 1; }));
    struct Case {
        const char* name;
        std::function<void()> event;
    };
    // Events that notify or redraw but leave the document's content alone, each raised the way the
    // application raises it.
    const Case cases[] = {
        {"selection", [&] { editor_->select({box}); }},
        {"tool", [&] { workspace_->choose_tool(Tool::Rectangle); }},
        {"layout", [&] {
             Editor::Update update(*editor_);
             editor_->emit_event(EditorEvent::LayoutChanged);
         }},
        {"images", [&] {
             Editor::Update update(*editor_);
             editor_->emit_event(EditorEvent::ResourcesLoaded);
         }},
        {"zoom", [&] { workspace_->zoom_in(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.event();
        settle();
        EXPECT_FALSE(workspace_->autosave_pending());
        // Longer than the 1500 ms delay, so a save wrongly scheduled by this case comes due before
        // the next case starts and shows up in the count at the end.
        advance(2000ms);
    }
    drain();
    EXPECT_EQ(saves_, 1);
}

TEST_F(AutosaveTest, NothingIsScheduledWithTheSettingOffOrWithoutAKey) {
    // The two conditions are taken one at a time: first a key but no setting, then the setting but
    // no key. An edit must schedule nothing in either case.
    Settings::update([](Preferences& p) { p.autosave = false; });
    edit();
    EXPECT_FALSE(workspace_->autosave_pending());
    Settings::update([](Preferences& p) { p.autosave = true; });
    keys::install_keyring(std::make_shared<keys::MemoryStore>());  // no key stored
    edit();
    EXPECT_FALSE(workspace_->autosave_pending());
    // Twice the autosave delay, so that a save scheduled without `autosave_pending()` reporting it
    // would still be caught by the count.
    advance(3000ms);
    drain();
    EXPECT_EQ(saves_, 0);
    EXPECT_TRUE(notices().empty());
}

TEST_F(AutosaveTest, ASaveWaitingWhenTheSettingGoesOffIsDeclinedByTheSaveJob) {
    edit();
    EXPECT_TRUE(workspace_->autosave_pending());
    // The save is already scheduled here, so the check made at the time of the edit has passed.
    // The setting must therefore be looked at again when the delay runs out.
    Settings::update([](Preferences& p) { p.autosave = false; });
    advance(1500ms);
    drain();
    EXPECT_EQ(saves_, 0);
    // The revisions still differ: the change stays unsaved and is not marked as saved by the
    // declined attempt.
    EXPECT_NE(editor_->saved_revision, editor_->document.version());
    EXPECT_TRUE(notices().empty());
}

TEST_F(AutosaveTest, ClosingWhileASaveWaitsSavesNothingAndSaysNothing) {
    edit();
    EXPECT_TRUE(workspace_->autosave_pending());
    // The window is destroyed with the delay still running, and its timer has to go with it.
    // `waiting()` below shows that nothing is left on the clock.
    close();
    advance(3000ms);
    drain();
    EXPECT_EQ(saves_, 0);
    EXPECT_EQ(clock_->waiting(), 0u);
    EXPECT_FALSE(editor_->path) << "no file was made";
}

TEST_F(AutosaveTest, AChangeDuringASaveLetsItEndAndAnotherFollows) {
    edit("First");
    advance(1500ms);  // the save is handed on: the snapshot is taken, the write runs in the background
    // Read after the save was handed on and before the second edit, so this is the revision that
    // the save in flight must report.
    const std::uint64_t first = editor_->document.version();
    edit("Second");
    ASSERT_TRUE(testing::run_until([&] { return saves_ == 1; }));
    EXPECT_EQ(editor_->saved_revision, first) << "the save in flight wrote the design as it was";
    EXPECT_NE(editor_->saved_revision, editor_->document.version());
    // The fake time has not moved since the second edit, so its own 1500 ms are still running
    // although the first save has finished.
    EXPECT_TRUE(workspace_->autosave_pending());
    advance(1500ms);
    ASSERT_TRUE(testing::run_until([&] { return saves_ == 2; }));
    EXPECT_EQ(editor_->saved_revision, editor_->document.version());
}

// ---- Zoom ----

TEST_F(WorkspaceTest, ZoomStepsFollowTheFactorInSinglePrecisionAndFlash) {
    // Powers of 1.25, from 1.25 to 1.25^5 = 3125/1024. Each of them fits a float without rounding,
    // which is why the zoom can be compared for equality and not just within a tolerance.
    const float expected[] = {1.25f, 1.5625f, 1.953125f, 2.4414062f, 3.0517578f};
    for (float zoom : expected) {
        ASSERT_TRUE(key("secondary-=").ok());
        settle();
        EXPECT_EQ(editor_->camera.zoom, zoom);
        EXPECT_TRUE(workspace_->zoom_flashing());
    }
    // 3.0517578 is shown in whole percent: 305%, without the fraction.
    EXPECT_EQ(zoom_label()->text(), "305%");
}

TEST_F(WorkspaceTest, AtTheLimitsTheZoomStaysAndNothingFlashes) {
    struct Case {
        float at;
        const char* keys;
    };
    // The lowest and the highest zoom, each with the key that would lead past it.
    for (const Case& c : {Case{0.02f, "secondary--"}, Case{64.0f, "secondary-="}}) {
        SCOPED_TRACE(c.keys);
        editor_->set_zoom(c.at);
        // `set_zoom()` itself starts the indicator when it changes the zoom. It has to run out
        // first, or the checks below could not tell its flash from one caused by the key.
        advance(1000ms);
        ASSERT_FALSE(workspace_->zoom_flash_until());
        ASSERT_TRUE(key(c.keys).ok());
        settle();
        EXPECT_EQ(editor_->camera.zoom, c.at);
        EXPECT_FALSE(workspace_->zoom_flash_until());
        EXPECT_FALSE(zoom_label()->isVisible());
    }
}

TEST_F(WorkspaceTest, ZoomTo100GivesExactlyOneAndKeepsTheCentrePoint) {
    // Seven steps out give a zoom well away from 1, so that the reset has something to do.
    for (int step = 0; step < 7; ++step) ASSERT_TRUE(key("secondary--").ok());
    settle();
    ASSERT_NE(editor_->camera.zoom, 1.0f);
    // The design point under the middle of the canvas.
    auto centre = [&] {
        const Camera& c = editor_->camera;
        const Viewport& v = editor_->viewport;
        // Turns the middle of the view back into design coordinates by taking off the pan and
        // dividing by the zoom. For a view 800 wide with a pan of 100 and a zoom of 2 that is (400
        // - 100) / 2 = 150.
        return std::pair{(v.width / 2 - c.pan_x) / c.zoom, (v.height / 2 - c.pan_y) / c.zoom};
    };
    const auto before = centre();
    ASSERT_TRUE(key("secondary-0").ok());
    settle();
    // Compared exactly: a reset that stepped back by the zoom factor could end beside 1 through
    // rounding. The centre is allowed a small error, as it is computed from the rounded pan.
    EXPECT_EQ(editor_->camera.zoom, 1.0f);
    EXPECT_NEAR(centre().first, before.first, 1e-3);
    EXPECT_NEAR(centre().second, before.second, 1e-3);
    // At 100 % it changes nothing and shows nothing new.
    advance(1000ms);
    ASSERT_TRUE(key("secondary-0").ok());
    settle();
    EXPECT_FALSE(workspace_->zoom_flash_until());
}

TEST_F(WorkspaceTest, AnAgentsZoomAndAFitFlashToo) {
    // Set on the editor, past the workspace's own zoom commands: the indicator follows the
    // camera's zoom, whoever changes it.
    editor_->set_zoom(2.5f);  // as an agent's viewport call does it
    settle();
    EXPECT_TRUE(workspace_->zoom_flashing());
    EXPECT_EQ(zoom_label()->text(), "250%");
    // Lets the first indicator run out, so that the flash seen below can only come from the fit.
    advance(1000ms);
    edit();
    // The new artboard has no layout yet, and the fit needs its box, so the layout is brought up
    // to date first.
    editor_->ensure_layout();
    editor_->zoom_to_fit();
    settle();
    EXPECT_TRUE(workspace_->zoom_flashing());
}

TEST_F(WorkspaceTest, TheIndicatorGoes920MsAfterTheLastOfABurst) {
    // The canvas paints nothing here: its own frame timers are the canvas's tests' concern.
    workspace_->canvas()->hide();
    // The steps fall at 0, 500 and 1000 ms, and each starts the time anew. The flash of the first
    // step alone would be gone at 920 ms, before the third step.
    workspace_->zoom_in();
    settle();
    EXPECT_TRUE(zoom_label()->isVisible());
    EXPECT_EQ(zoom_label()->text(), "125%");
    advance(500ms);
    workspace_->zoom_in();
    settle();
    advance(500ms);
    workspace_->zoom_in();
    settle();
    // Three steps make 1.25^3 = 1.953125, shown as 195%.
    EXPECT_EQ(zoom_label()->text(), "195%");
    // Counted from the third step: at 899 ms it still flashes, at 900 ms the deadline has passed,
    // and at 920 ms the deadline is cleared and the label hidden. So `zoom_flashing()` turns false
    // a little before `zoom_flash_until()` is empty.
    advance(899ms);
    EXPECT_TRUE(workspace_->zoom_flashing());
    EXPECT_TRUE(zoom_label()->isVisible());
    advance(1ms);
    EXPECT_FALSE(workspace_->zoom_flashing()) << "past the deadline";
    advance(20ms);
    EXPECT_FALSE(workspace_->zoom_flash_until());
    EXPECT_FALSE(zoom_label()->isVisible());
    // Once the canvas's last frame is a second old (its frame count), nothing is left waiting.
    advance(1100ms);
    EXPECT_EQ(clock_->waiting(), 0u);
}

TEST_F(WorkspaceTest, ANewWorkspaceAtZoom2ShowsNoIndicator) {
    close();
    // Changed while no workspace exists. The one opened next has to take 2.0 as its starting value
    // and not as a change from 1.0.
    editor_->set_zoom(2.0f);
    open();
    EXPECT_FALSE(workspace_->zoom_flash_until());
    EXPECT_FALSE(zoom_label()->isVisible());
    // A notification without a zoom change starts nothing either.
    editor_->notify();
    settle();
    EXPECT_FALSE(workspace_->zoom_flash_until());
}

// ---- Panels ----

TEST_F(WorkspaceTest, ToggleUiHidesBothOnlyWhenBothShow) {
    // Both pointers are kept for the whole test: the toggles hide and show the same widgets and do
    // not rebuild them.
    QWidget* left = find("left-panel");
    QWidget* inspector = find("inspector");
    ASSERT_TRUE(left && inspector);
    // With both panels showing, the key hides both. In every other state it shows both, as the
    // second press and the case with only the inspector hidden bear out.
    ASSERT_TRUE(key("secondary-\\").ok());
    EXPECT_FALSE(left->isVisible());
    EXPECT_FALSE(inspector->isVisible());
    ASSERT_TRUE(key("secondary-\\").ok());
    EXPECT_TRUE(left->isVisible());
    EXPECT_TRUE(inspector->isVisible());
    // Only the inspector hidden, by its own button: both come back.
    click(find("hide-inspector"));
    EXPECT_TRUE(left->isVisible());
    EXPECT_FALSE(inspector->isVisible());
    EXPECT_FALSE(workspace_->show_inspector());
    EXPECT_TRUE(workspace_->show_layers());
    ASSERT_TRUE(key("secondary-\\").ok());
    EXPECT_TRUE(left->isVisible());
    EXPECT_TRUE(inspector->isVisible());
    // The separate toggles.
    ASSERT_TRUE(key("secondary-alt-1").ok());
    EXPECT_FALSE(left->isVisible());
    EXPECT_TRUE(inspector->isVisible());
    ASSERT_TRUE(key("secondary-alt-2").ok());
    EXPECT_FALSE(inspector->isVisible());
}

TEST_F(WorkspaceTest, AHiddenLayersPanelCatchesUpOnceWhenItShowsAgain) {
    layers::LayersPanel* layers = workspace_->layers();
    click(find("left-tab-Theme"));
    EXPECT_EQ(workspace_->left_tab(), workspace::LeftTab::Theme);
    // Read after the switch to the Theme tab, so that only builds made while the panel is hidden,
    // and the one on its return, are counted.
    const std::uint64_t builds = layers->builds();
    edit("One");
    edit("Two");
    settle();
    EXPECT_EQ(layers->builds(), builds);
    click(find("left-tab-Layers"));
    // One build for two edits: the hidden panel only has to know that it is out of date, not how
    // often it became so. Both artboards are in the rows afterwards.
    EXPECT_EQ(layers->builds(), builds + 1);
    EXPECT_EQ(layers->rows().size(), 2u);
    // Choosing the tab that is already active has nothing to catch up on and must not build again.
    click(find("left-tab-Layers"));
    EXPECT_EQ(layers->builds(), builds + 1);
}

TEST_F(WorkspaceTest, TheActiveToolButtonEmitsNoToolChange) {
    int changes = 0;
    // The comparison adds 1 for a tool change and 0 for any other event. The subscription object
    // keeps the counting alive for the length of the test.
    Subscription counting = editor_->subscribe([&](EditorEvent event) { changes += event == EditorEvent::ToolChanged; });
    // Move is the tool a new editor starts with, so choosing it again must stay silent. The change
    // to Pen shows that the counter does work.
    workspace_->choose_tool(Tool::Move);
    EXPECT_EQ(changes, 0);
    workspace_->choose_tool(Tool::Pen);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(editor_->tool, Tool::Pen);
}

// ---- Routed commands ----

TEST_F(WorkspaceTest, SaveWithoutAKeyAsksForOneFirst) {
    keys::install_keyring(std::make_shared<keys::MemoryStore>());
    ASSERT_TRUE(key("secondary-s").ok());
    ASSERT_TRUE(testing::run_until([&] { return !window_->dialogs().empty(); }));
    EXPECT_EQ(window_->dialog_titles(), std::vector<std::string>{"Set a key to save"});
    ASSERT_TRUE(kit::close_top_dialog(*window_));
    // Time for a save that wrongly went on after the dialog was closed to leave a file or a notice
    // behind.
    testing::run_until([] { return false; }, 200ms);
    EXPECT_TRUE(window_->dialogs().empty());
    EXPECT_FALSE(editor_->path) << "nothing saved, nothing said";
    EXPECT_TRUE(notices().empty());
}

TEST_F(WorkspaceTest, SaveAsWritesThePathChosenInTheSaveDialog) {
    keys::install_keyring(std::make_shared<keys::MemoryStore>());
    ASSERT_TRUE(keys::installed_keyring()->set("a long enough document key").ok());
    edit();
    ASSERT_TRUE(key("secondary-shift-s").ok());
    settle();
    // The name is given without an extension. The design must be written as Poster.olvik, and the
    // editor's path must carry that full name too.
    ASSERT_TRUE(choose_file(QString::fromStdString((folder_ / "Poster").string())).ok());
    ASSERT_TRUE(testing::run_until([&] { return editor_->path.has_value(); }));
    EXPECT_EQ(*editor_->path, folder_ / "Poster.olvik");
    EXPECT_TRUE(fs::exists(folder_ / "Poster.olvik"));
    EXPECT_EQ(editor_->saved_revision, editor_->document.version());
    // The teardown of this fixture leaves the keyring alone, so the key is removed here. Otherwise
    // a later test would find one stored.
    keys::install_keyring(std::make_shared<keys::MemoryStore>());
}

TEST_F(WorkspaceTest, ActionsFromAFocusedPanelReachTheWorkspace) {
    // The action is dispatched from a widget inside a panel, not from the canvas, so it has to
    // travel up through the parents until the workspace handles it.
    ASSERT_TRUE(actions::dispatch(actions::ActionId::ZoomIn, find("inspector")));
    EXPECT_EQ(editor_->camera.zoom, 1.25f);
    ASSERT_TRUE(actions::dispatch(actions::ActionId::ToggleFps, find("layers-panel")));
    EXPECT_TRUE(editor_->show_fps);
    ASSERT_TRUE(key("secondary-alt-f").ok());
    EXPECT_FALSE(editor_->show_fps);
}

TEST_F(WorkspaceTest, ImportAsksForFilesAndAddsThemToTheDesign) {
    std::ofstream(folder_ / "page.html") << "<div style=\"width:120px;height:80px;background:#123456\"></div>";
    ASSERT_TRUE(key("secondary-shift-i").ok());
    settle();
    QFileDialog* dialog = nullptr;
    for (QWidget* window : visible_windows()) {
        // The cast gives null for any other window, so `dialog` stays null unless the loop stopped
        // at a file dialog.
        if ((dialog = qobject_cast<QFileDialog*>(window)) != nullptr) break;
    }
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFiles);
    EXPECT_EQ(dialog->labelText(QFileDialog::Accept), "Import");
    ASSERT_TRUE(choose_file(QString::fromStdString((folder_ / "page.html").string())).ok());
    ASSERT_TRUE(testing::run_until([&] { return !editor_->document.roots().empty(); }));
    // A cancelled dialog imports nothing.
    const std::size_t roots = editor_->document.roots().size();
    // The first dialog took the activation with it when it closed. Without this the shortcut might
    // not reach the workspace.
    window_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_));
    ASSERT_TRUE(key("secondary-shift-i").ok());
    settle();
    ASSERT_TRUE(key("escape").ok());
    testing::run_until([] { return false; }, 200ms);
    EXPECT_EQ(editor_->document.roots().size(), roots);
}

TEST_F(WorkspaceTest, CopyAsPngCopiesTheSelectedLayer) {
    // Adding an artboard also selects it, which gives the copy its layer.
    workspace_->add_artboard();
    ASSERT_TRUE(actions::dispatch(actions::ActionId::CopyAsPng, workspace_->canvas()));
    ASSERT_TRUE(testing::run_until([&] { return !window_->notices().empty(); }));
    EXPECT_EQ(window_->notices().back(), (kit::Notice{NoticeKind::Success, "Copied as PNG"}));
}

// ---- Add Artboard ----

TEST_F(WorkspaceTest, AddArtboardNamesPlacesSelectsAndFitsItAsOneUndoStep) {
    ASSERT_TRUE(actions::dispatch(actions::ActionId::AddArtboard, workspace_->canvas()));
    ASSERT_EQ(editor_->document.roots().size(), 1u);
    const NodeId first = editor_->document.roots()[0];
    EXPECT_EQ(editor_->document.get(first)->name, "Artboard 1");
    EXPECT_EQ(editor_->document.root_position(first).x, 0);
    EXPECT_EQ(editor_->document.root_position(first).y, 0);
    EXPECT_EQ(editor_->selection, std::vector<NodeId>{first});
    // The fit waits for a current layout, which the canvas's next frame brings; here the test brings it.
    if (editor_->pending_fit) {
        EXPECT_EQ(*editor_->pending_fit, std::vector<NodeId>{first});
        editor_->ensure_layout();
        editor_->zoom_to_fit(std::vector<NodeId>{first});
    }
    const Camera& camera = editor_->camera;
    const Viewport& viewport = editor_->viewport;
    // The space left, right, above and below the 1440 x 1024 artboard, in view pixels. In a view
    // of 800 x 600 the height decides: (600 - 128) / 1024 gives a zoom of 0.461, margins of 64
    // above and below, and about 68 at the sides.
    const float margins[] = {camera.pan_x, viewport.width - (1440 * camera.zoom + camera.pan_x), camera.pan_y,
                             viewport.height - (1024 * camera.zoom + camera.pan_y)};
    EXPECT_NEAR(*std::min_element(std::begin(margins), std::end(margins)), 64, 0.5) << "fitted with its margin";
    EXPECT_NEAR(margins[0], margins[1], 0.5) << "centred";
    EXPECT_NEAR(margins[2], margins[3], 0.5);

    workspace_->add_artboard();
    workspace_->add_artboard();
    // Taken directly before the last artboard, so the difference below is the work of a single
    // `add_artboard()`.
    const std::size_t steps = editor_->document.undo_steps().size();
    workspace_->add_artboard();
    ASSERT_EQ(editor_->document.roots().size(), 4u);
    const NodeId fourth = editor_->document.roots()[3];
    EXPECT_EQ(editor_->document.get(fourth)->name, "Artboard 4");
    editor_->ensure_layout();
    const design_core::LayoutBox* third = editor_->layout->get(editor_->document.roots()[2]);
    const design_core::LayoutBox* box = editor_->layout->get(fourth);
    ASSERT_TRUE(third && box);
    // A new artboard goes to the right of the last one with a gap of 80. At a width of 1440 each
    // stands 1520 further along than the one before.
    EXPECT_EQ(box->rect.x, third->rect.x + third->rect.w + 80);
    EXPECT_EQ(box->rect.y, 0);
    EXPECT_EQ(box->rect.w, 1440);
    EXPECT_EQ(box->rect.h, 1024);
    // Creating, naming and placing make one step together, so a single undo takes the whole
    // artboard away and leaves the other three.
    EXPECT_EQ(editor_->document.undo_steps().size(), steps + 1);
    EXPECT_TRUE(editor_->undo());
    EXPECT_EQ(editor_->document.roots().size(), 3u);
}

// ---- The window's prompt ----

TEST_F(WorkspaceTest, ThePromptAnswersTheButtonPressedOrNothingOnEscape) {
    std::shared_ptr<WindowSide> side = documents::window_side(window_);
    struct Case {
        const char* name;
        std::function<void()> act;
        std::optional<int> answer;
    };
    const Case cases[] = {
        {"first", [&] { click(find("prompt-0")); }, 0},
        {"second", [&] { click(find("prompt-1")); }, 1},
        {"escape", [] { ASSERT_TRUE(key("escape").ok()); }, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int calls = 0;
        // -1 is neither a button's index nor empty. A callback that never ran therefore cannot be
        // mistaken for the empty answer that Escape gives.
        std::optional<int> answer = -1;
        side->prompt(PromptLevel::Warning, "Move \u201cPoster.olvik\u201d to Trash?", "You can restore it.",
                     {"Move to Trash", "Cancel"}, [&](std::optional<int> index) {
                         ++calls;
                         answer = index;
                     });
        settle();
        ASSERT_EQ(window_->dialog_titles(), std::vector<std::string>{"Move \u201cPoster.olvik\u201d to Trash?"});
        auto* title = window_->top_dialog()->findChild<kit::TextBlock*>("prompt-title");
        ASSERT_NE(title, nullptr);
        // `heightForWidth()` is the height the wrapped text needs at its present width. A label
        // lower than that would cut off the end of the question.
        EXPECT_GE(title->height(), title->heightForWidth(title->width())) << "the whole question shows";
        c.act();
        settle();
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(answer, c.answer);
        EXPECT_TRUE(window_->dialogs().empty());
    }
    // A window that closes with its question open answers nothing, once.
    int calls = 0;
    std::optional<int> answer = -1;
    side->prompt(PromptLevel::Info, "\u201ca-rather-long-file-name.html\u201d already exists. Do you want to replace it?", "",
                 {"Replace", "Cancel"}, [&](std::optional<int> index) {
                     ++calls;
                     answer = index;
                 });
    settle();
    auto* title = window_->top_dialog()->findChild<kit::TextBlock*>("prompt-title");
    ASSERT_NE(title, nullptr);
    // Makes sure that the question really takes more than one line. Otherwise the next check would
    // say nothing about wrapped text.
    EXPECT_GT(title->heightForWidth(title->width()), title->fontMetrics().height()) << "it wraps";
    EXPECT_GE(title->height(), title->heightForWidth(title->width())) << "and shows whole without a detail";
    // The callback runs during this call and writes to the locals above, which is why the window
    // is closed here and not left to TearDown.
    close();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(answer, std::nullopt);
}

// ---- Pictures ----

// The workspace with a few artboards and the zoom indicator, then with the replace question, in both
// appearances (run again at scale 2).
TEST_F(WorkspaceTest, PicturesLightAndDark) {
    for (int i = 0; i < 3; ++i) workspace_->add_artboard();
    // The last artboard added is still selected. Clearing the selection keeps its marks out of the
    // pictures.
    editor_->select({});
    settle();
    for (kit::Mode mode : {kit::Mode::Light, kit::Mode::Dark}) {
        const std::string name = mode == kit::Mode::Light ? "light" : "dark";
        SCOPED_TRACE(name);
        palette::apply(mode);
        // The indicator of the pass before has to be gone, so that each appearance shows a freshly
        // started one. The zoom itself is not reset, so the dark pictures are one step closer than
        // the light ones.
        advance(1000ms);
        workspace_->zoom_in();
        settle();
        ASSERT_TRUE(zoom_label()->isVisible());
        shoot(window_, "workspace-" + name);
        bool answered = false;
        kit::prompt(window_, PromptLevel::Warning, "\u201csite.html\u201d already exists. Do you want to replace it?", "",
                    {"Replace", "Cancel"}, [&](std::optional<int>) { answered = true; });
        settle();
        shoot(window_, "prompt-" + name);
        ASSERT_TRUE(key("escape").ok());
        settle();
        EXPECT_TRUE(answered);
        ASSERT_TRUE(key("secondary-\\").ok());
        settle();
        shoot(window_, "interface-hidden-" + name);
        // Brings the panels back, since the next pass expects to start with both showing.
        ASSERT_TRUE(key("secondary-\\").ok());
        settle();
    }
    palette::apply(kit::Mode::Light);
}

// ---- Export Selection ----

TEST_F(WorkspaceTest, ExportSelectionSavesOneLayerAndPicksAFolderForSeveral) {
    // The save dialog is expected to open in this folder, so the setting must be in place before
    // the first export.
    Settings::update([this](Preferences& p) { p.folder = folder_; });
    workspace_->add_artboard();
    workspace_->add_artboard();
    const std::vector<NodeId> boards = editor_->document.roots();
    ASSERT_EQ(boards.size(), 2u);
    const auto file_dialog = [] {
        for (QWidget* window : visible_windows()) {
            if (auto* dialog = qobject_cast<QFileDialog*>(window)) return dialog;
        }
        // Both returns of the lambda must have the same type for it to be deduced, hence the cast
        // of the null pointer.
        return static_cast<QFileDialog*>(nullptr);
    };

    // One layer: the save dialog in the designs folder, the name suggested, the picture written.
    editor_->select({boards.front()});
    ASSERT_TRUE(key("secondary-shift-e").ok());
    settle();
    QFileDialog* save = file_dialog();
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(save->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(fs::path(save->directory().absolutePath().toStdString()), folder_);
    EXPECT_EQ(save->selectedFiles().value(0).toStdString(), (folder_ / "Artboard 1@2x.png").string());
    ASSERT_TRUE(choose_file(QString::fromStdString((folder_ / "Artboard 1@2x.png").string())).ok());
    ASSERT_TRUE(testing::run_until([&] { return !notices().empty(); }));
    EXPECT_EQ(notices().back(), "Exported Artboard 1@2x.png");
    EXPECT_TRUE(fs::is_regular_file(folder_ / "Artboard 1@2x.png"));

    // Two layers: one folder, its accept button counting them. The closed dialog left no window active.
    window_->window()->activateWindow();
    settle();
    editor_->select(boards);
    const auto pressed = key("secondary-shift-e");
    ASSERT_TRUE(pressed.ok()) << pressed.error();
    settle();
    QFileDialog* folder = file_dialog();
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(folder->fileMode(), QFileDialog::Directory);
    EXPECT_EQ(folder->labelText(QFileDialog::Accept), "Export 2 Layers");
    // The folder is made before it is chosen, as the dialog picks a directory and not a new name.
    fs::create_directories(folder_ / "out");
    ASSERT_TRUE(choose_file(QString::fromStdString((folder_ / "out").string())).ok());
    // The notice of the first export is still in the list, so waiting for any notice would end at
    // once. The text of the newest one is what tells the two exports apart.
    ASSERT_TRUE(testing::run_until([&] { return notices().back() == "Exported 2 layers"; }));
    EXPECT_TRUE(fs::is_regular_file(folder_ / "out" / "Artboard 1@2x.png"));
    EXPECT_TRUE(fs::is_regular_file(folder_ / "out" / "Artboard 2@2x.png"));
    Settings::update([](Preferences& p) { p = Preferences{}; });
}

// ---- Export as HTML ----

class ExportTest : public WorkspaceTest {
  protected:
    // Starts the export, answers the save dialog with `typed` and waits for the outcome's notice.
    void export_as(const QString& typed, bool wait = true) {
        // Counted before the export starts, so that the wait below ends with a new notice and not
        // with one left by an earlier export of the same test.
        const std::size_t before = window_->notices().size();
        workspace_->export_html();
        settle();
        ASSERT_TRUE(choose_file(typed).ok());
        if (wait) {
            ASSERT_TRUE(testing::run_until([&] { return window_->notices().size() > before; }));
        }
    }
    // Empty when nothing has been said yet, so that a comparison fails with a readable message and
    // does not touch the end of an empty list.
    QString last_notice() { return notices().empty() ? QString() : notices().back(); }
    QString in_folder(const std::string& name) { return QString::fromStdString((folder_ / name).string()); }
};

TEST_F(ExportTest, TheDialogSuggestsTheTitleInTheDesignsFolder) {
    Settings::update([this](Preferences& p) { p.folder = folder_; });
    editor_->name = "Poster";
    workspace_->export_html();
    settle();
    QFileDialog* dialog = nullptr;
    for (QWidget* window : visible_windows()) {
        if ((dialog = qobject_cast<QFileDialog*>(window)) != nullptr) break;
    }
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(fs::path(dialog->directory().absolutePath().toStdString()), folder_);
    EXPECT_EQ(dialog->selectedFiles().value(0).toStdString(), (folder_ / "Poster export.html").string());
    // Rejecting stands for the user's cancel: the export must end with neither a file nor a
    // notice.
    dialog->reject();
    settle();
    EXPECT_TRUE(notices().empty()) << "a cancelled dialog ends the export silently";
    Settings::update([](Preferences& p) { p = Preferences{}; });
}

TEST_F(ExportTest, ATabClosedBeforeThePathCameBackExportsNothing) {
    workspace_->add_artboard();
    workspace_->export_html();
    settle();
    close();  // the dialog goes with its window
    testing::run_until([] { return false; }, 200ms);
    // The folder belongs to this test alone and nothing else has written to it, so one stray file
    // is enough to show an export that went on without its window.
    EXPECT_TRUE(fs::is_empty(folder_));
}

TEST_F(ExportTest, AMissingExtensionBecomesHtmlAndAnyOtherStays) {
    struct Case {
        const char* typed;
        const char* written;
    };
    // A leading dot starts a hidden name and not an extension, so ".hidden" still gets ".html".
    // "site.htm" has an extension and is left as it is, even though it is not "html".
    for (const Case& c : {Case{"site", "site.html"}, Case{".hidden", ".hidden.html"}, Case{"site.htm", "site.htm"}}) {
        SCOPED_TRACE(c.typed);
        export_as(in_folder(c.typed));
        EXPECT_TRUE(fs::exists(folder_ / c.written));
        EXPECT_EQ(last_notice(), "Exported " + in_folder(c.written));
    }
    EXPECT_FALSE(fs::exists(folder_ / "site.htm.html"));
    EXPECT_FALSE(fs::exists(folder_ / "site")) << "nothing is written under the typed name";
}

TEST_F(ExportTest, AnExistingFileTheExtensionLeadsToIsAskedAbout) {
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // export looks at the file.
    std::ofstream(folder_ / "site.html") << "earlier export";
    // Cancel: nothing written, nothing said.
    workspace_->export_html();
    settle();
    // The typed name "site" does not exist, so the file dialog has no reason to ask. Only once the
    // extension is added does the path meet "site.html", and then the workspace has to ask.
    ASSERT_TRUE(choose_file(in_folder("site")).ok());
    ASSERT_TRUE(testing::run_until([&] { return !window_->dialogs().empty(); }));
    EXPECT_EQ(window_->dialog_titles(),
              std::vector<std::string>{"\u201csite.html\u201d already exists. Do you want to replace it?"});
    click(find("prompt-1"));
    testing::run_until([] { return false; }, 200ms);
    EXPECT_EQ(read_text(folder_ / "site.html"), "earlier export");
    EXPECT_TRUE(notices().empty());
    // Replace: written.
    workspace_->export_html();
    settle();
    ASSERT_TRUE(choose_file(in_folder("site")).ok());
    ASSERT_TRUE(testing::run_until([&] { return !window_->dialogs().empty(); }));
    // Checks that the first button is the one that replaces before it is pressed. With the order
    // changed, the click would cancel and the wait below would only time out.
    ASSERT_EQ(plain_label(static_cast<controls::PushButton*>(find("prompt-0"))->label()), "Replace");
    click(find("prompt-0"));
    ASSERT_TRUE(testing::run_until([&] { return !notices().empty(); }));
    EXPECT_EQ(last_notice(), "Exported " + in_folder("site.html"));
    EXPECT_NE(read_text(folder_ / "site.html"), "earlier export");
}

TEST_F(ExportTest, TwoLayersOfOneArtboardExportItOnceAndNoSelectionStillWrites) {
    NodeId artboard;
    std::vector<NodeId> texts;
    {
        // The artboard and its two texts are built within one Update, whose scope ends before the
        // selection and the export use them.
        Editor::Update update(*editor_);
        artboard = design_core::ops::create_artboard(editor_->document, "Card", 400, 300, {0, 0}, "").first;
        for (const char* word : {"first-marker", "second-marker"}) {
            const NodeId text = editor_->document.create("p", {}, design_core::Content::text(word));
            editor_->document.attach(text, artboard, std::nullopt, {});
            texts.push_back(text);
        }
        editor_->changed();
    }
    editor_->select(texts);
    export_as(in_folder("card.html"));
    const std::string page = read_text(folder_ / "card.html");
    // Both selected texts lie in the same artboard. If it were exported once per selected layer,
    // each marker would be in the page twice.
    EXPECT_EQ(count_of(page, "first-marker"), 1u) << page;
    EXPECT_EQ(count_of(page, "second-marker"), 1u);

    editor_->select({});
    export_as(in_folder("empty.html"));
    EXPECT_TRUE(fs::exists(folder_ / "empty.html"));
    EXPECT_EQ(last_notice(), "Exported " + in_folder("empty.html"));
}

TEST_F(ExportTest, AParentThatIsAFileGivesTheSystemsError) {
    // A plain file stands where the path needs a directory, so opening "plain/site.html" fails
    // with error 20 of the system. The notice has to carry the full path, the system's text and
    // that number.
    std::ofstream(folder_ / "plain") << "a file";
    const std::string path = (folder_ / "plain" / "site.html").string();
    export_as(QString::fromStdString(path));
    EXPECT_EQ(last_notice().toStdString(), "Could not export: " + path + ": Not a directory (os error 20)");
    EXPECT_EQ(window_->notices().back().kind, NoticeKind::Error);
}

TEST_F(ExportTest, AWriteCutShortLeavesTheEarlierExportByteEqual) {
    const std::string earlier = "<!doctype html><p>the export of yesterday</p>";
    std::ofstream(folder_ / "site.html") << earlier;
    workspace_->export_html();
    settle();
    ASSERT_TRUE(choose_file(in_folder("site")).ok());
    // The question must be open before the limit is set, so that the limit covers only the writing
    // of the export.
    ASSERT_TRUE(testing::run_until([&] { return !window_->dialogs().empty(); }));
    // From here on no file of this process may grow past 256 bytes; the signal that would end it is ignored.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default this signal ends the process when a write passes the limit. Once it is ignored,
    // the write fails instead with error 27, which the export can report.
    auto* previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit cut = saved;
    // Only the soft limit is lowered. The hard one stays, so the process may raise the limit again
    // afterwards without special rights.
    cut.rlim_cur = 256;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &cut), 0);
    click(find("prompt-0"));
    // The outcome is kept and asserted only after the limit and the signal handler are restored.
    // An ASSERT here would return with the limit still in force for all later tests.
    const bool answered = testing::run_until([&] { return !notices().empty(); });
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    ASSERT_TRUE(answered);
    EXPECT_EQ(last_notice().toStdString(),
              "Could not export: " + (folder_ / "site.html").string() + ": File too large (os error 27)");
    EXPECT_EQ(read_text(folder_ / "site.html"), earlier);
    // The failed write must also clean up after itself: no partly written file with this marker in
    // its name may remain beside the earlier export.
    for (const auto& entry : fs::directory_iterator(folder_))
        EXPECT_EQ(entry.path().filename().string().find(".olvik-save-"), std::string::npos) << entry.path();
}

// ---- Oracle ----

class WorkspaceOracle : public ExportTest {};

// Two artboards exported from the workspace are two 1440×1024 boxes in Chromium, and every element's box
// there agrees with Olvik's own layout of the same file.
TEST_F(WorkspaceOracle, TwoExportedArtboardsLayOutAsOlvikRendersThem) {
    // Needs node and a browser, so it is skipped unless the variable is set.
    if (!std::getenv("OLVIK_ORACLE")) GTEST_SKIP() << "oracle test: set OLVIK_ORACLE=1";
    // Block flow, flexbox, grid and absolute positioning without text; every element a probe.
    const char* fixtures[] = {
        R"(<div data-probe="1" style="display:flex;gap:20px;padding:40px;align-items:flex-end">
           <div data-probe="2" style="width:200px;height:100px;background:red"></div>
           <div data-probe="3" style="flex:1;height:300px;padding:10px;background:blue">
             <div data-probe="4" style="height:50%;margin:5px;background:green"></div></div>
           <div data-probe="5" style="flex:0 1 120px;min-width:30px;height:40px;border:3px solid black"></div></div>
           <div data-probe="6" style="width:calc(50% - 20px);aspect-ratio:2 / 1;margin:12px auto"></div>)",
        R"(<div data-probe="1" style="display:grid;grid-template-columns:100px 1fr 1fr;gap:8px;padding:12px;position:relative">
           <div data-probe="2" style="height:40px"></div><div data-probe="3" style="height:60px;grid-column:span 2"></div>
           <div data-probe="4" style="position:absolute;right:10px;top:10px;width:30px;height:30px"></div>
           <div data-probe="5" style="height:25px;grid-column:1 / -1;margin-left:auto;width:40%"></div></div>
           <div data-probe="6" style="position:absolute;left:100px;bottom:50px;width:25%;height:10%"></div>)",
    };
    std::vector<NodeId> picked;
    for (const char* html : fixtures) {
        workspace_->add_artboard();
        // The new artboard is the only selected node, so the front of the selection is the board
        // to insert into.
        const NodeId board = editor_->selection.front();
        Editor::Update update(*editor_);
        auto inserted = design_core::ops::insert_html(editor_->document, board, design_core::ops::InsertMode::Append, html, {});
        ASSERT_TRUE(inserted.ok());
        editor_->changed();
        // The first element inserted. Together with its first child it makes two selected layers
        // per artboard, so the export also has to reduce four picks to two boards.
        const NodeId inner = inserted.value().front();
        picked.push_back(inner);
        picked.push_back(editor_->document.children(inner).front());  // a second layer of the same artboard
    }
    editor_->select(picked);
    export_as(in_folder("two.html"));
    ASSERT_EQ(last_notice(), "Exported " + in_folder("two.html"));

    QProcess oracle;
    // Error output is read along with the result, so anything besides "ok" fails the comparison
    // and appears in its message.
    oracle.setProcessChannelMode(QProcess::MergedChannels);
    oracle.start("node", {OLVIK_UI_ORACLES "/export_boxes.mjs", OLVIK_BINARY, in_folder("two.html"), "2"});
    ASSERT_TRUE(oracle.waitForFinished(240000));
    EXPECT_EQ(oracle.readAll().trimmed().toStdString(), "ok");
}

// The script driver's `workspace` target: the same actions from the outside, read back by its dump.
TEST(WorkspaceScript, TheTargetTakesActionsAndDumpsTheWorkspace) {
    application();
    QProcess script;
    // Runs the driver as a process of its own with its own fake clock. The 1000 ms between the
    // dumps outlast the 920 ms of the zoom indicator, and the last key hides both panels.
    script.start(OLVIK_UI_SCRIPT, {"--target", "workspace", "--fake-clock", "--run",
                                   "action AddArtboard; key secondary-=; dump workspace; advance 1000; "
                                   "key secondary-\\; dump workspace"});
    ASSERT_TRUE(script.waitForFinished(30000));
    ASSERT_EQ(script.exitCode(), 0) << script.readAllStandardError().toStdString();
    std::vector<nlohmann::ordered_json> dumps;
    for (const QByteArray& line : script.readAllStandardOutput().split('\n')) {
        if (line.trimmed().isEmpty()) continue;
        auto parsed = nlohmann::ordered_json::parse(line.toStdString());
        // The driver writes one JSON object per line. Only those with a "result" are kept, which
        // here must be the two dumps.
        if (parsed.contains("result")) dumps.push_back(parsed["result"]);
    }
    ASSERT_EQ(dumps.size(), 2u);
    EXPECT_EQ(dumps[0]["roots"], nlohmann::ordered_json::array({"Artboard 1"}));
    EXPECT_EQ(dumps[0]["zoom_label"], "125%");
    EXPECT_EQ(dumps[1]["zoom_label"], nullptr) << "gone after the delay";
    EXPECT_EQ(dumps[1]["show_layers"], false);
    EXPECT_EQ(dumps[1]["show_inspector"], false);
}

TEST(WorkspaceNames, ExportFileNames) {
    struct Case {
        const char* chosen;
        const char* path;
        const char* name;
    };
    // The chosen path, the path written and the name taken from it. Only the last dot of the file
    // name counts, so "a.b.c" keeps its ending and is named "a.b", while the dot in the folder
    // "/d.x" does not make an extension for "site".
    const Case cases[] = {
        {"/d/site", "/d/site.html", "site"},
        {"/d/.hidden", "/d/.hidden.html", ".hidden"},
        {"/d/site.htm", "/d/site.htm", "site"},
        {"/d/a.b.c", "/d/a.b.c", "a.b"},
        {"/d.x/site", "/d.x/site.html", "site"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        EXPECT_EQ(workspace::with_html_extension(c.chosen), c.path);
        EXPECT_EQ(workspace::export_name(c.path), c.name);
    }
    // A path that ends in a slash has no file name to take, so the fallback name is used.
    EXPECT_EQ(workspace::export_name("/d/"), "Design");
}

}  // namespace
}  // namespace olvik::ui_test
