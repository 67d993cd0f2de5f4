// Paragraph layout and text preparation.
//
// A 100 KB paragraph of words laid out at 50 widths: with the fixed-advance shaper and its shapes kept
// (line breaking alone), with the font-file shaper (DejaVu Sans 16px) keeping its shapes, and shaping
// again at every width; against headless Chromium laying out the same paragraph in the same font at the
// same widths (chromium/...: its first layout, which shapes, and its layouts at the 50 widths, which
// break lines again). And prepare_text_with_map of 1 MB of text.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "design-core/text/paragraph.h"
#include "design-core/text/prepare.h"
#include "fixed_shaper.h"
#include "font_shaper.h"

using namespace design_core;

namespace {

// The same 31-bit generator as the other benchmarks.
struct Lcg {
    std::uint32_t state;
    std::uint32_t below(std::uint32_t n) {
        state = (state * 1103515245u + 12345u) & 0x7fffffffu;
        return state % n;
    }
};

// Words, hyphenated words and some accented and CJK words, separated by single spaces.
std::string make_text(std::size_t bytes, bool mixed) {
    static const char* const words[] = {"layout", "of", "the", "paragraph", "breaks", "lines", "at", "a",
                                        "width", "well-known", "glyph", "typography", "quick", "brown", "fox",
                                        "jumps", "over", "lazy", "dog", "incomprehensibilities"};
    static const char* const others[] = {"straße", "Grüße", "ΟΔΟΣ", "中文字体", "naïve", "Ελληνικά"};
    Lcg random{20240611};
    std::string text;
    text.reserve(bytes + 32);
    while (text.size() < bytes) {
        if (!text.empty()) text += random.below(9) == 0 && mixed ? "  " : " ";
        text += mixed && random.below(8) == 0 ? others[random.below(std::size(others))]
                                              : words[random.below(std::size(words))];
    }
    return text;
}

const std::string& paragraph() {
    static const std::string text = make_text(100 * 1024, false);
    return text;
}

std::vector<float> widths() {
    std::vector<float> out;
    for (int i = 0; i < 50; ++i) out.push_back(200.0f + 20.0f * static_cast<float>(i));
    return out;
}

TextStyle bench_style() {
    TextStyle style = testing::font_style("DejaVu Sans", 16);
    style.line_height = TextLineHeight::px(20);
    return style;
}

// Answers the shape it made last when asked for the same text again, so that layout times breaking.
class KeptShaper : public TextShaper {
  public:
    explicit KeptShaper(TextShaper& inner) : inner_(inner) {}
    Shared<ShapedParagraph> shape(std::string_view text, const TextStyle& style) override {
        if (!kept_ || text != text_) {
            text_ = std::string(text);
            kept_ = inner_.shape(text, style);
        }
        return kept_;
    }
    FontMetrics metrics(const TextStyle& style) override { return inner_.metrics(style); }

  private:
    TextShaper& inner_;
    std::string text_;
    Shared<ShapedParagraph> kept_;
};

void lay_out_at_widths(benchmark::State& state, TextShaper& shaper) {
    const TextStyle style = bench_style();
    const std::vector<float> ws = widths();
    std::size_t lines = 0;
    for (auto _ : state) {
        for (float w : ws) {
            TextLayout layout = layout_text(paragraph(), style, true, shaper, w, 2);
            lines += layout.lines.size();
            benchmark::DoNotOptimize(layout.height);
        }
    }
    state.counters["lines"] = static_cast<double>(lines) / static_cast<double>(state.iterations());
}

void BM_FixedShaperBreaking(benchmark::State& state) {
    testing::FixedShaper fixed;
    fixed.advance = 8.5f;
    KeptShaper kept(fixed);
    lay_out_at_widths(state, kept);
}

void BM_FontShaperKept(benchmark::State& state) {
    testing::FontShaper font(true);
    lay_out_at_widths(state, font);
}

void BM_FontShaperShaping(benchmark::State& state) {
    testing::FontShaper font(false);
    lay_out_at_widths(state, font);
}

// Chromium's times, read once from one browser and reported as manual time.
struct ChromiumTimes {
    double first = -1;
    double widths = -1;
};

const ChromiumTimes& chromium_times() {
    static const ChromiumTimes times = [] {
        ChromiumTimes t;
        const std::filesystem::path dir =
            std::filesystem::temp_directory_path() / ("text-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        std::ofstream(dir / "paragraph.txt") << paragraph();
        std::string list;
        for (float w : widths()) list += (list.empty() ? "" : ",") + std::to_string(static_cast<int>(w));
        const std::string command = "node '" OLVIK_CHROMIUM_TEXT_BENCH_SCRIPT "' '" + (dir / "paragraph.txt").string() +
                                    "' " + list + " > '" + (dir / "ms.json").string() + "'";
        if (std::system(command.c_str()) == 0) {
            std::ifstream in(dir / "ms.json");
            std::stringstream buffer;
            buffer << in.rdbuf();
            auto j = nlohmann::json::parse(buffer.str(), nullptr, false);
            if (j.is_object() && j.contains("first") && j.contains("widths")) {
                t.first = j["first"].get<double>();
                t.widths = j["widths"].get<double>();
            }
        }
        std::filesystem::remove_all(dir);
        return t;
    }();
    return times;
}

void report_chromium(benchmark::State& state, double ms) {
    if (ms < 0) {
        state.SkipWithError("Chromium could not be run");
        return;
    }
    for (auto _ : state) state.SetIterationTime(ms / 1000.0);
}

void BM_ChromiumWidths(benchmark::State& state) { report_chromium(state, chromium_times().widths); }
void BM_ChromiumFirst(benchmark::State& state) { report_chromium(state, chromium_times().first); }

void BM_PrepareWithMap(benchmark::State& state) {
    static const std::string text = make_text(1024 * 1024, true);
    const auto transform = static_cast<TextTransform::Value>(state.range(0));
    for (auto _ : state) {
        PreparedText p = prepare_text_with_map(text, WhiteSpace::Normal, transform);
        benchmark::DoNotOptimize(p.text.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.SetLabel(std::string(TextTransform(transform).keyword()));
}

}  // namespace

BENCHMARK(BM_FixedShaperBreaking)->Name("paragraph_100KB_50_widths/fixed_shaper_breaking")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FontShaperKept)->Name("paragraph_100KB_50_widths/font_shaper_kept")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FontShaperShaping)->Name("paragraph_100KB_50_widths/font_shaper_shaping")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChromiumWidths)
    ->Name("chromium/paragraph_100KB_50_widths")
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChromiumFirst)
    ->Name("chromium/paragraph_100KB_first_layout")
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrepareWithMap)->Name("prepare_text_with_map_1MB")->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
