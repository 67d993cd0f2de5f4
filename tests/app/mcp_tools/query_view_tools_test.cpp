// Search with filters that combine with AND, computed styles with inherited typography and resolved
// tokens, and the viewport and diagnostics tools.

#include "tools_fixture.h"
#include "design-core/ops/style.h"
#include "design-core/ops/tokens.h"

namespace olvik::testing {
namespace {

using design_core::NodeId;
using Json = mcp_tools::Json;

using QueryTools = ToolsTest;

// Document order of the layers is buy, sell, image inside the first root, then later inside the
// second. Three of them are text layers, and the paging numbers at the end count on that.
TEST_F(QueryTools, FindNodesFiltersScopeAndPages) {
    const auto roots = add("<div style='display:flex'><p>Buy now</p><p>Sell</p><img src='/a.png'></div>"
                           "<section><p style='color:#ff0000'>buy later</p></section>");
    const NodeId buy = editor->document.children(roots[0])[0], sell = editor->document.children(roots[0])[1];
    const NodeId image = editor->document.children(roots[0])[2], later = editor->document.children(roots[1])[0];
    ASSERT_TRUE(design_core::ops::set_token(editor->document, "--brand", "#00ff00").ok());
    // Sell is the one layer whose style refers to the token, so both token searches below must
    // return it alone.
    ASSERT_TRUE(design_core::ops::set_styles(editor->document, sell, {{"color", "var(--brand)"}}).ok());
    // The two ops write straight to the document, past the tools, so the editor has to be told
    // before the next call reads from it.
    editor->changed();

    // Goes through ok(), so a refused search also counts as a failure. The ids are compared as a
    // list, which checks their order as well as their presence.
    auto found = [&](Json args) {
        std::vector<std::string> ids;
        const Answer answer = ok("find_nodes", std::move(args));
        for (const Json& node : answer.data["nodes"]) ids.push_back(node["id"]);
        return ids;
    };
    using Ids = std::vector<std::string>;
    EXPECT_EQ(found({{"text", "BUY"}}), (Ids{n(buy), n(later)})) << "text ignores case, document order";
    // The same text matched two layers above; buy drops out here because it lies under the other
    // root.
    EXPECT_EQ(found({{"text", "buy"}, {"node_id", n(roots[1])}}), (Ids{n(later)})) << "scope";
    EXPECT_EQ(found({{"kind", "image"}}), (Ids{n(image)}));
    EXPECT_EQ(found({{"kind", "frame"}, {"styles", {{"display", "flex"}}}}), (Ids{n(roots[0])})) << "declared";
    // The flex display is on the first root and the red colour on later. Matching either property
    // would return two layers, matching both returns none.
    EXPECT_EQ(found({{"styles", {{"display", "flex"}, {"color", "#ff0000"}}}}), Ids{}) << "AND";
    EXPECT_EQ(found({{"token", "--brand"}}), (Ids{n(sell)}));
    // The token is found with or without its leading dashes.
    EXPECT_EQ(found({{"token", "brand"}, {"kind", "text"}}), (Ids{n(sell)}));
    EXPECT_EQ(found({{"name", "section"}}), (Ids{n(roots[1])}));

    // Skipping one of buy, sell, later and taking one leaves sell. The total still counts the
    // matches before paging, and the next offset is 1 + 1 = 2.
    Answer page = ok("find_nodes", {{"kind", "text"}, {"offset", 1}, {"limit", 1}});
    EXPECT_EQ(page.data["total"], 3);
    EXPECT_EQ(page.data["nodes"].size(), 1u);
    EXPECT_EQ(page.data["nodes"][0]["id"], n(sell));
    EXPECT_EQ(page.data["next_offset"], 2);
    // From offset 2 just one match is left, the page reaches the total of 3, and the next offset
    // is null. An offset past the end, such as 9, gives an empty list and no error.
    EXPECT_EQ(ok("find_nodes", {{"kind", "text"}, {"offset", 2}}).data["next_offset"], nullptr);
    EXPECT_EQ(ok("find_nodes", {{"kind", "text"}, {"offset", 9}}).data["nodes"], Json::array());
}

TEST_F(QueryTools, ComputedStylesInheritAndResolveTokens) {
    ASSERT_TRUE(design_core::ops::set_token(editor->document, "--ink", "#123456").ok());
    // Font size and weight are declared on the frame alone, so the paragraph can report them only
    // through inheritance.
    const auto roots = add("<div style='font-size:20px;font-weight:700;padding:4px 8px;border:2px solid #000000;width:200px'>"
                           "<p style='margin:0'>Hello</p></div>");
    const NodeId text = editor->document.children(roots[0])[0];
    ASSERT_TRUE(design_core::ops::set_styles(editor->document, text, {{"color", "var(--ink)"}}).ok());
    editor->changed();

    Answer answer = ok("get_computed_styles", {{"node_ids", {n(roots[0]), n(text)}}});
    const Json& frame = answer.data["nodes"][0];
    const Json& paragraph = answer.data["nodes"][1];
    EXPECT_EQ(paragraph["styles"]["font-size"], "20px");
    EXPECT_EQ(paragraph["styles"]["font-weight"], "700");
    // The reference is kept beside the computed styles, so a caller can still see that the colour
    // came from a token.
    EXPECT_EQ(paragraph["tokens"]["color"]["reference"], "var(--ink)");
    // In the two-value shorthand 4px is top and bottom, 8px right and left. Layout values come
    // back as plain numbers, where styles are strings with units.
    EXPECT_EQ(frame["layout"]["padding"], (Json{{"top", 4}, {"right", 8}, {"bottom", 4}, {"left", 8}}));
    EXPECT_EQ(frame["layout"]["border"]["left"], 2);
    EXPECT_EQ(frame["layout"]["width"], 200);
    EXPECT_TRUE(paragraph.contains("rendered_font_family"));
    EXPECT_FALSE(frame.contains("rendered_font_family"));

    // A layer of another page has no layout, and says so.
    ok("create_page", {{"show", true}});
    // The new page is now the one shown, which leaves the text layer on a page without layout. The
    // call still succeeds and lists the layer, with null in place of its values.
    Answer other = ok("get_computed_styles", {{"node_ids", {n(text)}}});
    EXPECT_EQ(other.data["nodes"][0]["layout"], nullptr);
    EXPECT_EQ(other.data["nodes"][0]["styles"], nullptr);
    // An empty list is refused with the same message as a missing argument would suggest.
    EXPECT_EQ(fails("get_computed_styles", {{"node_ids", Json::array()}}), "node_ids is required");
}

TEST_F(QueryTools, ViewportClampsAndDebugOptions) {
    add("<div style='width:100px;height:100px'></div>");
    // Zoom is a factor, with 1 standing for 100%. Values out of range are pulled to the nearest
    // bound, 64 or 0.02, and the call still succeeds.
    EXPECT_FLOAT_EQ(ok("set_viewport", {{"zoom", 500}}).data["zoom"].get<float>(), 64.0f);
    EXPECT_FLOAT_EQ(ok("set_viewport", {{"zoom", 0.001}}).data["zoom"].get<float>(), 0.02f);
    Answer panned = ok("set_viewport", {{"zoom", 2}, {"pan_x", 10}, {"pan_y", -20}});
    EXPECT_EQ(panned.text, "Viewport: zoom 200%, pan (10, -20).");
    // Without a drawn canvas the fit waits for the first paint.
    EXPECT_EQ(ok("set_viewport", {{"fit", true}}).data["fit_pending"], true);
    // Once the editor knows a canvas size, the fit is worked out within the call and nothing stays
    // pending.
    editor->viewport = Viewport{800, 600};
    Answer fitted = ok("set_viewport", {{"fit", true}});
    EXPECT_EQ(fitted.data["fit_pending"], false);
    // A 100 px square would fit a height of 600 about six times over, so without the cap the zoom
    // would come out well above 1.
    EXPECT_FLOAT_EQ(fitted.data["zoom"].get<float>(), 1.0f) << "fitting all artboards zooms to at most 100%";

    // Starts from a nonzero peak so that the reset to 0 made by switching the option on can be
    // seen.
    editor->peak_paint_ms = 12;
    EXPECT_EQ(ok("set_debug_options", {{"continuous_redraw", true}}).text, "Continuous redraw on.");
    EXPECT_TRUE(editor->continuous_redraw);
    EXPECT_EQ(editor->peak_paint_ms, 0);
    EXPECT_EQ(fails("set_debug_options", Json::object()), "continuous_redraw is required");
}

// Tool names match exactly: `Find_nodes` is unknown although `find_nodes` exists, and an empty
// name gets the same answer with nothing between the quotes.
TEST_F(QueryTools, UnknownNamesAnswerUnknownTool) {
    for (const char* name : {"save_document", "get_screenshot", "Find_nodes", "batch", ""})
        EXPECT_EQ(fails(name, Json::object()), "unknown tool `" + std::string(name) + "`");
}

}  // namespace
}  // namespace olvik::testing
