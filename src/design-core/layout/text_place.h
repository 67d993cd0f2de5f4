#pragma once
// Placement of text and inline objects: a text node's text laid out for its content
// box and placed in it, with the ellipsis of single-line overflow and the alignment of the text block;
// and an inline object's border-box position on its placeholder in its owner's placed text.

#include <array>
#include <cstddef>
#include <optional>

#include "design-core/base/geometry.h"
#include "design-core/compute/computed.h"
#include "design-core/text/leaf.h"
#include "design-core/text/text_box.h"

namespace design_core {

// The share of free space `free` that alignment `v` gives: all of it for the end values, half for
// center, space-around and space-evenly, none otherwise.
float align_share(Align v, float free);

// The text of a node with border box `rect`, border and padding widths (top, right, bottom, left)
// placed in its content box; the layout is the leaf's for the content width, copied only to add an
// ellipsis.
TextBox place_text(TextLeaf& leaf, const Computed& computed, Rect rect, const std::array<float, 4>& border,
                   const std::array<float, 4>& padding, TextShaper& shaper);

// Puts a placed text's block where its layout stands in the content box of border box `rect`: the
// text's position and alignment width, as `place_text` gives them.
void position_text(TextBox& text, const Computed& computed, Rect rect, const std::array<float, 4>& border,
                   const std::array<float, 4>& padding);

// The border-box position of the owner's k-th inline object (k from 0), whose left and top margins are
// `margin_left` and `margin_top`; none when the placed text has no placeholder or line for it.
std::optional<Point> inline_object_position(const TextBox& owner, std::size_t k, float margin_left,
                                            float margin_top);

}  // namespace design_core
