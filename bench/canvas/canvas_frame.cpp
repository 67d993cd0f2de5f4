// The canvas's frame times in a 1440×900 offscreen window at the device pixel ratio of $OLVIK_UI_SCALE
// (run once with 1 and once with 2), each figure the 95th percentile of the frames of one run (the
// iteration time), with the median and the largest beside it as counters:
//  - pan: 300 frames of a pan by whole pixels over 50,000 layers (100 artboards of 500), at 100 % and
//    fitted; the kept pictures' bytes at most (target p95 ≤ 16.7 ms, pictures ≤ 256 MiB);
//  - wheel zoom from 0.1 to 4 in 60 events over the same page, each event with its frame, and the time
//    from the last event until a frame is exact (target p95 ≤ 16.7 ms, exact within 0.5 s); the settling
//    frame, the first after the 180 ms, which paints exactly what the moving frames left provisional,
//    beside the plain exact frame of the same camera with nothing kept (target: at most one frame budget
//    over it);
//  - a cold frame of bench/paint/paint_frame's 2,000 boxes, nothing kept (target ≤ 16 ms), the same
//    page painted directly, and Chromium's screenshot of it (paint_frame_chromium.mjs) as the "chromium/" row;
//  - hover frames over the 50,000 layers: the hover changes, nothing else (target ≤ 4 ms);
//  - the drag of one layer in a 10,000-node artboard: its write per event, then the frame, 120 moves, with
//    the layout's time of each (target p95 ≤ 16 ms, layout ≤ 2 ms);
//  - the input floor of the window (input_floor.h), which window targets are read against.
#include <QApplication>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <benchmark/benchmark.h>

#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/canvas/canvas_view.h"
#include "app/canvas/frame/pictures.h"
#include "design-core/ops/insert.h"
#include "environment.h"
#include "html_fragment.h"
#include "input_floor.h"
#include "support/frame_timing.h"

namespace {

using namespace olvik;
using Clock = std::chrono::steady_clock;
using olvik::bench::ms_since;
using olvik::bench::percentile;

void report(benchmark::State& state, const std::vector<double>& samples) {
    state.SetIterationTime(percentile(samples, 0.95) / 1000.0);
    state.counters["p50_ms"] = percentile(samples, 0.5);
    state.counters["p95_ms"] = percentile(samples, 0.95);
    state.counters["max_ms"] = samples.empty() ? 0 : *std::max_element(samples.begin(), samples.end());
}

// One artboard of 500 layers: 25 columns by 20 rows of boxes with colours, radii and borders.
std::string artboard(std::uint32_t seed) {
    std::uint32_t state = seed;
    auto below = [&](std::uint32_t n) {
        state = (state * 1103515245u + 12345u) & 0x7fffffffu;
        return state % n;
    };
    std::ostringstream html;
    html << "<div style=\"width: 400px; height: 300px; display: grid; grid-template-columns: repeat(25, 1fr); "
            "grid-auto-rows: 12px; gap: 3px; padding: 4px; box-sizing: border-box; background-color: #fbfbf8\">";
    for (int i = 0; i < 499; ++i) {
        html << "<div style=\"background-color: rgb(" << below(256) << ", " << below(256) << ", " << below(256)
             << "); border-radius: " << below(5) << "px; border: 1px solid rgb(" << below(128) << ", " << below(128)
             << ", " << below(128) << ")\"></div>";
    }
    html << "</div>";
    return html.str();
}

// bench/paint/paint_frame's page: 2,000 boxes filling the window.
std::string boxes_page() {
    std::uint32_t state = 2024;
    auto below = [&](std::uint32_t n) {
        state = (state * 1103515245u + 12345u) & 0x7fffffffu;
        return state % n;
    };
    const char* styles[] = {"solid", "solid", "solid", "solid", "none"};
    std::ostringstream html;
    html << "<div style=\"width: 1440px; height: 900px; display: grid; "
            "grid-template-columns: repeat(50, 1fr); grid-auto-rows: 18.5px; gap: 4px; padding: 2px; "
            "box-sizing: border-box; background-color: #f4f4f0\">";
    for (int i = 0; i < 2000; ++i) {
        html << "<div style=\"background-color: rgb(" << below(256) << ", " << below(256) << ", " << below(256)
             << "); border-radius: " << below(9) << "px; border: " << 1 + below(3) << "px " << styles[below(5)]
             << " rgb(" << below(128) << ", " << below(128) << ", " << below(128) << ")\"></div>";
    }
    html << "</div>";
    return html.str();
}

// 10,000 small boxes in one artboard, and one absolutely placed layer over them that the drag moves.
std::string drag_page() {
    std::ostringstream html;
    html << "<div style=\"position: relative; width: 1200px; height: 800px; display: flex; flex-wrap: wrap; "
            "align-content: flex-start; gap: 2px; background-color: #f4f4f0\">";
    for (int i = 0; i < 10000; ++i) {
        html << "<div style=\"width: 8px; height: 6px; background-color: rgb(" << (i * 37) % 256 << ", "
             << (i * 91) % 256 << ", 160)\"></div>";
    }
    html << "<div data-name=\"Moving\" style=\"position: absolute; left: 20px; top: 20px; width: 120px; "
            "height: 80px; background-color: #3060d0; border-radius: 8px\"></div>";
    html << "</div>";
    return html.str();
}

void application() {
    static bool made = [] {
        ui_test::application();
        return true;
    }();
    (void)made;
}

// A window holding one canvas over a new editor.
struct Canvas {
    std::unique_ptr<QWidget> window;
    canvas::CanvasView* view = nullptr;
    EditorHandle editor;

    Canvas() {
        application();
        editor = Editor::create();
        window = std::make_unique<QWidget>();
        window->resize(1440, 900);
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        view = new canvas::CanvasView(editor, window.get());
        layout->addWidget(view);
        window->show();
        QApplication::processEvents();
    }
    ~Canvas() {
        window.reset();
        QApplication::processEvents();
    }

    void insert(const std::string& html, design_core::Point at) {
        auto parsed = design_core::testing::read_html_fragment(html);
        if (!parsed.ok()) {
            std::fprintf(stderr, "the benchmark page did not read: %s\n", parsed.error().c_str());
            std::exit(1);
        }
        auto placed = design_core::ops::insert_nodes(editor->document, std::nullopt,
                                                     design_core::ops::InsertMode::Append, parsed.value(), at);
        if (!placed.ok()) std::exit(1);
    }
    // One frame, timed from the request to the end of the widget's paint.
    double frame() {
        const auto t0 = Clock::now();
        view->repaint();
        return ms_since(t0);
    }
    void camera(Camera c) {
        Editor::Update update(*editor);
        editor->camera = c;
    }
};

Canvas& layers() {
    static std::unique_ptr<Canvas> made = [] {
        auto c = std::make_unique<Canvas>();
        for (int i = 0; i < 100; ++i) c->insert(artboard(std::uint32_t(i + 1)), {float(i % 10) * 500, float(i / 10) * 400});
        c->editor->changed();
        c->frame();
        return c;
    }();
    return *made;
}

void BM_Pan(benchmark::State& state) {
    Canvas& c = layers();
    const bool fitted = state.range(0) == 1;
    if (fitted) {
        c.editor->zoom_to_fit();
    } else {
        c.camera(Camera{0, 0, 1});
    }
    c.editor->zoomed_at.reset();
    c.frame();  // the first frame at this zoom makes what the pan then moves
    const Camera start = c.editor->camera;
    std::vector<double> samples;
    std::size_t most = 0;
    for (auto _ : state) {
        samples.clear();
        for (int i = 1; i <= 300; ++i) {
            c.camera(Camera{std::round(start.pan_x) - float(i * 7), std::round(start.pan_y) - float(i * 3), start.zoom});
            samples.push_back(c.frame());
            most = std::max(most, c.view->pictures().bytes());
        }
        report(state, samples);
    }
    state.counters["pictures_MiB"] = double(most) / (1 << 20);
    state.SetLabel(std::string(fitted ? "fitted" : "at 100%") + ", 50,000 layers, scale " +
                   std::to_string(int(c.view->devicePixelRatioF())));
}

void BM_WheelZoom(benchmark::State& state) {
    Canvas& c = layers();
    std::vector<double> samples;
    double exact_after = 0, settling = 0, plain = 0;
    for (auto _ : state) {
        samples.clear();
        // The window's centre over the canvas point (2500, 2000), inside the grid of artboards.
        c.camera(Camera{720 - 2500 * 0.1f, 450 - 2000 * 0.1f, 0.1f});
        c.editor->zoomed_at.reset();
        c.frame();
        // 60 events from 0.1 to 4 about the window's centre.
        // Whole pixels per event, their sum 100 × ln 40 (the wheel multiplies by e^(dy / 100)).
        const double step = 100.0 * std::log(40.0) / 60.0;
        for (int i = 0; i < 60; ++i) {
            const int dy = int(std::lround(step * (i + 1)) - std::lround(step * i));
            const auto t0 = Clock::now();
            QWheelEvent event(QPointF(720, 450), QPointF(720, 450), QPoint(0, dy), QPoint(0, 120),
                              Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
            c.view->scroll(event);
            c.view->repaint();
            samples.push_back(ms_since(t0));
            if (std::getenv("CANVAS_BENCH_TRACE")) {
                const auto& last = c.view->pictures().last();
                std::fprintf(stderr, "zoom %.3f: %.2f ms, %zu made, %zu reused, %zu scaled%s\n", c.editor->camera.zoom,
                             samples.back(), last.made, last.reused, last.scaled, last.incomplete ? ", incomplete" : "");
            }
        }
        // Frames follow until the pictures are exact and the zoom has settled.
        // The settling frame is the one that finds the zoom over: it paints exactly what the moving
        // frames left provisional.
        const auto t0 = Clock::now();
        while (c.editor->zoomed_at || c.view->pictures().last().incomplete) {
            const bool was_moving = c.editor->zoomed_at.has_value();
            const auto f0 = Clock::now();
            c.view->repaint();
            if (was_moving && !c.editor->zoomed_at) settling = ms_since(f0);
            if (ms_since(t0) > 5000) break;
        }
        exact_after = ms_since(t0);
        // Beside it, the plain exact frame of the same camera: every tile painted at rest, none kept.
        c.view->set_pictures_enabled(false);
        c.view->set_pictures_enabled(true);
        plain = c.frame();
        report(state, samples);
    }
    state.counters["exact_after_ms"] = exact_after;
    state.counters["settling_frame_ms"] = settling;
    state.counters["plain_exact_frame_ms"] = plain;
    state.counters["zoom"] = c.editor->camera.zoom;
    state.SetLabel("0.1 to 4 in 60 events, 50,000 layers, scale " + std::to_string(int(c.view->devicePixelRatioF())));
}

void BM_HoverFrame(benchmark::State& state) {
    Canvas& c = layers();
    c.camera(Camera{0, 0, 1});
    c.editor->zoomed_at.reset();
    c.frame();
    const std::vector<design_core::NodeId>& roots = c.editor->document.roots();
    std::vector<double> samples;
    for (auto _ : state) {
        samples.clear();
        for (int i = 0; i < 120; ++i) {
            {
                Editor::Update update(*c.editor);
                c.editor->hovered = roots[std::size_t(i) % 6];
            }
            samples.push_back(c.frame());
        }
        report(state, samples);
    }
    state.SetLabel("50,000 layers, scale " + std::to_string(int(c.view->devicePixelRatioF())));
}

void BM_ColdFrame(benchmark::State& state) {
    const bool direct = state.range(0) == 1;
    Canvas c;
    c.insert(boxes_page(), {0, 0});
    c.editor->changed();
    c.camera(Camera{0, 0, 1});
    c.frame();
    std::vector<double> samples;
    for (auto _ : state) {
        samples.clear();
        for (int i = 0; i < 30; ++i) {
            c.view->set_pictures_enabled(!direct);  // nothing kept
            samples.push_back(c.frame());
        }
        report(state, samples);
    }
    state.SetLabel(std::string(direct ? "painted directly" : "pictures made") + ", 2,000 boxes, scale " +
                   std::to_string(int(c.view->devicePixelRatioF())));
}

void BM_ChromiumScreenshot(benchmark::State& state) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("canvas-frame-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "page.html") << boxes_page();
    const double scale = ui_test::application().devicePixelRatio();
    const std::string command = "node '" OLVIK_PAINT_CHROMIUM_SCRIPT "' '" + (dir / "page.html").string() + "' " +
                                std::to_string(int(scale)) + " > '" + (dir / "ms.txt").string() + "'";
    double ms = -1;
    if (std::system(command.c_str()) == 0) std::ifstream(dir / "ms.txt") >> ms;
    std::filesystem::remove_all(dir);
    if (ms < 0) {
        state.SkipWithError("Chromium could not be run");
        return;
    }
    for (auto _ : state) state.SetIterationTime(ms / 1000.0);
}

void BM_DragOneLayer(benchmark::State& state) {
    Canvas c;
    c.insert(drag_page(), {0, 0});
    c.editor->changed();
    c.camera(Camera{0, 0, 1});
    c.frame();
    // The moving layer is the artboard's last child.
    const auto children = c.editor->document.children(c.editor->document.roots().front());
    std::optional<design_core::NodeId> moving;
    if (!children.empty()) moving = children.back();
    if (!moving) {
        state.SkipWithError("no layer to move");
        return;
    }
    std::vector<double> samples, layout;
    for (auto _ : state) {
        samples.clear();
        layout.clear();
        for (int i = 1; i <= 120; ++i) {
            const auto t0 = Clock::now();
            c.editor->set_styles_merged({*moving}, {{"left", std::to_string(20 + i * 3) + "px"}, {"top", std::to_string(20 + i * 2) + "px"}},
                                        "drag");
            c.view->repaint();
            samples.push_back(ms_since(t0));
            layout.push_back(c.editor->layout_ms);
        }
        report(state, samples);
    }
    state.counters["layout_p95_ms"] = percentile(layout, 0.95);
    state.counters["layout_p50_ms"] = percentile(layout, 0.5);
    state.SetLabel("one layer over 10,000 nodes, 120 moves, scale " + std::to_string(int(c.view->devicePixelRatioF())));
}

}  // namespace

BENCHMARK(olvik::bench::input_floor)->Name("floor/click_to_repaint")->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pan)->Arg(0)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WheelZoom)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HoverFrame)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ColdFrame)->Arg(0)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChromiumScreenshot)->Name("chromium/jpeg_screenshot")->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DragOneLayer)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
