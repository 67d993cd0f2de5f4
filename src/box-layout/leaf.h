#pragma once
// Leaf layout: a box without children, sized by its style and, where that leaves a size open, by the host's
// measure function (text, replaced content). CSS 2.1 §10.3 and §10.6, CSS Box Sizing 3 §5.

#include "box-layout/protocol.h"
#include "box-layout/resolve.h"
#include "box-layout/style.h"

namespace box_layout {

// Resolves margins, padding, border, size, min/max size and aspect ratio. Calls `measure` only when it must
// compute a size, with the known content-box dimensions and the available space inside padding and border;
// a known width arrives as a definite available width. Replaced boxes (style.replaced) follow the replaced
// element rules: the natural size, transferred through the aspect ratio and min/max sizes. `style` is read
// before `measure` is first called, so it may be the node's own style even when measure rewrites it.
LayoutOutput compute_leaf_layout(const LayoutInput& input, const BoxStyle& style, CalcResolver& calc,
                                 MeasureFn measure);

}  // namespace box_layout
