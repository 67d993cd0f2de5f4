#pragma once
// The keys that press a focused button: Space, Return and Enter with no modifier (the keypad's aside).
// A button answers them in its ShortcutOverride too, so that no key binding takes them first.

#include <QEvent>
#include <QKeyEvent>

namespace olvik::controls {

inline bool presses(const QKeyEvent& event) {
    const int key = event.key();
    const bool pressing = key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter;
    return pressing && (event.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

// True (and the event accepted) for a ShortcutOverride of a pressing key: call from `event()`.
inline bool claims_press(QEvent* event) {
    if (event->type() != QEvent::ShortcutOverride || !presses(*static_cast<QKeyEvent*>(event))) return false;
    event->accept();
    return true;
}

}  // namespace olvik::controls
