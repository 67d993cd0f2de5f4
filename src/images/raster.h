#pragma once
// The raster decoders over the system's libraries, each to 8-bit RGBA: 16-bit samples become v ÷ 257
// rounded, floating-point samples are clamped to 0–1. A failure carries the library's own text.

#include <cstdint>
#include <span>
#include <string>

#include "design-core/base/result.h"
#include "images/render_image.h"

namespace olvik::images {

using Decoded = design_core::Result<RgbaBuffer, std::string>;

Decoded decode_png(std::span<const std::uint8_t> bytes);
Decoded decode_jpeg(std::span<const std::uint8_t> bytes);
Decoded decode_gif(std::span<const std::uint8_t> bytes);  // the first frame
Decoded decode_webp(std::span<const std::uint8_t> bytes);  // the first frame of an animation
Decoded decode_tiff(std::span<const std::uint8_t> bytes);  // rows as stored, whatever the orientation
Decoded decode_exr(std::span<const std::uint8_t> bytes);
Decoded decode_qoi(std::span<const std::uint8_t> bytes);
Decoded decode_bmp_tga(std::span<const std::uint8_t> bytes);
Decoded decode_hdr(std::span<const std::uint8_t> bytes);

// Encodes RGBA pixels as PNG with libpng's defaults.
design_core::Result<Bytes, std::string> encode_png(const RgbaBuffer& image);

}  // namespace olvik::images
