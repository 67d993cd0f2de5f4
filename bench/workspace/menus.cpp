// The layer context menu: `layer_menu` and `move_to_page_menu` filling a fresh menu over 10,000 selected
// layers and 200 pages (goal: under 4 ms together), and, in a 1440×900 offscreen window beside the input
// floor measured in the same run, a right press on the canvas to the menu's first painted frame (goal:
// under 16 ms).
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <chrono>

#include "app/look/palette.h"
#include "app/menus/layer_menu.h"
#include "environment.h"
#include "input.h"
#include "input_floor.h"
#include "layer_menu_probe.h"

namespace {

using namespace olvik;
using Clock = std::chrono::steady_clock;

// The period is a double, so fractions of a millisecond survive; fills far below 1 ms still give a
// usable median.
double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Page numbering starts at 2: for 200 pages the loop makes 199 calls, "Page 2" to "Page 200". With
// 10,000 layers the second loop runs 5,000 times and makes two nodes each time.
EditorHandle large_editor(int layers, int pages) {
    EditorHandle editor = Editor::create(EditorSetup{std::vector<std::string>{}});
    design_core::Document& document = editor->document;
    for (int i = 1; i < pages; ++i) document.add_page("Page " + std::to_string(i + 1), std::nullopt);
    // Half of them frames holding one layer each, so that every fact has to look at every node.
    for (int i = 0; i < layers / 2; ++i) {
        const design_core::NodeId frame =
            document.create("div", design_core::Style{}, design_core::Content::children());
        document.attach(frame, std::nullopt, std::nullopt, {float(i), 0});
        const design_core::NodeId child =
            document.create("div", design_core::Style{}, design_core::Content::children());
        document.attach(child, frame, std::nullopt, {0, 0});
        // Only the children are locked here, so the selection mixes locked layers with frames this
        // code leaves alone.
        document.node_mut(child)->locked = true;
        // Frame and child are both selected, so half of the selected layers lie inside another
        // selected layer.
        editor->selection.push_back(frame);
        editor->selection.push_back(child);
    }
    return editor;
}

void BM_LayerMenuOver10000LayersAnd200Pages(benchmark::State& state) {
    ui_test::application();
    EditorHandle editor = large_editor(10'000, 200);
    QWidget target;
    std::vector<double> fills, pages;
    for (auto _ : state) {
        // The benchmark runs one iteration, so the repetition is done here. Each round has a new
        // QMenu, so entries never pile up, and its destruction falls outside both timed spans.
        for (int i = 0; i < 100; ++i) {
            QMenu menu;
            const auto start = Clock::now();
            menus::layer_menu(&menu, *editor, &target);
            fills.push_back(ms_since(start));
            const auto paging = Clock::now();
            menus::move_to_page_menu(&menu, editor);
            pages.push_back(ms_since(paging));
        }
        // Rounds are summed before the median is taken, because medians of parts do not add up:
        // fills 1, 2, 9 and pages 5, 1, 1 give sums 6, 3, 10 with median 6, while the separate
        // medians add to 3.
        std::vector<double> both;
        for (std::size_t i = 0; i < fills.size(); ++i) both.push_back(fills[i] + pages[i]);
        // Manual time is given in seconds, so 3 ms is passed as 0.003.
        state.SetIterationTime(ui_test::median(both) / 1000.0);
        state.counters["median_ms"] = ui_test::median(both);
    }
    state.counters["layer_menu_ms"] = ui_test::median(fills);
    state.counters["move_to_page_ms"] = ui_test::median(pages);
}
BENCHMARK(BM_LayerMenuOver10000LayersAnd200Pages)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_RightPressToFirstPaintedMenu(benchmark::State& state) {
    ui_test::application();
    // Measured before the probe's window exists, so its canvas adds nothing to the floor.
    const double floor = ui_test::median(ui_test::input_floor_samples(200));
    palette::apply(kit::Mode::Light);
    std::vector<std::string> names;
    for (int i = 1; i <= 3; ++i) names.push_back("Page " + std::to_string(i));
    testing::LayerMenuProbe probe = testing::make_layer_menu_probe(names);
    // Takes ownership of the window, which is thus deleted on the early return below as well.
    std::unique_ptr<QWidget> window(probe.window);
    window->resize(1440, 900);
    window->show();
    (void)QTest::qWaitForWindowExposed(window.get());
    ui_test::settle();
    probe.select({"frame", "instance"});
    std::vector<double> samples;
    for (auto _ : state) {
        for (int i = 0; i < 50; ++i) {
            const auto start = Clock::now();
            ui_test::press(probe.canvas, Qt::RightButton, QPoint(200, 200));
            // Read with no event turn in between, so the menu has to open within the press itself.
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (menu == nullptr) {
                state.SkipWithError("no menu opened");
                return;
            }
            // repaint() paints before it returns, whereas update() would leave the paint to a
            // later event turn, outside the sample.
            menu->repaint();
            samples.push_back(ms_since(start));
            // Closed before the next round, so that activePopupWidget() cannot find this menu
            // again. Closing, releasing and settling are not timed.
            menu->close();
            ui_test::release(probe.canvas, Qt::RightButton, QPoint(200, 200));
            ui_test::settle();
        }
        state.SetIterationTime(ui_test::median(samples) / 1000.0);
    }
    state.counters["median_ms"] = ui_test::median(samples);
    state.counters["floor_ms"] = floor;
    // A median of 12 ms over a floor of 4 ms gives 3.
    state.counters["times_floor"] = ui_test::median(samples) / floor;
}
BENCHMARK(BM_RightPressToFirstPaintedMenu)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
