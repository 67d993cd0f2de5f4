// The own readers and the library decoders on pictures of known pixels.
#include <ImfRgbaFile.h>
#include <gtest/gtest.h>
#include <qoi.h>

#include <array>
#include <cstdlib>
#include <string>

#include "images/decode.h"
#include "images/raster.h"
#include "support/fixtures.h"

namespace olvik::images {
namespace {

using testing::Bytes;
using testing::put;
using testing::put_be32;
using testing::put_le16;
using testing::put_le32;
using testing::text_bytes;

std::vector<std::uint8_t> rgba_of(const Bytes& bytes) {
    auto decoded = decode_raster(bytes);
    EXPECT_TRUE(decoded.ok()) << decoded.error();
    return decoded.ok() ? decoded->rgba : std::vector<std::uint8_t>{};
}

TEST(Formats, NetpbmInEveryForm) {
    struct Case {
        std::string name;
        Bytes bytes;
        std::vector<std::uint8_t> rgba;
    };
    Bytes p4 = text_bytes("P4\n2 1\n");
    p4.push_back(0x80);
    Bytes p6_16 = text_bytes("P6 1 1 65535\n");
    p6_16.insert(p6_16.end(), {0xFF, 0xFF, 0x80, 0x80, 0x00, 0x80});
    const Case cases[] = {
        {"P1", text_bytes("P1\n# comment\n2 1\n1 0\n"), {0, 0, 0, 255, 255, 255, 255, 255}},
        {"P1 packed", text_bytes("P1 2 1 10"), {0, 0, 0, 255, 255, 255, 255, 255}},
        {"P2", text_bytes("P2 2 1 15 0 15"), {0, 0, 0, 255, 255, 255, 255, 255}},
        {"P3", text_bytes("P3 1 1 255 10 20 30"), {10, 20, 30, 255}},
        {"P4", p4, {0, 0, 0, 255, 255, 255, 255, 255}},
        {"P5", text_bytes("P5 1 1 255\n\x7F"), {127, 127, 127, 255}},
        {"P6 16-bit", p6_16, {255, 128, 0, 255}},
        {"P7 grey alpha",
         text_bytes("P7\nWIDTH 1\nHEIGHT 1\nDEPTH 2\nMAXVAL 255\nTUPLTYPE GRAYSCALE_ALPHA\nENDHDR\n\x40\x80"),
         {64, 64, 64, 128}},
        {"P7 rgba",
         text_bytes("P7\nWIDTH 1\nHEIGHT 1\nDEPTH 4\nMAXVAL 255\nENDHDR\n\x01\x02\x03\x04"),
         {1, 2, 3, 4}},
    };
    for (const Case& c : cases) EXPECT_EQ(rgba_of(c.bytes), c.rgba) << c.name;
    EXPECT_FALSE(decode_raster(text_bytes("P3 2 2 255 1 2 3")).ok());  // truncated
    EXPECT_FALSE(decode_raster(text_bytes("P6 1 1 255\n\x01")).ok());
}

TEST(Formats, FarbfeldRoundsSixteenBitSamples) {
    Bytes ff = text_bytes("farbfeld");
    put_be32(ff, 1);
    put_be32(ff, 1);
    for (std::uint32_t v : {0xFFFFu, 0x8080u, 0x0080u, 0x7FFFu}) {
        ff.push_back(static_cast<std::uint8_t>(v >> 8));
        ff.push_back(static_cast<std::uint8_t>(v));
    }
    EXPECT_EQ(rgba_of(ff), (std::vector<std::uint8_t>{255, 128, 0, 127}));
}

Bytes dds_header(std::uint32_t width, std::uint32_t height, std::uint32_t flags, std::uint32_t four_cc,
                 std::uint32_t bits = 0, std::uint32_t r = 0, std::uint32_t g = 0, std::uint32_t b = 0,
                 std::uint32_t a = 0) {
    Bytes out = text_bytes("DDS ");
    put_le32(out, 124);
    put_le32(out, 0x1007);
    put_le32(out, height);
    put_le32(out, width);
    out.resize(76, 0);
    put_le32(out, 32);
    put_le32(out, flags);
    put_le32(out, four_cc);
    for (std::uint32_t v : {bits, r, g, b, a}) put_le32(out, v);
    out.resize(128, 0);
    return out;
}

TEST(Formats, DdsUncompressedAndBlockCompressed) {
    Bytes plain = dds_header(1, 1, 0x41, 0, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000);
    plain.insert(plain.end(), {0x30, 0x20, 0x10, 0x80});  // B, G, R, A in memory
    EXPECT_EQ(rgba_of(plain), (std::vector<std::uint8_t>{0x10, 0x20, 0x30, 0x80}));

    // BC1: colour 0 pure red, colour 1 pure blue; indices 0, 1, 2, 3 on the first row.
    Bytes bc1 = dds_header(4, 1, 0x4, 0x31545844);
    put_le16(bc1, 0xF800);
    put_le16(bc1, 0x001F);
    bc1.insert(bc1.end(), {0xE4, 0, 0, 0});
    EXPECT_EQ(rgba_of(bc1),
              (std::vector<std::uint8_t>{255, 0, 0, 255, 0, 0, 255, 255, 170, 0, 85, 255, 85, 0, 170, 255}));

    // BC3: alpha end points 255 and 0 with index 1 (the second end point) for the first texel.
    Bytes bc3 = dds_header(1, 1, 0x4, 0x35545844);
    bc3.insert(bc3.end(), {255, 0, 1, 0, 0, 0, 0, 0});
    put_le16(bc3, 0xF800);
    put_le16(bc3, 0x001F);
    bc3.insert(bc3.end(), {0, 0, 0, 0});
    EXPECT_EQ(rgba_of(bc3), (std::vector<std::uint8_t>{255, 0, 0, 0}));

    EXPECT_FALSE(decode_raster(dds_header(4, 4, 0x4, 0x31545844)).ok());  // no blocks
}

TEST(Formats, IcoTakesItsLargestEntry) {
    // Two DIB entries: 1 × 1 (green) and 2 × 1 (red, then a pixel the AND mask hides).
    auto dib = [](std::uint32_t width, const std::vector<std::uint8_t>& bgr, std::uint8_t mask) {
        Bytes out;
        put_le32(out, 40);
        put_le32(out, width);
        put_le32(out, 2);  // twice the height: pixels, then the AND mask
        put_le16(out, 1);
        put_le16(out, 24);
        out.resize(40, 0);
        Bytes row(((width * 24 + 31) / 32) * 4, 0);
        std::copy(bgr.begin(), bgr.end(), row.begin());
        out.insert(out.end(), row.begin(), row.end());
        out.insert(out.end(), {mask, 0, 0, 0});
        return out;
    };
    const Bytes small = dib(1, {0, 255, 0}, 0x00), large = dib(2, {0, 0, 255, 9, 9, 9}, 0x40);
    Bytes ico;
    put_le16(ico, 0);
    put_le16(ico, 1);
    put_le16(ico, 2);
    const std::uint32_t first = 6 + 32;
    for (const auto& [entry, width, offset] :
         {std::tuple{&small, 1u, first}, std::tuple{&large, 2u, first + std::uint32_t(small.size())}}) {
        ico.insert(ico.end(), {static_cast<std::uint8_t>(width), 1, 0, 0});
        put_le16(ico, 1);
        put_le16(ico, 24);
        put_le32(ico, static_cast<std::uint32_t>(entry->size()));
        put_le32(ico, offset);
    }
    ico.insert(ico.end(), small.begin(), small.end());
    ico.insert(ico.end(), large.begin(), large.end());
    EXPECT_EQ(rgba_of(ico), (std::vector<std::uint8_t>{255, 0, 0, 255, 9, 9, 9, 0}));
}

TEST(Formats, QoiHdrAndExrAgainstKnownPixels) {
    const std::vector<std::uint8_t> pixels = {10, 20, 30, 40, 200, 150, 100, 255};
    qoi_desc description{2, 1, 4, 0};
    int length = 0;
    void* qoi = qoi_encode(pixels.data(), &description, &length);
    ASSERT_NE(qoi, nullptr);
    Bytes qoi_bytes(static_cast<std::uint8_t*>(qoi), static_cast<std::uint8_t*>(qoi) + length);
    std::free(qoi);
    EXPECT_EQ(rgba_of(qoi_bytes), pixels);

    // Radiance RGBE, flat: (128, 64, 0) × 2^(128 - 136) = 0.5, 0.25, 0; the second pixel over-bright.
    Bytes hdr = text_bytes("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 1 +X 2\n");
    hdr.insert(hdr.end(), {128, 64, 0, 128, 128, 128, 128, 140});
    EXPECT_EQ(rgba_of(hdr), (std::vector<std::uint8_t>{128, 64, 0, 255, 255, 255, 255, 255}));

    const std::string path = ::testing::TempDir() + "/pixels.exr";
    {
        Imf::Rgba source[2] = {Imf::Rgba(0.5f, 2.0f, -1.0f, 1.0f), Imf::Rgba(0.25f, 0.0f, 1.0f, 0.5f)};
        Imf::RgbaOutputFile out(path.c_str(), 2, 1, Imf::WRITE_RGBA);
        out.setFrameBuffer(source, 1, 2);
        out.writePixels(1);
    }
    FILE* file = std::fopen(path.c_str(), "rb");
    Bytes exr;
    for (int c; (c = std::fgetc(file)) != EOF;) exr.push_back(static_cast<std::uint8_t>(c));
    std::fclose(file);
    EXPECT_EQ(rgba_of(exr), (std::vector<std::uint8_t>{128, 255, 0, 255, 64, 0, 255, 128}));
}

TEST(Formats, PngSixteenBitSamplesRoundToEightBits) {
    RgbaBuffer image{1, 1, {1, 2, 3, 4}};
    auto png = encode_png(image);
    ASSERT_TRUE(png.ok());
    EXPECT_EQ(rgba_of(*png), image.rgba);

    // A 16-bit grey PNG of 0x8080 and 0x7F7F: v ÷ 257 rounded gives 128 and 127 (truncation 128 and 127 too,
    // so one more: 0x00FF gives 1, where the high byte would give 0).
    Bytes grey16 = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes header;
    put_be32(header, 3);
    put_be32(header, 1);
    header.insert(header.end(), {16, 0, 0, 0, 0});
    testing::png_chunk(grey16, "IHDR", header);
    const Bytes row = {0, 0x80, 0x80, 0x7F, 0x7F, 0x00, 0xFF};
    Bytes compressed(128);
    uLongf size = compressed.size();
    compress(compressed.data(), &size, row.data(), row.size());
    compressed.resize(size);
    testing::png_chunk(grey16, "IDAT", compressed);
    testing::png_chunk(grey16, "IEND", {});
    EXPECT_EQ(rgba_of(grey16),
              (std::vector<std::uint8_t>{128, 128, 128, 255, 127, 127, 127, 255, 1, 1, 1, 255}));
}

// An uncompressed one-strip TIFF (TIFF 6.0 §2) of 16-bit samples, written in either byte order.
// One row of pixels.
Bytes tiff16(bool big_endian, std::uint16_t samples, std::uint16_t photometric,
             const std::vector<std::uint16_t>& pixels) {
    const auto width = std::uint32_t(pixels.size() / samples);
    auto put16 = [&](Bytes& out, std::uint32_t v) {
        if (big_endian)
            out.insert(out.end(), {std::uint8_t(v >> 8), std::uint8_t(v)});
        else
            put_le16(out, v);
    };
    auto put32 = [&](Bytes& out, std::uint32_t v) {
        if (big_endian)
            put_be32(out, v);
        else
            put_le32(out, v);
    };
    const bool alpha = samples == 2 || samples == 4;
    const std::uint16_t entries = alpha ? 10 : 9;
    const std::uint32_t ifd = 8, bits_at = ifd + 2 + 12u * entries + 4;
    const std::uint32_t data_at = bits_at + (samples > 2 ? 2u * samples : 0u);
    Bytes out = text_bytes(big_endian ? "MM" : "II");
    put16(out, 42);
    put32(out, ifd);
    put16(out, entries);
    auto entry = [&](std::uint16_t tag, std::uint16_t type, std::uint32_t count, std::uint32_t value) {
        put16(out, tag);
        put16(out, type);
        put32(out, count);
        if (type == 3 && count == 1) {
            put16(out, value);
            put16(out, 0);
        } else {
            put32(out, value);
        }
    };
    const std::uint32_t height = 1;
    entry(256, 4, 1, width);
    entry(257, 4, 1, height);
    if (samples <= 2) {  // values of up to four bytes lie in the entry itself
        put16(out, 258);
        put16(out, 3);
        put32(out, samples);
        put16(out, 16);
        put16(out, samples == 2 ? 16 : 0);
    } else {
        entry(258, 3, samples, bits_at);
    }
    entry(259, 3, 1, 1);
    entry(262, 3, 1, photometric);
    entry(273, 4, 1, data_at);
    entry(277, 3, 1, samples);
    entry(278, 4, 1, height);
    entry(279, 4, 1, std::uint32_t(pixels.size() * 2));
    if (alpha) entry(338, 3, 1, 2);  // unassociated alpha
    put32(out, 0);
    if (samples > 2)
        for (int i = 0; i < samples; ++i) put16(out, 16);
    for (std::uint16_t v : pixels) put16(out, v);
    return out;
}

TEST(Formats, TiffSixteenBitSamplesRoundInEitherByteOrder) {
    const struct {
        std::uint16_t samples, photometric;
        std::vector<std::uint16_t> pixels;
        std::vector<std::uint8_t> rgba;
    } cases[] = {
        {1, 1, {0x8080, 0x00FF}, {128, 128, 128, 255, 1, 1, 1, 255}},
        {2, 1, {0xFFFF, 0x7F7F}, {255, 255, 255, 127}},
        {3, 2, {0xFFFF, 0x8080, 0x0000}, {255, 128, 0, 255}},
        // Unassociated alpha stays straight: the colour is not scaled by its alpha.
        {4, 2, {0xFFFF, 0x8080, 0x00FF, 0x4040}, {255, 128, 1, 64}},
    };
    for (const auto& c : cases) {
        for (bool big_endian : {false, true}) {
            SCOPED_TRACE(::testing::Message() << c.samples << " samples, big endian " << big_endian);
            EXPECT_EQ(rgba_of(tiff16(big_endian, c.samples, c.photometric, c.pixels)), c.rgba);
        }
    }
}

TEST(Formats, RunLengthBmpLeavesSkippedPixelsTransparent) {
    const std::vector<std::array<std::uint8_t, 3>> palette = {{10, 20, 30}, {200, 100, 50}, {1, 2, 3}};
    auto pixel = [](const std::vector<std::uint8_t>& rgba, std::uint32_t width, std::uint32_t x,
                    std::uint32_t y) {
        const std::size_t i = (std::size_t(y) * width + x) * 4;
        return std::array<std::uint8_t, 4>{rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
    };
    const std::array<std::uint8_t, 4> clear{0, 0, 0, 0}, first{10, 20, 30, 255}, second{200, 100, 50, 255},
        third{1, 2, 3, 255}, black{0, 0, 0, 255};

    // RLE8, 4 × 3, bottom line first: two of index 1 and an early end of line; a move right by one and
    // up by one, then index 2 by itself in absolute form (three indices, padded), one index past the
    // palette cut off at the width; the end of the bitmap before the top line.
    const Bytes rle8 = {2, 1, 0, 0, 0, 2, 1, 1, 0, 3, 0, 2, 9, 0, 0, 1};
    const auto eight = rgba_of(testing::rle_bmp(8, 4, 3, palette, rle8));
    ASSERT_EQ(eight.size(), 4u * 3 * 4);
    EXPECT_EQ(pixel(eight, 4, 0, 2), second);
    EXPECT_EQ(pixel(eight, 4, 1, 2), second);
    EXPECT_EQ(pixel(eight, 4, 2, 2), clear);  // after the early end of line
    EXPECT_EQ(pixel(eight, 4, 0, 1), clear);  // passed over by the move
    EXPECT_EQ(pixel(eight, 4, 1, 0), first);  // the absolute run starts after the move
    EXPECT_EQ(pixel(eight, 4, 2, 0), third);
    EXPECT_EQ(pixel(eight, 4, 3, 0), black);  // index 9 is past the palette
    for (std::uint32_t x = 0; x < 4; ++x) EXPECT_EQ(pixel(eight, 4, x, 1), clear) << x;

    // RLE4, 5 × 1: three pixels alternating the nibbles 1 and 2, then an absolute run of an odd count
    // (two pixels would overflow the line: only one fits).
    const Bytes rle4 = {3, 0x12, 0, 3, 0x01, 0x20, 0, 1};
    const auto four = rgba_of(testing::rle_bmp(4, 5, 1, palette, rle4));
    ASSERT_EQ(four.size(), 5u * 4);
    EXPECT_EQ(pixel(four, 5, 0, 0), second);
    EXPECT_EQ(pixel(four, 5, 1, 0), third);
    EXPECT_EQ(pixel(four, 5, 2, 0), second);
    EXPECT_EQ(pixel(four, 5, 3, 0), first);
    EXPECT_EQ(pixel(four, 5, 4, 0), second);

    // Data that ends inside an absolute run keeps what came before it.
    const Bytes cut = {2, 2, 0, 5, 1};
    const auto truncated = rgba_of(testing::rle_bmp(8, 3, 1, palette, cut));
    ASSERT_EQ(truncated.size(), 3u * 4);
    EXPECT_EQ(pixel(truncated, 3, 1, 0), third);
    EXPECT_EQ(pixel(truncated, 3, 2, 0), clear);
}

TEST(Formats, TruncatedAndCorruptInputFailsWithAMessage) {
    RgbaBuffer image{8, 8, std::vector<std::uint8_t>(256, 90)};
    auto png = encode_png(image);
    ASSERT_TRUE(png.ok());
    for (std::size_t keep : {std::size_t(20), std::size_t(40), png->size() - 13}) {
        Bytes cut(png->begin(), png->begin() + static_cast<std::ptrdiff_t>(keep));
        auto decoded = decode_raster(cut);
        EXPECT_FALSE(decoded.ok()) << keep;
        if (!decoded.ok()) {
            EXPECT_FALSE(decoded.error().empty());
        }
    }
    EXPECT_FALSE(decode_raster(text_bytes("\xFF\xD8\xFF\xE0 garbage")).ok());
    EXPECT_FALSE(decode_raster(text_bytes("GIF89a\x01\x00\x01\x00")).ok());
    EXPECT_FALSE(decode_raster(text_bytes("RIFF\x10\x00\x00\x00WEBPVP8 ")).ok());
    EXPECT_FALSE(decode_raster(text_bytes(std::string("II\x2A\x00\x08\x00\x00\x00", 8))).ok());
    EXPECT_FALSE(decode_raster(text_bytes("BM\x00\x00")).ok());
    EXPECT_FALSE(decode_raster(text_bytes("\x76\x2F\x31\x01\x02\x00\x00\x00")).ok());
    EXPECT_FALSE(decode_raster(text_bytes("qoif\x00\x00\x00\x01\x00\x00\x00\x01\x04\x00")).ok());
}

}  // namespace
}  // namespace olvik::images

namespace olvik::images {
namespace {

TEST(Formats, HeadersClaimingMorePixelsThanTheFileHoldsFailEarly) {
    // 8,000 × 8,000 grey claims 64 MB of rows; a few bytes of data cannot hold them, even deflated.
    Bytes png = testing::grey_png(8000, 8000, 0, /*pixels=*/false);
    testing::png_chunk(png, "IDAT", Bytes(100, 0));
    EXPECT_EQ(decode_raster(png).error(), "png data is truncated");
    Bytes qoi = text_bytes("qoif");
    put_be32(qoi, 10000);
    put_be32(qoi, 10000);
    qoi.insert(qoi.end(), {4, 0, 0, 0, 0, 0, 0, 0, 0, 1});
    EXPECT_EQ(decode_raster(qoi).error(), "qoi data is truncated");
    EXPECT_EQ(decode_raster(text_bytes("P5 9000 9000 255\n\x01\x02")).error(), "pbm data is truncated");
}

}  // namespace
}  // namespace olvik::images
