// The Settings tab with real input: its pages, the switches writing settings.json (read back by Python's
// json module), the designs folder and its chooser, the account, the document key, the agents' commands
// and the search across pages; pictures of every page, light and dark.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QLineEdit>
#include <QMimeData>
#include <QProcess>
#include <QTest>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/account/account.h"
#include "app/account/requests.h"
#include "app/controls/push_button.h"
#include "app/controls/switch.h"
#include "app/disk/user_dirs.h"
#include "app/documents/list.h"
#include "app/keys/installed.h"
#include "app/kit/settings_page.h"
#include "app/kit/window_root.h"
#include "app/look/palette.h"
#include "app/mcp_host/agent_commands.h"
#include "app/mcp_host/start.h"
#include "app/program/globals.h"
#include "app/settings/settings.h"
#include "app/settings_view/settings_view.h"
#include "app/shell/shell.h"
#include "app/support/qt_loop.h"
#include "ui_test.h"

namespace olvik::ui_test {
namespace {

namespace fs = std::filesystem;
using settings_view::SettingsView;

// Only the fact that a key is held matters to these tests; nothing here compares this text with
// anything shown.
constexpr const char* kPassphrase = "correct horse battery staple";

// A key store that cannot be read, as a locked or broken desktop keyring.
class BrokenStore final : public keys::KeyStore {
  public:
    // The error text ends up inside the page's own sentence, so ALoadErrorIsShownUntilAKeyIsHeld
    // expects "the keyring is locked" word for word.
    keys::Result<std::optional<design_file::SecretBytes>> load() override {
        return design_core::err(std::string("the keyring is locked"));
    }
    // Saving reports success although nothing is kept. A test can therefore go from a failed load
    // to a held key on this same store.
    keys::Result<keys::Unit> store(std::string_view) override { return keys::Unit{}; }
    keys::Result<keys::Unit> remove() override { return keys::Unit{}; }
};

// Reads the raw bytes, so two contents can be compared exactly, layout included. A file that can't
// be opened gives an empty string and not an error, so a test that compares before and after
// should make sure the file exists first.
std::string text_of(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// One key of settings.json as Python's json module reads it ("True", "None", a path).
std::string python_reads(const fs::path& file, const std::string& key) {
    QProcess python;
    // The path and the key travel as arguments and not inside the script, so no character in them
    // needs quoting. The empty end keeps Python from adding a newline, which would break the exact
    // comparisons.
    python.start("/usr/bin/python3", {"-c", "import json,sys; print(json.load(open(sys.argv[1]))[sys.argv[2]], end='')",
                                      QString::fromStdString(file.string()), QString::fromStdString(key)});
    if (!python.waitForFinished(20000)) return "python did not finish";
    // Standard error is appended so that a missing file or key shows Python's traceback in the
    // failed comparison instead of a bare empty string.
    return python.readAllStandardOutput().toStdString() + python.readAllStandardError().toStdString();
}

// Gives each test a scratch config and home folder, an empty in-memory keyring, no account and no
// running server. Tests then call open() when they want the window, since some have to change the
// keyring, the server or the service address before the view is built.
class SettingsViewTest : public ::testing::Test {
  protected:
    // The order matters: the environment points at the scratch folders before Settings::install,
    // so the settings are read from and written to settings_file() and not the files of whoever
    // runs the tests.
    void SetUp() override {
        // Sign Out tells the service on a thread of its own: a closed local port ends it at once, where the
        // built-in address would leave it in a TLS handshake while the test program exits.
        setenv("OLVIK_API_URL", "http://127.0.0.1:9", 1);
        application();
        palette::apply(kit::Mode::Light);
        // The process id keeps test programs that run side by side apart. Tests within one process
        // share the path, which is why it is emptied before use.
        dir_ = fs::temp_directory_path() / ("olvik-settings-view-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "config");
        fs::create_directories(dir_ / "home");
        // The value is copied into a string at once, because the pointer from getenv may stop
        // being valid when setenv changes the same variable below.
        if (const char* config = std::getenv("XDG_CONFIG_HOME")) old_config_ = config;
        if (const char* home = std::getenv("HOME")) old_home_ = home;
        ::setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
        ::setenv("HOME", (dir_ / "home").c_str(), 1);
        Settings::install();
        // A store in memory starts without a key and keeps the tests away from the desktop
        // keyring.
        keys::install_keyring(std::make_shared<keys::MemoryStore>());
        // Both globals outlive a single test, so they are cleared here too: every test starts
        // signed out and with no server, which WithNoServerTheAgentsPageShowsOnlyItsStatus relies
        // on.
        Globals::of_app().remove<account::Account>();
        Globals::of_app().remove<mcp_host::McpServer>();
        settle();
    }
    void TearDown() override {
        // The window goes first, while the globals its view follows are still there.
        root_.reset();
        settle();
        // A sign-out tells the service on a thread of its own, which reads the environment restored below.
        EXPECT_TRUE(QTest::qWaitFor([] { return account::requests_out() == 0; },
                                    int(std::chrono::milliseconds(testing::kHangBound).count())));
        Globals& globals = Globals::of_app();
        // Taken out before the environment is restored, so no settings object tied to the scratch
        // folder is left for a later test.
        globals.remove<Settings>();
        globals.remove<account::Account>();
        globals.remove<mcp_host::McpServer>();
        keys::install_keyring(std::make_shared<keys::MemoryStore>());
        // A variable that was unset has to become unset again; setting it to an empty string would
        // be a different state.
        if (old_config_) {
            ::setenv("XDG_CONFIG_HOME", old_config_->c_str(), 1);
        } else {
            ::unsetenv("XDG_CONFIG_HOME");
        }
        if (old_home_) ::setenv("HOME", old_home_->c_str(), 1);
        settle();
        // The overload with an error code doesn't throw, so a folder that can't be removed doesn't
        // fail a test that has otherwise passed.
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    // The view in a window root of its own, shown and settled.
    SettingsView& open(QSize size = {900, 640}) {
        // A second call within one test replaces the window and destroys the earlier one, so
        // pointers and references taken from the earlier view are dead from here on.
        root_ = std::make_unique<kit::WindowRoot>();
        root_->setObjectName("window");
        // The window becomes the parent and owner of the view. The returned reference and view_
        // are good only as long as root_ holds this window.
        view_ = new SettingsView;
        root_->set_content(view_);
        root_->resize(size);
        root_->show();
        root_->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(root_.get()));
        // Qt reports a focus widget only in an active window, so the keyboard tests would see null
        // without this wait.
        EXPECT_TRUE(QTest::qWaitForWindowActive(root_.get()));
        settle();
        return *view_;
    }

    // The visible element `id`, failing the test when it is missing.
    QWidget* find(std::string_view id) {
        // Unlike control(), this needs the element to be visible, so it fails for a control on a
        // page that isn't open. A null result goes on to the caller after the failure is recorded.
        Result<QWidget*> found = element(id);
        if (!found.ok()) {
            ADD_FAILURE() << found.error();
            return nullptr;
        }
        return found.value();
    }

    // Looks the widget up by object name anywhere in the window, shown or not. A missing widget is
    // recorded as a failure, while one of another type just comes back as null, so T has to match
    // the real class.
    template <typename T>
    T* control(std::string_view id) {
        QWidget* found = root_->findChild<QWidget*>(QString::fromUtf8(id.data(), static_cast<qsizetype>(id.size())));
        EXPECT_NE(found, nullptr) << id;
        return dynamic_cast<T*>(found);
    }
    controls::Switch* toggle(std::string_view id) { return control<controls::Switch>(id); }
    controls::PushButton* button(std::string_view id) { return control<controls::PushButton>(id); }

    // The item whose control is `id`.
    kit::SettingsItem* item_of(std::string_view id) {
        // Climbs from the control through its parents to the nearest SettingsItem. A control
        // outside any item, or a missing one, ends the climb at null.
        QWidget* at = control<QWidget>(id);
        while (at != nullptr && dynamic_cast<kit::SettingsItem*>(at) == nullptr) at = at->parentWidget();
        return dynamic_cast<kit::SettingsItem*>(at);
    }
    // Searches every page, including those not on show, so a test can hold an item without opening
    // its page. The first match wins, and null means that no item has the title.
    kit::SettingsItem* item_titled(const QString& title) {
        for (kit::SettingsPage* page : view_->widget()->pages()) {
            for (kit::SettingsGroup* group : page->groups()) {
                for (kit::SettingsItem* item : group->items()) {
                    if (item->title() == title) return item;
                }
            }
        }
        return nullptr;
    }
    QStringList visible_titles() {
        QStringList titles;
        for (kit::SettingsItem* item : view_->widget()->visible_items()) titles.push_back(item->title());
        return titles;
    }
    // Relies on the page order General, Account, Encryption, Agents, About, where Agents has index
    // 3. A page added before it would make this return another page's group.
    kit::SettingsGroup* agents_group() { return view_->widget()->pages()[3]->groups()[0]; }

    // Has to agree with where Settings writes under XDG_CONFIG_HOME, which SetUp points at dir_ /
    // "config".
    fs::path settings_file() const { return dir_ / "config" / "olvik" / "settings.json"; }

    fs::path dir_;
    // Empty means that the variable was not set before the test, which TearDown tells apart from a
    // variable set to an empty string.
    std::optional<std::string> old_config_;
    std::optional<std::string> old_home_;
    std::unique_ptr<kit::WindowRoot> root_;
    // Borrowed from the window, so it dangles once root_ is reset.
    SettingsView* view_ = nullptr;
};

// Names are matched exactly, capitals included: "encryption" opens its page, while "Encryption",
// an empty name and the unknown "keys" all lead to General.
TEST_F(SettingsViewTest, ShowPageTakesOnlyTheExactNames) {
    SettingsView& view = open();
    const struct {
        const char* name;
        const char* shown;
    } cases[] = {
        {"encryption", "Encryption"}, {"agents", "Agents"}, {"about", "About"}, {"account", "Account"},
        {"general", "General"},       {"Encryption", "General"}, {"", "General"}, {"keys", "General"},
    };
    for (const auto& entry : cases) {
        // Each case starts from About. Starting from General, a name that was simply ignored would
        // look the same as one that falls back to General.
        view.show_page("about");
        view.show_page(entry.name);
        settle();
        EXPECT_EQ(view.widget()->visible_pages(), QStringList{entry.shown}) << entry.name;
    }
    // The sidebar shows the same pages.
    click(find("nav-agents"));
    EXPECT_EQ(view.widget()->visible_pages(), QStringList{"Agents"});
    EXPECT_EQ(view.page(), 3);
}

// Starts in the search field, because the sidebar comes right after it in the tab order.
TEST_F(SettingsViewTest, TheSidebarWorksByKeyboard) {
    SettingsView& view = open();
    click(find("settings-search"));
    ASSERT_TRUE(key("tab").ok());
    EXPECT_EQ(QApplication::focusWidget(), find("nav-general"));
    shoot(root_.get(), "sidebar-focus");
    // Arrows move the focus and open the page in one go, while Tab moves only the focus and leaves
    // the opening to Space or Enter. So after "up" to Account, "tab" focuses nav-encryption with
    // Account still shown, and "space" then opens Encryption. The last "down" checks that the list
    // stops at About and doesn't wrap round.
    const struct {
        const char* key;
        const char* focus;
        const char* shown;
    } steps[] = {
        {"down", "nav-account", "Account"}, {"down", "nav-encryption", "Encryption"},
        {"up", "nav-account", "Account"},   {"tab", "nav-encryption", "Account"},
        {"space", "nav-encryption", "Encryption"}, {"tab", "nav-agents", "Encryption"},
        {"tab", "nav-about", "Encryption"}, {"enter", "nav-about", "About"},
        {"down", "nav-about", "About"},
    };
    for (const auto& step : steps) {
        ASSERT_TRUE(key(step.key).ok());
        settle();
        EXPECT_EQ(QApplication::focusWidget(), find(step.focus)) << step.key << " to " << step.focus;
        EXPECT_EQ(view.widget()->visible_pages(), QStringList{step.shown}) << step.key << " to " << step.focus;
    }
    // Past the sidebar, the page's first control.
    view.show_page("general");
    // nav-about is the last entry of the sidebar, so one more Tab has to leave it for the page.
    find("nav-about")->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(key("tab").ok());
    EXPECT_EQ(QApplication::focusWidget(), find("autosave"));
}

TEST_F(SettingsViewTest, WithNoSettingsFileTheSwitchesReadOnOffOnOn) {
    // Checked first, since the expected switch positions are the defaults only while there is no
    // file to read.
    ASSERT_FALSE(fs::exists(settings_file()));
    open();
    EXPECT_TRUE(toggle("autosave")->on());
    EXPECT_FALSE(toggle("local-first")->on());
    EXPECT_TRUE(toggle("auto-update")->on());
    EXPECT_TRUE(toggle("fetch-from-web")->on());
    // Opening the view must only read; building the switches must not count as a change that
    // writes the file.
    EXPECT_FALSE(fs::exists(settings_file()));
}

TEST_F(SettingsViewTest, EachFlipWritesTheFileAndTheSwitchFollows) {
    open();
    // The ids use hyphens and the keys in the file underscores, so both are spelled out.
    const struct {
        const char* id;
        const char* key;
    } switches[] = {
        {"autosave", "autosave"},
        {"local-first", "local_first"},
        {"auto-update", "auto_update"},
        {"fetch-from-web", "fetch_from_web"},
    };
    for (const auto& entry : switches) {
        controls::Switch* control = toggle(entry.id);
        const bool before = control->on();
        click(control);
        settle();
        EXPECT_EQ(control->on(), !before) << entry.id;
        // Python prints a JSON true as "True". Autosave starts on, for example, so one click has
        // to turn the switch off and leave "False" in the file.
        EXPECT_EQ(python_reads(settings_file(), entry.key), before ? "False" : "True") << entry.id;
    }
    // Each flipped back: the file the defaults write, in the program's own layout.
    for (const auto& entry : switches) {
        click(toggle(entry.id));
        settle();
    }
    // Compares the whole file byte for byte, so a stray key or a changed layout fails here even
    // when all four values are right.
    EXPECT_EQ(text_of(settings_file()), *settings::serialise(Preferences{}));
}

TEST_F(SettingsViewTest, TheDesignsFolderIsDescribedAsUsersSeeIt) {
    open();
    // A folder that is gone: the default folder is described, and the stored value stays.
    const fs::path gone = dir_ / "gone";
    // This folder is never created, which is what makes the view fall back to the default one.
    Settings::update([&](Preferences& preferences) { preferences.folder = gone; });
    settle();
    kit::SettingsItem* folder = item_of("choose-folder");
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(folder->description().toStdString(), paths::display(Settings::folder().native()));
    EXPECT_NE(folder->description().toStdString(), gone.string());
    // The fallback is for display and use only. If it were written back, a folder that is missing
    // for a while, such as one on an unmounted disk, would be forgotten.
    EXPECT_EQ(python_reads(settings_file(), "folder"), gone.string());

    // A folder under the home folder, with "~".
    fs::create_directories(dir_ / "home" / "Work" / "Designs");
    // The folder is created before it is stored, because a missing one would be described as the
    // default. HOME is dir_ / "home" here, so the part up to "Work" shrinks to "~".
    Settings::update([&](Preferences& preferences) { preferences.folder = dir_ / "home" / "Work" / "Designs"; });
    settle();
    EXPECT_EQ(folder->description(), "~/Work/Designs");
}

TEST_F(SettingsViewTest, TheChooserStoresAChoiceAsGivenAndACancelNothing) {
    open();
    // Makes sure there is a file to compare. Without it text_of would return an empty string both
    // times and the check after the cancel would prove little.
    Settings::update([](Preferences& preferences) { preferences.autosave = false; });
    const std::string before = text_of(settings_file());

    click(find("choose-folder"));
    settle();
    // The chooser is found as a child of the window, which works only for Qt's own dialog widget
    // parented to it.
    QFileDialog* dialog = root_->findChild<QFileDialog*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->fileMode(), QFileDialog::Directory);
    EXPECT_TRUE(dialog->testOption(QFileDialog::ShowDirsOnly));
    EXPECT_EQ(dialog->labelText(QFileDialog::Accept), "Choose");
    dialog->reject();
    settle();
    EXPECT_EQ(text_of(settings_file()), before);

    const fs::path chosen = dir_ / "home" / "Chosen";
    fs::create_directories(chosen);
    click(find("choose-folder"));
    settle();
    ASSERT_TRUE(choose_file(QString::fromStdString(chosen.string())).ok());
    settle();
    // The file keeps the full path; only the description below is shortened to "~".
    EXPECT_EQ(python_reads(settings_file(), "folder"), chosen.string());
    EXPECT_EQ(item_of("choose-folder")->description(), "~/Chosen");
}

TEST_F(SettingsViewTest, TheKeyItemFollowsTheKeyring) {
    // Neither a key nor a load error.
    SettingsView& view = open();
    view.show_page("encryption");
    // The same item is asked again after the key is set, so the page has to update it in place.
    // Rebuilding the page would leave this pointer dangling.
    kit::SettingsItem* key = item_titled("Encryption key");
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->description(), "Set up a key to save designs. Each file is sealed with it.");
    EXPECT_EQ(button("change-key")->label(), QString::fromUtf8("Set Up Key…"));
    click(find("change-key"));
    settle();
    EXPECT_EQ(root_->dialog_titles(), std::vector<std::string>{"Lock your designs with a key"});
    // Closed before the next step, so that the later list of dialog titles holds just the one
    // opened then.
    kit::close_top_dialog(*root_);
    settle();

    // A key set elsewhere turns the open page.
    ASSERT_TRUE(keys::installed_keyring()->set(kPassphrase).ok());
    settle();
    EXPECT_EQ(key->description(), "Every design you save is sealed with your key. Olvik keeps it in your keyring.");
    EXPECT_EQ(button("change-key")->label(), QString::fromUtf8("Change Key…"));
    click(find("change-key"));
    settle();
    EXPECT_EQ(root_->dialog_titles(), std::vector<std::string>{"Change your key"});
    kit::close_top_dialog(*root_);
    settle();
}

TEST_F(SettingsViewTest, ALoadErrorIsShownUntilAKeyIsHeld) {
    // Replaces the store from SetUp before the window opens, so the view meets the load error from
    // its first sync.
    keys::install_keyring(std::make_shared<BrokenStore>());
    open();
    kit::SettingsItem* key = item_titled("Encryption key");
    ASSERT_NE(key, nullptr);
    // The part after the colon is the text BrokenStore::load returned, passed on unchanged.
    EXPECT_EQ(key->description(), QString::fromUtf8("Your key couldn’t be read from your keyring: the keyring is locked"));
    EXPECT_EQ(button("change-key")->label(), QString::fromUtf8("Set Up Key…"));
    // A held key wins over the earlier load error.
    ASSERT_TRUE(keys::installed_keyring()->set(kPassphrase).ok());
    settle();
    EXPECT_EQ(button("change-key")->label(), QString::fromUtf8("Change Key…"));
}

TEST_F(SettingsViewTest, TheAccountPageFollowsTheAccount) {
    SettingsView& view = open();
    view.show_page("account");
    settle();
    // Signed out: the offer.
    ASSERT_NE(button("sign-in"), nullptr);
    // Held for the whole test: each state below has to show up in this one item.
    kit::SettingsItem* item = item_of("sign-in");
    EXPECT_EQ(item->title(), "Olvik Cloud");
    // A session with a profile.
    account::Account signed_in;
    signed_in.token = std::make_shared<const design_file::SecretBytes>(std::string_view("token"));
    // The profile carries the e-mail address, then the organisation's id and name. The name is
    // shown, while the id "org-1" must stay out of the text, as checked below.
    signed_in.profile = account::Profile{{"ada@example.com"}, {"org-1", "Analytical Engines"}};
    Globals::of_app().set(signed_in);
    settle();
    ASSERT_EQ(item_of("sign-out"), item);  // the same item and button, relabelled
    EXPECT_EQ(item->title(), "ada@example.com");
    EXPECT_EQ(item->description(), "Analytical Engines");
    EXPECT_EQ(button("sign-out")->label(), "Sign Out");
    EXPECT_FALSE(item->description().contains("org-1"));
    // A session without a profile.
    Globals::of_app().get_mut<account::Account>()->profile.reset();
    // The profile was changed in place inside the global, so its followers are told to look again.
    Globals::of_app().notify<account::Account>();
    settle();
    EXPECT_EQ(item->title(), "Signed in");
    EXPECT_EQ(item->description(), "Your designs are saved to your own workspace.");
    // Sign Out.
    click(find("sign-out"));
    settle();
    // Signing out clears the token but leaves the Account global in place, which is why the result
    // can be dereferenced.
    EXPECT_EQ(Globals::of_app().get<account::Account>()->token, nullptr);
    EXPECT_EQ(item->title(), "Olvik Cloud");
    ASSERT_NE(button("sign-in"), nullptr);
}

// With no cloud service the page says so and its button starts nothing; with one, the offer.
TEST_F(SettingsViewTest, TheAccountPageSaysWhenThisBuildHasNoCloudService) {
    const QString no_service =
        QString::fromUtf8(account::kNoServiceText.data(), qsizetype(account::kNoServiceText.size()));
    // An address of "/" stands for a build without a service; the local address counts as one
    // although nothing has to answer there, since the page only makes its offer.
    struct Case {
        const char* api_url;
        QString description;
        bool enabled;
    } cases[] = {
        {"/", no_service, false},
        {"http://127.0.0.1:9", "Sign in to keep your designs in Olvik Cloud and open them on any computer.", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.api_url);
        ::setenv("OLVIK_API_URL", c.api_url, 1);
        // The window is opened after the address is set, and a new one for each case, so no text
        // from the previous address can linger.
        SettingsView& view = open();
        view.show_page("account");
        settle();
        ASSERT_NE(button("sign-in"), nullptr);
        kit::SettingsItem* item = item_of("sign-in");
        EXPECT_EQ(item->title(), "Olvik Cloud");
        EXPECT_EQ(item->description(), c.description);
        EXPECT_EQ(button("sign-in")->isEnabled(), c.enabled);
        if (!c.enabled) {
            // A click on the disabled button has to change nothing, neither the account nor the
            // description.
            click(find("sign-in"));
            settle();
            const account::Account* account = Globals::of_app().get<account::Account>();
            // SetUp removed the account, so null is the usual outcome here; an account that exists
            // but isn't signing in is fine as well.
            EXPECT_TRUE(account == nullptr || !account->signing_in) << "a sign-in started";
            EXPECT_EQ(item->description(), no_service);
            shoot(root_.get(), "account-no-service");
        }
        root_.reset();
        settle();
    }
    ::unsetenv("OLVIK_API_URL");
}

TEST_F(SettingsViewTest, TheAgentsPageCopiesTheServersCommands) {
    const std::optional<std::string> address = mcp_host::start_with(7331, false);
    ASSERT_TRUE(address.has_value());
    // Read back from the running server and not assumed to be 7331, so the expected texts hold for
    // whichever port it got.
    const std::uint16_t port = Globals::of_app().get<mcp_host::McpServer>()->port();
    EXPECT_EQ(*address, "http://127.0.0.1:" + std::to_string(port) + "/mcp");
    std::string executable(4096, '\0');
    // readlink returns the length and adds no terminator, so the buffer is cut to that length. A
    // failure returns -1, which max turns into an empty path instead of a huge size.
    executable.resize(std::size_t(std::max<ssize_t>(0, ::readlink("/proc/self/exe", executable.data(), executable.size()))));
    const mcp_host::AgentCommands expected = mcp_host::agent_commands_for(port, executable);

    SettingsView& view = open();
    view.show_page("agents");
    settle();
    kit::SettingsGroup* group = agents_group();
    EXPECT_EQ(group->title(), "MCP server");
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"Claude Code", expected.claude},
        {"Codex", expected.codex},
        {"Cursor (~/.cursor/mcp.json)", expected.cursor},
        {"Grok", expected.grok},
        {"Clients that launch stdio servers", expected.stdio},
        {"Endpoint (local HTTP, no sign-in)", expected.url},
    };
    // Stops the test on a different number of rows, since the loop below indexes the items by the
    // positions in this table.
    ASSERT_EQ(group->items().size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(group->items()[i]->title().toStdString(), rows[i].first);
        EXPECT_EQ(group->items()[i]->description().toStdString(), rows[i].second);
    }
    EXPECT_EQ(group->footer(), "Agents edit the open designs live. Everything they change can be undone.");

    const struct {
        const char* id;
        // References into expected, which lives to the end of the test, so nothing is copied.
        const std::string& text;
    } copies[] = {{"copy-url", expected.url}, {"copy-cursor", expected.cursor}, {"copy-stdio", expected.stdio}};
    for (const auto& entry : copies) {
        // Emptied before each click, so a button that copies nothing can't pass on what an earlier
        // one left behind.
        QGuiApplication::clipboard()->clear();
        click(find(entry.id));
        settle();
        const QMimeData* copied = QGuiApplication::clipboard()->mimeData();
        ASSERT_NE(copied, nullptr);
        // Plain text alone: a second format could make an editor or terminal paste something other
        // than the command.
        EXPECT_EQ(copied->formats(), QStringList{"text/plain"}) << entry.id;
        EXPECT_EQ(copied->text().toStdString(), entry.text) << entry.id;
    }
    // back() on an empty list is undefined, so the test stops here if no notice was shown.
    ASSERT_FALSE(root_->notices().empty());
    EXPECT_EQ(root_->notices().back().text, "Copied");
}

TEST_F(SettingsViewTest, WithNoServerTheAgentsPageShowsOnlyItsStatus) {
    SettingsView& view = open();
    view.show_page("agents");
    settle();
    kit::SettingsGroup* group = agents_group();
    ASSERT_EQ(group->items().size(), 1u);
    EXPECT_EQ(group->items()[0]->title(), "Status");
    EXPECT_EQ(group->items()[0]->description(),
              "Not running. Another app may be using its port; start Olvik with --port <n>.");
    // With no address there is nothing to copy, so the row has no button.
    EXPECT_EQ(group->items()[0]->control(), nullptr);
    EXPECT_EQ(group->footer(), "");
}

TEST_F(SettingsViewTest, TheSearchFindsItemsAcrossPages) {
    SettingsView& view = open();
    // Chosen so that the end of the test can tell returning to the earlier page from falling back
    // to General.
    view.show_page("about");
    // The words "sparkle", "KEYRING" and "offline" appear in none of the titles they find, so the
    // search has to look at more than titles. "version" gathers items from different pages, and
    // "zzz" finds none.
    const struct {
        const char* query;
        QStringList titles;
    } cases[] = {
        {"sparkle", {"Install updates automatically"}},
        {"KEYRING", {"Encryption key"}},
        {"zzz", {}},
        {"offline", {"Local first", "Load from the web"}},
        {"version", {"Install updates automatically", "Version"}},
    };
    for (const auto& entry : cases) {
        click(find("settings-search"));
        (void)key("secondary-a");
        type(entry.query);
        settle();
        EXPECT_EQ(visible_titles(), entry.titles) << entry.query;
        // The notice and the results exclude each other: it shows exactly when the list of titles
        // is empty.
        EXPECT_EQ(element("settings-nothing-found").ok(), entry.titles.isEmpty()) << entry.query;
    }
    // A sync keeps the search text and the focus.
    Settings::update([](Preferences& preferences) { preferences.autosave = false; });
    settle();
    EXPECT_EQ(view.widget()->search(), "version");
    EXPECT_TRUE(view.widget()->search_field()->hasFocus());
    // The parentheses keep the macro from splitting its argument at the comma inside the braces.
    EXPECT_EQ(visible_titles(), (QStringList{"Install updates automatically", "Version"}));
    // A description that changes during a search is matched again.
    fs::create_directories(dir_ / "home" / "Moodboards");
    view.widget()->set_search("moodboards");
    settle();
    EXPECT_EQ(visible_titles(), QStringList{}) << "the folder is not chosen yet";
    Settings::update([&](Preferences& preferences) { preferences.folder = dir_ / "home" / "Moodboards"; });
    settle();
    EXPECT_EQ(visible_titles(), QStringList{"Designs folder"});
    // Escape ends the search: the page shows again.
    click(find("settings-search"));
    ASSERT_TRUE(key("escape").ok());
    settle();
    EXPECT_EQ(view.widget()->search(), "");
    EXPECT_EQ(view.widget()->visible_pages(), QStringList{"About"});
}

// Changes a setting and the key, which alter texts and switch positions but not the set of rows.
// The view has to carry both into the widgets it already has.
TEST_F(SettingsViewTest, ASyncWithNothingChangedMakesNoWidget) {
    // Started before the view is built, so that the copy buttons are among the widgets being
    // watched.
    mcp_host::start_with(7331, false);
    SettingsView& view = open();
    const qsizetype widgets = view.findChildren<QWidget*>().size();
    controls::Switch* autosave = toggle("autosave");
    QWidget* copy_url = control<QWidget>("copy-url");
    Settings::update([](Preferences& preferences) { preferences.local_first = true; });
    ASSERT_TRUE(keys::installed_keyring()->set(kPassphrase).ok());
    settle();
    // Proves that a sync ran at all; without it the zero on the next line would mean nothing.
    EXPECT_GE(view.syncs(), 1u);
    EXPECT_EQ(view.widgets_made(), 0u);
    EXPECT_EQ(view.findChildren<QWidget*>().size(), widgets);
    // The count alone would miss a widget replaced by another of its kind, so the addresses are
    // compared too.
    EXPECT_EQ(toggle("autosave"), autosave);
    EXPECT_EQ(control<QWidget>("copy-url"), copy_url);
    EXPECT_TRUE(toggle("local-first")->on());
}

TEST_F(SettingsViewTest, TheShellOpensTheViewAndFocusesIt) {
    // open() isn't used here, because the shell has to create the view itself.
    root_ = std::make_unique<kit::WindowRoot>();
    root_->setObjectName("window");
    auto* shell = new shell::Shell(root_.get(), nullptr);
    root_->set_content(shell);
    root_->resize(1000, 700);
    root_->show();
    root_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(root_.get()));
    // The number is just a tab id picked by the test, and the same one finds the tab again below.
    shell->open_settings(41);
    settle();
    auto* view = dynamic_cast<SettingsView*>(shell->tab(41)->settings.data());
    ASSERT_NE(view, nullptr);
    // The view itself takes the focus, not one of its controls. The text streamed after it names
    // the focused widget and the window's state if that fails.
    EXPECT_EQ(QApplication::focusWidget(), view)
        << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "none")
        << view->isVisible() << view->isEnabled() << view->window()->isActiveWindow() << (QApplication::activeWindow() ? QApplication::activeWindow()->objectName().toStdString() : "no active");
}

// A separate suite name lets a test filter run the pictures without the behaviour tests, or leave
// them out.
class SettingsViewShots : public SettingsViewTest {};

TEST_F(SettingsViewShots, EveryPageAndASearch) {
    mcp_host::start_with(7331, false);
    ASSERT_TRUE(keys::installed_keyring()->set(kPassphrase).ok());
    // Has to exist, or the General page would be pictured with the default folder's description.
    fs::create_directories(dir_ / "home" / "Designs");
    Settings::update([&](Preferences& preferences) { preferences.folder = dir_ / "home" / "Designs"; });
    SettingsView& view = open({1000, 700});
    for (kit::Mode mode : {kit::Mode::Light, kit::Mode::Dark}) {
        palette::apply(mode);
        settle();
        const std::string suffix = mode == kit::Mode::Light ? "-light" : "-dark";
        for (std::string_view name : settings_view::kPageNames) {
            view.show_page(name);
            settle();
            // The page name is also the start of the picture's name, giving "general-light" or
            // "about-dark".
            shoot(root_.get(), std::string(name) + suffix);
        }
        view.widget()->set_search("off");
        settle();
        shoot(root_.get(), "search" + suffix);
        // Cleared so that the next round pictures the pages and not the search results.
        view.widget()->set_search({});
    }
    // The palette belongs to the whole program and outlives the window, so dark must not leak into
    // later tests.
    palette::apply(kit::Mode::Light);
}

TEST_F(SettingsViewShots, SignedInAndAKeyThatCouldNotBeRead) {
    // Both the broken store and the account are in place before the window opens, so one view can
    // show both states.
    keys::install_keyring(std::make_shared<BrokenStore>());
    account::Account signed_in;
    signed_in.token = std::make_shared<const design_file::SecretBytes>(std::string_view("token"));
    signed_in.profile = account::Profile{{"ada@example.com"}, {"org-1", "Analytical Engines"}};
    Globals::of_app().set(signed_in);
    SettingsView& view = open({1000, 400});
    for (kit::Mode mode : {kit::Mode::Light, kit::Mode::Dark}) {
        palette::apply(mode);
        settle();
        const std::string suffix = mode == kit::Mode::Light ? "-light" : "-dark";
        view.show_page("account");
        settle();
        shoot(root_.get(), "signed-in" + suffix);
        view.show_page("encryption");
        settle();
        shoot(root_.get(), "key-not-read" + suffix);
        // Matches no item, which brings up the notice for an empty result.
        view.widget()->set_search("zzz");
        settle();
        shoot(root_.get(), "nothing-found" + suffix);
        view.widget()->set_search({});
    }
    palette::apply(kit::Mode::Light);
}

}  // namespace
}  // namespace olvik::ui_test
