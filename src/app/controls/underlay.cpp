/*
 * An event filter on the control feeds follow(), which copies the control's geometry, stacking and
 * visibility and schedules a repaint. paintEvent keeps the last drawing in a pixmap and calls back
 * into the control's OutsetPainter only when the size or the packed key differs. The free
 * functions are brushes for such painters. They cut the box out of what they fill, so a
 * translucent control is not tinted from beneath. The medium shadow is the costly one, since it
 * blurs coverage on the CPU on each call.
 */
#include "app/controls/underlay.h"

#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "app/look/theme.h"

namespace olvik::kit {

// The painter is held by reference and must outlive the outset. follow() only schedules painting,
// so the painter's virtual methods are not called from here, and a control can create its outset
// inside its own constructor.
Outset::Outset(QWidget* control, const OutsetPainter& painter, int margin)
    : QWidget(control->parentWidget()), control_(control), painter_(painter), margin_(margin) {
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
    // stackUnder needs both widgets to have the same parent, so this comes first. setParent also
    // hides the widget, and setVisible below shows it again.
    if (parentWidget() != control_->parentWidget()) setParent(control_->parentWidget());
    // Without a parent the outset would be a window of its own, so it stays hidden until a
    // ParentChange event brings it back here.
    if (parentWidget() == nullptr) return hide();
    // With a margin of 4, a 38 × 20 control at (10, 10) gets an outset of 46 × 28 at (6, 6).
    setGeometry(control_->geometry().adjusted(-margin_, -margin_, margin_, margin_));
    stackUnder(control_);
    // isVisibleTo ignores whether the parent itself is on screen yet, so the outset is already
    // marked visible when the window first opens.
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
            // Enabling and focus leave the geometry alone; they are listed because the drawing may
            // depend on them, and follow() ends in update().
            case QEvent::EnabledChange:
            case QEvent::FocusIn:
            case QEvent::FocusOut:
                follow();
                break;
            default:
                break;
        }
    }
    // The event is only observed; returning true would keep it from the control.
    return false;
}

void Outset::paintEvent(QPaintEvent*) {
    if (!control_) return;
    const qreal dpr = devicePixelRatioF();
    // The key packs the theme generation from bit 40 up, the painter's 32-bit state in bits 8 to
    // 39, the enabled flag in bit 7 and the scale in quarters below it. Generation 1, state 1,
    // scale 1 and an enabled control give 0x10000000184. A new input to the drawing must enter
    // here or through outset_state(), or a stale picture stays.
    const std::uint64_t key = (std::uint64_t{theme_generation()} << 40) ^ (std::uint64_t{painter_.outset_state()} << 8) ^
                              (static_cast<std::uint64_t>(dpr * 4) & 0x7f) ^ (control_->isEnabled() ? 0x80 : 0);
    if (picture_.size() != size() * dpr || key != picture_key_) {
        picture_ = QPixmap(size() * dpr);
        picture_.setDevicePixelRatio(dpr);
        picture_.fill(Qt::transparent);
        QPainter painter(&picture_);
        painter.setRenderHint(QPainter::Antialiasing);
        // Moves the origin to the control's own top left corner, the coordinates paint_outset
        // expects.
        painter.translate(margin_, margin_);
        // The control must carry this property: a missing one reads as 0, which is fully
        // transparent.
        if (!control_->isEnabled()) painter.setOpacity(control_->property("disabled_opacity").toReal());
        painter_.paint_outset(painter);
        picture_key_ = key;
    }
    QPainter(this).drawPixmap(0, 0, picture_);
}

namespace {

void paint_ring(QPainter& painter, QRectF box, qreal radius, QColor colour) {
    const qreal spread = 3;
    QPainterPath ring;
    // The outer radius grows with the spread to keep the band evenly wide round the corners: a box
    // radius of 10 gives 13.
    ring.addRoundedRect(box.adjusted(-spread, -spread, spread, spread), radius + spread, radius + spread);
    QPainterPath inside;
    inside.addRoundedRect(box, radius, radius);
    painter.fillPath(ring.subtracted(inside), colour);
}

}  // namespace

void paint_focus_ring(QPainter& painter, QRectF box, qreal radius) {
    paint_ring(painter, box, radius, qcolor(with_alpha(theme().highlight, 0.45f)));
}

void paint_danger_ring(QPainter& painter, QRectF box, qreal radius) {
    paint_ring(painter, box, radius, qcolor(with_alpha(theme().danger, 0.4f)));
}

void paint_drop_shadow(QPainter& painter, QRectF box, qreal radius, QColor colour) {
    // An outer shadow shows only outside the box, also under a translucent fill (css-backgrounds-3 §7.1).
    QPainterPath outside;
    // The shapes below reach at most 1 px past the box (0.5 of offset and 0.5 of growth), so the
    // outer edge of this clip does not cut them.
    outside.addRect(box.adjusted(-Outset::MARGIN, -Outset::MARGIN, Outset::MARGIN, Outset::MARGIN));
    QPainterPath inside;
    inside.addRoundedRect(box, radius, radius);
    painter.save();
    painter.setClipPath(outside.subtracted(inside), Qt::IntersectClip);
    // A 1 px blur is a soft edge about a pixel wide: the shape itself, then a half pixel more, fainter.
    const QRectF moved = box.translated(0, 0.5);
    // The shares add up to about the full colour where both shapes overlap: an alpha of 0.05 gives
    // 0.03 and 0.02, together 0.0494.
    for (const auto& [grow, share] : {std::pair{0.0, 0.6}, std::pair{0.5, 0.4}}) {
        QPainterPath shape;
        shape.addRoundedRect(moved.adjusted(-grow, -grow, grow, grow), radius + grow, radius + grow);
        QColor c = colour;
        c.setAlphaF(colour.alphaF() * share);
        painter.fillPath(shape, c);
    }
    painter.restore();
}

namespace {

// Blurs the coverage of `alpha` (w × h) with a Gaussian of `sigma` pixels, one direction after the other.
void gaussian_blur(std::vector<float>& alpha, int w, int h, double sigma) {
    if (sigma <= 0) return;
    // Three sigmas hold about 99.7 % of a Gaussian; a sigma of 3 gives a reach of 9 and 19
    // weights.
    const int reach = static_cast<int>(std::ceil(sigma * 3));
    std::vector<float> kernel(static_cast<std::size_t>(2 * reach + 1));
    float total = 0;
    for (int i = -reach; i <= reach; ++i)
        total += kernel[std::size_t(i + reach)] = float(std::exp(-0.5 * i * i / (sigma * sigma)));
    // Weights that sum to 1 leave the solid middle of a shape at its full coverage.
    for (float& k : kernel) k /= total;
    std::vector<float> line(static_cast<std::size_t>(std::max(w, h)));
    // `at(c, i)` returns a reference to pixel i of line c, so one body serves both rows and
    // columns.
    auto pass = [&](int count, int length, auto at) {
        for (int c = 0; c < count; ++c) {
            for (int i = 0; i < length; ++i) {
                float sum = 0;
                for (int k = -reach; k <= reach; ++k) {
                    const int j = i + k;
                    // Pixels beyond the image count as empty, so the caller must leave enough room
                    // around the shape.
                    if (j >= 0 && j < length) sum += kernel[std::size_t(k + reach)] * at(c, j);
                }
                line[std::size_t(i)] = sum;
            }
            // The results wait in `line` because writing them at once would feed blurred values
            // into the sums of the following pixels.
            for (int i = 0; i < length; ++i) at(c, i) = line[std::size_t(i)];
        }
    };
    pass(h, w,
         [&](int y, int x) -> float& { return alpha[std::size_t(y) * std::size_t(w) + std::size_t(x)]; });
    pass(w, h,
         [&](int x, int y) -> float& { return alpha[std::size_t(y) * std::size_t(w) + std::size_t(x)]; });
}

}  // namespace

void paint_medium_shadow(QPainter& painter, QRectF box, qreal radius) {
    struct Layer {
        qreal dy, blur, spread, alpha;
    };
    // The first layer sets the margin needed: its lower edge moves down 4, shrinks by 1 and blurs
    // over three sigmas of 3 px, and 4 − 1 + 9 is the 12 of MEDIUM_SHADOW_MARGIN. Change them
    // together.
    constexpr Layer layers[] = {{4, 6, -1, 0.1}, {2, 4, -2, 0.1}};
    const qreal dpr = painter.device() != nullptr ? painter.device()->devicePixelRatioF() : 1.0;
    const QRectF area = box.adjusted(-MEDIUM_SHADOW_MARGIN, -MEDIUM_SHADOW_MARGIN, MEDIUM_SHADOW_MARGIN,
                                     MEDIUM_SHADOW_MARGIN);
    // The image is in device pixels: a 100 × 40 box at scale 1.5 has an area of 124 × 64 and an
    // image of 186 × 96.
    const int w = std::max(1, static_cast<int>(std::ceil(area.width() * dpr)));
    const int h = std::max(1, static_cast<int>(std::ceil(area.height() * dpr)));
    QImage shadow(w, h, QImage::Format_ARGB32_Premultiplied);
    shadow.fill(Qt::transparent);
    std::vector<float> sum(std::size_t(w) * std::size_t(h), 0.0f);
    for (const Layer& layer : layers) {
        QImage shape(w, h, QImage::Format_Alpha8);
        shape.fill(0);
        {
            // The inner block ends this painter before the pixels of `shape` are read.
            QPainter p(&shape);
            p.setRenderHint(QPainter::Antialiasing);
            p.scale(dpr, dpr);
            p.translate(-area.topLeft());
            const QRectF cast = box.translated(0, layer.dy)
                                    .adjusted(-layer.spread, -layer.spread, layer.spread, layer.spread);
            // A shrinking spread can exceed a small radius: 1 − 2 is held at 0.
            const qreal r = std::max<qreal>(0, radius + layer.spread);
            QPainterPath path;
            path.addRoundedRect(cast, r, r);
            p.fillPath(path, QColor(0, 0, 0, 255));
        }
        std::vector<float> alpha(sum.size());
        for (int y = 0; y < h; ++y) {
            const uchar* row = shape.constScanLine(y);
            for (int x = 0; x < w; ++x)
                alpha[std::size_t(y) * std::size_t(w) + std::size_t(x)] = row[x] / 255.0f;
        }
        // Sigma is half the blur, in device pixels: a blur of 6 at scale 2 gives 6.
        gaussian_blur(alpha, w, h, layer.blur / 2 * dpr);
        // Layers are laid over each other: a over b.
        for (std::size_t i = 0; i < sum.size(); ++i) {
            const float a = alpha[i] * float(layer.alpha);
            // Full coverage in both layers gives 0.1 + 0.1 × 0.9 = 0.19.
            sum[i] = a + sum[i] * (1 - a);
        }
    }
    for (int y = 0; y < h; ++y) {
        // Black has zero colour channels at every alpha, so these values are already valid
        // premultiplied pixels.
        auto* row = reinterpret_cast<QRgb*>(shadow.scanLine(y));
        for (int x = 0; x < w; ++x)
            row[x] = qRgba(
                0, 0, 0,
                std::clamp(int(std::lround(sum[std::size_t(y) * std::size_t(w) + std::size_t(x)] * 255)), 0,
                           255));
    }
    // Makes drawImage lay the image out at its logical size instead of enlarging it by the scale.
    shadow.setDevicePixelRatio(dpr);
    // An outer shadow shows only outside the box.
    QPainterPath outside;
    outside.addRect(area);
    QPainterPath inside;
    inside.addRoundedRect(box, radius, radius);
    painter.save();
    painter.setClipPath(outside.subtracted(inside), Qt::IntersectClip);
    painter.drawImage(area.topLeft(), shadow);
    painter.restore();
}

}  // namespace olvik::kit
