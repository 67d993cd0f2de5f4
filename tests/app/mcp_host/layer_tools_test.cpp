// The synchronous dispatcher and the layer editing tools over an editor: texts, structured objects,
// what each tool changes and marks, and the argument cases the catalogue's schema would refuse first.

#include "app/mcp_host/run_tool.h"

#include <gtest/gtest.h>

#include <QTimer>

#include <functional>

#include <string>
#include <vector>

#include "app/mcp_host/layer_tools.h"
#include "app/mcp_host/transaction.h"
#include "design-core/html/standalone.h"
#include "design-core/ops/insert.h"
#include "design-core/ops/parsed_insertion.h"
#include "app/editor/editor_fixture.h"

namespace olvik {
namespace {

using design_core::NodeId;
using mcp_host::ordered_json;

// A tool call through the dispatcher inside one update, as the call's road runs it.
class ToolTest : public testing::EditorTest {
  protected:
    // Goes straight to run_tool and not through execute_edit_with, so these tests see what the
    // tools themselves do and answer. The images member is passed along, so a test fills it before
    // the call.
    mcp_host::ToolResult call(std::string_view name, const ordered_json& arguments = ordered_json::object()) {
        Editor::Update update(*editor);
        return mcp_host::run_tool(*editor, name, arguments, images, nullptr);
    }
    // The text of a successful call, then its structured object (null when it has none).
    std::pair<std::string, ordered_json> ok(std::string_view name, const ordered_json& arguments = ordered_json::object()) {
        auto result = call(name, arguments);
        EXPECT_TRUE(result.ok()) << name << ": " << (result.ok() ? "" : result.error());
        // After a recorded failure the caller gets empty text and a null object, so its own checks
        // fail too.
        if (!result.ok()) return {};
        std::string text;
        ordered_json data;
        // Text items are joined in order, while a later structured object would replace an earlier
        // one.
        for (const auto& item : result.value()) {
            if (const auto* t = std::get_if<design_mcp::ToolContent::Text>(&item.item)) text += t->text;
            if (const auto* j = std::get_if<design_mcp::ToolContent::Json>(&item.item)) data = j->value;
        }
        return {text, data};
    }
    std::string error(std::string_view name, const ordered_json& arguments) {
        auto result = call(name, arguments);
        EXPECT_FALSE(result.ok()) << name;
        // A call that wrongly succeeds yields an empty string, which then also fails the
        // comparison with the expected message.
        return result.ok() ? std::string() : result.error();
    }
    // The layer must exist, as the lookup is dereferenced unchecked; ask document.contains first
    // where it may be gone.
    const design_core::Node& node(NodeId id) { return *editor->document.get(id); }
    std::string style_of(NodeId id) { return node(id).style.to_css(); }
    bool touched(NodeId id) { return editor->agent.touched.contains(id); }
    // Expects a JSON string holding a valid id such as n12: another JSON type makes get throw, and
    // text that does not parse leaves nothing to dereference.
    NodeId id_of(const ordered_json& text) { return *NodeId::parse(text.get<std::string>()); }

    mcp_tools::LocalImages images;
};

// ---- Dispatcher ----

TEST_F(ToolTest, NamesThatAreNoCoreToolReachTheFurtherToolsUnchanged) {
    // Lengths the dispatcher handles, lengths it never handles, and near misses of core names.
    for (std::string_view name : {"done", "undo ", "Undo", "get_tokenz", "", "x", "create_artboards"}) {
        // The name is repeated exactly as it came, including the trailing space and the empty
        // name.
        EXPECT_EQ(error(name, ordered_json::object()), "unknown tool `" + std::string(name) + "`");
    }
    // Further tools of lengths the dispatcher handles answer for themselves.
    EXPECT_EQ(error("rename_nodes", ordered_json::object()), "updates is required");
    EXPECT_EQ(error("set_texts", ordered_json::object()), "updates is required");
    // A new document is at version 1, so none of these calls has changed it.
    EXPECT_EQ(editor->document.version(), 1u);
}

// ---- create_artboard ----

TEST_F(ToolTest, CreateArtboardNamesSizesAndPlacesTheFrame) {
    auto [text, data] = ok("create_artboard", {{"name", "Hero"}, {"width", 400}});
    const NodeId id = id_of(data["node_id"]);
    // Without a height the frame falls back to a minimum of 100, so the empty artboard measures
    // 400 by 100.
    EXPECT_EQ(text, "Created artboard " + id.to_string() + " <div> \"Hero\" 400\u00D7100");
    EXPECT_EQ(data, (ordered_json{{"node_id", id.to_string()}, {"warnings", ordered_json::array()}}));
    EXPECT_EQ(node(id).name, "Hero");
    EXPECT_NE(style_of(id).find("min-height: 100px"), std::string::npos) << style_of(id);
    // The height may only be set as a minimum, so that the frame can grow with its content.
    // Searching with the leading semicolon keeps min-height from matching.
    EXPECT_EQ(style_of(id).find("; height"), std::string::npos) << style_of(id);
    EXPECT_TRUE(touched(id));
    // The first artboard of the page is zoomed to (the fit waits for a painted canvas here).
    EXPECT_EQ(editor->pending_fit, std::vector<NodeId>{id});

    // Cleared so that the check below can tell whether the second artboard asks for a zoom of its
    // own.
    editor->pending_fit.reset();
    // x without y: the next free position, 80 right of the first.
    auto [second_text, second] = ok("create_artboard", {{"width", 100.5}, {"height", 50}, {"x", 7}});
    const NodeId other = id_of(second["node_id"]);
    EXPECT_EQ(node(other).name, "Artboard");
    // The lone x of 7 is ignored. The first artboard ends at 400, and a gap of 80 puts this one at
    // 480.
    EXPECT_EQ(editor->document.root_position(other), (design_core::Point{480, 0}));
    EXPECT_EQ(editor->layout->get(other)->rect.h, 50);
    EXPECT_FALSE(editor->pending_fit);
    EXPECT_EQ(second_text, "Created artboard " + other.to_string() + " <div> \"Artboard\" 100.5\u00D750");

    // With both coordinates given they are used as they are, negative and fractional values
    // included.
    ok("create_artboard", {{"name", "At"}, {"width", 10}, {"x", -20.25}, {"y", 30}});
    EXPECT_EQ(editor->document.root_position(editor->document.roots().back()), (design_core::Point{-20.25f, 30}));
}

TEST_F(ToolTest, CreateArtboardNeedsANumericWidthAndReportsItsCssWarnings) {
    // The width must be a JSON number; a numeric string, null and a boolean are refused with the
    // same message as a missing one.
    for (const ordered_json& width : {ordered_json("400"), ordered_json(nullptr), ordered_json(true)})
        EXPECT_EQ(error("create_artboard", {{"name", "A"}, {"width", width}}), "width is required");
    EXPECT_EQ(error("create_artboard", {{"name", "A"}}), "width is required");
    // Numbers beyond single precision still make an artboard.
    ok("create_artboard", {{"name", "Huge"}, {"width", 1e300}, {"height", -1e300}, {"x", 1e39}, {"y", -5}});

    auto [text, data] = ok("create_artboard", {{"name", "A"}, {"width", 10}, {"css", "color: var(--nope)"}});
    ASSERT_FALSE(data["warnings"].empty());
    std::string block;
    // Rebuilds the warning block from the structured list, one warning per line, so that the text
    // and the object are held to the same warnings in the same order.
    for (const auto& warning : data["warnings"]) block += (block.empty() ? "" : "\n") + warning.get<std::string>();
    EXPECT_TRUE(text.ends_with("\nWarnings:\n" + block)) << text;
    EXPECT_NE(block.find("--nope"), std::string::npos) << block;
    // The editor's default family comes first, so the css can override it.
    auto [plain, styled] = ok("create_artboard", {{"name", "B"}, {"width", 10}, {"css", "font-family: Serif"}});
    EXPECT_NE(style_of(id_of(styled["node_id"])).find("font-family: Serif"), std::string::npos);
}

// ---- write_html ----

TEST_F(ToolTest, WriteHtmlListsRootsAndEveryInsertedLayerRootFirst) {
    auto [text, data] = ok("write_html", {{"html", "<div><p>a</p><p>b</p></div>"}});
    ASSERT_EQ(data["node_ids"].size(), 1u);
    ASSERT_EQ(data["all_node_ids"].size(), 3u);
    const NodeId root = id_of(data["node_ids"][0]);
    EXPECT_EQ(data["all_node_ids"][0], root.to_string());
    // The listing is the tree of the inserted layers, so the root's summary comes first and its
    // children follow, indented by two spaces.
    EXPECT_TRUE(text.starts_with("Inserted 3 layer(s):\n" + mcp_host::summary(*editor, root) + "\n  ")) << text;
    EXPECT_TRUE(text.ends_with("\"b\"\n")) << text;
    EXPECT_EQ(data["warnings"], ordered_json::array());
    // The marks cover the descendants as well as the root.
    for (const auto& id : data["all_node_ids"]) EXPECT_TRUE(touched(id_of(id)));
    EXPECT_NE(editor->layout->get(root), nullptr);  // laid out before answering

    // Inside a target (the default), before it, and as its replacement.
    const NodeId p = id_of(data["all_node_ids"][1]);
    auto [t2, inside] = ok("write_html", {{"html", "<span>c</span>"}, {"target_id", root.to_string()}});
    EXPECT_EQ(editor->document.children(root).back(), id_of(inside["node_ids"][0]));
    // The target p was the first child of root, so a layer placed before it becomes the new front.
    auto [t3, before] = ok("write_html", {{"html", "<i>d</i>"}, {"target_id", p.to_string()}, {"mode", "before"}});
    EXPECT_EQ(editor->document.children(root).front(), id_of(before["node_ids"][0]));
    ok("write_html", {{"html", "<b>e</b>"}, {"target_id", p.to_string()}, {"mode", "replace"}});
    // Replacing takes the target itself out of the document, so its id is no longer valid.
    EXPECT_FALSE(editor->document.contains(p));
}

// A large write_html is parsed on the background executor while the UI thread goes on serving events,
// then inserted as one step giving what a parse at the insertion gives; a parse made before the
// design's theme or the target's kind of container changed is made again.
TEST_F(ToolTest, AWriteHtmlIsParsedOffTheUiThreadThenInsertedAsOneStep) {
    auto [t0, flow] = ok("write_html", {{"html", "<section style='width: 300px'></section>"}});
    auto [t1, grid] = ok("write_html", {{"html", "<section style='display: grid'></section>"}});
    const NodeId flow_frame = id_of(flow["node_ids"][0]), grid_frame = id_of(grid["node_ids"][0]);
    // Each paragraph adds at least 18 bytes, so the text passes 360000 bytes. That is well above
    // the 100000 that the check on served events asks for.
    std::string large = "<div style='color: var(--ink)'>";
    for (int i = 0; i < 20000; ++i) large += "<p class='c'>" + std::to_string(i) + "</p>";
    // The event handler is left out with a warning, so the comparison of warnings further down has
    // something to compare.
    large += "</div><span onclick='alert(1)'>end</span>";
    struct Case {
        const char* name;
        std::string html;
        NodeId target;
        std::function<void()> meanwhile;  // a change made between the parse and the insertion
    };
    // The cases share one editor and run in order, and what meanwhile changes is not undone. The
    // theme colour therefore stays set, and flow_frame stays a grid after the third case, which is
    // why the last one uses a frame of its own.
    const Case cases[] = {
        {"nothing changed", large, flow_frame, [] {}},
        {"the theme changed", "<p style='color: var(--ink)'>inked</p>", flow_frame,
         [&] { ok("set_tokens", {{"tokens", {{"--ink", "#123456"}}}}); }},
        {"the target became a grid", "<span>item</span>", flow_frame,
         [&] {
             ok("update_styles",
                {{"updates", {{{"node_ids", {flow_frame.to_string()}}, {"styles", {{"display", "grid"}}}}}}});
         }},
        {"into a grid", "<span>item</span>", grid_frame, [] {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ordered_json arguments = {{"html", c.html}, {"target_id", c.target.to_string()}};
        auto parsing = mcp_host::parse_write_html(editor, arguments);
        bool finished = false;
        int turns = 0;
        QTimer ticks;
        // A zero interval timer fires whenever the event loop comes round. Counting stops once the
        // parse has finished, so turns above zero mean that the loop kept running during the
        // parse.
        QObject::connect(&ticks, &QTimer::timeout, [&] { turns += finished ? 0 : 1; });
        ticks.start(0);
        parsing.start([&] { finished = true; });
        // Runs the event loop until the callback has been called; the result may be taken only
        // after that.
        ASSERT_TRUE(testing::run_until([&] { return finished; }));
        ticks.stop();
        // A small text may be parsed before the first tick, so the check is limited to the large
        // one.
        if (c.html.size() > 100000) EXPECT_GT(turns, 0) << "the UI thread served no event while the text was parsed";
        std::optional<design_core::ops::ParsedInsertion> parsed = parsing.result();
        ASSERT_TRUE(parsed.has_value());
        // Makes the change after the parse has finished but before it is used, which is when a
        // stored parse can become outdated.
        c.meanwhile();

        // What a parse at the insertion gives, then the same call with the parse made beforehand, each
        // in the call's own transaction.
        const auto edit = [&](mcp_tools::LocalImages prepared) {
            auto result = mcp_host::execute_edit_with(*editor, "write_html", arguments, std::move(prepared), nullptr);
            EXPECT_TRUE(result.ok()) << (result.ok() ? "" : result.error());
            ordered_json data;
            if (result.ok())
                for (const auto& item : result.value())
                    if (const auto* j = std::get_if<design_mcp::ToolContent::Json>(&item.item)) data = j->value;
            return data;
        };
        // Counted after meanwhile, whose own edit may have added a step.
        const std::size_t steps = editor->document.undo_steps().size();
        // Empty LocalImages carry no parse, so this call parses at the insertion and sets the
        // standard for the second one.
        const ordered_json expected = edit({});
        std::vector<std::string> expected_html;
        for (const auto& id : expected["node_ids"])
            expected_html.push_back(design_core::html::node_to_html(editor->document, id_of(id), {}));
        // Both insertions must start from the same document, or the second would land beside the
        // first.
        ASSERT_TRUE(editor->document.undo());
        ASSERT_EQ(editor->document.undo_steps().size(), steps);
        mcp_tools::LocalImages prepared;
        // The finished parse travels in the same argument as the local pictures.
        prepared.html = std::move(parsed);
        const ordered_json data = edit(std::move(prepared));
        EXPECT_EQ(editor->document.undo_steps().size(), steps + 1);
        EXPECT_EQ(data["warnings"], expected["warnings"]);
        // The two insertions are compared by number of layers and by the HTML of their roots, not
        // by id.
        EXPECT_EQ(data["all_node_ids"].size(), expected["all_node_ids"].size());
        ASSERT_EQ(data["node_ids"].size(), expected_html.size());
        for (std::size_t i = 0; i < expected_html.size(); ++i)
            EXPECT_EQ(design_core::html::node_to_html(editor->document, id_of(data["node_ids"][i]), {}), expected_html[i]);
        // Takes the insertion out again so that the next case does not find it in the target.
        ASSERT_TRUE(editor->document.undo());
    }
}

TEST_F(ToolTest, WriteHtmlRefusals) {
    auto [t, data] = ok("write_html", {{"html", "<p>text</p>"}});
    const std::string text_layer = data["node_ids"][0].get<std::string>();
    // Several cases fix the order and strictness of the checks: missing html is reported before
    // the target is looked up, mode names are case sensitive, and markup of nothing but spaces
    // counts as empty.
    const std::vector<std::pair<ordered_json, std::string>> cases = {
        {{{"target_id", "n1"}}, "html is required"},
        {{{"html", 5}}, "html is required"},
        {{{"html", "<div></div>"}, {"mode", "inside-out"}}, "unknown mode `inside-out`"},
        {{{"html", "<div></div>"}, {"mode", "Append"}}, "unknown mode `Append`"},
        {{{"html", "<div></div>"}, {"target_id", "x"}}, "`x` is not a layer id (expected e.g. n12)"},
        {{{"html", "<div></div>"}, {"target_id", "n999"}}, "no layer with id n999; call get_tree to see current ids"},
        {{{"html", "   "}}, "the HTML contained no elements"},
        {{{"html", "<div></div>"}, {"target_id", text_layer}},
         text_layer + " cannot contain children (it is a text, image, or SVG layer)"},
    };
    for (const auto& [arguments, message] : cases) EXPECT_EQ(error("write_html", arguments), message) << arguments;
    // A mode that is no string counts as absent: append.
    auto [t2, frame] = ok("write_html", {{"html", "<div></div>"}});
    // The layer lands inside the frame, which is what append does.
    ok("write_html", {{"html", "<div></div>"}, {"target_id", frame["node_ids"][0]}, {"mode", 3}});
    EXPECT_EQ(editor->document.children(id_of(frame["node_ids"][0])).size(), 1u);
}

TEST_F(ToolTest, WriteHtmlWarnsOfUnreadLocalImagesBeforeUndrawnCss) {
    auto [text, data] = ok("write_html", {{"html", "<div style='mask-image: none'><img src='/no/such/file.png'></div>"}});
    // Two warnings from different checks, always in this order: first the image that could not be
    // read, then the property that is not drawn, even though the property comes first in the
    // markup.
    ASSERT_EQ(data["warnings"].size(), 2u) << data;
    EXPECT_EQ(data["warnings"][0], "`/no/such/file.png` is not a readable image");
    EXPECT_TRUE(data["warnings"][1].get<std::string>().starts_with("`mask-image` is preserved for export but not rendered"));
    EXPECT_NE(text.find("\nWarnings:\n`/no/such/file.png` is not a readable image\n`mask-image`"), std::string::npos)
        << text;
}

TEST_F(ToolTest, WriteHtmlSaysWhatTheDesignDidNotTake) {
    auto [text, data] = ok("write_html", {{"html", "<link rel='stylesheet' href='https://cdn.example.com/site.css'>"
                                                   "<link rel='icon' href='/favicon.ico'>"
                                                   "<button onclick='alert(1)' class='go'>Go</button>"}});
    // The dropped handler is listed before the sheet although the sheet comes first in the markup,
    // and the icon link is passed over without a warning.
    EXPECT_EQ(data["warnings"], ordered_json::parse(R"([
        "Left out `onclick` on <button>: it would run script.",
        "The linked sheet `https://cdn.example.com/site.css` was not loaded: linked sheets are not fetched here; put its CSS in a <style> element."
    ])")) << data;
    EXPECT_NE(text.find("\nWarnings:\nLeft out `onclick`"), std::string::npos) << text;
    // What was taken stands.
    ASSERT_EQ(data["node_ids"].size(), 1u);
    // Only the handler was dropped; the button and its class were inserted.
    EXPECT_EQ(editor->document.get(id_of(data["node_ids"][0]))->attr("class"), "go");
}

TEST_F(ToolTest, WriteHtmlStoresThePicturesReadBeforeTheCall) {
    // Three arbitrary bytes will do, since the test follows the buffer into the store and never
    // draws it.
    const auto bytes = std::make_shared<const olvik::images::Bytes>(olvik::images::Bytes{1, 2, 3});
    images.pictures["/pics/a.png"] = bytes;
    // An entry without a value stands for a picture that was looked for and could not be read. It
    // gives the same warning as a path that has no entry at all.
    images.pictures["file:///pics/b.png"] = std::nullopt;
    auto [text, data] = ok("write_html", {{"html", "<div><img src='/pics/a.png'><img src='file:///pics/b.png'>"
                                                   "<img src='file:///pics/b.png'><img src='/pics/unlisted.png'>"
                                                   "<img src='https://example.com/c.png'></div>"}});
    // The picture b.png is used twice but reported once, and the web address is not treated as a
    // local file, so it gives no warning here.
    EXPECT_EQ(data["warnings"], ordered_json::parse(R"(["`file:///pics/b.png` is not a readable image",
                                                        "`/pics/unlisted.png` is not a readable image"])"));
    ASSERT_TRUE(editor->images.sources.contains("/pics/a.png"));
    // Compares shared pointers, so the store must hold the very buffer that was passed in and not
    // a copy of its bytes.
    EXPECT_EQ(editor->images.sources.find("/pics/a.png")->second, bytes);
    EXPECT_FALSE(editor->images.sources.contains("file:///pics/b.png"));
    // A source the store already holds counts as read.
    editor->images.sources.insert_or_assign("/pics/held.png", bytes);
    EXPECT_EQ(ok("write_html", {{"html", "<img src='/pics/held.png'>"}}).second["warnings"], ordered_json::array());
}

// ---- update_styles ----

TEST_F(ToolTest, UpdateStylesKeepsTheCallsKeyOrderAndCountsEveryNaming) {
    // The first layer starts with an opacity so that the empty value in the call has something to
    // remove.
    auto [t, data] = ok("write_html", {{"html", "<div style='width: 10px; opacity: 0.5'></div><div></div>"}});
    const std::string a = data["node_ids"][0], b = data["node_ids"][1];
    const ordered_json arguments = ordered_json::parse(R"({"updates": [
        {"node_ids": [")" + a + R"(", ")" + a + R"("], "styles": {"padding": "4px", "opacity": "", "height": "5px"}},
        {"node_ids": [")" + b + R"("], "styles": {"height": "7px", "width": "3px"}}]})");
    auto [text, result] = ok("update_styles", arguments);
    // Counts namings and not distinct layers: a is named twice and b once, which gives 3, and the
    // returned ids repeat a in the same way.
    EXPECT_EQ(text, "Updated 3 layer(s).");
    EXPECT_EQ(result, (ordered_json{{"node_ids", {a, a, b}}, {"warnings", ordered_json::array()}}));
    EXPECT_EQ(style_of(id_of(ordered_json(a))).find("opacity"), std::string::npos);
    EXPECT_NE(style_of(id_of(ordered_json(a))).find("padding: 4px"), std::string::npos);
    EXPECT_TRUE(touched(id_of(ordered_json(b))));

    auto [w, warned] = ok("update_styles", {{"updates", {{{"node_ids", {a}}, {"styles", {{"color", "var(--nope)"}}}}}}});
    ASSERT_FALSE(warned["warnings"].empty());
    std::string block;
    for (const auto& warning : warned["warnings"]) block += (block.empty() ? "" : "\n") + warning.get<std::string>();
    // The count comes first and the warnings follow it, with nothing after them.
    EXPECT_EQ(w, "Updated 1 layer(s).\nWarnings:\n" + block);
}

TEST_F(ToolTest, StylePairsTakeAnyJsonValue) {
    // Values the catalogue's schema refuses first still read sensibly: numbers and booleans as their JSON
    // text, null as the empty text that removes the property.
    const ordered_json styles = ordered_json::parse(R"({"z-index": 16, "opacity": 0.5, "a": true, "b": null,
                                                        "c": [1, "x"], "d": {"e": 1}, "f": "as is"})");
    // The pairs stand in the order of the keys in the JSON above. Arrays and objects become
    // compact JSON text, while a plain string goes through without quotes.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"z-index", "16"}, {"opacity", "0.5"}, {"a", "true"}, {"b", ""}, {"c", "[1,\"x\"]"}, {"d", "{\"e\":1}"},
        {"f", "as is"}};
    EXPECT_EQ(mcp_host::style_pairs(styles), expected);
    // A value that is not an object has no pairs and gives an empty list, not an error.
    EXPECT_TRUE(mcp_host::style_pairs(ordered_json("x")).empty());

    auto [t, data] = ok("write_html", {{"html", "<div style='width: 10px'></div>"}});
    const std::string id = data["node_ids"][0];
    ok("update_styles", {{"updates", {{{"node_ids", {id}}, {"styles", {{"flex-grow", 2}}}}}}});
    EXPECT_NE(style_of(id_of(ordered_json(id))).find("flex-grow: 2"), std::string::npos) << style_of(id_of(ordered_json(id)));
    // Null becomes empty text, and empty text removes the property, so the width set at insertion
    // disappears.
    ok("update_styles", {{"updates", {{{"node_ids", {id}}, {"styles", {{"width", nullptr}}}}}}});
    EXPECT_EQ(style_of(id_of(ordered_json(id))).find("width"), std::string::npos);
}

TEST_F(ToolTest, UpdateStylesRefusals) {
    auto [t, data] = ok("write_html", {{"html", "<div></div>"}});
    const std::string id = data["node_ids"][0];
    // The id 5 is not a string and is read as empty text, which is why the last message quotes
    // nothing between its backticks.
    const std::vector<std::pair<ordered_json, std::string>> cases = {
        {ordered_json::object(), "updates is required"},
        {{{"updates", {{"node_ids", {id}}}}}, "updates is required"},  // an object, not an array
        {{{"updates", {{{"node_ids", {id, "n99999"}}, {"styles", {{"width", "1px"}}}}}}}, "no layer with id n99999"},
        {{{"updates", {{{"node_ids", {id, 5}}, {"styles", ordered_json::object()}}}}}, "`` is not a layer id"},
    };
    for (const auto& [arguments, message] : cases) EXPECT_EQ(error("update_styles", arguments), message);
    // An update without styles, or with ids that are no array, changes nothing and counts what it names.
    auto [text, empty] = ok("update_styles", {{"updates", {{{"node_ids", "n1"}}, {{"node_ids", {id}}}}}});
    EXPECT_EQ(text, "Updated 1 layer(s).");
    // Entries that are not objects are passed over and name nothing, so the count is 0.
    EXPECT_EQ(ok("update_styles", {{"updates", {"x", 5, nullptr}}}).first, "Updated 0 layer(s).");
}

// ---- set_text, rename_node ----

TEST_F(ToolTest, SetTextKeepsLineBreaksAndRefusesFramesAndMissingArguments) {
    auto [t, data] = ok("write_html", {{"html", "<div><p>old</p></div>"}});
    const std::string frame = data["all_node_ids"][0], text_layer = data["all_node_ids"][1];
    auto [text, result] = ok("set_text", {{"node_id", text_layer}, {"text", "one\ntwo"}});
    EXPECT_EQ(text, "Text set on " + text_layer);
    EXPECT_EQ(result, (ordered_json{{"node_id", text_layer}}));
    EXPECT_EQ(*node(id_of(ordered_json(text_layer))).content.text_value(), "one\ntwo");
    EXPECT_TRUE(touched(id_of(ordered_json(text_layer))));
    // Empty text is a valid value that clears the layer; only an absent or non-string text is
    // refused.
    ok("set_text", {{"node_id", text_layer}, {"text", ""}});

    // An empty node_id counts as missing, while text that is present but not an id gets a message
    // of its own.
    const std::vector<std::pair<ordered_json, std::string>> cases = {
        {{{"text", "x"}}, "node_id is required"},
        {{{"node_id", ""}, {"text", "x"}}, "node_id is required"},
        {{{"node_id", text_layer}}, "text is required"},
        {{{"node_id", text_layer}, {"text", 5}}, "text is required"},
        {{{"node_id", "n 1"}, {"text", "x"}}, "`n 1` is not a layer id (expected e.g. n12)"},
    };
    for (const auto& [arguments, message] : cases) EXPECT_EQ(error("set_text", arguments), message) << arguments;
    // The frame is a known layer but holds children and not text, so the refusal comes from the
    // edit and not from the lookup.
    EXPECT_EQ(error("set_text", {{"node_id", frame}, {"text", "x"}}), frame + " is not a text layer");
}

TEST_F(ToolTest, RenameNodeTrimsAndAnAbsentNameRemovesIt) {
    auto [t, data] = ok("write_html", {{"html", "<div data-name='Card'></div>"}});
    const std::string id = data["node_ids"][0];
    EXPECT_EQ(node(id_of(ordered_json(id))).name, "Card");
    // Inserting the layer has marked it as touched; clearing the marks lets the check at the end
    // show that renaming adds none.
    editor->agent.touched.clear();
    auto [text, result] = ok("rename_node", {{"node_id", id}, {"name", "  Hero  "}});
    EXPECT_EQ(text, "Renamed " + id);
    EXPECT_EQ(result, (ordered_json{{"node_id", id}}));
    EXPECT_EQ(node(id_of(ordered_json(id))).name, "Hero");
    ok("rename_node", {{"node_id", id}});
    // The name is really absent and not an empty string.
    EXPECT_FALSE(node(id_of(ordered_json(id))).name);
    EXPECT_FALSE(touched(id_of(ordered_json(id))));
    EXPECT_EQ(error("rename_node", {{"name", "x"}}), "node_id is required");
}

// ---- delete_nodes, move_nodes, duplicate_nodes ----

TEST_F(ToolTest, DeleteNodesCountsTheIdsGiven) {
    auto [t, data] = ok("write_html", {{"html", "<div><p>a</p></div>"}});
    const std::string frame = data["all_node_ids"][0], child = data["all_node_ids"][1];
    // The child goes away with its frame, yet naming it as well is no error, and it is counted:
    // the answer is the number of ids given.
    auto [text, result] = ok("delete_nodes", {{"node_ids", {frame, child}}});
    EXPECT_EQ(text, "Deleted 2 layer(s).");
    EXPECT_EQ(result, (ordered_json{{"node_ids", {frame, child}}}));
    EXPECT_FALSE(editor->document.contains(id_of(ordered_json(child))));
    EXPECT_EQ(ok("delete_nodes").first, "Deleted 0 layer(s).");
    // The ids are checked against the current document, so deleting the same layer a second time
    // is refused.
    EXPECT_EQ(error("delete_nodes", {{"node_ids", {frame}}}), "no layer with id " + frame);
}

TEST_F(ToolTest, MoveNodesOntoTheCanvasStacksThemTwentyApart) {
    auto [t, data] = ok("write_html", {{"html", "<div><p>a</p><p>b</p><p>c</p></div>"}});
    // Index 0 is the enclosing div, so the three paragraphs are entries 1 to 3.
    const ordered_json ps = {data["all_node_ids"][1], data["all_node_ids"][2], data["all_node_ids"][3]};
    auto [text, result] = ok("move_nodes", {{"node_ids", ps}, {"x", 100}, {"y", 100}});
    EXPECT_EQ(text, "Moved 3 layer(s).");
    EXPECT_EQ(result, (ordered_json{{"node_ids", ps}}));
    for (int k = 0; k < 3; ++k) {
        const NodeId id = id_of(ps[k]);
        EXPECT_FALSE(node(id).parent);
        // The first layer takes the given point and the others follow in the order of the ids: y
        // is 100, 120 and 140 with x unchanged.
        EXPECT_EQ(editor->document.root_position(id), (design_core::Point{100, 100.0f + 20 * k}));
        EXPECT_TRUE(touched(id));
    }
}

TEST_F(ToolTest, MoveNodesIndexAppendsUnlessAWholeNonNegativeNumber) {
    auto [t, data] = ok("write_html", {{"html", "<div><div></div><p>b</p></div><i>x</i>"}});
    const NodeId frame = id_of(data["node_ids"][0]);
    const std::string moving = data["node_ids"][1];
    // The index counts places before the move. Cases the schema refuses first (a fraction, a negative, a text) append like an absent index.
    const std::vector<std::pair<ordered_json, std::size_t>> cases = {
        {ordered_json(-1), 2}, {ordered_json(1.5), 2}, {ordered_json("0"), 2}, {ordered_json(nullptr), 2},
        {ordered_json(0), 0}, {ordered_json(2.0), 1}, {ordered_json(7), 2}};
    for (const auto& [index, place] : cases) {
        ok("move_nodes", {{"node_ids", {moving}}, {"parent_id", frame.to_string()}, {"index", index}});
        const auto children = editor->document.children(frame);
        ASSERT_EQ(children.size(), 3u);
        EXPECT_EQ(children[place], id_of(ordered_json(moving))) << index;
    }
    // Entry 1 is the empty div inside the frame, so this move would make the frame its own
    // ancestor.
    EXPECT_EQ(error("move_nodes", {{"node_ids", {frame.to_string()}}, {"parent_id", data["all_node_ids"][1]}}),
              "cannot move " + frame.to_string() + " into its own descendant");
}

TEST_F(ToolTest, DuplicatedArtboardLandsRightOfEveryArtboard) {
    auto [t1, first] = ok("create_artboard", {{"name", "A"}, {"width", 200}, {"height", 100}});
    ok("create_artboard", {{"name", "B"}, {"width", 300}, {"height", 100}});  // at x 280, right edge 580
    auto [text, data] = ok("duplicate_nodes", {{"node_ids", {first["node_id"]}}});
    ASSERT_EQ(data["node_ids"].size(), 1u);
    const NodeId copy = id_of(data["node_ids"][0]);
    EXPECT_EQ(text, "Duplicated: " + copy.to_string());
    // The copy goes past the right edge of B, not just that of its original: 580 plus the gap of
    // 80 is 660.
    EXPECT_EQ(editor->document.root_position(copy), (design_core::Point{660, 0}));
    EXPECT_TRUE(touched(copy));

    auto [t2, inner] = ok("write_html", {{"html", "<p>a</p>"}, {"target_id", first["node_id"]}});
    // The paragraph lies inside the artboard that is also named, so copying both would duplicate
    // it twice; one root copy comes back.
    auto [t3, copies] = ok("duplicate_nodes", {{"node_ids", {inner["node_ids"][0], first["node_id"]}}});
    EXPECT_EQ(copies["node_ids"].size(), 1u);  // the child goes with its artboard
    EXPECT_EQ(t3, "Duplicated: " + copies["node_ids"][0].get<std::string>());
}

// ---- select_nodes ----

TEST_F(ToolTest, SelectNodesZoomsOnlyOnTrueWithLayers) {
    auto [t, data] = ok("write_html", {{"html", "<div></div><div></div>"}});
    const ordered_json ids = data["node_ids"];
    const std::uint64_t version = editor->document.version();
    // Cleared so that a zoom found later can only come from select_nodes.
    editor->pending_fit.reset();
    // The text "true" is not the boolean, so the layers are selected without a zoom.
    auto [text, result] = ok("select_nodes", {{"node_ids", ids}, {"zoom_to", "true"}});
    EXPECT_EQ(text, "Selected 2 layer(s).");
    EXPECT_EQ(result, (ordered_json{{"node_ids", ids}}));
    EXPECT_EQ(editor->selection.size(), 2u);
    EXPECT_FALSE(editor->pending_fit);

    // An empty list clears the selection, and even a true zoom_to then has nothing to fit.
    ok("select_nodes", {{"node_ids", ordered_json::array()}, {"zoom_to", true}});
    EXPECT_TRUE(editor->selection.empty());
    EXPECT_FALSE(editor->pending_fit);
    ok("select_nodes", {{"node_ids", {ids[1]}}, {"zoom_to", true}});
    EXPECT_EQ(editor->pending_fit, std::vector<NodeId>{id_of(ids[1])});
    EXPECT_EQ(editor->document.version(), version);  // selection changes no document state
}

// ---- undo, redo ----

TEST_F(ToolTest, UndoAndRedoAnswerAlsoOnEmptyHistories) {
    // With nothing to undo the call still succeeds, and the two flags tell the agent that no step
    // is left either way.
    EXPECT_EQ(ok("undo"), (std::pair<std::string, ordered_json>{
                              "Undone.", ordered_json{{"can_undo", false}, {"can_redo", false}}}));
    EXPECT_EQ(ok("redo").first, "Redone.");
    // Undo and redo on empty histories leave the version where it was.
    EXPECT_EQ(editor->document.version(), 1u);

    auto ids = add("<div style='width: 10px'></div>");
    editor->set_styles(ids, {{"width", "20px"}});  // one undo step
    // Imitates an edit that is still being continued, so that the test can see undo end it.
    editor->last_edit = LastEdit{"scrub", editor->now(), editor->document.checkpoints()};
    // Only set_styles has left a step, not the fixture's add, so one undo empties the history and
    // opens the redo.
    EXPECT_EQ(ok("undo").second, (ordered_json{{"can_undo", false}, {"can_redo", true}}));
    EXPECT_FALSE(editor->last_edit);
    EXPECT_NE(style_of(ids[0]).find("width: 10px"), std::string::npos);
    EXPECT_EQ(ok("redo").second, (ordered_json{{"can_undo", true}, {"can_redo", false}}));
    EXPECT_NE(style_of(ids[0]).find("width: 20px"), std::string::npos);
}

}  // namespace
}  // namespace olvik
