#pragma once
// Seeded random grid trees for the Chromium oracle: grid containers with random templates (fixed,
// percentage, flexible, intrinsic, minmax(), fit-content() and repeat() tracks), implicit tracks, gaps,
// auto-flow modes and content alignment, nested with flex and block containers; items with line and span
// placements, sizes, min/max sizes, margins, self-alignment, aspect ratios, and absolutely positioned,
// hidden and replaced children.

#include <cstdint>
#include <string>

namespace oracle {

std::string random_grid_fragment(std::uint64_t seed);

}  // namespace oracle
