#pragma once
// Keys to actions, and actions to their handlers. The application's key filter turns each key press into
// the keystroke texts it can stand for, finds the first binding whose key context holds for the focused
// widget (the nearest declared context among it and its ancestors), and dispatches the binding's action
// from the focus outward: the first widget on the way with a handler for it runs it, else the
// application-wide handler. In a design tab, a key that does nothing there and that the focused widget
// does not take goes to the tab's canvas; otherwise it goes on to the widget as usual.

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/actions/key_table.h"

class QAction;
class QKeyEvent;
class QMenu;
class QWidget;

namespace olvik::actions {

using Handler = std::function<void()>;

// The keystrokes a key press stands for, best first: as typed, then without the Shift that made a shifted
// character ("+" typed as shift-=), then as the unshifted key on a US layout ("!" as shift-1).
std::vector<Keystroke> keystrokes_of(const QKeyEvent& event);

// The Qt key combination of a keystroke ("secondary" is Ctrl).
int qt_key_combination(const Keystroke& keystroke);

// The application's keymap and action handlers: an application global.
class Keymap {
public:
    void add(std::span<const KeyBinding> bindings);
    // The first binding of `keystroke` active in `context`, in registration order.
    const KeyBinding* find(const Keystroke& keystroke, KeyContext context) const;
    // The first binding of `action` active in `context`, in registration order.
    const KeyBinding* first_of(ActionId action, KeyContext context) const;
    std::size_t size() const { return bindings_.size(); }

    void on_app(ActionId action, Handler handler) { app_handlers_[action] = std::move(handler); }
    void on(QWidget* owner, ActionId action, Handler handler);

    // Runs `action` from `target` outward, stopping at a dispatch boundary; false when nothing handled it.
    bool dispatch(ActionId action, QWidget* target);

private:
    struct Owned {
        QPointer<QWidget> owner;
        std::map<ActionId, Handler> handlers;
    };
    std::vector<KeyBinding> bindings_;
    std::unordered_multimap<std::string, std::size_t> index_;  // keystroke key (modifiers + key) to row
    std::map<ActionId, Handler> app_handlers_;
    std::unordered_map<const QWidget*, Owned> element_handlers_;
};

// Installs the key table in the application's keymap, in its three batches, and the key filter that binds
// key presses by it. Called once at start-up.
void bind_keys();

// A handler of `action` for as long as `owner` lives (element level), or for the whole application.
void on(QWidget* owner, ActionId action, Handler handler);
void on_app(ActionId action, Handler handler);
template <typename Action>
void on(QWidget* owner, Handler handler) {
    on(owner, Action::id, std::move(handler));
}

// Dispatches from `target` (the focus when null) as a key, menu entry or button would.
bool dispatch(ActionId action, QWidget* target = nullptr);

// A dispatch boundary (a dialog): the outward walk of a dispatch from inside it stops there and goes on
// to the application's handlers, never to its ancestors'.
void set_dispatch_boundary(QWidget* widget);
// `tab` (a design tab) shows `canvas`: a key pressed with the focus inside `tab` but outside `canvas` that
// no binding of the focus's own context handles and the focused widget does not take goes to the
// canvas's bindings, dispatched from the canvas, as if the canvas had the focus.
void set_key_canvas(QWidget* tab, QWidget* canvas);
// Whether the focused `widget` keeps the key press `event` for itself: it accepts the key's
// `QEvent::ShortcutOverride` (a text input its characters, Backspace, arrows and own undo; a slider its
// arrows), or it is a text input or a list and the key is a plain Enter, Escape or arrow it moves by.
bool takes_key(QWidget* widget, const QKeyEvent& event);
// `root` holds an open modal dialog, `top` (null: none any more): a key pressed with the focus inside
// `root` but outside `top` dispatches nothing and reaches no view.
void set_modal_top(QWidget* root, QWidget* top);
// Whether a key pressed with the focus at `focus` is held back by a modal dialog it lies behind.
bool behind_modal(const QWidget* focus);

// The text of the first key binding of `action` active in the key context of `context` ("Ctrl+Shift+S"),
// empty without one.
QString key_text(ActionId action, const QWidget* context);

// A menu entry "label\tkeys" that dispatches `action` once the menu has closed: from `context` while it
// lives, else from the focus. It carries no QAction shortcut (the key filter binds the keys; a second
// registration would make Qt's shortcut ambiguous and neither would fire). `checked` shows a check mark.
QAction* add_action_entry(QMenu* menu, const QString& label, ActionId action, QWidget* context, bool checked = false);
// Appends a separator only where one divides entries: the menu already has an entry and its last entry
// is not a separator. Every menu of the program tidies its separators this way. The separator, or null.
QAction* add_separator_entry(QMenu* menu);

// The key context `widget` declares for itself and its descendants (None clears it).
void set_key_context(QWidget* widget, KeyContext context);
// The nearest context declared by `widget` or an ancestor.
KeyContext key_context_of(const QWidget* widget);

}  // namespace olvik::actions
