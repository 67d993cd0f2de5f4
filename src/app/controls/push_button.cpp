/*
 * Input events only set the hover and press flags, and paintEvent() turns those flags, the style
 * and the theme into one look. Every setter that affects size, cursor or drawing ends in
 * changed(), which brings the widget in line with its fields. Pointer and keyboard both end in
 * click(), which decides whether the handler runs. What lies outside the widget's rectangle, the
 * shadow and focus ring, is drawn by paint_outset() through a helper made when the button is first
 * shown under a parent.
 */
#include "app/controls/push_button.h"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

#include "app/look/looks.h"
#include "app/look/palette.h"
#include "app/look/theme.h"

namespace olvik::controls {

using kit::Hsla;

PushButton::PushButton(const QString& id, const QString& label, QWidget* parent) : QWidget(parent), label_(label) {
    setObjectName(id);
    // Assistive technology finds the button by its id and reads its label.
    setAccessibleDescription(id);
    setAccessibleName(label);
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::TabFocus);
    setProperty("disabled_opacity", looks::DISABLED_BUTTON_OPACITY);
    changed();
}

// The pointer is a QPointer, so it reads null if the outset was destroyed earlier and the delete
// then does nothing.
PushButton::~PushButton() { delete outset_; }

PushButton& PushButton::on_click(std::function<void()> handler) {
    on_click_ = std::move(handler);
    return *this;
}

PushButton& PushButton::set_label(const QString& label) {
    label_ = label;
    setAccessibleName(label);
    changed();
    return *this;
}

PushButton& PushButton::set_style(ButtonStyle style) {
    style_ = style;
    changed();
    return *this;
}

PushButton& PushButton::set_compact(bool compact) {
    compact_ = compact;
    changed();
    return *this;
}

PushButton& PushButton::set_full_width(bool full_width) {
    full_width_ = full_width;
    changed();
    return *this;
}

PushButton& PushButton::set_disabled(bool disabled) {
    setEnabled(!disabled);
    changed();
    return *this;
}

// Safe to repeat: set_disabled() may run it twice, once through changeEvent() and once directly.
void PushButton::changed() {
    setSizePolicy(full_width_ ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Enabled buttons point, with or without a handler; disabled ones leave the cursor alone.
    if (isEnabled()) {
        setCursor(Qt::PointingHandCursor);
    } else {
        unsetCursor();
        // A press cut short by disabling is forgotten, so a release that arrives after enabling
        // again does not click.
        pressed_ = false;
    }
    updateGeometry();
    update();
    if (outset_) outset_->follow();
}

QSize PushButton::sizeHint() const {
    const QFontMetricsF metrics(looks::label_font(font()));
    const qreal padding = compact_ ? 8 : 12;
    // Rounded up so the label is never narrower than its text: an advance of 41.3 gives 41.3 + 24
    // = 65.3, so 66 × 24, or 58 × 20 when compact.
    return QSize(static_cast<int>(std::ceil(metrics.horizontalAdvance(label_) + 2 * padding)), compact_ ? 20 : 24);
}

void PushButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) painter.setOpacity(looks::DISABLED_BUTTON_OPACITY);
    const kit::Theme& theme = kit::theme();
    const bool live = isEnabled();
    // Pressed needs both flags, so dragging off a held button shows it at rest and dragging back
    // presses it again.
    const looks::State state = !live ? looks::State::Rest
                               : (pressed_ && hovered_) ? looks::State::Pressed
                               : hovered_ ? looks::State::Hovered
                                          : looks::State::Rest;
    const looks::ButtonLook look = looks::button(style_, state, theme);
    // Bit 0 is live, the state starts at bit 1 and the style at bit 4: style value 2, state value
    // 1 and live give 32 + 2 + 1 = 35.
    const std::uint64_t key = (static_cast<unsigned>(style_) << 4) | (static_cast<unsigned>(state) << 1) | (live ? 1 : 0);
    surface_.paint(painter, *this, key, look.background, look.border, theme.radius);
    painter.setFont(looks::label_font(font()));
    painter.setPen(kit::qcolor(look.text));
    painter.drawText(rect(), Qt::AlignCenter, label_);
}

void PushButton::paint_outset(QPainter& painter) const {
    const kit::Theme& theme = kit::theme();
    const looks::ButtonLook look = looks::button(style_, looks::State::Rest, theme);
    if (look.shadow) kit::paint_drop_shadow(painter, QRectF(rect()), theme.radius, kit::qcolor(*look.shadow));
    if (hasFocus()) kit::paint_focus_ring(painter, QRectF(rect()), theme.radius);
}

// Covers the style and focus that paint_outset() draws from; hover and press are absent because
// the shadow is taken from the look at rest.
std::uint32_t PushButton::outset_state() const {
    return (static_cast<std::uint32_t>(style_) << 1) | (hasFocus() ? 1 : 0);
}

void PushButton::showEvent(QShowEvent*) {
    if (!outset_ && parentWidget() != nullptr) outset_ = new kit::Outset(this, static_cast<const kit::OutsetPainter&>(*this));
}

void PushButton::enterEvent(QEnterEvent*) {
    hovered_ = true;
    update();
}

void PushButton::leaveEvent(QEvent*) {
    hovered_ = false;
    update();
}

void PushButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return event->ignore();
    pressed_ = true;
    update();
}

void PushButton::mouseMoveEvent(QMouseEvent* event) {
    // While pressed, the button has the grab: hover follows whether the pointer is still inside.
    const bool inside = rect().contains(event->position().toPoint());
    if (inside != hovered_) {
        hovered_ = inside;
        update();
    }
}

void PushButton::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !pressed_) return event->ignore();
    // Cleared before click(), and click() comes last, because the handler may delete the button
    // and no member may be touched afterwards.
    pressed_ = false;
    update();
    if (rect().contains(event->position().toPoint())) click();
}

namespace {
bool activates(const QKeyEvent& event) {
    const bool key =
        event.key() == Qt::Key_Space || event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter;
    // The keypad's Enter carries KeypadModifier, so that one is masked out; Shift+Enter or
    // Ctrl+Space does not activate.
    return key && (event.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}
}  // namespace

bool PushButton::event(QEvent* event) {
    // Space and Enter are the button's own, ahead of any key binding.
    if (event->type() == QEvent::ShortcutOverride && activates(*static_cast<QKeyEvent*>(event))) {
        // Accepting makes Qt deliver the key as an ordinary key press, so the click itself happens
        // in keyPressEvent().
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

void PushButton::keyPressEvent(QKeyEvent* event) {
    if (!activates(*event)) return QWidget::keyPressEvent(event);
    click();
}

void PushButton::changeEvent(QEvent* event) {
    // EnabledChange also arrives when an ancestor is disabled, and a new font changes the width
    // that sizeHint() measures.
    if (event->type() == QEvent::EnabledChange || event->type() == QEvent::FontChange) changed();
    QWidget::changeEvent(event);
}

void PushButton::click() {
    if (!isEnabled() || !on_click_) return;
    // The handler may replace itself or delete the button: call a copy.
    auto handler = on_click_;
    handler();
}

}  // namespace olvik::controls
