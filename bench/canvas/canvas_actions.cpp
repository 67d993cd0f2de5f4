// The canvas's commands in a 1440×900 offscreen window over an artboard of 10,000 nodes, each key or press
// sent to the window as the window system sends it (through the application's key filter and the
// canvas's handlers) and timed until the frame it asks for has been painted; the iteration time is the
// figure named, the median and the largest beside it as counters:
//  - a held arrow key: 120 auto-repeated presses 33 ms apart (a 30 Hz repeat) nudging one absolutely
//    placed layer, key to painted frame (target p95 ≤ 16 ms);
//  - Duplicate of 100 selected layers, key to painted frame, 10 times, each undone untimed (target ≤ 50 ms
//    each, the p95 reported);
//  - a right press on empty canvas to the first painted frame of its menu, 30 times (target p95 ≤ 16 ms);
//  - the input floor of the window (input_floor.h), which these are read against.
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QTest>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/canvas/canvas_view.h"
#include "design-core/ops/insert.h"
#include "environment.h"
#include "html_fragment.h"
#include "input.h"
#include "input_floor.h"
#include "window_probe.h"
#include "support/frame_timing.h"

namespace {

using namespace olvik;
using Clock = std::chrono::steady_clock;
using olvik::bench::ms_since;
using olvik::bench::percentile;

void report(benchmark::State& state, const std::vector<double>& samples, double p = 0.95) {
    state.SetIterationTime(percentile(samples, p) / 1000.0);
    state.counters["p50_ms"] = percentile(samples, 0.5);
    state.counters["p95_ms"] = percentile(samples, 0.95);
    state.counters["max_ms"] = samples.empty() ? 0 : *std::max_element(samples.begin(), samples.end());
}

// 10,000 small boxes in one artboard, then 100 absolutely placed layers over them ("Free 0" to "Free 99").
std::string page() {
    std::ostringstream html;
    html << "<div style=\"position: relative; width: 1200px; height: 800px; display: flex; flex-wrap: wrap; "
            "align-content: flex-start; gap: 2px; background-color: #f4f4f0\">";
    for (int i = 0; i < 9900; ++i) {
        html << "<div style=\"width: 8px; height: 6px; background-color: rgb(" << (i * 37) % 256 << ", "
             << (i * 91) % 256 << ", 160)\"></div>";
    }
    for (int i = 0; i < 100; ++i) {
        html << "<div data-name=\"Free " << i << "\" style=\"position: absolute; left: " << 20 + (i % 10) * 60
             << "px; top: " << 20 + (i / 10) * 40
             << "px; width: 40px; height: 24px; background-color: #3060d0; "
             << "border-radius: 4px\"></div>";
    }
    html << "</div>";
    return html.str();
}

// Counts the paints of popup menus, the first frame of a menu that opens.
class MenuPaints : public QObject {
  public:
    int paints = 0;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && qobject_cast<QMenu*>(watched) != nullptr) ++paints;
        return false;
    }
};

// A window holding one canvas over a new editor, with the key table bound and the canvas focused.
struct Canvas {
    std::unique_ptr<QWidget> window;
    canvas::CanvasView* view = nullptr;
    EditorHandle editor;
    std::vector<design_core::NodeId> free;

    Canvas() {
        ui_test::application();
        testing::bind_keys_once();
        editor = Editor::create();
        window = std::make_unique<QWidget>();
        window->resize(1440, 900);
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        view = new canvas::CanvasView(editor, window.get());
        layout->addWidget(view);
        window->show();
        window->activateWindow();
        (void)QTest::qWaitForWindowActive(window.get());
        view->setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
        auto parsed = design_core::testing::read_html_fragment(page());
        if (!parsed.ok()) {
            std::fprintf(stderr, "the benchmark page did not read: %s\n", parsed.error().c_str());
            std::exit(1);
        }
        auto placed = design_core::ops::insert_nodes(
            editor->document, std::nullopt, design_core::ops::InsertMode::Append, parsed.value(), {0, 0});
        if (!placed.ok()) std::exit(1);
        editor->changed();
        const auto children = editor->document.children(editor->document.roots().front());
        free.assign(children.end() - 100, children.end());
        {
            Editor::Update update(*editor);
            editor->camera = Camera{0, 0, 1};
        }
        view->repaint();
    }
    ~Canvas() {
        window.reset();
        QApplication::processEvents();
    }

    // A key press as the window system sends it, then the frame it asked for.
    // The part of the last one until the handler returned, before the frame.
    double handler_ms = 0;
    double key_to_frame(Qt::Key key, Qt::KeyboardModifiers modifiers, bool repeat) {
        QWindow* target = window->windowHandle();
        const auto t0 = Clock::now();
        QKeyEvent press(QEvent::KeyPress, key, modifiers, QString(), repeat);
        QApplication::sendEvent(QApplication::focusWidget()
                                    ? static_cast<QObject*>(QApplication::focusWidget())
                                    : static_cast<QObject*>(target),
                                &press);
        handler_ms = ms_since(t0);
        view->repaint();
        return ms_since(t0);
    }
};

void BM_HeldArrowNudges(benchmark::State& state) {
    Canvas c;
    c.editor->select({c.free.front()});
    c.view->repaint();
    std::vector<double> samples, handlers, layouts;
    for (auto _ : state) {
        samples.clear();
        auto next = Clock::now();
        for (int i = 0; i < 120; ++i) {
            // The repeat's pace: one press every 33 ms.
            next += std::chrono::milliseconds(33);
            samples.push_back(
                c.key_to_frame(i % 60 < 30 ? Qt::Key_Right : Qt::Key_Left, Qt::NoModifier, i > 0));
            handlers.push_back(c.handler_ms);
            layouts.push_back(c.editor->layout_ms);
            QApplication::processEvents();
            std::this_thread::sleep_until(next);
        }
        report(state, samples);
    }
    state.counters["handler_p95_ms"] = percentile(handlers, 0.95);
    state.counters["layout_p95_ms"] = percentile(layouts, 0.95);
    state.counters["layout_p50_ms"] = percentile(layouts, 0.5);
    state.SetLabel("one layer over 10,000 nodes, 120 presses at 30 Hz, scale " +
                   std::to_string(int(c.view->devicePixelRatioF())));
}

void BM_Duplicate100(benchmark::State& state) {
    Canvas c;
    std::vector<double> samples, handlers;
    for (auto _ : state) {
        samples.clear();
        for (int i = 0; i < 10; ++i) {
            c.editor->select(c.free);
            c.view->repaint();
            samples.push_back(c.key_to_frame(Qt::Key_D, Qt::ControlModifier, false));
            handlers.push_back(c.handler_ms);
            if (c.editor->selection.size() != 100) {
                state.SkipWithError("the copies are not selected");
                return;
            }
            c.editor->undo();
            c.view->repaint();
        }
        report(state, samples);
    }
    state.counters["handler_p95_ms"] = percentile(handlers, 0.95);
    state.SetLabel("100 layers over 10,000 nodes, 10 times, scale " +
                   std::to_string(int(c.view->devicePixelRatioF())));
}

void BM_RightPressToMenu(benchmark::State& state) {
    Canvas c;
    MenuPaints paints;
    qApp->installEventFilter(&paints);
    const QPoint empty(1300, 850);
    std::vector<double> samples;
    for (auto _ : state) {
        samples.clear();
        for (int i = 0; i < 30; ++i) {
            const int before = paints.paints;
            const auto t0 = Clock::now();
            // Through the window, which sends the context-menu event after the press.
            ui_test::press(c.view, Qt::RightButton, empty);
            while (paints.paints == before && ms_since(t0) < 2000) QApplication::processEvents();
            samples.push_back(ms_since(t0));
            while (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) menu->close();
            ui_test::release(c.view, Qt::RightButton, empty);
            QApplication::processEvents();
        }
        report(state, samples);
    }
    qApp->removeEventFilter(&paints);
    state.SetLabel("empty canvas beside 10,000 nodes, 30 presses, scale " +
                   std::to_string(int(c.view->devicePixelRatioF())));
}

}  // namespace

BENCHMARK(olvik::bench::input_floor)
    ->Name("floor/click_to_repaint")
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HeldArrowNudges)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Duplicate100)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RightPressToMenu)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
