// Click counts from press timestamps, button and distance.
#include <QMouseEvent>
#include <QStyleHints>

#include <vector>

#include "app/kit/clicks.h"
#include "ui_test.h"

namespace olvik::ui_test {
namespace {

// Feeds made-up mouse presses, with their own timestamps, positions and buttons, to a fresh
// ClickCounter and compares the count returned after each press with an expected list. The
// interval and distance limits are read from Qt's style hints, so the cases follow the platform's
// settings, and the application has to exist before they are read.
struct Press {
    quint64 at_ms;
    QPointF position;
    Qt::MouseButton button = Qt::LeftButton;
};

std::vector<int> counts(const std::vector<Press>& presses) {
    kit::ClickCounter counter;
    std::vector<int> result;
    for (const Press& press : presses) {
        QMouseEvent event(QEvent::MouseButtonPress, press.position, press.position, press.button,
                          press.button, Qt::NoModifier);
        event.setTimestamp(press.at_ms);
        result.push_back(counter.press(event));
    }
    return result;
}

TEST(ClickCounter, CountsPressesInASeries) {
    application();
    const quint64 interval = static_cast<quint64>(QGuiApplication::styleHints()->mouseDoubleClickInterval());
    const int distance = QGuiApplication::styleHints()->mouseDoubleClickDistance();
    struct Case {
        const char* name;
        std::vector<Press> presses;
        std::vector<int> counts;
    };
    const QPointF at(10, 10);
    // The interval limit is exclusive and the distance limit inclusive: a press exactly interval
    // ms later counts 1 again, one exactly distance pixels away still counts 2. In the pause case
    // the third press comes interval + 50 ms after the second and restarts at 1; the fourth
    // follows 50 ms later and counts 2.
    const std::vector<Case> cases = {
        {"four quick presses", {{1000, at}, {1100, at}, {1200, at}, {1300, at}}, {1, 2, 3, 4}},
        {"just inside the interval", {{1000, at}, {1000 + interval - 1, at}}, {1, 2}},
        {"at the interval", {{1000, at}, {1000 + interval, at}}, {1, 1}},
        {"a pause starts again",
         {{1000, at}, {1100, at}, {1100 + interval + 50, at}, {1200 + interval, at}},
         {1, 2, 1, 2}},
        {"another button", {{1000, at}, {1100, at, Qt::RightButton}, {1200, at, Qt::RightButton}}, {1, 1, 2}},
        {"moved too far", {{1000, at}, {1100, at + QPointF(distance + 1, 0)}}, {1, 1}},
        {"moved a little", {{1000, at}, {1100, at + QPointF(distance, 0)}}, {1, 2}},
        {"a timestamp going back", {{1000, at}, {900, at}}, {1, 1}},
    };
    for (const Case& c : cases) EXPECT_EQ(counts(c.presses), c.counts) << c.name;
}

}  // namespace
}  // namespace olvik::ui_test
