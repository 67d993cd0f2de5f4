#pragma once
// What a grid keeps between its layouts (css-grid-2 §12 reads an item only through its area and its
// contributions, §10 places each item in its area alone): a large grid's last final layout, patched when
// only a few children change, and a smaller grid's columns sized at a definite width. The layout algorithm
// (grid.cpp) knows none of it: it leaves what it found in its `GridScratch`, and this keeps it.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "box-layout/grid/grid_internal.h"

namespace box_layout::grid {

// Smaller grids lay out again in little time and keep nothing of their last layout.
constexpr std::size_t kKeptGridChildren = 64;

// What a final layout of a large grid keeps so that it can be patched when only a few children change
// (`patch_grid_layout`). The items, with the contributions the track sizing read of them, the tracks and
// the placements live on in the `GridScratch` the layout ran in, kept beside it.
constexpr std::uint32_t kNotAChild = UINT32_MAX, kHiddenChild = UINT32_MAX - 1,
                        kAbsoluteChild = UINT32_MAX - 2;
struct KeptGridLayout {
    // It describes the last final layout, one that can be patched.
    bool current = false;
    LayoutInput input;
    std::uint64_t detached_layouts = 0;  // `Tree::detached_layouts` when it ran
    GridContainer container;
    Size<float> size;
    // The scrollable overflow of the in-flow items, each item's far corner (`PlacedItem::reach`), and that
    // of the absolutely positioned children.
    Size<float> items_content, absolute_content;
    std::vector<Point<float>> reach;
    std::optional<std::size_t> baseline_item;
    std::optional<float> first_baseline;  // before a scroll container keeps it within its box
    // What each child is by its slot index, less `first_index`: its item, kHiddenChild, kAbsoluteChild, or
    // kNotAChild. `indexed`: the children's slot indices lie close enough together for the table, and no
    // child is listed twice (each place it holds would be an item of its own).
    std::uint32_t first_index = 0;
    std::vector<std::uint32_t> kind_of;
    bool indexed = false;

    void index(std::span<const NodeId> children) {
        indexed = false;
        if (children.empty()) return;
        const auto [lo, hi] = std::minmax_element(children.begin(), children.end(),
                                                  [](NodeId a, NodeId b) { return a.index < b.index; });
        const std::size_t range = static_cast<std::size_t>(hi->index - lo->index) + 1;
        if (range > children.size() * 4 + 64) return;
        first_index = lo->index;
        kind_of.assign(range, kNotAChild);
        indexed = true;
    }
    void note(NodeId child, std::uint32_t kind) {
        if (!indexed) return;
        std::uint32_t& k = kind_of[child.index - first_index];
        if (k != kNotAChild) indexed = false;
        k = kind;
    }
};

struct GridState final : LayoutState {
    GridScratch scratch;
    KeptGridLayout kept;
};

// Keeps what the final layout that just ran in `scratch` leaves for patching it; `detached_layouts` is
// `Tree::detached_layouts` before it ran.
void keep_grid_layout(KeptGridLayout& kept, const GridScratch& scratch, const LayoutInput& input,
                      std::uint64_t detached_layouts);

// The last final layout of the grid, kept in `state`, patched for the children in `changed` (whose style or
// subtree changed since; the container's own inputs did not); nothing when it cannot be.
std::optional<LayoutOutput> patch_grid_layout(LayoutHost& host, NodeId node, const LayoutInput& input,
                                              GridState& state, std::span<const NodeId> changed);

// What a smaller grid keeps of the columns its last layout sized at a definite width, so that its next
// layout at that width, with nothing in it changed since, takes them as they are: a container is typically
// measured at the width it is then laid out at (a flex item's hypothetical size, a grid item's row
// contribution). Only a layout where no item's width follows its height keeps them: the columns then depend
// on the items' column contributions alone, which depend on the items, and on the tracks and spans
// compared here.
struct SizedColumns final : LayoutState {
    bool valid = false;
    float inner_width = 0, gap = 0;
    std::optional<float> min_inner;
    std::optional<JustifyContent> justify_content;
    std::vector<TrackSizing> patterns;
    std::vector<Segment> segments;  // as sized and positioned
    std::vector<TrackSet> sets;
    std::vector<GridSpan> spans;  // each item's columns
    std::int64_t visible_tracks = 0;
    float leading = 0;

    // Puts the kept columns into `columns`, as sizing them at `inner_width` would leave them and the items,
    // but measuring, if they are the ones it would give.
    bool recall(LayoutHost& host, GridAxis& columns, std::vector<GridItem>& items, float inner_width,
                OptSize min_inner, std::optional<JustifyContent> justify_content) const;
    // Keeps the columns just sized and positioned at `inner_width`.
    void remember(const GridAxis& columns, const std::vector<GridItem>& items, float inner_width,
                  OptSize min_inner, std::optional<JustifyContent> justify_content);
};

}  // namespace box_layout::grid
