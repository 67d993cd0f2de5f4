// Caret and selection geometry of placed texts over the fixed-advance shaper (10 px a character, 20 px
// lines).

#include <gtest/gtest.h>

#include <vector>

#include "design-core/text/text_box.h"
#include "fixed_shaper.h"

using namespace design_core;
using design_core::testing::FixedShaper;

namespace {

TextBox box_of(std::string text, float wrap, float width, TextAlign align = TextAlign::Left, float letter_spacing = 0) {
    TextStyle style;
    style.line_height = TextLineHeight::px(20);
    style.text_align = align;
    style.letter_spacing = letter_spacing;
    FixedShaper shaper;
    TextBox box;
    box.layout = Shared<TextLayout>::make(layout_text(text, style, true, shaper, wrap, 2));
    box.text = Shared<std::string>::make(std::move(text));
    box.style = Shared<TextStyle>::make(style);
    box.x = 100;
    box.y = 50;
    box.width = width;
    return box;
}

TEST(TextBox, LineXOfAlignedLines) {
    struct Case {
        TextAlign align;
        float x;
    };
    // A line of 60 px in a box of 100.
    for (const Case& c : {Case{TextAlign::Left, 100}, Case{TextAlign::Center, 120}, Case{TextAlign::Right, 140},
                          Case{TextAlign::Start, 100}, Case{TextAlign::End, 140}, Case{TextAlign::Justify, 100}}) {
        TextBox box = box_of("abcdef", 1000, 100, c.align);
        EXPECT_EQ(box.line_x_of(0, 0), (LineX{c.x, 0})) << static_cast<int>(c.align.value);
        EXPECT_EQ(box.line_x_of(0, 2), (LineX{c.x + 20, 20}));
    }
}

TEST(TextBox, SpacingBeforeCountsCharacters) {
    TextBox box = box_of("a\xC3\xA9" "bc", 1000, 100, TextAlign::Left, 2);
    EXPECT_EQ(box.spacing_before(0, 3), 4);  // a and é
    EXPECT_EQ(box.spacing_before(0, 99), 8);
    EXPECT_EQ(box.line_x_of(0, 3), (LineX{100 + 20 + 4, 24}));
}

TEST(TextBox, LineXOfTheSecondLineIsFromItsStart) {
    TextBox box = box_of("aaaa bbbb", 50, 100);
    EXPECT_EQ(box.line_x_of(1, 5), (LineX{100, 0}));
    EXPECT_EQ(box.line_x_of(1, 7), (LineX{120, 20}));
}

TEST(TextBox, IndexAtPicksTheNearestStopOnTheLine) {
    TextBox box = box_of("aaaa bbbb", 50, 100);
    struct Case {
        float x, y;
        std::size_t offset;
    };
    const Case cases[] = {
        {100, 0, 0},     // above the first line: the first line
        {114, 55, 1},    // nearer to 1 than to 2
        {115, 55, 1},    // a tie: the earlier stop
        {116, 55, 2},
        {500, 55, 5},    // right of a wrapped line: its end
        {121, 75, 7},    // the second line
        {121, 1000, 7},  // below the last line: the last line
        {0, 1000, 5},
    };
    for (const Case& c : cases) EXPECT_EQ(box.index_at(c.x, c.y), c.offset) << c.x << ", " << c.y;
}

TEST(TextBox, SelectionOverTwoLines) {
    TextBox box = box_of("aaaa bbbb", 50, 100);
    std::vector<Rect> rects = box.selection_rects(2, 7);
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_EQ(rects[0], (Rect{120, 50, (150 + 0.3f * 16) - 120, 20}));  // past the line's end: its break shows
    EXPECT_EQ(rects[1], (Rect{100, 70, 20, 20}));
    EXPECT_TRUE(box.selection_rects(3, 3).empty());
    EXPECT_TRUE(box.selection_rects(4, 2).empty());
}

TEST(TextBox, EmptyLineInsideASelection) {
    TextBox box = box_of("ab\n\ncd", 1000, 100);
    std::vector<Rect> rects = box.selection_rects(1, 5);
    ASSERT_EQ(rects.size(), 3u);
    EXPECT_EQ(rects[1], (Rect{100, 70, (100 + 0.3f * 16) - 100, 20}));
}

TEST(TextBox, NoLinesNoCaret) {
    TextBox box = box_of("ab", 1000, 100);
    TextLayout empty = *box.layout;
    empty.lines.clear();
    box.layout = Shared<TextLayout>::make(std::move(empty));
    EXPECT_EQ(box.index_at(0, 0), 0u);
    EXPECT_TRUE(box.selection_rects(0, 2).empty());
}

}  // namespace
