#pragma once
// The shared toolkit image an effect image is: the image store's picture record (BGRA frames with an id),
// and its retirement handle.

#include "images/render_image.h"

namespace olvik::effects {

using images::bgra_image;
using images::Frame;
using images::next_image_id;
using images::RenderImage;
using images::retirement_handle;
using images::SharedImage;

}  // namespace olvik::effects
