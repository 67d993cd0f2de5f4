#include "input_floor.h"

#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>

#include "environment.h"
#include "input.h"

namespace olvik::ui_test {

namespace {

class PaintCounter : public QObject {
  public:
    int paints = 0;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

}  // namespace

std::vector<double> input_floor_samples(int samples) {
    application();
    QWidget window;
    window.resize(1440, 900);
    auto* layout = new QVBoxLayout(&window);
    auto* button = new QPushButton("Press me");
    layout->addWidget(button);
    layout->addStretch();
    window.show();
    (void)QTest::qWaitForWindowExposed(&window);
    settle();
    PaintCounter counter;
    button->installEventFilter(&counter);

    std::vector<double> times;
    times.reserve(static_cast<std::size_t>(samples));
    hover(button);
    settle();
    for (int i = 0; i < samples; ++i) {
        const int before = counter.paints;
        const auto start = std::chrono::steady_clock::now();
        click(button);
        // The press and the release each repaint the button; the sample ends when the release's repaint has
        // been drawn.
        while (counter.paints < before + 2) QCoreApplication::processEvents();
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    return times;
}

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

}  // namespace olvik::ui_test
