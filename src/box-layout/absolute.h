#pragma once
// Absolutely positioned children (CSS Positioned Layout 3 §4-5, CSS 2.1 §10.3.7 and §10.6.4), shared by
// every formatting context: the containing block is the parent's padding box.

#include <span>

#include "box-layout/host.h"

namespace box_layout {

// Where a box would sit if it were in flow, for insets that are auto: its margin box's top-left corner is
// `origin + factor × (extent − margin-box size)` per axis, in the parent's border-box coordinates. Block
// flow uses factor 0; flexbox and grid use 0, 0.5 or 1 for start, center and end alignment.
struct StaticPosition {
    Point<float> origin{};
    Size<float> extent{};
    Point<float> factor{};
};

struct AbsoluteChild {
    NodeId node;
    StaticPosition static_position;
};

// Lays out each child (perform layout), delivers its layout and returns the scrollable-overflow
// contribution of all of them. `container_size` is the parent's border box and `container_border` its
// border widths; the containing block is the rectangle between them.
Size<float> layout_absolute_children(LayoutHost& host, std::span<const AbsoluteChild> children,
                                     Size<float> container_size, Rect<float> container_border);

}  // namespace box_layout
