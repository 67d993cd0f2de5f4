// The window root with real input: dialogs (closing switches, stacking, focus, Tab, fitting), notices on
// the fake clock, and the action router's dialog boundary and menu entries.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLayout>
#include <QVBoxLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <chrono>
#include <set>

#include "app/actions/keymap.h"
#include "app/async/clock.h"
#include "app/controls/push_button.h"
#include "app/kit/prompt.h"
#include "app/kit/window_root.h"
#include "app/look/palette.h"
#include "ui_test.h"
#include "window_probe.h"

namespace olvik::ui_test {
namespace {

using namespace std::chrono_literals;
using kit::Notice;
using testing::ProbeDialog;

// Drives a shown window root with key presses, clicks and wheel turns, then checks what closed,
// what holds the focus and which actions were logged. SetUp builds the probe window on a fake
// clock, so notices age only when a test calls advance(). Most tests open a dialog or post a
// notice, call settle() so that pending work is done, and then read the state back through root(),
// find() and log(). The window, the clock and the log are made anew for each test, while the
// palette and the installed clock are shared by the whole process.
class WindowRootTest : public ::testing::Test {
  protected:
    void SetUp() override {
        application();
        palette::apply(kit::Mode::Light);
        // The fake clock goes in before the window is built and comes out only after the window is
        // gone, so the window never runs on another clock.
        clock_ = std::make_shared<async::FakeClock>();
        async::install_clock(clock_);
        probe_ = testing::make_window_probe();
        // window_ owns the root from here on. probe_.root stays a plain pointer to the same
        // object, so root() is valid only while window_ holds it.
        window_.reset(probe_.root);
        window_->resize(size_);
        window_->show();
        window_->activateWindow();
        // Focus checks and key presses depend on an active window, so SetUp waits for both
        // exposure and activation before a test body runs.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
        ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
        settle();
    }
    void TearDown() override {
        window_.reset();
        // Settling here lets work left over from the window's destruction finish while the fake
        // clock is still installed.
        settle();
        async::install_clock(nullptr);
    }
    // A missing element records a non-fatal failure and gives null, so the test carries on after
    // the call and the message names the id that was not found.
    QWidget* find(std::string_view id) {
        Result<QWidget*> found = element(id);
        if (!found.ok()) {
            ADD_FAILURE() << found.error();
            return nullptr;
        }
        return found.value();
    }
    std::vector<std::string>& log() { return *probe_.log; }
    kit::WindowRoot& root() { return *probe_.root; }
    // Settling after the clock moves lets the work that came due run, so the next expectation sees
    // its effect.
    void advance(std::chrono::milliseconds by) {
        clock_->advance(by);
        settle();
    }

    QSize size_{800, 560};
    std::shared_ptr<async::FakeClock> clock_;
    testing::WindowProbe probe_;
    std::unique_ptr<QWidget> window_;
};

// ---- Dialogs ----

struct CloseCase {
    const char* name;
    ProbeDialog options;
    bool escape, outside, button, close_key;  // whether each closes the dialog
};

// Each of the four set-ups is opened once per way of closing, sixteen rounds in all. The table
// ties the close key to the Escape switch: "no escape" turns both off, while "no button" leaves
// the close key working.
TEST_F(WindowRootTest, EachSwitchDecidesWhatClosesTheDialogAndNothingBehindRuns) {
    ProbeDialog all_on;
    ProbeDialog no_escape;
    no_escape.close_on_escape = false;
    ProbeDialog no_outside;
    no_outside.close_on_outside_click = false;
    ProbeDialog no_button;
    no_button.close_button = false;
    const CloseCase cases[] = {
        {"defaults", all_on, true, true, true, true},
        {"no escape", no_escape, false, true, true, false},
        {"no outside", no_outside, true, false, true, true},
        {"no button", no_button, true, true, false, true},
    };
    for (const CloseCase& c : cases) {
        SCOPED_TRACE(c.name);
        using Way = std::function<void()>;
        // An ASSERT inside one of these lambdas returns from the lambda only, so a failed key
        // press is reported and the round still goes on. The point 6, 6 is in the root's corner,
        // clear of the panel.
        const std::pair<const char*, Way> ways[] = {
            {"escape", [] { ASSERT_TRUE(key("escape").ok()); }},
            {"outside", [this] { click(&root(), 1, Qt::LeftButton, {}, QPoint(6, 6)); }},
            {"button", [this] {
                 // Without a close button there is nothing to click. The dialog then stays open,
                 // which is what the "no button" case expects.
                 QWidget* close = root().top_dialog()->findChild<QWidget*>("dialog-close");
                 if (close != nullptr && close->isVisible()) click(close);
             }},
            {"close key", [] { ASSERT_TRUE(key("secondary-w").ok()); }},
        };
        // Same order as ways, since both are read with the same index.
        const bool closes[] = {c.escape, c.outside, c.button, c.close_key};
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(ways[i].first);
            // Closing a dialog adds a line to the log, so the lines of the round before are
            // dropped first.
            log().clear();
            kit::DialogHandle handle = testing::open_probe_dialog(probe_, c.options);
            settle();
            ways[i].second();
            settle();
            EXPECT_EQ(handle.is_open(), !closes[i]);
            for (const std::string& line : log()) {
                // rfind with position 0 matches only at the start, so this is a prefix test. A
                // line without the prefix comes from something that ran behind the dialog.
                EXPECT_TRUE(line.rfind("dialog ", 0) == 0) << "reached behind the dialog: " << line;
            }
            // Closes the dialog where the way tried left it open. Where it is closed already, this
            // second close must do no harm. The next round relies on starting with no dialog.
            handle.close();
            settle();
            EXPECT_TRUE(root().dialogs().empty());
        }
    }
}

// One key press on a prompt and the answer it should give. The answer has three meanings: an index
// into answers, nullopt for a prompt dismissed without an answer, and -1 for a prompt that is
// still open.
struct AnswerKeyCase {
    const char* name;
    PromptLevel level;
    std::vector<std::string> answers;
    const char* focus;  // the button Tab has reached first, or none
    const char* keystroke;  // null: Enter on the keypad
    std::optional<int> answer;  // -1: the dialog stays open
};

// Each case opens a prompt, moves the focus if the case asks for it, presses one key and looks at
// what the callback received. Every case has to end with no dialog, since the next one opens its
// own.
TEST_F(WindowRootTest, ReturnPressesTheDefaultAnswerAndEscapeDismisses) {
    const std::vector<AnswerKeyCase> cases = {
        {"return: the accented answer", PromptLevel::Warning, {"Save", "Don't Save", "Cancel"}, nullptr, "enter", 0},
        {"keypad enter too", PromptLevel::Info, {"OK"}, nullptr, nullptr, 0},
        {"destructive: still the first", PromptLevel::Destructive, {"Keep", "Delete"}, nullptr, "enter", 0},
        {"a focused button answers for itself", PromptLevel::Warning, {"Save", "Cancel"}, "prompt-1", "enter", 1},
        {"space on a focused button", PromptLevel::Warning, {"Save", "Cancel"}, "prompt-1", "space", 1},
        {"escape: no answer", PromptLevel::Warning, {"Save", "Cancel"}, nullptr, "escape", std::nullopt},
        {"ctrl+return is not return", PromptLevel::Info, {"OK"}, nullptr, "secondary-enter", -1},
    };
    for (const AnswerKeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The outer optional tells whether the callback ran, the inner one what it was given.
        // After Escape the outer has a value and the inner is empty, which differs from a callback
        // that never ran.
        std::optional<std::optional<int>> got;
        kit::prompt(&root(), c.level, "Save changes?", "", c.answers, [&](std::optional<int> a) { got = a; });
        settle();
        ASSERT_NE(root().top_dialog(), nullptr);
        // The walk stops after six Tabs, so a button that cannot be reached fails the assertion
        // below instead of looping for ever.
        if (c.focus != nullptr) {
            // Tab until the button has the focus, as a person would reach it.
            for (int i = 0; i < 6 && QApplication::focusWidget() != find(c.focus); ++i) {
                ASSERT_TRUE(key("tab").ok());
                settle();
            }
            ASSERT_EQ(QApplication::focusWidget(), find(c.focus));
        }
        // Qt gives the keypad's Enter its own key code, Key_Enter instead of Key_Return, and marks
        // it with the keypad modifier, so it is sent directly to the focused window.
        if (c.keystroke == nullptr) {
            QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Enter, Qt::KeypadModifier);
        } else {
            ASSERT_TRUE(key(c.keystroke).ok());
        }
        settle();
        if (c.answer == -1) {
            EXPECT_FALSE(got.has_value());
            EXPECT_FALSE(root().dialogs().empty());
            // The callback holds got by reference, and got ends with this pass of the loop. The
            // prompt that stayed open is therefore dismissed before the next case.
            ASSERT_TRUE(key("escape").ok());
            settle();
        } else {
            ASSERT_TRUE(got.has_value());
            // Compares two optionals, so the Escape case passes when both are empty.
            EXPECT_EQ(*got, c.answer);
        }
        EXPECT_TRUE(root().dialogs().empty());
    }
}

// Return has to find the accented button from inside a text field. Cancel is added to the row
// first, so pressing simply the first button would record "cancel" and fail.
TEST_F(WindowRootTest, ReturnInAFieldPressesTheAccentedAnswerWhereverItStands) {
    // A field first, then Cancel before the accented OK: the focus starts in the field.
    struct FieldCase {
        const char* keystroke;
        const char* pressed;  // the answer given, or none
    };
    const FieldCase cases[] = {{"enter", "ok"}, {"secondary-enter", nullptr}, {"escape", nullptr}};
    for (const FieldCase& c : cases) {
        SCOPED_TRACE(c.keystroke);
        std::vector<std::string> pressed;
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        auto* field = new QLineEdit;
        field->setObjectName("probe-field");
        column->addWidget(field);
        auto* footer = new QWidget;
        auto* row = new QHBoxLayout(footer);
        auto* cancel = new controls::PushButton("probe-cancel", "Cancel");
        auto* ok = new controls::PushButton("probe-ok", "OK");
        ok->set_style(controls::ButtonStyle::Accent);
        // Both handlers only record the press and leave the dialog open. They hold pressed by
        // reference, so the dialog is closed and settled before the pass ends and pressed goes
        // away.
        cancel->on_click([&] { pressed.push_back("cancel"); });
        ok->on_click([&] { pressed.push_back("ok"); });
        row->addWidget(cancel);
        row->addWidget(ok);
        kit::DialogOptions options;
        options.id = "probe";
        options.title = "Name";
        options.footer = footer;
        kit::DialogHandle handle = kit::open_dialog(root(), options, content);
        settle();
        // The test means nothing unless the key starts from the field, so the initial focus is
        // checked first.
        ASSERT_EQ(QApplication::focusWidget(), field);
        ASSERT_TRUE(key(c.keystroke).ok());
        settle();
        // A null entry stands for no press, so it becomes an empty list here.
        EXPECT_EQ(pressed, c.pressed ? std::vector<std::string>{c.pressed} : std::vector<std::string>{});
        // The string_view makes this a comparison of text; on the bare pointers it would compare
        // addresses. Only Escape closes this dialog, because OK's handler does not.
        EXPECT_EQ(handle.is_open(), std::string_view(c.keystroke) != "escape");
        handle.close();
        settle();
    }
}

// The dialog stops canvas actions but lets application actions through. Comparing the whole log
// proves both at once: the new-document line is there and no copy line follows it.
TEST_F(WindowRootTest, ApplicationActionsStillRunFromInsideADialog) {
    testing::open_probe_dialog(probe_, {});
    settle();
    ASSERT_TRUE(key("secondary-n").ok());
    ASSERT_TRUE(key("secondary-c").ok());  // a canvas action behind: nothing
    EXPECT_EQ(log(), std::vector<std::string>{"app design::NewDocument"});
}

// Each dialog must remember where the focus was when it opened. The chain runs from the page's
// field to the first dialog's second field and then to the second dialog, and is undone one Escape
// at a time.
TEST_F(WindowRootTest, TwoDialogsCloseTopFirstAndGiveTheFocusBackInTurn) {
    QWidget* field = find("probe-field");
    click(field);
    ASSERT_EQ(QApplication::focusWidget(), field);
    ProbeDialog first;
    first.id = "first";
    testing::open_probe_dialog(probe_, first);
    settle();
    QWidget* first_field = find("first-field-1");
    EXPECT_EQ(QApplication::focusWidget(), first_field);
    // Moves the focus off the field the dialog starts on. Otherwise a dialog that merely focused
    // its first field again would pass as one that restored the focus.
    click(find("first-field-2"));
    ProbeDialog second;
    second.id = "second";
    testing::open_probe_dialog(probe_, second);
    settle();
    EXPECT_EQ(QApplication::focusWidget(), find("second-field-1"));
    // The two dialogs differ in id only, so the same title is listed twice. objectName() is what
    // tells them apart below.
    EXPECT_EQ(root().dialog_titles(), (std::vector<std::string>{"Probe dialog", "Probe dialog"}));

    ASSERT_TRUE(key("escape").ok());
    settle();
    ASSERT_EQ(root().dialogs().size(), 1u);
    EXPECT_EQ(root().top_dialog()->objectName(), "first");
    EXPECT_EQ(QApplication::focusWidget(), find("first-field-2"));
    ASSERT_TRUE(key("escape").ok());
    settle();
    EXPECT_TRUE(root().dialogs().empty());
    EXPECT_EQ(QApplication::focusWidget(), field);
}

// Walks the focus round the upper of two dialogs, forwards and backwards, then closes both and
// checks the order of the log.
TEST_F(WindowRootTest, TabStaysInTheTopDialog) {
    ProbeDialog below;
    below.id = "below";
    testing::open_probe_dialog(probe_, below);
    testing::open_probe_dialog(probe_, {});
    settle();
    kit::DialogPanel* top = root().top_dialog();
    std::set<QWidget*> visited;
    for (int i = 0; i < 30; ++i) {
        // Every seventh step goes back: i = 6, 13, 20 and 27. The other 26 go forward, enough to
        // pass both ends of a five-stop ring several times.
        ASSERT_TRUE(key(i % 7 == 6 ? "shift-tab" : "tab").ok());
        QWidget* focus = QApplication::focusWidget();
        // The panel itself counts as inside. With no focus at all isAncestorOf(nullptr) is false,
        // so a lost focus fails here too, and the message allows for the null.
        ASSERT_TRUE(focus == top || top->isAncestorOf(focus))
            << "Tab " << i << " left the dialog for " << (focus ? focus->objectName().toStdString() : "nothing");
        visited.insert(focus);
    }
    // Three fields, the close button and OK all take their turn.
    EXPECT_EQ(visited.size(), 5u);
    // The result tells whether there was a dialog to close, hence false on the third call. The
    // lower dialog is on top at once, without a settle() between.
    EXPECT_TRUE(kit::close_top_dialog(root()));
    EXPECT_EQ(root().top_dialog()->objectName(), "below");
    EXPECT_TRUE(kit::close_top_dialog(root()));
    EXPECT_FALSE(kit::close_top_dialog(root()));
    settle();
    // The upper dialog was opened with the default id, "dialog", so its line reads "dialog dialog
    // closed". It must come before the line of the dialog below.
    EXPECT_TRUE(log() == std::vector<std::string>({"dialog dialog closed", "dialog below closed"})) << log().size();
}

// Closing on an outside click is switched off, so the dialog must outlast the press and go on
// shielding the canvas from both the mouse and the keys.
TEST_F(WindowRootTest, PressesOnTheScrimReachNothingBehind) {
    ProbeDialog dialog;
    dialog.close_on_outside_click = false;
    testing::open_probe_dialog(probe_, dialog);
    settle();
    QWidget* canvas = find("stub-canvas");
    click(canvas, 1, Qt::LeftButton, {}, QPoint(8, 8));
    QWidget* focus = QApplication::focusWidget();
    EXPECT_TRUE(root().top_dialog()->isAncestorOf(focus));
    // The focus put behind the dialog by code comes back to it at once; keys reach nothing behind.
    canvas->setFocus();
    // Checked without settle(), so the focus has to be back before setFocus() returns, not on a
    // later turn of the event loop.
    EXPECT_EQ(QApplication::focusWidget(), focus);
    ASSERT_TRUE(key("secondary-c").ok());
    ASSERT_TRUE(key("a").ok());
    // The text after << is evaluated only when the expectation fails, so front() is never called
    // on an empty log.
    EXPECT_TRUE(log().empty()) << log().front();
}

// Asks for a panel wider and taller than the window can hold. The panel must shrink to the window
// less a margin, and its body must scroll instead of being cut off.
TEST_F(WindowRootTest, AWideTallDialogFitsASmallWindowAndScrolls) {
    window_->resize(600, 400);
    settle();
    ProbeDialog big;
    big.width = 760;
    big.body_height = 900;
    testing::open_probe_dialog(probe_, big);
    settle();
    kit::DialogPanel* panel = root().top_dialog();
    // Leaves 16 px free on every side: in a 600×400 root the panel may use 568×368.
    const QRect inside = root().rect().adjusted(16, 16, -16, -16);
    EXPECT_TRUE(inside.contains(panel->geometry())) << panel->geometry().width() << "x" << panel->geometry().height();
    // The 760 px asked for are cut to 600 - 32 = 568, so the panel takes all the width there is.
    EXPECT_EQ(panel->width(), 600 - 32);
    auto* scroll = panel->findChild<QScrollArea*>("dialog-scroll");
    ASSERT_NE(scroll, nullptr);
    ASSERT_GT(scroll->verticalScrollBar()->maximum(), 0);
    wheel(find("dialog-tall"), QPoint(0, -240));
    // The bar starts at 0, so a higher value shows that a wheel turn over the body reached the
    // scroll area around it.
    EXPECT_GT(scroll->verticalScrollBar()->value(), 0);
    shoot(window_.get(), "fits-and-scrolls");
}

// Leaves out the close button, the footer, or the title together with the close button. Each
// changes the height around the body, and a panel that reckoned it wrongly would show up as a
// scroll range.
TEST_F(WindowRootTest, ADialogThatFitsDoesNotScroll) {
    ProbeDialog no_button;
    no_button.close_button = false;
    ProbeDialog no_footer;
    no_footer.footer = false;
    ProbeDialog untitled;
    untitled.title = "";
    untitled.close_button = false;
    for (const ProbeDialog& dialog : {ProbeDialog{}, no_button, no_footer, untitled}) {
        kit::DialogHandle handle = testing::open_probe_dialog(probe_, dialog);
        settle();
        auto* scroll = root().top_dialog()->findChild<QScrollArea*>("dialog-scroll");
        // A maximum of 0 means the content is no taller than the viewport.
        EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0)
            << "close button " << dialog.close_button << ", footer " << dialog.footer << ", title " << dialog.title;
        handle.close();
        settle();
    }
}

// The panel has to follow changes on both sides after it is open: a widget added to its content,
// then a smaller window around it.
TEST_F(WindowRootTest, APanelFollowsItsContentAndTheWindow) {
    kit::DialogHandle handle = testing::open_probe_dialog(probe_, {});
    settle();
    kit::DialogPanel* panel = root().top_dialog();
    const int before = panel->height();
    auto* more = new QLineEdit;
    more->setObjectName("added-field");
    // addWidget gives the new field its parent, so it is shown and deleted along with the dialog's
    // content.
    panel->findChild<QWidget*>("dialog-content")->layout()->addWidget(more);
    settle();
    EXPECT_GT(panel->height(), before);
    EXPECT_TRUE(more->isVisible());
    window_->resize(420, 300);
    settle();
    // At 420×300 the space within the margins is 388×268, and the panel must move or shrink into
    // it without being opened again.
    EXPECT_TRUE(root().rect().adjusted(16, 16, -16, -16).contains(panel->geometry()));
}

// The overlay layer lies over the content. A press on a widget placed in the layer belongs to that
// widget; a press anywhere else must pass through to what lies below.
TEST_F(WindowRootTest, OverlaysTakePressesOnlyOnTheirChildren) {
    auto* caption = new controls::PushButton("caption-close", "×", root().overlays());
    bool pressed = false;
    caption->on_click([&] { pressed = true; });
    caption->move(root().width() - 60, 4);
    caption->show();
    settle();
    click(caption);
    EXPECT_TRUE(pressed);
    click(find("probe-field"));
    EXPECT_EQ(QApplication::focusWidget(), find("probe-field")) << "the overlay layer took a press meant for the content";
}

TEST_F(WindowRootTest, TitleAndFooterChangeInPlace) {
    kit::DialogHandle handle = testing::open_probe_dialog(probe_, {});
    settle();
    // The tags are there to show that a title is kept as plain text: both the label and
    // dialog_titles() must give them back letter for letter.
    handle.set_title("Open \u201C<b>Card</b>.olvik\u201D");
    settle();
    auto* title = qobject_cast<kit::TextBlock*>(find("dialog-title"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), QString::fromUtf8("Open \u201C<b>Card</b>.olvik\u201D"));
    EXPECT_EQ(root().dialog_titles(), std::vector<std::string>{"Open \u201C<b>Card</b>.olvik\u201D"});
    const int before = root().top_dialog()->height();
    auto* footer = new controls::PushButton("new-footer", "Done");
    handle.set_footer(footer);
    settle();
    EXPECT_TRUE(footer->isVisible());
    // findChild gives null once the widget has left the root's tree, so this fails if the old
    // footer was only hidden.
    EXPECT_EQ(root().findChild<QWidget*>("dialog-ok"), nullptr) << "the old footer is deleted";
    handle.set_footer(nullptr);
    settle();
    // The comparison height was taken with the first footer in place. Without a footer the panel
    // must give that space back.
    EXPECT_LT(root().top_dialog()->height(), before);
    handle.close();
    settle();
    handle.set_title("after");  // a closed dialog: nothing
    handle.set_footer(new QWidget);
}

// Closes through the dialog's own OK button, not through the handle, and checks that the handle
// and the waiting receiver both learn of it.
TEST_F(WindowRootTest, TheClosedSignalFiresOnceHoweverTheDialogCloses) {
    kit::DialogHandle handle = testing::open_probe_dialog(probe_, {});
    async::OneshotReceiver<kit::Closed> closed = handle.closed();
    settle();
    click(find("dialog-ok"));
    settle();
    EXPECT_FALSE(handle.is_open());
    // A wait of 0 ms does not block, so the signal must have arrived by the time the click has
    // settled.
    auto fired = closed.wait_for(0ms);
    ASSERT_TRUE(fired.has_value());
    EXPECT_TRUE(fired->ok());
}

// ---- Notices ----

TEST_F(WindowRootTest, PlainAndSuccessLeaveAtFourSecondsWarningsAndErrorsStay) {
    kit::notify(&root(), {NoticeKind::Plain, "Plain"});
    kit::notify(&root(), {NoticeKind::Success, "Saved"});
    kit::notify(&root(), {NoticeKind::Warning, "Careful"});
    kit::notify(&root(), {NoticeKind::Error, "Broken"});
    settle();
    // One millisecond short of the limit all four are up; the next one takes away the two that are
    // timed. Testing both sides pins the limit to exactly 4000 ms.
    advance(3999ms);
    EXPECT_EQ(root().notices().size(), 4u);
    advance(1ms);
    EXPECT_EQ(root().notices(), (std::vector<Notice>{{NoticeKind::Warning, "Careful"}, {NoticeKind::Error, "Broken"}}));
    advance(10min);
    EXPECT_EQ(root().notices().size(), 2u);
    // toasts() and notices() list in the same order, so index 1 is the error that followed the
    // warning.
    click(root().toasts()[1]->findChild<QWidget*>("notice-close"));
    settle();
    EXPECT_EQ(root().notices(), (std::vector<Notice>{{NoticeKind::Warning, "Careful"}}));
}

// Leaving the notice starts its time afresh. One second had passed before the hover, yet after the
// pointer leaves it is still up at 3999 ms and goes at 4000, not at the 3000 that were left.
TEST_F(WindowRootTest, HoverHoldsANotice) {
    kit::notify(&root(), {NoticeKind::Plain, "Held"});
    settle();
    advance(1000ms);
    hover(root().toasts()[0]);
    advance(10s);
    EXPECT_EQ(root().notices().size(), 1u);
    hover(find("stub-canvas"));
    advance(3999ms);
    EXPECT_EQ(root().notices().size(), 1u);
    advance(1ms);
    EXPECT_TRUE(root().notices().empty());
}

// Errors do not time out, so only the limit of five can remove any. Of seven, the two oldest go
// and 3 to 7 stay, oldest first.
TEST_F(WindowRootTest, SevenShowTheNewestFiveAndARepeatRestarts) {
    for (int n = 1; n <= 7; ++n) kit::notify(&root(), {NoticeKind::Error, "Error " + std::to_string(n)});
    settle();
    ASSERT_EQ(root().notices().size(), 5u);
    EXPECT_EQ(root().notices().front().text, "Error 3");
    EXPECT_EQ(root().notices().back().text, "Error 7");

    for (kit::Toast* toast : root().toasts()) toast->close_toast();
    settle();
    kit::notify(&root(), {NoticeKind::Success, "Copied"});
    advance(3000ms);
    kit::notify(&root(), {NoticeKind::Success, "Copied"});
    advance(3000ms);
    kit::notify(&root(), {NoticeKind::Success, "Copied"});
    settle();
    EXPECT_EQ(root().notices(), (std::vector<Notice>{{NoticeKind::Success, "Copied"}}));
    // The repeats came at 3000 and 6000 ms, so the notice is due at 10000. It outlived the 4000 of
    // its first showing, and three calls left a single entry.
    advance(3999ms);
    EXPECT_EQ(root().notices().size(), 1u) << "each repeat restarts the four seconds";
    advance(1ms);
    EXPECT_TRUE(root().notices().empty());
}

// One action beside the text: pressing it leaves the notice up; the one who showed it takes it back.
TEST_F(WindowRootTest, ANoticeOffersOneActionAndLeavesWhenWithdrawn) {
    int ran = 0;
    kit::notify(&root(), {NoticeKind::Warning, "Not uploaded", NoticeAction{"Try Again", [&ran] { ++ran; }}});
    kit::notify(&root(), {NoticeKind::Warning, "Other"});
    settle();
    ASSERT_EQ(root().toasts().size(), 2u);
    kit::Toast* offering = root().toasts()[0];
    auto* action = offering->findChild<controls::PushButton*>("notice-action");
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->label(), "Try Again");
    EXPECT_TRUE(offering->rect().contains(action->geometry())) << "whole inside its notice";
    EXPECT_GE(action->geometry().top(), offering->findChild<QWidget*>("notice-text")->geometry().bottom())
        << "under the text";
    // The second warning was posted without an action, so it must have no button at all, hidden or
    // not.
    EXPECT_EQ(root().toasts()[1]->findChild<QWidget*>("notice-action"), nullptr);
    click(action);
    settle();
    EXPECT_EQ(ran, 1);
    advance(10min);
    EXPECT_EQ(root().notices().size(), 2u) << "pressed or not, a warning stays";
    // The notice is picked by its text, so the other warning stays.
    kit::withdraw(&root(), "Not uploaded");
    settle();
    EXPECT_EQ(root().notices(), (std::vector<Notice>{{NoticeKind::Warning, "Other"}}));
}

// Text from outside must be shown letter for letter and cut to a size the window can lay out
// quickly. The first part looks at markup, the second at a megabyte of text, the rest at
// outside_text() itself.
TEST_F(WindowRootTest, OutsideTextIsPlainAndCut) {
    const std::string img = "<img src=file:///etc/passwd><b>bold</b>";
    kit::notify(&root(), {NoticeKind::Error, img});
    settle();
    auto* text = root().toasts()[0]->findChild<kit::TextBlock*>("notice-text");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text().toStdString(), img);

    std::string huge(1 << 20, 'x');
    // A line break at every hundredth character brings the twelfth at index 1200. The line limit
    // therefore cuts this text before the limit of 2000 characters does.
    for (std::size_t i = 100; i < huge.size(); i += 100) huge[i] = '\n';
    // The steady clock measures real time here; the fake clock stands still unless advanced. The
    // repaint is inside the span, so drawing counts as well as cutting and layout.
    const auto start = std::chrono::steady_clock::now();
    kit::notify(&root(), {NoticeKind::Error, huge});
    settle();
    root().repaint();
    const auto took = std::chrono::steady_clock::now() - start;
    auto* cut = root().toasts()[1]->findChild<kit::TextBlock*>("notice-text");
    EXPECT_EQ(cut->text().count('\n'), kit::kTextMaxLines - 1);
    EXPECT_TRUE(cut->text().endsWith(QChar(0x2026)));
    // The limits by case: characters, lines, non-ASCII text that fits (no mark), a pair never split.
    EXPECT_EQ(kit::outside_text(std::string(5000, 'y')).size(), kit::kTextMaxChars + 1);
    // Exactly at the limit nothing is cut and no mark is added.
    EXPECT_EQ(kit::outside_text(std::string(2000, 'y')), QString(2000, 'y'));
    EXPECT_EQ(kit::outside_text("\u201Cq\u201D \u00e9"), QString::fromUtf8("\u201Cq\u201D \u00e9"));
    EXPECT_EQ(kit::outside_text("1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n13"),
              QString::fromUtf8("1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\u2026"));
    // After 1999 letters the first emoji takes UTF-16 units 2000 and 2001. A cut at 2000 would
    // keep only its first half, which is not a character.
    std::string emoji = std::string(1999, 'a');
    for (int i = 0; i < 3000; ++i) emoji += "\U0001F600";
    const QString cut_pair = kit::outside_text(emoji);
    EXPECT_EQ(cut_pair.size(), 2000);  // 1999 letters, the half pair dropped, then the mark
    EXPECT_FALSE(cut_pair[1998].isHighSurrogate());
    EXPECT_LT(took, 50ms);
    shoot(window_.get(), "plain-text");
}

TEST_F(WindowRootTest, NothingForAGoneRoot) {
    // QPointer turns null when the object is deleted, so the call below passes a null root, as a
    // late reply would after its window has closed.
    QPointer<kit::WindowRoot> gone = new kit::WindowRoot;
    delete gone.data();
    kit::notify(gone.data(), {NoticeKind::Error, "late"});  // null: nothing, no crash
    EXPECT_TRUE(gone.isNull());
}

// ---- Router ----

TEST_F(WindowRootTest, KeyTextFollowsTheContext) {
    EXPECT_EQ(actions::key_text(actions::ActionId::Save, probe_.canvas), "Ctrl+S");
    EXPECT_EQ(actions::key_text(actions::ActionId::Save, probe_.probe), "Ctrl+S");
    // Save and Save As have their keys in any context, even a null one. Copy is bound on the
    // canvas only, so elsewhere its key text is empty.
    EXPECT_EQ(actions::key_text(actions::ActionId::SaveAs, nullptr), "Ctrl+Shift+S");
    EXPECT_EQ(actions::key_text(actions::ActionId::Copy, probe_.canvas), "Ctrl+C");
    EXPECT_EQ(actions::key_text(actions::ActionId::Copy, probe_.probe), "");
}

// The focus is in the field when the menu opens, yet Copy must go to the canvas, the context the
// menu was built for. Once the menu has closed the field must have the focus again.
TEST_F(WindowRootTest, MenuEntriesDispatchFromTheirContextAfterTheMenuCloses) {
    click(find("probe-field"));
    click(find("menu-probe"));
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    QStringList texts;
    for (QAction* action : menu->actions()) texts << action->text();
    // QMenu shows what follows the tab character as the key column, so the key is part of the
    // entry's text.
    EXPECT_EQ(texts, (QStringList{"Save\tCtrl+S", "Copy\tCtrl+C", "Undo\tCtrl+Z", "Select All\tCtrl+A"}));
    // The key is shown as text only. A shortcut set on the QAction would let Qt act on the key
    // itself, beside the router.
    for (QAction* action : menu->actions()) EXPECT_TRUE(action->shortcut().isEmpty());
    shoot(window_.get(), "menu");
    ASSERT_TRUE(choose_menu("Copy").ok());
    settle();
    EXPECT_EQ(log(), std::vector<std::string>{"canvas design::Copy"});
    EXPECT_EQ(QApplication::focusWidget(), find("probe-field"));
}

TEST_F(WindowRootTest, AGoneContextFallsBackToTheFocus) {
    click(find("probe-pad"));
    auto* context = new QWidget(&root());
    QMenu* menu = testing::open_probe_menu(probe_, context);
    // The context goes after the menu was built and before an entry is chosen, so the entry has to
    // notice this when it runs. It then falls back to the focused pad, as the log line shows.
    delete context;
    menu->popup(root().mapToGlobal(QPoint(40, 40)));
    settle();
    ASSERT_TRUE(choose_menu("Select All").ok());
    settle();
    EXPECT_EQ(log(), std::vector<std::string>{"probe design::SelectAll"});
}

// ---- Pictures ----

TEST_F(WindowRootTest, Pictures) {
    for (kit::Mode mode : {kit::Mode::Light, kit::Mode::Dark}) {
        palette::apply(mode);
        const std::string suffix = mode == kit::Mode::Light ? "-light" : "-dark";
        kit::notify(&root(), {NoticeKind::Plain, "Exported Poster export.html"});
        kit::notify(&root(), {NoticeKind::Success, "Copied"});
        kit::notify(&root(), {NoticeKind::Warning, "The keyring is locked: designs open, but cannot be saved."});
        kit::notify(&root(), {NoticeKind::Error, "Could not save: Permission denied\n/home/me/designs/Card.olvik"});
        settle();
        shoot(window_.get(), "notices" + suffix);
        const std::pair<const char*, ProbeDialog> variants[] = {
            {"default", ProbeDialog{}},
            {"no-close-button", [] { ProbeDialog d; d.close_button = false; return d; }()},
            {"no-footer", [] { ProbeDialog d; d.footer = false; d.fields = 1; return d; }()},
            {"wide", [] { ProbeDialog d; d.width = 760; d.body_height = 600; return d; }()},
        };
        // The notices stay up behind these pictures, because the fake clock is not advanced.
        for (const auto& [name, dialog] : variants) {
            kit::DialogHandle handle = testing::open_probe_dialog(probe_, dialog);
            settle();
            shoot(window_.get(), std::string("dialog-") + name + suffix);
            handle.close();
            settle();
        }
        ProbeDialog lower;
        lower.id = "lower";
        kit::DialogHandle a = testing::open_probe_dialog(probe_, lower);
        ProbeDialog upper;
        // Narrower than the default, so the lower dialog shows around the upper one in the
        // picture.
        upper.width = 300;
        upper.fields = 1;
        kit::DialogHandle b = testing::open_probe_dialog(probe_, upper);
        settle();
        shoot(window_.get(), "dialog-stacked" + suffix);
        b.close();
        a.close();
        // Warnings and errors never leave by themselves, so they are closed here to keep them out
        // of the dark pictures.
        for (kit::Toast* toast : root().toasts()) toast->close_toast();
        settle();
    }
    // The palette outlives this window, so the light one is put back.
    palette::apply(kit::Mode::Light);
}

}  // namespace
}  // namespace olvik::ui_test
