// Text leaves: relayout of rich paragraphs as the width changes by 1 px a frame, caret and selection
// queries on a long text, and building a leaf of many spans. Fonts are DejaVu Sans through the
// font-file test shaper, whose shapes are not kept, so every shape call shapes.
//
// FIXME: Chromium relaying out the same paragraphs at the same widths is not timed here yet.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "design-core/compute/computed.h"
#include "design-core/text/leaf.h"
#include "design-core/text/text_box.h"
#include "fixed_shaper.h"
#include "font_shaper.h"

using namespace design_core;

namespace {

// Times three kinds of work on text built from a small word list: relayout of styled paragraphs as
// the width grows, point and selection queries on one long box, and building a leaf with many
// spans. Texts, spans and styles are made before the timed loops, which hold only the call under
// test and at most a step to the next width or height. Words are picked by arithmetic, so the text
// is the same from run to run.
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
        // A step of 3 goes through all 16 words before one repeats: seed 0 takes entries 0, 3, 6
        // and so on, seed 1 starts at 7. Seeds 16 apart give the same text.
        text += kWords[(seed * 7 + w * 3) % std::size(kWords)];
        if (w % 10 == 5) {
            Style style;
            // Words 5, 15 and so on to 145 get a span, 15 in all, and the styles take turns: w =
            // 25 gives 25 / 10 = 2, the padded one. That makes 4 bold, 4 coloured, 4 padded and 3
            // raised.
            const std::string_view declaration = styles[(w / 10) % 4];
            for (std::size_t at = 0; at < declaration.size();) {
                // With no semicolon left, find gives npos and min turns it into the string's
                // length. For "color: #c00" end is 11, so at becomes 12 and the loop stops.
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

void BM_RelayoutAsWidthChanges(benchmark::State& state) {
    testing::FontShaper fonts(false);
    testing::CountingShaper shaper(fonts);
    const Computed computed = paragraph_style();
    std::vector<TextLeaf> leaves;
    for (std::size_t i = 0; i < 200; ++i) {
        std::string text;
        std::vector<Span> spans;
        paragraph(i, text, spans);
        leaves.push_back(build_text_leaf(text, spans, computed, StyleEnv{}, shaper));
    }
    float width = 300;
    std::size_t widths = 0;
    // Leaves out any shaping done while the leaves were built, so the average below counts the
    // timed layouts alone.
    shaper.reset();
    for (auto _ : state) {
        for (TextLeaf& leaf : leaves) benchmark::DoNotOptimize(leaf.layout(width, shaper));
        width += 1;
        ++widths;
    }
    // A paragraph has 9 shaping runs: its 4 bold spans each cut 2 more.
    state.counters["shape_calls_per_width"] = static_cast<double>(shaper.shape_calls) / static_cast<double>(widths);
    state.counters["paragraphs"] = 200;
}
BENCHMARK(BM_RelayoutAsWidthChanges)->Unit(benchmark::kMillisecond);

TextBox long_box() {
    static testing::FixedShaper shaper;
    // The length so far picks the next word: 0 gives "layout", then 7 gives "kerning". At 10,000
    // bytes or more, the text holds the 4000 to 6000 range that BM_SelectionRects asks for.
    std::string text;
    while (text.size() < 10000) text += std::string(kWords[text.size() % std::size(kWords)]) + " ";
    TextStyle style;
    style.line_height = TextLineHeight::px(20);
    TextBox box;
    // The layout has to come before the text is moved into the box, as the string's content is
    // unspecified after the move.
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
        // Both ends come from the length before the word is added: i = 2 covers 6 to 9, space
        // included, so the spans meet without gaps and the weight changes at every border.
        spans.push_back(Span{"span", {}, css({{"font-weight", i % 2 ? "700" : "400"}}), text.size(), text.size() + 3});
        text += "ab ";
    }
    const Computed computed = paragraph_style();
    for (auto _ : state) benchmark::DoNotOptimize(build_text_leaf(text, spans, computed, StyleEnv{}, shaper));
}
BENCHMARK(BM_BuildTenThousandSpans)->Unit(benchmark::kMillisecond);

}  // namespace
