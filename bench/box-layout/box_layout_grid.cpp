// Grid layout speed: full layout and one-leaf relayout of grid trees of 1,000, 10,000 and 100,000 nodes in
// three shapes. box_layout_grid_chromium.mjs builds the same trees as HTML and times Chromium's style
// and layout of them; the two generators must stay in step (same recipe, same 31-bit LCG).
//
//   gallery:   one grid of repeat(auto-fill, minmax(100px, 1fr)) columns over all the sized leaves.
//   dashboard: a column of grids of 200px 1fr auto columns, 30 leaves each, some spanning two columns.
//   mixed:     a seeded random tree of grids (fixed, flexible, intrinsic and minmax() templates, spans) and
//              flex rows, depth at most 6, over sized leaves.
//
// grid_placement times css-grid-2 §8.5 placement alone over 1,000, 10,000 and 100,000 items: 12 explicit
// minor tracks, auto items of mixed spans (1 to 3 in either axis) and one explicitly placed blocker in 100,
// in each flow (row and column, sparse and dense).

#include <vector>

#include "box-layout/grid/placement.h"
#include "layout_tree_bench.h"

namespace {

using namespace layout_bench;

TrackSizing px(float v) {
    return TrackSizing::fixed(LengthPercentage::length(v));
}
TrackSizing fr(float v) {
    return TrackSizing::flex(v);
}

// A leaf 10 to 50 px wide and 10 to 30 px tall; one in four spans two columns.
NodeId add_leaf(BenchTree& t, Lcg& rng) {
    BoxStyle s;
    s.size = {Dimension::length(static_cast<float>(10 + rng.below(41))),
              Dimension::length(static_cast<float>(10 + rng.below(21)))};
    if (rng.below(4) == 0) s.grid_column = {GridLine::span(2), GridLine::auto_()};
    return t.add_leaf(s);
}

BoxStyle grid_style(std::vector<TemplateComponent> columns) {
    BoxStyle s;
    s.display = Display::Grid;
    s.grid_template_columns = std::move(columns);
    s.gap = {LengthPercentage::length(4), LengthPercentage::length(4)};
    return s;
}

void build_gallery(BenchTree& t, std::size_t n) {
    Lcg rng{1};
    std::vector<NodeId> items;
    while (t.nodes + 1 < n) items.push_back(add_leaf(t, rng));
    BoxStyle root = grid_style({TemplateComponent::repetition(
        {RepeatCount::Kind::AutoFill, 0},
        {TrackSizing{MinTrackSizing::length(LengthPercentage::length(100)), MaxTrackSizing::flex(1)}})});
    root.size.width = Dimension::length(1000);
    t.root = t.add_container(root, items);
}

void build_dashboard(BenchTree& t, std::size_t n) {
    Lcg rng{2};
    std::vector<NodeId> panels;
    while (t.nodes + 32 <= n) {
        std::vector<NodeId> items;
        for (int i = 0; i < 30; ++i) items.push_back(add_leaf(t, rng));
        panels.push_back(
            t.add_container(grid_style({TemplateComponent::track(px(200)), TemplateComponent::track(fr(1)),
                                        TemplateComponent::track(TrackSizing::auto_())}),
                            items));
    }
    BoxStyle root;
    root.display = Display::Flex;
    root.flex_direction = FlexDirection::Column;
    root.size.width = Dimension::length(1000);
    t.root = t.add_container(root, panels);
}

std::vector<TemplateComponent> mixed_template(int kind) {
    const TrackSizing minmax0{MinTrackSizing::length(LengthPercentage::length(0)), MaxTrackSizing::flex(1)};
    switch (kind) {
        case 0:
            return {TemplateComponent::track(fr(1)), TemplateComponent::track(fr(1))};
        case 1:
            return {TemplateComponent::track(TrackSizing::auto_()), TemplateComponent::track(fr(1))};
        case 2:
            return {TemplateComponent::repetition({RepeatCount::Kind::Count, 3}, {px(50)})};
        default:
            return {TemplateComponent::track(minmax0), TemplateComponent::track(fr(2)),
                    TemplateComponent::track(TrackSizing::auto_())};
    }
}

NodeId build_mixed_node(BenchTree& t, Lcg& rng, int depth, std::size_t budget_end) {
    if (depth >= 6 || t.nodes + 10 > budget_end || rng.below(10) < 3) return add_leaf(t, rng);
    const int count = 2 + rng.below(8);
    const bool flex = rng.below(4) == 0;
    const int kind = rng.below(4);
    std::vector<NodeId> children;
    for (int i = 0; i < count; ++i) children.push_back(build_mixed_node(t, rng, depth + 1, budget_end));
    if (flex) {
        BoxStyle s;
        s.display = Display::Flex;
        s.flex_wrap = FlexWrap::Wrap;
        return t.add_container(s, children);
    }
    return t.add_container(grid_style(mixed_template(kind)), children);
}

void build_mixed(BenchTree& t, std::size_t n) {
    Lcg rng{3};
    std::vector<NodeId> top;
    while (t.nodes + 10 < n) top.push_back(build_mixed_node(t, rng, 1, n - 1));
    BoxStyle root = grid_style({TemplateComponent::track(fr(1)), TemplateComponent::track(fr(1))});
    root.size.width = Dimension::length(1000);
    t.root = t.add_container(root, top);
}

// The grid-column and grid-row of `n` items for grid_placement, over 12 explicit columns (rows in a column
// flow); the major axis is the one the flow advances in.
struct PlacementInput {
    std::vector<GridPlacement> columns, rows;
};

PlacementInput placement_input(std::size_t n, bool row_flow) {
    Lcg rng{4};
    PlacementInput in;
    auto span_of = [&] {
        const int r = rng.below(8);
        return static_cast<std::int16_t>(r < 5 ? 1 : r < 7 ? 2 : 3);
    };
    for (std::size_t i = 0; i < n; ++i) {
        GridPlacement major, minor;
        if (rng.below(100) == 0) {
            // A blocker at a definite cell, spread over the rows the auto items will fill.
            minor.start = GridLine::line(static_cast<std::int16_t>(1 + rng.below(12)));
            major.start = GridLine::line(static_cast<std::int16_t>(
                1 + rng.below(static_cast<int>(std::min<std::size_t>(n / 6 + 1, 30000)))));
        } else {
            major.start = GridLine::span(span_of());
            minor.start = GridLine::span(span_of());
        }
        in.columns.push_back(row_flow ? minor : major);
        in.rows.push_back(row_flow ? major : minor);
    }
    return in;
}

void grid_placement(benchmark::State& state, GridAutoFlow flow) {
    const bool row_flow = flow == GridAutoFlow::Row || flow == GridAutoFlow::RowDense;
    const PlacementInput in = placement_input(static_cast<std::size_t>(state.range(0)), row_flow);
    GridPlacementResult result;
    for (auto _ : state) {
        place_grid_items(in.columns, in.rows, row_flow ? 12 : 0, row_flow ? 0 : 12, flow, result);
        benchmark::DoNotOptimize(result.areas.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK_CAPTURE(grid_placement, row, GridAutoFlow::Row)->Apply(size_args);
BENCHMARK_CAPTURE(grid_placement, row_dense, GridAutoFlow::RowDense)->Apply(size_args);
BENCHMARK_CAPTURE(grid_placement, column, GridAutoFlow::Column)->Apply(size_args);
BENCHMARK_CAPTURE(grid_placement, column_dense, GridAutoFlow::ColumnDense)->Apply(size_args);

BENCHMARK_CAPTURE(full_layout, gallery, build_gallery)->Apply(size_args);
BENCHMARK_CAPTURE(full_layout, dashboard, build_dashboard)->Apply(size_args);
BENCHMARK_CAPTURE(full_layout, mixed, build_mixed)->Apply(size_args);
BENCHMARK_CAPTURE(one_leaf_relayout, gallery, build_gallery)->Apply(size_args)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(one_leaf_relayout, dashboard, build_dashboard)
    ->Apply(size_args)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(one_leaf_relayout, mixed, build_mixed)->Apply(size_args)->Unit(benchmark::kMicrosecond);

}  // namespace
