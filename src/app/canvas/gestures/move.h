#pragma once
// Moving the selection by dragging it with the Move tool. When the drag passes its threshold the layers
// are prepared once (one undo step opened, Alt's copies made, and for every layer how it follows the
// pointer); every move then writes their positions or their order among flow siblings and finds where
// the release would drop them. Moves write and call `Editor::changed`; the next frame lays out.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "app/editor/editor.h"
#include "design-core/base/geometry.h"
#include "design-core/document/node.h"

namespace olvik::canvas {

struct GestureContext;

// How a moved layer follows the pointer.
enum class Placement : std::uint8_t {
    Root,    // a top-level layer, by its root position
    Offset,  // an absolutely positioned child, by its `left` and `top`
    InFlow,  // a flex or grid child moved with its moved siblings, by its place among the children
};

// One layer of a move. Until the drag begins only `node` is meaningful.
struct MoveItem {
    design_core::NodeId node;
    Placement placement = Placement::Root;
    // `Root`: the root position when the drag began; `Offset`: `left` and `top` in px then.
    float start_x = 0;
    float start_y = 0;
    bool operator==(const MoveItem&) const = default;
};

// Where the release puts the moved layers: into a container, or without one onto the canvas.
struct DropTarget {
    std::optional<design_core::NodeId> container;
    bool operator==(const DropTarget&) const = default;
};

// Where the undo history stood right after a drag opened its step. The release's clean-up and a cancel
// touch the history only while it still stands there: anything that took or undid a step meanwhile (an
// agent, a keystroke) owns what follows.
struct HistoryMark {
    std::uint64_t checkpoints = 0;
    std::size_t undo_depth = 0;

    static HistoryMark of(const design_core::Document& doc);
    bool holds(const design_core::Document& doc) const;
};

// Moving the selection: started by a press on what is selected (or just selected), a drag once the
// pointer passes the threshold, the layers dropped into the target found at the release; a release
// that stayed a click selects `click_select`.
struct Move {
    bool dragging = false;
    bool duplicate = false;
    design_core::Point start;
    design_core::Point current;
    std::vector<MoveItem> items;
    std::optional<DropTarget> drop_target;
    std::optional<design_core::NodeId> click_select;
    // Where the history stood after the drag's checkpoint, once it began.
    std::optional<HistoryMark> history;

    // A move of the unlocked selected layers from canvas point `at`; none when there is nothing to move
    // and nothing to select at the release.
    static std::optional<Move> begin(const Editor& editor, std::optional<design_core::NodeId> click_select,
                                     bool duplicate, design_core::Point at);
    // Past the threshold: the drag prepared at the first move, then the snapped movement applied and the
    // drop target found.
    void move(const GestureContext& cx, design_core::Point view, design_core::Point at);
    // A drag drops its layers into the target found and closes its step; a click selects `click_select`.
    void end(const GestureContext& cx) const;
};

// A top-level container with at least one child or a layer name; drags never reparent one.
bool is_artboard(const design_core::Document& doc, design_core::NodeId id);

// The drag's one undo step, Alt's copies (selected in place of their sources) and the placements of
// the moved layers. One editor update; the caller records the history mark after it.
std::vector<MoveItem> prepare_move(Editor& editor, std::span<const MoveItem> items, bool duplicate);

// One step of a drag by `movement` (whole canvas units) with the pointer at `pointer`: positions
// written, flow children reordered under the pointer. Gives where a release now would drop the layers
// (none: they keep their parents). One editor update.
std::optional<DropTarget> drag_move(Editor& editor, std::span<const MoveItem> items,
                                    design_core::Point movement, design_core::Point pointer);

// The container (or the canvas) under the pointer that the moved layers would go into: moved layers and
// their subtrees are never hit, and artboards never go anywhere. None when it is their own parent or
// while a flow child's pointer stays inside its parent.
std::optional<DropTarget> find_drop_target(const Editor& editor, std::span<const MoveItem> items,
                                           design_core::Point pointer);

// Moves the sibling nodes `group` to the place among `parent`'s other children that the pointer is past.
void reorder_group_in_flow(Editor& editor, std::span<const design_core::NodeId> group,
                           design_core::NodeId parent, design_core::Point pointer);

// The end of a drag's history: its step dropped when the document is as the step found it, as long as
// the history still stands where the drag left it.
void close_drag_step(Editor& editor, const std::optional<HistoryMark>& mark);

}  // namespace olvik::canvas
