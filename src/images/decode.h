#pragma once
// Decoding picture bytes into the image the renderer draws, and the small questions about pictures.
// Free functions without shared state: any thread calls them.

#include <cstdint>
#include <span>
#include <string>

#include "design-core/base/result.h"
#include "images/render_image.h"

namespace olvik::images {

// The largest side of a decoded raster; larger pictures are scaled down to it.
inline constexpr std::uint32_t max_raster_side = 16384;
// The longer side of a rendered SVG.
inline constexpr double max_svg_side = 4096;
// The most pixel memory one picture may take, checked from its header before decoding.
inline constexpr std::uint64_t max_image_bytes = 512ull * 1024 * 1024;

struct DecodedImage {
    SharedImage image;
    NaturalSize natural;
};

// An SVG or raster picture: SVG text is recognised, otherwise the format comes from the content.
design_core::Result<DecodedImage, std::string> decode(std::span<const std::uint8_t> bytes);

// The decoded RGBA pixels of a raster picture, turned upright by its EXIF orientation, before any
// resizing.
design_core::Result<RgbaBuffer, std::string> decode_raster(std::span<const std::uint8_t> bytes);

// True for SVG text, or a raster format the program decodes whose dimensions its header gives.
bool is_image(std::span<const std::uint8_t> bytes);

}  // namespace olvik::images
