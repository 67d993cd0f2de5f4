// Import from Paper chosen in the window's menu with real input: the frames selected in Paper (the
// stand-in for its MCP server, tests/app/paper/fake_paper.mjs) come into the design in front, and with
// no Paper running the window says so and the design stays as it was.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEventLoop>
#include <QMenu>
#include <QTimer>

#include <chrono>
#include <functional>

#include "../support/fake_paper.h"
#include "app/actions/keymap.h"
#include "app/actions/menu_bar.h"
#include "app/documents/app_actions.h"
#include "app/documents/closing.h"
#include "app/documents/list.h"
#include "app/editor/editor.h"
#include "app/kit/window_root.h"
#include "app/kit/window_system.h"
#include "app/look/palette.h"
#include "app/paper_client/session.h"
#include "app/shell/shell.h"
#include "ui_test.h"
#include "window_probe.h"
#include "app/support/qt_loop.h"

namespace olvik::ui_test {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// Opens a documents window with one new, empty design for each test. The open documents, the Paper
// endpoint, the exit handler and the menus are shared by the whole process, so SetUp puts them in
// a known state and TearDown resets them.
class PaperImportWindow : public ::testing::Test {
protected:
    void SetUp() override {
        application();
        testing::bind_keys_once();
        palette::apply(kit::Mode::Light);
        kit::set_window_system(nullptr);
        documents::register_actions(QString());
        // Replaces the exit handler with one that does nothing, so closing documents cannot end
        // the test process.
        documents::set_program_exit([](int) {});
        // Documents left by an earlier test go first, so the design created below is the only one
        // open.
        documents::Documents::close_all();
        actions::set_menus();
        std::optional<documents::WindowEntry> entry = documents::open_window();
        ASSERT_TRUE(entry.has_value());
        root_ = documents::root_of(entry->window);
        shell_ = qobject_cast<shell::Shell*>(entry->tabs.data());
        doc_ = documents::new_document();
        ASSERT_TRUE(doc_.has_value());
        settle();
        // Kept so that TearDown can put back the endpoint each test replaces.
        before_ = paper::endpoint();
    }
    void TearDown() override {
        paper::set_endpoint(before_);
        // A test that stopped midway can leave the menu open, so it is closed before the documents
        // are.
        if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
        documents::Documents::close_all();
        documents::set_program_exit({});
        actions::set_menus();
        settle();
    }
    // Returns once the menu entry is chosen, not when the import has finished, so callers wait
    // with run_until for its outcome.
    void choose_import() {
        click(root_->findChild<QWidget*>("menu-button"));
        settle();
        ASSERT_NE(qobject_cast<QMenu*>(QApplication::activePopupWidget()), nullptr);
        ASSERT_TRUE(choose_menu("File > Import from Paper").ok());
        settle();
    }
    Editor& editor() { return *doc_->editor; }

    kit::WindowRoot* root_ = nullptr;
    shell::Shell* shell_ = nullptr;
    std::optional<documents::OpenDoc> doc_;
    paper::Endpoint before_;
};

TEST_F(PaperImportWindow, TheSelectedFramesComeIntoTheDesignInFront) {
    testing::FakePaper paper;
    // One active file, F1, with frames A and B selected; its frames are keyed by file and frame,
    // as in "F1/A".
    paper.set({{"files", {{{"id", "F1"}, {"active", true}}}},
               {"tokens", {{"F1", ":root { --brand: #336699; --pad: 20px; }"}}},
               {"selection", {{"F1", {"A", "B"}}}},
               {"frames",
                {{"F1/A", "<div style=\"width: 300px; height: 200px; padding: var(--pad); background: var(--brand)\">"
                          "<div style=\"height: 40px; background: white\"></div></div>"},
                 {"F1/B", "<div style=\"width: 180px; height: 120px; background: #e0e6ef\"></div>"}}}});
    paper::Endpoint where;
    where.port = paper.port();
    where.timeout = 5000ms;
    paper::set_endpoint(where);
    // Taken before the import, so the check below proves that both frames arrive as a single undo
    // step.
    const std::size_t depth = editor().document.undo_steps().size();
    choose_import();
    // Two frames make two roots, because the inner div of A stays a child of its frame.
    ASSERT_TRUE(testing::run_until([&] { return editor().document.roots().size() == 2; }));
    EXPECT_EQ(editor().document.undo_steps().size(), depth + 1);
    EXPECT_EQ(editor().selection.size(), 2u);
    // Accepts the token stored with or without its leading dashes; if neither exists, the empty
    // string fails the comparison.
    EXPECT_EQ(editor().document.theme().get("brand").value_or(editor().document.theme().get("--brand").value_or("")),
              "#336699");
    EXPECT_TRUE(root_->notices().empty());
    // The condition is never true, so this simply runs the event loop for 300 ms before the
    // picture is taken.
    testing::run_until([] { return false; }, 300ms);
    shoot(root_, "imported");
}

TEST_F(PaperImportWindow, WithoutPaperTheWindowSaysSoAndTheDesignStays) {
    // Only the port number outlives the block: the fake server is destroyed at its end, which
    // leaves nothing listening there.
    paper::Endpoint nowhere;
    {
        testing::FakePaper gone;  // its port, free again once it has stopped
        nowhere.port = gone.port();
    }
    nowhere.timeout = 2000ms;
    paper::set_endpoint(nowhere);
    const std::size_t depth = editor().document.undo_steps().size();
    choose_import();
    // The notice marks the end of the attempt, so the checks that the design is unchanged must
    // come after it.
    ASSERT_TRUE(testing::run_until([&] { return !root_->notices().empty(); }));
    EXPECT_EQ(root_->notices().back(),
              (kit::Notice{NoticeKind::Error, "Could not import from Paper: Paper is not running (nothing answers on "
                                              "127.0.0.1:" + std::to_string(nowhere.port) + ")"}));
    // The new design started without layers, so no roots means that nothing was imported.
    EXPECT_TRUE(editor().document.roots().empty());
    EXPECT_EQ(editor().document.undo_steps().size(), depth);
    shoot(root_, "not-running");
}

}  // namespace
}  // namespace olvik::ui_test
