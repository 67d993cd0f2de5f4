// Signing in from the account page with real input: the page's Sign In… pressed, the stand-in browser
// follows the address through the stand-in service (tests/app/cloud/fake_cloud.py) back to the listener,
// and the page shows who signed in; while it waits it asks to finish in the browser.
#include <gtest/gtest.h>

#include <QTest>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "app/account/account.h"
#include "app/account/sign_in.h"
#include "app/controls/push_button.h"
#include "app/keys/installed.h"
#include "app/kit/settings_page.h"
#include "app/kit/window_root.h"
#include "app/look/palette.h"
#include "app/program/globals.h"
#include "app/settings/settings.h"
#include "app/settings_view/settings_view.h"
#include "app/support/qt_loop.h"
#include "ui_test.h"

// POSIX leaves this declaration to the program. Handing it to posix_spawn gives the child this
// process's environment as it stands then, with XDG_CONFIG_HOME already set.
extern char** environ;

namespace olvik::ui_test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using settings_view::SettingsView;

// Each test gets its own service process, config directory, in-memory key store and signed-out
// account. SetUp puts these in place before open() builds the window, and TearDown takes the
// window down before removing the settings and account.
class SignInPage : public ::testing::Test {
protected:
    void SetUp() override {
        application();
        palette::apply(kit::Mode::Light);
        // The process id keeps test processes running at once apart; the removal that follows
        // clears what an earlier process with the same id may have left.
        dir_ = fs::temp_directory_path() / ("olvik-sign-in-page-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "config");
        ::setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
        Settings::install();
        // The stand-in service.
        const std::string port_file = (dir_ / "port").string();
        std::vector<std::string> words = {"/usr/bin/python3", OLVIK_FAKE_CLOUD_SCRIPT, "--port-file", port_file,
                                          "--max-seconds", "60"};
        // The pointers lead into the strings of words, so words must stay alive and unchanged
        // until the spawn. The closing null marks the end of the list.
        std::vector<char*> argv;
        for (std::string& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        ASSERT_EQ(posix_spawn(&fake_, argv[0], nullptr, nullptr, argv.data(), environ), 0);
        ASSERT_TRUE(testing::run_until([&] { return fs::exists(port_file); }));
        int port = 0;
        std::ifstream(port_file) >> port;
        ::setenv("OLVIK_API_URL", ("http://127.0.0.1:" + std::to_string(port)).c_str(), 1);
        // The account shares store_ with the fixture, so a test can read back what signing in
        // saved.
        account::Account signed_out;
        signed_out.key_store = store_;
        Globals::of_app().set(std::move(signed_out));
    }
    void TearDown() override {
        if (const account::Account* account = account::current(); account && account->cancel) *account->cancel = true;
        // The first test's browser holds a reference to a local of the test body, which is gone by
        // now, so it is replaced here.
        account::set_browser({});
        root_.reset();
        settle();
        Globals::of_app().remove<Settings>();
        Globals::of_app().remove<account::Account>();
        ::kill(fake_, SIGTERM);
        ::waitpid(fake_, nullptr, 0);
        ::unsetenv("OLVIK_API_URL");
        // With an error code remove_all reports failure instead of throwing, so a leftover
        // directory does not fail the test.
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
    SettingsView& open() {
        root_ = std::make_unique<kit::WindowRoot>();
        view_ = new SettingsView;
        root_->set_content(view_);
        root_->resize(900, 640);
        root_->show();
        root_->activateWindow();
        // EXPECT, since ASSERT returns without a value and cannot be used in a function that
        // returns a reference.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(root_.get()));
        settle();
        return *view_;
    }
    // Climbs from the widget with this object name to the nearest SettingsItem, which may be the
    // widget itself. Gives null when the name is not found or no ancestor is one.
    kit::SettingsItem* item_of(const char* id) {
        QWidget* at = root_->findChild<QWidget*>(id);
        while (at != nullptr && dynamic_cast<kit::SettingsItem*>(at) == nullptr) at = at->parentWidget();
        return dynamic_cast<kit::SettingsItem*>(at);
    }

    fs::path dir_;
    pid_t fake_ = -1;
    std::shared_ptr<keys::MemoryStore> store_ = std::make_shared<keys::MemoryStore>();
    std::unique_ptr<kit::WindowRoot> root_;
    SettingsView* view_ = nullptr;
};

TEST_F(SignInPage, PressingSignInEndsWithWhoSignedInOnThePage) {
    // The browser waits until the page has been seen asking to finish there, then follows the address.
    std::string opened;
    account::set_browser([&](const std::string& address) { opened = address; });
    open().show_page("account");
    settle();
    kit::SettingsItem* item = item_of("sign-in");
    ASSERT_NE(item, nullptr);
    click(root_->findChild<QWidget*>("sign-in"));
    settle();
    EXPECT_EQ(item->description(), "Finish signing in in your browser.");
    shoot(root_.get(), "waiting");
    ASSERT_FALSE(opened.empty());
    // system() blocks until curl ends, so it runs on its own thread while the test goes on to wait
    // for the token. The address is copied because the detached thread may outlive this scope.
    std::thread([opened] {
        (void)!std::system(("curl -s --noproxy '*' -L -o /dev/null --max-time 20 '" + opened + "'").c_str());
    }).detach();
    ASSERT_TRUE(testing::run_until([&] { return account::current()->token != nullptr; }));
    settle();
    // The same row now holds the sign-out control, so the pointer taken before the click still
    // serves for the checks below.
    EXPECT_EQ(item_of("sign-out"), item);
    EXPECT_EQ(item->title(), "ada@example.com");
    EXPECT_EQ(item->description(), "Analytical Engines");
    EXPECT_EQ(store_->load().value()->text(), account::current()->token->text());
    shoot(root_.get(), "signed-in");
}

TEST_F(SignInPage, AFailedSignInIsSaidOnThePage) {
    account::set_browser([](const std::string& address) {
        // The service sends the browser back with the person's cancel.
        const std::string port = address.substr(address.find("port=") + 5, address.find('&') - address.find("port=") - 5);
        std::thread([port] {
            (void)!std::system(("curl -s --noproxy '*' -o /dev/null 'http://127.0.0.1:" + port +
                                "/callback?error=cancelled'").c_str());
        }).detach();
    });
    open().show_page("account");
    settle();
    kit::SettingsItem* item = item_of("sign-in");
    click(root_->findChild<QWidget*>("sign-in"));
    // Waits on signing_in because a cancelled attempt leaves the token null, just as it was before
    // the click.
    ASSERT_TRUE(testing::run_until([&] { return !account::current()->signing_in; }));
    settle();
    EXPECT_EQ(item->description(), "Signing in was cancelled.");
    EXPECT_EQ(account::current()->token, nullptr);
    shoot(root_.get(), "cancelled");
}

}  // namespace
}  // namespace olvik::ui_test
