#pragma once
// Paint order and stacking, one level at a time (CSS 2.1 Appendix E, simplified): a parent's children
// are ordered among themselves by a key from their computed styles and carry their subtrees with them.
// `LayoutEngine::build_paint_order` and `LayoutEngine::paint_children` (engine.h) are defined in
// paint_order.cpp.

#include <compare>
#include <cstdint>

namespace design_core {

struct Computed;

// The smaller key paints first: layer 0 holds negative z-indexes (ranked by z-index), layer 1 the
// children that are not positioned (ranked by `order`), layer 2 positioned children at z-index auto or
// 0, layer 3 positioned children with a positive z-index (ranked by z-index).
struct PaintKey {
    std::uint8_t layer = 1;
    std::int32_t rank = 0;

    auto operator<=>(const PaintKey&) const = default;
};

// The key of a child with computed style `computed` (null: a child the engine has no style for).
PaintKey paint_key(const Computed* computed);

}  // namespace design_core
