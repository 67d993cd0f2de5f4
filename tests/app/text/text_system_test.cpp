#include "app/text/text_system.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "app/text/fontconfig.h"
#include "font_files.h"

using olvik::text::font_description;
using olvik::text::FontBytes;
using olvik::text::FontId;
using olvik::text::FontStyle;
using olvik::text::TextSystem;

namespace {

FontBytes bytes_of(const char* path) {
    return FontBytes::make(olvik::testing::read_bytes(path));
}

bool lists(const std::vector<std::string>& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

TEST(TextSystem, ResolvesFacesByFamilyWeightAndStyle) {
    TextSystem text;
    struct Case {
        const char* family;
        float weight;
        FontStyle style;
        const char* expected_family;
        float expected_weight;
        FontStyle expected_style;
    };
    const Case cases[] = {
        {"DejaVu Sans", 400, FontStyle::Normal, "DejaVu Sans", 400, FontStyle::Normal},
        {"DejaVu Sans", 700, FontStyle::Normal, "DejaVu Sans", 700, FontStyle::Normal},
        {"Liberation Serif", 400, FontStyle::Italic, "Liberation Serif", 400, FontStyle::Italic},
        {"Inter", 600, FontStyle::Normal, "Inter", 600, FontStyle::Normal},
        // No 900 weight: Fontconfig's nearest.
        {"DejaVu Serif", 900, FontStyle::Normal, "DejaVu Serif", 700, FontStyle::Normal},
    };
    for (const Case& c : cases) {
        FontId id = text.font_id(font_description(c.family, c.weight, c.style));
        auto description = text.description(id);
        ASSERT_TRUE(description) << c.family;
        EXPECT_EQ(description->family_name(), c.expected_family) << c.family << " " << c.weight;
        EXPECT_EQ(description->weight, c.expected_weight) << c.family << " " << c.weight;
        EXPECT_EQ(description->style, c.expected_style) << c.family << " " << c.weight;
        ASSERT_TRUE(text.face_source(id));
        EXPECT_FALSE(text.face_source(id)->bytes->empty());
    }
    // The same request is the same id; the same face through another request too.
    FontId regular = text.font_id(font_description("DejaVu Sans"));
    EXPECT_EQ(text.font_id(font_description("DejaVu Sans")), regular);
    EXPECT_EQ(text.font_id(font_description("dejavu sans")), regular);
    EXPECT_NE(text.font_id(font_description("DejaVu Sans", 700)), regular);
    EXPECT_EQ(text.description(999999), std::nullopt);
}

TEST(TextSystem, SystemUiFontIsFontconfigsSystemUi) {
    TextSystem text;
    auto description = text.description(text.font_id(font_description(".SystemUIFont")));
    auto system_ui = olvik::fontconfig::best("system-ui");
    ASSERT_TRUE(description && system_ui);
    EXPECT_EQ(description->family_name(), system_ui->family);
}

TEST(TextSystem, AscentAndDescentFollowTheFontsTables) {
    TextSystem text;
    FontId id = text.font_id(font_description("DejaVu Sans"));
    // DejaVu Sans: hhea ascender 1901, descender -483, 2048 units per em.
    EXPECT_FLOAT_EQ(text.ascent(id, 100), 1901 * 100 / 2048.0f);
    EXPECT_FLOAT_EQ(text.descent(id, 100), -483 * 100 / 2048.0f);
}

TEST(TextSystem, FontsFromMemoryAreAllOrNothing) {
    TextSystem text;
    FontBytes garbage = FontBytes::make(std::vector<std::uint8_t>(4096, 0x42));
    auto refused = text.add_fonts({bytes_of(olvik::testing::kLiberationSans), garbage});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "unknown file format");
    auto before = text.all_font_names();

    // A collection is added face by face; every name it brings is listed once.
    auto added = text.add_fonts(
        {bytes_of(olvik::testing::kLiberationSans), bytes_of(olvik::testing::kDejaVuSansBold)});
    ASSERT_TRUE(added);
    auto after = text.all_font_names();
    EXPECT_EQ(after.size(), before.size());  // both families are installed already
    FontId id = text.font_id(font_description("liberation sans"));
    auto source = text.face_source(id);
    ASSERT_TRUE(source);
    EXPECT_EQ(*source->bytes, olvik::testing::read_bytes(olvik::testing::kLiberationSans));
    EXPECT_EQ(source->index, 0u);
    // The memory face with the nearest weight: bold DejaVu Sans for 600.
    auto bold = text.description(text.font_id(font_description("DejaVu Sans", 600)));
    ASSERT_TRUE(bold);
    EXPECT_EQ(bold->weight, 700);
    EXPECT_EQ(*text.face_source(text.font_id(font_description("DejaVu Sans", 600)))->bytes,
              olvik::testing::read_bytes(olvik::testing::kDejaVuSansBold));
    EXPECT_TRUE(lists(after, "DejaVu Sans"));
}

// A face of bitmap strikes only advances by its strike's advance scaled to the size (Noto Color Emoji:
// 136 pixels at its 109-pixel strike), not by its `hmtx` table (2550 of 2048 units per em).
TEST(TextSystem, ColourEmojiStrikesAdvanceByTheirBitmaps) {
    TextSystem text;
    olvik::text::TextRun run{4, font_description("Noto Color Emoji")};
    olvik::text::LineLayout line = text.layout_line("\xF0\x9F\x9A\x80", 16, {&run, 1});  // U+1F680
    ASSERT_EQ(line.runs.size(), 1u);
    EXPECT_NEAR(line.width, 136.0 * 16 / 109, 1e-4);

    // Families after the run's own take what it lacks: Latin in a Devanagari face comes from DejaVu Sans.
    olvik::text::TextRun listed{8, font_description("Noto Sans Devanagari")};
    listed.font.fallbacks =
        design_core::Shared<std::vector<std::string>>::make(std::vector<std::string>{"DejaVu Sans"});
    olvik::text::LineLayout mixed =
        text.layout_line("Hi \xE0\xA4\xA8\xE0\xA4\xAE", 16, {&listed, 1});  // "Hi नम"
    ASSERT_FALSE(mixed.runs.empty());
    EXPECT_EQ(text.description(mixed.runs.front().font)->family_name(), "DejaVu Sans");
    EXPECT_EQ(text.description(mixed.runs.back().font)->family_name(), "Noto Sans Devanagari");
}
