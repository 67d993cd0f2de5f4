/*
 * Checks selector parsing and matching on small fixture trees in three ways. A table runs
 * selectors over one page and compares the ids they pick. A random test sets match_from against a
 * plain recursive matcher, element by element, on generated selectors. The last tests use deep or
 * wide trees and heavily nested selectors whose counts can be worked out by hand, and which take
 * far too long if the matcher tries every placement.
 */
#include <gtest/gtest.h>

#include <string>

#include "design-core/selectors/selector.h"
#include "selector_fixture.h"

using namespace design_core;
using fixture::El;
using fixture::Tree;

namespace {

// The three paragraphs hold text, a lone space and nothing, which tells :empty apart from merely
// blank. The class Foo and the language en-GB are in mixed case for the case-sensitivity rows, and
// data-x is present but empty for the attribute operators.
const char* const PAGE =
    "<html id=root><body id=body>"
    "<div id=d1 class='x Foo' lang=en-GB data-x='' type=checkbox>"
    "<p id=p1>text</p><p id=p2> </p><span id=s1></span><p id=p3 class=x></p>"
    "</div>"
    "<ul id=list><li id=l1 class=x></li><li id=l2></li><li id=l3 class=x></li><li id=l4></li>"
    "<li id=l5 class=x></li></ul>"
    "<a id=a1 href=x></a><a id=a2></a><area id=ar1 href='y'/>"
    "<form id=f>"
    "<input id=i1 checked disabled required placeholder=p/>"
    "<input id=i2 readonly value=v placeholder=q/>"
    "<textarea id=t1 placeholder=z value=''></textarea>"
    "<select id=sel><option id=o1 selected></option><option id=o2></option></select>"
    "<button id=b1></button>"
    "</form>"
    "<section id=deep><div id=dd class=x><em id=e1></em></div></section>"
    "</body></html>";

// The ids of the elements the selector list matches, in document order ("!" when it does not parse).
std::string select(const Tree& tree, const char* selector) {
    auto list = SelectorList::parse(selector);
    if (!list) return "!";
    std::string out;
    for (const El& e : fixture::elements(tree)) {
        bool hit = false;
        for (const auto& c : list->selectors) {
            // The index is that of the last compound, the one tested against the element itself.
            // Pseudo-elements are not looked at here, so p::before lists the paragraphs.
            if (match_from(c.compounds, c.compounds.size() - 1, e)) hit = true;
        }
        if (hit) {
            if (!out.empty()) out += ' ';
            out += std::string(e.attr("id").value_or("?"));
        }
    }
    return out;
}

// Each row pairs a selector with the ids it must give. In li:nth-child(2n of .x) only l1, l3 and
// l5 are counted, as 1, 2 and 3, so l3 is the answer; li:nth-child(-n+3) gives positions 3, 2 and
// 1. A part that does not parse spoils a whole top-level list but is dropped inside :is(). The
// rows with 2147483647 put the nth arithmetic at the edge of a 32-bit int.
TEST(SelectorMatch, Table) {
    Tree tree = Tree::parse(PAGE);
    struct Case {
        const char* selector;
        const char* ids;
    } cases[] = {
        {"DIV.Foo#d1", "d1"},
        {".foo", ""},
        {"#D1", ""},
        {"[data-x]", "d1"},
        {"[data-x='']", "d1"},
        {"[id='']", ""},
        {"[lang|=en]", "d1"},
        {"[lang|=en-gb]", ""},
        {"[lang|=en-gb i]", "d1"},
        {"[lang^=en]", "d1"},
        {"[lang^='']", ""},
        {"[data-x~='']", ""},
        {"[data-x*='']", ""},
        {"[data-x$='']", ""},
        {"[class~=Foo]", "d1"},
        {"[class~='x Foo']", ""},
        {"[class='x Foo']", "d1"},
        {"[class*='x F']", "d1"},
        {"[lang$=GB]", "d1"},
        {"[type=CHECKBOX i]", "d1"},
        {"[type=CHECKBOX]", ""},
        {"[ID=d1]", "d1"},
        {"div > p", "p1 p2 p3"},
        {"body > p", ""},
        {"body p", "p1 p2 p3"},
        {"p + p", "p2"},
        {"p ~ p", "p2 p3"},
        {"span ~ p", "p3"},
        {"span + p.x", "p3"},
        {"html li.x", "l1 l3 l5"},
        {"p:first-child", "p1"},
        {"p:last-child", "p3"},
        {"p:first-of-type", "p1"},
        {"p:last-of-type", "p3"},
        {"span:only-of-type", "s1"},
        {"em:only-child", "e1"},
        {":root", "root"},
        {":scope", "root"},
        {"html:first-child", ""},
        {"html:only-child", ""},
        {"p:empty", "p3"},
        {"li:nth-child( 2N + 1 )", "l1 l3 l5"},
        {"li:nth-child(odd)", "l1 l3 l5"},
        {"li:nth-child(-n+3)", "l1 l2 l3"},
        {"li:nth-child(n)", "l1 l2 l3 l4 l5"},
        {"li:nth-child(0)", ""},
        {"li:nth-child(+5)", "l5"},
        {"li:nth-child(2n++1)", "l1 l3 l5"},
        {"li:nth-last-child(2)", "l4"},
        {"li:nth-child(-n-2147483647)", ""},
        {"li:nth-child(2147483647n+2147483647)", ""},
        {"li:nth-child(2n of .x)", "l3"},
        {"li:nth-child(1 of .x)", "l1"},
        {"li:nth-last-child(1 of .x)", "l5"},
        {"li:nth-child(2 of :not(.x))", "l4"},
        {"p:nth-of-type(3)", "p3"},
        {"p:nth-last-of-type(3)", "p1"},
        {":is(span, em)", "s1 e1"},
        {":is(ul, %%) > li:first-child", "l1"},
        {":is()", ""},
        {":where()", ""},
        {":where(#d1) p.x", "p3"},
        {":not(p):not(li):not(option)", "root body d1 s1 list a1 a2 ar1 f i1 i2 t1 sel b1 deep dd e1"},
        {"p:not(:first-child, .x)", "p2"},
        {"p:not(:hover)", "p1 p2 p3"},
        {":defined", "root body d1 p1 p2 s1 p3 list l1 l2 l3 l4 l5 a1 a2 ar1 f i1 i2 t1 sel o1 o2 b1 deep dd e1"},
        {"div:has(> span)", "d1"},
        {"body:has(> span)", ""},
        {"body:has(span)", "body"},
        {":has(+ ul)", "d1"},
        {":has(~ form)", "d1 list a1 a2 ar1"},
        {"section:has(em)", "deep"},
        {"div:has(.x)", "d1"},
        // The left end of a relative selector is not anchored at the :has() element.
        {"section:has(body em)", "deep"},
        {"section:has(> body em)", "deep"},
        {":hover", ""},
        {":focus", ""},
        {":lang(en)", ""},
        {"p::before", "p1 p2 p3"},
        {"p::before:hover", ""},
        {":any-link", "a1 ar1"},
        {":link", "a1 ar1"},
        {":checked", "i1 o1"},
        {":disabled", "i1"},
        {":enabled", "i2 t1 sel o1 o2 b1"},
        {":required", "i1"},
        {"form :optional", "i2 t1 sel o1 o2 b1"},
        {":read-write", "t1"},
        {":placeholder-shown", "i1 t1"},
        {"a, %%", "!"},
        {"#root > body > #d1 > p ~ span + p", "p3"},
        {"#d1 > p ~ p + p", ""},
        {"html > div", ""},
        {"* > * > * > p.x", "p3"},
    };
    for (const auto& c : cases) EXPECT_EQ(select(tree, c.selector), c.ids) << c.selector;
}

// The matching tests lean on these properties of the fixture. The space in the first paragraph is
// a child node, so :empty passes over it and finds only the inner b, shown as "?" for want of an
// id. The second paragraph has two child nodes but one child element, and both paragraphs are
// roots.
TEST(SelectorMatch, ParsedTreeHasExpectedShape) {
    Tree tree = Tree::parse("<p id=a> </p><p id=b>x<b></b></p>");
    auto els = fixture::elements(tree);
    ASSERT_EQ(els.size(), 3u);
    EXPECT_TRUE(els[0].has_child_nodes());
    EXPECT_EQ(els[1].children().size(), 1u);
    EXPECT_TRUE(els[1].is_root());
    EXPECT_EQ(select(tree, ":empty"), "?");
}

// The early abort and the remembered answers must give the answers of plain backtracking. Compare
// against a literal matcher on selectors built from two tags, all four combinators and nested ':is()'
// over a tree of mixed tags.
bool literal_match(const Compounds& compounds, std::size_t k, const El& e);

// Looks at the tag and the pseudo-class lists only, and takes each pseudo-class as :is(), where
// one matching entry is enough. That covers what random_complex writes; classes, ids or other
// pseudo-classes would go unchecked.
bool literal_compound(const Compound& c, const El& e) {
    if (c.tag && *c.tag != e.tag()) return false;
    for (const auto& p : c.pseudos) {
        bool any = false;
        for (const auto& complex : p.list.selectors) {
            if (literal_match(complex.compounds, complex.compounds.size() - 1, e)) any = true;
        }
        if (!any) return false;
    }
    return true;
}

// Tests compound k at this element, then looks for a place for compound k - 1 where the combinator
// allows. That combinator is stored with the right-hand compound, so it is read only when k is
// above 0. Descendant and subsequent-sibling steps try each candidate in turn and remember
// nothing, which keeps the logic plain but makes the cost grow steeply with length.
bool literal_match(const Compounds& compounds, std::size_t k, const El& e) {
    if (!literal_compound(compounds[k].second, e)) return false;
    if (k == 0) return true;
    switch (*compounds[k].first) {
        case Combinator::Descendant:
            for (auto a = e.parent(); a; a = a->parent()) {
                if (literal_match(compounds, k - 1, *a)) return true;
            }
            return false;
        case Combinator::Child: {
            auto p = e.parent();
            return p && literal_match(compounds, k - 1, *p);
        }
        case Combinator::NextSibling: {
            auto s = e.prev_sibling();
            return s && literal_match(compounds, k - 1, *s);
        }
        case Combinator::SubsequentSibling:
            for (auto s = e.prev_sibling(); s; s = s->prev_sibling()) {
                if (literal_match(compounds, k - 1, *s)) return true;
            }
            return false;
    }
    return false;
}

// The fixed seed gives the same number sequence on each run. The state wraps modulo 2 to the 32nd,
// and the result takes bits 16 to 30, giving 0 to 32767, because the low bits of such a generator
// repeat quickly and the callers use small remainders.
struct Lcg {
    std::uint32_t seed = 12345;
    std::uint32_t operator()() {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7fff;
    }
};

// Writes one to five compounds at the top level and one to three inside :is(). Nesting ends
// because compounds at depth 3 get no :is() of their own.
std::string random_complex(Lcg& next, int depth) {
    static const char* const combinators[] = {" ", " > ", " + ", " ~ "};
    auto compound = [&]() -> std::string {
        std::string c = next() % 3 == 0 ? "*" : next() % 2 ? "a" : "b";
        if (depth < 3 && next() % 4 == 0) {
            c += ":is(" + random_complex(next, depth + 1);
            if (next() % 2) c += ", " + random_complex(next, depth + 1);
            c += ")";
        }
        return c;
    };
    std::string text = compound();
    int length = static_cast<int>(next() % (depth == 0 ? 5 : 3));
    for (int i = 0; i < length; ++i) text += combinators[next() % 4] + compound();
    return text;
}

TEST(SelectorMatch, EarlyAbortAgreesWithBacktracking) {
    // A fixed pseudo-random tree: each element picks a parent among the earlier ones.
    Lcg next;
    Tree tree;
    tree.add(-1, "a");
    for (int i = 1; i < 120; ++i) {
        // The remainder lies between 0 and i - 1, so the parent is already in the tree and node 0
        // stays the only root.
        int parent = static_cast<int>(next() % static_cast<unsigned>(i));
        tree.add(parent, next() % 2 ? "a" : "b");
    }
    int matched = 0;
    for (int s = 0; s < 600; ++s) {
        std::string text = random_complex(next, 0);
        auto list = SelectorList::parse(text);
        ASSERT_TRUE(list) << text;
        // The generator puts commas only inside :is(), so the list holds a single selector.
        const auto& compounds = list->selectors[0].compounds;
        for (const El& e : fixture::elements(tree)) {
            bool ours = match_from(compounds, compounds.size() - 1, e);
            ASSERT_EQ(ours, literal_match(compounds, compounds.size() - 1, e)) << text << " at " << e.index();
            matched += ours;
        }
    }
    // Agreement would mean little if nearly nothing matched, so a fair share of the comparisons
    // must be hits.
    EXPECT_GT(matched, 1000);
}

TEST(SelectorMatch, LongDescendantChainOnDeepTree) {
    // 'p div div ... div span' over 400 nested divs: literal backtracking would never finish.
    Tree tree;
    int parent = tree.add(-1, "div");
    for (int i = 0; i < 400; ++i) parent = tree.add(parent, "div");
    int span = tree.add(parent, "span");
    // No element is a p, so the match must fail, yet the 30 div compounds could be placed on the
    // 401 nested divs in a vast number of ways before that shows.
    std::string text = "p";
    for (int i = 0; i < 30; ++i) text += " div";
    text += " span";
    auto list = SelectorList::parse(text);
    ASSERT_TRUE(list);
    const auto& compounds = list->selectors[0].compounds;
    EXPECT_FALSE(match_from(compounds, compounds.size() - 1, El(&tree, span)));
    // Dropping the leading "p " leaves 30 divs and the span, which the 401 div ancestors satisfy
    // easily.
    auto hit = SelectorList::parse(text.substr(2));
    ASSERT_TRUE(hit);
    EXPECT_TRUE(match_from(hit->selectors[0].compounds, hit->selectors[0].compounds.size() - 1, El(&tree, span)));
}

}  // namespace

namespace {

int count_matches(const Tree& tree, const std::string& selector) {
    auto list = SelectorList::parse(selector);
    EXPECT_TRUE(list) << selector;
    // The expectation above records the failure but does not stop the function, so this return
    // guards the use of the list below.
    if (!list) return -1;
    int hits = 0;
    for (const El& e : fixture::elements(tree)) {
        for (const auto& c : list->selectors) {
            if (match_from(c.compounds, c.compounds.size() - 1, e)) {
                ++hits;
                break;
            }
        }
    }
    return hits;
}

// Nested pseudo-classes re-evaluated for every placement of the enclosing selector multiply with each
// level; these finish only because nested answers are remembered.
TEST(SelectorMatch, NestedPseudoClassesStayPolynomial) {
    Tree chain;
    int parent = chain.add(-1, "div", {{"class", "b"}});
    for (int i = 0; i < 100; ++i) parent = chain.add(parent, "div", {{"class", "b"}});
    chain.add(parent, "a");

    // ':is(:is(.a .b) .b) .b' nested 40 deep: the right side always matches, the left never does.
    std::string is = ".a .b";
    for (int i = 0; i < 40; ++i) is = ":is(" + is + ") .b";
    EXPECT_EQ(count_matches(chain, is), 0);
    std::string is_hit = ".b .b";
    for (int i = 0; i < 40; ++i) is_hit = ":is(" + is_hit + ") .b";
    // The innermost .b .b rules out the top div, and each of the 40 wrappings asks for one more
    // matching ancestor. That excludes the top 41 of the 101 divs and leaves 60.
    EXPECT_EQ(count_matches(chain, is_hit), 101 - 41);

    // ':has(:has(...:has(a)))' 60 deep: div i has the a 101 - i levels below it.
    std::string has = "a";
    for (int i = 0; i < 60; ++i) has = ":has(" + has + ")";
    // Each :has() needs one more level below the element, so 60 of them need 101 - i to be at
    // least 60. That holds for i from 0 to 41, which is 42 divs.
    EXPECT_EQ(count_matches(chain, has), 101 - 59);

    // ':nth-child(n of :nth-child(n of ...))' 20 deep over 100 siblings.
    Tree wide;
    int root = wide.add(-1, "ul");
    for (int i = 0; i < 100; ++i) wide.add(root, "li", {{"class", i % 2 ? "x" : "y"}});
    std::string nth = ".x";
    for (int i = 0; i < 20; ++i) nth = ":nth-child(n of " + nth + ")";
    // The n of form accepts every position among the elements that fit the inner selector, so each
    // wrapping keeps the same 50 .x items. Asking for position 2 then leaves just the second of
    // them.
    EXPECT_EQ(count_matches(wide, nth), 50);
    EXPECT_EQ(count_matches(wide, ":nth-child(2 of " + nth + ")"), 1);
}

}  // namespace
