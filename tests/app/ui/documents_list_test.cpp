// The documents list over real windows and Shells (offscreen): tab ids, the front window, the order of
// `all`, the active design, new designs before their tab exists, deferred steps for windows that have
// gone, finding a design by its file, reusing an untouched tab, and where new windows open.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include <unistd.h>
#include <filesystem>
#include <fstream>

#include "app/documents/list.h"
#include "app/program/globals.h"
#include "app/shell/shell.h"
#include "design-core/document/document.h"
#include "ui_test.h"

namespace olvik::ui_test {
namespace {

namespace fs = std::filesystem;
using documents::Documents;
using documents::OpenDoc;
using documents::WindowEntry;
using documents::WindowHandle;

class DocumentsList : public ::testing::Test {
  protected:
    void SetUp() override {
        application();
        Documents::close_all();
        Documents::install();
    }
    void TearDown() override {
        Documents::close_all();
        settle();
    }

    static WindowEntry open() {
        std::optional<WindowEntry> entry = documents::open_window();
        EXPECT_TRUE(entry);
        return *entry;
    }
    static std::vector<std::uint64_t> ids(const std::vector<OpenDoc>& docs) {
        std::vector<std::uint64_t> out;
        for (const OpenDoc& doc : docs) out.push_back(doc.id);
        return out;
    }
    static shell::Shell& shell_of(const WindowEntry& entry) {
        return *qobject_cast<shell::Shell*>(entry.tabs.data());
    }
};

// The first design is d1; Settings takes d2, so the second design is d3. A second open_settings shows
// the Settings tab again and still uses up an id.
TEST_F(DocumentsList, IdsAreOneCounterForDesignsAndSettings) {
    const WindowEntry window = open();
    const std::optional<OpenDoc> first = documents::new_document();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->id, 1u);
    documents::open_settings();
    const std::optional<OpenDoc> second = documents::new_document();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->id, 3u);
    settle();
    ASSERT_EQ(shell_of(window).tabs().size(), 3u);
    EXPECT_EQ(shell_of(window).tabs()[1].kind, shell::TabKind::Settings);
    EXPECT_EQ(shell_of(window).active(), 3u);

    documents::open_settings();
    settle();
    EXPECT_EQ(shell_of(window).tabs().size(), 3u) << "one Settings tab";
    EXPECT_EQ(shell_of(window).active(), 2u) << "the Settings tab comes to the front";
    EXPECT_EQ(Globals::of_app().get<Documents>()->next_id, 4u);
    EXPECT_EQ(documents::new_document()->id, 5u);
}

// Two windows, the first activated last: it is the front. Forgotten, the newest open window is.
TEST_F(DocumentsList, TheFrontWindowFollowsThePerson) {
    const WindowEntry a = open();
    const WindowEntry b = open();
    EXPECT_EQ(Documents::front()->window, b.window) << "a new window is the front one";
    Documents::set_active(a.window);
    EXPECT_EQ(Documents::front()->window, a.window);
    EXPECT_EQ(documents::new_document()->window, a.window) << "new designs go to the front window";
    Documents::forget(a.window);
    EXPECT_EQ(Documents::front()->window, b.window);
    EXPECT_FALSE(Globals::of_app().get<Documents>()->front_window.has_value());
    EXPECT_EQ(Documents::windows().size(), 1u);
}

// Window by window in the order they opened, tabs in order; Home and Settings never. Active: the design
// in front of the front window, nothing on Home or Settings.
TEST_F(DocumentsList, AllInOrderAndTheActiveDesign) {
    const WindowEntry a = open();
    const std::uint64_t a1 = documents::new_document()->id;
    documents::open_settings();
    const std::uint64_t a2 = documents::new_document()->id;
    const WindowEntry b = open();
    const std::uint64_t b1 = documents::new_document()->id;
    settle();
    EXPECT_EQ(ids(Documents::all()), (std::vector<std::uint64_t>{a1, a2, b1}));
    EXPECT_EQ(Documents::by_id(a2)->window, a.window);
    EXPECT_FALSE(Documents::by_id(2).has_value()) << "the Settings tab is no design";
    ASSERT_TRUE(Documents::active());
    EXPECT_EQ(Documents::active()->id, b1);

    shell_of(b).activate(std::nullopt);  // Home
    EXPECT_FALSE(Documents::active().has_value());
    Documents::set_active(a.window);
    EXPECT_EQ(Documents::active()->id, a2);
    documents::open_settings();
    settle();
    EXPECT_FALSE(Documents::active().has_value()) << "Settings in front";
    (void)b;
}

// With no window, new_document opens one; its design is listed and addressable at once, before the tab
// is in the Shell, and is the front design.
TEST_F(DocumentsList, ANewDesignIsThereBeforeItsTab) {
    ASSERT_TRUE(Documents::windows().empty());
    const std::optional<OpenDoc> doc = documents::new_document();
    ASSERT_TRUE(doc);
    ASSERT_EQ(Documents::windows().size(), 1u);
    const WindowEntry window = Documents::windows()[0];
    EXPECT_EQ(shell_of(window).tab(doc->id), nullptr) << "the tab comes after the current event";
    ASSERT_TRUE(Documents::by_id(doc->id));
    EXPECT_EQ(Documents::by_id(doc->id)->editor, doc->editor);
    EXPECT_EQ(ids(Documents::all()), std::vector<std::uint64_t>{doc->id});
    EXPECT_EQ(Documents::active()->id, doc->id);
    settle();
    ASSERT_NE(shell_of(window).tab(doc->id), nullptr);
    EXPECT_EQ(ids(Documents::all()), std::vector<std::uint64_t>{doc->id}) << "listed once";
    EXPECT_TRUE(Globals::of_app().get<Documents>()->pending.empty());
}

// Steps and notices for a window that has gone do nothing, whether it went before or after they were
// asked for. Its handle still compares equal, the list keeps its entry until it is forgotten, and
// queries leave it out.
TEST_F(DocumentsList, StepsForAGoneWindowDoNothing) {
    const WindowEntry kept = open();
    const WindowEntry gone = open();
    const std::optional<OpenDoc> doc = documents::new_document();
    settle();
    ASSERT_EQ(doc->window, gone.window);
    documents::notify(gone.window, {NoticeKind::Error, "late"});
    documents::activate_doc(*doc);
    documents::remove_tab(gone.window, doc->id);
    delete documents::root_of(gone.window);  // goes before the steps run
    settle();
    EXPECT_EQ(documents::root_of(gone.window), nullptr);
    EXPECT_EQ(gone.window, doc->window);
    EXPECT_EQ(Globals::of_app().get<Documents>()->registered.size(), 2u);
    ASSERT_EQ(Documents::windows().size(), 1u);
    EXPECT_EQ(Documents::windows()[0].window, kept.window);
    EXPECT_EQ(Documents::front()->window, kept.window);
    EXPECT_TRUE(Documents::all().empty());
    EXPECT_EQ(documents::window_side(gone.window), nullptr);

    documents::notify(gone.window, {NoticeKind::Error, "later"});
    documents::activate_doc(*doc);
    documents::remove_tab(gone.window, doc->id);
    documents::close_window(gone.window);
    settle();
    EXPECT_TRUE(documents::root_of(kept.window)->notices().empty())
        << "a notice for a gone window goes nowhere";
    documents::notify(std::nullopt, {NoticeKind::Plain, "to the front"});
    settle();
    EXPECT_EQ(documents::root_of(kept.window)->notices().size(), 1u);

    Documents::close_all();
    documents::notify(std::nullopt, {NoticeKind::Plain, "nobody"});
    settle();
}

// The last tab removed leaves the window open on Home; close_window closes it without asking.
TEST_F(DocumentsList, RemovingTheLastTabKeepsTheWindow) {
    const WindowEntry window = open();
    const std::optional<OpenDoc> doc = documents::new_document();
    settle();
    documents::remove_tab(window.window, doc->id);
    EXPECT_NE(shell_of(window).tab(doc->id), nullptr) << "deferred";
    settle();
    EXPECT_TRUE(shell_of(window).tabs().empty());
    EXPECT_FALSE(shell_of(window).active().has_value());
    EXPECT_NE(documents::root_of(window.window), nullptr);
    documents::close_window(window.window);
    settle();
    EXPECT_EQ(documents::root_of(window.window), nullptr);
}

class OpenDocFor : public DocumentsList {
  protected:
    void SetUp() override {
        DocumentsList::SetUp();
        dir_ = fs::temp_directory_path() / ("olvik-open-doc-for-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "a");
        std::ofstream(dir_ / "a" / "b.olvik") << "design";
        fs::create_symlink(dir_ / "a" / "b.olvik", dir_ / "link.olvik");
    }
    void TearDown() override {
        DocumentsList::TearDown();
        fs::remove_all(dir_);
    }
    fs::path dir_;
};

TEST_F(OpenDocFor, PathsOfTheSameFile) {
    open();
    const std::optional<OpenDoc> untitled = documents::new_document();
    const std::optional<OpenDoc> saved = documents::new_document();
    saved->editor->path = dir_ / "a" / "b.olvik";
    const std::string d = dir_.string();
    struct Row {
        std::string asked;
        bool found;
    };
    for (const Row& row : std::vector<Row>{{d + "/a/b.olvik", true},
                                           {d + "//a//b.olvik", true},
                                           {d + "/a/./b.olvik", true},
                                           {d + "/a/b.olvik/", true},
                                           {d + "/link.olvik", true},
                                           {d + "/a/../a/b.olvik", true},  // the same file once canonical
                                           {d + "/A/B.olvik", false},
                                           {d + "/a/c.olvik", false},
                                           {"", false},
                                           {".", false}}) {
        const std::optional<OpenDoc> found = documents::open_doc_for(row.asked);
        EXPECT_EQ(found.has_value(), row.found) << row.asked;
        if (found) {
            EXPECT_EQ(found->id, saved->id) << row.asked;
        }
    }
    // A design opened from a file that is gone matches as a path only; the pathless design never.
    fs::remove(dir_ / "a" / "b.olvik");
    EXPECT_EQ(documents::open_doc_for(d + "/a/./b.olvik")->id, saved->id);
    EXPECT_FALSE(documents::open_doc_for(d + "/a/../a/b.olvik").has_value());
    EXPECT_FALSE(documents::open_doc_for(d + "/link.olvik").has_value());
    (void)untitled;
}

// reuse_or_new keeps an untouched new design, and for any other makes a new one.
TEST_F(DocumentsList, ReuseOrNew) {
    open();
    struct Row {
        const char* what;
        std::function<void(Editor&)> touch;
        bool reused;
    };
    const std::vector<Row> rows = {
        {"untouched", [](Editor&) {}, true},
        {"a stored name", [](Editor& editor) { editor.name = "Landing"; }, false},
        {"a file", [](Editor& editor) { editor.path = "/tmp/x.olvik"; }, false},
        {"a layer, saved",
         [](Editor& editor) {
             design_core::NodeId layer =
                 editor.document.create("div", design_core::Style{}, design_core::Content::children());
             editor.document.attach(layer, std::nullopt, std::nullopt, {0, 0});
             editor.saved_revision = editor.document.version();
         },
         false},
        {"an unsaved change", [](Editor& editor) { editor.saved_revision = editor.document.version() + 1; },
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::optional<OpenDoc> candidate = documents::new_document();
        row.touch(*candidate->editor);
        const std::optional<OpenDoc> chosen = documents::reuse_or_new(candidate);
        ASSERT_TRUE(chosen);
        EXPECT_EQ(chosen->id == candidate->id, row.reused);
    }
    EXPECT_NE(documents::reuse_or_new(std::nullopt), std::nullopt);
}

// The first window opens at 1440 × 900 centred on the primary screen; the next one at the front
// window's size, 28 px right and down of it, also after the front window moved. Shown, active, no
// minimum size, the program's desktop file name.
TEST_F(DocumentsList, WhereWindowsOpen) {
    const WindowEntry first = open();
    kit::WindowRoot* one = documents::root_of(first.window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(one));
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(one->geometry().size(), QSize(1440, 900));
    EXPECT_EQ(one->geometry().center(), screen.center());
    EXPECT_TRUE(one->isVisible());
    EXPECT_EQ(one->minimumSize(), QSize(0, 0));
    EXPECT_EQ(QGuiApplication::desktopFileName().toStdString(), documents::kApplicationId);

    one->resize(1200, 800);
    const WindowEntry second = open();
    kit::WindowRoot* two = documents::root_of(second.window);
    EXPECT_EQ(two->geometry(), one->geometry().translated(28, 28));
    two->move(100, 60);
    settle();
    const WindowEntry third = open();
    EXPECT_EQ(documents::root_of(third.window)->geometry(), two->geometry().translated(28, 28));
    EXPECT_EQ(Documents::front()->window, third.window);

    // The front window gone: centred again.
    Documents::close_all();
    const WindowEntry again = open();
    EXPECT_EQ(documents::root_of(again.window)->geometry().center(), screen.center());
    EXPECT_NE(again.window, first.window) << "handles are never reused";
}

}  // namespace
}  // namespace olvik::ui_test
