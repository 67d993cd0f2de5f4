#pragma once
// Raster formats recognised from their first bytes, and the pixel size read from the header alone.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace olvik::images {

enum class Format { Png, Jpeg, Gif, WebP, Tiff, Dds, Bmp, Ico, Hdr, Avif, Exr, Qoi, Pnm, Farbfeld, Tga };

struct PixelSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool operator==(const PixelSize&) const = default;
};

// The format of a signature, first match wins. TGA has none: it is tried last, from a plausible header.
std::optional<Format> guess_format(std::span<const std::uint8_t> bytes);

// The file extension written for a format ("png", "jpg", ...).
std::string_view extension(Format format);

// True when the program can decode the format (every one but AVIF).
bool has_decoder(Format format);

// The width and height from the header; nothing when the header is short or malformed.
std::optional<PixelSize> header_size(Format format, std::span<const std::uint8_t> bytes);

}  // namespace olvik::images
