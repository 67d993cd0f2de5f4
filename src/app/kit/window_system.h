#pragma once
// What the program's windows ask of the window system: whether the program draws its own decorations
// (client-side) or the window manager does, which window controls the window manager offers, and the
// moves, resizes and window menu a title bar starts; and the title bar's gestures for any part of the
// interface that acts as one (`drag_area`). UI thread only.

#include <QPoint>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

namespace olvik::kit {

enum class Decorations : std::uint8_t { Server, Client };

// The window controls the window manager offers.
struct Controls {
    bool minimize = true;
    bool maximize = true;
    bool window_menu = false;
};

// The decoration mode for a platform ("xcb", "wayland", …), the value of OLVIK_DECORATIONS ("client",
// "server", or nothing) and the desktop's name (XDG_CURRENT_DESKTOP): server-side on X11, client-side on
// Wayland unless the desktop is known to decorate; the variable overrides both.
Decorations decorations_for(std::string_view platform, std::optional<std::string_view> override_value,
                            std::string_view desktop);

// What the decorations ask of the window system, for the top-level window `window`: the program's, or
// a recording fake in tests.
class WindowSystem {
  public:
    virtual ~WindowSystem() = default;
    virtual Decorations decorations() const = 0;
    virtual Controls controls(QWidget* window) const = 0;
    virtual bool maximized(QWidget* window) const = 0;
    virtual void minimize(QWidget* window) = 0;
    // Maximises, or restores a maximised window.
    virtual void zoom(QWidget* window) = 0;
    // An interactive move of the window, the point pressed at `press` (screen coordinates) staying under
    // the pointer.
    virtual void start_move(QWidget* window, QPoint press) = 0;
    virtual void start_resize(QWidget* window, Qt::Edges edges) = 0;
    // The window manager's window menu at `global` (screen coordinates).
    virtual void show_window_menu(QWidget* window, QPoint global) = 0;
};

// The window system the decorations use; `system` null: the program's own again.
void set_window_system(std::shared_ptr<WindowSystem> system);
WindowSystem& window_system();

// Gives `area` the title bar's gestures. Only presses on the area's own background count (they reach it
// because no child took them): a tab, a button or a field keeps its mouse.
void drag_area(QWidget* area);

}  // namespace olvik::kit
