// The painter's cost per frame for a text page: 2,000 text boxes (words and short phrases in three families
// and four sizes, some coloured, underlined or shadowed) over a 1440×900 window at device scales 1 and 2,
// laid out by the program's own shaper and painted into the window's picture; beside it, Chromium's JPEG
// screenshot of the same page in this run (paint_frame_chromium.mjs, the "chromium/" rows as manual
// time). The first frame rasterises every glyph it meets; warm frames find them in the glyph cache.
//
// Targets: the first frame at most Chromium's screenshot, a warm frame at most 1/8 of it.

#include <QGuiApplication>
#include <QImage>

#include <benchmark/benchmark.h>

#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/paint/painter.h"
#include "app/paint/scene.h"
#include "paint_fixture.h"
#include "support/offscreen_application.h"
#include "support/peer_timing.h"

namespace {

using namespace olvik;

// 40 columns by 50 rows of text boxes filling the window.
std::string page_html() {
    std::uint32_t state = 2025;
    auto below = [&](std::uint32_t n) {
        state = (state * 1103515245u + 12345u) & 0x7fffffffu;
        return state % n;
    };
    const char* families[] = {"DejaVu Sans", "Liberation Sans", "Liberation Serif"};
    const char* words[] = {"Design", "layout", "Paint 42", "grid", "Quick fox", "Olive", "text box", "Canvas"};
    const int sizes[] = {10, 11, 12, 13};
    std::ostringstream html;
    html << "<div data-canvas-x=\"0\" data-canvas-y=\"0\" style=\"width: 1440px; height: 900px; display: grid; "
            "grid-template-columns: repeat(40, 1fr); grid-auto-rows: 16px; gap: 2px; padding: 2px; "
            "box-sizing: border-box; background-color: #ffffff; overflow: hidden\">";
    for (int i = 0; i < 2000; ++i) {
        html << "<div style=\"font-family: '" << families[below(3)] << "'; font-size: " << sizes[below(4)]
             << "px; white-space: nowrap; color: rgb(" << below(160) << ", " << below(160) << ", " << below(160) << ")";
        const std::uint32_t extra = below(10);
        if (extra == 0) html << "; text-decoration: underline";
        if (extra == 1) html << "; text-shadow: 1px 1px 0 #ff8800";
        html << "\">" << words[below(8)] << "</div>";
    }
    html << "</div>";
    return html.str();
}

QGuiApplication& application() {
    return olvik::bench::offscreen_application<QGuiApplication>("bench-paint-text");
}

testing::LaidOutPage& page() {
    static std::unique_ptr<testing::LaidOutPage> made = [] {
        application();
        auto laid = testing::lay_out_page_with_fonts(page_html());
        if (!laid.ok()) {
            std::fprintf(stderr, "the benchmark page did not lay out: %s\n", laid.error().c_str());
            std::exit(1);
        }
        return std::move(laid).value();
    }();
    return *made;
}

void paint_frame(QImage& target, float scale) {
    testing::LaidOutPage& laid = page();
    target.fill(Qt::white);
    paint::QPainterScene scene(target, scale, nullptr, laid.fonts);
    paint::Painter painter(laid.document, *laid.layout, scene);
    painter.viewport = paint::Rect{0, 0, 1440, 900};
    painter.device_scale = scale;
    for (design_core::NodeId root : laid.document.roots()) painter.paint_node(root, 1.0f);
    benchmark::DoNotOptimize(target.constBits());
}

// The first frame at each scale: no glyph of that size rasterised yet (registered first, one iteration).
void BM_PaintTextFirstFrame(benchmark::State& state) {
    const float scale = float(state.range(0));
    page();
    QImage target(int(1440 * scale), int(900 * scale), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) paint_frame(target, scale);
    state.SetLabel("2,000 text boxes at 1440x900, cold glyph cache");
}

void BM_PaintTextFrame(benchmark::State& state) {
    const float scale = float(state.range(0));
    QImage target(int(1440 * scale), int(900 * scale), QImage::Format_ARGB32_Premultiplied);
    paint_frame(target, scale);
    for (auto _ : state) paint_frame(target, scale);
    state.SetLabel("2,000 text boxes at 1440x900");
}

void BM_ChromiumScreenshot(benchmark::State& state) {
    const std::string scale = std::to_string(state.range(0));
    const double ms =
        olvik::bench::peer_milliseconds({OLVIK_PAINT_CHROMIUM_SCRIPT, "page.html", scale}, page_html());
    olvik::bench::report_peer_time(state, ms);
}

}  // namespace

BENCHMARK(BM_PaintTextFirstFrame)->Arg(1)->Arg(2)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintTextFrame)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChromiumScreenshot)
    ->Name("chromium/jpeg_screenshot")
    ->Arg(1)
    ->Arg(2)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
