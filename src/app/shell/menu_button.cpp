#include "app/shell/menu_button.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>

#include "app/actions/keymap.h"
#include "app/actions/menu_bar.h"
#include "app/controls/key_press.h"
#include "app/controls/underlay.h"
#include "app/look/icons.h"
#include "app/look/theme.h"

namespace olvik::shell {

namespace {

constexpr int kSize = 24;  // the kit's small buttons
constexpr int kIconSize = 14;
constexpr qreal kRadius = 6;

}  // namespace

MenuButton::MenuButton(QWidget* parent) : QToolButton(parent) {
    setObjectName("menu-button");
    setAccessibleDescription(objectName());
    setToolTip("Menu");
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
    setFixedSize(kSize, kSize);
    // The popup opens on the click, not on the press, and without Qt's nested loop.
    connect(this, &QToolButton::clicked, this, [this] { open(); });
}

void MenuButton::set_context(QWidget* canvas) {
    context_ = canvas;
}

void MenuButton::build(QMenu* popup) {
    // A copy: a change of the installed menus leaves an open popup as it is.
    const std::vector<actions::Menu> menus = actions::app_menus();
    QWidget* context = context_ ? context_.data() : this;
    popup->setMinimumWidth(kRootWidth);
    for (const actions::Menu& menu : menus) {
        // Every menu opens, whatever its disabled flag says.
        QMenu* submenu = popup->addMenu(menu.name);
        submenu->setMinimumWidth(kSubmenuWidth);
        for (const actions::MenuEntry& entry : menu.entries) {
            if (entry.is_separator()) {
                actions::add_separator_entry(submenu);
            } else {
                actions::add_action_entry(submenu, entry.label, *entry.action, context, entry.checked);
            }
        }
    }
}

QMenu* MenuButton::open() {
    if (popup_) popup_->close();
    auto* popup = new QMenu(this);
    popup->setObjectName("menu-popup");
    popup->setAttribute(Qt::WA_DeleteOnClose);
    build(popup);
    popup_ = popup;
    setDown(true);
    connect(popup, &QMenu::aboutToHide, this, [this] { setDown(false); });
    popup->popup(mapToGlobal(QPoint(0, height() + 4)));
    return popup;
}

void MenuButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const kit::Theme& t = kit::theme();
    // Ghost: no fill until hovered or open.
    if (isDown() || underMouse()) {
        QPainterPath box;
        box.addRoundedRect(QRectF(rect()), kRadius, kRadius);
        painter.fillPath(box, kit::qcolor(isDown() ? t.secondary_active : t.secondary_hover));
    }
    const QPixmap picture =
        kit::icon("icons/menu.svg", kIconSize, kit::qcolor(t.foreground), devicePixelRatioF());
    painter.drawPixmap(QPointF((width() - kIconSize) / 2.0, (height() - kIconSize) / 2.0), picture);
    if (hasFocus()) kit::paint_focus_ring(painter, QRectF(rect()).adjusted(3, 3, -3, -3), kRadius - 3);
}

QMenu* MenuButton::open_by_key() {
    QMenu* popup = open();
    // As the Down key does: the first entry highlighted, its submenu left closed until asked for.
    if (popup != nullptr && !popup->actions().isEmpty()) {
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
        QCoreApplication::sendEvent(popup, &down);
    }
    return popup;
}

bool MenuButton::event(QEvent* event) {
    if (controls::claims_press(event)) return true;
    return QToolButton::event(event);
}

void MenuButton::keyPressEvent(QKeyEvent* event) {
    if (!controls::presses(*event)) return QToolButton::keyPressEvent(event);
    open_by_key();
}

}  // namespace olvik::shell
