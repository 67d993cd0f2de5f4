#pragma once
// Which window a thing belongs to: the windows the program registered, each by a handle no other window
// of the process gets; the root of a handle, the handle of any widget inside a window; and a window as
// the code that shows a dialog, a notice or a prompt in it reaches it. UI thread only.

#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "app/kit/window_root.h"
#include "app/kit/window_side.h"

namespace olvik::kit {

// A window as the program names it: a number no other window of the process gets, which still compares
// equal to itself after the window closed (its root is then gone).
struct WindowHandle {
    std::uint64_t id = 0;
    bool operator==(const WindowHandle&) const = default;
};

// Registers the root of a window that has just been made under a new handle.
WindowHandle register_window(WindowRoot* root);
// The root view of a registered window; null once the window closed.
WindowRoot* root_of(WindowHandle window);
// The handle of the window `widget` lies in; nothing for a window that was not registered.
std::optional<WindowHandle> handle_of(const QWidget* widget);
// The roots of every registered window still open, in no particular order.
std::vector<QPointer<WindowRoot>> registered_roots();

// The window of `root` as dialogs, notices and prompts reach it: notices show once the current event
// has been handled; `is_open` answers whether a design of any window has a file (false when not given).
// Null for a null root.
std::shared_ptr<WindowSide> window_side_of(WindowRoot* root, std::function<bool(std::string_view)> is_open = {});

}  // namespace olvik::kit
