/*
 * Checks a Theme, an ordered list of tokens plus named modes that override them, from editing
 * through resolving to its CSS text. Edits report whether anything changed, and resolving replaces
 * var() references under limits on depth, size and substitutions. The ThemeBlock tests write a
 * theme with to_css and read it back with from_css, so the two must stay exact inverses even for
 * awkward names and values. Comparisons are on whole themes, which makes the order of tokens and
 * modes part of what is tested.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "design-core/css/syntax.h"
#include "design-core/selectors/selector.h"
#include "design-core/style/theme.h"

using namespace design_core;

namespace {

// Builds a theme without modes directly from its fields, so the tokens do not pass through the
// checks in set.
Theme base(std::vector<Token> tokens) {
    return Theme{std::move(tokens), {}};
}

TEST(Theme, SetAndModes) {
    Theme t;
    // Values are trimmed before they are stored and compared, which is why setting "red" again
    // below returns false: nothing changed.
    EXPECT_TRUE(t.set("--a", "  red  "));
    EXPECT_EQ(t.get("--a"), "red");
    EXPECT_FALSE(t.set("--a", "red"));
    EXPECT_TRUE(t.set_in_mode("dark", "--a", "blue"));
    ASSERT_EQ(t.modes.size(), 1u);
    EXPECT_EQ(t.modes[0], (Mode{"dark", {{"--a", "blue"}}}));
    EXPECT_FALSE(t.set_in_mode("dark", "--a", " blue "));

    // Removing a token also removes its overrides. The dark mode held only --a, so it is left
    // empty and is dropped as well.
    t.remove("--a");
    EXPECT_TRUE(t.tokens.empty());
    EXPECT_TRUE(t.modes.empty());
}

TEST(Theme, InModeAndExtendMissing) {
    Theme t{{{"--a", "1"}, {"--b", "2"}}, {{"dark", {{"--b", "20"}, {"--z", "9"}}}}};
    // An override replaces the value at the token's base position, and a token that only the mode
    // has, --z, is appended. An unknown mode gives the base tokens unchanged.
    EXPECT_EQ(t.in_mode("dark"), base({{"--a", "1"}, {"--b", "20"}, {"--z", "9"}}));
    EXPECT_EQ(t.in_mode("nope"), base({{"--a", "1"}, {"--b", "2"}}));

    Theme other{{{"--a", "x"}, {"--c", "3"}},
                {{"dark", {{"--b", "y"}, {"--c", "30"}}}, {"dim", {{"--a", "5"}}}}};
    // Existing values win and only gaps are filled, separately for the base and for each mode: --a
    // stays "1" and dark --b stays "20", while --c is appended in both places and the mode "dim"
    // is added whole. A second call finds no gaps and returns false.
    EXPECT_TRUE(t.extend_missing(other));
    EXPECT_EQ(t, (Theme{{{"--a", "1"}, {"--b", "2"}, {"--c", "3"}},
                        {{"dark", {{"--b", "20"}, {"--z", "9"}, {"--c", "30"}}}, {"dim", {{"--a", "5"}}}}}));
    EXPECT_FALSE(t.extend_missing(other));
}

TEST(Theme, Rename) {
    Theme t{{{"--a", "1px"}, {"--b", "var(--a)"}, {"--c", "calc(var( --a ) * 2)"}},
            {{"dark", {{"--a", "2px"}}}}};
    // A rename is refused if the new name is taken, if it equals the old one or if the old token
    // does not exist.
    EXPECT_FALSE(t.rename("--a", "--b"));
    EXPECT_FALSE(t.rename("--a", "--a"));
    EXPECT_FALSE(t.rename("--nope", "--x"));
    EXPECT_TRUE(t.rename("--a", "--z"));
    // The token, its override in the dark mode and the references in other values change together;
    // otherwise --b and --c would point at a name that is gone. The spaces inside "var( --a )"
    // survive.
    EXPECT_EQ(t, (Theme{{{"--z", "1px"}, {"--b", "var(--z)"}, {"--c", "calc(var( --z ) * 2)"}},
                        {{"dark", {{"--z", "2px"}}}}}));
}

TEST(Theme, ResolveDepth) {
    struct Case {
        std::vector<Token> tokens;
        const char* value;
        // No value means that the whole text failed to resolve, which differs from the empty
        // string that "var(--a,)" gives when --a is missing. In the first case --a leads through
        // --c to 3px, and the missing --b takes its fallback 2px. A fallback serves only a token
        // that is not defined: --b defined as var(--x) fails although 1px is offered. The function
        // name matches in any case but must stand alone, so xvar(--a) stays as text.
        std::optional<std::string> resolved;
    } cases[] = {
        {{{"--a", "var(--c)"}, {"--c", "3px"}}, "1px var(--a) var(--b, 2px)", "1px 3px 2px"},
        {{{"--a", "var(--a)"}}, "var(--a)", std::nullopt},
        {{{"--b", "var(--x)"}}, "var(--b, 1px)", std::nullopt},
        {{}, "var(--b)", std::nullopt},
        {{}, "0 var(--a", std::nullopt},
        {{}, "no references", "no references"},
        {{{"--a", "1px"}}, "VAR(--a) --my-var(--a) xvar(--a)", "1px --my-var(--a) xvar(--a)"},
        {{}, "var(--a, var(--b, 7px))", "7px"},
        {{{"--a", "red"}}, "var(--a,)", "red"},
        {{}, "var(--a,)", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(base(c.tokens).resolve_depth(c.value, 0), c.resolved) << c.value;
}

TEST(Theme, ChainsResolveUpToSixteenTokens) {
    // Builds n tokens in which --t1 refers to --t2 and so on, down to --tn, which holds 5px.
    // Resolving --t1 therefore passes through exactly n tokens: 16 are accepted and the 17th is
    // one too many.
    auto chain = [](int n) {
        Theme t;
        for (int i = 1; i < n; ++i)
            (void)t.set("--t" + std::to_string(i), "var(--t" + std::to_string(i + 1) + ")");
        (void)t.set("--t" + std::to_string(n), "5px");
        return t;
    };
    EXPECT_EQ(chain(16).resolve_depth("var(--t1)", 0), "5px");
    EXPECT_EQ(chain(17).resolve_depth("var(--t1)", 0), std::nullopt);
}

// Tokens that each refer ten times to the next one would expand to 10^16 copies; resolution stops at
// its size and substitution limits instead.
TEST(Theme, FanOutIsBounded) {
    // The chain from --t1 to --t16 is 16 tokens long, which the depth limit alone would allow, so
    // the other limits have to stop it.
    Theme t;
    for (int i = 1; i < 16; ++i) {
        std::string value;
        for (int k = 0; k < 10; ++k) value += "var(--t" + std::to_string(i + 1) + ") ";
        (void)t.set("--t" + std::to_string(i), value);
    }
    (void)t.set("--t16", "x");
    EXPECT_EQ(t.resolve_depth("var(--t1)", 0), std::nullopt);
    // Where resolve_depth gives up on the whole text, resolve_known leaves the failing reference
    // as written and keeps the text around it.
    EXPECT_EQ(t.resolve_known("a var(--t1) b"), "a var(--t1) b");
    // Two levels of the same fan-out (110 substitutions) stay within the limits; four do not.
    auto two = t.resolve_depth("var(--t14)", 0);
    ASSERT_TRUE(two);
    // --t14 holds ten references to --t15, each with ten to --t16, hence 10 * 10 copies of "x".
    // From --t12 there are four such levels, which would give 10,000 copies.
    EXPECT_EQ(std::count(two->begin(), two->end(), 'x'), 100);
    EXPECT_EQ(t.resolve_depth("var(--t12)", 0), std::nullopt);

    // One big token used a few times exceeds the size limit.
    Theme big = base({{"--big", std::string(MAX_RESOLVED_BYTES / 2 + 1, 'x')}});
    // One copy is just over half the limit and fits; two copies come to more than
    // MAX_RESOLVED_BYTES.
    EXPECT_TRUE(big.resolve_depth("var(--big)", 0).has_value());
    EXPECT_EQ(big.resolve_depth("var(--big) var(--big)", 0), std::nullopt);
    // Text outside the calls does not count.
    std::string long_text(MAX_RESOLVED_BYTES + 1, 'y');
    EXPECT_EQ(big.resolve_depth(long_text, 0), long_text);
}

TEST(Theme, ResolveKnownReferencesUses) {
    Theme t = base({{"--a", "1px"}});
    EXPECT_EQ(t.resolve_known("var(--a) var(--nope)"), "1px var(--nope)");
    // An unclosed call is not treated as a reference to resolve, even though --a is defined.
    EXPECT_EQ(t.resolve_known("0 var(--a"), "0 var(--a");

    // Names are listed in order of appearance, including those inside a fallback or nested in
    // another function.
    EXPECT_EQ(references("var(--a, var(--b)) calc(var( --c ) * 2)"),
              (std::vector<std::string>{"--a", "--b", "--c"}));
    EXPECT_TRUE(references("--my-var(--x)").empty());
    EXPECT_EQ(references("VAR(--x)"), (std::vector<std::string>{"--x"}));
    EXPECT_EQ(rename_references("var( --a , var(--a))", "--a", "--z"), "var( --z , var(--z))");
    // Names are compared whole, so --ab is not touched when --a is renamed. Unlike resolving,
    // renaming also reaches into a call that is not closed.
    EXPECT_EQ(rename_references("var(--ab) var(--a", "--a", "--z"), "var(--ab) var(--z");

    Theme chain = base({{"--a", "var(--b)"}, {"--b", "var(--c)"}});
    // uses follows references through token values: --a leads to --b, whose value names --c. The
    // name searched for need not be defined itself. A token that refers to itself must end the
    // search with false and not loop.
    EXPECT_TRUE(chain.uses("var(--a)", "--c"));
    EXPECT_FALSE(chain.uses("var(--a)", "--d"));
    EXPECT_FALSE(base({{"--a", "var(--a)"}}).uses("var(--a)", "--c"));

    // The result is the offset at which the function name starts, here 2, after "x ".
    EXPECT_EQ(find_var("x var(--a)"), 2u);
    EXPECT_EQ(find_var("--my-var(--a)"), std::nullopt);
    EXPECT_EQ(find_var("Var(--a)"), 0u);
}

TEST(Theme, TokenNamesAndFamilies) {
    // A name needs something after the two dashes. Letters outside ASCII are accepted, but not
    // every such character is: the dash U+2014 is refused, as are spaces, colons and semicolons.
    struct Name {
        const char* text;
        bool ok;
    } names[] = {{"--", false},  {"--a", true},    {"--a b", false},      {"--\u00e9_1", true},
                 {"-a", false},  {"--a:b", false}, {"--a\u2014b", false}, {"--\u65e5\u672c", true},
                 {"--a;", false}};
    for (const auto& n : names) EXPECT_EQ(is_token_name(n.text), n.ok) << n.text;

    struct Family {
        const char* value;
        // The first entry counts if it names a concrete font, with its quotes and outer spaces
        // removed. Generic and system names, references and the unquoted name with a dot give
        // nothing, and the search does not go on to the next entry, as "BlinkMacSystemFont, x"
        // shows.
        std::optional<std::string> family;
    } families[] = {{"\"Inter\", sans-serif", "Inter"},
                    {"sans-serif", std::nullopt},
                    {"var(--font)", std::nullopt},
                    {"Fira Code, monospace", "Fira Code"},
                    {"Font.Name", std::nullopt},
                    {"  'Roboto Mono' ", "Roboto Mono"},
                    {"BlinkMacSystemFont, x", std::nullopt},
                    {"", std::nullopt}};
    for (const auto& f : families) EXPECT_EQ(first_family(f.value), f.family) << f.value;
}

TEST(Theme, TokenKinds) {
    // A recognized name decides before the value does: --color-brand is a Color even with the
    // value "x", and --COLOR-X shows that case does not matter. Other names are judged by value,
    // so --gap is Spacing at 12px but Other at 50%. Longer names must be tested before shorter
    // ones, since --text-shadow-sm is a Shadow and --text-sm a FontSize. Plain --text with a
    // colour value is a Color.
    struct Case {
        const char* name;
        const char* value;
        TokenKind kind;
    } cases[] = {
        {"--color-brand", "x", TokenKind::Color},
        {"--font-weight-bold", "700", TokenKind::FontWeight},
        {"--font-sans", "Inter", TokenKind::FontFamily},
        {"--text-sm--line-height", "1.5", TokenKind::LineHeight},
        {"--leading-tight", "1.2", TokenKind::LineHeight},
        {"--text-shadow-sm", "0 1px red", TokenKind::Shadow},
        {"--text-sm--letter-spacing", "0.1em", TokenKind::Other},
        {"--text-sm", "14px", TokenKind::FontSize},
        {"--tracking-wide", "0.1em", TokenKind::LetterSpacing},
        {"--spacing", "4px", TokenKind::Spacing},
        {"--radius-lg", "8px", TokenKind::Radius},
        {"--shadow-md", "0 1px red", TokenKind::Shadow},
        {"--breakpoint-md", "768px", TokenKind::Size},
        {"--opacity-50", "0.5", TokenKind::Opacity},
        {"--brand", "#fff", TokenKind::Color},
        {"--gap", "12px", TokenKind::Spacing},
        {"--gap", "50%", TokenKind::Other},
        {"--gap", "auto", TokenKind::Other},
        {"--COLOR-X", "1px", TokenKind::Color},
        {"--text", "red", TokenKind::Color},
        {"--x", "calc(1px + 2em)", TokenKind::Spacing},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TokenKind::of(c.name, c.value), c.kind) << c.name << ": " << c.value;
}

TEST(ThemeBlock, Writes) {
    // The :root rule is written even when there are no tokens, and an empty mode likewise keeps
    // its rule, so reading the text back restores that mode.
    EXPECT_EQ(Theme{}.to_css(), ":root {\n}");
    Theme t{{{"--a", "1px"}, {"--b", "red"}}, {{"dark", {{"--b", "black"}}}, {"empty", {}}}};
    EXPECT_EQ(t.to_css(),
              ":root {\n  --a: 1px;\n  --b: red;\n}\n[data-theme=\"dark\"] {\n  --b: black;\n}\n"
              "[data-theme=\"empty\"] {\n}");
    EXPECT_EQ(Theme::from_css(t.to_css()), t);
}

// Names and values that would end the string, the block or the style element round-trip as data.
TEST(ThemeBlock, HostileNamesAndValuesRoundTrip) {
    Theme t;
    ASSERT_TRUE(t.set("--svg", "url(\"data:image/svg+xml,<svg><style>a{}</style></svg>\")"));
    ASSERT_TRUE(t.set("--tag", "a</STYLE>b"));
    ASSERT_TRUE(t.set("--q", "\"a'b\" 'c\"d'"));
    ASSERT_TRUE(t.set("--c", "1px /* note */"));
    // Mode names are free text, unlike token names: quotes, backslashes, line breaks, outer spaces
    // and even the empty name have to survive the trip through a quoted selector.
    const char* modes[] = {"dark\"] { --x: 1 } [data-theme=\"",
                           "</style><script>alert(1)</script>",
                           "a\\b",
                           " spaced ",
                           "line\nbreak",
                           "quote'single",
                           "",
                           "\u00e9t\u00e9"};
    for (const char* m : modes) ASSERT_TRUE(t.set_in_mode(m, "--tag", "x</style>"));

    std::string css = t.to_css();
    // An HTML parser ends a style element at its closing tag even inside a CSS string, so the
    // sequence "</" must not appear in the output at all.
    EXPECT_EQ(css.find("</"), std::string::npos) << css;
    EXPECT_EQ(Theme::from_css(css), t) << css;
    // The block text stays one ":root" rule and one rule per mode.
    EXPECT_TRUE(css.starts_with(":root {\n")) << css;
    std::size_t rules = 0;
    // Searching on from at + 1 steps past the rule just counted, so each rule start adds one.
    for (std::size_t at = css.find("\n[data-theme="); at != std::string::npos;
         at = css.find("\n[data-theme=", at + 1))
        ++rules;
    EXPECT_EQ(rules, std::size(modes));
}

// Each mode's selector, read by the selector engine, tests exactly the mode's name in "data-theme".
TEST(ThemeBlock, ModeSelectorsMatchTheAttribute) {
    Theme t;
    const char* modes[] = {"dark",      "a\"b", "</style>",  " edge ", "x] { --a: 1 } [y",
                           "tab\there", "\\",   "caf\u00e9", "it's"};
    for (const char* m : modes) ASSERT_TRUE(t.set_in_mode(m, "--a", "1px"));
    std::string css = t.to_css();
    std::vector<std::string> seen;
    // Walks the block rule by rule. rest is a view into css, so that string must stay alive and
    // unchanged during the loop.
    for (std::string_view rest = css; !trim_ws(rest).empty();) {
        Item item = next_item(rest);
        rest = item.rest;
        std::string_view head = trim_ws(item.head);
        // The theme has no base tokens, but to_css still writes an empty :root rule that has to be
        // skipped.
        if (head == ":root") continue;
        auto list = SelectorList::parse(head);
        ASSERT_TRUE(list) << head;
        ASSERT_EQ(list->selectors.size(), 1u) << head;
        const Compound& compound = list->selectors[0].compounds.at(0).second;
        ASSERT_EQ(compound.attrs.size(), 1u) << head;
        EXPECT_EQ(compound.attrs[0].name, "data-theme");
        EXPECT_EQ(compound.attrs[0].op, AttrOp::Equals);
        EXPECT_FALSE(compound.attrs[0].case_insensitive);
        // The parser has undone the escaping here, so the collected values must equal the raw
        // names, in the order in which the modes were added.
        seen.push_back(compound.attrs[0].value);
    }
    EXPECT_EQ(seen, std::vector<std::string>(std::begin(modes), std::end(modes)));
}

TEST(ThemeBlock, RefusesValuesThatEscapeTheirDeclaration) {
    // Each value would either end its declaration or block early, or leave a string, bracket,
    // escape or comment open that swallows the text after it.
    for (const char* v : {"red; --x: 1", "red }", "{", "\"open", "(", "a\\", "/* open"}) {
        Theme t;
        EXPECT_FALSE(t.set("--a", v)) << v;
        EXPECT_FALSE(t.set_in_mode("dark", "--a", v)) << v;
        EXPECT_TRUE(t.tokens.empty()) << v;
        // A refused value must not leave an empty "dark" mode behind either. The return value
        // alone cannot show this, because false also means that nothing changed.
        EXPECT_TRUE(t.modes.empty()) << v;
    }
    // A theme built by hand never writes such a value or a name that is no token name.
    Theme raw{{{"--a", "red; } body { color: red"}, {"b: c; --d", "1"}, {"--ok", "1"}}, {}};
    EXPECT_EQ(raw.to_css(), ":root {\n  --ok: 1;\n}");
}

TEST(ThemeBlock, ReadsLenientlyWhatOthersWrote) {
    Theme t = Theme::from_css(
        "/* tokens */ :root { --a: 1px; color: red; --b : blue ; --a: 2px } body { --c: 3 }\n"
        "[data-theme='dark'] { --b: black } [ data-theme = dim ] { --a: 0 } [data-theme=\"x\" i] { --a: 9 }\n"
        ":root { --c: var(--a) }");
    // A later duplicate replaces the value but keeps the first position, so --a is 2px and still
    // comes first. Ordinary properties and the body rule are ignored, the second :root rule is
    // merged into the first, and a selector with the "i" flag does not count as a mode.
    EXPECT_EQ(t, (Theme{{{"--a", "2px"}, {"--b", "blue"}, {"--c", "var(--a)"}},
                        {{"dark", {{"--b", "black"}}}, {"dim", {{"--a", "0"}}}}}));
    EXPECT_EQ(Theme::from_css(""), Theme{});
    // A block cut off at the end of the text still yields its last declaration.
    EXPECT_EQ(Theme::from_css(":root { --a: 1px"), base({{"--a", "1px"}}));
    EXPECT_EQ(Theme::from_css("}}}{{{;;"), Theme{});
}

TEST(ThemeBlock, FromDeclarations) {
    // Values are trimmed and the last duplicate wins. "color" and the bare "--" are not token
    // names and are skipped.
    Theme t = Theme::from_declarations({{"--a", " 1 "}, {"color", "red"}, {"--a", "2"}, {"--", "x"}});
    EXPECT_EQ(t, base({{"--a", "2"}}));
}

}  // namespace
