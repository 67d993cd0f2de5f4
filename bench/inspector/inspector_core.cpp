// The inspector's core over a design of 2,000 boxes (20 frames of 100), its Fields of every key in one
// section of a 280×900 panel, against the window's input floor (a click to its repaint): an unchanged
// `sync` ≤ 0.5 ms and no widget made; a scrub step on W's caption to the repainted panel p95 ≤ 4 ms
// plus the relayout; 5,000 selected boxes (50 frames of 100) shown ≤ 50 ms; a padding `set` on them
// with the relayout ≤ 2× headless Chromium's same change on the same page, in the same run.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>

#include <chrono>
#include <string>
#include <vector>

#include "app/editor/editor.h"
#include "app/inspector/inspector.h"
#include "design-core/ops/insert.h"
#include "environment.h"
#include "input.h"
#include "support/frame_timing.h"
#include "support/peer_timing.h"

namespace {

using namespace olvik;
using design_core::NodeId;
using Clock = std::chrono::steady_clock;

// Widths run from 20px to 26px by box number, box 0 having 20px and box 8 having 21px, so a
// selection of many boxes holds differing values of W.
std::string design(int frames) {
    std::string html;
    for (int frame = 0; frame < frames; ++frame) {
        html += "<div style=\"display: flex; flex-wrap: wrap; width: 1200px; gap: 4px; padding: 8px\">";
        for (int box = 0; box < 100; ++box)
            html += "<div data-box style=\"width: " + std::to_string(20 + box % 7) + "px; height: 16px; padding: 2px\"></div>";
        html += "</div>";
    }
    return html;
}

// The order of the members matters, as they are initialised from the top: the application call in
// started must run before window, because Qt needs a QApplication before any QWidget is made.
struct Panel {
    bool started = (ui_test::application(), true);
    EditorHandle editor = Editor::create(EditorSetup{std::vector<std::string>{}});
    QWidget window;
    inspector::Inspector* panel = nullptr;
    std::vector<NodeId> boxes;

    explicit Panel(int frames) {
        {
            // The inner block ends the Update before the layout is asked for.
            Editor::Update update(*editor);
            auto roots = design_core::ops::insert_html(editor->document, std::nullopt,
                                                       design_core::ops::InsertMode::Append, design(frames), {0, 0});
            // The roots are the frames; what the benchmarks select are their children, so 20
            // frames give 2,000 ids, in document order.
            for (NodeId root : roots.value())
                for (NodeId child : *editor->document.get(root)->content.child_ids()) boxes.push_back(child);
            editor->changed();
        }
        editor->ensure_layout();
        window.resize(280, 900);
        panel = new inspector::Inspector(inspector::Inspector::Bare{}, editor, &window);
        panel->resize(280, 900);
        inspector::Section* section = panel->section("Fields");
        // One row for each known key. Only the width gets the caption "W", the one the scrub
        // benchmark drags.
        for (const inspector::FieldSpec& spec : inspector::FIELD_SPECS)
            section->add_row(panel->field(spec.key, spec.key == "w" ? "W" : "#"));
        window.show();
        ui_test::settle();
    }
    // Settles before returning, so a caller that times this call also times the panel's catching
    // up.
    void select(std::vector<NodeId> ids) {
        editor->select(std::move(ids));
        ui_test::settle();
    }
};

void UnchangedSync(benchmark::State& state) {
    Panel panel(20);
    panel.select({panel.boxes[0]});
    // Counted once the selection has been shown, so the widgets made for showing it are left out
    // and the difference is down to the syncs.
    const qsizetype widgets = QApplication::allWidgets().size();
    for (auto _ : state) panel.panel->sync();
    ui_test::settle();
    state.counters["widgets_made"] = double(QApplication::allWidgets().size() - widgets);
}
BENCHMARK(UnchangedSync)->Unit(benchmark::kMillisecond);

void ScrubStepToRepaint(benchmark::State& state) {
    Panel panel(20);
    panel.select({panel.boxes[0]});
    inspector::Field* w = panel.panel->fields_of("w").front();
    bench::PaintCounter counter;
    // The paints counted are those of the input, which shows the new value, while the pointer
    // moves over the caption.
    w->input()->installEventFilter(&counter);
    QWidget* caption = w->caption();
    const QPoint start(caption->width() / 2, caption->height() / 2);
    // Pressed once and held through the loop, so each iteration is one more move of the same drag
    // and not a drag of its own.
    ui_test::press(caption, Qt::LeftButton, start);
    std::vector<double> samples;
    std::vector<double> layouts;
    int dx = 0;
    for (auto _ : state) {
        // Read before the move, so a repaint that happens inside the hover call still counts and
        // the wait does not miss it.
        const int before = counter.paints;
        // Steps through 1 to 200 and then starts again at 1, so no two moves in a row land on the
        // same point and each one is a real change.
        dx = dx >= 200 ? 1 : dx + 1;
        const auto t0 = Clock::now();
        ui_test::hover(caption, start + QPoint(dx, 0));
        bench::wait_for_paint(counter, before);
        const double ms = bench::ms_since(t0);
        state.SetIterationTime(ms / 1000.0);
        samples.push_back(ms);
        // The layout's own time is kept beside each sample, because the limit on a step is stated
        // apart from the relayout.
        layouts.push_back(panel.editor->layout_ms);
    }
    ui_test::release(caption, Qt::LeftButton, start + QPoint(dx, 0));
    state.counters["p95_ms"] = bench::percentile(samples, 0.95);
    state.counters["relayout_p95_ms"] = bench::percentile(layouts, 0.95);
}
BENCHMARK(ScrubStepToRepaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

void Show5000Selected(benchmark::State& state) {
    Panel panel(50);
    for (auto _ : state) {
        // Clearing the selection is not timed; it makes each pass show the boxes anew instead of
        // selecting what is already selected.
        panel.select({});
        const auto t0 = Clock::now();
        panel.select(panel.boxes);
        state.SetIterationTime(bench::ms_since(t0) / 1000.0);
    }
    state.counters["selected"] = double(panel.boxes.size());
}
BENCHMARK(Show5000Selected)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void PaddingSetOn5000(benchmark::State& state) {
    Panel panel(50);
    panel.select(panel.boxes);
    int round = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        // Alternates 4px and 8px (round 0 gives 4, round 1 gives 8, round 2 gives 4 again), so
        // each set differs from the value before it and cannot pass as no change.
        panel.panel->set({{"padding", std::to_string(4 + (round++ % 2) * 4) + "px"}});
        panel.editor->ensure_layout();
        state.SetIterationTime(bench::ms_since(t0) / 1000.0);
        // The remaining events are handled after the time is taken, so they neither count here nor
        // spill into the next round.
        ui_test::settle();
    }
}
BENCHMARK(PaddingSetOn5000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);

void ChromiumPaddingOn5000(benchmark::State& state) {
    // The peer gets the HTML of design(50), the same text that Panel(50) inserts, so both sides
    // change the same 5,000 boxes.
    const double ms = bench::peer_milliseconds(
        bench::PeerScript{OLVIK_INSPECTOR_CHROMIUM_SCRIPT, "page.html", {}, "NODE_PATH='" OLVIK_NODE_PATH "'"},
        design(50));
    bench::report_peer_time(state, ms);
}
BENCHMARK(ChromiumPaddingOn5000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// Measured in this binary too, so the floor comes from the same run and machine as the rows it is
// held against.
BENCHMARK(bench::input_floor)->Name("floor/click_to_repaint")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
