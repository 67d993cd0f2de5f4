// The edit operations refuse what the component model cannot hold: layers added to, removed from or
// moved within an instance, and mains that would hold instances of themselves.

#include <gtest/gtest.h>

#include <string>

#include "components_fixtures.h"
#include "design-core/components/edit.h"
#include "design-core/components/reconcile.h"
#include "design-core/ops/insert.h"
#include "design-core/ops/layout.h"
#include "design-core/ops/wrap.h"

namespace design_core {
namespace {

using namespace testing;
using namespace components;

// Success becomes a fixed string, so a row that expects a refusal fails with readable text instead
// of reading the error of an ok result.
std::string message(const ops::OpResult<Unit>& result) {
    return result.ok() ? "(succeeded)" : result.error().message;
}
std::string message(const ops::OpResult<std::vector<NodeId>>& result) {
    return result.ok() ? "(succeeded)" : result.error().message;
}

// `doc` must stay declared before `main`: members are initialised in declaration order, and `main`
// is built by adding a button to `doc`.
struct Placed {
    Document doc;
    ButtonMain main;
    NodeId instance;
    NodeId frame;  // an ordinary frame on the canvas

    Placed() : main(add_button(doc)) {
        instance = create_instance(doc, main.component, 300, 0).value();
        frame = add_frame(doc, std::nullopt, {600, 0});
    }
    // The instance's own copy of the label, not `main.label`. It is looked up on each call through
    // the instance's first child, so it needs the instance to still have one.
    NodeId label() const { return child(doc, instance, 0); }
    // The full refusal text. `id` is the layer the operation was refused for: the label when the
    // label is edited, the instance when something is put into it. "Button" is the name
    // `add_button` gives the main.
    std::string inside(NodeId id) const {
        return id.to_string() + " is inside an instance of Button; detach it first";
    }
};

TEST(ComponentOps, StructuralEditsInsideAnInstanceAreRefusedAndChangeNothing) {
    Placed p;
    const NodeId label = p.label();
    const std::vector<ParsedNode> one = {ParsedNode::frame("div")};
    const NodeId moving[] = {p.frame};
    const NodeId labels[] = {label};
    struct Case {
        const char* what;
        std::string got;
        std::string want;
    };
    // Must be read before the table below, because initialising the table is what runs the
    // operations.
    const std::uint64_t before = p.doc.version();
    // The rows run in order on one document, so an operation that wrongly succeeded could also
    // upset the rows after it.
    const Case cases[] = {
        {"delete", message(ops::delete_nodes(p.doc, labels)), p.inside(label)},
        {"move out", message(ops::move_nodes(p.doc, labels, std::nullopt, std::nullopt, {})),
         p.inside(label)},
        {"move in", message(ops::move_nodes(p.doc, moving, p.instance, std::nullopt, {})),
         p.inside(p.instance)},
        {"reorder", message(ops::reorder(p.doc, label, ops::Reorder::Front)), p.inside(label)},
        {"append", message(ops::insert_nodes(p.doc, p.instance, ops::InsertMode::Append, one, {})),
         p.inside(p.instance)},
        {"after", message(ops::insert_nodes(p.doc, label, ops::InsertMode::After, one, {})), p.inside(label)},
        {"replace", message(ops::insert_nodes(p.doc, label, ops::InsertMode::Replace, one, {})),
         p.inside(label)},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
    // An equal version shows that the refusals came before any write, not that a change was made
    // and then reverted.
    EXPECT_EQ(p.doc.version(), before);
    // `duplicate` reports a refusal as an empty list, not as an error, so it can't be a row in the
    // table.
    EXPECT_TRUE(ops::duplicate(p.doc, labels, 0, 0).empty());
    EXPECT_EQ(p.doc.children(p.instance).size(), 2u);
}

TEST(ComponentOps, WrappingAndUngroupingInsideAnInstanceAreRefused) {
    Placed p;
    const NodeId label = p.label();
    const NodeId labels[] = {label};
    const ops::NoLayout layout;
    const std::uint64_t before = p.doc.version();
    auto wrapped = ops::wrap_in_frame(p.doc, layout, labels);
    ASSERT_FALSE(wrapped.ok());
    EXPECT_EQ(wrapped.error().message, p.inside(label));
    auto ungrouped = ops::ungroup(p.doc, layout, p.instance);
    ASSERT_FALSE(ungrouped.ok());
    // The call names the instance root, but the refusal names its first child: ungrouping would
    // take the children out of the instance.
    EXPECT_EQ(ungrouped.error().message, p.inside(label));
    EXPECT_EQ(p.doc.version(), before);
    EXPECT_EQ(p.doc.children(p.instance).size(), 2u);

    // The instance root itself may be wrapped like any layer.
    const NodeId roots[] = {p.instance};
    // Wrapping the root changes what is around the instance, not the layers in it.
    EXPECT_TRUE(ops::wrap_in_frame(p.doc, layout, roots).ok());
}

TEST(ComponentOps, TheInstanceRootAndDetachedLayersMoveFreely) {
    Placed p;
    const NodeId roots[] = {p.instance};
    EXPECT_TRUE(ops::move_nodes(p.doc, roots, p.frame, std::nullopt, {}).ok());
    EXPECT_EQ(ops::duplicate(p.doc, roots, 10, 10).size(), 1u);
    // The label deletion refused in the first test is allowed after this. `p.instance` stays
    // valid, now as an ordinary frame.
    detach(p.doc, p.instance);
    const NodeId labels[] = {p.label()};
    // Deleted before the root, since the label goes away with its parent.
    EXPECT_TRUE(ops::delete_nodes(p.doc, labels).ok());
    EXPECT_TRUE(ops::delete_nodes(p.doc, roots).ok());
}

TEST(ComponentOps, MovesAndInsertsThatMakeAMainHoldItselfAreRefused) {
    Document doc;
    Baseline seen;
    NodeId alpha = add_frame(doc);
    doc.node_mut(alpha)->name = "Alpha";
    NodeId beta = add_frame(doc);
    doc.node_mut(beta)->name = "Beta";
    const std::string a = create_component(doc, alpha).value();
    const std::string b = create_component(doc, beta).value();
    // Created on the canvas and then moved, so that Alpha's main holds an instance of Beta. This
    // sets up the indirect cycle tried below.
    const NodeId beta_in_alpha[] = {create_instance(doc, b, 0, 0).value()};
    ASSERT_TRUE(ops::move_nodes(doc, beta_in_alpha, alpha, std::nullopt, {}).ok());
    reconcile(doc, seen);

    // Moving this into Beta would close the loop Beta, Alpha, Beta. Moving it into Alpha is the
    // direct case, a main holding its own instance.
    const NodeId alpha_instance[] = {create_instance(doc, a, 0, 0).value()};
    const std::string refused =
        alpha_instance[0].to_string() + " can't go inside Beta: Beta would contain an instance of itself";
    EXPECT_EQ(message(ops::move_nodes(doc, alpha_instance, beta, std::nullopt, {})), refused);
    EXPECT_EQ(
        message(ops::move_nodes(doc, alpha_instance, alpha, std::nullopt, {})),
        alpha_instance[0].to_string() + " can't go inside Alpha: Alpha would contain an instance of itself");

    // Pasted HTML naming the component, inserted into Beta, is taken out again.
    ParsedNode pasted = ParsedNode::frame("div");
    pasted.attributes.emplace_back("data-instance", a);
    const std::vector<ParsedNode> nodes = {pasted};
    // Taken after `alpha_instance` exists, so the later comparisons count that instance as part of
    // the expected size.
    const std::size_t count = doc.nodes().size();
    auto inserted = ops::insert_nodes(doc, beta, ops::InsertMode::Append, nodes, {});
    ASSERT_FALSE(inserted.ok());
    // Only part of the message is matched, because the id of the pasted node isn't known here.
    EXPECT_NE(inserted.error().message.find("can't go inside Beta"), std::string::npos);
    EXPECT_EQ(doc.nodes().size(), count);
    EXPECT_TRUE(doc.children(beta).empty());

    // Twenty rounds of edits and reconciles keep the document the size it was.
    for (int i = 0; i < 20; ++i) {
        (void)ops::move_nodes(doc, alpha_instance, beta, std::nullopt, {});
        // The width differs each round, from 10px to 29px, so both mains have a real change for
        // `reconcile` to carry into instances.
        style(doc, beta, "width", std::to_string(10 + i) + "px");
        style(doc, alpha, "width", std::to_string(10 + i) + "px");
        reconcile(doc, seen);
    }
    // A cycle that slipped through would show up as extra nodes, growing with the rounds.
    EXPECT_EQ(doc.nodes().size(), count);
}

}  // namespace
}  // namespace design_core
