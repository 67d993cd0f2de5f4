// Damaged pictures of every format fail with a message or decode; none crashes, hangs or reads out of
// bounds (the sanitizer build runs these too). A header that claims more pixels than the file could
// hold fails before any pixel buffer is made.
#include <gtest/gtest.h>
#include <qoi.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <random>

#include "images/decode.h"
#include "images/format.h"
#include "images/raster.h"
#include "images/svg.h"
#include "support/fixtures.h"

namespace olvik::images {
namespace {

using testing::Bytes;
using testing::text_bytes;

std::vector<Bytes> seeds() {
    std::vector<Bytes> out;
    RgbaBuffer image{5, 3, {}};
    for (int i = 0; i < 60; ++i) image.rgba.push_back(static_cast<std::uint8_t>(i * 37));
    out.push_back(encode_png(image).value());
    qoi_desc description{5, 3, 4, 0};
    int length = 0;
    void* qoi = qoi_encode(image.rgba.data(), &description, &length);
    out.emplace_back(static_cast<std::uint8_t*>(qoi), static_cast<std::uint8_t*>(qoi) + length);
    std::free(qoi);
    out.push_back(testing::gif_frames(3));
    out.push_back(text_bytes("P3 2 2 255 1 2 3 4 5 6 7 8 9 10 11 12"));
    out.push_back(text_bytes("P7\nWIDTH 2\nHEIGHT 1\nDEPTH 4\nMAXVAL 65535\nENDHDR\n0123456789abcdef"));
    Bytes ff = text_bytes("farbfeld");
    testing::put_be32(ff, 2);
    testing::put_be32(ff, 1);
    ff.resize(32, 0x80);
    out.push_back(ff);
    Bytes bmp = text_bytes("BM");
    testing::put_le32(bmp, 62);
    testing::put_le32(bmp, 0);
    testing::put_le32(bmp, 54);
    testing::put_le32(bmp, 40);
    testing::put_le32(bmp, 2);
    testing::put_le32(bmp, 1);
    testing::put_le16(bmp, 1);
    testing::put_le16(bmp, 24);
    bmp.resize(54, 0);
    bmp.insert(bmp.end(), {1, 2, 3, 4, 5, 6, 0, 0});
    out.push_back(bmp);
    out.push_back(
        testing::rle_bmp(8, 4, 3, {{1, 2, 3}, {4, 5, 6}}, {2, 1, 0, 2, 1, 1, 0, 3, 0, 1, 1, 0, 0, 0, 0, 1}));
    out.push_back(testing::rle_bmp(4, 5, 2, {{1, 2, 3}, {4, 5, 6}}, {3, 0x10, 0, 3, 0x01, 0x10, 0, 0, 0, 1}));
    Bytes dds = text_bytes("DDS ");
    testing::put_le32(dds, 124);
    testing::put_le32(dds, 0x1007);
    testing::put_le32(dds, 4);
    testing::put_le32(dds, 4);
    dds.resize(80, 0);
    testing::put_le32(dds, 0x4);
    testing::put_le32(dds, 0x35545844);
    dds.resize(128 + 16, 0x5A);
    out.push_back(dds);
    out.push_back(
        text_bytes("<svg xmlns='http://www.w3.org/2000/svg' width='8' height='8'><rect width='8' "
                   "height='8' fill='red'/></svg>"));
    return out;
}

TEST(Robustness, DamagedPicturesNeverCrash) {
    std::mt19937 random(5);
    for (const Bytes& seed : seeds()) {
        ASSERT_TRUE(decode(seed).ok()) << "seed " << seed.size();
        for (int round = 0; round < 150; ++round) {
            Bytes damaged = seed;
            switch (round % 3) {
                case 0:  // flip a few bytes
                    for (int k = 0; k < 3; ++k)
                        damaged[random() % damaged.size()] = static_cast<std::uint8_t>(random());
                    break;
                case 1:  // cut it short
                    damaged.resize(random() % damaged.size());
                    break;
                default:  // claim a huge size in the header
                    for (std::size_t at = 4; at + 4 <= damaged.size() && at < 24; at += 4) {
                        if (random() % 2) damaged[at] = 0x7F;
                    }
            }
            auto decoded = decode(damaged);
            if (!decoded.ok()) {
                EXPECT_FALSE(decoded.error().empty());
            }
            (void)is_image(damaged);
        }
    }
}

// Found by fuzzing: a 5 × 3 GIF whose one frame claims 65530 × 65534 pixels. Only the frame's rows on the
// screen are kept, one row buffer at a time, so the 100 bytes never cost gigabytes.
TEST(Robustness, AGifFrameFarLargerThanItsScreenCostsOneRow) {
    const unsigned char gif[] = {
        0x47, 0x49, 0x46, 0x38, 0x37, 0x61, 0x05, 0x00, 0x03, 0x00, 0x83, 0x00, 0x00, 0x00, 0x00, 0xcc, 0x33,
        0x00, 0xcc, 0x66, 0x00, 0x34, 0x69, 0x00, 0xcc, 0xcc, 0x00, 0xcc, 0x33, 0x33, 0xcc, 0x99, 0x33, 0xcc,
        0x00, 0x66, 0xcc, 0x66, 0x66, 0xcc, 0xcc, 0x66, 0xcc, 0x00, 0x99, 0xcc, 0x33, 0x99, 0xcc, 0x66, 0xab,
        0xdc, 0x99, 0x99, 0xcc, 0xcc, 0x99, 0xcc, 0x00, 0x00, 0x00, 0x2c, 0xfc, 0xff, 0xff, 0xff, 0xfa, 0xff,
        0xfe, 0xff, 0x00, 0x08, 0x14, 0xc0, 0x00, 0x10, 0x04, 0x80, 0x30, 0xfe, 0x81, 0x02, 0x08, 0x0c, 0x24,
        0x50, 0xb0, 0x80, 0x41, 0x03, 0x07, 0x01, 0x01, 0x00, 0x3b};
    auto kib = [](const char* field) {
        std::ifstream status("/proc/self/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind(field, 0) == 0) return std::stoull(line.substr(std::strlen(field)));
        return 0ull;
    };
    // Linux resets the high-water mark to the present size when 5 is written here (proc(5)).
    std::ofstream("/proc/self/clear_refs") << "5";
    const auto before = kib("VmRSS:");
    auto decoded = decode(Bytes(std::begin(gif), std::end(gif)));
    EXPECT_FALSE(decoded.ok());
    EXPECT_LT(kib("VmHWM:") - before, 64u * 1024);
}

// A viewBox or a size with a zero side disables rendering (SVG 2 §8.6). librsvg panics on some of these,
// and a panic aborts the whole process, so such a picture is empty before librsvg draws anything.
TEST(Robustness, ZeroSizedSvgIsAnEmptyPicture) {
    const char* cases[] = {
        R"svg(<svg viewBox="0 0 3 0"><rect width="4" height="3" filter="url(#f"/></svg>)svg",
        R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 3 0"><rect width="4" height="3" filter="url(#f"/></svg>)svg",
        R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 0 3"><filter id="f"><feGaussianBlur stdDeviation="2"/></filter><rect width="4" height="3" filter="url(#f)"/></svg>)svg",
        R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10" viewBox="0 0 3 0"><rect width="4" height="3" filter="url(#f"/></svg>)svg",
        R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="0" height="10"><rect width="4" height="3" filter="url(#f"/></svg>)svg",
        R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="0" viewBox="0 0 3 3"><rect width="4" height="3" filter="url(#f"/></svg>)svg",
        R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 -3 3"><rect width="4" height="3" filter="url(#f"/></svg>)svg",
    };
    for (const char* text : cases) {
        auto tree = svg_tree(text_bytes(text));
        ASSERT_TRUE(tree.ok()) << text;
        auto pixels = tree->render(10, 10, 2.0);
        ASSERT_TRUE(pixels.ok()) << text;
        EXPECT_EQ(pixels->size(), 400u);
        EXPECT_TRUE(std::all_of(pixels->begin(), pixels->end(), [](std::uint8_t b) { return b == 0; })) << text;
        (void)decode(text_bytes(text));
    }
    // A picture with sides draws as before.
    auto drawn = svg_tree(text_bytes(R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 3 3"><rect width="3" height="3"/></svg>)svg"));
    ASSERT_TRUE(drawn.ok());
    auto pixels = drawn->render(3, 3, 1.0);
    ASSERT_TRUE(pixels.ok());
    EXPECT_EQ((*pixels)[3], 255);
}

// Hostile vector documents: entities that would expand far past their text are refused before librsvg
// reads them, each with a clear reason; vast declared sizes, deep nesting and references to files or the
// web draw at the texture's size or fail, loading nothing. Namespace entities as older editors write them
// still draw.
TEST(Robustness, HostileVectorsFailClearlyOrDrawBounded) {
    std::string laughs = "<?xml version=\"1.0\"?><!DOCTYPE svg [<!ENTITY a0 \"lol\">";
    for (int i = 1; i < 10; ++i) {
        laughs += "<!ENTITY a" + std::to_string(i) + " \"";
        for (int k = 0; k < 10; ++k) laughs += "&a" + std::to_string(i - 1) + ";";
        laughs += "\">";
    }
    laughs += "]><svg xmlns=\"http://www.w3.org/2000/svg\" width=\"8\" height=\"8\"><text>&a9;</text></svg>";
    std::string wide = "<!DOCTYPE svg [<!ENTITY w \"" + std::string(100000, 'w') + "\">]><svg xmlns=\"http://www.w3.org/2000/svg\"><text>";
    for (int i = 0; i < 200; ++i) wide += "&w;";
    wide += "</text></svg>";
    std::string deep = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"8\" height=\"8\">";
    for (int i = 0; i < 100000; ++i) deep += "<g>";
    deep += "<rect width=\"8\" height=\"8\"/>";
    for (int i = 0; i < 100000; ++i) deep += "</g>";
    deep += "</svg>";
    const std::string huge =
        R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="100000000" height="100000000"><filter id="b"><feGaussianBlur stdDeviation="5000000"/></filter><rect width="100000000" height="100000000" fill="red" filter="url(#b)"/></svg>)svg";
    const std::string outside =
        R"svg(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="8" height="8"><image href="file:///etc/passwd" width="8" height="8"/><use xlink:href="http://192.0.2.1/x.svg#a"/><image href="http://192.0.2.1/p.png" width="8" height="8"/><rect width="4" height="4" fill="#00f"/></svg>)svg";
    const std::string named =
        R"svg(<?xml version="1.0"?><!DOCTYPE svg PUBLIC "-//W3C//DTD SVG 1.1//EN" "http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd" [<!ENTITY ns_svg "http://www.w3.org/2000/svg">]><svg xmlns="&ns_svg;" width="8" height="8"><rect width="8" height="8" fill="#00f"/></svg>)svg";
    struct Case {
        const char* name;
        std::string svg;
        std::string failure;  // how its failure starts; empty: draws
    };
    const Case cases[] = {
        {"billion laughs", laughs, "invalid SVG: an entity refers to another entity"},
        {"one wide entity many times", wide, "invalid SVG: its entities expand past 16 MiB"},
        {"parameter entity", "<!DOCTYPE svg [<!ENTITY % p \"x\">]><svg/>", "invalid SVG: parameter entities are not read"},
        // Drawn at its own size, past what cairo can hold: librsvg's refusal, at once.
        {"huge size with a blur", huge, "invalid SVG: "},
        // As the canvas asks for it: its viewBox drawn at the texture's size.
        {"huge view box with a blur",
         R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64" viewBox="0 0 100000000 100000000"><filter id="b"><feGaussianBlur stdDeviation="5000000"/></filter><rect width="100000000" height="100000000" fill="red" filter="url(#b)"/></svg>)svg",
         ""},
        {"files and the web", outside, ""},
        {"namespace entity", named, ""},
    };
    for (const Case& c : cases) {
        auto texture = vector_texture(c.svg, 64, 64);
        if (c.failure.empty()) {
            ASSERT_TRUE(texture.ok()) << c.name << ": " << texture.error();
            ASSERT_EQ(texture.value()->frames.size(), 1u) << c.name;
            EXPECT_EQ(texture.value()->frames[0].bgra.size(), 64u * 64u * 4u) << c.name;
        } else {
            ASSERT_FALSE(texture.ok()) << c.name;
            EXPECT_TRUE(texture.error().starts_with(c.failure)) << c.name << ": " << texture.error();
        }
    }
    // Nesting past the parser's depth fails with its message instead of exhausting the stack.
    auto nested = vector_texture(deep, 8, 8);
    if (!nested.ok()) EXPECT_TRUE(nested.error().starts_with("invalid SVG: ")) << nested.error();
    // A texture's sides stay within 1 to 4096 pixels.
    for (auto [w, h] : {std::pair{0u, 8u}, std::pair{8u, 4097u}}) {
        auto refused = vector_texture(named, w, h);
        ASSERT_FALSE(refused.ok());
        EXPECT_EQ(refused.error(), "SVG is too large");
    }
}

}  // namespace
}  // namespace olvik::images
