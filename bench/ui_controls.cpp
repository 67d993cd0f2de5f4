// The interface palette and the kit's controls: the colour rules that run inside every canvas paint,
// `apply` on an appearance change, an icon the assets lack, and 200 push buttons repainting beside 200
// stock QPushButtons in the same run.

#include <QApplication>
#include <QGridLayout>
#include <QPushButton>
#include <QWidget>

#include <benchmark/benchmark.h>

#include "app/controls/push_button.h"
#include "app/kit/icons.h"
#include "app/palette/palette.h"

namespace {

using namespace olvik;

QApplication& application() {
    static int argc = 1;
    static char name[] = "bench-ui_controls";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        auto* made = new QApplication(argc, argv);
        palette::apply(kit::Mode::Light);
        return made;
    }();
    return *app;
}

void BM_On(benchmark::State& state) {
    application();
    kit::Hsla fill = kit::hsla(217, 91, 60);
    for (auto _ : state) {
        fill.h = fill.h > 0.99f ? 0 : fill.h + 0.001f;
        benchmark::DoNotOptimize(palette::on(fill));
    }
}
BENCHMARK(BM_On);

void BM_CanvasLabel(benchmark::State& state) {
    application();
    std::optional<design_core::Color> colour = design_core::Color{0.46f, 0.46f, 0.46f, 1};
    for (auto _ : state) benchmark::DoNotOptimize(palette::canvas_label(colour));
}
BENCHMARK(BM_CanvasLabel);

void BM_DocCanvas(benchmark::State& state) {
    application();
    const std::optional<design_core::Color> none;
    for (auto _ : state) benchmark::DoNotOptimize(palette::doc_canvas(none));
}
BENCHMARK(BM_DocCanvas);

void BM_Apply(benchmark::State& state) {
    application();
    bool dark = false;
    for (auto _ : state) {
        dark = !dark;
        palette::apply(dark ? kit::Mode::Dark : kit::Mode::Light);
    }
}
BENCHMARK(BM_Apply)->Unit(benchmark::kMicrosecond);

void BM_IconMiss(benchmark::State& state) {
    application();
    int n = 0;
    for (auto _ : state) {
        // A new path each time: the first look-up of a missing icon.
        benchmark::DoNotOptimize(kit::icon("icons/missing-" + std::to_string(n++) + ".svg", 16, Qt::black, 1));
    }
}
BENCHMARK(BM_IconMiss)->Unit(benchmark::kMicrosecond);

// A 1440x900 window of 200 buttons in a grid, repainted whole each iteration.
template <typename Make>
void repaint_buttons(benchmark::State& state, Make make) {
    application();
    QWidget window;
    window.resize(1440, 900);
    auto* grid = new QGridLayout(&window);
    for (int i = 0; i < 200; ++i) grid->addWidget(make(i), i / 10, i % 10);
    window.show();
    QApplication::processEvents();
    for (auto _ : state) {
        window.repaint();
    }
}

void BM_RepaintKitButtons(benchmark::State& state) {
    repaint_buttons(state, [](int i) { return new controls::PushButton(QString("b%1").arg(i), "Export"); });
}
BENCHMARK(BM_RepaintKitButtons)->Unit(benchmark::kMicrosecond);

void BM_RepaintStockButtons(benchmark::State& state) {
    repaint_buttons(state, [](int) { return new QPushButton("Export"); });
}
BENCHMARK(BM_RepaintStockButtons)->Unit(benchmark::kMicrosecond);

}  // namespace
