#include "app/kit/grab.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <vector>

namespace olvik::kit {

namespace {

bool is_overlay(const QWidget* widget) {
    const Qt::WindowType type = widget->windowType();
    return type == Qt::Popup || type == Qt::ToolTip;
}

// How many overlays stand between `overlay` and `window` (0: opened from the window itself), or -1 when
// the overlay belongs to another window.
int overlay_depth(const QWidget* overlay, const QWidget* window) {
    int depth = 0;
    const QWidget* at = overlay;
    for (;;) {
        const QWidget* parent = at->parentWidget();
        if (parent == nullptr) {
            // A parentless menu names its window through the window system.
            const QWindow* handle = at->windowHandle();
            const QWindow* transient = handle != nullptr ? handle->transientParent() : nullptr;
            if (transient != nullptr && transient == window->windowHandle()) return depth;
            return -1;
        }
        const QWidget* owner = parent->window();
        if (owner == window) return depth;
        if (!is_overlay(owner)) return -1;
        ++depth;
        at = owner;
    }
}

}  // namespace

QImage grab_window(QWidget* widget) {
    QWidget* window = widget->window();
    const QPixmap base = window->grab();
    QImage picture = base.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(base.devicePixelRatio());

    struct Overlay {
        int depth;
        QWidget* widget;
    };
    std::vector<Overlay> overlays;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top == window || !top->isVisible() || !is_overlay(top)) continue;
        const int depth = overlay_depth(top, window);
        if (depth >= 0) overlays.push_back({depth, top});
    }
    // Submenus over their menus, tooltips over everything.
    std::stable_sort(overlays.begin(), overlays.end(), [](const Overlay& a, const Overlay& b) {
        const bool a_tip = a.widget->windowType() == Qt::ToolTip;
        const bool b_tip = b.widget->windowType() == Qt::ToolTip;
        if (a_tip != b_tip) return b_tip;
        return a.depth < b.depth;
    });

    QPainter painter(&picture);
    const QPoint origin = window->mapToGlobal(QPoint(0, 0));
    for (const Overlay& overlay : overlays) {
        painter.drawPixmap(overlay.widget->mapToGlobal(QPoint(0, 0)) - origin, overlay.widget->grab());
    }
    return picture;
}

}  // namespace olvik::kit
