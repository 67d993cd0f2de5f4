#pragma once
// Netpbm pictures (PBM, PGM, PPM in their plain and raw forms, and PAM), read to 8-bit RGBA.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "design-core/base/result.h"
#include "images/render_image.h"

namespace olvik::images {

struct PnmHeader {
    char kind = 0;  // '1' to '7'
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t max_value = 1;
    std::uint32_t depth = 1;  // samples per pixel
    std::size_t data_offset = 0;
};

std::optional<PnmHeader> read_pnm_header(std::span<const std::uint8_t> bytes);

design_core::Result<RgbaBuffer, std::string> decode_pnm(std::span<const std::uint8_t> bytes);

}  // namespace olvik::images
