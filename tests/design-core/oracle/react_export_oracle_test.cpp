// Oracle: components exported from seeded designs (SVG with gradients and clip paths, texts with
// character references and braces, form controls), transpiled by esbuild and rendered by React's
// renderToStaticMarkup, give the element tree, texts and attributes of the layer's standalone HTML as
// Chromium parses both; tsc --noEmit with @types/react accepts every source.
//
// Styles are not compared here (they become classes; the Tailwind classes oracle judges those), nor
// data-* attributes, which the export leaves out.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "../oracle_run.h"
#include "../stored_document.h"
#include "design-core/html/standalone.h"
#include "design-core/react/export.h"

namespace {

using nlohmann::json;
using namespace design_core;

// These are HTML source, with character references still to be decoded. "x &amp;lt; y" must show
// as x &lt; y; decoding it twice would give x < y. Braces are plain text in HTML but open an
// expression in JSX, so they have to be escaped on export.
const char* const TEXTS[] = {"&lt;b&gt;bold?&lt;/b&gt;", "Tom &amp; Jerry", "{braces} and }{", "a \"quoted\" 'word'",
                             "back\\slash", "plain words", "x &amp;lt; y", "50% &gt; 20%", "caf\xc3\xa9 \xe2\x82\xac"};

// Attributes such as stop-color, clip-path and stroke-linecap have camel-case names in React, and
// the url(#...) references work only while they agree with the ids of their targets.
const char* const SVGS[] = {
    "<svg width=\"24\" height=\"24\" viewBox=\"0 0 24 24\"><defs><linearGradient id=\"g1\" x1=\"0\" x2=\"1\">"
    "<stop offset=\"0\" stop-color=\"#f00\"/><stop offset=\"1\" stop-color=\"#00f\" stop-opacity=\"0.5\"/>"
    "</linearGradient><clipPath id=\"c1\"><circle cx=\"12\" cy=\"12\" r=\"10\"/></clipPath></defs>"
    "<rect width=\"24\" height=\"24\" fill=\"url(#g1)\" clip-path=\"url(#c1)\"/></svg>",
    "<svg viewBox=\"0 0 10 10\" width=\"10\" height=\"10\"><radialGradient id=\"r\"><stop offset=\"0.5\" "
    "stop-color=\"green\"/></radialGradient><path d=\"M0 0L10 10\" stroke=\"url(#r)\" stroke-width=\"2\" "
    "stroke-linecap=\"round\" fill-rule=\"evenodd\"/></svg>",
};

// Covers attributes that JSX spells differently (for, maxlength, readonly), attributes without a
// value (checked, disabled), and a textarea whose content is text with a line feed.
const char* const CONTROLS[] = {
    "<input type=\"checkbox\" checked>", "<input type=\"text\" value=\"a &amp; b\" placeholder=\"Name {x}\" maxlength=\"9\">",
    "<textarea rows=\"2\">line one\nline &lt;two&gt;</textarea>", "<button type=\"button\" disabled>Go &amp; see</button>",
    "<label for=\"f\">Label</label><input id=\"f\" readonly value=\"r\">",
};

// Builds one page around a single outer div, drawing from the caller's generator so that
// successive calls give different pages.
std::string seeded_page(std::mt19937& rng) {
    // Taking the list by reference keeps its array type, which std::size needs. The std::string
    // result lets the pieces be joined with +.
    auto pick = [&](const auto& list) { return std::string(list[rng() % std::size(list)]); };
    std::string body = "<div style=\"display: flex; flex-direction: column; gap: 8px; padding: 12px\" data-name=\"Seeded card\">";
    // Gives 3 to 6 items.
    const int items = 3 + static_cast<int>(rng() % 4);
    for (int i = 0; i < items; ++i) {
        switch (rng() % 4) {
            case 0: body += "<p title=\"" + pick(TEXTS) + "\">" + pick(TEXTS) + " <b>" + pick(TEXTS) + "</b> " + pick(TEXTS) + "</p>"; break;
            case 1: body += "<div style=\"width: 24px; height: 24px\">" + pick(SVGS) + "</div>"; break;
            case 2: body += "<form>" + pick(CONTROLS) + "</form>"; break;
            // The remaining draw, 3, adds two siblings; the link's address has a character
            // reference inside an attribute.
            default: body += "<h2 style=\"font-size: 20px\">" + pick(TEXTS) + "</h2><a href=\"https://example.com/?a=1&amp;b=2\">link</a>";
        }
    }
    return "<!doctype html><html><body>" + body + "</div></body></html>";
}

}  // namespace

// Exports layers both as HTML and as a component, then has the script build a pair of trees for
// each.
TEST(ReactExportOracle, RenderedComponentsMatchTheirHtml) {
    std::mt19937 rng(4747);
    json cases = json::array();
    for (int p = 0; p < 12; ++p) {
        Document doc = fixture::read_stored(seeded_page(rng));
        // The call to front() below needs at least one root.
        ASSERT_FALSE(doc.all_roots().empty());
        const NodeId root = doc.all_roots().front();
        std::vector<NodeId> layers = {root};
        // The last child is exported as well, to cover a layer taken out of its parent. Layers
        // without a child list, or with an empty one, add only the root, so each page gives one or
        // two cases.
        if (const auto* children = doc.get(root)->content.child_ids(); children && !children->empty()) {
            layers.push_back(children->back());
        }
        for (NodeId id : layers) {
            const react::ReactExport out = react::layer_to_react(doc, id, "Inter");
            cases.push_back({{"name", out.name},
                             {"html", html::node_to_html_standalone(doc, id, html::HtmlFlags{true, false, true})},
                             {"tsx", out.tsx}});
        }
    }
    const std::string output =
        design_core::oracle::run_node(OLVIK_REACT_RENDER_ORACLE_SCRIPT, json{{"root", OLVIK_SOURCE_ROOT}, {"cases", cases}}.dump());
    ASSERT_FALSE(output.empty()) << "the render script failed";
    const json result = json::parse(output);
    // Any compiler message fails the test, but the trees are still compared afterwards.
    EXPECT_EQ(result["tsc"].get<std::string>(), "");
    const json& trees = result["trees"];
    ASSERT_EQ(trees.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // The trees are compared as dumped text; nlohmann json sorts object keys by default, so
        // only content and array order can differ.
        EXPECT_EQ(trees[i][1].dump(), trees[i][0].dump()) << cases[i]["html"].get<std::string>() << "\n"
                                                          << cases[i]["tsx"].get<std::string>();
    }
}
