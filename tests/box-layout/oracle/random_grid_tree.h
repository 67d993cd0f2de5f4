#pragma once
// Seeded random grid trees for the Chromium oracle: grid containers with random templates (fixed,
// percentage, flexible, intrinsic, minmax(), fit-content() and repeat() tracks), implicit tracks, gaps,
// auto-flow modes and content alignment, nested with flex and block containers; items with line and span
// placements, sizes, min/max sizes, margins, self-alignment, aspect ratios, and absolutely positioned,
// hidden and replaced children; percentage padding, margins and gaps, aspect ratios on containers and items
// with min/max sizes and percentage children, column flex inside column flex, and fit-content and
// absolutely positioned containers.

#include <cstdint>
#include <string>

#include "random_tree.h"

namespace oracle {

std::string random_grid_fragment(std::uint64_t seed);
std::string random_grid_fragment(std::uint64_t seed, TreeOptions options);

}  // namespace oracle
