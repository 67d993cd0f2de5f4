#pragma once
// The marquee: a Move-tool press on empty canvas, or on the background of an artboard with children,
// drags a selection rectangle. Every move selects the base followed by the nodes it meets (the top-level
// ones, or the scope artboard's children); a release that stayed a click selects `click_select`.

#include <optional>
#include <vector>

#include "app/editor/editor.h"
#include "design-core/base/geometry.h"
#include "design-core/document/node.h"

namespace olvik::canvas {

struct GestureContext;

struct Marquee {
    design_core::Point start;
    design_core::Point current;
    std::vector<design_core::NodeId> base;
    std::optional<design_core::NodeId> scope;
    std::optional<design_core::NodeId> click_select;

    void move(const GestureContext& cx, design_core::Point view, design_core::Point at);
    void end(const GestureContext& cx) const;
    // Selects the base followed by the nodes the rectangle meets.
    void select(Editor& editor) const;
};

// The rectangle a marquee spans from its start to where the pointer is.
design_core::Rect marquee_rect(const Marquee& m);

}  // namespace olvik::canvas
