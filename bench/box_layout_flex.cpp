// Flexbox layout speed: full layout and one-leaf relayout of flex trees of 1,000, 10,000 and 100,000 nodes in
// three shapes. bench/box_layout_flex_chromium.mjs builds the same trees as HTML and times Chromium's style
// and layout of them; the two generators must stay in step (same recipe, same 31-bit LCG).
//
//   wide:  a column of rows; each row wraps 99 fixed-size leaves.
//   deep:  chains 50 containers deep, alternating row and column, each holding a leaf and the next container.
//   mixed: a seeded random tree of row, column and wrapping containers (depth at most 8) over sized leaves.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "box-layout/box_layout.h"

namespace {

using namespace box_layout;

// The seed and the order of the draws fix the whole tree, so a draw added, dropped or moved shifts
// the values of those after it. The product wraps modulo 2^32, which leaves the low 31 bits exact
// for the mask.
struct Lcg {
    std::uint32_t state;
    std::uint32_t next() {
        state = (state * 1103515245u + 12345u) & 0x7fffffffu;
        return state;
    }
    // Gives 0 to n - 1; n must be positive, as zero would divide by zero. Seed 1 steps to
    // 1103527590, so below(41) is 3.
    int below(int n) { return static_cast<int>(next() % static_cast<std::uint32_t>(n)); }
};

struct FlexTree {
    Tree tree;
    NodeId root;
    // In creation order, which one_leaf_relayout relies on to pick its middle leaf.
    std::vector<NodeId> leaves;
    std::size_t nodes = 0;
};

BoxStyle leaf_style(Lcg& rng) {
    BoxStyle s;
    // A braced list is evaluated left to right, so the width is drawn before the height. From seed
    // 1 the first leaf is 13 by 22 px.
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

NodeId add_leaf(FlexTree& t, Lcg& rng) {
    const NodeId id = t.tree.new_leaf(leaf_style(rng));
    t.leaves.push_back(id);
    ++t.nodes;
    return id;
}

NodeId add_container(FlexTree& t, const BoxStyle& style, const std::vector<NodeId>& children) {
    ++t.nodes;
    return t.tree.new_with_children(style, children);
}

// Goes last in each shape: it takes the finished top-level nodes and sets t.root, which the layout
// calls need.
void finish_root(FlexTree& t, FlexDirection direction, const std::vector<NodeId>& children) {
    BoxStyle root = container_style(direction, FlexWrap::NoWrap);
    root.size.width = Dimension::length(1000);
    t.root = add_container(t, root, children);
}

void build_wide(FlexTree& t, std::size_t n) {
    Lcg rng{1};
    std::vector<NodeId> rows;
    // A row adds 100 nodes, 99 leaves and itself. For n = 1,000 that makes 10 rows, and the root
    // brings the count to 1,001.
    while (t.nodes + 100 <= n) {
        std::vector<NodeId> items;
        for (int i = 0; i < 99; ++i) items.push_back(add_leaf(t, rng));
        rows.push_back(add_container(t, container_style(FlexDirection::Row, FlexWrap::Wrap), items));
    }
    finish_root(t, FlexDirection::Column, rows);
}

void build_deep(FlexTree& t, std::size_t n) {
    Lcg rng{2};
    std::vector<NodeId> chains;
    while (t.nodes + 100 <= n) {
        // Built from the inside out, since a container is created from the ids of its children.
        // The innermost leaf and 50 pairs of leaf and container make 101 nodes a chain; n = 1,000
        // gives 9 chains and, with the root, 910 nodes.
        NodeId inner = add_leaf(t, rng);
        for (int level = 0; level < 50; ++level) {
            const FlexDirection d = level % 2 ? FlexDirection::Column : FlexDirection::Row;
            const NodeId leaf = add_leaf(t, rng);
            inner = add_container(t, container_style(d, FlexWrap::NoWrap), {leaf, inner});
        }
        chains.push_back(inner);
    }
    finish_root(t, FlexDirection::Row, chains);
}

NodeId build_mixed_node(FlexTree& t, Lcg& rng, int depth, std::size_t budget_end) {
    // Eight nodes of headroom cover a container with its largest family, 1 + 6. The tests
    // short-circuit, so a leaf forced by depth or budget skips the below(10) draw. Containers
    // still being filled are not yet in t.nodes, so the budget is approximate.
    if (depth >= 8 || t.nodes + 8 > budget_end || rng.below(10) < 3) return add_leaf(t, rng);
    const int count = 2 + rng.below(5);
    const FlexDirection d = rng.below(2) ? FlexDirection::Column : FlexDirection::Row;
    const FlexWrap w = rng.below(3) == 0 ? FlexWrap::Wrap : FlexWrap::NoWrap;
    std::vector<NodeId> children;
    // The children share one generator, depth first, after this node's own draws for count,
    // direction and wrap.
    for (int i = 0; i < count; ++i) children.push_back(build_mixed_node(t, rng, depth + 1, budget_end));
    return add_container(t, container_style(d, w), children);
}

// Top-level nodes are added until fewer than 9 nodes of the budget remain. Passing n - 1 keeps one
// node for the root and lets the budget test pass at the start of each top-level node.
void build_mixed(FlexTree& t, std::size_t n) {
    Lcg rng{3};
    std::vector<NodeId> top;
    while (t.nodes + 8 < n) top.push_back(build_mixed_node(t, rng, 1, n - 1));
    finish_root(t, FlexDirection::Row, top);
}

enum Shape { Wide, Deep, Mixed };

void build(FlexTree& t, Shape shape, std::size_t n) {
    switch (shape) {
        case Wide:
            build_wide(t, n);
            break;
        case Deep:
            build_deep(t, n);
            break;
        case Mixed:
            build_mixed(t, n);
            break;
    }
}

// The width is bounded at 1000 px, like the root's own; the height is left to the content.
const Size<AvailableSpace> kViewport{AvailableSpace::definite(1000), AvailableSpace::max_content()};

void full_layout(benchmark::State& state, Shape shape) {
    FlexTree t;
    build(t, shape, static_cast<std::size_t>(state.range(0)));
    TreeHost host(t.tree);
    for (auto _ : state) {
        state.PauseTiming();
        // Without this the later iterations could be answered from the layout before. It runs with
        // the clock paused, so the marking is not measured.
        for (NodeId leaf : t.leaves) t.tree.mark_dirty(leaf);
        state.ResumeTiming();
        compute_root_layout(host, t.root, kViewport);
    }
    state.counters["nodes"] = static_cast<double>(t.nodes);
}

void one_leaf_relayout(benchmark::State& state, Shape shape) {
    FlexTree t;
    build(t, shape, static_cast<std::size_t>(state.range(0)));
    TreeHost host(t.tree);
    // Untimed, so that the loop measures relayouts and not the first layout.
    compute_root_layout(host, t.root, kViewport);
    const NodeId leaf = t.leaves[t.leaves.size() / 2];
    // A copy of the leaf's own style, so height and flex_grow stay as they were built.
    BoxStyle style = t.tree.style(leaf);
    float width = 10;
    for (auto _ : state) {
        // A new width each time, so the relayout cannot be answered by the old layout.
        width = width == 10 ? 11 : 10;
        style.size.width = Dimension::length(width);
        // Inside the timed region: the figure includes the style change as well as the layout.
        t.tree.set_style(leaf, style);
        compute_root_layout(host, t.root, kViewport);
    }
    // The real count, as the shapes only approximate the requested size.
    state.counters["nodes"] = static_cast<double>(t.nodes);
}

void args(benchmark::internal::Benchmark* b) {
    b->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
}

BENCHMARK_CAPTURE(full_layout, wide, Wide)->Apply(args);
BENCHMARK_CAPTURE(full_layout, deep, Deep)->Apply(args);
BENCHMARK_CAPTURE(full_layout, mixed, Mixed)->Apply(args);
// Unit comes after Apply because args sets milliseconds and the later call wins.
BENCHMARK_CAPTURE(one_leaf_relayout, wide, Wide)->Apply(args)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(one_leaf_relayout, deep, Deep)->Apply(args)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(one_leaf_relayout, mixed, Mixed)->Apply(args)->Unit(benchmark::kMicrosecond);

}  // namespace
