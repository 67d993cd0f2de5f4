#include "app/kit/clicks.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QStyleHints>

namespace olvik::kit {

int ClickCounter::press(const QMouseEvent& event) {
    const QStyleHints* hints = QGuiApplication::styleHints();
    const QPointF position = event.globalPosition();
    const bool follows =
        count_ > 0 && event.button() == last_button_ && event.timestamp() >= last_time_ &&
        event.timestamp() - last_time_ < static_cast<quint64>(hints->mouseDoubleClickInterval()) &&
        (position - last_position_).manhattanLength() <= hints->mouseDoubleClickDistance();
    count_ = follows ? count_ + 1 : 1;
    last_time_ = event.timestamp();
    last_position_ = position;
    last_button_ = event.button();
    return count_;
}

}  // namespace olvik::kit
