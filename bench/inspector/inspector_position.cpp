// The Position and Appearance sections in the Design panel (a 280×900 window), against the window's
// input floor (a click to its repaint): Absolute on 500 selected children of a block ≤ 20 ms plus the
// relayout (measured beside); a blend mode picked in the Appearance popup until the panel has painted
// ≤ 3× the floor (its relayout measured beside).

#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QVBoxLayout>

#include <chrono>
#include <string>
#include <vector>

#include "app/editor/editor.h"
#include "app/inspector/inspector.h"
#include "app/inspector/layout/position.h"
#include "design-core/ops/insert.h"
#include "environment.h"
#include "input.h"
#include "support/frame_timing.h"

namespace {

using namespace olvik;
using design_core::NodeId;
using olvik::bench::PaintCounter;
using olvik::bench::wait_for_paint;
using inspector::layout::Mode;
using Clock = std::chrono::steady_clock;

std::string design(int children) {
    std::string html = "<div style=\"width: 1200px; padding: 8px; position: relative\">";
    for (int box = 0; box < children; ++box)
        html += "<div style=\"width: " + std::to_string(20 + box % 7) +
                "px; height: 4px; margin-left: " + std::to_string(box % 5) + "px\"></div>";
    return html + "</div>";
}

struct Scene {
    bool started = (ui_test::application(), true);
    EditorHandle editor = Editor::create(EditorSetup{std::vector<std::string>{}});
    QWidget window;
    inspector::Inspector* panel = nullptr;
    NodeId root{};
    std::vector<NodeId> children;

    explicit Scene(int count) {
        {
            Editor::Update update(*editor);
            auto roots = design_core::ops::insert_html(
                editor->document, std::nullopt, design_core::ops::InsertMode::Append, design(count), {0, 0});
            root = roots.value().front();
            editor->changed();
        }
        editor->ensure_layout();
        children = *editor->document.get(root)->content.child_ids();
        window.resize(280, 900);
        auto* column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        panel = new inspector::Inspector(editor, nullptr, {}, nullptr, &window);
        column->addWidget(panel);
        window.show();
        ui_test::settle();
    }
    QWidget* find(const char* id) const { return panel->findChild<QWidget*>(id); }
};

// The write of Absolute on 500 children (each made absolute where it is laid out), then back in flow
// untimed.
void AbsoluteOn500Children(benchmark::State& state) {
    Scene scene(500);
    scene.editor->select(scene.children);
    ui_test::settle();
    for (auto _ : state) {
        const auto t0 = Clock::now();
        inspector::layout::set_position_mode(*scene.editor, scene.children, Mode::Absolute);
        state.SetIterationTime(bench::ms_since(t0) / 1000.0);
        scene.editor->ensure_layout();
        inspector::layout::set_position_mode(*scene.editor, scene.children, Mode::InFlow);
        scene.editor->ensure_layout();
    }
}
BENCHMARK(AbsoluteOn500Children)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// The relayout after that write alone, for the figure beside.
void AbsoluteOn500ChildrenRelayout(benchmark::State& state) {
    Scene scene(500);
    scene.editor->select(scene.children);
    ui_test::settle();
    for (auto _ : state) {
        inspector::layout::set_position_mode(*scene.editor, scene.children, Mode::Absolute);
        const auto t0 = Clock::now();
        scene.editor->ensure_layout();
        state.SetIterationTime(bench::ms_since(t0) / 1000.0);
        inspector::layout::set_position_mode(*scene.editor, scene.children, Mode::InFlow);
        scene.editor->ensure_layout();
    }
}
BENCHMARK(AbsoluteOn500ChildrenRelayout)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// A blend mode picked from the open menu of the Appearance popup until the panel has painted.
void BlendPickPainted(benchmark::State& state) {
    Scene scene(20);
    scene.editor->select({scene.children.front()});
    ui_test::settle();
    PaintCounter counter;
    scene.find("inspector-body")->installEventFilter(&counter);
    auto* blend = qobject_cast<inspector::Popup*>(scene.find("blend"));
    bool multiply = true;
    for (auto _ : state) {
        blend->popup();
        ui_test::settle();
        QAction* action = blend->menu()->actions().at(multiply ? 1 : 2);
        const int before = counter.paints;
        const auto t0 = Clock::now();
        action->trigger();
        blend->menu()->close();
        wait_for_paint(counter, before);
        state.SetIterationTime(bench::ms_since(t0) / 1000.0);
        ui_test::settle();
        multiply = !multiply;
    }
}
BENCHMARK(BlendPickPainted)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(100);

// The relayout of the same write alone, for the figure beside.
void BlendPickRelayout(benchmark::State& state) {
    Scene scene(20);
    scene.editor->select({scene.children.front()});
    ui_test::settle();
    bool multiply = true;
    for (auto _ : state) {
        (void)scene.editor->set_styles({scene.children.front()},
                                       {{"mix-blend-mode", multiply ? "multiply" : "screen"}});
        const auto t0 = Clock::now();
        scene.editor->ensure_layout();
        state.SetIterationTime(bench::ms_since(t0) / 1000.0);
        ui_test::settle();
        multiply = !multiply;
    }
}
BENCHMARK(BlendPickRelayout)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(100);

BENCHMARK(bench::input_floor)
    ->Name("floor/click_to_repaint")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
