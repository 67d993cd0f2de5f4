// What agents read of a document: summaries, outlines, layer descriptions, warnings and the result
// items, with the number and text forms agents parse.

#include <gtest/gtest.h>

#include <string>

#include "app/editor/editor_fixture.h"
#include "app/mcp_host/tool_kit.h"
#include "app/mcp_host/results.h"

namespace olvik::mcp_host {
namespace {

using design_core::NodeId;

// Compares the exact text and JSON that describe layers with what small test documents should
// give. Each test builds layers from HTML or a bare text run, lays the page out where sizes
// matter, and passes the ids to the formatting functions. Sizes, layout flags and boxes come from
// the layout, so a layer attached after the last ensure_layout has none of them. The id n999 is
// used for a layer that does not exist: summaries and trees answer with the bare id, while
// node_summary aborts.
class Format : public testing::EditorTest {
  protected:
    // Keeps the first root that add returns, so the markup should hold a single root element.
    NodeId one(std::string_view html) { return add(html).front(); }
    NodeId child(NodeId parent, std::size_t i) { return editor->document.children(parent)[i]; }
    // A detached text layer with no tag, attached as a canvas root.
    NodeId text_run(std::string text) {
        NodeId id = editor->document.create("", design_core::Style{}, design_core::Content::text(std::move(text)));
        editor->document.attach(id, std::nullopt, std::nullopt, {0, 0});
        return id;
    }
    // Sets the flag straight on the node, so hide a layer before ensure_layout when the layout has
    // to take it into account.
    void hide(NodeId id) { editor->document.node_mut(id)->hidden = true; }
};

TEST_F(Format, SummaryOfAMissingLayerIsItsId) {
    EXPECT_EQ(summary(*editor, NodeId{999}), "n999");
}

TEST_F(Format, SummarySizesRoundToATenthHalvesAwayFromZero) {
    // Sizes are rounded in tenths and a trailing .0 is dropped: 99.96 is 999.6 tenths, rounds to
    // 1000 and prints as 100. 12.25 is exact in binary, so it is a true half: 122.5 tenths become
    // 123, where rounding halves to even would print 12.2.
    struct Case {
        const char* style;
        const char* size;
    } cases[] = {
        {"width:99.96px;height:12.25px", " 100\u00D712.3"},
        {"width:12.34px;height:0px", " 12.3\u00D70"},
        {"width:0.05px;height:7.5px", " 0.1\u00D77.5"},
    };
    for (const Case& c : cases) {
        const NodeId id = one(std::string("<div style=\"") + c.style + "\"></div>");
        editor->ensure_layout();
        EXPECT_EQ(summary(*editor, id), id.to_string() + " <div>" + c.size) << c.style;
    }
}

TEST_F(Format, SummaryNameFlagsAndTextPreview) {
    const NodeId root = one(
        "<div style=\"position:relative;width:200px;height:100px\">"
        "<div style=\"display:flex;flex-direction:column-reverse;position:absolute;width:10px;height:10px\"></div>"
        "<div style=\"display:inline-grid;width:10px;height:10px\"></div>"
        "<div style=\"display:flex;width:10px;height:10px\"></div>"
        "</div>");
    editor->document.node_mut(root)->name = "Card \"A\"";
    const NodeId column = child(root, 0), grid = child(root, 1), row = child(root, 2);
    hide(column);
    editor->ensure_layout();
    // Quotes inside a name are not escaped, and neither block display nor relative position adds a
    // flag.
    EXPECT_EQ(summary(*editor, root), root.to_string() + " <div> \"Card \"A\"\" 200\u00D7100");
    const std::string col = summary(*editor, column);
    // The flags keep their order whatever the layout gives a hidden layer.
    const std::size_t flex_at = col.find(" flex-col"), absolute_at = col.find(" absolute"),
                      hidden_at = col.find(" hidden");
    ASSERT_NE(hidden_at, std::string::npos) << col;
    // The layout may give a hidden layer no flex flag, and then there is no order to check. If
    // flex is there but absolute is missing, absolute_at is npos, the largest value, and the
    // second comparison fails.
    if (flex_at != std::string::npos) {
        EXPECT_LT(flex_at, absolute_at) << col;
        EXPECT_LT(absolute_at, hidden_at) << col;
    }
    EXPECT_EQ(summary(*editor, grid), grid.to_string() + " <div> 10\u00D710 grid");
    EXPECT_EQ(summary(*editor, row), row.to_string() + " <div> 10\u00D710 flex-row");

    // Not laid out at all: no size and no layout flags, still hidden.
    const NodeId loose = text_run("a\nb");
    hide(loose);
    // A line break is shown as a return symbol with a space on both sides, so the summary stays on
    // one line.
    EXPECT_EQ(summary(*editor, loose), loose.to_string() + " <#text> hidden \u2014 \"a \u23CE b\"");

    // 61 scalar values of four UTF-8 bytes and two UTF-16 units each: the first 60 are kept.
    std::string long_text;
    for (int i = 0; i < 61; ++i) long_text += "\U0001F600";
    const std::string line = summary(*editor, text_run(long_text));
    // 60 scalar values of four bytes are 240 bytes. Counting UTF-16 units instead would keep only
    // 30 of them, or 120 bytes. The closing quote follows at once, with no mark for the cut.
    EXPECT_EQ(line.substr(line.find("\u2014")), "\u2014 \"" + long_text.substr(0, 240) + "\"");
    // Empty text still prints its pair of quotes, which sets it apart from a layer that has no
    // text at all.
    const std::string empty = summary(*editor, text_run(""));
    EXPECT_EQ(empty.substr(empty.find("\u2014")), "\u2014 \"\"");
}

TEST_F(Format, TreeStopsAtItsLimitWithAChildCount) {
    const NodeId frame = one("<div><div></div><div></div><p>x</p></div>");
    std::string one_level;
    tree(*editor, frame, 0, 1, one_level);
    // The count line stands one level deeper than the layer, where the children would have been.
    EXPECT_EQ(one_level, summary(*editor, frame) + "\n  \u2026 3 children\n");

    std::string two_levels;
    tree(*editor, frame, 0, 2, two_levels);
    // One line for the frame and one for each of its three children. The children sit at the limit
    // but have none of their own, so no count lines follow.
    EXPECT_EQ(std::count(two_levels.begin(), two_levels.end(), '\n'), 4) << two_levels;
    EXPECT_EQ(two_levels.substr(0, two_levels.find('\n') + 1), summary(*editor, frame) + "\n");
    EXPECT_NE(two_levels.find("\n  " + summary(*editor, child(frame, 0)) + "\n"), std::string::npos);

    // Even a limit of 0 prints the layer itself, and a childless layer gets no count line at any
    // of these limits. Depth 2 indents by four spaces.
    for (std::size_t limit : {0u, 1u, 5u}) {
        std::string lone;
        const NodeId empty = one("<section></section>");
        tree(*editor, empty, 2, limit, lone);
        EXPECT_EQ(lone, "    " + summary(*editor, empty) + "\n");
    }
    std::string missing;
    tree(*editor, NodeId{999}, 0, 3, missing);
    EXPECT_EQ(missing, "n999\n");
}

TEST_F(Format, NodeSummaryKeysInOrder) {
    const NodeId root = one("<div style=\"width:40px;height:18px\"><div></div></div>");
    editor->ensure_layout();
    const ordered_json data = node_summary(*editor, root);
    std::vector<std::string> keys;
    for (const auto& [key, value] : data.items()) keys.push_back(key);
    // ordered_json keeps insertion order, so this comparison fails when a key moves as well as
    // when one is added or lost.
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "name", "tag", "kind", "parent", "node_revision", "hidden",
                                              "locked", "text", "box_on_canvas"}));
    EXPECT_EQ(data["id"], root.to_string());
    EXPECT_TRUE(data["parent"].is_null());
    EXPECT_TRUE(data["text"].is_null());
    EXPECT_EQ(data["kind"], "frame");
    EXPECT_EQ(data["box_on_canvas"].dump(), R"({"x":0.0,"y":0.0,"width":40.0,"height":18.0})");

    const NodeId run = text_run("Hello");
    const ordered_json text = node_summary(*editor, run);
    EXPECT_EQ(text["tag"], "");
    EXPECT_EQ(text["kind"], "text");
    EXPECT_EQ(text["text"], "Hello");
    // The run was attached after the layout was made, so the key is left out, whereas a missing
    // parent or text is given as null.
    EXPECT_FALSE(text.contains("box_on_canvas"));
}

TEST_F(Format, TreeDataCountsOrNestsAndAMissingLayerCountsNothing) {
    const NodeId frame = one("<div><div><div></div></div><p>x</p></div>");
    const ordered_json shallow = tree_data(*editor, frame, 1);
    // At the depth limit a layer carries a count, above it an array of children, so a reader can
    // tell a cut tree from a complete one.
    EXPECT_EQ(shallow["child_count"], 2);
    EXPECT_FALSE(shallow.contains("children"));

    const ordered_json deep = tree_data(*editor, frame, 2);
    ASSERT_EQ(deep["children"].size(), 2u);
    EXPECT_EQ(deep["children"][0]["child_count"], 1);
    EXPECT_EQ(deep["children"][1]["child_count"], 0);  // text content holds no children
    // Above the limit, a text layer gives an empty array and not a count.
    EXPECT_EQ(tree_data(*editor, child(frame, 1), 3)["children"], ordered_json::array());

    for (std::size_t depth : {0u, 1u, 4u}) {
        EXPECT_EQ(tree_data(*editor, NodeId{999}, depth).dump(), R"({"id":"n999","child_count":0})");
    }
}

TEST_F(Format, NodeSummaryOfAMissingLayerIsABrokenInvariant) {
    // The threadsafe style runs the test binary anew for the dying process, so threads already
    // running here do not disturb it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH((void)node_summary(*editor, NodeId{999}), "existing node");
}

TEST_F(Format, UnrenderedNamesFiveLayersAndCountsTheRest) {
    std::vector<NodeId> ids;
    for (int i = 0; i < 7; ++i) ids.push_back(one("<div style=\"cursor:pointer\"></div>"));
    const NodeId drawn = one("<div style=\"--brand:red;filter:blur(2px)\"></div>");
    ids.push_back(drawn);
    ids.push_back(NodeId{999});
    // Seven layers share `cursor`, so five are named and two counted in one warning. The custom
    // property and the blur give no warning, and the missing id is passed over.
    auto warnings = unrendered(*editor, ids);
    ASSERT_EQ(warnings.size(), 1u);
    std::string on;
    for (int i = 0; i < 5; ++i) on += (i ? ", " : "") + ids[i].to_string();
    EXPECT_EQ(warnings[0], "`cursor` is preserved for export but not rendered (on " + on + " and 2 more)");
    EXPECT_TRUE(unrendered(*editor, {drawn}).empty());
}

TEST_F(Format, StructuredPrettyPrintsThenCarriesTheValue) {
    auto items = structured(ordered_json{{"a", 1}});
    ASSERT_TRUE(items.ok());
    ASSERT_EQ(items.value().size(), 2u);
    EXPECT_EQ(std::get<ToolContent::Text>(items.value()[0].item).text, "{\n  \"a\": 1\n}");
    EXPECT_EQ(std::get<ToolContent::Json>(items.value()[1].item).value, (ordered_json{{"a", 1}}));
    EXPECT_EQ(std::get<ToolContent::Text>(structured(ordered_json{{"e", ordered_json::array()}, {"o", ordered_json::object()}})
                                              .value()[0]
                                              .item)
                  .text,
              "{\n  \"e\": [],\n  \"o\": {}\n}");
    // The byte FF never occurs in UTF-8, so the value cannot be written as JSON text; that has to
    // come back as an error result.
    EXPECT_FALSE(structured(ordered_json("\xFF")).ok());
}

TEST_F(Format, LayoutBoxesKeepTheFirstPlaceOfARepeatedKey) {
    EXPECT_EQ(layout_boxes(editor->document, *editor->layout).dump(), "{}");
    // The probe blocks stack to y 0, 10 and 15, being 10, 5 and 20 high. Both heroes share the key
    // phero, which keeps its place right after the root but takes the later box, at y 15 with
    // height 20.
    const NodeId root = one(
        "<div style=\"width:100px;height:50px\"><div data-probe=\"hero\" style=\"height:10px\"></div>"
        "<div style=\"height:5px\"></div><div data-probe=\"hero\" style=\"height:20px\"></div></div>");
    editor->ensure_layout();
    const ordered_json boxes = layout_boxes(editor->document, *editor->layout);
    std::vector<std::string> keys;
    for (const auto& [key, value] : boxes.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{root.to_string(), "phero", child(root, 1).to_string()}));
    EXPECT_EQ(boxes[root.to_string()].dump(), "[0.0,0.0,100.0,50.0]");
    EXPECT_EQ(boxes["phero"].dump(), "[0.0,15.0,100.0,20.0]");
}

}  // namespace
}  // namespace olvik::mcp_host
