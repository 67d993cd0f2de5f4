/*
 * Draws a check box row and turns clicks and the Space key into requests. Both inputs end in
 * ask(), which passes the opposite of the shown state to the handler; the picture changes once the
 * owner answers through set_checked. Text is measured and painted with the same derived font, so
 * the size hint fits what paintEvent draws. The focus ring is painted by a separate outset object,
 * which is made when the box is first shown inside a parent.
 */
#include "app/controls/check_box.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

#include "app/look/icons.h"
#include "app/look/looks.h"
#include "app/look/palette.h"
#include "app/look/theme.h"

namespace olvik::controls {

namespace {

constexpr int BOX = 14;
constexpr int GAP = 7;
constexpr qreal BOX_RADIUS = 4;
constexpr int GLYPH = 12;

QFont row_font(const QFont& base) {
    QFont font = base;
    // The cast drops the fraction: a rem of 16 gives 14 px, a rem of 15 gives 13.
    font.setPixelSize(static_cast<int>(kit::theme().rem * 0.875f));
    return font;
}

}  // namespace

CheckBox::CheckBox(const QString& id, const QString& label, bool checked, QWidget* parent)
    : QWidget(parent), label_(label), checked_(checked) {
    setObjectName(id);
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// The outset is held in a QPointer, which reads null if the outset was destroyed earlier, and
// deleting null does nothing.
CheckBox::~CheckBox() { delete outset_; }

CheckBox& CheckBox::on_change(std::function<void(bool)> handler) {
    on_change_ = std::move(handler);
    return *this;
}

// Does not call the handler, so the owner can call this from inside it without starting a loop.
CheckBox& CheckBox::set_checked(bool checked) {
    checked_ = checked;
    update();
    return *this;
}

CheckBox& CheckBox::set_label(const QString& label) {
    label_ = label;
    // The size policy is fixed and the width comes from the label, so the layout has to ask for
    // the size hint again.
    updateGeometry();
    update();
    return *this;
}

QRect CheckBox::box() const { return QRect(0, (height() - BOX) / 2, BOX, BOX); }

QSize CheckBox::sizeHint() const {
    const QFontMetricsF metrics(row_font(font()));
    const int text = static_cast<int>(std::ceil(metrics.horizontalAdvance(label_)));
    // Without a label the gap goes too, leaving a bare 14 px square. Fractions are rounded up so
    // the last glyph is not cut.
    return QSize(BOX + (label_.isEmpty() ? 0 : GAP + text), std::max(BOX, static_cast<int>(std::ceil(metrics.height()))));
}

void CheckBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const kit::Theme& theme = kit::theme();
    const QRectF square = QRectF(box());
    QPainterPath shape;
    if (checked_) {
        shape.addRoundedRect(square, BOX_RADIUS, BOX_RADIUS);
        painter.fillPath(shape, kit::qcolor(theme.highlight));
        const QPixmap glyph = kit::icon("icons/check.svg", GLYPH, kit::qcolor(palette::on(theme.highlight)),
                                        devicePixelRatioF());
        const QPointF at = square.center() - QPointF(GLYPH / 2.0, GLYPH / 2.0);
        painter.drawPixmap(at, glyph);
    } else {
        // A 1 px pen is centred on its path; moving the path in by half a pixel puts the line on
        // whole pixels inside the box.
        const QRectF inner = square.adjusted(0.5, 0.5, -0.5, -0.5);
        shape.addRoundedRect(inner, BOX_RADIUS - 0.5, BOX_RADIUS - 0.5);
        painter.fillPath(shape, kit::qcolor(looks::box_fill(theme)));
        painter.strokePath(shape, QPen(kit::qcolor(looks::box_border(theme)), 1));
    }
    if (!label_.isEmpty()) {
        painter.setFont(row_font(font()));
        painter.setPen(kit::qcolor(theme.foreground));
        painter.drawText(QRect(BOX + GAP, 0, width() - BOX - GAP, height()), Qt::AlignLeft | Qt::AlignVCenter, label_);
    }
}

void CheckBox::paint_outset(QPainter& painter) const {
    if (hasFocus()) kit::paint_focus_ring(painter, QRectF(box()), BOX_RADIUS);
}

void CheckBox::showEvent(QShowEvent*) {
    if (!outset_ && parentWidget() != nullptr) outset_ = new kit::Outset(this, static_cast<const kit::OutsetPainter&>(*this));
}

void CheckBox::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return event->ignore();
    pressed_ = true;
}

// A click counts only when the left button went down on this row and comes up within it; dragging
// off before the release cancels it.
void CheckBox::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !pressed_) return event->ignore();
    pressed_ = false;
    if (rect().contains(event->position().toPoint())) ask();
}

bool CheckBox::event(QEvent* event) {
    // Space is the box's own, ahead of any key binding.
    if (event->type() == QEvent::ShortcutOverride) {
        // Accepting the override makes Qt deliver Space as an ordinary key press, which
        // keyPressEvent then handles; both must test for the same key and modifiers.
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier) {
            event->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

void CheckBox::keyPressEvent(QKeyEvent* event) {
    if (event->key() != Qt::Key_Space || event->modifiers() != Qt::NoModifier) return QWidget::keyPressEvent(event);
    ask();
}

void CheckBox::ask() {
    if (!on_change_) return;
    // The handler may replace on_change_ or destroy this box, so a copy is called and no member is
    // touched after it.
    auto handler = on_change_;
    handler(!checked_);
}

}  // namespace olvik::controls
