#pragma once
// Own readers for the small formats: ICO (its largest entry, PNG or DIB inside), DDS (uncompressed and
// BC1 to BC3), Farbfeld, and the run-length encoded BMP files that stb_image refuses.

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

// True for a BMP whose pixels are run-length encoded: 8 bits a pixel with BI_RLE8, 4 with BI_RLE4.
bool is_rle_bmp(std::span<const std::uint8_t> bytes);
// A BMP with BI_RLE8 or BI_RLE4 pixels. Pixels the runs skip (a delta, an early end of line or of the
// bitmap) stay transparent, as browsers show them.
Decoded decode_bmp_rle(std::span<const std::uint8_t> bytes);

// A Windows DIB (BITMAPINFOHEADER and pixels) as an ICO entry holds it: double height with an AND mask.
Decoded decode_ico_dib(std::span<const std::uint8_t> bytes);

}  // namespace olvik::images
