#pragma once
// Small pictures made byte by byte for the decoders' tests.

#include <zlib.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace olvik::images::testing {

using Bytes = std::vector<std::uint8_t>;

inline void put_be32(Bytes& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}
inline void put_le16(Bytes& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void put_le32(Bytes& out, std::uint32_t v) {
    put_le16(out, v & 0xFFFF);
    put_le16(out, v >> 16);
}
inline void put(Bytes& out, std::string_view text) {
    out.insert(out.end(), text.begin(), text.end());
}

inline void png_chunk(Bytes& out, std::string_view type, const Bytes& data) {
    put_be32(out, static_cast<std::uint32_t>(data.size()));
    Bytes body(type.begin(), type.end());
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    put_be32(out, static_cast<std::uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
}

// A grey 8-bit PNG of one value; with `pixels` false only the signature and the header chunk.
inline Bytes grey_png(std::uint32_t width, std::uint32_t height, std::uint8_t value, bool pixels = true) {
    Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes header;
    put_be32(header, width);
    put_be32(header, height);
    header.insert(header.end(), {8, 0, 0, 0, 0});
    png_chunk(out, "IHDR", header);
    if (!pixels) return out;
    z_stream z{};
    deflateInit(&z, 1);
    Bytes row(width + 1, value), compressed;
    row[0] = 0;
    std::vector<std::uint8_t> buffer(1 << 16);
    for (std::uint32_t y = 0; y < height; ++y) {
        z.next_in = row.data();
        z.avail_in = static_cast<uInt>(row.size());
        const int flush = y + 1 == height ? Z_FINISH : Z_NO_FLUSH;
        int result = Z_OK;
        do {
            z.next_out = buffer.data();
            z.avail_out = static_cast<uInt>(buffer.size());
            result = deflate(&z, flush);
            compressed.insert(compressed.end(), buffer.data(), buffer.data() + (buffer.size() - z.avail_out));
        } while (z.avail_out == 0 || (flush == Z_FINISH && result != Z_STREAM_END));
    }
    deflateEnd(&z);
    png_chunk(out, "IDAT", compressed);
    png_chunk(out, "IEND", {});
    return out;
}

// A GIF of 1 × 1 frames with a two-colour table (red, blue), each frame red; with `corrupt_later`
// every frame after the first holds LZW codes past the table.
inline Bytes gif_frames(int frames, bool corrupt_later = false) {
    Bytes out;
    put(out, "GIF89a");
    put_le16(out, 1);
    put_le16(out, 1);
    out.insert(out.end(), {0x80, 0, 0, 255, 0, 0, 0, 0, 255});
    for (int i = 0; i < frames; ++i) {
        out.insert(out.end(), {0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2});
        if (corrupt_later && i > 0) {
            out.insert(out.end(), {2, 0xFF, 0xFF, 0});  // codes past the table
        } else {
            out.insert(out.end(), {2, 0x44, 0x01, 0});  // clear, index 0, end
        }
    }
    out.push_back(0x3B);
    return out;
}

inline Bytes text_bytes(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

// A run-length encoded BMP (BI_RLE8 for 8 bits, BI_RLE4 for 4) of a size, with a palette of (red,
// green, blue) entries and the encoded pixel data as it stands.
inline Bytes rle_bmp(int bits, std::int32_t width, std::int32_t height,
                     const std::vector<std::array<std::uint8_t, 3>>& palette, const Bytes& data) {
    const std::uint32_t offset = 14 + 40 + static_cast<std::uint32_t>(palette.size()) * 4;
    Bytes out{'B', 'M'};
    put_le32(out, offset + static_cast<std::uint32_t>(data.size()));
    put_le32(out, 0);
    put_le32(out, offset);
    put_le32(out, 40);
    put_le32(out, static_cast<std::uint32_t>(width));
    put_le32(out, static_cast<std::uint32_t>(height));
    put_le16(out, 1);
    put_le16(out, static_cast<std::uint32_t>(bits));
    put_le32(out, bits == 8 ? 1 : 2);
    put_le32(out, static_cast<std::uint32_t>(data.size()));
    put_le32(out, 2835);
    put_le32(out, 2835);
    put_le32(out, static_cast<std::uint32_t>(palette.size()));
    put_le32(out, 0);
    for (const auto& [r, g, b] : palette) {
        for (std::uint8_t v : {b, g, r, std::uint8_t{0}}) out.push_back(v);
    }
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// A TIFF structure whose first directory holds one entry, Orientation (274) of a type and value, in
// little-endian ("II") or big-endian ("MM") order.
inline Bytes orientation_tiff(bool little, std::uint16_t value, std::uint16_t type = 3) {
    auto u16 = [&](Bytes& out, std::uint32_t v) {
        if (little) {
            put_le16(out, v);
        } else {
            out.push_back(static_cast<std::uint8_t>(v >> 8));
            out.push_back(static_cast<std::uint8_t>(v));
        }
    };
    auto u32 = [&](Bytes& out, std::uint32_t v) {
        if (little) {
            put_le32(out, v);
        } else {
            put_be32(out, v);
        }
    };
    const std::uint8_t order = little ? 'I' : 'M';
    Bytes out{order, order};
    u16(out, 42);
    u32(out, 8);
    u16(out, 1);
    u16(out, 274);
    u16(out, type);
    u32(out, 1);
    u16(out, value);
    u16(out, 0);
    u32(out, 0);
    return out;
}

}  // namespace olvik::images::testing
