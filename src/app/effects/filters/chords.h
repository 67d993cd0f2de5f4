#pragma once
// Curves cut into straight chords as Skia, Chromium's rasteriser, cuts them. A browser's ovals and rounded
// corners are quarter conics of weight √½; the rasteriser halves each until it is within a quarter pixel of
// a quadratic (SkConic::computeQuadPOW2) and walks each quadratic in 2^k equal steps of its parameter, k from
// its bend measured in 1/256 pixel (SkQuadraticEdge: at least 1, at most 6). The chords lie inside the
// curve, by up to a fifth of a pixel for the radii of a page, and the rim a browser shows is theirs.

#include <vector>

#include "design-core/base/geometry.h"

namespace olvik::effects {

// Appends the chords of the quarter ellipse from `from` to `to` whose tangents meet at `corner` (a conic of
// weight √½), in device pixels: its points from `from` on, `to` left to whatever follows.
void append_quarter_chords(std::vector<design_core::Point>& points, design_core::Point from,
                           design_core::Point corner, design_core::Point to);

}  // namespace olvik::effects
