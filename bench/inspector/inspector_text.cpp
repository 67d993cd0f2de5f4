// The Text section in the Design panel (a 280×900 window) over 2,000+ installed families (the machine's,
// fonts-noto-core among them, topped up with generated names): the family list opened until it has
// painted ≤ 50 ms; one keystroke in the family select until the filtered list has painted ≤ 10 ms; a sync
// of the panel with nothing changed ≤ 0.2 ms; a font-size step (the arrow key in its Field) until the
// panel has painted ≤ 3× the window's input floor plus the relayout (measured beside).

#include <benchmark/benchmark.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QLineEdit>
#include <QVBoxLayout>

#include <chrono>
#include <string>
#include <vector>

#include "app/editor/editor.h"
#include "app/inspector/inspector.h"
#include "app/inspector/typography/fonts.h"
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

// A minimum, not an exact count: a machine with more installed fonts keeps all of them.
constexpr std::size_t FAMILIES = 2000;

// The process's own font names come first and generated ones fill the gap. With 1,990 real names
// the loop adds "Generated Sans 0" to "Generated Sans 9"; with 2,000 or more it adds nothing.
std::vector<std::string> families() {
    std::vector<std::string> names = process_font_names();
    for (std::size_t n = 0; names.size() < FAMILIES; ++n) names.push_back("Generated Sans " + std::to_string(n));
    return names;
}

// Holds one editor with a paragraph selected and the panel that shows it. Member order matters:
// the comma expression in started creates the application before window, because Qt needs one
// before any widget exists. On destruction window goes before editor, taking the panel with it
// while the editor handle is still held.
struct Scene {
    bool started = (ui_test::application(), true);
    EditorHandle editor = Editor::create(EditorSetup{families()});
    QWidget window;
    inspector::Inspector* panel = nullptr;
    NodeId text{};

    Scene() {
        {
            Editor::Update update(*editor);
            auto roots = design_core::ops::insert_html(
                editor->document, std::nullopt, design_core::ops::InsertMode::Append,
                "<div style=\"width: 400px\"><p style=\"font-size: 16px\">A paragraph of text in the panel</p></div>", {0, 0});
            // The only root is the div, so its first child is the paragraph. Neither result is
            // checked, so the markup above must insert and the div must keep a child.
            text = editor->document.get(roots.value().front())->content.child_ids()->front();
            editor->changed();
        }
        editor->ensure_layout();
        window.resize(280, 900);
        auto* column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        // Owned by window through Qt's parent link, so the raw pointer is never deleted here.
        panel = new inspector::Inspector(editor, nullptr, {}, nullptr, &window);
        column->addWidget(panel);
        window.show();
        editor->select({text});
        // Lets the work caused by showing and selecting finish here, so that it does not fall into
        // the first timed iteration.
        ui_test::settle();
    }
    inspector::typography::FamilySelect* family() const {
        return panel->findChild<inspector::typography::FamilySelect*>("font-family-select");
    }
};

// Times from showPopup to the next paint of the list. Closing the popup comes after the time is
// recorded, so it costs nothing in the figure yet leaves each iteration a closed list to open.
void FamilyListOpened(benchmark::State& state) {
    Scene scene;
    QComboBox* combo = scene.family()->combo();
    PaintCounter counter;
    combo->view()->viewport()->installEventFilter(&counter);
    for (auto _ : state) {
        // Read before the action, so a paint delivered inside showPopup itself still counts as the
        // awaited one.
        const int before = counter.paints;
        const auto t0 = Clock::now();
        combo->showPopup();
        wait_for_paint(counter, before);
        // The library takes seconds while ms_since gives milliseconds, hence the division.
        state.SetIterationTime(bench::ms_since(t0) / 1000.0);
        combo->hidePopup();
        ui_test::settle();
    }
    state.counters["items"] = double(combo->count());
}
BENCHMARK(FamilyListOpened)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

// Each iteration types one letter of a nine-character string, so the 45 iterations make five
// complete passes. The figure therefore averages short prefixes, which match many families, with
// long ones.
void FamilyFilterKeystroke(benchmark::State& state) {
    Scene scene;
    QLineEdit* input = scene.family()->combo()->lineEdit();
    QCompleter* completer = scene.family()->completer();
    ui_test::click(input);
    ui_test::settle();
    PaintCounter counter;
    // The filtered list is the completer's own popup, a different widget from the combo's view
    // that FamilyListOpened watches.
    completer->popup()->viewport()->installEventFilter(&counter);
    // "Noto Sans" typed a letter at a time, from a cleared line each time round.
    const QString word = QStringLiteral("Noto Sans");
    qsizetype at = 0;
    for (auto _ : state) {
        if (at == 0) {
            // Selecting is untimed, but the first letter then replaces the whole selection, so
            // that replacement is part of its measured keystroke.
            input->selectAll();
            ui_test::settle();
        }
        const int before = counter.paints;
        const auto t0 = Clock::now();
        ui_test::type(QString(word[at]));
        wait_for_paint(counter, before);
        state.SetIterationTime(bench::ms_since(t0) / 1000.0);
        ui_test::settle();
        at = (at + 1) % word.size();
    }
    // The last iteration types index 44 % 9 = 8, the final letter, so this is the number of
    // matches for the complete word.
    state.counters["shown"] = double(completer->completionCount());
}
BENCHMARK(FamilyFilterKeystroke)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(45);

void UnchangedSync(benchmark::State& state) {
    Scene scene;
    // Taken after the scene has filled the list, so the counter below shows only what the loop
    // added; 0 means that no sync replaced the items.
    const std::uint64_t items = scene.family()->items_set();
    for (auto _ : state) {
        const auto t0 = Clock::now();
        scene.panel->sync();
        scene.panel->render_now();
        state.SetIterationTime(bench::ms_since(t0) / 1000.0);
    }
    state.counters["items_replaced"] = double(scene.family()->items_set() - items);
}
BENCHMARK(UnchangedSync)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1000);

// Alternating up and down brings the size back after every two steps, so it does not drift over
// the 100 iterations and each key press has a change to make.
void FontSizeStepPainted(benchmark::State& state) {
    Scene scene;
    auto* input = scene.panel->findChild<QLineEdit*>("field-font-size");
    ui_test::click(input);
    ui_test::settle();
    PaintCounter counter;
    // Watches the panel's body, not the input, so a repaint of the field alone does not end the
    // timing.
    scene.panel->findChild<QWidget*>("inspector-body")->installEventFilter(&counter);
    bool up = true;
    for (auto _ : state) {
        const int before = counter.paints;
        const auto t0 = Clock::now();
        (void)ui_test::key(up ? "up" : "down");
        wait_for_paint(counter, before);
        state.SetIterationTime(bench::ms_since(t0) / 1000.0);
        ui_test::settle();
        up = !up;
    }
}
BENCHMARK(FontSizeStepPainted)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(100);

// Beside it: a click on an alignment segment of the same text, to the repainted panel.
void AlignClickPainted(benchmark::State& state) {
    Scene scene;
    PaintCounter counter;
    scene.panel->findChild<QWidget*>("inspector-body")->installEventFilter(&counter);
    bool centre = true;
    for (auto _ : state) {
        // Looked up before the clock starts, so the search is not timed. The target alternates
        // because a second click on the same segment would leave the alignment as it is.
        QWidget* segment = scene.panel->findChild<QWidget*>(centre ? "text-align-1" : "text-align-0");
        const int before = counter.paints;
        const auto t0 = Clock::now();
        ui_test::click(segment);
        wait_for_paint(counter, before);
        state.SetIterationTime(bench::ms_since(t0) / 1000.0);
        ui_test::settle();
        centre = !centre;
    }
}
BENCHMARK(AlignClickPainted)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(100);

// Measures the layout share of a font-size step. The style is set before the clock starts, so only
// ensure_layout is timed.
void FontSizeStepRelayout(benchmark::State& state) {
    Scene scene;
    // The paragraph starts at 16px, so the first pass must go to 17px; starting with 16px would
    // change nothing.
    bool up = true;
    for (auto _ : state) {
        scene.editor->set_styles({scene.text}, {{"font-size", up ? "17px" : "16px"}});
        const auto t0 = Clock::now();
        scene.editor->ensure_layout();
        state.SetIterationTime(bench::ms_since(t0) / 1000.0);
        ui_test::settle();
        up = !up;
    }
}
BENCHMARK(FontSizeStepRelayout)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(100);

// Registered in this program so that the floor comes from the same machine and run as the steps
// compared with it.
BENCHMARK(bench::input_floor)->Name("floor/click_to_repaint")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
