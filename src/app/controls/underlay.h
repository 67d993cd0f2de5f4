#pragma once
// What a control draws outside its own box (its drop shadow, the 3 px focus ring), painted by a sibling
// widget stacked just under it. Qt clips a widget to its rectangle, and layouts must keep giving the
// control exactly its box; the outset follows the control's place, size, visibility and stacking, and
// lets every pointer event through.

#include <QPixmap>
#include <QPointer>
#include <QWidget>

namespace olvik::kit {

class Outset;

// A control that paints outside its box.
class OutsetPainter {
  public:
    virtual ~OutsetPainter() = default;
    // Paints in the control's coordinates; the painter may draw up to `MARGIN` pixels outside.
    virtual void paint_outset(QPainter& painter) const = 0;
    // What the drawing depends on besides the control's size and the theme (focus, style, ...): the
    // outset draws again only when this, the size, the scale or the theme changes.
    virtual std::uint32_t outset_state() const = 0;
};

class Outset final : public QWidget {
  public:
    // How far the outset reaches beyond the control: the ring's spread and a pixel of shadow blur.
    static constexpr int MARGIN = 4;

    // Made by the control for itself, as a child of its parent; the control deletes it with itself.
    // `margin`: how far this control's drawing reaches beyond its box (a medium shadow reaches further).
    Outset(QWidget* control, const OutsetPainter& painter, int margin = MARGIN);
    ~Outset() override;

    // Brings place, visibility and stacking up to date and repaints (after the control's look changed).
    void follow();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent*) override;

  private:
    QPointer<QWidget> control_;
    const OutsetPainter& painter_;
    int margin_;
    QPixmap picture_;
    std::uint64_t picture_key_ = 0;
};

// The focus ring of the kit: the accent blue at 45 % of its alpha, spread 3 px around `box` (in the
// painter's coordinates) with the box's corner radius grown by the spread.
void paint_focus_ring(QPainter& painter, QRectF box, qreal radius);
// The same ring in the danger colour at 40 %: a field whose value was refused.
void paint_danger_ring(QPainter& painter, QRectF box, qreal radius);

// A drop shadow of `colour` under a rounded box, offset (0, 0.5), blur 1, no spread.
void paint_drop_shadow(QPainter& painter, QRectF box, qreal radius, QColor colour);

// How far the medium shadow reaches beyond its box: the outset margin of a floating surface.
inline constexpr int MEDIUM_SHADOW_MARGIN = 12;
// The medium shadow of floating surfaces under a rounded box, outside it only: black at 10 % offset
// (0, 4) blurred 6 px and shrunk 1 px, over black at 10 % offset (0, 2) blurred 4 px and shrunk 2 px.
void paint_medium_shadow(QPainter& painter, QRectF box, qreal radius);

}  // namespace olvik::kit
