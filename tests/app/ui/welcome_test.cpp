// The first-run welcome with real input in a window root: its steps with and without a stored key, the
// key step going on however the embedded view ends (a fake view that answers true, false or goes away
// unanswered), what it writes to settings.json and when, that it closes only through its own buttons,
// and that Tab and Space alone lead through it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QProcess>
#include <QTest>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/account/account.h"
#include "app/actions/keymap.h"
#include "app/keys/installed.h"
#include "app/keys/keyring.h"
#include "app/kit/window_root.h"
#include "app/look/palette.h"
#include "app/look/theme.h"
#include "app/onboarding/key_setup.h"
#include "app/onboarding/welcome.h"
#include "app/program/globals.h"
#include "app/settings/settings.h"
#include "app/settings/updates.h"
#include "app/shell/shell.h"
#include "ui_test.h"
#include "window_probe.h"

namespace olvik::ui_test {
namespace {

using welcome::Step;
using welcome::Welcome;

// The embedded key view as a plain box; the test answers for it.
struct FakeKeyView {
    // Turns null by itself when the box is deleted with its dialog, so a test can check it without
    // holding a dangling pointer.
    QPointer<QWidget> view;
    // The sending half of the latest view's answer. It is optional so that it can be destroyed
    // unsent, which is one of the endings under test.
    std::optional<async::OneshotSender<bool>> answer;
    int made = 0;

    // The returned maker captures this object's address, so the fake must stay in place while a
    // maker may still run. Assigning a fresh FakeKeyView to the fixture's member is fine: the
    // address stays and the counter starts again at 0. A second call replaces the sender of the
    // first.
    welcome::KeyViewMaker maker() {
        return [this](kit::WindowRoot&) {
            auto [sender, receiver] = async::oneshot<bool>();
            answer.emplace(std::move(sender));
            auto* box = new QWidget;
            box->setObjectName("fake-key-view");
            box->setMinimumHeight(120);
            view = box;
            ++made;
            return welcome::KeyView{box, std::move(receiver)};
        };
    }
    // Needs a view made beforehand, since the optional is read unchecked. The sender is moved out
    // and the field emptied before the send, so whatever the answer sets off finds no spent sender
    // here.
    void send(bool stored) {
        async::OneshotSender<bool> sender = std::move(*answer);
        answer.reset();
        (void)std::move(sender).send(stored);
    }
    // Destroys the sender without a value, which is how a view that goes away unanswered looks to
    // the welcome.
    void drop() { answer.reset(); }
};

// A Shell's documents list that takes no calls.
class NoDocuments final : public shell::ShellDocuments {
  public:
    void set_active(kit::WindowRoot*) override {}
    void close_tab(kit::WindowRoot*, std::uint64_t) override {}
    void close_other_tabs(kit::WindowRoot*, std::uint64_t) override {}
    void rename(kit::WindowRoot*, std::uint64_t, std::string) override {}
    void reveal(kit::WindowRoot*, std::uint64_t) override {}
    bool request_window_close(kit::WindowRoot*) override { return false; }
    void close_window(kit::WindowRoot*) override {}
};

// Fixture with a fresh probe window, a settings file of its own and no keyring for each test. A
// test picks its key state with keyring() before open(), because the steps offered depend on it.
class WelcomeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        application();
        testing::bind_keys_once();
        palette::apply(kit::Mode::Light);
        // Counts across the tests of one process, giving folders welcome-1, welcome-2 and so on. A
        // shared folder would let written() read a file left by an earlier test.
        static int run = 0;
        folder_ = run_folder() / ("welcome-" + std::to_string(++run));
        std::filesystem::create_directories(folder_);
        Globals::of_app().set(Settings{Preferences{}, folder_ / "settings.json"});
        without_keyring();
        // A cloud service to offer (no request reaches it); the tests of a build without one set their own.
        ::setenv("OLVIK_API_URL", "http://127.0.0.1:9", 1);
        probe_ = testing::make_window_probe();
        // The probe hands out a bare pointer; from here the unique_ptr owns the window.
        window_.reset(probe_.root);
        show(*window_);
    }
    void TearDown() override {
        // The window goes first and its pending work is settled while Settings is still installed;
        // only then are the globals taken away.
        window_.reset();
        settle();
        without_keyring();
        Globals::of_app().remove<Settings>();
        ::unsetenv("OLVIK_API_URL");
        settle();
    }
    static void show(QWidget& window) {
        window.resize(900, 760);
        window.show();
        window.activateWindow();
        // An ASSERT in a helper returns from the helper alone. The failure is recorded, but the
        // calling test runs on.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        settle();
    }
    // No keyring at all, which is a different state from keyring(false), where one is installed
    // but holds no key.
    static void without_keyring() { Globals::of_app().remove<std::shared_ptr<keys::Keyring>>(); }
    static void keyring(bool with_key) {
        auto store = std::make_shared<keys::MemoryStore>();
        if (with_key) ASSERT_TRUE(store->store("correct horse battery staple").ok());
        keys::install_keyring(store);
    }
    // Opens on the fixture's window unless another root is given, always with the fake key view,
    // and keeps the new receiver in place of the last. The welcome is then looked up by object
    // name, so an earlier one has to be closed first or the search may return that one. Null means
    // none was found.
    Welcome* open(Step step = Step::Intro, kit::WindowRoot* on = nullptr) {
        finished_.emplace(Welcome::open(step, on != nullptr ? *on : *window_, key_view_.maker()));
        settle();
        return (on != nullptr ? on : window_.get())->findChild<Welcome*>("welcome");
    }
    QWidget* named(const char* id) {
        QWidget* found = window_->findChild<QWidget*>(id);
        // A missing widget is recorded as a failure and null is still returned, so callers that go
        // on to use the pointer need the widget to be there.
        EXPECT_NE(found, nullptr) << id;
        return found;
    }
    std::vector<int> mark_widths() {
        std::vector<int> widths;
        // Marks are numbered from 0 without gaps and the first missing number ends the count. The
        // widths thus give both the number of steps and the current one: 18, 8, 8 is the first of
        // three.
        for (int i = 0;; ++i) {
            auto* mark = window_->findChild<QWidget*>(QString("welcome-mark-%1").arg(i));
            if (mark == nullptr) break;
            widths.push_back(mark->width());
        }
        return widths;
    }
    static bool accent_coloured(QWidget* mark) {
        // Samples one pixel, halfway across and two rows down, and adds up the differences of the
        // three channels. A sum below 12 counts as the accent: 3, 3 and 3 make 9 and pass, 4, 4
        // and 4 make 12 and fail.
        const QColor centre = mark->grab().toImage().pixelColor(mark->width() / 2, 2);
        const QColor accent = kit::qcolor(kit::theme().highlight);
        return std::abs(centre.red() - accent.red()) + std::abs(centre.green() - accent.green()) +
                   std::abs(centre.blue() - accent.blue()) <
               12;
    }
    std::string title() { return static_cast<QLabel*>(named("welcome-title"))->text().toStdString(); }
    // settings.json as written, or null when it was not written.
    nlohmann::json written() {
        std::ifstream file(folder_ / "settings.json");
        if (!file) return nullptr;
        // With exceptions off, broken JSON gives a discarded value, which is neither null nor an
        // object, so it is not mistaken for a file that was never written.
        return nlohmann::json::parse(file, nullptr, false);
    }
    bool fired() {
        // A wait of zero only polls. Both "nothing yet" and "ended without a value" give false. A
        // value is taken by the poll, so fired() is true at most once per opening.
        auto reply = finished_->wait_for(std::chrono::milliseconds(0));
        return reply && reply->ok();
    }

    std::filesystem::path folder_;
    testing::WindowProbe probe_;
    std::unique_ptr<kit::WindowRoot> window_;
    FakeKeyView key_view_;
    std::optional<async::OneshotReceiver<welcome::Finished>> finished_;
};

TEST_F(WelcomeTest, WithoutAKeyTheKeyStepGoesOnHoweverTheKeyViewEnds) {
    enum class Ending { Stored, Skipped, Dropped };
    for (Ending ending : {Ending::Stored, Ending::Skipped, Ending::Dropped}) {
        keyring(false);
        // Resets the counter, so the check for one made view holds in every pass and not just the
        // first.
        key_view_ = FakeKeyView{};
        Welcome* shown = open();
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->step(), Step::Intro);
        EXPECT_EQ(title(), "Welcome to Olvik");
        EXPECT_TRUE(named("welcome-subtitle")->isVisible());
        EXPECT_EQ(mark_widths(), (std::vector<int>{18, 8, 8, 8}));
        EXPECT_TRUE(accent_coloured(named("welcome-mark-0")));
        EXPECT_FALSE(accent_coloured(named("welcome-mark-1")));
        click(named("welcome-start"));
        settle();
        EXPECT_EQ(shown->step(), Step::Key);
        EXPECT_EQ(title(), "Lock your designs with a key");
        ASSERT_NE(key_view_.view, nullptr);
        EXPECT_TRUE(key_view_.view->isVisible());
        EXPECT_EQ(mark_widths(), (std::vector<int>{8, 18, 8, 8}));
        // Marks already passed keep the accent; the width alone tells which step is current.
        EXPECT_TRUE(accent_coloured(named("welcome-mark-0")));
        EXPECT_TRUE(accent_coloured(named("welcome-mark-1")));
        if (ending == Ending::Stored) key_view_.send(true);
        if (ending == Ending::Skipped) key_view_.send(false);
        if (ending == Ending::Dropped) key_view_.drop();
        settle();
        settle();
        // On to the storage step by no button of the welcome's, the cloud chosen by default.
        EXPECT_EQ(shown->step(), Step::Saving);
        EXPECT_EQ(title(), "Where your designs go");
        EXPECT_TRUE(shown->cloud());
        EXPECT_TRUE(shown->findChild<QWidget*>("save-cloud") != nullptr);
        // Reaching the storage step writes nothing, whichever way the key view ended.
        EXPECT_EQ(written(), nullptr);
        EXPECT_EQ(key_view_.made, 1);
        // The welcome is still open at the storage step. It is closed from outside so that the
        // next pass finds its own dialog by name.
        kit::close_top_dialog(*window_);
        settle();
        without_keyring();
    }
}

TEST_F(WelcomeTest, TheProgramsKeyViewSkippedOrStoredLeadsOn) {
    // The real embedded key set-up: "Skip for Now" answers false, a stored key true; both go on.
    for (bool store : {false, true}) {
        keyring(false);
        // Opened without a maker, unlike open(), so the welcome builds its own key view.
        finished_.emplace(Welcome::open(Step::Key, *window_));
        settle();
        auto* shown = window_->findChild<Welcome*>("welcome");
        ASSERT_NE(shown, nullptr);
        if (store) {
            auto* key = static_cast<onboarding::KeySetup*>(shown->key_setup());
            ASSERT_NE(key, nullptr);
            // The key is generated by a direct call; the copy box and the save button are then
            // clicked as a user would.
            key->generate();
            settle();
            click(named("saved-copy"));
            click(named("key-save"));
        } else {
            click(named("key-cancel"));
        }
        settle();
        settle();
        EXPECT_EQ(shown->step(), Step::Saving) << store;
        // Going on is the same in both passes, so this tells them apart: skipping must leave no
        // key behind and saving must leave one.
        EXPECT_EQ(keys::has_key(), store);
        kit::close_top_dialog(*window_);
        settle();
        without_keyring();
    }
}

TEST_F(WelcomeTest, AStoredKeyLeavesThreeStepsAndNoKeyringKeepsTheKeyStep) {
    keyring(true);
    Welcome* shown = open();
    ASSERT_NE(shown, nullptr);
    // With a key stored the key step is missing from the list altogether, not just passed over, so
    // there are three marks as well.
    EXPECT_EQ(shown->steps(), (std::vector<Step>{Step::Intro, Step::Saving, Step::Agents}));
    EXPECT_EQ(mark_widths(), (std::vector<int>{18, 8, 8}));
    // A change of appearance while it is open recolours its muted texts.
    palette::apply(kit::Mode::Dark);
    settle();
    QWidget* subtitle = named("welcome-subtitle");
    // The expected colour is read from the theme after each change, so a subtitle that kept its
    // old colour fails in one mode or the other.
    EXPECT_EQ(subtitle->palette().color(subtitle->foregroundRole()),
              kit::qcolor(kit::theme().muted_foreground));
    palette::apply(kit::Mode::Light);
    settle();
    EXPECT_EQ(subtitle->palette().color(subtitle->foregroundRole()),
              kit::qcolor(kit::theme().muted_foreground));
    click(named("welcome-start"));
    settle();
    EXPECT_EQ(shown->step(), Step::Saving);
    // The key view was never even built, as its step is not on the way.
    EXPECT_EQ(key_view_.made, 0);
    kit::close_top_dialog(*window_);
    settle();
    // No keyring installed at all: the key step stays.
    without_keyring();
    shown = open();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->steps(), (std::vector<Step>{Step::Intro, Step::Key, Step::Saving, Step::Agents}));
    click(named("welcome-start"));
    settle();
    EXPECT_EQ(shown->step(), Step::Key);
}

TEST_F(WelcomeTest, TheStorageChoiceIsWrittenWhenLeftAndOnboardingWhenFinished) {
    keyring(true);
    Welcome* shown = open(Step::Saving);
    ASSERT_NE(shown, nullptr);
    // A card or the switch alone writes nothing.
    click(named("save-local"));
    EXPECT_FALSE(shown->cloud());
    click(named("save-cloud"));
    EXPECT_TRUE(shown->cloud());
    // The cards are clicked local, cloud, local, so the last choice is the one that must reach the
    // file.
    click(named("save-local"));
    click(named("welcome-auto-update"));
    settle();
    EXPECT_FALSE(shown->auto_update());
    EXPECT_EQ(written(), nullptr);
    click(named("welcome-continue"));
    settle();
    nlohmann::json settings = written();
    ASSERT_TRUE(settings.is_object());
    // Leaving the step writes the storage choice and the switch together, while onboarded is still
    // false: finishing is a separate write.
    EXPECT_EQ(settings["local_first"], true);
    EXPECT_EQ(settings["auto_update"], false);
    EXPECT_EQ(settings["onboarded"], false);
    EXPECT_EQ(shown->step(), Step::Agents);
    EXPECT_EQ(title(), "Design with an agent");
    EXPECT_FALSE(fired());
    click(named("welcome-finish"));
    settle();
    settings = written();
    EXPECT_EQ(settings["onboarded"], true);
    EXPECT_EQ(settings["local_first"], true);
    EXPECT_TRUE(window_->dialogs().empty());
    EXPECT_TRUE(fired());
    // Once: nothing more comes.
    EXPECT_FALSE(finished_->wait_for(std::chrono::milliseconds(0)).value().ok());
}

TEST_F(WelcomeTest, OnlyItsOwnButtonsCloseItAndNothingBehindIsReached) {
    keyring(true);
    ASSERT_NE(open(), nullptr);
    // Drops whatever was logged while the welcome opened, so that the empty log below speaks for
    // the two keystrokes and the click alone.
    probe_.log->clear();
    ASSERT_TRUE(key("escape").ok());
    click(window_.get(), 1, Qt::LeftButton, {}, QPoint(10, 10));
    ASSERT_TRUE(key("secondary-w").ok());
    settle();
    EXPECT_EQ(window_->dialogs().size(), 1u);
    EXPECT_EQ(*probe_.log, std::vector<std::string>{});
    EXPECT_FALSE(fired());
}

TEST_F(WelcomeTest, ConnectingAnAgentFinishesAndLeavesTheAgentDialogAlone) {
    keyring(true);
    // A second root holding a real Shell instead of the probe's content. As a local it is
    // destroyed at the end of the test, before TearDown removes Settings.
    kit::WindowRoot root;
    root.setObjectName("shell-window");
    root.set_content(new shell::Shell(&root, std::make_shared<NoDocuments>()));
    show(root);
    Welcome* shown = open(Step::Agents, &root);
    ASSERT_NE(shown, nullptr);
    // Searched from this root, because named() looks only in the fixture's window.
    click(root.findChild<QWidget*>("welcome-agent"));
    settle();
    settle();
    EXPECT_EQ(written()["onboarded"], true);
    // Exactly one dialog is left and it is not the welcome's: finishing has to close the welcome
    // itself and not simply whichever dialog is on top.
    ASSERT_EQ(root.dialogs().size(), 1u);
    EXPECT_NE(root.dialogs().front()->options().id, "welcome-dialog");
    EXPECT_EQ(root.findChild<Welcome*>("welcome"), nullptr);
    EXPECT_TRUE(fired());
}

TEST_F(WelcomeTest, OpenedAtTheKeyStepItLacksTheFirstMarkIsCurrentAndLeavingGoesToPositionOne) {
    keyring(true);
    // The stored key leaves intro, saving and agents, so the key step opened here has no position
    // of its own. The marks fall back to position 0, and leaving goes to position 1, which is
    // saving.
    Welcome* shown = open(Step::Key);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->step(), Step::Key);
    EXPECT_EQ(mark_widths(), (std::vector<int>{18, 8, 8}));
    key_view_.send(true);
    settle();
    settle();
    EXPECT_EQ(shown->step(), Step::Saving);
}

TEST_F(WelcomeTest, TabAndSpaceAloneLeadThroughIt) {
    keyring(true);
    Welcome* shown = open();
    ASSERT_NE(shown, nullptr);
    // The first space works without a tab, so the focus must start on the intro's button. Each
    // later step takes one tab and one space.
    for (const char* keystroke : {"space", "tab", "space", "tab", "space"}) {
        ASSERT_TRUE(key(keystroke).ok()) << keystroke;
        settle();
    }
    EXPECT_TRUE(window_->dialogs().empty());
    EXPECT_TRUE(fired());
    EXPECT_EQ(written()["onboarded"], true);
    // The defaults are written unchanged, which shows that the tabs landed on the step's button
    // and not on a card or the switch.
    EXPECT_EQ(written()["auto_update"], true);
    EXPECT_EQ(written()["local_first"], false);
}

TEST_F(WelcomeTest, ReturnWithTheFocusOnTheDialogItselfPressesTheStepsAccentedButton) {
    keyring(true);
    Welcome* shown = open(Step::Saving);
    ASSERT_NE(shown, nullptr);
    // A press on the dialog's empty part leaves the focus on the dialog: Return goes on to the step's
    // own "Continue", which sits with the step and not in a footer.
    auto* panel = qobject_cast<kit::DialogPanel*>(shown->parentWidget());
    // Climbs from the welcome through its ancestors until a dialog panel turns up, so the test
    // does not depend on how many widgets lie between; null if there is none.
    for (QWidget* up = shown; panel == nullptr && up != nullptr; up = up->parentWidget())
        panel = qobject_cast<kit::DialogPanel*>(up);
    ASSERT_NE(panel, nullptr);
    // Stands in for the press: the focus is put on the panel, away from every button, before
    // Return is sent.
    panel->setFocus(Qt::MouseFocusReason);
    settle();
    ASSERT_TRUE(key("enter").ok());
    settle();
    EXPECT_EQ(title(), title_of(Step::Agents));
    EXPECT_FALSE(fired());
}

// Runs the script program in its own process, so none of the fixture's window, settings or keyring
// applies.
TEST(WelcomeScript, TheWelcomeTargetOpensAtAnyStep) {
    QProcess script;
    script.start(OLVIK_UI_SCRIPT,
                 {"--target", "welcome", "--size", "900x700", "--run",
                  "dump welcome; click welcome-start; dump welcome; welcome-go agents; dump welcome; "
                  "welcome-go saving; click save-local; dump welcome"});
    ASSERT_TRUE(script.waitForFinished(30000));
    EXPECT_EQ(script.exitCode(), 0) << script.readAllStandardError().toStdString();
    std::vector<nlohmann::json> results;
    for (const QByteArray& line : script.readAllStandardOutput().split('\n')) {
        if (line.trimmed().isEmpty()) continue;
        nlohmann::json parsed = nlohmann::json::parse(line.toStdString());
        // Output is read as one JSON value per line, and lines without an object as their result
        // are passed over. The four kept are the four dumps, in the order of the commands.
        if (parsed.contains("result") && parsed["result"].is_object()) results.push_back(parsed["result"]);
    }
    ASSERT_EQ(results.size(), 4u);
    EXPECT_EQ(results[0]["step"], "intro");
    // All four steps are listed, key included, as for a welcome without a stored key.
    EXPECT_EQ(results[0]["steps"], (nlohmann::json{"intro", "key", "saving", "agents"}));
    EXPECT_EQ(results[1]["step"], "key");
    EXPECT_EQ(results[2]["step"], "agents");
    EXPECT_EQ(results[3]["step"], "saving");
    EXPECT_EQ(results[3]["cloud"], false);
}

// The texts under a card's or the update box's title.
std::vector<std::string> texts_in(QWidget* widget) {
    std::vector<std::string> texts;
    // A missing widget gives no texts, so the check that follows fails instead of crashing.
    if (widget == nullptr) return texts;
    for (const QLabel* label : widget->findChildren<QLabel*>()) texts.push_back(label->text().toStdString());
    // Text blocks are collected apart from labels and come after them, so the list is not in
    // reading order.
    for (const kit::TextBlock* block : widget->findChildren<kit::TextBlock*>())
        texts.push_back(block->text().toStdString());
    return texts;
}

bool holds(const std::vector<std::string>& texts, std::string_view text) {
    // Compares whole texts; a label that merely contains the wanted words does not count.
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// Without a cloud service the cloud card says so, takes no click and "This computer" is chosen; the update
// box says what Settings says of installing updates.
TEST_F(WelcomeTest, WithoutACloudServiceDesignsStayOnThisComputer) {
    ::setenv("OLVIK_API_URL", "/", 1);
    keyring(true);
    Welcome* shown = open(Step::Saving);
    ASSERT_NE(shown, nullptr);
    // The local choice is already made on opening, before any click.
    EXPECT_FALSE(shown->cloud());
    QWidget* cloud = named("save-cloud");
    ASSERT_NE(cloud, nullptr);
    EXPECT_FALSE(cloud->isEnabled());
    EXPECT_TRUE(holds(texts_in(cloud), account::kNoServiceText)) << "the card does not say there is no service";
    // A click on the disabled card must not bring the cloud choice back, and the file written
    // further down confirms it.
    click(cloud);
    settle();
    EXPECT_FALSE(shown->cloud());
    EXPECT_TRUE(holds(texts_in(named("welcome-update-box")), updates::kInstallText));
    for (kit::Mode mode : {kit::Mode::Light, kit::Mode::Dark}) {
        palette::apply(mode);
        settle();
        shoot(window_.get(), std::string("no-cloud-service-") + (mode == kit::Mode::Light ? "light" : "dark"));
    }
    palette::apply(kit::Mode::Light);
    click(named("welcome-continue"));
    settle();
    EXPECT_EQ(written()["local_first"], true);
}

TEST_F(WelcomeTest, TheUpdateBoxSaysWhatSettingsSays) {
    keyring(true);
    ASSERT_NE(open(Step::Saving), nullptr);
    const std::vector<std::string> texts = texts_in(named("welcome-update-box"));
    EXPECT_TRUE(holds(texts, updates::kInstallText));
    // Looks for a part of the text here, unlike holds(), so the phrase is caught inside a longer
    // sentence too.
    for (const std::string& text : texts) EXPECT_EQ(text.find("install when you quit"), std::string::npos) << text;
}

TEST_F(WelcomeTest, Pictures) {
    for (kit::Mode mode : {kit::Mode::Light, kit::Mode::Dark}) {
        palette::apply(mode);
        const std::string suffix = mode == kit::Mode::Light ? "light" : "dark";
        keyring(false);
        key_view_ = FakeKeyView{};
        // The key step is left out because open() would put the fake box in it; its picture is
        // taken below with the real view.
        for (Step step : {Step::Intro, Step::Saving, Step::Agents}) {
            ASSERT_NE(open(step), nullptr);
            // Puts the pointer over a card so that the picture shows its hovered look.
            if (step == Step::Saving) hover(named("save-local"));
            settle();
            shoot(window_.get(), std::string("step-") + std::to_string(int(step)) + "-" + suffix);
            kit::close_top_dialog(*window_);
            settle();
        }
        // The key step with the program's own key set-up view.
        finished_.emplace(Welcome::open(Step::Key, *window_));
        settle();
        shoot(window_.get(), "step-1-" + suffix);
        kit::close_top_dialog(*window_);
        settle();
        without_keyring();
    }
    palette::apply(kit::Mode::Light);
}

}  // namespace
}  // namespace olvik::ui_test
