#pragma once
// Alignment in grid layout (css-grid-2 §10, css-align-3): the grid in its container, each item in its grid
// area, the container's baseline, and the static positions of absolutely positioned children (§9).

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "box-layout/grid/grid_internal.h"

namespace box_layout::grid {

// css-grid-2 §10.5: the positions of every segment's edges from the content-box start, given the alignment
// of the grid (justify-content or align-content) in `inner`, the content box size of the axis.
void position_tracks(GridAxis& axis, float inner, std::optional<AlignContent> align);

// What the final pass learns of one item.
struct PlacedItem {
    // The far corner of its border box and its own visible overflow (CSS Overflow 3 §2.2), NaN when it adds
    // nothing to the container's scrollable overflow.
    Point<float> reach;
    // Its first baseline from the container's border-box top, its border-box bottom without one.
    float baseline = 0;
};

// css-grid-2 §10: the final size and position of an item within its grid area; with `perform`, it is laid
// out there and its layout delivered. `pb`: the container's padding and border.
PlacedItem place_item_in_area(LayoutHost& host, GridItem& item, const GridAxis& columns, const GridAxis& rows,
                              const Rect<float>& pb, bool perform);

// css-grid-2 §10.7: the item that gives the container its first baseline: of the items in the first row, the
// first baseline-aligned one, else the first in grid order.
std::optional<std::size_t> first_baseline_item(const std::vector<GridItem>& items);

// css-grid-2 §9: lays out the absolutely positioned children. Each has its own containing block (the grid
// area of its lines); its static position is the start of the content box (css-grid-2 §9.2), aligned per
// justify-self and align-self. Returns their scrollable overflow.
Size<float> lay_out_absolute_children(LayoutHost& host, const GridScratch& scratch, const GridContainer& c,
                                      Size<float> container_size);

}  // namespace box_layout::grid
