#pragma once
// The track sizing algorithm (css-grid-2 §12.3 to §12.8) for one axis of the grid.

#include <optional>
#include <vector>

#include "box-layout/grid/contributions.h"
#include "box-layout/grid/grid_internal.h"

namespace box_layout::grid {

// One run of the track sizing algorithm over an axis.
struct SizingPass {
    GridAxis& axis;
    int a;
    AvailableSpace space;  // the available grid space: definite, or indefinite (min-content or max-content)
    std::optional<float> min_inner;
    bool flexible_fill_min = true;  // flexible tracks grow to fill min_inner (css-grid-2 §12.7.1)
};

// css-grid-2 §12.3: the track sizing algorithm for one axis, the items' contributions measured as the steps
// read them. `distribution` is the axis's content distribution (css-grid-2 §12.8).
void run_track_sizing_algorithm(SizingPass& p, std::vector<GridItem>& items,
                                std::optional<AlignContent> distribution, const ColumnContributions& measure);
void run_track_sizing_algorithm(SizingPass& p, std::vector<GridItem>& items,
                                std::optional<AlignContent> distribution, const RowContributions& measure);

}  // namespace box_layout::grid
