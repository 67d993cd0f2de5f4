#pragma once
// Snapping of moved and resized layers: while a drag runs, the edges and centres of the moving rectangle
// are pulled onto those of the parent (its box and its content box) and the siblings, or for top-level
// layers onto the other top-level layers of the page, within 6 window pixels. The targets are taken once
// when the drag begins; the guides are the alignment lines the overlays draw at every step.

#include <cstdint>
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

class SnapSet {
  public:
    SnapSet() = default;
    // The targets for the layers `moving`, decided by the first of them.
    SnapSet(const Editor& editor, std::span<const design_core::NodeId> moving);
    SnapSet(std::vector<design_core::Rect> targets, design_core::Rect moving);

    // The rectangles snapped to, in order: the parent's box, its content box when that differs, the
    // siblings' boxes; or the other top-level layers'.
    const std::vector<design_core::Rect>& targets() const { return targets_; }
    // The union of the moving layers' boxes when the set was made (zero when none has a box).
    design_core::Rect moving() const { return moving_; }

    // The movement (dx, dy) in whole canvas units, pulled onto the targets axis by axis within
    // `kSnapDistance` window pixels at `zoom`, rounded again: the smallest pull wins, the first in
    // target order (start, centre, end of the target onto start, centre, end of the moving) on ties.
    design_core::Point snap_move(design_core::Point movement, float zoom) const;
    // How far an edge at `edge` moves to lie on a target line (0 when none is near); `along_x` for a
    // left or right edge.
    float snap_edge(float edge, bool along_x, float zoom) const;
    // The alignment lines of the targets with a rectangle placed at `r`, in target order.
    std::vector<Guide> guides(design_core::Rect r) const;

  private:
    // A target's start, centre or end on one axis; `order` is the target's index × 3 plus which line.
    struct Line {
        float value;
        std::uint32_t order;
    };
    // The smallest pull of `at` onto a line of `lines` within `t`: its distance and its order.
    struct Pull {
        float d;
        std::uint64_t order;
    };
    void index();

    std::vector<design_core::Rect> targets_;
    design_core::Rect moving_;
    // Every target line by axis, sorted by value: a pull looks at the lines near it only.
    std::vector<Line> xs_, ys_;
};

}  // namespace olvik::canvas
