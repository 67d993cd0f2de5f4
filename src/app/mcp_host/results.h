#pragma once
// What agents and the command line read of a laid-out design.

#include <nlohmann/json.hpp>

#include "design-core/document/document.h"
#include "design-core/layout/engine.h"

namespace olvik::mcp_host {

// The boxes of the first canvas root of the current page and its subtree, root first and depth-first:
// "p" + the data-probe attribute (else the layer id) → [x, y, width, height] relative to the root's top
// left corner, with the line count and the widest line's width after them for laid-out text. Transformed
// boxes give the bounding box of their corners; layers without a box are left out. No roots: {}.
nlohmann::ordered_json layout_boxes(const design_core::Document& document, const design_core::LayoutEngine& layout);

}  // namespace olvik::mcp_host
