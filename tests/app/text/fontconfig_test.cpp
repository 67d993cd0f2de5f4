/*
 * Runs the Fontconfig wrapper against the real library and the machine's fonts. The tests of
 * `best` read `matches_made` before and after their calls and compare the difference, so each
 * needs names that nothing in the process has asked for yet. The others read strings out of a
 * hand-made pattern and match generic names in the SVG configuration, where the expected families
 * have to be installed.
 */
#include "app/text/fontconfig.h"
#include "app/text/svg_fonts.h"

#include <gtest/gtest.h>

using olvik::fontconfig::best;
using olvik::fontconfig::matches_made;

TEST(FontconfigBest, EachNameIsMatchedOnce) {
    std::size_t before = matches_made();
    std::optional<olvik::fontconfig::Match> upper = best("Arial");
    std::optional<olvik::fontconfig::Match> lower = best("arial");
    EXPECT_EQ(matches_made(), before + 2);  // compared exactly: two entries
    EXPECT_EQ(best("Arial"), upper);
    EXPECT_EQ(best("arial"), lower);
    EXPECT_EQ(matches_made(), before + 2);
    ASSERT_TRUE(upper);
    EXPECT_FALSE(upper->file.empty());
}

TEST(FontconfigBest, ANameWithANulByteIsNoneAndCached) {
    std::size_t before = matches_made();
    // The length is given because a view made from the bare literal would end at the NUL, as
    // "Deja".
    const std::string_view name("Deja\0Vu", 7);
    EXPECT_EQ(best(name), std::nullopt);
    EXPECT_EQ(best(name), std::nullopt);
    // The refusal itself counts as one match; the second call finds it remembered.
    EXPECT_EQ(matches_made(), before + 1);
}

TEST(FontconfigString, InvalidUtf8BecomesReplacementCharacters) {
    FcPattern* pattern = FcPatternCreate();
    // C3 lacks its second byte and becomes one replacement character, with the "(" kept. E2 82 AC
    // is a valid euro sign. C0 AF, an overlong form, becomes a single replacement character for
    // both bytes.
    const char bytes[] = "A\xC3(B\xE2\x82\xAC\xC0\xAF";
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(bytes));
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("Second"));
    EXPECT_EQ(olvik::fontconfig::string(pattern, FC_FAMILY), "A\xEF\xBF\xBD(B\xE2\x82\xAC\xEF\xBF\xBD");
    EXPECT_EQ(olvik::fontconfig::string(pattern, FC_FAMILY, 1), "Second");
    EXPECT_EQ(olvik::fontconfig::string(pattern, FC_FILE), std::nullopt);
    FcPatternDestroy(pattern);
}

namespace {

std::string svg_family(const char* generic) {
    FcConfig* config = olvik::text::svg_fonts();
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(generic));
    // Fontconfig needs both substitutions, in this order, before `FcFontMatch`.
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    FcPatternDestroy(pattern);
    std::string family = match ? olvik::fontconfig::string(match, FC_FAMILY).value_or("") : "";
    if (match) FcPatternDestroy(match);
    return family;
}

}  // namespace

TEST(SvgFonts, GenericFamiliesAreLedByTheFixedFamilies) {
    ASSERT_NE(olvik::text::svg_fonts(), nullptr);
    EXPECT_EQ(olvik::text::svg_fonts(), olvik::text::svg_fonts());
    // Times New Roman, Arial and Courier New are not installed: their metric substitutes are.
    EXPECT_EQ(svg_family("serif"), "Liberation Serif");
    // `FcNameParse` reads a bare hyphen as the start of a size, hence the backslash.
    EXPECT_EQ(svg_family("sans\\-serif"), "Liberation Sans");
    EXPECT_EQ(svg_family("monospace"), "Liberation Mono");
    EXPECT_EQ(svg_family("DejaVu Sans"), "DejaVu Sans");
}
