#pragma once
// Input as a person gives it. Every mouse and key event enters through the widget's window, as the
// window system would deliver it, so that Qt does the hit testing, enter and leave, the implicit grab
// of a pressed button, focus and the application's key filter, exactly as for real input. Each call
// returns once the events it caused have been handled.

#include <QPoint>
#include <QString>
#include <QVariant>
#include <Qt>

#include <optional>
#include <string_view>

#include "elements.h"

class QMimeData;
class QWidget;

namespace olvik::ui_test {

struct Ok {};

// Where on a widget: a point in its own coordinates; when not given, the centre of its visible part.
using Spot = std::optional<QPoint>;

// `count` clicks in a row (2: a double click, 3: a triple click), the presses close enough in time to
// count as one series; the next input starts a new series.
void click(QWidget* target, int count = 1, Qt::MouseButton button = Qt::LeftButton,
           Qt::KeyboardModifiers modifiers = {}, Spot at = {});
// A press with `modifiers` held.
void press(QWidget* target, Qt::MouseButton button = Qt::LeftButton, Spot at = {}, Qt::KeyboardModifiers modifiers = {});
void release(QWidget* target, Qt::MouseButton button = Qt::LeftButton, Spot at = {});
// The pointer moves onto the widget, with whatever buttons are held and `modifiers` held.
void hover(QWidget* target, Spot at = {}, Qt::KeyboardModifiers modifiers = {});
// Press on `from`, move over to `to` in steps, release there.
void drag(QWidget* from, QWidget* to, Qt::MouseButton button = Qt::LeftButton, Spot from_at = {},
          Spot to_at = {});
// A wheel turn over the widget, in eighths of a degree (120: one notch; positive y: away from the user).
// Delivered as the window system delivers it, so an unhandled turn goes on to the parent.
void wheel(QWidget* target, QPoint angle_delta, Spot at = {});
// The same with modifier keys held and, from a touchpad or a precise wheel, a delta in pixels as well
// (a null one: none).
void wheel(QWidget* target, QPoint angle_delta, QPoint pixel_delta, Qt::KeyboardModifiers modifiers, Spot at = {});
// A touchpad pinch over the widget: one zoom step of `delta` (0.1: 10 % larger) between its begin and end.
void pinch(QWidget* target, double delta, Spot at = {});

// A key pressed down (`repeat`: one of the auto-repeated presses of a held key) or let go, to the
// focused window; for keys whose press and release mean different things.
void key_down(Qt::Key key, bool repeat = false);
void key_up(Qt::Key key, bool repeat = false);

// One keystroke in the program's notation ("secondary-shift-s", "enter", "a"), to the focused window.
Result<Ok> key(std::string_view keystroke);
// Text typed key by key into the focused window.
void type(const QString& text);
// Text committed by an input method to the focus.
void ime_commit(const QString& text);
// An input method's single event to the focus, as ibus and the compose table send them: `text` committed
// over the range of `length` UTF-16 units from `from` (counted from the composition's start, or the
// cursor), with no composition after it.
void ime_commit(const QString& text, int from, int length);
// A composition shown at the focus, its cursor `cursor` UTF-16 units in (none: no cursor attribute).
void ime_preedit(const QString& text, std::optional<int> cursor = std::nullopt);
// An event with neither a commit nor a composition: the input method cancelled its composition.
void ime_cancel();
// The focus's answer to `query`, as an input method asks it; invalid when the focus takes no input methods.
QVariant ime_query(Qt::InputMethodQuery query);

// A drag from outside the program dropped over the widget: enter, move and drop through its window.
// False when nothing there accepted it.
bool drop(QWidget* target, const QMimeData& data, Spot at = {}, Qt::DropAction action = Qt::CopyAction);

// Chooses the entry labelled `label` in the front popup menu; "File > Export" goes through a submenu.
Result<Ok> choose_menu(std::string_view label);
// Presses the button labelled `label` in the front dialog (a message box or any modal dialog).
Result<Ok> answer(std::string_view label);
// Types `path` into the open file dialog and accepts it.
Result<Ok> choose_file(const QString& path);

// Handles what is waiting in the event loop, deferred deletions included.
void settle();

}  // namespace olvik::ui_test
