// The painter's cost per frame at 1440×900 and device scales 1 and 2, painted into the window's picture:
//  - `boxes`: 2,000 visible boxes with radii, borders and colours;
//  - `full`: the same boxes with a short label each and a soft shadow under every third one (glyphs of the
//    program's own shaper), the page of the 8 ms target;
//  - `layers_50k`: 50,000 such boxes of which the window shows the first 2,000, culled by their painted
//    bounds.
// `steady` frames keep the scene's cache between frames as the canvas does (a repaint on a pointer move);
// `cold` frames start with an empty one (the first frame, the frame after a zoom). Every row's label holds
// a digest of its picture, so that a change of the painter that should change no pixel can be checked.
// With OLVIK_PAINT_FRAME_PICTURES=DIR the last frame of each row is saved there as PAGE-SCALE.png.
// Beside them Chromium's JPEG screenshot of the same page: `chromium/jpeg_screenshot` once, and `paired/`
// rounds that take our frame and Chromium's screenshot in turns in this run and report both medians and the
// median ratio (ours / Chromium), since this machine's speed drifts by up to two times within minutes; the
// `paired/layers_50k` rounds take the 2,000- and the 50,000-layer frame in turns and report the difference.
// Also an empty 300×300 offscreen render at scale 2 and the comparison of two 1440×900 pictures, with
// ImageMagick's `compare -metric MAE` of the same pictures timed as the "imagemagick/" row.
//
// Targets: the full frame under 8 ms at scale 1 and 16 ms at scale 2, and at most 1/8 of Chromium's
// screenshot; the 50,000-layer frame at most 2 ms over the 2,000-layer one; the empty render under 1 ms;
// the comparison no slower than ImageMagick's.

#include <QGuiApplication>
#include <QImage>

#include <benchmark/benchmark.h>

#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/export/snapshot.h"
#include "app/images/compare.h"
#include "app/paint/painter.h"
#include "app/paint/scene.h"
#include "design-core/base/hash.h"
#include "paint_fixture.h"
#include "support/offscreen_application.h"
#include "support/peer_timing.h"

namespace {

using namespace olvik;

enum class Page { Boxes, Full, Layers50k };

// 50 columns of boxes, 40 rows to the window, each with its own radius (0 to 8 px), solid border (1 to 3
// px, one box in five without) and colours; the full page adds a label and every third box a shadow.
std::string page_html(Page kind) {
    std::uint32_t state = 2024;
    auto below = [&](std::uint32_t n) {
        state = (state * 1103515245u + 12345u) & 0x7fffffffu;
        return state % n;
    };
    const char* styles[] = {"solid", "solid", "solid", "solid", "none"};
    const bool full = kind != Page::Boxes;
    const int count = kind == Page::Layers50k ? 50000 : 2000;
    const int height = kind == Page::Layers50k ? 900 * 25 : 900;
    std::ostringstream html;
    html << "<div data-canvas-x=\"0\" data-canvas-y=\"0\" style=\"width: 1440px; height: " << height
         << "px; display: grid; grid-template-columns: repeat(50, 1fr); grid-auto-rows: 18.5px; gap: 4px; "
            "padding: 2px; box-sizing: border-box; background-color: #f4f4f0"
         << (full ? "; font-family: 'DejaVu Sans'; font-size: 9px; line-height: 11px" : "") << "\">";
    for (int i = 0; i < count; ++i) {
        html << "<div style=\"background-color: rgb(" << below(256) << ", " << below(256) << ", " << below(256)
             << "); border-radius: " << below(9) << "px; border: " << 1 + below(3) << "px " << styles[below(5)]
             << " rgb(" << below(128) << ", " << below(128) << ", " << below(128) << ")";
        if (full) {
            html << "; color: rgb(" << below(256) << ", " << below(256) << ", " << below(256) << ")";
            if (i % 3 == 0) html << "; box-shadow: 0 1px " << 2 + below(4) << "px rgba(0, 0, 0, 0.35)";
        }
        html << "\">";
        if (full) html << (i % 1000);
        html << "</div>";
    }
    html << "</div>";
    return html.str();
}

QGuiApplication& application() {
    return olvik::bench::offscreen_application<QGuiApplication>("bench-paint-frame");
}

testing::LaidOutPage& page(Page kind) {
    static std::map<Page, std::unique_ptr<testing::LaidOutPage>> made;
    std::unique_ptr<testing::LaidOutPage>& slot = made[kind];
    if (!slot) {
        application();
        auto laid = kind == Page::Boxes ? testing::lay_out_page(page_html(kind))
                                        : testing::lay_out_page_with_fonts(page_html(kind));
        if (!laid.ok()) {
            std::fprintf(stderr, "the benchmark page did not lay out: %s\n", laid.error().c_str());
            std::exit(1);
        }
        slot = std::move(laid).value();
    }
    return *slot;
}

const char* page_name(Page kind) {
    switch (kind) {
        case Page::Boxes: return "boxes";
        case Page::Full: return "full";
        case Page::Layers50k: return "layers_50k";
    }
    return "";
}

// What a canvas keeps between frames: the scene's cache and the long lists' bounds.
struct Kept {
    paint::SceneCache scene;
    paint::ListBounds lists;
};

// One window frame: the window's picture cleared and the page painted into it.
void paint_frame(testing::LaidOutPage& laid, QImage& target, float scale, Kept& kept) {
    target.fill(Qt::white);
    paint::QPainterScene scene(target, scale, &kept.scene, laid.fonts);
    paint::Painter painter(laid.document, *laid.layout, scene);
    painter.lists = &kept.lists;
    painter.viewport = paint::Rect{0, 0, 1440, 900};
    painter.device_scale = scale;
    for (design_core::NodeId root : laid.document.roots()) painter.paint_node(root, 1.0f);
}

// The window's picture in device pixels. Its device pixel ratio stays 1 while the scene paints it, as the
// canvas does: the scene maps window units to device pixels itself.
QImage frame_target(float scale) {
    return QImage(int(1440 * scale), int(900 * scale), QImage::Format_ARGB32_Premultiplied);
}

std::string digest(const QImage& image) {
    design_core::SipHasher13 hasher;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const std::uint64_t*>(image.constScanLine(y));
        for (int x = 0; x < image.width() / 2; ++x) hasher.write_u64(line[x]);
    }
    char text[32];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hasher.finish()));
    return text;
}

double ms_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Arguments: device scale, page, cache kept between frames (1) or made afresh for each (0).
void BM_PaintFrame(benchmark::State& state) {
    const float scale = float(state.range(0));
    const Page kind = Page(state.range(1));
    const bool steady = state.range(2) != 0;
    testing::LaidOutPage& laid = page(kind);
    QImage target = frame_target(scale);
    Kept kept;
    for (auto _ : state) {
        Kept fresh;
        paint_frame(laid, target, scale, steady ? kept : fresh);
        benchmark::DoNotOptimize(target.constBits());
    }
    state.SetLabel(std::string(page_name(kind)) + (steady ? " steady" : " cold") + ", digest " + digest(target));
    if (const char* dir = std::getenv("OLVIK_PAINT_FRAME_PICTURES")) {
        const std::string name = std::string(dir) + "/" + page_name(kind) + "-" + std::to_string(int(scale)) + ".png";
        target.save(QString::fromStdString(name));
    }
}

void BM_ChromiumScreenshot(benchmark::State& state) {
    const std::string scale = std::to_string(state.range(0));
    const double ms =
        olvik::bench::peer_milliseconds({OLVIK_PAINT_CHROMIUM_SCRIPT, "page.html", scale}, page_html(Page::Full));
    olvik::bench::report_peer_time(state, ms);
}

// The median of `frames` steady frames of the page, in milliseconds.
double our_frame_ms(Page kind, float scale, int frames) {
    testing::LaidOutPage& laid = page(kind);
    QImage target = frame_target(scale);
    Kept kept;
    paint_frame(laid, target, scale, kept);
    std::vector<double> times;
    for (int i = 0; i < frames; ++i) {
        const auto start = std::chrono::steady_clock::now();
        paint_frame(laid, target, scale, kept);
        times.push_back(ms_since(start));
    }
    return median(times);
}

// Rounds of our full frame (the median of 15) and Chromium's screenshot (the median of 9), in turns; the
// iteration time is our median frame, the counters our and Chromium's medians and the median ratio of the
// rounds with the lowest and highest.
void BM_PairedWithChromium(benchmark::State& state) {
    const int scale = int(state.range(0));
    const std::string html = page_html(Page::Full);
    std::vector<double> ours, theirs, ratios;
    for (auto _ : state) {
        const double o = our_frame_ms(Page::Full, float(scale), 15);
        const double c =
            olvik::bench::peer_milliseconds({OLVIK_PAINT_CHROMIUM_SCRIPT, "page.html", std::to_string(scale)}, html);
        if (c <= 0) {
            state.SkipWithError("Chromium could not be run");
            return;
        }
        ours.push_back(o);
        theirs.push_back(c);
        ratios.push_back(o / c);
        state.SetIterationTime(o / 1000.0);
    }
    state.counters["ours_ms"] = median(ours);
    state.counters["chromium_ms"] = median(theirs);
    state.counters["ratio"] = median(ratios);
    state.counters["ratio_low"] = *std::min_element(ratios.begin(), ratios.end());
    state.counters["ratio_high"] = *std::max_element(ratios.begin(), ratios.end());
    std::printf("paired/chromium scale %d: ours %.3f ms, Chromium %.3f ms, ratio %.4f (%.4f-%.4f, %zu rounds)\n",
                scale, median(ours), median(theirs), median(ratios), state.counters["ratio_low"].value,
                state.counters["ratio_high"].value, ratios.size());
}

// Rounds of the 2,000-layer and the 50,000-layer frame in turns (medians of 15 each); the iteration time
// is the 50,000-layer frame, the counters both medians and the median of the rounds' differences.
void BM_PairedLayers(benchmark::State& state) {
    const float scale = float(state.range(0));
    std::vector<double> small, large, over;
    for (auto _ : state) {
        const double s = our_frame_ms(Page::Full, scale, 15);
        const double l = our_frame_ms(Page::Layers50k, scale, 15);
        small.push_back(s);
        large.push_back(l);
        over.push_back(l - s);
        state.SetIterationTime(l / 1000.0);
    }
    state.counters["layers_2k_ms"] = median(small);
    state.counters["layers_50k_ms"] = median(large);
    state.counters["over_ms"] = median(over);
    std::printf("paired/layers scale %g: 2,000 layers %.3f ms, 50,000 layers %.3f ms, over by %.3f ms\n", scale,
                median(small), median(large), median(over));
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

BENCHMARK(BM_PaintFrame)
    ->ArgsProduct({{1, 2}, {int(Page::Boxes), int(Page::Full), int(Page::Layers50k)}, {1, 0}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PairedWithChromium)->Name("paired/chromium")->Arg(1)->Arg(2)->Iterations(5)->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PairedLayers)->Name("paired/layers_50k")->Arg(1)->Arg(2)->Iterations(5)->UseManualTime()
    ->Unit(benchmark::kMillisecond);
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
