/*
 * Checks how the less common text properties of a node become a shared record. Each case parses
 * declarations and passes them to text_extras with a parent record and a font context. A node that
 * changes nothing shares its parent's record; otherwise it gets a copy on which its own
 * declarations are applied. The feature list inside the record is shared in the same manner, so
 * many checks test identity with same() apart from equality by content. Line clamp, columns and
 * ellipsis are the exception to inheritance: they stop at the next element.
 */
#include "design-core/compute/text_extras.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "design-core/style/style.h"

namespace design_core {
namespace {

// The third number is the font size that em lengths resolve against. The two contexts differ in
// nothing else, so 2em is 32 in the first and 40 in the second.
const LengthContext FONT_16{1440, 900, 16, 16};
const LengthContext FONT_20{1440, 900, 20, 16};

// Passing false for element stands for a text node, which takes over its parent's clamp, columns
// and ellipsis. An empty parent means the node starts from the defaults.
Shared<TextExtras> extras_of(std::string_view declarations, const Shared<TextExtras>& parent = {},
                             bool element = true, const LengthContext& font = FONT_16) {
    return text_extras(Style::parse(declarations), element, parent, font);
}

// Copies the features out, so the result does not depend on the record, which may be released on
// return.
std::vector<FontFeature> features_of(std::string_view declarations, const Shared<TextExtras>& parent = {}) {
    Shared<TextExtras> extras = extras_of(declarations, parent);
    auto list = extras->feature_list();
    return {list.begin(), list.end()};
}

TEST(TextExtras, TheTextPropertiesAreTheRenderedExtrasFromFontFeatureSettingsOn) {
    EXPECT_TRUE(is_text_extra_property("font-feature-settings"));
    EXPECT_TRUE(is_text_extra_property("column-width"));
    EXPECT_FALSE(is_text_extra_property("list-style-position"));
    EXPECT_FALSE(is_text_extra_property("filter"));
}

TEST(TextExtras, NodesWithoutTextExtrasShareTheParentsRecord) {
    Shared<TextExtras> parent = extras_of("word-spacing: 4px");
    // Declarations outside the text extras must not cause a copy. The check is on identity, since
    // an equal copy would pass a plain comparison.
    EXPECT_TRUE(extras_of("color: red; padding: 4px; float: left", parent).same(parent));
    EXPECT_TRUE(extras_of("", parent, false).same(parent));
    // Without a parent or declarations no record is allocated; the node gets the process-wide
    // default.
    EXPECT_TRUE(extras_of("", {}).same(TextExtras::shared_default()));
    // A declaration whose value is empty after trimming still makes a copy, equal to the parent's.
    Style blank;
    blank.set_extra("word-spacing", "  ");
    Shared<TextExtras> copy = text_extras(blank, true, parent, FONT_16);
    EXPECT_FALSE(copy.same(parent));
    EXPECT_EQ(*copy, *parent);
}

TEST(TextExtras, ClampColumnsAndEllipsisReachOnlyTheElementsOwnText) {
    Shared<TextExtras> p = extras_of("-webkit-line-clamp: 3; column-count: 2; text-overflow: ellipsis");
    ASSERT_EQ(p->line_clamp, 3u);
    ASSERT_TRUE(p->columns);
    ASSERT_TRUE(p->ellipsis);

    // The child declares nothing, yet it cannot share this parent's record, because these three
    // settings have to be cleared for a new element.
    Shared<TextExtras> child = extras_of("", p, true);
    EXPECT_EQ(child->line_clamp, std::nullopt);
    EXPECT_EQ(child->columns, std::nullopt);
    EXPECT_FALSE(child->ellipsis);

    Shared<TextExtras> text = extras_of("", p, false);
    // A text node is the parent's own text, so the settings apply to it and the record can be
    // shared.
    EXPECT_TRUE(text.same(p));
    EXPECT_EQ(text->line_clamp, 3u);

    // A text node's own ellipsis copies the record and keeps the clamp.
    Shared<TextExtras> clamped = extras_of("-webkit-line-clamp: 2");
    Shared<TextExtras> own = extras_of("text-overflow: ellipsis", clamped, false);
    EXPECT_TRUE(own->ellipsis);
    EXPECT_EQ(own->line_clamp, 2u);
    // An element's own ellipsis, without any text extra.
    EXPECT_TRUE(extras_of("text-overflow: ellipsis", {}, true)->ellipsis);
}

TEST(TextExtras, FeatureDeclarations) {
    using F = std::vector<FontFeature>;
    struct Case {
        const char* declarations;
        F features;
    };
    // A tag must have four characters, so "abcde" is skipped. A missing value, or one that is no
    // unsigned 32-bit integer, counts as 1: 4294967295 is kept but 4294967296 gives 1. A repeated
    // tag moves to the end with its last value. The single font-variant keywords match the whole
    // value, so "small-caps slashed-zero" yields nothing. An empty font-variant-caps falls back to
    // font-variant.
    const Case cases[] = {
        {"font-feature-settings: \"ss01\" 2, \"liga\", 'ss01' off", {{"liga", 1}, {"ss01", 0}}},
        {"font-feature-settings: \"abcde\" 1, \"smcp\"", {{"smcp", 1}}},
        {"font-feature-settings: 'tnum' on, \"frac\" +7, \"dlig\" 4294967295", {{"tnum", 1}, {"frac", 7}, {"dlig", 4294967295u}}},
        {"font-feature-settings: \"dlig\" 4294967296, \"salt\" -1, \"ss02\" +, \"ss03\" 1.5", {{"dlig", 1}, {"salt", 1}, {"ss02", 1}, {"ss03", 1}}},
        {"font-feature-settings: normal", {}},
        {"font-variant: small-caps", {{"smcp", 1}}},
        {"font-variant: small-caps slashed-zero", {}},
        {"font-variant-caps: all-small-caps", {{"smcp", 1}, {"c2sc", 1}}},
        {"font-variant-caps: ; font-variant: unicase", {{"unic", 1}}},
        {"font-variant-numeric: slashed-zero tabular-nums bogus", {{"zero", 1}, {"tnum", 1}}},
        {"font-variant-numeric: normal", {}},
        {"font-variant-ligatures: none", {{"liga", 0}, {"clig", 0}, {"calt", 0}}},
        {"font-variant-ligatures: no-common-ligatures discretionary-ligatures", {{"liga", 0}, {"clig", 0}, {"dlig", 1}}},
        {"font-kerning: none", {{"kern", 0}}},
        {"font-kerning: normal", {}},
        // The order of the steps, whatever the order of the declarations.
        {"font-feature-settings: \"liga\" 1; font-variant-ligatures: none", {{"clig", 0}, {"calt", 0}, {"liga", 1}}},
    };
    for (const Case& c : cases) EXPECT_EQ(features_of(c.declarations), c.features) << c.declarations;
}

TEST(TextExtras, FeaturesBuildOnTheParentsList) {
    Shared<TextExtras> p = extras_of("font-feature-settings: \"dlig\", \"hlig\", \"liga\" 1");
    // The parent's "liga" 1 is removed and "liga" 0 is appended, so the result keeps dlig and hlig
    // in front and ends with the three ligature switches.
    EXPECT_EQ(features_of("font-variant-ligatures: none", p),
              (std::vector<FontFeature>{{"dlig", 1}, {"hlig", 1}, {"liga", 0}, {"clig", 0}, {"calt", 0}}));
    // A copy that changes no feature keeps the parent's list itself.
    EXPECT_TRUE(extras_of("word-spacing: 2px", p)->features.same(p->features));
    // Settings that leave the same list (the last entry set again to its value) keep it too.
    EXPECT_TRUE(extras_of("font-feature-settings: \"liga\" 1", p)->features.same(p->features));
    // Setting the first entry again moves it to the end even with an unchanged value: dlig, hlig,
    // liga becomes hlig, liga, dlig. The order differs, so a new list is needed.
    EXPECT_FALSE(extras_of("font-feature-settings: \"dlig\" 1", p)->features.same(p->features));
}

TEST(TextExtras, SetFeatureReplacesAndAppends) {
    FontFeatures list = {{"liga", 1}, {"ss01", 2}, {"kern", 0}};
    // The old entry is erased and the new one appended, which moves kern up to second place. Order
    // is part of list equality.
    set_feature(list, "ss01", 0);
    EXPECT_EQ(list, (FontFeatures{{"liga", 1}, {"kern", 0}, {"ss01", 0}}));
    set_feature(list, "smcp1", 1);  // no feature tag: nothing changes
    set_feature(list, "", 1);
    EXPECT_EQ(list.size(), 3u);
}

TEST(TextExtras, Lengths) {
    struct Case {
        const char* declarations;
        LengthContext font;
        float word_spacing, text_indent;
    };
    // Percentages resolve against the font size, not the container: 10% of 20 is 2, and calc(10px
    // + 50%) at 16 is 10 + 8 = 18. For text-indent the first part counts and trailing keywords are
    // ignored. A value that is no length gives 0.
    const Case cases[] = {
        {"text-indent: 10%", FONT_20, 0, 2},
        {"text-indent: 2em hanging each-line; word-spacing: 0.5em", FONT_20, 10, 40},
        {"word-spacing: normal; text-indent: auto", FONT_16, 0, 0},
        {"word-spacing: wide; text-indent: calc(10px + 50%)", FONT_16, 0, 18},
    };
    for (const Case& c : cases) {
        Shared<TextExtras> e = extras_of(c.declarations, {}, true, c.font);
        EXPECT_EQ(e->word_spacing, c.word_spacing) << c.declarations;
        EXPECT_EQ(e->text_indent, c.text_indent) << c.declarations;
    }
    Shared<TextExtras> deco = extras_of("text-decoration-thickness: 0.25em; text-underline-offset: auto; "
                                        "text-decoration-style: wavy");
    // 0.25em of 16 is 4. An automatic offset is kept as an empty optional, so it stays distinct
    // from an explicit 0.
    EXPECT_EQ(deco->decoration_thickness, 4.0f);
    EXPECT_EQ(deco->underline_offset, std::nullopt);
    EXPECT_EQ(deco->decoration_style, DecorationStyle::Wavy);
    // An unknown style resets to Solid; the wavy style of the parent is not kept.
    EXPECT_EQ(extras_of("text-decoration-style: groove", deco)->decoration_style, DecorationStyle::Solid);
}

TEST(TextExtras, ShadowsAndDirection) {
    Shared<TextExtras> p = extras_of("text-shadow: 1px 2px 3px red; direction: rtl");
    ASSERT_EQ(p->text_shadows.size(), 1u);
    EXPECT_TRUE(p->rtl);
    // A shadow that does not parse clears the inherited list instead of keeping it, while the
    // other inherited fields stay as they were.
    Shared<TextExtras> failed = extras_of("text-shadow: 1px nonsense", p);
    EXPECT_TRUE(failed->text_shadows.empty());
    EXPECT_TRUE(failed->rtl);
    // The keyword is matched with its case, so "RTL" counts as a declaration that turns the
    // direction back to left-to-right.
    EXPECT_FALSE(extras_of("direction: RTL", p)->rtl);
    EXPECT_EQ(extras_of("word-spacing: 1px", p)->text_shadows, p->text_shadows);
}

TEST(TextExtras, LineClampAndColumns) {
    struct Case {
        const char* declarations;
        std::optional<std::uint32_t> clamp;
        std::optional<TextColumns> columns;
    };
    // A clamp must be a whole positive 32-bit integer with nothing after it; a plus sign is
    // allowed. An empty -webkit-line-clamp lets line-clamp take over. Columns need a count of at
    // least 2, and a column width has no effect. The gap defaults to 1em, here 16, and a
    // percentage gap resolves against the font size, so 50% gives 8.
    const Case cases[] = {
        {"-webkit-line-clamp: 3", 3, std::nullopt},
        {"line-clamp: +2", 2, std::nullopt},
        {"-webkit-line-clamp: ; line-clamp: 4", 4, std::nullopt},
        {"line-clamp: 0", std::nullopt, std::nullopt},
        {"line-clamp: -1", std::nullopt, std::nullopt},
        {"line-clamp: +", std::nullopt, std::nullopt},
        {"line-clamp: 4294967296", std::nullopt, std::nullopt},
        {"line-clamp: 3 lines", std::nullopt, std::nullopt},
        {"columns: 12em 3", std::nullopt, TextColumns{3, 16}},
        {"columns: auto", std::nullopt, std::nullopt},
        {"column-count: 1", std::nullopt, std::nullopt},
        {"column-count: +3", std::nullopt, TextColumns{3, 16}},
        {"column-count: 99999999999", std::nullopt, std::nullopt},
        {"column-count: 3; column-gap: 24px", std::nullopt, TextColumns{3, 24}},
        {"column-count: 3; column-gap: 50%", std::nullopt, TextColumns{3, 8}},
        {"column-count: 2; column-width: 100px", std::nullopt, TextColumns{2, 16}},
    };
    for (const Case& c : cases) {
        Shared<TextExtras> e = extras_of(c.declarations);
        EXPECT_EQ(e->line_clamp, c.clamp) << c.declarations;
        EXPECT_EQ(e->columns, c.columns) << c.declarations;
    }
}

TEST(TextExtras, AColumnGapKeptAsADeclarationGivesOneEm) {
    // "normal" and "none" are no lengths; kept among the declarations they leave the gap at 1em.
    for (const char* gap : {"normal", "none"}) {
        Style style = Style::parse("column-count: 3");
        // The typed gap is cleared first, so the text stored among the extra declarations is the
        // one left to be read.
        style.clear(Longhand::ColumnGap);
        style.set_extra("column-gap", gap);
        EXPECT_EQ(text_extras(style, true, {}, FONT_16)->columns, (TextColumns{3, 16})) << gap;
    }
    Style unset = Style::parse("column-count: 3");
    EXPECT_EQ(text_extras(unset, true, {}, FONT_16)->columns, (TextColumns{3, 16}));
}

TEST(TextExtras, EqualityComparesFeatureListsByContent) {
    Shared<TextExtras> a = extras_of("font-feature-settings: \"liga\" 0");
    // The steps leave a different list from the first: ligatures off gives liga 0, clig 0; then
    // clig 1 and liga 0 each move to the end, leaving clig 1, liga 0.
    Shared<TextExtras> b = extras_of("font-variant-ligatures: no-common-ligatures; font-feature-settings: \"clig\" 1, \"liga\" 0");
    EXPECT_FALSE(a->features.same(b->features));
    EXPECT_NE(*a, *b);
    Shared<TextExtras> c = extras_of("font-feature-settings: 'liga' off");
    // The lists were built separately, so they are different objects with the same entry, and the
    // records must still compare equal.
    EXPECT_FALSE(a->features.same(c->features));
    EXPECT_EQ(*a, *c);
    TextExtras nan = *a;
    // Floats are compared by value, so a record holding NaN differs even from itself. A shortcut
    // on identity would break this.
    nan.word_spacing = std::numeric_limits<float>::quiet_NaN();
    EXPECT_NE(nan, nan);
}

}  // namespace
}  // namespace design_core
