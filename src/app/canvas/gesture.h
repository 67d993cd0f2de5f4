#pragma once
// The pointer gesture in progress on a canvas: a press starts one, moves advance it, the release ends it
// and the view is idle again. Points are canvas points unless named view points.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "app/canvas/handles.h"
#include "app/canvas/move.h"
#include "app/editor/editor.h"
#include "design-core/base/geometry.h"
#include "design-core/document/node.h"

namespace olvik::canvas {

using design_core::NodeId;
using design_core::Point;
using design_core::Rect;

struct Idle {};

struct Pan {
    Point last;  // view point
};

struct Marquee {
    Point start;
    Point current;
    std::vector<NodeId> base;
    std::optional<NodeId> scope;
    std::optional<NodeId> click_select;
};

// The rectangle a marquee spans from its start to where the pointer is.
inline Rect marquee_rect(const Marquee& m) {
    return Rect{std::min(m.start.x, m.current.x), std::min(m.start.y, m.current.y),
                std::abs(m.current.x - m.start.x), std::abs(m.current.y - m.start.y)};
}

// The undo step a drag opened, as the document's history stood right after its checkpoint: the count
// of checkpoints ever taken and the depth of the undo list. While both are unchanged the newest step is
// the drag's own; an agent's transaction, a paste or an undo in between changes one of them.
struct DragStep {
    std::uint64_t checkpoints = 0;
    std::size_t undo_depth = 0;
    bool operator==(const DragStep&) const = default;
};

// The history as it stands: taken right after a drag's checkpoint, it names the drag's step.
inline DragStep step_of(const design_core::Document& doc) {
    return DragStep{doc.checkpoints(), doc.undo_steps().size()};
}

struct Move {
    bool dragging = false;
    bool duplicate = false;
    Point start;
    Point current;
    std::vector<MoveItem> items;
    std::optional<NodeId> drop_target;
    std::optional<NodeId> click_select;
    std::optional<DragStep> step;  // from the checkpoint the drag took
};

struct Resize {
    SizeHandle handle = SizeHandle::BottomRight;
    bool dragging = false;
    Point start;
    Rect bounds;
    std::vector<std::pair<NodeId, Rect>> items;
    std::vector<std::pair<std::optional<float>, std::optional<float>>> offsets;
    std::optional<DragStep> step;  // from the checkpoint the resize took
};

struct Create {
    Tool tool = Tool::Frame;
    Point start;
    Point current;
    std::optional<NodeId> parent;
};

struct PenHandle {
    Point start;
};

struct PathDrag {
    Point start;
    std::vector<Point> points;
    bool closed = false;
    std::string merge_key;
    std::uint8_t part = 0;  // 0 anchor, 1 in-handle, 2 out-handle
    std::size_t index = 0;
};

struct TextSelect {};

// The alternatives in the order of their tags (0 Idle to 8 TextSelect).
using Gesture = std::variant<Idle, Pan, Marquee, Move, Resize, Create, PenHandle, PathDrag, TextSelect>;

}  // namespace olvik::canvas
