// Import… chosen in the window's menu with real input, answered in the desktop's own chooser: a fake
// FileChooser portal on a private session bus (the run of its own starts the program in the keyring's test
// session and names the fake in OLVIK_FILE_CHOOSER_PORTAL; without them the test skips). The portal is
// asked with the command's title and filters, and the page chosen there lands in the design in front as
// one undo step; a cancel there changes nothing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QProcess>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "app/actions/keymap.h"
#include "app/actions/menu_bar.h"
#include "app/documents/app_actions.h"
#include "app/documents/closing.h"
#include "app/documents/list.h"
#include "app/editor/editor.h"
#include "app/kit/file_dialog.h"
#include "app/kit/window_root.h"
#include "app/kit/window_system.h"
#include "app/look/palette.h"
#include "app/support/qt_loop.h"
#include "ui_test.h"
#include "window_probe.h"

namespace olvik::ui_test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

using testing::run_until;

// Plays the desktop's side of an import with a Python script run as a child process. SetUp waits
// for the script's "ready" and for the program to see a portal, and only then opens a window with
// an empty document. A test clicks through the menu, reads the request the script prints as one
// line of JSON, and writes the user's answer to the script's input. Requests and answers share the
// one process, so each request is read before its answer is written. The document then shows
// whether the answer arrived and how many undo steps it took.
class ImportThroughThePortal : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* script = std::getenv("OLVIK_FILE_CHOOSER_PORTAL");
        if (script == nullptr || std::getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr) {
            GTEST_SKIP() << "needs a session bus and the fake portal";
        }
        application();
        testing::bind_keys_once();
        palette::apply(kit::Mode::Light);
        kit::set_window_system(nullptr);
        documents::register_actions(QString());
        documents::set_program_exit([](int) {});
        documents::Documents::close_all();
        actions::set_menus();
        // Set ahead of the assertions that follow, so TearDown cleans up even when one of them
        // stops SetUp halfway. A skipped run leaves it false, and TearDown then returns at once.
        set_up_ = true;
        // The script's errors go to the test's own error output, which leaves its standard output
        // to the protocol alone.
        portal_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        portal_.start("/usr/bin/python3", {QString::fromLocal8Bit(script)});
        ASSERT_TRUE(portal_.waitForStarted(5000));
        // Waits for a complete line, so the readLine after it cannot return half of "ready".
        ASSERT_TRUE(run_until([&] { return portal_.canReadLine(); }));
        ASSERT_EQ(portal_.readLine().trimmed(), "ready");
        ASSERT_TRUE(run_until([] { return kit::portal_present(); }));

        std::optional<documents::WindowEntry> entry = documents::open_window();
        ASSERT_TRUE(entry.has_value());
        root_ = documents::root_of(entry->window);
        ASSERT_NE(root_, nullptr);
        doc_ = documents::new_document();
        ASSERT_TRUE(doc_.has_value());
        settle();

        // The process id keeps test processes running at the same time out of each other's folder.
        folder_ = fs::temp_directory_path() / ("olvik-import-portal-" + std::to_string(::getpid()));
        fs::create_directories(folder_);
        page_ = folder_ / "card.html";
        // The stream is a temporary: it is closed and flushed at the end of this statement, before
        // the page can be chosen.
        std::ofstream(page_) << "<div style=\"width: 240px; height: 120px; background: #336699\">"
                                "<p style=\"margin: 0\">Card</p></div>";
    }
    void TearDown() override {
        if (!set_up_) return;
        // Asks the script to end and closes its input; after 3 seconds without an exit it is
        // killed.
        if (portal_.state() != QProcess::NotRunning) {
            portal_.write("quit\n");
            portal_.closeWriteChannel();
            if (!portal_.waitForFinished(3000)) portal_.kill();
        }
        // A test that fails with the menu open would leave the popup behind, so it is closed
        // before the documents are.
        if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
        documents::Documents::close_all();
        documents::set_program_exit({});
        actions::set_menus();
        settle();
        // With an error code, remove_all reports a failure here instead of throwing out of
        // TearDown.
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    void choose_import() {
        click(root_->findChild<QWidget*>("menu-button"));
        settle();
        ASSERT_NE(qobject_cast<QMenu*>(QApplication::activePopupWidget()), nullptr);
        ASSERT_TRUE(choose_menu("File > Import\u2026").ok());
        settle();
    }
    // The portal's next call, as it printed it.
    QJsonObject next_call() {
        // A timeout and a line that is no JSON object both give an empty object, which the tests
        // check with isEmpty.
        if (!run_until([&] { return portal_.canReadLine(); })) return {};
        return QJsonDocument::fromJson(portal_.readLine()).object();
    }
    static QJsonArray filters_json(const std::vector<kit::FileFilter>& filters) {
        QJsonArray out;
        for (const kit::FileFilter& filter : filters) {
            QJsonArray rules;
            // In the portal's filter format a rule is a pair, and 0 marks a glob pattern. A filter
            // N with *.a and *.b becomes ["N", [[0, "*.a"], [0, "*.b"]]].
            for (const std::string& pattern : filter.patterns) rules.append(QJsonArray{0, QString::fromStdString(pattern)});
            out.append(QJsonArray{QString::fromStdString(filter.name), rules});
        }
        return out;
    }
    // Looks first for a visible top-level dialog, then for one nested in the window, visible or
    // not. Null means that Qt opened none.
    QFileDialog* qt_dialog() const {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog != nullptr && dialog->isVisible()) return dialog;
        }
        return root_->findChild<QFileDialog*>();
    }
    Editor& editor() { return *doc_->editor; }

    QProcess portal_;
    bool set_up_ = false;
    kit::WindowRoot* root_ = nullptr;
    std::optional<documents::OpenDoc> doc_;
    fs::path folder_;
    fs::path page_;
};

TEST_F(ImportThroughThePortal, ThePageChosenThereLandsInTheDesignAsOneStep) {
    const std::size_t depth = editor().document.undo_steps().size();
    choose_import();
    const QJsonObject call = next_call();
    ASSERT_FALSE(call.isEmpty()) << "the portal was not asked";
    EXPECT_EQ(call["method"].toString(), "OpenFile");
    EXPECT_EQ(call["title"].toString(), "Import");
    const QJsonObject options = call["options"].toObject();
    EXPECT_EQ(options["accept_label"].toString(), "Import");
    EXPECT_TRUE(options["multiple"].toBool());
    QJsonArray filters = filters_json({kit::import_filter(), kit::pages_filter(), kit::components_filter()});
    // The request may carry more filters than these three: they must come first and in this order,
    // and the last one must be "All files".
    ASSERT_GE(options["filters"].toArray().size(), filters.size());
    for (qsizetype i = 0; i < filters.size(); ++i) EXPECT_EQ(options["filters"].toArray()[i], filters[i]) << i;
    EXPECT_EQ(options["filters"].toArray().last().toArray().first().toString(), "All files");
    EXPECT_EQ(qt_dialog(), nullptr) << "no dialog of Qt's beside the desktop's";

    portal_.write(QByteArray("choose ") + QByteArray::fromStdString(page_.string()) + "\n");
    ASSERT_TRUE(run_until([&] { return !editor().document.roots().empty(); })) << "nothing was imported";
    settle();
    // The page brings in a box and the text inside it, yet a single undo must take both away.
    EXPECT_EQ(editor().document.undo_steps().size(), depth + 1);
    ASSERT_EQ(editor().document.roots().size(), 1u);
    const design_core::Node* imported = editor().document.get(editor().document.roots().front());
    ASSERT_NE(imported, nullptr);
    const std::vector<design_core::NodeId>* inside = imported->content.child_ids();
    EXPECT_TRUE(inside != nullptr && !inside->empty()) << "the page's box and its text";
    EXPECT_TRUE(root_->notices().empty());

    // Cancelled there: nothing more.
    choose_import();
    ASSERT_FALSE(next_call().isEmpty());
    portal_.write("cancel\n");
    // The condition cannot come true, so this waits the full 300 ms and gives a wrongly started
    // import time to show itself.
    run_until([] { return false; }, 300ms);
    EXPECT_EQ(editor().document.roots().size(), 1u);
    EXPECT_EQ(editor().document.undo_steps().size(), depth + 1);
    EXPECT_TRUE(root_->notices().empty());
}

}  // namespace
}  // namespace olvik::ui_test
