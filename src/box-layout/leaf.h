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

// What the layout of a leaf whose size the request decides in both axes reads of its style, worked out once
// per style (the tree keeps it with the style). Only a box that is not replaced and whose padding has no
// percentage or calc() has it: its padding and border then come to the same whatever the basis.
struct DecidedLeafStyle {
    bool usable = false;
    // Not a scroll container, not absolutely positioned, no top or bottom padding and border: at zero height
    // its margins collapse through it.
    bool may_collapse_through = false;
    Size<float> padding_border_sum{};
};
DecidedLeafStyle decided_leaf_style_of(const BoxStyle& style);

// `compute_leaf_layout` for a request that decides the size in both axes (`known`), from the style's
// `DecidedLeafStyle` (which must be usable): the size as it stands, never below the padding and border.
// NOTE: inline, for the request path.
inline LayoutOutput layout_decided_leaf(Size<float> known, const DecidedLeafStyle& style) {
    const Size<float> pb_sum = style.padding_border_sum;
    LayoutOutput out;
    out.size = {f32_max(known.width, pb_sum.width), f32_max(known.height, pb_sum.height)};
    out.content_size = {0.0f + pb_sum.width, 0.0f + pb_sum.height};
    out.margins_can_collapse_through = style.may_collapse_through && out.size.height == 0;
    return out;
}

}  // namespace box_layout
