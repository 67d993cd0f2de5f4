// The Shader section and the shader picker in their windows: the picker dialog's first frame (its 30
// previews asked for, none rendered yet) ≤ 50 ms; `sync_shader` over ten selected mesh-gradient fills
// ≤ 2 ms; a key step of the distortion slider to the inspector's repaint ≤ 3× the click-to-repaint
// floor measured in the same run ("floor/click_to_repaint"); the picker's 30 previews on the document's
// GPU worker (llvmpipe) ≤ 40 s from a fresh worker (its programs compiled on the way), ≤ 3 s once the
// worker has them (the stills retired, the dialog opened again).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "app/controls/slider.h"
#include "app/editor/editor.h"
#include "app/inspector/inspector.h"
#include "app/inspector/shader/rows.h"
#include "app/kit/window_root.h"
#include "app/shader_picker/picker.h"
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

// Ten boxes with mesh-gradient fills (distortions 0.1 to 1.0), all selected, in the Design panel of a
// window root; the document's shader worker is never started (jobs stay queued).
struct Scene {
    bool started = (ui_test::application(), true);
    EditorHandle editor = Editor::create(EditorSetup{std::vector<std::string>{}});
    kit::WindowRoot window;
    inspector::Inspector* panel = nullptr;
    std::vector<NodeId> boxes;

    Scene() {
        editor->images.shaders.set_worker(
            [](images::ShaderWorkerArgs) -> design_core::Result<bool, std::string> { return true; });
        {
            Editor::Update update(*editor);
            std::string html;
            for (int box = 0; box < 10; ++box) html += "<div style=\"width: 120px; height: 80px\"></div>";
            auto roots = design_core::ops::insert_html(editor->document, std::nullopt,
                                                       design_core::ops::InsertMode::Append, html, {0, 0});
            boxes = roots.value();
            for (std::size_t i = 0; i < boxes.size(); ++i) {
                ShaderSpec spec = *shader_picker::preset_spec("mesh-gradient", 0);
                spec.set("distortion", ::shaders::Json(0.1 * double(i + 1)));
                shader_picker::set_spec(*editor, boxes[i], spec);
            }
            editor->changed();
        }
        editor->ensure_layout();
        window.resize(1440, 900);
        auto* content = new QWidget();
        auto* row = new QHBoxLayout(content);
        row->setContentsMargins(0, 0, 0, 0);
        row->addStretch(1);
        panel = new inspector::Inspector(editor, nullptr, {}, &window, content);
        panel->setFixedWidth(280);
        row->addWidget(panel);
        window.set_content(content);
        window.show();
        editor->select(boxes);
        ui_test::settle();
        panel->render_now();
        ui_test::settle();
    }
    inspector::shader::Shaders& shaders() const {
        return *panel->findChild<inspector::shader::Shaders*>("shader-rows");
    }
};

void PickerFirstFrame(benchmark::State& state) {
    Scene scene;
    for (auto _ : state) {
        // A fresh store each time: every preview is asked for again.
        scene.editor->images.shaders.reset();
        PaintCounter counter;
        scene.window.installEventFilter(&counter);
        const auto t0 = Clock::now();
        shader_picker::open(scene.editor, &scene.window);
        const int before = counter.paints;
        scene.window.update();
        wait_for_paint(counter, before);
        state.SetIterationTime(bench::ms_since(t0) / 1000.0);
        scene.window.removeEventFilter(&counter);
        kit::close_top_dialog(scene.window);
        ui_test::settle();
    }
}
BENCHMARK(PickerFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void SyncShaderTenFills(benchmark::State& state) {
    Scene scene;
    const std::uint64_t built = scene.shaders().rows_built();
    for (auto _ : state) scene.shaders().sync_shader();
    state.counters["rows_built"] = double(scene.shaders().rows_built() - built);
}
BENCHMARK(SyncShaderTenFills)->Unit(benchmark::kMillisecond);

void SliderStepToRepaint(benchmark::State& state) {
    Scene scene;
    auto* slider = scene.panel->findChild<controls::Slider*>("shader-distortion");
    slider->setFocus(Qt::TabFocusReason);
    ui_test::settle();
    PaintCounter counter;
    scene.panel->findChild<QWidget*>("inspector-body")->installEventFilter(&counter);
    const std::size_t depth = scene.editor->document.undo_steps().size();
    bool up = true;
    std::vector<double> samples;
    for (auto _ : state) {
        const int before = counter.paints;
        const auto t0 = Clock::now();
        ui_test::key(up ? "right" : "left");
        ui_test::settle();
        wait_for_paint(counter, before);
        const double ms = bench::ms_since(t0);
        samples.push_back(ms);
        state.SetIterationTime(ms / 1000.0);
        up = !up;
    }
    std::sort(samples.begin(), samples.end());
    state.counters["p95_ms"] = samples.empty() ? 0 : samples[samples.size() * 95 / 100];
    state.counters["steps"] = double(scene.editor->document.undo_steps().size() - depth);
}
BENCHMARK(SliderStepToRepaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(100);

// The picker over a document with its real shader worker, until every card has its preview.
void PickerPreviews(benchmark::State& state) {
    (void)ui_test::application();
    EditorHandle editor = Editor::create(EditorSetup{std::vector<std::string>{}});
    kit::WindowRoot window;
    window.resize(1440, 900);
    window.show();
    ui_test::settle();
    const auto all_there = [&] {
        editor->images.shaders.collect();
        for (const ::shaders::Shader& shader : ::shaders::catalog().shaders)
            if (!editor->images.shaders.still(shader.id, 0)) return false;
        return true;
    };
    const auto previews = [&] {
        const auto t0 = Clock::now();
        shader_picker::open(editor, &window);
        const auto end = t0 + std::chrono::seconds(120);
        while (!all_there() && Clock::now() < end) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        const double ms = bench::ms_since(t0);
        kit::close_top_dialog(window);
        ui_test::settle();
        return ms;
    };
    for (auto _ : state) {
        const double cold = previews();
        editor->images.shaders.retire_all();
        const double warm = previews();
        state.counters["cold_s"] = cold / 1000;
        state.counters["warm_s"] = warm / 1000;
        state.counters["complete"] = all_there() ? 1 : 0;
        state.SetIterationTime(cold / 1000.0);
    }
}
BENCHMARK(PickerPreviews)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK(bench::input_floor)->Name("floor/click_to_repaint")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

