// Two agent orbs in an idle 1440×900 offscreen window for 10 s, on the system clock:
//   - their repaints a second (goal: about 30 each, the 33 ms tick) and the area painted outside their
//     two 12×12 rectangles (goal: none);
//   - the process's processor time over those 10 s (goal: under 2 % of one core).
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPaintEvent>
#include <QTest>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>

#include "app/controls/orb.h"
#include "app/kit/window_root.h"
#include "app/look/palette.h"
#include "environment.h"
#include "input.h"

namespace {

using namespace olvik;

double cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Every paint of the window's widgets: the orbs' own, and the area painted outside the orbs.
class PaintLog : public QObject {
  public:
    QWidget* window = nullptr;
    std::vector<QWidget*> orbs;
    long orb_paints = 0;
    long other_pixels = 0;

  protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() != QEvent::Paint) return false;
        auto* widget = qobject_cast<QWidget*>(object);
        if (widget == nullptr || widget->window() != window) return false;
        if (std::find(orbs.begin(), orbs.end(), widget) != orbs.end()) ++orb_paints;
        QRegion painted =
            static_cast<QPaintEvent*>(event)->region().translated(widget->mapTo(window, QPoint(0, 0)));
        for (QWidget* orb : orbs) painted -= QRect(orb->mapTo(window, QPoint(0, 0)), orb->size());
        for (const QRect& rect : painted) other_pixels += long(rect.width()) * rect.height();
        return false;
    }
};

void BM_TwoOrbsInAnIdleWindow(benchmark::State& state) {
    ui_test::application();
    palette::apply(kit::Mode::Light);
    kit::WindowRoot root;
    auto* content = new QWidget;
    root.set_content(content);
    root.resize(1440, 900);
    auto* first = new orb::Orb(1, content);
    auto* second = new orb::Orb(2, content);
    first->move(60, 14);
    second->move(280, 14);
    root.show();
    (void)QTest::qWaitForWindowExposed(&root);
    ui_test::settle();
    PaintLog log;
    log.window = &root;
    log.orbs = {first, second};
    qApp->installEventFilter(&log);
    constexpr double kSeconds = 10;
    double cpu = 0;
    for (auto _ : state) {
        const double cpu_start = cpu_seconds();
        QElapsedTimer timer;
        timer.start();
        QEventLoop idle;
        QTimer::singleShot(int(kSeconds * 1000), &idle, &QEventLoop::quit);
        idle.exec();
        cpu = cpu_seconds() - cpu_start;
        state.SetIterationTime(double(timer.elapsed()) / 1000);
    }
    qApp->removeEventFilter(&log);
    state.counters["orb_paints_per_s"] = double(log.orb_paints) / kSeconds / 2;
    state.counters["other_pixels"] = double(log.other_pixels);
    state.counters["cpu_percent"] = 100 * cpu / kSeconds;
}
BENCHMARK(BM_TwoOrbsInAnIdleWindow)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
