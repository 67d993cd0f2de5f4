/*
 * Checks how stylesheet text is flattened into a list of rules, each with its declarations, a
 * layer number and an order number, along with registered properties, font faces and layers.
 * collect() passes one sheet through add() and then finish(), while imports are requested from the
 * Loader it is given. MapLoader answers those requests from memory and logs them, so a test can
 * count loads as well as rules. describe() and matches_text() turn the result into something that
 * can be compared. The ResolveUrl tests call the URL functions directly, without a sheet.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "design-core/stylesheet/stylesheet.h"

using namespace design_core;

namespace {

// Sheets by absolute URL; records every request it receives.
class MapLoader : public Loader {
public:
    // Keys are what resolve_url returns; with an empty base that is the bare name, such as
    // "x.css".
    std::map<std::string, std::string> sheets;
    // Maps one resolved URL to its final one. It is applied once, so a chain of redirects is not
    // followed.
    std::map<std::string, std::string> redirects;
    std::vector<std::pair<std::string, std::string>> calls;  // (url as written, base)

    std::optional<LoadedSheet> stylesheet(std::string_view url, std::string_view base) override {
        // Logged before the lookup, so a sheet that is not found still counts as a call; the
        // missing.css row relies on this.
        calls.emplace_back(url, base);
        std::string target = resolve_url(base, url);
        if (auto r = redirects.find(target); r != redirects.end()) target = r->second;
        auto it = sheets.find(target);
        if (it == sheets.end()) return std::nullopt;
        // Returns the URL after any redirect. Nested imports are resolved against it, and it is
        // how a sheet reached under a second name is recognised.
        return LoadedSheet{it->second, target};
    }
};

struct Summary {
    std::string selector;  // first selector's text form is not kept; use the declarations instead
    std::string decls;
    std::int32_t layer;
    std::int32_t order;
};

// The important flag is a field of its own and not part of the value, so the mark is added back
// here, as in "margin: 0 !important".
std::string decls_of(const Rule& r) {
    std::string out;
    for (const auto& d : *r.declarations) {
        if (!out.empty()) out += "; ";
        out += d.name + ": " + d.value + (d.important ? " !important" : "");
    }
    return out;
}

Stylesheets collect(std::string_view css, Loader& loader, std::string_view base = {}, MediaEnv env = {}) {
    Stylesheets s;
    s.add(css, env, loader, base);
    // Runs after the last add(); the tests read rules and layers only once this is done.
    s.finish();
    return s;
}

Stylesheets collect(std::string_view css) {
    // The loader dies when this function returns, so the returned Stylesheets must not need it
    // afterwards.
    NoLoader none;
    return collect(css, none);
}

// Every rule as 'selector-key {declarations} @layer #order'.
std::string describe(const Stylesheets& s) {
    std::string out;
    for (const auto& r : s.rules) {
        if (!out.empty()) out += " | ";
        // L-1 marks a rule outside every layer. The selector is not printed, so tests that care
        // about it also call matches_text.
        out += "{" + decls_of(r) + "} L" + std::to_string(r.layer) + " #" + std::to_string(r.order);
    }
    return out;
}

// Pseudo-classes are compared by their number and through the specificity, not by name or
// argument. The other parts must be equal one by one.
bool matches_text(const Rule& r, std::string_view selector) {
    // Compare selectors structurally through their parse of the expected text.
    auto expected = SelectorList::parse(selector);
    // Expected text that does not parse counts as a mismatch. The equal sizes checked here are
    // what allow one index to be used for both lists below.
    if (!expected || expected->selectors.size() != r.selectors.selectors.size()) return false;
    for (std::size_t i = 0; i < expected->selectors.size(); ++i) {
        const auto& a = expected->selectors[i];
        const auto& b = r.selectors.selectors[i];
        if (a.compounds.size() != b.compounds.size() || a.specificity != b.specificity ||
            a.pseudo_element != b.pseudo_element)
            return false;
        for (std::size_t k = 0; k < a.compounds.size(); ++k) {
            const auto& x = a.compounds[k];
            const auto& y = b.compounds[k];
            if (x.first != y.first || x.second.tag != y.second.tag || x.second.id != y.second.id ||
                x.second.classes != y.second.classes || x.second.pseudos.size() != y.second.pseudos.size())
                return false;
        }
    }
    return true;
}

TEST(Stylesheets, RulesAndDeclarations) {
    // .b and .c hold no declarations and give no rule, so .d gets order 1 and not 3. The stray
    // text ends at its semicolon and does not swallow .d. Property names are lowercased while
    // values keep their case.
    auto s = collect(".a { color: red } .b { } .c { ; } stray: x; .d { margin: 0 !important; COLOR: Blue }");
    ASSERT_EQ(s.rules.size(), 2u);
    EXPECT_TRUE(matches_text(s.rules[0], ".a"));
    EXPECT_TRUE(matches_text(s.rules[1], ".d"));
    EXPECT_EQ(describe(s), "{color: red} L-1 #0 | {margin: 0 !important; color: Blue} L-1 #1");
    // One bad selector drops the whole list, so the valid "a" goes with it.
    auto invalid = collect("a, %% { color: red } b { color: blue }");
    ASSERT_EQ(invalid.rules.size(), 1u);
    EXPECT_TRUE(matches_text(invalid.rules[0], "b"));
    // A stray "}" ends an item instead of a block; an unterminated block runs to the end.
    auto stray = collect("} .a { color: red } } .b { color: blue");
    EXPECT_EQ(describe(stray), "{color: red} L-1 #0 | {color: blue} L-1 #1");
    // A comment mark inside a quoted string is plain text and must not start a comment.
    auto comments = collect("/* .x { color: red } */ .y { color: /* c */ red; content: '/*' }");
    ASSERT_EQ(comments.rules.size(), 1u);
    EXPECT_EQ(decls_of(comments.rules[0]), "color: red; content: '/*'");
}

TEST(Stylesheets, Nesting) {
    // The "&" is replaced by the parent selector, so the nested rule stands alone in the flat
    // list.
    auto s = collect(".a { & .b { color: red } }");
    ASSERT_EQ(s.rules.size(), 1u);
    EXPECT_TRUE(matches_text(s.rules[0], ".a .b"));

    s = collect(".a { color: red; &:hover { color: blue } }");
    ASSERT_EQ(s.rules.size(), 2u);
    EXPECT_TRUE(matches_text(s.rules[0], ".a"));
    EXPECT_TRUE(matches_text(s.rules[1], ".a:hover"));
    EXPECT_EQ(describe(s), "{color: red} L-1 #0 | {color: blue} L-1 #1");

    // Declarations after a nested rule still belong to the parent, which comes first.
    s = collect(".a { .b { x: 1 } y: 2 }");
    EXPECT_EQ(describe(s), "{y: 2} L-1 #0 | {x: 1} L-1 #1");
    ASSERT_EQ(s.rules.size(), 2u);
    EXPECT_TRUE(matches_text(s.rules[1], ".a .b"));

    // A parent list is wrapped in :is(), which keeps one rule for each nested block instead of one
    // for each parent. Where "&" is written decides the parent's place, so ".d &" puts it last.
    s = collect(".a, .b { > .c { x: 1 } .d & { x: 2 } }");
    ASSERT_EQ(s.rules.size(), 2u);
    EXPECT_TRUE(matches_text(s.rules[0], ":is(.a, .b) > .c"));
    EXPECT_TRUE(matches_text(s.rules[1], ".d :is(.a, .b)"));

    s = collect(".a { .b { .c { x: 1 } } }");
    ASSERT_EQ(s.rules.size(), 1u);
    // The parent .a .b is wrapped as a unit. That gives two compounds, where a plain ".a .b .c"
    // would have three and fail the comparison.
    EXPECT_TRUE(matches_text(s.rules[0], ":is(.a .b) .c"));

    // A parent with an invalid selector is dropped, its nested rules are still read.
    s = collect("%% { x: 1; .b { y: 2 } }");
    EXPECT_EQ(describe(s), "");
    // A bad nested selector costs only its own block; the siblings before and after it stay, and
    // order numbers have no gap.
    s = collect(".a { x: 1; %% { y: 2 } .c { z: 3 } }");
    EXPECT_EQ(describe(s), "{x: 1} L-1 #0 | {z: 3} L-1 #1");
}

// Conditions are decided during collection against the default MediaEnv, where screen matches,
// print does not, and the width lies between 1px and 99999px. Blocks such as @container and
// @keyframes are skipped whole, so rules inside them do not leak out. An empty string means that
// no rule is expected.
TEST(Stylesheets, ConditionalBlocks) {
    struct Case {
        const char* css;
        const char* rules;
    } cases[] = {
        {".a { @media (min-width: 1px) { color: red } }", "{color: red} L-1 #0"},
        {".a { @media (min-width: 99999px) { color: red } }", ""},
        {"@media print { .a { color: red } }", ""},
        {"@media screen { .a { color: red } }", "{color: red} L-1 #0"},
        {"@MEDIA screen { .a { b: c } }", "{b: c} L-1 #0"},
        {"@media screen;", ""},
        {"@supports (display: grid) { .a { b: c } }", "{b: c} L-1 #0"},
        {"@supports not (display: grid) { .a { b: c } }", ""},
        {"@keyframes spin { from { color: red } }", ""},
        {"@container (min-width: 1px) { .a { color: red } }", ""},
        {"@page { margin: 1cm }", ""},
        {"@ { .a { b: c } }", ""},
        {".a { x: 1; @media screen { y: 2; .b { z: 3 } } }", "{x: 1} L-1 #0 | {y: 2} L-1 #1 | {z: 3} L-1 #2"},
        {"@media screen { @supports (a: b) { @media (color) { .a { b: c } } } }", "{b: c} L-1 #0"},
    };
    for (const auto& c : cases) EXPECT_EQ(describe(collect(c.css)), c.rules) << c.css;

    auto nested = collect(".a { @media screen { .b { z: 3 } } }");
    ASSERT_EQ(nested.rules.size(), 1u);
    EXPECT_TRUE(matches_text(nested.rules[0], ".a .b"));
    // Bare declarations in a conditional block take the selector of the enclosing rule and form a
    // rule of their own.
    auto in_rule = collect(".a { @media screen { y: 2 } }");
    ASSERT_EQ(in_rule.rules.size(), 1u);
    EXPECT_TRUE(matches_text(in_rule.rules[0], ".a"));
}

// The layer number is a rank, not the order in which blocks appear: "@layer a, b;" fixes a as 0
// and b as 1 although b's block comes first. A later block with the same name reuses its number,
// while names that differ in case, and unnamed layers, are kept apart.
TEST(Stylesheets, Layers) {
    struct Case {
        const char* css;
        // A sublayer ranks below its parent's own rules, so a.b gets 0 and a gets 1. The last row
        // shows this too: x.y is 0 and x is 1.
        const char* rules;
    } cases[] = {
        {"@layer a, b; @layer b { .x { c: 1 } } @layer a { .y { c: 2 } } .z { c: 3 }",
         "{c: 1} L1 #0 | {c: 2} L0 #1 | {c: 3} L-1 #2"},
        {"@layer a { @layer b { .x { c: d } } .y { c: d } }", "{c: d} L0 #0 | {c: d} L1 #1"},
        {"@layer { .x { c: 1 } } @layer { .y { c: 2 } }", "{c: 1} L0 #0 | {c: 2} L1 #1"},
        {"@layer a.b { .x { c: 1 } } @layer a { .y { c: 2 } } @layer c { .z { c: 3 } }",
         "{c: 1} L0 #0 | {c: 2} L1 #1 | {c: 3} L2 #2"},
        {"@layer a { .x { c: 1 } } @layer b { .y { c: 2 } } @layer a { .z { c: 3 } }",
         "{c: 1} L0 #0 | {c: 2} L1 #1 | {c: 3} L0 #2"},
        {"@layer A { .x { c: 1 } } @layer a { .y { c: 2 } }", "{c: 1} L0 #0 | {c: 2} L1 #1"},
        {".p { @layer l { c: 1 } }", "{c: 1} L0 #0"},
        {"@layer x.y, x; @layer x { .a { c: 1 } } @layer x.y { .b { c: 2 } }", "{c: 1} L1 #0 | {c: 2} L0 #1"},
    };
    for (const auto& c : cases) EXPECT_EQ(describe(collect(c.css)), c.rules) << c.css;

    auto anon = collect("@layer { .x { c: 1 } }");
    ASSERT_EQ(anon.layers.sublayers.size(), 1u);
    // The stored name starts with a NUL byte, so the length must be given: 1 + 5 characters.
    // Without it the string would end at the NUL and be empty.
    EXPECT_EQ(anon.layers.sublayers[0].first, std::string("\0anon1", 6));
    EXPECT_EQ(anon.anonymous_layers, 1u);
}

TEST(Stylesheets, PropertiesAndFontFaces) {
    // The adjacent literals join into a single sheet, so these at-rules follow each other with
    // nothing between them.
    auto s = collect(
        "@property --x { syntax: '<length>'; inherits: false; initial-value: 0px }"
        "@property --y { syntax: '*' }"
        "@property --z { inherits: false; inherits: true; initial-value: 1; initial-value: 2 }"
        "@font-face { font-family: X; src: url(x.woff2) }"
        "@font-face;");
    EXPECT_TRUE(s.rules.empty());
    ASSERT_EQ(s.properties.size(), 3u);
    EXPECT_FALSE(s.properties["--x"].inherits);
    EXPECT_EQ(s.properties["--x"].initial_value, "0px");
    // --y gives no inherits descriptor and is treated as inheriting; its missing initial value
    // stays unset instead of becoming an empty string.
    EXPECT_TRUE(s.properties["--y"].inherits);
    EXPECT_FALSE(s.properties["--y"].initial_value);
    // When a descriptor is repeated the last one wins, so --z ends with true and "2".
    EXPECT_TRUE(s.properties["--z"].inherits);
    EXPECT_EQ(s.properties["--z"].initial_value, "2");
    // "@font-face;" has no block and adds no entry.
    ASSERT_EQ(s.font_faces.size(), 1u);
    ASSERT_EQ(s.font_faces[0].size(), 2u);
    EXPECT_EQ(s.font_faces[0][1], (Declaration{"src", "url(x.woff2)", false}));
}

TEST(Stylesheets, DepthBound) {
    std::string css;
    // Each pass opens one more @media inside the last, so .l0 sits at depth 1 and .l31 at depth
    // 32. With .after that makes 32 + 1 = 33 rules.
    for (int i = 0; i < 40; ++i) css += "@media all { .l" + std::to_string(i) + " { c: d } ";
    for (int i = 0; i < 40; ++i) css += "}";
    css += " .after { c: d }";
    auto s = collect(css);
    // Levels 1..32 are read (depth 32 is the last), the deeper ones are not; the sheet goes on after.
    ASSERT_EQ(s.rules.size(), 33u);
    EXPECT_TRUE(matches_text(s.rules[31], ".l31"));
    EXPECT_TRUE(matches_text(s.rules.back(), ".after"));

    std::string nest = ".a { x: 1; ";
    for (int i = 0; i < 40; ++i) nest += "& .b { x: 1; ";
    // There are 41 open blocks, .a and the 40 nested ones. The same bound keeps .a plus 32 levels,
    // again 33 rules.
    nest += std::string(41, '}');
    EXPECT_EQ(collect(nest).rules.size(), 33u);
}

TEST(Stylesheets, DoublingNestingStaysBounded) {
    std::string css = ".a { c: d; ";
    // Every "& &" doubles the parent text: 2 copies of .a, then 4, then 8, up to 2^32 at the last
    // level. The 32 levels are within the depth bound, so it has to be the selector size that
    // stops the growth.
    for (int i = 0; i < 32; ++i) css += "& & { c: d; ";
    css += std::string(33, '}');
    auto s = collect(css);
    EXPECT_GT(s.rules.size(), 5u);
    // Without a size bound there would be 33 rules, the parent and 32 nested ones.
    EXPECT_LT(s.rules.size(), 33u);
}

TEST(Stylesheets, NestedSelectorTextHasACollectionBudget) {
    // One long parent and many nested rules: each resolved selector is under the per-rule cap, but all
    // of them together would pass the collection's budget, so the later ones are dropped.
    std::string parent = "." + std::string(60000, 'a');
    std::string css = parent + " { c: d; ";
    // 400 selectors of about 60000 characters come to some 24 million in total.
    for (int i = 0; i < 400; ++i) css += "&.b { c: d } ";
    css += "} .after { c: d }";
    auto s = collect(css);
    // Leaves out the parent and .after, which are not nested.
    std::size_t nested = s.rules.size() - 2;
    EXPECT_GT(nested, 200u);
    EXPECT_LT(nested, 400u);
    // 60003 is the dot, the 60000 letters and the two characters of ".b".
    EXPECT_LE(nested * 60003, MAX_NESTED_SELECTOR_TOTAL);
    EXPECT_TRUE(matches_text(s.rules.back(), ".after"));
}

TEST(Stylesheets, SelectorRecoveryWorkIsBounded) {
    // Found by fuzzing: nested rules whose selectors hold stray ")" and "]" inside ":is()". Recovering
    // from each bad item re-read text a nested list had already read, doubling at every level, and this
    // sheet took many seconds; the work of one selector parse is now bounded by its length.
    using namespace std::string_view_literals;
    // The sv suffix keeps the NUL bytes inside the text; a conversion from a plain char pointer
    // would stop at the first one. The breaks such as \x00" "0 are needed because a hex escape
    // takes in every hex digit that follows it.
    constexpr std::string_view sheet =
        ".a\xb2\xb2\xb2\xb2\xb2:2 \x00" "0)\xb2\xb2]\xb2\xb2\xb2\xb2\xb2, .b> .c { :nthmax(ld(x\xb2\xb2\xb2\xb2"
        "\xa2\xb2\xb2\xb2\xb2 .x\x00" "3hglt-fa,> .c { :nth-chil\x85\xc2\xb2" "d(x\x0c\xa0\xc2\xa0\xa0" "0 \x00"
        "0)\xb2\xb2\xb2\xb2\xb2\xb2\xb2, .b { :nth-child( +2,> .c { xx\xb2\xb2\xb2\xb2{.\xba ,b\xb2\xb2\xb2\xb2"
        "\xb2\xb2\xb2\xb2\xb2\xb2\xb2\xb2\xb2\xb2\xb2\xb2\xb2\xb2\xb2\xb2glt-fa { x: 2 - \xb2\xb2\xb2\xb2\xb2"
        "\xb2\xb2\xb2, .b \xfb  2em,> .c { :nthmax(ld(x\xb2\xb2\xb2\xb2\xa2\xb2\xb2\xb2\xb2\xb2\xb2\xb2\xb2\xb2"
        "\xb2\x06 \x0c\xc2\x85\x0c\xc2\xa0\xc2\xa0\xa0" "0 \x00" "0)\xb2\xb2\xb2\xb2\xb2\xb2\xb2, .b {  2,> ."
        "c { x\xb2\xb2\xb2\xb2\xb2{.\xba__)\x00\x00\x00_____\xd2_____________________________________________"
        "___________________________ ,b  > { :nth-child(x\xb2\x85\x0c\xc2\xa0\xc2\xa0\xa0" "0 \x00" "0)\xb2\xb2"
        "\xb2\xb2\xb2\xb2\xb2, .b { :nth-child( +2,> .c { xx\xb2\xb2\xb2\xb2{.\xba ,b\xb2\xb2\xb2\xb2\xb2, .b"
        " \xfb  2,> .c { :nthmax(ld(x\xb2\xb2\xb2\xb2\xa2\xb2\xb2\xb2\xb2 .x\x00" "3hglt-fa { x: 2  { x: 2 - "
        "}"sv;
    // No time is measured here; if the bound were lost, it would show as a test that hardly ends.
    auto s = collect(sheet);
    EXPECT_TRUE(s.rules.empty());
}

TEST(Imports, ConditionsAndLayers) {
    MapLoader loader;
    loader.sheets["x.css"] = ".x { c: 1 }";
    struct Case {
        const char* css;
        const char* rules;
        // Tells an import dropped before loading from one that loaded nothing. The print row
        // expects 0 calls because its condition fails first, while missing.css expects 1.
        std::size_t calls;
    } cases[] = {
        {"@import url('x.css') layer(base) supports(display: grid) screen; .y { c: 2 }",
         "{c: 1} L0 #0 | {c: 2} L-1 #1", 1},
        {"@import 'x.css' print;", "", 0},
        {"@import x.css;", "", 0},
        {"@import;", "", 0},
        {".a { @import 'x.css'; c: 2 }", "{c: 2} L-1 #0", 0},
        {"@import \"x.css\" supports(not (display: grid));", "", 0},
        {"@import URL(\"x.css\") LAYER;", "{c: 1} L0 #0", 1},
        {"@import 'x.css' layer(a.b) (min-width: 1px); @layer a { .y { c: 2 } }", "{c: 1} L0 #0 | {c: 2} L1 #1", 1},
        {"@import 'missing.css'; .y { c: 2 }", "{c: 2} L-1 #0", 1},
        {"@import 'x.css' { }", "", 0},
    };
    for (const auto& c : cases) {
        // The loader is shared by the rows, so the log has to start empty for each count.
        loader.calls.clear();
        EXPECT_EQ(describe(collect(c.css, loader)), c.rules) << c.css;
        EXPECT_EQ(loader.calls.size(), c.calls) << c.css;
    }
}

TEST(Imports, OrderAtThePlaceOfTheImport) {
    MapLoader loader;
    loader.sheets["a.css"] = ".a1 { c: 1 } @import 'b.css'; .a2 { c: 2 }";
    loader.sheets["b.css"] = ".b { c: 3 }";
    // Imports that follow ordinary rules are still taken, and numbering runs depth first: a.css
    // starts at #1, b.css gives #2, a.css resumes at #3, and .last gets #4.
    auto s = collect(".first { c: 0 } @import 'a.css'; .last { c: 4 }", loader);
    EXPECT_EQ(describe(s), "{c: 0} L-1 #0 | {c: 1} L-1 #1 | {c: 3} L-1 #2 | {c: 2} L-1 #3 | {c: 4} L-1 #4");
}

TEST(Imports, CyclesAndFanOutLoadEachSheetOnce) {
    MapLoader loader;
    loader.sheets["self.css"] = "@import 'self.css'; .s { c: 1 }";
    auto s = collect("@import 'self.css';", loader);
    EXPECT_EQ(describe(s), "{c: 1} L-1 #0");
    // The inner import is recognised by its resolved URL before the loader is asked, so there is
    // no second call.
    EXPECT_EQ(loader.calls.size(), 1u);

    // Every sheet imports the next one twice: literal loading would take 2^32 loads.
    loader.calls.clear();
    for (int i = 0; i < 40; ++i) {
        std::string next = "s" + std::to_string(i + 1) + ".css";
        loader.sheets["s" + std::to_string(i) + ".css"] =
            "@import '" + next + "'; @import '" + next + "'; .r" + std::to_string(i) + " { c: 1 }";
    }
    auto fan = collect("@import 's0.css';", loader);
    EXPECT_LE(loader.calls.size(), 33u);
    // Each sheet holds one rule, so equal counts mean that every load was used and none was read
    // twice. The last import names s40.css, which does not exist, but the depth bound stops well
    // before it.
    EXPECT_EQ(fan.rules.size(), loader.calls.size());

    // A redirect to a sheet already read does not read it again.
    loader.calls.clear();
    loader.redirects["alias.css"] = "x.css";
    loader.sheets["x.css"] = ".x { c: 1 }";
    auto aliased = collect("@import 'x.css'; @import 'alias.css';", loader);
    EXPECT_EQ(aliased.rules.size(), 1u);
    // The loader has to be asked about alias.css, since only its answer shows that the target was
    // already read. That makes two calls but one rule.
    EXPECT_EQ(loader.calls.size(), 2u);
}

TEST(Imports, CountAndSizeAreCapped) {
    MapLoader loader;
    std::string page;
    // The ten sheets beyond the cap are dropped, and with one rule in each sheet the rule count
    // equals the sheet count.
    for (std::size_t i = 0; i < MAX_IMPORTED_SHEETS + 10; ++i) {
        std::string name = "n" + std::to_string(i) + ".css";
        loader.sheets[name] = ".r { c: 1 }";
        page += "@import '" + name + "';";
    }
    auto s = collect(page, loader);
    EXPECT_EQ(s.rules.size(), MAX_IMPORTED_SHEETS);

    MapLoader big;
    // Two such sheets pass the byte cap together but not singly. The sheet that crosses the cap is
    // still kept and the next one is dropped, however small it is.
    std::string huge(MAX_IMPORTED_BYTES / 2 + 1, ' ');
    big.sheets["a.css"] = huge + ".a { c: 1 }";
    big.sheets["b.css"] = huge + ".b { c: 1 }";
    big.sheets["c.css"] = ".c { c: 1 }";
    auto sized = collect("@import 'a.css'; @import 'b.css'; @import 'c.css';", big);
    EXPECT_EQ(describe(sized), "{c: 1} L-1 #0 | {c: 1} L-1 #1");
}

TEST(Imports, BaseUrls) {
    MapLoader loader;
    loader.sheets["https://cdn.example/css/main.css"] =
        "@import '../lib/reset.css'; .m { background: url(img/a.png) }"
        "@font-face { font-family: F; src: url('../fonts/f.woff2') format('woff2'), url(data:font/woff2;base64,AA) }";
    loader.sheets["https://cdn.example/lib/reset.css"] = ".r { mask: url(\"#m\"), URL( icons.svg ) }";
    auto s = collect("@import 'css/main.css'; .p { background: url(/top.png) }", loader, "https://cdn.example/index.html");
    ASSERT_EQ(loader.calls.size(), 2u);
    EXPECT_EQ(loader.calls[0], (std::pair<std::string, std::string>{"css/main.css", "https://cdn.example/index.html"}));
    // The nested import is requested with its own sheet as base, not the page.
    EXPECT_EQ(loader.calls[1],
              (std::pair<std::string, std::string>{"../lib/reset.css", "https://cdn.example/css/main.css"}));
    // Each url() is resolved against the sheet it was written in, and a rewritten one comes out as
    // lowercase url with double quotes. The fragment "#m" stays as written, since it points into
    // the document.
    EXPECT_EQ(describe(s),
              "{mask: url(\"#m\"), url(\"https://cdn.example/lib/icons.svg\")} L-1 #0 | "
              "{background: url(\"https://cdn.example/css/img/a.png\")} L-1 #1 | "
              "{background: url(\"https://cdn.example/top.png\")} L-1 #2");
    ASSERT_EQ(s.font_faces.size(), 1u);
    // The data: entry is already absolute and is not touched, and format() is carried along
    // unchanged.
    EXPECT_EQ(s.font_faces[0][1].value,
              "url(\"https://cdn.example/fonts/f.woff2\") format('woff2'), url(data:font/woff2;base64,AA)");

    // Without a base, values are kept as written.
    NoLoader none;
    auto plain = collect(".a { background: url(x.png) }", none);
    EXPECT_EQ(decls_of(plain.rules[0]), "background: url(x.png)");
}

TEST(ResolveUrl, EscapedReferences) {
    // An escape in the reference is read once: the rewritten value means the same file.
    struct Case {
        // In the second row \62 is the hex code of "b" and the space after it only ends the
        // escape, so the name is ab.png. A quote is decoded and then escaped again for the new
        // string.
        const char* value;
        const char* out;
    } cases[] = {
        {"url(\"a\\\"b.png\")", "url(\"https://x.example/css/a\\\"b.png\")"},
        {"url('a\\62 .png')", "url(\"https://x.example/css/ab.png\")"},
        {"url(a\\(b.png)", "url(\"https://x.example/css/a(b.png\")"},
        {"url(\"\\#m\")", "url(\"\\#m\")"},  // a fragment, kept as written
    };
    for (const auto& c : cases) EXPECT_EQ(resolve_urls(c.value, "https://x.example/css/s.css"), c.out) << c.value;
}

// A query alone keeps the base's file name, and a fragment alone keeps its query too. Extra ".."
// steps stop at the root, so three of them from /b/c/d still give /g. An empty base returns the
// reference as it is.
TEST(ResolveUrl, Table) {
    struct Case {
        const char* base;
        const char* ref;
        const char* out;
    } cases[] = {
        // RFC 3986 §5.4.1 normal examples.
        {"http://a/b/c/d;p?q", "g", "http://a/b/c/g"},
        {"http://a/b/c/d;p?q", "./g", "http://a/b/c/g"},
        {"http://a/b/c/d;p?q", "g/", "http://a/b/c/g/"},
        {"http://a/b/c/d;p?q", "/g", "http://a/g"},
        {"http://a/b/c/d;p?q", "//g", "http://g"},
        {"http://a/b/c/d;p?q", "?y", "http://a/b/c/d;p?y"},
        {"http://a/b/c/d;p?q", "g?y", "http://a/b/c/g?y"},
        {"http://a/b/c/d;p?q", "#s", "http://a/b/c/d;p?q#s"},
        {"http://a/b/c/d;p?q", "", "http://a/b/c/d;p?q"},
        {"http://a/b/c/d;p?q", ".", "http://a/b/c/"},
        {"http://a/b/c/d;p?q", "..", "http://a/b/"},
        {"http://a/b/c/d;p?q", "../g", "http://a/b/g"},
        {"http://a/b/c/d;p?q", "../../../g", "http://a/g"},
        {"http://a/b/c/d;p?q", "g:h", "g:h"},
        {"http://a", "x.css", "http://a/x.css"},
        // File paths as bases.
        {"/site/css/a.css", "../img/x.png", "/site/img/x.png"},
        {"/site/index.html", "css/a.css", "/site/css/a.css"},
        {"/site/index.html", "/abs.css", "/abs.css"},
        {"", "x.css", "x.css"},
    };
    for (const auto& c : cases) EXPECT_EQ(resolve_url(c.base, c.ref), c.out) << c.base << " + " << c.ref;
}

}  // namespace
