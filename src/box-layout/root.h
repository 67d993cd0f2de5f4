#pragma once
// Root layout: lays a tree out from its root, with no parent size, and gives the root its layout at (0, 0).

#include "box-layout/host.h"

namespace box_layout {

void compute_root_layout(LayoutHost& host, NodeId root, Size<AvailableSpace> available_space);

}  // namespace box_layout
