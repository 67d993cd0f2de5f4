#pragma once
// Box shadows (css-backgrounds-3 §7.1). Outer shadows take one of two roads: a simple opaque box hands
// each shadow to the scene's drop-shadow primitive, and the opaque background painted next covers what is
// under the box; any other box has all its outer shadows rendered into one picture by the image store,
// with the box itself cut out. Inset shadows always use the scene's inset-shadow primitive.

#include <vector>

#include "images/shadow.h"

namespace olvik::paint::shadows {

// The part around the border box (relative to its origin) that the drops reach: 1.5 × blur + spread + 1
// beyond each drop's box.
images::Bounds region(const std::vector<images::Drop>& drops, float width, float height);

// Shadow picture pixels per document unit: the device pixels per unit rounded to a quarter of an octave,
// lowered so that the picture's longer side stays within 2,048 pixels.
float image_scale(const images::Bounds& region, float px);

}  // namespace olvik::paint::shadows
