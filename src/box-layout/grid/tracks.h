#pragma once
// The tracks of one axis of the grid (css-grid-2 §7.5, §7.6): the implicit grid as segments, the track
// sizing functions resolved, and the tracks each item spans.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "box-layout/grid/grid_internal.h"

namespace box_layout::grid {

// css-grid-2 §7.5 and §7.6: the tracks of one axis of the implicit grid, the explicit tracks with the
// implicit ones before and after them sized by the cycling grid-auto-rows/columns list, as segments split at
// every line in `boundaries`.
// `axis` is rebuilt in place (its buffers are reused); `boundaries` is sorted.
void build_grid_axis(const ExplicitTracks& explicit_tracks, GridSpan implicit,
                     const std::vector<TrackSizing>& auto_tracks, std::vector<std::int64_t>& boundaries,
                     GridAxis& axis);

// css-grid-2 §7.2.3.2: an auto-fit segment that no item spans collapses; its tracks and their gutters take
// no room. Then the track sizing functions are resolved against `basis` (the content box size of the
// axis): percentages without one behave as auto (css-grid-2 §7.2.1).
void resolve_track_sizing_functions(GridAxis& axis, std::optional<float> basis, CalcResolver& calc);

// Each item's area from `areas` (in item order) and the segments and sets it spans in both axes. Segment and
// set indices are kept in 32 bits: an axis has at most a few segments per item.
void note_item_spans(std::vector<GridItem>& items, std::span<const GridArea> areas, GridAxis& columns,
                     GridAxis& rows);

// Which kinds of tracks each item spans; kept until the kinds of the axis's tracks change.
void note_item_track_kinds(std::vector<GridItem>& items, GridAxis& axis, int a);

// The sum of the fixed max track sizing functions of the tracks an item spans, with their gutters, when all
// of them have one.
std::optional<float> fixed_max_limit(const GridAxis& axis, std::size_t set_begin, std::size_t set_end,
                                     std::int64_t tracks, bool with_fit_content);
inline std::optional<float> fixed_max_limit(const GridAxis& axis, const GridItem& item, int a,
                                            bool with_fit_content) {
    return fixed_max_limit(axis, item.set_begin[a], item.set_end[a], item.tracks[a], with_fit_content);
}

}  // namespace box_layout::grid
