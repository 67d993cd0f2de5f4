#include "images/orientation.h"

#include <cstring>
#include <string_view>

#include "images/byte_reader.h"

namespace olvik::images {

namespace {

constexpr std::uint32_t kOrientationTag = 274;
constexpr std::uint32_t kShort = 3;
// Directories of more entries than this are not real pictures' first directories.
constexpr std::uint32_t kMostEntries = 1024;

bool starts_with(std::span<const std::uint8_t> bytes, std::string_view prefix, std::size_t at = 0) {
    return bytes.size() >= at && bytes.size() - at >= prefix.size() &&
           std::memcmp(bytes.data() + at, prefix.data(), prefix.size()) == 0;
}

// An EXIF block as JPEG segments carry it, and as some writers put it in PNG chunks too: "Exif", two
// NULs, then the TIFF structure.
std::span<const std::uint8_t> without_exif_prefix(std::span<const std::uint8_t> block) {
    using namespace std::string_view_literals;
    return starts_with(block, "Exif\0\0"sv) ? block.subspan(6) : block;
}

// JPEG (ITU T.81 §B.1): the marker segments before the first scan; APP1 segments that start with the
// EXIF prefix, the first of them counting.
Orientation jpeg_orientation(std::span<const std::uint8_t> b) {
    using namespace std::string_view_literals;
    std::size_t at = 2;
    while (at + 4 <= b.size()) {
        if (b[at] != 0xFF) return Orientation::Normal;
        const std::uint8_t marker = b[at + 1];
        if (marker == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9) return Orientation::Normal;  // start of scan, end of image
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {        // segments without a length
            at += 2;
            continue;
        }
        const std::uint32_t length = read_be16(b, at + 2);
        if (length < 2 || at + 2 + length > b.size()) return Orientation::Normal;
        const auto payload = b.subspan(at + 4, length - 2);
        if (marker == 0xE1 && starts_with(payload, "Exif\0\0"sv)) return tiff_orientation(payload.subspan(6));
        at += 2 + length;
    }
    return Orientation::Normal;
}

// PNG (PNG third edition §11.3.3.6): an eXIf chunk before the first IDAT.
Orientation png_orientation(std::span<const std::uint8_t> b) {
    std::size_t at = 8;
    while (at + 8 <= b.size()) {
        const std::uint32_t length = read_be32(b, at);
        if (length > b.size() - at - 8) return Orientation::Normal;
        if (starts_with(b, "IDAT", at + 4) || starts_with(b, "IEND", at + 4)) return Orientation::Normal;
        if (starts_with(b, "eXIf", at + 4))
            return tiff_orientation(without_exif_prefix(b.subspan(at + 8, length)));
        if (b.size() - at - 8 - length < 4) return Orientation::Normal;
        at += 8 + std::size_t(length) + 4;  // the CRC follows the data
    }
    return Orientation::Normal;
}

}  // namespace

// TIFF 6.0 §2: a byte-order mark, 42, the offset of the first directory; a directory is a count of
// 12-byte entries (tag, type, count, value or offset). A SHORT that fits sits in the entry itself.
Orientation tiff_orientation(std::span<const std::uint8_t> b) {
    const bool little = starts_with(b, "II");
    if (!little && !starts_with(b, "MM")) return Orientation::Normal;
    auto u16 = [&](std::size_t at) { return little ? read_le16(b, at) : read_be16(b, at); };
    auto u32 = [&](std::size_t at) { return little ? read_le32(b, at) : read_be32(b, at); };
    if (b.size() < 8 || u16(2) != 42) return Orientation::Normal;
    const std::uint32_t directory = u32(4);
    if (directory > b.size() || b.size() - directory < 2) return Orientation::Normal;
    const std::uint32_t entries = u16(directory);
    if (entries > kMostEntries) return Orientation::Normal;
    for (std::uint32_t i = 0; i < entries; ++i) {
        const std::size_t entry = std::size_t(directory) + 2 + std::size_t(i) * 12;
        if (entry + 12 > b.size()) return Orientation::Normal;
        if (u16(entry) != kOrientationTag) continue;
        if (u16(entry + 2) != kShort || u32(entry + 4) < 1) return Orientation::Normal;
        const std::uint32_t value = u16(entry + 8);
        return value >= 1 && value <= 8 ? static_cast<Orientation>(value) : Orientation::Normal;
    }
    return Orientation::Normal;
}

Orientation orientation_of(Format format, std::span<const std::uint8_t> bytes) {
    switch (format) {
        case Format::Jpeg:
            return jpeg_orientation(bytes);
        case Format::Png:
            return png_orientation(bytes);
        case Format::Tiff:
            return tiff_orientation(bytes);
        default:
            return Orientation::Normal;
    }
}

RgbaBuffer orient(const RgbaBuffer& stored, Orientation orientation) {
    if (orientation == Orientation::Normal) return stored;
    const std::uint32_t w = stored.width, h = stored.height;
    RgbaBuffer out;
    out.width = swaps_sides(orientation) ? h : w;
    out.height = swaps_sides(orientation) ? w : h;
    out.rgba.resize(stored.rgba.size());
    // For each upright pixel (x, y), the stored pixel it shows.
    for (std::uint32_t y = 0; y < out.height; ++y) {
        for (std::uint32_t x = 0; x < out.width; ++x) {
            std::uint32_t sx = x, sy = y;
            switch (orientation) {
                case Orientation::Normal:
                    break;
                case Orientation::FlipX:
                    sx = w - 1 - x;
                    break;
                case Orientation::Rotate180:
                    sx = w - 1 - x, sy = h - 1 - y;
                    break;
                case Orientation::FlipY:
                    sy = h - 1 - y;
                    break;
                case Orientation::Transpose:
                    sx = y, sy = x;
                    break;
                case Orientation::Rotate90:
                    sx = y, sy = h - 1 - x;
                    break;
                case Orientation::Transverse:
                    sx = w - 1 - y, sy = h - 1 - x;
                    break;
                case Orientation::Rotate270:
                    sx = w - 1 - y, sy = x;
                    break;
            }
            std::memcpy(&out.rgba[(std::size_t(y) * out.width + x) * 4],
                        &stored.rgba[(std::size_t(sy) * w + sx) * 4], 4);
        }
    }
    return out;
}

}  // namespace olvik::images
