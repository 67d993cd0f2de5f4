/*
 * Checks how pictures are turned into RGBA pixels for shaders and which sample pictures the
 * shaders get. Small helpers build PNG, WebP and SVG input in memory; the tests pass it through
 * prepare_image, with or without a named processor, and look at the size, single pixels, the hash
 * or the error text. The sample tests follow the built-in diamond and photograph from their stored
 * bytes through the data URL to decoded pixels. The last test compares the photograph's pixels
 * with Pillow's and runs only when OLVIK_ORACLE is set.
 */
#include <gtest/gtest.h>

#include <png.h>
#include <sodium.h>
#include <webp/encode.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/shaders/prepare.h"
#include "app/support/command_output.h"
#include "images/data_url.h"
#include "shaders/catalog.h"

namespace olvik::shaders {
namespace {

// Built from the pointer and length of the text, which must stay alive while the bytes are read. A
// temporary argument lasts until the end of the full expression, long enough for a call made
// within it.
Bytes bytes_of(std::string_view text) { return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}; }

// Encodes twice: with no buffer libpng only reports the size needed, then the second call fills a
// buffer of that size. A row stride of 0 means tightly packed rows, so rgba must hold width ×
// height × 4 bytes.
std::vector<std::uint8_t> png_of(const std::vector<std::uint8_t>& rgba, std::uint32_t width, std::uint32_t height) {
    png_image image{};
    // libpng rejects an image whose version is not set; the braces above zero the other fields, as
    // it requires.
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    EXPECT_TRUE(png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr));
    std::vector<std::uint8_t> out(size);
    EXPECT_TRUE(png_image_write_to_memory(&image, out.data(), &size, 0, rgba.data(), 0, nullptr));
    out.resize(size);
    return out;
}

// The viewBox repeats the width and height, so coordinates in the body are in units of the stated
// size.
std::string svg_of_size(std::string_view width, std::string_view height, std::string_view body = "") {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::string(width) + "\" height=\"" +
           std::string(height) + "\" viewBox=\"0 0 " + std::string(width) + " " + std::string(height) + "\">" +
           std::string(body) + "</svg>";
}

std::vector<std::uint8_t> lossless_webp_of(const std::vector<std::uint8_t>& rgba, int width, int height) {
    std::uint8_t* encoded = nullptr;
    const std::size_t size = WebPEncodeLosslessRGBA(rgba.data(), width, height, width * 4, &encoded);
    // libwebp allocates the output itself, so it is copied into a vector and released with
    // WebPFree.
    std::vector<std::uint8_t> out(encoded, encoded + size);
    WebPFree(encoded);
    return out;
}

Result<ImageData> prepare(Bytes bytes, std::optional<std::string_view> processor = std::nullopt) {
    return prepare_image(bytes, processor);
}

// Points at the four RGBA bytes of one pixel and is valid only as long as the image's pixels are.
// Nothing checks x and y. At (100, 500) in a picture 2048 wide the offset is (500 × 2048 + 100) ×
// 4 = 4,096,400; the cast makes the product a size_t.
const std::uint8_t* pixel(const ImageData& image, std::uint32_t x, std::uint32_t y) {
    return image.pixels->data() + (std::size_t(y) * image.width + x) * 4;
}

TEST(PrepareImage, ContentHashReadsEveryByte) {
    std::vector<std::uint8_t> a(8192, 0x42), b = a;
    // Only the last of 8192 bytes differs, so a hash that sampled the start would miss it. The
    // 8191-byte case below shows that length counts too.
    b.back() = 0x43;
    EXPECT_NE(content_hash(a), content_hash(b));
    EXPECT_EQ(content_hash(a), content_hash(std::vector<std::uint8_t>(8192, 0x42)));
    EXPECT_NE(content_hash(std::vector<std::uint8_t>(8191, 0x42)), content_hash(a));
}

// A small document is scaled until its short side is 1024: 300 × 200 grows by 5.12 to 1536 × 1024.
// The long side stops at 8192, so 1 × 1000 grows by only 8.192, and its width rounds to 8. Rows
// whose long side is already 1024 or more keep their size, except 20000 × 100, which shrinks to
// 8192 and 40.96, rounded to 41.
TEST(PrepareImage, SizesSvgDocumentsAndKeepsRasters) {
    const struct {
        std::string_view width, height;
        std::uint32_t out_width, out_height;
    } cases[] = {
        {"100", "50", 2048, 1024},   {"50", "100", 1024, 2048},   {"300", "200", 1536, 1024},
        {"2000", "10", 2000, 10},    {"0.5", "0.5", 1, 1},        {"1000", "1000", 1024, 1024},
        {"1", "1000", 8, 8192},      {"20000", "100", 8192, 41},  {"1023", "1", 8192, 8},      {"1024", "10", 1024, 10},
    };
    for (const auto& c : cases) {
        auto svg = images::svg_tree(bytes_of(svg_of_size(c.width, c.height)));
        ASSERT_TRUE(svg) << svg.error();
        EXPECT_EQ(output_size(Source(*svg)), std::make_pair(c.out_width, c.out_height)) << c.width << " × " << c.height;
    }
    ImageData raster{std::make_shared<std::vector<std::uint8_t>>(2000 * 10 * 4), 0, 2000, 10};
    EXPECT_EQ(output_size(Source(raster)), std::make_pair(2000u, 10u));
}

TEST(PrepareImage, DrawsSvgStretchedWithStraightAlpha) {
    // The left half opaque red, the right half orange at half opacity.
    const auto svg = svg_of_size("100", "50",
                                 "<rect width=\"50\" height=\"50\" fill=\"#f00\"/>"
                                 "<rect x=\"50\" width=\"50\" height=\"50\" fill=\"#ff8000\" fill-opacity=\"0.5\"/>");
    auto image = prepare(bytes_of(svg));
    ASSERT_TRUE(image) << image.error();
    ASSERT_EQ(image->width, 2048u);
    ASSERT_EQ(image->height, 1024u);
    // The picture is scaled by 20.48, so the border between the halves lies at x = 1024. Columns
    // 100 and 1500 are well away from it, where edge smoothing cannot reach.
    const std::uint8_t* red = pixel(*image, 100, 500);
    EXPECT_EQ(std::vector<int>(red, red + 4), (std::vector<int>{255, 0, 0, 255}));
    const std::uint8_t* orange = pixel(*image, 1500, 500);
    // Red stays 255 at half opacity because the alpha is straight; premultiplied it would be about
    // 128. Green is 0x80 = 128, and one step of rounding is allowed.
    EXPECT_EQ(orange[0], 255);
    EXPECT_NEAR(orange[1], 128, 1);
    EXPECT_EQ(orange[2], 0);
    EXPECT_NEAR(orange[3], 128, 1);
    // The hash is that of the input bytes, not of the drawn pixels.
    EXPECT_EQ(image->hash, content_hash(bytes_of(svg)));
}

// The program's own decoders read the picture; one already at its output size is copied, not resampled.
TEST(PrepareImage, CopiesARasterAtItsOwnSize) {
    std::vector<std::uint8_t> rgba(10 * 10 * 4);
    // Alpha runs from 40 to 139 and is never 0, because the lossless WebP encoder may change the
    // colour under fully transparent pixels, which would break the exact comparison. The colours
    // wrap at 256: byte 40 is 280 − 256 = 24.
    for (std::size_t i = 0; i < rgba.size(); ++i) rgba[i] = std::uint8_t(i % 4 == 3 ? 40 + i / 4 : i * 7);
    const struct {
        const char* format;
        std::vector<std::uint8_t> bytes;
    } pictures[] = {{"PNG", png_of(rgba, 10, 10)}, {"lossless WebP", lossless_webp_of(rgba, 10, 10)}};
    for (const auto& picture : pictures) {
        auto image = prepare(picture.bytes);
        ASSERT_TRUE(image) << picture.format << ": " << image.error();
        EXPECT_EQ(image->width, 10u) << picture.format;
        EXPECT_EQ(image->height, 10u) << picture.format;
        EXPECT_EQ(*image->pixels, rgba) << picture.format;
        EXPECT_EQ(image->hash, content_hash(picture.bytes)) << picture.format;
    }
}

// The decoders are the caller's to choose: their words come back as they are, and their sniffing picks the
// route.
TEST(PrepareImage, TakesTheDecodersItIsGiven) {
    const auto png = png_of(std::vector<std::uint8_t>(4, 255), 1, 1);
    Decoders decoders = standard_decoders();
    decoders.raster = [](Bytes) -> Result<ImageData> { return ::shaders::err("no rasters here"); };
    auto refused = prepare_image(png, std::nullopt, decoders);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "no rasters here");
    // The raster decoder still refuses, so an error from the SVG parser proves that the sniffing
    // alone sent these PNG bytes the other way.
    decoders.looks_like_svg = [](Bytes) { return true; };
    auto as_svg = prepare_image(png, std::nullopt, decoders);
    ASSERT_FALSE(as_svg);
    EXPECT_TRUE(as_svg.error().starts_with("invalid SVG: ")) << as_svg.error();
}

TEST(PrepareImage, LongThinPicturesStayBounded) {
    auto svg = prepare(bytes_of(svg_of_size("1", "1000", "<rect width=\"1\" height=\"1000\" fill=\"#000\"/>")));
    ASSERT_TRUE(svg) << svg.error();
    EXPECT_EQ(svg->width, 8u);
    EXPECT_EQ(svg->height, 8192u);
    EXPECT_EQ(pixel(*svg, 4, 4096)[3], 255);

    const auto png = png_of(std::vector<std::uint8_t>(20000 * 4, 255), 1, 20000);
    auto field = prepare(png, "liquid-metal");
    ASSERT_TRUE(field) << field.error();
    EXPECT_EQ(field->width, 1u);  // the field keeps the picture's size; only its working canvas is capped
    EXPECT_EQ(field->height, 20000u);
}

TEST(PrepareImage, Failures) {
    // The comment-only text gets as far as the SVG parser before failing, while plain words match
    // no format. The last row is a valid picture, so only the processor's name can be at fault.
    const struct {
        std::string_view input;
        std::optional<std::string_view> processor;
        std::string_view starts;
    } cases[] = {
        {"not a picture at all", std::nullopt, "the image format could not be determined"},
        {"<!-- only a comment, no document -->", std::nullopt, "invalid SVG: "},
        {"<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\"/>", "swirl", "unknown processor swirl"},
    };
    for (const auto& c : cases) {
        auto result = prepare(bytes_of(c.input), c.processor);
        ASSERT_FALSE(result) << c.input;
        EXPECT_TRUE(result.error().starts_with(c.starts)) << result.error();
    }
}

TEST(PrepareImage, ProcessorsPrepareThePicture) {
    const auto png = png_of(std::vector<std::uint8_t>(64 * 32 * 4, 200), 64, 32);
    for (std::string_view processor : {"heatmap", "liquid-metal", "gem-smoke"}) {
        auto image = prepare(png, processor);
        ASSERT_TRUE(image) << processor << ": " << image.error();
        EXPECT_GT(image->width, 0u);
        // A processor may change the size, so the test asks only that the buffer matches the size
        // reported.
        EXPECT_EQ(image->pixels->size(), std::size_t(image->width) * image->height * 4);
    }
}

TEST(SampleSrc, DiamondIsAnSvgDataUrlAndOthersHaveNone) {
    const ::shaders::Shader* with_diamond = nullptr;
    const ::shaders::Shader* without = nullptr;
    for (const auto& shader : ::shaders::catalog().shaders) {
        if (shader.sample == "diamond" && !with_diamond) with_diamond = &shader;
        if (!shader.sample && !without) without = &shader;
    }
    ASSERT_NE(with_diamond, nullptr);
    ASSERT_NE(without, nullptr);
    const auto src = sample_src(*with_diamond);
    ASSERT_TRUE(src);
    const std::string_view prefix = "data:image/svg+xml;base64,";
    ASSERT_TRUE(src->starts_with(prefix)) << *src;
    // 167 = 55 × 3 + 2, so base64 needs 56 groups of 4 characters, and the last group, with two
    // bytes, ends in one "=".
    EXPECT_EQ(src->size(), prefix.size() + 224);  // the 167 bytes, one "=" of fill
    EXPECT_TRUE(src->substr(prefix.size()).starts_with("PHN2ZyB4bWxucz0iaHR0cDovL3d3dy"));
    EXPECT_TRUE(src->ends_with("ZnPgo="));
    EXPECT_FALSE(sample_src(*without));
}

TEST(SampleSrc, TheDiamondPreparesAsABlackDiamond) {
    const auto bytes = sample_bytes("diamond");
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->size(), 167u);
    auto image = prepare(*bytes);
    ASSERT_TRUE(image) << image.error();
    EXPECT_EQ(image->width, 1024u);  // 1000 units: scaled up to 1024
    EXPECT_EQ(image->height, 1024u);
    EXPECT_EQ(std::vector<int>(pixel(*image, 512, 512), pixel(*image, 512, 512) + 4), (std::vector<int>{0, 0, 0, 255}));
    EXPECT_EQ(pixel(*image, 200, 200)[3], 0);  // outside the upper-left edge
    EXPECT_EQ(pixel(*image, 200, 512)[3], 255);  // inside, near the left corner (x ≈ 129)
}

// Gives an empty vector when there is no such sample, so callers must check the size before
// indexing.
std::vector<std::uint8_t> photo_bytes() {
    const auto photo = sample_bytes("photo");
    return photo ? std::vector<std::uint8_t>(photo->begin(), photo->end()) : std::vector<std::uint8_t>{};
}

// The photograph is a lossy WebP in the extended container: a VP8X header announcing an ICC profile and no
// alpha or animation on a 1500 × 1124 canvas, the ICCP chunk first after it. Every shader whose sample is
// "photo" gets it as a data URL, and it prepares as 1500 × 1124 opaque pixels.
TEST(SampleSrc, PhotoShadersGetTheOpaqueWebpPhotograph) {
    const auto bytes = photo_bytes();
    // The file header takes 12 bytes, the VP8X chunk 8 + 10 and the ICCP chunk header 8, which
    // makes 38; four more cover the tag that would follow an empty profile.
    ASSERT_GT(bytes.size(), 42u);
    const auto tag = [&](std::size_t at) { return std::string(bytes.begin() + at, bytes.begin() + at + 4); };
    // Reads n bytes as a little-endian number, starting from the highest. DB 05 00 gives 0x5DB =
    // 1499; the canvas fields store the size less one, so that means 1500.
    const auto le = [&](std::size_t at, int n) {
        std::uint32_t value = 0;
        for (int i = n - 1; i >= 0; --i) value = value << 8 | bytes[at + i];
        return value;
    };
    EXPECT_EQ(tag(0), "RIFF");
    // The RIFF size leaves out the tag and the size field itself, 8 bytes together.
    EXPECT_EQ(le(4, 4), bytes.size() - 8);
    EXPECT_EQ(tag(8), "WEBP");
    ASSERT_EQ(tag(12), "VP8X");
    EXPECT_EQ(le(16, 4), 10u);
    const std::uint8_t icc = 0x20, alpha = 0x10, animation = 0x02;
    // The mask keeps three flags: the profile must be set, alpha and animation clear, and the
    // other bits are not looked at.
    EXPECT_EQ(bytes[20] & (icc | alpha | animation), icc);
    EXPECT_EQ(le(24, 3) + 1, 1500u);
    EXPECT_EQ(le(27, 3) + 1, 1124u);
    EXPECT_EQ(tag(30), "ICCP");
    // The profile starts at 38, and RIFF pads a chunk of odd size with one byte: a size of 3 would
    // put the next tag at 38 + 3 + 1 = 42.
    EXPECT_EQ(tag(38 + le(34, 4) + (le(34, 4) & 1)), "VP8 ");  // lossy, with no ALPH chunk before it

    int photo_shaders = 0;
    for (const auto& shader : ::shaders::catalog().shaders) {
        if (shader.sample != "photo") continue;
        ++photo_shaders;
        const auto src = sample_src(shader);
        ASSERT_TRUE(src) << shader.id;
        EXPECT_TRUE(src->starts_with("data:image/webp;base64,")) << shader.id;
        auto decoded = images::decode_data_url(*src);
        ASSERT_TRUE(decoded) << shader.id << ": " << decoded.error();
        EXPECT_EQ(*decoded, bytes) << shader.id;
    }
    // Without this the loop would pass even if no shader used the photograph.
    EXPECT_GE(photo_shaders, 2);

    auto image = prepare(bytes);
    ASSERT_TRUE(image) << image.error();
    EXPECT_EQ(image->width, 1500u);
    EXPECT_EQ(image->height, 1124u);
    // Counting first gives one failure with a total, not one for each of the 1,686,000 pixels.
    std::size_t translucent = 0;
    for (std::size_t i = 3; i < image->pixels->size(); i += 4) translucent += (*image->pixels)[i] != 255;
    EXPECT_EQ(translucent, 0u);
}

// ---- Oracle: Pillow (Debian python3-pil, under the system interpreter) reads the photograph as the
// program does. ----

TEST(SamplePhotoOracle, PillowReadsThePixelsTheProgramDecodes) {
    if (!std::getenv("OLVIK_ORACLE")) GTEST_SKIP() << "oracle tests run with OLVIK_ORACLE=1";
    const auto bytes = photo_bytes();
    const std::string path = ::testing::TempDir() + "/olvik-photo-sample.webp";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    const std::string report =
        olvik::testing::output_of("/usr/bin/python3 '" OLVIK_APP_ORACLES "/picture_read.py' '" + path + "'");
    // With exceptions off, unreadable output gives a discarded value, which fails the is_object
    // check below instead of throwing.
    const auto read = nlohmann::json::parse(report, nullptr, false);
    // Removed before the assertions, so that a failing one does not leave the file behind.
    std::remove(path.c_str());
    ASSERT_TRUE(read.is_object()) << "Pillow could not read the photograph";
    EXPECT_EQ(read["format"], "WEBP");
    EXPECT_EQ(read["mode"], "RGB");
    EXPECT_EQ(read["size"], nlohmann::json::array({1500, 1124}));
    EXPECT_GT(read.value("icc_profile_bytes", 0), 0);

    auto image = prepare(bytes);
    ASSERT_TRUE(image) << image.error();
    std::array<unsigned char, crypto_hash_sha256_BYTES> digest{};
    // Covers all four channels, so the script's digest can match only if it is taken over the same
    // RGBA bytes.
    crypto_hash_sha256(digest.data(), image->pixels->data(), image->pixels->size());
    std::string hex;
    for (unsigned char byte : digest) {
        // The high half of the byte comes first: 0xA7 becomes "a7".
        hex += "0123456789abcdef"[byte >> 4];
        hex += "0123456789abcdef"[byte & 15];
    }
    EXPECT_EQ(read["sha256"], hex);
}

}  // namespace
}  // namespace olvik::shaders
