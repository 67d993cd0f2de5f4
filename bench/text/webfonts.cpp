// The UI-thread cost when a page's web fonts arrive: registering 20 fonts (about 2 MB, files of the
// test machine standing in for downloaded ones) with a fresh text system, then refreshing the resolver
// (installed names again, every font added), as the editor does.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/net/webfonts.h"
#include "app/text/font_resolver.h"

namespace {

std::vector<olvik::WebFont> page_fonts() {
    const char* files[] = {
        "NotoMusic",         "NotoSansAdlam",    "NotoSansBalinese",     "NotoSansCanadianAboriginal",
        "NotoSansCherokee",  "NotoSansJavanese", "NotoSansKaithi",       "NotoSansKhmer",
        "NotoSansMalayalam", "NotoSansMarchen",  "NotoSansNushu",        "NotoSansOriya",
        "NotoSansSogdian",   "NotoSansSoyombo",  "NotoSansTaiTham",      "NotoSansTamil",
        "NotoSansTirhuta",   "NotoSansVai",      "NotoSansGunjalaGondi", "NotoSansLinearB"};
    std::vector<olvik::WebFont> fonts;
    for (const char* name : files) {
        std::ifstream in(std::string("/usr/share/fonts/truetype/noto/") + name + "-Regular.ttf",
                         std::ios::binary);
        std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                        std::istreambuf_iterator<char>());
        auto data = olvik::text::FontBytes::make(std::move(bytes));
        fonts.push_back({std::string("Page ") + name, olvik::webfonts::font_name(data).value_or(name),
                         std::nullopt, data});
    }
    return fonts;
}

void RegisterPageFonts(benchmark::State& state) {
    const std::vector<olvik::WebFont> fonts = page_fonts();
    std::size_t bytes = 0;
    for (const auto& f : fonts) bytes += f.data->size();
    for (auto _ : state) {
        state.PauseTiming();
        auto text = std::make_unique<olvik::text::TextSystem>();
        olvik::FontResolver resolver;
        resolver.set_installed(olvik::installed_font_names(*text));  // the editor's resolver, made earlier
        olvik::webfonts::Registered registered;
        state.ResumeTiming();

        bool added = olvik::webfonts::register_fonts(fonts, *text, registered);
        resolver.set_installed(olvik::installed_font_names(*text));
        for (const auto& font : fonts) resolver.add_web_font(font);
        benchmark::DoNotOptimize(added);

        state.PauseTiming();
        text.reset();
        state.ResumeTiming();
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(RegisterPageFonts)->Unit(benchmark::kMillisecond);

}  // namespace
