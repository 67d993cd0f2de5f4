#include "app/kit/outset.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

#include <utility>

#include "app/kit/theme.h"

namespace olvik::kit {

Outset::Outset(QWidget* control, const OutsetPainter& painter)
    : QWidget(control->parentWidget()), control_(control), painter_(painter) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    control->installEventFilter(this);
    follow();
}

Outset::~Outset() {
    if (control_) control_->removeEventFilter(this);
}

void Outset::follow() {
    if (!control_) return;
    if (parentWidget() != control_->parentWidget()) setParent(control_->parentWidget());
    if (parentWidget() == nullptr) return hide();
    setGeometry(control_->geometry().adjusted(-MARGIN, -MARGIN, MARGIN, MARGIN));
    stackUnder(control_);
    setVisible(control_->isVisibleTo(parentWidget()));
    update();
}

bool Outset::eventFilter(QObject* watched, QEvent* event) {
    if (watched == control_) {
        switch (event->type()) {
            case QEvent::Move:
            case QEvent::Resize:
            case QEvent::Show:
            case QEvent::Hide:
            case QEvent::ParentChange:
            case QEvent::ZOrderChange:
            case QEvent::EnabledChange:
            case QEvent::FocusIn:
            case QEvent::FocusOut:
                follow();
                break;
            default:
                break;
        }
    }
    return false;
}

void Outset::paintEvent(QPaintEvent*) {
    if (!control_) return;
    const qreal dpr = devicePixelRatioF();
    const std::uint64_t key = (std::uint64_t{theme_generation()} << 40) ^ (std::uint64_t{painter_.outset_state()} << 8) ^
                              (static_cast<std::uint64_t>(dpr * 4) & 0x7f) ^ (control_->isEnabled() ? 0x80 : 0);
    if (picture_.size() != size() * dpr || key != picture_key_) {
        picture_ = QPixmap(size() * dpr);
        picture_.setDevicePixelRatio(dpr);
        picture_.fill(Qt::transparent);
        QPainter painter(&picture_);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(MARGIN, MARGIN);
        if (!control_->isEnabled()) painter.setOpacity(control_->property("disabled_opacity").toReal());
        painter_.paint_outset(painter);
        picture_key_ = key;
    }
    QPainter(this).drawPixmap(0, 0, picture_);
}

void paint_focus_ring(QPainter& painter, QRectF box, qreal radius) {
    const qreal spread = 3;
    QPainterPath ring;
    ring.addRoundedRect(box.adjusted(-spread, -spread, spread, spread), radius + spread, radius + spread);
    QPainterPath inside;
    inside.addRoundedRect(box, radius, radius);
    painter.fillPath(ring.subtracted(inside), qcolor(with_alpha(theme().highlight, 0.45f)));
}

void paint_drop_shadow(QPainter& painter, QRectF box, qreal radius, QColor colour) {
    // An outer shadow shows only outside the box, also under a translucent fill (css-backgrounds-3 §7.1).
    QPainterPath outside;
    outside.addRect(box.adjusted(-Outset::MARGIN, -Outset::MARGIN, Outset::MARGIN, Outset::MARGIN));
    QPainterPath inside;
    inside.addRoundedRect(box, radius, radius);
    painter.save();
    painter.setClipPath(outside.subtracted(inside), Qt::IntersectClip);
    // A 1 px blur is a soft edge about a pixel wide: the shape itself, then a half pixel more, fainter.
    const QRectF moved = box.translated(0, 0.5);
    for (const auto& [grow, share] : {std::pair{0.0, 0.6}, std::pair{0.5, 0.4}}) {
        QPainterPath shape;
        shape.addRoundedRect(moved.adjusted(-grow, -grow, grow, grow), radius + grow, radius + grow);
        QColor c = colour;
        c.setAlphaF(colour.alphaF() * share);
        painter.fillPath(shape, c);
    }
    painter.restore();
}

}  // namespace olvik::kit
