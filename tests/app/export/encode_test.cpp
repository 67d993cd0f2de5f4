/*
 * Checks the PNG and JPEG encoders. The plain tests look at flattening, error texts and the first
 * bytes of each format. The oracle tests write an encoded picture to a temporary directory and let
 * outside programs read it back, comparing pixels for PNG and the compression settings and
 * quantization tables for JPEG. They need those programs installed, so they are skipped unless
 * OLVIK_ORACLE is set.
 */
#include "app/images/encode.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <QImage>
#include <QTemporaryDir>

#include <cstdio>
#include <fstream>
#include <random>

#include <nlohmann/json.hpp>

#include "app/support/command_output.h"

namespace olvik::exports {
namespace {

// The C++ standard fixes the output of mt19937, so a seed gives the same picture on every run and
// platform. Alpha is random too, so the PNG test covers translucent pixels.
RgbaImage random_picture(std::uint32_t w, std::uint32_t h, unsigned seed) {
    std::mt19937 rng(seed);
    RgbaImage p = RgbaImage::blank(w, h);
    for (auto& b : p.pixels) b = std::uint8_t(rng());
    return p;
}

TEST(Encode, JpegFlattensOntoWhite) {
    RgbaImage p = RgbaImage::blank(3, 1);
    p.pixels = {10, 20, 30, 0, 0, 0, 0, 128, 200, 100, 50, 255};
    // Alpha 0 gives pure white whatever the colour beneath. Black at alpha 128 lets through 255 -
    // 128 = 127 of the white, and alpha 255 keeps the colour as it is.
    EXPECT_EQ(flatten_on_white(p), (std::vector<std::uint8_t>{255, 255, 255, 127, 127, 127, 200, 100, 50}));
}

TEST(Encode, FormatsAndFailures) {
    for (Format code : {Format::Html, Format::React}) {
        auto result = encode(random_picture(2, 2, 1), code);
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error(), "code formats are not images");
    }
    // JPEG takes 1 to 65500 pixels a side; libjpeg's message comes back as text.
    auto empty = encode(RgbaImage::blank(0, 4), Format::Jpg);
    ASSERT_FALSE(empty.ok());
    EXPECT_FALSE(empty.error().empty());
    auto wide = encode(RgbaImage::blank(70000, 1), Format::Jpg);
    ASSERT_FALSE(wide.ok());
    // Looks only for the limit in the message, so the rest of libjpeg's wording may differ.
    EXPECT_NE(wide.error().find("65500"), std::string::npos) << wide.error();
    auto png = encode(random_picture(5, 3, 2), Format::Png);
    ASSERT_TRUE(png.ok());
    // The fixed eight-byte signature that opens every PNG file.
    EXPECT_EQ(std::vector<std::uint8_t>(png.value().begin(), png.value().begin() + 8),
              (std::vector<std::uint8_t>{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'}));
    auto jpg = encode(random_picture(5, 3, 2), Format::Jpg);
    ASSERT_TRUE(jpg.ok());
    // 0xff 0xd8 is the start-of-image marker of a JPEG.
    EXPECT_EQ(jpg.value()[0], 0xff);
    EXPECT_EQ(jpg.value()[1], 0xd8);
}

// ---- Oracle: Pillow, pngcheck and ImageMagick's identify read what the encoder wrote. Pillow is the
// Debian package python3-pil, so the system interpreter runs it. ----

bool oracle_enabled() { return std::getenv("OLVIK_ORACLE") != nullptr; }

std::string write_file(const QTemporaryDir& dir, const char* name, const std::vector<std::uint8_t>& bytes) {
    std::string path = dir.filePath(name).toStdString();
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before another program opens it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
}

nlohmann::json pillow(const std::string& path) {
    std::string out = olvik::testing::output_of("/usr/bin/python3 '" OLVIK_APP_ORACLES "/picture_read.py' '" + path + "'");
    // With exceptions turned off, output that is not JSON gives a discarded value, which callers
    // check before reading any fields.
    return nlohmann::json::parse(out, nullptr, false);
}

std::string sha256(const std::vector<std::uint8_t>& bytes) {
    QByteArray data(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    return QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex().toStdString();
}

TEST(EncodeOracle, PngReadsBackExactly) {
    if (!oracle_enabled()) GTEST_SKIP() << "oracle tests run with OLVIK_ORACLE=1";
    QTemporaryDir dir;
    RgbaImage picture = random_picture(97, 41, 3);
    auto bytes = encode(picture, Format::Png);
    ASSERT_TRUE(bytes.ok());
    std::string path = write_file(dir, "p.png", bytes.value());
    nlohmann::json read = pillow(path);
    ASSERT_FALSE(read.is_discarded());
    EXPECT_EQ(read["mode"], "RGBA");
    EXPECT_EQ(read["size"], nlohmann::json::array({97, 41}));
    // Hashes the raw RGBA bytes, so a single changed channel fails, including colour under a low
    // alpha that would hardly be visible.
    EXPECT_EQ(read["sha256"], sha256(picture.pixels));
    EXPECT_EQ(std::system(("pngcheck -q '" + path + "' >/dev/null").c_str()), 0);
}

TEST(EncodeOracle, JpegIsBaselineQuality92WithoutSubsampling) {
    if (!oracle_enabled()) GTEST_SKIP() << "oracle tests run with OLVIK_ORACLE=1";
    QTemporaryDir dir;
    auto bytes = encode(random_picture(64, 48, 4), Format::Jpg);
    ASSERT_TRUE(bytes.ok());
    std::string path = write_file(dir, "p.jpg", bytes.value());
    std::string verbose = olvik::testing::output_of("identify -verbose '" + path + "'");
    EXPECT_NE(verbose.find("Quality: 92"), std::string::npos);
    EXPECT_NE(verbose.find("sampling-factor: 1x1,1x1,1x1"), std::string::npos);
    EXPECT_NE(verbose.find("Interlace: None"), std::string::npos);
    nlohmann::json read = pillow(path);
    ASSERT_FALSE(read.is_discarded());
    EXPECT_EQ(read["sampling"], 0);  // 4:4:4
    EXPECT_EQ(read["progressive"], false);
    // ITU-T T.81 Annex K, tables K.1 and K.2, each entry (e × 16 + 50) ÷ 100, at least 1.
    const int luminance[64] = {16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
                               14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
                               18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
                               49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
    // Only the top left 4 by 4 of the chrominance table is written out; all its other entries are
    // 99 and are filled in below.
    const int chrominance_head[4][4] = {{17, 18, 24, 47}, {18, 21, 26, 66}, {24, 26, 56, 99}, {47, 66, 99, 99}};
    // Quality 92 gives libjpeg's scale of 200 - 2 × 92 = 16 percent. An entry of 16 becomes 306 /
    // 100 = 3 and one of 99 becomes 1634 / 100 = 16, both rounded down by the integer division.
    auto scaled = [](int e) { return std::max(1, (e * 16 + 50) / 100); };
    std::vector<int> expected_luma, expected_chroma;
    for (int i = 0; i < 64; ++i) {
        expected_luma.push_back(scaled(luminance[i]));
        int r = i / 8, c = i % 8;
        expected_chroma.push_back(scaled(r < 4 && c < 4 ? chrominance_head[r][c] : 99));
    }
    // Pillow lists the tables in the file's zig-zag order.
    const int zigzag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
                            41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
                            30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};
    // Position k of the result takes the entry at row-by-row index zigzag[k]. The third value, for
    // example, comes from index 8, the start of the second row.
    auto in_file_order = [&](const std::vector<int>& natural) {
        std::vector<int> out;
        for (int i : zigzag) out.push_back(natural[i]);
        return out;
    };
    auto luma = read["quantization"]["0"].get<std::vector<int>>();
    auto chroma = read["quantization"]["1"].get<std::vector<int>>();
    // Either order passes, so the check depends on the values and not on how the reader arranges
    // the table.
    EXPECT_TRUE(luma == expected_luma || luma == in_file_order(expected_luma));
    EXPECT_TRUE(chroma == expected_chroma || chroma == in_file_order(expected_chroma));
}

}  // namespace
}  // namespace olvik::exports
