// Designs hold no script: the import leaves out what would run script and keeps every other attribute,
// and the writers leave it out of what they write even when a design holds it.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "design-core/document/document.h"
#include "design-core/document/parsed_node.h"
#include "design-core/html/parse.h"
#include "design-core/html/script_free.h"
#include "design-core/html/standalone.h"
#include "design-core/html/writer.h"
#include "design-core/import/import.h"
#include "hostile_markup.h"

using namespace design_core;

namespace {

// Expects the scheme in lower case, found as a browser would: blanks and control characters before
// the URL are skipped, and tabs and line breaks vanish wherever they stand, so java, tab, scr,
// line feed, ipt still gives javascript. A blank inside the word is not removed and leaves no
// scheme, as do a leading digit and a slash before the colon.
TEST(ScriptFree, UrlSchemesAsABrowserFindsThem) {
    struct Case {
        std::string url;
        std::string scheme;
    };
    const std::vector<Case> cases = {
        {"javascript:alert(1)", "javascript"},
        {"JaVaScRiPt:alert(1)", "javascript"},
        {"  \x01\x1f javascript:x", "javascript"},
        {"java\tscr\nipt:x", "javascript"},
        {"java\r\nscript:x", "javascript"},
        {"javascript:x \x10", "javascript"},
        {"vbscript:x", "vbscript"},
        {"https://example.com/a:b", "https"},
        {"web+app:x", "web+app"},
        {"java script:x", ""},
        {"1javascript:x", ""},
        {"/path:with:colons", ""},
        {"page.html", ""},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(html::url_scheme(c.url), c.scheme) << c.url;
}

// A name that begins with on counts in either case and even with an empty value; data-onclick does
// not, because on must come first. A URL attribute counts when its scheme is javascript or
// vbscript, while title holds no URL and passes. An iframe, embed or object loads a whole
// document, so its source passes with http or https, and a relative page, a file or a data URL is
// refused.
TEST(ScriptFree, WhichAttributesBearScript) {
    struct Case {
        const char* tag;
        const char* name;
        const char* value;
        bool bears;
    };
    const std::vector<Case> cases = {
        {"div", "onclick", "x()", true},
        {"div", "ONMOUSEOVER", "x()", true},
        {"div", "on", "", true},
        {"a", "href", "javascript:x", true},
        {"a", "href", "https://example.com", false},
        {"a", "href", "#top", false},
        {"a", "title", "javascript:x", false},
        {"img", "src", "data:image/png;base64,AAAA", false},
        {"video", "poster", "vbscript:x", true},
        {"form", "action", "javascript:x", true},
        {"button", "formaction", "javascript:x", true},
        {"a", "xlink:href", "javascript:x", true},
        {"iframe", "srcdoc", "<p>x</p>", true},
        {"iframe", "src", "https://example.com/", false},
        {"iframe", "src", "HTTP://example.com/", false},
        {"iframe", "src", "data:text/html,x", true},
        {"iframe", "src", "page.html", true},
        {"embed", "src", "file:///etc/passwd", true},
        {"object", "data", "https://example.com/a.pdf", false},
        {"object", "data", "blob:x", true},
        {"object", "type", "text/html", false},
        {"div", "data-onclick", "x", false},
        {"div", "class", "on", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(html::bears_script(c.tag, c.name, c.value), c.bears) << c.tag << " " << c.name << "=" << c.value;
}

// What stays must come back byte for byte, quotes and spacing included. A script element goes with
// its content, whatever its case or prefix, and an unclosed one takes the rest of the markup
// along. A dropped attribute takes the blank before it too. Entities are decoded before the scheme
// is judged, so a tab written as one does not hide it.
TEST(ScriptFree, SvgMarkupLosesItsScriptAndKeepsTheRest) {
    struct Case {
        const char* name;
        std::string markup;
        std::string kept;
    };
    const std::vector<Case> cases = {
        {"a script element", "<rect width=\"1\"/><script>alert(1)</script><circle r=\"2\"/>",
         "<rect width=\"1\"/><circle r=\"2\"/>"},
        {"a script in upper case with a prefix", "<svg:SCRIPT type=\"x\">alert(1)</svg:Script ><g/>", "<g/>"},
        {"a self-closed script", "<script href=\"a.js\"/><g></g>", "<g></g>"},
        {"an unclosed script", "<g/><script>alert(1)", "<g/>"},
        {"handlers and links", "<a href='javascript:x' class=\"c\"><rect onclick=\"x\" width=2 /></a>",
         "<a class=\"c\"><rect width=2 /></a>"},
        {"an entity-written scheme", "<a xlink:href=\"java&#x09;script&colon;x\" id=\"i\">t</a>", "<a id=\"i\">t</a>"},
        {"comments and text stay", "<!-- <script>x</script> --><text x=\"1\">a &lt; b</text>",
         "<!-- <script>x</script> --><text x=\"1\">a &lt; b</text>"},
        {"an unquoted value with a slash", "<image href=a/b.png width=3/>", "<image href=a/b.png width=3/>"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> dropped;
        EXPECT_EQ(html::script_free_markup(c.markup, &dropped), c.kept) << c.name;
        // The report must match the result in both directions: a removal has to be reported, and
        // markup that comes back unchanged must leave the list empty.
        EXPECT_EQ(dropped.empty(), c.markup == c.kept) << c.name;
    }
}

// Every attribute and svg markup of a parsed tree, as "name=value" lines, for the checks below.
void attributes_into(const ParsedNode& node, std::vector<std::string>& out, std::string& markup) {
    for (const auto& [name, value] : node.attributes) out.push_back(node.tag + " " + name + "=" + value);
    for (const Span& span : node.spans)
        for (const auto& [name, value] : span.attributes) out.push_back(span.tag + " " + name + "=" + value);
    // Svg markup is held as one string rather than as nodes, so it is gathered apart from the
    // attribute lines and searched as text.
    if (const auto* vector = std::get_if<ParsedContent::Vector>(&node.content.payload)) markup += vector->markup;
    // An image keeps its source in the content payload, not among the attributes; listing it as a
    // src line lets the same search find it.
    if (const auto* image = std::get_if<ParsedContent::Image>(&node.content.payload))
        out.push_back(node.tag + " src=" + image->src);
    if (const auto* children = std::get_if<ParsedContent::Children>(&node.content.payload))
        for (const ParsedNode& child : children->nodes) attributes_into(child, out, markup);
}

TEST(ScriptFree, TheImportLeavesOutEveryScriptFormAndSaysSo) {
    for (const fixture::HostileForm& form : fixture::hostile_forms()) {
        const import::Imported imported = import::import(form.html, {});
        EXPECT_FALSE(imported.dropped.empty()) << form.name;
        std::vector<std::string> attributes;
        std::string markup;
        for (const ParsedNode& node : imported.nodes) attributes_into(node, attributes, markup);
        // The parser's own tree is checked beside the imported one, so a form that is caught
        // merely at a later import step still fails here.
        for (const ParsedNode& node : html::parse_html(form.html)) attributes_into(node, attributes, markup);
        for (const std::string& attribute : attributes) {
            EXPECT_EQ(attribute.find("alert("), std::string::npos) << form.name << ": " << attribute;
            EXPECT_EQ(attribute.find("msgbox("), std::string::npos) << form.name << ": " << attribute;
        }
        EXPECT_EQ(markup.find("alert("), std::string::npos) << form.name << ": " << markup;
        // What bears no script stays.
        if (!form.kept.empty()) {
            EXPECT_NE(std::find(attributes.begin(), attributes.end(), form.kept), attributes.end()) << form.name;
        }
    }
    const import::Imported clean = import::import(R"h(<a href="https://example.com" onclick="x()">a</a>)h", {});
    // Compares the whole list: the report names the handler and its tag, and the https link adds
    // no second entry.
    EXPECT_EQ(clean.dropped, std::vector<std::string>{"`onclick` on <a>"});
}

TEST(ScriptFree, TheWritersLeaveItOutOfADesignThatHoldsIt) {
    // A design made elsewhere: its nodes hold what the import would have left out.
    Document doc;
    const NodeId root = doc.create("div", Style(), Content::children());
    // Attributes are set on the node directly, which passes by the import. Each alert carries its
    // own mark, w1 to w7, so the output printed on failure shows which one got through.
    doc.node_mut(root)->attributes = {{"onclick", "alert('w1')"}, {"class", "kept"}};
    doc.attach(root, std::nullopt, std::nullopt, {0, 0});
    const NodeId link = doc.create("a", Style(), Content::text("x"));
    // The leading blank and the upper case defeat a plain comparison of prefixes; the writer has
    // to judge the scheme as url_scheme does.
    doc.node_mut(link)->attributes = {{"href", " JAVASCRIPT:alert('w2')"}, {"title", "kept"}};
    doc.attach(link, root, std::nullopt, {0, 0});
    const NodeId frame = doc.create("iframe", Style(), Content::children());
    doc.node_mut(frame)->attributes = {{"src", "javascript:alert('w3')"}, {"srcdoc", "<script>alert('w4')</script>"}};
    doc.attach(frame, root, std::nullopt, {0, 0});
    const NodeId image = doc.create("img", Style(), Content::image("javascript:alert('w5')"));
    doc.attach(image, root, std::nullopt, {0, 0});
    const NodeId svg = doc.create("svg", Style(), Content::svg("<script>alert('w6')</script><rect onload=\"alert('w7')\"/>"));
    doc.attach(svg, root, std::nullopt, {0, 0});
    const std::vector<std::string> written = {
        html::document_to_html(doc, {}, "Inter", "T", false),
        html::fragment_to_html(doc, root, "Inter", "T"),
        html::node_to_html(doc, root, {}),
    };
    for (const std::string& html : written) {
        EXPECT_EQ(html.find("alert("), std::string::npos) << html;
        // The writer may drop single attributes but not the nodes that carry them: class and title
        // share their nodes with script, and the rect loses just its onload.
        EXPECT_NE(html.find("class=\"kept\""), std::string::npos) << html;
        EXPECT_NE(html.find("title=\"kept\""), std::string::npos) << html;
        EXPECT_NE(html.find("<rect"), std::string::npos) << html;
    }
}

}  // namespace
