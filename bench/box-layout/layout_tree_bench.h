#pragma once
// What the flex and grid layout benchmarks share: the generator the Chromium timing scripts mirror (a 31-bit
// LCG), the tree being built, and the two timed loops.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "box-layout/box_layout.h"
#include "box-layout/digest.h"

namespace layout_bench {

using namespace box_layout;

struct Lcg {
    std::uint32_t state;
    std::uint32_t next() {
        state = (state * 1103515245u + 12345u) & 0x7fffffffu;
        return state;
    }
    int below(int n) { return static_cast<int>(next() % static_cast<std::uint32_t>(n)); }
};

struct BenchTree {
    Tree tree;
    NodeId root;
    std::vector<NodeId> leaves;
    std::size_t nodes = 0;

    NodeId add_leaf(const BoxStyle& style) {
        const NodeId id = tree.new_leaf(style);
        leaves.push_back(id);
        ++nodes;
        return id;
    }
    NodeId add_container(const BoxStyle& style, const std::vector<NodeId>& children) {
        ++nodes;
        return tree.new_with_children(style, children);
    }
};

inline const Size<AvailableSpace> kViewport{AvailableSpace::definite(1000), AvailableSpace::max_content()};

// With OLVIK_LAYOUT_DIGEST set in the environment, each tree benchmark prints the digest of its tree's
// layout after its timed loop, in the order the benchmarks run, so that two builds can be compared to the bit.
inline void print_digest(const char* what, benchmark::State& state, const Tree& tree, NodeId root) {
    if (!std::getenv("OLVIK_LAYOUT_DIGEST")) return;
    LayoutDigest digest;
    digest.add_subtree(tree, root);
    std::fprintf(stderr, "digest %s %lld: %016llx\n", what, static_cast<long long>(state.range(0)),
                 static_cast<unsigned long long>(digest.value()));
}

// Builds a tree of about `nodes` nodes.
using BuildFn = void (*)(BenchTree& t, std::size_t nodes);

// Every answer is dropped (untimed), then the whole tree is laid out, every formatting context running. A
// first layout, untimed, allocates what layouts keep (caches, kept styles), as the Chromium scripts' medians
// leave out the first repetition's allocations: the timed layouts find it in place.
inline void full_layout(benchmark::State& state, BuildFn build) {
    BenchTree t;
    build(t, static_cast<std::size_t>(state.range(0)));
    TreeHost host(t.tree);
    compute_root_layout(host, t.root, kViewport);
    for (auto _ : state) {
        state.PauseTiming();
        t.tree.mark_subtree_dirty(t.root);
        state.ResumeTiming();
        compute_root_layout(host, t.root, kViewport);
    }
    state.counters["nodes"] = static_cast<double>(t.nodes);
    print_digest("full layout", state, t.tree, t.root);
}

// The middle leaf's width changes, then the tree is laid out again.
inline void one_leaf_relayout(benchmark::State& state, BuildFn build) {
    BenchTree t;
    build(t, static_cast<std::size_t>(state.range(0)));
    TreeHost host(t.tree);
    compute_root_layout(host, t.root, kViewport);
    const NodeId leaf = t.leaves[t.leaves.size() / 2];
    BoxStyle style = t.tree.style(leaf);
    float width = 10;
    for (auto _ : state) {
        // A new width each time, so the relayout cannot be answered by the old layout.
        width = width == 10 ? 11 : 10;
        style.size.width = Dimension::length(width);
        t.tree.set_style(leaf, style);
        compute_root_layout(host, t.root, kViewport);
    }
    state.counters["nodes"] = static_cast<double>(t.nodes);
    // The digest is of a relayout from width 10 to 11, whatever the loop's count.
    if (width == 11) {
        style.size.width = Dimension::length(10);
        t.tree.set_style(leaf, style);
        compute_root_layout(host, t.root, kViewport);
    }
    style.size.width = Dimension::length(11);
    t.tree.set_style(leaf, style);
    compute_root_layout(host, t.root, kViewport);
    print_digest("one-leaf relayout", state, t.tree, t.root);
}

inline void size_args(benchmark::internal::Benchmark* b) {
    b->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
}

}  // namespace layout_bench
