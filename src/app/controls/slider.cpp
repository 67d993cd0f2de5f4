/*
 * Pointer positions and keys are turned into snapped values and handed to the handler, while the
 * stored value stays as it was: the thumb moves only when the owner answers with set_value(). The
 * pure functions in slider_values map between pixels, values and the 0 to 1 fraction that places
 * the thumb. interactive() guards the input paths, so report() and snap() run with a handler and
 * ordered bounds. The row paints itself, and an outset paints the part of the thumb's shadow or
 * ring that falls beyond it.
 */
#include "app/controls/slider.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>

#include <cmath>

#include "app/look/theme.h"

namespace olvik::controls {

namespace slider_values {

bool usable(float min, float max) { return !std::isnan(min) && !std::isnan(max) && min <= max; }

// Steps are counted from min, not from zero. With 0 to 10 and step 4, a raw 5 gives 1.25, rounds
// to 1 and yields 4; a raw 10 gives 2.5, rounds to 3, yields 12 and is clamped to 10. A zero or
// negative step becomes MIN_STEP, which keeps the division defined.
float snap(float raw, float min, float max, float step) {
    const float s = std::max(step, MIN_STEP);
    // The product and the sum rounded once, as the fused multiply-add the slider is specified with.
    const float v = std::fmaf(std::round((raw - min) / s), s, min);
    return std::min(std::max(v, min), max);
}

// In a row 222 wide the centre travels 200 px, so x = 61 gives t = 0.25; over 0 to 100 with step
// 10 that is 25, which snaps to 30. A pointer beyond either end gives t outside 0 to 1, and snap()
// clamps the result.
float at_pointer(float x, float width, float min, float max, float step) {
    // The 11 px insets are half the thumb: t = 0 and t = 1 put its centre under the pointer.
    const float t = (x - 11) / std::max(width - 22, 1.0f);
    const float w = std::max(max - min, MIN_STEP);
    const float product = t * w;
    return snap(product + min, min, max, step);
}

// The value may lie outside the bounds, since set_value() stores it as given, so the result is
// clamped here. Equal bounds divide by MIN_STEP instead of zero.
float fraction(float value, float min, float max) {
    if (!usable(min, max) || std::isnan(value)) return 0;
    const float w = std::max(max - min, MIN_STEP);
    return std::clamp((value - min) / w, 0.0f, 1.0f);
}

}  // namespace slider_values

namespace {

constexpr qreal DISABLED_OPACITY = 0.5;
constexpr qreal THUMB_W = 22, THUMB_H = 14;

void paint_thumb_shadow(QPainter& painter, QRectF thumb) {
    // Black 30 %, offset (0, 1), blur 2.5.
    const QRectF moved = thumb.translated(0, 1);
    // Three stacked pills, the first half a pixel smaller than the thumb and the others larger,
    // with alphas 31, 27 and 19. They overlap most in the middle, so the shadow fades outwards.
    for (const auto& [grow, share] : {std::pair{-0.5, 0.4}, std::pair{0.5, 0.35}, std::pair{1.5, 0.25}}) {
        QPainterPath shape;
        const QRectF r = moved.adjusted(-grow, -grow, grow, grow);
        shape.addRoundedRect(r, r.height() / 2, r.height() / 2);
        painter.fillPath(shape, QColor(0, 0, 0, static_cast<int>(std::lround(255 * 0.3 * share))));
    }
}

// The thumb with its shadow, or its focus ring, drawn once per look and scale: antialiased translucent
// paths cost far more than a picture, and a drag repaints the thumb at every move.
constexpr int THUMB_MARGIN = 4;

// The key must name everything the pixels depend on; a new input to the drawing that is left out
// of it would bring back stale pictures. The picture is 30 × 22 logical pixels, 45 × 33 device
// pixels at a scale of 1.5, and callers shift it by THUMB_MARGIN to place the thumb.
QPixmap thumb_picture(bool focused, bool dark, qreal dpr) {
    const QString key = QStringLiteral("olvik-slider-thumb-%1-%2-%3-%4")
                            .arg(focused)
                            .arg(dark)
                            .arg(dpr)
                            .arg(kit::theme_generation());
    QPixmap picture;
    if (QPixmapCache::find(key, &picture)) return picture;
    const QSizeF size(THUMB_W + 2 * THUMB_MARGIN, THUMB_H + 2 * THUMB_MARGIN);
    picture = QPixmap((size * dpr).toSize());
    picture.setDevicePixelRatio(dpr);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF knob(THUMB_MARGIN, THUMB_MARGIN, THUMB_W, THUMB_H);
    if (focused) {
        kit::paint_focus_ring(painter, knob, THUMB_H / 2);
    } else {
        paint_thumb_shadow(painter, knob);
    }
    QPainterPath shape;
    // Inset by half the pen's width, so the 1 px outline stays within the 22 × 14 thumb.
    const QRectF inner = knob.adjusted(0.5, 0.5, -0.5, -0.5);
    shape.addRoundedRect(inner, inner.height() / 2, inner.height() / 2);
    painter.fillPath(shape, Qt::white);
    painter.strokePath(shape, QPen(kit::qcolor(dark ? kit::black(0.15f) : kit::black(0.08f)), 1));
    painter.end();
    QPixmapCache::insert(key, picture);
    return picture;
}

}  // namespace

Slider::Slider(const QString& id, float value, float min, float max, float step, QWidget* parent)
    : QWidget(parent), value_(value), min_(min), max_(max), step_(step) {
    setObjectName(id);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(20);
    setProperty("disabled_opacity", DISABLED_OPACITY);
    changed();
}

Slider::~Slider() { delete outset_; }

Slider& Slider::on_change(std::function<void(float, bool)> handler) {
    on_change_ = std::move(handler);
    // Having a handler is part of interactive(), so the cursor must follow; an empty handler also
    // ends a held press.
    changed();
    return *this;
}

// Does not call the handler, so the handler can call this without recursion. The outset is redrawn
// only if its state differs before and after.
Slider& Slider::set_value(float value) {
    // Called on every move of a drag: only the drawing changes.
    const std::uint32_t outside = outset_state();
    value_ = value;
    update();
    if (outset_ && outset_state() != outside) outset_->update();
    return *this;
}

Slider& Slider::set_range(float min, float max, float step) {
    min_ = min;
    max_ = max;
    step_ = step;
    changed();
    return *this;
}

Slider& Slider::set_disabled(bool disabled) {
    setEnabled(!disabled);
    changed();
    return *this;
}

bool Slider::interactive() const { return isEnabled() && on_change_ && slider_values::usable(min_, max_); }

void Slider::changed() {
    if (interactive()) {
        setCursor(Qt::PointingHandCursor);
    } else {
        unsetCursor();
        // Ends a drag when the slider stops being interactive: later moves and the release are
        // ignored, and no final value is reported.
        state_.pressed = false;
    }
    update();
    if (outset_) outset_->follow();
}

QRectF Slider::thumb() const {
    const qreal f = slider_values::fraction(value_, min_, max_);
    // The left edge runs from 0 to width − 22, the inverse of at_pointer(). At width 160 and f =
    // 0.5 it is 80 − 11 = 69, which puts the centre at 80.
    return QRectF(f * width() - THUMB_W * f, 3, THUMB_W, THUMB_H);
}

void Slider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const kit::Theme& theme = kit::theme();
    const bool dark = theme.mode == kit::Mode::Dark;
    if (!isEnabled()) painter.setOpacity(DISABLED_OPACITY);
    const QRectF track(0, 8, width(), 4);
    const QColor track_colour = kit::qcolor(dark ? kit::white(0.18f) : kit::black(0.12f));
    QPainterPath rail;
    rail.addRoundedRect(track, 2, 2);
    painter.fillPath(rail, track_colour);
    const qreal f = slider_values::fraction(value_, min_, max_);
    if (f > 0 && isEnabled()) {
        QPainterPath fill;
        // The fill ends at f × width, which always lies under the thumb: at width 160 and f = 0.25
        // it ends at 40, while the thumb covers 34.5 to 56.5.
        fill.addRoundedRect(QRectF(track.left(), track.top(), track.width() * f, track.height()), 2, 2);
        painter.fillPath(fill, kit::qcolor(theme.highlight));
    }
    const QRectF knob = thumb();
    painter.drawPixmap(knob.topLeft() - QPointF(THUMB_MARGIN, THUMB_MARGIN),
                       thumb_picture(hasFocus(), dark, devicePixelRatioF()));
}

void Slider::paint_outset(QPainter& painter) const {
    // The thumb's shadow or ring where it leaves the row, at either end.
    QPainterPath outside;
    outside.addRect(QRectF(rect()).adjusted(-kit::Outset::MARGIN, -kit::Outset::MARGIN, kit::Outset::MARGIN,
                                            kit::Outset::MARGIN));
    QPainterPath inside;
    inside.addRect(QRectF(rect()));
    // The row is cut out because paintEvent() already draws that part, and a translucent shadow
    // laid down twice would come out darker.
    painter.setClipPath(outside.subtracted(inside));
    painter.drawPixmap(thumb().topLeft() - QPointF(THUMB_MARGIN, THUMB_MARGIN),
                       thumb_picture(hasFocus(), kit::theme().mode == kit::Mode::Dark, painter.device()->devicePixelRatioF()));
}

std::uint32_t Slider::outset_state() const {
    // What lies outside the row changes only while the thumb is within its margin of an end; elsewhere
    // the outset holds nothing and a drag does not redraw it.
    const QRectF knob = thumb();
    const bool at_an_end = knob.left() < THUMB_MARGIN || knob.right() > width() - THUMB_MARGIN;
    // Quarter pixels, plus one so that a thumb at left = 0 differs from one away from the ends. At
    // value 0 with focus this gives place 1 and state 3; in mid-row without focus the state is 0.
    const std::uint32_t place = at_an_end ? static_cast<std::uint32_t>(std::lround(knob.left() * 4)) + 1 : 0;
    return (hasFocus() ? 1u : 0u) | (place << 1);
}

void Slider::showEvent(QShowEvent*) {
    if (!outset_ && parentWidget() != nullptr) {
        outset_ = new kit::Outset(this, static_cast<const kit::OutsetPainter&>(*this));
    }
}

void Slider::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange) changed();
    QWidget::changeEvent(event);
}

// Callers check interactive() first, as calling an empty handler throws. The copy keeps the
// running function alive if it replaces itself or deletes the slider, so callers touch no member
// afterwards.
void Slider::report(float value, bool commit) {
    auto handler = on_change_;
    handler(value, commit);
}

void Slider::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !interactive()) return event->ignore();
    state_.pressed = true;
    // The focus policy is Tab only, so Qt does not focus on a click; doing it here lets the arrows
    // continue from where the pointer left off.
    setFocus(Qt::MouseFocusReason);
    report(slider_values::at_pointer(static_cast<float>(event->position().x()), static_cast<float>(width()), min_,
                                     max_, step_),
           false);
}

void Slider::mouseMoveEvent(QMouseEvent* event) {
    if (!state_.pressed || !interactive()) return event->ignore();
    report(slider_values::at_pointer(static_cast<float>(event->position().x()), static_cast<float>(width()), min_,
                                     max_, step_),
           false);
}

void Slider::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !state_.pressed) return event->ignore();
    // Cleared before the report, so a handler that reads state() on the final value finds no press
    // held.
    state_.pressed = false;
    if (!interactive()) return;
    report(slider_values::at_pointer(static_cast<float>(event->position().x()), static_cast<float>(width()), min_,
                                     max_, step_),
           true);
}

bool Slider::event(QEvent* event) {
    // The arrows, Home and End are the slider's own, ahead of any key binding.
    if (event->type() == QEvent::ShortcutOverride && interactive()) {
        switch (static_cast<QKeyEvent*>(event)->key()) {
            case Qt::Key_Up:
            case Qt::Key_Down:
            case Qt::Key_Left:
            case Qt::Key_Right:
            case Qt::Key_Home:
            case Qt::Key_End:
                event->accept();
                return true;
            default:
                break;
        }
    }
    return QWidget::event(event);
}

void Slider::keyPressEvent(QKeyEvent* event) {
    if (!interactive()) return event->ignore();
    const float s = std::max(step_, slider_values::MIN_STEP);
    const float k = (event->modifiers() & Qt::ShiftModifier) ? 10 * s : s;
    // A NaN value has no place to step from, so the keys start at min.
    const float from = std::isnan(value_) ? min_ : value_;
    float raw;
    switch (event->key()) {
        case Qt::Key_Up:
        case Qt::Key_Right: raw = from + k; break;
        case Qt::Key_Left:
        case Qt::Key_Down: raw = from - k; break;
        case Qt::Key_Home: raw = min_; break;
        case Qt::Key_End: raw = max_; break;
        default: return event->ignore();
    }
    event->accept();
    // Snapping brings an off-grid value back to the grid: from 3 with bounds 0 to 10 and step 2,
    // Right gives 5 and reports 6, while Left gives 1 and reports 2. With Shift, Right gives 23
    // and is clamped to 10.
    report(slider_values::snap(raw, min_, max_, step_), true);
}

// Ignored so that scrolling a container with the pointer over the slider does not alter the value.
void Slider::wheelEvent(QWheelEvent* event) { event->ignore(); }

}  // namespace olvik::controls
