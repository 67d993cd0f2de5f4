#pragma once
// The Vector section, in place of Fill and Stroke while every selected node is an editable vector: the
// stroke colour and weight, the dash, an arrow at either end, and a fill that can be added and removed.
// A vector keeps its paint in attributes of its own, so every pick goes to `Editor::set_vector_paint`
// on the selection as it stands at the pick, one step, never joined with the steps before.

#include <string>
#include <string_view>

#include "design-core/document/document.h"

namespace olvik::inspector {
class Inspector;
class Section;
}  // namespace olvik::inspector

namespace olvik::inspector::vectors {

// The first node's `data-dash` ("dashed", "dotted"; "solid" for anything else).
std::string dash_of(const design_core::Node* node);
// Its `data-start` or `data-end` (`attribute`): "arrow", or "none" for anything else.
std::string arrow_of(const design_core::Node* node, std::string_view attribute);
// It has a `fill` attribute other than exactly `none` (an empty one counts).
bool has_fill(const design_core::Node* node);

// Writes `value` to `property` of every selected vector in one step of its own.
void set_paint(Inspector& inspector, std::string_view property, std::string_view value);

// Builds the section into the inspector's body; it shows while the selection is not empty and every
// selected node is a vector.
Section* render_vector(Inspector& inspector);

}  // namespace olvik::inspector::vectors
