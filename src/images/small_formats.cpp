/*
 * Turns the bytes of small picture formats into RGBA buffers of 8 bits a channel, or into an error
 * message when a header or size does not hold. The decoders for Farbfeld, DDS, ICO and BMP share
 * one path: read fixed header offsets, refuse what is unsupported, take a zeroed buffer from
 * `blank` and write pixels into it. ICO chooses one directory entry first and hands its bytes to
 * the PNG reader or to `decode_ico_dib`. DDS either expands 4×4 blocks through the block helpers
 * or scales masked bit fields. No state outlives a call.
 */
#include "images/small_formats.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "images/byte_reader.h"
#include "images/raster.h"

namespace olvik::images {

namespace {

using design_core::err;

Decoded fail(const char* message) {
    return err(std::string(message));
}

// Zeroed bytes are transparent black, and `decode_bmp_rle` relies on that for the pixels its runs
// never reach. The width is widened before multiplying so that the product is not taken in 32
// bits.
RgbaBuffer blank(std::uint32_t width, std::uint32_t height) {
    return RgbaBuffer{width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 4, 0)};
}

// RGB565 to 8 bits a channel by bit replication.
void unpack_565(std::uint32_t c, std::uint8_t out[3]) {
    const std::uint32_t r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
    // The top bits are repeated in the freed low bits so that full scale stays full scale: 31
    // gives 248 | 7 = 255, and 16 gives 128 | 4 = 132.
    out[0] = static_cast<std::uint8_t>(r << 3 | r >> 2);
    out[1] = static_cast<std::uint8_t>(g << 2 | g >> 4);
    out[2] = static_cast<std::uint8_t>(b << 3 | b >> 2);
}

// The colour block of BC1 to BC3 (DirectX "Block Compression"): two 565 end points and sixteen 2-bit
// indices; BC1 with c0 <= c1 has three colours and transparent black.
void colour_block(const std::uint8_t* block, bool bc1, std::uint8_t out[16][4]) {
    const std::uint32_t c0 = block[0] | block[1] << 8, c1 = block[2] | block[3] << 8;
    std::uint8_t palette[4][4];
    unpack_565(c0, palette[0]);
    unpack_565(c1, palette[1]);
    palette[0][3] = palette[1][3] = 255;
    // The order of the two raw 565 values is itself the mode switch in BC1. BC2 and BC3 blocks use
    // four colours whatever the order.
    const bool four = !bc1 || c0 > c1;
    for (int c = 0; c < 3; ++c) {
        if (four) {
            // With end points 255 and 0 in a channel, the two mixed colours come out as 170 and
            // 85; the three-colour mode has the single midpoint 127.
            palette[2][c] = static_cast<std::uint8_t>((2 * palette[0][c] + palette[1][c]) / 3);
            palette[3][c] = static_cast<std::uint8_t>((palette[0][c] + 2 * palette[1][c]) / 3);
        } else {
            palette[2][c] = static_cast<std::uint8_t>((palette[0][c] + palette[1][c]) / 2);
            palette[3][c] = 0;
        }
    }
    palette[2][3] = 255;
    palette[3][3] = four ? 255 : 0;
    const std::uint32_t indices = block[4] | block[5] << 8 | block[6] << 16 | std::uint32_t(block[7]) << 24;
    // Texel 0 sits in the lowest two bits and texels run left to right, then down. Alpha is copied
    // too, so a caller with separate alpha must write it after this call.
    for (int i = 0; i < 16; ++i) std::memcpy(out[i], palette[(indices >> (2 * i)) & 3], 4);
}

// Fills only the alpha channel, from the eight alpha bytes of a BC3 block: two end points, then
// sixteen 3-bit indices into a table of eight values.
void bc3_alpha(const std::uint8_t* block, std::uint8_t out[16][4]) {
    std::uint8_t a[8] = {block[0], block[1]};
    // The order of the end points selects the table. 70 and 0 give six steps between them: 60, 50,
    // 40, 30, 20, 10. 0 and 50 give four, 10, 20, 30, 40, and the last two entries become fixed 0
    // and 255. Equal end points take the second form.
    if (a[0] > a[1]) {
        for (int i = 1; i < 7; ++i) a[i + 1] = static_cast<std::uint8_t>(((7 - i) * a[0] + i * a[1]) / 7);
    } else {
        for (int i = 1; i < 5; ++i) a[i + 1] = static_cast<std::uint8_t>(((5 - i) * a[0] + i * a[1]) / 5);
        a[6] = 0;
        a[7] = 255;
    }
    std::uint64_t bits = 0;
    // The six index bytes form one 48-bit little-endian number, since a 3-bit index can straddle
    // two bytes.
    for (int i = 0; i < 6; ++i) bits |= std::uint64_t(block[2 + i]) << (8 * i);
    for (int i = 0; i < 16; ++i) out[i][3] = a[(bits >> (3 * i)) & 7];
}

// Counts the zero bits below the mask's lowest set bit. The test for zero keeps an empty mask from
// looping forever.
int mask_shift(std::uint32_t mask) {
    int shift = 0;
    while (mask != 0 && (mask & 1) == 0) mask >>= 1, ++shift;
    return shift;
}

// Scales the field under a mask to 0 to 255 with rounding. For mask 0x7E0 the shift is 5 and the
// maximum 63, so a field of 32 gives (32 × 255 + 31) / 63 = 130. The product is 64-bit because a
// mask may be up to 32 bits wide.
std::uint8_t masked(std::uint32_t pixel, std::uint32_t mask) {
    // An absent channel reads as 0, and returning here also avoids dividing by a zero maximum.
    if (mask == 0) return 0;
    const std::uint32_t max = mask >> mask_shift(mask);
    return static_cast<std::uint8_t>((std::uint64_t((pixel & mask) >> mask_shift(mask)) * 255 + max / 2) /
                                     max);
}

}  // namespace

Decoded decode_farbfeld(std::span<const std::uint8_t> b) {
    const std::uint32_t width = read_be32(b, 8), height = read_be32(b, 12);
    if (width == 0 || height == 0) return fail("farbfeld picture has no pixels");
    const std::uint64_t pixels = std::uint64_t(width) * height;
    if ((b.size() - 16) / 8 < pixels) return fail("farbfeld picture data is truncated");
    RgbaBuffer out = blank(width, height);
    for (std::uint64_t i = 0; i < pixels * 4; ++i) {
        const std::uint32_t v = read_be16(b, 16 + i * 2);
        // Rounds 16 bits to 8: 65535 is 255 × 257, so dividing by 257 maps full scale to 255, and
        // 32768 becomes 128.
        out.rgba[i] = static_cast<std::uint8_t>((v + 128) / 257);
    }
    return out;
}

Decoded decode_dds(std::span<const std::uint8_t> b) {
    // DDS_HEADER (DirectDraw Surface): size 124 after the magic; the pixel format at offset 76.
    if (b.size() < 128 || read_le32(b, 4) != 124) return fail("invalid DDS header");
    const std::uint32_t height = read_le32(b, 12), width = read_le32(b, 16);
    if (width == 0 || height == 0) return fail("DDS picture has no pixels");
    const std::uint32_t flags = read_le32(b, 80), four_cc = read_le32(b, 84);
    const std::size_t data = 128;
    const std::uint64_t block_count = std::uint64_t((width + 3) / 4) * ((height + 3) / 4);
    // Eight bytes is the smallest block size handled here, so a file too short even for that is
    // refused before the output is allocated. The exact test follows once the block size is known.
    if ((flags & 0x4) && (b.size() - data) / 8 < block_count) return fail("DDS picture data is truncated");
    RgbaBuffer out = blank(width, height);
    if (flags & 0x4) {  // DDPF_FOURCC
        int kind = four_cc == 0x31545844 ? 1 : four_cc == 0x33545844 ? 2 : four_cc == 0x35545844 ? 3 : 0;
        if (kind == 0) return fail("DDS compression not supported");
        const std::size_t block_bytes = kind == 1 ? 8 : 16;
        const std::uint64_t blocks_x = (width + 3) / 4, blocks_y = (height + 3) / 4;
        if ((b.size() - data) / block_bytes < blocks_x * blocks_y)
            return fail("DDS picture data is truncated");
        for (std::uint64_t by = 0; by < blocks_y; ++by) {
            for (std::uint64_t bx = 0; bx < blocks_x; ++bx) {
                const std::uint8_t* block = b.data() + data + (by * blocks_x + bx) * block_bytes;
                std::uint8_t texels[16][4];
                // In 16-byte blocks the colour half comes second, after eight bytes of alpha.
                // Colour goes first because it sets every alpha to 255, which the branches below
                // then replace.
                colour_block(block + (kind == 1 ? 0 : 8), kind == 1, texels);
                if (kind == 2) {
                    for (int i = 0; i < 16; ++i) {
                        // Kind 2 stores alpha as plain 4-bit values, low nibble first. Multiplying
                        // by 17 spreads them over the byte: 10 becomes 170 and 15 becomes 255.
                        texels[i][3] = static_cast<std::uint8_t>(((block[i / 2] >> (4 * (i % 2))) & 15) * 17);
                    }
                } else if (kind == 3) {
                    bc3_alpha(block, texels);
                }
                for (int i = 0; i < 16; ++i) {
                    const std::uint64_t x = bx * 4 + i % 4, y = by * 4 + i / 4;
                    // Blocks at the right and bottom edges may overhang the picture. A width of 5
                    // takes two blocks across, and of the second only the column x = 4 is kept.
                    if (x < width && y < height) std::memcpy(&out.rgba[(y * width + x) * 4], texels[i], 4);
                }
            }
        }
        return out;
    }
    if (!(flags & 0x40)) return fail("DDS pixel format not supported");  // DDPF_RGB
    const std::uint32_t bits = read_le32(b, 88);
    if (bits != 16 && bits != 24 && bits != 32) return fail("DDS pixel format not supported");
    const std::uint32_t red = read_le32(b, 92), green = read_le32(b, 96), blue = read_le32(b, 100);
    // Without the alpha flag the mask stays 0, which makes the pixels below opaque instead of
    // transparent.
    const std::uint32_t alpha = (flags & 0x1) ? read_le32(b, 104) : 0;
    const std::size_t pixel_bytes = bits / 8;
    const std::uint64_t pixels = std::uint64_t(width) * height;
    // Dividing the byte count, not multiplying the pixel count, keeps the comparison from
    // overflowing for huge header sizes.
    if ((b.size() - data) / pixel_bytes < pixels) return fail("DDS picture data is truncated");
    for (std::uint64_t i = 0; i < pixels; ++i) {
        std::uint32_t v = 0;
        // Pixels are little-endian whatever their width, so 2, 3 or 4 bytes are gathered lowest
        // first before the masks apply.
        for (std::size_t k = 0; k < pixel_bytes; ++k)
            v |= std::uint32_t(b[data + i * pixel_bytes + k]) << (8 * k);
        std::uint8_t* p = &out.rgba[i * 4];
        p[0] = masked(v, red);
        p[1] = masked(v, green);
        p[2] = masked(v, blue);
        p[3] = alpha ? masked(v, alpha) : 255;
    }
    return out;
}

Decoded decode_ico_dib(std::span<const std::uint8_t> b) {
    if (b.size() < 40 || read_le32(b, 0) < 40) return fail("invalid ICO bitmap header");
    const std::uint32_t header = read_le32(b, 0);
    const auto width = static_cast<std::int32_t>(read_le32(b, 4));
    const auto double_height = static_cast<std::int32_t>(read_le32(b, 8));
    const std::uint32_t bits = read_le16(b, 14), compression = read_le32(b, 16);
    // The stored height counts picture and mask together, so it must be at least 2 to leave one
    // row. The limits keep the offsets computed from width and height small.
    if (width <= 0 || double_height <= 1 || width > 4096 || double_height > 8192) {
        return fail("invalid ICO bitmap size");
    }
    if (compression != 0 && compression != 3) return fail("ICO bitmap compression not supported");
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)
        return fail("ICO bitmap depth not supported");
    const std::uint32_t w = static_cast<std::uint32_t>(width),
                        h = static_cast<std::uint32_t>(double_height / 2);
    std::uint32_t colours = read_le32(b, 32);
    // A zero count means the full palette of the depth, such as 16 entries for 4 bits. It also
    // guarantees at least one entry for the clamp below.
    if (bits <= 8 && colours == 0) colours = 1u << bits;
    if (colours > 256) return fail("invalid ICO palette");
    // Compression 3 places three 4-byte masks after the header, and these 12 bytes are stepped
    // over.
    const std::size_t palette = header + (compression == 3 ? 12 : 0);
    const std::size_t pixels = palette + (bits <= 8 ? colours * 4 : 0);
    // Rows are padded to 32 bits: 10 pixels of 24 bits are 240 bits, which take 32 bytes, and the
    // mask row for the same width takes 4.
    const std::size_t row = ((std::size_t(w) * bits + 31) / 32) * 4;
    const std::size_t mask_row = ((std::size_t(w) + 31) / 32) * 4;
    const std::size_t mask = pixels + row * h;
    if (b.size() < mask) return fail("ICO bitmap data is truncated");
    // The mask is optional: if the data ends before its last row, it is ignored as a whole.
    const bool has_mask = b.size() >= mask + mask_row * h;

    RgbaBuffer out = blank(w, h);
    bool any_alpha = false;
    for (std::uint32_t y = 0; y < h; ++y) {
        const std::size_t source = pixels + std::size_t(h - 1 - y) * row;  // bottom-up
        for (std::uint32_t x = 0; x < w; ++x) {
            std::uint8_t* p = &out.rgba[(std::size_t(y) * w + x) * 4];
            if (bits <= 8) {
                const std::size_t bit = std::size_t(x) * bits;
                // The leftmost pixel is in the highest bits. At 4 bits, x = 2 reads byte 1 shifted
                // by 4, and x = 3 the same byte shifted by 0.
                const std::uint32_t index =
                    (b[source + bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
                // An index past the palette uses the last entry, so the read stays inside the
                // bytes checked above.
                const std::size_t entry = palette + std::min(index, colours - 1) * 4;
                p[0] = b[entry + 2], p[1] = b[entry + 1], p[2] = b[entry], p[3] = 255;
            } else {
                const std::size_t at = source + std::size_t(x) * (bits / 8);
                p[0] = b[at + 2], p[1] = b[at + 1], p[2] = b[at];
                p[3] = bits == 32 ? b[at + 3] : 255;
                // One nonzero alpha byte anywhere makes the file's alpha count for the whole
                // picture, and the mask is then not applied.
                any_alpha = any_alpha || (bits == 32 && b[at + 3] != 0);
            }
        }
    }
    // The AND mask makes pixels transparent, unless 32-bit pixels carry their own alpha.
    if (has_mask && !any_alpha) {
        for (std::uint32_t y = 0; y < h; ++y) {
            const std::size_t source = mask + std::size_t(h - 1 - y) * mask_row;
            for (std::uint32_t x = 0; x < w; ++x) {
                if ((b[source + x / 8] >> (7 - x % 8)) & 1) out.rgba[(std::size_t(y) * w + x) * 4 + 3] = 0;
            }
        }
    }
    return out;
}

Decoded decode_ico(std::span<const std::uint8_t> b) {
    const std::size_t count = read_le16(b, 4);
    if (count == 0 || b.size() < 6 + 16 * count) return fail("invalid ICO directory");
    std::size_t best = 0;
    std::uint64_t best_area = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t entry = 6 + 16 * i;
        const std::uint64_t area =
            std::uint64_t(b[entry] == 0 ? 256 : b[entry]) * (b[entry + 1] == 0 ? 256 : b[entry + 1]);
        if (area > best_area) best_area = area, best = entry;
    }
    const std::uint32_t size = read_le32(b, best + 8), offset = read_le32(b, best + 12);
    // The offset is tested first so that the subtraction cannot wrap.
    if (offset > b.size() || size > b.size() - offset) return fail("ICO entry lies outside the file");
    auto image = b.subspan(offset, size);
    if (image.size() >= 8 && std::memcmp(image.data(), "\x89PNG\r\n\x1a\n", 8) == 0) return decode_png(image);
    return decode_ico_dib(image);
}

bool is_rle_bmp(std::span<const std::uint8_t> b) {
    if (b.size() < 34 || b[0] != 'B' || b[1] != 'M' || read_le32(b, 14) < 40) return false;
    const std::uint32_t bits = read_le16(b, 28), compression = read_le32(b, 30);
    return (compression == 1 && bits == 8) || (compression == 2 && bits == 4);
}

// The BMP run-length encodings (Windows GDI, "Bitmap Compression"): pairs of a count and a value; a
// count above zero repeats the value's palette index (RLE4: its two nibbles in turn); a zero count with
// value 0 ends the line, 1 the bitmap, 2 moves by the next two bytes (right, up), and 3 or more takes
// that many indices as they stand, padded to a 16-bit boundary. Lines run from the bottom.
Decoded decode_bmp_rle(std::span<const std::uint8_t> b) {
    if (!is_rle_bmp(b)) return fail("not a run-length encoded BMP");
    const std::uint32_t header = read_le32(b, 14);
    const auto width = static_cast<std::int32_t>(read_le32(b, 18));
    const auto signed_height = static_cast<std::int32_t>(read_le32(b, 22));
    // INT32_MIN is refused along with the empty sizes. A negative height is valid and means that
    // rows run from the top.
    if (width <= 0 || signed_height == 0 || signed_height == INT32_MIN) return fail("invalid BMP size");
    const bool rle4 = read_le16(b, 28) == 4;
    const auto w = static_cast<std::uint32_t>(width);
    const auto h =
        static_cast<std::uint32_t>(signed_height < 0 ? -std::int64_t(signed_height) : signed_height);
    const bool bottom_up = signed_height > 0;
    const std::size_t data = read_le32(b, 10);
    if (data >= b.size()) return fail("BMP data is truncated");
    const std::size_t palette = 14 + std::size_t(header);
    std::uint32_t colours = read_le32(b, 46);
    if (colours == 0 || colours > (rle4 ? 16u : 256u)) colours = rle4 ? 16 : 256;
    // Entries the file does not hold (the palette running into the pixels or the end) count as absent.
    const std::size_t palette_end = std::min(data > palette ? data : b.size(), b.size());
    // With the palette at byte 54 and the pixels at 94, only (94 - 54) / 4 = 10 entries are held,
    // whatever count the header gives.
    const std::size_t held = palette_end > palette ? (palette_end - palette) / 4 : 0;
    colours = static_cast<std::uint32_t>(std::min<std::size_t>(colours, held));

    RgbaBuffer out = blank(w, h);
    std::uint32_t x = 0, row = 0;
    auto put = [&](std::uint32_t index) {
        if (x < w && row < h) {
            std::uint8_t* p = &out.rgba[(std::size_t(bottom_up ? h - 1 - row : row) * w + x) * 4];
            // NOTE: an index past the palette shows black.
            if (index < colours) {
                const std::size_t entry = palette + std::size_t(index) * 4;
                p[0] = b[entry + 2], p[1] = b[entry + 1], p[2] = b[entry];
            }
            p[3] = 255;
        }
        // The column advances even when nothing was drawn, so indices beyond the right edge are
        // dropped and do not wrap to the next line.
        ++x;
    };
    std::size_t at = data;
    while (at + 2 <= b.size() && row < h) {
        const std::uint32_t count = b[at], value = b[at + 1];
        at += 2;
        if (count > 0) {
            for (std::uint32_t i = 0; i < count && x < w; ++i)
                put(rle4 ? (i % 2 ? value & 15 : value >> 4) : value);
            continue;
        }
        if (value == 0) {
            x = 0, ++row;
        } else if (value == 1) {
            break;
        } else if (value == 2) {
            if (at + 2 > b.size()) break;
            x += b[at], row += b[at + 1];
            at += 2;
        } else {
            const std::size_t bytes = rle4 ? (value + 1) / 2 : value;
            // The padding byte is not required here, so a final run without it is still drawn.
            if (bytes > b.size() - at) break;  // truncated: what came before stays
            for (std::uint32_t i = 0; i < value; ++i) {
                const std::uint8_t byte = b[at + (rle4 ? i / 2 : i)];
                put(rle4 ? (i % 2 ? byte & 15 : byte >> 4) : byte);
            }
            // Five RLE4 indices take 3 bytes and one of padding. Stepping past the end is
            // harmless, as the loop condition tests the position again.
            at += bytes + (bytes & 1);
        }
    }
    return out;
}

}  // namespace olvik::images
