#pragma once
// A picture file as a media item: an SVG element, or an img that refers to the file by its path.

#include <string>

#include "design-core/base/result.h"
#include "images/media.h"

namespace olvik::media {

// Read up to 256 MiB; the extension decides between SVG and raster. Failures: the reading layer's
// messages, or "{file name} is not an image Olvik can read".
design_core::Result<Media, std::string> read_file(const std::string& path);

}  // namespace olvik::media
