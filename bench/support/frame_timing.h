#pragma once
// The timing of a window benchmark's frames: milliseconds since a moment, the nearest-rank percentile of a
// run's samples, and the window's input floor (a click to its repaint) as a benchmark printed beside them.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "environment.h"
#include "input_floor.h"

namespace olvik::bench {

inline double ms_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// The sample at rank ⌈p·n⌉ of the sorted samples; 0 without any.
inline double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t at = std::min(v.size() - 1, std::size_t(std::ceil(p * double(v.size()))) - 1);
    return v[at];
}

// Counts the paints of the widget it is installed on.
class PaintCounter : public QObject {
  public:
    int paints = 0;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

// Handles events until the counter has seen a paint after `before` (half a second at most).
inline void wait_for_paint(const PaintCounter& counter, int before) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    while (counter.paints == before && std::chrono::steady_clock::now() < end) QCoreApplication::processEvents();
}

// Registered by each window benchmark as "floor/click_to_repaint".
inline void input_floor(benchmark::State& state) {
    ui_test::application();
    std::vector<double> samples;
    for (auto _ : state) {
        samples = ui_test::input_floor_samples(200);
        state.SetIterationTime(ui_test::median(samples) / 1000.0);
    }
    state.counters["median_ms"] = ui_test::median(samples);
}

}  // namespace olvik::bench
