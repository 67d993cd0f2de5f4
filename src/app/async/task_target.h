#pragma once
// What a task on the UI thread asks of the design it works for after every wait. A task holds only weak
// handles of the window and the editor; a wait may outlast either of them (the window closes, the program
// quits), and then the task ends with the reason and touches nothing that went away.

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QWidget;

namespace olvik {
class Editor;
}

namespace olvik::async {

struct Unreachable {
    std::string message;    // "window not found", "app is quitting" or "app was released"
    bool released = false;  // the editor went too, with its document and stores: nothing of it may be touched
};

// Nothing while the design can be reached. Unset: the design outlives every task that uses it.
using Reach = std::function<std::optional<Unreachable>()>;

inline std::optional<Unreachable> unreachable(const Reach& reach) {
    return reach ? reach() : std::nullopt;
}

// Why work that was started for a window can no longer reach it, in the toolkit's words: "app was
// released" without the application object, "app is quitting" while it shuts down, "window not found"
// once the window (or the editor it showed) is gone. Nothing while the application runs and `window`
// exists (a null pointer is a window that went away).
std::optional<std::string> window_unavailable(const QWidget* window);

// The reach of `editor` for a task that holds it and `window`, the window that shows it, weakly. A design
// that no window shows (none: the headless instance, a captured page) can lose only its editor.
Reach reach_of(const std::shared_ptr<Editor>& editor, QWidget* window);

}  // namespace olvik::async
