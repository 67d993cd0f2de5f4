/*
 * Turns mouse gestures on a title-bar-like widget into window requests, and decides who draws the
 * decorations. An event filter on the widget follows presses and moves and calls the installed
 * window system, which it looks up at each gesture, so a replacement takes effect for existing
 * drag areas too. The default one is made on first use. It goes through Qt, except that on X11 the
 * window menu and the start of a move are client messages sent over Qt's own xcb connection.
 */
#include "app/kit/window_system.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace olvik::kit {

namespace {

// Logical pixels, horizontal and vertical distance added together; a press must travel farther
// than this to become a move.
constexpr int kDragThreshold = 3;

// ---- The X11 window menu ----

xcb_connection_t* x11_connection() {
    // Qt gives this interface only when running on X11, so null here means another platform.
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 != nullptr ? x11->connection() : nullptr;
}

// Asks the server for the atom, creating it if no client has yet, and waits for the answer.
// XCB_ATOM_NONE means the request failed. The reply is malloc'ed by xcb and belongs to the caller.
xcb_atom_t atom(xcb_connection_t* connection, const char* name) {
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection, 0, std::strlen(name), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t found = reply != nullptr ? reply->atom : XCB_ATOM_NONE;
    std::free(reply);
    return found;
}

xcb_window_t x11_root(xcb_connection_t* connection) {
    return xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
}

// Whether the window manager lists _GTK_SHOW_WINDOW_MENU in _NET_SUPPORTED; asked once.
bool x11_offers_window_menu() {
    static const bool offered = [] {
        xcb_connection_t* connection = x11_connection();
        if (connection == nullptr) return false;
        const xcb_atom_t supported = atom(connection, "_NET_SUPPORTED");
        const xcb_atom_t menu = atom(connection, "_GTK_SHOW_WINDOW_MENU");
        if (supported == XCB_ATOM_NONE || menu == XCB_ATOM_NONE) return false;
        // The length is counted in 32-bit units, so up to 4096 atoms are read.
        const xcb_get_property_cookie_t cookie =
            xcb_get_property(connection, 0, x11_root(connection), supported, XCB_ATOM_ATOM, 0, 4096);
        xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, cookie, nullptr);
        if (reply == nullptr) return false;
        const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
        // The value's length is in bytes: 400 bytes make 100 atoms. A property that is missing or
        // of another type has length 0, so nothing is found.
        const int count = xcb_get_property_value_length(reply) / int(sizeof(xcb_atom_t));
        const bool listed = std::find(atoms, atoms + count, menu) != atoms + count;
        std::free(reply);
        return listed;
    }();
    return offered;
}

void x11_show_window_menu(QWidget* window, QPoint global) {
    xcb_connection_t* connection = x11_connection();
    if (connection == nullptr || window->windowHandle() == nullptr) return;
    // Qt's coordinates are logical and X11's are device pixels: at scale 1.5, x = 101 becomes
    // 151.5 and is sent as 152.
    const qreal scale = window->devicePixelRatioF();
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = xcb_window_t(window->windowHandle()->winId());
    message.type = atom(connection, "_GTK_SHOW_WINDOW_MENU");
    message.data.data32[0] = 0;  // the pointer device: the core pointer
    message.data.data32[1] = std::uint32_t(std::lround(global.x() * scale));
    message.data.data32[2] = std::uint32_t(std::lround(global.y() * scale));
    // The window manager takes the pointer for its menu.
    xcb_ungrab_pointer(connection, XCB_CURRENT_TIME);
    // Sent to the root window with the substructure masks because the window manager listens
    // there; the target window is named inside the message.
    xcb_send_event(connection, 0, x11_root(connection),
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
    // xcb buffers requests, so without the flush the message could wait until something else is
    // sent.
    xcb_flush(connection);
}

// _NET_WM_MOVERESIZE: the window manager moves the window from the press point on, as long as the first
// button is held.
bool x11_move_from(QWidget* window, QPoint press) {
    xcb_connection_t* connection = x11_connection();
    // False lets the caller fall back to Qt's own move; a widget has no window handle until its
    // native window exists.
    if (connection == nullptr || window->windowHandle() == nullptr) return false;
    const xcb_atom_t move_resize = atom(connection, "_NET_WM_MOVERESIZE");
    if (move_resize == XCB_ATOM_NONE) return false;
    const qreal scale = window->devicePixelRatioF();
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = xcb_window_t(window->windowHandle()->winId());
    message.type = move_resize;
    message.data.data32[0] = std::uint32_t(std::lround(press.x() * scale));
    message.data.data32[1] = std::uint32_t(std::lround(press.y() * scale));
    message.data.data32[2] = 8;  // _NET_WM_MOVERESIZE_MOVE
    message.data.data32[3] = XCB_BUTTON_INDEX_1;
    message.data.data32[4] = 1;  // from a normal application
    // The button press gave this client an implicit pointer grab; the window manager cannot take
    // the pointer for the move until it is released.
    xcb_ungrab_pointer(connection, XCB_CURRENT_TIME);
    xcb_send_event(connection, 0, x11_root(connection),
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection);
    return true;
}

// ---- The program's window system ----

class QtWindowSystem final : public WindowSystem {
  public:
    QtWindowSystem() {
        const char* chosen = std::getenv("OLVIK_DECORATIONS");
        const char* desktop = std::getenv("XDG_CURRENT_DESKTOP");
        decorations_ =
            decorations_for(QGuiApplication::platformName().toStdString(),
                            chosen != nullptr ? std::optional<std::string_view>(chosen) : std::nullopt,
                            desktop != nullptr ? desktop : "");
    }
    Decorations decorations() const override { return decorations_; }
    Controls controls(QWidget*) const override {
        // Qt cannot ask which controls the window manager offers: all count as offered, the window menu
        // where X11's window manager lists it.
        Controls controls;
        // The platform test comes first so that the X11 query, whose answer is kept, is made only
        // on X11.
        controls.window_menu = QGuiApplication::platformName() == "xcb" && x11_offers_window_menu();
        return controls;
    }
    bool maximized(QWidget* window) const override { return window->isMaximized(); }
    void minimize(QWidget* window) override { window->showMinimized(); }
    void zoom(QWidget* window) override {
        if (window->isMaximized()) {
            window->showNormal();
        } else {
            window->showMaximized();
        }
    }
    void start_move(QWidget* window, QPoint press) override {
        // Qt starts the move where the pointer is now, which would leave the few pixels before the move
        // began behind; on X11 the window manager is told the press point, as other toolkits do.
        if (QGuiApplication::platformName() == "xcb" && x11_move_from(window, press)) return;
        // Reached on other platforms, and on X11 when the move message could not be sent.
        if (QWindow* handle = window->windowHandle()) handle->startSystemMove();
    }
    void start_resize(QWidget* window, Qt::Edges edges) override {
        if (QWindow* handle = window->windowHandle()) handle->startSystemResize(edges);
    }
    void show_window_menu(QWidget* window, QPoint global) override {
        if (QGuiApplication::platformName() == "xcb") x11_show_window_menu(window, global);
    }

  private:
    Decorations decorations_;
};

// The one slot shared by the setter and the getter; null means that the default is made at the
// next use.
std::shared_ptr<WindowSystem>& installed() {
    static std::shared_ptr<WindowSystem> system;
    return system;
}
// ---- The drag area ----

class DragArea final : public QObject {
  public:
    explicit DragArea(QWidget* area) : QObject(area), area_(area) {
        // Tracking also delivers moves with no button held, which is how a press whose release
        // went elsewhere gets noticed below.
        area->setMouseTracking(true);
        area->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != area_) return false;
        switch (event->type()) {
            case QEvent::MouseButtonPress: {
                auto* mouse = static_cast<QMouseEvent*>(event);
                if (mouse->button() == Qt::LeftButton) {
                    press_ = mouse->position();
                    press_global_ = mouse->globalPosition().toPoint();
                    return true;
                }
                // Another button pressed during a left press cancels the pending move.
                press_.reset();
                if (mouse->button() == Qt::RightButton) {
                    WindowSystem& system = window_system();
                    // With server decorations no menu is shown, but the right press is still
                    // consumed.
                    if (system.decorations() == Decorations::Client &&
                        system.controls(area_->window()).window_menu)
                        system.show_window_menu(area_->window(), mouse->globalPosition().toPoint());
                    return true;
                }
                return false;
            }
            case QEvent::MouseButtonRelease:
                if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) press_.reset();
                return false;
            case QEvent::MouseMove: {
                if (!press_) return false;
                auto* mouse = static_cast<QMouseEvent*>(event);
                if (!(mouse->buttons() & Qt::LeftButton)) {
                    // The release happened elsewhere.
                    press_.reset();
                    return false;
                }
                // Moves outside the area do not count (the implicit grab still brings them here).
                if (!QRectF(area_->rect()).contains(mouse->position())) return false;
                // Measured from the press, not from the last move, so slow drags add up. Moved by
                // (2, 1) gives 3 and waits; (2, 2) gives 4 and starts the move.
                const QPointF moved = mouse->position() - *press_;
                if (std::abs(moved.x()) + std::abs(moved.y()) > kDragThreshold) {
                    // Cleared first, so one press starts at most one move.
                    press_.reset();
                    window_system().start_move(area_->window(), press_global_);
                }
                return true;
            }
            // Qt sends the second press of a double click as this event instead of a press, so it
            // does not arm a move.
            case QEvent::MouseButtonDblClick: {
                auto* mouse = static_cast<QMouseEvent*>(event);
                if (mouse->button() != Qt::LeftButton) return false;
                press_.reset();
                window_system().zoom(area_->window());
                return true;
            }
            default:
                return false;
        }
    }

  private:
    QWidget* area_;
    // The left press in the area's coordinates, set only while it may still become a move;
    // press_global_ is the same point on the screen and counts only while this is set.
    std::optional<QPointF> press_;
    QPoint press_global_;
};

}  // namespace

Decorations decorations_for(std::string_view platform, std::optional<std::string_view> override_value,
                            std::string_view desktop) {
    // An absent or unrecognised override matches neither word and falls through to the platform
    // test.
    if (override_value == "client") return Decorations::Client;
    if (override_value == "server") return Decorations::Server;
    if (platform != "wayland") return Decorations::Server;
    // Desktops whose compositors draw the decorations of the windows that ask for them.
    for (std::string_view decorating : {"KDE", "sway", "Hyprland", "labwc", "Wayfire", "COSMIC", "niri"}) {
        // The desktop's name may be a colon-separated list, compared entry by entry, whole and
        // case-sensitive. "ubuntu:GNOME" gives "ubuntu" (0 to 6), then "GNOME" (7 to 12), then
        // start is 13 and the loop ends. Without the min, npos + 1 would wrap to 0 and the loop
        // would start over for ever.
        for (std::size_t start = 0; start <= desktop.size();) {
            const std::size_t end = std::min(desktop.find(':', start), desktop.size());
            if (desktop.substr(start, end - start) == decorating) return Decorations::Server;
            start = end + 1;
        }
    }
    return Decorations::Client;
}

void set_window_system(std::shared_ptr<WindowSystem> system) {
    installed() = std::move(system);
}

// The reference holds until the next set_window_system, which may destroy the object behind it.
WindowSystem& window_system() {
    if (!installed()) installed() = std::make_shared<QtWindowSystem>();
    return *installed();
}
void drag_area(QWidget* area) {
    // The area is the filter's parent and deletes it.
    new DragArea(area);
}

}  // namespace olvik::kit
