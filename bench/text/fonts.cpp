// The font resolver and the installed family list: a `font_with` hit for a style's shared lists, and
// the installed names against `fc-list : family` (which prints every installed family) in the same run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "app/text/font_resolver.h"
#include "app/text/text_system.h"

namespace {

void FontWithHit(benchmark::State& state) {
    olvik::text::TextSystem text_system;
    olvik::FontResolver resolver;
    resolver.set_installed(olvik::installed_font_names(text_system));
    auto families = design_core::Shared<design_core::FontFamily>::make(
        design_core::FontFamily{{"Inter", "Helvetica Neue", "Arial", "sans-serif"}});
    auto features =
        design_core::Shared<design_core::FontFeatures>::make(design_core::FontFeatures{{"tnum", 1}});
    resolver.font_with(families, 500, false, features);
    for (auto _ : state) {
        benchmark::DoNotOptimize(resolver.font_with(families, 500, false, features));
    }
}
BENCHMARK(FontWithHit);

void InstalledFontNames(benchmark::State& state) {
    for (auto _ : state) {
        olvik::text::TextSystem text_system;
        benchmark::DoNotOptimize(olvik::installed_font_names(text_system));
    }
}
BENCHMARK(InstalledFontNames)->Unit(benchmark::kMillisecond);

void FcListFamily(benchmark::State& state) {
    for (auto _ : state) {
        std::string out;
        if (std::FILE* pipe = popen("fc-list : family", "r")) {
            char buffer[65536];
            std::size_t n;
            while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
            pclose(pipe);
        }
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(FcListFamily)->Unit(benchmark::kMillisecond);

}  // namespace
