// The application's shaper and its cache over the installed fonts of the test machine.
#include "app/text/shaper.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "font_files.h"

using design_core::ShapedParagraph;
using design_core::Shared;
using design_core::TextStyle;
using olvik::FontResolver;
using olvik::ShapeCache;
using olvik::ToolkitShaper;

namespace {

TextStyle style_of(std::vector<std::string> families, float size = 16, std::uint16_t weight = 400) {
    TextStyle style;
    style.font_family = Shared<design_core::FontFamily>::make(design_core::FontFamily{std::move(families)});
    style.font_size = size;
    style.font_weight = weight;
    return style;
}

struct Fixture {
    olvik::text::TextSystem text;
    FontResolver resolver;
    ShapeCache cache;
    ToolkitShaper shaper{text, cache, resolver};

    Fixture() { resolver.set_installed(olvik::installed_font_names(text)); }
    explicit Fixture(FontResolver custom) : resolver(std::move(custom)) {
        resolver.set_installed(olvik::installed_font_names(text));
    }
};

std::vector<std::size_t> offsets(const ShapedParagraph& p) {
    std::vector<std::size_t> out;
    for (const auto& stop : p.positions) out.push_back(stop.offset);
    return out;
}

bool increasing(const ShapedParagraph& p) {
    for (std::size_t i = 1; i < p.positions.size(); ++i) {
        if (p.positions[i].offset <= p.positions[i - 1].offset || p.positions[i].x < p.positions[i - 1].x)
            return false;
    }
    return true;
}

// Sets an environment variable for one scope.
struct ScopedEnv {
    const char* name;
    ScopedEnv(const char* n, const char* value) : name(n) { setenv(n, value, 1); }
    ~ScopedEnv() { unsetenv(name); }
};

}  // namespace

TEST(ToolkitShaper, RepeatsAnswerTheSameParagraph) {
    Fixture f;
    auto first = f.shaper.shape("Hello", style_of({"DejaVu Sans"}));
    auto again = f.shaper.shape("Hello", style_of({"DejaVu Sans"}));  // equal, separately made lists
    EXPECT_TRUE(first.same(again));
    EXPECT_EQ(f.cache.size(), 1u);
    auto nudged = f.shaper.shape("Hello", style_of({"DejaVu Sans"}, 16.000002f));
    EXPECT_FALSE(first.same(nudged));
    EXPECT_EQ(f.cache.size(), 2u);
}

TEST(ToolkitShaper, ParagraphsOfEdgeCases) {
    Fixture f;
    struct Case {
        const char* what;
        const char* family;
        std::string text;
        std::vector<std::size_t> offsets;  // empty: not checked
        bool rtl;
    };
    const std::vector<Case> cases = {
        {"empty text", "DejaVu Sans", "", {0}, false},
        {"a ligature has one entry", "DejaVu Sans", "office", {0, 1, 4, 5, 6}, false},
        {"a base and its mark share one entry", "DejaVu Sans", "q\u0301x", {0, 3, 4}, false},
        {"Hebrew", "DejaVu Sans", "שלום עולם", {}, true},
        {"Arabic", "Noto Sans Arabic", "مرحبا بالعالم", {}, true},
    };
    for (const Case& c : cases) {
        auto p = f.shaper.shape(c.text, style_of({c.family}));
        if (!c.offsets.empty()) {
            EXPECT_EQ(offsets(*p), c.offsets) << c.what;
        }
        EXPECT_EQ(p->rtl, c.rtl) << c.what;
        EXPECT_TRUE(increasing(*p)) << c.what;
        EXPECT_EQ(p->positions.back().offset, c.text.size()) << c.what;
        EXPECT_TRUE(p->fallbacks.empty()) << c.what;
    }
    auto empty = f.shaper.shape("", style_of({"DejaVu Sans"}));
    EXPECT_TRUE(empty->glyphs.empty());
    EXPECT_EQ(empty->advance(), 0);
    // The mark sits on its base: two glyphs at one byte index, the advance of both in one entry.
    auto marked = f.shaper.shape("q\u0301x", style_of({"DejaVu Sans"}));
    ASSERT_EQ(marked->glyphs.size(), 3u);
    EXPECT_EQ(marked->glyphs[0].index, marked->glyphs[1].index);
    auto q = f.shaper.shape("q", style_of({"DejaVu Sans"}));
    EXPECT_FLOAT_EQ(marked->positions[1].x, q->advance());
}

TEST(ToolkitShaper, GlyphsFromOtherFontsCarryTheirMetrics) {
    Fixture f;
    // DejaVu Sans has neither the Devanagari word nor the check mark (it has 😀, which stays in it).
    auto p = f.shaper.shape("Ab नमस्ते ✅", style_of({"DejaVu Sans"}));
    ASSERT_FALSE(p->fallbacks.empty());
    std::size_t devanagari = 3;  // the byte offset where the Devanagari word starts
    EXPECT_EQ(p->fallbacks.front().offset, devanagari);
    EXPECT_GT(p->fallbacks.front().ascent, 0);
    bool emoji = false;
    for (const auto& g : p->glyphs) emoji = emoji || g.emoji;
    EXPECT_TRUE(emoji);
    for (const auto& fb : p->fallbacks) {
        EXPECT_GE(fb.offset, devanagari);
    }
}

TEST(ToolkitShaper, WebFontRangesSplitTheText) {
    Fixture f;
    // A web font for the CSS family "Brand" limited to Latin-1: DejaVu Sans under its own name.
    ASSERT_TRUE(f.text.add_fonts(
        {olvik::text::FontBytes::make(olvik::testing::read_bytes(olvik::testing::kDejaVuSans))}));
    f.resolver.set_installed(olvik::installed_font_names(f.text));
    f.resolver.add_web_font({"Brand", "DejaVu Sans", std::vector<olvik::UnicodeRange>{{0, 0xFF}}, {}});
    const std::string text = "Caf\u00e9 \u65e5\u672c";  // "Café " is 6 bytes, the ideographs 6 more

    std::vector<olvik::WebFont> faces = {{"Brand", "DejaVu Sans", std::vector<olvik::UnicodeRange>{{0, 0xFF}}, {}}};
    auto runs = ToolkitShaper::face_choices(text, faces);
    ASSERT_EQ(runs.size(), 7u);
    EXPECT_EQ(runs[4], (std::pair<std::size_t, int>{5, 0}));  // the space, inside the range
    EXPECT_EQ(runs[5], (std::pair<std::size_t, int>{6, -1}));

    auto p = f.shaper.shape(text, style_of({"Brand", "Liberation Serif"}));
    std::vector<std::size_t> fallback_offsets;
    for (const auto& fb : p->fallbacks) fallback_offsets.push_back(fb.offset);
    EXPECT_EQ(fallback_offsets, (std::vector<std::size_t>{6, 9}));
    auto brand = f.text.font_id(olvik::text::font_description("DejaVu Sans"));
    for (const auto& g : p->glyphs) EXPECT_EQ(g.font == brand, g.index < 6) << g.index;

    // All within the ranges: one run, nothing from another font.
    EXPECT_TRUE(f.shaper.shape("Caf\u00e9", style_of({"Brand", "Liberation Serif"}))->fallbacks.empty());
    // The web font alone: the ideographs take the font of an empty list (the serif substitute).
    auto alone = f.shaper.shape(text, style_of({"Brand"}));
    EXPECT_EQ(alone->fallbacks.size(), 2u);
}

TEST(ToolkitShaper, EachCharacterTakesTheLastRuleWhoseRangeHoldsIt) {
    using Ranges = std::vector<olvik::UnicodeRange>;
    // A family over three rules: everything, then Latin-1, then the digits.
    std::vector<olvik::WebFont> faces = {{"Split", "All", std::nullopt, {}},
                                         {"Split", "Latin", Ranges{{0x20, 0xFF}}, {}},
                                         {"Split", "Digits", Ranges{{0x30, 0x39}}, {}}};
    std::vector<olvik::WebFont> greek = {{"Greek", "Greek", Ranges{{0x370, 0x3FF}}, {}}};
    struct Case {
        std::string text;
        std::vector<olvik::WebFont>* faces;
        std::vector<int> choices;
    };
    std::vector<Case> cases = {
        {"a1\u03b1", &faces, {1, 2, 0}},
        {" 1 a", &faces, {1, 2, 1, 1}},              // a space is chosen by the ranges as a letter is
        {"a\u03b1 b", &greek, {-1, 0, -1, -1}},     // outside every range: the families after
        {"\t1\n", &faces, {2, 2, 2}},               // control characters go with the text beside them
        {"\t", &faces, {1}},                        // only controls: the face a space would take
    };
    for (const Case& c : cases) {
        std::vector<int> got;
        for (auto [offset, choice] : ToolkitShaper::face_choices(c.text, *c.faces)) got.push_back(choice);
        EXPECT_EQ(got, c.choices) << c.text;
    }
}

TEST(ToolkitShaper, AFamilySplitOverRulesDrawsEachRangeFromItsFile) {
    Fixture f;
    auto serif = olvik::text::FontBytes::make(olvik::testing::read_bytes(OLVIK_WEBFONT_FIXTURES "/serif.ttf"));
    auto mono = olvik::text::FontBytes::make(olvik::testing::read_bytes(OLVIK_WEBFONT_FIXTURES "/mono.ttf"));
    ASSERT_TRUE(f.text.add_fonts({serif, mono}));
    f.resolver.set_installed(olvik::installed_font_names(f.text));
    // Digits from the second file; Greek only from the first rule's file, though the second holds none.
    f.resolver.add_web_font({"Split", "Olvik Serif Sample", std::vector<olvik::UnicodeRange>{{0, 0x7F}, {0x370, 0x3FF}}, serif});
    f.resolver.add_web_font({"Split", "Olvik Mono Sample", std::vector<olvik::UnicodeRange>{{0x30, 0x39}}, mono});
    // The same face added again (the editor adds every font on each change) keeps one place.
    f.resolver.add_web_font({"Split", "Olvik Mono Sample", std::vector<olvik::UnicodeRange>{{0x30, 0x39}}, mono});
    EXPECT_EQ(f.resolver.web_faces("split").size(), 2u);
    auto p = f.shaper.shape("ab 12 \u03b1", style_of({"Split", "monospace"}));
    auto serif_id = f.text.font_id(olvik::text::font_description("Olvik Serif Sample"));
    auto mono_id = f.text.font_id(olvik::text::font_description("Olvik Mono Sample"));
    ASSERT_NE(serif_id, mono_id);
    std::vector<std::string> from;
    for (const auto& g : p->glyphs) from.push_back(g.font == serif_id ? "serif" : g.font == mono_id ? "mono" : "other");
    EXPECT_EQ(from, (std::vector<std::string>{"serif", "serif", "serif", "mono", "mono", "serif", "serif"}));
}

TEST(ToolkitShaper, MetricsOfReadableAndUnreadableFonts) {
    Fixture f;
    auto m = f.shaper.metrics(style_of({"DejaVu Sans"}, 16));
    EXPECT_FLOAT_EQ(m.ascent, 1901 * 16 / 2048.0f);
    EXPECT_FLOAT_EQ(m.descent, 483 * 16 / 2048.0f);
    EXPECT_EQ(m.extra_ascent, false);
    EXPECT_EQ(f.resolver.x_height_per_em("DejaVu Sans"), m.x_height / 16);

    Fixture unreadable(FontResolver(
        olvik::fontconfig::best, [](std::string_view) { return std::optional<olvik::text::EmMetrics>(); }));
    auto u = unreadable.shaper.metrics(style_of({"Liberation Serif"}, 20));
    EXPECT_EQ(u.line_gap, 0);
    EXPECT_EQ(u.x_height, 10);
}

TEST(ToolkitShaper, DebugLinesWithTheVariableEmpty) {
    Fixture f;
    ScopedEnv debug("OLVIK_DEBUG_METRICS", "");
    ::testing::internal::CaptureStderr();
    f.shaper.metrics(style_of({"DejaVu Sans", "sans-serif"}, 16));
    f.shaper.metrics(style_of({"DejaVu Sans", "sans-serif"}, 16));  // cached: no second line
    f.shaper.shape("a\u0905", style_of({"Liberation Mono"}, 10));
    std::string printed = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(
        printed.substr(0, printed.find('\n') + 1),
        "metrics [\"DejaVu Sans\", \"sans-serif\"] 400 16: ascent 14.8515625 descent 3.7734375 line gap 0\n");
    EXPECT_NE(printed.find("\nfallback 1 "), std::string::npos) << printed;
    EXPECT_NE(printed.find(" (per em)\n"), std::string::npos) << printed;
}

TEST(ShapeCache, EvictsOldestFirstDownToTheTarget) {
    ShapeCache cache;
    auto key = [](int i) {
        olvik::ShapeKey k;
        k.text = Shared<std::string>::make(std::to_string(i));
        return k;
    };
    auto paragraph = Shared<ShapedParagraph>::make();
    const std::uint64_t mib = 1 << 20;
    for (int i = 0; i < 32; ++i) cache.insert(key(i), paragraph, mib);  // exactly 32 MiB: no eviction
    EXPECT_EQ(cache.bytes(), 32 * mib);
    ASSERT_NE(cache.find(key(0)), nullptr);  // now the most recently used
    cache.insert(key(100), paragraph, 2 * mib);
    // Trimmed to 28 MiB - 2 MiB = 26 MiB, oldest first (1, 2, ...; 0 was used), then the new entry.
    EXPECT_EQ(cache.bytes(), 28 * mib);
    EXPECT_NE(cache.find(key(0)), nullptr);
    for (int i = 1; i <= 6; ++i) EXPECT_EQ(cache.find(key(i)), nullptr) << i;
    EXPECT_NE(cache.find(key(7)), nullptr);
    EXPECT_NE(cache.find(key(100)), nullptr);

    cache.insert(key(200), paragraph, 33 * mib);  // over the limit alone: not stored
    EXPECT_EQ(cache.find(key(200)), nullptr);
    cache.insert(key(7), paragraph, 3 * mib);  // a key stored again replaces its estimate
    EXPECT_EQ(cache.bytes(), 30 * mib);
}

TEST(TextSystemBounds, UnmappedCharactersCostOneSort) {
    olvik::text::TextSystem text;
    std::string many;
    for (int i = 0; i < 1'000'000; ++i) {
        char32_t c = 0xE000 + static_cast<char32_t>(i % 6000);  // private use: no face maps them
        many += static_cast<char>(0xE0 | (c >> 12));
        many += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        many += static_cast<char>(0x80 | (c & 0x3F));
    }
    olvik::text::TextRun run{many.size(), olvik::text::font_description("DejaVu Sans")};
    auto line = text.layout_line(many, 16, std::span(&run, 1));
    EXPECT_EQ(text.fallback_sorts(), 1u);
    std::size_t glyphs = 0;
    for (const auto& r : line.runs) glyphs += r.glyphs.size();
    EXPECT_EQ(glyphs, 1'000'000u);
}

TEST(TextSystemBounds, LongMixedTextsShapeInOnePass) {
    olvik::text::TextSystem text;
    // Alternating Latin and Arabic words: a new item (script and level) every few bytes.
    std::string mixed;
    while (mixed.size() < 2'000'000) mixed += "word \u0645\u0631\u062d\u0628\u0627 ";
    olvik::text::TextRun run{mixed.size(), olvik::text::font_description("DejaVu Sans")};
    auto line = text.layout_line(mixed, 16, std::span(&run, 1));
    std::size_t glyphs = 0;
    for (const auto& r : line.runs) glyphs += r.glyphs.size();
    EXPECT_GT(glyphs, 500'000u);
    EXPECT_GT(line.width, 0);
}
