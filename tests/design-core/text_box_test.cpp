// Caret and selection geometry of placed texts over the fixed-advance shaper (10 px a character, 20 px
// lines).

#include <gtest/gtest.h>

#include <vector>

#include "design-core/text/rich.h"
#include "design-core/text/text_box.h"
#include "fixed_shaper.h"
#include "font_shaper.h"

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

// Where glyphs and decorations sit, against Chromium's screenshots (headless, --font-render-hinting=none,
// the device scale by emulation; the bottom edge of an "H" on each line). Lines are laid out with the real
// fonts at the engine's scale 2 and painted at device scales 1 and 2: Liberation's descents round down,
// so at scale 2 their ascents give a pixel, and line boxes at fractions of a pixel paint from whole ones.
TEST(TextBox, PaintedBaselinesAsChromiumPaintsThem) {
    struct Case {
        const char* name;
        const char* family;
        float size;
        TextLineHeight line_height;
        const char* span_family;  // the font of a span from the second character; none: one font
        float span_size;
        float y;  // the text box's
        std::size_t line;
        float at_1;  // Chromium's baselines, canvas y
        float at_2;
    };
    const TextLineHeight normal = TextLineHeight::normal();
    const TextLineHeight solid = TextLineHeight::multiple(1);
    const TextLineHeight lh19_25 = TextLineHeight::px(19.25f), lh19_5 = TextLineHeight::px(19.5f);
    const TextLineHeight lh21 = TextLineHeight::px(21);
    const char* dejavu = "DejaVu Sans";
    const char* sans = "Liberation Sans";
    const char* serif = "Liberation Serif";
    const Case cases[] = {
        {"DejaVu 16", dejavu, 16, normal, nullptr, 0, 10, 0, 25, 25},
        {"Liberation 16", sans, 16, normal, nullptr, 0, 10, 0, 24, 23},
        {"Liberation 16 from a half pixel", sans, 16, normal, nullptr, 0, 250.5f, 0, 265, 264},
        {"DejaVu 16 from a quarter", dejavu, 16, normal, nullptr, 0, 10.25f, 0, 25, 25},
        {"DejaVu 16 from three quarters", dejavu, 16, normal, nullptr, 0, 10.75f, 0, 26, 26},
        {"Liberation 16 on 19.5 px, line 2", sans, 16, lh19_5, nullptr, 0, 10, 1, 45, 44},
        {"Liberation 16 on 19.5 px, line 4", sans, 16, lh19_5, nullptr, 0, 10, 3, 84, 83},
        {"DejaVu 16 on 19.5 px, line 2", dejavu, 16, lh19_5, nullptr, 0, 10, 1, 45, 45},
        {"DejaVu 16 on 19.5 px, line 4", dejavu, 16, lh19_5, nullptr, 0, 10, 3, 84, 84},
        {"DejaVu 16 on 19.25 px, line 2", dejavu, 16, lh19_25, nullptr, 0, 10, 1, 44, 44},
        {"DejaVu 16 on 19.25 px, line 3", dejavu, 16, lh19_25, nullptr, 0, 10, 2, 64, 64},
        {"Liberation Serif 24 set solid, line 2", serif, 24, solid, nullptr, 0, 130, 1, 174, 173},
        {"Liberation 16 on 21 px from a half pixel", sans, 16, lh21, nullptr, 0, 130.5f, 0, 147, 146},
        {"the same, line 2", sans, 16, lh21, nullptr, 0, 130.5f, 1, 168, 167},
        // The tallest ascent at each scale sets the baseline.
        {"Liberation 16 with a 24 px span", sans, 16, normal, sans, 24, 130, 0, 152, 151},
        {"DejaVu 16 with a Liberation span", dejavu, 16, normal, sans, 16, 130, 0, 145, 145},
        {"Liberation 16 with a DejaVu span", sans, 16, normal, dejavu, 16, 130, 0, 145, 145},
    };
    design_core::testing::FontShaper shaper;
    for (const Case& c : cases) {
        TextStyle style = design_core::testing::font_style(c.family, c.size);
        style.line_height = c.line_height;
        TextBox box;
        if (c.span_family == nullptr) {
            box.text = Shared<std::string>::make("H\nH\nH\nH");
            box.layout = Shared<TextLayout>::make(layout_text(*box.text, style, true, shaper, 100, 2));
        } else {
            TextStyle span = design_core::testing::font_style(c.span_family, c.span_size);
            span.line_height = c.line_height;
            const std::vector<TextSegment> segments{{Shared<TextStyle>::make(style), 0, 1},
                                                    {Shared<TextStyle>::make(span), 1, 2}};
            box.text = Shared<std::string>::make("HH");
            box.layout = Shared<TextLayout>::make(
                layout_rich_around(*box.text, style, segments, {}, true, {}, shaper, 100, 2));
        }
        box.style = Shared<TextStyle>::make(style);
        box.y = c.y;
        ASSERT_LT(c.line, box.layout->lines.size()) << c.name;
        EXPECT_EQ(box.painted_baseline(c.line, 1), c.at_1) << c.name;
        EXPECT_EQ(box.painted_baseline(c.line, 2), c.at_2) << c.name;
    }
}

}  // namespace
