// The tools that edit many layers: properties and attributes, texts and names, and wrapping and
// ungrouping that keep every descendant where it was drawn.

#include "tools_fixture.h"

namespace olvik::testing {
namespace {

using design_core::NodeId;
using Json = mcp_tools::Json;

using MultiTools = ToolsTest;

TEST_F(MultiTools, UpdateNodesSetsPropertiesAndAttributes) {
    const auto ids = add("<div><img src='/a.png' style='width:10px;height:10px'><p data-role='x'>t</p></div>");
    const NodeId image = editor->document.children(ids[0])[0], text = editor->document.children(ids[0])[1];
    Answer answer = ok("update_nodes", {{"updates",
                                         {{{"node_id", n(ids[0])}, {"name", "Card"}, {"hidden", true}, {"locked", true}},
                                          {{"node_id", n(text)}, {"attributes", {{"data-role", nullptr}, {"aria-label", "Hi"}}}},
                                          {{"node_id", n(image)}, {"image_src", "/b.png"}}}}});
    EXPECT_EQ(answer.text, "Updated 3 layer(s).\nWarnings:\n`/b.png` is not a readable image")
        << "a local picture that was not read before the call";
    const design_core::Node& card = *editor->document.get(ids[0]);
    EXPECT_EQ(card.name, "Card");
    EXPECT_TRUE(card.hidden);
    EXPECT_TRUE(card.locked);
    EXPECT_EQ(editor->document.get(text)->attributes, (design_core::Attributes{{"aria-label", "Hi"}}));
    EXPECT_EQ(*editor->document.get(image)->content.image_src(), "/b.png");
}

// A local picture read before the call is copied into the document under its source.
TEST_F(MultiTools, UpdateNodesCopiesPreReadPictures) {
    const NodeId image = add("<img src='/a.png' style='width:10px;height:10px'>")[0];
    mcp_tools::LocalImages images;
    images.pictures["/tmp/pic.png"] = std::make_shared<const images::Bytes>(images::Bytes{1, 2, 3});
    Answer answer = call("update_nodes", {{"updates", {{{"node_id", n(image)}, {"image_src", "/tmp/pic.png"}}}}}, images);
    ASSERT_TRUE(answer.ok) << answer.text;
    EXPECT_EQ(answer.data["warnings"], Json::array());
    EXPECT_TRUE(editor->images.sources.contains("/tmp/pic.png"));
}

TEST_F(MultiTools, RefusedUpdates) {
    const auto ids = add("<div><p>t</p><img src='/a.png'></div>");
    const NodeId text = editor->document.children(ids[0])[0], image = editor->document.children(ids[0])[1];
    struct Case {
        const char* tool;
        Json update;
        std::string error;
    };
    const Case cases[] = {
        {"update_nodes", {{"name", "x"}}, "updates[0]: node_id is required"},
        {"update_nodes", {{"node_id", "n999"}}, "updates[0]: no layer with id n999; call get_tree to see current ids"},
        {"update_nodes", {{"node_id", n(text)}, {"attributes", {{"data-component", "c1"}}}},
         "updates[0]: `data-component` is reserved for components; use the component tools"},
        {"update_nodes", {{"node_id", n(text)}, {"attributes", {{"on click", "x"}}}}, "updates[0]: `on click` is not an attribute name"},
        {"update_nodes", {{"node_id", n(text)}, {"attributes", {{"a\"><script", "x"}}}},
         "updates[0]: `a\"><script` is not an attribute name"},
        {"update_nodes", {{"node_id", n(text)}, {"attributes", {{"style", "color:red"}}}},
         "updates[0]: set styles with update_styles, not the style attribute"},
        {"update_nodes", {{"node_id", n(text)}, {"attributes", {{"data-hidden", ""}}}},
         "updates[0]: `data-hidden` is kept by the design itself; use name, hidden or locked"},
        {"update_nodes", {{"node_id", n(text)}, {"image_src", "/x.png"}}, "updates[0]: " + n(text) + " is not an image layer"},
        {"update_nodes", {{"node_id", n(image)}, {"svg_markup", "<path/>"}}, "updates[0]: " + n(image) + " is not a vector layer"},
        {"set_texts", {{"node_id", n(ids[0])}, {"text", "x"}}, "updates[0]: " + n(ids[0]) + " is not a text layer"},
        {"set_texts", {{"node_id", n(text)}}, "updates[0]: text is required"},
        {"rename_nodes", {{"node_id", n(text)}}, "updates[0]: name is required"},
    };
    for (const Case& c : cases) EXPECT_EQ(fails(c.tool, {{"updates", {c.update}}}), c.error) << c.update.dump();
    EXPECT_EQ(fails("update_nodes", Json::object()), "updates is required");
}

TEST_F(MultiTools, SvgMarkupAsChildrenOrWholeElement) {
    const NodeId svg = add("<svg viewBox='0 0 10 10' style='width:10px;height:10px'><rect width='10' height='10'/></svg>")[0];
    ok("update_nodes", {{"updates", {{{"node_id", n(svg)}, {"svg_markup", "<circle cx='5' cy='5' r='5'/>"}}}}});
    EXPECT_NE(editor->document.get(svg)->content.kind(), design_core::NodeKind::Frame);
    const std::string* markup = nullptr;
    if (auto* s = std::get_if<design_core::Content::Svg>(&editor->document.get(svg)->content.payload)) markup = &s->markup;
    ASSERT_NE(markup, nullptr);
    EXPECT_NE(markup->find("circle"), std::string::npos) << *markup;
    EXPECT_EQ(markup->find("rect"), std::string::npos) << *markup;

    ok("update_nodes", {{"updates", {{{"node_id", n(svg)}, {"svg_markup", "<svg data-kind='icon'><path d='M0 0L1 1'/></svg>"}}}}});
    EXPECT_EQ(editor->document.get(svg)->attr("data-kind"), "icon");
}

TEST_F(MultiTools, TextsAndNames) {
    const auto ids = add("<div><p>a</p><p>b</p></div>");
    const NodeId a = editor->document.children(ids[0])[0], b = editor->document.children(ids[0])[1];
    ok("set_texts", {{"updates", {{{"node_id", n(a)}, {"text", "Only $1 a day"}}, {{"node_id", n(b)}, {"text", "two\nlines"}}}}});
    EXPECT_EQ(*editor->document.get(a)->content.text_value(), "Only $1 a day");
    EXPECT_EQ(*editor->document.get(b)->content.text_value(), "two\nlines");
    ok("rename_nodes", {{"updates", {{{"node_id", n(a)}, {"name", " Price "}}, {{"node_id", n(b)}, {"name", ""}}}}});
    EXPECT_EQ(editor->document.get(a)->name, "Price");
    EXPECT_FALSE(editor->document.get(b)->name);
}

// Every layer of the subtrees keeps its canvas box through a wrap and the ungroup that undoes it.
TEST_F(MultiTools, WrapAndUngroupKeepEveryBox) {
    const char* designs[] = {
        // Two canvas roots.
        "<div style='width:100px;height:60px;padding:8px'><p style='font-size:20px'>One</p></div>"
        "<div style='width:80px;height:40px'><span>Two</span></div>",
        // Flow children of a flex column with a gap, and text styles inherited from the frame.
        "<div style='display:flex;flex-direction:column;gap:12px;align-items:center;padding:10px;width:300px;font-size:24px;color:#ff0000'>"
        "<p>a</p><div style='width:120px;height:30px;background-color:#00ff00'></div><p>c</p></div>",
    };
    for (const char* html : designs) {
        SCOPED_TRACE(html);
        editor = Editor::create(EditorSetup{std::vector<std::string>{}});
        const auto roots = add(html);
        if (roots.size() == 2) editor->document.set_root_position(roots[1], {240, 90});
        editor->ensure_layout();
        std::vector<NodeId> wrapped = roots.size() == 2 ? roots : std::vector<NodeId>{editor->document.children(roots[0])[0],
                                                                                      editor->document.children(roots[0])[1]};
        std::vector<std::pair<NodeId, design_core::Rect>> before;
        for (NodeId root : roots)
            for (NodeId id : editor->document.descendants(root)) before.emplace_back(id, box(id));
        auto same = [&](const char* step) {
            for (const auto& [id, rect] : before) {
                const design_core::Rect now = box(id);
                EXPECT_NEAR(now.x, rect.x, 0.01) << step << " " << n(id);
                EXPECT_NEAR(now.y, rect.y, 0.01) << step << " " << n(id);
                EXPECT_NEAR(now.w, rect.w, 0.01) << step << " " << n(id);
                EXPECT_NEAR(now.h, rect.h, 0.01) << step << " " << n(id);
            }
        };
        Answer wrap = ok("wrap_in_frame", {{"node_ids", id_json(wrapped)}, {"name", "Group"}});
        const NodeId frame = *NodeId::parse(wrap.data["node_id"].get<std::string>());
        EXPECT_EQ(editor->document.get(frame)->name, "Group");
        same("wrapped");
        Answer undone = ok("ungroup", {{"node_ids", {n(frame)}}});
        EXPECT_EQ(undone.data["node_ids"], id_json(wrapped));
        EXPECT_FALSE(editor->document.contains(frame));
        same("ungrouped");
    }
}

}  // namespace
}  // namespace olvik::testing
