/*
 * Parses selector texts with SelectorList::parse and checks both the verdict and the structure
 * built. A rejected text gives an empty result; an accepted one is walked from the list through a
 * complex selector and its compounds to the field under test. The later tests go on from parsed
 * selectors to specificity, to SelectorKey and to the limits on nesting and compound count. The
 * tests share no state.
 */
#include <gtest/gtest.h>

#include <string>

#include "design-core/selectors/selector.h"

using namespace design_core;

namespace {

using K = Pseudo::Kind;

// The top-level list is strict while :is() and :where() are forgiving: "a, %%" fails as a whole,
// but ":is(a, %%)" and even ":is()" parse. A bracket, string or parenthesis left open at the end
// fails instead of being closed there. Bare names are taken more loosely than CSS identifiers, so
// "-" and "1a" pass.
TEST(SelectorParse, ValidityTable) {
    struct Case {
        const char* text;
        bool valid;
    } cases[] = {
        {"", false},
        {"  ", false},
        {" a , b ", true},
        {"a, %%", false},
        {":is(a, %%)", true},
        {":is()", true},
        {":where()", true},
        {":not()", false},
        {":has()", false},
        {"a >", false},
        {"a > > b", false},
        {"a::before b", false},
        {"svg|rect", false},
        {"*|a", false},
        {":nth-child()", false},
        {":nth-child(2n+)", false},
        {":nth-of-type(2n of .x)", false},
        {":nth-child(2n of %)", false},
        {":nth-child(n-)", false},
        {":nth-child(- n)", true},
        {":hover", true},
        {":lang(en)", true},
        {":lang(en", false},
        {"#", false},
        {".", false},
        {"a:", false},
        {"[x", false},
        {"[x=]", false},
        {"[x='a]", false},
        {"[x=a b]", false},
        {"[x%=a]", false},
        {"a\\", false},
        {"-", true},
        {"1a", true},
        {"a,", false},
        {",a", false},
        {"p::first-line", true},
        {"p::x(", false},
        {"p::before:hover(", false},
        {":has(> img, + p)", true},
        {":has(a,)", false},
        {":is(a) b, :where(c", false},
    };
    for (const auto& c : cases) EXPECT_EQ(SelectorList::parse(c.text).has_value(), c.valid) << c.text;
}

TEST(SelectorParse, CompoundParts) {
    // After C++ unescaping the attribute reads [Data-X="Q\"" i]. The backslash keeps the inner
    // quote from ending the string, so the value is Q".
    auto list = SelectorList::parse("DIV.Foo#Bar[Data-X=\"Q\\\"\" i]");
    ASSERT_TRUE(list);
    ASSERT_EQ(list->selectors.size(), 1u);
    const Complex& c = list->selectors[0];
    ASSERT_EQ(c.compounds.size(), 1u);
    const Compound& comp = c.compounds[0].second;
    // Tag and attribute names are folded to lower case; the class, the id and the attribute value
    // keep theirs.
    EXPECT_EQ(comp.tag, "div");
    EXPECT_EQ(comp.classes, std::vector<std::string>{"Foo"});
    EXPECT_EQ(comp.id, "Bar");
    ASSERT_EQ(comp.attrs.size(), 1u);
    EXPECT_EQ(comp.attrs[0].name, "data-x");
    EXPECT_EQ(comp.attrs[0].value, "Q\"");
    EXPECT_TRUE(comp.attrs[0].case_insensitive);
    EXPECT_EQ(comp.attrs[0].op, AttrOp::Equals);

    auto ids = SelectorList::parse("#a#b");
    ASSERT_TRUE(ids);
    // With two ids the field keeps the last, but specificity counts both, so it can't be derived
    // from the stored id.
    EXPECT_EQ(ids->selectors[0].compounds[0].second.id, "b");
    EXPECT_EQ(ids->selectors[0].specificity, (Specificity{2, 0, 0}));
}

// A hexadecimal escape swallows one white-space character after it: in "\31 0" the code 0x31 is
// "1", the space ends it and the plain 0 follows, giving "10". Zero, the surrogate D800 and a
// value past 10FFFF become U+FFFD, in UTF-8 EF BF BD.
TEST(SelectorParse, Escapes) {
    struct Case {
        const char* text;
        const char* klass;
    } cases[] = {
        {".a\\:b", "a:b"},
        {".\\31 0", "10"},
        {".\\0", "\xEF\xBF\xBD"},
        {".\\D800", "\xEF\xBF\xBD"},
        {".\\110000", "\xEF\xBF\xBD"},
        {".\\e9 t\\E9", "\xC3\xA9t\xC3\xA9"},
        {".sm\\/hover", "sm/hover"},
        {".\xC3\xA9l\xC3\xA8ve", "\xC3\xA9l\xC3\xA8ve"},
        {".w-1\\.5", "w-1.5"},
        // CR LF after a hexadecimal escape is the one white-space character that ends it.
        {".\\41\r\nb", "Ab"},
    };
    for (const auto& c : cases) {
        auto list = SelectorList::parse(c.text);
        ASSERT_TRUE(list) << c.text;
        EXPECT_EQ(list->selectors[0].compounds[0].second.classes, std::vector<std::string>{c.klass}) << c.text;
    }
}

// An escaped quote is data and does not close the string: \22 is the double quote, so "a\22 b"
// yields a"b. A backslash before a line break removes both, which joins "line" and "break".
TEST(SelectorParse, EscapesInAttributeStrings) {
    struct Case {
        const char* text;
        const char* value;
    } cases[] = {
        {"[data-theme=\"a\\22 b\"]", "a\"b"},
        {"[data-theme=\"a\\\"b\"]", "a\"b"},
        {"[x='\\5c\\27 ']", "\\'"},
        {"[x=\"line\\\nbreak\"]", "linebreak"},
        {"[x=\"\\e9t\\E9 \"]", "\xC3\xA9t\xC3\xA9"},
        {"[x=\"\\\xC3\xA9\"]", "\xC3\xA9"},
    };
    for (const auto& c : cases) {
        auto list = SelectorList::parse(c.text);
        ASSERT_TRUE(list) << c.text;
        const auto& attrs = list->selectors[0].compounds[0].second.attrs;
        ASSERT_EQ(attrs.size(), 1u) << c.text;
        EXPECT_EQ(attrs[0].value, c.value) << c.text;
    }
}

TEST(SelectorParse, CombinatorsAndWhiteSpace) {
    for (const char* text : {"a>b", "a > b", "a\t>\nb"}) {
        auto list = SelectorList::parse(text);
        ASSERT_TRUE(list) << text;
        const auto& compounds = list->selectors[0].compounds;
        ASSERT_EQ(compounds.size(), 2u) << text;
        // A combinator is stored with the compound on its right, so the first compound has none.
        EXPECT_FALSE(compounds[0].first);
        EXPECT_EQ(compounds[1].first, Combinator::Child) << text;
        EXPECT_EQ(compounds[1].second.tag, "b");
    }
    auto list = SelectorList::parse("a b+c ~ d");
    ASSERT_TRUE(list);
    const auto& compounds = list->selectors[0].compounds;
    ASSERT_EQ(compounds.size(), 4u);
    EXPECT_EQ(compounds[1].first, Combinator::Descendant);
    EXPECT_EQ(compounds[2].first, Combinator::NextSibling);
    EXPECT_EQ(compounds[3].first, Combinator::SubsequentSibling);
    // Vertical tab is no selector white space.
    EXPECT_FALSE(SelectorList::parse("a\vb"));
}

// The pseudo-element is kept on the complex selector, while a pseudo-class after it is looked for
// in the last compound. Single-colon "p:before" gives the same element as the double-colon form.
TEST(SelectorParse, PseudoElements) {
    struct Case {
        const char* text;
        std::optional<PseudoElement> element;
        // Number of entries expected in the last compound, which must be of kind Never: 1 for
        // "p::before:hover", but 0 for "p::before:not(.x)", where :not() leaves no entry.
        std::size_t never_count;
    } cases[] = {
        {"a::before", PseudoElement::Before, 0},
        {"p:before", PseudoElement::Before, 0},
        {"p:after", PseudoElement::After, 0},
        {"li::marker", PseudoElement::Marker, 0},
        {"input::placeholder", PseudoElement::Placeholder, 0},
        {"input::-webkit-input-placeholder", PseudoElement::Placeholder, 0},
        {"a::first-line", PseudoElement::Other, 0},
        {"p:first-letter", PseudoElement::Other, 0},
        {"::selection", PseudoElement::Other, 0},
        {"p::before:hover", PseudoElement::Before, 1},
        {"p::before:not(.x)", PseudoElement::Before, 0},
        {"p::part(x):focus(y)", PseudoElement::Other, 1},
        {"p", std::nullopt, 0},
    };
    for (const auto& c : cases) {
        auto list = SelectorList::parse(c.text);
        ASSERT_TRUE(list) << c.text;
        EXPECT_EQ(list->selectors[0].pseudo_element, c.element) << c.text;
        const auto& pseudos = list->selectors[0].compounds.back().second.pseudos;
        EXPECT_EQ(pseudos.size(), c.never_count) << c.text;
        for (const auto& p : pseudos) EXPECT_EQ(p.kind, K::Never) << c.text;
    }
    EXPECT_EQ(SelectorList::parse("a::before")->selectors[0].specificity, (Specificity{0, 0, 2}));
}

// Valid syntax without a kind of its own, such as :hover, becomes Never instead of making the
// selector invalid. So does a known name in the wrong form: ":not" without an argument, ":root(x)"
// with one. :defined is stored as Not, yet the Specificity table expects the weight of a plain
// pseudo-class for it.
TEST(SelectorParse, PseudoClassKinds) {
    struct Case {
        const char* text;
        K kind;
    } cases[] = {
        {":root", K::Root},          {":scope", K::Root},
        {":empty", K::Empty},        {":first-child", K::Nth},
        {":only-of-type", K::Only},  {":link", K::AnyLink},
        {":-webkit-any-link", K::AnyLink}, {":checked", K::Checked},
        {":disabled", K::Disabled},  {":enabled", K::Enabled},
        {":required", K::Required},  {":optional", K::Optional},
        {":read-write", K::ReadWrite}, {":placeholder-shown", K::PlaceholderShown},
        {":defined", K::Not},        {":hover", K::Never},
        {":read-only", K::Never},    {":lang(en)", K::Never},
        {":not", K::Never},          {":root(x)", K::Never},
        {":matches(a)", K::Is},      {":-webkit-any(a)", K::Is},
        {":any(a)", K::Is},          {":WHERE(a)", K::Where},
        {":has(a)", K::Has},
    };
    for (const auto& c : cases) {
        auto list = SelectorList::parse(c.text);
        ASSERT_TRUE(list) << c.text;
        ASSERT_EQ(list->selectors[0].compounds[0].second.pseudos.size(), 1u) << c.text;
        EXPECT_EQ(list->selectors[0].compounds[0].second.pseudos[0].kind, c.kind) << c.text;
    }
}

// The argument an+b is split into step a and offset b: "-2n-1" gives -2 and -1, and a bare "+5"
// gives a = 0. Signs may double or stand apart, so "2n++1" reads as 2 and 1, and "- 2" as b = -2.
TEST(SelectorParse, NthArguments) {
    struct Case {
        const char* arg;
        std::int32_t a, b;
    } cases[] = {
        {"odd", 2, 1},       {"EVEN", 2, 0},   {" 2N + 1 ", 2, 1}, {"-n+3", -1, 3},
        {"n", 1, 0},         {"+n", 1, 0},     {"0", 0, 0},        {"+5", 0, 5},
        {"2n++1", 2, 1},     {"-2n-1", -2, -1}, {"-n-2147483647", -1, -2147483647},
        {"3n", 3, 0},        {"- 2", 0, -2},
    };
    for (const auto& c : cases) {
        std::string text = std::string(":nth-child(") + c.arg + ")";
        auto list = SelectorList::parse(text);
        ASSERT_TRUE(list) << text;
        const Pseudo& p = list->selectors[0].compounds[0].second.pseudos[0];
        EXPECT_EQ(p.a, c.a) << text;
        EXPECT_EQ(p.b, c.b) << text;
    }
    // 2147483648 is one more than std::int32_t can hold, so it must be refused, alone or after
    // "n+", instead of wrapping.
    for (const char* bad : {":nth-child(2147483648)", ":nth-child(n+2147483648)", ":nth-child(x)",
                            ":nth-child(2n+1x)", ":nth-child(1.5)"}) {
        EXPECT_FALSE(SelectorList::parse(bad)) << bad;
    }
    auto last = SelectorList::parse(":nth-last-of-type(2)");
    ASSERT_TRUE(last);
    const Pseudo& p = last->selectors[0].compounds[0].second.pseudos[0];
    EXPECT_TRUE(p.of_type);
    EXPECT_TRUE(p.from_end);
    auto of = SelectorList::parse(":nth-child(2n of .x, p)");
    ASSERT_TRUE(of);
    const Pseudo& q = of->selectors[0].compounds[0].second.pseudos[0];
    ASSERT_TRUE(q.of);
    EXPECT_EQ(q.of->selectors.size(), 2u);
}

// Bad items are dropped singly and reading resumes after the next comma, so a and b end up as
// entries 0 and 1.
TEST(SelectorParse, ForgivingListKeepsValidItems) {
    auto list = SelectorList::parse(":is(a, %%, [x=y z], b)");
    ASSERT_TRUE(list);
    const Pseudo& p = list->selectors[0].compounds[0].second.pseudos[0];
    ASSERT_EQ(p.list.selectors.size(), 2u);
    EXPECT_EQ(p.list.selectors[0].compounds[0].second.tag, "a");
    EXPECT_EQ(p.list.selectors[1].compounds[0].second.tag, "b");
}

// The fields count ids, then classes, attributes and pseudo-classes, then tags and
// pseudo-elements. A list argument adds its strongest item: ":is(#a, .b) c" is (1, 0, 0) plus (0,
// 0, 1). :where() adds nothing, whereas :nth-child() adds its own (0, 1, 0) on top, so "1 of #a"
// comes to (1, 1, 0).
TEST(Specificity, Table) {
    struct Case {
        const char* text;
        Specificity spec;
    } cases[] = {
        {"*", {0, 0, 0}},
        {"#x .y z", {1, 1, 1}},
        {":is(#a, .b) c", {1, 0, 1}},
        {":where(#a) c", {0, 0, 1}},
        {":not(.a, #b)", {1, 0, 0}},
        {":nth-child(1 of #a)", {1, 1, 0}},
        {":nth-child(2n)", {0, 1, 0}},
        {":has(> .a, #b)", {1, 0, 0}},
        {":is()", {0, 0, 0}},
        {":hover", {0, 1, 0}},
        {":lang(en)", {0, 1, 0}},
        {"a[href]::after", {0, 1, 2}},
        {"p:before", {0, 0, 2}},
        {"li:first-child:not(:last-child)", {0, 2, 1}},
        {":defined", {0, 1, 0}},
    };
    for (const auto& c : cases) {
        auto list = SelectorList::parse(c.text);
        ASSERT_TRUE(list) << c.text;
        EXPECT_EQ(list->selectors[0].specificity, c.spec) << c.text;
    }
    auto list = SelectorList::parse(".a, #b, c");
    ASSERT_TRUE(list);
    EXPECT_EQ(list->max_specificity(), (Specificity{1, 0, 0}));
    EXPECT_EQ(SelectorList{}.max_specificity(), (Specificity{0, 0, 0}));
    // Fields compare from left to right without carrying over, so nine classes and nine tags still
    // rank below one id.
    EXPECT_LT((Specificity{0, 9, 9}), (Specificity{1, 0, 0}));
    EXPECT_LT((Specificity{0, 1, 9}), (Specificity{0, 2, 0}));
}

// The key comes from the last compound, preferring an id, then the first class, then the tag. In
// "#x p.b.c" the id belongs to an earlier compound and is ignored, so the key is class b.
TEST(SelectorKey, FromLastCompound) {
    // The result is dereferenced unchecked, so pass valid text here.
    auto key = [](const char* text) { return SelectorKey::of(SelectorList::parse(text)->selectors[0]); };
    EXPECT_EQ(key("a .b#c"), (SelectorKey{SelectorKey::Kind::Id, "c"}));
    EXPECT_EQ(key("#x p.b.c"), (SelectorKey{SelectorKey::Kind::Class, "b"}));
    EXPECT_EQ(key(".x P"), (SelectorKey{SelectorKey::Kind::Tag, "p"}));
    EXPECT_EQ(key(".x *"), (SelectorKey{SelectorKey::Kind::Any, ""}));
}

TEST(SelectorParse, NestingIsBounded) {
    std::string deep;
    for (int i = 0; i < 64; ++i) deep += ":not(";
    deep += "a";
    for (int i = 0; i < 64; ++i) deep += ")";
    EXPECT_TRUE(SelectorList::parse(deep));
    EXPECT_FALSE(SelectorList::parse(":not(" + deep + ")"));
    // Inside a forgiving list the too-deep item is dropped like any invalid one.
    auto forgiven = SelectorList::parse(":is(" + deep + ")");
    ASSERT_TRUE(forgiven);
    EXPECT_TRUE(forgiven->selectors[0].compounds[0].second.pseudos[0].list.selectors.empty());
    // Far beyond the bound: fails, never exhausts the stack.
    std::string huge;
    for (int i = 0; i < 100000; ++i) huge += ":has(";
    EXPECT_FALSE(SelectorList::parse(huge));

    std::string many = "a";
    for (std::size_t i = 1; i < MAX_SELECTOR_COMPOUNDS; ++i) many += " a";
    EXPECT_TRUE(SelectorList::parse(many));
    EXPECT_FALSE(SelectorList::parse(many + " a"));

    // Compounds of nested selectors count towards the enclosing one: matching recurses into them.
    auto compounds = [](int n) {
        std::string out = "a";
        for (int i = 1; i < n; ++i) out += " a";
        return out;
    };
    // The outer selector has 101 compounds, the :not() one and 100 more. With 150 nested ones that
    // makes 251, which must fit; with 200 it makes 301, which must not.
    EXPECT_TRUE(SelectorList::parse(":not(" + compounds(150) + ") " + compounds(100)));
    EXPECT_FALSE(SelectorList::parse(":not(" + compounds(200) + ") " + compounds(100)));
    EXPECT_FALSE(SelectorList::parse("a:has(" + compounds(200) + ") " + compounds(100)));
    EXPECT_FALSE(SelectorList::parse("a:nth-child(1 of " + compounds(200) + ") " + compounds(100)));
    // The item of 200 fits by itself and stays in the forgiving list; its size then counts against
    // the outer selector, which fails as a whole.
    EXPECT_FALSE(SelectorList::parse(":is(" + compounds(200) + ", b) " + compounds(100)));
    // An item of 300 is over the limit alone, so it is dropped and just b is left to count.
    auto heavy_dropped = SelectorList::parse(":is(" + compounds(300) + ", b) a");
    ASSERT_TRUE(heavy_dropped);
    EXPECT_EQ(heavy_dropped->selectors[0].compounds[0].second.pseudos[0].list.selectors.size(), 1u);
}

}  // namespace
