// The file chooser road through a desktop portal's FileChooser on a private session bus (the test program
// runs under dbus-run-session; without a bus these tests skip): what each command asks the portal, the
// paths it answers, a cancel, a portal that leaves while it asks, a portal without a file chooser and no
// portal at all (Qt's dialog, with the same title and filters).

#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QWidget>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/kit/file_dialog.h"
#include "qt_loop.h"

namespace olvik {
namespace {

using namespace std::chrono_literals;
using kit::FileChoice;
using kit::FileRequest;
using testing::run_until;
using Paths = std::vector<std::string>;
using Reply = async::OneshotReceiver<Paths>::Reply;

// Runs a scripted portal as a child process and checks what `kit::choose_files` asks it and what
// comes back. A test starts the script, makes a request for the shown window, reads the call the
// script prints as a line of JSON, and writes a reply line to its standard input. The receiver
// then yields the paths, or an error when nothing was chosen. Requests and answers move only while
// the event loop turns, so those waits go through `run_until`. Qt's own dialog is looked for among
// the window's children, which tells the two roads apart.
class FileChooserPortal : public testing::QtTest {
  protected:
    // The skip returns before the window is made, and googletest still calls `TearDown`, so that
    // has to cope with a null window and a process that never started.
    void SetUp() override {
        QtTest::SetUp();
        if (std::getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr) GTEST_SKIP() << "needs a session bus";
        window_ = std::make_unique<QWidget>();
        window_->resize(400, 300);
        window_->show();
    }
    void TearDown() override {
        stop_portal();
        window_.reset();
    }
    void start_portal(QStringList arguments = {}) {
        portal_.start("/usr/bin/python3", QStringList{OLVIK_FILE_CHOOSER_PORTAL_SCRIPT} + arguments);
        ASSERT_TRUE(portal_.waitForStarted(5000));
        ASSERT_TRUE(run_until([&] { return portal_.canReadLine(); })) << "portal ready";
        ASSERT_EQ(portal_.readLine().trimmed(), "ready");
        // The script's "ready" line and the kit noticing the portal are separate events. Without
        // this second wait a test could make its request while the kit still counts the portal as
        // absent.
        ASSERT_TRUE(run_until([] { return kit::portal_present(); }));
    }
    // Does nothing when the process is not running, so `TearDown` may call it after a test has
    // stopped the portal itself. A script that ignores "quit" and the closed input for three
    // seconds is killed. The last wait lets the kit see the portal go, so that a following request
    // does not start from a stale view.
    void stop_portal() {
        if (portal_.state() == QProcess::NotRunning) return;
        portal_.write("quit\n");
        portal_.closeWriteChannel();
        if (!portal_.waitForFinished(3000)) portal_.kill();
        portal_.waitForFinished(3000);
        run_until([] { return !kit::portal_present(); }, 5s);
    }
    // The next call the portal printed.
    QJsonObject next_call() {
        // A timeout and a line that is not a JSON object both give an empty object, which is why
        // callers assert that the call is not empty.
        if (!run_until([&] { return portal_.canReadLine(); })) return {};
        return QJsonDocument::fromJson(portal_.readLine()).object();
    }
    void say(const std::string& line) { portal_.write(QByteArray::fromStdString(line + "\n")); }
    // The answer once the channel has it: the paths, or the cancelled channel's error.
    static std::optional<Reply> answer(async::OneshotReceiver<Paths>& receiver) {
        std::optional<Reply> got;
        run_until([&] {
            // A wait of zero only polls, so the event loop keeps running between tries. Once a
            // reply is held the receiver is not asked again, and a timeout leaves the optional
            // empty, apart from a reply that carries an error.
            if (!got) got = receiver.wait_for(0ms);
            return got.has_value();
        });
        return got;
    }
    // The JSON the portal reads back for filters.
    static QJsonArray filters_json(const std::vector<kit::FileFilter>& filters) {
        QJsonArray out;
        for (const kit::FileFilter& filter : filters) {
            QJsonArray rules;
            // A filter becomes its name and a list of rules, each a pair of 0 and the pattern: the
            // web pages filter reads ["Web pages", [[0, "*.html"], [0, "*.htm"]]].
            for (const std::string& pattern : filter.patterns) rules.append(QJsonArray{0, QString::fromStdString(pattern)});
            out.append(QJsonArray{QString::fromStdString(filter.name), rules});
        }
        return out;
    }
    QFileDialog* qt_dialog() const {
        for (QFileDialog* dialog : window_->findChildren<QFileDialog*>()) {
            // A rejected dialog can remain a child of the window while hidden, so only a visible
            // one counts.
            if (dialog->isVisible()) return dialog;
        }
        return nullptr;
    }

    QProcess portal_;
    std::unique_ptr<QWidget> window_;
};

// One request with the call it must lead to. `options` need not be complete: the loop compares the
// names listed here and ignores others the portal received.
struct AskCase {
    const char* command;
    FileRequest request;
    const char* method;
    std::vector<std::pair<const char*, QJsonValue>> options;  // options the portal must read, as JSON
    std::vector<std::string> chosen;
};

TEST_F(FileChooserPortal, EachCommandAsksWithItsTitleAndFiltersAndGetsThePathsChosen) {
    start_portal();
    const std::filesystem::path folder = "/tmp/designs folder";
    FileRequest open{FileChoice::OpenFiles, "Open", "Open", {kit::designs_filter(), kit::pages_filter()}, {}, {}, {}};
    FileRequest import{FileChoice::OpenFiles, "Import", "Import",
                       {kit::import_filter(), kit::pages_filter(), kit::components_filter()}, {}, {}, {}};
    FileRequest save{FileChoice::SaveFile, "Save As", "", {kit::designs_filter()}, folder, "Poster.olvik", {}};
    FileRequest image{FileChoice::OpenFile, "Use Image", "Use Image", {kit::pictures_filter()}, {}, {}, {}};
    FileRequest designs{FileChoice::Folder, "Choose Designs Folder", "Choose", {}, {}, {}, {}};
    // The expected filters end with `all_files_filter()` although no request names it, because the
    // kit adds it itself. `current_filter` is a single filter rather than a list, hence the `[0]`.
    // The chosen paths include spaces and a non-ASCII letter to show that they come back byte for
    // byte.
    const std::vector<AskCase> cases = {
        {"open", open, "OpenFile",
         {{"accept_label", "Open"}, {"multiple", true}, {"modal", true},
          {"filters", filters_json({kit::designs_filter(), kit::pages_filter(), kit::all_files_filter()})},
          {"current_filter", filters_json({kit::designs_filter()})[0]}},
         {"/tmp/a b.olvik", "/tmp/\xC3\xBC.olvik"}},
        {"import", import, "OpenFile",
         {{"accept_label", "Import"},
          {"filters", filters_json({kit::import_filter(), kit::pages_filter(), kit::components_filter(),
                                    kit::all_files_filter()})}},
         {"/tmp/page.html"}},
        {"save as", save, "SaveFile",
         {{"current_name", "Poster.olvik"}, {"current_folder", "/tmp/designs folder"},
          {"filters", filters_json({kit::designs_filter(), kit::all_files_filter()})}},
         {"/tmp/designs folder/Poster.olvik"}},
        {"image", image, "OpenFile",
         {{"accept_label", "Use Image"}, {"filters", filters_json({kit::pictures_filter(), kit::all_files_filter()})}},
         {"/tmp/photo.jpg"}},
        {"folder", designs, "OpenFile", {{"directory", true}, {"accept_label", "Choose"}}, {"/tmp/designs"}},
    };
    for (const AskCase& c : cases) {
        SCOPED_TRACE(c.command);
        auto receiver = kit::choose_files(window_.get(), c.request);
        const QJsonObject call = next_call();
        ASSERT_FALSE(call.isEmpty()) << "the portal was asked";
        EXPECT_EQ(call["method"].toString().toStdString(), c.method);
        EXPECT_EQ(call["title"].toString().toStdString(), c.request.title);
        const QJsonObject options = call["options"].toObject();
        for (const auto& [name, value] : c.options) EXPECT_EQ(options[name], value) << name;
        if (c.request.choice == FileChoice::Folder) EXPECT_FALSE(options.contains("filters"));
        // A missing option reads as false here, so the portal may be told `multiple` is false or
        // not be told at all.
        if (c.request.choice != FileChoice::OpenFiles) EXPECT_FALSE(options["multiple"].toBool());
        EXPECT_EQ(qt_dialog(), nullptr) << "no second dialog of Qt's";
        std::string line = "choose ";
        // Paths are joined with tabs because they may contain spaces: two paths go out as "choose
        // ", the first path, a tab and the second path.
        for (std::size_t i = 0; i < c.chosen.size(); ++i) line += (i ? "\t" : "") + c.chosen[i];
        say(line);
        std::optional<Reply> got = answer(receiver);
        ASSERT_TRUE(got.has_value());
        ASSERT_TRUE(got->ok()) << got->error();
        EXPECT_EQ(got->value(), c.chosen);
    }
}

// Three ways for a request to end without paths: the user cancels, the portal exits, the window is
// destroyed. Each has to close the channel with an error, since a receiver left open would keep
// its caller waiting.
TEST_F(FileChooserPortal, ACancelOrAPortalThatLeavesAnswersNothing) {
    start_portal();
    FileRequest open{FileChoice::OpenFiles, "Open", "Open", {kit::designs_filter()}, {}, {}, {}};
    auto cancelled = kit::choose_files(window_.get(), open);
    ASSERT_FALSE(next_call().isEmpty());
    say("cancel");
    std::optional<Reply> got = answer(cancelled);
    ASSERT_TRUE(got.has_value());
    EXPECT_FALSE(got->ok());

    auto left = kit::choose_files(window_.get(), open);
    ASSERT_FALSE(next_call().isEmpty());
    // The request is still unanswered at this point, so the process ending is the only thing that
    // can close the channel.
    stop_portal();
    got = answer(left);
    ASSERT_TRUE(got.has_value()) << "the channel closes when the portal goes";
    EXPECT_FALSE(got->ok());
    EXPECT_EQ(qt_dialog(), nullptr);

    // A window that goes while its chooser is open closes the request and answers nothing.
    start_portal();
    auto gone = kit::choose_files(window_.get(), open);
    ASSERT_FALSE(next_call().isEmpty());
    // This has to stay the last part of the test, because `window_` is null afterwards and
    // `qt_dialog()` dereferences it. The portal must then print a call of its own for the close.
    window_.reset();
    EXPECT_EQ(next_call()["method"].toString(), "Close");
    got = answer(gone);
    ASSERT_TRUE(got.has_value());
    EXPECT_FALSE(got->ok());
}

TEST_F(FileChooserPortal, WithoutAFileChooserQtsDialogShowsTheSameRequest) {
    FileRequest import{FileChoice::OpenFiles, "Import", "Import", {kit::pages_filter()}, {}, {}, {}};
    // The portal without a chooser goes first and is stopped at the end of its round, so the
    // second round really runs with none.
    for (const bool portal_without_chooser : {true, false}) {
        SCOPED_TRACE(portal_without_chooser ? "a portal without a file chooser" : "no portal");
        if (portal_without_chooser) start_portal({"no-chooser"});
        auto receiver = kit::choose_files(window_.get(), import);
        ASSERT_TRUE(run_until([&] { return qt_dialog() != nullptr; }));
        QFileDialog* dialog = qt_dialog();
        EXPECT_EQ(dialog->windowTitle(), "Import");
        EXPECT_EQ(dialog->labelText(QFileDialog::Accept), "Import");
        EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFiles);
        // Qt takes each filter as its name followed by the patterns in brackets. The request gave
        // only the pages filter, so the entry for all files shows that the fallback offers the
        // same list as the portal road.
        EXPECT_EQ(dialog->nameFilters(), (QStringList{"Web pages (*.html *.htm)", "All files (*)"}));
        // Rejecting stands for the user's cancel and must end in an error like the portal's. It
        // also hides the dialog, so the next round cannot find this one.
        dialog->reject();
        std::optional<Reply> got = answer(receiver);
        ASSERT_TRUE(got.has_value());
        EXPECT_FALSE(got->ok());
        stop_portal();
    }
}

TEST(FileFilters, NamesGiveTheirKind) {
    const std::vector<std::pair<std::string, std::optional<kit::FileFilter>>> cases = {
        {"Card.png", kit::FileFilter{"PNG files", {"*.png"}}},
        {"Card@2x.jpg", kit::FileFilter{"JPG files", {"*.jpg"}}},
        {"Hero.tsx", kit::FileFilter{"TSX files", {"*.tsx"}}},
        {"Exported 3 layers", std::nullopt},
        {".hidden", std::nullopt},
        {"trailing.", std::nullopt},
    };
    for (const auto& [name, filter] : cases) EXPECT_EQ(kit::filter_for_name(name), filter) << name;
    // A folder request drops even the filters it was given, while a file request gains the one for
    // all files at the end.
    FileRequest folder{FileChoice::Folder, "Export Selection", "Export 2 Layers", {kit::pages_filter()}, {}, {}, {}};
    EXPECT_TRUE(kit::offered_filters(folder).empty());
    FileRequest open{FileChoice::OpenFile, "Open", "", {kit::designs_filter()}, {}, {}, {}};
    EXPECT_EQ(kit::offered_filters(open), (std::vector<kit::FileFilter>{kit::designs_filter(), kit::all_files_filter()}));
}

}  // namespace
}  // namespace olvik
