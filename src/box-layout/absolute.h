#pragma once
// Absolutely positioned children (CSS Positioned Layout 3 §4-5, CSS 2.1 §10.3.7 and §10.6.4), shared by
// every formatting context: the containing block is the parent's padding box.

#include <span>

#include "box-layout/host.h"

namespace box_layout {

struct AbsoluteChild {
    NodeId node;
    StaticPosition static_position;
};

// The sides of a scroll container towards which its content can be scrolled: an aligned box overflowing
// its inset-modified containing block is not shifted back from those (css-position-3 §4.4). Physical, per
// axis: `end` is the right or bottom side, otherwise the left or top side; nothing when not scrolling.
struct ScrollableSides {
    bool scroll_container = false;
    Point<bool> to_start{false, false};  // overflow scrolls towards the left or top side (reversed flow)
};

// Lays out each child (perform layout), delivers its layout and returns the scrollable-overflow
// contribution of all of them. `container_size` is the parent's border box and `container_border` its
// border widths; the containing block is the rectangle between them.
Size<float> layout_absolute_children(LayoutHost& host, std::span<const AbsoluteChild> children,
                                     Size<float> container_size, Rect<float> container_border,
                                     ScrollableSides scrollable = {});

}  // namespace box_layout
