// The stored HTML form and standalone HTML: pages, roots placed as on the canvas, attributes, escapes,
// rich text with crossing spans and inline objects, raw-text elements, and reading the form back.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <limits>
#include <random>
#include <string>

#include "design-core/document/document.h"
#include "design-core/html/standalone.h"
#include "design-core/html/writer.h"
#include "design-core/ops/insert.h"
#include "design-core/ops/style.h"
#include "stored_document.h"

using namespace design_core;
using namespace design_core::html;

namespace {

// Creates a node and attaches it behind the children its parent already has, so the order of calls
// in a test is the order in the output. Without a parent the node becomes a root of the document,
// placed on the canvas at the given point.
NodeId add(Document& doc, std::optional<NodeId> parent, const char* tag, Content content, std::string_view css = "",
           Point at = {}) {
    NodeId id = doc.create(tag, Style::parse(css), std::move(content));
    doc.attach(id, parent, std::nullopt, at);
    return id;
}

// The body's content of a stored form.
std::string body_of(const std::string& page) {
    // The search leaves out the closing bracket because the body tag may carry a style. The 2
    // added below steps over that bracket and the line feed after it, so the result begins with
    // the first root's indent.
    const std::size_t open = page.find("<body");
    const std::size_t start = page.find('>', open) + 2;
    return page.substr(start, page.find("</body>") - start);
}

std::string write(const Document& doc, NodeId id, HtmlFlags flags = {}) { return node_to_html(doc, id, flags); }

}  // namespace

// Root positions are written relative to the smallest x and y of the roots written. Here these are
// 40 and 50, so the root at (100, 50) gets left 60 and top 0, and the one at (40, 300) gets left 0
// and top 250. The data-canvas attributes keep the true canvas position, which the shifted offsets
// alone could not give back.
TEST(HtmlWriter, RootsArePlacedAsOnTheCanvas) {
    Document doc;
    add(doc, std::nullopt, "div", Content::children(), "", {100, 50});
    add(doc, std::nullopt, "div", Content::children(), "", {40, 300});
    const std::string page = document_to_html(doc, {}, "Inter", "T", false);
    EXPECT_EQ(body_of(page),
              "  <div data-canvas-x=\"100\" data-canvas-y=\"50\" style=\"position: absolute; "
              "top: 0px; left: 60px\"></div>\n"
              "  <div data-canvas-x=\"40\" data-canvas-y=\"300\" style=\"position: absolute; "
              "top: 250px; left: 0px\"></div>\n");
    // Absolutely placed roots need a positioned body to measure their offsets from; without it
    // they would refer to the page's initial containing block.
    EXPECT_NE(page.find("<body style=\"position: relative\">\n"), std::string::npos);
    EXPECT_EQ(page.find("data-page"), std::string::npos);
    EXPECT_EQ(page.find("<style>\n"), std::string::npos);  // no theme block without tokens
    EXPECT_NE(page.find("<style data-base>*,::before,::after{box-sizing:border-box;"), std::string::npos);
    // Artboards are blocks of their own and containing blocks through the page's rule, not their style.
    EXPECT_NE(page.find("[data-hidden]{display:none!important}body>[data-canvas-x]{display:flow-root;position:relative}"
                        "html{font-family:Inter}body{background:#F2F2F2}</style>"),
              std::string::npos);
    EXPECT_TRUE(page.starts_with("<!doctype html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n"));
    EXPECT_TRUE(page.ends_with("</body>\n</html>\n"));

    // A lone root needs no placing: it stays in the normal flow, and neither it nor the body gets
    // a style. Its canvas position is still written.
    Document one;
    add(one, std::nullopt, "div", Content::children());
    const std::string single = document_to_html(one, {}, "Inter", "a<b", false);
    EXPECT_NE(single.find("<body>\n  <div data-canvas-x=\"0\" data-canvas-y=\"0\"></div>\n</body>"),
              std::string::npos);
    EXPECT_NE(single.find("<title>a&lt;b</title>"), std::string::npos);
}

// A page number, counted from 0, is written on the roots once the document has more than one page,
// so that they can be sorted back. The theme becomes a block of custom properties on :root, at the
// end of the head.
TEST(HtmlWriter, PagesAndThemes) {
    Document doc;
    NodeId first = add(doc, std::nullopt, "div", Content::children());
    doc.add_page("Two", std::nullopt);
    NodeId second = doc.create("section", Style{}, Content::children());
    doc.attach_to_page(second, 1, {5, 6});
    Theme theme;
    theme.set("--brand", "#f00");
    doc.set_theme(theme);
    const std::string page = document_to_html(doc, {}, "Inter", "T", false);
    EXPECT_NE(page.find("data-page=\"0\""), std::string::npos);
    EXPECT_NE(page.find("data-page=\"1\""), std::string::npos);
    EXPECT_NE(page.find("<style>\n:root {\n  --brand: #f00;\n}\n</style>\n</head>"), std::string::npos);
    // With a list of roots to write, the page numbers are left out, even though these two roots
    // lie on different pages.
    EXPECT_EQ(document_to_html(doc, {first, second}, "Inter", "T", false).find("data-page"), std::string::npos);
}

TEST(HtmlWriter, Attributes) {
    Document doc;
    NodeId root = add(doc, std::nullopt, "div", Content::children());
    NodeId div = add(doc, root, "div", Content::children());
    // An empty value is written as the bare name. The last four names hold a blank, an equals sign
    // or a quote, or are empty; written out they would break the tag or turn into other
    // attributes, so the writer leaves them out.
    doc.node_mut(div)->attributes = {{"hidden-ok", ""}, {"title", "say \"hi\" & <go>"}, {"bad name", "x"},
                                     {"a=b", "x"}, {"on\"x", "y"}, {"", "z"}};
    // A name that is set but empty is still written, as an empty data-name.
    doc.node_mut(div)->name = "";
    doc.node_mut(div)->locked = true;
    // The second flag asks for the id. The editor's own data attributes come first, then the
    // node's attributes in their order.
    EXPECT_EQ(write(doc, div, {false, true, false}),
              "<div data-id=\"" + div.to_string() +
                  "\" data-name=\"\" data-locked hidden-ok title=\"say &quot;hi&quot; &amp; &lt;go&gt;\"></div>");
    // On an svg the empty value is written out with its quotes, unlike the bare name on the div
    // above, and the inner markup goes in unescaped.
    NodeId svg = add(doc, root, "svg", Content::svg("<path d=\"M0 0\"/>"));
    doc.node_mut(svg)->attributes = {{"fill", ""}};
    EXPECT_EQ(write(doc, svg), "<svg fill=\"\"><path d=\"M0 0\"/></svg>");
    // The source comes from the image content and goes before the node's own attributes; the style
    // is last. An img is a void element, so no end tag follows.
    NodeId img = add(doc, root, "img", Content::image("a b.png"), "width: 10px");
    doc.node_mut(img)->attributes = {{"alt", "A"}};
    EXPECT_EQ(write(doc, img), "<img src=\"a b.png\" alt=\"A\" style=\"width: 10px\">");

    NodeId hidden = add(doc, root, "p", Content::text("h"));
    doc.node_mut(hidden)->hidden = true;
    EXPECT_EQ(write(doc, hidden), "<p data-hidden>h</p>");
    // The third flag leaves hidden nodes out, which makes the result an empty string; without it
    // the node is written and marked.
    EXPECT_EQ(write(doc, hidden, {false, false, true}), "");
}

// An input's text content is what the field shows, and the writer decides whether that is its
// value. Text equal to the placeholder is no value, and a password's bullets must not replace the
// real one. Otherwise the text overwrites an existing value in its place, or a new value is put in
// front of the other attributes. An empty submit button gets none.
TEST(HtmlWriter, InputValues) {
    struct Case {
        Attributes attributes;
        const char* text;
        const char* html;
    } cases[] = {
        {{{"placeholder", "abc"}}, "abc", "<input placeholder=\"abc\">"},
        {{{"type", "text"}, {"value", "x"}}, "abc", "<input type=\"text\" value=\"abc\">"},
        {{{"type", "password"}, {"value", "x"}}, "\u2022\u2022\u2022", "<input type=\"password\" value=\"x\">"},
        {{{"type", "submit"}}, "", "<input type=\"submit\">"},
        {{{"type", "submit"}}, "Go", "<input value=\"Go\" type=\"submit\">"},
        {{}, "typed", "<input value=\"typed\">"},
    };
    for (const Case& c : cases) {
        Document doc;
        NodeId root = add(doc, std::nullopt, "div", Content::children());
        NodeId input = add(doc, root, "input", Content::text(c.text));
        doc.node_mut(input)->attributes = c.attributes;
        EXPECT_EQ(write(doc, input), c.html);
    }
}

TEST(HtmlWriter, EscapesAndRuns) {
    // Text keeps its quotes, while attribute values need them escaped because they are written
    // between double quotes. The no-break space is spelled out so that it cannot be mistaken for a
    // blank.
    EXPECT_EQ(escape_text("a<b & c \"q\" \u00A0"), "a&lt;b &amp; c \"q\" &nbsp;");
    EXPECT_EQ(escape_attr("a<b & \"q\""), "a&lt;b &amp; &quot;q&quot;");
    struct Case {
        const char* tag;
        // The node's own white-space and its parent's are given apart, since the writer must
        // follow the inherited value and let the node's own one win.
        const char* css;
        const char* parent_css;
        // Where white space collapses, a browser would merge the two blanks and the line feed, so
        // the second blank becomes a no-break space and the line feed a br. Where it is preserved,
        // by a pre element or by the style, the text is written as it stands.
        const char* html;
    } cases[] = {
        {"p", "", "", "<p>a &nbsp;b<br>c</p>"},
        {"p", "white-space: nowrap", "", "<p style=\"white-space: nowrap\">a &nbsp;b<br>c</p>"},
        {"pre", "", "", "<pre>a  b\nc</pre>"},
        {"p", "white-space: pre-wrap", "", "<p style=\"white-space: pre-wrap\">a  b\nc</p>"},
        {"p", "", "white-space: pre-wrap", "<p>a  b\nc</p>"},
        {"p", "white-space: normal", "white-space: pre", "<p style=\"white-space: normal\">a &nbsp;b<br>c</p>"},
    };
    for (const Case& c : cases) {
        Document doc;
        NodeId root = add(doc, std::nullopt, "div", Content::children(), c.parent_css);
        NodeId p = add(doc, root, c.tag, Content::text("a  b\nc"), c.css);
        EXPECT_EQ(write(doc, p), c.html) << c.tag << " " << c.css << " / " << c.parent_css;
    }
}

TEST(HtmlWriter, CrossingSpansAndInlineObjects) {
    Document doc;
    NodeId root = add(doc, std::nullopt, "div", Content::children());
    NodeId p = add(doc, root, "p", Content::text("abcdefghij"));
    // The spans cross: b covers 0 to 5 and i covers 3 to 8. Elements must nest, so i opens inside
    // b at 3, closes with it at 5 and is opened again for the remaining fgh.
    doc.node_mut(p)->spans = {Span{"b", {}, {}, 0, 5}, Span{"i", {}, {}, 3, 8}};
    EXPECT_EQ(write(doc, p), "<p><b>abc<i>de</i></b><i>fgh</i>ij</p>");
    // Ends are exclusive: 1 to 3 covers bc. The second span reaches to 99 in a text of ten
    // characters and leaves no tag in the output, while its text stays.
    doc.node_mut(p)->spans = {Span{"a", {{"href", "/x?a&b"}}, Style::parse("color: red"), 1, 3},
                              Span{"span", {}, Style::parse("display: inline-block"), 4, 99}};
    EXPECT_EQ(write(doc, p), "<p>a<a href=\"/x?a&amp;b\" style=\"color: #FF0000\">bc</a>defghij</p>");

    // The object replacement character marks the place of an inline object in a run, here the span
    // that follows as the next sibling. The run has an empty tag, so its text is written without
    // an element around it.
    NodeId run = add(doc, root, "", Content::text("x\uFFFCy"));
    NodeId object = add(doc, root, "span", Content::text("o"), "display: inline-block");
    add(doc, root, "p", Content::text("after"));
    const std::string html = write(doc, root, {true, false, false});
    EXPECT_NE(html.find("  x<span data-inline style=\"display: inline-block\">o</span>y\n"), std::string::npos);
    // The object is written inside the run's line, so it must not appear a second time as an
    // indented child of its own.
    EXPECT_EQ(html.find("  <span"), std::string::npos);
    EXPECT_EQ(inline_objects(doc, run), std::vector<NodeId>{object});
}

TEST(HtmlWriter, RawTextElementsReadBackByteForByte) {
    // Each text is one that a plain write would lose. An HTML parser drops a line feed right after
    // the textarea tag, an xmp does not decode entities, and an end tag inside the text would
    // close the element early.
    const std::string texts[] = {"a&amp;b <x>", "\nleading line feed", "\n\ntwo", "  spaced\n  out  ",
                                 "holds </xmp> and </XMP inside", "\u00A0nbsp"};
    for (const char* tag : {"textarea", "xmp"}) {
        for (const std::string& text : texts) {
            Document doc;
            NodeId root = add(doc, std::nullopt, "div", Content::children());
            // An xmp is inline to the engine: as a block of its own it stays a node when read back.
            add(doc, root, tag, Content::text(text), std::string_view(tag) == "xmp" ? "display: block" : "");
            Document back = fixture::read_stored(document_to_html(doc, {}, "Inter", "T", false));
            ASSERT_EQ(back.all_roots().size(), 1u);
            const Node* r = back.get(back.all_roots()[0]);
            // More than one child would mean that part of the text was read as markup. The
            // assertion also guards the front call below.
            ASSERT_TRUE(r->content.child_ids() && r->content.child_ids()->size() == 1u) << tag << " " << text;
            const Node* element = back.get(r->content.child_ids()->front());
            ASSERT_TRUE(element->content.text_value()) << tag << " " << text;
            EXPECT_EQ(*element->content.text_value(), text) << tag;
            // Anything the writer adds to carry the text through must be used up by the reader and
            // not stay behind as an attribute.
            EXPECT_TRUE(element->attributes.empty()) << tag;
        }
    }
}

TEST(HtmlWriter, Standalone) {
    Document doc;
    NodeId root = add(doc, std::nullopt, "div", Content::children(), "color: black; font-size: 20px; background-color: red");
    NodeId card = add(doc, root, "div", Content::children(), "color: red");
    NodeId text = add(doc, card, "p", Content::text("t"));
    NodeId blue = add(doc, card, "p", Content::text("b"), "color: blue");
    // The nearest ancestor wins: the text takes red from the card, not black from the root. A root
    // has no ancestor to inherit from, so its result is empty.
    EXPECT_EQ(ops::inherited_style(doc, text).get("color"), "#FF0000");
    EXPECT_TRUE(ops::inherited_style(doc, root).is_empty());
    // Standalone output writes the inherited values into the node's own style, since its ancestors
    // are not there to supply them: the color comes from the card and the size from the root. The
    // root's background is missing because that property does not inherit. In the next line the
    // node's own blue wins.
    EXPECT_EQ(node_to_html_standalone(doc, text, {}), "<p style=\"color: #FF0000; font-size: 20px\">t</p>");
    EXPECT_EQ(node_to_html_standalone(doc, blue, {}), "<p style=\"color: #0000FF; font-size: 20px\">b</p>");
    EXPECT_EQ(node_to_html(doc, card, {}), "<div style=\"color: #FF0000\"><p>t</p><p style=\"color: #0000FF\">b</p></div>");

    EXPECT_EQ(fragment_to_html(doc, root, "Inter", "T"), document_to_html(doc, {root}, "Inter", "T", false));
    // A nested node has no place on the canvas, so its fragment carries no canvas attributes, just
    // the body with the standalone form in it.
    const std::string fragment = fragment_to_html(doc, text, "Inter", "T");
    EXPECT_NE(fragment.find("<body>\n  <p style=\"color: #FF0000; font-size: 20px\">t</p>\n</body>"), std::string::npos);
    EXPECT_EQ(fragment.find("data-canvas-x="), std::string::npos);
}

TEST(HtmlWriter, StoredFormReadsBack) {
    Document doc;
    // A negative and a fractional coordinate have to survive. As a lone root gets no offsets in
    // its style, the position can be read from the data-canvas attributes alone. Half a pixel is
    // exact in a float, so plain equality holds.
    NodeId root = add(doc, std::nullopt, "div", Content::children(), "", {320, -48.5f});
    doc.node_mut(root)->name = "Card";
    NodeId p = add(doc, root, "p", Content::text("Hello world"));
    doc.node_mut(p)->spans = {Span{"b", {}, {}, 6, 11}};
    NodeId hidden = add(doc, root, "p", Content::text("h"));
    doc.node_mut(hidden)->hidden = true;
    doc.node_mut(hidden)->locked = true;

    Document back = fixture::read_stored(document_to_html(doc, {}, "Inter", "T", false));
    ASSERT_EQ(back.all_roots().size(), 1u);
    const NodeId r = back.all_roots()[0];
    EXPECT_EQ(back.root_position(r).x, 320);
    EXPECT_EQ(back.root_position(r).y, -48.5f);
    EXPECT_EQ(back.get(r)->name, "Card");
    // The stored markers must turn back into fields of the node. If they stayed as attributes, the
    // next write would hold them twice.
    EXPECT_TRUE(back.get(r)->attributes.empty());
    const auto& kids = *back.get(r)->content.child_ids();
    ASSERT_EQ(kids.size(), 2u);
    EXPECT_EQ(*back.get(kids[0])->content.text_value(), "Hello world");
    EXPECT_EQ(back.get(kids[0])->spans, doc.get(p)->spans);
    EXPECT_TRUE(back.get(kids[1])->hidden);
    EXPECT_TRUE(back.get(kids[1])->locked);
    EXPECT_TRUE(back.get(kids[1])->attributes.empty());
}

// The design's root font size is written on `html`, only when it is not the initial 16px, and read back.
TEST(HtmlWriter, RootFontSizeIsWrittenOnTheRootElement) {
    Document doc;
    NodeId root = add(doc, std::nullopt, "div", Content::children(), "width: 10rem");
    add(doc, root, "p", Content::text("t"), "font-size: 1.6rem");
    const std::string initial = document_to_html(doc, {}, "Inter", "T", false);
    EXPECT_TRUE(initial.starts_with("<!doctype html>\n<html>\n<head>\n"));
    EXPECT_EQ(fixture::read_stored(initial).root_font_size(), 16);

    doc.set_root_font_size(10);
    const std::string page = document_to_html(doc, {}, "Inter", "T", false);
    constexpr std::string_view root_style = " style=\"font-size: 10px\"";
    EXPECT_TRUE(page.starts_with("<!doctype html>\n<html style=\"font-size: 10px\">\n<head>\n"));
    EXPECT_TRUE(fragment_to_html(doc, root, "Inter", "T").starts_with("<!doctype html>\n<html style=\"font-size: 10px\">"));
    // Everything but the root's style is as at 16px.
    std::string without = page;
    // With the style cut out, leading blank included, the page must equal the one at 16px. This
    // shows that the rem lengths are written as they are and not converted with the new root size.
    without.erase(without.find(root_style), root_style.size());
    EXPECT_EQ(without, initial);
    EXPECT_EQ(fixture::read_stored(page).root_font_size(), 10);

    // Sizes that are no font size leave the document as it was.
    for (float bad : {0.0f, -3.0f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()}) {
        doc.set_root_font_size(bad);
        EXPECT_EQ(doc.root_font_size(), 10);
    }
}

// A text node takes no children, so the insert must return no ids and count one refusal. The count
// taken before and after shows that the refused node does not linger in the document.
TEST(HtmlWriter, RefusedAttachmentsAreRemovedAndReported) {
    Document doc;
    NodeId text = add(doc, std::nullopt, "p", Content::text("leaf"));
    std::vector<ParsedNode> nodes;
    nodes.push_back(ParsedNode::frame("div"));
    std::size_t refused = 0;
    const std::size_t before = doc.all_pages_in_order().size();
    auto ids = insert_parsed(doc, text, std::nullopt, {}, nodes, &refused);
    EXPECT_TRUE(ids.empty());
    EXPECT_EQ(refused, 1u);
    EXPECT_EQ(doc.all_pages_in_order().size(), before);

    // Too deep under a parent: the operation fails instead of leaving nodes on no page.
    ParsedNode deep = ParsedNode::frame("div");
    ParsedNode* at = &deep;
    // Builds a single chain of frames, stepping the pointer down to each new child. The pointer
    // stays valid because each list receives one element and is not touched again. Five levels
    // beyond the limit make the chain too deep under whatever parent it gets.
    for (std::size_t i = 0; i < MAX_NESTING + 5; ++i) {
        std::get<ParsedContent::Children>(at->content.payload).nodes.push_back(ParsedNode::frame("div"));
        at = &std::get<ParsedContent::Children>(at->content.payload).nodes.back();
    }
    std::vector<ParsedNode> list;
    list.push_back(std::move(deep));
    NodeId frame = add(doc, std::nullopt, "div", Content::children());
    auto inserted = ops::insert_nodes(doc, frame, ops::InsertMode::Append, list, {});
    EXPECT_FALSE(inserted);
}

TEST(HtmlWriter, RoundTripReachesAFixedPoint) {
    // A fixed seed repeats the same designs on each run with the same standard library; the
    // distribution's results may differ between libraries.
    std::mt19937 rng(4601);
    const auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    // The entities are meant literally: the text a&amp;b has to be written with its ampersand
    // escaped once more, or it would read back as a&b.
    static const char* WORDS[] = {"plain", "a&amp;b", "x  y", "no\u00A0break", "&lt;tag&gt;", "caf\u00E9", "z"};
    for (int design = 0; design < 20; ++design) {
        Document doc;
        Theme theme;
        theme.set("--brand", "#336699");
        theme.set_in_mode("dark", "--brand", "#99ccff");
        doc.set_theme(theme);
        // The stored form holds pages through their roots: every page gets one.
        const bool two_pages = pick(2);
        if (two_pages) doc.add_page("Second", std::nullopt);
        // Makes one to three roots for one page and two to four for two. The first roots go to the
        // pages in turn, so none is left empty, and the later ones to a page picked at random.
        for (int r = 0, roots = (two_pages ? 2 : 1) + pick(3); r < roots; ++r) {
            NodeId root = doc.create("div", Style::parse(pick(2) ? "color: var(--brand)" : "padding: 4px"), Content::children());
            const int page = r < static_cast<int>(doc.pages().size()) ? r : pick(static_cast<int>(doc.pages().size()));
            doc.attach_to_page(root, static_cast<std::size_t>(page), {float(pick(500)), float(pick(500))});
            for (int c = 0, n = 1 + pick(4); c < n; ++c) {
                const int kind = pick(4);
                std::string text;
                for (int w = 0, m = 1 + pick(4); w < m; ++w) text += std::string(w ? " " : "") + WORDS[pick(7)];
                if (kind == 0) {
                    // Under a collapsing white-space, double blanks are written " &nbsp;" and read back as a
                    // blank and a no-break space: texts that hold them keep their white space.
                    const bool doubled = text.find("  ") != std::string::npos;
                    NodeId node = add(doc, root, "p", Content::text(text), doubled ? "white-space: pre-wrap" : "");
                    // The spans cross on purpose, so that the writer has to split them; the length
                    // test keeps both ranges inside the text.
                    if (text.size() > 3) doc.node_mut(node)->spans = {Span{"b", {}, {}, 0, 2}, Span{"i", {}, {}, 1, 3}};
                    doc.node_mut(node)->hidden = pick(4) == 0;
                    doc.node_mut(node)->locked = pick(4) == 0;
                } else if (kind == 1) {
                    const bool xmp = pick(2);
                    add(doc, root, xmp ? "xmp" : "textarea", Content::text((pick(2) ? "\n" : "") + text),
                        // A textarea without a size gets the browsers' default one when read.
                        xmp ? "display: block" : "width: 13.5em; height: 2.6em");
                } else if (kind == 2) {
                    add(doc, root, "pre", Content::text(text + "\n  end"));
                } else {
                    add(doc, root, "section", Content::children(), "display: flex; gap: 8px");
                }
            }
        }
        // The first output may not change when it is read and written again, nor may the second.
        // Theme and page count are compared on the documents themselves.
        const std::string once = document_to_html(doc, {}, "Inter", "T", false);
        Document back = fixture::read_stored(once);
        const std::string twice = document_to_html(back, {}, "Inter", "T", false);
        // With the environment variable set, both outputs are saved before the assertion below
        // ends the test, so they can be compared.
        if (once != twice && std::getenv("OLVIK_WRITER_DUMP")) {
            std::ofstream("/tmp/once.html") << once;
            std::ofstream("/tmp/twice.html") << twice;
        }
        ASSERT_EQ(once, twice) << "design " << design;
        EXPECT_EQ(document_to_html(fixture::read_stored(twice), {}, "Inter", "T", false), twice);
        EXPECT_EQ(back.theme(), doc.theme());
        ASSERT_EQ(back.pages().size(), doc.pages().size());
    }
}
