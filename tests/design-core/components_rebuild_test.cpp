// Rebuilding an instance from its main: what the root keeps, what it takes from the main, and the
// override records applied on top, read leniently.

#include <gtest/gtest.h>

#include <string>

#include "components_fixtures.h"
#include "design-core/components/rebuild.h"

namespace design_core {
namespace {

using namespace testing;
using components::COMPONENT_ATTR;
using components::INSTANCE_ATTR;
using components::OVERRIDES_ATTR;
using components::rebuild;

// An instance root of `main` placed in a flex row, with placement of its own and a stale child.
NodeId add_instance(Document& doc, const ButtonMain& main,
                    std::optional<std::string> overrides = std::nullopt) {
    // The row gives the instance a parent and an index of 0, which a rebuild has to preserve.
    NodeId row = add_frame(doc, std::nullopt, {500, 0});
    NodeId instance = add_frame(doc, row);
    // Has no counterpart in the main, so finding it after a rebuild would mean the old children
    // were kept.
    add_text(doc, instance, "stale");
    doc.node_mut(instance)->name = "My button";
    // The main leaves both flags unset, so a rebuild that copied flags from the main would be
    // noticed.
    doc.node_mut(instance)->hidden = true;
    doc.node_mut(instance)->locked = true;
    style(doc, instance, "margin-top", "4px");
    style(doc, instance, "order", "2");
    style(doc, instance, "color", "#00FF00");  // not instance-local: replaced by the main's (none)
    // The marker is set by hand, without `create_instance`, so the instance holds nothing of the
    // main until a test calls `rebuild`.
    components::set_attr(doc, instance, INSTANCE_ATTR, main.component);
    // Stored as raw text, which lets tests pass records that aren't valid JSON.
    if (overrides) components::set_attr(doc, instance, OVERRIDES_ATTR, *overrides);
    return instance;
}

TEST(ComponentRebuild, RootKeepsItsPlaceNameFlagsAndPlacement) {
    Document doc;
    ButtonMain main = add_button(doc);
    // These three are instance-local properties that the instance doesn't set. Their absence must
    // survive too, or moving a main would move its instances.
    style(doc, main.root, "position", "absolute");
    style(doc, main.root, "top", "10px");
    style(doc, main.root, "flex-grow", "1");
    doc.node_mut(main.root)->attributes.emplace_back("data-variant", "state=default");
    NodeId instance = add_instance(doc, main);
    const NodeId parent = *doc.get(instance)->parent;
    // Collected before the rebuild, while the old children still exist. The first entry is the
    // instance itself, which is why the loop over this list starts at 1.
    const std::vector<NodeId> old_below = doc.descendants(instance);

    rebuild(doc, instance, main.root);

    const Node& root = *doc.get(instance);
    EXPECT_EQ(root.parent, parent);
    EXPECT_EQ(doc.index_in_parent(instance), 0u);
    EXPECT_EQ(root.name, "My button");
    EXPECT_TRUE(root.hidden);
    EXPECT_TRUE(root.locked);
    EXPECT_EQ(root.tag, "div");
    // Instance-local properties are the instance's own, present or absent; the rest is the main's.
    EXPECT_EQ(style_of(doc, instance, "margin-top"), "4px");
    EXPECT_EQ(style_of(doc, instance, "order"), "2");
    EXPECT_EQ(style_of(doc, instance, "position"), std::nullopt);
    EXPECT_EQ(style_of(doc, instance, "top"), std::nullopt);
    EXPECT_EQ(style_of(doc, instance, "flex-grow"), std::nullopt);
    EXPECT_EQ(style_of(doc, instance, "color"), std::nullopt);
    EXPECT_EQ(style_of(doc, instance, "background-color"), "#0000FF");
    // The main's attributes come across except its component marker, which would make the instance
    // a second main of "c1". The instance's own marker is kept.
    const Attributes want = {{"data-variant", "state=default"}, {"data-instance", "c1"}};
    EXPECT_EQ(root.attributes, want);

    ASSERT_EQ(doc.children(instance).size(), 2u);
    EXPECT_EQ(text_of(doc, child(doc, instance, 0)), "Label");
    EXPECT_EQ(*doc.get(child(doc, instance, 1))->content.image_src(), "icon.png");
    for (std::size_t i = 1; i < old_below.size(); ++i) EXPECT_FALSE(doc.contains(old_below[i])) << i;
    for (NodeId id : doc.children(instance)) EXPECT_EQ(doc.get(id)->parent, instance);
}

TEST(ComponentRebuild, AppliesTextStyleSourceAndHiddenRecords) {
    Document doc;
    ButtonMain main = add_button(doc);
    // A path lists child indexes from the instance root: [0] is the label, [1] the icon and [] the
    // root itself. One record may carry several kinds of change.
    NodeId instance = add_instance(
        doc, main,
        R"([{"s":{"color":"#FF0000","font-weight":"700"},"t":"Buy","p":[0]},{"src":"buy.png","hidden":true,"p":[1]},)"
        R"({"s":{"padding":""},"p":[]}])");

    rebuild(doc, instance, main.root);

    NodeId label = child(doc, instance, 0);
    NodeId icon = child(doc, instance, 1);
    EXPECT_EQ(text_of(doc, label), "Buy");
    EXPECT_EQ(style_of(doc, label, "color"), "#FF0000");
    EXPECT_EQ(style_of(doc, label, "font-weight"), "700");
    EXPECT_EQ(*doc.get(icon)->content.image_src(), "buy.png");
    EXPECT_TRUE(doc.get(icon)->hidden);
    // An empty value in a style record removes the property, so the main's 8px doesn't show here.
    EXPECT_EQ(style_of(doc, instance, "padding"), std::nullopt);
    EXPECT_EQ(style_of(doc, instance, "background-color"), "#0000FF");
    // The main is untouched.
    EXPECT_EQ(text_of(doc, main.label), "Label");
    EXPECT_EQ(style_of(doc, main.root, "padding"), "8px");
}

TEST(ComponentRebuild, TextRecordKeepsTheMainsSpansOnTheirCharacters) {
    Document doc;
    ButtonMain main = add_button(doc);
    doc.node_mut(main.label)->content = Content::text("Buy now");
    // The range is half-open: in "Buy now", 4 to 7 covers "now".
    Span bold{"b", {}, Style{}, 4, 7};
    bold.style.set("font-weight", "700");
    doc.node_mut(main.label)->spans = {bold};
    // The new text puts the three characters "it " in at offset 4, so the span's end moves from 7
    // to 10 and it covers "it now".
    NodeId instance = add_instance(doc, main, R"([{"t":"Buy it now","p":[0]}])");

    rebuild(doc, instance, main.root);

    const Node& label = *doc.get(child(doc, instance, 0));
    EXPECT_EQ(*label.content.text_value(), "Buy it now");
    ASSERT_EQ(label.spans.size(), 1u);
    EXPECT_EQ(label.spans[0].start, 4u);  // the insertion sits at the span's start, so the span takes it in
    EXPECT_EQ(label.spans[0].end, 10u);
}

// Records the reader must survive: each leaves the instance exactly a copy of the main, except where
// `label_text` or `label_color` say otherwise.
TEST(ComponentRebuild, ReadsRecordsLeniently) {
    // An empty `label_color` means that the label must have no color at all, not that the check is
    // skipped.
    struct Case {
        const char* overrides;
        const char* label_text;
        std::optional<const char*> label_color;
    };
    // Nesting this deep could exhaust the stack of a reader that recurses per level. The string
    // must outlive `cases`, which holds a pointer into it.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    // A bad record is dropped without losing its neighbours: [5] matches no child, yet the record
    // for [0] still applies. Path entries that aren't non-negative integers are skipped, so
    // [-1,0.5,"0",0] reads as [0]. A color of 1 isn't a string and acts as a removal. A record
    // without "p" addresses the root.
    const Case cases[] = {
        {"not json", "Label", "#000000"},
        {R"({"t":"x","p":[0]})", "Label", "#000000"},
        {"[]", "Label", "#000000"},
        {R"([{"t":"far","p":[5]},{"t":"near","p":[0]}])", "near", "#000000"},
        {R"([{"s":{"color":1},"p":[0]}])", "Label", std::nullopt},
        {R"([{"src":"x.png","p":[0]}])", "Label", "#000000"},
        {R"([{"t":"skip signs","p":[-1,0.5,"0",0]}])", "skip signs", "#000000"},
        {R"([{"t":"below a text","p":[0,0]}])", "Label", "#000000"},
        {R"([7,"x",null,{"t":"ok","p":[0],"zz":1}])", "ok", "#000000"},
        {R"([{"t":"root has no text"}])", "Label", "#000000"},
        {deep.c_str(), "Label", "#000000"},
    };
    for (const Case& c : cases) {
        Document doc;
        ButtonMain main = add_button(doc);
        NodeId instance = add_instance(doc, main, c.overrides);
        rebuild(doc, instance, main.root);
        ASSERT_EQ(doc.children(instance).size(), 2u) << c.overrides;
        NodeId label = child(doc, instance, 0);
        EXPECT_EQ(text_of(doc, label), c.label_text) << c.overrides;
        EXPECT_EQ(style_of(doc, label, "color"),
                  c.label_color ? std::optional<std::string>(*c.label_color) : std::nullopt)
            << c.overrides;
        EXPECT_EQ(*doc.get(child(doc, instance, 1))->content.image_src(), "icon.png") << c.overrides;
        // The attribute stays exactly as written, even where it couldn't be read, so a rebuild
        // loses no stored overrides.
        EXPECT_EQ(attr_of(doc, instance, OVERRIDES_ATTR), c.overrides);
    }
}

TEST(ComponentRebuild, NeverDeletesItsOwnMain) {
    Document doc;
    NodeId instance = add_frame(doc);
    components::set_attr(doc, instance, INSTANCE_ATTR, "c1");
    // The main sits inside its own instance. Replacing the instance's children would delete the
    // very subtree being copied.
    NodeId main = add_frame(doc, instance);
    add_text(doc, main, "inside");
    components::set_attr(doc, main, COMPONENT_ATTR, "c1");
    const std::uint64_t before = doc.version();

    rebuild(doc, instance, main);
    // The same hazard with one node as both instance and main.
    rebuild(doc, main, main);

    // Both calls must return before writing anything, so not even the version moves.
    EXPECT_EQ(doc.version(), before);
    EXPECT_TRUE(doc.contains(main));
    EXPECT_EQ(doc.children(main).size(), 1u);
}

TEST(ComponentRebuild, MissingNodesChangeNothing) {
    Document doc;
    ButtonMain main = add_button(doc);
    NodeId instance = add_instance(doc, main);
    const std::uint64_t before = doc.version();
    // No node has the id 999 in this small document. It is tried as the instance first, then as
    // the main.
    rebuild(doc, NodeId{999}, main.root);
    rebuild(doc, instance, NodeId{999});
    // With the main missing, the instance must also keep its old content instead of being emptied.
    EXPECT_EQ(doc.version(), before);
}

}  // namespace
}  // namespace design_core
