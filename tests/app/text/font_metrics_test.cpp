// Line gap and x-height per em, by the rules of the font's own tables, on fixtures made from an
// installed font by changing one field at a time.
#include "app/text/font_metrics.h"

#include <gtest/gtest.h>

#include "font_files.h"

using olvik::testing::patch_u16;
using olvik::testing::read_u16;
using olvik::text::face_metrics;

namespace {

// OpenType field offsets in the OS/2 and hhea tables.
constexpr std::size_t kOs2Version = 0, kFsSelection = 62, kTypoLineGap = 72, kWinAscent = 74,
                      kWinDescent = 76, kSxHeight = 86, kHheaAscender = 4, kHheaLineGap = 8;

}  // namespace

TEST(FontMetrics, RulesOfTheTables) {
    // Liberation Sans: 2048 units per em, OS/2 version 3 with sTypoLineGap 307 and sxHeight 1082,
    // hhea lineGap 67.
    const std::vector<std::uint8_t> original = olvik::testing::read_bytes(olvik::testing::kLiberationSans);
    ASSERT_FALSE(original.empty());
    const float upem = 2048;
    ASSERT_EQ(read_u16(original, "OS/2", kSxHeight), 1082);
    ASSERT_EQ(read_u16(original, "OS/2", kTypoLineGap), 307);
    ASSERT_EQ(read_u16(original, "hhea", kHheaLineGap), 67);

    struct Patch {
        const char* tag;
        std::size_t at;
        std::uint16_t value;
    };
    struct Case {
        const char* what;
        std::vector<Patch> patches;
        float line_gap;
        std::optional<float> x_height;  // none: from the outline of "x", checked apart
    };
    const Patch typo_bit{"OS/2", kFsSelection, 1u << 7};
    const Patch version4{"OS/2", kOs2Version, 4};
    const std::vector<Case> cases = {
        {"as installed: the hhea gap", {}, 67 / upem, 1082 / upem},
        {"USE_TYPO_METRICS in version 4 takes the typographic gap",
         {typo_bit, version4},
         307 / upem,
         1082 / upem},
        {"USE_TYPO_METRICS before version 4 is not read", {typo_bit}, 67 / upem, 1082 / upem},
        {"no hhea ascender: the typographic gap", {{"hhea", kHheaAscender, 0}}, 307 / upem, 1082 / upem},
        {"no hhea ascender, no Windows metrics: no gap",
         {{"hhea", kHheaAscender, 0}, {"OS/2", kWinAscent, 0}, {"OS/2", kWinDescent, 0}},
         0,
         1082 / upem},
        {"a negative hhea gap counts as 0", {{"hhea", kHheaLineGap, 0xFFF6}}, 0, 1082 / upem},
        {"a negative typographic gap counts as 0",
         {typo_bit, version4, {"OS/2", kTypoLineGap, 0xFF00}},
         0,
         1082 / upem},
        {"OS/2 version 1: the x from its outline", {{"OS/2", kOs2Version, 1}}, 67 / upem, std::nullopt},
        {"an sxHeight of 0: the x from its outline", {{"OS/2", kSxHeight, 0}}, 67 / upem, std::nullopt},
    };
    std::optional<float> outline_x;
    for (const Case& c : cases) {
        std::vector<std::uint8_t> bytes = original;
        for (const Patch& p : c.patches) ASSERT_TRUE(patch_u16(bytes, p.tag, p.at, p.value)) << c.what;
        std::optional<olvik::text::EmMetrics> metrics = face_metrics(bytes, 0);
        ASSERT_TRUE(metrics) << c.what;
        EXPECT_FLOAT_EQ(metrics->line_gap, c.line_gap) << c.what;
        if (c.x_height) {
            EXPECT_FLOAT_EQ(metrics->x_height, *c.x_height) << c.what;
        } else {
            // The top of the "x" lies at the x-height, give or take its overshoot.
            EXPECT_NEAR(metrics->x_height, 1082 / upem, 24 / upem) << c.what;
            if (outline_x) {
                EXPECT_EQ(metrics->x_height, *outline_x) << c.what;
            }
            outline_x = metrics->x_height;
        }
    }
}

TEST(FontMetrics, NoXGlyphAndNoSxHeightIsHalfAnEm) {
    std::vector<std::uint8_t> bytes = olvik::testing::read_bytes(olvik::testing::kLiberationSans);
    ASSERT_TRUE(patch_u16(bytes, "OS/2", kOs2Version, 1));
    // Without a character map (nor glyph names to make one from) no character has a glyph.
    ASSERT_TRUE(olvik::testing::rename_table(bytes, "cmap", "cmaq"));
    ASSERT_TRUE(olvik::testing::rename_table(bytes, "post", "posu"));
    std::optional<olvik::text::EmMetrics> metrics = face_metrics(bytes, 0);
    ASSERT_TRUE(metrics);
    EXPECT_EQ(metrics->x_height, 0.5f);
}

TEST(FontMetrics, RefusedFilesAndSubstitutes) {
    const std::vector<std::uint8_t> garbage(100, 0x42);
    EXPECT_EQ(face_metrics(garbage, 0), std::nullopt);
    EXPECT_EQ(face_metrics({}, 0), std::nullopt);
    EXPECT_EQ(face_metrics(olvik::testing::read_bytes(olvik::testing::kDejaVuSans), 5), std::nullopt);
    // Fontconfig serves a substitute for a family nobody installed: it is never measured.
    EXPECT_EQ(olvik::text::freetype_metrics("No Such Family Anywhere"), std::nullopt);
    EXPECT_EQ(olvik::text::freetype_metrics(std::string_view("DejaVu\0Sans", 11)), std::nullopt);
    // The family comparison ignores ASCII case.
    std::optional<olvik::text::EmMetrics> installed = olvik::text::freetype_metrics("dejavu sans");
    ASSERT_TRUE(installed);
    EXPECT_EQ(installed, face_metrics(olvik::testing::read_bytes(olvik::testing::kDejaVuSans), 0));
}
