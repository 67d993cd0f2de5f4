// The interface palette and the kit's controls: the colour rules that run inside every canvas paint,
// `apply` on an appearance change, an icon the assets lack, 200 push buttons repainting beside 200 stock
// QPushButtons, switches and sliders at rest, a switch's slide frame, and a slider drag's input to repaint
// beside a stock QSlider's, all in the same run, with the harness's input floor printed beside them.

#include <QApplication>
#include <QGridLayout>
#include <QPushButton>
#include <QSlider>
#include <QWidget>

#include <benchmark/benchmark.h>

#include "app/async/clock.h"
#include "app/controls/push_button.h"
#include "app/controls/slider.h"
#include "app/controls/switch.h"
#include "app/look/icons.h"
#include "app/look/palette.h"
#include "environment.h"
#include "input.h"
#include "input_floor.h"

namespace {

using namespace olvik;

void application() {
    static bool ready = [] {
        ui_test::application();
        palette::apply(kit::Mode::Light);
        return true;
    }();
    (void)ready;
}

class PaintCounter : public QObject {
  public:
    int paints = 0;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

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

// 200 switches and 200 sliders, two seconds of the clock's frames: the count of paints is the figure.
void BM_SwitchesAndSlidersAtRest(benchmark::State& state) {
    application();
    auto fake = std::make_shared<async::FakeClock>();
    async::install_clock(fake);
    {
        QWidget window;
        window.resize(1440, 900);
        auto* grid = new QGridLayout(&window);
        PaintCounter counter;
        for (int i = 0; i < 200; ++i) {
            auto* toggle = new controls::Switch(QString("s%1").arg(i), i % 2 == 0);
            auto* slider = new controls::Slider(QString("v%1").arg(i), 0.5f, 0, 1, 0.1f);
            toggle->installEventFilter(&counter);
            slider->installEventFilter(&counter);
            grid->addWidget(toggle, i / 10, (i % 10) * 2);
            grid->addWidget(slider, i / 10, (i % 10) * 2 + 1);
        }
        window.show();
        ui_test::settle();
        counter.paints = 0;
        for (auto _ : state) {
            for (int frame = 0; frame < 125; ++frame) {
                fake->advance(std::chrono::milliseconds(16));
                ui_test::settle();
            }
        }
        state.counters["paints"] = counter.paints;
    }
    async::install_clock(nullptr);
}
BENCHMARK(BM_SwitchesAndSlidersAtRest)->Unit(benchmark::kMillisecond)->Iterations(1);

// One frame of a running slide: the clock's tick and the repaint it asks for.
void BM_SwitchSlideFrame(benchmark::State& state) {
    application();
    auto fake = std::make_shared<async::FakeClock>();
    async::install_clock(fake);
    {
        QWidget window;
        auto* toggle = new controls::Switch("s", false, &window);
        window.show();
        ui_test::settle();
        bool on = false;
        int frame = 0;
        for (auto _ : state) {
            if (frame++ % 10 == 0) {
                on = !on;
                toggle->set_on(on);
            }
            fake->advance(std::chrono::milliseconds(16));
            toggle->repaint();
        }
    }
    async::install_clock(nullptr);
}
BENCHMARK(BM_SwitchSlideFrame)->Unit(benchmark::kMicrosecond);

// The held button moving over a slider, to the end of its repaint; the kit's slider stores each value as
// its caller would.
template <typename Make>
void drag_slider(benchmark::State& state, Make make) {
    application();
    QWidget window;
    window.resize(1440, 900);
    auto* layout = new QGridLayout(&window);
    QWidget* slider = make();
    slider->setFixedWidth(400);
    layout->addWidget(slider, 0, 0);
    window.show();
    ui_test::settle();
    PaintCounter counter;
    slider->installEventFilter(&counter);
    // On the stock handle at its start, so that it drags rather than pages.
    ui_test::press(slider, Qt::LeftButton, QPoint(5, 10));
    int x = 20;
    for (auto _ : state) {
        x = x >= 380 ? 20 : x + 9;
        const int before = counter.paints;
        ui_test::hover(slider, QPoint(x, 10));
        while (counter.paints == before) QCoreApplication::processEvents();
    }
    ui_test::release(slider, Qt::LeftButton, QPoint(x, 10));
}

void BM_DragKitSlider(benchmark::State& state) {
    drag_slider(state, [] {
        auto* slider = new controls::Slider("drag", 0, 0, 1, 0.001f);
        slider->on_change([slider](float v, bool) { slider->set_value(v); });
        return slider;
    });
}
BENCHMARK(BM_DragKitSlider)->Unit(benchmark::kMicrosecond);

void BM_DragStockSlider(benchmark::State& state) {
    drag_slider(state, [] {
        auto* slider = new QSlider(Qt::Horizontal);
        slider->setRange(0, 1000);
        return slider;
    });
}
BENCHMARK(BM_DragStockSlider)->Unit(benchmark::kMicrosecond);

// The harness's floor, from this run: a stock button's click to the end of its repaint.
void BM_InputFloor(benchmark::State& state) {
    application();
    for (auto _ : state) state.counters["floor_ms"] = ui_test::median(ui_test::input_floor_samples(100));
}
BENCHMARK(BM_InputFloor)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
