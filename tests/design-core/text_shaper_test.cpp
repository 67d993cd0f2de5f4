/*
 * Checks how shaped text is described and compared: caret stops that pair a byte offset with an x,
 * styles compared by value, and shapers that turn text and a style into a shared paragraph. The
 * first tests feed hand-written stops and glyphs to the free functions. The later ones run whole
 * shapers, first one with fixed advances inside a counting wrapper, then one that reads installed
 * fonts. The last test therefore needs DejaVu Sans on the machine.
 */
#include "design-core/text/shaper.h"

#include <gtest/gtest.h>

#include <limits>

#include "design-core/style/style.h"
#include "fixed_shaper.h"
#include "font_shaper.h"

namespace design_core {
namespace {

TEST(TextShaper, XAtBeforeAtAndInsideClusters) {
    // "ffi" as one ligature cluster at 2, then "x" at 5.
    const std::vector<CaretStop> stops = {{2, 10}, {5, 25}, {6, 31}};
    struct Case {
        std::size_t offset;
        float x;
    };
    // The answer is the x of the last stop at or before the offset. Offsets 3 and 4 lie inside the
    // ligature and give its start, 10; offset 1 comes before the first stop and gives 0; 99 is
    // past the end and gives the last x, 31.
    for (Case c : {Case{0, 0}, Case{1, 0}, Case{2, 10}, Case{3, 10}, Case{4, 10}, Case{5, 25}, Case{6, 31},
                   Case{99, 31}}) {
        EXPECT_EQ(x_at(stops, c.offset), c.x) << c.offset;
    }
    EXPECT_EQ(x_at({}, 3), 0.0f);
}

TEST(TextShaper, StylesCompareFieldByField) {
    TextStyle a;
    a.font_family = Shared<FontFamily>::make(FontFamily{{"Inter", "sans-serif"}});
    TextStyle b = a;
    b.font_family = Shared<FontFamily>::make(FontFamily{{"Inter", "sans-serif"}});
    // Two separate objects with the same names: the handles differ, yet the styles must be equal,
    // so equality looks at the contents.
    EXPECT_FALSE(a.font_family.same(b.font_family));
    EXPECT_EQ(a, b);

    b.font_family = Shared<FontFamily>::make(FontFamily{{"sans-serif", "Inter"}});
    EXPECT_NE(a, b);

    TextStyle nan = a;
    nan.letter_spacing = std::numeric_limits<float>::quiet_NaN();
    TextStyle nan_too = nan;
    // NaN is unequal to itself, so even an exact copy of this style compares as different.
    EXPECT_NE(nan, nan_too);

    TextStyle extras = a;
    extras.extras = text_extras(Style::parse("word-spacing: 0px"), true, a.extras, {0, 0, 16, 16});
    // Declaring the initial value makes a new extras object, but it holds the same values and must
    // not make the style differ.
    EXPECT_FALSE(extras.extras.same(a.extras));
    EXPECT_EQ(extras, a);
    extras.extras = text_extras(Style::parse("direction: rtl"), true, a.extras, {0, 0, 16, 16});
    EXPECT_NE(extras, a);

    TextStyle lh = a;
    lh.line_height = TextLineHeight::multiple(1.5f);
    EXPECT_NE(lh, a);
    TextStyle lh_px = a;
    lh_px.line_height = TextLineHeight::px(1.5f);
    // The same number 1.5 as a multiple and as pixels means two different line heights, so the
    // kind is compared too.
    EXPECT_NE(lh, lh_px);
}

TEST(TextShaper, ClusterPositionsFromGlyphsInVisualOrder) {
    // Only the byte index and the x matter to these functions; the other fields stay zero.
    auto glyph = [](std::uint64_t index, float x) { return PlacedGlyph{index, 0, 0, x, 0, 0, false}; };
    struct Case {
        const char* name;
        std::vector<PlacedGlyph> glyphs;
        std::size_t length;
        // Glyphs carry only their left edges, so the end of the last cluster has to come from the
        // total width.
        float width;
        std::vector<CaretStop> stops;
        bool rtl;
    };
    // Glyphs with the same index share one stop, as the base and its mark do. Right to left, a
    // stop's x is the width minus the cluster's right edge: with width 20, cluster 2 ends where
    // cluster 0 begins, at 12, so its stop is 20 - 12 = 8.
    const Case cases[] = {
        {"empty", {}, 0, 0, {{0, 0}}, false},
        {"ligature", {glyph(0, 0), glyph(3, 12)}, 4, 18, {{0, 0}, {3, 12}, {4, 18}}, false},
        {"base and mark", {glyph(0, 0), glyph(0, 6), glyph(3, 8)}, 4, 14, {{0, 0}, {3, 8}, {4, 14}}, false},
        // Right to left: the glyphs come in visual order, the stops still grow with the byte index.
        {"right to left", {glyph(4, 0), glyph(2, 5), glyph(0, 12)}, 6, 20, {{0, 0}, {2, 8}, {4, 15}, {6, 20}},
         true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cluster_positions(c.glyphs, c.length, c.width), c.stops) << c.name;
        EXPECT_EQ(glyphs_rtl(c.glyphs), c.rtl) << c.name;
    }
}

TEST(TextShaper, FixedShaperAdvancesMetricsAndFallbacks) {
    testing::FixedShaper fixed;
    fixed.advances[U'é'] = 4;
    fixed.fallback_offsets = {3};
    testing::CountingShaper counting(fixed);
    TextStyle style;
    Shared<ShapedParagraph> p = counting.shape("aé…", style);
    // "é" takes two bytes and its own advance of 4, "…" three bytes and the default 10, so the
    // stops lie at bytes 0, 1, 3 and 6.
    EXPECT_EQ(p->positions, (std::vector<CaretStop>{{0, 0}, {1, 10}, {3, 14}, {6, 24}}));
    EXPECT_EQ(p->advance(), 24);
    ASSERT_EQ(p->fallbacks.size(), 1u);
    EXPECT_EQ(p->fallbacks[0].offset, 3u);
    EXPECT_EQ(counting.shape("", style)->positions, (std::vector<CaretStop>{{0, 0}}));

    // All three states have to come through the wrapper unchanged; an empty optional must not turn
    // into false.
    for (std::optional<bool> state : {std::optional<bool>(true), std::optional<bool>(false), std::optional<bool>()}) {
        fixed.font_metrics.extra_ascent = state;
        EXPECT_EQ(counting.metrics(style).extra_ascent, state);
    }
    // The empty text counts as a shape call as well.
    EXPECT_EQ(counting.shape_calls, 2u);
    EXPECT_EQ(counting.metrics_calls, 3u);
}

TEST(FontShaper, ShapesWithTheNamedFontFile) {
    testing::FontShaper shaper;
    auto file = shaper.find("DejaVu Sans", 400, false);
    ASSERT_TRUE(file) << file.error();
    EXPECT_NE(file.value().path.find("DejaVuSans.ttf"), std::string::npos);
    EXPECT_NE(shaper.find("DejaVu Sans", 700, true).value().path, file.value().path);

    auto missing = shaper.find("No Such Family", 400, false);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "font 'No Such Family' is not installed");

    TextStyle style = testing::font_style("DejaVu Sans", 16);
    // DejaVu Sans: "a" advances 1255 of 2048 units per em.
    Shared<ShapedParagraph> a = shaper.shape("a", style);
    EXPECT_FLOAT_EQ(a->advance(), 1255.0f * 16 / 2048);
    // A repeated request returns the very same object, and the count stays at 1 because nothing
    // was shaped again.
    EXPECT_TRUE(shaper.shape("a", style).same(a));
    EXPECT_EQ(shaper.shapes_made(), 1u);

    // Kerning pulls "AV" together unless kerning is off.
    float kerned = shaper.shape("AV", style)->advance();
    float plain = shaper.shape("AV", testing::font_style("DejaVu Sans", 16, 400, false, "\"kern\" 0"))->advance();
    EXPECT_LT(kerned, plain);

    // Hebrew comes back right to left with stops growing by byte index.
    Shared<ShapedParagraph> hebrew = shaper.shape("שלום", style);
    EXPECT_TRUE(hebrew->rtl);
    // Four letters of two bytes each give four stops, and the end of the text gives the fifth.
    ASSERT_EQ(hebrew->positions.size(), 5u);
    for (std::size_t i = 1; i < hebrew->positions.size(); ++i) {
        EXPECT_LT(hebrew->positions[i - 1].offset, hebrew->positions[i].offset);
        EXPECT_LT(hebrew->positions[i - 1].x, hebrew->positions[i].x);
    }

    FontMetrics m = shaper.metrics(style);
    EXPECT_GT(m.ascent, m.x_height);
    EXPECT_GT(m.descent, 0);
    EXPECT_GT(m.x_height, 0);
    EXPECT_EQ(m.extra_ascent, false);
}

}  // namespace
}  // namespace design_core
