#include "app/shell/decorations.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "app/kit/window_root.h"
#include "app/kit/window_system.h"
#include "app/look/icons.h"
#include "app/look/theme.h"
#include "app/shell/shell.h"

namespace olvik::chrome {

using kit::Controls;
using kit::Decorations;
using kit::window_system;
using kit::WindowSystem;

namespace {

constexpr int kPaddingLeft = 8;
constexpr int kPaddingRight = 6;
constexpr int kGap = 12;
constexpr int kIconSize = 12;  // the kit's extra-small icons
constexpr int kEdge = 6;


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

}  // namespace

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

}  // namespace olvik::chrome
