/*
 * Chooses control colours from a theme and paints rounded boxes. `button`, `box_fill` and
 * `box_border` only compute values from the theme they are given, so they are asked again after a
 * theme change. `paint_box` draws directly, while `CachedBox` draws through it into a pixmap and
 * reuses that, learning of a new theme from the kit's install counter.
 */
#include "app/look/looks.h"

#include <QPainterPath>

#include "app/look/palette.h"

namespace olvik::controls::looks {

using kit::black;
using kit::hsla;
using kit::Mode;
using kit::white;
using kit::with_alpha;

ButtonLook button(ButtonStyle style, State state, const kit::Theme& theme) {
    const bool dark = theme.mode == Mode::Dark;
    const Hsla border = dark ? white(0.06f) : black(0.12f);
    const Hsla shadow = dark ? black(0.35f) : black(0.12f);
    switch (style) {
        case ButtonStyle::Default: {
            const Hsla rest = dark ? white(0.14f) : hsla(0, 0, 100);
            const Hsla hovered = dark ? white(0.19f) : hsla(0, 0, 97);
            const Hsla pressed = dark ? white(0.24f) : hsla(0, 0, 92);
            const Hsla fill = state == State::Pressed ? pressed : state == State::Hovered ? hovered : rest;
            return ButtonLook{fill, theme.foreground, border, shadow};
        }
        case ButtonStyle::Accent:
        case ButtonStyle::Destructive: {
            const Hsla base = style == ButtonStyle::Accent ? theme.highlight : theme.danger;
            // The fill turns more translucent when hovered and pressed, while the text is picked
            // from the unfaded base and so keeps its colour in all three states.
            const float alpha = state == State::Pressed ? 0.75f : state == State::Hovered ? 0.88f : 1.0f;
            return ButtonLook{with_alpha(base, alpha), palette::on(base), border, shadow};
        }
        case ButtonStyle::Subtle: {
            const Hsla fill = state == State::Pressed ? theme.secondary_active
                              : state == State::Hovered ? theme.secondary_hover
                                                        : Hsla{};
            return ButtonLook{fill, theme.highlight, std::nullopt, std::nullopt};
        }
    }
    // Reached only by a value outside the enumeration, since each case above returns.
    return {};
}

Hsla box_fill(const kit::Theme& theme) { return theme.mode == Mode::Dark ? black(0.28f) : white(0.9f); }

Hsla box_border(const kit::Theme& theme) { return theme.mode == Mode::Dark ? white(0.1f) : black(0.14f); }

// With a border, a rectangle 100 px wide gets a path from 0.5 to 99.5, and the 1 px pen covers 0
// to 1 and 99 to 100. Taking 0.5 off the radius as well gives the border's outer edge the radius
// asked for.
void paint_box(QPainter& painter, QRect rect, Hsla fill, std::optional<Hsla> border, qreal radius) {
    QPainterPath shape;
    if (border) {
        // The border's pixels are the outermost ones: its line runs half a pixel in.
        shape.addRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
    } else {
        shape.addRoundedRect(QRectF(rect), radius, radius);
    }
    if (fill.a > 0) painter.fillPath(shape, kit::qcolor(fill));
    if (border) painter.strokePath(shape, QPen(kit::qcolor(*border), 1));
}

void CachedBox::paint(QPainter& painter, const QWidget& widget, std::uint64_t key, Hsla fill,
                      std::optional<Hsla> border, qreal radius) {
    const qreal dpr = widget.devicePixelRatioF();
    // The low 24 bits freed by the shift take the install count: key 3 at generation 5 becomes
    // 50331653. Only the lower 40 bits of the caller's key survive. Fill, border and radius are
    // not compared, so whatever changes them must show in the key.
    key = (key << 24) ^ kit::theme_generation();
    if (picture_.size() != widget.size() * dpr || picture_.devicePixelRatio() != dpr || key != key_) {
        picture_ = QPixmap(widget.size() * dpr);
        // Set before painting, so that the box is drawn in the widget's logical coordinates: 100 ×
        // 30 at ratio 2 fills 200 × 60 pixels.
        picture_.setDevicePixelRatio(dpr);
        picture_.fill(Qt::transparent);
        QPainter box(&picture_);
        box.setRenderHint(QPainter::Antialiasing);
        paint_box(box, widget.rect(), fill, border, radius);
        key_ = key;
    }
    painter.drawPixmap(0, 0, picture_);
}

QFont label_font(const QFont& base) {
    QFont font = base;
    // With the default rem of 16 this gives 14 px.
    font.setPixelSize(static_cast<int>(kit::theme().rem * 0.875f));
    font.setWeight(QFont::Medium);
    return font;
}

}  // namespace olvik::controls::looks
