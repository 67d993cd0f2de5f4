// Paragraph layout over the fixed-advance shaper (10 px a character unless a test says otherwise): line
// breaking, line boxes, fallback runs, ellipses and columns.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "design-core/text/paragraph.h"
#include "design-core/text/prepare.h"
#include "fixed_shaper.h"

using namespace design_core;
using design_core::testing::CountingShaper;
using design_core::testing::FixedShaper;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

TextStyle style_with(WhiteSpace white_space = WhiteSpace::Normal, TextLineHeight line_height = TextLineHeight::px(20),
                     float letter_spacing = 0) {
    TextStyle style;
    style.white_space = white_space;
    style.line_height = line_height;
    style.letter_spacing = letter_spacing;
    return style;
}

// The lines as (start, end) pairs.
std::vector<TextRange> spans(const TextLayout& layout) {
    std::vector<TextRange> out;
    for (const TextLine& line : layout.lines) out.push_back({line.start, line.end});
    return out;
}

TEST(LayoutText, EmptyTextHasOneEmptyLine) {
    FixedShaper shaper;
    TextLayout layout = layout_text("", style_with(), true, shaper, 100, 2);
    ASSERT_EQ(layout.paragraphs, (std::vector<TextRange>{{0, 0}}));
    ASSERT_EQ(layout.lines.size(), 1u);
    EXPECT_EQ(layout.lines[0], (TextLine{0, 0, 0, 0, 0, 20, layout.lines[0].baseline, 0}));
    EXPECT_EQ(layout.height, 20);
    EXPECT_EQ(layout.line_height, 20);
    EXPECT_TRUE(layout.shaped[0]->positions.empty());
}

TEST(LayoutText, ParagraphsAtLineFeeds) {
    FixedShaper shaper;
    CountingShaper counting(shaper);
    TextLayout layout = layout_text("a\nb\n", style_with(), true, counting, 100, 2);
    EXPECT_EQ(layout.paragraphs, (std::vector<TextRange>{{0, 1}, {2, 3}, {4, 4}}));
    EXPECT_EQ(spans(layout), (std::vector<TextRange>{{0, 1}, {2, 3}, {4, 4}}));
    EXPECT_EQ(layout.lines[1].paragraph, 1u);
    EXPECT_EQ(layout.lines[1].top, 20);
    EXPECT_EQ(layout.height, 60);
    // Each non-empty paragraph is shaped once, whatever the number of its lines.
    EXPECT_EQ(counting.shape_calls, 2u);
    counting.reset();
    layout_text("aaa bbb ccc ddd", style_with(), true, counting, 30, 2);
    EXPECT_EQ(counting.shape_calls, 1u);
    EXPECT_EQ(counting.metrics_calls, 1u);
}

struct BreakCase {
    const char* name;
    std::string text;
    float width;
    WhiteSpace mode;
    std::vector<TextRange> lines;
    std::vector<float> widths;
};

TEST(LayoutText, LineBreaking) {
    const BreakCase cases[] = {
        {"fits", "aa bb", 100, WhiteSpace::Normal, {{0, 5}}, {50}},
        {"trailing space stays in the line", "aa bb", 30, WhiteSpace::Normal, {{0, 3}, {3, 5}}, {20, 20}},
        {"word wider than the limit", "abcdefgh", 30, WhiteSpace::Normal, {{0, 8}}, {80}},
        {"long word after short ones", "a b cdefgh i", 30, WhiteSpace::Normal,
         {{0, 4}, {4, 11}, {11, 12}}, {30, 60, 10}},
        {"hyphen", "well-known", 60, WhiteSpace::Normal, {{0, 5}, {5, 10}}, {50, 50}},
        {"CJK", "中文字体", 25, WhiteSpace::Normal, {{0, 6}, {6, 12}}, {20, 20}},
        {"nowrap", "aa bb cc", 10, WhiteSpace::NoWrap, {{0, 8}}, {80}},
        {"pre", "aa bb cc", 10, WhiteSpace::Pre, {{0, 8}}, {80}},
        {"pre-wrap wraps", "aa bb", 30, WhiteSpace::PreWrap, {{0, 3}, {3, 5}}, {20, 20}},
        {"a 1/64 px step over the room", "aa bb", 49.985f, WhiteSpace::Normal, {{0, 5}}, {50}},
        {"two steps over the room", "aa bb", 49.97f, WhiteSpace::Normal, {{0, 3}, {3, 5}}, {20, 20}},
        {"NaN limit: nothing fits", "aa bb cc", kNaN, WhiteSpace::Normal, {{0, 3}, {3, 6}, {6, 8}},
         {20, 20, 20}},
        {"infinite limit: everything fits", "aa bb cc", kInf, WhiteSpace::Normal, {{0, 8}}, {80}},
    };
    FixedShaper shaper;
    for (const BreakCase& c : cases) {
        TextLayout layout = layout_text(c.text, style_with(c.mode), true, shaper, c.width, 2);
        EXPECT_EQ(spans(layout), c.lines) << c.name;
        std::vector<float> widths;
        for (const TextLine& line : layout.lines) widths.push_back(line.width);
        EXPECT_EQ(widths, c.widths) << c.name;
    }
    TextLayout unwrapped = layout_text("aa bb cc", style_with(), false, shaper, 10, 2);
    EXPECT_EQ(unwrapped.lines.size(), 1u);
}

// Widths and rooms where Chromium's lines were measured (DejaVu Sans at 13 px: "billing grid" 68.784,
// "order page" 71.265, "grid page" 62.061): the line's width rounds up to 1/64 px, the room down, and a
// line one step over still fits.
TEST(LineFits, OnTheSixtyFourthPixelGrid) {
    struct Case {
        float width;
        float room;
        bool fits;
    };
    const Case cases[] = {
        {68.784f, 68.78125f, true},     // 4403 in 4402
        {68.784f, 68.7734f, false},     // 4403 in 4401.5: the room rounds down
        {71.265f, 71.25f, true},        // 4561 in 4560, 0.015 px over
        {62.061f, 62.046875f, true},    // 3972 in 3971
        {62.061f, 62.04f, false},       // 3972 in 3970.56
        {50.0f, 50.0f, true},
        {50.0f, 49.984375f, true},      // exactly one step over
        {50.0f, 49.96875f, false},      // two steps
        {50.0f, 50.0f - 1e-5f, true},   // float error on a length already on the grid
        {50.0f + 1e-5f, 49.984375f, true},
        {0.0f, 0.0f, true},
        {10.0f, kInf, true},
        {kInf, 1e9f, false},
        {10.0f, kNaN, false},
        {kNaN, 100.0f, false},
    };
    for (const Case& c : cases) EXPECT_EQ(line_fits(c.width, c.room), c.fits) << c.width << " in " << c.room;
}

TEST(LayoutText, LetterSpacingCountsEveryCharacter) {
    FixedShaper shaper;
    // "aé bb" at 10 px a character and 2 px spacing: "aé " is 24 wide without its space.
    TextLayout layout = layout_text("aé bb", style_with(WhiteSpace::Normal, TextLineHeight::px(20), 2), true,
                                    shaper, 30, 2);
    EXPECT_EQ(spans(layout), (std::vector<TextRange>{{0, 4}, {4, 6}}));
    EXPECT_EQ(layout.lines[0].width, 24);
    EXPECT_EQ(layout.width, 24);
    // NaN spacing makes every width NaN, which measures as 0 and so always fits.
    TextLayout nan = layout_text("aa bb", style_with(WhiteSpace::Normal, TextLineHeight::px(20), kNaN), true,
                                 shaper, 10, 2);
    EXPECT_EQ(spans(nan), (std::vector<TextRange>{{0, 5}}));
    EXPECT_EQ(nan.lines[0].width, 0);
}

struct MetricsCase {
    const char* name;
    FontMetrics metrics;
    TextLineHeight line_height;
    float scale;
    float line_box;  // LH
    float baseline;  // B
};

// Ascent and descent on whole pixels, halves up, the half leading floored, as Chromium lays text out; the
// Liberation Sans figures (16 px: ascent 14.48, descent 3.39, gap 0.52) are Chromium's at device scales 1
// and 2.
TEST(LayoutText, LineHeightAndBaselineOnThePixelGrid) {
    const FontMetrics liberation{14.484375f, 3.390625f, 0.5234375f, 8, false};
    const MetricsCase cases[] = {
        {"normal", {14.3f, 3.6f, 0, 8, false}, TextLineHeight::normal(), 2, 18, 14},
        {"normal with gap", {14.3f, 3.6f, 1.3f, 8, false}, TextLineHeight::normal(), 2, 19, 14},
        {"halves round up", {13.5f, 3.5f, 0.5f, 8, false}, TextLineHeight::normal(), 1, 19, 14},
        {"extra ascent", {10, 2, 0, 6, true}, TextLineHeight::normal(), 2, 14, 12},
        {"absent extra ascent", {10, 2, 0, 6, std::nullopt}, TextLineHeight::normal(), 2, 12, 10},
        {"px", {14.3f, 3.6f, 0, 8, false}, TextLineHeight::px(30), 2, 30, 20},
        {"multiple", {12, 4, 0, 8, false}, TextLineHeight::multiple(1.5f), 2, 24, 16},
        {"px smaller than the font", {12, 4, 0, 8, false}, TextLineHeight::px(10), 2, 10, 9},
        {"descent rounded down, scale 1", liberation, TextLineHeight::normal(), 1, 18, 14},
        {"descent rounded down borrows at scale 2", liberation, TextLineHeight::normal(), 2, 18, 13},
        {"odd leading floors", liberation, TextLineHeight::px(19.5f), 1, 19.5f, 15},
        {"negative odd leading floors", liberation, TextLineHeight::multiple(1), 1, 16, 13},
        // Line heights in 1/64 px, as Blink's LayoutUnit keeps them: a length rounded, a number's product
        // with the 16 px font truncated.
        {"px rounded to 1/64", {12, 4, 0, 8, false}, TextLineHeight::px(19.2f), 1, 19.203125f, 13},
        {"multiple truncated to 1/64", {12, 4, 0, 8, false}, TextLineHeight::multiple(1.2f), 1, 19.1875f, 13},
    };
    for (const MetricsCase& c : cases) {
        FixedShaper shaper;
        shaper.font_metrics = c.metrics;
        TextLayout layout =
            layout_text("ab\ncd", style_with(WhiteSpace::Normal, c.line_height), true, shaper, 100, c.scale);
        EXPECT_EQ(layout.line_height, c.line_box) << c.name;
        EXPECT_EQ(layout.lines[1].top, c.line_box) << c.name;
        EXPECT_EQ(layout.lines[1].height, c.line_box) << c.name;
        EXPECT_EQ(layout.lines[1].baseline, c.baseline) << c.name;
        EXPECT_EQ(layout.metrics, c.metrics) << c.name;
    }
    // NaN metrics give NaN line boxes; nothing else breaks.
    FixedShaper nan_shaper;
    nan_shaper.font_metrics = {kNaN, 3, 0, 0, false};
    TextLayout nan = layout_text("a b", style_with(WhiteSpace::Normal, TextLineHeight::normal()), true, nan_shaper, 5, 2);
    EXPECT_EQ(nan.lines.size(), 2u);
    EXPECT_TRUE(std::isnan(nan.height));
}

TEST(LayoutText, FallbackRunRaisesItsLineOnlyWithNormalLineHeight) {
    FixedShaper shaper;
    shaper.font_metrics = {10, 3, 0, 6, false};
    shaper.fallback_offsets = {4};  // "b" of "aaa bbb", on the second line
    shaper.fallback_metrics = {0, 14.2f, 5, 1};
    TextLayout normal = layout_text("aaa bbb", style_with(WhiteSpace::Normal, TextLineHeight::normal()), true,
                                    shaper, 40, 2);
    ASSERT_EQ(normal.lines.size(), 2u);
    EXPECT_EQ(normal.lines[0].height, 13);
    EXPECT_EQ(normal.lines[0].baseline, 10);
    // The fallback font's gap of 1 px goes below: its half above is floored to 0.
    EXPECT_EQ(normal.lines[1].baseline, 14);
    EXPECT_EQ(normal.lines[1].height, 14 + 5 + 1);
    EXPECT_EQ(normal.height, 13 + 20);
    std::optional<LineExtent> extent = fallback_extent(normal, normal.lines[1], 2);
    ASSERT_TRUE(extent);
    EXPECT_EQ(extent->above, 14);
    EXPECT_EQ(extent->below, 6);
    EXPECT_FALSE(fallback_extent(normal, normal.lines[0], 2));

    TextLayout fixed = layout_text("aaa bbb", style_with(WhiteSpace::Normal, TextLineHeight::px(16)), true,
                                   shaper, 40, 2);
    EXPECT_EQ(fixed.lines[1].height, 16);
    EXPECT_EQ(fixed.lines[1].baseline, fixed.lines[0].baseline);
}

TEST(AddEllipsis, CutsAtTheLastFittingStopWithoutTrailingSpaces) {
    struct Case {
        const char* name;
        float available;
        std::size_t end;
        float width;
        float x;
    } const cases[] = {
        {"Hello world", 70, 5, 60, 50},          // "Hello " fits with "…": the space goes
        {"fits already", 200, 11, 120, 110},     // all of it stays, the ellipsis follows
        {"nothing fits", 5, 0, 10, 0},           // the ellipsis alone
        {"NaN available", kNaN, 0, 10, 0},
    };
    FixedShaper shaper;
    const std::string text = "Hello world";
    for (const Case& c : cases) {
        TextStyle style = style_with();
        TextLayout layout = layout_text(text, style, false, shaper, 1000, 2);
        add_ellipsis(layout, text, 0, style, shaper, c.available);
        EXPECT_EQ(layout.lines[0].end, c.end) << c.name;
        EXPECT_EQ(layout.lines[0].width, c.width) << c.name;
        ASSERT_EQ(layout.ellipses.size(), 1u) << c.name;
        EXPECT_EQ(layout.ellipses[0].x, c.x) << c.name;
        EXPECT_EQ(layout.ellipses[0].line, 0u) << c.name;
        EXPECT_EQ(layout.ellipses[0].shaped->advance(), 10) << c.name;
        EXPECT_EQ(layout.width, 110) << c.name;  // not recomputed
    }
}

TEST(AddEllipsis, LetterSpacingSegmentsAndBadInput) {
    FixedShaper shaper;
    shaper.advances[U'\u2026'] = 4;
    const std::string text = "ab cd\nef";
    TextStyle style = style_with(WhiteSpace::Normal, TextLineHeight::px(20), 1);
    TextLayout layout = layout_text(text, style, true, shaper, 1000, 2);
    // The second line "ef" (6..8): "e" + spacing is 11, the ellipsis 4: 15 fits, 26 does not.
    add_ellipsis(layout, text, 1, style, shaper, 16);
    EXPECT_EQ(layout.lines[1].end, 7u);
    EXPECT_EQ(layout.lines[1].width, 15);

    // With segments, the ellipsis takes the style of the segment holding the line's last byte.
    TextLayout rich = layout_text(text, style, true, shaper, 1000, 2);
    TextStyle big = style;
    big.font_size = 40;
    rich.segments.push_back({Shared<TextStyle>::make(style), 0, 3});
    rich.segments.push_back({Shared<TextStyle>::make(big), 3, 8});
    add_ellipsis(rich, text, 0, style, shaper, 1000);
    ASSERT_EQ(rich.ellipses.size(), 1u);
    EXPECT_EQ(rich.ellipses[0].style->font_size, 40);

    // A line index beyond the lines, or a text shorter than the layout's, changes nothing.
    TextLayout before = layout_text(text, style, true, shaper, 1000, 2);
    TextLayout after = before;
    add_ellipsis(after, text, 7, style, shaper, 10);
    add_ellipsis(after, "ab", 1, style, shaper, 10);
    EXPECT_EQ(after.lines, before.lines);
    EXPECT_TRUE(after.ellipses.empty());
}

// A layout of lines with the given heights, as the column balancing sees it.
TextLayout lines_of(const std::vector<float>& heights) {
    TextLayout layout;
    for (float h : heights) {
        TextLine line;
        line.height = h;
        layout.lines.push_back(line);
    }
    return layout;
}

std::vector<float> tops(const TextLayout& layout) {
    std::vector<float> out;
    for (const TextLine& line : layout.lines) out.push_back(line.top);
    return out;
}

std::vector<float> xs(const TextLayout& layout) {
    std::vector<float> out;
    for (const TextLine& line : layout.lines) out.push_back(line.x);
    return out;
}

TEST(IntoColumns, Examples) {
    TextLayout six = lines_of({10, 10, 10, 10, 10, 10});
    into_columns(six, 3, 100, 8);
    EXPECT_EQ(tops(six), (std::vector<float>{0, 10, 0, 10, 0, 10}));
    EXPECT_EQ(xs(six), (std::vector<float>{0, 0, 108, 108, 216, 216}));
    EXPECT_EQ(six.height, 20);
    EXPECT_EQ(six.width, 3 * 100 + 2 * 8);

    TextLayout uneven = lines_of({30, 10, 10});
    into_columns(uneven, 2, 50, 10);
    EXPECT_EQ(tops(uneven), (std::vector<float>{0, 0, 10}));
    EXPECT_EQ(xs(uneven), (std::vector<float>{0, 60, 60}));
    EXPECT_EQ(uneven.height, 30);

    TextLayout none;
    none.height = 5;
    into_columns(none, 0, 40, 10);
    EXPECT_EQ(none.width, 40);
    EXPECT_EQ(none.height, 0);

    // The last column takes what remains; NaN heights are skipped by the maxima.
    TextLayout odd = lines_of({10, kNaN, 10, 10});
    into_columns(odd, 1, 40, 10);
    EXPECT_EQ(xs(odd), (std::vector<float>{0, 0, 0, 0}));
}

// Three lines of line-height 20,000,000 px in two columns: steps of 1 px in f32 would never end.
TEST(IntoColumns, HugeLinesFinish) {
    TextLayout huge = lines_of({2e7f, 2e7f, 2e7f});
    into_columns(huge, 2, 100, 0);
    EXPECT_EQ(tops(huge), (std::vector<float>{0, 2e7f, 0}));
    EXPECT_EQ(xs(huge), (std::vector<float>{0, 0, 100}));
    EXPECT_EQ(huge.height, 4e7f);

    TextLayout infinite = lines_of({kInf, 10, 10});
    into_columns(infinite, 2, 100, 0);
    EXPECT_EQ(infinite.lines.size(), 3u);
}

// The column balancing as a walk in 1 px steps of f32, the way it reads in prose: the reference for the
// bisection, on cases small enough for the walk to end.
void reference_columns(TextLayout& layout, std::size_t count, float column_width, float gap) {
    const std::size_t n = std::max<std::size_t>(count, 1);
    layout.width = gap * static_cast<float>(n - 1) + column_width * static_cast<float>(n);
    float total = 0;
    float tallest = 0;
    for (const TextLine& line : layout.lines) {
        total += line.height;
        tallest = std::max(tallest, line.height);
    }
    float t = std::max(total / static_cast<float>(n), tallest);
    float capacity;
    std::size_t k;
    do {
        capacity = t + 0.01f;
        k = 1;
        float fill = 0;
        for (const TextLine& line : layout.lines) {
            if (fill + line.height > capacity) {
                ++k;
                fill = line.height;
            } else {
                fill += line.height;
            }
        }
        if (total <= t) break;
        t += 1;
    } while (k > n);
    std::size_t column = 0;
    float fill = 0;
    layout.height = 0;
    for (TextLine& line : layout.lines) {
        if (fill + line.height > capacity && column + 1 < n) {
            ++column;
            fill = 0;
        }
        line.top = fill;
        line.x += static_cast<float>(column) * (column_width + gap);
        fill += line.height;
        layout.height = std::max(layout.height, line.top + line.height);
    }
}

TEST(IntoColumns, BisectionAgreesWithTheStepWalk) {
    std::mt19937 random(7);
    for (int round = 0; round < 400; ++round) {
        std::vector<float> heights(1 + random() % 30);
        // Half-pixel line heights (the pixel scale 2), some tall lines among them, all below 2^20 in sum.
        const unsigned top = round % 4 == 0 ? 60000 : 80;
        for (float& h : heights) h = static_cast<float>(1 + random() % top) * 0.5f;
        const std::size_t count = random() % 7;
        TextLayout ours = lines_of(heights);
        TextLayout theirs = ours;
        into_columns(ours, count, 120, 12);
        reference_columns(theirs, count, 120, 12);
        ASSERT_EQ(tops(ours), tops(theirs)) << "round " << round;
        ASSERT_EQ(xs(ours), xs(theirs)) << "round " << round;
        ASSERT_EQ(ours.height, theirs.height) << "round " << round;
        ASSERT_EQ(ours.width, theirs.width) << "round " << round;
    }
}

}  // namespace
