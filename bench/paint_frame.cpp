// The painter's cost per frame: 2,000 visible boxes with radii, borders and colours over a 1440×900 window
// at device scales 1 and 2, painted into the window's picture; beside it, Chromium's JPEG screenshot of the
// same page in this run (bench/paint_frame_chromium.mjs, the "chromium/" rows as manual time). Also an
// empty 300×300 offscreen render at scale 2 and the comparison of two 1440×900 pictures, with ImageMagick's
// `compare -metric MAE` of the same pictures timed as the "imagemagick/" row.
//
// Targets: a frame at most 1/8 of Chromium's screenshot; the empty render under 1 ms; the comparison no
// slower than ImageMagick's.

#include <QGuiApplication>
#include <QImage>

#include <benchmark/benchmark.h>

#include <unistd.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/export/compare.h"
#include "app/export/snapshot.h"
#include "app/paint/painter.h"
#include "app/paint/scene.h"
#include "paint_fixture.h"
#include "support/offscreen_application.h"
#include "support/peer_timing.h"

namespace {

using namespace olvik;

// 50 columns by 40 rows of boxes filling the window, each with its own radius (0 to 8 px), solid border
// (1 to 3 px, one box in five without) and colours.
std::string page_html() {
    std::uint32_t state = 2024;
    auto below = [&](std::uint32_t n) {
        state = (state * 1103515245u + 12345u) & 0x7fffffffu;
        return state % n;
    };
    const char* styles[] = {"solid", "solid", "solid", "solid", "none"};
    std::ostringstream html;
    html << "<div data-canvas-x=\"0\" data-canvas-y=\"0\" style=\"width: 1440px; height: 900px; display: grid; "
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

QGuiApplication& application() {
    return olvik::bench::offscreen_application<QGuiApplication>("bench-paint-frame");
}

testing::LaidOutPage& page() {
    static std::unique_ptr<testing::LaidOutPage> made = [] {
        application();
        auto laid = testing::lay_out_page(page_html());
        if (!laid.ok()) {
            std::fprintf(stderr, "the benchmark page did not lay out: %s\n", laid.error().c_str());
            std::exit(1);
        }
        return std::move(laid).value();
    }();
    return *made;
}

// One window frame: the window's picture cleared and the page painted into it.
void BM_PaintFrame(benchmark::State& state) {
    const float scale = float(state.range(0));
    testing::LaidOutPage& laid = page();
    QImage target(int(1440 * scale), int(900 * scale), QImage::Format_ARGB32_Premultiplied);
    target.setDevicePixelRatio(scale);
    for (auto _ : state) {
        target.fill(Qt::white);
        paint::QPainterScene scene(target, scale);
        paint::Painter painter(laid.document, *laid.layout, scene);
        painter.viewport = paint::Rect{0, 0, 1440, 900};
        painter.device_scale = scale;
        for (design_core::NodeId root : laid.document.roots()) painter.paint_node(root, 1.0f);
        benchmark::DoNotOptimize(target.constBits());
    }
    state.SetLabel("2,000 boxes at 1440x900");
}

void BM_ChromiumScreenshot(benchmark::State& state) {
    const std::string scale = std::to_string(state.range(0));
    const double ms =
        olvik::bench::peer_milliseconds({OLVIK_PAINT_CHROMIUM_SCRIPT, "page.html", scale}, page_html());
    olvik::bench::report_peer_time(state, ms);
}

// An offscreen render of an empty region: the fixed cost of every snapshot.
void BM_RenderEmptyRegion(benchmark::State& state) {
    application();
    design_core::Document document;
    design_core::LayoutEngine layout(testing::kPaintFamily);
    exports::SnapshotOptions options;
    options.region = design_core::Rect{0, 0, 300, 300};
    options.scale = 2;
    for (auto _ : state) {
        auto picture = exports::render_region(exports::SnapshotSource{document, layout}, options);
        benchmark::DoNotOptimize(picture);
    }
}

RgbaImage noise(std::uint32_t seed) {
    RgbaImage image = RgbaImage::blank(1440, 900);
    std::uint32_t state = seed;
    for (std::size_t i = 0; i < image.pixels.size(); ++i) {
        state = (state * 1103515245u + 12345u) & 0x7fffffffu;
        image.pixels[i] = i % 4 == 3 ? 255 : std::uint8_t(state >> 23);
    }
    return image;
}

void BM_Diff(benchmark::State& state) {
    const RgbaImage a = noise(1), b = noise(2);
    for (auto _ : state) benchmark::DoNotOptimize(compare::diff(a, b, 0.1f));
}

// ImageMagick's mean absolute error of two such pictures, one process per iteration, less the cost of
// starting it on two 1×1 pictures.
void BM_ImageMagickCompare(benchmark::State& state) {
    application();
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("paint-diff-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    auto save = [&](const RgbaImage& image, const char* name) {
        QImage(image.pixels.data(), int(image.width), int(image.height), int(image.width * 4),
               QImage::Format_RGBA8888)
            .save(QString::fromStdString((dir / name).string()));
        return "'" + (dir / name).string() + "'";
    };
    const std::string a = save(noise(1), "a.png"), b = save(noise(2), "b.png");
    const std::string tiny_a = save(RgbaImage::blank(1, 1), "ta.png"), tiny_b = save(RgbaImage::blank(1, 1), "tb.png");
    auto seconds = [](const std::string& command) {
        const auto start = std::chrono::steady_clock::now();
        const int status = std::system(command.c_str());
        (void)status;
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    for (auto _ : state) {
        const double whole = seconds("/usr/bin/compare -metric MAE " + a + " " + b + " null: 2>/dev/null");
        const double start = seconds("/usr/bin/compare -metric MAE " + tiny_a + " " + tiny_b + " null: 2>/dev/null");
        state.SetIterationTime(std::max(whole - start, 0.0));
    }
    std::filesystem::remove_all(dir);
}

}  // namespace

BENCHMARK(BM_PaintFrame)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChromiumScreenshot)
    ->Name("chromium/jpeg_screenshot")
    ->Arg(1)
    ->Arg(2)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderEmptyRegion)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Diff)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImageMagickCompare)->Name("imagemagick/compare_mae")->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
