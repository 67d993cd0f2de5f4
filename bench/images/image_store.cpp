// The image store's hot paths: a raster hit, one trim that evicts 2,000 of 4,096 textures, a large
// blurred shadow (first render and cached), and a 512 × 512 gradient texture interpolated in oklab.
#include <benchmark/benchmark.h>

#include <string>

#include "design-core/css/background.h"
#include "images/gradient.h"
#include "images/image_store.h"

namespace {

using namespace olvik::images;

// The calls before the loop take one source from first lookup through request to a finished
// picture, so the timed lookups find it present. The picture is 4 × 4 pixels of 4 bytes, hence 64.
void BM_RasterHit(benchmark::State& state) {
    ImageStore store;
    const std::string source = "https://example.com/pictures/photo.png";
    store.raster(source);
    store.request(source);
    store.finish_with_source(
        source, std::pair{bgra_image(4, 4, std::vector<std::uint8_t>(64)), NaturalSize{4, 4}}, nullptr);
    for (auto _ : state) benchmark::DoNotOptimize(store.raster(source));
}
BENCHMARK(BM_RasterHit);

void BM_TrimEvicting2000Of4096(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        // 2096 × 64 = 134,144 is the bytes of 2096 such pictures; with 4096 inserted, 4096 − 2096
        // = 2000 are over the budget.
        TextureCache<TextureKey> cache(2096ull * 64);
        cache.advance_frame();
        for (std::uint64_t i = 0; i < 4096; ++i) {
            // Insert trims too; a budget that holds them all keeps this setup free of evictions.
            cache.insert({i, 4, 4}, bgra_image(4, 4, std::vector<std::uint8_t>(64)));
        }
        // Two more frames leave every texture last touched two frames before the one passed to
        // trim.
        cache.advance_frame();
        cache.advance_frame();
        state.ResumeTiming();
        cache.trim(cache.frame());
        benchmark::DoNotOptimize(cache.size());
    }
}
BENCHMARK(BM_TrimEvicting2000Of4096)->Unit(benchmark::kMicrosecond);

const std::vector<Drop> kDrops = {Drop{{0, 0, 0, 0.4f}, 0, 8, 40, 8}};
// The 1000 × 600 box grown by 70 on each side gives 1140 × 740, and the shadow's 8 down moves the
// top from -70 to -62.
const Bounds kBounds{-70, -62, 1140, 740};

void BM_ShadowFirst(benchmark::State& state) {
    for (auto _ : state) {
        // A new store each pass holds no earlier shadow, so every call renders.
        ImageStore store;
        benchmark::DoNotOptimize(store.shadow({16, 16, 16, 16}, kDrops, kBounds, 1000, 600, 2));
    }
}
BENCHMARK(BM_ShadowFirst)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ShadowCached(benchmark::State& state) {
    ImageStore store;
    // Fills the cache; the timed call must repeat these arguments exactly to find the entry.
    store.shadow({16, 16, 16, 16}, kDrops, kBounds, 1000, 600, 2);
    for (auto _ : state)
        benchmark::DoNotOptimize(store.shadow({16, 16, 16, 16}, kDrops, kBounds, 1000, 600, 2));
}
BENCHMARK(BM_ShadowCached)->Unit(benchmark::kMicrosecond);

void BM_GradientOklab512(benchmark::State& state) {
    // Parsing and making the sampler stay outside the loop, so only filling 512 × 512 = 262,144
    // pixels is timed. Both results are dereferenced, so the gradient text must be one the parser
    // accepts.
    auto layer =
        design_core::parse_bg_image("linear-gradient(in oklab 45deg, #ff0066, #22ccff 60%, #ffee00)");
    auto sampler = GradientSampler::make(*layer, 512, 512);
    for (auto _ : state) benchmark::DoNotOptimize(gradient_texture(*sampler, 512, 512, 512, 512));
}
BENCHMARK(BM_GradientOklab512)->Unit(benchmark::kMillisecond);

}  // namespace
