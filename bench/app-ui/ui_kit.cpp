// The window root in a 1440×900 offscreen window, beside the input floor measured in the same run: a
// notice pushed and its region painted (goal: within 2× the floor), and a dialog of 200 widgets opened to its first
// painted frame (goal: within 8×). Medians of 200 and 50 samples.
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <chrono>

#include "app/kit/window_root.h"
#include "app/look/palette.h"
#include "environment.h"
#include "input.h"
#include "input_floor.h"

namespace {

using namespace olvik;
using Clock = std::chrono::steady_clock;

// Steady clock readings never go backwards, so a sample cannot come out negative; the double
// period keeps fractions, so 1,500 µs gives 1.5.
double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The application must exist before any widget is built. Waiting for exposure and then settling
// keeps the window's first show out of the callers' samples.
std::unique_ptr<kit::WindowRoot> shown_root() {
    ui_test::application();
    palette::apply(kit::Mode::Light);
    auto root = std::make_unique<kit::WindowRoot>();
    root->resize(1440, 900);
    root->show();
    (void)QTest::qWaitForWindowExposed(root.get());
    ui_test::settle();
    return root;
}

double floor_ms() { return ui_test::median(ui_test::input_floor_samples(200)); }

// The floor is taken before the root exists, so the root's window plays no part in that figure.
void BM_NoticePushedAndPainted(benchmark::State& state) {
    const double floor = floor_ms();
    auto root = shown_root();
    std::vector<double> samples, pushes;
    for (auto _ : state) {
        for (int i = 0; i < 200; ++i) {
            const auto start = Clock::now();
            kit::notify(root.get(), {NoticeKind::Success, "Exported Poster export.html " + std::to_string(i)});
            // Both readings count from the same start, so the push time is a part of the full
            // sample and not an addition to it.
            pushes.push_back(ms_since(start));
            // What the next frame paints: the region the new toast covers.
            kit::Toast* toast = root->toasts().back();
            // `geometry()` is in the parent's coordinates, hence the repaint goes through the
            // parent. `repaint` paints before it returns, whereas `update` would only queue the
            // work and the sample would miss it.
            toast->parentWidget()->repaint(toast->geometry());
            samples.push_back(ms_since(start));
            // Closing and settling come after the sample is stored, so their cost is not counted.
            for (kit::Toast* toast : root->toasts()) toast->close_toast();
            ui_test::settle();
        }
        // Google Benchmark expects seconds here: a median of 3 ms is passed as 0.003.
        state.SetIterationTime(ui_test::median(samples) / 1000.0);
    }
    state.counters["median_ms"] = ui_test::median(samples);
    state.counters["push_ms"] = ui_test::median(pushes);
    state.counters["floor_ms"] = floor;
    state.counters["times_floor"] = ui_test::median(samples) / floor;
}
BENCHMARK(BM_NoticePushedAndPainted)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_DialogOf200WidgetsToFirstFrame(benchmark::State& state) {
    const double floor = floor_ms();
    auto root = shown_root();
    std::vector<double> samples, builds, opens;
    for (auto _ : state) {
        for (int i = 0; i < 50; ++i) {
            const auto start = Clock::now();
            auto* content = new QWidget;
            auto* column = new QVBoxLayout(content);
            // The layout makes each field a child of `content`, so the fields are destroyed along
            // with it.
            for (int n = 0; n < 200; ++n) column->addWidget(new QLineEdit(QString::number(n)));
            builds.push_back(ms_since(start));
            // A second start splits opening from building; `samples` still spans both, plus the
            // repaint.
            const auto opening = Clock::now();
            kit::DialogOptions options;
            options.title = "Two hundred fields";
            kit::DialogHandle handle = kit::open_dialog(*root, options, content);
            opens.push_back(ms_since(opening));
            root->repaint();
            samples.push_back(ms_since(start));
            handle.close();
            ui_test::settle();
        }
        state.SetIterationTime(ui_test::median(samples) / 1000.0);
    }
    state.counters["median_ms"] = ui_test::median(samples);
    state.counters["build_ms"] = ui_test::median(builds);
    state.counters["open_ms"] = ui_test::median(opens);
    state.counters["floor_ms"] = floor;
    state.counters["times_floor"] = ui_test::median(samples) / floor;
}
// With one iteration and manual time, the row shows the median of the 50 dialogs, not their total.
BENCHMARK(BM_DialogOf200WidgetsToFirstFrame)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
