#pragma once
// Paint order and stacking (CSS 2.2 Appendix E). Every node has a paint list, the nodes painted after its
// own box and before its outline, each carrying its own list with it:
// - a stacking context (a canvas root, or a box whose computed style forms one) lists the stacking
//   contexts of negative z-index within it (most negative first, then in tree order), its in-flow
//   children, the positioned boxes it holds in tree order, then the positive z-indexes;
// - a positioned box that forms no stacking context lists its in-flow children, then the positioned boxes
//   within it in tree order: all of them are painted in its stacking context's positioned layer, which
//   in tree order comes to the same pixels;
// - any other box lists its in-flow children.
// A box listed by a node other than its parent is hoisted there. In-flow children and tree order follow
// `order` (css-flexbox-1 §5.4). Floats and inline content are painted with their parents, not in layers
// of their own. `LayoutEngine::build_paint_order`, `paint_children`, `paint_parent` and
// `hidden_between` (engine.h) are defined in paint_order.cpp.

#include <compare>
#include <cstdint>

namespace design_core {

struct Computed;

// The layers of a stacking context, back to front.
enum class PaintLayer : std::uint8_t { Negative, InFlow, Positioned, Positive };

// What a node's computed style makes of its place in paint order.
struct PaintRole {
    PaintLayer layer = PaintLayer::InFlow;
    std::int32_t z = 0;      // the z-index of a Negative or Positive node
    std::int32_t order = 0;  // its `order`
    bool stacking = false;   // it forms a stacking context

    bool operator==(const PaintRole&) const = default;
};

// The role of a node with computed style `computed` (null: a node the engine has no style for, in flow).
PaintRole paint_role(const Computed* computed);

}  // namespace design_core
