#pragma once
// Files dragged onto the canvas from the desktop: pictures and SVG files land where they are dropped (in
// the frame under the pointer, or as top-level layers), designs open in tabs of their own, pages and
// components are imported at the drop point. Everything else is left alone without a word.

#include <string_view>

namespace olvik::canvas {

// A design file by its name: the extension "olvik" in any ASCII case, not a bare ".olvik".
bool is_design_path(std::string_view path);

}  // namespace olvik::canvas
