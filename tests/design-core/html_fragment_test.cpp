// The test reader of HTML fragments: text-bearing elements with spans, frames with bare text runs and
// inline objects, images and vectors, and its errors.

#include <gtest/gtest.h>

#include "html_fragment.h"

using namespace design_core;
using design_core::testing::read_html_fragment;

namespace {

// std::get throws std::bad_variant_access when the node holds another kind of payload, so a wrong
// kind fails the calling test. The reference points into the node, which must outlive it.
const std::string& text_of(const ParsedNode& n) {
    return std::get<ParsedContent::Text>(n.content.payload).text;
}
const std::vector<ParsedNode>& children_of(const ParsedNode& n) {
    return std::get<ParsedContent::Children>(n.content.payload).nodes;
}

TEST(HtmlFragment, TextWithSpans) {
    auto nodes = read_html_fragment(R"(<p style="font-size: 20px">Hello <b>w&amp;rld</b>!</p>)");
    ASSERT_TRUE(nodes.ok()) << nodes.error();
    ASSERT_EQ(nodes->size(), 1u);
    const ParsedNode& p = nodes->front();
    EXPECT_EQ(p.tag, "p");
    EXPECT_EQ(text_of(p), "Hello w&rld!");
    ASSERT_EQ(p.spans.size(), 1u);
    EXPECT_EQ(p.spans[0].tag, "b");
    // Offsets count the decoded text with the end exclusive: "Hello " takes 0 to 5, and "w&rld" is
    // five characters once &amp; is one, giving 6 to 11.
    EXPECT_EQ(p.spans[0].start, 6u);
    EXPECT_EQ(p.spans[0].end, 11u);
    EXPECT_EQ(p.style.get("font-size"), "20px");
}

TEST(HtmlFragment, FramesWithTextRunsAndInlineObjects) {
    auto nodes = read_html_fragment(
        "<div data-name=\"Card\" id=\"x\">\n  <h1>Title</h1>\n  Some <i>text</i> \xEF\xBF\xBC here\n"
        "  <img data-inline src=\"a.png\">\n  <svg viewBox=\"0 0 1 1\"><path d=\"M0 0\"/></svg>\n  <div></div>\n</div>");
    ASSERT_TRUE(nodes.ok()) << nodes.error();
    const ParsedNode& div = nodes->front();
    EXPECT_EQ(div.name, "Card");
    // data-name has moved into the node's name, so only id is left here.
    EXPECT_EQ(div.attributes, (Attributes{{"id", "x"}}));
    const auto& kids = children_of(div);
    ASSERT_EQ(kids.size(), 5u);
    EXPECT_EQ(kids[0].tag, "h1");
    EXPECT_EQ(text_of(kids[0]), "Title");
    EXPECT_EQ(kids[1].tag, "");
    // The edges of the run are trimmed but the line break and indent inside it stay. The first
    // U+FFFC was typed in the source; the second stands for the data-inline img, which is also the
    // next child. The svg lacks data-inline and adds no placeholder.
    EXPECT_EQ(text_of(kids[1]), "Some text \xEF\xBF\xBC here\n  \xEF\xBF\xBC");
    EXPECT_EQ(kids[1].spans.size(), 1u);
    EXPECT_EQ(kids[2].tag, "img");
    EXPECT_EQ(std::get<ParsedContent::Image>(kids[2].content.payload).src, "a.png");
    EXPECT_EQ(kids[3].tag, "svg");
    // Only the inner markup is kept, without the svg tag and its viewBox.
    EXPECT_EQ(std::get<ParsedContent::Vector>(kids[3].content.payload).markup, "<path d=\"M0 0\"/>");
    EXPECT_EQ(kids[4].tag, "div");
    EXPECT_TRUE(children_of(kids[4]).empty());
}

TEST(HtmlFragment, PrettyPrintedSpanChildIsAFrameChild) {
    auto nodes = read_html_fragment("<div>\n  <span>a</span>\n</div>");
    ASSERT_TRUE(nodes.ok());
    const auto& kids = children_of(nodes->front());
    ASSERT_EQ(kids.size(), 1u);
    EXPECT_EQ(kids[0].tag, "");  // a run of its own: a bare text node with the span
    EXPECT_EQ(text_of(kids[0]), "a");
}

TEST(HtmlFragment, Errors) {
    // The p is still open when </div> arrives.
    EXPECT_FALSE(read_html_fragment("<div><p>x</div>").ok());
    EXPECT_FALSE(read_html_fragment("<div>").ok());
    EXPECT_FALSE(read_html_fragment("<div style=\"x").ok());
    std::string deep;
    // Nesting this deep must come back as an error value, not exhaust the call stack.
    for (int i = 0; i < 3000; ++i) deep += "<div>";
    EXPECT_FALSE(read_html_fragment(deep).ok());
    // A "<" followed by a space opens no tag and is plain text.
    EXPECT_TRUE(read_html_fragment("a < b").ok());
}

}  // namespace
