#include <gtest/gtest.h>

#include "test_host.h"

namespace box_layout_test {
namespace {

TEST(CacheTest, ASecondIdenticalRequestIsAnsweredFromTheCache) {
    Tree tree;
    CountingHost host(tree);
    NodeId leaf = tree.new_leaf({});
    LayoutInput request;
    request.run_mode = RunMode::ComputeSize;
    request.axis = RequestedAxis::Horizontal;
    request.available_space = {AvailableSpace::min_content(), AvailableSpace::max_content()};
    host.layout_child(leaf, request, nullptr);
    EXPECT_EQ(host.misses, 1);
    EXPECT_EQ(host.measures, 1);
    host.layout_child(leaf, request, nullptr);
    EXPECT_EQ(host.hits, 1);
    EXPECT_EQ(host.measures, 1);
    // A different available space is a different key.
    request.available_space.width = AvailableSpace::max_content();
    host.layout_child(leaf, request, nullptr);
    EXPECT_EQ(host.misses, 2);
}

TEST(CacheTest, AFinalLayoutAnswersSizeRequestsButNotTheReverse) {
    Tree tree;
    CountingHost host(tree);
    NodeId leaf = tree.new_leaf({});
    LayoutInput request;
    request.run_mode = RunMode::ComputeSize;
    request.known_dimensions = {10.0f, std::nullopt};
    host.layout_child(leaf, request, nullptr);
    request.run_mode = RunMode::PerformLayout;
    host.layout_child(leaf, request, nullptr);
    EXPECT_EQ(host.misses, 2);
    request.run_mode = RunMode::ComputeSize;
    host.layout_child(leaf, request, nullptr);
    EXPECT_EQ(host.hits, 1);
}

TEST(CacheTest, RelayoutOfACleanTreeHitsTheRootCache) {
    Tree tree;
    CountingHost host(tree);
    NodeId a = tree.new_leaf(sized(10, 10)), b = tree.new_leaf(sized(20, 20));
    std::vector<NodeId> kids{a, b};
    NodeId root = tree.new_with_children(sized(100, 100), kids);
    layout_root(host, root);
    const int misses = host.misses;
    layout_root(host, root);
    EXPECT_EQ(host.misses, misses);
    EXPECT_EQ(host.hits, 1);
}

TEST(CacheTest, DirtyMarkClearsTheNodeAndItsAncestorsOnly) {
    Tree tree;
    CountingHost host(tree);
    NodeId leaf = tree.new_leaf(sized(10, 10)), sibling = tree.new_leaf(sized(5, 5));
    std::vector<NodeId> inner_kids{leaf};
    NodeId inner = tree.new_with_children({}, inner_kids);
    std::vector<NodeId> kids{inner, sibling};
    NodeId root = tree.new_with_children(sized(100, 100), kids);
    layout_root(host, root);
    for (NodeId n : {leaf, sibling, inner, root}) EXPECT_FALSE(tree.cache_is_empty(n));
    tree.mark_dirty(leaf);
    EXPECT_TRUE(tree.cache_is_empty(leaf));
    EXPECT_TRUE(tree.cache_is_empty(inner));
    EXPECT_TRUE(tree.cache_is_empty(root));
    EXPECT_FALSE(tree.cache_is_empty(sibling));

    // Relayout: only the dirty path misses. The leaf answers as before, so inner's and the root's earlier
    // answers stand, and the clean sibling is not asked at all.
    host.hits = host.misses = 0;
    layout_root(host, root);
    EXPECT_EQ(host.misses, 3);  // root, inner, leaf
    EXPECT_EQ(host.hits, 0);
}

TEST(CacheTest, SetStyleMarksDirty) {
    Tree tree;
    CountingHost host(tree);
    NodeId leaf = tree.new_leaf(sized(10, 10));
    std::vector<NodeId> kids{leaf};
    NodeId root = tree.new_with_children({}, kids);
    layout_root(host, root);
    tree.set_style(leaf, sized(30, 10));
    EXPECT_TRUE(tree.cache_is_empty(root));
    layout_root(host, root);
    EXPECT_EQ(tree.unrounded_layout(root).size.width, 30);
}

TEST(CacheTest, ChangingADisplayDropsTheChildrensAnswers) {
    Tree tree;
    CountingHost host(tree);
    BoxStyle collapsing = sized(10, 10);
    collapsing.margin.top = LengthPercentageAuto::length(20);
    NodeId grandchild = tree.new_leaf(collapsing);
    std::vector<NodeId> inner_kids{grandchild};
    NodeId child = tree.new_with_children({}, inner_kids);
    std::vector<NodeId> kids{child};
    BoxStyle flex;
    flex.display = Display::Flex;
    NodeId root = tree.new_with_children(flex, kids);
    layout_root(host, root);
    tree.set_style(root, BoxStyle{});  // now a block container: the child's margins collapse through it
    EXPECT_TRUE(tree.cache_is_empty(child));
    EXPECT_FALSE(tree.cache_is_empty(grandchild));
}

}  // namespace
}  // namespace box_layout_test
