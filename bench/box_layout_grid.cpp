// Grid layout speed: full layout and one-leaf relayout of grid trees of 1,000, 10,000 and 100,000 nodes in
// three shapes. bench/box_layout_grid_chromium.mjs builds the same trees as HTML and times Chromium's style
// and layout of them; the two generators must stay in step (same recipe, same 31-bit LCG).
//
//   gallery:   one grid of repeat(auto-fill, minmax(100px, 1fr)) columns over all the sized leaves.
//   dashboard: a column of grids of 200px 1fr auto columns, 30 leaves each, some spanning two columns.
//   mixed:     a seeded random tree of grids (fixed, flexible, intrinsic and minmax() templates, spans) and
//              flex rows, depth at most 6, over sized leaves.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "box-layout/box_layout.h"

namespace {

using namespace box_layout;

// Each builder starts its own generator from a fixed seed, so a shape and size give the same tree
// on each run. The low two bits of the state go up by one, modulo 4, with each draw.
struct Lcg {
    std::uint32_t state;
    std::uint32_t next() {
        state = (state * 1103515245u + 12345u) & 0x7fffffffu;
        return state;
    }
    // Needs n above zero and returns 0 to n - 1; the modulo is taken unsigned, so the result is
    // not negative.
    int below(int n) { return static_cast<int>(next() % static_cast<std::uint32_t>(n)); }
};

struct GridTree {
    Tree tree;
    // Set at the end of each build function; a layout before that has no valid root to start from.
    NodeId root;
    std::vector<NodeId> leaves;
    // Counts leaves and containers alike, and the builders read it as they go to decide when to
    // stop.
    std::size_t nodes = 0;
};

TrackSizing px(float v) {
    return TrackSizing::fixed(LengthPercentage::length(v));
}
TrackSizing fr(float v) {
    return TrackSizing::flex(v);
}

// A leaf 10 to 50 px wide and 10 to 30 px tall; one in four spans two columns.
NodeId add_leaf(GridTree& t, Lcg& rng) {
    BoxStyle s;
    s.size = {Dimension::length(static_cast<float>(10 + rng.below(41))),
              Dimension::length(static_cast<float>(10 + rng.below(21)))};
    // The third draw of the leaf, after width and height. Where leaves are drawn back to back, as
    // in the gallery, exactly one in each run of four spans: from seed 1 the first, the fifth and
    // so on.
    if (rng.below(4) == 0) s.grid_column = {GridLine::span(2), GridLine::auto_()};
    const NodeId id = t.tree.new_leaf(s);
    t.leaves.push_back(id);
    ++t.nodes;
    return id;
}

NodeId add_container(GridTree& t, const BoxStyle& style, const std::vector<NodeId>& children) {
    ++t.nodes;
    return t.tree.new_with_children(style, children);
}

// Only columns are given, so the rows are implicit and grow with the items. The 4 px gap applies
// in both axes and takes its share before flexible tracks are sized.
BoxStyle grid_style(std::vector<TemplateComponent> columns) {
    BoxStyle s;
    s.display = Display::Grid;
    s.grid_template_columns = std::move(columns);
    s.gap = {LengthPercentage::length(4), LengthPercentage::length(4)};
    return s;
}

// Adds n - 1 leaves and then the root, so the count is exactly n.
void build_gallery(GridTree& t, std::size_t n) {
    Lcg rng{1};
    std::vector<NodeId> items;
    while (t.nodes + 1 < n) items.push_back(add_leaf(t, rng));
    // The number of columns follows from the width: 9 tracks of 100 px and 8 gaps of 4 px take 932
    // of the 1000 px, and a tenth would need 1036. The 1fr maximum then stretches each track to
    // about 107.6 px.
    BoxStyle root = grid_style({TemplateComponent::repetition(
        {RepeatCount::Kind::AutoFill, 0},
        {TrackSizing{MinTrackSizing::length(LengthPercentage::length(100)), MaxTrackSizing::flex(1)}})});
    root.size.width = Dimension::length(1000);
    t.root = add_container(t, root, items);
}

void build_dashboard(GridTree& t, std::size_t n) {
    Lcg rng{2};
    std::vector<NodeId> panels;
    // A panel adds 31 nodes, and the 32 keeps room for the root too, so the total stays within n.
    // For n = 1,000 that is 32 panels and 993 nodes.
    while (t.nodes + 32 <= n) {
        std::vector<NodeId> items;
        for (int i = 0; i < 30; ++i) items.push_back(add_leaf(t, rng));
        panels.push_back(
            add_container(t,
                          grid_style({TemplateComponent::track(px(200)), TemplateComponent::track(fr(1)),
                                      TemplateComponent::track(TrackSizing::auto_())}),
                          items));
    }
    BoxStyle root;
    root.display = Display::Flex;
    root.flex_direction = FlexDirection::Column;
    root.size.width = Dimension::length(1000);
    t.root = add_container(t, root, panels);
}

std::vector<TemplateComponent> mixed_template(int kind) {
    // Unlike a plain 1fr, whose minimum is auto, this track can become narrower than its content.
    const TrackSizing minmax0{MinTrackSizing::length(LengthPercentage::length(0)), MaxTrackSizing::flex(1)};
    switch (kind) {
        case 0:
            return {TemplateComponent::track(fr(1)), TemplateComponent::track(fr(1))};
        case 1:
            return {TemplateComponent::track(TrackSizing::auto_()), TemplateComponent::track(fr(1))};
        case 2:
            // Three fixed tracks and two gaps make 158 px, whatever the container's width.
            return {TemplateComponent::repetition({RepeatCount::Kind::Count, 3}, {px(50)})};
        // Takes kind 3, the last value below(4) can give. As in the other templates there are at
        // least two columns, so a leaf spanning two fits the explicit grid.
        default:
            return {TemplateComponent::track(minmax0), TemplateComponent::track(fr(2)),
                    TemplateComponent::track(TrackSizing::auto_())};
    }
}

NodeId build_mixed_node(GridTree& t, Lcg& rng, int depth, std::size_t budget_end) {
    // Ten nodes of headroom cover a container and its largest family, 1 + 9. The random test comes
    // last, so a node cut off by depth or budget uses no draw for it.
    if (depth >= 6 || t.nodes + 10 > budget_end || rng.below(10) < 3) return add_leaf(t, rng);
    const int count = 2 + rng.below(8);
    const bool flex = rng.below(4) == 0;
    // Drawn even when the node turns out to be a flex row, so both kinds of container use the same
    // number of draws before their children.
    const int kind = rng.below(4);
    std::vector<NodeId> children;
    for (int i = 0; i < count; ++i) children.push_back(build_mixed_node(t, rng, depth + 1, budget_end));
    if (flex) {
        BoxStyle s;
        s.display = Display::Flex;
        s.flex_wrap = FlexWrap::Wrap;
        return add_container(t, s, children);
    }
    return add_container(t, grid_style(mixed_template(kind)), children);
}

// The loop's strict test means at least 10 nodes are left under the budget of n - 1 when a
// top-level node starts, so that node becomes a leaf by its draw and not for lack of room.
void build_mixed(GridTree& t, std::size_t n) {
    Lcg rng{3};
    std::vector<NodeId> top;
    while (t.nodes + 10 < n) top.push_back(build_mixed_node(t, rng, 1, n - 1));
    BoxStyle root = grid_style({TemplateComponent::track(fr(1)), TemplateComponent::track(fr(1))});
    root.size.width = Dimension::length(1000);
    t.root = add_container(t, root, top);
}

enum Shape { Gallery, Dashboard, Mixed };

void build(GridTree& t, Shape shape, std::size_t n) {
    switch (shape) {
        case Gallery:
            build_gallery(t, n);
            break;
        case Dashboard:
            build_dashboard(t, n);
            break;
        case Mixed:
            build_mixed(t, n);
            break;
    }
}

// A definite width lets the flexible and auto-fill columns resolve; the height follows from the
// rows.
const Size<AvailableSpace> kViewport{AvailableSpace::definite(1000), AvailableSpace::max_content()};

void full_layout(benchmark::State& state, Shape shape) {
    // Built outside the timed loop, so the cost of making the tree is not measured.
    GridTree t;
    build(t, shape, static_cast<std::size_t>(state.range(0)));
    TreeHost host(t.tree);
    for (auto _ : state) {
        state.PauseTiming();
        // Every leaf is marked again before each layout, with the clock paused, so an iteration
        // cannot just reuse the last result.
        for (NodeId leaf : t.leaves) t.tree.mark_dirty(leaf);
        state.ResumeTiming();
        compute_root_layout(host, t.root, kViewport);
    }
    state.counters["nodes"] = static_cast<double>(t.nodes);
}

void one_leaf_relayout(benchmark::State& state, Shape shape) {
    GridTree t;
    build(t, shape, static_cast<std::size_t>(state.range(0)));
    TreeHost host(t.tree);
    compute_root_layout(host, t.root, kViewport);
    // Needs at least one leaf, which the registered sizes give in each shape.
    const NodeId leaf = t.leaves[t.leaves.size() / 2];
    BoxStyle style = t.tree.style(leaf);
    // Starting at 10 makes the first timed width 11, then 10, 11 and so on.
    float width = 10;
    for (auto _ : state) {
        // A new width each time, so the relayout cannot be answered by the old layout.
        width = width == 10 ? 11 : 10;
        style.size.width = Dimension::length(width);
        t.tree.set_style(leaf, style);
        compute_root_layout(host, t.root, kViewport);
    }
    state.counters["nodes"] = static_cast<double>(t.nodes);
}

void args(benchmark::internal::Benchmark* b) {
    // These are requested sizes that reach the benchmarks as state.range(0); the nodes counter
    // reports what was built.
    b->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
}

BENCHMARK_CAPTURE(full_layout, gallery, Gallery)->Apply(args);
BENCHMARK_CAPTURE(full_layout, dashboard, Dashboard)->Apply(args);
BENCHMARK_CAPTURE(full_layout, mixed, Mixed)->Apply(args);
BENCHMARK_CAPTURE(one_leaf_relayout, gallery, Gallery)->Apply(args)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(one_leaf_relayout, dashboard, Dashboard)->Apply(args)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(one_leaf_relayout, mixed, Mixed)->Apply(args)->Unit(benchmark::kMicrosecond);

}  // namespace
