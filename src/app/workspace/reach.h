#pragma once
// Why work that was started for a window can no longer reach it, in the toolkit's words: "app was
// released" without the application object, "app is quitting" while it shuts down, "window not found"
// once the window (or the editor it showed) is gone.

#include <optional>
#include <string>

#include "app/async/reach.h"
#include "app/editor/editor.h"

class QWidget;

namespace olvik::workspace {

// Nothing while the application runs and `window` exists (a null pointer is a window that went away).
std::optional<std::string> window_unavailable(const QWidget* window);

// The reach of `editor` for a task that holds it and `window`, the window that shows it, weakly. A design
// that no window shows (none: the headless instance, a captured page) can lose only its editor.
async::Reach reach_of(const EditorHandle& editor, QWidget* window);

}  // namespace olvik::workspace
