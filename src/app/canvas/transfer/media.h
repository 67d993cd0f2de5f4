#pragma once
// Pictures and SVG drawings entering a design as media items: read from files in the background, or
// given (pasted pictures), and inserted at a drop point, left to right into the frame under it or as
// top-level layers, or like a paste where the selection says.

#include <optional>
#include <string>
#include <vector>

#include "app/editor/editor.h"
#include "design-core/base/geometry.h"
#include "design-core/document/node.h"
#include "images/media.h"

namespace olvik::canvas {

// Where dropped media land: a canvas point and the frame under it, if any.
struct DropPoint {
    design_core::Point point;
    std::optional<design_core::NodeId> frame;
};

// The items inserted into the editor's design. Their asset bytes go into the image store first. At a
// point: one undo step, the items left to right from it (the next starts its pixel width + 40 further,
// else its drawing's own width + 40, else 140), absolutely inside the frame when that is on the current
// page (insets in hundredths of a pixel from its containing block's padding corner), else as top-level
// layers; all selected. Without one: parsed as one text and inserted like a paste at the paste target.
// UI thread.
void insert_media(Editor& editor, std::vector<media::Media> items, std::optional<DropPoint> at);

}  // namespace olvik::canvas
