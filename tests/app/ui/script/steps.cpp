// The steps and dumps every target understands.
#include <QApplication>
#include <QMimeData>
#include <QRectF>
#include <QTest>
#include <QWidget>

#include "dump.h"
#include "input.h"
#include "script.h"

namespace olvik::ui_script {

namespace {

// A default Json is null, the answer for a step that prints nothing.
Result<Json> done() {
    return Json();
}

// Keeps the error of an input call but drops its value, so success answers null whatever T is.
template <typename T>
Result<Json> done_or_error(const ui_test::Result<T>& outcome) {
    if (!outcome.ok()) return design_core::err(outcome.error());
    return Json();
}

Result<Json> wrong_use(const std::string& usage) {
    return design_core::err("usage: " + usage);
}

Result<Qt::MouseButton> button_named(const std::string& name) {
    if (name == "left") return Qt::LeftButton;
    if (name == "right") return Qt::RightButton;
    if (name == "middle") return Qt::MiddleButton;
    return design_core::err("not a mouse button: \"" + name + "\" (left, right or middle)");
}

// Rebuilds text that was split into arguments, with one space between them: {"pad-a", "two",
// "words"} from 1 gives "two words". A start past the end gives an empty text.
QString joined(const Args& args, std::size_t from) {
    QString text;
    for (std::size_t i = from; i < args.size(); ++i) {
        if (i > from) text += ' ';
        text += QString::fromStdString(args[i]);
    }
    return text;
}

// Steps on one element with an optional button: "press ID [BUTTON]".
template <typename Fn>
StepFn on_element_with_button(std::string usage, Fn fn) {
    // The usage and the function are captured by copy, because the returned step outlives this
    // call. Both arguments are checked before fn runs, so a wrong button name sends no input.
    return [usage, fn](Run&, const Args& args) -> Result<Json> {
        if (args.empty() || args.size() > 2) return wrong_use(usage);
        Result<QWidget*> target = element(args[0]);
        if (!target.ok()) return design_core::err(target.error());
        Result<Qt::MouseButton> button = button_named(args.size() == 2 ? args[1] : "left");
        if (!button.ok()) return design_core::err(button.error());
        fn(target.value(), button.value());
        return done();
    };
}

const StepRegistration click_step(
    "click", "click ID [COUNT] [left|right|middle]", [](Run&, const Args& args) -> Result<Json> {
        if (args.empty() || args.size() > 3) return wrong_use("click ID [COUNT] [left|right|middle]");
        Result<QWidget*> target = element(args[0]);
        if (!target.ok()) return design_core::err(target.error());
        int count = 1;
        Qt::MouseButton button = Qt::LeftButton;
        // Count and button may come in either order: "click pad-a 2 right" equals "click pad-a
        // right 2". A leading digit decides, so "3x" is refused as a count and "-1" as a button.
        // If a kind is given twice, the later one wins.
        for (std::size_t i = 1; i < args.size(); ++i) {
            if (!args[i].empty() && std::isdigit(static_cast<unsigned char>(args[i][0]))) {
                Result<int> parsed = parse_int(args[i], "a click count");
                // The value may be read only after ok(), so the order of these tests matters.
                if (!parsed.ok() || parsed.value() < 1 || parsed.value() > 10) {
                    return design_core::err("not a click count (1 to 10): \"" + args[i] + "\"");
                }
                count = parsed.value();
            } else {
                Result<Qt::MouseButton> named = button_named(args[i]);
                if (!named.ok()) return design_core::err(named.error());
                button = named.value();
            }
        }
        // This comes after all the checks, so a step that fails leaves the scroll position alone.
        scroll_into_view(target.value());
        ui_test::click(target.value(), count, button);
        return done();
    });

// Press and release are separate steps so that others can run while the button is down, such as a
// hover over another element. A script has to pair them itself, naming the same button in both.
const StepRegistration press_step("press", "press ID [BUTTON]",
                                  on_element_with_button("press ID [BUTTON]",
                                                         [](QWidget* target, Qt::MouseButton button) {
                                                             ui_test::press(target, button);
                                                         }));
const StepRegistration release_step("release", "release ID [BUTTON]",
                                    on_element_with_button("release ID [BUTTON]",
                                                           [](QWidget* target, Qt::MouseButton button) {
                                                               ui_test::release(target, button);
                                                           }));

const StepRegistration hover_step("hover", "hover ID", [](Run&, const Args& args) -> Result<Json> {
    if (args.size() != 1) return wrong_use("hover ID");
    Result<QWidget*> target = element(args[0]);
    if (!target.ok()) return design_core::err(target.error());
    ui_test::hover(target.value());
    return done();
});

const StepRegistration drag_step("drag", "drag FROM TO", [](Run&, const Args& args) -> Result<Json> {
    if (args.size() != 2) return wrong_use("drag FROM TO");
    Result<QWidget*> from = element(args[0]);
    if (!from.ok()) return design_core::err(from.error());
    Result<QWidget*> to = element(args[1]);
    if (!to.ok()) return design_core::err(to.error());
    // window() gives the top-level widget of each element, so one in a dialog and one in the
    // window behind it are refused, even though the dialog's parent is that window.
    if (from.value()->window() != to.value()->window()) return design_core::err("a drag stays in one window");
    ui_test::drag(from.value(), to.value());
    return done();
});

const StepRegistration wheel_step("wheel", "wheel ID DY [DX]", [](Run&, const Args& args) -> Result<Json> {
    if (args.size() < 2 || args.size() > 3) return wrong_use("wheel ID DY [DX]");
    Result<QWidget*> target = element(args[0]);
    if (!target.ok()) return design_core::err(target.error());
    Result<int> dy = parse_int(args[1], "a wheel turn");
    if (!dy.ok()) return design_core::err(dy.error());
    // A missing DX counts as 0. The script gives DY first but QPoint takes x first, so "wheel
    // scroller -120" becomes QPoint(0, -120).
    Result<int> dx = args.size() == 3 ? parse_int(args[2], "a wheel turn") : Result<int>(0);
    if (!dx.ok()) return design_core::err(dx.error());
    ui_test::wheel(target.value(), QPoint(dx.value(), dy.value()));
    return done();
});

const StepRegistration key_step("key", "key KEYSTROKE", [](Run&, const Args& args) -> Result<Json> {
    if (args.size() != 1) return wrong_use("key KEYSTROKE");
    return done_or_error(ui_test::key(args[0]));
});

const StepRegistration type_step("type", "type TEXT", [](Run&, const Args& args) -> Result<Json> {
    if (args.empty()) return wrong_use("type TEXT");
    // Checked first so that a script without a focused window gets an error and not a silent
    // success.
    if (QGuiApplication::focusWindow() == nullptr)
        return design_core::err("no window has the keyboard focus");
    ui_test::type(joined(args, 0));
    return done();
});

// An object that does not answer a query gives an invalid variant, reported as null to keep it
// apart from an empty rectangle of four zeros. Otherwise the answer is the array x, y, width,
// height.
Json rect_of(const QVariant& value) {
    if (!value.isValid()) return Json();
    const QRectF r = value.toRectF();
    return Json{r.x(), r.y(), r.width(), r.height()};
}

// An input method at the focus: "ime TEXT" commits TEXT; "ime preedit TEXT [cursor N]" shows a
// composition, "ime commit TEXT [from F len L]" commits over a range (UTF-16 units, from the composition's
// start or the cursor), "ime cancel" ends the composition, "ime query" answers Qt's queries.
constexpr const char* kImeUsage =
    "ime TEXT | ime preedit TEXT [cursor N] | ime commit TEXT [from F len L] | ime cancel | ime query";
const StepRegistration ime_step("ime", kImeUsage, [](Run&, const Args& args) -> Result<Json> {
    if (args.empty()) return wrong_use(kImeUsage);
    // This asks for a focused object, where "type" is content with a focused window, because input
    // method events and queries are addressed to the object.
    if (QGuiApplication::focusObject() == nullptr) return design_core::err("nothing has the keyboard focus");
    const std::string& what = args[0];
    // "cancel" and "query" are commands only when they stand alone: "ime cancel now" falls through
    // to the last line and commits "cancel now". To commit the bare word, write "ime commit
    // cancel".
    if (what == "cancel" && args.size() == 1) {
        ui_test::ime_cancel();
        return done();
    }
    if (what == "query" && args.size() == 1) {
        const QVariant enabled = ui_test::ime_query(Qt::ImEnabled);
        return Json{{"enabled", enabled.isValid() && enabled.toBool()},
                    {"surrounding", ui_test::ime_query(Qt::ImSurroundingText).toString().toStdString()},
                    {"cursor", ui_test::ime_query(Qt::ImCursorPosition).toInt()},
                    {"anchor", ui_test::ime_query(Qt::ImAnchorPosition).toInt()},
                    {"selection", ui_test::ime_query(Qt::ImCurrentSelection).toString().toStdString()},
                    {"before", ui_test::ime_query(Qt::ImTextBeforeCursor).toString().toStdString()},
                    {"after", ui_test::ime_query(Qt::ImTextAfterCursor).toString().toStdString()},
                    {"cursor_rect", rect_of(ui_test::ime_query(Qt::ImCursorRectangle))},
                    {"anchor_rect", rect_of(ui_test::ime_query(Qt::ImAnchorRectangle))},
                    {"hints", ui_test::ime_query(Qt::ImHints).toInt()}};
    }
    if ((what == "preedit" || what == "commit") && args.size() >= 2) {
        // The named numbers at the end, then the text before them.
        std::size_t end = args.size();
        // Left empty when the script gives no cursor, so ime_preedit can tell that from a cursor
        // at 0.
        std::optional<int> cursor;
        int from = 0, length = 0;
        // Reads name and number pairs backwards. "ime commit ab from -2 len 2" has six arguments:
        // len = 2 leaves four, from = -2 leaves two, and the text is "ab". The limit of 4 keeps
        // the command and at least one word of text, so "ime preedit cursor 3" composes the text
        // "cursor 3".
        while (end >= 4) {
            const std::string& name = args[end - 2];
            const bool known = what == "preedit" ? name == "cursor" : name == "from" || name == "len";
            // The first word that is not a known name ends the scan, and everything before it
            // stays text.
            if (!known) break;
            Result<int> n = parse_int(args[end - 1], name.c_str());
            // A known name followed by something else is an error and not text: "ime commit go
            // from here" fails on "here".
            if (!n.ok()) return design_core::err(n.error());
            if (name == "cursor") cursor = n.value();
            if (name == "from") from = n.value();
            if (name == "len") length = n.value();
            end -= 2;
        }
        // Cuts off the pairs already read, then skips the command word.
        const QString text = joined(Args(args.begin(), args.begin() + std::ptrdiff_t(end)), 1);
        if (what == "preedit") {
            ui_test::ime_preedit(text, cursor);
        } else {
            ui_test::ime_commit(text, from, length);
        }
        return done();
    }
    // Anything else is text to commit, including a lone "preedit" or "commit" with nothing after
    // it.
    ui_test::ime_commit(joined(args, 0));
    return done();
});

const StepRegistration focus_step("focus", "focus ID", [](Run&, const Args& args) -> Result<Json> {
    if (args.size() != 1) return wrong_use("focus ID");
    Result<QWidget*> target = element(args[0]);
    if (!target.ok()) return design_core::err(target.error());
    // The step does not check that the focus arrived, and a disabled widget does not take it;
    // "dump focus" shows where it is.
    target.value()->setFocus(Qt::OtherFocusReason);
    return done();
});

const StepRegistration menu_step("menu", "menu LABEL [> LABEL ...]",
                                 [](Run&, const Args& args) -> Result<Json> {
                                     if (args.empty()) return wrong_use("menu LABEL [> LABEL ...]");
                                     // The ">" signs are passed on as part of the text, so
                                     // choose_menu receives a path such as "Export > PNG" in one
                                     // string.
                                     return done_or_error(
                                         ui_test::choose_menu(joined(args, 0).toStdString()));
                                 });

const StepRegistration answer_step("answer", "answer BUTTON-LABEL",
                                   [](Run&, const Args& args) -> Result<Json> {
                                       if (args.empty()) return wrong_use("answer BUTTON-LABEL");
                                       // Joined so that a button label of several words needs no
                                       // quoting.
                                       return done_or_error(ui_test::answer(joined(args, 0).toStdString()));
                                   });

const StepRegistration file_step("file", "file PATH", [](Run&, const Args& args) -> Result<Json> {
    // Unlike a label, a path is not joined from several arguments, so one with spaces must arrive
    // as a single argument.
    if (args.size() != 1) return wrong_use("file PATH");
    return done_or_error(ui_test::choose_file(QString::fromStdString(args[0])));
});

const StepRegistration drop_step("drop", "drop ID TEXT", [](Run&, const Args& args) -> Result<Json> {
    if (args.size() < 2) return wrong_use("drop ID TEXT");
    Result<QWidget*> target = element(args[0]);
    if (!target.ok()) return design_core::err(target.error());
    // The data lives on the stack and is gone when the step returns, so a widget must take what it
    // needs during the drop.
    QMimeData data;
    data.setText(joined(args, 1));
    // A target that refuses the text makes the step fail, so a script notices a drop that had no
    // effect.
    if (!ui_test::drop(target.value(), data))
        return design_core::err("nothing at \"" + args[0] + "\" took the drop");
    return done();
});

const StepRegistration advance_step("advance", "advance MS", [](Run& run, const Args& args) -> Result<Json> {
    if (args.size() != 1) return wrong_use("advance MS");
    // The pointer is empty unless the run was started with a fake clock; real time cannot be
    // moved, and "wait" serves there.
    if (!run.fake_clock) return design_core::err("advance needs --fake-clock");
    Result<int> ms = parse_int(args[0], "milliseconds");
    // Time does not go backwards, so a negative number is refused along with text that is no
    // number.
    if (!ms.ok() || ms.value() < 0) return design_core::err("not milliseconds: \"" + args[0] + "\"");
    run.fake_clock->advance(std::chrono::milliseconds(ms.value()));
    // Lets the work set off by the moved clock finish before the next step looks at the window.
    ui_test::settle();
    return done();
});

const StepRegistration wait_step("wait", "wait MS", [](Run&, const Args& args) -> Result<Json> {
    if (args.size() != 1) return wrong_use("wait MS");
    Result<int> ms = parse_int(args[0], "milliseconds");
    if (!ms.ok() || ms.value() < 0 || ms.value() > 60000) {
        return design_core::err("not milliseconds (0 to 60000): \"" + args[0] + "\"");
    }
    // qWait keeps the event loop running, so timers and repaints go on during the wait, which a
    // plain sleep would hold up. The limit of 60000 keeps one step to a minute.
    QTest::qWait(ms.value());
    return done();
});

const DumpRegistration windows_dump("windows", [](Run&, const Args&) -> Result<Json> {
    return ui_test::dump_windows();
});
const DumpRegistration clipboard_dump("clipboard", [](Run&, const Args&) -> Result<Json> {
    return ui_test::dump_clipboard();
});
const DumpRegistration ids_dump("ids", [](Run&, const Args&) -> Result<Json> {
    return Json(ui_test::element_ids());
});
const DumpRegistration focus_dump("focus", [](Run&, const Args&) -> Result<Json> {
    QWidget* focus = QApplication::focusWidget();
    // Having no focused widget is a valid answer, null, and not an error.
    if (focus == nullptr) return Json();
    return ui_test::dump(focus);
});

// Looks the word up in three places: the target's own dumps, the common ones, then the ids of
// elements. An earlier match hides a later one, so an element with the id "focus" cannot be dumped
// by name.
const StepRegistration dump_step("dump", "dump [WHAT|ID]", [](Run& run, const Args& args) -> Result<Json> {
    const std::string what = args.empty() ? "windows" : args[0];
    // The dump receives what follows its name; with no arguments at all there is nothing to skip,
    // and begin() + 1 would run past the end.
    const Args rest(args.empty() ? args.begin() : args.begin() + 1, args.end());
    if (auto target = targets().find(run.target); target != targets().end()) {
        if (auto own = target->second.dumps.find(what); own != target->second.dumps.end())
            return own->second(run, rest);
    }
    if (auto common = dumps().find(what); common != dumps().end()) return common->second(run, rest);
    Result<QWidget*> widget = element(what);
    if (!widget.ok()) return design_core::err(widget.error());
    return ui_test::dump(widget.value());
});

}  // namespace

}  // namespace olvik::ui_script
