#include "app/controls/switch.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>

#include <cmath>

#include "app/look/looks.h"
#include "app/look/theme.h"

namespace olvik::controls {

namespace {

constexpr QRectF TRACK(0, 0, 38, 20);
constexpr qreal DISABLED_OPACITY = 0.45;

QRectF knob_at(float left) { return QRectF(left, 2, 24, 16); }

void paint_knob_shadow(QPainter& painter, QRectF knob) {
    // Black 30 %, offset (0, 1), blur 2: the knob's shape and two softer rings around it.
    const QRectF moved = knob.translated(0, 1);
    for (const auto& [grow, share] : {std::pair{-0.5, 0.45}, std::pair{0.5, 0.35}, std::pair{1.5, 0.2}}) {
        QPainterPath shape;
        const QRectF r = moved.adjusted(-grow, -grow, grow, grow);
        shape.addRoundedRect(r, r.height() / 2, r.height() / 2);
        painter.fillPath(shape, QColor(0, 0, 0, static_cast<int>(std::lround(255 * 0.3 * share))));
    }
}

// The knob with its shadow, drawn once per scale: the slide moves one picture.
constexpr int KNOB_MARGIN = 4;

QPixmap knob_picture(qreal dpr) {
    const QString key = QStringLiteral("olvik-switch-knob-%1").arg(dpr);
    QPixmap picture;
    if (QPixmapCache::find(key, &picture)) return picture;
    picture = QPixmap((QSizeF(24 + 2 * KNOB_MARGIN, 16 + 2 * KNOB_MARGIN) * dpr).toSize());
    picture.setDevicePixelRatio(dpr);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF knob(KNOB_MARGIN, KNOB_MARGIN, 24, 16);
    paint_knob_shadow(painter, knob);
    QPainterPath shape;
    shape.addRoundedRect(knob, 8, 8);
    painter.fillPath(shape, Qt::white);
    painter.end();
    QPixmapCache::insert(key, picture);
    return picture;
}

}  // namespace

Switch::Switch(const QString& id, bool on, QWidget* parent) : QWidget(parent), on_(on) {
    setObjectName(id);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFixedSize(38, 20);
    setProperty("disabled_opacity", DISABLED_OPACITY);
    pointer_follows_state();
    // The first drawing shows the state where it ends.
    state_.last_on = on;
}

Switch::~Switch() {
    if (frames_ != 0) async::clock().cancel(frames_);
    delete outset_;
}

Switch& Switch::on_change(std::function<void(bool)> handler) {
    on_change_ = std::move(handler);
    return *this;
}

Switch& Switch::set_on(bool on) {
    on_ = on;
    update();
    return *this;
}

Switch& Switch::set_disabled(bool disabled) {
    setEnabled(!disabled);
    pointer_follows_state();
    return *this;
}

void Switch::pointer_follows_state() {
    // Only a switch that reacts shows the pointing hand.
    if (isEnabled()) {
        setCursor(Qt::PointingHandCursor);
    } else {
        unsetCursor();
        pressed_ = false;
    }
    update();
}

float Switch::progress(async::Instant now) const {
    if (!state_.started) return 1;
    const float p = std::chrono::duration<float>(now - *state_.started).count() /
                    std::chrono::duration<float>(SLIDE).count();
    return std::min(p, 1.0f);
}

float Switch::knob_position() const {
    // A state given but not yet drawn starts its slide at the drawing; until then it reads as just begun.
    if (on_ != state_.last_on) return on_ ? 0 : 1;
    const float p = progress(async::clock().now());
    const float e = 1 - std::pow(1 - p, 3.0f);
    return on_ ? e : 1 - e;
}

void Switch::paintEvent(QPaintEvent*) {
    // A new state starts the slide; it ends once the progress reaches 1, and frames are asked for
    // only while it runs.
    const async::Instant now = async::clock().now();
    if (on_ != state_.last_on) {
        state_.last_on = on_;
        state_.started = now;
    }
    if (state_.started && progress(now) >= 1) state_.started.reset();
    if (state_.started && frames_ == 0) {
        frames_ = async::clock().on_frame(this, [this](async::Instant) { update(); });
    } else if (!state_.started && frames_ != 0) {
        async::clock().cancel(frames_);
        frames_ = 0;
    }
    // Where the knob is.
    const float q = std::clamp(knob_position(), 0.0f, 1.0f);

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) painter.setOpacity(DISABLED_OPACITY);
    const kit::Theme& theme = kit::theme();
    const bool dark = theme.mode == kit::Mode::Dark;
    QPainterPath track;
    track.addRoundedRect(TRACK, 10, 10);
    painter.fillPath(track, kit::qcolor(dark ? kit::white(0.16f) : kit::black(0.1f)));
    if (q > 0) painter.fillPath(track, kit::qcolor(kit::with_alpha(theme.highlight, q)));
    painter.drawPixmap(knob_at(2 + 10 * q).topLeft() - QPointF(KNOB_MARGIN, KNOB_MARGIN),
                       knob_picture(devicePixelRatioF()));
}

void Switch::paint_outset(QPainter& painter) const {
    // The focus ring around the track. (The knob's shadow reaches a pixel below the track at most, at a
    // few percent of black: it is left out here, so the outset does not redraw at every frame.)
    if (hasFocus()) kit::paint_focus_ring(painter, TRACK, 10);
}

std::uint32_t Switch::outset_state() const { return hasFocus() ? 1u : 0u; }

void Switch::showEvent(QShowEvent*) {
    if (!outset_ && parentWidget() != nullptr) {
        outset_ = new kit::Outset(this, static_cast<const kit::OutsetPainter&>(*this));
    }
}

void Switch::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange) pointer_follows_state();
    QWidget::changeEvent(event);
}

void Switch::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return event->ignore();
    pressed_ = true;
}

void Switch::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !pressed_) return event->ignore();
    pressed_ = false;
    if (rect().contains(event->position().toPoint())) ask();
}

namespace {
bool toggles(const QKeyEvent& event) {
    const bool key =
        event.key() == Qt::Key_Space || event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter;
    return key && (event.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}
}  // namespace

bool Switch::event(QEvent* event) {
    // Space and Enter are the switch's own, ahead of any key binding.
    if (event->type() == QEvent::ShortcutOverride && toggles(*static_cast<QKeyEvent*>(event))) {
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

void Switch::keyPressEvent(QKeyEvent* event) {
    if (!toggles(*event)) return event->ignore();
    // Taken here, so the key neither scrolls nor presses anything else.
    event->accept();
    ask();
}

void Switch::ask() {
    if (!isEnabled() || !on_change_) return;
    auto handler = on_change_;
    handler(!on_);
}

}  // namespace olvik::controls
