// Creating components, instances and variants, switching variants, detaching and resetting.

#include <gtest/gtest.h>

#include <string>

#include "components_fixtures.h"
#include "design-core/components/edit.h"

namespace design_core {
namespace {

using namespace testing;
using namespace components;

// The message of a failed result.
template <typename T>
std::string failure(const ComponentResult<T>& result) {
    // A success yields a fixed marker in place of a message, so comparing it with an expected
    // refusal fails with readable text, and error() is read only from a failed result.
    return result.ok() ? std::string("(succeeded)") : result.error();
}

TEST(ComponentCreate, MakesMainsOnceAndNeverInsideInstances) {
    Document doc;
    NodeId frame = add_frame(doc);
    NodeId inner = add_frame(doc, frame);

    EXPECT_EQ(failure(create_component(doc, NodeId{99})), "there is no layer n99");
    auto id = create_component(doc, frame);
    ASSERT_TRUE(id.ok());
    EXPECT_EQ(main_id(doc, frame), *id);
    // Read after the first call, so it shows that a second call on the same main returns the
    // existing id and writes nothing.
    const std::uint64_t before = doc.version();
    EXPECT_EQ(create_component(doc, frame).value(), *id);
    EXPECT_EQ(doc.version(), before);
    auto instance = create_instance(doc, *id, 10, 20);
    ASSERT_TRUE(instance.ok());
    // A node inside a main may become a nested main.
    EXPECT_TRUE(create_component(doc, inner).ok());
    const std::string refused = "an instance can't become a component; detach it first";
    EXPECT_EQ(failure(create_component(doc, *instance)), refused);
    // The refusal covers layers inside an instance as well as its root. Those layers are rebuilt
    // from the main on a reset, so a main placed among them would not last.
    EXPECT_EQ(failure(create_component(doc, child(doc, *instance, 0))), refused);
}

TEST(ComponentCreate, InstanceDropsPlacementAndSitsOnTheCanvas) {
    Document doc;
    ButtonMain main = add_button(doc);
    // These three properties place the main inside its parent. An instance sits on the canvas at
    // the point given to create_instance, so it must not inherit them, while other styles such as
    // the background are copied.
    style(doc, main.root, "position", "absolute");
    style(doc, main.root, "top", "5px");
    style(doc, main.root, "left", "7px");
    // The set name is copied to the instance but data-component is not: data-instance takes its
    // place, appended after the copied attributes. If the copy kept data-component, the document
    // would hold two mains with one id.
    doc.node_mut(main.root)->attributes.emplace_back("data-component-set", "Button");

    EXPECT_EQ(failure(create_instance(doc, "c404", 0, 0)), "there is no component c404");
    auto instance = create_instance(doc, main.component, 300, 40);
    ASSERT_TRUE(instance.ok());
    const Node& root = *doc.get(*instance);
    EXPECT_FALSE(root.parent.has_value());
    EXPECT_EQ(doc.roots().back(), *instance);
    EXPECT_EQ(doc.root_position(*instance), (Point{300, 40}));
    for (const char* property : {"position", "top", "left"})
        EXPECT_EQ(style_of(doc, *instance, property), std::nullopt);
    EXPECT_EQ(style_of(doc, *instance, "background-color"), "#0000FF");
    const Attributes want = {{"data-component-set", "Button"}, {"data-instance", "c1"}};
    EXPECT_EQ(root.attributes, want);
    EXPECT_EQ(text_of(doc, child(doc, *instance, 0)), "Label");
}

TEST(ComponentVariants, FirstVariantStartsTheSetNamedAfterTheMain) {
    Document doc;
    NodeId row = add_frame(doc);
    ButtonMain main = add_button(doc);
    doc.move_node(main.root, row, std::nullopt, {});
    // With this sibling in place, index 1 further down can only mean directly after the main.
    // Without it, adding the variant at the end of the row would give the same index.
    add_frame(doc, row);  // a sibling after the main

    // The main is in no set yet, so this call also starts one: it gives the main a set name and
    // state=default, then adds a copy with its own component id and state=hover.
    auto hover = create_variant(doc, main.component, {{"state", "hover"}}, 0, 0);
    ASSERT_TRUE(hover.ok()) << hover.error();
    EXPECT_EQ(set_of(doc, main.root), "Button");
    EXPECT_EQ(attr_of(doc, main.root, VARIANT_ATTR), "state=default");
    EXPECT_EQ(main_id(doc, hover->node), hover->component);
    EXPECT_NE(hover->component, main.component);
    EXPECT_EQ(attr_of(doc, hover->node, VARIANT_ATTR), "state=hover");
    EXPECT_EQ(set_of(doc, hover->node), "Button");
    EXPECT_EQ(doc.get(hover->node)->name, "Button / state=hover");
    EXPECT_EQ(doc.index_in_parent(hover->node), 1u);
    EXPECT_EQ(doc.get(hover->node)->parent, row);

    const std::string taken = "Button already has the variant state=hover (" + hover->component + ")";
    EXPECT_EQ(failure(create_variant(doc, main.component, {{"state", "hover"}}, 0, 0)), taken);
    // Any member of the set can serve as the starting point, and the check covers the whole set.
    // Asking the hover variant for state=hover is therefore refused with the same message, which
    // names the component that already holds those properties.
    EXPECT_EQ(failure(create_variant(doc, hover->component, {{"state", "hover"}}, 0, 0)), taken);
    EXPECT_EQ(failure(create_variant(doc, main.component, {}, 0, 0)),
              R"(give the variant at least one property, e.g. {"state": "selected"})");
    EXPECT_EQ(failure(create_variant(doc, "c404", {{"state", "x"}}, 0, 0)), "there is no component c404");
}

TEST(ComponentVariants, CopyNamesKeepTheirBaseAndNestedMainsBecomeInstances) {
    Document doc;
    ButtonMain main = add_button(doc);
    // Only the part after the slash describes the variant, so the copy keeps Card and replaces
    // state=default with state=pressed. Otherwise names would grow with each variant made from
    // another.
    doc.node_mut(main.root)->name = "Card / state=default";
    NodeId badge = add_frame(doc, main.root);
    set_attr(doc, badge, COMPONENT_ATTR, "c2");

    auto pressed = create_variant(doc, main.component, {{"state", "pressed"}}, 0, 0);
    ASSERT_TRUE(pressed.ok()) << pressed.error();
    EXPECT_EQ(doc.get(pressed->node)->name, "Card / state=pressed");
    // The badge was added after the two layers the button already has, so it is the child with
    // index 2 in the copy as well. It becomes an instance of c2, which leaves the original badge
    // as the single main of that id.
    NodeId copied_badge = child(doc, pressed->node, 2);
    EXPECT_EQ(instance_of(doc, copied_badge), "c2");
    EXPECT_EQ(main_id(doc, copied_badge), std::nullopt);
    EXPECT_EQ(main_of(doc, "c2"), badge);
}

TEST(ComponentVariants, MakeVariantChecksNameAndProperties) {
    Document doc;
    ButtonMain a = add_button(doc, "c1");
    ButtonMain b = add_button(doc, "c2");
    const std::string needs = "a variant needs a set name and at least one property";
    // The name is trimmed before it is checked, so one made of spaces counts as empty. For the
    // same reason "  Toggle " is stored as Toggle below.
    EXPECT_EQ(failure(make_variant(doc, a.root, "  ", {{"state", "on"}})), needs);
    EXPECT_EQ(failure(make_variant(doc, a.root, "Toggle", {})), needs);
    ASSERT_TRUE(make_variant(doc, a.root, "  Toggle ", {{"state", "on"}, {"size", "m"}}).ok());
    EXPECT_EQ(set_of(doc, a.root), "Toggle");
    EXPECT_EQ(attr_of(doc, a.root, VARIANT_ATTR), "state=on, size=m");
    // Matching ignores order; the node itself may be made again.
    EXPECT_EQ(failure(make_variant(doc, b.root, "Toggle", {{"size", "m"}, {"state", "on"}})),
              "Toggle already has the variant size=m, state=on (c1)");
    // A node is left out of the search for duplicates of its own properties. Otherwise, saving a
    // variant again without changes would be refused as already taken.
    EXPECT_TRUE(make_variant(doc, a.root, "Toggle", {{"state", "on"}, {"size", "m"}}).ok());
}

// What add_button_set returns. The hover member holds both the component id and the node of the
// variant, because switching reports the id while the tests edit the variant through its node.
struct ButtonSet {
    ButtonMain main;
    Main hover;
    NodeId instance;
};

// Button with state=default and state=hover, the hover variant's label reading "Hover", and an
// instance of the default variant.
ButtonSet add_button_set(Document& doc) {
    // The other two members start empty, since both are made from the component id of this button.
    ButtonSet set{add_button(doc), {}, {}};
    // Comes before the instance is made and also puts the main into the set with state=default.
    // Without it the component would have no variants, and switch_variant would refuse.
    set.hover = create_variant(doc, set.main.component, {{"state", "hover"}}, 0, 0).value();
    // The label text is the visible difference between the two variants, so a test can read from
    // an instance which one it was built from.
    doc.node_mut(child(doc, set.hover.node, 0))->content = Content::text("Hover");
    set.instance = create_instance(doc, set.main.component, 400, 0).value();
    return set;
}

TEST(ComponentSwitch, FollowsTheVariantAndKeepsOverrides) {
    Document doc;
    ButtonSet set = add_button_set(doc);
    // The path [0] leads from the instance root to its first child, the label, and the entry gives
    // that layer a red colour. The switch must apply it again on top of the hover variant's
    // content.
    set_attr(doc, set.instance, OVERRIDES_ATTR, R"([{"s":{"color":"#FF0000"},"p":[0]}])");

    auto switched = switch_variant(doc, set.instance, {{"state", "hover"}});
    ASSERT_TRUE(switched.ok()) << switched.error();
    EXPECT_EQ(*switched, set.hover.component);
    EXPECT_EQ(instance_of(doc, set.instance), set.hover.component);
    EXPECT_EQ(attr_of(doc, set.instance, VARIANT_ATTR), "state=hover");
    // Looked up after the switch, because the layers inside an instance can be replaced when it is
    // rebuilt. The text then comes from the new variant and the colour from the override.
    NodeId label = child(doc, set.instance, 0);
    EXPECT_EQ(text_of(doc, label), "Hover");
    EXPECT_EQ(style_of(doc, label, "color"), "#FF0000");

    // Already there: the same id, nothing written.
    const std::uint64_t before = doc.version();
    EXPECT_EQ(switch_variant(doc, set.instance, {{"state", "hover"}}).value(), set.hover.component);
    EXPECT_EQ(doc.version(), before);
}

TEST(ComponentSwitch, Refusals) {
    Document doc;
    ButtonSet set = add_button_set(doc);
    ButtonMain lone = add_button(doc, "c9");
    NodeId lone_instance = create_instance(doc, "c9", 0, 0).value();
    NodeId orphan = add_frame(doc);
    set_attr(doc, orphan, INSTANCE_ATTR, "c404");
    // An instance of the default variant placed inside the hover variant.
    NodeId nested = create_instance(doc, set.main.component, 0, 0).value();
    // Switching this instance to hover would put the hover variant inside itself, and building it
    // would never end.
    doc.move_node(nested, set.hover.node, std::nullopt, {});

    struct Case {
        NodeId instance;
        Props props;
        std::string message;
    };
    // The requested properties are merged into the current ones before the search, so asking for
    // size=l on the default variant looks for state=default, size=l, and the message shows the
    // merged list along with the variants that do exist.
    const Case cases[] = {
        {set.main.label, {{"state", "hover"}}, set.main.label.to_string() + " is not an instance"},
        {NodeId{999}, {{"state", "hover"}}, "n999 is not an instance"},
        {orphan, {{"state", "hover"}}, "there is no component c404"},
        {lone_instance, {{"state", "hover"}}, "c9 has no variants"},
        {set.instance,
         {{"state", "pressed"}},
         "Button has no variant state=pressed; it has: state=default | state=hover"},
        {set.instance,
         {{"size", "l"}},
         "Button has no variant state=default, size=l; it has: state=default | state=hover"},
        {nested,
         {{"state", "hover"}},
         nested.to_string() + " is part of the state=hover variant, so it can't switch to it"},
    };
    for (const Case& c : cases) {
        const std::uint64_t before = doc.version();
        EXPECT_EQ(failure(switch_variant(doc, c.instance, c.props)), c.message);
        // A refusal must come before the first write, so that a failed switch leaves the document
        // as it was.
        EXPECT_EQ(doc.version(), before) << c.message;
    }
    (void)lone;
}

TEST(ComponentSwitch, RefusesAVariantThatLeadsBackThroughAnotherComponent) {
    Document doc;
    ButtonSet set = add_button_set(doc);
    // The hover variant holds an instance of Card, and Card holds the instance that would switch:
    // switched to hover, it would hold Card, which holds it.
    NodeId card = add_frame(doc);
    doc.node_mut(card)->name = "Card";
    std::string card_id = create_component(doc, card).value();
    NodeId card_in_hover = create_instance(doc, card_id, 0, 0).value();
    doc.move_node(card_in_hover, set.hover.node, std::nullopt, {});
    NodeId inside_card = create_instance(doc, set.main.component, 0, 0).value();
    // Closes the loop: hover holds Card, Card holds this instance, and after a switch this
    // instance would hold hover. Looking only at the parents of the instance would find Card and
    // miss it, so the check has to go on through the instances of Card.
    doc.move_node(inside_card, card, std::nullopt, {});

    EXPECT_EQ(failure(switch_variant(doc, inside_card, {{"state", "hover"}})),
              inside_card.to_string() + " is part of the state=hover variant, so it can't switch to it");
    // The same switch succeeds for an instance outside the loop, so the refusal depends on where
    // the instance sits and not on the variant asked for.
    EXPECT_TRUE(switch_variant(doc, set.instance, {{"state", "hover"}}).ok());
}

TEST(ComponentDetachReset, DetachKeepsTheLookResetRestoresTheMain) {
    Document doc;
    ButtonSet set = add_button_set(doc);
    set_attr(doc, set.instance, OVERRIDES_ATTR, R"([{"t":"Mine","p":[0]}])");
    NodeId label = child(doc, set.instance, 0);
    // Changes the layer to match the override written above, as an edited instance would have it,
    // so that the reset has both an attribute and a visible text to undo.
    doc.node_mut(label)->content = Content::text("Mine");
    style(doc, set.instance, "left", "3px");

    reset(doc, set.instance);
    EXPECT_EQ(attr_of(doc, set.instance, OVERRIDES_ATTR), std::nullopt);
    // A reset rebuilds the layers below the root, so the old label id is gone and must be looked
    // up again. The root keeps its id and its own placement, as the left value shows.
    EXPECT_FALSE(doc.contains(label));
    EXPECT_EQ(text_of(doc, child(doc, set.instance, 0)), "Label");
    EXPECT_EQ(style_of(doc, set.instance, "left"), "3px");

    // Only the attribute is written this time and the label is left alone. Detaching removes the
    // record without applying it, so the text must still be Label afterwards.
    set_attr(doc, set.instance, OVERRIDES_ATTR, R"([{"t":"Mine","p":[0]}])");
    detach(doc, set.instance);
    const Attributes none = {};
    EXPECT_EQ(doc.get(set.instance)->attributes, none);
    const NodeId kept = child(doc, set.instance, 0);
    EXPECT_EQ(text_of(doc, kept), "Label");

    // Reset after detach only removes an absent attribute: nothing is rebuilt.
    const std::uint64_t before = doc.version();
    // The node no longer names a component, so there is nothing to rebuild from. Unlike the first
    // reset, this one must leave the child node in place.
    reset(doc, set.instance);
    EXPECT_EQ(doc.version(), before);
    EXPECT_TRUE(doc.contains(kept));

    // Detaching a main only takes it out of its set.
    detach(doc, set.main.root);
    EXPECT_EQ(main_id(doc, set.main.root), set.main.component);
    EXPECT_EQ(set_of(doc, set.main.root), std::nullopt);
}

TEST(ComponentCopies, DuplicatedMainsBecomeInstances) {
    Document doc;
    NodeId frame = add_frame(doc);
    ButtonMain main = add_button(doc);
    doc.move_node(main.root, frame, std::nullopt, {});
    NodeId instance = create_instance(doc, main.component, 0, 0).value();
    doc.move_node(instance, frame, std::nullopt, {});

    NodeId copy = doc.clone_subtree(frame).value();
    // The clone is put on the canvas before its mains are adopted. At this point it holds a second
    // main for the button's id next to a copy of the instance.
    doc.attach(copy, std::nullopt, std::nullopt, {});
    const NodeId roots[] = {copy};
    adopt_copies(doc, roots);
    EXPECT_EQ(instance_of(doc, child(doc, copy, 0)), main.component);
    EXPECT_EQ(main_id(doc, child(doc, copy, 0)), std::nullopt);
    // The copied instance needs no change: it already names the button's main, which is still in
    // the document. Only the copied main at index 0 switches roles.
    EXPECT_EQ(instance_of(doc, child(doc, copy, 1)), main.component);
}

}  // namespace
}  // namespace design_core
