// The theme on the document: modes in force at nodes and replacing the theme.

#include <gtest/gtest.h>

#include "design-core/document/document.h"
#include "design-core/document/style_links.h"
#include "document_fixtures.h"

namespace design_core {
namespace {

using testing::add_frame;

// Builds a theme whose base tokens are --bg white and --fg black. Each named mode overrides only
// --bg, so --fg always comes from the base list. The names are taken by value because they are
// moved into the modes.
Theme theme_with_modes(std::vector<std::string> names) {
    Theme theme;
    theme.tokens = {Token{"--bg", "white"}, Token{"--fg", "black"}};
    for (std::string& name : names) theme.modes.push_back(Mode{std::move(name), {Token{"--bg", "black"}}});
    return theme;
}

// Appends without looking for an existing attribute of the same name, so a second call with
// "data-theme" leaves two entries. Tests that need to replace a value assign the whole attribute
// list instead. The id must exist, as the pointer from node_mut is used unchecked.
void set_attr(Document& doc, NodeId id, std::string name, std::string value) {
    doc.node_mut(id)->attributes.emplace_back(std::move(name), std::move(value));
}

TEST(DocumentModes, NearestDataThemeDecides) {
    Document doc;
    doc.set_theme(theme_with_modes({"dark", "brand"}));
    NodeId artboard = add_frame(doc);
    NodeId section = add_frame(doc, artboard);
    NodeId card = add_frame(doc, section);
    NodeId plain = add_frame(doc);

    EXPECT_EQ(doc.mode_of(card), std::nullopt);
    set_attr(doc, artboard, "data-theme", "dark");
    EXPECT_EQ(doc.mode_of(card), "dark");
    EXPECT_EQ(doc.mode_of(artboard), "dark");
    set_attr(doc, section, "data-theme", "brand");
    EXPECT_EQ(doc.mode_of(card), "brand");
    EXPECT_EQ(doc.mode_of(artboard), "dark");
    // A name the theme has no mode for hides the known mode above it.
    doc.node_mut(section)->attributes = {{"data-theme", "Dark"}};
    // "Dark" differs from the mode "dark" only in case, so names are matched exactly. The search
    // stops at the section and does not go on to the artboard's "dark".
    EXPECT_EQ(doc.mode_of(card), std::nullopt);
    // Only the first data-theme of a node counts.
    doc.node_mut(section)->attributes = {{"data-theme", "brand"}, {"data-theme", "dark"}};
    EXPECT_EQ(doc.mode_of(card), "brand");
    EXPECT_EQ(doc.mode_of(plain), std::nullopt);
    EXPECT_EQ(doc.mode_of(NodeId{999}), std::nullopt);
}

TEST(DocumentModes, ModeFollowsTheTheme) {
    Document doc;
    NodeId artboard = add_frame(doc);
    set_attr(doc, artboard, "data-theme", "dark");
    // The attribute alone gives no mode while the theme does not define one by that name. The
    // answer depends on the current theme, so setting the theme later is enough to change it.
    EXPECT_EQ(doc.mode_of(artboard), std::nullopt);
    doc.set_theme(theme_with_modes({"dark"}));
    EXPECT_EQ(doc.mode_of(artboard), "dark");
}

TEST(DocumentModes, SetThemeMovesOnlyTheTokensRevision) {
    Document doc;
    NodeId root = add_frame(doc);
    doc.set_theme(theme_with_modes({"dark"}));
    const std::uint64_t layout = doc.layout_revision();
    const std::uint64_t tokens = doc.tokens_revision();
    const std::uint64_t structure = doc.structure_revision();
    const std::uint64_t version = doc.version();

    // A separately built but equal theme counts as no change, so neither the version nor the
    // tokens revision moves.
    doc.set_theme(theme_with_modes({"dark"}));
    EXPECT_EQ(doc.version(), version);
    EXPECT_EQ(doc.tokens_revision(), tokens);

    Theme changed = theme_with_modes({"dark"});
    // Changes one value deep inside a mode's overrides, so the comparison in set_theme has to
    // reach that far.
    changed.modes[0].overrides[0].value = "navy";
    doc.set_theme(changed);
    EXPECT_EQ(doc.version(), version + 1);
    EXPECT_EQ(doc.theme(), changed);
    EXPECT_EQ(doc.tokens_revision(), doc.version());
    EXPECT_EQ(doc.layout_revision(), layout);
    EXPECT_EQ(doc.structure_revision(), structure);
    EXPECT_EQ(doc.root_layout_revision(root), layout);
}

TEST(DocumentModes, ResolveTokensOfAMissingIdDoesNothing) {
    Document doc;
    add_frame(doc);
    const std::uint64_t version = doc.version();
    doc.resolve_tokens(std::vector<NodeId>{NodeId{999}});
    EXPECT_EQ(doc.version(), version);
}

TEST(DocumentModes, ThemeInModeAppliesOverrides) {
    Theme theme = theme_with_modes({"dark"});
    theme.modes[0].overrides.push_back(Token{"--new", "  3px "});
    Theme dark = theme_in_mode(theme, "dark");
    EXPECT_TRUE(dark.modes.empty());
    // An override replaces its base token in place, a token the base lacks goes to the end, and "
    // 3px " loses its surrounding spaces.
    EXPECT_EQ(dark.tokens, (std::vector<Token>{{"--bg", "black"}, {"--fg", "black"}, {"--new", "3px"}}));
    // An unknown mode name falls back to the base tokens.
    EXPECT_EQ(theme_in_mode(theme, "light").tokens, theme.tokens);
}

}  // namespace
}  // namespace design_core
