#pragma once
// The end of a move on the canvas: the dragged layers go into the container chosen during the drag, at
// the flow place the pointer shows or absolutely positioned where they were dropped, or become top-level
// layers of the canvas. And the flow test both the drag's reordering and the drop use.

#include <optional>
#include <span>

#include "app/canvas/gestures/move.h"
#include "app/editor/editor.h"
#include "design-core/base/geometry.h"
#include "design-core/document/node.h"

namespace olvik::canvas {

// Is the pointer past `child` in `parent`'s flow: below a grid child's box or beside its right half on its
// rows, past the middle of a row or column child (strictly)? None for an unstyled parent and for an
// absolutely positioned or unlaid child.
std::optional<bool> pointer_past(const Editor& editor, design_core::NodeId parent, design_core::NodeId child,
                                 design_core::Point pointer);

// The canvas point absolute insets in `parent` count from: the top-left of the padding box of its
// containing block (its border box moved in by the left and top borders); (0, 0) without a layout.
design_core::Point inset_origin(const Editor& editor, design_core::NodeId parent);

// Puts the moved layers into `target`: after the flow child the pointer is past in a flex or grid
// container (in item order), absolutely at their dropped place in any other, or onto the canvas keeping
// their width and inherited text. `delta` is the drag's movement, by which in-flow layers are placed.
// A layer the document refuses to move stays as it is. No undo step of its own; one editor update.
void drop_items(Editor& editor, const DropTarget& target, std::span<const MoveItem> items,
                design_core::Point pointer, design_core::Point delta);

}  // namespace olvik::canvas
