// The workspace around the canvas on a 10,000-node page, in a shown 1440×860 window. Targets: 1,000
// structure edits with the Theme tab open rebuild the layers panel 0 times and the switch to Layers once;
// `Workspace::sync` with nothing changed under 20 µs; a click on a panel toggle to the repainted frame
// within 3× the input floor (a click on a stock button to its repaint), measured in the same run.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <string>

#include "app/editor/editor.h"
#include "app/kit/window_root.h"
#include "app/panels/layers_panel.h"
#include "app/workspace/workspace.h"
#include "design-core/ops/geometry.h"
#include "design-core/ops/insert.h"
#include "environment.h"
#include "input.h"
#include "input_floor.h"

namespace {

using namespace olvik;
using design_core::NodeId;
using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// 100 frames of 100 boxes: 10,100 nodes on one page.
std::string ten_thousand_nodes() {
    std::string html;
    for (int frame = 0; frame < 100; ++frame) {
        html += "<div style=\"display:flex;flex-wrap:wrap;width:400px\">";
        for (int box = 0; box < 100; ++box) html += "<div style=\"width:20px;height:20px\"></div>";
        html += "</div>";
    }
    return html;
}

// A workspace of a 10,000-node page (or an empty one) shown in its own window root.
struct Shown {
    // The application comes before any widget.
    bool started = (ui_test::application(), true);
    EditorHandle editor = Editor::create(EditorSetup{std::vector<std::string>{}});
    kit::WindowRoot window;
    workspace::Workspace* view = nullptr;
    std::vector<NodeId> frames;
    // `nodes`: whether the page holds the 10,000 nodes or nothing.
    explicit Shown(bool nodes = true) {
        if (nodes) {
            Editor::Update update(*editor);
            auto made = design_core::ops::insert_html(editor->document, std::nullopt,
                                                      design_core::ops::InsertMode::Append,
                                                      ten_thousand_nodes(), design_core::Point{0, 0});
            if (made.ok()) frames = made.value();
            editor->changed();
        }
        view = new workspace::Workspace(editor, &window);
        window.set_content(view);
        window.resize(1440, 860);
        window.show();
        (void)QTest::qWaitForWindowExposed(&window);
        ui_test::settle();
    }
    // A structure edit as a panel or an agent makes it: a box added to a frame.
    void structure_edit(int i) {
        Editor::Update update(*editor);
        editor->document.checkpoint();
        (void)design_core::ops::insert_html(editor->document, frames[std::size_t(i) % frames.size()],
                                            design_core::ops::InsertMode::Append, "<div></div>",
                                            design_core::Point{0, 0});
        editor->changed();
    }
};

void BM_StructureEditsWithThemeOpen(benchmark::State& state) {
    Shown shown;
    layers::LayersPanel* layers = shown.view->layers();
    double edits_ms = 0;
    double switch_ms = 0;
    std::uint64_t while_hidden = 0;
    std::uint64_t on_switch = 0;
    for (auto _ : state) {
        shown.view->choose_left_tab(workspace::LeftTab::Theme);
        ui_test::settle();
        const std::uint64_t before = layers->builds();
        const auto start = Clock::now();
        for (int i = 0; i < 1000; ++i) {
            shown.structure_edit(i);
            QApplication::processEvents();
        }
        edits_ms = ms_since(start);
        while_hidden = layers->builds() - before;
        const auto switching = Clock::now();
        shown.view->choose_left_tab(workspace::LeftTab::Layers);
        switch_ms = ms_since(switching);
        on_switch = layers->builds() - before - while_hidden;
        state.SetIterationTime(edits_ms / 1000.0);
    }
    state.counters["rebuilds_with_theme_open"] = double(while_hidden);
    state.counters["rebuilds_on_switch"] = double(on_switch);
    state.counters["edits_ms"] = edits_ms;
    state.counters["switch_ms"] = switch_ms;
}
BENCHMARK(BM_StructureEditsWithThemeOpen)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_SyncWithNothingChanged(benchmark::State& state) {
    Shown shown;
    shown.view->sync();
    const auto widgets = QApplication::allWidgets().size();
    for (auto _ : state) shown.view->sync();
    state.counters["widgets_made"] = double(QApplication::allWidgets().size() - widgets);
}
BENCHMARK(BM_SyncWithNothingChanged)->Unit(benchmark::kMicrosecond);

// Counts the paints of one widget.
class PaintCounter : public QObject {
  public:
    int paints = 0;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

// A click on the panel toggle (the header's, then the floating one) to the end of the paint of the tool
// bar, which moves with the left panel's visibility; the median of 100 clicks beside the input floor.
// Argument 1: the 10,000-node page; 0: an empty page, where the canvas has nothing to draw again.
void BM_PanelToggleClickToRepaint(benchmark::State& state) {
    Shown shown(state.range(0) != 0);
    QWidget* bar = shown.view->findChild<QWidget*>("toolbar");
    PaintCounter counter;
    bar->installEventFilter(&counter);
    std::vector<double> samples;
    for (auto _ : state) {
        samples.clear();
        for (int i = 0; i < 100; ++i) {
            auto found = ui_test::element("toggle-layers");
            if (!found.ok()) {
                state.SkipWithError(found.error().c_str());
                return;
            }
            const int before = counter.paints;
            const auto start = Clock::now();
            ui_test::click(found.value());
            while (counter.paints == before) QCoreApplication::processEvents();
            samples.push_back(ms_since(start));
            ui_test::settle();
        }
        state.SetIterationTime(ui_test::median(samples) / 1000.0);
    }
    const double floor = ui_test::median(ui_test::input_floor_samples(200));
    state.counters["median_ms"] = ui_test::median(samples);
    state.counters["max_ms"] = *std::max_element(samples.begin(), samples.end());
    state.counters["floor_ms"] = floor;
    state.counters["times_floor"] = ui_test::median(samples) / floor;
}
BENCHMARK(BM_PanelToggleClickToRepaint)
    ->Arg(1)
    ->Arg(0)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
