#include "app/controls/icon_button.h"

#include <optional>

#include <QPainter>
#include <QPixmap>

#include "app/controls/key_press.h"
#include "app/controls/underlay.h"
#include "app/look/icons.h"
#include "app/look/theme.h"

namespace olvik::controls {

IconButton::IconButton(const QString& id, std::string_view icon, int size, QWidget* parent)
    : QToolButton(parent), icon_(icon) {
    setObjectName(id);
    setAccessibleDescription(id);
    setAutoRaise(true);
    setCheckable(true);
    setFocusPolicy(Qt::TabFocus);
    setFixedSize(size, size);
    setAttribute(Qt::WA_Hover);
}

void IconButton::set_selected(bool selected) {
    if (selected == isChecked()) return;
    setChecked(selected);
}

void IconButton::set_strong(bool strong) {
    if (strong == strong_) return;
    strong_ = strong;
    update();
}

void IconButton::paintEvent(QPaintEvent*) {
    const kit::Theme& theme = kit::theme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool selected = isChecked();
    const bool hovered = underMouse();
    std::optional<kit::Hsla> fill;
    if (selected)
        fill = theme.highlight;
    else if (isDown())
        fill = theme.secondary_active;
    else if (hovered)
        fill = theme.secondary_hover;
    if (fill) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(kit::qcolor(*fill));
        painter.drawRoundedRect(QRectF(rect()), theme.radius, theme.radius);
    }
    const kit::Hsla tint = selected             ? kit::Hsla{0, 0, 1, 1}
                           : strong_ || hovered ? theme.foreground
                                                : theme.muted_foreground;
    const int side = width() >= 28 ? 16 : 14;
    const QPixmap picture = kit::icon(icon_, side, kit::qcolor(tint), devicePixelRatioF());
    if (!picture.isNull()) painter.drawPixmap(QPoint((width() - side) / 2, (height() - side) / 2), picture);
    // The ring inside the button's own box: nothing of it is cut by a neighbour.
    if (hasFocus()) kit::paint_focus_ring(painter, QRectF(rect()).adjusted(3, 3, -3, -3), theme.radius - 2);
}

bool IconButton::event(QEvent* event) {
    if (claims_press(event)) return true;
    return QToolButton::event(event);
}

void IconButton::keyPressEvent(QKeyEvent* event) {
    if (!presses(*event)) return QToolButton::keyPressEvent(event);
    if (isEnabled()) click();
}

}  // namespace olvik::controls
