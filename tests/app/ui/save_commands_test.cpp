// Save and Save As through a real window: the design's own file without a dialog, the save dialog's
// folder and suggested name, the extension rule with its replace prompt, the cloud mirror without a
// dialog, the key set-up dialog first when no key is set up, and a design unlocked with another key
// keeping that key (read back by the independent .olvik reader).
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFileDialog>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QLineEdit>
#include <QTest>

#include <sodium.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/account/mirror.h"
#include "app/documents/list.h"
#include "app/documents/save.h"
#include "app/keys/installed.h"
#include "app/kit/file_dialog.h"
#include "app/program/globals.h"
#include "signed_in.h"
#include "app/settings/settings.h"
#include "design-core/document/document.h"
#include "design-file/support/process.h"
#include "ui_test.h"

namespace olvik::ui_test {
namespace {

namespace fs = std::filesystem;
using documents::SaveWindow;

const char* const passphrase = "save commands document key";

std::string sha256_of(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), {}};
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, bytes.data(), bytes.size());
    return {reinterpret_cast<const char*>(digest), sizeof digest};
}

std::vector<std::uint8_t> bytes_of(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The window of the test's design, with the platform prompt answered as the test says and recorded.
class PromptedWindow final : public WindowSide {
  public:
    explicit PromptedWindow(SaveWindow real) : real_(std::move(real)) {}
    bool alive() const override { return real_->alive(); }
    void notify(NoticeKind kind, std::string text) override { real_->notify(kind, std::move(text)); }
    void prompt(PromptLevel level, std::string message, std::string, std::vector<std::string> answers,
                std::function<void(std::optional<int>)> answered) override {
        prompts.push_back({level, message, answers});
        answered(answer);
    }
    bool is_open(std::string_view path) const override { return real_->is_open(path); }
    void redraw_all() override {}
    kit::WindowRoot* root() const override { return real_->root(); }

    struct Asked {
        PromptLevel level;
        std::string message;
        std::vector<std::string> answers;
    };
    std::vector<Asked> prompts;
    std::optional<int> answer;

  private:
    SaveWindow real_;
};

class SaveCommands : public ::testing::Test {
  protected:
    void SetUp() override {
        application();
        dir_ = fs::temp_directory_path() / ("olvik-save-commands-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "designs");
        fs::create_directories(dir_ / "config");
        old_config_ = std::getenv("XDG_CONFIG_HOME")
                          ? std::optional<std::string>(std::getenv("XDG_CONFIG_HOME"))
                          : std::nullopt;
        ::setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
        keys::install_keyring(std::make_shared<keys::MemoryStore>());
        ASSERT_TRUE(keys::installed_keyring()->set(passphrase).ok());
        Settings::update([&](Preferences& preferences) {
            preferences = Preferences{};
            preferences.folder = dir_ / "designs";
        });
        documents::Documents::close_all();
        const std::optional<documents::WindowEntry> opened = documents::open_window();
        ASSERT_TRUE(opened);
        window_ = documents::root_of(opened->window);
        window_->resize(1000, 700);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_));
        settle();
        side_ = std::make_shared<PromptedWindow>(documents::window_side(opened->window));
    }
    void TearDown() override {
        for (QWidget* open : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<QFileDialog*>(open)) dialog->reject();
        }
        settle();
        documents::Documents::close_all();
        testing::sign_out_quietly();
        Settings::update([](Preferences& preferences) { preferences = Preferences{}; });
        if (old_config_) {
            ::setenv("XDG_CONFIG_HOME", old_config_->c_str(), 1);
        } else {
            ::unsetenv("XDG_CONFIG_HOME");
        }
        settle();
        fs::remove_all(dir_);
    }

    static EditorHandle new_design() {
        EditorHandle editor = Editor::create(EditorSetup{std::vector<std::string>{}});
        Editor::Update update(*editor);
        design_core::NodeId layer =
            editor->document.create("div", design_core::Style{}, design_core::Content::children());
        editor->document.attach(layer, std::nullopt, std::nullopt, {0, 0});
        editor->changed();
        return editor;
    }

    // Runs the save until it answers, the events of the window handled meanwhile; `step` runs once
    // the save waits for the person (a dialog is showing).
    std::optional<bool> run(async::Task<bool> task, const std::function<void()>& step = {}) {
        task.start();
        bool stepped = !step;
        QElapsedTimer clock;
        clock.start();
        while (!task.done() && clock.elapsed() < 60000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            if (!stepped && (file_dialog() != nullptr || !window_->dialogs().empty())) {
                stepped = true;
                step();
            }
        }
        if (!task.done()) return std::nullopt;
        settle();
        return task.result();
    }
    std::optional<bool> save(const EditorHandle& editor, bool save_as,
                             const std::function<void()>& step = {}) {
        return run(documents::save(editor, side_, save_as), step);
    }

    static QFileDialog* file_dialog() {
        for (QWidget* open : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<QFileDialog*>(open); dialog != nullptr && dialog->isVisible())
                return dialog;
        }
        return nullptr;
    }
    // The dialog's folder and the name in its name field.
    static std::pair<std::string, std::string> dialog_offer() {
        QFileDialog* dialog = file_dialog();
        if (dialog == nullptr) return {};
        auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
        return {dialog->directory().absolutePath().toStdString(), name ? name->text().toStdString() : ""};
    }

    std::vector<std::string> notices() const {
        std::vector<std::string> texts;
        for (const kit::Notice& notice : window_->notices()) texts.push_back(notice.text);
        return texts;
    }
    static bool opens_with(const fs::path& path, const char* key) {
        return design_file::open_with_passphrase(bytes_of(path), key).ok();
    }

    fs::path dir_;
    std::optional<std::string> old_config_;
    kit::WindowRoot* window_ = nullptr;
    std::shared_ptr<PromptedWindow> side_;
};

// A design that has its own .olvik file is saved there: no dialog, and the notice names the file.
TEST_F(SaveCommands, OwnFileWithoutADialog) {
    EditorHandle editor = new_design();
    const fs::path own = dir_ / "designs" / "x.olvik";
    ASSERT_EQ(run(documents::write_document(editor, own.string(), nullptr, true)), true);
    {
        Editor::Update update(*editor);
        design_core::NodeId layer =
            editor->document.create("p", design_core::Style{}, design_core::Content::children());
        editor->document.attach(layer, std::nullopt, std::nullopt, {10, 10});
        editor->changed();
    }
    ASSERT_NE(editor->document.version(), editor->saved_revision);
    EXPECT_EQ(save(editor, false, [] { ADD_FAILURE() << "a dialog opened"; }), true);
    EXPECT_EQ(editor->document.version(), editor->saved_revision);
    EXPECT_EQ(notices(), std::vector<std::string>{"Saved x.olvik"});
    EXPECT_TRUE(opens_with(own, passphrase));
}

// Where the dialog starts and what it suggests: signed out, a new design starts in the designs folder
// as Untitled.olvik; one imported from page.html in that page's folder as page.olvik; Save As of a
// design with a file in that file's folder.
TEST_F(SaveCommands, TheDialogsFolderAndName) {
    struct Row {
        const char* what;
        std::function<EditorHandle()> design;
        fs::path folder;
        std::string name;
        bool save_as;
    };
    fs::create_directories(dir_ / "site");
    fs::create_directories(dir_ / "kept");
    const std::vector<Row> rows = {
        {"a new design, signed out", [] { return new_design(); }, dir_ / "designs", "Untitled.olvik", false},
        {"imported from page.html",
         [&] {
             EditorHandle editor = new_design();
             editor->name = "page";
             editor->images.folder = (dir_ / "site").string();
             return editor;
         },
         dir_ / "site", "page.olvik", false},
        {"Save As of a saved design",
         [&] {
             EditorHandle editor = new_design();
             editor->path = dir_ / "kept" / "Card.olvik";
             editor->images.folder = (dir_ / "site").string();
             return editor;
         },
         dir_ / "kept", "Card.olvik", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EditorHandle editor = row.design();
        std::pair<std::string, std::string> offered;
        const fs::path typed =
            dir_ / "designs" / (std::string("chosen ") + std::to_string(&row - rows.data()) + ".olvik");
        EXPECT_EQ(save(editor, row.save_as,
                       [&] {
                           offered = dialog_offer();
                           ASSERT_TRUE(choose_file(QString::fromStdString(typed.string())).ok());
                       }),
                  true);
        EXPECT_EQ(offered.first, row.folder.string());
        EXPECT_EQ(offered.second, row.name);
        EXPECT_TRUE(opens_with(typed, passphrase));
        EXPECT_EQ(editor->path, typed);
        EXPECT_EQ(editor->title(), typed.stem().string());
    }
}

// The extension rule: a name typed without the extension, with another one, or a dot name, is saved
// with .olvik; a chosen .olvik name stays as it is.
TEST_F(SaveCommands, TypedNamesGetTheExtension) {
    struct Row {
        const char* typed;
        const char* written;
    };
    for (const Row& row : std::vector<Row>{{"poster", "poster.olvik"},
                                           {"flyer.html", "flyer.olvik"},
                                           {".hidden", ".hidden.olvik"},
                                           {"Card.OLVIK", "Card.OLVIK"}}) {
        SCOPED_TRACE(row.typed);
        EditorHandle editor = new_design();
        const fs::path typed = dir_ / "designs" / row.typed;
        EXPECT_EQ(save(editor, true,
                       [&] { ASSERT_TRUE(choose_file(QString::fromStdString(typed.string())).ok()); }),
                  true);
        EXPECT_TRUE(opens_with(dir_ / "designs" / row.written, passphrase));
        EXPECT_EQ(editor->path, dir_ / "designs" / row.written);
        if (std::string(row.typed) != row.written) {
            EXPECT_FALSE(fs::exists(typed));
        }
    }
    EXPECT_TRUE(side_->prompts.empty());
}

// Save As through the desktop's own chooser: a fake FileChooser portal on a private session bus (the run
// of its own starts the program in the keyring's test session and names the fake in
// OLVIK_FILE_CHOOSER_PORTAL).
class SaveThroughThePortal : public SaveCommands {
  protected:
    void SetUp() override {
        const char* script = std::getenv("OLVIK_FILE_CHOOSER_PORTAL");
        if (script == nullptr || std::getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr) {
            GTEST_SKIP() << "needs a session bus and the fake portal";
        }
        SaveCommands::SetUp();
        set_up_ = true;
        portal_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        portal_.start("/usr/bin/python3", {QString::fromLocal8Bit(script)});
        ASSERT_TRUE(portal_.waitForStarted(5000));
        ASSERT_TRUE(turn_until([&] { return portal_.canReadLine(); }));
        ASSERT_EQ(portal_.readLine().trimmed(), "ready");
        ASSERT_TRUE(turn_until([] { return kit::portal_present(); }));
    }
    void TearDown() override {
        if (portal_.state() != QProcess::NotRunning) {
            portal_.write("quit\n");
            portal_.closeWriteChannel();
            if (!portal_.waitForFinished(3000)) portal_.kill();
        }
        if (set_up_) SaveCommands::TearDown();
    }
    static bool turn_until(const std::function<bool()>& done) {
        QElapsedTimer clock;
        clock.start();
        while (!done()) {
            if (clock.elapsed() > 20000) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return true;
    }
    QProcess portal_;
    bool set_up_ = false;
};

TEST_F(SaveThroughThePortal, SaveAsWritesThePathChosenInTheDesktopsChooser) {
    struct Row {
        const char* chosen;
        const char* written;
    };
    for (const Row& row : std::vector<Row>{{"poster", "poster.olvik"}, {"Card.olvik", "Card.olvik"}}) {
        SCOPED_TRACE(row.chosen);
        EditorHandle editor = new_design();
        async::Task<bool> task = documents::save(editor, side_, true);
        task.start();
        ASSERT_TRUE(turn_until([&] { return portal_.canReadLine(); })) << "the portal was not asked";
        const QJsonObject call = QJsonDocument::fromJson(portal_.readLine()).object();
        EXPECT_EQ(call["method"].toString(), "SaveFile");
        EXPECT_EQ(call["title"].toString(), "Save As");
        const QJsonObject options = call["options"].toObject();
        EXPECT_EQ(options["current_folder"].toString().toStdString(), (dir_ / "designs").string());
        EXPECT_EQ(options["current_name"].toString(), "Untitled.olvik");
        EXPECT_EQ(file_dialog(), nullptr) << "no dialog of Qt's beside the desktop's";
        const fs::path chosen = dir_ / "designs" / row.chosen;
        portal_.write(QByteArray("choose ") + QByteArray::fromStdString(chosen.string()) + "\n");
        ASSERT_TRUE(turn_until([&] { return task.done(); }));
        settle();
        EXPECT_TRUE(task.result());
        EXPECT_TRUE(opens_with(dir_ / "designs" / row.written, passphrase));
        EXPECT_EQ(editor->path, dir_ / "designs" / row.written);
    }
    // A cancel there saves nothing and answers false.
    EditorHandle editor = new_design();
    async::Task<bool> task = documents::save(editor, side_, true);
    task.start();
    ASSERT_TRUE(turn_until([&] { return portal_.canReadLine(); }));
    portal_.readLine();
    portal_.write("cancel\n");
    ASSERT_TRUE(turn_until([&] { return task.done(); }));
    EXPECT_FALSE(task.result());
    EXPECT_TRUE(side_->prompts.empty());
}

TEST(SaveExtensionRule, Table) {
    struct Row {
        const char* chosen;
        const char* path;
    };
    for (const Row& row : std::vector<Row>{{"/d/poster", "/d/poster.olvik"},
                                           {"/d/poster.html", "/d/poster.olvik"},
                                           {"/d/.hidden", "/d/.hidden.olvik"},
                                           {"/d/poster.", "/d/poster.olvik"},
                                           {"/d/a.tar.gz", "/d/a.tar.olvik"},
                                           {"/d.v2/poster", "/d.v2/poster.olvik"},
                                           {"/d/x.Olvik", "/d/x.Olvik"},
                                           {"/d/x.olvik2", "/d/x.olvik"}}) {
        EXPECT_EQ(documents::olvik_path_for(row.chosen), row.path) << row.chosen;
    }
}

// The dialog confirms replacing the name it showed; when the rule turns "other" into other.olvik,
// which exists, the prompt asks: Cancel leaves the file as it was and answers false without a word,
// Replace writes it.
TEST_F(SaveCommands, TheRuleAsksBeforeReplacingAnotherFile) {
    const fs::path other = dir_ / "designs" / "other.olvik";
    EditorHandle first = new_design();
    ASSERT_EQ(
        save(first, true, [&] { ASSERT_TRUE(choose_file(QString::fromStdString(other.string())).ok()); }),
        true);
    const std::string before = sha256_of(other);

    EditorHandle editor = new_design();
    side_->answer = 1;
    const std::size_t shown = notices().size();
    EXPECT_EQ(
        save(editor, true,
             [&] {
                 ASSERT_TRUE(choose_file(QString::fromStdString((dir_ / "designs" / "other").string())).ok());
             }),
        false);
    ASSERT_EQ(side_->prompts.size(), 1u);
    EXPECT_EQ(side_->prompts[0].level, PromptLevel::Warning);
    EXPECT_EQ(side_->prompts[0].message,
              "\u201cother.olvik\u201d already exists. Do you want to replace it?");
    EXPECT_EQ(side_->prompts[0].answers, (std::vector<std::string>{"Replace", "Cancel"}));
    EXPECT_EQ(sha256_of(other), before);
    EXPECT_FALSE(editor->path.has_value());
    EXPECT_EQ(notices().size(), shown) << "a cancel says nothing";

    side_->answer = std::nullopt;  // a prompt that went away is no consent either
    EXPECT_EQ(
        save(editor, true,
             [&] {
                 ASSERT_TRUE(choose_file(QString::fromStdString((dir_ / "designs" / "other").string())).ok());
             }),
        false);
    EXPECT_EQ(sha256_of(other), before);

    side_->answer = 0;
    EXPECT_EQ(
        save(editor, true,
             [&] {
                 ASSERT_TRUE(
                     choose_file(QString::fromStdString((dir_ / "designs" / "other.html").string())).ok());
             }),
        true);
    EXPECT_NE(sha256_of(other), before);
    EXPECT_EQ(editor->path, other);
}

// The same through the window's own prompt: a dialog on the window with the two answers; its Cancel
// keeps the file, its Replace writes it.
TEST_F(SaveCommands, TheReplacePromptInTheWindow) {
    const fs::path other = dir_ / "designs" / "other.olvik";
    EditorHandle first = new_design();
    ASSERT_EQ(
        save(first, true, [&] { ASSERT_TRUE(choose_file(QString::fromStdString(other.string())).ok()); }),
        true);
    const std::string before = sha256_of(other);
    SaveWindow real = documents::window_side(window_);
    for (const char* button : {"prompt-1", "prompt-0"}) {
        SCOPED_TRACE(button);
        EditorHandle editor = new_design();
        async::Task<bool> saving = documents::save(editor, real, true);
        saving.start();
        QElapsedTimer clock;
        clock.start();
        while (file_dialog() == nullptr && clock.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_TRUE(choose_file(QString::fromStdString((dir_ / "designs" / "other").string())).ok());
        while (window_->dialogs().empty() && clock.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_EQ(window_->dialogs().size(), 1u);
        if (std::string(button) == "prompt-1") shoot(window_, "replace-prompt");
        Result<QWidget*> chosen = element(button);
        ASSERT_TRUE(chosen.ok()) << chosen.error();
        click(chosen.value());
        while (!saving.done() && clock.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_TRUE(saving.done());
        settle();
        if (std::string(button) == "prompt-1") {
            EXPECT_FALSE(saving.result());
            EXPECT_EQ(sha256_of(other), before);
        } else {
            EXPECT_TRUE(saving.result());
            EXPECT_NE(sha256_of(other), before);
            EXPECT_EQ(editor->path, other);
        }
    }
}

// Signed in with a mirror: a new design goes into the mirror folder under its title without a dialog;
// the next new one becomes Untitled 2.olvik. With local_first on, the
// dialog asks, starting in the designs folder.
TEST_F(SaveCommands, SignedInSavesIntoTheMirror) {
    testing::sign_in_as("org-7");
    const std::optional<std::string> mirror = cloud::dir();
    ASSERT_TRUE(mirror.has_value());
    EXPECT_EQ(*mirror, (dir_ / "config" / "olvik" / "Cloud" / "org-7").string());
    EXPECT_TRUE(fs::is_directory(*mirror));

    EditorHandle first = new_design();
    EditorHandle second = new_design();
    EXPECT_EQ(save(first, false, [] { ADD_FAILURE() << "a dialog opened"; }), true);
    EXPECT_EQ(save(second, false, [] { ADD_FAILURE() << "a dialog opened"; }), true);
    const fs::path untitled = fs::path(*mirror) / "Untitled.olvik";
    const fs::path untitled_2 = fs::path(*mirror) / "Untitled 2.olvik";
    EXPECT_EQ(first->path, untitled);
    EXPECT_EQ(second->path, untitled_2);
    EXPECT_EQ(second->title(), "Untitled 2");
    EXPECT_TRUE(opens_with(untitled_2, passphrase));
    EXPECT_EQ(notices(), (std::vector<std::string>{"Saved Untitled.olvik", "Saved Untitled 2.olvik"}));

    // Save As of a mirrored design starts in its base folder, which the save made the mirror folder.
    std::pair<std::string, std::string> offered;
    EXPECT_EQ(save(first, true,
                   [&] {
                       offered = dialog_offer();
                       file_dialog()->reject();
                   }),
              false);
    EXPECT_EQ(offered, std::make_pair(*mirror, std::string("Untitled.olvik")));

    Settings::update([](Preferences& preferences) { preferences.local_first = true; });
    EditorHandle third = new_design();
    EXPECT_EQ(save(third, false,
                   [&] {
                       offered = dialog_offer();
                       file_dialog()->reject();
                   }),
              false);
    EXPECT_EQ(offered.first, (dir_ / "designs").string());
    EXPECT_FALSE(third->path.has_value());
}

// An organisation id that is not a plain folder name gives no mirror folder: signed out as far as
// saving goes.
TEST_F(SaveCommands, ACloudIdIsNeverAPath) {
    for (const std::string& id : {std::string(), std::string("."), std::string(".."), std::string("a/b"),
                                  std::string("../../etc"), std::string("/tmp"), std::string("a\0b", 3),
                                  std::string(256, 'x')}) {
        testing::sign_in_as(id);
        EXPECT_FALSE(cloud::dir().has_value()) << id;
        EXPECT_FALSE(cloud::organization().has_value()) << id;
    }
    // Only the folders made for the plain id below exist under the configuration folder.
    testing::sign_in_as(std::string(255, 'x'));
    EXPECT_TRUE(cloud::dir().has_value());
    std::vector<std::string> made;
    for (const auto& item : fs::recursive_directory_iterator(dir_)) made.push_back(fs::relative(item.path(), dir_).string());
    EXPECT_EQ(std::count_if(made.begin(), made.end(), [](const std::string& p) { return p.find("etc") != std::string::npos || p.find("tmp") != std::string::npos; }), 0);
    EXPECT_TRUE(fs::is_directory(dir_ / "config" / "olvik" / "Cloud" / std::string(255, 'x')));
    testing::sign_out_quietly();
    EXPECT_TRUE(cloud::is_cloud_path((dir_ / "config" / "olvik" / "Cloud" / "o" / "x.olvik").string()));
    EXPECT_FALSE(cloud::is_cloud_path((dir_ / "config" / "olvik" / "Cloud" / ".." / "x.olvik").string()));
    EXPECT_FALSE(cloud::is_cloud_path((dir_ / "config" / "olvik" / "Cloudy" / "x.olvik").string()));
}

// No key: the key set-up dialog opens first, titled "Set a key to save"; closing it saves nothing and
// says nothing. A cancelled save dialog and a gone window answer false in the same silence.
TEST_F(SaveCommands, DecliningSavesNothingAndSaysNothing) {
    keys::install_keyring(std::make_shared<keys::MemoryStore>());
    EditorHandle editor = new_design();
    std::vector<std::string> titles;
    EXPECT_EQ(save(editor, false,
                   [&] {
                       titles = window_->dialog_titles();
                       ASSERT_TRUE(kit::close_top_dialog(*window_));
                   }),
              false);
    EXPECT_EQ(titles, std::vector<std::string>{"Set a key to save"});
    EXPECT_TRUE(notices().empty());
    EXPECT_TRUE(fs::is_empty(dir_ / "designs"));

    ASSERT_TRUE(keys::installed_keyring()->set(passphrase).ok());
    EXPECT_EQ(save(editor, false, [&] { file_dialog()->reject(); }), false);
    EXPECT_TRUE(notices().empty());
    EXPECT_TRUE(fs::is_empty(dir_ / "designs"));

    // The window closes while the dialog shows.
    EXPECT_EQ(save(editor, true, [&] { delete window_; }), false);
    window_ = nullptr;
    EXPECT_TRUE(fs::is_empty(dir_ / "designs"));
    EXPECT_FALSE(editor->path.has_value());
}

// A design opened with another key than the one set up (a key of generation 0) keeps sealing its file
// with that key: the independent reader opens the saved file with it and not with the set-up key.
TEST_F(SaveCommands, AnUnlockedDesignKeepsItsOwnKey) {
    const char* const own_key = "the design's own key";
    EditorHandle editor = new_design();
    auto key = design_file::FileKey::generate(own_key, {64, 1, 1});
    ASSERT_TRUE(key.ok());
    editor->key_slot = KeySlot{std::move(key.value()), 0};
    editor->path = dir_ / "designs" / "unlocked.olvik";
    EXPECT_EQ(save(editor, false), true);
    const fs::path saved = dir_ / "designs" / "unlocked.olvik";
    EXPECT_TRUE(opens_with(saved, own_key));
    EXPECT_FALSE(opens_with(saved, passphrase));
    if (!std::getenv("OLVIK_ORACLE")) GTEST_SKIP() << "the independent reader runs with OLVIK_ORACLE=1";
    auto read =
        olvik_test::run({"/usr/bin/python3", OLVIK_FILE_ORACLE_SCRIPT, "open", saved.string()}, own_key);
    EXPECT_EQ(read.status, 0) << read.err;
    EXPECT_NE(read.out.find("document.html"), std::string::npos) << read.out;
    auto refused =
        olvik_test::run({"/usr/bin/python3", OLVIK_FILE_ORACLE_SCRIPT, "open", saved.string()}, passphrase);
    EXPECT_NE(refused.status, 0);
}

// save_detached returns at once; the save goes on and shows its dialog in the window.
TEST_F(SaveCommands, DetachedSaveRunsOnItsOwn) {
    EditorHandle editor = new_design();
    documents::save_detached(editor, side_, false);
    QElapsedTimer clock;
    clock.start();
    while (file_dialog() == nullptr && clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_NE(file_dialog(), nullptr);
    shoot(file_dialog(), "save-dialog");
    ASSERT_TRUE(choose_file(QString::fromStdString((dir_ / "designs" / "detached").string())).ok());
    clock.restart();
    while (!editor->path && clock.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(editor->path, dir_ / "designs" / "detached.olvik");
}

}  // namespace
}  // namespace olvik::ui_test
