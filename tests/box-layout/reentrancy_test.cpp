#include <gtest/gtest.h>

#include <functional>

#include "test_host.h"

namespace box_layout_test {
namespace {

// A text leaf measures its inline objects through layout_child while it is itself being measured.
TEST(ReentrancyTest, NestedLayoutFromInsideAMeasureCallback) {
    Tree tree;
    CountingHost host(tree);
    NodeId object = tree.new_leaf(sized(24, 12));  // not in the tree: owned by the text
    NodeId text = tree.new_leaf({});
    NodeId filler = tree.new_leaf(sized(5, 5));
    std::vector<NodeId> kids{filler, text};
    NodeId root = tree.new_with_children(sized(200, 100), kids);
    host.on_measure = [&](NodeId n, OptSize known, Size<AvailableSpace> available) -> Size<float> {
        if (!(n == text)) return {known.width.value_or(0), known.height.value_or(0)};
        LayoutInput r;
        r.run_mode = RunMode::ComputeSize;
        r.available_space = {AvailableSpace::max_content(), AvailableSpace::max_content()};
        const float a = host.layout_child(object, r, nullptr).size.width;
        r.available_space.width = AvailableSpace::min_content();
        const float b = host.layout_child(object, r, nullptr).size.width;
        r.run_mode = RunMode::PerformLayout;
        r.known_dimensions.width = a;
        const float h = host.layout_child(object, r, nullptr).size.height;
        (void)available;
        return {a + b, h};
    };
    layout_root(host, root);
    EXPECT_EQ(tree.unrounded_layout(text).size, (Size<float>{200, 12}));
    EXPECT_FALSE(tree.cache_is_empty(object));  // the nested requests were cached
    EXPECT_EQ(tree.unrounded_layout(text).location.y, 5);
}

// A child-layout hook rewrites a node's style and marks it dirty while its ancestors are mid-layout,
// as table column sizing does. The ancestors must hold nothing into the tree across the call.
TEST(ReentrancyTest, StyleRewriteAndDirtyMarkInsideTheHook) {
    Tree tree;
    CountingHost host(tree);
    NodeId cell = tree.new_leaf(sized(10, 10));
    std::vector<NodeId> table_kids{cell};
    NodeId table = tree.new_with_children({}, table_kids);
    NodeId after = tree.new_leaf(sized(10, 7));
    std::vector<NodeId> kids{table, after};
    NodeId root = tree.new_with_children({}, kids);
    // Many siblings make the root's child storage reallocate if the hook adds nodes.
    int rewrites = 0;
    host.before_child = [&](NodeId n, const LayoutInput& input) {
        if (!(n == table) || input.run_mode != RunMode::PerformLayout) return;
        BoxStyle s = tree.style(table);
        BoxStyle wanted = s;
        wanted.size.height = Dimension::length(40);
        if (!(s == wanted)) {
            tree.set_style(table, wanted);  // marks the table and the root dirty, mid-layout
            ++rewrites;
            for (int i = 0; i < 100; ++i) tree.new_leaf({});  // grows the node storage
        }
    };
    layout_root(host, root);
    EXPECT_EQ(rewrites, 1);
    EXPECT_EQ(tree.unrounded_layout(table).size.height, 40);
    EXPECT_EQ(tree.unrounded_layout(after).location.y, 40);
    // The root stored its answer after the hook cleared its cache: the next pass needs no rewrite.
    layout_root(host, root);
    EXPECT_EQ(rewrites, 1);
    EXPECT_EQ(tree.unrounded_layout(after).location.y, 40);
}

TEST(ReentrancyTest, MutationBetweenPasses) {
    Tree tree;
    CountingHost host(tree);
    NodeId a = tree.new_leaf(sized(10, 10));
    NodeId b = tree.new_leaf(sized(10, 10));
    std::vector<NodeId> kids{a, b};
    NodeId root = tree.new_with_children({}, kids);
    layout_root(host, root);
    BoxStyle s = tree.style(a);
    s.margin.bottom = LengthPercentageAuto::length(15);
    tree.set_style(a, s);
    layout_root(host, root);
    EXPECT_EQ(tree.unrounded_layout(b).location.y, 25);
    std::vector<NodeId> swapped{b, a};
    tree.set_children(root, swapped);
    layout_root(host, root);
    EXPECT_EQ(tree.unrounded_layout(a).location.y, 10);
    tree.remove(b);
    layout_root(host, root);
    EXPECT_EQ(tree.unrounded_layout(root).size.height, 25);
}

// A flex container of several items keeps what its items answered from one layout to the next (flex.cpp),
// where the host lets it (a TreeHost does). A measure hook that restyles a leaf the container measured
// already changes that leaf mid-layout; once the host marks the leaf dirty again, the next layout gives what
// a tree styled so from the start gets: nothing the container kept from before the change stands.
TEST(ReentrancyTest, AFlexContainerKeepsNoAnswerFromBeforeAHookChange) {
    struct MeasuringHost : TreeHost {
        using TreeHost::TreeHost;
        std::function<void(NodeId)> on_measure;
        Size<float> measure(NodeId node, OptSize known, Size<AvailableSpace>) override {
            if (on_measure) on_measure(node);
            const float w = static_cast<float>(tree().style(node).flex_basis.value);  // the leaf's "text"
            return {known.width.value_or(w), known.height.value_or(10)};
        }
    };
    auto build = [](Tree& tree, std::vector<NodeId>& leaves, std::vector<NodeId>& boxes, float third) {
        for (int i = 0; i < 6; ++i) {
            BoxStyle text;  // sized by `measure`, from its flex basis
            text.flex_basis = Dimension::length(i == 2 ? third : 10.0f + static_cast<float>(i));
            leaves.push_back(tree.new_leaf(text));
            BoxStyle box;
            box.display = Display::Flex;
            box.flex_direction = FlexDirection::Column;
            const std::vector<NodeId> kids{leaves.back()};
            boxes.push_back(tree.new_with_children(box, kids));
        }
        BoxStyle row;
        row.display = Display::Flex;
        row.size.width = Dimension::length(60);
        return tree.new_with_children(row, boxes);
    };
    Tree tree;
    MeasuringHost host(tree);
    ASSERT_TRUE(host.child_answers_may_be_kept());
    std::vector<NodeId> leaves, boxes;
    const NodeId root = build(tree, leaves, boxes, 12);
    layout_root(host, root);
    int rewrites = 0;
    host.on_measure = [&](NodeId n) {
        if (!(n == leaves[3]) || rewrites > 0) return;
        BoxStyle text = tree.style(leaves[2]);
        text.flex_basis = Dimension::length(40);
        tree.set_style(leaves[2], text);  // while the row measures the fourth box
        ++rewrites;
    };
    BoxStyle text = tree.style(leaves[3]);
    text.flex_basis = Dimension::length(20);
    tree.set_style(leaves[3], text);
    layout_root(host, root);
    EXPECT_EQ(rewrites, 1);
    tree.mark_dirty(leaves[2]);
    layout_root(host, root);

    Tree fresh_tree;
    MeasuringHost fresh(fresh_tree);
    std::vector<NodeId> fresh_leaves, fresh_boxes;
    const NodeId fresh_root = build(fresh_tree, fresh_leaves, fresh_boxes, 40);
    fresh_tree.set_style(fresh_leaves[3], text);
    layout_root(fresh, fresh_root);
    for (std::size_t i = 0; i < leaves.size(); ++i) {
        EXPECT_EQ(tree.unrounded_layout(boxes[i]).location,
                  fresh_tree.unrounded_layout(fresh_boxes[i]).location)
            << i;
        EXPECT_EQ(tree.unrounded_layout(boxes[i]).size, fresh_tree.unrounded_layout(fresh_boxes[i]).size)
            << i;
        EXPECT_EQ(tree.unrounded_layout(leaves[i]).size, fresh_tree.unrounded_layout(fresh_leaves[i]).size)
            << i;
    }
}

}  // namespace
}  // namespace box_layout_test
