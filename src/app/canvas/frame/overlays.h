#pragma once
// What the canvas draws above the design, in window units that do not scale with the zoom: artboard
// name labels, the marks of layers an agent just touched, the hover outline, the outline of the container
// a move would drop into, the outlines of the selected layers, the selection's bounds with its resize
// handles and size label, the snap guides, the marquee and
// creation previews, the vector edit's and the pen's paths and points, and the open text edit's
// selection, composition and caret. Built every frame as three lists of plain data (quads, then paths, then
// labels), then painted in that order, each list in the order built.
//
// Each overlay is one step of `build_overlays` adding its own items; a new overlay is a new step in its
// place in the order.

#include <QColor>
#include <QPainterPath>
#include <QString>

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "app/editor/camera.h"
#include "design-core/base/geometry.h"
#include "design-core/text/text_box.h"

class QPainter;

namespace olvik::canvas {

class CanvasView;

// A rectangle in window units with a fill (transparent for none), rounded corners and a border of
// `border` units inside it.
struct OverlayQuad {
    design_core::Rect rect;
    QColor fill;
    float border = 0;
    QColor border_color;
    float radius = 0;
    bool operator==(const OverlayQuad&) const = default;
};

// A stroked open polyline through window points, filled as the outline of its stroke.
struct OverlayPath {
    std::vector<design_core::Point> points;  // window points
    float width = 1;
    QColor colour;
    QPainterPath outline;  // the filled outline of the stroke (miter limit 4, curve threshold 0.1)
};

// One line of text at `origin` (its top-left), clipped to `clip`.
struct OverlayLabel {
    QString text;
    design_core::Point origin;
    design_core::Rect clip;
    QColor colour;
    bool operator==(const OverlayLabel&) const = default;
};

struct Overlays {
    std::vector<OverlayQuad> quads;
    std::vector<OverlayPath> paths;
    std::vector<OverlayLabel> labels;
};

// The open text edit as the overlays show it: its laid-out text box, and the selection and composition
// as offsets of that box's prepared text (the editor maps its own offsets to them first).
struct TextShown {
    const design_core::TextBox* box = nullptr;
    std::size_t start = 0;
    std::size_t end = 0;
    bool reversed = false;  // the caret is at `start`
    std::optional<std::pair<std::size_t, std::size_t>> marked;
};

// What the overlays read beyond the view's own records: the vector edit's points that show their
// handles, in order, and the open text edit.
struct OverlayInputs {
    std::vector<std::size_t> shown_handles;
    std::optional<TextShown> text;
};

// The inputs of the view's present state.
OverlayInputs overlay_inputs(const CanvasView& view);

// The overlays of the view's present state.
Overlays build_overlays(const CanvasView& view, const OverlayInputs& inputs);
Overlays build_overlays(const CanvasView& view);
// Its quads alone.
std::vector<OverlayQuad> overlay_quads(const CanvasView& view);

// A stroked open polyline through canvas points shown with `camera` at the element's window `origin`;
// none for fewer than two points or an outline Qt cannot build.
std::optional<OverlayPath> path_outline(const std::vector<design_core::Point>& points,
                                        design_core::Point origin, const Camera& camera, QColor colour,
                                        float width = 1);

// The selection's size label: "W × H" in canvas units, each rounded to one decimal.
QString size_label(design_core::Rect bounds);

// Paints the overlays over the frame, inside the view's bounds.
void paint_overlays(QPainter& out, const CanvasView& view, const Overlays& overlays);
void paint_overlays(QPainter& out, const CanvasView& view);

}  // namespace olvik::canvas
