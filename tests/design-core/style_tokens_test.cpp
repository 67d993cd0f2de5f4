/*
 * Checks how a Style keeps var() links next to the typed values they stand for. A link enters
 * through link() or set_resolved(), is dropped when a later write touches part of what it covers,
 * and is turned into a value again by resolve_tokens() against a Theme. The tests compare
 * token_links as an ordered list, and use to_css() to see whether the link text or the resolved
 * value is written out.
 */
#include <gtest/gtest.h>

#include "design-core/style/style.h"
#include "design-core/style/theme.h"

using namespace design_core;

namespace {

using Decls = Declarations;

Theme theme_of(std::vector<Token> tokens) {
    return Theme{std::move(tokens), {}};
}

// Each row links the first property to --a and then writes the second. An overlap drops the older
// link: padding followed by padding-left leaves nothing, while border-top and border-left share no
// side and both stay.
TEST(StyleTokens, LinkCoverage) {
    struct Case {
        const char* first;   // linked first
        const char* second;  // then set (or linked, when `link_second`)
        bool link_second;
        Decls links;  // what is left
    } cases[] = {
        {"padding", "padding-left", false, {}},
        {"padding-left", "padding", true, {{"padding", "var(--b)"}}},
        {"padding-left", "padding-top", false, {{"padding-left", "var(--a)"}}},
        {"border", "border-top-color", false, {}},
        {"border-top", "border-color", true, {{"border-color", "var(--b)"}}},
        {"border-top", "border-left", true, {{"border-top", "var(--a)"}, {"border-left", "var(--b)"}}},
        {"gap", "grid-gap", true, {{"grid-gap", "var(--b)"}}},
        {"font", "line-height", false, {}},
        {"cursor", "Cursor", false, {{"cursor", "var(--a)"}}},
        {"--x", "--x", false, {}},
    };
    for (const auto& c : cases) {
        Style s;
        // The outer spaces must be trimmed, because the expected lists hold plain "var(--a)".
        s.link(c.first, "  var(--a) ");
        if (c.link_second) {
            s.link(c.second, "var(--b)");
        } else {
            (void)s.set(c.second, "1px");
        }
        EXPECT_EQ(s.token_links, c.links) << c.first << " then " << c.second;
    }
    Style s;
    s.link("padding", "var(--a)");
    // Removing one side breaks the shorthand link just as setting it does.
    s.remove("padding-left");
    EXPECT_TRUE(s.token_links.empty());
}

TEST(StyleTokens, LinkingPaddingKeepsOtherSidesWhenOneSideChanges) {
    Style s;
    (void)s.set_resolved("padding", "var(--space)", "8px");
    (void)s.set("padding-left", "2px");
    EXPECT_TRUE(s.token_links.empty());
    // The dropped link leaves 8px on the other three sides; left is the last of the four values.
    EXPECT_EQ(s.to_css(), "padding: 8px 8px 8px 2px");
}

TEST(StyleTokens, TokenAndTokenFor) {
    Style s;
    s.link("paddingLeft", "var(--a)");
    s.link("padding", "var( --space )");
    EXPECT_EQ(s.token("padding"), "var( --space )");
    EXPECT_EQ(s.token("padding-top"), std::nullopt);
    // padding-top has no link of its own, so the answer comes from the padding link that covers
    // it, with the inner spaces stripped.
    EXPECT_EQ(s.token_for("padding-top"), "--space");
    EXPECT_EQ(s.token_for("paddingTop"), std::nullopt);  // not normalised

    struct Case {
        const char* text;
        // nullopt marks text that is more than one plain var(), such as one with a fallback.
        std::optional<std::string> token;
    } cases[] = {
        {"var(--brand)", "--brand"},          {"  var(  --brand  )  ", "--brand"},
        {"var(--brand, red)", std::nullopt},  {"var(--a) var(--b)", std::nullopt},
        {"calc(var(--a) * 2)", std::nullopt}, {"var(brand)", std::nullopt},
        {"VAR(--brand)", std::nullopt},       {"var(--)", "--"},
    };
    for (const auto& c : cases) {
        Style t;
        t.link("color", c.text);
        EXPECT_EQ(t.token_for("color"), c.token) << c.text;
    }
    // A link that does not pass is skipped for the next one.
    Style two;
    // Assigned directly, since link() drops an earlier link that overlaps and the two could not
    // stand together.
    two.token_links = {{"border", "var(--a, red)"}, {"border-top-color", "var(--b)"}};
    EXPECT_EQ(two.token_for("border-top-color"), "--b");
}

TEST(StyleTokens, ResolveDetachRename) {
    Theme theme = theme_of({{"--fg", "#112233"}, {"--alias", "var(--fg)"}, {"--space", "4px"}});
    Style s;
    (void)s.set_resolved("color", "var(--alias)", "#000");
    (void)s.set_resolved("padding", "var(--space) 2px", "0");
    s.set_extra("--mine", "var(--fg)");
    // Replaces the placeholders #000 and 0; color is reached in two steps, --alias to --fg to
    // #112233.
    s.resolve_tokens(theme);
    EXPECT_EQ(s.get("color"), "#112233");
    EXPECT_EQ(s.get("padding"), "4px 2px");
    EXPECT_EQ(s.to_css(), "--mine: var(--fg); color: var(--alias); padding: var(--space) 2px");

    Style renamed = s;
    renamed.rename_token("--space", "--gap");
    EXPECT_EQ(renamed.token("padding"), "var(--gap) 2px");
    // Rename edits link texts only, so the --fg inside the --mine extra stays.
    renamed.rename_token("--fg", "--ink");
    EXPECT_EQ(renamed.extra_value("--mine"), "var(--fg)");

    // Deleting --fg detaches everything that reaches it, keeping the last resolved values.
    Style detached = s;
    // The theme must still define --alias here, as color reaches --fg only through it.
    detached.detach_token(theme, "--fg");
    EXPECT_EQ(detached.token_links, (Decls{{"padding", "var(--space) 2px"}}));
    EXPECT_EQ(detached.to_css(), "color: #112233; --mine: var(--fg); padding: var(--space) 2px");
}

// A linked colour whose token goes away becomes its authored text as an extra; when the token comes
// back the typed colour and the link return.
TEST(StyleTokens, MissingTokenFallsBackToTextAndRecovers) {
    Style s;
    (void)s.set_resolved("background-color", "var(--bg)", "#fff");
    s.resolve_tokens(Theme{});
    EXPECT_EQ(s.background_color(), nullptr);
    EXPECT_EQ(s.extra_value("background-color"), "var(--bg)");
    EXPECT_TRUE(s.token_links.empty());

    s.resolve_tokens(theme_of({{"--bg", "red"}}));
    ASSERT_NE(s.background_color(), nullptr);
    // The token says red, yet get() prints the parsed colour.
    EXPECT_EQ(s.get("background-color"), "#FF0000");
    EXPECT_TRUE(s.extras.empty());
    EXPECT_EQ(s.token_links, (Decls{{"background-color", "var(--bg)"}}));

    // A text without var() resolves to itself and is linked again.
    Style plain;
    plain.link("width", "10px");
    plain.resolve_tokens(Theme{});
    EXPECT_EQ(plain.get("width"), "10px");
    EXPECT_EQ(plain.token_links, (Decls{{"width", "10px"}}));
}

TEST(StyleTokens, RefusesAuthoredTextThatEscapesItsDeclaration) {
    Style s;
    (void)s.set("width", "1px");
    // The copy proves that a refused call changes nothing, neither the links nor the old 1px.
    Style before = s;
    EXPECT_FALSE(s.set_resolved("width", "var(--a); color: red", "2px"));
    s.link("height", "var(--a) }");
    s.link("height: 1px; color", "var(--a)");
    EXPECT_EQ(s, before);
}

}  // namespace
