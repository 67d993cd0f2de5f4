// The page tools: pages named by index or name, the last page kept, layers moved to another page
// keeping their canvas boxes.

#include "tools_fixture.h"

namespace olvik::testing {
namespace {

using design_core::NodeId;
using Json = mcp_tools::Json;

using PageTools = ToolsTest;

TEST_F(PageTools, CreateShowRenameMoveAndDelete) {
    add("<div style='width:100px;height:50px'></div>");
    Answer created = ok("create_page", {{"name", "  Drafts "}});
    EXPECT_EQ(created.text, "Created page 1 \"Drafts\".");
    EXPECT_EQ(created.data["current_page"], 0) << "the current page stays without show";
    EXPECT_EQ(ok("create_page", {{"show", true}}).data["page"]["name"], "Page 3");
    EXPECT_EQ(editor->document.current_page(), 2u);

    Answer listed = ok("list_pages");
    EXPECT_EQ(listed.data["pages"].size(), 3u);
    EXPECT_EQ(listed.data["pages"][0]["artboards"], 1);
    EXPECT_EQ(listed.data["pages"][2]["current"], true);
    EXPECT_NE(listed.text.find("2 \"Page 3\" — 0 artboard(s) (current)"), std::string::npos) << listed.text;

    // A page by index and by name.
    ok("show_page", {{"page", 0}});
    EXPECT_EQ(editor->document.current_page(), 0u);
    ok("show_page", {{"page", "Drafts"}});
    EXPECT_EQ(editor->document.current_page(), 1u);

    Answer updated = ok("update_page", {{"page", "Drafts"}, {"name", "Ideas"}, {"index", 0}});
    EXPECT_EQ(updated.data["page"], (Json{{"index", 0}, {"name", "Ideas"}, {"artboards", 0}, {"current", true}}));
    EXPECT_EQ(editor->document.pages()[1].name, "Page 1");

    ok("delete_page", {{"page", 2}});
    ok("delete_page", {{"page", "Ideas"}});
    EXPECT_EQ(editor->document.pages().size(), 1u);
    EXPECT_EQ(fails("delete_page", {{"page", 0}}), "the last page can't be deleted");
}

TEST_F(PageTools, RefusedPageArguments) {
    struct Case {
        const char* tool;
        Json args;
        std::string error;
    };
    const Case cases[] = {
        {"show_page", Json::object(), "page is required"},
        {"show_page", {{"page", 3}}, "there is no page 3; the document has 1 page(s), numbered from 0"},
        {"show_page", {{"page", -1}}, "there is no page -1; the document has 1 page(s), numbered from 0"},
        {"show_page", {{"page", "Nope"}}, "there is no page named `Nope`; call list_pages to see them"},
        {"show_page", {{"page", true}}, "page must be a page's index or its name"},
        {"update_page", {{"page", 0}, {"name", "  "}}, "a page's name can't be blank"},
        {"update_page", {{"page", 0}, {"index", 4}}, "index 4 is past the last page (0)"},
    };
    for (const Case& c : cases) EXPECT_EQ(fails(c.tool, c.args), c.error) << c.args.dump();
}

TEST_F(PageTools, MoveToPageKeepsCanvasBoxes) {
    const auto roots = add("<div style='width:200px;height:200px;padding:10px'><div style='width:40px;height:30px'></div></div>"
                           "<div style='width:60px;height:60px'></div>");
    editor->document.set_root_position(roots[1], {300, 40});
    const NodeId nested = editor->document.children(roots[0])[0];
    ok("create_page", {{"name", "Other"}});
    const design_core::Rect nested_box = box(nested), root_box = box(roots[1]);

    Answer moved = ok("move_to_page", {{"node_ids", {n(nested), n(roots[1])}}, {"page", "Other"}});
    EXPECT_EQ(moved.data["node_ids"], (Json{n(nested), n(roots[1])}));
    EXPECT_EQ(editor->document.page_of(nested), 1u);
    EXPECT_FALSE(editor->document.get(nested)->parent) << "a layer from inside an artboard becomes one";

    ok("show_page", {{"page", 1}});
    for (auto [id, before] : {std::pair{nested, nested_box}, std::pair{roots[1], root_box}}) {
        const design_core::Rect after = box(id);
        EXPECT_NEAR(after.x, before.x, 0.01);
        EXPECT_NEAR(after.y, before.y, 0.01);
        EXPECT_NEAR(after.w, before.w, 0.01);
        EXPECT_NEAR(after.h, before.h, 0.01);
    }
    EXPECT_EQ(fails("move_to_page", {{"node_ids", {n(nested)}}, {"page", 1}}),
              "page 1 \"Other\" is the current page; the layers are on it already");
    EXPECT_EQ(fails("move_to_page", {{"node_ids", {n(roots[0])}}, {"page", 0}}),
              n(roots[0]) + " is not on the current page; show its page first");
}

}  // namespace
}  // namespace olvik::testing
