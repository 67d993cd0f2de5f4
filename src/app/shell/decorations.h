#pragma once
// Window decorations of the program's own: on desktops that leave them to the program (client-side
// decorations), the caption buttons (minimise, maximise or restore, close) at the top right of every
// window and 6 px edges to resize by; everywhere, parts of the interface that act as the title bar
// (`drag_area`): dragging there moves the window, a double click maximises or restores it, and with
// client-side decorations a right click opens the window manager's window menu where it offers one.
// UI thread only.

#include <QPoint>
#include <QWidget>

#include <memory>
#include <optional>
#include <string_view>

namespace olvik::kit {
class WindowRoot;
}

namespace olvik::chrome {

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

// Registers the caption buttons (and, client-side, the resize edges) as an overlay of every window root
// made from now on; a second call replaces the first. Called once at start-up, before any window opens.
void init();

// The caption buttons of one window, drawn over everything at its top right: "window-minimize",
// "window-maximize" (the restore icon while maximised) and "window-close", as far as they are shown.
// Nothing with server-side decorations.
class CaptionButtons final : public QWidget {
    Q_OBJECT

  public:
    static constexpr int kHeight = 40;
    static constexpr int kButton = 24;

    explicit CaptionButtons(kit::WindowRoot& root);
    // Places the row at the window's top right again and repaints its icons.
    void refresh();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    kit::WindowRoot* root_;
};

// The width of the caption-button row for `controls`: 8 + 24·n + 12·(n − 1) + 6 px, n the buttons shown
// (close, and minimise and maximise where offered); 0 with server-side decorations.
int caption_width(Decorations decorations, const Controls& controls);
// Gives `space` (an empty item of the top bar) the width of the caption buttons of its window, so that
// nothing else lies under them.
void caption_buttons(QWidget* space);

// Gives `area` the title bar's gestures. Only presses on the area's own background count (they reach it
// because no child took them): a tab, a button or a field keeps its mouse.
void drag_area(QWidget* area);

}  // namespace olvik::chrome
