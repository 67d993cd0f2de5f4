// Block layout speed: full layout and relayout after one leaf changed, for block trees of 1,000, 10,000 and
// 100,000 nodes; and, for the same trees, Chromium's style-and-layout time measured in this run
// (chromium_block_layout.mjs, reported as manual time of the "chromium/" rows).
//
// Targets: full layout at most a tenth of Chromium's time; a one-leaf relayout at 100,000 nodes < 0.1 ms.

#include <benchmark/benchmark.h>

#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "box-layout/box_layout.h"
#include "layout_tree_bench.h"
#include "support/peer_timing.h"

using namespace box_layout;

namespace {

// One node of a benchmark tree, from which both the engine's style and the HTML are made.
struct Spec {
    int parent;
    int width_kind;  // 0 auto, 1 percent, 2 px
    float margin_top, margin_bottom, margin_side, padding;
    float height;  // leaves only
};

// A deterministic tree: breadth-first, ten children per container.
std::vector<Spec> make_specs(int n) {
    std::vector<Spec> specs;
    std::uint64_t state = 12345;
    auto rnd = [&](int m) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<int>((state >> 33) % static_cast<std::uint64_t>(m));
    };
    specs.push_back({-1, 2, 0, 0, 0, 0, 0});
    for (int i = 1; i < n; ++i) {
        Spec s;
        s.parent = (i - 1) / 10;
        s.width_kind = rnd(3);
        s.margin_top = static_cast<float>(rnd(4) * 2);
        s.margin_bottom = static_cast<float>(rnd(4) * 3);
        s.margin_side = static_cast<float>(rnd(3));
        s.padding = static_cast<float>(rnd(2) * 2);
        s.height = static_cast<float>(4 + rnd(20));
        specs.push_back(s);
    }
    return specs;
}

bool is_leaf(const std::vector<Spec>& specs, int i) {
    return 10 * i + 1 >= static_cast<int>(specs.size());
}

BoxStyle style_of(const std::vector<Spec>& specs, int i) {
    const Spec& s = specs[static_cast<size_t>(i)];
    BoxStyle st;
    if (i == 0)
        st.size.width = Dimension::length(1000);
    else if (s.width_kind == 1)
        st.size.width = Dimension::percent(0.75f);
    else if (s.width_kind == 2)
        st.size.width = Dimension::length(600);
    st.margin = {LengthPercentageAuto::length(s.margin_side), LengthPercentageAuto::length(s.margin_side),
                 LengthPercentageAuto::length(s.margin_top), LengthPercentageAuto::length(s.margin_bottom)};
    st.padding = {LengthPercentage::length(s.padding), LengthPercentage::length(s.padding),
                  LengthPercentage::length(s.padding), LengthPercentage::length(s.padding)};
    if (is_leaf(specs, i)) st.size.height = Dimension::length(s.height);
    return st;
}

struct BenchTree {
    Tree tree;
    std::vector<NodeId> ids;
    std::vector<NodeId> leaves;
};

void build(BenchTree& t, const std::vector<Spec>& specs) {
    for (size_t i = 0; i < specs.size(); ++i) {
        t.ids.push_back(t.tree.new_leaf(style_of(specs, static_cast<int>(i))));
        if (specs[i].parent >= 0) t.tree.add_child(t.ids[static_cast<size_t>(specs[i].parent)], t.ids[i]);
        if (is_leaf(specs, static_cast<int>(i))) t.leaves.push_back(t.ids[i]);
    }
}

void layout(TreeHost& host, NodeId root) {
    compute_root_layout(host, root, {AvailableSpace::max_content(), AvailableSpace::max_content()});
}

void BM_FullLayout(benchmark::State& state) {
    const auto specs = make_specs(static_cast<int>(state.range(0)));
    BenchTree t;
    build(t, specs);
    TreeHost host(t.tree);
    layout(host, t.ids[0]);  // untimed: allocates what layouts keep, as in layout_tree_bench.h
    for (auto _ : state) {
        state.PauseTiming();
        t.tree.mark_subtree_dirty(t.ids[0]);  // every cache empty, every formatting context runs
        state.ResumeTiming();
        layout(host, t.ids[0]);
    }
    state.counters["nodes"] = static_cast<double>(specs.size());
    layout_bench::print_digest("full layout", state, t.tree, t.ids[0]);
}

void BM_RelayoutOneLeaf(benchmark::State& state) {
    const auto specs = make_specs(static_cast<int>(state.range(0)));
    BenchTree t;
    build(t, specs);
    TreeHost host(t.tree);
    layout(host, t.ids[0]);
    const NodeId leaf = t.leaves[t.leaves.size() / 2];
    BoxStyle a = t.tree.style(leaf), b = a;
    b.size.height = Dimension::length(33);
    bool flip = false;
    for (auto _ : state) {
        t.tree.set_style(leaf, (flip = !flip) ? b : a);  // marks the leaf and its ancestors dirty
        layout(host, t.ids[0]);
    }
    // The digest is of a relayout from the first style to the second, whatever the loop's count.
    if (flip) {
        t.tree.set_style(leaf, a);
        layout(host, t.ids[0]);
    }
    t.tree.set_style(leaf, b);
    layout(host, t.ids[0]);
    layout_bench::print_digest("one-leaf relayout", state, t.tree, t.ids[0]);
}

std::string html_of(const std::vector<Spec>& specs) {
    std::vector<std::vector<int>> kids(specs.size());
    for (size_t i = 1; i < specs.size(); ++i)
        kids[static_cast<size_t>(specs[i].parent)].push_back(static_cast<int>(i));
    std::string out;
    out.reserve(specs.size() * 110);
    std::vector<std::pair<int, bool>> stack{{0, false}};
    while (!stack.empty()) {
        auto [i, closing] = stack.back();
        stack.pop_back();
        if (closing) {
            out += "</div>";
            continue;
        }
        const Spec& s = specs[static_cast<size_t>(i)];
        char buf[200];
        const char* width = i == 0              ? "width:1000px;"
                            : s.width_kind == 1 ? "width:75%;"
                            : s.width_kind == 2 ? "width:600px;"
                                                : "";
        std::snprintf(buf, sizeof buf, "<div style=\"%smargin:%gpx %gpx %gpx;padding:%gpx", width,
                      s.margin_top, s.margin_side, s.margin_bottom, s.padding);
        out += buf;
        if (is_leaf(specs, i)) {
            std::snprintf(buf, sizeof buf, ";height:%gpx", s.height);
            out += buf;
        }
        out += "\">";
        stack.push_back({i, true});
        for (auto it = kids[static_cast<size_t>(i)].rbegin(); it != kids[static_cast<size_t>(i)].rend(); ++it)
            stack.push_back({*it, false});
    }
    return out;
}

// Chromium's full style-and-layout time of the same tree, as manual time (median of several runs).
void BM_Chromium(benchmark::State& state) {
    const auto specs = make_specs(static_cast<int>(state.range(0)));
    const double ms =
        olvik::bench::peer_milliseconds({OLVIK_CHROMIUM_BENCH_SCRIPT, "tree.html"}, html_of(specs));
    olvik::bench::report_peer_time(state, ms);
}

}  // namespace

BENCHMARK(BM_FullLayout)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RelayoutOneLeaf)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Chromium)
    ->Name("chromium/style_and_layout")
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
