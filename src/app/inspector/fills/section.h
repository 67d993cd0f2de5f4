#pragma once
// The Fill section: the first selected node's background layers, top layer first, and below them its
// `background-color`, where CSS paints it. The header's "add-fill" menu adds a "Solid color" (white,
// while the first node has no colour) or a linear, radial or conic gradient, which tops every selected
// node's own layers; "remove-fill" removes the colour from every selected node.

#include "app/inspector/fills/kinds.h"

namespace olvik::inspector {
class Inspector;
class Section;
}  // namespace olvik::inspector

namespace olvik::inspector::fills {

class Fills;

// Builds the section into the inspector's body (after the sections before it) with its rows' state,
// which the inspector's sync keeps up to date. The caller says when it shows.
Section* render_fill(Inspector& inspector);

// Adds a gradient of `kind` on top of every selected node's layers.
void add_fill(Fills& fills, Kind kind);

}  // namespace olvik::inspector::fills
