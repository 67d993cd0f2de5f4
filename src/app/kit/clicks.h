#pragma once
// Click counts beyond Qt's double click: a view that tells single, double and triple clicks apart
// counts its presses by their timestamps.

#include <QPointF>
#include <Qt>

class QMouseEvent;

namespace olvik::kit {

class ClickCounter {
  public:
    // The click count of a press (or of Qt's double-click event, which stands for the second press):
    // one more than the last press's when it comes with the same button within the double-click
    // interval and distance of it, else 1.
    int press(const QMouseEvent& event);

  private:
    quint64 last_time_ = 0;
    QPointF last_position_;
    Qt::MouseButton last_button_ = Qt::NoButton;
    int count_ = 0;
};

}  // namespace olvik::kit
