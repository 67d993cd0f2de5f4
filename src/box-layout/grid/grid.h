#pragma once
// Grid layout (CSS Grid Layout 2 without names and subgrid).

#include "box-layout/host.h"

namespace box_layout {

LayoutOutput compute_grid_layout(LayoutHost& host, NodeId node, const LayoutInput& input);

}  // namespace box_layout
