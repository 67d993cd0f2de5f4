/*
 * Recognises a raster format from its leading bytes and finds the picture's dimensions without
 * decoding pixels. Callers first obtain a format from guess_format, then pass it with the same
 * bytes to header_size, which reads fixed offsets directly and hands formats needing a search or
 * extra checks to a helper. Input too short for the fields needed gives an empty result. A final
 * check turns a zero side into an empty result too, so a returned size has two non-zero sides.
 */
#include "images/format.h"

#include <tiffio.h>
#include <webp/decode.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "images/byte_reader.h"
#include "images/pnm.h"
#include "images/tiff_memory.h"

namespace olvik::images {

namespace {

// The length test comes before memcmp, so input shorter than the offset plus the prefix is simply
// no match.
bool starts_with(std::span<const std::uint8_t> bytes, std::string_view prefix, std::size_t at = 0) {
    return bytes.size() >= at + prefix.size() &&
           std::memcmp(bytes.data() + at, prefix.data(), prefix.size()) == 0;
}

// A TGA header (Truevision TGA 2.0, "Image Specification"): no colour map or a valid one, an image type
// of colour-mapped, true-colour or grey, plain or run-length encoded, and a pixel depth that type allows.
bool plausible_tga(std::span<const std::uint8_t> b) {
    if (b.size() < 18) return false;
    const std::uint8_t map_type = b[1], type = b[2], depth = b[16];
    const std::uint8_t map_depth = b[7];
    if (map_type > 1) return false;
    const bool mapped = type == 1 || type == 9, truecolor = type == 2 || type == 10,
               grey = type == 3 || type == 11;
    if (!mapped && !truecolor && !grey) return false;
    // The colour-map flag must agree with the image type in both directions: a mapped image
    // without a map is refused, and so is a true-colour or grey one with a map. With no signature
    // to rely on, such strictness keeps unrelated data from passing as TGA.
    if (mapped != (map_type == 1)) return false;
    if (mapped && depth != 8) return false;
    if (mapped && map_depth != 15 && map_depth != 16 && map_depth != 24 && map_depth != 32) return false;
    if (truecolor && depth != 15 && depth != 16 && depth != 24 && depth != 32) return false;
    if (grey && depth != 8 && depth != 16) return false;
    return read_le16(b, 12) > 0 && read_le16(b, 14) > 0;
}

// Walks the marker segments after the two-byte start marker until a frame header gives the
// dimensions. Segments such as EXIF data can come first and vary in length, so there is no fixed
// offset to read.
std::optional<PixelSize> jpeg_size(std::span<const std::uint8_t> b) {
    std::size_t at = 2;
    while (at + 4 <= b.size()) {
        if (b[at] != 0xFF) return std::nullopt;
        const std::uint8_t marker = b[at + 1];
        // Extra 0xFF bytes may pad a marker, so only one byte is skipped and the next is tried as
        // the marker.
        if (marker == 0xFF) {
            ++at;
            continue;
        }
        // These markers stand alone; reading a length after them would take the following marker's
        // bytes for one.
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += 2;
            continue;
        }
        const std::size_t length = read_be16(b, at + 2);
        // The three excluded codes lie within the frame range but introduce Huffman tables, a
        // reserved extension and arithmetic conditioning.
        const bool start_of_frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (start_of_frame) {
            if (at + 9 > b.size()) return std::nullopt;
            // Height is stored before width, hence the higher offset first.
            return PixelSize{read_be16(b, at + 7), read_be16(b, at + 5)};
        }
        // The length counts its own two bytes but not the marker: a segment at 2 with length 16
        // puts the next marker at 20.
        if (length < 2) return std::nullopt;
        at += 2 + length;
    }
    return std::nullopt;
}

std::optional<PixelSize> bmp_size(std::span<const std::uint8_t> b) {
    // 26 bytes cover both layouts below: the 32-bit height ends at 22 + 4.
    if (b.size() < 26) return std::nullopt;
    const std::uint32_t header = read_le32(b, 14);
    // The 12-byte header stores 16-bit dimensions, the longer ones signed 32-bit values.
    if (header == 12) return PixelSize{read_le16(b, 18), read_le16(b, 20)};
    if (header < 40) return std::nullopt;
    const auto width = static_cast<std::int32_t>(read_le32(b, 18));
    const auto height = static_cast<std::int32_t>(read_le32(b, 22));
    // A negative height marks rows stored top to bottom, and its magnitude is the size. INT32_MIN
    // is refused because negating it would overflow.
    if (width <= 0 || height == 0 || height == INT32_MIN) return std::nullopt;
    return PixelSize{static_cast<std::uint32_t>(width),
                     static_cast<std::uint32_t>(height < 0 ? -height : height)};
}

// Picks the directory entry with the largest area; on a tie the earlier one stays.
std::optional<PixelSize> ico_size(std::span<const std::uint8_t> b) {
    if (b.size() < 6) return std::nullopt;
    const std::size_t count = read_le16(b, 4);
    // The whole directory must be present, so the loop can read each 16-byte entry without further
    // checks.
    if (count == 0 || b.size() < 6 + 16 * count) return std::nullopt;
    PixelSize best;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t entry = 6 + 16 * i;
        // A side is one byte, with 0 standing for 256: entries of 16 × 16, 0 × 0 and 48 × 48 give
        // 256 × 256.
        PixelSize size{b[entry] == 0 ? 256u : b[entry], b[entry + 1] == 0 ? 256u : b[entry + 1]};
        if (std::uint64_t(size.width) * size.height > std::uint64_t(best.width) * best.height) best = size;
    }
    return best;
}

std::optional<PixelSize> hdr_size(std::span<const std::uint8_t> b) {
    // Radiance: header lines up to an empty one, then the resolution line "-Y H +X W".
    std::size_t at = 0;
    // Limits the search when no empty line turns up early in a large file.
    const std::size_t end = std::min<std::size_t>(b.size(), 64 * 1024);
    bool blank = false;
    while (at < end) {
        std::size_t stop = at;
        while (stop < end && b[stop] != '\n') ++stop;
        std::string line(b.begin() + at, b.begin() + stop);
        at = stop + 1;
        if (blank) {
            // Two characters and the terminator, matching the %2s width below.
            char y_axis[3] = {}, x_axis[3] = {};
            unsigned height = 0, width = 0;
            if (std::sscanf(line.c_str(), "%2s %u %2s %u", y_axis, &height, x_axis, &width) != 4)
                return std::nullopt;
            // The numbers are stored in line order, whatever the axes. "-Y 480 +X 640" fills
            // height with 480 as named, while "+X 640 -Y 480" puts 640 in height, so the other
            // return swaps them.
            if (std::strchr("+-", y_axis[0]) && y_axis[1] == 'Y') return PixelSize{width, height};
            return PixelSize{height, width};  // a column-major "+X W -Y H" order
        }
        if (line.empty()) blank = true;
    }
    return std::nullopt;
}

// OpenEXR's header: attributes of name, type, size and value up to an empty name; the data window is the
// picture's extent.
std::optional<PixelSize> exr_size(std::span<const std::uint8_t> b) {
    // Attributes start after the four-byte signature and the four-byte version field.
    std::size_t at = 8;
    // Reads a zero-terminated text and leaves the position after its terminator. It fails if none
    // is found within 256 bytes or before the data ends.
    auto read_text = [&](std::string& out) {
        const std::size_t start = at;
        while (at < b.size() && b[at] != 0 && at - start < 256) ++at;
        if (at >= b.size() || b[at] != 0) return false;
        out.assign(b.begin() + start, b.begin() + at);
        ++at;
        return true;
    };
    for (int attributes = 0; attributes < 1024; ++attributes) {
        std::string name, type;
        if (!read_text(name) || name.empty()) return std::nullopt;
        if (!read_text(type) || at + 4 > b.size()) return std::nullopt;
        const std::uint32_t size = read_le32(b, at);
        at += 4;
        // The check above keeps the position within the data, so this subtraction cannot wrap, and
        // the value is known to fit before it is read or skipped.
        if (size > b.size() - at) return std::nullopt;
        if (name == "dataWindow" && type == "box2i" && size == 16) {
            const auto x_min = static_cast<std::int32_t>(read_le32(b, at));
            const auto y_min = static_cast<std::int32_t>(read_le32(b, at + 4));
            const auto x_max = static_cast<std::int32_t>(read_le32(b, at + 8));
            const auto y_max = static_cast<std::int32_t>(read_le32(b, at + 12));
            // Both corners are inclusive, so 0 to 1919 is 1920 pixels. The arithmetic is 64-bit
            // because the extreme corners span 2^32, which is then refused as too large for the
            // result.
            const std::int64_t width = std::int64_t(x_max) - x_min + 1,
                               height = std::int64_t(y_max) - y_min + 1;
            if (width <= 0 || height <= 0 || width > UINT32_MAX || height > UINT32_MAX) return std::nullopt;
            return PixelSize{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)};
        }
        at += size;
    }
    return std::nullopt;
}

std::optional<PixelSize> tiff_size(std::span<const std::uint8_t> b) {
    TiffMemory memory(b);
    TIFF* tiff = memory.open();
    if (tiff == nullptr) return std::nullopt;
    std::uint32_t width = 0, height = 0;
    const bool ok =
        TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width) && TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    // Closed before the result is examined, so failure releases the handle too.
    TIFFClose(tiff);
    if (!ok || width == 0 || height == 0) return std::nullopt;
    return PixelSize{width, height};
}

}  // namespace

std::optional<Format> guess_format(std::span<const std::uint8_t> b) {
    if (starts_with(b, "\x89PNG\r\n\x1a\n")) return Format::Png;
    if (starts_with(b, "\xFF\xD8\xFF")) return Format::Jpeg;
    if (starts_with(b, "GIF89a") || starts_with(b, "GIF87a")) return Format::Gif;
    if (starts_with(b, "RIFF") && starts_with(b, "WEBP", 8)) return Format::WebP;
    // The explicit length keeps the zero byte in the signature; a plain literal would end there.
    if (starts_with(b, std::string_view("MM\x00\x2A", 4)) ||
        starts_with(b, std::string_view("II\x2A\x00", 4))) {
        return Format::Tiff;
    }
    if (starts_with(b, "DDS ")) return Format::Dds;
    if (starts_with(b, "BM")) return Format::Bmp;
    if (starts_with(b, std::string_view("\x00\x00\x01\x00", 4))) return Format::Ico;
    if (starts_with(b, "#?RADIANCE")) return Format::Hdr;
    // The brand is matched at offset 4 because a four-byte box length precedes it. AVIF is
    // recognised even though has_decoder refuses it.
    if (starts_with(b, "ftypavif", 4)) return Format::Avif;
    if (starts_with(b, "\x76\x2F\x31\x01")) return Format::Exr;
    if (starts_with(b, "qoif")) return Format::Qoi;
    if (b.size() >= 2 && b[0] == 'P' && b[1] >= '1' && b[1] <= '7') return Format::Pnm;
    if (starts_with(b, "farbfeld")) return Format::Farbfeld;
    if (plausible_tga(b)) return Format::Tga;
    return std::nullopt;
}

std::string_view extension(Format format) {
    switch (format) {
        case Format::Png:
            return "png";
        case Format::Jpeg:
            return "jpg";
        case Format::Gif:
            return "gif";
        case Format::WebP:
            return "webp";
        case Format::Tiff:
            return "tiff";
        case Format::Dds:
            return "dds";
        case Format::Bmp:
            return "bmp";
        case Format::Ico:
            return "ico";
        case Format::Hdr:
            return "hdr";
        case Format::Avif:
            return "avif";
        case Format::Exr:
            return "exr";
        case Format::Qoi:
            return "qoi";
        case Format::Pnm:
            // One extension serves the whole P1 to P7 family.
            return "pbm";
        case Format::Farbfeld:
            return "ff";
        case Format::Tga:
            return "tga";
    }
    return "";
}

bool has_decoder(Format format) {
    return format != Format::Avif;
}

// The format must be the one guessed for these bytes: most cases read their offsets without
// checking the signature again.
std::optional<PixelSize> header_size(Format format, std::span<const std::uint8_t> b) {
    std::optional<PixelSize> size;
    switch (format) {
        case Format::Png:
            // The first chunk's type sits at 12, after the 8-byte signature and the chunk length;
            // width and height then fill bytes 16 to 23.
            if (b.size() >= 24 && starts_with(b, "IHDR", 12))
                size = PixelSize{read_be32(b, 16), read_be32(b, 20)};
            break;
        case Format::Jpeg:
            size = jpeg_size(b);
            break;
        case Format::Gif:
            if (b.size() >= 10) size = PixelSize{read_le16(b, 6), read_le16(b, 8)};
            break;
        case Format::WebP: {
            int width = 0, height = 0;
            if (WebPGetInfo(b.data(), b.size(), &width, &height)) {
                size = PixelSize{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)};
            }
            break;
        }
        case Format::Tiff:
            size = tiff_size(b);
            break;
        case Format::Dds:
            // DDS puts height at 12, ahead of width at 16.
            if (b.size() >= 128) size = PixelSize{read_le32(b, 16), read_le32(b, 12)};
            break;
        case Format::Bmp:
            size = bmp_size(b);
            break;
        case Format::Ico:
            size = ico_size(b);
            break;
        case Format::Hdr:
            size = hdr_size(b);
            break;
        case Format::Avif:
            break;
        case Format::Exr:
            size = exr_size(b);
            break;
        case Format::Qoi:
            if (b.size() >= 14) size = PixelSize{read_be32(b, 4), read_be32(b, 8)};
            break;
        case Format::Pnm: {
            auto header = read_pnm_header(b);
            if (header) size = PixelSize{header->width, header->height};
            break;
        }
        case Format::Farbfeld:
            if (b.size() >= 16) size = PixelSize{read_be32(b, 8), read_be32(b, 12)};
            break;
        case Format::Tga:
            if (b.size() >= 18) size = PixelSize{read_le16(b, 12), read_le16(b, 14)};
            break;
    }
    // The fixed-offset cases accept whatever the fields hold, so zero sides are refused here for
    // all formats.
    if (size && (size->width == 0 || size->height == 0)) return std::nullopt;
    return size;
}

}  // namespace olvik::images
