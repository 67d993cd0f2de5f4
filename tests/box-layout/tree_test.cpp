#include <gtest/gtest.h>

#include "test_host.h"

namespace box_layout_test {
namespace {

TEST(TreeTest, RemovedIdsNeverNameALiveNodeAgain) {
    Tree tree;
    NodeId a = tree.new_leaf({});
    tree.remove(a);
    NodeId b = tree.new_leaf({});
    EXPECT_EQ(a.index, b.index);  // the slot is reused...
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

}  // namespace
}  // namespace box_layout_test
