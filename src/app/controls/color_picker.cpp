/*
 * Converts colours between RGB and HSL and provides a swatch with a popup for choosing one. The
 * picker owns the colour; the popup's square and strips read it through a callback, remember only
 * what they last painted, and send changes back through a second callback to pick(). That stores
 * the colour, refreshes the popup and emits the signal last, while set_color updates the same
 * state from outside without a signal. Because grey has no hue, the HSL form is kept as state and
 * the current hue is carried over when an incoming colour has none.
 */
#include "app/controls/color_picker.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

#include "app/controls/frames.h"
#include "app/look/looks.h"

namespace olvik::controls {

namespace color_values {

// The largest channel chooses which third of the colour circle the hue lies in, and the difference
// of the other two places it there. For r 1, g 0, b 0.5 the span is 1 and the lightness 0.5, so
// the saturation is 1; the hue is (0 - 0.5) / 1 = -0.5, divided by 6 about -0.083, and wraps to
// about 0.917.
Hsla to_hsla(const design_core::Color& rgb) {
    // In doubles, so that the round trip through the float members loses nothing a person could see.
    const double r = rgb.r, g = rgb.g, b = rgb.b;
    const double max = std::max({r, g, b});
    const double min = std::min({r, g, b});
    const double l = (max + min) / 2;
    // Grey, black and white leave here with hue and saturation 0; further down the span would be a
    // zero divisor.
    if (max == min) return Hsla{0, 0, static_cast<float>(l), rgb.a};
    const double span = max - min;
    const double s = l <= 0.5 ? span / (max + min) : span / (2 - max - min);
    double h = 0;
    if (max == r) {
        h = (g - b) / span;
    } else if (max == g) {
        h = 2 + (b - r) / span;
    } else {
        h = 4 + (r - g) / span;
    }
    h /= 6;
    // Brings a negative hue, which arises when red is largest and blue exceeds green, back into 0
    // to 1.
    h -= std::floor(h);
    return Hsla{static_cast<float>(h), static_cast<float>(s), static_cast<float>(l), rgb.a};
}

// Example: hue 0.5, saturation 1, lightness 0.5 give chroma 1, h 3, x 1 and m 0; sector 3 sets
// green and blue to 1, which is cyan.
design_core::Color to_rgb(Hsla c) {
    // CSS Color 4 §7.1 in its chroma form: the chroma, the hue's sector, the lightness added back.
    const float chroma = (1 - std::fabs(2 * c.l - 1)) * c.s;
    const float h = c.h * 6;
    const float x = chroma * (1 - std::fabs(std::fmod(h, 2.0f) - 1));
    const float m = c.l - chroma / 2;
    const float floor = std::floor(h);
    // Sector 5 is also where a hue outside the range ends up, so the switch has a defined result
    // for such input.
    int sector = 5;
    if (floor >= 0 && floor <= 5) sector = static_cast<int>(floor);
    // Hue 1 is the right end of the hue strip and means the same red as hue 0.
    if (floor == 6) sector = 0;
    float r = 0, g = 0, b = 0;
    switch (sector) {
        case 0: r = chroma, g = x; break;
        case 1: r = x, g = chroma; break;
        case 2: g = chroma, b = x; break;
        case 3: g = x, b = chroma; break;
        case 4: r = x, b = chroma; break;
        default: r = chroma, b = x; break;
    }
    // Float rounding can carry a channel slightly past 0 or 1.
    auto unit = [](float v) { return std::clamp(v, 0.0f, 1.0f); };
    return design_core::Color{unit(r + m), unit(g + m), unit(b + m), c.a};
}

// Gives "#RRGGBB", with two more digits when alpha is below 1: opaque red is "#FF0000", and at
// alpha 0.5 it is "#FF000080", since 127.5 rounds to 128. An alpha just under 1, such as 0.999,
// still writes its digits, as "FF".
std::string hex(Hsla c) {
    const design_core::Color rgb = to_rgb(c);
    auto byte = [](float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text = "#";
    auto put = [&](int v) {
        text += digits[v >> 4];
        text += digits[v & 15];
    };
    put(byte(rgb.r));
    put(byte(rgb.g));
    put(byte(rgb.b));
    if (c.a < 1) put(byte(c.a));
    return text;
}

// Compares in RGB because different HSL values can be one colour: hue 0 and hue 1, or a grey under
// two different hues.
bool same_color(Hsla a, Hsla b) {
    const design_core::Color x = to_rgb(a), y = to_rgb(b);
    return std::fabs(x.r - y.r) <= SAME_COLOR && std::fabs(x.g - y.g) <= SAME_COLOR &&
           std::fabs(x.b - y.b) <= SAME_COLOR && std::fabs(x.a - y.a) <= SAME_COLOR;
}

Hsla kept_in_view(Hsla incoming, Hsla current) {
    const float chroma = (1 - std::fabs(2 * incoming.l - 1)) * incoming.s;
    if (chroma > 0) return incoming;
    incoming.h = current.h;
    // At the square's top and bottom edges every saturation is the same colour.
    if (incoming.l <= 0 || incoming.l >= 1) incoming.s = current.s;
    return incoming;
}

}  // namespace color_values

namespace {

constexpr int SWATCH_RADIUS = 4;
constexpr int PAD = 10;
constexpr int WIDTH = 220;
constexpr int SQUARE_HEIGHT = 150;
constexpr int STRIP_HEIGHT = 16;
constexpr int BAR = 10;     // the strip's painted bar within its row
constexpr int THUMB = 14;   // the strips' and the square's round thumb
// One arrow press moves a value by a hundredth of its range, or by a tenth with Shift.
constexpr float STEP = 0.01f;

float unit(float v) { return std::clamp(v, 0.0f, 1.0f); }

QColor qt(Hsla c) {
    const design_core::Color rgb = color_values::to_rgb(c);
    return QColor::fromRgbF(rgb.r, rgb.g, rgb.b, unit(rgb.a));
}

void paint_checkers(QPainter& painter, const QPainterPath& shape) {
    // One fill of a tiled brush: 4 px cells of white and light grey.
    static const QImage tile = [] {
        QImage t(8, 8, QImage::Format_RGB32);
        t.fill(QColor(255, 255, 255));
        // Grey goes to the top left and bottom right quarters, so repeated tiles join into an even
        // checkerboard.
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                if ((x < 4) == (y < 4)) t.setPixelColor(x, y, QColor(214, 214, 214));
        return t;
    }();
    painter.fillPath(shape, QBrush(tile));
}

// A round thumb: white with a thin dark outline; the kit's blue ring around it while focused.
void paint_thumb(QPainter& painter, QPointF centre, QColor fill, bool focused) {
    const QRectF box(centre - QPointF(THUMB / 2.0, THUMB / 2.0), QSizeF(THUMB, THUMB));
    // The ring is painted first so that the thumb lies on top of it.
    if (focused) kit::paint_focus_ring(painter, box, THUMB / 2.0);
    painter.setPen(QPen(QColor(0, 0, 0, 90), 1));
    painter.setBrush(Qt::white);
    painter.drawEllipse(box.adjusted(0.5, 0.5, -0.5, -0.5));
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    // Inset by 3 px on each side, the colour is an 8 px dot inside the 14 px white disc.
    painter.drawEllipse(box.adjusted(3, 3, -3, -3));
}

// The saturation-lightness square at one hue, computed at device pixels: saturation left to right,
// lightness from 1 at the top to 0 at the bottom.
QImage square_image(float hue, QSize size, qreal dpr) {
    // A width of 220 at a ratio of 1.5 gives 330 pixels. The lower bound of 1 keeps the image
    // valid for tiny sizes.
    const int w = std::max(1, static_cast<int>(std::lround(size.width() * dpr)));
    const int h = std::max(1, static_cast<int>(std::lround(size.height() * dpr)));
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        // Dividing by h - 1 makes the last row exactly 0; a single row would divide by zero and
        // takes 1 instead.
        const float l = h == 1 ? 1 : 1 - static_cast<float>(y) / static_cast<float>(h - 1);
        for (int x = 0; x < w; ++x) {
            const float s = w == 1 ? 0 : static_cast<float>(x) / static_cast<float>(w - 1);
            const design_core::Color c = color_values::to_rgb(Hsla{hue, s, l, 1});
            line[x] = qRgb(static_cast<int>(std::lround(c.r * 255)), static_cast<int>(std::lround(c.g * 255)),
                           static_cast<int>(std::lround(c.b * 255)));
        }
    }
    // Marks the pixels as device pixels, so the image is drawn at its logical size and not
    // enlarged.
    image.setDevicePixelRatio(dpr);
    return image;
}

// The arrows are a colour area's own, ahead of any key binding.
bool takes_arrows(QEvent* event) {
    // Accepting the override makes Qt send the arrow on as an ordinary key press to the same
    // widget. Modifiers are not checked, so Shift with an arrow, the larger step, arrives too.
    if (event->type() != QEvent::ShortcutOverride) return false;
    switch (static_cast<QKeyEvent*>(event)->key()) {
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down:
            event->accept();
            return true;
        default:
            return false;
    }
}

// Picks saturation and lightness at the current hue. It reads the colour through shown_ and
// reports through pick_; the repaint comes back by way of the popup's refresh, which calls
// follow().
class ColorSquare final : public QWidget {
  public:
    ColorSquare(std::function<Hsla()> shown, std::function<void(Hsla)> pick, QWidget* parent)
        : QWidget(parent), shown_(std::move(shown)), pick_(std::move(pick)) {
        setObjectName("color-square");
        setAccessibleName(QStringLiteral("Saturation and lightness"));
        setAccessibleDescription(objectName());
        setFocusPolicy(Qt::StrongFocus);
        setFixedSize(WIDTH, SQUARE_HEIGHT);
        setCursor(Qt::CrossCursor);
    }

    // Asks for the paint the shown colour needs: the whole square for another hue, else only where the
    // thumb was and is (a drag repaints two small spots).
    void follow() {
        // The comparison is with the last painted colour, not the last requested one, so several
        // changes before one paint still cover the old thumb. A change of alpha alone repaints
        // nothing, as the square is drawn opaque.
        const Hsla c = shown_();
        if (!drawn_ || drawn_->h != c.h || image_.isNull()) {
            update();
        } else if (drawn_->s != c.s || drawn_->l != c.l) {
            // Joining the two rectangles gives the one that encloses both.
            update(thumb_box(*drawn_) | thumb_box(c));
        }
    }

  protected:
    void paintEvent(QPaintEvent* event) override {
        const Hsla c = shown_();
        const qreal dpr = devicePixelRatioF();
        // The image is rebuilt for the first paint, for another hue, and when the widget moves to
        // a screen with another pixel ratio; otherwise a paint only copies it and adds the thumb.
        if (image_.isNull() || image_hue_ != c.h || image_.devicePixelRatio() != dpr) {
            // The corners are cut once per hue: a clip path on every paint costs more than the drawing.
            const QImage colours = square_image(c.h, size(), dpr);
            image_ = QPixmap(colours.size());
            image_.setDevicePixelRatio(dpr);
            image_.fill(Qt::transparent);
            QPainter cut(&image_);
            cut.setRenderHint(QPainter::Antialiasing);
            QPainterPath shape;
            shape.addRoundedRect(QRectF(rect()), 4, 4);
            cut.setClipPath(shape);
            cut.drawImage(QPointF(0, 0), colours);
            image_hue_ = c.h;
        }
        QPainter painter(this);
        painter.setClipRegion(event->region());
        painter.drawPixmap(QPointF(0, 0), image_);
        painter.setRenderHint(QPainter::Antialiasing);
        paint_thumb(painter, thumb_at(c), qt(Hsla{c.h, c.s, c.l, 1}), hasFocus());
        // Recorded here and not in follow(), so it describes what is really on the screen.
        drawn_ = c;
    }
    void focusInEvent(QFocusEvent* event) override {
        QWidget::focusInEvent(event);
        update();
    }
    void focusOutEvent(QFocusEvent* event) override {
        QWidget::focusOutEvent(event);
        update();
    }
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) return;
        setFocus(Qt::MouseFocusReason);
        at(event->position());
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        // Qt keeps sending moves to the pressed widget when the pointer leaves it; at() clamps
        // those positions to the edge.
        if (event->buttons() & Qt::LeftButton) at(event->position());
    }
    bool event(QEvent* event) override { return takes_arrows(event) || QWidget::event(event); }
    void keyPressEvent(QKeyEvent* event) override {
        const float step = event->modifiers() & Qt::ShiftModifier ? STEP * 10 : STEP;
        // Starting from the whole shown colour carries hue and alpha over unchanged.
        Hsla c = shown_();
        switch (event->key()) {
            case Qt::Key_Left: c.s = unit(c.s - step); break;
            case Qt::Key_Right: c.s = unit(c.s + step); break;
            case Qt::Key_Up: c.l = unit(c.l + step); break;
            case Qt::Key_Down: c.l = unit(c.l - step); break;
            default: QWidget::keyPressEvent(event); return;
        }
        pick_(c);
    }

  private:
    // Maps a position to a colour, with the last pixel as the end of the range: at a width of 220,
    // x 0 gives saturation 0 and x 219 gives 1. Lightness runs the other way, from 1 at y 0 to 0
    // at the bottom.
    void at(QPointF p) {
        Hsla c = shown_();
        c.s = unit(static_cast<float>(p.x() / std::max(1, width() - 1)));
        c.l = unit(1 - static_cast<float>(p.y() / std::max(1, height() - 1)));
        pick_(c);
    }

    // The inverse of at(); both must use the same width - 1 and height - 1, or the thumb would
    // drift from the pointer.
    QPointF thumb_at(Hsla c) const { return QPointF(unit(c.s) * (width() - 1), (1 - unit(c.l)) * (height() - 1)); }
    // The thumb with its focus ring.
    QRect thumb_box(Hsla c) const {
        const QPointF at = thumb_at(c);
        // Half the thumb plus 5 px for the ring makes 12. The box is 26 px wide, the 2 extra
        // pixels making up for the fractions the casts cut off.
        const int reach = THUMB / 2 + 5;
        return QRect(QPoint(static_cast<int>(at.x()) - reach, static_cast<int>(at.y()) - reach), QSize(2 * reach + 2, 2 * reach + 2));
    }

    std::function<Hsla()> shown_;
    std::function<void(Hsla)> pick_;
    QPixmap image_;
    float image_hue_ = -1;
    // The colour as last painted; none before the first paint, which makes follow() ask for a full
    // one.
    std::optional<Hsla> drawn_;
};

// The hue strip (every hue at full saturation, half lightness) or the alpha strip (the colour from
// transparent to opaque over a checkerboard), value left to right.
class ColorStrip final : public QWidget {
  public:
    enum class Kind : std::uint8_t { Hue, Alpha };
    ColorStrip(Kind kind, std::function<Hsla()> shown, std::function<void(Hsla)> pick, QWidget* parent)
        : QWidget(parent), kind_(kind), shown_(std::move(shown)), pick_(std::move(pick)) {
        setObjectName(kind == Kind::Hue ? "color-hue" : "color-alpha");
        setAccessibleName(kind == Kind::Hue ? QStringLiteral("Hue") : QStringLiteral("Opacity"));
        setAccessibleDescription(objectName());
        setFocusPolicy(Qt::StrongFocus);
        setFixedSize(WIDTH, STRIP_HEIGHT);
        setCursor(Qt::PointingHandCursor);
    }

    // Repaints when what it shows changed: the hue strip only for another hue.
    void follow() {
        const Hsla c = shown_();
        // The alpha strip compares the whole colour, because its gradient and thumb depend on hue,
        // saturation and lightness as well as on alpha.
        if (drawn_ && (kind_ == Kind::Hue ? drawn_->h == c.h : *drawn_ == c)) return;
        update();
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        const Hsla c = shown_();
        drawn_ = c;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF bar(0, (height() - BAR) / 2.0, width(), BAR);
        QPainterPath shape;
        shape.addRoundedRect(bar, BAR / 2.0, BAR / 2.0);
        QLinearGradient gradient(bar.topLeft(), bar.topRight());
        if (kind_ == Kind::Hue) {
            // At full saturation and half lightness, RGB runs in straight lines between multiples
            // of 1/6 of the hue. Every second one of the 13 stops falls on such a corner, so
            // blending between stops gives the true hues.
            for (int i = 0; i <= 12; ++i) gradient.setColorAt(i / 12.0, qt(Hsla{i / 12.0f, 1, 0.5f, 1}));
        } else {
            paint_checkers(painter, shape);
            gradient.setColorAt(0, qt(Hsla{c.h, c.s, c.l, 0}));
            gradient.setColorAt(1, qt(Hsla{c.h, c.s, c.l, 1}));
        }
        painter.fillPath(shape, gradient);
        painter.strokePath(shape, QPen(QColor(0, 0, 0, 30), 1));
        const float v = kind_ == Kind::Hue ? c.h : c.a;
        // The thumb's centre travels from 7 to 213 on a 220 px strip, so the thumb stays inside at
        // both ends; a value of 0.5 puts it at 7 + 103 = 110.
        const qreal travel = width() - THUMB;
        const QPointF at(THUMB / 2.0 + unit(v) * travel, height() / 2.0);
        // The hue thumb shows the pure hue, even when the colour itself is grey or black.
        const QColor fill = kind_ == Kind::Hue ? qt(Hsla{c.h, 1, 0.5f, 1}) : qt(c);
        paint_thumb(painter, at, fill, hasFocus());
    }
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) return;
        setFocus(Qt::MouseFocusReason);
        at(event->position().x());
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (event->buttons() & Qt::LeftButton) at(event->position().x());
    }
    bool event(QEvent* event) override { return takes_arrows(event) || QWidget::event(event); }
    void keyPressEvent(QKeyEvent* event) override {
        // Left and Down lower the value, Right and Up raise it. The sum may leave the range; set()
        // clamps it, so the hue stops at either end and does not wrap round.
        const float step = event->modifiers() & Qt::ShiftModifier ? STEP * 10 : STEP;
        float delta = 0;
        switch (event->key()) {
            case Qt::Key_Left:
            case Qt::Key_Down: delta = -step; break;
            case Qt::Key_Right:
            case Qt::Key_Up: delta = step; break;
            default: QWidget::keyPressEvent(event); return;
        }
        set(value() + delta);
    }

  private:
    float value() const { return kind_ == Kind::Hue ? shown_().h : shown_().a; }
    // The inverse of the thumb's placement in paintEvent: on a 220 px strip x 110 gives 103 / 206
    // = 0.5. Positions within 7 px of an end give that end's value.
    void at(qreal x) { set(static_cast<float>((x - THUMB / 2.0) / std::max<qreal>(1, width() - THUMB))); }
    void set(float v) {
        // Replaces only this strip's component; the others go back to the picker as they were.
        Hsla c = shown_();
        (kind_ == Kind::Hue ? c.h : c.a) = unit(v);
        pick_(c);
    }

    void focusInEvent(QFocusEvent* event) override {
        QWidget::focusInEvent(event);
        update();
    }
    void focusOutEvent(QFocusEvent* event) override {
        QWidget::focusOutEvent(event);
        update();
    }

    Kind kind_;
    std::function<Hsla()> shown_;
    std::function<void(Hsla)> pick_;
    std::optional<Hsla> drawn_;
};

// The colour typed into the hex input: any colour text, a bare run of hex digits read as "#" and them.
std::optional<Hsla> typed_color(const QString& typed, Hsla current) {
    const std::string text = typed.trimmed().toStdString();
    auto parsed = design_core::Color::parse(text);
    // The text is tried as typed first, and the "#" is added only when that fails, so a form the
    // parser already accepts keeps its meaning.
    if (!parsed.ok() && !text.empty() && text[0] != '#') parsed = design_core::Color::parse("#" + text);
    if (!parsed.ok()) return std::nullopt;
    // A typed grey has no hue, so the strip stays where it was.
    return color_values::kept_in_view(color_values::to_hsla(parsed.value()), current);
}

}  // namespace

// ---- The swatch ----

ColorPicker::ColorPicker(const QString& id, QWidget* parent) : QWidget(parent) {
    setObjectName(id);
    setAccessibleName(QStringLiteral("Colour"));
    setAccessibleDescription(id);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(sizeHint());
}

ColorPicker::~ColorPicker() {
    // The popup's controls read this picker through callbacks, so the popup goes while the
    // picker's members still exist.
    delete popup_;
    delete outset_;
}

// Takes a colour from the owner without emitting changed.
void ColorPicker::set_color(std::optional<Hsla> color) {
    if (color && color_) {
        // An owner that stores RGB hands a picked colour back with small rounding differences, or
        // a grey with its hue lost. Such an echo is dropped, so the exact HSL values the person
        // chose remain.
        if (color_values::same_color(*color, *color_)) return;
        color = color_values::kept_in_view(*color, *color_);
    }
    if (color == color_) return;
    color_ = color;
    update();
    if (popup_) popup_->refresh();
}

void ColorPicker::set_fallback(std::function<std::optional<Hsla>()> fallback) {
    fallback_ = std::move(fallback);
    update();
    // The fallback is what the popup displays while no colour is set, so an open popup has to read
    // it again.
    if (popup_) popup_->refresh();
}

// The own colour comes first, then the fallback, then opaque black, so the popup's controls have a
// starting point even when nothing is set. Code that must tell "none" apart tests color_ and
// fallback() itself.
Hsla ColorPicker::shown() const {
    if (color_) return *color_;
    if (const std::optional<Hsla> shown = fallback()) return *shown;
    return Hsla{0, 0, 0, 1};
}

// The way in for choices made in the popup; none clears the colour. The new state is stored and
// shown before the signal, so a handler that reads the picker sees the new colour.
void ColorPicker::pick(std::optional<Hsla> color) {
    color_ = color;
    update();
    if (popup_) popup_->refresh();
    // The handler may rebuild what holds this picker; nothing of it is touched afterwards.
    emit changed(color);
}

bool ColorPicker::popup_open() const { return popup_ && popup_->isVisible(); }

void ColorPicker::open_popup() {
    // Built at the first opening and then reused; closing only hides it.
    if (!popup_) popup_ = new ColorPopup(*this);
    popup_->refresh();
    // The size has to be settled before the placement below, which uses the popup's width and
    // height.
    popup_->adjustSize();
    // Below the swatch, or above it when the screen ends first; kept on the screen sideways.
    const QPoint below = mapToGlobal(QPoint(0, height() + 4));
    const QScreen* where = screen() != nullptr ? screen() : QGuiApplication::primaryScreen();
    QPoint at = below;
    if (where != nullptr) {
        const QRect room = where->availableGeometry();
        // With the screen ending at 1079, a popup 250 px high starting at 1000 would reach 1250.
        // If the swatch's top is at 970, the popup moves to 970 - 4 - 250 = 716, but not above the
        // top of the screen.
        if (below.y() + popup_->height() > room.bottom())
            at.setY(std::max(room.top(), mapToGlobal(QPoint(0, -4)).y() - popup_->height()));
        // std::clamp needs its upper bound not below its lower one; the inner max ensures that
        // when the popup is wider than the screen.
        at.setX(std::clamp(at.x(), room.left(), std::max(room.left(), room.right() - popup_->width())));
    }
    popup_->move(at);
    popup_->show();
    // The square is found by the object name its constructor sets; the two strings must agree.
    // With focus there, the arrow keys work at once.
    popup_->findChild<QWidget*>("color-square")->setFocus(Qt::PopupFocusReason);
}

void ColorPicker::close_popup() {
    if (popup_) popup_->hide();
}

void ColorPicker::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const kit::Theme& theme = kit::theme();
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(box, SWATCH_RADIUS, SWATCH_RADIUS);
    // Not shown(), whose black default would hide the difference between a black colour and none.
    const std::optional<Hsla> shown = color_ ? color_ : fallback();
    if (shown) {
        if (shown->a < 1) paint_checkers(painter, shape);
        painter.fillPath(shape, qt(*shown));
    } else {
        painter.fillPath(shape, kit::qcolor(looks::box_fill(theme)));
        // The clip keeps the diagonal that marks "no colour" within the rounded corners; restoring
        // removes it before the border is stroked.
        painter.save();
        painter.setClipPath(shape);
        painter.setPen(QPen(kit::qcolor(theme.danger), 1.5));
        painter.drawLine(box.bottomLeft(), box.topRight());
        painter.restore();
    }
    painter.strokePath(shape, QPen(kit::qcolor(theme.mode == kit::Mode::Dark ? kit::white(0.16f) : kit::black(0.14f)), 1));
}

void ColorPicker::paint_outset(QPainter& painter) const {
    if (hasFocus()) kit::paint_focus_ring(painter, QRectF(rect()), SWATCH_RADIUS);
}

void ColorPicker::showEvent(QShowEvent*) {
    // Made once, and only when there is a parent; it paints the focus ring through paint_outset.
    if (!outset_ && parentWidget() != nullptr) outset_ = new kit::Outset(this, static_cast<const kit::OutsetPainter&>(*this));
}

void ColorPicker::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    if (outset_) outset_->follow();
}

void ColorPicker::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    if (outset_) outset_->follow();
}

void ColorPicker::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    if (popup_open()) return close_popup();
    open_popup();
}

void ColorPicker::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Space:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Enter on the numeric keypad arrives with the keypad modifier, so that one is let
            // through as well.
            if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
                open_popup();
                return;
            }
            break;
        default: break;
    }
    QWidget::keyPressEvent(event);
}

// ---- The popup ----

ColorPopup::ColorPopup(ColorPicker& picker) : QWidget(&picker, Qt::Popup), picker_(picker) {
    setObjectName("color-picker-popup");
    setAccessibleName(QStringLiteral("Colour"));
    setAccessibleDescription(objectName());
    // Both callbacks are copied into the square and the two strips, which lets them work on the
    // picker without knowing it.
    auto shown = [this] { return picker_.shown(); };
    auto pick = [this](Hsla c) { picker_.pick(c); };
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(PAD, PAD, PAD, PAD);
    column->setSpacing(8);
    square_ = new ColorSquare(shown, pick, this);
    hue_ = new ColorStrip(ColorStrip::Kind::Hue, shown, pick, this);
    alpha_ = new ColorStrip(ColorStrip::Kind::Alpha, shown, pick, this);
    hex_ = new QLineEdit(this);
    hex_->setObjectName("color-hex");
    hex_->setAccessibleName(QStringLiteral("Hex"));
    hex_->setAccessibleDescription(hex_->objectName());
    hex_->setMaxLength(64);
    column->addWidget(square_);
    column->addWidget(hue_);
    column->addWidget(alpha_);
    column->addWidget(text_field(hex_, this));
    // The pairs are chained in visual order, each starting where the last one ended: square, hue,
    // alpha, hex.
    setTabOrder(square_, hue_);
    setTabOrder(hue_, alpha_);
    setTabOrder(alpha_, hex_);
    // Qt emits this on Return and also when the field loses focus, so the handler has to cope with
    // text nobody changed.
    QObject::connect(hex_, &QLineEdit::editingFinished, this, [this] {
        const QString typed = hex_->text();
        if (typed.trimmed().isEmpty()) {
            // An emptied field clears the colour; the test avoids a signal when there was none to
            // clear.
            if (picker_.color_) picker_.pick(std::nullopt);
            return;
        }
        const std::optional<Hsla> color = typed_color(typed, picker_.shown());
        if (!color) {
            // Text that is no colour is replaced by the shown colour's hex, and the picker stays
            // as it was.
            hex_->setText(QString::fromStdString(color_values::hex(picker_.shown())));
            return;
        }
        // An exact comparison, without the tolerance of same_color; an equal colour causes no
        // further pick.
        if (picker_.color_ && *picker_.color_ == *color) return;
        picker_.pick(color);
    });
}

// Brings the controls into line with the picker after its colour or fallback changed and before
// the popup opens. The casts rely on the constructor having created exactly these types.
void ColorPopup::refresh() {
    static_cast<ColorSquare*>(square_)->follow();
    static_cast<ColorStrip*>(hue_)->follow();
    static_cast<ColorStrip*>(alpha_)->follow();
    // What is being typed stays until it is committed.
    if (!hex_->hasFocus()) {
        // With neither a colour nor a fallback the field is empty, so the black default of shown()
        // does not appear as if it had been chosen.
        const QString text = picker_.color_ || picker_.fallback() ? QString::fromStdString(color_values::hex(picker_.shown()))
                                                                : QString();
        // Setting the text moves the cursor and clears the undo history, so equal text is left
        // alone.
        if (hex_->text() != text) hex_->setText(text);
    }
}

void ColorPopup::paintEvent(QPaintEvent*) {
    const kit::Theme& theme = kit::theme();
    QPainter painter(this);
    painter.fillRect(rect(), kit::qcolor(theme.popover));
    painter.setPen(QPen(kit::qcolor(theme.border), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

void ColorPopup::keyPressEvent(QKeyEvent* event) {
    // Keys that the focused child leaves unhandled climb up to the popup, so Escape is caught here
    // for its controls.
    if (event->key() == Qt::Key_Escape) {
        hide();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ColorPopup::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // The keyboard goes back to the swatch that opened the popup.
    if (picker_.isVisible()) picker_.setFocus(Qt::PopupFocusReason);
}

}  // namespace olvik::controls
