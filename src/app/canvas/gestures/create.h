#pragma once
// The layers the creation tools make: a frame (an artboard on empty canvas), grey rectangles and
// ellipses, and an empty paragraph; the Line tool's path goes through the pen's vector node instead.
// `CanvasView::create` (create.cpp) places the layer and makes it one undo step.

#include <optional>
#include <string>
#include <string_view>

#include "app/editor/editor.h"
#include "design-core/base/geometry.h"
#include "design-core/document/node.h"
#include "design-core/style/style.h"

namespace olvik::canvas {

// A new layer before it is placed.
struct NewLayer {
    std::string tag;
    design_core::Style style;
    design_core::Content content;
};

// What `tool` makes at `width` × `height` (whole pixels; a text ignores them); a top-level frame or text takes the
// editor's default `family`, a top-level frame also clips its content. None for the tools that make no
// box (Move, Hand, Line, Pen).
std::optional<NewLayer> new_layer(Tool tool, float width, float height, bool top_level, std::string_view family);

}  // namespace olvik::canvas
