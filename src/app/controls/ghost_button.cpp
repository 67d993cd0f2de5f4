#include "app/controls/ghost_button.h"

#include <QEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "app/controls/key_press.h"
#include "app/controls/underlay.h"
#include "app/look/icons.h"
#include "app/look/theme.h"

namespace olvik::controls {

GhostButton::GhostButton(const QString& id, std::string icon, int side, int icon_size, const QString& tooltip,
                         QWidget* parent)
    : QWidget(parent), icon_(std::move(icon)), icon_size_(icon_size) {
    setObjectName(id);
    setAccessibleDescription(id);
    setToolTip(tooltip);
    setFixedSize(side, side);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
}

void GhostButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const kit::Theme& t = kit::theme();
    if (pressed_ || underMouse()) {
        QPainterPath box;
        box.addRoundedRect(QRectF(rect()), t.radius, t.radius);
        painter.fillPath(box, kit::qcolor(pressed_ ? t.secondary_active : t.secondary_hover));
    }
    const QPixmap picture = kit::icon(icon_, icon_size_, kit::qcolor(t.muted_foreground), devicePixelRatioF());
    painter.drawPixmap(QPointF((width() - icon_size_) / 2.0, (height() - icon_size_) / 2.0), picture);
    if (hasFocus()) kit::paint_focus_ring(painter, QRectF(rect()).adjusted(3, 3, -3, -3), t.radius - 3);
}

bool GhostButton::event(QEvent* event) {
    if (claims_press(event)) return true;
    return QWidget::event(event);
}

void GhostButton::keyPressEvent(QKeyEvent* event) {
    if (!presses(*event)) return QWidget::keyPressEvent(event);
    if (clicked_) clicked_();
}

void GhostButton::mousePressEvent(QMouseEvent* event) {
    event->accept();
    if (event->button() != Qt::LeftButton) return;
    pressed_ = true;
    update();
}

void GhostButton::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    const bool click = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    pressed_ = false;
    update();
    if (click && clicked_) clicked_();
}

}  // namespace olvik::controls
