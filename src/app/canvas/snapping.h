#pragma once
// Snapping of moved and resized layers: while a drag runs, the edges and centres of the moving rectangle
// are pulled onto those of the parent (its box and its content box) and the siblings, or for top-level
// layers onto the other top-level layers of the page, within 6 window pixels. The targets are taken once
// when the drag begins; the guides are the alignment lines the overlays draw at every step.

#include <span>
#include <vector>

#include "app/editor/editor.h"
#include "design-core/base/geometry.h"
#include "design-core/document/node.h"

namespace olvik::canvas {

// Within this many window pixels an edge or centre snaps.
inline constexpr float kSnapDistance = 6;

// An alignment line in canvas units: at `position` (x of a vertical line, y of a horizontal one), from
// `start` to `end` along its own direction.
struct Guide {
    float position = 0;
    float start = 0;
    float end = 0;
    bool vertical = false;
    bool operator==(const Guide&) const = default;
};

struct SnapSet {
    // The rectangles snapped to, in order: the parent's box, its content box when that differs, the
    // siblings' boxes; or the other top-level layers'.
    std::vector<design_core::Rect> targets;
    // The union of the moving layers' boxes when the set was made (zero when none has a box).
    design_core::Rect moving;

    SnapSet() = default;
    // The targets for the layers `moving`, decided by the first of them.
    SnapSet(const Editor& editor, std::span<const design_core::NodeId> moving);

    // The movement (dx, dy) in whole canvas units, pulled onto the targets axis by axis within
    // `kSnapDistance` window pixels at `zoom`, rounded again.
    design_core::Point snap_move(design_core::Point movement, float zoom) const;
    // How far an edge at `edge` moves to lie on a target line (0 when none is near); `along_x` for a
    // left or right edge.
    float snap_edge(float edge, bool along_x, float zoom) const;
    // The alignment lines of the targets with a rectangle placed at `r`.
    std::vector<Guide> guides(design_core::Rect r) const;
};

}  // namespace olvik::canvas
