// Saving and reopening lose nothing: small designs that each once lost something on the way through the
// stored form, and a round trip over the project's page fixtures and generated designs (import, save,
// reopen, save, reopen, save): the second and third stored forms are byte-equal, the first reopened
// design has the same layers as the imported one, and its boxes are the same.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "design-core/document/document.h"
#include "design-core/html/parse.h"
#include "design-core/html/standalone.h"
#include "design-core/html/vector_markup.h"
#include "design-core/html/writer.h"
#include "design-core/layout/engine.h"
#include "design-core/ops/geometry.h"
#include "design-core/ops/insert.h"
#include "design-core/react/export.h"
#include "engine_fixtures.h"
#include "fixed_shaper.h"
#include "stored_document.h"

using namespace design_core;

namespace {

std::string save(const Document& doc) { return html::document_to_html(doc, {}, "Inter", "T", false); }

NodeId add(Document& doc, std::optional<NodeId> parent, const char* tag, Content content, std::string_view css = "",
           Point at = {}) {
    NodeId id = doc.create(tag, Style::parse(css), std::move(content));
    doc.attach(id, parent, std::nullopt, at);
    return id;
}

// The layers of a document as one line per node: depth, tag (or "text" for a bare run), content kind,
// text, style and attributes. Two documents with the same outline have the same layer structure.
void outline_into(const Document& doc, NodeId id, int depth, std::string& out) {
    const Node* node = doc.get(id);
    out += std::string(2 * depth, ' ') + (node->tag.empty() ? "text" : node->tag);
    if (const std::string* text = node->content.text_value()) out += " \"" + *text + "\"";
    if (node->content.image_src()) out += " image";
    if (std::get_if<Content::Svg>(&node->content.payload)) out += " vector";
    out += " {" + node->style.to_css() + "}";
    for (const auto& [name, value] : node->attributes) out += " " + name + "=" + value;
    out += "\n";
    if (const auto* children = node->content.child_ids()) {
        for (NodeId child : *children) outline_into(doc, child, depth + 1, out);
    }
}

std::string outline(const Document& doc) {
    std::string out;
    const std::vector<NodeId> roots = doc.all_roots();
    for (NodeId root : roots) outline_into(doc, root, 0, out);
    return out;
}

// Every node's border box, in tree order.
std::vector<Rect> boxes(const Document& doc) {
    design_core::testing::FixedShaper shaper;
    design_core::testing::TableSizes sizes;
    LayoutEngine engine{"system-ui, sans-serif"};
    engine.update(doc, shaper, sizes);
    std::vector<Rect> out;
    const std::vector<NodeId> roots = doc.all_roots();
    std::vector<NodeId> stack(roots.rbegin(), roots.rend());
    while (!stack.empty()) {
        const NodeId id = stack.back();
        stack.pop_back();
        const LayoutBox* box = engine.get(id);
        out.push_back(box ? box->rect : Rect{});
        if (const auto* children = doc.get(id)->content.child_ids()) stack.insert(stack.end(), children->rbegin(), children->rend());
    }
    return out;
}

void expect_same_boxes(const Document& a, const Document& b, const std::string& what) {
    const std::vector<Rect> first = boxes(a), second = boxes(b);
    ASSERT_EQ(first.size(), second.size()) << what;
    for (std::size_t i = 0; i < first.size(); ++i) {
        EXPECT_NEAR(first[i].x, second[i].x, 0.01) << what << ", node " << i;
        EXPECT_NEAR(first[i].y, second[i].y, 0.01) << what << ", node " << i;
        EXPECT_NEAR(first[i].w, second[i].w, 0.01) << what << ", node " << i;
        EXPECT_NEAR(first[i].h, second[i].h, 0.01) << what << ", node " << i;
    }
}

// Saved, reopened and saved twice more: the layers survive the first reopening and the stored form
// reaches a fixed point at once.
void expect_round_trip(const Document& doc, const std::string& what, bool first_save_is_fixed = true,
                       bool same_layers = true) {
    const std::string once = save(doc);
    const Document back = fixture::read_stored(once);
    const std::string twice = save(back);
    const std::string thrice = save(fixture::read_stored(twice));
    EXPECT_EQ(twice, thrice) << what;
    if (first_save_is_fixed) {
        EXPECT_EQ(once, twice) << what;
    }
    if (!same_layers) return;
    EXPECT_EQ(outline(back), outline(doc)) << what;
    expect_same_boxes(doc, back, what);
}

// Page fixtures whose import makes layers that no HTML text reads back as, each with its reduced cause.
struct Known {
    std::string_view file;
    std::string_view cause;
};
constexpr Known IMPORT_DIFFERS[] = {
    {"import/generated.html",
     "<td style=\"display: flex\">3</td> with a ::after of \" EUR\" imports as one text element with a span; "
     "as HTML, \"3<span> EUR</span>\" in a flex container is two items, in browsers and when read back"},
};

std::string read(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream out;
    out << file.rdbuf();
    return out.str();
}

}  // namespace

TEST(HtmlRoundTrip, InsertedInlineLevelLayersStayLayers) {
    // Each case inserts HTML into an artboard (a block) or a flex row, and gives the layers that come of
    // it; saving, reopening and saving again changes neither them nor the stored form.
    struct Case {
        const char* into;  // the artboard's own CSS
        const char* html;
        const char* layers;  // outline of the artboard's children
    };
    const Case cases[] = {
        {"", "<div data-name=\"button\" style=\"display:inline-flex;padding:8px;background:#4f46e5;color:#fff\">Continue</div>",
         "  div \"Continue\" {display: inline-flex; padding: 8px; background-color: #4F46E5; background-image: none; "
         "color: #FFFFFF; background-clip: border-box; background-position: 0% 0%; background-repeat: repeat; "
         "background-size: auto}\n"},
        {"", "<span>alone</span>", "  span \"alone\" {}\n"},
        {"", "<span>a</span> <b>b</b>", "  span \"a\" {}\n  b \"b\" {}\n"},
        {"", "<div style=\"display:inline-block;width:40px;height:20px\"></div>",
         "  div {display: inline-block; width: 40px; height: 20px}\n"},
        {"", "Hello <b>world</b>", "  p \"Hello world\" {}\n"},
        {"", "Buy <i style=\"display:inline-block;width:8px;height:8px\"></i> now <span style=\"display:inline-flex\">x</span>",
         "  p {}\n    text \"Buy \xEF\xBF\xBC now \xEF\xBF\xBC\" {}\n    i {display: inline-block; width: 8px; height: 8px}\n"
         "    span \"x\" {display: inline-flex}\n"},
        {"display: flex", "<div style=\"display:inline-flex\">A</div>text<span>b</span>",
         "  div \"A\" {display: inline-flex}\n  p \"text\" {}\n  span \"b\" {}\n"},
    };
    for (const Case& c : cases) {
        Document doc;
        const NodeId artboard = ops::create_artboard(doc, "Board", 320, 200, {0, 0}, c.into).first;
        auto inserted = ops::insert_html(doc, artboard, ops::InsertMode::Append, c.html, {});
        ASSERT_TRUE(inserted.ok()) << c.html;
        std::string layers;
        for (NodeId child : *doc.get(artboard)->content.child_ids()) outline_into(doc, child, 1, layers);
        EXPECT_EQ(layers, c.layers) << c.html;
        expect_round_trip(doc, c.html);
    }
}

TEST(HtmlRoundTrip, ATextElementWritesItsInlineObjectsInPlace) {
    // A paragraph whose placeholder stands for the inline object after it, as earlier imports made them.
    Document doc;
    NodeId root = add(doc, std::nullopt, "div", Content::children(), "width: 200px");
    add(doc, root, "p", Content::text("go \xEF\xBF\xBC"));
    add(doc, root, "div", Content::text("Continue"), "display: inline-flex; padding: 8px");
    const std::string once = save(doc);
    EXPECT_NE(once.find("<p>go <div data-inline style=\"display: inline-flex; padding: 8px\">Continue</div></p>"),
              std::string::npos)
        << once;
    const Document back = fixture::read_stored(once);
    EXPECT_NE(outline(back).find("div \"Continue\""), std::string::npos) << outline(back);
    expect_round_trip(back, "inline object of a paragraph");
}

TEST(HtmlRoundTrip, ASelectKeepsItsChosenOption) {
    Document doc = fixture::read_stored(
        "<div><select><option>One</option><option selected>Two &amp; more</option></select></div>");
    const NodeId select = doc.get(doc.all_roots()[0])->content.child_ids()->front();
    ASSERT_EQ(*doc.get(select)->content.text_value(), "Two & more");
    expect_round_trip(doc, "select");
    EXPECT_NE(save(doc).find("<select style=\"padding-right: 20px; white-space: pre\"><option>One</option><option "
                             "selected>Two &amp; more</option></select>"),
              std::string::npos)
        << save(doc);
}

TEST(HtmlRoundTrip, ASelectKeepsEveryOption) {
    // Values, labels, groups, the selected and the disabled ones; other attributes and text of a page
    // are no part of the options.
    const std::string options =
        "<option value=\"a\">Alpha</option><optgroup label=\"G &amp; H\" disabled><option value=\"b\" "
        "label=\"Bee\">B</option><option selected>Gamma</option></optgroup><option disabled>Off</option>";
    Document doc = fixture::read_stored(
        "<div><select name=\"s\">\n  <option value=\"a\" class=\"x\">Alpha</option>\n  <optgroup label=\"G &amp; H\" "
        "disabled><option value=b label=\"Bee\">B<option selected> Gamma </optgroup>stray<option disabled>Off"
        "</select></div>");
    const NodeId select = doc.get(doc.all_roots()[0])->content.child_ids()->front();
    EXPECT_EQ(*doc.get(select)->content.text_value(), "Gamma");  // the chosen one shows
    expect_round_trip(doc, "select");
    const std::string once = save(doc);
    EXPECT_NE(once.find("<select name=\"s\" style=\"padding-right: 20px; white-space: pre\">" + options + "</select>"),
              std::string::npos)
        << once;
    // The standalone HTML and the React component have them too; React chooses by defaultValue.
    EXPECT_NE(html::node_to_html(doc, select, {}).find(options), std::string::npos);
    const std::string tsx = react::layer_to_react(doc, select, "Inter").tsx;
    EXPECT_NE(tsx.find("<select name=\"s\" className=\"flow-root pr-[20px] whitespace-pre\" defaultValue=\"Gamma\"><option "
                       "value=\"a\">Alpha</option><optgroup label={\"G & H\"} disabled><option value=\"b\" "
                       "label=\"Bee\">B</option><option>Gamma</option></optgroup><option disabled>Off</option></select>"),
              std::string::npos)
        << tsx;
}

TEST(HtmlRoundTrip, SvgMarkupEndsAtItsOwnEndTag) {
    // Each page holds one svg and a paragraph after it; a "<svg" that opens nothing must not swallow the
    // paragraph (nor, in the stored form, the roots after it).
    const char* const cases[] = {
        "<svg viewBox=\"0 0 4 4\"><!-- <svg> --><rect width=\"4\" height=\"4\"/></svg><p>after</p>",
        "<svg viewBox=\"0 0 4 4\"><svg/><rect width=\"4\" height=\"4\"/></svg><p>after</p>",
        "<svg viewBox=\"0 0 4 4\"><svg x=\"1\" /><svg><rect/></svg></svg><p>after</p>",
        "<svg viewBox=\"0 0 4 4\"><text title=\"a <svg> b\">t</text></svg><p>after</p>",
        "<svg viewBox=\"0 0 4 4\"><text title='</svg>'>t</text></svg><p>after</p>",
        "<svg viewBox=\"0 0 4 4\"><style><![CDATA[ .a::after { content: '<svg>' } ]]></style></svg><p>after</p>",
        "<SVG viewBox=\"0 0 4 4\"><svgfoo></svgfoo></SvG ><p>after</p>",
    };
    for (const char* body : cases) {
        Document doc = fixture::read_stored(std::string("<div>") + body + "</div>");
        ASSERT_EQ(doc.all_roots().size(), 1u) << body;
        const auto& children = *doc.get(doc.all_roots()[0])->content.child_ids();
        ASSERT_EQ(children.size(), 2u) << body << "\n" << outline(doc);
        EXPECT_EQ(doc.get(children[0])->tag, "svg") << body;
        EXPECT_EQ(*doc.get(children[1])->content.text_value(), "after") << body;
        expect_round_trip(doc, body);
    }
    // In the stored form, the roots after a root whose markup holds such an svg stay roots.
    Document doc;
    NodeId first = add(doc, std::nullopt, "div", Content::children(), "", {0, 0});
    add(doc, first, "svg", Content::svg("<!-- <svg --><svg/><circle r=\"2\"/>"), "width: 4px; height: 4px");
    add(doc, std::nullopt, "div", Content::children(), "width: 10px", {50, 0});
    expect_round_trip(doc, "two roots");
}

TEST(HtmlRoundTrip, VectorMarkupIsWrittenToEndWhereItEnds) {
    // Every element it opens closed, what would end it early or never left out; the form is its own.
    const std::pair<const char*, const char*> cases[] = {
        {"<svg", ""},
        {"<svg<", ""},
        {"<rect/>", "<rect/>"},
        {"  <svg><svg/></svg>\n", "<svg><svg/></svg>"},
        {"<g><rect>", "<g><rect></rect></g>"},
        {"<g><rect></g><circle/>", "<g><rect></rect></g><circle/>"},
        {"</svg><circle r=\"1\"/>", "<circle r=\"1\"/>"},
        {"<g></rect></G >", "<g></g>"},
        {"<!-- <svg --><path/>", "<!-- <svg --><path/>"},
        {"<path/><!-- open", "<path/><!-- open-->"},
        {"<style><![CDATA[ a::after{content:'</svg>'}", "<style><![CDATA[ a::after{content:'</svg>'}]]></style>"},
        {"<text title=\"a > </svg> <svg\">1 < 2</text>", "<text title=\"a > </svg> <svg\">1 < 2</text>"},
        {"<text title='x>", ""},
    };
    for (const auto& [markup, written] : cases) {
        EXPECT_EQ(html::vector_markup(markup), written) << markup;
        EXPECT_EQ(html::vector_markup(written), written) << markup;
    }
    // A page whose svg never ends: the artboard after it stays an artboard once saved.
    Document doc = fixture::read_stored("<body><div>a</div><svg><svg", true);
    add(doc, std::nullopt, "div", Content::children(), "width: 10px; height: 10px", {2000, 0});
    ASSERT_EQ(doc.all_roots().size(), 2u);
    expect_round_trip(doc, "an svg that never ends");
}

TEST(HtmlRoundTrip, ThePageFrameIsWrittenAsItReadsBack) {
    // The root's inherited values and the body's, written in the order reading gives them.
    Document doc = fixture::read_stored("<style>html{tab-size:4;line-height:1.5}</style>"
                                        "<body style=\"-webkit-font-smoothing:antialiased\"><p>x</p></body>",
                                        true);
    const std::string once = save(doc);
    EXPECT_NE(once.find("-webkit-font-smoothing: antialiased; tab-size: 4"), std::string::npos) << once;
    expect_round_trip(doc, "page frame");
}

TEST(HtmlRoundTrip, ATextOfSpacesOnlyStaysALayer) {
    for (const char* css : {"", "white-space: normal", "white-space: nowrap"}) {
        Document doc;
        const NodeId board = add(doc, std::nullopt, "div", Content::children(), "width: 200px");
        add(doc, board, "p", Content::text("   "), css);
        add(doc, board, "p", Content::text(" \t "), css);
        add(doc, board, "p", Content::text("after"));
        expect_round_trip(doc, std::string("spaces, ") + css);
    }
}

TEST(HtmlRoundTrip, TheStoredFormIsKnownByWhatOnlyItsWriterWrites) {
    Document doc;
    add(doc, std::nullopt, "div", Content::children(), "width: 10px");
    const std::pair<std::string, bool> cases[] = {
        {save(doc), true},
        {"<!--olvik--><style>\n:root { --a: 1px; }\n</style><div>copied</div>", true},
        {" \n\t<!--olvik--><div></div>", true},
        // Pages from elsewhere, canvas positions and all.
        {"<style>td{padding:4px}</style><div data-canvas-x=\"0\" data-canvas-y=\"0\"><table><tr><td>a</td></tr>"
         "</table></div>",
         false},
        {"<div><!--olvik--></div>", false},
        {"<p>&lt;style data-base&gt;</p>", false},
        // The base style however a browser that saved the page spells it.
        {"<html><head><style data-base=\"\">*{box-sizing:border-box}</style></head><body></body></html>", true},
        {"<STYLE media='all' Data-Base=''>", true},
        {"<style\ntitle=\"a > b\"/data-base>", true},
        {"<style data-based>", false},
        {"<styles data-base>", false},
        {"<style title=\"data-base\">", false},
        {"<style title=data-base>", false},
        {"<style data-base", false},
        {"", false},
    };
    for (const auto& [text, stored] : cases) EXPECT_EQ(html::is_stored_form(text), stored) << text;
}

TEST(HtmlRoundTrip, ARootWritesItsCanvasPositionOnce) {
    // A root whose canvas attributes did not read as numbers kept them as its own.
    Document doc = fixture::read_stored("<div data-canvas-x=\"12\" data-canvas-y=\"twelve\" style=\"width: 5px\"></div>");
    const NodeId root = doc.all_roots()[0];
    ASSERT_EQ(doc.get(root)->attributes.size(), 2u);
    doc.set_root_position(root, {30, 40});
    const std::string once = save(doc);
    EXPECT_EQ(once.find("data-canvas-x=\"12\""), std::string::npos) << once;
    EXPECT_NE(once.find("<div data-canvas-x=\"30\" data-canvas-y=\"40\" style=\"width: 5px\">"), std::string::npos) << once;
    const Document back = fixture::read_stored(once);
    EXPECT_EQ(back.root_position(back.all_roots()[0]).x, 30);
    EXPECT_EQ(back.root_position(back.all_roots()[0]).y, 40);
    EXPECT_EQ(save(back), once);
}

TEST(HtmlRoundTrip, AFrameOfTextLayersStaysAFrame) {
    Document doc;
    NodeId root = add(doc, std::nullopt, "div", Content::children(), "display: flex; gap: 4px");
    NodeId frame = add(doc, root, "div", Content::children(), "padding: 2px");
    add(doc, frame, "", Content::text("only a run"));
    NodeId grid = add(doc, root, "section", Content::children(), "display: grid");
    add(doc, grid, "", Content::text("a grid item"));
    add(doc, root, "p", Content::text("a text element"));
    expect_round_trip(doc, "text layers");
    // The marker is the writer's: it is no attribute of the reopened frame.
    const std::string once = save(doc);
    EXPECT_NE(once.find("<div data-frame style=\"padding: 2px\">"), std::string::npos) << once;
    EXPECT_EQ(once.find("<p data-frame"), std::string::npos) << once;
    // A page's own data-frame with a value is an attribute like any other.
    Document page = fixture::read_stored("<div><p data-frame=\"hero\">text</p></div>");
    const NodeId p = page.get(page.all_roots()[0])->content.child_ids()->front();
    EXPECT_EQ(*page.get(p)->content.text_value(), "text");
    EXPECT_EQ(page.get(p)->attributes, (Attributes{{"data-frame", "hero"}}));
}

TEST(HtmlRoundTrip, ArtboardDefaultsStayDefaults) {
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, Point>> roots;  // style, position
    };
    const Case cases[] = {
        {"one root", {{"width: 100px", {10, 20}}}},
        {"one root with its own display and position", {{"display: grid; position: relative; top: 3px", {0, 0}}}},
        {"two roots", {{"width: 100px", {10, 20}}, {"display: flex; height: 5px", {300, -40}}}},
        {"two roots with their own places",
         {{"position: relative; top: 3px; left: 1px", {10, 20}}, {"position: absolute; right: 2px; left: 7px", {0, 0}}}},
        {"a span root", {{"", {0, 0}}}},
    };
    for (const Case& c : cases) {
        Document doc;
        for (const auto& [style, at] : c.roots) add(doc, std::nullopt, c.roots.size() == 1 && !*style ? "span" : "div", Content::children(), style, at);
        const std::string once = save(doc);
        const Document back = fixture::read_stored(once);
        ASSERT_EQ(back.all_roots().size(), doc.all_roots().size()) << c.name << "\n" << once;
        for (std::size_t i = 0; i < doc.all_roots().size(); ++i) {
            EXPECT_EQ(back.get(back.all_roots()[i])->style.to_css(), doc.get(doc.all_roots()[i])->style.to_css()) << c.name;
        }
        EXPECT_EQ(save(back), once) << c.name;
    }
    // The page still makes every artboard a block formatting context and a containing block.
    Document doc;
    add(doc, std::nullopt, "div", Content::children());
    const std::string page = save(doc);
    EXPECT_NE(page.find("body>[data-canvas-x]{display:flow-root;position:relative}"), std::string::npos) << page;
    EXPECT_NE(page.find("<div data-canvas-x=\"0\" data-canvas-y=\"0\"></div>"), std::string::npos) << page;
}

TEST(HtmlRoundTrip, APreKeepsItsFirstLineFeed) {
    Document doc = fixture::read_stored("<div><pre>\ncode\n  indented</pre><pre>\n\nblank first</pre><pre>\r\nx</pre></div>");
    const auto& pres = *doc.get(doc.all_roots()[0])->content.child_ids();
    ASSERT_EQ(pres.size(), 3u);
    // A browser drops the line feed right after <pre>: a pasted code block gains no empty first line.
    EXPECT_EQ(*doc.get(pres[0])->content.text_value(), "code\n  indented");
    EXPECT_EQ(*doc.get(pres[1])->content.text_value(), "\nblank first");
    EXPECT_EQ(*doc.get(pres[2])->content.text_value(), "x");
    expect_round_trip(doc, "pre");
}

TEST(HtmlRoundTrip, AClampedTextIsWrittenInTheBoxBrowsersClampIn) {
    Document doc;
    NodeId root = add(doc, std::nullopt, "div", Content::children(), "width: 200px");
    add(doc, root, "p", Content::text("one two three four five six seven eight nine ten"), "-webkit-line-clamp: 2; overflow: hidden");
    add(doc, root, "p", Content::text("flex items clamp nothing in a browser either"), "display: flex; line-clamp: 3");
    const std::string once = save(doc);
    EXPECT_NE(once.find("style=\"overflow: hidden; -webkit-line-clamp: 2; display: -webkit-box; -webkit-box-orient: vertical\""),
              std::string::npos)
        << once;
    EXPECT_EQ(once.find("display: flex; -webkit-box-orient"), std::string::npos) << once;
    expect_round_trip(doc, "clamp");
    // A page written in that box, as people write it, reads as the clamp alone.
    Document page = fixture::read_stored(
        "<div><p style=\"display: -webkit-box; -webkit-box-orient: vertical; -webkit-line-clamp: 3\">t</p></div>");
    const NodeId p = doc.get(page.all_roots()[0]) ? page.get(page.all_roots()[0])->content.child_ids()->front() : NodeId{};
    EXPECT_EQ(page.get(p)->style.to_css(), "-webkit-line-clamp: 3");
}

TEST(HtmlRoundTrip, PageFixturesAndGeneratedDesignsReachAFixedPoint) {
    // The project's page fixtures, imported as whole pages.
    int pages = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(OLVIK_TEST_DATA)) {
        if (entry.path().extension() != ".html") continue;
        const Document doc = fixture::read_stored(read(entry.path()), true);
        const std::string name = std::filesystem::relative(entry.path(), OLVIK_TEST_DATA).string();
        const bool known = std::any_of(std::begin(IMPORT_DIFFERS), std::end(IMPORT_DIFFERS),
                                       [&](const Known& k) { return k.file == name; });
        // The form written after the import already reads back as itself, but where the import made
        // layers that no HTML reads back as.
        expect_round_trip(doc, name, !known, !known);
        ++pages;
    }
    EXPECT_GT(pages, 10);

    // Generated designs of the kinds of layers that once lost something.
    std::mt19937 rng(9701);
    const auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    const char* const words[] = {"plain", "a & b", "x{y}", "caf\u00e9", "<tag>", "two words"};
    for (int design = 0; design < 40; ++design) {
        Document doc;
        for (int r = 0, roots = 1 + pick(3); r < roots; ++r) {
            const char* root_style[] = {"", "padding: 8px", "display: flex; gap: 4px", "width: 240px",
                                        "position: relative; top: 3px", "position: absolute; left: 4px"};
            NodeId root = add(doc, std::nullopt, "div", Content::children(), root_style[pick(6)],
                              {float(pick(400)) - 100, float(pick(400))});
            for (int c = 0, n = 1 + pick(5); c < n; ++c) {
                const std::string text = std::string(words[pick(6)]) + " " + words[pick(6)];
                switch (pick(11)) {
                    case 0: add(doc, root, "p", Content::text(text), pick(2) ? "margin: 6px 0" : ""); break;
                    case 1: {
                        NodeId frame = add(doc, root, "div", Content::children(), "padding: 3px");
                        add(doc, frame, "", Content::text(text));
                        break;
                    }
                    case 2: add(doc, root, "pre", Content::text((pick(2) ? "\n" : "") + text + "\n  more")); break;
                    case 3: add(doc, root, "select", Content::text(text), "white-space: pre; padding-right: 20px"); break;
                    case 4:
                        add(doc, root, "svg", Content::svg(pick(2) ? "<!-- <svg --><rect width=\"3\" height=\"3\"/>" : "<svg/><circle r=\"1\"/>"),
                            "width: 12px; height: 12px");
                        break;
                    case 5: add(doc, root, "p", Content::text(text + " " + text + " " + text), "width: 60px; -webkit-line-clamp: 2"); break;
                    case 6: {
                        // A select with its options.
                        NodeId select = add(doc, root, "select", Content::text("B"), "white-space: pre; padding-right: 20px");
                        doc.node_mut(select)->attributes = {
                            {"data-options", "<option value=\"a\">A &amp; a</option><optgroup label=\"G\"><option selected>B</option>"
                                             "<option disabled>C</option></optgroup>"}};
                        break;
                    }
                    case 7: {
                        // A text run with an inline object.
                        NodeId frame = add(doc, root, "div", Content::children());
                        add(doc, frame, "", Content::text(text + " \xEF\xBF\xBC"));
                        add(doc, frame, "div", Content::text("OK"), pick(2) ? "display: inline-flex; padding: 2px" : "display: inline-block; width: 9px");
                        break;
                    }
                    case 8: {
                        // A span layer beside other layers.
                        NodeId frame = add(doc, root, "div", Content::children(), "padding: 1px");
                        add(doc, frame, "span", Content::text(text));
                        if (pick(2)) add(doc, frame, "p", Content::text("after"));
                        break;
                    }
                    case 9: add(doc, root, "svg", Content::svg(pick(2) ? "<svg" : "<g><rect width=\"2\"></svg><circle r=\"1\">"), "width: 4px; height: 4px"); break;
                    default: add(doc, root, "section", Content::children(), "height: 10px; margin-top: 12px");
                }
            }
        }
        expect_round_trip(doc, "design " + std::to_string(design));
    }
}
