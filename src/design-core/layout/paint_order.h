#pragma once
// Paint order and stacking (CSS 2.2 Appendix E). Every node has a paint list, the nodes painted after its
// own box and before its outline, each carrying its own list with it:
// - a stacking context (a canvas root, or a box whose computed style forms one) lists the stacking
//   contexts of negative z-index within it (most negative first, then in tree order), its in-flow
//   children, the floats it holds, the positioned boxes it holds in tree order, then the positive
//   z-indexes;
// - a positioned box that forms no stacking context lists its in-flow children, the floats it holds, then
//   the positioned boxes within it in tree order: all of them are painted in its stacking context's
//   positioned layer, which in tree order comes to the same pixels;
// - a box that paints as if it formed a stacking context (a float, an inline-level block, a flex or grid
//   item) lists its in-flow children, then the floats it holds;
// - any other box lists its in-flow children.
// A float is held by its nearest ancestor of the first three kinds, a positioned box by its nearest of the
// first two. A box listed by a node other than its parent is hoisted there. In-flow children and tree
// order follow `order` (css-flexbox-1 §5.4).
// A node's in-flow children of the normal flow's blocks paint in its phases: the block backgrounds of its
// in-flow subtree (step 4) before its floats, their content (text, pictures, inline-level boxes and flex
// items whole: step 7) after them. `LayoutEngine::build_paint_order`, `paint_children`, `paint_parent`
// and `hidden_between` (engine.h) are defined in paint_order.cpp.

#include <compare>
#include <cstddef>
#include <cstdint>
#include <span>

#include "design-core/document/node.h"

namespace design_core {

struct Computed;
class LayoutEngine;

// The layers of a stacking context, back to front.
enum class PaintLayer : std::uint8_t { Negative, InFlow, Float, Positioned, Positive };

// What a node's computed style makes of its place in paint order.
struct PaintRole {
    PaintLayer layer = PaintLayer::InFlow;
    std::int32_t z = 0;      // the z-index of a Negative or Positive node
    std::int32_t order = 0;  // its `order`
    bool stacking = false;   // it forms a stacking context
    bool atomic = false;     // a float or inline-level block: it paints as if it formed one
    bool container = false;  // a flex or grid container, whose items paint as if they formed one

    bool operator==(const PaintRole&) const = default;
};

// The role of a node with computed style `computed` (null: a node the engine has no style for, in flow).
PaintRole paint_role(const Computed* computed);

// Where the layers of a paint list begin, back to front: the negative z-indexes from 0, the in-flow
// boxes from `in_flow`, the floats from `floats`, the positioned boxes and positive z-indexes from `rest`.
struct PaintListParts {
    std::size_t in_flow = 0;
    std::size_t floats = 0;
    std::size_t rest = 0;
};
PaintListParts paint_list_parts(const LayoutEngine& engine, std::span<const NodeId> list);

// Whether an in-flow box, child of a box of computed style `parent`, paints in the phases of the box that
// lists it (CSS 2.2 Appendix E): a block-level box of the normal flow does; an inline-level box and a
// flex or grid item (css-flexbox-1 §4.3) paint whole with the inline content.
bool paints_in_phases(const Computed* computed, const Computed* parent);

// The two phases of the in-flow blocks: backgrounds and borders (step 4), then content (step 7).
enum class FlowPhase : std::uint8_t { Backgrounds, Content };

}  // namespace design_core
