// The Fill section over 200 selected boxes of 6 gradient layers of 5 stops each, in the Design panel
// (280×900): one pointer move of a stop colour's drag in its picker at 60 events a second for 3 s, until
// the inspector has synced and repainted, ≤ 8 ms an event, all of it one undo step and no row rebuilt;
// a selection switch from one such box to a text node and back until the panel has painted ≤ 25 ms,
// only the fill rows rebuilt.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "app/controls/color_picker.h"
#include "app/editor/editor.h"
#include "app/inspector/fills/rows.h"
#include "app/inspector/inspector.h"
#include "design-core/ops/insert.h"
#include "environment.h"
#include "input.h"
#include "support/frame_timing.h"

namespace {

using namespace olvik;
using design_core::NodeId;
using Clock = std::chrono::steady_clock;

// The three kinds come round twice in six layers. Each prefix is left open, with its angle and
// comma where it has one, so that the same five stops and closing bracket complete it.
std::string layers() {
    std::string css;
    const char* kinds[] = {"linear-gradient(45deg, ", "radial-gradient(", "conic-gradient(from 30deg, "};
    for (int layer = 0; layer < 6; ++layer) {
        if (layer > 0) css += ", ";
        css += kinds[layer % 3];
        css += "#FF0000 0%, #FFCC00 20%, #00FF00 50%, rgba(0, 0, 255, 0.5) 70%, #000000 100%)";
    }
    return css;
}

// The paragraph must stay first: Scene takes the first root as the text node and all the others as
// boxes.
std::string design() {
    std::string html = "<p>Heading of the page</p>";
    for (int box = 0; box < 200; ++box)
        html += "<div style=\"width: 40px; height: 40px; background-image: " + layers() + "\"></div>";
    return html;
}

// Counts the paint events of the objects it is installed on. Returning false lets each event go on
// to its widget, which therefore still paints.
class PaintCounter : public QObject {
  public:
    int paints = 0;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

// Runs the event loop until the count moves away from before, which the caller must read ahead of
// the change it makes. With no paint it gives up after 500 ms without reporting it, and that wait
// then shows in the measured time.
void until_painted(const PaintCounter& counter, int before) {
    const auto end = Clock::now() + std::chrono::milliseconds(500);
    while (counter.paints == before && Clock::now() < end) QCoreApplication::processEvents();
}

// The first member runs the application call before window is initialised, since Qt needs a
// QApplication before any QWidget; moving it below window would break that.
struct Scene {
    bool started = (ui_test::application(), true);
    EditorHandle editor = Editor::create(EditorSetup{std::vector<std::string>{}});
    QWidget window;
    inspector::Inspector* panel = nullptr;
    NodeId text{};
    std::vector<NodeId> boxes;

    Scene() {
        {
            Editor::Update update(*editor);
            auto roots = design_core::ops::insert_html(editor->document, std::nullopt,
                                                       design_core::ops::InsertMode::Append, design(), {0, 0});
            text = roots.value().front();
            // Skips the paragraph, leaving the 200 boxes in document order.
            boxes.assign(roots.value().begin() + 1, roots.value().end());
            editor->changed();
        }
        // Laid out before the panel is built and shown, so the first layout of the page falls
        // outside the timed loops.
        editor->ensure_layout();
        window.resize(280, 900);
        auto* column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        panel = new inspector::Inspector(editor, nullptr, {}, nullptr, &window);
        column->addWidget(panel);
        window.show();
        ui_test::settle();
    }
    // Found by object name and dereferenced at once, so the section must exist under that name
    // whenever this is called.
    inspector::fills::Fills& fills() const { return *panel->findChild<inspector::fills::Fills*>("fills"); }
};

void StopColourDragEvent(benchmark::State& state) {
    Scene scene;
    scene.editor->select(scene.boxes);
    ui_test::settle();
    auto* picker = scene.panel->findChild<controls::ColorPicker*>("fill-color-0-2");
    ui_test::click(picker);
    ui_test::settle();
    // Looked up only after the click has settled, when the picker has had the chance to open its
    // popup.
    QWidget* square = picker->popup()->findChild<QWidget*>("color-square");
    PaintCounter counter;
    scene.panel->findChild<QWidget*>("inspector-body")->installEventFilter(&counter);
    // Both baselines are taken after the picker is open and before the press, so the counters at
    // the end cover the drag alone.
    const std::size_t depth = scene.editor->document.undo_steps().size();
    const std::uint64_t built = scene.fills().rows_built();
    ui_test::press(square, Qt::LeftButton, QPoint(10, 10));
    int x = 10;
    std::vector<double> samples;
    auto next = Clock::now();
    for (auto _ : state) {
        // 60 events a second.
        next += std::chrono::microseconds(16'667);
        // Waits for a fixed point in time, not for a fixed pause, so the handling time does not
        // stretch the rhythm. After an event longer than 16.7 ms the next deadline has already
        // passed and the move follows at once.
        std::this_thread::sleep_until(next);
        // Runs from 11 to 150 and then back to 11, so each move reaches a new point. With the y
        // below it goes from (11, 12) to (150, 47), changing both coordinates over the drag.
        x = x >= 150 ? 11 : x + 1;
        const int before = counter.paints;
        const auto t0 = Clock::now();
        ui_test::hover(square, QPoint(x, 10 + x / 4));
        ui_test::settle();
        // Returns at once if settling has already brought the paint; otherwise it waits for it.
        until_painted(counter, before);
        const double ms = bench::ms_since(t0);
        samples.push_back(ms);
        state.SetIterationTime(ms / 1000.0);
    }
    // Released where the last move ended, so letting go does not add a further change of colour.
    ui_test::release(square, Qt::LeftButton, QPoint(x, 10 + x / 4));
    ui_test::settle();
    std::sort(samples.begin(), samples.end());
    // With 180 sorted samples the index is 180 * 95 / 100 = 171, which leaves eight slower ones
    // above it.
    state.counters["p95_ms"] = samples.empty() ? 0 : samples[samples.size() * 95 / 100];
    // The undo steps added since before the press; a drag recorded as one step gives 1.
    state.counters["steps"] = double(scene.editor->document.undo_steps().size() - depth);
    state.counters["rows_built"] = double(scene.fills().rows_built() - built);
}
BENCHMARK(StopColourDragEvent)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(180);

void BoxToTextAndBackPainted(benchmark::State& state) {
    Scene scene;
    PaintCounter counter;
    scene.panel->findChild<QWidget*>("inspector-body")->installEventFilter(&counter);
    // The box is selected and settled first, so each iteration starts from the same state, the
    // first one included.
    scene.editor->select({scene.boxes.front()});
    ui_test::settle();
    // Read after that first selection, so the rows built for it are not counted as part of a
    // switch.
    const std::uint64_t built = scene.fills().rows_built();
    std::uint64_t switches = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        int before = counter.paints;
        scene.editor->select({scene.text});
        until_painted(counter, before);
        ui_test::settle();
        // Read again for the way back; with the old value the paint of the text node's panel would
        // end the second wait at once.
        before = counter.paints;
        scene.editor->select({scene.boxes.front()});
        until_painted(counter, before);
        ui_test::settle();
        // One sample covers both directions, to the text and back to the box, with the settling
        // after each.
        state.SetIterationTime(bench::ms_since(t0) / 1000.0);
        ++switches;
    }
    // Six rows built again each time the box comes back, none for the text.
    state.counters["rows_built_per_switch"] = double(scene.fills().rows_built() - built) / double(switches);
}
BENCHMARK(BoxToTextAndBackPainted)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);

BENCHMARK(bench::input_floor)->Name("floor/click_to_repaint")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
