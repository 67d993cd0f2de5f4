// Shadows, background layers and vector icons painted directly, per frame, over a 1440×900 window at device scale 1:
// 200 cards with distinct shadows (one in four translucent, so its shadows come from the image store) and
// 500 boxes with distinct gradients. "first" frames start with empty caches (a new image store and scene
// cache each iteration), "warm" frames reuse them. Beside each page, Chromium's JPEG screenshot of it in
// this run (paint_frame_chromium.mjs, the "chromium/" rows as manual time); the same for 300 SVG
// icons, rasterised on a cache miss. Also the first frame of a
// 1-unit gradient tile repeated over a 3,000 × 3,000 box, which paints one pattern texture.
//
// Targets: a first frame at most Chromium's screenshot, a warm frame at most 1/8 of it; the pattern's
// first frame under 20 ms.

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
#include "images/image_store.h"
#include "paint_fixture.h"
#include "support/offscreen_application.h"
#include "support/peer_timing.h"

namespace {

using namespace olvik;

std::uint32_t next(std::uint32_t& state, std::uint32_t n) {
    state = (state * 1103515245u + 12345u) & 0x7fffffffu;
    return state % n;
}

std::string grid(int columns, float row_height, const std::string& cells) {
    std::ostringstream html;
    html << "<div data-canvas-x=\"0\" data-canvas-y=\"0\" style=\"width: 1440px; height: 900px; display: grid; "
            "grid-template-columns: repeat("
         << columns << ", 1fr); grid-auto-rows: " << row_height
         << "px; gap: 24px; padding: 24px; box-sizing: border-box; background-color: #f4f4f0\">" << cells << "</div>";
    return html.str();
}

std::string cards_html() {
    std::uint32_t state = 56;
    std::ostringstream cells;
    for (int i = 0; i < 200; ++i) {
        cells << "<div style=\"border-radius: " << next(state, 16) << "px; background-color: "
              << (i % 4 == 3 ? "rgba(255, 255, 255, 0.6)" : "#ffffff") << "; box-shadow: " << int(next(state, 9)) - 4
              << "px " << next(state, 12) << "px " << 2 + next(state, 30) << "px " << int(next(state, 7)) - 3
              << "px rgba(" << next(state, 80) << ", " << next(state, 80) << ", " << next(state, 120) << ", 0."
              << 2 + next(state, 5) << ")\"></div>";
    }
    return grid(20, 63, cells.str());
}

std::string gradients_html() {
    std::uint32_t state = 110;
    const char* kinds[] = {"linear-gradient(%ddeg, ", "radial-gradient(circle, ", "conic-gradient(from %ddeg, "};
    std::ostringstream cells;
    for (int i = 0; i < 500; ++i) {
        char head[64];
        std::snprintf(head, sizeof head, kinds[i % 3], int(next(state, 360)));
        cells << "<div style=\"background-image: " << head;
        for (int s = 0; s < 3; ++s) {
            cells << (s ? ", " : "") << "rgb(" << next(state, 256) << ", " << next(state, 256) << ", " << next(state, 256)
                  << ")";
        }
        cells << ")\"></div>";
    }
    return grid(25, 20, cells.str());
}

// 300 icons of 24 units drawn at 32, in 20 stroke and fill variants with distinct colours.
std::string icons_html() {
    std::uint32_t state = 300;
    std::ostringstream cells;
    for (int i = 0; i < 300; ++i) {
        cells << "<svg width=\"32\" height=\"32\" viewBox=\"0 0 24 24\" fill=\"none\" stroke=\"rgb(" << next(state, 200)
              << ", " << next(state, 200) << ", " << next(state, 200) << ")\" stroke-width=\"2\" style=\"width: 32px; "
              << "height: 32px\"><circle cx=\"12\" cy=\"12\" r=\"" << 4 + i % 6 << "\"></circle><path d=\"M" << 2 + i % 5
              << " 12h" << 10 + i % 9 << "M12 " << 3 + i % 4 << "v16\"></path></svg>";
    }
    std::ostringstream html;
    html << "<div data-canvas-x=\"0\" data-canvas-y=\"0\" style=\"width: 1440px; height: 900px; display: flex; "
            "flex-wrap: wrap; gap: 20px; padding: 24px; box-sizing: border-box; background-color: #ffffff\">"
         << cells.str() << "</div>";
    return html.str();
}

std::string pattern_html() {
    return "<div data-canvas-x=\"0\" data-canvas-y=\"0\" style=\"width: 3000px; height: 3000px; background-image: "
           "linear-gradient(45deg, #ff0000, #0000ff); background-size: 1px 1px\"></div>";
}

QGuiApplication& application() {
    return olvik::bench::offscreen_application<QGuiApplication>("bench-paint-effects-direct");
}

std::unique_ptr<testing::LaidOutPage> lay_out(const std::string& html) {
    application();
    auto laid = testing::lay_out_page(html);
    if (!laid.ok()) {
        std::fprintf(stderr, "the benchmark page did not lay out: %s\n", laid.error().c_str());
        std::exit(1);
    }
    return std::move(laid).value();
}

testing::LaidOutPage& page(int which) {
    static std::unique_ptr<testing::LaidOutPage> cards = lay_out(cards_html());
    static std::unique_ptr<testing::LaidOutPage> gradients = lay_out(gradients_html());
    static std::unique_ptr<testing::LaidOutPage> pattern = lay_out(pattern_html());
    static std::unique_ptr<testing::LaidOutPage> icons = lay_out(icons_html());
    return which == 0 ? *cards : which == 1 ? *gradients : which == 2 ? *pattern : *icons;
}

void paint_frame(testing::LaidOutPage& laid, QImage& target, images::ImageStore& store, paint::SceneCache& cache) {
    target.fill(Qt::white);
    store.begin_frame();
    paint::QPainterScene scene(target, 1, &cache);
    paint::Painter painter(laid.document, *laid.layout, scene);
    painter.images = &store;
    painter.viewport = paint::Rect{0, 0, 1440, 900};
    for (design_core::NodeId root : laid.document.roots()) painter.paint_node(root, 1.0f);
    store.end_frame();
    benchmark::DoNotOptimize(target.constBits());
}

// range(0): the page (0 cards, 1 gradients, 2 pattern, 3 icons); range(1): 1 for a first frame, 0 for warm frames.
void BM_Frame(benchmark::State& state) {
    testing::LaidOutPage& laid = page(int(state.range(0)));
    const bool first = state.range(1) == 1;
    QImage target(1440, 900, QImage::Format_ARGB32_Premultiplied);
    auto store = std::make_unique<images::ImageStore>();
    auto cache = std::make_unique<paint::SceneCache>();
    if (!first) paint_frame(laid, target, *store, *cache);
    for (auto _ : state) {
        if (first) {
            state.PauseTiming();
            store = std::make_unique<images::ImageStore>();
            cache = std::make_unique<paint::SceneCache>();
            state.ResumeTiming();
        }
        paint_frame(laid, target, *store, *cache);
    }
    const char* names[] = {"200 shadowed cards", "500 gradient boxes", "1-unit tile over 3000x3000", "300 SVG icons"};
    state.SetLabel(std::string(names[state.range(0)]) + (first ? ", first frame" : ", warm frame"));
}
BENCHMARK(BM_Frame)->Args({0, 1})->Args({0, 0})->Args({1, 1})->Args({1, 0})->Args({2, 1})->Args({3, 1})->Args({3, 0})
    ->Unit(benchmark::kMillisecond);

void BM_ChromiumScreenshot(benchmark::State& state) {
    const int which = int(state.range(0));
    const std::string page = which == 0 ? cards_html() : which == 1 ? gradients_html() : icons_html();
    const double ms = olvik::bench::peer_milliseconds({OLVIK_PAINT_CHROMIUM_SCRIPT, "page.html", "1"}, page);
    olvik::bench::report_peer_time(state, ms);
    if (state.error_occurred()) return;
    const char* names[] = {"chromium/200 shadowed cards", "chromium/500 gradient boxes", "chromium/300 SVG icons"};
    state.SetLabel(names[which]);
}
BENCHMARK(BM_ChromiumScreenshot)->Arg(0)->Arg(1)->Arg(2)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
