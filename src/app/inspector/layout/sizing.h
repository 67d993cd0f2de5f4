#pragma once
// How a box gets its size on one axis, as a designer says it: Fixed (a length), Hug (its content) or
// Fill (the room its parent gives). Nothing is stored besides the CSS: the choice is recognised from the
// node's own properties and its parent's computed layout on every render, and a choice is written as
// the set of properties that gives that behaviour under that parent (the main or cross axis of a flex
// container, or any other parent).

#include <cstdint>
#include <optional>
#include <vector>

#include "app/editor/editor.h"
#include "design-core/style/style.h"

namespace olvik::inspector {
class Inspector;
class Segmented;
}  // namespace olvik::inspector

namespace olvik::inspector::layout {

enum class Sizing : std::uint8_t { Fixed, Hug, Fill };

// The axis: the width (`width`) or the height (`height`).
enum class Axis : std::uint8_t { Width, Height };

// The choice a node shows on one axis; none for an id the document does not hold.
std::optional<Sizing> sizing_of(const Editor& editor, design_core::NodeId id, Axis axis);

// One typed change of a node's style: the longhand set to the value, or removed when there is none.
struct SizingWrite {
    design_core::Longhand longhand;
    std::optional<design_core::LonghandValue> value;
};

// What choosing `choice` on one axis changes in the node's style, under its own parent; empty for an
// id the document does not hold.
std::vector<SizingWrite> sizing_writes(const Editor& editor, design_core::NodeId id, Axis axis, Sizing choice);
void apply(design_core::Style& style, const std::vector<SizingWrite>& writes);

// The control of one axis, "sizing-w" or "sizing-h": Fixed, Hug and, unless the first node is a
// canvas root, Fill.
Segmented* sizing_group(Inspector& inspector, Axis axis);

// Writes the choice to every selected node, each under its own parent, as one undo step (none when
// nothing changed).
void set_sizing(Editor& editor, Axis axis, Sizing choice);

}  // namespace olvik::inspector::layout
