// The Effects section in the Design panel (280×900), against the window's input floor (a click to its
// repaint): "Drop shadow" picked in the add menu with 5,000 boxes of differing effects selected, until the
// inspector has synced and the panel painted, ≤ 60 ms plus the relayout (measured beside); one pointer move
// of a shadow colour's drag in its picker on 200 selected boxes at 60 events a second for 3 s, until the
// inspector has synced and repainted, ≤ 8 ms an event, all of it one undo step and no row rebuilt.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMenu>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "app/controls/color_picker.h"
#include "app/editor/editor.h"
#include "app/inspector/effects/rows.h"
#include "app/inspector/effects/section.h"
#include "app/inspector/inspector.h"
#include "design-core/ops/insert.h"
#include "environment.h"
#include "input.h"
#include "support/frame_timing.h"

namespace {

using namespace olvik;
using design_core::NodeId;
using olvik::bench::PaintCounter;
using olvik::bench::wait_for_paint;
using Clock = std::chrono::steady_clock;

// Box `i`'s effects: shadows, filters and backdrops that differ from one box to the next.
std::string effects_of(int i, bool equal) {
    if (equal) return "box-shadow: 0 4px 12px rgba(0, 0, 0, 0.12), inset 0 1px 2px #3366FF; filter: blur(2px) brightness(110%)";
    std::string css = "box-shadow: " + std::to_string(i % 7) + "px " + std::to_string(i % 11) + "px 4px rgba(0, 0, 0, 0.2)";
    if (i % 3 == 0) css += "; filter: blur(" + std::to_string(i % 5) + "px) contrast(120%)";
    if (i % 4 == 0) css += "; backdrop-filter: blur(8px)";
    return css;
}

std::string design(int boxes, bool equal) {
    std::string html;
    for (int box = 0; box < boxes; ++box)
        html += "<div style=\"width: 40px; height: 40px; background-color: #FFFFFF; " + effects_of(box, equal) + "\"></div>";
    return html;
}

struct Scene {
    bool started = (ui_test::application(), true);
    EditorHandle editor = Editor::create(EditorSetup{std::vector<std::string>{}});
    QWidget window;
    inspector::Inspector* panel = nullptr;
    std::vector<NodeId> boxes;

    Scene(int count, bool equal) {
        {
            Editor::Update update(*editor);
            auto roots = design_core::ops::insert_html(editor->document, std::nullopt,
                                                       design_core::ops::InsertMode::Append, design(count, equal), {0, 0});
            boxes = roots.value();
            editor->changed();
        }
        editor->ensure_layout();
        window.resize(280, 900);
        auto* column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        panel = new inspector::Inspector(editor, nullptr, {}, nullptr, &window);
        column->addWidget(panel);
        window.show();
        editor->select(boxes);
        ui_test::settle();
    }
    inspector::effects::Effects& effects() const { return *panel->findChild<inspector::effects::Effects*>("effects"); }
    // The element scrolled into the panel's view, where a person brings it before using it.
    template <typename W>
    W* shown(const char* id) const {
        W* widget = panel->findChild<W*>(id);
        panel->findChild<QScrollArea*>("inspector-scroll")->ensureWidgetVisible(widget, 8, 8);
        ui_test::settle();
        return widget;
    }
};

void DropShadowAddedTo5000Painted(benchmark::State& state) {
    Scene scene(5000, false);
    PaintCounter counter;
    scene.panel->findChild<QWidget*>("inspector-body")->installEventFilter(&counter);
    auto* add = scene.shown<QWidget>("add-effect");
    const std::size_t depth = scene.editor->document.undo_steps().size();
    for (auto _ : state) {
        // The menu opened, "Drop shadow" picked.
        ui_test::click(add);
        ui_test::settle();
        auto* menu = add->findChild<QMenu*>("add-effect-menu");
        QAction* drop = menu->actions().front();
        const int before = counter.paints;
        const auto t0 = Clock::now();
        drop->trigger();
        menu->close();
        ui_test::settle();
        wait_for_paint(counter, before);
        state.SetIterationTime(bench::ms_since(t0) / 1000.0);
        // Back to the design as it was, outside the time.
        scene.editor->undo();
        ui_test::settle();
    }
    state.counters["steps_left"] = double(scene.editor->document.undo_steps().size() - depth);
}
BENCHMARK(DropShadowAddedTo5000Painted)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// The relayout of the same write alone, for the figures beside.
void DropShadowAddedTo5000Relayout(benchmark::State& state) {
    Scene scene(5000, false);
    const auto writes = scene.effects().effect_writes(
        inspector::effects::add_effect(inspector::effects::Kind{inspector::effects::Kind::Variant::DropShadow, {}}), true);
    state.counters["nodes_written"] = double(writes.size());
    for (auto _ : state) {
        scene.editor->set_styles_each(writes, std::nullopt);
        const auto t0 = Clock::now();
        scene.editor->ensure_layout();
        state.SetIterationTime(bench::ms_since(t0) / 1000.0);
        scene.editor->undo();
        scene.editor->ensure_layout();
        ui_test::settle();
    }
}
BENCHMARK(DropShadowAddedTo5000Relayout)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// Where the time of the add goes, part by part, called directly: the rows read and every node's
// declarations made, the editor's write, the relayout, the inspector's sync and render. The time is the sum
// without the relayout.
void DropShadowAddedTo5000Parts(benchmark::State& state) {
    Scene scene(5000, false);
    const inspector::effects::Change add =
        inspector::effects::add_effect(inspector::effects::Kind{inspector::effects::Kind::Variant::DropShadow, {}});
    double writes = 0, set = 0, layout = 0, sync = 0, render = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        const auto made = scene.effects().effect_writes(add, true);
        const double w = bench::ms_since(t0);
        t0 = Clock::now();
        scene.editor->set_styles_each(made, std::nullopt);
        const double e = bench::ms_since(t0);
        t0 = Clock::now();
        scene.editor->ensure_layout();
        layout += bench::ms_since(t0);
        t0 = Clock::now();
        scene.panel->sync();
        const double y = bench::ms_since(t0);
        t0 = Clock::now();
        scene.panel->render_now();
        const double r = bench::ms_since(t0);
        state.SetIterationTime((w + e + y + r) / 1000.0);
        writes += w;
        set += e;
        sync += y;
        render += r;
        scene.editor->undo();
        ui_test::settle();
    }
    const double n = double(state.iterations());
    state.counters["declarations_ms"] = writes / n;
    state.counters["editor_write_ms"] = set / n;
    state.counters["relayout_ms"] = layout / n;
    state.counters["sync_ms"] = sync / n;
    state.counters["render_ms"] = render / n;
}
BENCHMARK(DropShadowAddedTo5000Parts)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void ShadowColourDragEventOn200(benchmark::State& state) {
    Scene scene(200, true);
    auto* picker = scene.shown<controls::ColorPicker>("color-picker-effect-1");
    ui_test::click(picker);
    ui_test::settle();
    QWidget* square = picker->popup()->findChild<QWidget*>("color-square");
    PaintCounter counter;
    scene.panel->findChild<QWidget*>("inspector-body")->installEventFilter(&counter);
    const std::size_t depth = scene.editor->document.undo_steps().size();
    const std::uint64_t built = scene.effects().rows_built();
    ui_test::press(square, Qt::LeftButton, QPoint(10, 10));
    int x = 10;
    std::vector<double> samples;
    auto next = Clock::now();
    for (auto _ : state) {
        // 60 events a second.
        next += std::chrono::microseconds(16'667);
        std::this_thread::sleep_until(next);
        x = x >= 150 ? 11 : x + 1;
        const int before = counter.paints;
        const auto t0 = Clock::now();
        ui_test::hover(square, QPoint(x, 10 + x / 4));
        ui_test::settle();
        wait_for_paint(counter, before);
        const double ms = bench::ms_since(t0);
        samples.push_back(ms);
        state.SetIterationTime(ms / 1000.0);
    }
    ui_test::release(square, Qt::LeftButton, QPoint(x, 10 + x / 4));
    ui_test::settle();
    std::sort(samples.begin(), samples.end());
    state.counters["p95_ms"] = samples.empty() ? 0 : samples[samples.size() * 95 / 100];
    state.counters["steps"] = double(scene.editor->document.undo_steps().size() - depth);
    state.counters["rows_built"] = double(scene.effects().rows_built() - built);
}
BENCHMARK(ShadowColourDragEventOn200)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(180);

BENCHMARK(bench::input_floor)->Name("floor/click_to_repaint")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
