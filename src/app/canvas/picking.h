#pragma once
// The geometric questions the canvas asks about the pointer: which node lies under it, which node a
// click selects given the selection, and which node lies one level below the selection. They read the
// editor's document, layout (as the last frame laid it out) and selection, and change nothing.

#include <optional>

#include "app/canvas/handles.h"
#include "app/editor/editor.h"
#include "design-core/base/geometry.h"
#include "design-core/document/node.h"

namespace olvik::canvas {

// The topmost node under a canvas point on the current page: hidden, locked and undisplayed nodes and
// everything inside them are never hit; box edges count as inside.
std::optional<design_core::NodeId> hit(const Editor& editor, design_core::Point canvas_point);

// The node a click on `hit_node` selects: the hit node itself when `deep`; else the selected node on its
// chain (a selected artboard with children is passed over), else the chain's child of a selected node's
// parent, else the top-level node, or for an artboard with children its child that holds the hit (none
// when the artboard's own background was hit).
std::optional<design_core::NodeId> pick(const Editor& editor, design_core::NodeId hit_node, bool deep);

// The node one level below the first selected node on the hit chain: none when no selected node is on
// it, and none when that selected node is the hit node itself.
std::optional<design_core::NodeId> drill(const Editor& editor, design_core::NodeId hit_node);

// The innermost container under a canvas point: the first top-level node hit from the front, then it
// or its nearest container ancestor; none when nothing is hit or the hit top-level node is no container.
std::optional<design_core::NodeId> frame_at(const Editor& editor, design_core::Point canvas_point);

// The top-level node whose name label is under a view point: the band 18 window pixels high ending 2
// above its box, as wide as the box on screen but at least 40. Hidden, locked, non-container and
// unnamed empty frames have none.
std::optional<design_core::NodeId> label_hit(const Editor& editor, design_core::Point view_point);

// The resize handle of the selection's bounds under a view point: none without a selection, with another
// tool than Move, or when a selected node or one of its ancestors is locked. A selection under 24 window
// pixels wide or high has only its right, bottom-right and bottom handles; where zones overlap the first
// in order wins (top-left, top, top-right, right, bottom-right, bottom, bottom-left, left).
std::optional<SizeHandle> handle_at(const Editor& editor, design_core::Point view_point);

// A top-level container with at least one child.
bool is_artboard_with_children(const design_core::Document& doc, design_core::NodeId id);

}  // namespace olvik::canvas
