// The Stroke and Export sections in the Design panel (a 280×900 window), against the window's input
// floor (a click to its repaint): a pick in the sides popup on 1,000 selected bordered boxes until the
// panel has painted ≤ 20 ms plus the relayout (measured beside); a click on an export format segment
// until the panel has painted ≤ 2× the floor.

#include <benchmark/benchmark.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMenu>
#include <QScrollArea>
#include <QVBoxLayout>

#include <chrono>
#include <string>
#include <vector>

#include "app/editor/editor.h"
#include "app/inspector/inspector.h"
#include "app/inspector/stroke/stroke.h"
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

std::string design(int boxes) {
    std::string html =
        "<div style=\"display: flex; flex-wrap: wrap; width: 1600px; gap: 4px; padding: 8px\">";
    for (int box = 0; box < boxes; ++box)
        html += "<div style=\"width: 20px; height: 16px; border: 2px solid #333333\"></div>";
    return html + "</div>";
}

struct Scene {
    bool started = (ui_test::application(), true);
    EditorHandle editor = Editor::create(EditorSetup{std::vector<std::string>{}});
    QWidget window;
    inspector::Inspector* panel = nullptr;
    NodeId row{};
    std::vector<NodeId> children;

    explicit Scene(int count) {
        {
            Editor::Update update(*editor);
            auto roots = design_core::ops::insert_html(
                editor->document, std::nullopt, design_core::ops::InsertMode::Append, design(count), {0, 0});
            row = roots.value().front();
            editor->changed();
        }
        editor->ensure_layout();
        children = *editor->document.get(row)->content.child_ids();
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

// The menu of the sides popup opened, and the action of `label` in it.
QAction* sides_action(Scene& scene, const QString& label) {
    auto* popup = scene.panel->findChild<inspector::Popup*>("border-sides");
    popup->popup();
    for (QAction* action : popup->menu()->actions())
        if (action->text() == label) return action;
    return nullptr;
}

void SidesPickOn1000NodesPainted(benchmark::State& state) {
    Scene scene(1000);
    scene.editor->select(scene.children);
    ui_test::settle();
    PaintCounter counter;
    scene.find("inspector-body")->installEventFilter(&counter);
    bool bottom = true;
    for (auto _ : state) {
        QAction* action =
            sides_action(scene, bottom ? QStringLiteral("Bottom") : QStringLiteral("All sides"));
        const int before = counter.paints;
        const auto t0 = Clock::now();
        // The pick is queued until the menu has closed, as after a click in it.
        action->trigger();
        scene.panel->findChild<inspector::Popup*>("border-sides")->menu()->hide();
        wait_for_paint(counter, before);
        state.SetIterationTime(bench::ms_since(t0) / 1000.0);
        ui_test::settle();
        bottom = !bottom;
    }
    // One step a pick: every pick was written.
    state.counters["steps"] = double(scene.editor->document.undo_steps().size());
}
BENCHMARK(SidesPickOn1000NodesPainted)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// The relayout of the same write alone, for the figures beside.
void SidesPickOn1000NodesRelayout(benchmark::State& state) {
    Scene scene(1000);
    scene.editor->select(scene.children);
    ui_test::settle();
    bool bottom = true;
    for (auto _ : state) {
        const design_core::Node* first = scene.editor->document.get(scene.children.front());
        scene.editor->set_styles(scene.children,
                                 inspector::stroke::sides_writes(first, bottom ? "bottom" : "all"));
        const auto t0 = Clock::now();
        scene.editor->ensure_layout();
        state.SetIterationTime(bench::ms_since(t0) / 1000.0);
        ui_test::settle();
        bottom = !bottom;
    }
}
BENCHMARK(SidesPickOn1000NodesRelayout)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void ExportSegmentClickPainted(benchmark::State& state) {
    Scene scene(20);
    scene.editor->select({scene.children.front()});
    ui_test::settle();
    // The Export section is the last: scrolled into view, as a person would.
    if (auto* scroll = scene.panel->findChild<QScrollArea*>())
        scroll->ensureWidgetVisible(scene.find("export-format-0"));
    ui_test::settle();
    PaintCounter counter;
    scene.find("inspector-body")->installEventFilter(&counter);
    // Where the time goes: to the segment's click, and to the panel's render.
    Clock::time_point t0, clicked, rendered;
    for (const char* id : {"export-format-0", "export-format-1"})
        QObject::connect(static_cast<QAbstractButton*>(scene.find(id)), &QAbstractButton::clicked,
                         [&] { clicked = Clock::now(); });
    QObject::connect(scene.panel, &inspector::Inspector::rendering, [&] { rendered = Clock::now(); });
    double to_click = 0, to_render = 0;
    bool jpg = true;
    for (auto _ : state) {
        QWidget* segment = scene.find(jpg ? "export-format-1" : "export-format-0");
        const int before = counter.paints;
        t0 = Clock::now();
        ui_test::click(segment);
        wait_for_paint(counter, before);
        state.SetIterationTime(bench::ms_since(t0) / 1000.0);
        to_click += std::chrono::duration<double, std::milli>(clicked - t0).count();
        to_render += std::chrono::duration<double, std::milli>(rendered - t0).count();
        ui_test::settle();
        jpg = !jpg;
    }
    state.counters["to_click_ms"] = to_click / double(state.iterations());
    state.counters["to_render_ms"] = to_render / double(state.iterations());
}
BENCHMARK(ExportSegmentClickPainted)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(100);

BENCHMARK(bench::input_floor)
    ->Name("floor/click_to_repaint")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
