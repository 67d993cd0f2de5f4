#pragma once
// Flexbox layout (CSS Flexible Box Layout 1 §9).

#include "box-layout/host.h"

namespace box_layout {

LayoutOutput compute_flexbox_layout(LayoutHost& host, NodeId node, const LayoutInput& input);

}  // namespace box_layout
