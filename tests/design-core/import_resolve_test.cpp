// The cascade's resolution of whole pages: defaulting (css-cascade-5 §7), var() in shorthands, custom
// properties, light-dark(), and the links from values to the page's design tokens.

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "design-core/import/cascade.h"
#include "resolved_page.h"

using namespace design_core;
using namespace design_core::import;

namespace {

// A page with `css` in its head and `body` as its body's content.
fixture::ResolvedPage page_of(const std::string& css, const std::string& body, bool page_import = false,
                              bool dark = false) {
    // Both strings are pasted in unescaped, so css must not contain a closing style tag, and body
    // may bring elements and attributes as they are.
    std::string html = "<!doctype html><html><head><style>" + css + "</style></head><body>" + body +
                       "</body></html>";
    auto page = fixture::ResolvedPage::of(html, page_import, dark);
    EXPECT_TRUE(page.has_value());
    return std::move(*page);
}

// The reference points into the page, so the page must live as long as the result is used. The
// search covers elements only, in the order the page lists them, and returns the first match.
const Resolved& by_id(const fixture::ResolvedPage& page, std::string_view id) {
    for (NodeIndex at : page.elements) {
        if (page.attr(at, "id") == id) return *page.resolved[at];
    }
    // ADD_FAILURE marks the test as failed but lets it run on, so a valid object still has to be
    // returned. The static empty Resolved lives long enough for any caller.
    ADD_FAILURE() << "no element " << id;
    static const Resolved none;
    return none;
}

// Copies the value, which lets callers look up properties of a temporary page. nullopt means that
// the cascade stored nothing for the name.
std::optional<std::string> prop(const Resolved& r, std::string_view name) {
    auto it = r.props.find(name);
    return it == r.props.end() ? std::nullopt : std::optional<std::string>(it->second);
}

// Puts the values in name order, so that comparisons check content and not the order in which the
// cascade stored them.
std::map<std::string, std::string> sorted(const PropertyValues& values) {
    return {values.begin(), values.end()};
}

}  // namespace

TEST(ImportResolve, DeclaredValuesAndDefaulting) {
    using Props = std::map<std::string, std::string>;
    struct Case {
        const char* name;
        const char* css;
        const char* body;
        Props expected;  // of the element with id "t"; "-" for a property that must be absent
    } cases[] = {
        {"a longhand after its shorthand replaces only itself", "#t { margin: 1px; margin-left: 5px }",
         "<div id=t></div>",
         {{"margin-top", "1px"}, {"margin-right", "1px"}, {"margin-bottom", "1px"}, {"margin-left", "5px"}}},
        {"a shorthand after its longhand replaces it", "#t { margin-left: 5px; margin: 1px }", "<div id=t></div>",
         {{"margin-top", "1px"}, {"margin-left", "1px"}}},
        {"a shorthand of var() is expanded after substitution", "#t { --m: 1px 2px; margin: var(--m) }",
         "<div id=t></div>",
         {{"margin-top", "1px"}, {"margin-right", "2px"}, {"margin-bottom", "1px"}, {"margin-left", "2px"}}},
        {"a missing var() leaves an inherited property inherit, another initial",
         "#t { color: var(--missing); width: var(--missing) }", "<div id=t></div>",
         {{"color", "-"}, {"width", "initial"}}},
        {"keywords fold case", "#t { width: INHERIT; display: Initial }", "<div id=t></div>",
         {{"width", "initial"}, {"display", "initial"}}},
        {"a non-inherited inherit takes the parent's text", "#p { border-top-width: 3px } #t { border-top-width: inherit }",
         "<div id=p><div id=t></div></div>", {{"border-top-width", "3px"}}},
        {"... or initial when the parent has none", "#t { border-top-width: inherit }",
         "<div id=p><div id=t></div></div>", {{"border-top-width", "initial"}}},
        {"revert and revert-layer are unset", "#t { width: revert; line-height: revert-layer; opacity: unset }",
         "<div id=t></div>", {{"width", "initial"}, {"line-height", "inherit"}, {"opacity", "initial"}}},
        {"the inline style wins and logical names become physical",
         "#t { margin-inline-start: 4px !important; padding-block-start: 1px }",
         "<div id=t style='padding-top: 9px; margin-left: 2px'></div>",
         {{"margin-left", "4px"}, {"padding-top", "9px"}}},
        {"an empty substituted value is unset", "#t { --e: ; width: var(--e) }", "<div id=t></div>",
         {{"width", "initial"}}},
    };
    // Only the listed properties are compared, so a case says nothing about others that the rules
    // may also set.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto page = page_of(c.css, c.body);
        const Resolved& r = by_id(page, "t");
        for (const auto& [name, value] : c.expected) {
            // Absence is a result in its own right. An inherited property whose var() cannot be
            // resolved is left out, and the value then comes from above; a non-inherited one such
            // as width is stored as "initial".
            if (value == "-") {
                EXPECT_FALSE(prop(r, name)) << name;
            } else {
                EXPECT_EQ(prop(r, name), value) << name;
            }
        }
    }
}

TEST(ImportResolve, InheritedColourWithoutAParentValueIsTheParentsColour) {
    auto page = page_of("#p { color: red } #t { color: var(--missing) }", "<div id=p><div id=t></div></div>");
    // The element has no color entry of its own, so the check reads the inherited state, where the
    // parent's red has to arrive as written.
    EXPECT_EQ(by_id(page, "t").inherit.color, "red");
}

TEST(ImportResolve, CustomProperties) {
    auto page = page_of(
        "@property --reg { syntax: '<length>'; inherits: false; initial-value: 0px }"
        "#p { --reg: 5px; --q: 'Hello World' } #t { --b: var(--a); --a: 1px }",
        "<div id=p><div id=t></div></div>");
    const Resolved& p = by_id(page, "p");
    const Resolved& t = by_id(page, "t");
    // own_custom lists what the element itself declares, in cascade order and with quotes kept.
    // inherit.custom is the full set that it passes down, its own values included.
    EXPECT_EQ(p.own_custom, (std::vector<std::pair<std::string, std::string>>{{"--reg", "5px"}, {"--q", "'Hello World'"}}));
    EXPECT_EQ(p.inherit.custom->at("--q"), "'Hello World'");
    // A registered non-inherited property starts again at its initial value.
    EXPECT_EQ(t.inherit.custom->at("--reg"), "0px");
    // Cascade order, and references to a property declared after.
    EXPECT_EQ(t.own_custom.front().first, "--b");
    // --b is declared before the --a it refers to and still gets 1px, so references are resolved
    // after all declarations of the element are known, not one by one.
    EXPECT_EQ(t.inherit.custom->at("--b"), "1px");
}

TEST(ImportResolve, CustomValuesAreSharedUntilAnElementChangesThem) {
    auto page = page_of(":root { --a: 1; --b: 2 } #c { --c: 3 }", "<div id=p><div id=t></div><div id=c></div></div>");
    const Resolved& root = *page.resolved[page.elements.front()];
    // same() asks whether two elements hold one and the same map, not whether the contents are
    // equal. An element without custom properties reuses its parent's map; #c declares --c and
    // gets a copy.
    EXPECT_TRUE(by_id(page, "t").inherit.custom.same(root.inherit.custom));
    EXPECT_TRUE(by_id(page, "t").inherit.token_links.same(root.inherit.token_links));
    EXPECT_FALSE(by_id(page, "c").inherit.custom.same(root.inherit.custom));
    // The root still has --a and --b only. If #c had written into the shared map, this would be 3,
    // and its siblings would see --c as well.
    EXPECT_EQ(root.inherit.custom->size(), 2u) << "a child's copy leaves its parent's map alone";
}

TEST(ImportResolve, LightDarkFollowsTheSchemeUnderADarkPreference) {
    const char* css = "#p { color-scheme: light dark } #t { color: light-dark(black, white) }";
    const char* body = "<div id=p><div id=t></div></div>";
    // The temporary page lives until the end of the full expression, and prop() has copied the
    // value by then, so no reference is left dangling.
    EXPECT_EQ(prop(by_id(page_of(css, body, false, true), "t"), "color"), "white");
    EXPECT_EQ(prop(by_id(page_of(css, body, false, false), "t"), "color"), "black");
    // Without any color-scheme declaration the first value, black, is chosen even under a dark
    // preference.
    EXPECT_EQ(prop(by_id(page_of("#t { color: light-dark(black, white) }", body, false, true), "t"), "color"),
              "black")
        << "a page that offers no dark scheme stays light";
}

TEST(ImportResolve, APseudoElementDoesNotSeeTheInlineStyle) {
    auto page = page_of("#t::before { content: 'x'; color: blue }", "<div id=t style='color: red; width: 5px'></div>");
    // Relies on the div being the last element of the page in document order.
    NodeIndex t = page.elements.back();
    // Pseudo-elements are resolved on request, with the element's own inherited state standing in
    // as that of the parent. The inline color and width belong to the div itself, so the map holds
    // just the two values of the ::before rule.
    Resolved before = page.cascade.resolve(t, PseudoElement::Before, page.resolved[t]->inherit,
                                           page.cascade.sheets.properties);
    EXPECT_EQ(sorted(before.props), (std::map<std::string, std::string>{{"color", "blue"}, {"content", "'x'"}}));
}

TEST(ImportResolve, TokenLinks) {
    const char* theme = ":root { --primary: #3366ff; --size: 1em } [data-theme=\"dark\"] { --primary: #99bbff }";
    struct Case {
        const char* name;
        const char* css;
        const char* body;
        // The map is compared as a whole, so an unexpected link fails the case just as a missing
        // one does.
        std::map<std::string, std::string> links;  // of the element with id "t"
    } cases[] = {
        {"a token used directly", "#t { background-color: var(--primary) }", "<button id=t></button>",
         {{"background-color", "var(--primary)"}}},
        {"a custom property that refers to a token", "#p { --accent: var(--primary) } #t { color: var(--accent) }",
         "<div id=p><div id=t></div></div>", {{"color", "var(--primary)"}}},
        {"a token given another value", "#p { --primary: #000 } #t { color: var(--primary) }",
         "<div id=p><div id=t></div></div>", {}},
        {"a size rescaled for monospace fails the check", "#t { font-family: monospace; font-size: var(--size) }",
         "<div id=t></div>", {}},
        {"a mode's value links through the element's own values",
         "#p { --primary: #99bbff } #t { color: var(--primary) }", "<div id=p><div id=t></div></div>",
         {{"color", "var(--primary)"}}},
        {"a shorthand with a token links its longhands", "#t { padding: var(--size) 2px }", "<div id=t></div>",
         {{"padding-top", "var(--size)"}, {"padding-bottom", "var(--size)"}}},
    };
    // A link is kept only while the element's value is still the one that the token gives. Setting
    // --primary to #000 breaks it, but #99bbff is the token's dark value and keeps it. For
    // padding: var(--size) 2px only top and bottom are linked, because left and right come from
    // the literal 2px.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto page = page_of(std::string(theme) + c.css, c.body, true);
        EXPECT_EQ(sorted(by_id(page, "t").links), c.links);
    }
}

TEST(ImportResolve, WithoutBaseTokensThereAreNoPropertyLinks) {
    // The root's custom property refers to nothing, so the theme gets no base token from it.
    auto page = page_of(":root { --a: var(--nothing) } #p { --accent: var(--a, red) } #t { color: var(--accent) }",
                        "<div id=p><div id=t></div></div>");
    EXPECT_TRUE(page.cascade.theme.borrow()->tokens.empty());
    // The color itself does resolve: --accent takes the fallback red, as --a has no valid value.
    // With no base token in the theme there is nothing for that value to link to.
    EXPECT_TRUE(by_id(page, "t").links.empty());
}

TEST(ImportResolve, ARegisteredNonInheritedPropertyKeepsNoLinkBelow) {
    auto page = page_of(
        "@property --r { syntax: '*'; inherits: false } :root { --primary: red } #p { --r: var(--primary) }",
        "<div id=p><div id=t></div></div>", true);
    // The link travels with the custom property. Since --r starts afresh below #p, a link passed
    // on to #t would tie it to a token whose value it does not have.
    EXPECT_TRUE(by_id(page, "p").inherit.token_links->contains("--r"));
    EXPECT_FALSE(by_id(page, "t").inherit.token_links->contains("--r"));
}

TEST(ImportResolveDeathTest, WritingTheThemeDuringAResolutionStops) {
    BorrowCell<Theme> cell;
    // The read borrow has to stay alive in this variable; if it ended before the next line,
    // borrow_mut() would have nothing to conflict with. EXPECT_DEATH runs the statement in a child
    // process and matches "borrow" against its error output.
    auto reading = cell.borrow();
    EXPECT_DEATH(cell.borrow_mut(), "borrow");
}

TEST(ImportResolve, AShorthandThatDoesNotExpandIsKeptBesideItsLonghands) {
    auto page = page_of("#t { margin: 1px 2px 3px 4px 5px } #t { margin: 7px }", "<div id=t></div>");
    const Resolved& t = by_id(page, "t");
    // Five values are too many for margin, so the text is stored under the shorthand's own name.
    // The later margin: 7px expands as usual and fills the longhands without removing that entry,
    // so readers of props may meet both.
    EXPECT_EQ(prop(t, "margin"), "1px 2px 3px 4px 5px");
    EXPECT_EQ(prop(t, "margin-top"), "7px");
}

TEST(ImportResolve, RememberedStyleAttributesResolveAsParsedOnes) {
    struct Case {
        const char* name;
        const char* css;
        const char* body;
    } cases[] = {
        {"repeated style attributes with shorthands", "",
         "<div style='margin: 1px 2px; padding: 3px'><p style='margin: 1px 2px; padding: 3px'>a</p>"
         "<p style='margin: 1px 2px; padding: 3px'>b</p></div>"},
        {"important rules against the attribute", ".c { color: blue !important; width: 5px }",
         "<p class=c style='color: red; width: 9px !important'>a</p><p style='color: red; width: 9px !important'>b</p>"},
        {"custom properties no rule names", "",
         "<div style='--brand-ink: #123456; color: var(--brand-ink)'><i style='--brand-ink: #123456; color: "
         "var(--brand-ink)'>a</i></div>"},
        {"a shorthand written with var()", ":root { --m: 4px 8px }",
         "<div style='margin: var(--m); border: 1px solid'></div><div style='margin: var(--m); border: 1px solid'></div>"},
        {"a presentational size beside the attribute", "",
         "<img width=40 style='height: 10px'><img width=80 style='height: 10px'><img style='height: 10px'>"},
        {"logical names", "", "<div style='margin-inline-start: 4px'></div><div style='margin-inline-start: 4px'></div>"},
    };
    for (const Case& c : cases) {
        for (bool page_import : {false, true}) {
            // The fixture resolves the page once without a memo, which gives the reference. The
            // loop below resolves every element again with a memo, and the two results must agree,
            // with page defaults and without.
            fixture::ResolvedPage page = page_of(c.css, c.body, page_import);
            const RegisteredProperties& registered = page.cascade.sheets.properties;
            // One memo serves the whole page, so a style attribute repeated on a later element can
            // meet the entry left by an earlier one.
            StyleAttributeMemo memo;
            // Has the same size as page.resolved, so that a NodeIndex addresses both. Entries for
            // nodes that are not elements stay empty.
            std::vector<std::optional<Resolved>> remembered(page.resolved.size());
            for (NodeIndex at : page.elements) {
                if (at == page.root) continue;
                const NodeIndex parent = *page.node(at).parent;
                // The root is skipped and its fixture result is the starting point. Below it the
                // inherited state comes from the remembered results, so an error in one element
                // would also show in its descendants. This needs parents to come before their
                // children in page.elements; otherwise the optional read here would still be
                // empty.
                const Inherit& above = parent == page.root ? page.resolved[parent]->inherit : remembered[parent]->inherit;
                remembered[at].emplace(page.cascade.resolve(at, std::nullopt, above, registered, &memo));
                const Resolved& direct = *page.resolved[at];
                EXPECT_EQ(sorted(remembered[at]->props), sorted(direct.props)) << c.name;
                EXPECT_EQ(sorted(remembered[at]->links), sorted(direct.links)) << c.name;
                // Compared without sorting, because the order of own custom properties is part of
                // the result.
                EXPECT_EQ(remembered[at]->own_custom, direct.own_custom) << c.name;
                EXPECT_EQ(remembered[at]->inherit.color, direct.inherit.color) << c.name;
            }
            // Guards the test itself: every case has style attributes, so an empty memo would mean
            // that the loop had merely compared two direct resolutions.
            EXPECT_FALSE(memo.by_text.empty()) << c.name;
        }
    }
}
