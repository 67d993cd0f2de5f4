// The lenient HTML parser: tree shapes of tricky inputs, the lists it records, the nesting cap, and the
// element handle that selector matching walks.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <variant>

#include "design-core/import/html_parser.h"
#include "design-core/selectors/selector.h"

namespace {

using namespace design_core::import;

// A compact picture of a subtree: text as 'text', an element as tag[name=value ...]{markup}(children).
std::string shape(const Dom& dom, NodeIndex index) {
    const DNode& node = dom[index];
    // Text nodes have no tag, attributes or children to show, so they end the recursion.
    if (node.is_text()) return "'" + node.text + "'";
    std::string out = node.tag;
    if (!node.attrs.empty()) {
        out += '[';
        for (std::size_t i = 0; i < node.attrs.size(); ++i) {
            if (i) out += ' ';
            out += node.attrs[i].first + "=" + node.attrs[i].second;
        }
        out += ']';
    }
    // Markup is optional, and empty markup still prints braces: svg{} had its inner markup
    // captured, whereas a bare tag has none at all.
    if (node.markup) out += "{" + *node.markup + "}";
    if (!node.children.empty()) {
        out += '(';
        for (std::size_t i = 0; i < node.children.size(); ++i) {
            if (i) out += ',';
            out += shape(dom, node.children[i]);
        }
        out += ')';
    }
    return out;
}

// The document node's children.
std::string shape_of(const std::string& html) {
    // Index 0 is the document node. It isn't printed itself, so several top-level nodes appear
    // side by side, as in "p('one'),p('two')".
    HtmlParser parsed = HtmlParser::parse(html);
    std::string out;
    for (NodeIndex child : parsed.dom[0].children) {
        if (!out.empty()) out += ',';
        out += shape(parsed.dom, child);
    }
    return out;
}

struct Case {
    // gtest finds this function through the argument's type and uses it to print a parameter.
    // Without it, a failing case would be listed as raw bytes of the struct.
    friend void PrintTo(const Case& c, std::ostream* os) { *os << '"' << c.html << '"'; }
    std::string html;
    std::string shape;
};

class ParserShape : public ::testing::TestWithParam<Case> {};

TEST_P(ParserShape, Builds) { EXPECT_EQ(shape_of(GetParam().html), GetParam().shape) << GetParam().html; }

// The expected trees show the parser's own rules, not a browser's: no html, body or tbody is
// added, so a tr sits directly in its table. A textarea loses only its first newline, which is why
// two newlines before x leave one. Entities are decoded in a textarea but not in xmp.
INSTANTIATE_TEST_SUITE_P(
    Trees, ParserShape,
    ::testing::Values(
        // The run that starts at a "<" without a tag merges into the text before it.
        Case{"a < b", "'a < b'"}, Case{"x<", "'x<'"}, Case{"1<2 & 3>2", "'1<2 & 3>2'"},
        // Implied end tags, one row each, and what does not close.
        Case{"<p>one<p>two", "p('one'),p('two')"}, Case{"<p>text<div>x</div>", "p('text'),div('x')"},
        Case{"<p>text<span>x</span>", "p('text',span('x'))"}, Case{"<ul><li>a<li>b</ul>", "ul(li('a'),li('b'))"},
        Case{"<li><p>x<li>y", "li(p('x',li('y')))"}, Case{"<dl><dt>a<dd>b<dt>c</dl>", "dl(dt('a'),dd('b'),dt('c'))"},
        Case{"<table><tr><td>a<td>b<th>c<tr><td>d</table>", "table(tr(td('a'),td('b'),th('c')),tr(td('d')))"},
        Case{"<table><thead><tr><th>a<tbody><tr><td>b<tfoot><tr><td>c</table>",
             "table(thead(tr(th('a'))),tbody(tr(td('b'))),tfoot(tr(td('c'))))"},
        Case{"<table><thead><tr><td>a<tfoot>", "table(thead(tr(td('a'))),tfoot)"},
        Case{"<select><option>a<option>b<optgroup><option>c</select>",
             "select(option('a'),option('b'),optgroup(option('c')))"},
        Case{"<p>a<hr>b", "p('a'),hr,'b'"},
        // Unmatched end tags: ignored, except "</br>".
        Case{"</p>x", "'x'"}, Case{"a</br>b", "'a',br,'b'"}, Case{"<div>a</span>b</div>", "div('ab')"},
        Case{"<div><span>a</div>b", "div(span('a')),'b'"}, Case{"</ div >x", "'x'"}, Case{"</>x", "'x'"},
        // Self-closing and void elements stay empty.
        Case{"<div/>x", "div,'x'"}, Case{"<br>x<img src=a>y", "br,'x',img[src=a],'y'"},
        Case{"<span / >x", "span,'x'"},
        // Names fold to lower case, svg attribute names keep theirs; values keep their case.
        Case{"<DIV CLASS=Big>x</DIV>", "div[class=Big]('x')"},
        Case{"<SVG viewBox='0 0 1 1' Width=2></svg>", "svg[viewBox=0 0 1 1 Width=2]{}"},
        // The first duplicate wins; values are decoded; "=" without a name is dropped with its value.
        Case{"<a href=1 HREF=2 title='&amp;&lt;'>x</a>", "a[href=1 title=&<]('x')"},
        Case{"<a =v b=\"c\">x</a>", "a[b=c]('x')"}, Case{"<i a b = 'x y' c>", "i[a= b=x y c=]"},
        Case{"<a href=/x/>y", "a[href=/x/]('y')"}, Case{"<a b=c\"d>", "a[b=c\"d]"},
        // Comments and declarations leave nothing; CDATA ends at its first ">".
        Case{"a<!-- x -->b", "'ab'"}, Case{"<!-->a", "'a'"}, Case{"<!--->a", "'a'"},
        Case{"<!doctype html><?xml x?>a", "'a'"}, Case{"<![CDATA[a>b]]>", "'b]]>'"},
        // Raw-text elements.
        Case{"<textarea>\nab&amp;</textarea>", "textarea('ab&')"}, Case{"<textarea>\n\nx</TEXTAREA>", "textarea('\nx')"},
        Case{"<textarea></textarea>", "textarea('')"}, Case{"<xmp>\n&amp;<b></xmp>", "xmp('&amp;<b>')"},
        Case{"<iframe src=x><p>in</p></iframe>after", "iframe[src=x],'after'"},
        Case{"<noscript><p>x</p></noscript>y", "'y'"}, Case{"<template><p>x</template>y", "'y'"},
        Case{"<script>if (a</b) x()</script>y", "'y'"}, Case{"<script>a</scriptx>b", "'b'"},
        Case{"<title>x</title><style>p{}</style><link rel=stylesheet href=a>y", "'y'"},
        Case{"<textarea/>x", "textarea,'x'"}, Case{"<script/>x", "script,'x'"},
        // svg keeps its inner markup, nested svg included.
        Case{"<svg><svg><circle/></svg><g/></svg>tail", "svg{<svg><circle/></svg><g/>},'tail'"},
        Case{"<svg/>x", "svg{},'x'"}, Case{"<p>a<svg> <b>x</b> </svg>b", "p('a',svg{<b>x</b>},'b')"},
        // Each construct left open at the end of the input.
        Case{"a<!-- x", "'a'"}, Case{"a<!doctype", "'a'"}, Case{"a</div", "'a'"}, Case{"<div class='x", "div[class=x]"},
        Case{"<div a", "div[a=]"}, Case{"<div", "div"}, Case{"a<script>x", "'a'"}, Case{"<svg><g>x", "svg{<g>x}"},
        Case{"<svg><svg></svg>", "svg{<svg></svg>}"}, Case{"<title>x", ""}, Case{"<textarea>x", "textarea('x')"},
        Case{"<iframe>x", "iframe"}, Case{"<style>x", ""}, Case{"<", "'<'"}, Case{"<a href=", "a[href=]"},
        // Multi-byte characters beside every cut.
        Case{"\xC3\xA9<b \xC3\xA9=\"\xC3\xA9\">\xC3\xA9</b>\xC3\xA9", "'\xC3\xA9',b[\xC3\xA9=\xC3\xA9]('\xC3\xA9'),'\xC3\xA9'"},
        Case{"<p \xE2\x82\xAC=\xE2\x82\xAC>\xE2\x82\xAC<!--\xE2\x82\xAC-->\xE2\x82\xAC", "p[\xE2\x82\xAC=\xE2\x82\xAC]('\xE2\x82\xAC\xE2\x82\xAC')"},
        Case{"<svg>\xF0\x9F\x98\x80</svg>\xF0\x9F\x98\x80", "svg{\xF0\x9F\x98\x80},'\xF0\x9F\x98\x80'"},
        Case{"<textarea>\xE2\x80\x83</textarea>", "textarea('\xE2\x80\x83')"}));

// The 32 start tags that close an open paragraph, each on its own.
TEST(ParserShapeTest, ParagraphClosingTags) {
    // The list has 31 names; hr, the 32nd, is checked separately below because it is void, so the
    // y after it becomes a sibling instead of its child.
    for (std::string name : {"address", "article", "aside", "blockquote", "details", "dialog", "div", "dl",
                             "fieldset", "figcaption", "figure", "footer", "form", "h1", "h2", "h3", "h4", "h5",
                             "h6", "header", "hgroup", "main", "menu", "nav", "ol", "p", "pre", "search",
                             "section", "table", "ul"}) {
        EXPECT_EQ(shape_of("<p>x<" + name + ">y"), "p('x')," + name + "('y')") << name;
    }
    EXPECT_EQ(shape_of("<p>x<hr>y"), "p('x'),hr,'y'");
    // These stay inside the open paragraph. section2 shows that the whole name is compared, not
    // its beginning.
    for (std::string name : {"span", "li", "td", "option", "a", "section2"}) {
        EXPECT_EQ(shape_of("<p>x<" + name + ">y"), "p('x'," + name + "('y'))") << name;
    }
}

TEST(HtmlParserRecords, StyleSources) {
    HtmlParser parsed = HtmlParser::parse(
        "<style>a{}</style><style media=print>b{}</STYLE ><style type=' TEXT/CSS '>c{}</style>"
        "<style data-base>d{}</style><style type=text/less>e{}</style>"
        "<style type=text/tailwindcss>@theme{}</style>"
        "<link rel='icon STYLESHEET' href=x.css media=screen><link rel=stylesheet><link rel=preload href=p.css>"
        "<link rel='\xC2\xA0stylesheet' href=n.css>");
    using Style = SheetSource::Style;
    using Link = SheetSource::Link;
    // Style and link sources share one list in document order, which the cascade depends on.
    // Missing from it are the data-base and text/less styles, the stylesheet link without an href
    // and the preload link; the Tailwind style goes to a list of its own. The type is compared
    // trimmed and without case, rel word by word, with the no-break space counting as a separator.
    std::vector<SheetSource> expected = {{Style{std::nullopt, "a{}"}},
                                         {Style{"print", "b{}"}},
                                         {Style{std::nullopt, "c{}"}},
                                         {Link{"screen", "x.css"}},
                                         {Link{std::nullopt, "n.css"}}};
    EXPECT_EQ(parsed.sources, expected);
    EXPECT_EQ(parsed.tailwind_styles, std::vector<std::string>{"@theme{}"});
}

TEST(HtmlParserRecords, ScriptsAndTitle) {
    HtmlParser parsed = HtmlParser::parse(
        "<title> first </title><script src=a.js>ignored</script><script>let x = '</div>';</script>"
        "<script></script><SCRIPT SRC='b.js'></script><title>\xE2\x80\x83 A &amp; B \n</title>");
    // A script with a src records the address only, and its inline text is dropped. An empty
    // inline script still counts, as "". Inside a script "</div>" is plain text.
    EXPECT_EQ(parsed.script_srcs, (std::vector<std::string>{"a.js", "b.js"}));
    EXPECT_EQ(parsed.scripts, (std::vector<std::string>{"let x = '</div>';", ""}));
    // The later title replaces the first one. Its entity is decoded and the space around it
    // trimmed, the wide U+2003 included.
    EXPECT_EQ(parsed.title, "A & B");
    EXPECT_EQ(HtmlParser::parse("<p>x</p>").title, std::nullopt);
}

// Depth in elements below the document node; every text node in document order.
void walk(const Dom& dom, NodeIndex index, std::size_t depth, std::size_t& deepest, std::string& text) {
    // deepest and text are shared by the whole recursion. The recursion goes as deep as the tree,
    // so it relies on the parser's nesting cap.
    const DNode& node = dom[index];
    deepest = std::max(deepest, depth);
    text += node.text;
    for (NodeIndex child : node.children) walk(dom, child, depth + 1, deepest, text);
}

TEST(HtmlParserNesting, DeepTreesStayWithinTheDocumentsDepth) {
    for (std::string tag : {"div", "b"}) {
        std::string html;
        std::string expected_text;
        // Each level gets its own number as text, so lost, repeated or reordered text would show
        // in the comparison. The nesting is far deeper than the tree may become.
        for (int i = 0; i < 100000; ++i) {
            std::string n = std::to_string(i);
            html += "<" + tag + ">" + n + ",";
            expected_text += n + ",";
        }
        // There is one end tag for each start tag, including those whose elements the cap placed
        // higher up, so the parser has to keep its count of open elements right beyond the cap.
        for (int i = 0; i < 100000; ++i) html += "</" + tag + ">";
        html += "end";
        expected_text += "end";
        HtmlParser parsed = HtmlParser::parse(html);
        std::size_t deepest = 0;
        std::string text;
        walk(parsed.dom, 0, 0, deepest, text);
        EXPECT_LE(deepest, MAX_DOM_DEPTH) << tag;
        EXPECT_EQ(text, expected_text) << tag;
        // All end tags matched: the final text is the document's.
        EXPECT_TRUE(parsed.dom[parsed.dom[0].children.back()].is_text());
    }
}

// Inputs that would make a careless parser search the same stretch again and again; they must finish.
TEST(HtmlParserNesting, PathologicalRunsFinish) {
    // A megabyte of spaces comes before the open elements; it becomes a single text node.
    std::string opens(1 << 20, ' ');
    std::string svgs, ends, raw;
    for (int i = 0; i < 50000; ++i) {
        // No svg is ever closed, so a search for the matching end tag from each start would reread
        // the rest of the input 50,000 times.
        svgs += "<svg><p>";
        ends += "</x" + std::to_string(i % 7) + ">";
        raw += "<script>a<style>b";
    }
    for (int i = 0; i < 600; ++i) opens += "<div>";
    // Two nodes: the document and the first svg, which takes all that follows as its markup.
    EXPECT_EQ(HtmlParser::parse(svgs).dom.size(), 2u);
    // The document, the text of spaces and 600 divs make 602. The end tags match no open element
    // and leave nothing.
    EXPECT_EQ(HtmlParser::parse(opens + ends).dom.size(), 602u);
    // The first script is never closed, so it swallows the later script and style tags as its
    // text.
    EXPECT_EQ(HtmlParser::parse(raw).scripts.size(), 1u);
    std::string attrs = "<a";
    for (int i = 0; i < 50000; ++i) attrs += " a" + std::to_string(i % 20000) + "=1";
    // The names repeat after 20,000, and only the first of each is kept. Checking every new
    // attribute against all earlier ones would be slow here.
    EXPECT_EQ(HtmlParser::parse(attrs + ">").dom[1].attrs.size(), 20000u);
}

TEST(ImportDom, AppendTextMergesIntoTheLastText) {
    Dom dom;
    dom.append_text(0, "");
    dom.append_text(0, "a");
    DNode b;
    b.tag = "b";
    NodeIndex element = dom.append(0, std::move(b));
    // The b element now lies between, so "c" starts a new text node instead of joining "a"; "d"
    // then merges into it. That makes three children: "a", b and "cd".
    dom.append_text(0, "c");
    dom.append_text(0, "d");
    EXPECT_EQ(dom[0].children.size(), 3u);
    EXPECT_EQ(dom[dom[0].children[0]].text, "a");
    EXPECT_EQ(dom[dom[0].children[2]].text, "cd");
    EXPECT_EQ(dom[element].parent, 0u);
}

TEST(ImportEl, ServesSelectorMatching) {
    // Checked at compile time: the selector code is written against this concept, so El has to
    // keep meeting it.
    static_assert(design_core::Element<El>);
    HtmlParser parsed = HtmlParser::parse("<html><body><ul id=u> <li>a</li> x <li class=k>b</li><li></li></ul>");
    const Dom& dom = parsed.dom;
    // The document node is 0 and html, the first element parsed, is 1.
    El html(dom, 1);
    EXPECT_EQ(html.tag(), "html");
    EXPECT_TRUE(html.is_root());
    El body = *html.children().begin();
    EXPECT_EQ(body.parent()->key(), html.key());
    El ul = *body.children().begin();
    EXPECT_EQ(ul.attr("id"), "u");
    // Lookup is case-sensitive. The parser has already folded HTML attribute names to lower case,
    // so callers pass them that way.
    EXPECT_EQ(ul.attr("ID"), std::nullopt);
    // children() gives elements only: the space and the " x " between the items are skipped,
    // leaving three.
    std::vector<El> items(ul.children().begin(), ul.children().end());
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].prev_sibling(), std::nullopt);
    EXPECT_EQ(items[0].next_sibling()->key(), items[1].key());
    EXPECT_EQ(items[2].prev_sibling()->key(), items[1].key());
    EXPECT_EQ(items[2].next_sibling(), std::nullopt);
    // Unlike the sibling and child walks, this one counts text: the first item holds only "a" and
    // still has child nodes.
    EXPECT_TRUE(items[0].has_child_nodes());
    EXPECT_FALSE(items[2].has_child_nodes());

    // Matches only the first selector of the list, starting at its last compound and working back
    // to the left. The result of the parse is used unchecked, so the selector passed in must be
    // valid.
    auto matches = [](std::string_view selector, const El& e) {
        auto list = design_core::SelectorList::parse(selector);
        const auto& compounds = list->selectors.at(0).compounds;
        return design_core::match_from(compounds, compounds.size() - 1, e);
    };
    // The text " x " between the two items doesn't break the + combinator, since siblings are
    // elements only.
    EXPECT_TRUE(matches("ul > li + li.k", items[1]));
    EXPECT_TRUE(matches("li:empty", items[2]));
    EXPECT_FALSE(matches("li:empty", items[0]));
    EXPECT_TRUE(matches("html:root", html));
    EXPECT_TRUE(matches("ul:has(> .k)", ul));
}

}  // namespace
