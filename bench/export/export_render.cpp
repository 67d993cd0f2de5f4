// Layer pictures as the export makes them, each beside Chromium's screenshot of the same page in this run
// (export_render_chromium.mjs, the "chromium/" rows as manual time):
//  - a page of 30 effect cards (drop shadows, blurs, rotations, blend modes, clip paths, translucency)
//    rendered at scale 2 with its effect images made afresh, then encoded as JPEG, beside Chromium's JPEG
//    screenshot at device scale 2;
//  - a 1440 × 4500 page of 10,000 boxes rendered at scale 1, alone and with its PNG encoding, beside
//    Chromium's full-page PNG screenshot;
//  - 30 drop-shadow requests recorded by one frame of a canvas view, rendered by its effect task.
//
// Targets: the card export at most twice Chromium's screenshot; the large page's render and PNG at most
// Chromium's screenshot, its render alone at most a quarter of it; the 30 requests within 1 s.

#include <QApplication>
#include <QEventLoop>

#include <benchmark/benchmark.h>

#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/canvas/canvas_view.h"
#include "app/export/render.h"
#include "app/images/encode.h"
#include "app/paint/scene.h"
#include "design-core/ops/insert.h"
#include "html_fragment.h"
#include "paint_fixture.h"
#include "support/offscreen_application.h"
#include "support/peer_timing.h"

namespace {

using namespace olvik;

QApplication& application() {
    return olvik::bench::offscreen_application<QApplication>("bench-export-render");
}

template <typename T>
T& run_to_end(async::Task<T>& task) {
    QEventLoop loop;
    bool finished = false;
    task.start([&] {
        finished = true;
        loop.quit();
    });
    if (!finished) loop.exec();
    return task.result();
}

std::string cards_html() {
    const char* effects[] = {"filter: drop-shadow(4px 6px 8px rgba(0,0,0,0.5))", "filter: blur(3px)",
                             "transform: rotate(8deg)", "mix-blend-mode: multiply", "clip-path: inset(6px round 14px)",
                             "opacity: 0.6; filter: saturate(1.8)"};
    std::ostringstream html;
    html << "<div data-canvas-x=\"0\" data-canvas-y=\"0\" style=\"width: 1440px; height: 900px; display: grid; "
            "grid-template-columns: repeat(6, 1fr); gap: 40px; padding: 40px; box-sizing: border-box; "
            "background-color: #eef0f4\">";
    for (int i = 0; i < 30; ++i) {
        html << "<div style=\"border-radius: 12px; background-color: rgb(" << 40 + 7 * i << ", " << 120 + 3 * i
             << ", 200); " << effects[i % 6] << "\"><div style=\"margin: 16px; height: 40px; background-color: "
             << "#ffffff\"></div></div>";
    }
    html << "</div>";
    return html.str();
}

std::string large_html() {
    std::ostringstream html;
    html << "<div data-canvas-x=\"0\" data-canvas-y=\"0\" style=\"width: 1440px; height: 4500px; display: grid; "
            "grid-template-columns: repeat(100, 1fr); grid-auto-rows: 41px; gap: 4px; padding: 2px; "
            "box-sizing: border-box; background-color: #ffffff\">";
    for (int i = 0; i < 9999; ++i) {
        html << "<div style=\"background-color: rgb(" << (i * 37) % 256 << ", " << (i * 91) % 256 << ", "
             << (i * 53) % 256 << "); border-radius: " << i % 7 << "px\"></div>";
    }
    html << "</div>";
    return html.str();
}

testing::LaidOutPage& laid_out(const std::string& html) {
    static std::map<std::string, std::unique_ptr<testing::LaidOutPage>> pages;
    auto& page = pages[html];
    if (!page) {
        application();
        page = std::move(testing::lay_out_page(html)).value();
    }
    return *page;
}

void export_once(benchmark::State& state, const std::string& html, float scale, exports::Format format, bool encode) {
    testing::LaidOutPage& page = laid_out(html);
    for (auto _ : state) {
        effects::EffectStore store;  // effect images made afresh every time
        auto task = exports::render(exports::RenderSource{{page.document, *page.layout, store}, {}, {}}, std::nullopt,
                                    scale, false);
        auto& rendered = run_to_end(task);
        if (!rendered.ok()) {
            state.SkipWithError(rendered.error().c_str());
            return;
        }
        if (encode) benchmark::DoNotOptimize(exports::encode(std::move(rendered.value().picture), format));
    }
}

void BM_CardsJpeg(benchmark::State& state) { export_once(state, cards_html(), 2, exports::Format::Jpg, true); }
void BM_LargePng(benchmark::State& state) { export_once(state, large_html(), 1, exports::Format::Png, true); }
void BM_LargeRender(benchmark::State& state) { export_once(state, large_html(), 1, exports::Format::Png, false); }

void chromium(benchmark::State& state, const std::string& html, const std::string& mode) {
    const double ms =
        olvik::bench::peer_milliseconds({OLVIK_EXPORT_CHROMIUM_SCRIPT, "page.html", mode}, html);
    olvik::bench::report_peer_time(state, ms);
}

void BM_ChromiumCards(benchmark::State& state) { chromium(state, cards_html(), "jpeg 2"); }
void BM_ChromiumLarge(benchmark::State& state) { chromium(state, large_html(), "fullpng"); }

// One canvas frame over 30 drop-shadow cards, at zoom 2, records 30 requests; the canvas view hands them to
// its effect task, timed until the last image has landed in the editor's store.
void BM_ThirtyShadowRequests(benchmark::State& state) {
    std::string html = cards_html();
    for (const char* other : {"filter: blur(3px)", "transform: rotate(8deg)", "mix-blend-mode: multiply",
                              "clip-path: inset(6px round 14px)", "opacity: 0.6; filter: saturate(1.8)"}) {
        for (std::size_t at = html.find(other); at != std::string::npos; at = html.find(other)) {
            html.replace(at, std::string(other).size(), "filter: drop-shadow(4px 6px 8px rgba(0,0,0,0.5))");
        }
    }
    application();
    auto parsed = design_core::testing::read_html_fragment(html);
    if (!parsed.ok()) {
        state.SkipWithError("the page did not parse");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        EditorHandle editor = Editor::create();
        auto placed = design_core::ops::insert_nodes(editor->document, std::nullopt,
                                                     design_core::ops::InsertMode::Append, parsed.value(), {0, 0});
        canvas::CanvasView view(editor);
        view.resize(2880, 1800);
        editor->window = &view;
        editor->camera = Camera{0, 0, 2};
        editor->ensure_layout();
        state.ResumeTiming();
        paint::RecordingScene scene;
        view.paint_frame(scene);
        while (editor->effects.effects_running) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        state.PauseTiming();
        int landed = 0;
        for (design_core::NodeId root : editor->document.roots()) {
            for (design_core::NodeId id : editor->document.descendants(root)) {
                const effects::Entry* entry = editor->effects.entry(id);
                landed += entry != nullptr && entry->image ? 1 : 0;
            }
        }
        if (!placed.ok() || landed != 30) {
            state.SkipWithError("the frame's 30 requests did not all land");
            return;
        }
        state.ResumeTiming();
    }
}

}  // namespace

BENCHMARK(BM_CardsJpeg)->Name("cards_scale2_jpeg")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ChromiumCards)->Name("chromium/cards_jpeg_scale2")->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LargeRender)->Name("large_render")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LargePng)->Name("large_render_png")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ChromiumLarge)->Name("chromium/large_full_page_png")->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ThirtyShadowRequests)->Name("thirty_shadow_requests")->Unit(benchmark::kMillisecond)->UseRealTime();
