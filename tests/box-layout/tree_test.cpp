#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "test_host.h"

namespace box_layout_test {
namespace {

TEST(TreeTest, RemovedIdsNeverNameALiveNodeAgain) {
    Tree tree;
    NodeId a = tree.new_leaf({});
    tree.remove(a);
    NodeId b = tree.new_leaf({});
    EXPECT_EQ(a.index, b.index);            // the slot is reused...
    EXPECT_NE(a.generation, b.generation);  // ...under a new generation
    EXPECT_FALSE(tree.contains(a));
    EXPECT_TRUE(tree.contains(b));
}

TEST(TreeDeathTest, StaleIdStopsWithAFixedMessage) {
    Tree tree;
    NodeId a = tree.new_leaf({});
    tree.remove(a);
    tree.new_leaf({});
    EXPECT_DEATH(tree.style(a), "box-layout: stale node id");
    EXPECT_DEATH(tree.mark_dirty(a), "box-layout: stale node id");
    EXPECT_DEATH(tree.children(NodeId{}), "box-layout: stale node id");
}

TEST(TreeTest, RemoveClearsTheChildrensParentLinks) {
    Tree tree;
    NodeId c1 = tree.new_leaf({}), c2 = tree.new_leaf({});
    std::vector<NodeId> kids{c1, c2};
    NodeId p = tree.new_with_children({}, kids);
    EXPECT_EQ(tree.parent(c1), p);
    tree.remove(p);
    EXPECT_FALSE(tree.parent(c1).has_value());
    EXPECT_FALSE(tree.parent(c2).has_value());
}

TEST(TreeTest, SetChildrenDetachesFromThePreviousParent) {
    Tree tree;
    NodeId c = tree.new_leaf({});
    NodeId p1 = tree.new_leaf({}), p2 = tree.new_leaf({});
    tree.add_child(p1, c);
    std::vector<NodeId> kids{c};
    tree.set_children(p2, kids);
    EXPECT_EQ(tree.child_count(p1), 0u);
    EXPECT_EQ(tree.parent(c), p2);
    tree.clear_parent(c);
    EXPECT_EQ(tree.child_count(p2), 0u);
}

TEST(TreeTest, ContextsAreReachableMutably) {
    struct Counter : NodeContext {
        int n = 0;
    };
    Tree tree;
    NodeId a = tree.new_leaf_with_context({}, std::make_unique<Counter>());
    static_cast<Counter*>(tree.context(a))->n = 7;
    EXPECT_EQ(static_cast<Counter*>(tree.context(a))->n, 7);
    tree.remove_context(a);
    EXPECT_EQ(tree.context(a), nullptr);
}

TEST(StyleTest, EqualityIsExactToTheBit) {
    BoxStyle a, b;
    EXPECT_EQ(a, b);
    a.size.width = Dimension::length(std::numeric_limits<float>::quiet_NaN());
    b.size.width = a.size.width;
    EXPECT_EQ(a, b);  // a NaN written once compares equal to itself
    b.size.width = Dimension::length(-0.0f);
    a.size.width = Dimension::length(0.0f);
    EXPECT_NE(a, b);
    b = a;
    b.grid_template_columns.push_back(TemplateComponent::track(TrackSizing::flex(1)));
    EXPECT_NE(a, b);
}

// A formatting context's record of its last layout stays current through changes of its children, which the
// tree lists, and stops being current when the node's own inputs change, even while it is taken out.
TEST(TreeTest, AKeptLayoutRecordListsChangedChildrenUntilTheNodeItselfChanges) {
    struct Record : LayoutState {};
    Tree tree;
    const NodeId grandchild = tree.new_leaf({});
    const std::vector<NodeId> below{grandchild};
    const NodeId a = tree.new_with_children({}, below);
    const NodeId b = tree.new_leaf({}), c = tree.new_leaf({});
    const std::vector<NodeId> kids{a, b, c};
    const NodeId node = tree.new_with_children({}, kids);
    auto keep = [&] {
        Tree::KeptState kept = tree.take_layout_state(node);
        tree.keep_layout_state(node, kept.state ? std::move(kept.state) : std::make_unique<Record>(), true);
    };
    keep();
    Tree::KeptState first = tree.take_layout_state(node);
    EXPECT_TRUE(tree.take_layout_state(node).state == nullptr);  // taken out, and not yet given back
    tree.keep_layout_state(node, std::move(first.state), true);
    tree.set_style(b, sized(5, 5));
    tree.mark_dirty(grandchild);     // a's subtree
    tree.set_style(b, sized(6, 6));  // listed once
    Tree::KeptState kept = tree.take_layout_state(node);
    EXPECT_TRUE(kept.current);
    EXPECT_EQ(kept.changed_children, (std::vector<NodeId>{b, a}));
    // A child changed while the record is taken out is listed for the next layout.
    tree.set_style(c, sized(1, 1));
    tree.keep_layout_state(node, std::move(kept.state), true);
    kept = tree.take_layout_state(node);
    EXPECT_TRUE(kept.current);
    EXPECT_EQ(kept.changed_children, (std::vector<NodeId>{c}));
    tree.keep_layout_state(node, std::move(kept.state), true);

    const std::function<void()> own_changes[] = {
        [&] { tree.set_style(node, sized(3, 3)); },
        [&] { tree.add_child(node, tree.new_leaf({})); },
        [&] { tree.remove(tree.child_at(node, tree.child_count(node) - 1)); },
        [&] { tree.mark_dirty(node); },
        [&] { tree.mark_subtree_dirty(node); },
    };
    for (const auto& change : own_changes) {
        change();
        kept = tree.take_layout_state(node);
        EXPECT_FALSE(kept.current);
        EXPECT_TRUE(kept.state != nullptr);  // its memory is still the context's
        tree.keep_layout_state(node, std::move(kept.state), true);
        // And during the layout that keeps it.
        kept = tree.take_layout_state(node);
        EXPECT_TRUE(kept.current);
        change();
        tree.keep_layout_state(node, std::move(kept.state), true);
        EXPECT_FALSE(tree.take_layout_state(node).current);
        keep();
    }
}

// What a parent resolved of a child's style stands while the child's style epoch does: it must change with
// the child's style and its list of children, and with nothing a layout does.
TEST(TreeTest, AStyleEpochChangesWithTheStyleAndTheChildListAlone) {
    Tree tree;
    const NodeId leaf = tree.new_leaf({});
    const NodeId other = tree.new_leaf({});
    const NodeId node = tree.new_with_children({}, std::vector<NodeId>{leaf});
    const NodeId parent = tree.new_with_children({}, std::vector<NodeId>{node, other});
    TreeHost host(tree);
    auto lay_out = [&] {
        compute_root_layout(host, parent, {AvailableSpace::definite(100), AvailableSpace::max_content()});
    };
    lay_out();

    const std::function<void()> kept_changes[] = {
        [&] { tree.mark_dirty(node); },
        [&] { tree.mark_dirty(leaf); },
        [&] { tree.mark_subtree_dirty(parent); },
        [&] { tree.set_style(parent, sized(50, 50)); },
        lay_out,
    };
    for (const auto& change : kept_changes) {
        const std::uint64_t before = tree.style_epoch(node);
        change();
        EXPECT_EQ(tree.style_epoch(node), before);
    }
    const std::function<void()> own_changes[] = {
        [&] { tree.set_style(node, sized(3, 3)); },
        [&] { tree.add_child(node, tree.new_leaf({})); },
        [&] { tree.remove_child(node, tree.child_at(node, 0)); },
        [&] { tree.add_child(other, tree.child_at(node, 0)); },  // moved away
        [&] { tree.set_children(node, std::vector<NodeId>{leaf}); },
        [&] { tree.remove(leaf); },
    };
    for (const auto& change : own_changes) {
        const std::uint64_t before = tree.style_epoch(node);
        change();
        EXPECT_NE(tree.style_epoch(node), before);
        lay_out();
    }
}

}  // namespace
}  // namespace box_layout_test
