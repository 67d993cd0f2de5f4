#pragma once
// The Stroke section: the CSS border and outline of the selected nodes, as a designer sees them. What it
// shows is worked out from the first selected node on every render: which sides are bordered (a width
// in px above 0 with a style that draws), the sides choice, the current styles, whether an outline
// draws. Every write goes to every selected node through the inspector's `set`, one step each.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/inspector/fields.h"
#include "design-core/document/document.h"

namespace olvik::inspector {
class Inspector;
class Section;
}  // namespace olvik::inspector

namespace olvik::inspector::stroke {

// Top, right, bottom, left.
using SideFlags = std::array<bool, 4>;

// A side is bordered when its typed width is a px length above 0 and its typed style, if set, is neither
// `none` nor `hidden`. Widths in any other unit never border a side.
SideFlags bordered_sides(const design_core::Node* node);
bool has_border(const design_core::Node* node);
// An `outline-style` other than `none` whose `outline-width` is absent, holds no number, or a number
// other than 0. The `outline` shorthand alone is no outline.
bool has_outline(const design_core::Node* node);

// "all", "top", "right", "bottom", "left", or "custom" for two or three sides (also for none).
std::string sides_choice(const SideFlags& sides);
// The keyword of the first side (top, right, bottom, left) whose style is set, when it is one of the
// offered styles; none otherwise.
std::optional<std::string> current_border_style(const design_core::Node* node);
// The node's `outline-style` text when it is exactly one of the offered styles.
std::optional<std::string> current_outline_style(const design_core::Node* node);

// The pairs a pick of `value` in the sides popup writes ("custom" writes none): the four side widths,
// the width read from the first node (top, else left, else 1px; a zero becomes 1px) on the picked sides
// and 0px on the others.
Pairs sides_writes(const design_core::Node* first, std::string_view value);

// The pairs the add menu's entries and the remove buttons write. The outline's pairs clear an `outline`
// shorthand first, which would otherwise stay beside the longhands and never be removed.
Pairs border_defaults();
Pairs outline_defaults();
Pairs border_removal();
Pairs outline_removal();

// Builds the section into the inspector's body; it shows while the selection holds a node that is not a
// vector.
Section* render_stroke(Inspector& inspector);

}  // namespace olvik::inspector::stroke
