#pragma once
// The pointer gesture in progress on a canvas: a press starts one, moves advance it, the release ends it
// and the view is idle again. Each gesture is an object of its own file that keeps what it needs between
// events: the view holds the one running, hands it every move (`move`) and, once it has taken it out at
// the release, lets it finish (`end`, for the gestures that do something then). A gesture replaced by
// another press is dropped without finishing. Points are canvas points unless named view points.

#include <cmath>
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "app/canvas/gestures/create.h"
#include "app/canvas/gestures/marquee.h"
#include "app/canvas/gestures/move.h"
#include "app/canvas/gestures/pan.h"
#include "app/canvas/gestures/path_points.h"
#include "app/canvas/gestures/pen.h"
#include "app/canvas/gestures/resize.h"
#include "app/canvas/gestures/snapping.h"
#include "app/canvas/gestures/vector_edit.h"
#include "app/canvas/text/text_select.h"
#include "app/editor/editor.h"
#include "design-core/base/geometry.h"

namespace olvik::canvas {

using design_core::NodeId;
using design_core::Point;
using design_core::Rect;

class CanvasView;
struct Modifiers;

struct Idle {};

// The alternatives in the order of their tags (0 Idle to 8 TextSelect).
using Gesture = std::variant<Idle, Pan, Marquee, Move, Resize, Create, PenHandle, PathDrag, TextSelect>;

// What a running gesture reaches of the view that routes an event to it. An editor update may end the
// gesture under way (its listeners may replace it), so a gesture that updates the editor and goes on
// looks itself up again with `still`.
struct GestureContext {
    CanvasView& view;
    Editor& editor;
    // Of the event being handled.
    const Modifiers& modifiers;
    Gesture& gesture;
    // The snap targets of the move or resize under way, the guides the view shows for it and the
    // resize's latest step; the view clears them at every release.
    std::optional<SnapSet>& snap;
    std::vector<Guide>& guides;
    std::optional<ResizeStep>& last_resize;
    // The tools' state the path gestures move: the pen's path and the vector edit.
    std::optional<PenPath>& pen;
    std::optional<VectorEdit>& vector_edit;
    // The count of drags so far, which names each drag's undo step.
    std::uint64_t& drag_counter;

    // The running gesture when it is still a `G`, else none.
    template <class G>
    G* still() const {
        return std::get_if<G>(&gesture);
    }
    // A change that only the view draws: a frame.
    void changed() const;
};

// A press that moves less than this many window pixels in both axes is a click.
inline constexpr float kDragThreshold = 3;

// Has a canvas point moved less than the threshold from another, in window pixels, in both axes?
inline bool within_click(const Camera& camera, Point a, Point b) {
    return std::abs(a.x - b.x) * camera.zoom < kDragThreshold &&
           std::abs(a.y - b.y) * camera.zoom < kDragThreshold;
}

}  // namespace olvik::canvas
