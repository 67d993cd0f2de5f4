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
#include "app/canvas/gestures/move.h"
#include "app/editor/editor.h"
#include "design-core/base/geometry.h"
#include "design-core/document/node.h"
#include "design-core/vector/vector.h"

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

struct Move {
    bool dragging = false;
    bool duplicate = false;
    Point start;
    Point current;
    std::vector<MoveItem> items;
    std::optional<DropTarget> drop_target;
    std::optional<NodeId> click_select;
    // Where the history stood after the drag's checkpoint, once it began.
    std::optional<HistoryMark> history;
};

struct Resize {
    SizeHandle handle = SizeHandle::BottomRight;
    bool dragging = false;
    Point start;
    Rect bounds;
    std::vector<std::pair<NodeId, Rect>> items;
    std::vector<std::pair<std::optional<float>, std::optional<float>>> offsets;
    // Where the history stood after the resize's checkpoint, once it began.
    std::optional<HistoryMark> history;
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
    std::vector<design_core::Anchor> points;  // the path's points at the press
    bool closed = false;
    std::string merge_key;
    std::uint8_t part = 0;  // 0 anchor, 1 in-handle, 2 out-handle
    std::size_t index = 0;
};

struct TextSelect {};

// The alternatives in the order of their tags (0 Idle to 8 TextSelect).
using Gesture = std::variant<Idle, Pan, Marquee, Move, Resize, Create, PenHandle, PathDrag, TextSelect>;

// `to` turned about `from` to the nearest multiple of 45°, at the same distance (halves away from zero):
// the Line tool's end with Shift held.
Point in_45_degree_steps(Point from, Point to);

// The canvas rectangle a creation's release makes its node over, at `zoom`: the dragged rectangle, or
// for a click (under 3 window pixels both ways) one at the press, empty for a text, 390 × 844 for a
// frame on empty canvas and 100 × 100 otherwise; in whole pixels, at least 1 a side.
Rect creation_rect(const Create& create, float zoom);

}  // namespace olvik::canvas
