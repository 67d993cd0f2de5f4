// The image processors on the pictures the image shaders draw, against the package's own in Chromium:
// a heatmap of a 4000 × 3000 picture, liquid metal of a 300 × 200 raster and of an SVG logo (drawn at
// 4096 pixels on its longer side).
#include <benchmark/benchmark.h>

#include "peer_times.h"

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "app/shaders/prepare.h"
#include "images/svg.h"
#include "shaders/process.h"

namespace {

// The logo the peer draws too: a ring, a bar and a curve in a 300 × 200 document.
constexpr char kLogo[] =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"300\" height=\"200\" viewBox=\"0 0 300 200\">"
    "<circle cx=\"80\" cy=\"100\" r=\"60\" fill=\"none\" stroke=\"#000\" stroke-width=\"24\"/>"
    "<rect x=\"160\" y=\"40\" width=\"30\" height=\"120\" rx=\"8\"/>"
    "<path d=\"M210 160 C230 40 290 40 290 160 Z\"/></svg>";

shaders::ImageData picture(std::uint32_t w, std::uint32_t h, bool opaque) {
    auto px = std::make_shared<std::vector<std::uint8_t>>(std::size_t(w) * h * 4);
    for (std::uint32_t y = 0; y < h; ++y) {
        for (std::uint32_t x = 0; x < w; ++x) {
            std::uint8_t* p = &(*px)[(std::size_t(y) * w + x) * 4];
            const double dx = (x + 0.5) / w - 0.5, dy = (y + 0.5) / h - 0.5;
            p[0] = std::uint8_t(51 + 200 * x / w);
            p[1] = std::uint8_t(68 + 130 * y / h);
            p[2] = 85;
            p[3] = opaque || dx * dx + dy * dy < 0.1225 ? 255 : 0;
        }
    }
    return shaders::ImageData{px, 1, w, h};
}

const std::map<std::string, double>& chromium() {
    static const std::map<std::string, double> times = peer_times("node '" OLVIK_SHADER_IMAGES_CHROMIUM "'");
    return times;
}

void run(benchmark::State& state, const char* processor, const char* peer, const shaders::process::Source& source) {
    for (auto _ : state) benchmark::DoNotOptimize(shaders::process::apply(processor, source));
    const auto it = chromium().find(peer);
    state.counters["chromium_ms"] = it == chromium().end() ? -1 : it->second;
}

void BM_HeatmapOfA4000x3000Picture(benchmark::State& state) {
    run(state, "heatmap", "heatmap", shaders::process::RasterSource(picture(4000, 3000, true)));
}
BENCHMARK(BM_HeatmapOfA4000x3000Picture)->Unit(benchmark::kMillisecond);

void BM_LiquidMetalOfA300x200Raster(benchmark::State& state) {
    run(state, "liquid-metal", "liquid-metal", shaders::process::RasterSource(picture(300, 200, false)));
}
BENCHMARK(BM_LiquidMetalOfA300x200Raster)->Unit(benchmark::kMillisecond);

void BM_LiquidMetalOfAnSvgLogo(benchmark::State& state) {
    auto tree = olvik::images::svg_tree({reinterpret_cast<const std::uint8_t*>(kLogo), sizeof kLogo - 1});
    if (!tree) return state.SkipWithError("the logo does not parse");
    const olvik::shaders::Source source(std::move(tree).value());
    run(state, "liquid-metal", "liquid-metal-svg", source);
}
BENCHMARK(BM_LiquidMetalOfAnSvgLogo)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
