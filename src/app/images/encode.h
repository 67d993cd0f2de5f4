#pragma once
// The one encoder of every picture that leaves the program (files, the clipboard, agents' images): PNG
// through libpng, JPEG through libjpeg-turbo. Pure and thread-safe; failures come back as the encoder's
// own message, never as a half-written file.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "app/images/compare.h"
#include "design-core/base/result.h"

namespace olvik::exports {

// The export format; PNG and JPG are pictures, HTML and React code.
enum class Format : std::uint8_t { Png = 0, Jpg = 1, Html = 2, React = 3 };

// The file bytes of `picture` (straight RGBA) in `format`.
//  - PNG: 8-bit RGBA, fast deflate (level 1), every row filter tried per row.
//  - JPG: flattened onto white, baseline, quality 92 (the ITU-T T.81 Annex K tables scaled by
//    (entry × 16 + 50) ÷ 100), 1×1 sampling of Y, Cb and Cr, the Annex K Huffman tables.
design_core::Result<std::vector<std::uint8_t>, std::string> encode(RgbaImage picture, Format format);

// Base64 of `bytes` (RFC 4648 §4: the standard alphabet, "=" padding).
std::string base64(std::span<const std::uint8_t> bytes);

// The picture laid onto white, alpha dropped: c × a + (1 − a) × 255, halves away from zero.
std::vector<std::uint8_t> flatten_on_white(const RgbaImage& picture);

}  // namespace olvik::exports
