// Text leaves over the fixed-advance shaper (10 px a character; ascent 12, descent 4): building them from
// text nodes with spans (simple and rich paths), their caches of object sizes and layouts, columns and
// line clamp.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "design-core/compute/computed.h"
#include "design-core/text/leaf.h"
#include "fixed_shaper.h"

using namespace design_core;
using design_core::testing::CountingShaper;
using design_core::testing::FixedShaper;

namespace {

Style css(std::initializer_list<std::pair<const char*, const char*>> declarations) {
    Style style;
    for (const auto& [name, value] : declarations) style.set(name, value);
    return style;
}

// The offsets are bytes and go into the Span unchecked, so a test can pass reversed or oversized
// ranges on purpose.
Span span(std::size_t start, std::size_t end, Style style, std::string tag = "span") {
    return Span{std::move(tag), {}, std::move(style), start, end};
}

// The node is computed directly under a root of initial values, so rem lengths resolve against the
// root's 16 px whatever font size `style` sets: 2rem gives 32 px below.
Computed node_style(const Style& style) {
    const Inherited root = Inherited::initial("Test Sans");
    return compute(StyledNode{"p", NodeKind::Text, style}, ParentContext::root(root), StyleEnv{});
}

// Builds the leaf with a shaper of its own, so a CountingShaper in a test counts just the calls
// its layouts make. A test that passes its own style replaces the default one and loses the 20 px
// line height unless it repeats it.
TextLeaf leaf_of(std::string_view text, std::vector<Span> spans = {}, const Style& style = css({{"line-height", "20px"}})) {
    FixedShaper shaper;
    return build_text_leaf(text, spans, node_style(style), StyleEnv{}, shaper);
}

std::vector<TextRange> ranges(const TextLeaf& leaf) {
    std::vector<TextRange> out;
    for (const TextSegment& s : leaf.segment_list()) out.push_back({s.start, s.end});
    return out;
}

// An empty segment list is what marks the simple path: the leaf's own style covers the whole text.
// Building lays nothing out, so the caches start empty too.
TEST(BuildTextLeaf, PlainTextTakesTheSimplePath) {
    TextLeaf leaf = leaf_of("hello");
    EXPECT_EQ(*leaf.text, "hello");
    EXPECT_TRUE(leaf.segment_list().empty());
    EXPECT_TRUE(leaf.inline_boxes->empty());
    EXPECT_TRUE(leaf.atomic_range_list().empty());
    EXPECT_EQ(leaf.scale, 2);
    EXPECT_TRUE(leaf.line_layouts.empty() && leaf.measured.empty() && leaf.objects.empty() && !leaf.last_layout);
}

// Neither case has spans, yet each needs a segment to carry the property: one that covers all five
// bytes and has a style equal to the leaf's.
TEST(BuildTextLeaf, WordSpacingOrIndentTakesTheRichPath) {
    for (const char* property : {"word-spacing", "text-indent"}) {
        TextLeaf leaf = leaf_of("hello", {}, css({{property, "2px"}}));
        ASSERT_EQ(ranges(leaf), (std::vector<TextRange>{{0, 5}})) << property;
        EXPECT_EQ(*leaf.segment_list()[0].style, *leaf.style);
        EXPECT_FALSE(leaf.segment_list()[0].object);
    }
}

TEST(BuildTextLeaf, PaddedSpanAddsSpacingAtItsEdges) {
    TextLeaf leaf = leaf_of("hello", {span(1, 4, css({{"padding", "4px"}, {"background-color", "red"}, {"font-weight", "700"}}))});
    // The span's edges cut the text into three, and the horizontal padding becomes spacing on the
    // middle segment alone; the neighbours keep 0, or the gap would count twice.
    ASSERT_EQ(ranges(leaf), (std::vector<TextRange>{{0, 1}, {1, 4}, {4, 5}}));
    const auto s = leaf.segment_list();
    EXPECT_EQ(s[0].spacing_before, 0);
    EXPECT_EQ(s[1].spacing_before, 4);
    EXPECT_EQ(s[1].spacing_after, 4);
    EXPECT_EQ(s[2].spacing_before, 0);
    EXPECT_EQ(s[1].style->font_weight, 700);
    EXPECT_EQ(s[0].style->font_weight, 400);
    ASSERT_EQ(leaf.inline_boxes->size(), 1u);
    const InlineBox& box = (*leaf.inline_boxes)[0];
    EXPECT_EQ(box.start, 1u);
    EXPECT_EQ(box.end, 4u);
    EXPECT_EQ(box.padding, (std::array<float, 4>{4, 4, 4, 4}));
    // The box reaches the font's ascent and descent from the baseline; neither the padding nor the
    // 20 px line height is part of these two numbers.
    EXPECT_EQ(box.above, 12);
    EXPECT_EQ(box.below, 4);
}

TEST(BuildTextLeaf, VerticalAlignShifts) {
    struct Case {
        const char* paragraph_size;
        const char* span_size;
        const char* align;
        float shift;
    };
    // A negative shift raises the text. An em counts the span's own font size (2 * 10 = 20), a rem
    // the root's (2 * 16 = 32), while super and sub take the paragraph's: 20 / 5 + 1 = 5 px down.
    const Case cases[] = {
        {"20px", "20px", "super", -(20.0f / 3 + 1)},
        {"20px", "10px", "sub", 20.0f / 5 + 1},  // against the paragraph's size, not the span's
        {"16px", "10px", "2em", -20},
        {"16px", "10px", "2rem", -32},
        {"16px", "10px", "3px", -3},
        {"16px", "10px", "50%", -0.0f},
        {"16px", "10px", "middle", 0},  // middle shifts inline-blocks only
        {"16px", "10px", "wobbly", 0},
    };
    for (const Case& c : cases) {
        TextLeaf leaf = leaf_of("abc", {span(1, 2, css({{"font-size", c.span_size}, {"vertical-align", c.align}}))},
                                css({{"font-size", c.paragraph_size}}));
        ASSERT_EQ(leaf.segment_list().size(), 3u) << c.align;
        const float shift = leaf.segment_list()[1].shift;
        EXPECT_EQ(shift, c.shift) << c.align;
        // EXPECT_EQ holds 0 and -0 equal, so the sign bit is compared separately; the 50% case
        // expects a negative zero.
        EXPECT_EQ(std::signbit(shift), std::signbit(c.shift)) << c.align;
        EXPECT_EQ(leaf.segment_list()[0].shift, 0) << c.align;
    }
}

TEST(BuildTextLeaf, ObjectPlaceholderIsASegmentOfItsOwn) {
    // The placeholder U+FFFC takes three bytes, hence the range 1 to 4. The literal is split
    // before "b" because b is a hex digit and would otherwise be read as part of the \xBC escape.
    TextLeaf leaf = leaf_of("a\xEF\xBF\xBC" "b", {span(0, 5, css({{"padding-left", "3px"}}))});
    ASSERT_EQ(ranges(leaf), (std::vector<TextRange>{{0, 1}, {1, 4}, {4, 5}}));
    const auto s = leaf.segment_list();
    EXPECT_TRUE(s[1].object);
    EXPECT_FALSE(s[0].object || s[2].object);
    // The span covers all three segments, but its left padding belongs to its start edge and so
    // goes to the first one, not to each piece.
    EXPECT_EQ(s[0].spacing_before, 3);
    EXPECT_EQ(s[1].spacing_before, 0);
}

TEST(BuildTextLeaf, SpanTransformsThatChangeTheLengthAreNotApplied) {
    EXPECT_EQ(*leaf_of("ab cd", {span(0, 2, css({{"text-transform", "uppercase"}}))}).text, "AB cd");
    // Upper-casing the dotless i (two bytes) gives I (one byte): the span keeps its letters.
    EXPECT_EQ(*leaf_of("\xC4\xB1x cd", {span(0, 3, css({{"text-transform", "uppercase"}}))}).text, "\xC4\xB1x cd");
}

TEST(BuildTextLeaf, NestedSpansOfOneRange) {
    TextLeaf leaf = leaf_of("abc", {span(0, 3, css({{"font-size", "20px"}, {"color", "red"}})),
                                    span(0, 3, css({{"color", "blue"}}))});
    ASSERT_EQ(leaf.segment_list().size(), 1u);
    const TextStyle& style = *leaf.segment_list()[0].style;
    EXPECT_EQ(style.color, Color::parse("blue").value());  // the later span wins
    EXPECT_EQ(style.font_size, 20);                         // inherited from the earlier one
}

TEST(BuildTextLeaf, InlineBlockSpansAreAtomicAndReachAboveAndBelow) {
    TextLeaf leaf = leaf_of("a bc d", {span(2, 4, css({{"display", "inline-block"}, {"padding", "2px"}, {"margin-top", "3px"}}))});
    EXPECT_EQ(leaf.atomic_range_list().size(), 1u);
    EXPECT_EQ(leaf.atomic_range_list()[0], (TextRange{2, 4}));
    const TextSegment& s = leaf.segment_list()[1];
    // The 16 px of ascent and descent leave 4 px of a 20 px line, 2 on each side: the baseline is
    // at 2 + 12 = 14, with 20 - 14 = 6 below it.
    EXPECT_EQ(s.top, 3 + 2 + 14);   // margin, padding and the baseline split B of a 20 px line
    EXPECT_EQ(s.bottom, 6 + 2);     // the line's part below the baseline and the padding
}

TEST(BuildTextLeaf, BadSpansAreClampedWithoutReadingOutside) {
    // The text is five bytes, with characters starting at 0, 2 and 3. The spans are, in turn,
    // reversed, too long, starting inside the first é, and wholly past the end. The two that ask
    // for upper case must leave the text as it is.
    const std::vector<Span> bad{span(4, 1, css({{"color", "red"}, {"text-transform", "uppercase"}})),
                                span(2, 100, css({{"padding", "1px"}})), span(1, 2, css({{"text-transform", "uppercase"}})),
                                span(SIZE_MAX, SIZE_MAX, css({}))};
    TextLeaf leaf = leaf_of("\xC3\xA9t\xC3\xA9", bad);  // é t é
    EXPECT_EQ(*leaf.text, "\xC3\xA9t\xC3\xA9");
    // Walks the segments to show that they still tile the text: each starts where the previous one
    // ended, none is empty, and the last ends at the text's end.
    std::size_t at = 0;
    for (const TextSegment& s : leaf.segment_list()) {
        EXPECT_EQ(s.start, at);
        EXPECT_LT(s.start, s.end);
        at = s.end;
    }
    EXPECT_EQ(at, leaf.text->size());
}

TEST(BuildTextLeaf, ManySpansMakeOneSegmentEach) {
    std::string text;
    std::vector<Span> spans;
    for (std::size_t i = 0; i < 10000; ++i) {
        // The range is taken before its three bytes are appended, so text.size() is still the
        // span's start. The weights alternate so that neighbouring spans differ in style.
        spans.push_back(span(text.size(), text.size() + 3, css({{"font-weight", i % 2 ? "700" : "400"}})));
        text += "ab ";
    }
    TextLeaf leaf = leaf_of(text, spans);
    EXPECT_EQ(leaf.segment_list().size(), 10000u);
}

// ---- The leaf's caches ----

TEST(TextLeafLayout, SameWidthReusesTheLayout) {
    FixedShaper fixed;
    CountingShaper shaper(fixed);
    TextLeaf leaf = leaf_of("aaaa bbbb cccc");
    Shared<TextLayout> first = leaf.layout(100.0f, shaper);
    // The count is taken after the first layout, so any later increase would mean that the second
    // request shaped the text again.
    const std::size_t calls = shaper.shape_calls;
    Shared<TextLayout> again = leaf.layout(100.0f, shaper);
    EXPECT_TRUE(first.same(again));
    EXPECT_TRUE(leaf.last_layout.same(first));
    EXPECT_EQ(shaper.shape_calls, calls);
    EXPECT_FALSE(leaf.layout(std::nullopt, shaper).same(first));
    EXPECT_FALSE(leaf.layout(-0.0f, shaper).same(leaf.layout(0.0f, shaper)));  // keys compare by bits
}

TEST(TextLeafLayout, SeventhWidthEvictsTheOldest) {
    FixedShaper fixed;
    CountingShaper shaper(fixed);
    TextLeaf leaf = leaf_of("aaaa bbbb cccc");
    // Seven widths, 100 to 106, go into a cache of six, which pushes out 100 and leaves 101 to
    // 106.
    for (float w = 100; w < 107; ++w) leaf.layout(w, shaper);
    EXPECT_EQ(leaf.line_layouts.size(), 6u);
    shaper.reset();
    // The widths still held are asked for first; the miss at 100 adds a new entry and could itself
    // push out one of them.
    leaf.layout(106.0f, shaper);
    leaf.layout(101.0f, shaper);
    EXPECT_EQ(shaper.shape_calls, 0u);
    leaf.layout(100.0f, shaper);
    EXPECT_EQ(shaper.shape_calls, 1u);
}

// The object's first field is the byte offset of its placeholder segment, here 1. Objects are
// attached after building, and their sizes come separately through measured_objects, which the
// tests call before laying out at that width.
TextLeaf object_leaf() {
    TextLeaf leaf = leaf_of("a\xEF\xBF\xBC" "b");
    leaf.objects = {InlineObject{1, box_layout::NodeId{7, 0}, ObjectAlign::Baseline, 0}};
    return leaf;
}

TEST(TextLeafLayout, ChangedObjectSizesDropOnlyThatWidthsLayout) {
    FixedShaper fixed;
    CountingShaper shaper(fixed);
    TextLeaf leaf = object_leaf();
    // The four numbers are the space before and after the baseline point and the reach above and
    // below it. The line is then 10 + 50 + 0 + 10 = 70 px wide.
    leaf.measured_objects(300.0f, {{50, 0, 20, 4}});
    leaf.measured_objects(200.0f, {{50, 0, 20, 4}});
    Shared<TextLayout> at300 = leaf.layout(300.0f, shaper);
    Shared<TextLayout> at200 = leaf.layout(200.0f, shaper);
    EXPECT_EQ(at300->lines[0].width, 70);

    leaf.measured_objects(300.0f, {{50, 0, 20, 4}});  // the same sizes: everything stays
    EXPECT_TRUE(leaf.layout(300.0f, shaper).same(at300));

    // New sizes under an existing width replace the old ones and invalidate the layout made from
    // them: 10 + 60 + 10 = 80 px. The layout at 200 px has its own sizes and must remain the same
    // object.
    leaf.measured_objects(300.0f, {{60, 0, 20, 4}});
    Shared<TextLayout> again = leaf.layout(300.0f, shaper);
    EXPECT_FALSE(again.same(at300));
    EXPECT_EQ(again->lines[0].width, 80);
    EXPECT_TRUE(leaf.layout(200.0f, shaper).same(at200));
}

TEST(TextLeafLayout, MeasuredCacheKeepsEightWidths) {
    TextLeaf leaf = object_leaf();
    for (float w = 0; w < 9; ++w) leaf.measured_objects(w, {{w, 0, 0, 0}});
    ASSERT_EQ(leaf.measured.size(), 8u);
    // The first entry (the placed width's, which the layout moves there) stays; the next oldest goes.
    EXPECT_EQ(leaf.measured.front().first, 0.0f);
    // Width 1 was the second entry and is the one dropped when the ninth arrives, so 2 now follows
    // 0.
    EXPECT_EQ(leaf.measured[1].first, 2.0f);
    EXPECT_EQ(leaf.measured.back().first, 8.0f);
}

TEST(TextLeafLayout, ObjectAlignmentShifts) {
    struct Case {
        ObjectAlign align;
        float value;
        float shift;
    };
    // above 20, below 4.
    const Case cases[] = {{ObjectAlign::Baseline, 5, 0}, {ObjectAlign::Shift, 5, 5}, {ObjectAlign::Middle, 8, 4},
                          {ObjectAlign::Top, 12, 8},     {ObjectAlign::Bottom, 4, 0}};
    FixedShaper shaper;
    for (const Case& c : cases) {
        TextLeaf leaf = object_leaf();
        leaf.objects[0].align = c.align;
        leaf.objects[0].value = c.value;
        leaf.measured_objects(std::nullopt, {{5, 2, 20, 4}});
        Shared<TextLayout> layout = leaf.layout(std::nullopt, shaper);
        // The shift is read from the layout's segments, where the object's measured sizes have
        // been applied. Positive moves it down: Top with value 12 lowers a 20 px reach by 8, and
        // Baseline ignores its value of 5.
        const TextSegment& s = layout->segments[1];
        EXPECT_EQ(s.shift, c.shift) << static_cast<int>(c.align);
        EXPECT_EQ(s.spacing_before, 5);
        EXPECT_EQ(s.spacing_after, 2);
        // The object of kind top reaches exactly `value` above the baseline.
        if (c.align == ObjectAlign::Top) {
            EXPECT_EQ(s.top - s.shift, 12);
        }
    }
}

TEST(TextLeafLayout, ObjectsOutsideTheSegmentsAreSkipped) {
    FixedShaper shaper;
    TextLeaf leaf = object_leaf();
    // Offset 99 lies beyond the five-byte text, and one size is given for two objects. The first
    // object must still be placed: 10 + 5 + 10 = 25 px.
    leaf.objects.push_back({99, {}, ObjectAlign::Shift, 3});
    leaf.measured_objects(std::nullopt, {{5, 0, 20, 4}});  // fewer sizes than objects
    EXPECT_EQ(leaf.layout(std::nullopt, shaper)->lines[0].width, 25);
}

Style clamped(const char* clamp) {
    return css({{"line-height", "20px"}, {"-webkit-line-clamp", clamp}});
}

TEST(TextLeafLayout, LineClamp) {
    FixedShaper shaper;
    // A word is 40 px and two with a space are 90, so at 60 px each of the five words has a line
    // of its own. The clamp keeps two, and the ellipsis goes on the last line kept, index 1.
    TextLeaf two = leaf_of("aaaa bbbb cccc dddd eeee", {}, clamped("2"));
    ASSERT_EQ(two.style->text_extras().line_clamp, 2u);
    Shared<TextLayout> layout = two.layout(60.0f, shaper);
    ASSERT_EQ(layout->lines.size(), 2u);
    ASSERT_EQ(layout->ellipses.size(), 1u);
    EXPECT_EQ(layout->ellipses[0].line, 1u);
    EXPECT_EQ(layout->height, 40);

    // A clamp equal to the number of lines cuts nothing, so there is no ellipsis and the height is
    // the full 5 * 20 px.
    TextLeaf five = leaf_of("aaaa bbbb cccc dddd eeee", {}, clamped("5"));
    layout = five.layout(60.0f, shaper);
    EXPECT_EQ(layout->lines.size(), 5u);
    EXPECT_TRUE(layout->ellipses.empty());
    EXPECT_EQ(layout->height, 100);
}

TEST(TextLeafLayout, TwoColumns) {
    FixedShaper shaper;
    // Two words fill a column of (300 - 20) / 2 = 140 px exactly.
    TextLeaf leaf = leaf_of("aaaaaa bbbbbbb cccccc ddddddd", {},
                            css({{"line-height", "20px"}, {"column-count", "2"}, {"column-gap", "20px"}}));
    ASSERT_TRUE(leaf.style->text_extras().columns);
    Shared<TextLayout> layout = leaf.layout(300.0f, shaper);
    // The layout's width is that of both columns and the gap, 140 + 20 + 140, not of its widest
    // line. The second line starts the second column at 140 + 20 = 160, so the height is one line.
    EXPECT_EQ(layout->width, 300);
    ASSERT_EQ(layout->lines.size(), 2u);
    EXPECT_EQ(layout->lines[0].width, 140);
    EXPECT_EQ(layout->lines[1].x, 160);
    EXPECT_EQ(layout->height, 20);
}

}  // namespace
