#pragma once
// Border rings: borders, outlines and elliptical fills that a plain rounded quad cannot draw, from the
// program's own geometry. A ring is a rounded rectangle with a width on each side, cut into one piece per
// side, each owning part of its two corner arcs. Sides are numbered 0 top, 1 right, 2 bottom, 3 left;
// corners 0 top-left, 1 top-right, 2 bottom-right, 3 bottom-left; side k runs from corner k to corner
// k + 1, clockwise on screen. Geometry is in document units.

#include <array>
#include <utility>
#include <variant>
#include <vector>

#include "design-core/base/geometry.h"
#include "design-core/color/color.h"
#include "design-core/css/keywords.h"

namespace olvik::paint {

using design_core::Color;
using design_core::Point;
using design_core::Rect;

// Distances inwards from the outer rectangle: top, right, bottom, left.
using Insets = std::array<float, 4>;

struct Ring {
    std::array<float, 8> radii{};  // outer (rx, ry) per corner
    Rect rect;                     // outer rectangle
    std::array<float, 4> widths{};
    // Device pixels per document unit. When set, bands and fills cut their corners into the chords a
    // browser's rasteriser draws at that resolution (its own cut of each rounded rectangle, see
    // effects/filters/chords.h) rather than into n equal angles.
    float device_px = 0;

    // The 2 (n + 1) points of the curve at `insets` that belong to side k.
    std::vector<Point> side_path(int side, const Insets& insets, int n) const;
    // The points of the curve at `insets` that belong to side k, cut as a browser cuts it at `device_px`,
    // each with its progress along the side: the start corner's arc fraction, 2 + the end corner's.
    std::vector<std::pair<Point, float>> side_chords(int side, const Insets& insets) const;
    // Triangles (three points each) filling the strip between the side paths at `a` and at `b`.
    std::vector<Point> band(int side, const Insets& a, const Insets& b, int n) const;
    // Triangles filling the outer rounded rectangle.
    std::vector<Point> fill(int n) const;
    // Triangles of the dashes of a dashed side of a rounded ring: its part of one dash pattern along the
    // ring's whole centre line, from the start of the top side's straight part clockwise.
    std::vector<Point> dashes(int side, int n) const;
    // The dot centres of a ring dotted alike on all sides, spaced evenly around its whole centre line.
    std::vector<Point> outline_dots(int n) const;
    // The dot centres of a dotted side, both ends included.
    std::vector<Point> dots(int side, int n) const;
};

// One painting unit of a ring.
struct TrianglesPiece {
    std::vector<Point> triangles;
    Color color;
};
struct DotPiece {
    Color color;
    Point centre;
    float diameter = 0;
};
struct DashedSidePiece {
    Color color;
    int side = 0;
};
using Piece = std::variant<TrianglesPiece, DotPiece, DashedSidePiece>;

// Arc segments per corner: as many as keep each chord within a tenth of a device pixel of the largest
// radius at `px` device pixels per unit, 1 to 64.
int arc_segments(const std::array<float, 8>& radii, float px);

// The pieces of a ring in painting order.
std::vector<Piece> ring_pieces(const Ring& ring, const std::array<design_core::BorderStyle, 4>& styles,
                               const std::array<Color, 4>& colors, int n);

// The darker or lighter colour of groove, ridge, inset and outset sides.
Color shade(const Color& color, bool darken);

// Whether a plain quad border draws the four sides correctly: one colour and one solid or dashed style
// on every visible side, or only thin dotted sides.
bool quad_can_draw(const std::array<float, 4>& widths, const std::array<design_core::BorderStyle, 4>& styles,
                   const std::array<Color, 4>& colors);

}  // namespace olvik::paint
