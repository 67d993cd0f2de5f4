#include "app/shell/decorations.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "app/kit/window_root.h"
#include "app/look/icons.h"
#include "app/look/theme.h"
#include "app/shell/shell.h"

namespace olvik::chrome {

namespace {

constexpr int kPaddingLeft = 8;
constexpr int kPaddingRight = 6;
constexpr int kGap = 12;
constexpr int kIconSize = 12;  // the kit's extra-small icons
constexpr int kDragThreshold = 3;
constexpr int kEdge = 6;

// ---- The X11 window menu ----

xcb_connection_t* x11_connection() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 != nullptr ? x11->connection() : nullptr;
}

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
        const xcb_get_property_cookie_t cookie =
            xcb_get_property(connection, 0, x11_root(connection), supported, XCB_ATOM_ATOM, 0, 4096);
        xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, cookie, nullptr);
        if (reply == nullptr) return false;
        const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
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
    xcb_send_event(connection, 0, x11_root(connection),
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection);
}

// _NET_WM_MOVERESIZE: the window manager moves the window from the press point on, as long as the first
// button is held.
bool x11_move_from(QWidget* window, QPoint press) {
    xcb_connection_t* connection = x11_connection();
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

std::shared_ptr<WindowSystem>& installed() {
    static std::shared_ptr<WindowSystem> system;
    return system;
}

int shown_buttons(const Controls& controls) {
    return 1 + int(controls.minimize) + int(controls.maximize);
}

// ---- One caption button ----

class CaptionButton final : public QWidget {
  public:
    CaptionButton(const QString& id, std::function<const char*()> icon, std::function<void()> action,
                  QWidget* parent)
        : QWidget(parent), icon_(std::move(icon)), action_(std::move(action)) {
        setObjectName(id);
        setFixedSize(CaptionButtons::kButton, CaptionButtons::kButton);
        setAttribute(Qt::WA_Hover);
        setFocusPolicy(Qt::NoFocus);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const kit::Theme& t = kit::theme();
        const kit::Hsla fill = pressed_ ? t.secondary_active : underMouse() ? t.secondary_hover : t.secondary;
        painter.setPen(Qt::NoPen);
        painter.setBrush(kit::qcolor(fill));
        painter.drawEllipse(QRectF(rect()));
        const bool active = window()->isActiveWindow();
        const QPixmap picture = kit::icon(
            icon_(), kIconSize, kit::qcolor(active ? t.foreground : t.muted_foreground), devicePixelRatioF());
        painter.drawPixmap(QPointF((width() - kIconSize) / 2.0, (height() - kIconSize) / 2.0), picture);
    }
    void enterEvent(QEnterEvent*) override { update(); }
    void leaveEvent(QEvent*) override { update(); }
    void mousePressEvent(QMouseEvent* event) override {
        // The button keeps the mouse from everything beneath it, the tab bar's drag area among them.
        event->accept();
        if (event->button() != Qt::LeftButton) return;
        pressed_ = true;
        update();
    }
    void mouseMoveEvent(QMouseEvent* event) override { event->accept(); }
    void mouseDoubleClickEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override {
        event->accept();
        if (event->button() != Qt::LeftButton || !pressed_) return;
        pressed_ = false;
        update();
        if (rect().contains(event->position().toPoint())) action_();
    }

  private:
    std::function<const char*()> icon_;
    std::function<void()> action_;
    bool pressed_ = false;
};

// Closing from the close button: deferred, the documents list asked first, the window removed through it.
void close_window(kit::WindowRoot* root) {
    QPointer<kit::WindowRoot> guarded(root);
    QTimer::singleShot(0, root, [guarded] {
        if (!guarded) return;
        auto* shell = qobject_cast<shell::Shell*>(guarded->content());
        if (shell == nullptr) {
            guarded->window()->close();
            return;
        }
        if (!shell->documents().request_window_close(guarded)) return;
        QTimer::singleShot(0, guarded, [guarded] {
            auto* again = guarded ? qobject_cast<shell::Shell*>(guarded->content()) : nullptr;
            if (again != nullptr) again->documents().close_window(guarded);
        });
    });
}

// ---- The resize edges of a frameless window ----

class ResizeEdges final : public QWidget {
  public:
    explicit ResizeEdges(QWidget* layer) : QWidget(layer) {
        setObjectName("resize-edges");
        setAttribute(Qt::WA_NoSystemBackground);
        setMouseTracking(true);
        layer->installEventFilter(this);
        window()->installEventFilter(this);
        place();
    }

    // The edges of a window `size` large that a point lies on.
    static Qt::Edges edges_at(QPoint at, QSize size) {
        Qt::Edges edges;
        if (at.x() < kEdge) edges |= Qt::LeftEdge;
        if (at.x() >= size.width() - kEdge) edges |= Qt::RightEdge;
        if (at.y() < kEdge) edges |= Qt::TopEdge;
        if (at.y() >= size.height() - kEdge) edges |= Qt::BottomEdge;
        return edges;
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if ((watched == parentWidget() && event->type() == QEvent::Resize) ||
            (watched == window() && event->type() == QEvent::WindowStateChange)) {
            place();
        }
        return false;
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        const Qt::Edges edges = edges_at(event->position().toPoint(), size());
        setCursor(cursor_for(edges));
        event->accept();
    }
    void mousePressEvent(QMouseEvent* event) override {
        event->accept();
        if (event->button() != Qt::LeftButton) return;
        const Qt::Edges edges = edges_at(event->position().toPoint(), size());
        if (edges) window_system().start_resize(window(), edges);
    }
    void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }
    void mouseDoubleClickEvent(QMouseEvent* event) override { event->accept(); }

  private:
    static Qt::CursorShape cursor_for(Qt::Edges edges) {
        const bool horizontal = edges & (Qt::LeftEdge | Qt::RightEdge);
        const bool vertical = edges & (Qt::TopEdge | Qt::BottomEdge);
        if (horizontal && vertical) {
            // Top left and bottom right fall from left to right.
            const bool falling = bool(edges & Qt::LeftEdge) == bool(edges & Qt::TopEdge);
            return falling ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor;
        }
        return horizontal ? Qt::SizeHorCursor : Qt::SizeVerCursor;
    }
    void place() {
        // A maximised window has no edges to resize by.
        const bool shown = !window_system().maximized(window());
        setGeometry(parentWidget()->rect());
        const QRect all = rect();
        setMask(QRegion(all).subtracted(QRegion(all.adjusted(kEdge, kEdge, -kEdge, -kEdge))));
        setVisible(shown);
    }
};

// ---- The drag area ----

class DragArea final : public QObject {
  public:
    explicit DragArea(QWidget* area) : QObject(area), area_(area) {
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
                press_.reset();
                if (mouse->button() == Qt::RightButton) {
                    WindowSystem& system = window_system();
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
                const QPointF moved = mouse->position() - *press_;
                if (std::abs(moved.x()) + std::abs(moved.y()) > kDragThreshold) {
                    press_.reset();
                    window_system().start_move(area_->window(), press_global_);
                }
                return true;
            }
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
    std::optional<QPointF> press_;
    QPoint press_global_;
};

}  // namespace

Decorations decorations_for(std::string_view platform, std::optional<std::string_view> override_value,
                            std::string_view desktop) {
    if (override_value == "client") return Decorations::Client;
    if (override_value == "server") return Decorations::Server;
    if (platform != "wayland") return Decorations::Server;
    // Desktops whose compositors draw the decorations of the windows that ask for them.
    for (std::string_view decorating : {"KDE", "sway", "Hyprland", "labwc", "Wayfire", "COSMIC", "niri"}) {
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

WindowSystem& window_system() {
    if (!installed()) installed() = std::make_shared<QtWindowSystem>();
    return *installed();
}

void init() {
    kit::register_overlay("caption-buttons", [](kit::WindowRoot& root) -> QWidget* {
        if (window_system().decorations() != Decorations::Client) return nullptr;
        // The program draws the decorations itself: the window manager draws none.
        if (root.isWindow()) root.setWindowFlag(Qt::FramelessWindowHint, true);
        return new CaptionButtons(root);
    });
    kit::register_overlay("resize-edges", [](kit::WindowRoot& root) -> QWidget* {
        if (window_system().decorations() != Decorations::Client || !root.isWindow()) return nullptr;
        return new ResizeEdges(root.overlays());
    });
}

// ---- Caption buttons ----

CaptionButtons::CaptionButtons(kit::WindowRoot& root) : QWidget(root.overlays()), root_(&root) {
    setObjectName("caption-buttons");
    setAttribute(Qt::WA_NoSystemBackground);
    const Controls controls = window_system().controls(window());
    std::vector<CaptionButton*> buttons;
    if (controls.minimize) {
        buttons.push_back(new CaptionButton(
            "window-minimize", [] { return "icons/window-minimize.svg"; },
            [this] { window_system().minimize(window()); }, this));
    }
    if (controls.maximize) {
        buttons.push_back(new CaptionButton(
            "window-maximize",
            [this] {
                return window_system().maximized(window()) ? "icons/window-restore.svg"
                                                           : "icons/window-maximize.svg";
            },
            [this] {
                window_system().zoom(window());
                refresh();
            },
            this));
    }
    buttons.push_back(new CaptionButton(
        "window-close", [] { return "icons/window-close.svg"; }, [this] { close_window(root_); }, this));
    // The row: 8 px, the buttons 12 px apart, 6 px; centred in the 40 px height. Only the buttons take
    // the mouse: the gaps between them stay the tab bar's.
    QRegion region;
    int x = kPaddingLeft;
    for (CaptionButton* button : buttons) {
        button->move(x, (kHeight - kButton) / 2);
        region += button->geometry();
        x += kButton + kGap;
    }
    setMask(region);
    resize(caption_width(Decorations::Client, controls), kHeight);
    parentWidget()->installEventFilter(this);
    window()->installEventFilter(this);
    refresh();
}

void CaptionButtons::refresh() {
    move(parentWidget()->width() - width(), 0);
    raise();
    for (QWidget* button : findChildren<QWidget*>()) button->update();
}

bool CaptionButtons::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (watched == parentWidget() && type == QEvent::Resize) refresh();
    if (watched == window() && (type == QEvent::WindowStateChange || type == QEvent::ActivationChange))
        refresh();
    return false;
}

int caption_width(Decorations decorations, const Controls& controls) {
    if (decorations == Decorations::Server) return 0;
    const int n = shown_buttons(controls);
    return kPaddingLeft + CaptionButtons::kButton * n + kGap * (n - 1) + kPaddingRight;
}

void caption_buttons(QWidget* space) {
    WindowSystem& system = window_system();
    space->resize(caption_width(system.decorations(), system.controls(space->window())), space->height());
}

void drag_area(QWidget* area) {
    new DragArea(area);
}

}  // namespace olvik::chrome
