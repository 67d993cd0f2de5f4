// The key set-up and unlock dialogs on a window root, driven by real input: the order of the set-up's
// messages, Enter in either field, the switches that keep the dialogs open, the keyring prompt after a
// failed load, the one answer, generating, revealing and copying a key (the clipboard cleared on the fake
// clock), and the unlock dialog's attempts; then their pictures in either mode.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>
#include <QRegularExpression>
#include <QTest>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/async/clock.h"
#include "app/controls/check_box.h"
#include "app/controls/frames.h"
#include "app/controls/push_button.h"
#include "app/documents/list.h"
#include "app/keys/keyring.h"
#include "app/kit/window_root.h"
#include "app/look/palette.h"
#include "app/onboarding/key_setup.h"
#include "app/onboarding/unlock.h"
#include "design-file/container.h"
#include "design-file/key.h"
#include "ui_test.h"
#include "window_probe.h"

namespace olvik::ui_test {
namespace {

using namespace std::chrono_literals;
using onboarding::KeySetup;
using onboarding::KeySetupMode;
using onboarding::Unlock;

// A store whose load or store can be made to fail.
class FlakyStore final : public keys::KeyStore {
  public:
    // When set, load fails with this text. When unset, load succeeds and finds no key: "nothing
    // stored" and "could not be read" are different answers, and the dialogs treat them
    // differently.
    std::optional<std::string> load_failure;
    // Read anew at each store, so a test can set or clear it while a dialog is open.
    std::optional<std::string> store_failure;
    // The secrets that were stored successfully, in order. Tests compare the whole list, so an
    // extra store shows up as well as a missing one.
    std::vector<std::string> stored;

    // Does not look at `stored`: a keyring installed over this store starts without a key,
    // whatever was written to it before.
    keys::Result<std::optional<design_file::SecretBytes>> load() override {
        if (load_failure) return design_core::err(*load_failure);
        return std::optional<design_file::SecretBytes>();
    }
    // The failure is checked first, so a refused secret leaves no trace in `stored`.
    keys::Result<keys::Unit> store(std::string_view secret) override {
        if (store_failure) return design_core::err(*store_failure);
        stored.emplace_back(secret);
        return keys::Unit{};
    }
    keys::Result<keys::Unit> remove() override { return keys::Unit{}; }
};

// The window side's prompt, answered by the test.
class PromptSide final : public WindowSide {
  public:
    struct Prompt {
        PromptLevel level;
        std::string message, detail;
        std::vector<std::string> answers;
        // Takes the index of the chosen answer, counted from 0 in `answers`, or an empty optional
        // when none was chosen.
        std::function<void(std::optional<int>)> answered;
    };
    std::vector<Prompt> prompts;

    bool alive() const override { return true; }
    void notify(NoticeKind, std::string) override {}
    // Only records the question and returns. The dialog stays in its asking state until the test
    // calls `answered`, which lets a test press buttons in between.
    void prompt(PromptLevel level, std::string message, std::string detail, std::vector<std::string> answers,
                std::function<void(std::optional<int>)> answered) override {
        prompts.push_back(
            {level, std::move(message), std::move(detail), std::move(answers), std::move(answered)});
    }
    bool is_open(std::string_view) const override { return false; }
    void redraw_all() override {}
};

// What a receiver holds now: nothing yet, the value, or "closed". Taking the value leaves "closed".
template <typename T>
std::string state_of(async::OneshotReceiver<T>& receiver) {
    // With no time to wait, an empty result means that nothing has arrived yet, and a reply that
    // is not ok means the sender went away without answering.
    auto reply = receiver.wait_for(0ms);
    if (!reply) return "waiting";
    if (!reply->ok()) return "closed";
    // A bool is the set-up dialog's answer. The other case is the unlock dialog's: a reply without
    // a value means cancelled, and otherwise `stored` says whether the key also went into the
    // keyring.
    if constexpr (std::is_same_v<T, bool>) {
        return reply->value() ? "true" : "false";
    } else {
        return reply->value() ? (reply->value()->stored ? "opened stored" : "opened") : "nothing";
    }
}

// The default costs are very low, so deriving a key hardly takes time. Tests that need to catch an
// attempt while it runs pass higher ones. The bytes are shared, and some tests watch the use count
// to learn when the background job has let go of them.
std::shared_ptr<const std::vector<std::uint8_t>> sealed_with(const std::string& passphrase,
                                                             design_file::KeyParams params = {8, 1, 1}) {
    auto key = design_file::FileKey::generate(passphrase, params);
    auto sealed = design_file::seal_entries({}, *key);
    return std::make_shared<const std::vector<std::uint8_t>>(sealed->data(), sealed->data() + sealed->size());
}

class KeyDialogs : public ::testing::Test {
  protected:
    void SetUp() override {
        application();
        palette::apply(kit::Mode::Light);
        clock_ = std::make_shared<async::FakeClock>();
        // Installed before the window exists, so timers that the dialogs start, such as the one
        // that clears the clipboard, run on the fake clock from the beginning.
        async::install_clock(clock_);
        probe_ = testing::make_window_probe();
        // The window is owned here from now on. `probe_.root` still points to it, so root() may
        // not be used once a test has reset `window_`.
        window_.reset(probe_.root);
        window_->resize(720, 720);
        window_->show();
        window_->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
        // Typed keys go to the active window, so a test must not start before this one is.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
        // Only the store is made here, not the keyring: a test that wants a failed load has to set
        // it before install_keyring.
        store_ = std::make_shared<FlakyStore>();
        side_ = std::make_shared<PromptSide>();
        settle();
    }
    void TearDown() override {
        // The window goes first, and settle lets its remaining events run while the fake clock is
        // still installed.
        window_.reset();
        settle();
        async::install_clock(nullptr);
    }
    void install_keyring() { keyring_ = keys::Keyring::install(store_); }
    // Makes a keyring only when the test has not installed one, so a test can prepare a failed
    // load or keep one keyring through several dialogs.
    async::OneshotReceiver<bool> open_setup(KeySetupMode mode) {
        if (!keyring_) install_keyring();
        auto answer = KeySetup::open(mode, root(), keyring_.get(), side_);
        settle();
        return answer;
    }
    // A missing element fails the test and gives null. Where absence is the expected result, tests
    // call element directly instead.
    QWidget* find(std::string_view id) {
        Result<QWidget*> found = element(id);
        if (!found.ok()) {
            ADD_FAILURE() << found.error();
            return nullptr;
        }
        return found.value();
    }
    QLineEdit* field(std::string_view id) { return qobject_cast<QLineEdit*>(find(id)); }
    // Relies on the line edit being a direct child of its frame; with any other parent the cast
    // gives null.
    controls::FieldFrame* frame_of(std::string_view id) {
        return dynamic_cast<controls::FieldFrame*>(field(id)->parentWidget());
    }
    // Clicks a field and types into it, after emptying it with select-all and delete.
    void fill(std::string_view id, const QString& text) {
        // Works through the keyboard like a user, so the dialog sees each edit as it would in use.
        click(find(id));
        ASSERT_TRUE(key("secondary-a").ok());
        ASSERT_TRUE(key("backspace").ok());
        type(text);
        settle();
    }
    // Returns "" both when no message element exists and when its text is empty, so "no error"
    // needs only one check.
    std::string error_shown() {
        Result<QWidget*> error = element("key-error");
        if (!error.ok()) return "";
        return static_cast<kit::TextBlock*>(error.value())->text().toStdString();
    }
    std::string unlock_error() {
        Result<QWidget*> error = element("unlock-error");
        if (!error.ok()) return "";
        return static_cast<kit::TextBlock*>(error.value())->text().toStdString();
    }
    void tick_saved_copy() {
        click(find("saved-copy"));
        settle();
    }
    kit::WindowRoot& root() { return *probe_.root; }
    std::string focus_id() {
        QWidget* focus = QApplication::focusWidget();
        return focus ? focus->objectName().toStdString() : "";
    }
    // Sends the exact key code, since Return and the keypad's Enter are different keys in Qt and
    // the dialogs must take both. The event goes to the focused window, which passes it to the
    // field with the focus.
    void press_enter(Qt::Key code, Qt::KeyboardModifiers modifiers) {
        QTest::sendKeyEvent(QTest::Click, QGuiApplication::focusWindow(), code, QStringLiteral("\r"),
                            modifiers);
        settle();
    }
    // Waits up to 5 s until `done` holds; it is asked once more only while it does not.
    bool run_until(const std::function<bool()>& done) {
        for (int i = 0; i < 500; ++i) {
            // This waits in real time. The fake clock does not move, but events are handled, so a
            // result from a background job can arrive.
            if (done()) return true;
            QTest::qWait(10);
        }
        return false;
    }

    std::shared_ptr<async::FakeClock> clock_;
    testing::WindowProbe probe_;
    std::unique_ptr<QWidget> window_;
    std::shared_ptr<FlakyStore> store_;
    std::shared_ptr<PromptSide> side_;
    // Dialogs get this as a plain pointer, so it must outlive them: TearDown destroys the window
    // first, and the members go after that.
    std::unique_ptr<keys::Keyring> keyring_;
};

// ---- Key set-up ----

TEST_F(KeyDialogs, SubmitShowsTheFirstBrokenRuleInOrder) {
    struct Case {
        const char* name;
        QString key, confirmation;
        bool typed = true;  // false: committed by an input method (a tab cannot be typed into a field)
        bool tick;
        std::optional<std::string> store_failure;
        std::string message;
    };
    const QString good = QStringLiteral("correct horse battery");
    // Each case passes the rules before the one it breaks. " abcdefghijk" is 11 letters and a
    // space, 12 characters in all, so the length is accepted and the rule on spaces is the one
    // that answers.
    const Case cases[] = {
        {"11 characters", "abcdefghijk", "abcdefghijk", true, true, {}, "Use at least 12 characters."},
        {"leading space",
         " abcdefghijk",
         " abcdefghijk",
         true,
         true,
         {},
         "Remove spaces from the start and end."},
        {"leading no-break space",
         QStringLiteral("\u00a0abcdefghijk"),
         QStringLiteral("\u00a0abcdefghijk"),
         false,
         true,
         {},
         "Remove spaces from the start and end."},
        {"trailing tab",
         "abcdefghijk\t",
         "abcdefghijk\t",
         false,
         true,
         {},
         "Remove spaces from the start and end."},
        {"a case difference", "Abcdefghijkl", "abcdefghijkl", true, true, {}, "The keys don't match."},
        {"box unticked", good, good, true, false, {}, "Confirm that you've saved a copy of your key."},
        {"the store fails", good, good, true, true, "Keyring: the keyring is locked",
         "Keyring: the keyring is locked"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new store and a new keyring for each case, so that the generation starts at 1 again
        // and no key is left over from the case before.
        store_ = std::make_shared<FlakyStore>();
        store_->store_failure = c.store_failure;
        keyring_.reset();
        auto answer = open_setup(KeySetupMode::SetUp);
        auto enter = [&](std::string_view id, const QString& text) {
            if (c.typed) {
                fill(id, text);
            } else {
                // The text arrives in one piece, as from an input method, which can bring in
                // characters that a key press would not, such as a tab.
                click(find(id));
                ime_commit(text);
                settle();
            }
        };
        enter("key-input", c.key);
        enter("confirm-input", c.confirmation);
        if (c.tick) tick_saved_copy();
        click(find("key-save"));
        settle();
        EXPECT_EQ(error_shown(), c.message);
        EXPECT_EQ(state_of(answer), "waiting");
        EXPECT_EQ(root().dialog_titles(), std::vector<std::string>{"Lock your designs with a key"});
        // A new keyring starts at generation 1 and a stored key raises the number, so 1 shows that
        // the refused submit changed nothing.
        EXPECT_EQ(keyring_->generation(), 1u);
        if (c.store_failure) {
            // A second press stores once the store works again.
            store_->store_failure.reset();
            // Nothing is typed again: both fields and the tick must have survived the failed
            // store.
            click(find("key-save"));
            settle();
            EXPECT_EQ(state_of(answer), "true");
            EXPECT_EQ(store_->stored, std::vector<std::string>{good.toStdString()});
            EXPECT_TRUE(root().dialog_titles().empty());
        } else {
            // Closes the dialog, so that the next case finds only its own.
            click(find("key-cancel"));
            settle();
        }
    }
}

TEST_F(KeyDialogs, TypingOrTheBoxClearsTheMessage) {
    auto answer = open_setup(KeySetupMode::SetUp);
    fill("key-input", "short");
    click(find("key-save"));
    settle();
    EXPECT_EQ(error_shown(), "Use at least 12 characters.");
    EXPECT_EQ(focus_id(), "key-input") << "a button leaves the focus in the field";
    EXPECT_TRUE(frame_of("key-input")->focused());
    // The message is about the key field, but typing in the confirmation clears it too.
    click(find("confirm-input"));
    type("x");
    settle();
    EXPECT_EQ(error_shown(), "");
    // Nothing was corrected, so pressing again brings the same message back. That gives the box
    // below something to clear.
    click(find("key-save"));
    settle();
    EXPECT_EQ(error_shown(), "Use at least 12 characters.");
    tick_saved_copy();
    EXPECT_EQ(error_shown(), "");
    EXPECT_TRUE(static_cast<controls::CheckBox*>(find("saved-copy"))->checked());
}

TEST_F(KeyDialogs, EnterMovesOnInTheKeyFieldAndSubmitsInTheConfirmation) {
    struct Case {
        const char* name;
        Qt::Key code;
        Qt::KeyboardModifiers modifiers;
    };
    const Case cases[] = {
        {"Return", Qt::Key_Return, Qt::NoModifier},
        {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier},
        {"Ctrl+Return", Qt::Key_Return, Qt::ControlModifier},
        {"Ctrl+keypad Enter", Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The keyring is kept from one case to the next, so from the second case on the dialog
        // opens over a keyring that already has a key.
        auto answer = open_setup(KeySetupMode::SetUp);
        EXPECT_EQ(focus_id(), "key-input");
        EXPECT_TRUE(frame_of("key-input")->focused());
        type("correct horse battery");
        // The first Enter only moves the focus. Were it to submit, a message about the empty
        // confirmation would show.
        press_enter(c.code, c.modifiers);
        EXPECT_EQ(focus_id(), "confirm-input");
        EXPECT_FALSE(frame_of("key-input")->focused());
        EXPECT_TRUE(frame_of("confirm-input")->focused());
        EXPECT_EQ(error_shown(), "") << "Enter in the key field checks nothing";
        type("correct horse battery");
        // Enter in the confirmation submits. Length, edges and match all pass, so the unticked box
        // is the first rule left to break.
        press_enter(c.code, c.modifiers);
        EXPECT_EQ(error_shown(), "Confirm that you've saved a copy of your key.");
        tick_saved_copy();
        // Puts the focus back into the confirmation, so that Enter submits from there whatever
        // ticking the box did to the focus.
        click(find("confirm-input"));
        press_enter(c.code, c.modifiers);
        EXPECT_EQ(state_of(answer), "true");
        EXPECT_TRUE(root().dialog_titles().empty());
    }
}

TEST_F(KeyDialogs, EscapeTheScrimAndTheCloseWindowKeyLeaveItOpen) {
    auto answer = open_setup(KeySetupMode::Change);
    ASSERT_TRUE(key("escape").ok());
    settle();
    // Just inside the window's corner and well away from the dialog, so the click lands on the
    // scrim.
    const QPoint outside = root().rect().topLeft() + QPoint(8, 8);
    click(&root(), 1, Qt::LeftButton, {}, outside);
    settle();
    ASSERT_TRUE(key("secondary-w").ok());
    settle();
    EXPECT_EQ(root().dialog_titles(), std::vector<std::string>{"Change your key"});
    EXPECT_EQ(state_of(answer), "waiting");
    EXPECT_TRUE(element("key-setup-close").ok() == false) << "no close button";
}

TEST_F(KeyDialogs, AfterAFailedLoadStoringAsksFirst) {
    // Has to come before install_keyring: the failure is met when the keyring loads, and the
    // keyring remembers it as its load error.
    store_->load_failure = "Keyring: the service did not answer";
    install_keyring();
    auto answer = open_setup(KeySetupMode::SetUp);
    fill("key-input", "correct horse battery");
    fill("confirm-input", "correct horse battery");
    tick_saved_copy();
    click(find("key-save"));
    settle();
    ASSERT_EQ(side_->prompts.size(), 1u);
    // A reference into the vector, which may move its elements when another prompt is added. It is
    // read only before the second prompt comes.
    const PromptSide::Prompt& prompt = side_->prompts[0];
    EXPECT_EQ(prompt.level, PromptLevel::Warning);
    EXPECT_EQ(prompt.message, "Replace the key in your keyring?");
    EXPECT_EQ(
        prompt.detail,
        "Your key couldn\u2019t be read from your keyring: Keyring: the service did not answer. If a key is "
        "stored there, it is replaced, and designs sealed with it will open only when you type it.");
    EXPECT_EQ(prompt.answers, (std::vector<std::string>{"Replace", "Cancel"}));
    // A press while the prompt shows asks nothing more.
    click(find("key-save"));
    settle();
    EXPECT_EQ(side_->prompts.size(), 1u);

    // 1 is the index of "Cancel" in the answers, and 0 below is "Replace".
    side_->prompts[0].answered(1);
    settle();
    EXPECT_TRUE(store_->stored.empty()) << "Cancel changes nothing";
    EXPECT_EQ(state_of(answer), "waiting");
    EXPECT_TRUE(keyring_->load_error().has_value());

    // The load error is still there after Cancel, so saving asks again. Only the store that
    // succeeds clears it.
    click(find("key-save"));
    settle();
    ASSERT_EQ(side_->prompts.size(), 2u);
    side_->prompts[1].answered(0);
    settle();
    EXPECT_EQ(store_->stored, std::vector<std::string>{"correct horse battery"});
    EXPECT_EQ(state_of(answer), "true");
    EXPECT_FALSE(keyring_->load_error().has_value());
}

TEST_F(KeyDialogs, AfterAFailedLoadTheWindowsPromptAsks) {
    // The documents list's window, whose side asks through the window's own prompt.
    store_->load_failure = "Keyring: the service did not answer";
    install_keyring();
    kit::WindowRoot window;
    window.resize(900, 760);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    settle();
    auto answer =
        KeySetup::open(KeySetupMode::SetUp, window, keyring_.get(), documents::window_side(&window));
    settle();
    fill("key-input", "correct horse battery");
    fill("confirm-input", "correct horse battery");
    tick_saved_copy();
    click(find("key-save"));
    settle();
    // The titles run from bottom to top: the set-up dialog stays open beneath the prompt.
    EXPECT_EQ(window.dialog_titles(),
              (std::vector<std::string>{"Lock your designs with a key", "Replace the key in your keyring?"}));
    EXPECT_EQ(static_cast<controls::PushButton*>(find("prompt-0"))->label(), "Replace");
    EXPECT_EQ(static_cast<controls::PushButton*>(find("prompt-1"))->label(), "Cancel");
    shoot(&window, "prompt");
    // The buttons are named after the index of their answer, so "prompt-1" is Cancel and
    // "prompt-0" is Replace.
    click(find("prompt-1"));
    settle();
    EXPECT_EQ(window.dialog_titles(), std::vector<std::string>{"Lock your designs with a key"});
    EXPECT_TRUE(store_->stored.empty());
    click(find("key-save"));
    settle();
    click(find("prompt-0"));
    settle();
    EXPECT_EQ(state_of(answer), "true");
    EXPECT_TRUE(window.dialog_titles().empty());
    EXPECT_EQ(store_->stored, std::vector<std::string>{"correct horse battery"});
}

TEST_F(KeyDialogs, AnswersOnce) {
    // Not Now: false, closed.
    auto declined = open_setup(KeySetupMode::SetUp);
    EXPECT_EQ(static_cast<controls::PushButton*>(find("key-cancel"))->label(), "Not Now");
    click(find("key-cancel"));
    settle();
    EXPECT_EQ(state_of(declined), "false");
    EXPECT_TRUE(root().dialog_titles().empty());

    // The window going first closes the channel.
    auto orphan = open_setup(KeySetupMode::Save);
    // Destroys the dialog before any answer was given. The receiver must learn that as a closed
    // channel and not as false, which would mean that the user declined.
    window_.reset();
    settle();
    EXPECT_EQ(state_of(orphan), "closed");
}

TEST_F(KeyDialogs, EmbeddedSkipSendsFalseAndClosesNothing) {
    install_keyring();
    store_->store_failure = "Keyring: no keyring";
    // Gives back the view and the channel for its answer. The caller places the view, here in a
    // welcome dialog, and so the caller alone decides when that dialog closes.
    KeySetup::Made made = KeySetup::embedded(root(), keyring_.get(), side_);
    kit::DialogOptions options;
    options.id = "welcome";
    options.title = "Welcome";
    options.close_on_escape = false;
    kit::open_dialog(root(), options, made.view);
    settle();
    EXPECT_EQ(focus_id(), "key-input");
    fill("key-input", "correct horse battery");
    fill("confirm-input", "correct horse battery");
    tick_saved_copy();
    click(find("key-save"));
    settle();
    EXPECT_EQ(error_shown(), "Keyring: no keyring");
    EXPECT_EQ(static_cast<controls::PushButton*>(find("key-cancel"))->label(), "Skip for Now");
    click(find("key-cancel"));
    settle();
    EXPECT_EQ(state_of(made.answer), "false");
    EXPECT_EQ(root().dialog_titles(), std::vector<std::string>{"Welcome"});
    ASSERT_TRUE(element("key-setup-view").ok()) << "the view stays";
    // Later presses answer nothing more.
    store_->store_failure.reset();
    // The fields and the tick are still in place, so this press stores the key and raises the
    // generation from 1 to 2. The answer went out with Skip and is not sent a second time.
    click(find("key-save"));
    settle();
    EXPECT_EQ(keyring_->generation(), 2u) << "it still stores";
    EXPECT_EQ(root().dialog_titles(), std::vector<std::string>{"Welcome"});
}

TEST_F(KeyDialogs, ModeTexts) {
    struct Case {
        KeySetupMode mode;
        bool embedded;
        const char* title;
        const char* explanation;
        const char* cancel;
        const char* save;
    };
    const char* keyring_text =
        "Everything you save is encrypted with this key before it reaches the disk. It's kept in your "
        "keyring, so "
        "you won't need to type it here again.";
    const Case cases[] = {
        {KeySetupMode::SetUp, false, "Lock your designs with a key", keyring_text, "Not Now",
         "Save to Keyring"},
        {KeySetupMode::SetUp, true, "Lock your designs with a key", keyring_text, "Skip for Now",
         "Save to Keyring"},
        {KeySetupMode::Save, false, "Set a key to save", keyring_text, "Cancel", "Save to Keyring"},
        {KeySetupMode::Change, false, "Change your key",
         "New saves use the new key. Open designs sealed with your old key move to the new key when you next "
         "save "
         "them. Files you open later with the old key keep it, so keep a copy of your old key.",
         "Cancel", "Change Key"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // An embedded view has no title of its own, so the dialog around it gets the expected one,
        // and the title check below counts for the other cases.
        if (c.embedded) {
            install_keyring();
            KeySetup::Made made = KeySetup::embedded(root(), keyring_.get(), side_);
            kit::open_dialog(root(), kit::DialogOptions{.title = c.title}, made.view);
        } else {
            // The answer's receiver is dropped at once; only the texts matter here, and the dialog
            // stays open without it.
            open_setup(c.mode);
        }
        settle();
        EXPECT_EQ(root().dialog_titles().back(), c.title);
        EXPECT_EQ(static_cast<kit::TextBlock*>(find("key-explanation"))->text().toStdString(), c.explanation);
        EXPECT_EQ(static_cast<controls::PushButton*>(find("key-cancel"))->label().toStdString(), c.cancel);
        EXPECT_EQ(static_cast<controls::PushButton*>(find("key-save"))->label().toStdString(), c.save);
        EXPECT_EQ(field("key-input")->placeholderText(), "At least 12 characters");
        EXPECT_EQ(field("confirm-input")->placeholderText(), "Type it again");
        kit::close_top_dialog(root());
        settle();
    }
}

TEST_F(KeyDialogs, GenerateShowsTheKeyInBothFieldsAndHideMasksThem) {
    auto answer = open_setup(KeySetupMode::SetUp);
    QLineEdit* key_field = field("key-input");
    QLineEdit* confirm = field("confirm-input");
    EXPECT_EQ(key_field->echoMode(), QLineEdit::Password);
    EXPECT_EQ(confirm->echoMode(), QLineEdit::Password);
    click(find("generate-key"));
    settle();
    // Six groups of four joined by hyphens, 29 characters in all. I, L, O, 0 and 1 are left out of
    // the alphabet, as they are easily mistaken for one another when copied by hand.
    const QRegularExpression shape(QStringLiteral("^([A-HJKMNP-Z2-9]{4}-){5}[A-HJKMNP-Z2-9]{4}$"));
    EXPECT_TRUE(shape.match(key_field->text()).hasMatch()) << key_field->text().toStdString();
    EXPECT_EQ(confirm->text(), key_field->text());
    EXPECT_EQ(key_field->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(confirm->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(static_cast<controls::PushButton*>(find("reveal-key"))->label(), "Hide");
    // Kept to show that generating again replaces the key with a different one.
    const QString first = key_field->text();
    click(find("reveal-key"));
    settle();
    EXPECT_EQ(key_field->echoMode(), QLineEdit::Password);
    EXPECT_EQ(confirm->echoMode(), QLineEdit::Password);
    EXPECT_EQ(static_cast<controls::PushButton*>(find("reveal-key"))->label(), "Show");
    click(find("generate-key"));
    settle();
    EXPECT_NE(key_field->text(), first);
    // Ticked, it saves; the fields are emptied as the view goes.
    tick_saved_copy();
    const std::string generated = key_field->text().toStdString();
    // The starting text tells a field that was never emptied from one that was: only a change
    // signal with empty text can replace "unchanged".
    std::vector<QString> last_texts(2, QStringLiteral("unchanged"));
    QObject::connect(key_field, &QLineEdit::textChanged, [&](const QString& text) { last_texts[0] = text; });
    QObject::connect(confirm, &QLineEdit::textChanged, [&](const QString& text) { last_texts[1] = text; });
    // Saving destroys the fields, so after it `key_field` may no longer be used. This pointer
    // turns null instead and shows that they are gone.
    QPointer<QLineEdit> gone(key_field);
    click(find("key-save"));
    settle();
    EXPECT_EQ(state_of(answer), "true");
    EXPECT_EQ(store_->stored, std::vector<std::string>{generated});
    EXPECT_TRUE(gone.isNull());
    EXPECT_EQ(last_texts, (std::vector<QString>{QString(), QString()}));
}

TEST_F(KeyDialogs, CopyPutsTheKeyOnTheClipboardAsASecretForFortyFiveSeconds) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    // A known text in the clipboard shows that copying an empty field leaves it alone instead of
    // emptying it.
    clipboard->setText("before");
    open_setup(KeySetupMode::SetUp);
    click(find("copy-key"));
    settle();
    EXPECT_EQ(clipboard->text(), "before") << "an empty field copies nothing";
    EXPECT_TRUE(root().notices().empty());

    click(find("generate-key"));
    settle();
    const QString generated = field("key-input")->text();
    click(find("copy-key"));
    settle();
    ASSERT_TRUE(clipboard->mimeData());
    EXPECT_EQ(clipboard->text(), generated);
    // Clipboard managers that follow this hint leave the content out of their history.
    EXPECT_EQ(clipboard->mimeData()->data("x-kde-passwordManagerHint"), "secret");
    EXPECT_EQ(root().notices(), (std::vector<kit::Notice>{{NoticeKind::Success, "Key copied"}}));
    // One second short of the limit the key must still be there; the next second reaches 45 and
    // clears it.
    clock_->advance(44s);
    settle();
    EXPECT_EQ(clipboard->text(), generated);
    clock_->advance(1s);
    settle();
    EXPECT_EQ(clipboard->text(), "") << "cleared at 45 s";

    // Replaced meanwhile: kept.
    click(find("copy-key"));
    settle();
    // Something else is copied before the time is up. When the 45 seconds end, the clipboard no
    // longer holds the key and must be left as it is.
    clipboard->setText("something else");
    clock_->advance(45s);
    settle();
    EXPECT_EQ(clipboard->text(), "something else");
}

// ---- Unlock ----

TEST_F(KeyDialogs, UnlockOffersTheBoxOnlyWithoutAKey) {
    install_keyring();
    auto first = Unlock::ask("Card.olvik", sealed_with("the card's own key"), root(), keyring_.get());
    settle();
    EXPECT_EQ(root().dialog_titles(), std::vector<std::string>{"\u201cCard.olvik\u201d is locked"});
    EXPECT_EQ(focus_id(), "unlock-key");
    EXPECT_EQ(field("unlock-key")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(field("unlock-key")->placeholderText(), "Key");
    ASSERT_TRUE(element("remember-key").ok());
    EXPECT_TRUE(static_cast<controls::CheckBox*>(find("remember-key"))->checked());
    click(find("unlock-cancel"));
    settle();
    EXPECT_EQ(state_of(first), "nothing");

    // With a key in the keyring there is nothing to offer: remembering this file's key would
    // replace the one the user already has.
    ASSERT_TRUE(keyring_->set("the document key").ok());
    auto second = Unlock::ask("Card.olvik", sealed_with("the card's own key"), root(), keyring_.get());
    settle();
    EXPECT_FALSE(element("remember-key").ok());
    // Typed without a click, since the dialog opens with the focus in its field.
    type("the card's own key");
    ASSERT_TRUE(key("enter").ok());
    std::string state;
    // state_of takes the value out of the channel, and asking again would read "closed". The
    // answer is therefore kept in `state` when it arrives and checked afterwards.
    ASSERT_TRUE(run_until([&] { return (state = state_of(second)) != "waiting"; }));
    EXPECT_EQ(state, "opened");
}

TEST_F(KeyDialogs, UnlockShowsWhyAndOpensWithTheRightKey) {
    install_keyring();
    auto answer = Unlock::ask("Card.olvik", sealed_with("s3cret-8"), root(), keyring_.get());
    settle();
    type("not the key");
    ASSERT_TRUE(key("enter").ok());
    // The key is derived in the background, so the message comes some time after Enter and has to
    // be waited for.
    ASSERT_TRUE(run_until([&] { return !unlock_error().empty(); }));
    EXPECT_EQ(unlock_error(), "That key doesn't open \u201cCard.olvik\u201d.");
    // The button is back to its resting label after the failed attempt, ready for another.
    EXPECT_EQ(static_cast<controls::PushButton*>(find("unlock-open"))->label(), "Unlock");
    type("x");
    settle();
    EXPECT_EQ(unlock_error(), "") << "gone at the next character";
    // Enter with an empty field does nothing.
    while (!field("unlock-key")->text().isEmpty()) ASSERT_TRUE(key("backspace").ok());
    ASSERT_TRUE(key("enter").ok());
    settle();
    // No attempt was started: with an empty field Enter must not even begin to derive a key.
    EXPECT_FALSE(static_cast<const Unlock*>(find("unlock-view"))->attempt().busy());
    // Eight characters with the box ticked: it opens, but the key is too short to become the document key.
    type("s3cret-8");
    click(find("unlock-open"));
    std::string state;
    ASSERT_TRUE(run_until([&] { return (state = state_of(answer)) != "waiting"; }));
    EXPECT_EQ(state, "opened");
    EXPECT_FALSE(keyring_->has_key());
    EXPECT_TRUE(root().dialog_titles().empty());
}

TEST_F(KeyDialogs, UnlockShowsTheContainersTextForADamagedFile) {
    install_keyring();
    auto good = sealed_with("the card's own key");
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    // Cuts the sealed file off after 70 bytes, so that its start is genuine and the rest is
    // missing.
    std::vector<std::uint8_t> truncated(good->begin(), good->begin() + 70);
    std::vector<std::uint8_t> not_a_file = {'<', 'h', 't', 'm', 'l', '>'};
    std::vector<std::uint8_t> newer(*good);
    newer[8] = 99;  // the format version after the eight-byte magic
    // Sealed by the independent writer over a stream that is not DEFLATE: it decrypts, then fails.
    const std::filesystem::path plain = run_folder() / "not-deflate.bin",
                                sealed = run_folder() / "not-deflate.olvik";
    // A temporary stream, closed at the end of the statement, so the file is complete when the
    // script below reads it.
    std::ofstream(plain, std::ios::binary) << "this is no deflate stream at all";
    // The key reaches the script through its standard input. It contains an apostrophe, so the
    // shell needs double quotes around it.
    const std::string command =
        "printf '%s' \"the card's own key\" | /usr/bin/python3 " OLVIK_FILE_ORACLE_SCRIPT " seal-plain " +
        sealed.string() + " 8,1,1 " + plain.string() + " --deflated";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream in(sealed, std::ios::binary);
    // The extra parentheses keep this from being read as the declaration of a function.
    std::vector<std::uint8_t> not_deflate((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
    for (const Case& c : {Case{"truncated", truncated}, Case{"not a design file", not_a_file},
                          Case{"newer", newer}, Case{"not deflate inside", not_deflate}}) {
        SCOPED_TRACE(c.name);
        // Opens the same bytes directly to get the text the dialog must show. The kind is checked
        // too: a wrong key has a message of its own, and the case would then prove nothing about
        // damage.
        auto expected = design_file::open_with_passphrase(c.bytes, "the card's own key");
        ASSERT_FALSE(expected.ok());
        ASSERT_NE(expected.error().kind(), design_file::Error::Kind::WrongKey);
        auto answer = Unlock::ask("Card.olvik", std::make_shared<const std::vector<std::uint8_t>>(c.bytes),
                                  root(), keyring_.get());
        settle();
        type("the card's own key");
        ASSERT_TRUE(key("enter").ok());
        ASSERT_TRUE(run_until([&] { return !unlock_error().empty(); }));
        EXPECT_EQ(unlock_error(), expected.error().display());
        // A damaged file is not an answer. The dialog stays open and the receiver waits until the
        // user cancels.
        EXPECT_EQ(state_of(answer), "waiting");
        click(find("unlock-cancel"));
        settle();
    }
}

TEST_F(KeyDialogs, UnlockRunsOneAttemptAtATimeAndCancelAnswersAtOnce) {
    install_keyring();
    // Costs that keep the attempt running while the test presses.
    auto slow = sealed_with("the slow file key", {65536, 2, 1});
    auto answer = Unlock::ask("Slow.olvik", slow, root(), keyring_.get());
    settle();
    type("the slow file key");
    // The counter also includes the derivation made while sealing the file above, so it is read
    // only now and the test compares the difference.
    const std::uint64_t before = design_file::FileKey::derivations();
    ASSERT_TRUE(key("enter").ok());
    // The second Enter and the click below come while the first attempt runs and must start no
    // other; the count at the end proves it.
    ASSERT_TRUE(key("enter").ok());
    click(find("unlock-open"));
    const auto* view = static_cast<const Unlock*>(find("unlock-view"));
    EXPECT_TRUE(view->attempt().busy());
    EXPECT_EQ(static_cast<controls::PushButton*>(find("unlock-open"))->label(), "Unlocking\u2026");
    click(find("unlock-cancel"));
    // Checked before settle, so the answer must be sent by the click itself and not wait for the
    // running attempt.
    EXPECT_EQ(state_of(answer), "nothing") << "at once";
    settle();
    EXPECT_TRUE(root().dialog_titles().empty());
    // The late result changes nothing; the presses made one derivation. The job holds the file's bytes
    // until it has posted its result.
    ASSERT_TRUE(run_until([&] { return slow.use_count() == 1; }));
    // Lets the result that the job has posted be handled, so the checks below see whatever it
    // would change.
    settle();
    EXPECT_EQ(design_file::FileKey::derivations() - before, 1u);
    EXPECT_FALSE(keyring_->has_key());
}

TEST_F(KeyDialogs, UnlockClosesTheChannelWhenTheWindowGoesFirst) {
    install_keyring();
    // This dialog stays untouched beneath the second one, so the window goes with one attempt idle
    // and one busy.
    auto idle = Unlock::ask("Card.olvik", sealed_with("the card's own key"), root(), keyring_.get());
    settle();
    // A second dialog on top, its attempt running when the window goes.
    auto slow = sealed_with("the slow file key", {65536, 2, 1});
    auto busy = Unlock::ask("Slow.olvik", slow, root(), keyring_.get());
    settle();
    type("the slow file key");
    ASSERT_TRUE(key("enter").ok());
    // Both dialogs are destroyed here, one of them with its job still running. The job must not
    // reach the view afterwards, and both receivers must see a closed channel.
    window_.reset();
    settle();
    EXPECT_EQ(state_of(idle), "closed");
    EXPECT_EQ(state_of(busy), "closed");
    // The result arriving for a view that has gone is dropped.
    ASSERT_TRUE(run_until([&] { return slow.use_count() == 1; }));
    settle();
    EXPECT_FALSE(keyring_->has_key());
}

TEST_F(KeyDialogs, UnlockStoresTheKeyWhenRemembered) {
    install_keyring();
    auto answer = Unlock::ask("Card.olvik", sealed_with("the card's own key"), root(), keyring_.get());
    settle();
    type("the card's own key");
    ASSERT_TRUE(key("enter").ok());
    std::string state;
    ASSERT_TRUE(run_until([&] { return (state = state_of(answer)) != "waiting"; }));
    // The box is ticked from the start and the key has 18 characters, more than the 12 a document
    // key needs, so opening the file also stores it.
    EXPECT_EQ(state, "opened stored");
    EXPECT_EQ(store_->stored, std::vector<std::string>{"the card's own key"});
}

TEST_F(KeyDialogs, AfterAFailedLoadUnlockReplacesNoKeyUnasked) {
    // The keyring may hold a key it could not read: the box is offered unticked, and opening stores nothing.
    store_->load_failure = "Keyring: the service did not answer";
    install_keyring();
    auto answer = Unlock::ask("Card.olvik", sealed_with("the card's own key"), root(), keyring_.get());
    settle();
    ASSERT_TRUE(element("remember-key").ok());
    EXPECT_FALSE(static_cast<controls::CheckBox*>(find("remember-key"))->checked());
    type("the card's own key");
    ASSERT_TRUE(key("enter").ok());
    std::string state;
    ASSERT_TRUE(run_until([&] { return (state = state_of(answer)) != "waiting"; }));
    EXPECT_EQ(state, "opened");
    EXPECT_TRUE(store_->stored.empty());
}

TEST_F(KeyDialogs, UnlockStoresNothingWhenTheBoxIsUnticked) {
    install_keyring();
    auto answer = Unlock::ask("Card.olvik", sealed_with("the card's own key"), root(), keyring_.get());
    settle();
    click(find("remember-key"));
    settle();
    EXPECT_FALSE(static_cast<controls::CheckBox*>(find("remember-key"))->checked());
    // Clicking the box leaves the focus in the field, so the key can be typed at once.
    EXPECT_EQ(focus_id(), "unlock-key");
    type("the card's own key");
    ASSERT_TRUE(key("enter").ok());
    std::string state;
    ASSERT_TRUE(run_until([&] { return (state = state_of(answer)) != "waiting"; }));
    EXPECT_EQ(state, "opened");
    EXPECT_TRUE(store_->stored.empty());
    EXPECT_FALSE(keyring_->has_key());
}

// ---- Pictures ----

class KeyDialogShots : public KeyDialogs, public ::testing::WithParamInterface<kit::Mode> {};

TEST_P(KeyDialogShots, EachModeAnErrorAndTheKeyShown) {
    // SetUp applied the light palette, so the mode under test is set here, before any dialog
    // opens.
    palette::apply(GetParam());
    settle();
    // Both scales write into one folder: the pictures at 2 are named so.
    const std::string mode = std::string(GetParam() == kit::Mode::Dark ? "dark" : "light") +
                             (window_->devicePixelRatioF() > 1 ? "@2x" : "");
    for (auto [setup, name] : {std::pair{KeySetupMode::SetUp, "setup"}, std::pair{KeySetupMode::Save, "save"},
                               std::pair{KeySetupMode::Change, "change"}}) {
        // Each dialog is pictured and closed unanswered; its receiver is dropped right away.
        open_setup(setup);
        shoot(window_.get(), std::string(name) + "-" + mode);
        kit::close_top_dialog(root());
        settle();
    }
    // Nine characters, so saving shows the message about the length for the picture.
    open_setup(KeySetupMode::SetUp);
    fill("key-input", "short key");
    click(find("key-save"));
    settle();
    shoot(window_.get(), "error-" + mode);
    // Generating in the same dialog fills both fields and unmasks them, which gives the picture of
    // a visible key.
    click(find("generate-key"));
    settle();
    shoot(window_.get(), "shown-" + mode);
    kit::close_top_dialog(root());
    settle();

    // Replaces the keyring that open_setup made, now that no dialog uses it. It holds no key, so
    // the unlock dialog shows its box.
    install_keyring();
    Unlock::ask("Card.olvik", sealed_with("the card's own key"), root(), keyring_.get());
    settle();
    shoot(window_.get(), "unlock-idle-" + mode);
    type("not the key");
    ASSERT_TRUE(key("enter").ok());
    ASSERT_TRUE(run_until([&] { return !unlock_error().empty(); }));
    settle();
    shoot(window_.get(), "unlock-failed-" + mode);
    kit::close_top_dialog(root());
    settle();
    // The higher costs keep the attempt running long enough for the busy state to be pictured.
    Unlock::ask("Slow.olvik", sealed_with("the slow file key", {65536, 2, 1}), root(), keyring_.get());
    settle();
    type("the slow file key");
    ASSERT_TRUE(key("enter").ok());
    // Taken without waiting for the result, so that the button still shows that the attempt is
    // running.
    shoot(window_.get(), "unlock-busy-" + mode);
    kit::close_top_dialog(root());
    settle();
}

// The function names the two runs, so a report reads Dark or Light instead of an index.
INSTANTIATE_TEST_SUITE_P(Modes, KeyDialogShots, ::testing::Values(kit::Mode::Light, kit::Mode::Dark),
                         [](const auto& info) { return info.param == kit::Mode::Dark ? "Dark" : "Light"; });

}  // namespace
}  // namespace olvik::ui_test
