#pragma once
// Own readers for the small formats: ICO (its largest entry, PNG or DIB inside), DDS (uncompressed and
// BC1 to BC3), and Farbfeld.

#include <cstdint>
#include <span>
#include <string>

#include "design-core/base/result.h"
#include "images/render_image.h"

namespace olvik::images {

using Decoded = design_core::Result<RgbaBuffer, std::string>;

Decoded decode_ico(std::span<const std::uint8_t> bytes);
Decoded decode_dds(std::span<const std::uint8_t> bytes);
Decoded decode_farbfeld(std::span<const std::uint8_t> bytes);

// A Windows DIB (BITMAPINFOHEADER and pixels) as an ICO entry holds it: double height with an AND mask.
Decoded decode_ico_dib(std::span<const std::uint8_t> bytes);

}  // namespace olvik::images
