/*
 * Exercises the path from declared custom properties to final text: custom_values computes an
 * element's values from its own declarations and its parent's, and substitute, keep_tokens and
 * light_dark rewrite values that use them. A name that is invalid is absent from the computed map,
 * which makes later references to it use their fallbacks. Further tests turn root properties and
 * data-theme rules into a theme with modes, and the last two push chain length and output size to
 * their limits.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "design-core/import/custom_properties.h"
#include "design-core/selectors/selector.h"

using namespace design_core;
using namespace design_core::import;

namespace {

// Turns an absent name into nullopt, so the tables can state "invalid" as an expected value.
std::optional<std::string> value_of(const PropertyValues& values, const std::string& name) {
    auto it = values.find(name);
    return it == values.end() ? std::nullopt : std::optional(it->second);
}

// Puts n references side by side, not nested, to reach the limits on reference count and output
// size.
std::string references(int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += "var(--x)";
    return out;
}

// The parse result is dereferenced unchecked, so the selector passed in must be one that parses.
Rule rule(const char* selector, std::vector<Declaration> declarations) {
    Rule r;
    r.selectors = *SelectorList::parse(selector);
    r.declarations = std::make_shared<const std::vector<Declaration>>(std::move(declarations));
    return r;
}

}  // namespace

// In the first row --a and --b refer to each other and both become invalid; the parent's --a of 1
// does not step in, and --c takes both fallbacks to give "fa fb". Keywords are recognised in
// capitals and with blanks around them: INHERIT yields the parent's 1, initial leaves no value. A
// reference without its closing parenthesis makes the whole value invalid.
TEST(ImportCustomProperties, CyclesKeywordsAndInvalidReferences) {
    PropertyValues parent{{"--a", "1"}, {"--p", "parent"}};
    struct Case {
        PropertyValues declared;
        std::vector<std::pair<std::string, std::optional<std::string>>> expect;
    } cases[] = {
        {{{"--a", "var(--b)"}, {"--b", "var(--a)"}, {"--c", "var(--a, fa) var(--b, fb)"}},
         {{"--a", std::nullopt}, {"--b", std::nullopt}, {"--c", "fa fb"}}},
        {{{"--a", "INHERIT"}}, {{"--a", "1"}}},
        {{{"--a", " initial "}}, {{"--a", std::nullopt}}},
        {{{"--q", "revert-layer"}}, {{"--q", std::nullopt}}},
        {{{"--a", "var(--a, red)"}}, {{"--a", "red"}}},
        {{{"--bad", "var(--missing)"}, {"--c", "var(--bad, fallback)"}},
         {{"--bad", std::nullopt}, {"--c", "fallback"}}},
        {{{"--c", "var(--p) var(--a)"}}, {{"--c", "parent 1"}}},
        {{{"--c", "var(--p"}}, {{"--c", std::nullopt}}},
        {{{"--c", "VAR(--p)"}}, {{"--c", "parent"}}},
    };
    for (const Case& c : cases) {
        PropertyValues values = custom_values(c.declared, parent);
        for (const auto& [name, want] : c.expect) EXPECT_EQ(value_of(values, name), want) << name;
        // A child sees what its parent computed; the invalid names are gone.
        PropertyValues child = custom_values({{"--k", "var(--a, none)"}}, values);
        EXPECT_EQ(value_of(child, "--k"), value_of(values, "--a").value_or("none"));
    }
}

TEST(ImportCustomProperties, SubstituteDepthAndKeepTokens) {
    PropertyValues values{{"--x", "1"}, {"--brand", "#f00"}, {"--alias", "#f00"}};
    // Sixteen references in one value are accepted and seventeen make substitute give up.
    EXPECT_EQ(substitute(references(16), values), std::string(16, '1'));
    EXPECT_EQ(substitute(references(17), values), std::nullopt);
    EXPECT_EQ(substitute("calc(VAR(--x) * var(--none, var(--x)))", values), "calc(1 * 1)");
    // An empty fallback is valid and inserts nothing, so the blanks on both sides remain. With no
    // fallback at all, the next line, the value is invalid.
    EXPECT_EQ(substitute("a var(--none,) b", values), "a  b");
    EXPECT_EQ(substitute("var(--none)", values), std::nullopt);
    EXPECT_EQ(substitute("var(--x", values), std::nullopt);

    auto is_token = [](std::string_view name) { return name == "--brand"; };
    PropertyValues links{{"--alias", "var(--brand)"}};
    // Unlike substitute, keep_tokens accepts seventeen references.
    EXPECT_EQ(keep_tokens(references(17), values, links, is_token), std::string(17, '1'));
    // A reference to a token stays a reference and loses its fallback.
    EXPECT_EQ(keep_tokens("1px solid var(--brand, blue)", values, links, is_token), "1px solid var(--brand)");
    // The link for --alias leads to a token, so var(--brand) is written instead of the value #f00.
    // The unknown --none falls through to --x, which is no token and becomes 1.
    EXPECT_EQ(keep_tokens("var(--alias) var(--none, var(--x))", values, links, is_token), "var(--brand) 1");
    EXPECT_EQ(keep_tokens("var(--none)", values, links, is_token), std::nullopt);
}

// The choice repeats inside the chosen argument: dark takes the second one, then #111 from the
// inner pair. Commas inside rgb() do not separate arguments. A call with one argument or without
// its closing parenthesis stays as written, while complete calls before it are still replaced.
TEST(ImportCustomProperties, LightDark) {
    struct Case {
        const char* value;
        bool dark;
        const char* expect;
    } cases[] = {
        {"light-dark(#fff, light-dark(#eee, #111))", true, "#111"},
        {"light-dark(#fff, light-dark(#eee, #111))", false, "#fff"},
        {"1px solid LIGHT-DARK( rgb(1, 2, 3) , red) x", false, "1px solid rgb(1, 2, 3) x"},
        {"light-dark(red)", true, "light-dark(red)"},
        {"a light-dark(red, blue) light-dark(red, blue", true, "a blue light-dark(red, blue"},
    };
    for (const Case& c : cases) EXPECT_EQ(light_dark(c.value, c.dark), c.expect) << c.value;
}

// A dark color-scheme on the root is not enough without prefers_dark. With it, dark on the body
// counts even though the root says light.
TEST(ImportCustomProperties, DarkPage) {
    struct Case {
        PropertyValues root, body;
        bool prefers_dark, expect;
    } cases[] = {
        {{{"color-scheme", "dark"}}, {}, false, false},
        {{{"color-scheme", "light dark"}}, {}, true, true},
        {{{"color-scheme", "light"}}, {{"color-scheme", "dark"}}, true, true},
        {{{"color-scheme", "light"}}, {}, true, false},
        {{}, {{"color-scheme", "DARK"}}, true, false},
    };
    for (const Case& c : cases) EXPECT_EQ(dark_page(c.root, c.body, c.prefers_dark), c.expect);
}

TEST(ImportCustomProperties, RootCustomPropertiesBecomeTokensAndDataThemeRulesModes) {
    std::vector<std::pair<std::string, std::string>> root = {{"--tw-shadow", "0 0 #0000"},
                                                             {"--brand-500", "#3b82f6"},
                                                             {"--2x", "2rem"},
                                                             {"--x y", "1"},
                                                             {"--text", "var(--brand-500)"}};
    std::vector<Rule> rules = {
        rule(R"([data-theme="dark"])", {{"--brand-500", "#1e3a8a", false}, {"--other", "1", false}}),
        rule(R"(html[data-theme="dim"])", {{"--brand-500", "#111", false}}),
        rule(R"(.x[data-theme="dim"])", {{"--brand-500", "#111", false}}),
        rule(R"([data-theme="dim"], [data-theme="dusk"])", {{"--brand-500", "#111", false}}),
        rule(R"([data-theme=""])", {{"--brand-500", "#111", false}}),
        rule(R"([data-theme~="dim"])", {{"--brand-500", "#111", false}}),
    };
    // Three of five root properties become tokens: --tw-shadow and the name containing a blank are
    // left out. Only the bare [data-theme="dark"] rule makes a mode; a tag, a class, a selector
    // list, an empty value or the ~= operator rules the others out. The mode drops --other because
    // the root declares no such token.
    Theme declared = declared_theme(root, rules);
    ASSERT_EQ(declared.tokens.size(), 3u);
    EXPECT_EQ(declared.tokens[0].name, "--brand-500");
    EXPECT_EQ(declared.tokens[1].name, "--2x");
    ASSERT_EQ(declared.modes.size(), 1u);
    EXPECT_EQ(declared.modes[0], (Mode{"dark", {{"--brand-500", "#1e3a8a"}}}));

    // Tokens take the root's computed values; one without a computed value is left out.
    Theme resolved = resolved_theme(declared, {{"--brand-500", "#3b82f6"}, {"--text", "#3b82f6"}});
    EXPECT_EQ(resolved.tokens, (std::vector<Token>{{"--brand-500", "#3b82f6"}, {"--text", "#3b82f6"}}));
    Theme with_text_mode = declared;
    with_text_mode.set_in_mode("dark", "--text", "var(--brand-500)");
    // Inside a mode, references see the mode's own overrides, so --text becomes #1e3a8a and not
    // the root's #3b82f6.
    EXPECT_EQ(resolved_theme(with_text_mode, {}).modes[0].overrides,
              (std::vector<Token>{{"--brand-500", "#1e3a8a"}, {"--text", "#1e3a8a"}}));
}

// Bounds: each finishes in well under a second and holds at most a few MiB per value.
TEST(ImportCustomProperties, DoublingChainStopsAtTheSizeBound) {
    // Each step doubles the length and adds a blank: 8, 17, 35 and so on, or 9 * 2^n - 1 bytes.
    // That is 589,823 for --a16, which must fit, and 1,179,647 for --a17, which must not. Every
    // later name depends on --a17 and is invalid too.
    PropertyValues declared{{"--a0", "xxxxxxxx"}};
    for (int i = 1; i <= 40; ++i) {
        std::string prev = "var(--a" + std::to_string(i - 1) + ")";
        declared["--a" + std::to_string(i)] = prev + " " + prev;
    }
    PropertyValues values = custom_values(declared, {});
    ASSERT_TRUE(value_of(values, "--a16"));
    EXPECT_LE(values["--a16"].size(), MAX_SUBSTITUTED_BYTES);
    EXPECT_FALSE(value_of(values, "--a17"));
    EXPECT_FALSE(value_of(values, "--a40"));
}

TEST(ImportCustomProperties, LongChainsNeedNoCallStack) {
    constexpr int STEPS = 100'000;
    PropertyValues declared{{"--c0", "end"}};
    for (int i = 1; i <= STEPS; ++i)
        declared["--c" + std::to_string(i)] = "var(--c" + std::to_string(i - 1) + ")";
    CustomResults results;
    // Pending names are kept on this stack instead of in nested calls, so 100,000 links cannot
    // exhaust the call stack. It must be empty afterwards, since the cyclic run uses it again.
    ResolutionStack stack;
    EXPECT_EQ(resolve_custom("--c" + std::to_string(STEPS), declared, {}, results, stack), "end");
    EXPECT_TRUE(stack.empty());

    // A cycle through every link of the chain makes every link invalid.
    declared["--c0"] = "var(--c" + std::to_string(STEPS) + ")";
    // Results are remembered by name, so the changed declarations need a fresh set.
    CustomResults cyclic;
    EXPECT_EQ(resolve_custom("--c1", declared, {}, cyclic, stack), std::nullopt);
    EXPECT_EQ(cyclic.at("--c" + std::to_string(STEPS / 2)), std::nullopt);

    std::string many = references(STEPS);
    std::string repeated;
    for (int i = 0; i < STEPS; ++i) repeated += "ab";
    // 100,000 references of two bytes make 200,000 bytes and pass. At sixteen bytes each they
    // would make 1,600,000, which is over the size bound.
    EXPECT_EQ(keep_tokens(many, {{"--x", "ab"}}, {}, {}), repeated);
    EXPECT_EQ(keep_tokens(many, {{"--x", std::string(16, 'x')}}, {}, {}), std::nullopt);
}
