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
    Outset(QWidget* control, const OutsetPainter& painter);
    ~Outset() override;

    // Brings place, visibility and stacking up to date and repaints (after the control's look changed).
    void follow();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent*) override;

  private:
    QPointer<QWidget> control_;
    const OutsetPainter& painter_;
    QPixmap picture_;
    std::uint64_t picture_key_ = 0;
};

// The focus ring of the kit: the accent blue at 45 % of its alpha, spread 3 px around `box` (in the
// painter's coordinates) with the box's corner radius grown by the spread.
void paint_focus_ring(QPainter& painter, QRectF box, qreal radius);

// A drop shadow of `colour` under a rounded box, offset (0, 0.5), blur 1, no spread.
void paint_drop_shadow(QPainter& painter, QRectF box, qreal radius, QColor colour);

}  // namespace olvik::kit
