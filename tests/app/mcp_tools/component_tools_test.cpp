// The component tools: a main and its set, variants, switching instances with their overrides kept,
// placing, detaching and resetting instances.

#include "tools_fixture.h"
#include "design-core/components/components.h"
#include "design-core/ops/style.h"

namespace olvik::testing {
namespace {

using design_core::NodeId;
using Json = mcp_tools::Json;
namespace components = design_core::components;

// Each test starts from a finished main component and works on it through the tools with ok() and
// fails(), then checks the document itself. The main can be named in two ways, by its layer id in
// `main` or by the component id in `component`, and create_instance takes either.
class ComponentTools : public ToolsTest {
  protected:
    // A "Tab" main with a label, as the default variant of its set.
    void SetUp() override {
        ToolsTest::SetUp();
        main = add("<div style='width:120px;height:40px;background-color:#eeeeee'><p>Tab</p></div>")[0];
        // The paragraph inside the main. Its text `Tab` is what instances show until they override
        // it.
        label = editor->document.children(main)[0];
        Answer made = ok("create_component", {{"node_id", n(main)}, {"set", "Tab"}, {"variant", {{"state", "default"}}}});
        component = made.data["component_id"].get<std::string>();
        EXPECT_EQ(made.data["set"], "Tab");
        EXPECT_EQ(made.data["variant"], (Json{{"state", "default"}}));
    }
    NodeId main, label;
    std::string component;
};

TEST_F(ComponentTools, VariantsAndSwitchingKeepOverrides) {
    // The set now holds two variants that differ in `state`, which is what set_variant uses below
    // to choose the target.
    Answer variant = ok("create_variant", {{"component_id", component}, {"variant", {{"state", "selected"}}}});
    const NodeId selected = *NodeId::parse(variant.data["node_id"].get<std::string>());
    EXPECT_EQ(variant.data["variant"], (Json{{"state", "selected"}}));
    ASSERT_TRUE(design_core::ops::set_styles(editor->document, selected, {{"background-color", "#0000ff"}}).ok());
    // The colour was set on the document directly and not through the editor, so the editor is
    // told of the change before boxes are read.
    editor->changed();
    EXPECT_GT(box(selected).x, box(main).x + box(main).w) << "the variant stands beside its main";

    // An instance whose label text is overridden keeps it through a switch.
    Answer placed = ok("create_instance", {{"component_id", n(main)}, {"x", 0}, {"y", 300}});
    const NodeId instance = *NodeId::parse(placed.data["node_id"].get<std::string>());
    // The override is made on the instance's own copy of the label; the main's label is a
    // different layer.
    const NodeId text = editor->document.children(instance)[0];
    ok("set_texts", {{"updates", {{{"node_id", n(text)}, {"text", "Home"}}}}});

    Answer switched = ok("set_variant", {{"node_ids", {n(instance)}}, {"variant", {{"state", "selected"}}}});
    EXPECT_EQ(switched.data["component_ids"][0], variant.data["component_id"]);
    EXPECT_EQ(components::variant_props(editor->document, instance), (components::Props{{"state", "selected"}}));
    // The child is looked up again after the switch, so the check doesn't rely on the label
    // keeping its id.
    const NodeId after = editor->document.children(instance)[0];
    EXPECT_EQ(*editor->document.get(after)->content.text_value(), "Home");

    Answer listed = ok("list_components");
    ASSERT_EQ(listed.data["components"].size(), 2u);
    // Index 1 is the new variant. The instance was placed from the main, so finding it here shows
    // that the switch moved it from one component's list to the other's.
    EXPECT_EQ(listed.data["components"][1]["instances"], (Json{n(instance)}));

    // No variant has the state `hover`. The comparison covers the first nine characters of the
    // message and leaves its remaining wording open.
    EXPECT_EQ(fails("set_variant", {{"node_ids", {n(instance)}}, {"variant", {{"state", "hover"}}}}).substr(0, 9), "Tab has n");
}

TEST_F(ComponentTools, DetachKeepsTheLookAndResetDropsOverrides) {
    Answer placed = ok("create_instance", {{"component_id", component}, {"x", 0}, {"y", 200}});
    const NodeId instance = *NodeId::parse(placed.data["node_id"].get<std::string>());
    const NodeId text = editor->document.children(instance)[0];
    ok("set_texts", {{"updates", {{{"node_id", n(text)}, {"text", "Changed"}}}}});
    ok("reset_instance", {{"node_ids", {n(instance)}}});
    const NodeId reset_text = editor->document.children(instance)[0];
    // With the override dropped the text falls back to the main's `Tab`. The child is fetched anew
    // here too, instead of reusing the id from before the reset.
    EXPECT_EQ(*editor->document.get(reset_text)->content.text_value(), "Tab");

    // Box and background are noted after the reset and before the detach, so any difference below
    // comes from detaching.
    const design_core::Rect before = box(instance);
    const std::string background = editor->document.get(instance)->style.get("background-color").value_or("");
    ok("detach_instance", {{"node_ids", {n(instance)}}});
    // The layer stays in the document under the same id but no longer belongs to a component. That
    // is why a second detach is refused.
    EXPECT_FALSE(components::instance_of(editor->document, instance));
    EXPECT_EQ(box(instance), before);
    EXPECT_EQ(editor->document.get(instance)->style.get("background-color").value_or(""), background);
    EXPECT_EQ(fails("detach_instance", {{"node_ids", {n(instance)}}}), n(instance) + " is not a component instance");
}

TEST_F(ComponentTools, InstancesInsideFramesAndRefusals) {
    const NodeId frame = add("<div style='display:flex;width:400px;height:100px'><p>a</p></div>", {0, 400})[0];
    // The frame already holds a paragraph, so index 0 must place the instance in front of it
    // rather than at the end.
    Answer placed = ok("create_instance", {{"component_id", component}, {"parent_id", n(frame)}, {"index", 0}});
    const NodeId instance = *NodeId::parse(placed.data["node_id"].get<std::string>());
    EXPECT_EQ(editor->document.children(frame)[0], instance);

    struct Case {
        const char* tool;
        Json args;
        std::string error;
    };
    // The ids cover the ways to name the wrong thing: an unknown component, an ordinary frame, an
    // instance where its main is wanted, a text layer as parent, and a main where an instance is
    // wanted. An empty `node_ids` list is answered like a missing one.
    const Case cases[] = {
        {"create_instance", {{"component_id", "c000000"}}, "`c000000` names no component; call list_components to see them"},
        {"create_instance", {{"component_id", n(frame)}}, n(frame) + " is not a component; make it one with create_component"},
        {"create_instance", {{"component_id", n(instance)}}, n(instance) + " is an instance; pass its main component's id"},
        {"create_instance", {{"component_id", component}, {"parent_id", n(label)}}, n(label) + " cannot contain children"},
        {"reset_instance", {{"node_ids", {n(main)}}}, n(main) + " is not a component instance"},
        {"set_variant", {{"node_ids", Json::array()}, {"variant", {{"a", "b"}}}}, "node_ids is required"},
        {"create_component", Json::object(), "node_id is required"},
        {"move_to_page", {{"node_ids", {n(editor->document.children(instance)[0])}}, {"page", 1}},
         n(editor->document.children(instance)[0]) + " is inside an instance of Frame; detach it first"},
    };
    // The move_to_page case asks for page 1, counted from 0, so a second page has to exist. The
    // refusal is then about the layer being inside an instance and not about the page.
    ok("create_page", Json::object());
    for (const Case& c : cases) EXPECT_EQ(fails(c.tool, c.args), c.error) << c.tool << " " << c.args.dump();
}

}  // namespace
}  // namespace olvik::testing
