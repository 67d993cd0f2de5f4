#pragma once
// Root layout: lays a tree out from its root, with no parent size, and gives the root its layout at (0, 0).
// `known_dimensions` are border-box sizes the caller has already decided for the root.

#include "box-layout/host.h"

namespace box_layout {

void compute_root_layout(LayoutHost& host, NodeId root, Size<AvailableSpace> available_space,
                         OptSize known_dimensions = {});

}  // namespace box_layout
