// Closing tabs, windows and the program through real windows: the × of a tab, the window's close
// request, Quit; the save-or-discard question answered by its buttons; what autosave does first; and
// designs changed by an agent while a question waits. Renaming a design and its file, and Show in Files
// against a FileManager1 service on a private session bus.
#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QProcess>
#include <QTest>

#include <sodium.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "app/actions/keymap.h"
#include "app/controls/push_button.h"
#include "app/disk/disk.h"
#include "app/documents/app_actions.h"
#include "app/documents/closing.h"
#include "app/documents/list.h"
#include "app/documents/recent.h"
#include "app/documents/save.h"
#include "app/keys/installed.h"
#include "app/look/palette.h"
#include "app/mcp_host/transaction.h"
#include "app/program/globals.h"
#include "app/settings/settings.h"
#include "app/shell/shell.h"
#include "app/support/qt_loop.h"
#include "design-core/document/document.h"
#include "ui_test.h"

namespace olvik::ui_test {
namespace {

namespace fs = std::filesystem;

// Drives the documents list, the shell and its dialogs through real widgets over a temporary
// folder, with the program's exit replaced by a recorder. A test makes tabs with design() or
// saved_design(), starts a close, quit or rename, answers what is asked with answer_prompt(), then
// checks tabs, files, notices and recorded exits. Saves and renames finish while events are
// handled, so tests pass through wait_until() or settle() before they look at results. Settings,
// the recent list, the window list and QUIT_ASKING are shared by the whole process, so the fixture
// sets them up before a test and clears up after it.
const char* const passphrase = "closing document key";

// Returns the 32 raw digest bytes in a string, not hex text. A file that cannot be opened reads as
// empty and gives the digest of no bytes, so a sum is meaningful only when the file is known to
// exist.
std::string sha256_of(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), {}};
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, bytes.data(), bytes.size());
    return {reinterpret_cast<const char*>(digest), sizeof digest};
}

// Reads the bytes unchanged. A missing file gives an empty string instead of an error, which lets
// a test poll a log that another process has not created yet.
std::string text_of(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// One change of the design, as a person's edit makes it.
void edit(Editor& editor) {
    Editor::Update update(editor);
    design_core::NodeId layer = editor.document.create("div", design_core::Style{}, design_core::Content::children());
    editor.document.attach(layer, std::nullopt, std::nullopt, {0, 0});
    editor.changed();
}

// Compares for inequality, not for greater: a design counts as changed whenever its version is not
// the one recorded at the last save.
bool changed(const Editor& editor) { return editor.document.version() != editor.saved_revision; }

// Handles events until `done` holds or `limit` passed; answers `done`.
bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit = testing::kHangBound) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < limit.count()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // Objects released with deleteLater() are not reliably destroyed by processEvents() when
        // no event loop is running, so their deletion is delivered explicitly. Without this,
        // closed windows and dialogs could linger while a condition waits for them to go.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The condition is evaluated once more, so one that came true during the last round counts
    // even if the limit passed meanwhile. Passing a condition that stays false turns the function
    // into a fixed wait that keeps handling events.
    return done();
}

// Records the addresses the desktop would open.
class UrlRecorder : public QObject {
    Q_OBJECT

  public:
    std::vector<QUrl> opened;
  public slots:
    // QDesktopServices calls this slot by its name, given as "open" when the handler is set, so
    // renaming it breaks the tests at run time and not at compile time.
    void open(const QUrl& url) { opened.push_back(url); }
};

// Gives each test its own folder, configuration, in-memory keyring and one open window. Autosave
// starts off, so closing a changed design leads to the question unless a test turns it on.
class Closing : public ::testing::Test {
  protected:
    // The order matters: the folders and XDG_CONFIG_HOME are in place before settings and the
    // recent list are touched, so those work in the temporary folder and not in the user's own
    // configuration. The window is opened last, once the actions are registered and the list is
    // empty.
    void SetUp() override {
        application();
        // The process id keeps test processes that run at the same time out of each other's
        // folders. Tests in one process share the name, so leftovers are removed first.
        dir_ = fs::temp_directory_path() / ("olvik-closing-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "designs");
        fs::create_directories(dir_ / "config");
        if (const char* config = std::getenv("XDG_CONFIG_HOME")) old_config_ = config;
        ::setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
        keys::install_keyring(std::make_shared<keys::MemoryStore>());
        ASSERT_TRUE(keys::installed_keyring()->set(passphrase).ok());
        set_autosave(false);
        Recents::init();
        documents::QUIT_ASKING = false;
        // Quitting hands its status to this recorder in place of ending the process, so a test can
        // check both that the program would end and with which status. The lambda captures the
        // fixture, so TearDown has to take it out again.
        documents::set_program_exit([this](int status) { exits.push_back(status); });
        documents::register_actions("https://olvik.example/account");
        documents::Documents::close_all();
        documents::Documents::set_windowed(true);
        window_ = open_window();
    }
    // Pending work is settled before the windows go, and the exit recorder is removed only after
    // close_all(), so whatever closing triggers still reaches a live fixture. The environment is
    // put back after the preferences are reset.
    void TearDown() override {
        settle();
        documents::Documents::close_all();
        documents::Documents::set_windowed(false);
        documents::set_program_exit({});
        documents::QUIT_ASKING = false;
        Settings::update([](Preferences& preferences) { preferences = Preferences{}; });
        if (old_config_) {
            ::setenv("XDG_CONFIG_HOME", old_config_->c_str(), 1);
        } else {
            ::unsetenv("XDG_CONFIG_HOME");
        }
        settle();
        // The recent list writes on the background executor; its last write ends before the folder goes.
        if (const Recents* recents = Globals::of_app().get<Recents>()) recents->flush();
        ::chmod((dir_ / "designs").c_str(), 0700);
        // The overload with an error code does not throw, so a folder that cannot be fully removed
        // does not fail a test that has otherwise passed.
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    // Starts from default preferences, so a call also drops any other setting a test made before
    // it. The designs folder is set again each time, which keeps autosaved files inside the
    // temporary folder.
    void set_autosave(bool on) {
        Settings::update([&](Preferences& preferences) {
            preferences = Preferences{};
            preferences.autosave = on;
            preferences.folder = dir_ / "designs";
        });
    }

    // A new window of the list, made the front one; `handle_` names the test's first.
    kit::WindowRoot* open_window() {
        const std::optional<documents::WindowEntry> opened = documents::open_window();
        EXPECT_TRUE(opened.has_value());
        kit::WindowRoot* window = documents::root_of(opened->window);
        window->resize(1000, 700);
        window->activateWindow();
        // Clicks and pictures need a window that is really on screen; showing it is asynchronous,
        // so the helper waits for the expose before it hands the window out.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        settle();
        return window;
    }
    // Dereferences the lookup without a check, so the window must still be in the documents list.
    // A window that has closed, or one made outside the list, must not be passed.
    static documents::WindowHandle handle(kit::WindowRoot* window) { return *documents::handle_of(window); }
    static shell::Shell& shell(kit::WindowRoot* window) { return *qobject_cast<shell::Shell*>(window->content()); }

    // A new design tab in the front window, its tab in place.
    documents::OpenDoc design(const char* title) {
        std::optional<documents::OpenDoc> doc = documents::new_document();
        EXPECT_TRUE(doc.has_value());
        doc->editor->name = title;
        doc->editor->notify();
        settle();
        return *doc;
    }
    // A design saved as `designs/{title}.olvik`, then changed once.
    documents::OpenDoc saved_design(const char* title, bool change = true) {
        documents::OpenDoc doc = design(title);
        // The design is edited before the write so that the file holds a layer, and the check
        // after the write proves a clean starting point. With `change` true, the later edit is
        // then the one difference between editor and file.
        edit(*doc.editor);
        const fs::path path = dir_ / "designs" / (std::string(title) + ".olvik");
        // The task does nothing useful until it is started and its result is ready only after
        // events have been handled, hence start(), then wait_until(), then result().
        async::Task<bool> write = documents::write_document(doc.editor, path.string(), nullptr, true);
        write.start();
        EXPECT_TRUE(wait_until([&] { return write.done(); }));
        EXPECT_TRUE(write.result());
        EXPECT_FALSE(changed(*doc.editor));
        if (change) edit(*doc.editor);
        settle();
        return doc;
    }

    bool has_tab(kit::WindowRoot* window, std::uint64_t id) const { return shell(window).tab(id) != nullptr; }

    // The question showing in `window`, or empty.
    static std::string question(kit::WindowRoot* window) {
        // The last title belongs to the dialog on top, the same one buttons() looks into, so the
        // text and the buttons a test checks come from one question.
        const std::vector<std::string> titles = window->dialog_titles();
        return titles.empty() ? std::string() : titles.back();
    }
    static bool asks(kit::WindowRoot* window) { return !window->dialogs().empty(); }
    // The buttons of the question on top of `window`, in their order.
    static std::vector<controls::PushButton*> buttons(kit::WindowRoot* window) {
        // A dialog must be showing, since top_dialog() is used without a check. The search goes
        // over plain widgets and picks push buttons by dynamic_cast, which finds them at any depth
        // of the dialog.
        std::vector<controls::PushButton*> found;
        for (QWidget* child : window->top_dialog()->findChildren<QWidget*>()) {
            if (auto* button = dynamic_cast<controls::PushButton*>(child)) found.push_back(button);
        }
        return found;
    }
    // Presses the button labelled `label` of the question on top of `window`.
    static void answer_prompt(kit::WindowRoot* window, const QString& label) {
        // Waiting here lets a test answer a question that is still on its way. A failed assertion
        // in this helper leaves only the helper; the calling test goes on and meets its own checks
        // next.
        ASSERT_TRUE(wait_until([&] { return asks(window); })) << "no question shows";
        QStringList present;
        for (controls::PushButton* button : buttons(window)) {
            if (button->label() == label) {
                // The helper returns straight after the click. An answer can close the dialog and
                // destroy its buttons, so the remaining pointers of the list must not be used
                // after this point.
                click(button);
                settle();
                return;
            }
            present << button->label();
        }
        FAIL() << "no button " << label.toStdString() << "; buttons: " << present.join(", ").toStdString();
    }
    void click_close(kit::WindowRoot* window, std::uint64_t id) {
        QWidget* button = window->findChild<QWidget*>(QString("close-tab-%1").arg(id));
        ASSERT_NE(button, nullptr);
        click(button);
        settle();
    }

    fs::path dir_;
    // Empty means the variable was not set at all, and TearDown then unsets it. An empty string
    // would be a different state.
    std::optional<std::string> old_config_;
    kit::WindowRoot* window_ = nullptr;
    // Exit statuses in the order they were requested. An empty list means nothing asked the
    // program to end, and a single 0 means it ended once, normally.
    std::vector<int> exits;
};

// ---- Closing a tab ----

TEST_F(Closing, UnchangedAndSettingsTabsGoAtOnce) {
    documents::OpenDoc doc = design("Plain");
    documents::open_settings();
    settle();
    const std::uint64_t settings = shell(window_).tabs().back().id;
    click_close(window_, doc.id);
    click_close(window_, settings);
    EXPECT_TRUE(shell(window_).tabs().empty());
    EXPECT_FALSE(asks(window_));
    EXPECT_TRUE(exits.empty()) << "the window stays open on Home";
}

TEST_F(Closing, WithAutosaveOnANewDesignIsWrittenAndItsTabGoesWithoutAQuestion) {
    set_autosave(true);
    documents::OpenDoc doc = design("");
    // The name is taken away again after design() set it, so the autosave has no title to go by
    // and the file must come out as Untitled.olvik.
    doc.editor->name.reset();
    edit(*doc.editor);
    click_close(window_, doc.id);
    ASSERT_TRUE(wait_until([&] { return !has_tab(window_, doc.id); }));
    EXPECT_FALSE(asks(window_));
    EXPECT_TRUE(fs::exists(dir_ / "designs" / "Untitled.olvik"));
    EXPECT_FALSE(changed(*doc.editor));
}

TEST_F(Closing, TheAnswersOfTheQuestion) {
    struct Case {
        const char* name;
        const char* answer;
        bool closes;
    };
    const Case cases[] = {{"don't save", "Don't Save", true}, {"cancel", "Cancel", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        documents::OpenDoc doc = design("Poster");
        edit(*doc.editor);
        const std::uint64_t revision = doc.editor->document.version();
        click_close(window_, doc.id);
        ASSERT_TRUE(wait_until([&] { return asks(window_); }));
        EXPECT_EQ(question(window_), "Do you want to save the changes you made to \u201CPoster\u201D?");
        QStringList labels;
        for (controls::PushButton* button : buttons(window_)) labels << button->label();
        EXPECT_EQ(labels, (QStringList{"Save", "Don't Save", "Cancel"}));
        answer_prompt(window_, c.answer);
        // One expression serves both answers. For "Don't Save" it waits until the tab is gone. For
        // "Cancel" it holds at once while the tab is there, so the wait does not prove that the
        // tab stays for good.
        EXPECT_TRUE(wait_until([&] { return has_tab(window_, doc.id) != c.closes; }));
        EXPECT_EQ(doc.editor->document.version(), revision) << "the design is not touched";
        EXPECT_TRUE(changed(*doc.editor));
        if (!c.closes) shell(window_).remove_tab(doc.id);
        settle();
    }
}

TEST_F(Closing, ASaveThatFailsKeepsTheTabWithItsChanges) {
    documents::OpenDoc doc = saved_design("Failing");
    const fs::path folder = dir_ / "designs";
    // Root writes into a read-only folder; a folder that has gone fails for everyone.
    if (::geteuid() == 0) {
        fs::remove_all(folder);
    } else {
        // Mode 0500 lets the folder be read and entered but refuses new files, so the save fails
        // at the disk. TearDown sets 0700 again too, so a test that stops early still leaves a
        // folder that can be removed.
        ASSERT_EQ(::chmod(folder.c_str(), 0500), 0);
    }
    click_close(window_, doc.id);
    answer_prompt(window_, "Save");
    ASSERT_TRUE(wait_until([&] { return !window_->notices().empty(); }));
    settle();
    EXPECT_TRUE(has_tab(window_, doc.id));
    EXPECT_TRUE(changed(*doc.editor));
    EXPECT_EQ(window_->notices().back().kind, NoticeKind::Error);
    ::chmod(folder.c_str(), 0700);
}

// ---- Closing a window ----

TEST_F(Closing, AWindowAsksInTabOrderAndCancelAtTheSecondKeepsAllThree) {
    documents::OpenDoc first = saved_design("First");
    documents::OpenDoc second = saved_design("Second");
    documents::OpenDoc third = saved_design("Third");
    window_->close();  // the window system's close request
    settle();
    EXPECT_TRUE(window_->isVisible()) << "the close waits for the answers";
    ASSERT_TRUE(wait_until([&] { return asks(window_); }));
    EXPECT_EQ(question(window_), "Do you want to save the changes you made to \u201CFirst\u201D?");
    EXPECT_EQ(shell(window_).active(), first.id);
    answer_prompt(window_, "Save");
    // Waiting for a dialog alone would not be enough, because the question about First might still
    // be up. The condition therefore also looks for the second title.
    ASSERT_TRUE(wait_until([&] { return asks(window_) && question(window_).find("Second") != std::string::npos; }));
    EXPECT_EQ(shell(window_).active(), second.id);
    EXPECT_FALSE(changed(*first.editor)) << "the first was saved";
    // By now First is saved, and cancelling stops the walk at Second. The save is not undone, but
    // no tab has been closed: the tabs go only after the whole window has its answers, so three
    // remain.
    answer_prompt(window_, "Cancel");
    settle();
    EXPECT_FALSE(asks(window_)) << "the third is never asked";
    EXPECT_TRUE(window_->isVisible());
    EXPECT_EQ(shell(window_).tabs().size(), 3u);
    EXPECT_TRUE(changed(*third.editor));
    EXPECT_TRUE(exits.empty());
}

TEST_F(Closing, DontSaveClosesTheWindowAndTheLastWindowEndsTheProgram) {
    documents::OpenDoc doc = design("Only");
    edit(*doc.editor);
    window_->close();
    answer_prompt(window_, "Don't Save");
    ASSERT_TRUE(wait_until([&] { return documents::Documents::windows().empty(); }));
    EXPECT_EQ(exits, std::vector<int>{0});
}

TEST_F(Closing, AWindowWithoutChangesClosesAtOnceAndAnotherWindowKeepsTheProgram) {
    kit::WindowRoot* second = open_window();
    // The second window was opened last and is in front, so the unchanged design lands there and
    // not in window_. Closing the second window thus covers a window that has a tab, while window_
    // keeps the program alive.
    design("Unchanged");
    second->close();
    ASSERT_TRUE(wait_until([&] { return documents::Documents::windows().size() == 1; }));
    EXPECT_FALSE(asks(window_));
    EXPECT_TRUE(exits.empty());
}

// ---- Close Other Tabs ----

TEST_F(Closing, CloseOtherTabsDropsSettingsAndUnchangedDesignsAtOnce) {
    documents::open_settings();
    settle();
    documents::OpenDoc a = design("A");
    documents::OpenDoc kept = design("Kept");
    documents::OpenDoc b = design("B");
    documents::close_other_tabs(handle(window_), kept.id);
    settle();
    ASSERT_EQ(shell(window_).tabs().size(), 1u);
    EXPECT_EQ(shell(window_).tabs().front().id, kept.id);
    EXPECT_FALSE(asks(window_));
    (void)a;
    (void)b;
}

TEST_F(Closing, CloseOtherTabsAsksInTabOrderAndStopsAtCancel) {
    documents::OpenDoc a = design("A");
    documents::OpenDoc kept = design("Kept");
    documents::OpenDoc b = design("B");
    documents::OpenDoc c = design("C");
    // Kept stays unchanged and A, B and C are edited, so three questions are possible. A is
    // discarded and its tab goes at once; the cancel at B stops the run, so B and C stay and C is
    // not asked about.
    for (auto* doc : {&a, &b, &c}) edit(*doc->editor);
    documents::close_other_tabs(handle(window_), kept.id);
    ASSERT_TRUE(wait_until([&] { return asks(window_); }));
    EXPECT_NE(question(window_).find("\u201CA\u201D"), std::string::npos);
    answer_prompt(window_, "Don't Save");
    ASSERT_TRUE(wait_until([&] { return asks(window_); }));
    EXPECT_NE(question(window_).find("\u201CB\u201D"), std::string::npos);
    answer_prompt(window_, "Cancel");
    settle();
    EXPECT_FALSE(has_tab(window_, a.id));
    EXPECT_TRUE(has_tab(window_, kept.id));
    EXPECT_TRUE(has_tab(window_, b.id));
    EXPECT_TRUE(has_tab(window_, c.id));
    EXPECT_FALSE(asks(window_));
}

// ---- Quitting ----

TEST_F(Closing, TwoQuickQuitsAskAboutEachDesignOnceAndAfterCancelAQuitAsksAgain) {
    documents::OpenDoc a = design("A");
    documents::OpenDoc b = design("B");
    edit(*a.editor);
    edit(*b.editor);
    actions::dispatch(actions::ActionId::Quit, window_);
    // The second dispatch arrives while the first quit is still asking and must be swallowed. If
    // it queued its own round, a new question would appear after the cancel below.
    actions::dispatch(actions::ActionId::Quit, window_);
    answer_prompt(window_, "Cancel");
    settle();
    EXPECT_FALSE(asks(window_)) << "the second quit did nothing";
    EXPECT_TRUE(exits.empty());
    // A cancelled quit has to clear the flag, or later quits would be ignored as repeats. The
    // second half of the test shows that a quit asks again.
    EXPECT_FALSE(documents::QUIT_ASKING);

    documents::quit();
    documents::quit();
    int asked = 0;
    for (const char* title : {"A", "B"}) {
        ASSERT_TRUE(wait_until([&] { return asks(window_); }));
        // The single letters are enough to tell the questions apart, because the fixed wording
        // holds neither a capital A nor a capital B.
        EXPECT_NE(question(window_).find(title), std::string::npos);
        ++asked;
        answer_prompt(window_, "Don't Save");
    }
    ASSERT_TRUE(wait_until([&] { return !exits.empty(); }));
    settle();
    EXPECT_EQ(asked, 2);
    EXPECT_FALSE(asks(window_));
    EXPECT_EQ(exits, std::vector<int>{0});
    EXPECT_EQ(documents::Documents::windows().size(), 1u) << "windows are not closed one by one";
    // After a completed quit the flag stays set, since the program is expected to be gone. Here
    // the process lives on, which is why the fixture clears it for the next test.
    EXPECT_TRUE(documents::QUIT_ASKING);
}

TEST_F(Closing, QuittingWithNothingChangedEndsAtOnce) {
    design("Unchanged");
    documents::quit();
    settle();
    EXPECT_EQ(exits, std::vector<int>{0});
    EXPECT_FALSE(asks(window_));
}

// While A's question waits, an agent changes B: the quit asks about B next. A answered "Don't Save" and
// changed again is asked again; untouched, it is not.
TEST_F(Closing, AQuitAsksAboutDesignsChangedWhileItAsked) {
    for (bool edit_a_again : {false, true}) {
        SCOPED_TRACE(edit_a_again ? "A changed again" : "A untouched");
        // Each pass needs a fresh start: the previous quit left its window open, a recorded exit
        // and the flag set. Closing the list destroys window_, so it is replaced before use.
        documents::Documents::close_all();
        exits.clear();
        documents::QUIT_ASKING = false;
        window_ = open_window();
        documents::OpenDoc a = design("A");
        documents::OpenDoc b = design("B");
        edit(*a.editor);
        documents::quit();
        ASSERT_TRUE(wait_until([&] { return asks(window_); }));
        EXPECT_NE(question(window_).find("\u201CA\u201D"), std::string::npos);
        // Goes through the agent's tool call and not through edit(), so B becomes changed by the
        // route an agent takes while the dialog about A is open.
        const mcp_host::ToolResult made = mcp_host::execute_edit_with(
            *b.editor, "create_artboard", {{"name", "Agent"}, {"width", 200}, {"height", 100}}, {}, nullptr);
        ASSERT_TRUE(changed(*b.editor));
        answer_prompt(window_, "Don't Save");
        ASSERT_TRUE(wait_until([&] { return asks(window_); })) << "B is asked next";
        EXPECT_NE(question(window_).find("\u201CB\u201D"), std::string::npos);
        // The edit comes after A was answered but before B is. Untouched, the questions run A, B,
        // exit; changed again, they run A, B, A, exit, because the earlier answer covered only the
        // earlier version.
        if (edit_a_again) edit(*a.editor);
        answer_prompt(window_, "Don't Save");
        if (edit_a_again) {
            ASSERT_TRUE(wait_until([&] { return asks(window_); })) << "A is asked again";
            EXPECT_NE(question(window_).find("\u201CA\u201D"), std::string::npos);
            EXPECT_TRUE(exits.empty());
            answer_prompt(window_, "Don't Save");
        }
        ASSERT_TRUE(wait_until([&] { return !exits.empty(); }));
        settle();
        EXPECT_FALSE(asks(window_));
        EXPECT_EQ(exits, std::vector<int>{0});
        (void)made;
    }
}

// The tab's own road: "Rename…" from its context menu, the title typed, Enter; then "Close Other Tabs".
TEST_F(Closing, TheTabMenuRenamesTheFileAndClosesTheOthers) {
    documents::OpenDoc other = design("Other");
    documents::OpenDoc doc = saved_design("Plan", false);
    QWidget* tab = window_->findChild<QWidget*>(QString("tab-%1").arg(doc.id));
    ASSERT_NE(tab, nullptr);
    click(tab, 1, Qt::RightButton);
    ASSERT_TRUE(choose_menu("Rename\u2026").ok());
    settle();
    ASSERT_TRUE(shell(window_).rename().has_value());
    // The outer spaces are trimmed and the slash becomes a dash, giving the title Plan-final and
    // the file Plan-final.olvik. A slash kept as it is would name a folder.
    type(" Plan/final ");
    ASSERT_TRUE(key("enter").ok());
    const fs::path renamed = dir_ / "designs" / "Plan-final.olvik";
    ASSERT_TRUE(wait_until([&] { return doc.editor->path == renamed; }));
    EXPECT_TRUE(fs::exists(renamed));
    EXPECT_FALSE(fs::exists(dir_ / "designs" / "Plan.olvik"));
    settle();
    EXPECT_EQ(shell(window_).tab(doc.id)->title, "Plan-final");

    // The widget pointer found before the rename is used again, so the test relies on the tab
    // keeping its widget when its title changes.
    click(tab, 1, Qt::RightButton);
    ASSERT_TRUE(choose_menu("Close Other Tabs").ok());
    settle();
    EXPECT_FALSE(has_tab(window_, other.id));
    EXPECT_TRUE(has_tab(window_, doc.id));
}

// A window the documents list does not hold closes on the window system's request, hook or not.
TEST_F(Closing, AWindowOutsideTheListClosesOnRequest) {
    kit::WindowRoot stray;
    documents::install_close_hook(&stray);
    stray.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&stray));
    // close() returns true only when the close event was accepted. With the hook installed, a
    // window unknown to the list must not be held back to wait for answers, and its closing must
    // not count as the last window going.
    EXPECT_TRUE(stray.close());
    EXPECT_FALSE(stray.isVisible());
    EXPECT_TRUE(exits.empty());
}

// ---- The program-wide actions ----

TEST_F(Closing, NewWindowOpensAnEmptyWindowOnHomeBesideTheFrontOne) {
    const QRect front = window_->geometry();
    actions::dispatch(actions::ActionId::NewWindow, window_);
    settle();
    const std::vector<documents::WindowEntry> windows = documents::Documents::windows();
    ASSERT_EQ(windows.size(), 2u);
    kit::WindowRoot* opened = documents::root_of(windows.back().window);
    // The new window takes the size of the front one and is moved by 28 pixels both ways: a front
    // window at (100, 80) gives one at (128, 108), so the two do not cover each other exactly.
    EXPECT_EQ(opened->geometry(), front.translated(28, 28));
    EXPECT_TRUE(windows.back().tabs->tab_entries().empty());
    EXPECT_FALSE(windows.back().tabs->active().has_value()) << "Home in front";
}

TEST_F(Closing, CheckForUpdatesOpensTheAccountPage) {
    UrlRecorder recorder;
    QDesktopServices::setUrlHandler("https", &recorder, "open");
    // Declared after the recorder, so it is destroyed first: the handler is unregistered before
    // the object it points to goes, even when an assertion leaves the test early.
    struct Unset {
        ~Unset() { QDesktopServices::unsetUrlHandler("https"); }
    } unset;
    actions::dispatch(actions::ActionId::CheckForUpdates, window_);
    settle();
    EXPECT_EQ(recorder.opened, std::vector<QUrl>{QUrl("https://olvik.example/account")});
    EXPECT_EQ(documents::Documents::windows().size(), 1u);
}

// ---- Renaming ----

TEST_F(Closing, TheTitleARenameGives) {
    struct Case {
        std::string typed;
        std::string title;
    };
    // Outer whitespace is cut first, Unicode spaces included, then separators and control
    // characters inside become dashes. "a\nb\x7F" shows the order: the inner newline turns into a
    // dash, and the trailing 0x7F is not whitespace, so it stays as a dash: "a-b-". The case with
    // a zero byte passes its length, since a plain literal would end at that byte.
    const Case cases[] = {
        {"  a/b:c\\d  ", "a-b-c-d"},
        {"\u2003Plan\u00A0", "Plan"},
        {"   ", ""},
        {std::string("a\0b", 3), "a-b"},
        {"a\nb\x7F", "a-b-"},
        {"\tTabbed\n", "Tabbed"},
    };
    for (const Case& c : cases) EXPECT_EQ(documents::rename_title(c.typed), c.title) << c.typed;
}

TEST_F(Closing, RenamingADesignNeverSavedChangesItsTitleOnly) {
    documents::OpenDoc doc = design("Sketch");
    // After trimming, the first call gives the title the design already has and the second gives
    // none; both must leave it as Sketch. Neither may create a file, since the design has no path.
    documents::rename(handle(window_), doc.id, "  Sketch  ");
    documents::rename(handle(window_), doc.id, "   ");
    settle();
    EXPECT_EQ(doc.editor->title(), "Sketch");
    documents::rename(handle(window_), doc.id, " Logo/2 ");
    settle();
    EXPECT_EQ(doc.editor->title(), "Logo-2");
    EXPECT_EQ(shell(window_).tab(doc.id)->title, "Logo-2");
    EXPECT_FALSE(doc.editor->path.has_value());
    EXPECT_TRUE(fs::is_empty(dir_ / "designs"));
}

TEST_F(Closing, RenamingASavedDesignMovesItsFileAndItsRecentEntry) {
    documents::OpenDoc doc = saved_design("Plan", false);
    Recents::add((dir_ / "designs" / "Plan.olvik").string());
    settle();
    // The dot in the title must not be taken for the start of an extension: the file has to become
    // Plan.final.olvik, not Plan.olvik.
    documents::rename(handle(window_), doc.id, "Plan.final");
    const fs::path renamed = dir_ / "designs" / "Plan.final.olvik";
    ASSERT_TRUE(wait_until([&] { return doc.editor->path == renamed; }));
    EXPECT_FALSE(fs::exists(dir_ / "designs" / "Plan.olvik"));
    EXPECT_TRUE(fs::exists(renamed));
    settle();
    EXPECT_EQ(shell(window_).tab(doc.id)->title, "Plan.final");
    // The list is written in the background, so it is flushed before its file is read below.
    // Otherwise the comparison could see the old contents.
    Globals::of_app().get<Recents>()->flush();
    EXPECT_EQ(Recents::list().front(), renamed.string());
    // The file as Python's json module writes the same list.
    QProcess python;
    // The arguments after the script become the list, here the new path alone, so a leftover entry
    // for Plan.olvik would fail the comparison. The match is byte for byte: an indent of two,
    // non-ASCII text unescaped and no newline at the end.
    python.start("/usr/bin/python3",
                 {"-c", "import json,sys; sys.stdout.write(json.dumps(sys.argv[1:], indent=2, ensure_ascii=False))",
                  QString::fromStdString(renamed.string())});
    ASSERT_TRUE(python.waitForFinished(20000));
    EXPECT_EQ(text_of(dir_ / "config" / "olvik" / "recent.json"), python.readAllStandardOutput().toStdString());
}

TEST_F(Closing, RenamingOntoAnotherDesignFailsAndKeepsBoth) {
    documents::OpenDoc plan = saved_design("Plan", false);
    documents::OpenDoc other = saved_design("Other", false);
    const fs::path plan_file = dir_ / "designs" / "Plan.olvik";
    const fs::path other_file = dir_ / "designs" / "Other.olvik";
    // Both digests are taken before the attempt, so the test can tell an untouched file from one
    // that was replaced under the same name.
    const std::string plan_sum = sha256_of(plan_file);
    const std::string other_sum = sha256_of(other_file);
    documents::rename(handle(window_), other.id, "Plan");
    ASSERT_TRUE(wait_until([&] { return !window_->notices().empty(); }));
    EXPECT_EQ(window_->notices().back().text, "Could not rename: Plan.olvik already exists");
    EXPECT_EQ(window_->notices().back().kind, NoticeKind::Error);
    EXPECT_EQ(sha256_of(plan_file), plan_sum);
    EXPECT_EQ(sha256_of(other_file), other_sum);
    EXPECT_EQ(other.editor->path, other_file);
    EXPECT_EQ(other.editor->title(), "Other");
    (void)plan;
}

TEST_F(Closing, RenamingAFileThatHasGoneShowsTheSystemsText) {
    documents::OpenDoc doc = saved_design("Gone", false);
    fs::remove(dir_ / "designs" / "Gone.olvik");
    documents::rename(handle(window_), doc.id, "Here");
    ASSERT_TRUE(wait_until([&] { return !window_->notices().empty(); }));
    EXPECT_EQ(window_->notices().back().text, "Could not rename: " + file::os_error(ENOENT));
    // A failed rename leaves the editor's path as it was, even though no file is there any more.
    EXPECT_EQ(doc.editor->path, dir_ / "designs" / "Gone.olvik");
}

// A rename waits for a save that holds the design's lock, then renames the file that save wrote.
TEST_F(Closing, ARenameDuringASaveRenamesTheFileTheSaveWrote) {
    documents::OpenDoc doc = saved_design("Draft", false);
    std::optional<async::AsyncMutex::Guard> held;
    // The lock and the target are parameters and not captures: the lambda is a temporary that is
    // gone after this statement, while a coroutine keeps its parameters in its own frame. The
    // guard is moved out through the reference, so the lock stays held after the coroutine ends.
    async::Task<async::Done> hold = [](std::shared_ptr<async::AsyncMutex> lock,
                                       std::optional<async::AsyncMutex::Guard>& into) -> async::Task<async::Done> {
        async::AsyncMutex::Lock locking = lock->lock();
        into = co_await locking;
        co_return async::Done{};
    }(doc.editor->save_lock, held);
    hold.start();
    ASSERT_TRUE(wait_until([&] { return held.has_value(); }));
    documents::rename(handle(window_), doc.id, "Final");
    // That nothing happens can only be seen by giving it time, so events are handled for 200 ms
    // while the lock is held and the waiting rename has its chance to move the file.
    wait_until([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_TRUE(fs::exists(dir_ / "designs" / "Draft.olvik")) << "nothing moves while the save holds the lock";
    // The save wrote another file and the editor took it.
    const fs::path written = dir_ / "designs" / "Written.olvik";
    fs::copy_file(dir_ / "designs" / "Draft.olvik", written);
    doc.editor->path = written;
    // Releasing the guard lets the rename go on. It must read the path now and not when it was
    // requested: Written.olvik becomes Final.olvik, and Draft.olvik is left alone.
    held.reset();
    const fs::path renamed = dir_ / "designs" / "Final.olvik";
    ASSERT_TRUE(wait_until([&] { return doc.editor->path == renamed; }));
    EXPECT_FALSE(fs::exists(written));
    EXPECT_TRUE(fs::exists(dir_ / "designs" / "Draft.olvik"));
}

// A thread makes the target (never replacing a file) while a rename runs: whichever comes first wins,
// and the other's file is never replaced. 1,000 rounds.
TEST_F(Closing, ATargetThatAppearsMeanwhileIsNeverReplaced) {
    documents::OpenDoc doc = saved_design("Round", false);
    const fs::path source = dir_ / "designs" / "Round.olvik";
    const fs::path target = dir_ / "designs" / "Target.olvik";
    const std::string design_sum = sha256_of(source);
    const std::string mark = "made by the other thread";
    int made_first = 0;
    for (int round = 0; round < 1000; ++round) {
        std::atomic<bool> go{false};
        // A plain bool is enough, because the main thread reads it after join(), which orders the
        // thread's write before that read.
        bool made = false;
        std::thread maker([&] {
            while (!go) std::this_thread::yield();
            // O_EXCL makes creation fail if the target exists, so the thread cannot overwrite a
            // design that was renamed first. That leaves the rename as the one side under test.
            const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
            if (fd < 0) return;
            made = ::write(fd, mark.data(), mark.size()) == static_cast<ssize_t>(mark.size());
            ::close(fd);
        });
        // Toasts of earlier rounds are removed before the notices are counted, so that one more
        // notice than this count marks the failure of the present rename.
        for (kit::Toast* toast : window_->toasts()) delete toast;
        const std::size_t notices = window_->notices().size();
        documents::rename(handle(window_), doc.id, "Target");
        go = true;
        ASSERT_TRUE(wait_until([&] { return doc.editor->path == target || window_->notices().size() > notices; }));
        maker.join();
        // If the thread made the file, the rename must have failed, with the design still at its
        // source and the thread's text intact. Otherwise the design must be at the target with the
        // same digest and the source gone.
        if (made) {
            ++made_first;
            ASSERT_EQ(doc.editor->path, source) << "round " << round;
            ASSERT_EQ(text_of(target), mark) << "round " << round;
            ASSERT_EQ(sha256_of(source), design_sum) << "round " << round;
            fs::remove(target);
        } else {
            ASSERT_EQ(doc.editor->path, target) << "round " << round;
            ASSERT_EQ(sha256_of(target), design_sum) << "round " << round;
            ASSERT_FALSE(fs::exists(source));
            // Puts the file and the editor's path back by hand, so the next round starts with
            // Round.olvik present and no target, as the other branch does by removing the target.
            fs::rename(target, source);
            doc.editor->path = source;
            doc.editor->notify();
        }
    }
    // Goes into the test report and is not checked, because how often the thread wins depends on
    // scheduling.
    RecordProperty("made_first", made_first);
}

// ---- Pictures ----

// The question over a design with a long title, and a failed rename's notice, in both appearances (run
// again at scale 2).
TEST_F(Closing, PicturesLightAndDark) {
    documents::OpenDoc doc = saved_design("Quarterly planning board for the spring campaign");
    // This second saved design occupies the name, so renaming the first one to Taken fails and
    // gives the notice to be pictured.
    saved_design("Taken", false);
    for (kit::Mode mode : {kit::Mode::Light, kit::Mode::Dark}) {
        const std::string name = mode == kit::Mode::Light ? "light" : "dark";
        SCOPED_TRACE(name);
        palette::apply(mode);
        settle();
        click_close(window_, doc.id);
        ASSERT_TRUE(wait_until([&] { return asks(window_); }));
        settle();
        shoot(window_, "question-" + name);
        // Cancelling keeps the tab and its changes, so the second appearance can bring up the same
        // question again.
        answer_prompt(window_, "Cancel");
        for (kit::Toast* toast : window_->toasts()) delete toast;
        const std::size_t notices = window_->notices().size();
        documents::rename(handle(window_), doc.id, "Taken");
        ASSERT_TRUE(wait_until([&] { return window_->notices().size() > notices; }));
        settle();
        shoot(window_, "rename-failed-" + name);
    }
    palette::apply(kit::Mode::Light);
}

// ---- Show in Files ----

// Against a private session bus (the ctest entry runs the binary under dbus-run-session): the folder
// opens while no file manager answers; a FileManager1 service gets the file's URI; a design never
// saved shows nothing.
TEST_F(Closing, ShowInFilesAsksTheFileManagerOrOpensTheFolder) {
    // Skipping keeps the test from talking to the file manager of the desktop session it happens
    // to run in.
    if (std::getenv("OLVIK_PRIVATE_BUS") == nullptr) GTEST_SKIP() << "runs on a private session bus only";
    UrlRecorder folders;
    QDesktopServices::setUrlHandler("file", &folders, "open");
    struct Unset {
        ~Unset() { QDesktopServices::unsetUrlHandler("file"); }
    } unset;
    const fs::path log = dir_ / "file-manager.log";

    documents::OpenDoc unsaved = design("Unsaved");
    documents::reveal(handle(window_), unsaved.id);
    // A wrong call could come late, so events are handled for a while before the empty list is
    // taken as proof.
    wait_until([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_TRUE(folders.opened.empty());

    documents::OpenDoc doc = saved_design("Shown Plan", false);
    documents::reveal(handle(window_), doc.id);
    ASSERT_TRUE(wait_until([&] { return !folders.opened.empty(); })) << "no file manager: the folder opens";
    EXPECT_EQ(folders.opened, std::vector<QUrl>{QUrl::fromLocalFile(QString::fromStdString((dir_ / "designs").string()))});

    QProcess manager;
    manager.start("/usr/bin/python3", {OLVIK_FILE_MANAGER_FAKE, QString::fromStdString(log.string())});
    // The fake prints "ready" when it can be called. Revealing before that would find no service
    // and open the folder again, as in the step above.
    ASSERT_TRUE(manager.waitForReadyRead(20000)) << manager.readAllStandardError().toStdString();
    ASSERT_EQ(manager.readLine().trimmed(), "ready");
    folders.opened.clear();
    documents::reveal(handle(window_), doc.id);
    // The log does not exist until the first call, and text_of() then gives an empty string.
    // Waiting for the newline makes sure the line was written to its end.
    ASSERT_TRUE(wait_until([&] { return text_of(log).find('\n') != std::string::npos; }));
    // The service expects an encoded URI, so the space in the file name has to arrive as %20; the
    // check below makes sure the expected text really holds that form.
    const std::string uri = QUrl::fromLocalFile(QString::fromStdString((dir_ / "designs" / "Shown Plan.olvik").string()))
                                .toString(QUrl::FullyEncoded)
                                .toStdString();
    EXPECT_EQ(text_of(log), "{\"method\": \"ShowItems\", \"uris\": [\"" + uri + "\"], \"startup_id\": \"\"}\n");
    EXPECT_NE(uri.find("Shown%20Plan.olvik"), std::string::npos);
    wait_until([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_TRUE(folders.opened.empty());
    documents::reveal(handle(window_), unsaved.id);
    wait_until([] { return false; }, std::chrono::milliseconds(300));
    const std::string calls = text_of(log);
    // One line per call: the count still being 1 means revealing the unsaved design added none to
    // the call made for Shown Plan.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), '\n'), 1) << "a design never saved calls nothing";
    manager.kill();
    manager.waitForFinished(5000);
}

}  // namespace
}  // namespace olvik::ui_test

#include "closing_test.moc"
