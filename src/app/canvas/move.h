#pragma once
// One layer of a move of the selection.
//
// FIXME: the drag move fills in what a layer keeps from the press (its place and its parent).

#include "design-core/base/geometry.h"
#include "design-core/document/node.h"

namespace olvik::canvas {

struct MoveItem {
    design_core::NodeId node;
    design_core::Rect start_box;  // its border box at the press
};

}  // namespace olvik::canvas
