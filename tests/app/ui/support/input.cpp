#include "input.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QDropEvent>
#include <QFileDialog>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QStyleHints>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

#include <algorithm>

#include "app/actions/key_table.h"
#include "app/actions/keymap.h"
#include "design-core/base/check.h"

namespace olvik::ui_test {

namespace {

// The window system's view of the pointer: where it is and which buttons are down.
struct Pointer {
    QPointer<QWindow> window;
    QPoint position;
    Qt::MouseButtons buttons;
};

Pointer& pointer() {
    static Pointer state;
    return state;
}

QWindow* window_of(QWidget* widget) {
    QWidget* top = widget->window();
    QWindow* handle = top->windowHandle();
    OLVIK_CHECK(handle != nullptr, "input goes to a shown window");
    return handle;
}

// A widget's default spot is the centre of its visible part (a long label in a scroll area is mostly
// out of sight).
QPoint in_window(QWidget* widget, Spot at) {
    QRect visible = widget->rect();
    for (const QWidget* ancestor = widget; !ancestor->isWindow(); ancestor = ancestor->parentWidget()) {
        const QWidget* parent = ancestor->parentWidget();
        visible &= QRect(widget->mapFrom(parent, QPoint(0, 0)), parent->size());
    }
    const QPoint centre = visible.isEmpty() ? widget->rect().center() : visible.center();
    return widget->mapTo(widget->window(), at.value_or(centre));
}

// One step of the simulated clock that stamps the events; a series of clicks shares it.
void tick(int by = 1) {
    QTest::lastMouseTimestamp += by;
}

// Longer than any double-click interval: the next press starts a new series.
void end_series() {
    tick(
        std::max(QGuiApplication::styleHints()->mouseDoubleClickInterval(), QTest::mouseDoubleClickInterval) +
        1);
}

void mouse(QWindow* window, QPoint position, Qt::MouseButton button, QEvent::Type type,
           Qt::KeyboardModifiers modifiers = {}) {
    Pointer& state = pointer();
    if (type == QEvent::MouseButtonPress) state.buttons |= button;
    if (type == QEvent::MouseButtonRelease) state.buttons &= ~button;
    state.window = window;
    state.position = position;
    QTestPrivate::qtestMouseButtons = state.buttons;
    qt_handleMouseEvent(window, position, window->mapToGlobal(position), state.buttons, button, type,
                        modifiers, static_cast<int>(QTest::lastMouseTimestamp));
    QCoreApplication::processEvents();
}

void move(QWindow* window, QPoint position, Qt::KeyboardModifiers modifiers = {}) {
    tick();
    mouse(window, position, Qt::NoButton, QEvent::MouseMove, modifiers);
}

// Moves the pointer to a point of `window` in a few steps, as a hand does, so that the widgets on the
// way see it pass.
void move_in_steps(QWindow* window, QPoint to, Qt::KeyboardModifiers modifiers = {}) {
    Pointer& state = pointer();
    const QPoint from = state.window == window ? state.position : to;
    constexpr int steps = 4;
    for (int step = 1; step <= steps; ++step) move(window, from + (to - from) * step / steps, modifiers);
}

std::optional<Qt::Key> key_of(QChar c) {
    if (c.isNull()) return std::nullopt;
    const char16_t code = c.toUpper().unicode();
    // Qt's key codes for Latin-1 are the upper-case code points.
    if (code >= 0x20 && code <= 0xff) return static_cast<Qt::Key>(code);
    return Qt::Key_unknown;
}

QWidget* front_dialog() {
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    for (QWidget* window : visible_windows()) {
        if (qobject_cast<QDialog*>(window) != nullptr) return window;
    }
    return nullptr;
}

}  // namespace

void settle() {
    for (int turn = 0; turn < 3; ++turn) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

void press(QWidget* target, Qt::MouseButton button, Spot at, Qt::KeyboardModifiers modifiers) {
    QWindow* window = window_of(target);
    const QPoint position = in_window(target, at);
    move_in_steps(window, position);
    tick();
    mouse(window, position, button, QEvent::MouseButtonPress, modifiers);
}

void release(QWidget* target, Qt::MouseButton button, Spot at) {
    QWindow* window = window_of(target);
    const QPoint position = in_window(target, at);
    if (pointer().position != position || pointer().window != window) move_in_steps(window, position);
    tick();
    mouse(window, position, button, QEvent::MouseButtonRelease);
    end_series();
}

void click(QWidget* target, int count, Qt::MouseButton button, Qt::KeyboardModifiers modifiers, Spot at) {
    QPointer<QWindow> window = window_of(target);
    const QPoint position = in_window(target, at);
    move_in_steps(window, position);
    for (int i = 0; i < count && window; ++i) {
        tick();
        mouse(window, position, button, QEvent::MouseButtonPress, modifiers);
        if (!window) break;  // the press closed the window
        tick();
        mouse(window, position, button, QEvent::MouseButtonRelease, modifiers);
    }
    end_series();
}

void hover(QWidget* target, Spot at, Qt::KeyboardModifiers modifiers) {
    move_in_steps(window_of(target), in_window(target, at), modifiers);
}

void drag(QWidget* from, QWidget* to, Qt::MouseButton button, Spot from_at, Spot to_at) {
    QWindow* window = window_of(from);
    press(from, button, from_at);
    // Past the drag distance at once, then over to the target.
    const int distance = QGuiApplication::styleHints()->startDragDistance() + 1;
    move(window, pointer().position + QPoint(distance, distance));
    OLVIK_CHECK(window_of(to) == window, "a drag stays in one window");
    move_in_steps(window, in_window(to, to_at));
    tick();
    mouse(window, pointer().position, button, QEvent::MouseButtonRelease);
    end_series();
}

void wheel(QWidget* target, QPoint angle_delta, Spot at) {
    QWindow* window = window_of(target);
    const QPoint position = in_window(target, at);
    move_in_steps(window, position);
    tick();
    QWheelEvent event(position, window->mapToGlobal(position), QPoint(), angle_delta, pointer().buttons,
                      QGuiApplication::keyboardModifiers(), Qt::NoScrollPhase, false);
    event.setTimestamp(QTest::lastMouseTimestamp);
    // Spontaneous, as from the window system: the widget window hit-tests it and an ignored turn
    // propagates to the parents. (sendEvent would clear the mark; notify keeps it.)
    QSpontaneKeyEvent::setSpontaneous(&event);
    QCoreApplication::instance()->notify(window, &event);
    QCoreApplication::processEvents();
}

void wheel(QWidget* target, QPoint angle_delta, QPoint pixel_delta, Qt::KeyboardModifiers modifiers, Spot at) {
    QWindow* window = window_of(target);
    const QPoint position = in_window(target, at);
    move_in_steps(window, position);
    tick();
    QWheelEvent event(position, window->mapToGlobal(position), pixel_delta, angle_delta, pointer().buttons, modifiers,
                      Qt::NoScrollPhase, false);
    event.setTimestamp(QTest::lastMouseTimestamp);
    QSpontaneKeyEvent::setSpontaneous(&event);
    QCoreApplication::instance()->notify(window, &event);
    QCoreApplication::processEvents();
}

void pinch(QWidget* target, double delta, Spot at) {
    QWindow* window = window_of(target);
    const QPoint position = in_window(target, at);
    move_in_steps(window, position);
    tick();
    const QPointF global = window->mapToGlobal(QPointF(position));
    auto send = [&](Qt::NativeGestureType type, double value) {
        QNativeGestureEvent event(type, QPointingDevice::primaryPointingDevice(), 2, QPointF(position), QPointF(position),
                                  global, value, QPointF());
        event.setTimestamp(QTest::lastMouseTimestamp);
        QSpontaneKeyEvent::setSpontaneous(&event);
        QCoreApplication::instance()->notify(window, &event);
    };
    send(Qt::BeginNativeGesture, 0);
    send(Qt::ZoomNativeGesture, delta);
    send(Qt::EndNativeGesture, 0);
    QCoreApplication::processEvents();
}

void key_down(Qt::Key key, bool repeat) {
    QWindow* window = QGuiApplication::focusWindow();
    if (window == nullptr) return;
    const QString text = key == Qt::Key_Space ? QStringLiteral(" ") : QString();
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, text, repeat);
    QSpontaneKeyEvent::setSpontaneous(&event);
    QCoreApplication::instance()->notify(window, &event);
    QCoreApplication::processEvents();
}

void key_up(Qt::Key key, bool repeat) {
    QWindow* window = QGuiApplication::focusWindow();
    if (window == nullptr) return;
    const QString text = key == Qt::Key_Space ? QStringLiteral(" ") : QString();
    QKeyEvent event(QEvent::KeyRelease, key, Qt::NoModifier, text, repeat);
    QSpontaneKeyEvent::setSpontaneous(&event);
    QCoreApplication::instance()->notify(window, &event);
    QCoreApplication::processEvents();
}

Result<Ok> key(std::string_view keystroke) {
    std::optional<actions::Keystroke> parsed = actions::Keystroke::parse(keystroke);
    const int combination = parsed ? actions::qt_key_combination(*parsed) : 0;
    if (combination == 0) return design_core::err("not a keystroke: \"" + std::string(keystroke) + "\"");
    const auto modifiers = static_cast<Qt::KeyboardModifiers>(combination & Qt::KeyboardModifierMask);
    const auto code = static_cast<Qt::Key>(combination & ~Qt::KeyboardModifierMask);
    QWindow* window = QGuiApplication::focusWindow();
    if (window == nullptr) return design_core::err("no window has the keyboard focus");
    QString text;
    if (!(modifiers & (Qt::ControlModifier | Qt::AltModifier))) {
        const char ascii = QTest::keyToAscii(code);
        if (ascii >= 0x20 && ascii < 0x7f) {
            text = QString(QChar::fromLatin1(ascii));
            if (modifiers & Qt::ShiftModifier) text = text.toUpper();
        } else if (ascii == '\r' || ascii == '\t' || ascii == '\b' || ascii == 0x1b || ascii == 0x7f) {
            text = QString(QChar::fromLatin1(ascii));
        }
    }
    QTest::sendKeyEvent(QTest::Click, window, code, text, modifiers);
    return Ok{};
}

void type(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        QWindow* window = QGuiApplication::focusWindow();
        if (window == nullptr) return;
        // A character outside the basic plane is one keystroke of two code units.
        const qsizetype length = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString character = text.mid(i, length);
        i += length - 1;
        const Qt::Key code = key_of(character[0]).value_or(Qt::Key_unknown);
        const bool upper = character[0].isUpper();
        QTest::sendKeyEvent(QTest::Click, window, code, character,
                            upper ? Qt::ShiftModifier : Qt::NoModifier);
    }
}

void ime_commit(const QString& text) {
    QObject* focus = QGuiApplication::focusObject();
    if (focus == nullptr) return;
    QInputMethodEvent preedit("", {});
    QCoreApplication::sendEvent(focus, &preedit);
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QCoreApplication::sendEvent(focus, &commit);
    QCoreApplication::processEvents();
}

void ime_commit(const QString& text, int from, int length) {
    QObject* focus = QGuiApplication::focusObject();
    if (focus == nullptr) return;
    QInputMethodEvent commit;
    commit.setCommitString(text, from, length);
    QCoreApplication::sendEvent(focus, &commit);
    QCoreApplication::processEvents();
}

void ime_preedit(const QString& text, std::optional<int> cursor) {
    QObject* focus = QGuiApplication::focusObject();
    if (focus == nullptr) return;
    QList<QInputMethodEvent::Attribute> attributes;
    if (cursor) attributes.append(QInputMethodEvent::Attribute(QInputMethodEvent::Cursor, *cursor, 1));
    QInputMethodEvent preedit(text, attributes);
    QCoreApplication::sendEvent(focus, &preedit);
    QCoreApplication::processEvents();
}

void ime_cancel() {
    QObject* focus = QGuiApplication::focusObject();
    if (focus == nullptr) return;
    QInputMethodEvent cancel;
    QCoreApplication::sendEvent(focus, &cancel);
    QCoreApplication::processEvents();
}

QVariant ime_query(Qt::InputMethodQuery query) {
    QObject* focus = QGuiApplication::focusObject();
    if (focus == nullptr) return {};
    QInputMethodQueryEvent asked(query);
    QCoreApplication::sendEvent(focus, &asked);
    return asked.value(query);
}

bool drop(QWidget* target, const QMimeData& data, Spot at, Qt::DropAction action) {
    QWindow* window = window_of(target);
    const QPointF position = in_window(target, at);
    const Qt::DropActions actions = action | Qt::CopyAction;
    QDragEnterEvent enter(position.toPoint(), actions, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &enter);
    if (!enter.isAccepted()) return false;
    QDragMoveEvent over(position.toPoint(), actions, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &over);
    if (!over.isAccepted()) {
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(window, &leave);
        return false;
    }
    QDropEvent dropped(position, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &dropped);
    QCoreApplication::processEvents();
    return dropped.isAccepted();
}

Result<Ok> choose_menu(std::string_view label) {
    const QString path = QString::fromUtf8(label.data(), static_cast<qsizetype>(label.size()));
    const QStringList labels = path.split(" > ");
    for (qsizetype i = 0; i < labels.size(); ++i) {
        QWidget* popup = QApplication::activePopupWidget();
        auto* menu = qobject_cast<QMenu*>(popup);
        if (menu == nullptr && popup != nullptr) {
            // A popup list of its own: its entries are the menu items it shows assistive technology,
            // clicked where they lie.
            QAccessibleInterface* list = QAccessible::queryAccessibleInterface(popup);
            if (list == nullptr || list->role() != QAccessible::PopupMenu) return design_core::err("no menu is open");
            QStringList present;
            for (int row = 0; row < list->childCount(); ++row) {
                QAccessibleInterface* item = list->child(row);
                if (item == nullptr || item->role() != QAccessible::MenuItem) continue;
                const QString text = item->text(QAccessible::Name);
                present << text;
                if (text != labels[i].trimmed()) continue;
                const QRect box = item->rect();
                if (box.isEmpty())
                    return design_core::err("the entry \"" + labels[i].toStdString() + "\" is scrolled out of view");
                click(popup, 1, Qt::LeftButton, {}, popup->mapFromGlobal(box.center()));
                settle();
                if (i + 1 < labels.size()) return design_core::err("a list has no submenus");
                return Ok{};
            }
            return design_core::err("no entry \"" + labels[i].toStdString() +
                                    "\" in the list; entries: " + present.join(", ").toStdString());
        }
        if (menu == nullptr) return design_core::err("no menu is open");
        QAction* chosen = nullptr;
        QStringList present;
        for (QAction* action : menu->actions()) {
            if (action->isSeparator() || !action->isVisible()) continue;
            // The label before the tab that sets off the entry's key text.
            const QString text = plain_label(action->text()).section('\t', 0, 0);
            present << text;
            if (text == labels[i].trimmed()) chosen = action;
        }
        if (chosen == nullptr) {
            return design_core::err("no entry \"" + labels[i].toStdString() +
                                    "\" in the menu; entries: " + present.join(", ").toStdString());
        }
        if (!chosen->isEnabled())
            return design_core::err("the entry \"" + labels[i].toStdString() + "\" is disabled");
        const QPoint at = menu->actionGeometry(chosen).center();
        click(menu, 1, Qt::LeftButton, {}, at);
        settle();
    }
    return Ok{};
}

Result<Ok> answer(std::string_view label) {
    QWidget* dialog = front_dialog();
    if (dialog == nullptr) return design_core::err("no dialog is open");
    const QString wanted = QString::fromUtf8(label.data(), static_cast<qsizetype>(label.size()));
    QStringList present;
    for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>()) {
        if (!button->isVisible()) continue;
        const QString text = plain_label(button->text());
        if (text == wanted) {
            click(button);
            settle();
            return Ok{};
        }
        if (!text.isEmpty()) present << text;
    }
    return design_core::err("no button \"" + std::string(label) +
                            "\" in the dialog; buttons: " + present.join(", ").toStdString());
}

Result<Ok> choose_file(const QString& path) {
    QFileDialog* dialog = nullptr;
    for (QWidget* window : visible_windows()) {
        if ((dialog = qobject_cast<QFileDialog*>(window)) != nullptr) break;
    }
    if (dialog == nullptr) return design_core::err("no file dialog is open");
    auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
    if (name == nullptr || !name->isVisible())
        return design_core::err("the file dialog has no file name field");
    click(name);
    (void)key("secondary-a");
    type(path);
    (void)key("enter");
    settle();
    return Ok{};
}

}  // namespace olvik::ui_test
