/*
 * Feeds the layout engine extreme input and checks that it stays finite in time, repeatable and
 * bounded in work. One test fills a tree with NaN, infinite and negative values, lays it out under
 * several available spaces, and compares the raw result bits of two runs. The others check that
 * negative edges clamp to zero and that chains 512 containers deep lay out with the expected
 * widths. Every test builds its own tree and host, so no cached result passes between tests.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "test_host.h"

namespace box_layout_test {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Builds a tree whose styles are full of NaN, infinite and negative values.
NodeId hostile_tree(Tree& tree) {
    // 1e30f is finite, but its square overflows a float to infinity; -1e-30f is a negative so
    // small that it vanishes when added to ordinary lengths.
    const float values[] = {kNaN, kInf, -kInf, -50, 0, 1e30f, -1e-30f, 17};
    std::vector<NodeId> kids;
    int k = 0;
    // The counter runs on across boxes, so the same field gets different values from box to box.
    // Box 0 draws 21 values, and 21 % 8 = 5, so box 1 starts with a width of 1e30f.
    auto v = [&] { return values[(k++) % 8]; };
    for (int i = 0; i < 24; ++i) {
        BoxStyle s;
        s.size = {Dimension::length(v()), (i % 3) ? Dimension::auto_() : Dimension::percent(v())};
        s.min_size.width = Dimension::length(v());
        s.max_size.height = Dimension::length(v());
        s.margin = {LengthPercentageAuto::length(v()), LengthPercentageAuto::auto_(),
                    LengthPercentageAuto::length(v()), LengthPercentageAuto::percent(v())};
        s.padding = {LengthPercentage::length(v()), LengthPercentage::percent(v()),
                     LengthPercentage::length(v()), LengthPercentage::length(v())};
        s.border = {v(), v(), v(), v()};
        s.inset = {LengthPercentageAuto::length(v()), LengthPercentageAuto::length(v()),
                   LengthPercentageAuto::auto_(), LengthPercentageAuto::length(v())};
        // The differing periods mix the features: box 0 gets all four, box 12 is absolute and
        // shrink-to-fit, box 1 has none.
        if (i % 4 == 0) s.position = Position::Absolute;
        if (i % 5 == 0) s.aspect_ratio = v();
        if (i % 6 == 0) s.shrink_to_fit = true;
        if (i % 7 == 0) s.overflow = {Overflow::Hidden, Overflow::Hidden};
        NodeId leaf = tree.new_leaf(sized(v(), v()));
        std::vector<NodeId> inner{leaf};
        kids.push_back(tree.new_with_children(s, inner));
    }
    BoxStyle root;
    root.size.width = Dimension::length(kNaN);
    return tree.new_with_children(root, kids);
}

std::vector<std::uint32_t> bits_of(Tree& tree, NodeId root) {
    std::vector<std::uint32_t> out;
    std::vector<NodeId> stack{root};
    while (!stack.empty()) {
        NodeId n = stack.back();
        stack.pop_back();
        const Layout& l = tree.unrounded_layout(n);
        for (float f : {l.location.x, l.location.y, l.size.width, l.size.height, l.content_size.width,
                        l.content_size.height}) {
            // Bits are compared because NaN is unequal to itself: as floats, two identical runs
            // would differ wherever a result is NaN.
            std::uint32_t b;
            std::memcpy(&b, &f, 4);
            out.push_back(b);
        }
        for (NodeId c : tree.children(n)) stack.push_back(c);
    }
    return out;
}

TEST(RobustnessTest, HostileInputsNeverCrashOrHangAndAreDeterministic) {
    std::vector<std::uint32_t> first;
    for (int run = 0; run < 2; ++run) {
        // A fresh tree per run means the second run starts from the same state as the first.
        Tree tree;
        CountingHost host(tree);
        NodeId root = hostile_tree(tree);
        for (AvailableSpace a :
             {AvailableSpace::definite(kNaN), AvailableSpace::definite(-kInf), AvailableSpace::definite(-10),
              AvailableSpace::min_content(), AvailableSpace::max_content(), AvailableSpace::definite(500)}) {
            tree.mark_dirty(root);
            compute_root_layout(host, root, {a, a});
        }
        // Read once after the six passes, so the bits come from the last one, with 500 available
        // on both axes.
        std::vector<std::uint32_t> bits = bits_of(tree, root);
        if (run == 0)
            first = bits;
        else
            EXPECT_EQ(bits, first);  // the same inputs give the same bits
    }
}

TEST(RobustnessTest, PaddingAndBorderNeverGoNegative) {
    Tree tree;
    CountingHost host(tree);
    BoxStyle s;
    s.padding.left = LengthPercentage::length(-20);
    s.border.right = -5;
    s.size.width = Dimension::length(-30);
    NodeId n = tree.new_leaf(s);
    layout_root(host, n);
    EXPECT_EQ(tree.unrounded_layout(n).size.width, 0);
    EXPECT_EQ(tree.unrounded_layout(n).padding.left, 0);
    EXPECT_EQ(tree.unrounded_layout(n).border.right, 0);
}

TEST(RobustnessTest, DocumentDepthNestingLaysOut) {
    // The document model caps nesting at 512 levels; recursion follows the depth.
    Tree tree;
    CountingHost host(tree);
    NodeId node = tree.new_leaf(sized(10, 10));
    for (int i = 0; i < 512; ++i) {
        BoxStyle s;
        s.margin.top = LengthPercentageAuto::length(1);
        s.padding.left = LengthPercentage::length(1);
        std::vector<NodeId> kids{node};
        node = tree.new_with_children(s, kids);
    }
    layout_root(host, node);
    EXPECT_EQ(tree.unrounded_layout(node).size.width, 10 + 512);  // one px of padding per level
}

TEST(RobustnessTest, FlexAndGridNestingToDocumentDepthLaysOut) {
    // Flex and grid containers measure their items before laying them out, so each level asks the next
    // several times over: the depth the document allows must still fit the stack, and the answers come
    // from the cache rather than from a walk down the whole chain per question.
    for (int kind = 0; kind < 3; ++kind) {
        Tree tree;
        CountingHost host(tree);
        NodeId node = tree.new_leaf(sized(10, 10));
        for (int i = 0; i < 512; ++i) {
            BoxStyle s;
            // Kind 0 is all flex, kind 1 all grid, and kind 2 alternates, with flex at even
            // levels.
            const int level_kind = kind == 2 ? i % 2 : kind;
            s.display = level_kind == 0 ? Display::Flex : Display::Grid;
            s.flex_direction = i % 3 == 0 ? FlexDirection::Column : FlexDirection::Row;
            s.padding.left = LengthPercentage::length(1);
            // The zero-width sibling gives each container two items without adding to the minimum
            // width of 522.
            std::vector<NodeId> kids{tree.new_leaf(sized(0, 1)), node};
            node = tree.new_with_children(s, kids);
        }
        layout_root(host, node);
        SCOPED_TRACE(kind);
        EXPECT_GE(tree.unrounded_layout(node).size.width, 10 + 512);
        // The bound is 12288, or 24 misses per level. If each level put just two uncached
        // questions to the next, level 14 alone would get 16384.
        EXPECT_LT(host.misses, 512u * 24) << host.misses;
    }
}

}  // namespace
}  // namespace box_layout_test
