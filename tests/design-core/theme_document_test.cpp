// Token-linked styles on the document: a theme change re-resolves them in the mode in force at each
// node, and only nodes whose resolved values change are written.

#include <gtest/gtest.h>

#include "design-core/document/document.h"
#include "design-core/document/style_links.h"
#include "document_fixtures.h"

namespace design_core {
namespace {

using testing::add_frame;

// Both calls in a test give the same base tokens, so two themes built with different arguments
// differ only in the dark override of --bg. Nodes outside the dark mode resolve --bg to #FFFFFF
// either way.
Theme brand_theme(const char* dark_bg) {
    Theme theme;
    (void)theme.set("--bg", "#FFFFFF");
    (void)theme.set("--fg", "#000000");
    (void)theme.set_in_mode("dark", "--bg", dark_bg);
    return theme;
}

// The stored value "#000" matches neither the light nor the dark --bg, so a later read of a theme
// colour proves that set_theme resolved the link again.
Style linked_background() {
    Style s;
    (void)s.set_resolved("background-color", "var(--bg)", "#000");
    return s;
}

TEST(DocumentTokens, ThemeChangesReResolveInTheNodesMode) {
    Document doc;
    NodeId dark_board = add_frame(doc);
    // The mode is set on the parent frame alone; in_dark has to find it through its ancestor.
    doc.node_mut(dark_board)->attributes = {{"data-theme", "dark"}};
    NodeId in_dark = add_frame(doc, dark_board);
    NodeId in_base = add_frame(doc);
    NodeId unlinked = add_frame(doc);
    doc.node_mut(in_dark)->style = linked_background();
    doc.node_mut(in_base)->style = linked_background();
    // Here var(--bg) sits only inside a custom property, and that does not link the node to the
    // theme.
    doc.node_mut(unlinked)->style = Style::parse("background-color: red; --own: var(--bg)");

    doc.set_theme(brand_theme("#111111"));
    EXPECT_EQ(doc.get(in_dark)->style.get("background-color"), "#111111");
    EXPECT_EQ(doc.get(in_base)->style.get("background-color"), "#FFFFFF");
    // Serializing keeps the link, not the colour it resolved to.
    EXPECT_EQ(doc.get(in_dark)->style.to_css(), "background-color: var(--bg)");
    EXPECT_EQ(doc.get(unlinked)->style.get("background-color"), "#FF0000");

    // Changing only the dark override rewrites only the node in the dark mode.
    const std::uint64_t base_version = doc.get(in_base)->version;
    const std::uint64_t unlinked_version = doc.get(unlinked)->version;
    // --bg goes from #111111 to #222222 in the dark mode only, so the versions noted above must
    // not move for the other two nodes.
    doc.set_theme(brand_theme("#222222"));
    EXPECT_EQ(doc.get(in_dark)->style.get("background-color"), "#222222");
    EXPECT_EQ(doc.get(in_base)->version, base_version);
    EXPECT_EQ(doc.get(unlinked)->version, unlinked_version);
}

TEST(DocumentTokens, SpanStylesAndUsesOfTokens) {
    Style custom_only = Style::parse("--own: var(--bg)");
    EXPECT_FALSE(uses_tokens(custom_only));
    // A reference counts as a use even when no value for the token is known.
    Style unresolved = Style::parse("color: var(--missing)");
    EXPECT_TRUE(uses_tokens(unresolved));
    EXPECT_TRUE(uses_tokens(linked_background()));
    // Gradients are skipped and quotes are stripped; the order of the list is kept.
    EXPECT_EQ(
        asset_urls_of(Style::parse("background: url(a.png), linear-gradient(red, blue), url('b c.png')")),
        (std::vector<std::string>{"a.png", "b c.png"}));

    Document doc;
    NodeId text = doc.create("p", Style{}, Content::text("hello"));
    ASSERT_TRUE(doc.attach(text, std::nullopt, std::nullopt, Point{0, 0}));
    Style span_style;
    (void)span_style.set_resolved("color", "var(--fg)", "red");
    doc.node_mut(text)->spans = {Span{"b", {}, span_style, 0, 5}};
    doc.set_theme(brand_theme("#111111"));
    // Spans hold styles of their own, so set_theme must visit them too: the stored "red" gives way
    // to the --fg value.
    EXPECT_EQ(doc.get(text)->spans[0].style.get("color"), "#000000");
}

}  // namespace
}  // namespace design_core
