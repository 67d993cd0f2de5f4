// Text leaves: relayout of 200 rich paragraphs as the width changes by 1 px a frame (100 widths, 300 to
// 399 px, in turn), caret and selection queries on a long text, and building a leaf of many spans.
// Fonts are DejaVu Sans through the font-file test shaper: with its shapes kept (a shape call of a text
// shaped before is a look-up, as in Chromium's shape cache, so the frame times layout), and shaping
// again at every call. Against headless Chromium relaying out the same paragraphs as HTML at the same
// widths in the same run (chromium/...: one frame, and the first layout, which shapes).

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "design-core/compute/computed.h"
#include "design-core/text/leaf.h"
#include "design-core/text/text_box.h"
#include "fixed_shaper.h"
#include "font_shaper.h"

using namespace design_core;

namespace {

const char* const kWords[] = {"layout", "paragraph", "line", "break", "width", "glyph", "font", "kerning",
                              "quick", "brown", "fox", "jumps", "over", "the", "lazy", "dog"};

Style css(std::initializer_list<std::pair<const char*, const char*>> declarations) {
    Style style;
    for (const auto& [name, value] : declarations) style.set(name, value);
    return style;
}

Computed paragraph_style() {
    const Inherited root = Inherited::initial("system-ui");
    return compute(StyledNode{"p", NodeKind::Text, css({{"font-family", "'DejaVu Sans'"}, {"font-size", "16px"},
                                                        {"line-height", "24px"}})},
                   ParentContext::root(root), StyleEnv{});
}

// 150 words with a bold, a coloured, a padded and a raised span every 10 words.
void paragraph(std::size_t seed, std::string& text, std::vector<Span>& spans) {
    static const char* const styles[] = {"font-weight: 700", "color: #c00", "padding: 0 4px; background-color: #fe0",
                                         "vertical-align: super"};
    for (std::size_t w = 0; w < 150; ++w) {
        if (w > 0) text += ' ';
        const std::size_t start = text.size();
        text += kWords[(seed * 7 + w * 3) % std::size(kWords)];
        if (w % 10 == 5) {
            Style style;
            const std::string_view declaration = styles[(w / 10) % 4];
            for (std::size_t at = 0; at < declaration.size();) {
                std::size_t end = std::min(declaration.find(';', at), declaration.size());
                const std::string_view one = declaration.substr(at, end - at);
                const std::size_t colon = one.find(':');
                style.set(one.substr(0, colon), one.substr(colon + 1));
                at = end + 1;
            }
            spans.push_back(Span{"span", {}, std::move(style), start, text.size()});
        }
    }
}

constexpr std::size_t kParagraphs = 200;
constexpr int kFirstWidth = 300;
constexpr int kWidths = 100;

void relayout_as_width_changes(benchmark::State& state, bool keep_shapes) {
    testing::FontShaper fonts(keep_shapes);
    testing::CountingShaper shaper(fonts);
    const Computed computed = paragraph_style();
    std::vector<TextLeaf> leaves;
    for (std::size_t i = 0; i < kParagraphs; ++i) {
        std::string text;
        std::vector<Span> spans;
        paragraph(i, text, spans);
        leaves.push_back(build_text_leaf(text, spans, computed, StyleEnv{}, shaper));
    }
    // The first layout shapes every run once, as Chromium's first layout does.
    for (TextLeaf& leaf : leaves) benchmark::DoNotOptimize(leaf.layout(static_cast<float>(kFirstWidth), shaper));
    std::size_t frame = 1;
    std::size_t widths = 0;
    shaper.reset();
    for (auto _ : state) {
        // A width 100 frames old has left the leaf's six cached layouts: every frame lays out anew.
        const float width = static_cast<float>(kFirstWidth) + static_cast<float>(frame % kWidths);
        for (TextLeaf& leaf : leaves) benchmark::DoNotOptimize(leaf.layout(width, shaper));
        ++frame;
        ++widths;
    }
    // A paragraph has 9 shaping runs: its 4 bold spans each cut 2 more.
    state.counters["shape_calls_per_width"] = static_cast<double>(shaper.shape_calls) / static_cast<double>(widths);
    state.counters["paragraphs"] = kParagraphs;
}

void BM_RelayoutKept(benchmark::State& state) { relayout_as_width_changes(state, true); }
void BM_RelayoutShaping(benchmark::State& state) { relayout_as_width_changes(state, false); }

// The paragraphs as a JSON list of HTML bodies, spans with their declarations.
std::string paragraphs_html() {
    auto quoted = [](std::string_view html) {
        std::string out = "\"";
        for (char ch : html) {
            if (ch == '"' || ch == '\\') out += '\\';
            out += ch;
        }
        return out + "\"";
    };
    std::string list = "[";
    for (std::size_t i = 0; i < kParagraphs; ++i) {
        std::string text;
        std::vector<Span> spans;
        paragraph(i, text, spans);
        std::string html;
        std::size_t at = 0;
        for (const Span& span : spans) {
            html += text.substr(at, span.start - at) + "<span style=\"" + span.style.to_css() + "\">" +
                    text.substr(span.start, span.end - span.start) + "</span>";
            at = span.end;
        }
        html += text.substr(at);
        list += (i ? "," : "") + quoted(html);
    }
    return list + "]";
}

// The Chromium script beside this source: its path as compiled, or that path taken from the build
// directory (the benchmark's parent directory) when it was made relative.
std::filesystem::path chromium_script() {
    const std::filesystem::path source = std::filesystem::path(__FILE__).parent_path() / "text_leaf_chromium.mjs";
    if (source.is_absolute() || std::filesystem::exists(source)) return source;
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? source : exe.parent_path().parent_path() / source;
}

// Chromium's times, read once from one browser and reported as manual time.
struct ChromiumTimes {
    double first = -1;
    double frame = -1;
};

const ChromiumTimes& chromium_times() {
    static const ChromiumTimes times = [] {
        ChromiumTimes t;
        const std::filesystem::path dir =
            std::filesystem::temp_directory_path() / ("text-leaf-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        std::ofstream(dir / "paragraphs.json") << paragraphs_html();
        std::string list;
        for (int w = 0; w <= kWidths; ++w) list += (list.empty() ? "" : ",") + std::to_string(kFirstWidth + w % kWidths);
        const std::string command = "node '" + chromium_script().string() + "' '" +
                                    (dir / "paragraphs.json").string() + "' " + list + " > '" +
                                    (dir / "ms.json").string() + "'";
        if (std::system(command.c_str()) == 0) {
            std::ifstream in(dir / "ms.json");
            std::stringstream buffer;
            buffer << in.rdbuf();
            double first = 0, frame = 0;
            if (std::sscanf(buffer.str().c_str(), "{\"first\":%lf,\"frame\":%lf}", &first, &frame) == 2) {
                t.first = first;
                t.frame = frame;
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
    state.counters["paragraphs"] = kParagraphs;
}

void BM_ChromiumFrame(benchmark::State& state) { report_chromium(state, chromium_times().frame); }
void BM_ChromiumFirst(benchmark::State& state) { report_chromium(state, chromium_times().first); }

BENCHMARK(BM_RelayoutKept)->Name("relayout_200_paragraphs/font_shaper_kept")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RelayoutShaping)->Name("relayout_200_paragraphs/font_shaper_shaping")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChromiumFrame)
    ->Name("chromium/relayout_200_paragraphs_frame")
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChromiumFirst)
    ->Name("chromium/relayout_200_paragraphs_first_layout")
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

TextBox long_box() {
    static testing::FixedShaper shaper;
    std::string text;
    while (text.size() < 10000) text += std::string(kWords[text.size() % std::size(kWords)]) + " ";
    TextStyle style;
    style.line_height = TextLineHeight::px(20);
    TextBox box;
    box.layout = Shared<TextLayout>::make(layout_text(text, style, true, shaper, 600, 2));
    box.text = Shared<std::string>::make(std::move(text));
    box.style = Shared<TextStyle>::make(style);
    box.width = 600;
    return box;
}

void BM_IndexAt(benchmark::State& state) {
    const TextBox box = long_box();
    float y = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(box.index_at(317, y));
        y = y > 3000 ? 0 : y + 13;
    }
}
BENCHMARK(BM_IndexAt)->Unit(benchmark::kMicrosecond);

void BM_SelectionRects(benchmark::State& state) {
    const TextBox box = long_box();
    for (auto _ : state) benchmark::DoNotOptimize(box.selection_rects(4000, 6000));
}
BENCHMARK(BM_SelectionRects)->Unit(benchmark::kMicrosecond);

void BM_BuildTenThousandSpans(benchmark::State& state) {
    testing::FixedShaper shaper;
    std::string text;
    std::vector<Span> spans;
    for (std::size_t i = 0; i < 10000; ++i) {
        spans.push_back(Span{"span", {}, css({{"font-weight", i % 2 ? "700" : "400"}}), text.size(), text.size() + 3});
        text += "ab ";
    }
    const Computed computed = paragraph_style();
    for (auto _ : state) benchmark::DoNotOptimize(build_text_leaf(text, spans, computed, StyleEnv{}, shaper));
}
BENCHMARK(BM_BuildTenThousandSpans)->Unit(benchmark::kMillisecond);

}  // namespace
