// Rich paragraph layout over the fixed-advance shaper (10 px a character; ascent 12, descent 4; 20 px
// lines, baseline 14): spacing in the caret stops, inline objects, atomic ranges, exclusions, the
// indent, growing line boxes and shaping per run.

#include <gtest/gtest.h>

#include <vector>

#include "design-core/text/rich.h"
#include "fixed_shaper.h"

using namespace design_core;
using design_core::testing::CountingShaper;
using design_core::testing::FixedShaper;

namespace {

TextStyle base_style(float word_spacing = 0, float indent = 0) {
    TextStyle style;
    style.line_height = TextLineHeight::px(20);
    if (word_spacing != 0 || indent != 0) {
        TextExtras extras;
        extras.word_spacing = word_spacing;
        extras.text_indent = indent;
        style.extras = Shared<TextExtras>::make(extras);
    }
    return style;
}

TextSegment segment(const TextStyle& style, std::size_t start, std::size_t end) {
    return TextSegment{Shared<TextStyle>::make(style), start, end};
}

TextLayout lay_out(std::string_view text, const TextStyle& style, std::vector<TextSegment> segments,
                   float width = 1000, std::vector<TextRange> atomic = {}, std::vector<Exclusion> exclusions = {}) {
    FixedShaper shaper;
    return layout_rich_around(text, style, segments, atomic, true, exclusions, shaper, width, 2);
}

std::vector<CaretStop> stops(const TextLayout& layout, std::size_t paragraph = 0) {
    return layout.shaped[paragraph]->positions;
}

std::vector<TextRange> line_ranges(const TextLayout& layout) {
    std::vector<TextRange> out;
    for (const TextLine& line : layout.lines) out.push_back({line.start, line.end});
    return out;
}

TEST(RichLayout, WordSpacingMovesLaterStops) {
    const TextStyle style = base_style(5);
    TextLayout layout = lay_out("a b c", style, {segment(style, 0, 5)});
    EXPECT_EQ(stops(layout), (std::vector<CaretStop>{{0, 0}, {1, 10}, {2, 25}, {3, 35}, {4, 50}, {5, 60}}));
    EXPECT_EQ(layout.shaped[0]->glyphs[4].x, 50);
    EXPECT_EQ(layout.lines[0].width, 60);
    EXPECT_TRUE(layout.rich);
    EXPECT_EQ(layout.segments.size(), 1u);
}

TEST(RichLayout, SpacingBeforeMovesTheGlyphNotTheCaret) {
    const TextStyle style = base_style();
    TextSegment second = segment(style, 2, 5);
    second.spacing_before = 4;
    TextLayout layout = lay_out("abcde", style, {segment(style, 0, 2), second});
    EXPECT_EQ(stops(layout), (std::vector<CaretStop>{{0, 0}, {1, 10}, {2, 20}, {3, 34}, {4, 44}, {5, 54}}));
    EXPECT_EQ(layout.shaped[0]->glyphs[2].x, 24);
    EXPECT_EQ(layout.shaped[0]->glyphs[3].x, 34);
    EXPECT_EQ(layout.shaped[0]->glyphs[2].segment, 1);
}

TEST(RichLayout, SpanAcrossParagraphsSpacesOnlyWhereItBeginsAndEnds) {
    const TextStyle style = base_style();
    TextSegment across = segment(style, 0, 4);
    across.spacing_before = 4;
    across.spacing_after = 6;
    TextLayout layout = lay_out("ab\ncd", style, {across, segment(style, 4, 5)});
    EXPECT_EQ(stops(layout, 0), (std::vector<CaretStop>{{0, 0}, {1, 14}, {2, 24}}));
    EXPECT_EQ(stops(layout, 1), (std::vector<CaretStop>{{0, 0}, {1, 16}, {2, 26}}));
}

TEST(RichLayout, InlineObjectTakesItsSpacing) {
    const TextStyle style = base_style();
    TextSegment object = segment(style, 1, 4);
    object.object = true;
    object.spacing_before = 50;
    object.spacing_after = 3;
    TextLayout layout = lay_out("a\xEF\xBF\xBC" "b", style, {segment(style, 0, 1), object, segment(style, 4, 5)});
    EXPECT_EQ(stops(layout), (std::vector<CaretStop>{{0, 0}, {1, 10}, {4, 63}, {5, 73}}));
    ASSERT_EQ(layout.shaped[0]->glyphs.size(), 2u);  // the object draws no glyph
    EXPECT_EQ(layout.shaped[0]->glyphs[1].x, 63);
}

TEST(RichLayout, AtomicRangeIsKeptWhole) {
    const TextStyle style = base_style();
    TextLayout plain = lay_out("a b c d", style, {segment(style, 0, 7)}, 35);
    EXPECT_EQ(line_ranges(plain), (std::vector<TextRange>{{0, 4}, {4, 7}}));
    // No break before c: "b c" fits a line, so it moves to the next one whole.
    TextLayout atomic = lay_out("a b c d", style, {segment(style, 0, 7)}, 35, {{2, 5}});
    EXPECT_EQ(line_ranges(atomic), (std::vector<TextRange>{{0, 2}, {2, 6}, {6, 7}}));
}

// An inline-block wider than the line takes the line's width (shrink-to-fit): it stands on lines of its
// own and breaks inside, its later lines after its start edge and short of its end edge; its top edge
// grows its first line, its bottom edge its last.
TEST(RichLayout, AtomicRangeWiderThanTheLineBreaksInside) {
    const TextStyle style = base_style();
    // "Go one two three four five six" in 120 px: "Go" alone, then the range's own lines.
    const std::string_view text = "Go one two three four five six end";
    TextLayout wide = lay_out(text, style, {segment(style, 0, 34)}, 120, {{3, 30}});
    EXPECT_EQ(line_ranges(wide),
              (std::vector<TextRange>{{0, 3}, {3, 11}, {11, 22}, {22, 31}, {31, 34}}));
    EXPECT_EQ(wide.height, 100);

    TextSegment block = segment(style, 3, 30);
    block.spacing_before = 8;
    block.spacing_after = 8;
    block.top = 14 + 5;
    block.bottom = 6 + 5;
    TextLayout padded = lay_out(text, style, {segment(style, 0, 3), block, segment(style, 30, 34)}, 120, {{3, 30}});
    // "three four" is 100 px, within the 104 px between the edges.
    EXPECT_EQ(line_ranges(padded), (std::vector<TextRange>{{0, 3}, {3, 11}, {11, 22}, {22, 31}, {31, 34}}));
    EXPECT_EQ(padded.lines[1].x, 0);
    EXPECT_EQ(padded.lines[2].x, 8);
    EXPECT_EQ(padded.lines[3].x, 8);
    EXPECT_EQ(padded.lines[4].x, 0);
    EXPECT_EQ(padded.lines[1].height, 25);
    EXPECT_EQ(padded.lines[2].height, 20);
    EXPECT_EQ(padded.lines[3].height, 25);
    EXPECT_EQ(padded.lines[4].height, 20);

    // Measured for the max-content width, it stays one piece.
    TextLayout unbounded = lay_out(text, style, {segment(style, 0, 34)}, 1000, {{3, 30}});
    EXPECT_EQ(line_ranges(unbounded), (std::vector<TextRange>{{0, 34}}));
}

TEST(RichLayout, ExclusionNarrowsTheBandOfItsLine) {
    const TextStyle style = base_style();
    const std::string_view text = "aaaa bbbb cccc dddd";
    TextLayout free = lay_out(text, style, {segment(style, 0, 19)}, 100);
    EXPECT_EQ(line_ranges(free), (std::vector<TextRange>{{0, 10}, {10, 19}}));
    TextLayout narrowed = lay_out(text, style, {segment(style, 0, 19)}, 100, {}, {{20, 40, 30, 0}});
    EXPECT_EQ(line_ranges(narrowed), (std::vector<TextRange>{{0, 10}, {10, 15}, {15, 19}}));
    EXPECT_EQ(narrowed.lines[1].x, 30);
    EXPECT_EQ(narrowed.lines[2].x, 0);
}

TEST(RichLayout, ExclusionBandsKeepTheNominalLineHeight) {
    const TextStyle style = base_style();
    TextSegment low = segment(style, 0, 5);
    low.shift = 10;  // the first line grows to 30 px
    TextLayout layout = lay_out("aaaa bbbb cccc", style, {low, segment(style, 5, 14)}, 50, {}, {{20, 40, 10, 0}});
    EXPECT_EQ(layout.lines[0].height, 30);
    EXPECT_EQ(layout.lines[1].x, 10);  // the band of line 1 is still [20, 40)
}

// A line whose first word does not fit beside the floats moves down to where a float ends (css2 §9.5),
// and the lines after it follow from there.
TEST(RichLayout, LineTooNarrowBesideFloatsMovesBelowThem) {
    const TextStyle style = base_style();
    struct Case {
        const char* name;
        std::string_view text;
        std::vector<Exclusion> exclusions;
        std::vector<float> tops;
        float height;
    };
    const Case cases[] = {
        {"one float", "aaaa bbbb cccc", {{0, 30, 70, 0}}, {30, 50}, 70},
        {"floats stacked on one side", "aaaa bbbb cccc", {{0, 30, 70, 0}, {30, 45, 0, 65}}, {45, 65}, 85},
        {"a word wider than the line stands below every float", "aaaaaaaaaaaa", {{0, 30, 50, 0}, {30, 45, 50, 0}},
         {45}, 65},
        {"a later line", "aaaa bbbb cccc", {{20, 50, 70, 0}}, {0, 50}, 70},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextLayout layout = lay_out(c.text, style, {segment(style, 0, c.text.size())}, 100, {}, c.exclusions);
        std::vector<float> tops;
        for (const TextLine& line : layout.lines) tops.push_back(line.top);
        EXPECT_EQ(tops, c.tops);
        EXPECT_EQ(layout.height, c.height);
        for (const TextLine& line : layout.lines) EXPECT_EQ(line.x, 0);
    }
}

// In a text of no width a float narrows nothing: its lines stay where they are, as in Chromium.
TEST(RichLayout, TextOfNoWidthKeepsItsLinesBesideFloats) {
    const TextStyle style = base_style();
    TextLayout layout = lay_out("aaaa bbbb", style, {segment(style, 0, 9)}, 0, {}, {{0, 30, 50, 0}});
    ASSERT_EQ(layout.lines.size(), 2u);
    EXPECT_EQ(layout.lines[0].top, 0);
    EXPECT_EQ(layout.lines[1].top, 20);
    EXPECT_EQ(layout.height, 40);
}

TEST(RichLayout, IndentOnlyOnTheFirstLine) {
    const TextStyle style = base_style(0, 20);
    TextLayout layout = lay_out("aaaa bbbb\ncccc dddd", style, {segment(style, 0, 19)}, 90);
    EXPECT_EQ(line_ranges(layout), (std::vector<TextRange>{{0, 5}, {5, 9}, {10, 19}}));
    EXPECT_EQ(layout.lines[0].x, 20);
    EXPECT_EQ(layout.lines[1].x, 0);
    EXPECT_EQ(layout.lines[2].x, 0);
    EXPECT_EQ(layout.width, 90);
}

TEST(RichLayout, ShiftedSpanGrowsItsLine) {
    const TextStyle style = base_style();
    TextSegment low = segment(style, 5, 9);
    low.shift = 3;
    TextLayout layout = lay_out("aaaa bbbb", style, {segment(style, 0, 5), low}, 50);
    ASSERT_EQ(layout.lines.size(), 2u);
    EXPECT_EQ(layout.lines[0].height, 20);
    EXPECT_EQ(layout.lines[1].height, 23);
    EXPECT_EQ(layout.lines[1].baseline, 14);
    EXPECT_EQ(layout.height, 43);
}

TEST(RichLayout, EmptyTextHasOneEmptyLine) {
    TextLayout layout = lay_out("", base_style(), {});
    ASSERT_EQ(layout.lines.size(), 1u);
    EXPECT_EQ(layout.height, 20);
}

TEST(RichLayout, CompatibleSegmentsAreShapedInOneRun) {
    const TextStyle style = base_style();
    TextStyle red = style;
    red.color = Color{1, 0, 0, 1};
    TextStyle bold = style;
    bold.font_weight = 700;
    struct Case {
        const TextStyle& second;
        std::size_t runs;
    };
    for (const Case& c : {Case{red, 1}, Case{bold, 2}}) {
        FixedShaper fixed;
        CountingShaper shaper(fixed);
        const std::vector<TextSegment> segments{segment(style, 0, 3), segment(c.second, 3, 6)};
        layout_rich_around("abcdef", style, segments, {}, true, {}, shaper, 1000, 2);
        EXPECT_EQ(shaper.shape_calls, c.runs);
    }
}

}  // namespace
