// Flexbox layout speed: full layout and one-leaf relayout of flex trees of 1,000, 10,000 and 100,000 nodes in
// three shapes. box_layout_flex_chromium.mjs builds the same trees as HTML and times Chromium's style
// and layout of them; the two generators must stay in step (same recipe, same 31-bit LCG).
//
//   wide:  a column of rows; each row wraps 99 fixed-size leaves.
//   deep:  chains 50 containers deep, alternating row and column, each holding a leaf and the next container.
//   mixed: a seeded random tree of row, column and wrapping containers (depth at most 8) over sized leaves.

#include <vector>

#include "layout_tree_bench.h"

namespace {

using namespace layout_bench;

BoxStyle leaf_style(Lcg& rng) {
    BoxStyle s;
    s.size = {Dimension::length(static_cast<float>(10 + rng.below(41))),
              Dimension::length(static_cast<float>(10 + rng.below(21)))};
    s.flex_grow = static_cast<float>(rng.below(2));
    return s;
}

BoxStyle container_style(FlexDirection direction, FlexWrap wrap) {
    BoxStyle s;
    s.display = Display::Flex;
    s.flex_direction = direction;
    s.flex_wrap = wrap;
    return s;
}

NodeId add_leaf(BenchTree& t, Lcg& rng) {
    return t.add_leaf(leaf_style(rng));
}

void finish_root(BenchTree& t, FlexDirection direction, const std::vector<NodeId>& children) {
    BoxStyle root = container_style(direction, FlexWrap::NoWrap);
    root.size.width = Dimension::length(1000);
    t.root = t.add_container(root, children);
}

void build_wide(BenchTree& t, std::size_t n) {
    Lcg rng{1};
    std::vector<NodeId> rows;
    while (t.nodes + 100 <= n) {
        std::vector<NodeId> items;
        for (int i = 0; i < 99; ++i) items.push_back(add_leaf(t, rng));
        rows.push_back(t.add_container(container_style(FlexDirection::Row, FlexWrap::Wrap), items));
    }
    finish_root(t, FlexDirection::Column, rows);
}

void build_deep(BenchTree& t, std::size_t n) {
    Lcg rng{2};
    std::vector<NodeId> chains;
    while (t.nodes + 100 <= n) {
        NodeId inner = add_leaf(t, rng);
        for (int level = 0; level < 50; ++level) {
            const FlexDirection d = level % 2 ? FlexDirection::Column : FlexDirection::Row;
            const NodeId leaf = add_leaf(t, rng);
            inner = t.add_container(container_style(d, FlexWrap::NoWrap), {leaf, inner});
        }
        chains.push_back(inner);
    }
    finish_root(t, FlexDirection::Row, chains);
}

NodeId build_mixed_node(BenchTree& t, Lcg& rng, int depth, std::size_t budget_end) {
    if (depth >= 8 || t.nodes + 8 > budget_end || rng.below(10) < 3) return add_leaf(t, rng);
    const int count = 2 + rng.below(5);
    const FlexDirection d = rng.below(2) ? FlexDirection::Column : FlexDirection::Row;
    const FlexWrap w = rng.below(3) == 0 ? FlexWrap::Wrap : FlexWrap::NoWrap;
    std::vector<NodeId> children;
    for (int i = 0; i < count; ++i) children.push_back(build_mixed_node(t, rng, depth + 1, budget_end));
    return t.add_container(container_style(d, w), children);
}

void build_mixed(BenchTree& t, std::size_t n) {
    Lcg rng{3};
    std::vector<NodeId> top;
    while (t.nodes + 8 < n) top.push_back(build_mixed_node(t, rng, 1, n - 1));
    finish_root(t, FlexDirection::Row, top);
}

BENCHMARK_CAPTURE(full_layout, wide, build_wide)->Apply(size_args);
BENCHMARK_CAPTURE(full_layout, deep, build_deep)->Apply(size_args);
BENCHMARK_CAPTURE(full_layout, mixed, build_mixed)->Apply(size_args);
BENCHMARK_CAPTURE(one_leaf_relayout, wide, build_wide)->Apply(size_args)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(one_leaf_relayout, deep, build_deep)->Apply(size_args)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(one_leaf_relayout, mixed, build_mixed)->Apply(size_args)->Unit(benchmark::kMicrosecond);

}  // namespace
