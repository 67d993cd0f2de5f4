/*
 * Checks how selectors are indexed and in what order matching declarations apply. Most tests build
 * a Page, which parses the markup and one sheet, joins them with the user agent sheets in a
 * cascade and then looks elements up by id. Results are flattened to "name:value" strings that run
 * from weakest to strongest, so the last entry for a property is the one that wins. The key and
 * index tests skip the cascade and look at the lookup tables directly.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "design-core/import/cascade.h"
#include "design-core/import/html_parser.h"
#include "design-core/import/sheets.h"

using namespace design_core;
using namespace design_core::import;

namespace {

using Kind = SelectorKey::Kind;

// One page with its sheet, and the cascade over it.
struct Page {
    HtmlParser parsed;
    Cascade cascade;

    // The cascade is built from parsed.dom, so parsed is filled in the initializer list and the
    // cascade is assigned in the body. The sheet is finished after its last add and before the
    // cascade takes it over.
    Page(const std::string& html, const std::string& css, bool page_import = false)
        : parsed(HtmlParser::parse(html)) {
        NoLoader none;
        Stylesheets sheets;
        sheets.add(css, MediaEnv{}, none);
        sheets.finish();
        cascade = Cascade::over(parsed.dom, ua_sheets(MediaEnv{}, page_import), std::move(sheets),
                                page_import, false);
    }

    // Scans the nodes in index order and returns the first whose id is exactly equal. A missing id
    // records a failure without stopping the test, which then goes on with node 0.
    NodeIndex find(std::string_view id) const {
        for (NodeIndex i = 0; i < parsed.dom.size(); ++i) {
            for (const auto& [name, value] : parsed.dom[i].attrs) {
                if (name == "id" && value == id) return i;
            }
        }
        ADD_FAILURE() << "no element " << id;
        return 0;
    }

    // Without a pseudo-element this asks for the element's own declarations.
    Matched matched(std::string_view id, std::optional<PseudoElement> pseudo = std::nullopt) const {
        return cascade.matched(find(id), pseudo);
    }
};

// The matched declarations as "name:value" in precedence order.
std::vector<std::string> names(const Matched& matched) {
    std::vector<std::string> out;
    // The priority is dropped here, so comparing these strings checks order and values but not why
    // an entry ranks where it does.
    for (const auto& [prio, d] : matched) out.push_back(d.name + ":" + d.value);
    return out;
}

}  // namespace

// Classes come out once each in order of first appearance: " b  a b a " gives b, then a. The id
// keeps its capital letter, and an empty class attribute adds no key.
TEST(ImportCascade, ElementKeys) {
    struct Case {
        const char* html;
        std::vector<SelectorKey> keys;
    } cases[] = {
        {"<p>t</p>", {{Kind::Any, ""}, {Kind::Tag, "p"}}},
        {R"(<p id="Main" class=" b  a	b a ">t</p>)",
         {{Kind::Any, ""}, {Kind::Tag, "p"}, {Kind::Id, "Main"}, {Kind::Class, "b"}, {Kind::Class, "a"}}},
        {R"(<div class="">t</div>)", {{Kind::Any, ""}, {Kind::Tag, "div"}}},
    };
    for (const Case& c : cases) {
        HtmlParser parsed = HtmlParser::parse(c.html);
        EXPECT_EQ(element_keys(parsed.dom[parsed.dom[0].children.front()]), c.keys) << c.html;
    }
}

// Each reference is a pair of rule position and selector position, so {4, 1} is the p in the fifth
// rule's ":hover, p". A compound goes under one key only: .a.b under a, div#main under its id.
// Those with no id, class or tag, such as [title], go under Any.
TEST(ImportCascade, IndexFilesEachSelectorUnderItsRightmostCompound) {
    NoLoader none;
    Stylesheets sheets;
    sheets.add(".a.b { x: 1 } div#main { x: 2 } * { x: 3 } [title] { x: 4 } :hover, p { x: 5 }", MediaEnv{},
               none);
    sheets.finish();
    RuleIndex idx = index(sheets.rules);
    EXPECT_EQ(idx[(SelectorKey{Kind::Class, "a"})], (RuleRefs{{0, 0}}));
    EXPECT_FALSE(idx.contains((SelectorKey{Kind::Class, "b"})));
    EXPECT_EQ(idx[(SelectorKey{Kind::Id, "main"})], (RuleRefs{{1, 0}}));
    EXPECT_EQ(idx[(SelectorKey{Kind::Any, ""})], (RuleRefs{{2, 0}, {3, 0}, {4, 0}}));
    EXPECT_EQ(idx[(SelectorKey{Kind::Tag, "p"})], (RuleRefs{{4, 1}}));

    // The first paragraph lacks class a and gets nothing. The second has both classes in the other
    // order and is still found through its a key.
    Page page(R"(<p id=b class=b>t</p><p id=ab class="b a">t</p>)", ".a.b { color: red }");
    EXPECT_TRUE(page.matched("b").empty());
    EXPECT_EQ(names(page.matched("ab")), (std::vector<std::string>{"color:red"}));
}

// The heading matches both h1 (0,0,1) and .title (0,1,0). Applying the rule per selector would
// give four declarations; two are expected, ranked by the stronger selector.
TEST(ImportCascade, ARuleAppliesOnceWithItsBestMatchingSelector) {
    Page page(R"(<h1 id=t class=title>t</h1>)", "h1, .title { color: red; margin: 0 }");
    Matched m = page.matched("t");
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[0].first.specificity, (Specificity{0, 1, 0}));
    EXPECT_EQ(names(m), (std::vector<std::string>{"color:red", "margin:0"}));
}

// The style attribute belongs to the element alone, so color:blue ends its list and appears in
// neither pseudo-element's. The ::selection rule shows up nowhere, not even when Other is asked
// for.
TEST(ImportCascade, PseudoElementsCollectOnlyTheirOwnRules) {
    Page page(
        R"(<p id=p style="color: blue">t</p>)",
        "p::before { content: 'a' } p { color: red } p::after { content: 'b' } p::selection { color: red }");
    EXPECT_EQ(names(page.matched("p")), (std::vector<std::string>{"color:red", "color:blue"}));
    EXPECT_EQ(names(page.matched("p", PseudoElement::Before)), (std::vector<std::string>{"content:'a'"}));
    EXPECT_EQ(names(page.matched("p", PseudoElement::After)), (std::vector<std::string>{"content:'b'"}));
    EXPECT_TRUE(page.matched("p", PseudoElement::Other).empty());
}

// A bare number gets px, so 2.5 becomes 2.5px, while units, percentages and calc() are kept with
// outer blanks removed. The value auto gives no declaration, and neither does a width on a div.
TEST(ImportCascade, PresentationalWidthAndHeight) {
    struct Case {
        const char* html;
        std::vector<std::string> declarations;
    } cases[] = {
        {R"(<img id=e width="100">)", {"width:100px"}},
        {R"(<img id=e width=" 50% " height="2.5">)", {"width:50%", "height:2.5px"}},
        {R"html(<img id=e width="auto" height="calc(1px + 2px)">)html", {"height:calc(1px + 2px)"}},
        {R"(<canvas id=e width="3em"></canvas>)", {"width:3em"}},
        {R"(<div id=e width="100">t</div>)", {}},
    };
    for (const Case& c : cases) {
        Page page(c.html, "");
        Matched m = page.matched("e");
        EXPECT_EQ(names(m), c.declarations) << c.html;
        for (const auto& [prio, d] : m) EXPECT_EQ(prio, (Prio{Prio::PRESENTATIONAL, 0, {}, 0}));
        EXPECT_TRUE(page.matched("e", PseudoElement::Before).empty());
    }
}

// Normal declarations rise through the layers and end with the unlayered one; important ones run
// the other way, so base wins for margin. The opening @layer statement fixes the ranks, which is
// why base is weakest for color although its block comes last.
TEST(ImportCascade, LayersAgainstUnlayeredBothWays) {
    // Layer ranks: base 0, theme 1, components 2.
    std::string css = R"(@layer base, theme, components;
        @layer components { p { color: layered; margin: layered !important } }
        p { color: unlayered; margin: unlayered !important }
        @layer base { p { color: base; margin: base !important } })";
    Page page(R"(<p id=p>t</p>)", css);
    EXPECT_EQ(names(page.matched("p")),
              (std::vector<std::string>{"color:base", "color:layered", "color:unlayered", "margin:unlayered",
                                        "margin:layered", "margin:base"}));
}

TEST(ImportCascade, InlineAndUserAgentImportance) {
    Page page(R"(<p id=p style="color: inline; margin: inline !important">t</p>)",
              "#p#p { color: page; margin: page !important } p { display: page }", true);
    std::vector<std::string> got = names(page.matched("p"));
    // Even #p#p at (2,0,0) stays below the inline color, and p ranks before it despite being
    // written later. Important declarations follow all normal ones, again with inline after page.
    std::vector<std::string> want = {"display:block", "margin-block:1em", "display:page", "color:page",
                                     "color:inline",  "margin:page",      "margin:inline"};
    EXPECT_EQ(got, want);

    Page important(R"(<p id=p style="display: inline !important">t</p>)", "", true);
    NoLoader none;
    Stylesheets ua;
    ua.add("p { display: ua !important }", MediaEnv{}, none);
    ua.finish();
    // This second cascade runs over the same document with its own user agent sheet, whose
    // important declaration must beat even an important inline one.
    Cascade c = Cascade::over(important.parsed.dom, std::move(ua), Stylesheets{}, true, false);
    EXPECT_EQ(names(c.matched(important.find("p"))),
              (std::vector<std::string>{"display:inline", "display:ua"}));

    Page fragment(R"(<p id=p>t</p>)", "", false);
    EXPECT_TRUE(fragment.matched("p").empty());
}

// Walking the bucket once per repeated class would mean 100,000 times 200, or 20 million, selector
// checks. Both n+0 and n+1 match a first child, so all 200 rules apply, and equal specificity
// leaves source order to put c199 last.
TEST(ImportCascade, ARepeatedClassWalksItsBucketOnce) {
    std::string classes;
    for (int i = 0; i < 100'000; ++i) classes += "a ";
    std::string rules;
    for (int i = 0; i < 200; ++i)
        rules += ".a:nth-child(n+" + std::to_string(i % 2) + ") { color: c" + std::to_string(i) + " }";
    Page page("<div><p id=p class=\"" + classes + "\">t</p></div>", rules);
    Matched m = page.matched("p");
    ASSERT_EQ(m.size(), 200u);
    EXPECT_EQ(m.back().second.value, "c199");
}
