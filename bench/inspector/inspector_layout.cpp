// The Layout section in the Design panel (a 280×900 window), against the window's input floor (a click
// to its repaint): Fill clicked on the width of 200 selected flex children until the panel has painted
// ≤ 30 ms plus the relayout (measured beside); a click on an alignment cell of a flex row until the panel
// has painted ≤ 3× the floor plus the relayout; an update of the panel with nothing changed ≤ 0.1 ms,
// making no widget.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QVBoxLayout>

#include <chrono>
#include <string>
#include <vector>

#include "app/editor/editor.h"
#include "app/inspector/inspector.h"
#include "app/inspector/layout/sizing.h"
#include "design-core/ops/insert.h"
#include "environment.h"
#include "input.h"
#include "support/frame_timing.h"

namespace {

using namespace olvik;
using design_core::NodeId;
using Clock = std::chrono::steady_clock;

// Builds an editor whose document is one wrapping flex row of small boxes, shows the inspector
// over it in a window, and times edits from there. The timed benchmarks each make their own Scene,
// select nodes and settle the event loop before the first sample. The Painted ones time from a
// click until a PaintCounter on "inspector-body" moves; the Relayout ones make the write through
// code, untimed, and time only ensure_layout. Those four alternate between two values so that
// successive writes differ, and settle after each sample to keep leftover work out of the next.
std::string design(int children) {
    std::string html = "<div style=\"display: flex; flex-wrap: wrap; width: 1200px; gap: 4px; padding: 8px\">";
    // Widths cycle through 20 to 26 px: box 6 gets 26, box 7 gets 20 again. 200 boxes add up to
    // 4594 px and wrap within the 1200 px row, while 20 boxes take 457 px plus 76 px of gaps and
    // stay on one line.
    for (int box = 0; box < children; ++box)
        html += "<div style=\"width: " + std::to_string(20 + box % 7) + "px; height: 16px\"></div>";
    return html + "</div>";
}

// Counts paints of one widget.
class PaintCounter : public QObject {
  public:
    int paints = 0;

  protected:
    // Counts the event before the widget handles it; returning false passes it on, so the widget
    // still paints.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

// Returns at once if the click itself already caused a paint. When no paint comes, it gives up
// after 500 ms without reporting it, so a sample near 500 ms means a missed repaint.
void until_painted(const PaintCounter& counter, int before) {
    const auto end = Clock::now() + std::chrono::milliseconds(500);
    while (counter.paints == before && Clock::now() < end) QCoreApplication::processEvents();
}

struct Scene {
    // Must stay the first member: members are initialised in declaration order, and a QWidget such
    // as `window` needs the application to exist.
    bool started = (ui_test::application(), true);
    EditorHandle editor = Editor::create(EditorSetup{std::vector<std::string>{}});
    QWidget window;
    // Owned by `window` as its child. `window` is declared after `editor`, so the panel is
    // destroyed before this handle to the editor is released.
    inspector::Inspector* panel = nullptr;
    NodeId row{};
    std::vector<NodeId> children;

    explicit Scene(int count) {
        {
            // The inner block ends the update before ensure_layout runs.
            Editor::Update update(*editor);
            auto roots = design_core::ops::insert_html(editor->document, std::nullopt,
                                                       design_core::ops::InsertMode::Append, design(count), {0, 0});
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

void FillOn200FlexChildrenPainted(benchmark::State& state) {
    Scene scene(200);
    scene.editor->select(scene.children);
    ui_test::settle();
    PaintCounter counter;
    scene.find("inspector-body")->installEventFilter(&counter);
    bool fill = true;
    for (auto _ : state) {
        // The boxes start with fixed pixel widths, so Fill goes first. The 40 samples are 20
        // clicks on each segment, and the reported mean covers both directions.
        QWidget* segment = scene.find(fill ? "sizing-w-2" : "sizing-w-0");
        // Read before the click, so that a paint during the click counts too.
        const int before = counter.paints;
        const auto t0 = Clock::now();
        ui_test::click(segment);
        until_painted(counter, before);
        // SetIterationTime takes seconds, hence the division.
        state.SetIterationTime(bench::ms_since(t0) / 1000.0);
        ui_test::settle();
        fill = !fill;
    }
}
BENCHMARK(FillOn200FlexChildrenPainted)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);

// The relayout of the same write alone, for the figures beside.
void FillOn200FlexChildrenRelayout(benchmark::State& state) {
    Scene scene(200);
    scene.editor->select(scene.children);
    ui_test::settle();
    bool fill = true;
    for (auto _ : state) {
        // Written before the clock starts, which leaves only the layout pass in the sample.
        inspector::layout::set_sizing(*scene.editor, inspector::layout::Axis::Width,
                                      fill ? inspector::layout::Sizing::Fill : inspector::layout::Sizing::Fixed);
        const auto t0 = Clock::now();
        scene.editor->ensure_layout();
        state.SetIterationTime(bench::ms_since(t0) / 1000.0);
        ui_test::settle();
        fill = !fill;
    }
}
BENCHMARK(FillOn200FlexChildrenRelayout)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);

void CellClickPainted(benchmark::State& state) {
    Scene scene(20);
    scene.editor->select({scene.row});
    ui_test::settle();
    PaintCounter counter;
    scene.find("inspector-body")->installEventFilter(&counter);
    bool corner = true;
    for (auto _ : state) {
        QWidget* cell = scene.find(corner ? "align-2-2" : "align-0-0");
        const int before = counter.paints;
        const auto t0 = Clock::now();
        ui_test::click(cell);
        until_painted(counter, before);
        state.SetIterationTime(bench::ms_since(t0) / 1000.0);
        ui_test::settle();
        corner = !corner;
    }
}
BENCHMARK(CellClickPainted)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(100);

void CellClickRelayout(benchmark::State& state) {
    Scene scene(20);
    scene.editor->select({scene.row});
    ui_test::settle();
    bool corner = true;
    for (auto _ : state) {
        // One keyword serves both axes, matching the diagonal cells that CellClickPainted clicks.
        const char* keyword = corner ? "flex-end" : "flex-start";
        scene.editor->set_styles({scene.row}, {{"justify-content", keyword}, {"align-items", keyword}});
        const auto t0 = Clock::now();
        scene.editor->ensure_layout();
        state.SetIterationTime(bench::ms_since(t0) / 1000.0);
        ui_test::settle();
        corner = !corner;
    }
}
BENCHMARK(CellClickRelayout)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(100);

void UnchangedUpdate(benchmark::State& state) {
    Scene scene(20);
    scene.editor->select({scene.row});
    ui_test::settle();
    const auto widgets = scene.window.findChildren<QWidget*>().size();
    for (auto _ : state) {
        const auto t0 = Clock::now();
        scene.panel->render_now();
        state.SetIterationTime(bench::ms_since(t0) / 1000.0);
    }
    // Net growth over all 1000 updates, not per update; 0 means the widget count did not change.
    state.counters["widgets_made"] = double(scene.window.findChildren<QWidget*>().size() - widgets);
}
BENCHMARK(UnchangedUpdate)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1000);

BENCHMARK(bench::input_floor)->Name("floor/click_to_repaint")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
