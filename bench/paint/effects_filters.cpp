// The effect pipeline's CPU costs: blurs of σ 12 over 600 × 600 and 1200 × 1200 pictures and a colour
// matrix over 1200 × 1200, each beside a plain peer in the same run (six single box passes alternating rows
// and columns, the columns read one pixel per row, as a direct reading of the blur would run); a store hit;
// the effect stage of a 600 × 300 box with a backdrop blur of σ 12 over a backdrop 36 px (the blur's reach)
// or 1 px (what the renderer now gives it) wider on each side; and the content key of a 1,000-node subtree.
//
// Targets: blur σ 12 of 600 × 600 under 5 ms and of 1200 × 1200 under 20 ms; the colour matrix under 5 ms;
// a store hit under 100 ns without allocation; the content key under 0.5 ms.

#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "app/effects/filters/filters.h"
#include "app/effects/filters/stage.h"
#include "app/effects/keys.h"
#include "app/effects/store.h"
#include "paint_fixture.h"

namespace {

using olvik::effects::Canvas;

Canvas random_canvas(std::uint32_t size) {
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> u(0, 1);
    Canvas c = Canvas::blank(size, size);
    for (auto& p : c.pixels) {
        float a = u(rng);
        p = {u(rng) * a, u(rng) * a, u(rng) * a, a};
    }
    return c;
}

// The plain peer: one pass at a time, columns strided.
void plain_blur(Canvas& c, float sigma) {
    auto d = std::uint32_t(std::floor(sigma * 3 * 2.5066283 / 4 + 0.5));
    std::vector<olvik::effects::Rgba> line(std::max(c.width, c.height));
    for (int pass = 0; pass < 6; ++pass) {
        bool horizontal = pass % 2 == 0;
        std::size_t n = horizontal ? c.width : c.height, lines = horizontal ? c.height : c.width;
        std::size_t step = horizontal ? 1 : c.width;
        auto half = std::ptrdiff_t(d / 2);
        for (std::size_t l = 0; l < lines; ++l) {
            olvik::effects::Rgba* base = c.pixels.data() + (horizontal ? l * c.width : l);
            olvik::effects::Rgba sum{0, 0, 0, 0};
            for (std::ptrdiff_t j = 0; j < std::min<std::ptrdiff_t>(std::ptrdiff_t(n), std::ptrdiff_t(d) - half); ++j) {
                for (int k = 0; k < 4; ++k) sum[k] += base[std::size_t(j) * step][k];
            }
            for (std::ptrdiff_t i = 0; i < std::ptrdiff_t(n); ++i) {
                for (int k = 0; k < 4; ++k) line[std::size_t(i)][k] = sum[k] / float(d);
                if (i + std::ptrdiff_t(d) - half < std::ptrdiff_t(n)) {
                    for (int k = 0; k < 4; ++k) sum[k] += base[std::size_t(i + std::ptrdiff_t(d) - half) * step][k];
                }
                if (i >= half) {
                    for (int k = 0; k < 4; ++k) sum[k] -= base[std::size_t(i - half) * step][k];
                }
            }
            for (std::size_t i = 0; i < n; ++i) base[i * step] = line[i];
        }
    }
}

void BM_Blur(benchmark::State& state) {
    Canvas source = random_canvas(std::uint32_t(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        Canvas c = source;
        state.ResumeTiming();
        olvik::effects::blur(c, 12);
        benchmark::DoNotOptimize(c.pixels.data());
    }
}
BENCHMARK(BM_Blur)->Name("blur_sigma12")->Arg(600)->Arg(1200)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlainBlur(benchmark::State& state) {
    Canvas source = random_canvas(std::uint32_t(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        Canvas c = source;
        state.ResumeTiming();
        plain_blur(c, 12);
        benchmark::DoNotOptimize(c.pixels.data());
    }
}
BENCHMARK(BM_PlainBlur)->Name("peer/plain_blur_sigma12")->Arg(600)->Arg(1200)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BackdropBlurStage(benchmark::State& state) {
    olvik::effects::EffectJob job;
    job.box.rect = {0, 0, 600, 300};
    job.region = job.box.rect;
    job.scale = 1;
    job.node = olvik::RgbaImage::blank(600, 300);
    design_core::Effects effects;
    effects.backdrop_filters = {design_core::Filter::Blur{12}};
    job.effects = design_core::Shared<design_core::Effects>::make(std::move(effects));
    const auto margin = std::uint32_t(state.range(0));
    const std::uint32_t w = 600 + 2 * margin, h = 300 + 2 * margin;
    const std::vector<std::uint8_t> rgba = random_canvas(w).to_rgba();
    olvik::RgbaImage picture = olvik::RgbaImage::blank(w, h);
    std::copy_n(rgba.begin(), picture.pixels.size(), picture.pixels.begin());
    job.backdrop = olvik::effects::PlacedPicture{std::move(picture), {-float(margin), -float(margin), float(w), float(h)}};
    for (auto _ : state) {
        auto out = olvik::effects::run_effect_stage(job);
        benchmark::DoNotOptimize(out.ok());
    }
}
BENCHMARK(BM_BackdropBlurStage)->Name("stage/backdrop_blur_600x300")->Arg(36)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ColourMatrix(benchmark::State& state) {
    Canvas source = random_canvas(1200);
    Canvas c = source;
    for (auto _ : state) {
        olvik::effects::apply_filter(c, design_core::Filter::HueRotate{30}, {0, 0, 0, 1}, 1);
        benchmark::DoNotOptimize(c.pixels.data());
    }
}
BENCHMARK(BM_ColourMatrix)->Name("hue_rotate_1200")->Unit(benchmark::kMillisecond);

// The peer: the same matrix with the division and clamp written per channel in double precision.
void BM_PlainColourMatrix(benchmark::State& state) {
    Canvas c = random_canvas(1200);
    const double m[9] = {0.9, 0.1, 0, 0, 0.9, 0.1, 0.1, 0, 0.9};
    for (auto _ : state) {
        for (auto& p : c.pixels) {
            if (!(p[3] > 0)) continue;
            double straight[3] = {p[0] / double(p[3]), p[1] / double(p[3]), p[2] / double(p[3])};
            for (int i = 0; i < 3; ++i) {
                double v = m[3 * i] * straight[0] + m[3 * i + 1] * straight[1] + m[3 * i + 2] * straight[2];
                p[i] = float(std::clamp(v, 0.0, 1.0) * p[3]);
            }
        }
        benchmark::DoNotOptimize(c.pixels.data());
    }
}
BENCHMARK(BM_PlainColourMatrix)->Name("peer/plain_matrix_1200")->Unit(benchmark::kMillisecond);

void BM_StoreHit(benchmark::State& state) {
    olvik::effects::EffectStore store;
    olvik::effects::EffectKey key{42, 3, 1000};
    for (std::uint64_t n = 1; n <= 500; ++n) {
        store.lookup_with_quality(design_core::NodeId{n}, key, false);
        store.finish_with_quality(design_core::NodeId{n}, key,
                                  olvik::effects::EffectImage{olvik::effects::bgra_image(1, 1, {0, 0, 0, 0}), {}}, false);
    }
    std::uint64_t n = 0;
    for (auto _ : state) {
        auto image = store.lookup_with_quality(design_core::NodeId{1 + n++ % 500}, key, false);
        benchmark::DoNotOptimize(image);
    }
}
BENCHMARK(BM_StoreHit)->Name("store_hit");

class NoImages final : public olvik::effects::ImageReadiness {
public:
    bool ready(std::string_view) const override { return false; }
    bool shader_frame_ready(design_core::NodeId) const override { return false; }
    void mark_used(std::string_view) override {}
};

void BM_ContentKey(benchmark::State& state) {
    std::string html = "<div data-cell=\"root\" data-canvas-x=\"0\" data-canvas-y=\"0\" style=\"width: 800px; filter: blur(2px)\">";
    for (int i = 0; i < 333; ++i) {
        html += "<div style=\"padding: 2px; background-color: #eee\"><div style=\"height: 4px; background-color: red\"></div>"
                "<div style=\"height: 4px\"></div></div>";
    }
    html += "</div>";
    auto page = olvik::testing::lay_out_page(html);
    if (!page.ok()) {
        state.SkipWithError(page.error().c_str());
        return;
    }
    auto root = olvik::testing::find_cell(page.value()->document, "root");
    NoImages images;
    state.counters["nodes"] = double(page.value()->document.descendants(*root).size());
    for (auto _ : state) {
        benchmark::DoNotOptimize(olvik::effects::content_key(page.value()->document, *page.value()->layout, images, *root));
    }
}
BENCHMARK(BM_ContentKey)->Name("content_key_1000_nodes")->Unit(benchmark::kMicrosecond);

}  // namespace
