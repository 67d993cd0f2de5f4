#pragma once
// SVG path data (SVG 2 §9.3) read into closed outlines of straight edges, as a clip path's path() shape
// fills them: every command of the grammar, absolute and relative, curves and arcs cut into chords.

#include <string_view>
#include <vector>

#include "design-core/base/geometry.h"

namespace olvik::effects {

enum class FillRule : unsigned char { NonZero, EvenOdd };

// The subpaths of path data, each closed when filled, in the data's own units.
struct PathOutline {
    std::vector<std::vector<design_core::Point>> contours;
    FillRule rule = FillRule::NonZero;
    // False when the data has an error or does not begin with a moveto: a CSS path() of such data is
    // invalid, and the declaration that holds it is dropped.
    bool valid = true;
};

// Reads path data. As SVG 2 §9.5.4 says, data with an error is rendered up to the command before it; data
// without a first moveto draws nothing. Curves are cut so that no chord lies farther than `tolerance`
// units from its curve.
PathOutline read_path_data(std::string_view data, float tolerance);

// The arguments of CSS path(): an optional fill rule and a comma, then the quoted path data (nonzero
// unless `evenodd` is given).
PathOutline read_path_function(std::string_view arguments, float tolerance);

// Whether the point lies inside the outline by its fill rule.
bool outline_contains(const PathOutline& outline, design_core::Point p);

}  // namespace olvik::effects
