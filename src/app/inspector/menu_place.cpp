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

QString menu_name(const QWidget& anchor) {
    if (!anchor.toolTip().isEmpty()) return anchor.toolTip();
    const QWidget* row = anchor.parentWidget();
    if (row != nullptr && !row->accessibleName().isEmpty()) return row->accessibleName();
    return anchor.accessibleName();
}

void open_menu_below(QMenu& menu, const QWidget& anchor) {
    menu.setAccessibleName(menu_name(anchor));
    // An entry triggered without a click (assistive technology's press) closes the menu as a click does.
    if (!menu.property("olvikClosesOnTrigger").toBool()) {
        menu.setProperty("olvikClosesOnTrigger", true);
        QObject::connect(&menu, &QMenu::triggered, &menu, [&menu] { menu.hide(); });
    }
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
