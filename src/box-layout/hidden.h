#pragma once
// display: none. The node and all its descendants get zero layouts; the answer is all zero.

#include "box-layout/host.h"

namespace box_layout {

LayoutOutput compute_hidden_layout(LayoutHost& host, NodeId node);

}  // namespace box_layout
