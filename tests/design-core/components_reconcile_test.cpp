// Reconciling after edits: override records of edited instances, instances following their changed
// mains, nested components, edits in one transaction with the main, and mains that depend on
// themselves.

#include <gtest/gtest.h>

#include <string>

#include "components_fixtures.h"
#include "design-core/components/edit.h"
#include "design-core/components/guards.h"
#include "design-core/components/reconcile.h"

namespace design_core {
namespace {

using namespace testing;
using namespace components;

// A document holding one button main and two instances, reconciled once so that `seen` already
// knows all three. Tests edit `doc` directly, call settle() and then read the instances' contents
// and override records, so each settle() compares the edits with the state the previous one left
// behind.
struct Library {
    // Must stay declared before `main`: members are initialised in declaration order, and the
    // constructor's initializer builds the button inside `doc`.
    Document doc;
    Baseline seen;
    ButtonMain main;
    NodeId a;  // two instances of the main
    NodeId b;

    Library() : main(add_button(doc)) {
        a = create_instance(doc, main.component, 200, 0).value();
        b = create_instance(doc, main.component, 400, 0).value();
        // Records the starting revisions. Without this call, a test's first settle() would merely
        // record the edited state instead of reacting to the edit.
        reconcile(doc, seen);
    }

    // Looked up again on each call, because a rebuild replaces the layers below an instance and an
    // id kept from before a settle() may be gone.
    NodeId label(NodeId instance) const { return child(doc, instance, 0); }
    // Gives nullopt when the attribute is absent, which is how an instance without differences
    // from its main is stored.
    std::optional<std::string> overrides(NodeId instance) const {
        return attr_of(doc, instance, OVERRIDES_ATTR);
    }
    void settle() { reconcile(doc, seen); }
};

TEST(ComponentReconcile, FirstCallOnlyRecords) {
    Document doc;
    ButtonMain main = add_button(doc);
    NodeId instance = create_instance(doc, main.component, 0, 0).value();
    Baseline seen;
    // Taken after the instance exists, so an equal version afterwards means that reconcile itself
    // wrote nothing to the document.
    const std::uint64_t before = doc.version();
    reconcile(doc, seen);
    EXPECT_EQ(doc.version(), before);
    // One entry for the main and one for the instance, each keyed by its root node; the layers
    // below them get no entry.
    EXPECT_EQ(seen.revisions.size(), 2u);
    EXPECT_EQ(seen.revisions.at(main.root), subtree_rev(doc, main.root));
    EXPECT_EQ(seen.revisions.at(instance), subtree_rev(doc, instance));
}

TEST(ComponentReconcile, InstancesFollowTheMainExceptWhereOverridden) {
    Library lib;
    lib.doc.node_mut(lib.label(lib.b))->content = Content::text("Mine");
    // Settled before the main changes, so that the record for `b` exists by the time its layers
    // are rebuilt.
    lib.settle();
    // "t" is the overriding text and "p" the path of child indexes from the instance root, so [0]
    // is the label.
    EXPECT_EQ(lib.overrides(lib.b), R"([{"t":"Mine","p":[0]}])");

    // Kept to show what a rebuild does to ids: the layers below the instance are new nodes, while
    // the instance root keeps its own id.
    const NodeId old_label = lib.label(lib.a);
    lib.doc.node_mut(lib.main.label)->content = Content::text("Buy now");
    lib.settle();
    EXPECT_EQ(text_of(lib.doc, lib.label(lib.a)), "Buy now");
    EXPECT_EQ(text_of(lib.doc, lib.label(lib.b)), "Mine");
    EXPECT_FALSE(lib.doc.contains(old_label));
    EXPECT_TRUE(lib.doc.contains(lib.a));
    EXPECT_EQ(lib.overrides(lib.a), std::nullopt);
}

TEST(ComponentReconcile, StyleOverrideRecordAndItsRemoval) {
    Library lib;
    style(lib.doc, lib.label(lib.a), "color", "#FF0000");
    lib.settle();
    // "s" holds just the style properties that differ from the main, not the layer's whole style.
    EXPECT_EQ(lib.overrides(lib.a), R"([{"s":{"color":"#FF0000"},"p":[0]}])");
    EXPECT_EQ(lib.overrides(lib.b), std::nullopt);

    // A later change of the main leaves the colour in place.
    style(lib.doc, lib.main.root, "background-color", "#00FF00");
    lib.settle();
    EXPECT_EQ(style_of(lib.doc, lib.a, "background-color"), "#00FF00");
    EXPECT_EQ(style_of(lib.doc, lib.label(lib.a), "color"), "#FF0000");
    EXPECT_EQ(style_of(lib.doc, lib.label(lib.b), "color"), "#000000");

    // Back to the main's value: no record, no attribute at all.
    style(lib.doc, lib.label(lib.a), "color", "#000000");
    // The record follows from comparing values, so setting the main's colour by hand removes the
    // override just as if it had never been made.
    lib.settle();
    EXPECT_EQ(lib.overrides(lib.a), std::nullopt);
}

TEST(ComponentReconcile, RecordsInPathOrderWithEveryAspect) {
    Library lib;
    // Give the main a nested frame so that paths [0], [1], [2,0] and [] exist.
    NodeId box = add_frame(lib.doc, lib.main.root);
    add_text(lib.doc, box, "deep");
    // Brings the new box into both instances; before this, path [2,0] does not exist in `a` and
    // the edits below would have no node to act on.
    lib.settle();
    NodeId a = lib.a;
    lib.doc.node_mut(child(lib.doc, child(lib.doc, a, 2), 0))->hidden = true;
    lib.doc.node_mut(child(lib.doc, a, 1))->content = Content::image("mine.png");
    style(lib.doc, lib.label(a), "color", "#FF0000");
    lib.doc.node_mut(lib.label(a))->content = Content::text("Hi");
    // Dropping a property that the main sets is a difference too. It is recorded with an empty
    // value, seen as "padding":"" below.
    lib.doc.node_mut(a)->style.remove("padding");
    style(lib.doc, a, "left", "40px");  // instance-local: never recorded
    lib.settle();
    // Children come before their parent, so the root's empty path is last even though it is the
    // shortest. Several aspects of one layer share a record, as the colour and text at [0] do.
    EXPECT_EQ(lib.overrides(a), R"([{"s":{"color":"#FF0000"},"t":"Hi","p":[0]},{"src":"mine.png","p":[1]},)"
                                R"({"hidden":true,"p":[2,0]},{"s":{"padding":""},"p":[]}])");

    // All of it survives a rebuild from a changed main.
    lib.doc.node_mut(lib.main.label)->content = Content::text("Other");
    // The instance has no colour override on its root, so this value must come through the rebuild
    // while the recorded differences stay.
    style(lib.doc, lib.main.root, "color", "#123456");
    lib.settle();
    EXPECT_EQ(text_of(lib.doc, lib.label(a)), "Hi");
    EXPECT_EQ(*lib.doc.get(child(lib.doc, a, 1))->content.image_src(), "mine.png");
    EXPECT_TRUE(lib.doc.get(child(lib.doc, child(lib.doc, a, 2), 0))->hidden);
    // The main still has padding, so the rebuild has to apply the empty recorded value as a
    // removal rather than skip it.
    EXPECT_EQ(style_of(lib.doc, a, "padding"), std::nullopt);
    EXPECT_EQ(style_of(lib.doc, a, "color"), "#123456");
    EXPECT_EQ(style_of(lib.doc, a, "left"), "40px");
}

TEST(ComponentReconcile, PartOfAFoldedShorthandSurvives) {
    Library lib;
    // The main writes "padding: 8px"; the instance drops one side, so it writes three longhands.
    lib.doc.node_mut(lib.a)->style.remove("padding-left");
    // Records the missing side first; the colour change after it then forces a rebuild, which has
    // to restore the three remaining sides from the record.
    lib.settle();
    style(lib.doc, lib.main.root, "color", "#123456");
    lib.settle();
    EXPECT_EQ(style_of(lib.doc, lib.a, "padding-top"), "8px");
    EXPECT_EQ(style_of(lib.doc, lib.a, "padding-left"), std::nullopt);
    EXPECT_EQ(style_of(lib.doc, lib.a, "color"), "#123456");
}

TEST(ComponentReconcile, OneTransactionEditingMainAndInstanceKeepsBoth) {
    Library lib;
    style(lib.doc, lib.main.label, "color", "#0000FF");
    lib.doc.node_mut(lib.label(lib.a))->content = Content::text("Mine");
    // Main and instance changed since the same baseline. The label of `a` still has the old colour
    // here, and a plain comparison with the new main would record that colour as an override and
    // stop it following.
    lib.settle();
    EXPECT_EQ(lib.overrides(lib.a), R"([{"t":"Mine","p":[0]}])");
    EXPECT_EQ(text_of(lib.doc, lib.label(lib.a)), "Mine");
    EXPECT_EQ(style_of(lib.doc, lib.label(lib.a), "color"), "#0000FF");
    EXPECT_EQ(style_of(lib.doc, lib.label(lib.b), "color"), "#0000FF");

    // The same property on both sides: the instance's value is its own.
    style(lib.doc, lib.main.label, "color", "#00FF00");
    style(lib.doc, lib.label(lib.b), "color", "#FF0000");
    // Both labels started from #0000FF. `b` was edited and keeps red, while `a` was not and takes
    // the main's green.
    lib.settle();
    EXPECT_EQ(style_of(lib.doc, lib.label(lib.b), "color"), "#FF0000");
    EXPECT_EQ(style_of(lib.doc, lib.label(lib.a), "color"), "#00FF00");

    // The instance takes the value the main is leaving: still the instance's own edit.
    style(lib.doc, lib.main.label, "color", "#0000FF");
    style(lib.doc, lib.label(lib.b), "color", "#00FF00");
    // The main goes from #00FF00 to #0000FF while `b` goes from #FF0000 to #00FF00. `b` now equals
    // the main's old value, but it differs from its own earlier one, so it counts as an edit and
    // not as a layer that lags behind.
    lib.settle();
    EXPECT_EQ(style_of(lib.doc, lib.label(lib.b), "color"), "#00FF00");
    EXPECT_EQ(lib.overrides(lib.b), R"([{"s":{"color":"#00FF00"},"p":[0]}])");
    EXPECT_EQ(style_of(lib.doc, lib.label(lib.a), "color"), "#0000FF");
}

TEST(ComponentReconcile, UndoOfAMainEditLeavesNoOverrides) {
    Library lib;
    lib.doc.checkpoint();
    lib.doc.node_mut(lib.main.label)->content = Content::text("Changed");
    lib.settle();
    ASSERT_EQ(text_of(lib.doc, lib.label(lib.a)), "Changed");
    ASSERT_TRUE(lib.doc.undo());
    // The undo changes the document but not `seen`, which still describes the state after the
    // edit. Main and instances therefore both look changed, and the restored text must not be
    // recorded as an override.
    lib.settle();
    EXPECT_EQ(text_of(lib.doc, lib.label(lib.a)), "Label");
    EXPECT_EQ(lib.overrides(lib.a), std::nullopt);
    // The instances still follow the main afterwards.
    lib.doc.node_mut(lib.main.label)->content = Content::text("Again");
    lib.settle();
    EXPECT_EQ(text_of(lib.doc, lib.label(lib.a)), "Again");
}

TEST(ComponentReconcile, RevertedTransactionCountsAsUnchanged) {
    Library lib;
    lib.doc.checkpoint();
    lib.doc.node_mut(lib.label(lib.a))->content = Content::text("Mine");
    lib.settle();
    lib.doc.revert_checkpoint();
    // After the revert, `seen` still describes the edited instance. Recording the revisions anew
    // brings it back in line with the document, so the next settle() finds nothing to do.
    baseline(lib.doc, lib.seen);
    const std::uint64_t before = lib.doc.version();
    lib.settle();
    EXPECT_EQ(lib.doc.version(), before);
    EXPECT_EQ(text_of(lib.doc, lib.label(lib.a)), "Label");
}

TEST(ComponentReconcile, NestedComponentsPropagateInLaterPasses) {
    Document doc;
    Baseline seen;
    ButtonMain button = add_button(doc);
    NodeId card = add_frame(doc, std::nullopt, {0, 300});
    std::string card_id = create_component(doc, card).value();
    NodeId inner = create_instance(doc, button.component, 0, 0).value();
    // Puts a button instance inside the card's main, so a change to the button has to reach card
    // instances by way of the card.
    doc.move_node(inner, card, std::nullopt, {});
    reconcile(doc, seen);
    NodeId card_instance = create_instance(doc, card_id, 500, 300).value();
    reconcile(doc, seen);

    doc.node_mut(button.label)->content = Content::text("Nested");
    // One call has to carry the text through two levels: the button's change rebuilds `inner`,
    // which changes the card's main, which in turn makes `card_instance` out of date.
    reconcile(doc, seen);
    EXPECT_EQ(text_of(doc, child(doc, inner, 0)), "Nested");
    // Fetched after the reconcile, since rebuilding the card instance may have replaced this
    // layer.
    NodeId copied_inner = child(doc, card_instance, 0);
    EXPECT_EQ(instance_of(doc, copied_inner), button.component);
    EXPECT_EQ(text_of(doc, child(doc, copied_inner, 0)), "Nested");
    // The nested text came from the main's side, so it must not be recorded as the card instance's
    // own difference.
    EXPECT_EQ(attr_of(doc, card_instance, OVERRIDES_ATTR), std::nullopt);
}

TEST(ComponentReconcile, InstanceInsideItsOwnMainIsNeverRebuiltFromIt) {
    Document doc;
    Baseline seen;
    ButtonMain main = add_button(doc);
    NodeId inside = create_instance(doc, main.component, 0, 0).value();
    // The main now has three children, the third being an instance that was copied when there were
    // two. Rebuilding it from this main would put a copy of itself inside it, and again on each
    // later edit.
    doc.move_node(inside, main.root, std::nullopt, {});
    reconcile(doc, seen);
    const std::size_t count = doc.nodes().size();
    for (int i = 0; i < 5; ++i) {
        doc.node_mut(main.label)->content = Content::text("edit " + std::to_string(i));
        reconcile(doc, seen);
    }
    EXPECT_EQ(doc.nodes().size(), count);
    // Still the two layers it was created with; a rebuild from the present main would have given
    // three.
    EXPECT_EQ(doc.children(inside).size(), 2u);
}

TEST(ComponentReconcile, DeletedComponentsLeaveTheBaseline) {
    Library lib;
    // The main and its two instances; all three must be gone once their nodes are removed, or the
    // baseline would keep growing with dead ids.
    ASSERT_EQ(lib.seen.revisions.size(), 3u);
    lib.doc.remove(lib.a);
    lib.doc.remove(lib.b);
    lib.doc.remove(lib.main.root);
    lib.settle();
    EXPECT_TRUE(lib.seen.revisions.empty());
}

TEST(ComponentReconcile, MalformedOverridesFromAFileAreHarmless) {
    Library lib;
    // The array is never closed, so the text as a whole is not valid JSON although its first entry
    // looks usable.
    set_attr(lib.doc, lib.a, OVERRIDES_ATTR, R"([{"t":"x","p":[0]},{"s":[1,2]},"junk")");
    lib.settle();
    // The instance's own edit replaced the unreadable text with its true differences (none).
    EXPECT_EQ(lib.overrides(lib.a), std::nullopt);
    // Nesting this deep would exhaust the stack of a recursive reader without a depth limit. The
    // main is edited in the same step, so the rebuild has to cope with the unreadable attribute as
    // well.
    set_attr(lib.doc, lib.a, OVERRIDES_ATTR, std::string(50000, '[') + "{");
    lib.doc.node_mut(lib.main.label)->content = Content::text("Still");
    lib.settle();
    EXPECT_EQ(text_of(lib.doc, lib.label(lib.a)), "Still");
}

// ---- Edits the model cannot hold ----

TEST(ComponentGuards, StructuralEditsBelowAnInstanceRootAreRefused) {
    Library lib;
    const std::string label = lib.label(lib.a).to_string();
    EXPECT_EQ(structural_edit_refusal(lib.doc, lib.label(lib.a)),
              label + " is inside an instance of Button; detach it first");
    // The two guards differ at the instance root: structural_edit_refusal asks about the node
    // itself, which may change, while insertion_refusal asks about a new parent, and adding a
    // child would alter the instance's layers.
    EXPECT_EQ(insertion_refusal(lib.doc, lib.a),
              lib.a.to_string() + " is inside an instance of Button; detach it first");
    EXPECT_EQ(insertion_refusal(lib.doc, lib.label(lib.a)),
              label + " is inside an instance of Button; detach it first");
    // The instance root itself, the main and plain frames may change.
    EXPECT_EQ(structural_edit_refusal(lib.doc, lib.a), std::nullopt);
    EXPECT_EQ(structural_edit_refusal(lib.doc, lib.main.label), std::nullopt);
    EXPECT_EQ(insertion_refusal(lib.doc, lib.main.root), std::nullopt);
    // Detached, the layers are ordinary.
    detach(lib.doc, lib.a);
    EXPECT_EQ(structural_edit_refusal(lib.doc, lib.label(lib.a)), std::nullopt);
}

TEST(ComponentGuards, IndirectCyclesAreRefused) {
    Document doc;
    NodeId a = add_frame(doc);
    doc.node_mut(a)->name = "Alpha";
    NodeId b = add_frame(doc);
    doc.node_mut(b)->name = "Beta";
    std::string a_id = create_component(doc, a).value();
    std::string b_id = create_component(doc, b).value();
    NodeId b_in_a = create_instance(doc, b_id, 0, 0).value();
    // Alpha's main now contains a Beta instance, so any Alpha instance placed in Beta closes the
    // loop Beta, Alpha, Beta.
    doc.move_node(b_in_a, a, std::nullopt, {});
    NodeId a_loose = create_instance(doc, a_id, 0, 0).value();
    NodeId holder = add_frame(doc);
    // A plain frame around the Alpha instance: the guard has to search the whole moved subtree,
    // not just its root.
    doc.move_node(a_loose, holder, std::nullopt, {});

    const NodeId moving[] = {a_loose};
    EXPECT_EQ(cycle_refusal(doc, moving, b),
              a_loose.to_string() + " can't go inside Beta: Beta would contain an instance of itself");
    const NodeId wrapped[] = {holder};
    EXPECT_EQ(cycle_refusal(doc, wrapped, b),
              holder.to_string() + " can't go inside Beta: Beta would contain an instance of itself");
    EXPECT_EQ(cycle_refusal(doc, moving, a),
              a_loose.to_string() + " can't go inside Alpha: Alpha would contain an instance of itself");
    const NodeId b_instance[] = {create_instance(doc, b_id, 0, 0).value()};
    // The holder belongs to no main, so an instance may go there even though an Alpha instance is
    // already inside it.
    EXPECT_EQ(cycle_refusal(doc, b_instance, holder), std::nullopt);
    EXPECT_NE(cycle_refusal(doc, b_instance, b), std::nullopt);
}

TEST(ComponentGuards, ReconcileSkipsRebuildsOfACycleItMeets) {
    // A file may already hold the cycle: Alpha holds an instance of Beta and Beta one of Alpha.
    Document doc;
    Baseline seen;
    NodeId a = add_frame(doc);
    add_text(doc, a, "alpha");
    NodeId b = add_frame(doc);
    NodeId b_text = add_text(doc, b, "beta");
    set_attr(doc, a, COMPONENT_ATTR, "ca");
    set_attr(doc, b, COMPONENT_ATTR, "cb");
    // The attributes are set by hand on empty frames, which builds the loop without going through
    // create_instance or the guards.
    NodeId b_in_a = add_frame(doc, a);
    set_attr(doc, b_in_a, INSTANCE_ATTR, "cb");
    NodeId a_in_b = add_frame(doc, b);
    set_attr(doc, a_in_b, INSTANCE_ATTR, "ca");
    NodeId loose = create_instance(doc, "ca", 0, 0).value();
    reconcile(doc, seen);

    // Counted after the first reconcile, so the limit below measures growth caused by the edits
    // alone.
    const std::size_t start = doc.nodes().size();
    for (int i = 0; i < 20; ++i) {
        doc.node_mut(b_text)->content = Content::text("beta " + std::to_string(i));
        reconcile(doc, seen);
        doc.node_mut(child(doc, a, 0))->content = Content::text("alpha " + std::to_string(i));
        reconcile(doc, seen);
    }
    // Twenty rounds against an allowance of 16: growth of even one node per round would exceed it,
    // while a few nodes added once are accepted.
    EXPECT_LE(doc.nodes().size(), start + 16);
    // Instances outside the cycle still follow.
    EXPECT_EQ(text_of(doc, child(doc, loose, 0)), "alpha 19");
}

}  // namespace
}  // namespace design_core
