// `get_screenshot` at scale 2 of a 1440 × 900 artboard, end to end (render, PNG, base64, the reply),
// beside Chromium's `page.screenshot` of the same design's standalone HTML export at device scale 2 in
// this run (mcp_screenshot_chromium.mjs, the "chromium/" row as manual time). The "peak_extra_mb"
// counter is the rise of the process's peak resident memory over the runs, beside "rgba_mb", the RGBA
// picture's size.
//
// Targets: at most 1.5 times Chromium's time; peak extra memory at most four times the RGBA picture.

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/editor/editor.h"
#include "app/export/html_export.h"
#include "app/mcp_host/screenshot.h"
#include "design-core/document/parsed_node.h"
#include "design-core/import/import.h"
#include "support/peer_timing.h"

namespace {

using namespace olvik;

std::string artboard_html() {
    std::ostringstream html;
    html << "<div style=\"width: 1440px; height: 900px; display: grid; grid-template-columns: repeat(6, 1fr); "
            "gap: 40px; padding: 40px; box-sizing: border-box; background-color: #eef0f4\">";
    for (int i = 0; i < 30; ++i) {
        html << "<div style=\"border-radius: 12px; border: 2px solid #223; background-color: rgb(" << 40 + 7 * i
             << ", " << 120 + 3 * i << ", 200)\"><p style=\"margin: 16px; font: 14px 'DejaVu Sans'\">Card "
             << i << "</p></div>";
    }
    html << "</div>";
    return html.str();
}

EditorHandle& editor() {
    static EditorHandle made = [] {
        static int argc = 1;
        static char name[] = "bench-mcp-screenshot";
        static char* argv[] = {name, nullptr};
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static QApplication app(argc, argv);
        EditorHandle e = Editor::create();
        auto nodes = design_core::import::import(artboard_html(), {}).for_canvas_as(false);
        design_core::insert_parsed(e->document, std::nullopt, std::nullopt, {0, 0}, nodes);
        e->ensure_layout();
        return e;
    }();
    return made;
}

long peak_kb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void BM_Screenshot(benchmark::State& state) {
    EditorHandle e = editor();
    const long before = peak_kb();
    for (auto _ : state) {
        auto task = mcp_host::screenshot(e, {{"scale", 2}});
        QEventLoop loop;
        bool finished = false;
        task.start([&] {
            finished = true;
            loop.quit();
        });
        if (!finished) loop.exec();
        if (!task.result().ok()) {
            state.SkipWithError(task.result().error().c_str());
            return;
        }
    }
    state.counters["peak_extra_mb"] = double(peak_kb() - before) / 1024.0;
    state.counters["rgba_mb"] = 2880.0 * 1800.0 * 4 / (1024.0 * 1024.0);
}

// Eight clients looping `get_screenshot` (scale 1) of the artboard for two seconds, while a 1 ms probe
// timer on the UI thread records the longest gap between its ticks: "max_ui_stall_ms".
void BM_EightClients(benchmark::State& state) {
    EditorHandle e = editor();
    for (auto _ : state) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        std::vector<std::unique_ptr<async::Task<mcp_host::ToolResult>>> clients(8);
        int running = 8;
        std::size_t shots = 0;
        std::function<void(std::size_t)> next = [&](std::size_t i) {
            if (std::chrono::steady_clock::now() >= end) {
                --running;
                return;
            }
            clients[i] = std::make_unique<async::Task<mcp_host::ToolResult>>(mcp_host::screenshot(e, nlohmann::ordered_json::object()));
            clients[i]->start([&, i] {
                ++shots;
                QTimer::singleShot(0, [&, i] { next(i); });
            });
        };
        double worst = 0;
        auto last = std::chrono::steady_clock::now();
        QTimer probe;
        probe.setInterval(1);
        QObject::connect(&probe, &QTimer::timeout, [&] {
            const auto now = std::chrono::steady_clock::now();
            worst = std::max(worst, std::chrono::duration<double, std::milli>(now - last).count());
            last = now;
        });
        probe.start();
        for (std::size_t i = 0; i < 8; ++i) next(i);
        QEventLoop loop;
        QTimer stop;
        QObject::connect(&stop, &QTimer::timeout, [&] {
            if (running == 0) loop.quit();
        });
        stop.start(5);
        loop.exec();
        state.counters["max_ui_stall_ms"] = worst;
        state.counters["screenshots"] = double(shots);
    }
}

void BM_Chromium(benchmark::State& state) {
    EditorHandle e = editor();
    const exports::HtmlExportSource source{e->document, e->images, e->web_fonts, e->default_family};
    const std::string page = exports::HtmlExport::of_layer(source, e->document.roots().front()).build();
    const double ms = olvik::bench::peer_milliseconds({OLVIK_SCREENSHOT_CHROMIUM_SCRIPT}, page);
    olvik::bench::report_peer_time(state, ms);
}

}  // namespace

BENCHMARK(BM_Screenshot)->Name("get_screenshot_1440x900_scale2")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EightClients)->Name("eight_clients_looping_2s")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Chromium)->Name("chromium/page_screenshot_scale2")->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
