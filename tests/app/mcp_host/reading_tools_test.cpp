// The reading tools over an editor: the overview, the outline, the selection, one layer and the HTML.

#include "app/mcp_host/reading_tools.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/documents/list.h"
#include "app/editor/editor_fixture.h"
#include "app/mcp_host/run_tool.h"
#include "design-core/ops/insert.h"

namespace olvik {
namespace {

using design_core::NodeId;
using mcp_host::ordered_json;

// Runs the reading tools against a live editor and compares their text and JSON with the
// document's state. Each test builds layers through `add` or `laid_out`, then goes through `ok` or
// `error`, which both use `call`, where the document version and selection are checked to be
// unchanged. Expected lines and nodes are often built with the host's own `summary`,
// `node_summary` and `tree_data`, so those tests check the choice, order and framing of layers,
// not the wording of a summary. Open documents are global state, so they are closed before and
// after every test.
class ReadingTest : public testing::EditorTest {
  protected:
    void SetUp() override {
        testing::EditorTest::SetUp();
        documents::Documents::close_all();
    }
    void TearDown() override {
        documents::Documents::close_all();
        testing::EditorTest::TearDown();
    }
    // Runs one tool on whatever `editor` points to at that moment, so a test can switch documents
    // by reassigning it. The version and a copy of the selection are taken inside the update
    // scope, just before the tool runs, so changes made earlier by the test do not count.
    mcp_host::ToolResult call(std::string_view name, const ordered_json& arguments = ordered_json::object()) {
        Editor::Update update(*editor);
        const std::uint64_t version = editor->document.version();
        const auto selection = editor->selection;
        auto result = mcp_host::run_tool(*editor, name, arguments, images, nullptr);
        // Reading never changes the document or the selection.
        EXPECT_EQ(editor->document.version(), version) << name;
        EXPECT_EQ(editor->selection, selection) << name;
        return result;
    }
    // Splits a result into its joined text items and its JSON item. Without a JSON item `data`
    // stays null, which the get_node test relies on. A failed call is reported and gives an empty
    // pair, so the test goes on to its own checks.
    std::pair<std::string, ordered_json> ok(std::string_view name, const ordered_json& arguments = ordered_json::object()) {
        auto result = call(name, arguments);
        EXPECT_TRUE(result.ok()) << name << ": " << (result.ok() ? "" : result.error());
        if (!result.ok()) return {};
        std::string text;
        ordered_json data;
        for (const auto& item : result.value()) {
            if (const auto* t = std::get_if<design_mcp::ToolContent::Text>(&item.item)) text += t->text;
            if (const auto* j = std::get_if<design_mcp::ToolContent::Json>(&item.item)) data = j->value;
        }
        return {text, data};
    }
    // A call that wrongly succeeds is reported and gives an empty string, because `error()` is
    // read only from a failed result.
    std::string error(std::string_view name, const ordered_json& arguments) {
        auto result = call(name, arguments);
        EXPECT_FALSE(result.ok());
        return result.ok() ? std::string() : result.error();
    }
    // Canvas roots from HTML, laid out.
    std::vector<NodeId> laid_out(std::string_view html, design_core::Point at = {0, 0}) {
        auto ids = add(html, at);
        editor->ensure_layout();
        return ids;
    }
    std::string sum(NodeId id) { return mcp_host::summary(*editor, id); }

    mcp_tools::LocalImages images;
};

// ---- get_document ----

TEST_F(ReadingTest, DocumentOverviewOfOneDocument) {
    // The position 10.25 is there to show rounding to tenths, printed as 10.3, while -4 is printed
    // without a fraction.
    const auto roots = laid_out("<div style='width: 100px; height: 50px'></div>", {10.25, -4});
    const auto second = laid_out("<div style='width: 20px; height: 20px'><p>a</p></div>", {200, 0});
    editor->selection = {second[0]};
    editor->camera.zoom = 0.5f;
    editor->name = "Landing";
    editor->default_family = "Inter, sans-serif";

    auto [text, data] = ok("get_document");
    // The three layers are the two artboards and the paragraph; the letter inside the paragraph is
    // not counted apart. Zoom 0.5 is written as 50% in the text but stays 0.5 in the JSON.
    EXPECT_EQ(text, "Landing \u2014 2 artboard(s), 3 layers. Zoom 50%.\n"
                    "Selection:\n  " + sum(second[0]) + "\n"
                    "Artboards (canvas position):\n"
                    "  " + sum(roots[0]) + " at (10.3, -4)\n"
                    "  " + sum(second[0]) + " at (200, 0)\n"
                    "Default font for new artboards: Inter, sans-serif\n");
    const std::vector<std::string> keys = {"title", "path", "dirty", "layer_count", "zoom", "selection",
                                           "default_font", "page", "pages", "artboards"};
    // The keys are compared as a list, so their order is part of the contract; `ordered_json`
    // keeps them in the order they were added.
    std::vector<std::string> got;
    for (const auto& [key, value] : data.items()) got.push_back(key);
    EXPECT_EQ(got, keys);
    EXPECT_EQ(data["title"], "Landing");
    EXPECT_TRUE(data["path"].is_null());
    EXPECT_EQ(data["dirty"], true);
    EXPECT_EQ(data["layer_count"], 3);
    EXPECT_EQ(data["zoom"], 0.5);
    EXPECT_EQ(data["selection"], ordered_json::array({second[0].to_string()}));
    EXPECT_EQ(data["page"], 0);
    EXPECT_EQ(data["pages"], ordered_json::array({"Page 1"}));
    ASSERT_EQ(data["artboards"].size(), 2u);
    EXPECT_EQ(data["artboards"][1], mcp_host::node_summary(*editor, second[0]));

    editor->selection.clear();
    editor->camera.zoom = 1.0f;
    // A document counts as clean when its saved revision equals its current version, so this
    // stands in for saving a file.
    editor->saved_revision = editor->document.version();
    auto [plain, clean] = ok("get_document");
    EXPECT_NE(plain.find(" layers. Zoom 100%.\nSelection: none\n"), std::string::npos) << plain;
    EXPECT_EQ(clean["dirty"], false);
}

TEST_F(ReadingTest, DocumentOverviewListsOtherDocumentsAndPages) {
    // Two tabs: the call runs on the second.
    const auto first = documents::new_document();
    const auto second = documents::new_document();
    ASSERT_TRUE(first && second);
    first->editor->name = "Other";
    // `call` works on `editor`, so it must point at the second document before pages are added and
    // the tool is run.
    editor = second->editor;
    editor->document.add_page("Second", std::nullopt);
    editor->document.add_page("Third", std::nullopt);
    // Page indexes start at zero: index 1 is the second page, shown as "2 of 3" in the text and as
    // 1 in the JSON.
    editor->document.set_current_page(1);
    auto [text, data] = ok("get_document");
    // Only the beginning is compared, up to "Default font", since the family that follows is not
    // set by this test. The arrow marks the document the call runs on, and the page line names all
    // pages in order.
    EXPECT_TRUE(text.starts_with("Open documents (pass `document` to work in another):\n"
                                 "  d" + std::to_string(first->id) + " Other\n"
                                 "  d" + std::to_string(second->id) + " Untitled \u2190 this one\n"
                                 "Untitled \u2014 0 artboard(s), 0 layers. Zoom 100%.\n"
                                 "Page \"Second\" (2 of 3: \"Page 1\", \"Second\", \"Third\"). Tools act on this page; "
                                 "show_page switches it for everyone.\n"
                                 "Selection: none\nArtboards (canvas position):\nDefault font"))
        << text;
    EXPECT_EQ(data["page"], 1);
    EXPECT_EQ(data["pages"], ordered_json::array({"Page 1", "Second", "Third"}));
    EXPECT_EQ(data["artboards"], ordered_json::array());

    // One open document: no list.
    documents::Documents::close_all();
    const auto alone = documents::new_document();
    ASSERT_TRUE(alone);
    editor = alone->editor;
    EXPECT_TRUE(ok("get_document").first.starts_with("Untitled \u2014 ")) << ok("get_document").first;
}

// ---- get_tree ----

TEST_F(ReadingTest, TreeDepthsAndTargets) {
    const auto roots = laid_out("<div><div><div><div><p>deep</p></div></div></div></div><section></section>");
    const NodeId root = roots[0];
    // The last descendant of the single chain is the paragraph at the fifth level.
    const NodeId text_layer = editor->document.descendants(root).back();
    // depth argument → the outline's line count for the first root (five levels deep)
    const std::vector<std::pair<ordered_json, std::size_t>> cases = {
        {ordered_json(0), 2},   {ordered_json(1), 2},    {ordered_json(2), 3},       {ordered_json(250), 5},
        {ordered_json(-3), 5},  {ordered_json(2.5), 5},  {ordered_json("1"), 5},     {ordered_json(nullptr), 5},
    };
    // Depth counts levels with the target as the first. Depth 1 prints the root and a line for its
    // hidden children, two lines in all; depth 2 prints two layers and that line, three in all.
    // Zero acts like 1, and 250 shows all five levels with no such line. Negative, fractional,
    // text and null values fall back to a depth that also shows all five.
    for (const auto& [depth, lines] : cases) {
        auto [text, data] = ok("get_tree", {{"node_id", root.to_string()}, {"depth", depth}});
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), std::ptrdiff_t(lines)) << depth << "\n" << text;
        ASSERT_EQ(data["nodes"].size(), 1u);
    }
    // Without `node_id` every artboard is listed. The first is cut off and gets the count line,
    // indented by one step, while the childless section gets none.
    auto [one, shallow] = ok("get_tree", {{"depth", 1}});
    EXPECT_EQ(one, sum(root) + "\n  \u2026 1 children\n" + sum(roots[1]) + "\n");
    EXPECT_EQ(shallow["nodes"][0]["child_count"], 1);
    // A cut-off node leaves out `children` altogether, so `child_count` is what tells a reader
    // that there is more below.
    EXPECT_FALSE(shallow["nodes"][0].contains("children"));
    EXPECT_EQ(shallow["nodes"][1]["child_count"], 0);

    auto [line, leaf] = ok("get_tree", {{"node_id", text_layer.to_string()}});
    EXPECT_EQ(line, sum(text_layer) + "\n");
    EXPECT_EQ(leaf["nodes"], ordered_json::array({mcp_host::tree_data(*editor, text_layer, 6)}));
    EXPECT_EQ(error("get_tree", {{"node_id", "n9999"}}), "no layer with id n9999; call get_tree to see current ids");
}

TEST_F(ReadingTest, TreeOfAnEmptyPage) {
    // An empty page is a success with a hint in the text, and the JSON keeps its `nodes` key with
    // an empty array.
    auto [text, data] = ok("get_tree");
    EXPECT_EQ(text, "The canvas is empty. Use create_artboard, then write_html.");
    EXPECT_EQ(data, (ordered_json{{"nodes", ordered_json::array()}}));
}

// ---- get_selection ----

TEST_F(ReadingTest, SelectionLinesAndNodes) {
    auto [none, empty] = ok("get_selection");
    EXPECT_EQ(none, "Nothing is selected.");
    EXPECT_EQ(empty, (ordered_json{{"nodes", ordered_json::array()}}));

    const auto roots = laid_out("<div style='width: 5px; height: 5px'></div><p>hi</p>");
    // The layers are selected against their document order, to show that the answer follows the
    // order of the selection. The lines are joined without a newline at the end.
    editor->selection = {roots[1], roots[0]};
    auto [text, data] = ok("get_selection");
    EXPECT_EQ(text, sum(roots[1]) + "\n" + sum(roots[0]));
    EXPECT_EQ(data["nodes"], ordered_json::array({mcp_host::node_summary(*editor, roots[1]),
                                                  mcp_host::node_summary(*editor, roots[0])}));
}

// ---- get_node ----

TEST_F(ReadingTest, NodeOfAnArtboardAndItsTextLayer) {
    const auto roots = laid_out(
        "<div data-probe='x' style='width: 120.04px; height: 33.333332px; padding: 10px'><p>a</p></div>", {50, 60});
    const NodeId root = roots[0];
    const NodeId text_layer = editor->document.children(root)[0];
    // An empty tag turns the paragraph into a bare text layer, which is reported below as "#text".
    // The layout is brought up to date afterwards because the boxes and line count are read from
    // it.
    editor->document.node_mut(text_layer)->tag.clear();
    editor->ensure_layout();

    auto [frame_text, frame_data] = ok("get_node", {{"node_id", root.to_string()}});
    EXPECT_TRUE(frame_data.is_null());  // one text item, no JSON item
    const ordered_json frame = ordered_json::parse(frame_text);
    std::vector<std::string> keys;
    for (const auto& [key, value] : frame.items()) keys.push_back(key);
    // The list fixes both the set of keys and their order. The box keys come last and appear here
    // because the layer has been laid out.
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "revision", "node_revision", "tag", "name", "kind", "parent",
                                              "artboard", "children", "style", "attributes", "hidden", "locked",
                                              "box_in_artboard", "box_on_canvas"}));
    // A root layer is its own artboard and has no parent.
    EXPECT_EQ(frame["artboard"], root.to_string());
    EXPECT_TRUE(frame["parent"].is_null());
    EXPECT_EQ(frame["kind"], "frame");
    EXPECT_EQ(frame["revision"], editor->document.version());
    EXPECT_EQ(frame["children"], ordered_json::array({text_layer.to_string()}));
    // Attributes are a list of name and value pairs, not an object.
    EXPECT_EQ(frame["attributes"], ordered_json::parse(R"([["data-probe", "x"]])"));
    // The padding lies inside the given size, so 120.04 becomes 120 and 33.333332 becomes 33.3.
    // Within its own artboard the root sits at zero; on the canvas the insertion point (50, 60) is
    // added.
    EXPECT_EQ(frame["box_in_artboard"], ordered_json::parse(R"({"x": 0, "y": 0, "width": 120, "height": 33.3})"));
    EXPECT_EQ(frame["box_on_canvas"], ordered_json::parse(R"({"x": 50, "y": 60, "width": 120, "height": 33.3})"));
    // Written as agents read it: whole tenths without a fraction.
    EXPECT_NE(frame_text.find("\"width\": 120,"), std::string::npos) << frame_text;
    // The raw text is searched because parsed numbers compare by value, so 120 and 120.0 would
    // look equal. The newline after 33.3 shows that no further digits follow.
    EXPECT_NE(frame_text.find("\"height\": 33.3\n"), std::string::npos) << frame_text;
    std::vector<std::string> style_keys;
    for (const auto& [key, value] : frame["style"].items()) style_keys.push_back(key);
    std::vector<std::string> declared;
    for (const auto& [key, value] : editor->document.get(root)->style.declarations()) declared.push_back(key);
    // Styles are listed in the order of their declarations.
    EXPECT_EQ(style_keys, declared);

    auto [text_text, unused] = ok("get_node", {{"node_id", text_layer.to_string()}});
    const ordered_json text_node = ordered_json::parse(text_text);
    EXPECT_EQ(text_node["tag"], "#text");
    EXPECT_EQ(text_node["kind"], "text");
    EXPECT_EQ(text_node["text"], "a");
    EXPECT_EQ(text_node["parent"], root.to_string());
    EXPECT_EQ(text_node["artboard"], root.to_string());
    EXPECT_EQ(text_node["children"], ordered_json::array());
    EXPECT_EQ(text_node["text_lines"], 1);
    // The artboard's 10px padding pushes its first child to x = 10.
    EXPECT_EQ(text_node["box_in_artboard"]["x"], 10);
}

TEST_F(ReadingTest, ASelectsOptionsAreItsContentNotAnAttribute) {
    std::vector<NodeId> roots;
    {
        Editor::Update update(*editor);
        auto inserted = design_core::ops::insert_html(
            editor->document, std::nullopt, design_core::ops::InsertMode::Append,
            "<div><select name='plan' data-probe='s'><option value='a'>A</option>"
            "<option value='b' selected>B</option></select></div>",
            {});
        ASSERT_TRUE(inserted.ok());
        roots = inserted.value();
    }
    editor->ensure_layout();
    ASSERT_EQ(roots.size(), 1u);
    std::optional<NodeId> found;
    // The select is looked up by its tag because only the root's id comes back from the insert.
    for (NodeId id : editor->document.descendants(roots[0]))
        if (editor->document.get(id)->tag == "select") found = id;
    ASSERT_TRUE(found.has_value()) << mcp_host::summary(*editor, roots[0]);
    const NodeId select = *found;
    // The options are held in a `data-options` attribute on the layer. Without this check the test
    // could pass merely because the attribute was never there.
    ASSERT_TRUE(editor->document.get(select)->attr("data-options"));
    auto [text, unused] = ok("get_node", {{"node_id", select.to_string()}});
    const ordered_json node = ordered_json::parse(text);
    // The two written attributes keep their order, and `data-options` is left out of the list.
    EXPECT_EQ(node["attributes"], ordered_json::parse(R"([["name", "plan"], ["data-probe", "s"]])")) << text;
    // The HTML still holds every option.
    auto [html, data] = ok("get_html", {{"node_id", select.to_string()}});
    EXPECT_NE(html.find("<option value=\"a\">A</option>"), std::string::npos) << html;
    // The stored attribute is written back as option elements, so its name must not show up in the
    // HTML.
    EXPECT_EQ(html.find("data-options"), std::string::npos) << html;
}

TEST_F(ReadingTest, NodeWithoutLayoutAndRefusals) {
    const auto roots = add("<div><p>a</p></div>");  // never laid out
    // The blanks around the id are accepted, as in the readers' own tests.
    auto [text, unused] = ok("get_node", {{"node_id", " n" + std::to_string(roots[0].value) + " "}});
    const ordered_json node = ordered_json::parse(text);
    EXPECT_FALSE(node.contains("box_in_artboard"));
    EXPECT_FALSE(node.contains("box_on_canvas"));
    EXPECT_FALSE(node.contains("text_lines"));
    // `text` is missing for a different reason than the boxes: the target is the outer div, and
    // the letter belongs to its paragraph.
    EXPECT_FALSE(node.contains("text"));

    // A missing and an empty id get the same answer, since the id reader treats both as absent;
    // only malformed text is quoted back.
    EXPECT_EQ(error("get_node", ordered_json::object()), "node_id is required");
    EXPECT_EQ(error("get_node", {{"node_id", ""}}), "node_id is required");
    EXPECT_EQ(error("get_node", {{"node_id", "#1"}}), "`#1` is not a layer id (expected e.g. n12)");
}

// ---- get_html ----

TEST_F(ReadingTest, HtmlOfEveryArtboardOrOneLayer) {
    const auto roots = laid_out("<div><p>a</p></div><section style='width: 4px'></section>");
    // The second artboard is hidden to show that it is still written out, marked with
    // `data-hidden`.
    editor->document.node_mut(roots[1])->hidden = true;
    auto [all, data] = ok("get_html");
    EXPECT_EQ(data, (ordered_json{{"html", all}}));
    const std::string id_attr = "data-id=\"" + roots[1].to_string() + "\"";
    const std::size_t first = all.find("<div"), second = all.find("<section");
    // This has to come before the order check: a failed search returns the largest possible
    // position, which would make `first < second` true.
    ASSERT_NE(second, std::string::npos) << all;
    EXPECT_LT(first, second);
    EXPECT_NE(all.find(id_attr), std::string::npos) << all;
    EXPECT_NE(all.find("data-hidden"), std::string::npos) << all;
    EXPECT_NE(all.find("\n  <p"), std::string::npos) << all;  // indented

    auto [bare, d2] = ok("get_html", {{"include_ids", false}});
    EXPECT_EQ(bare.find("data-id"), std::string::npos) << bare;
    // Only a real boolean switches the ids off. The string "false" is ignored, and the output
    // equals the default one.
    EXPECT_EQ(ok("get_html", {{"include_ids", "false"}}).first, all);
    auto [one, d3] = ok("get_html", {{"node_id", roots[1].to_string()}});
    EXPECT_TRUE(one.starts_with("<section")) << one;
    EXPECT_EQ(one.find("<div"), std::string::npos);
}

TEST_F(ReadingTest, HtmlOfAnEmptyPageIsEmpty) {
    // Unlike get_tree, an empty page gives no hint here: the text is empty and so is the `html`
    // value.
    EXPECT_EQ(ok("get_html"), (std::pair<std::string, ordered_json>{"", ordered_json{{"html", ""}}}));
}

}  // namespace
}  // namespace olvik
