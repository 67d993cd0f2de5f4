#include "app/inspector/menu_place.h"

#include <algorithm>

#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QWidget>

namespace olvik::inspector {

QPoint menu_place(const QRect& anchor, QSize size, const QRect& available, int gap) {
    int x = anchor.left();
    int y = anchor.bottom() + 1 + gap;
    if (y + size.height() > available.bottom() + 1) {
        const int above = anchor.top() - gap - size.height();
        // Above when it fits there; otherwise the side with more room, held on the screen.
        y = above >= available.top() ? above : std::max(available.top(), available.bottom() + 1 - size.height());
    }
    if (x + size.width() > available.right() + 1) x = available.right() + 1 - size.width();
    x = std::max(x, available.left());
    y = std::max(y, available.top());
    return {x, y};
}

void open_menu_below(QMenu& menu, const QWidget& anchor) {
    const QRect global(anchor.mapToGlobal(QPoint(0, 0)), anchor.size());
    QScreen* screen = QGuiApplication::screenAt(global.center());
    if (screen == nullptr) screen = anchor.screen();
    menu.ensurePolished();
    const QSize size = menu.sizeHint();
    if (screen == nullptr) {
        menu.popup(global.bottomLeft() + QPoint(0, 3));
        return;
    }
    menu.popup(menu_place(global, size, screen->availableGeometry()));
}

}  // namespace olvik::inspector
