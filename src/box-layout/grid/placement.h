#pragma once
// Placing grid items (css-grid-2 §8): line-based placement and the auto-placement algorithm. Positions are
// in line coordinates where 0 is the first line of the explicit grid; lines before it are negative.

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "box-layout/style.h"

namespace box_layout {

// Tracks [start, end) of one axis.
struct GridSpan {
    std::int64_t start = 0;
    std::int64_t end = 1;
    std::int64_t span() const { return end - start; }
    bool operator==(const GridSpan&) const = default;
};

struct GridArea {
    GridSpan column;
    GridSpan row;
    bool operator==(const GridArea&) const = default;
};

struct GridPlacementResult {
    std::vector<GridArea> areas;  // per item, in the order given
    GridSpan columns;             // the implicit grid: every track of it
    GridSpan rows;
};

// The definite span of one axis of a placement, or nothing when it needs auto-placement (css-grid-2 §8.3).
// `span` is set to the span an auto-placed item takes.
std::optional<GridSpan> resolve_definite_placement(const GridPlacement& placement,
                                                   std::int64_t explicit_tracks, std::int64_t& span);

// css-grid-2 §8.5: places every item, given each one's grid-column and grid-row, over an explicit grid of
// `explicit_columns` by `explicit_rows` tracks.
GridPlacementResult place_grid_items(std::span<const GridPlacement> columns,
                                     std::span<const GridPlacement> rows, std::int64_t explicit_columns,
                                     std::int64_t explicit_rows, GridAutoFlow flow);
// The same into `result`, reusing its memory.
void place_grid_items(std::span<const GridPlacement> columns, std::span<const GridPlacement> rows,
                      std::int64_t explicit_columns, std::int64_t explicit_rows, GridAutoFlow flow,
                      GridPlacementResult& result);

// css-grid-2 §9.1: the lines an absolutely positioned child's placement names, as written (a span counts
// from the line on the other side), swapped when reversed; nothing for an auto side.
std::pair<std::optional<std::int64_t>, std::optional<std::int64_t>> absolute_lines(
    const GridPlacement& placement, std::int64_t explicit_tracks);

}  // namespace box_layout
