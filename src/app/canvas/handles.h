#pragma once
// The eight resize handles of a selection: four edge midpoints and four corners.

#include <cstdint>

namespace olvik::canvas {

enum class SizeHandle : std::uint8_t { Top, Bottom, Left, Right, TopLeft, TopRight, BottomLeft, BottomRight };

}  // namespace olvik::canvas
