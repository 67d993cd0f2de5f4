// Elements converted into parsed nodes: what each element becomes, inline runs with their spans and
// objects, and white space collapsed as CSS does.

#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "converted_page.h"
#include "design-core/import/text_run.h"

using namespace design_core;
using namespace design_core::import;

namespace {

// A node in one line: tag ("#" for an anonymous text layer), 'layer name', then its content: "text",
// <image src>, <vector N> (its markup's length) or [children], then {span tag:start-end ...}.
std::string describe(const ParsedNode& node) {
    std::string out = node.tag.empty() ? "#" : node.tag;
    if (node.name) out += "'" + *node.name + "'";
    if (const auto* text = std::get_if<ParsedContent::Text>(&node.content.payload)) {
        out += "\"" + text->text + "\"";
    } else if (const auto* image = std::get_if<ParsedContent::Image>(&node.content.payload)) {
        out += "<image " + image->src + ">";
    } else if (const auto* vector = std::get_if<ParsedContent::Vector>(&node.content.payload)) {
        out += "<vector " + std::to_string(vector->markup.size()) + ">";
    } else {
        const auto& children = std::get<ParsedContent::Children>(node.content.payload).nodes;
        out += "[";
        for (std::size_t i = 0; i < children.size(); ++i) out += (i ? ", " : "") + describe(children[i]);
        out += "]";
    }
    if (!node.spans.empty()) {
        out += "{";
        for (std::size_t i = 0; i < node.spans.size(); ++i) {
            const Span& s = node.spans[i];
            out += (i ? " " : "") + s.tag + ":" + std::to_string(s.start) + "-" + std::to_string(s.end);
        }
        out += "}";
    }
    return out;
}

std::string describe(const std::vector<ParsedNode>& nodes) {
    std::string out;
    for (std::size_t i = 0; i < nodes.size(); ++i) out += (i ? " | " : "") + describe(nodes[i]);
    return out;
}

std::vector<ParsedNode> convert(const std::string& body, bool page_import, bool keep_inline = false) {
    auto page = fixture::ConvertedPage::of("<html><body>" + body + "</body></html>", page_import, keep_inline);
    EXPECT_TRUE(page.has_value());
    return page ? std::move(page->nodes) : std::vector<ParsedNode>{};
}

const ParsedNode& child(const ParsedNode& node, std::size_t i) {
    return std::get<ParsedContent::Children>(node.content.payload).nodes.at(i);
}

struct Case {
    const char* body;
    bool page_import;
    const char* nodes;
};

void expect_cases(std::initializer_list<Case> cases) {
    for (const Case& c : cases) {
        EXPECT_EQ(describe(convert(c.body, c.page_import)), c.nodes) << c.body << (c.page_import ? " (page)" : "");
    }
}

}  // namespace

TEST(ImportConvert, WhatElementsBecome) {
    expect_cases({
        // Never drawn, and display none.
        {"<div style=\"display:none\">x</div><script>var a</script><p>a</p>", false, "p\"a\""},
        {"<noscript>n</noscript><template><p>t</p></template><p>a</p>", true, "p\"a\""},
        // One paragraph with inline markup is one text node with a span.
        {"<p>Hello <b>world</b></p>", false, "p\"Hello world\"{b:6-11}"},
        {"<p>Hello <b>world</b></p>", true, "p\"Hello world\"{b:6-11}"},
        // A block child, then loose text: an anonymous text layer.
        {"<div><p>a</p>loose</div>", false, "div[p\"a\", #\"loose\"]"},
        // Flex containers: every text child is its own item; text alone makes a text node.
        {"<div style=\"display:flex\">text<span>s</span></div>", false, "div[#\"text\", span\"s\"]"},
        {"<div style=\"display:flex\">only</div>", false, "div\"only\""},
        {"<div style=\"display:grid\"> a <b>b</b> c </div>", false, "div[#\"a\", b\"b\", #\"c\"]"},
        // Images, vectors and replaced elements that show their children.
        {"<img alt=\"x\">", false, "img<image >"},
        {"<img src=\"a.png\" data-name=\"Picture\">", false, "img'Picture'<image a.png>"},
        {"<svg viewBox=\"0 0 1 1\"><path d=\"M0 0\"/></svg>", false, "svg<vector 16>"},
        {"<picture><img src=\"p.png\"></picture>", false, "picture[img<image p.png>]"},
        // Outside whole pages, a table is elements like any other (the engine's rows and cells are inline).
        {"<table><tr><td>a</td><td>b</td></tr></table>", false, "table\"ab\"{tr:0-2 td:0-1 td:1-2}"},
        {"<table><tr style=\"display:block\"><td>a</td></tr></table>", false, "table[tr\"a\"{td:0-1}]"},
        // An element without children is a frame without children; a line break alone is an empty line.
        {"<div></div><br>", false, "div[] | #\"\""},
    });
}

TEST(ImportConvert, ContentsHandsItsInheritedValuesToEachChild) {
    auto nodes = convert("<div style=\"display:contents; color:red; width:10px\"><p>a</p><p style=\"color:blue\">b</p></div>",
                         false);
    ASSERT_EQ(describe(nodes), "p\"a\" | p\"b\"");
    EXPECT_EQ(nodes[0].style.get("color"), "#FF0000");
    EXPECT_EQ(nodes[1].style.get("color"), "#0000FF");
    EXPECT_EQ(nodes[0].style.get("width"), std::nullopt);
}

TEST(ImportConvert, NamesAndAttributes) {
    auto nodes = convert("<div data-name=\"Card\" style=\"color:red\" id=\"c\" data-inline>x</div>"
                         "<img src=\"a.png\" alt=\"A\" data-name=\"Pic\">",
                         false);
    ASSERT_EQ(nodes.size(), 2u);
    EXPECT_EQ(nodes[0].name, "Card");
    EXPECT_EQ(nodes[0].attributes, (Attributes{{"id", "c"}}));
    EXPECT_EQ(nodes[1].attributes, (Attributes{{"alt", "A"}}));
}

TEST(ImportConvert, FlexItemsAreBlockifiedInWholePagesOnly) {
    const std::string body = "<div style=\"display:flex\"><span style=\"display:inline-block\">a</span><a>b</a></div>";
    auto page = convert(body, true);
    ASSERT_EQ(describe(page), "div[span\"a\", a\"b\"]");
    EXPECT_EQ(child(page[0], 0).style.get("display"), "block");
    EXPECT_EQ(child(page[0], 1).style.get("display"), "block");
    auto fragment = convert(body, false);
    ASSERT_EQ(describe(fragment), "div[span\"a\", a\"b\"]");
    EXPECT_EQ(child(fragment[0], 0).style.get("display"), "inline-block");
}

TEST(ImportConvert, PreKeepsWhiteSpaceForAllItsDescendants) {
    expect_cases({
        {"<pre>  a\n  b </pre>", false, "pre\"  a\n  b \""},
        {"<pre><span style=\"white-space:normal\">x   y</span>\n</pre>", false, "pre\"x   y\n\"{span:0-5}"},
        {"<pre><div style=\"white-space:normal\">  a  </div></pre>", false, "pre[div\"  a  \"]"},
        {"<div style=\"white-space:pre-wrap\"> a  b </div>", false, "div\" a  b \""},
    });
}

TEST(ImportConvert, InlineRuns) {
    expect_cases({
        // Collapsing around line feeds and at the paragraph's edges.
        {"<p>  two\n     words  </p>", false, "p\"two words\""},
        {"<p>a <br>  b</p>", false, "p\"a\nb\""},
        {"<p>a<br><br>b</p>", false, "p\"a\n\nb\""},
        // A break that ends the paragraph ends its last line and starts none; alone it is one empty line.
        {"<p>a<br></p>", false, "p\"a\""},
        {"<p>a<br><br></p>", false, "p\"a\n\""},
        {"<p><br></p>", false, "p\"\""},
        {"<div><p>a</p><br><p>b</p></div>", false, "div[p\"a\", #\"\", p\"b\"]"},
        {"<div><p>a</p><br><br><p>b</p></div>", false, "div[p\"a\", #\"\n\", p\"b\"]"},
        // A clearing break ends the run with an empty clearing block (by attribute or property); alone it
        // is a line first.
        {"<p>a<br clear=\"all\">b</p>", false, "p[#\"a\", div[], #\"b\"]"},
        {"<p>a<br style=\"clear:left\">b</p>", false, "p[#\"a\", div[], #\"b\"]"},
        {"<div><p>a</p><br clear=\"all\"></div>", false, "div[p\"a\", #\"\", div[]]"},
        {"<p>a<br clear=\"none\">b</p>", false, "p\"a\nb\""},
        // No-break spaces never collapse; a run of them alone makes no text.
        {"<p>a&nbsp;b&nbsp;&nbsp;c</p>", false, "p\"a\u00A0b\u00A0\u00A0c\""},
        {"<p>&nbsp;&nbsp;</p>", false, "p[]"},
        // Offsets in UTF-8 bytes, after collapsing.
        {"<p>h\u00E9llo   <b>w\u00F6rld</b></p>", false, "p\"h\u00E9llo w\u00F6rld\"{b:7-13}"},
        // An empty element gives no span; nested and crossing markup gives one span each.
        {"<p>a<b></b>c</p>", false, "p\"ac\""},
        {"<p><i>a <b>b</b></i> c</p>", false, "p\"a b c\"{i:0-3 b:2-3}"},
        // Inline images: a placeholder in the text, the image after the text layer.
        {"<p>a<img src=\"x.png\">b</p>", true, "p[#\"a\uFFFCb\", img<image x.png>]"},
        {"<p>a<img src=\"x.png\">b</p>", false, "p[#\"a\", img<image x.png>, #\"b\"]"},
        {"<div><img src=\"x.png\"></div>", true, "div[#\"\uFFFC\", img<image x.png>]"},
        {"<div><img src=\"x.png\"></div>", false, "div[img<image x.png>]"},
        {"<div><img src=\"x.png\" data-inline style=\"display:inline\"></div>", false, "div[#\"\uFFFC\", img<image x.png>]"},
        // `contents` adds its text without a span of its own.
        {"<p>a <span style=\"display:contents\">b</span></p>", false, "p\"a b\""},
        // A hidden input is not inline level; a hidden span leaves the paragraph whole.
        {"<p>a <input type=\"hidden\"> b</p>", true, "p[#\"a\", #\"b\"]"},
        {"<p>a <span style=\"display:none\">x</span> b</p>", false, "p\"a b\""},
        // Out of the inline flow.
        {"<p>a <span style=\"position:absolute\">x</span> b</p>", false, "p[#\"a\", span\"x\", #\"b\"]"},
        {"<p>a <span style=\"float:left\">x</span> b</p>", false, "p[#\"a\", span\"x\", #\"b\"]"},
        // Preserved blanks inside the paragraph stay, at its edges they go.
        {"<p><span style=\"white-space:pre\">  a  </span></p>", false, "p\"a\"{span:0-1}"},
        {"<p>x<span style=\"white-space:pre\">  a  </span>y</p>", false, "p\"x  a  y\"{span:1-6}"},
        // Inline blocks are objects in whole pages, of text only or sized.
        {"<p>a<span style=\"display:inline-block\">b</span>c</p>", true, "p[#\"a\uFFFCc\", span\"b\"]"},
        {"<p>a<span style=\"display:inline-block;width:10px\">b</span>c</p>", true,
         "p[#\"a\uFFFCc\", span\"b\"]"},
        {"<p>a<span style=\"display:inline-block\">b</span>c</p>", false, "p[#\"a\", span\"b\", #\"c\"]"},
        {"<p>a<span style=\"display:inline-flex\"><b>b</b></span>c</p>", true,
         "p[#\"a\uFFFCc\", span[b\"b\"]]"},
    });
}

TEST(ImportConvert, AuthoredInlineBlocksStayInlineWhenKept) {
    const std::string body = "<p>a <span style=\"display:inline-block;width:4px\">b</span> c</p>";
    EXPECT_EQ(describe(convert(body, false, true)), "p[#\"a \uFFFC c\", span\"b\"]");
    EXPECT_EQ(describe(convert(body, false, false)), "p[#\"a\", span\"b\", #\"c\"]");
}

TEST(ImportConvert, ObjectsInsideInlineElementsKeepTheirPlace) {
    auto nodes = convert("<p>a<b style=\"color:red\">x<img src=\"i.png\"></b><img src=\"j.png\"></p>", true);
    EXPECT_EQ(describe(nodes), "p[#\"ax\uFFFC\uFFFC\"{b:1-5}, img<image i.png>, img<image j.png>]");
}

TEST(ImportConvert, SpansCarryTheirElementsAttributesAndStyle) {
    auto nodes = convert("<p>go <a href=\"/x\" style=\"color:red\" data-inline>there</a></p>", false);
    ASSERT_EQ(nodes.size(), 1u);
    ASSERT_EQ(nodes[0].spans.size(), 1u);
    const Span& span = nodes[0].spans[0];
    EXPECT_EQ(span.tag, "a");
    EXPECT_EQ(span.attributes, (Attributes{{"href", "/x"}}));
    EXPECT_EQ(span.style.get("color"), "#FF0000");
}

TEST(ImportTextRun, FinishMovesSpansThroughTheTrimming) {
    TextRun run;
    run.push_text("  \t", false);
    EXPECT_EQ(run.text, "");
    run.push_text("a", false);
    run.spans.push_back(Span{"b", {}, {}, run.text.size(), 0});
    run.push_text("\u3000 b \u2028", false);
    run.spans.back().end = run.text.size();
    run.push_break();
    run.push_text(" c ", false);
    // The blank before the line feed goes when the run is finished, so the span keeps its end.
    EXPECT_EQ(run.text, "a b \nc ");
    RunText done = run.finish(false);
    EXPECT_EQ(done.text, "a b\nc");
    ASSERT_EQ(done.spans.size(), 1u);
    EXPECT_EQ(done.spans[0].start, 1u);
    EXPECT_EQ(done.spans[0].end, 3u);
    EXPECT_TRUE(run.text.empty());
}

TEST(ImportTextRun, IntoLayers) {
    struct Case {
        const char* text;
        bool preserve;
        const char* layer;  // nullptr: no layer
    } cases[] = {
        {"  a  ", false, "a"},
        {"\u00A0 \u00A0", false, nullptr},
        {"  ", true, nullptr},
        {" a ", true, " a "},
    };
    for (const Case& c : cases) {
        TextRun run;
        run.push_text(c.text, c.preserve);
        auto layers = run.into_layers(c.preserve);
        if (!c.layer) {
            EXPECT_TRUE(layers.empty()) << c.text;
            continue;
        }
        ASSERT_EQ(layers.size(), 1u) << c.text;
        EXPECT_EQ(layers[0].tag, "");
        EXPECT_EQ(std::get<ParsedContent::Text>(layers[0].content.payload).text, c.layer);
    }
}
