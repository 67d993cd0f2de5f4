// Token and mode operations: every refusal leaves the document at its version, and every change keeps
// the nodes that refer to tokens consistent, on every page and in rich-text spans.

#include <gtest/gtest.h>

#include "design-core/ops/style.h"
#include "design-core/ops/tokens.h"
#include "document_fixtures.h"

namespace design_core {
namespace {

using testing::add_frame;
using testing::add_text;

// A document with --brand (red, green in dark) and --accent, and a frame whose colour uses --brand.
struct Themed {
    Document doc;
    NodeId frame;

    // The theme is set before the style, so `var(--brand)` has a token to resolve against. The
    // check is EXPECT because a fatal ASSERT contains a `return` and cannot be used in a
    // constructor.
    Themed() {
        Theme theme;
        theme.set("--brand", "#FF0000");
        theme.set("--accent", "#0000FF");
        // `--brand` is dark's sole override, and the tests that clear or remove it count on that:
        // a second override here would keep the mode alive afterwards.
        theme.set_in_mode("dark", "--brand", "#00FF00");
        doc.set_theme(theme);
        frame = add_frame(doc);
        EXPECT_TRUE(ops::set_styles(doc, frame, {{"color", "var(--brand)"}}).ok());
    }
    // Gives the resolved value, such as `#FF0000`; `style.token("color")` is what returns the
    // `var(...)` text behind it. The node is dereferenced unchecked, so `id` must be in the
    // document.
    std::optional<std::string> color(NodeId id) const { return doc.get(id)->style.get("color"); }
};

// Runs a refused call and checks its message and that nothing changed.
template <typename F>
void expect_refused(Document& doc, F call, const std::string& message) {
    const std::uint64_t version = doc.version();
    // A copy, not a reference, so an edit made in place still shows as a difference even if the
    // version did not move.
    const Theme theme = doc.theme();
    auto result = call();
    // Stops on an unexpected success, because there would then be no error to read. A fatal
    // failure leaves this helper but not the test that called it.
    ASSERT_FALSE(result.ok()) << message;
    EXPECT_EQ(result.error().message, message);
    EXPECT_EQ(doc.version(), version) << message;
    EXPECT_EQ(doc.theme(), theme) << message;
}

TEST(SetToken, SetsTrimmedNameAndResolvesUsers) {
    Themed t;
    ASSERT_TRUE(ops::set_token(t.doc, "  --brand\t", " #123456 ").ok());
    EXPECT_EQ(t.doc.theme().get("--brand"), "#123456");
    // The frame's style is not touched after setup; its colour follows because setting a token
    // resolves its users again.
    EXPECT_EQ(t.color(t.frame), "#123456");

    ASSERT_TRUE(ops::set_token(t.doc, "--new", "4px").ok());
    EXPECT_EQ(t.doc.theme().tokens.back().name, "--new");

    const std::uint64_t version = t.doc.version();
    ASSERT_TRUE(ops::set_token(t.doc, "--new", "4px").ok());
    EXPECT_EQ(t.doc.version(), version) << "the same value changes nothing";
}

TEST(SetToken, Refusals) {
    Themed t;
    struct Case {
        const char* name;
        const char* value;
        const char* message;
    };
    // Names are trimmed before the check, which is why ` -- ` is reported as `--`: two dashes with
    // nothing after them are refused. A blank value is an error here, whereas `set_token_in_mode`
    // takes it as a request to clear.
    const Case cases[] = {
        {"brand", "#000", "`brand` is not a token name; tokens start with `--`"},
        {" -- ", "#000", "`--` is not a token name; tokens start with `--`"},
        {"--a b", "#000", "`--a b` is not a token name; tokens start with `--`"},
        {"--brand", "   ", "`--brand` needs a value"},
        {"--brand", "red; color: blue",
         "`red; color: blue` cannot be stored: it could end the declaration it is written into"},
    };
    for (const Case& c : cases) {
        expect_refused(
            t.doc, [&] { return ops::set_token(t.doc, c.name, c.value); }, c.message);
    }
}

TEST(SetTokenInMode, SetsAndClearsOverrides) {
    Themed t;
    NodeId dark = add_frame(t.doc);
    // The attribute is in place before the text gets its colour, so `var(--brand)` resolves
    // through the dark ancestor to `#00FF00` rather than the base `#FF0000`.
    t.doc.node_mut(dark)->attributes = {{"data-theme", "dark"}};
    NodeId inside = add_text(t.doc, dark, "x");
    ASSERT_TRUE(ops::set_styles(t.doc, inside, {{"color", "var(--brand)"}}).ok());
    EXPECT_EQ(t.color(inside), "#00FF00");

    ASSERT_TRUE(ops::set_token_in_mode(t.doc, " dark ", " --brand ", "#0F0F0F").ok());
    EXPECT_EQ(t.color(inside), "#0F0F0F");
    EXPECT_EQ(t.color(t.frame), "#FF0000");

    // The theme has no `print` mode yet; its first override creates it, listed after `dark`.
    ASSERT_TRUE(ops::set_token_in_mode(t.doc, "print", "--accent", "#000").ok());
    ASSERT_EQ(t.doc.theme().modes.size(), 2u);
    EXPECT_EQ(t.doc.theme().modes[1].name, "print");

    // Clearing dark's only override drops the mode; the node falls back to the base value.
    ASSERT_TRUE(ops::set_token_in_mode(t.doc, "dark", "--brand", " ").ok());
    ASSERT_EQ(t.doc.theme().modes.size(), 1u);
    EXPECT_EQ(t.doc.theme().modes[0].name, "print");
    EXPECT_EQ(t.color(inside), "#FF0000");

    const std::uint64_t version = t.doc.version();
    // The two calls miss in different ways: `nowhere` is not a mode at all, while `print` exists
    // but overrides `--accent` alone.
    ASSERT_TRUE(ops::set_token_in_mode(t.doc, "nowhere", "--brand", "").ok());
    ASSERT_TRUE(ops::set_token_in_mode(t.doc, "print", "--brand", "").ok());
    EXPECT_EQ(t.doc.version(), version) << "clearing what is not there changes nothing";
}

TEST(SetTokenInMode, Refusals) {
    Themed t;
    Theme only_in_mode = t.doc.theme();
    // `--ghost` gets an override in dark but no base value, so the case below shows that an
    // override alone does not make a token exist.
    only_in_mode.set_in_mode("dark", "--ghost", "#111");
    t.doc.set_theme(only_in_mode);
    struct Case {
        const char* mode;
        const char* name;
        const char* message;
    };
    const Case cases[] = {
        {"da[rk", "--brand", "`da[rk` is not a mode name"},
        {"it's", "--brand", "`it's` is not a mode name"},
        {"  ", "--brand", "`` is not a mode name"},
        {"dark", "--ghost", "there is no token `--ghost`; give it a value without a mode first"},
        {"dark", "--missing", "there is no token `--missing`; give it a value without a mode first"},
    };
    for (const Case& c : cases) {
        expect_refused(
            t.doc, [&] { return ops::set_token_in_mode(t.doc, c.mode, c.name, "#000"); }, c.message);
    }
}

TEST(RenameToken, RewritesReferencesEverywhere) {
    Themed t;
    NodeId text = add_text(t.doc, t.frame, "Hello");
    Span span;
    span.start = 0;
    span.end = 5;
    // The style keeps two things for the property: the `var(...)` text and the value it resolved
    // to. The rename has to rewrite the text inside the span, not just on the node that holds it.
    span.style.set_resolved("color", "var(--brand)", "#FF0000");
    t.doc.node_mut(text)->spans = {span};
    t.doc.node_mut(text)->style.set("box-shadow", "0 0 2px var(--brand)");  // kept as text until resolved
    t.doc.node_mut(text)->style.set("--local", "var(--brand)");
    const std::size_t page = t.doc.add_page("Two", std::nullopt);
    // This node sits on a second page, so a rename that walked a single page would leave its
    // colour pointing at the old name.
    NodeId far = t.doc.create("div", Style{}, Content::children());
    t.doc.attach_to_page(far, page, {});
    // The fallback after the comma is part of the stored text and has to survive the rename.
    t.doc.node_mut(far)->style.set_resolved("background-color", "var(--brand, #000)", "#FF0000");

    ASSERT_TRUE(ops::rename_token(t.doc, "--brand", " --primary ").ok());
    EXPECT_EQ(t.doc.theme().get("--primary"), "#FF0000");
    EXPECT_FALSE(t.doc.theme().get("--brand"));
    EXPECT_EQ(t.doc.theme().modes[0].overrides[0].name, "--primary");
    EXPECT_EQ(t.doc.get(t.frame)->style.token("color"), "var(--primary)");
    EXPECT_EQ(t.doc.get(text)->spans[0].style.token("color"), "var(--primary)");
    EXPECT_EQ(t.doc.get(far)->style.token("background-color"), "var(--primary, #000)");
    EXPECT_EQ(t.doc.get(text)->style.extra_value("--local"), "var(--brand)")
        << "custom properties keep their text";
    const auto shadow = t.doc.get(text)->style.get("box-shadow");
    // The shadow may come back as text with the new name or with the value filled in, so the check
    // is limited to the old name being gone.
    ASSERT_TRUE(shadow);
    EXPECT_EQ(shadow->find("--brand"), std::string::npos) << *shadow;
}

TEST(RenameToken, NoChangeAndRefusals) {
    Themed t;
    std::uint64_t version = t.doc.version();
    // Two calls that succeed without doing anything: the new name equals the old, and the old name
    // is not in the theme. The first must not run into the "already exists" refusal that
    // `--accent` gets below.
    ASSERT_TRUE(ops::rename_token(t.doc, "--brand", "--brand").ok());
    ASSERT_TRUE(ops::rename_token(t.doc, "--nothing", "--else").ok());
    EXPECT_EQ(t.doc.version(), version);
    expect_refused(
        t.doc, [&] { return ops::rename_token(t.doc, "--brand", "--accent"); },
        "a token named `--accent` already exists");
    expect_refused(
        t.doc, [&] { return ops::rename_token(t.doc, "--brand", " primary"); },
        "`primary` is not a token name; tokens start with `--`");
    EXPECT_EQ(t.doc.get(t.frame)->style.token("color"), "var(--brand)");
}

TEST(RemoveToken, UsersKeepTheirValues) {
    Themed t;
    ASSERT_TRUE(ops::remove_token(t.doc, "--brand").ok());
    EXPECT_FALSE(t.doc.theme().get("--brand"));
    EXPECT_TRUE(t.doc.theme().modes.empty()) << "dark had only --brand";
    // Removal turns the link into a literal: the frame keeps the base value it was showing, the
    // token text is gone, and the CSS prints `#FF0000` with no `var()`.
    EXPECT_EQ(t.color(t.frame), "#FF0000");
    EXPECT_EQ(t.doc.get(t.frame)->style.token("color"), std::nullopt);
    EXPECT_EQ(t.doc.get(t.frame)->style.to_css(), "color: #FF0000");

    expect_refused(
        t.doc, [&] { return ops::remove_token(t.doc, "--brand"); }, "there is no token `--brand`");
    // `--accent` is in the theme, but the name is matched as given, without trimming, so the
    // leading space makes it unknown.
    expect_refused(
        t.doc, [&] { return ops::remove_token(t.doc, " --accent"); }, "there is no token ` --accent`");
}

TEST(ReplaceTokens, SwapsInsideTheSubtreesOnly) {
    Themed t;
    NodeId inner = add_frame(t.doc, t.frame);
    ASSERT_TRUE(
        ops::set_styles(t.doc, inner, {{"background-color", "var(--accent)"}, {"color", "var(--brand)"}})
            .ok());
    // The SVG refers to tokens in two places outside its style: its markup and an attribute. The
    // `id` of `var` checks that a bare word is not taken for a reference.
    NodeId svg = t.doc.create("svg", Style{}, Content::svg("<path fill=\"var(--brand)\"/>"));
    t.doc.attach(svg, t.frame, std::nullopt, {});
    t.doc.node_mut(svg)->attributes = {{"stroke", "var(--accent)"}, {"id", "var"}};
    NodeId plain = add_frame(t.doc, t.frame);
    NodeId outside = add_frame(t.doc);
    ASSERT_TRUE(ops::set_styles(t.doc, outside, {{"color", "var(--brand)"}}).ok());

    // The pairs swap two tokens and must be applied in one pass. One after the other,
    // `var(--brand)` would become `var(--accent)` and then turn back, leaving both names as
    // `--brand`. The ids overlap too, since `inner` lies inside the frame.
    auto changed = ops::replace_tokens(t.doc, std::vector<NodeId>{inner, t.frame},
                                       {{"--brand", "--accent"}, {"--accent", "--brand"}});
    ASSERT_TRUE(changed.ok()) << changed.error().message;
    // Each changed node is listed once, parent before child, although `inner` was passed first and
    // is also reached through the frame. `plain` is left out because it uses no token.
    EXPECT_EQ(*changed, (std::vector<NodeId>{t.frame, inner, svg}));
    EXPECT_EQ(t.color(t.frame), "#0000FF");
    EXPECT_EQ(t.doc.get(t.frame)->style.token("color"), "var(--accent)");
    EXPECT_EQ(t.doc.get(inner)->style.token("background-color"), "var(--brand)");
    EXPECT_EQ(t.doc.get(inner)->style.get("background-color"), "#FF0000");
    EXPECT_EQ(t.doc.get(inner)->style.token("color"), "var(--accent)");
    EXPECT_EQ(t.doc.get(svg)->content, Content::svg("<path fill=\"var(--accent)\"/>"));
    EXPECT_EQ(t.doc.get(svg)->attributes, (Attributes{{"stroke", "var(--brand)"}, {"id", "var"}}));
    EXPECT_TRUE(t.doc.get(plain)->style.is_empty());
    EXPECT_EQ(t.doc.get(outside)->style.token("color"), "var(--brand)");
}

TEST(ReplaceTokens, RefusalsChangeNothing) {
    Themed t;
    struct Case {
        std::vector<std::pair<std::string, std::string>> pairs;
        std::vector<NodeId> ids;
        std::string message;
    };
    // The third case puts a valid pair before one with an unknown target, and the fourth a real
    // frame before a missing id, so the unchanged version shows that the whole request is checked
    // before anything is written.
    const Case cases[] = {
        {{{"brand", "--accent"}}, {t.frame}, "`brand` is not a token name; tokens start with `--`"},
        {{{"--brand", "accent"}}, {t.frame}, "`accent` is not a token name; tokens start with `--`"},
        {{{"--brand", "--accent"}, {"--x", "--nope"}},
         {t.frame},
         "there is no token `--nope`; add it with set_tokens first"},
        {{{"--gone", "--accent"}}, {t.frame, NodeId{99}}, "no node with id n99"},
    };
    for (const Case& c : cases) {
        expect_refused(
            t.doc, [&] { return ops::replace_tokens(t.doc, c.ids, c.pairs); }, c.message);
    }
    // A from token that does not exist is fine: nothing refers to it.
    auto none = ops::replace_tokens(t.doc, std::vector<NodeId>{t.frame}, {{"--gone", "--accent"}});
    ASSERT_TRUE(none.ok());
    EXPECT_TRUE(none->empty());
}

TEST(SetMode, PutsSubtreesIntoAMode) {
    Themed t;
    NodeId child = add_text(t.doc, t.frame, "x");
    ASSERT_TRUE(ops::set_styles(t.doc, child, {{"color", "var(--brand)"}}).ok());
    // With two `data-theme` entries present, setting a mode has to drop both and append a single
    // new one, which is why `id` comes first afterwards.
    t.doc.node_mut(t.frame)->attributes = {{"data-theme", "old"}, {"id", "f"}, {"data-theme", "older"}};

    ASSERT_TRUE(ops::set_mode(t.doc, std::vector<NodeId>{t.frame}, "dark").ok());
    EXPECT_EQ(t.doc.get(t.frame)->attributes, (Attributes{{"id", "f"}, {"data-theme", "dark"}}));
    EXPECT_EQ(t.color(t.frame), "#00FF00");
    EXPECT_EQ(t.color(child), "#00FF00");

    ASSERT_TRUE(ops::set_mode(t.doc, std::vector<NodeId>{t.frame}, std::nullopt).ok());
    EXPECT_EQ(t.doc.get(t.frame)->attributes, (Attributes{{"id", "f"}}));
    EXPECT_EQ(t.color(child), "#FF0000");

    // Mode names are compared with their case, so `Dark` does not find `dark`.
    expect_refused(
        t.doc, [&] { return ops::set_mode(t.doc, std::vector<NodeId>{t.frame}, "Dark"); },
        "the theme has no `Dark` mode; give tokens values in it with set_tokens first");
    expect_refused(
        t.doc,
        [&] {
            // The valid frame comes first, so a version that stays put shows that the ids are
            // checked before any attribute is written.
            return ops::set_mode(t.doc, std::vector<NodeId>{t.frame, NodeId{99}}, "dark");
        },
        "no node with id n99");
}

}  // namespace
}  // namespace design_core
