#pragma once
// EXIF orientation (TIFF tag 274): how stored pixels turn to stand upright. Browsers show every picture
// turned so (CSS Images 3 `image-orientation: from-image`, the initial value), and so does the program:
// a phone photo taken upright must not show on its side.

#include <cstdint>
#include <span>

#include "images/format.h"
#include "images/render_image.h"

namespace olvik::images {

// The eight values of the tag, named after what turns the stored pixels upright.
enum class Orientation : std::uint8_t {
    Normal = 1,
    FlipX = 2,  // mirrored left to right
    Rotate180 = 3,
    FlipY = 4,       // mirrored top to bottom
    Transpose = 5,   // mirrored across the diagonal from the top left
    Rotate90 = 6,    // turned a quarter clockwise
    Transverse = 7,  // mirrored across the diagonal from the top right
    Rotate270 = 8,   // turned a quarter anticlockwise
};

// The orientation in a TIFF structure (an EXIF block or a TIFF file): the Orientation entry of its first
// directory. Normal when there is none or it is malformed or out of range.
Orientation tiff_orientation(std::span<const std::uint8_t> tiff);

// The orientation a picture's bytes carry: JPEG's first APP1 "Exif" segment, PNG's eXIf chunk before
// the pixel data, TIFF's own first directory. Normal for other formats.
// NOTE: WebP files carry one in an EXIF chunk, but Chromium shows them as stored, and so does this.
Orientation orientation_of(Format format, std::span<const std::uint8_t> bytes);

// True for the four orientations that exchange width and height.
constexpr bool swaps_sides(Orientation o) {
    return o >= Orientation::Transpose;
}

// The stored pixels turned upright.
RgbaBuffer orient(const RgbaBuffer& stored, Orientation orientation);

}  // namespace olvik::images
