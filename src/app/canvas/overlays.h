#pragma once
// What the canvas draws above the design, in window units that do not scale with the zoom: the hover
// outline, the outline of the container a move would drop into, the outlines of the selected layers,
// the selection's bounds and resize handles, the snap guides and the marquee. Built as plain data every
// frame, then painted in the order built.
//
// FIXME: artboard labels, agent marks, the size label, creation previews and the vector, pen and text
// editing overlays join these with their pointer tools.

#include <QColor>

#include <vector>

#include "design-core/base/geometry.h"

class QPainter;

namespace olvik::canvas {

class CanvasView;

// A rectangle in window units with a fill (transparent for none) and a border of `border` units.
struct OverlayQuad {
    design_core::Rect rect;
    QColor fill;
    float border = 0;
    QColor border_color;
    bool operator==(const OverlayQuad&) const = default;
};

// The overlays of the view's present state.
std::vector<OverlayQuad> overlay_quads(const CanvasView& view);

// Paints them over the frame.
void paint_overlays(QPainter& out, const CanvasView& view);

}  // namespace olvik::canvas
