/*
 * Feeds pictures built in memory to decode and the functions around it, and checks the pixels,
 * sizes and messages that come back. A decoded picture has frames of BGRA bytes and, apart from
 * them, a natural size: the two differ where an SVG is drawn enlarged or a huge raster is reduced.
 * The font test changes a setting shared by the drawing threads and must put it back. The last
 * tests cover the steps before decoding: data URLs, percent escapes and format signatures.
 */
#include "images/decode.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstring>
#include <string>
#include <thread>

#include "images/data_url.h"
#include "images/format.h"
#include "images/raster.h"
#include "images/svg.h"
#include "support/fixtures.h"

namespace olvik::images {
namespace {

using testing::Bytes;
using testing::text_bytes;

std::string as_text(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

TEST(LooksLikeSvg, SniffsTheFirst512Bytes) {
    struct Case {
        std::string text;
        bool svg;
    };
    // A leading comment is enough by itself, but an XML declaration counts only if an svg element
    // follows within the window. With 600 spaces after the 21-byte declaration the element starts
    // at byte 621, beyond the 512 that are read. An HTML page that merely contains an svg does not
    // count.
    const Case cases[] = {
        {"<svg xmlns='http://www.w3.org/2000/svg'/>", true},
        {"   \n\t<svg>", true},
        {"\xC2\xA0\xE2\x80\x83<svg>", true},  // U+00A0, U+2003
        {"<!-- a comment -->", true},
        {"<?xml version='1.0'?><svg/>", true},
        {"<?xml version='1.0'?>" + std::string(600, ' ') + "<svg/>", false},
        {"<?xml version='1.0'?><html/>", false},
        {"  <sv", false},
        {"<html><svg></svg></html>", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(looks_like_svg(text_bytes(c.text)), c.svg) << c.text;
}

// The rectangle fills the whole picture whatever its size, so the first pixel is opaque red in
// every case.
std::string svg_of(const std::string& attributes) {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" " + attributes +
           "><rect width=\"100%\" height=\"100%\" fill=\"#ff0000\"/></svg>";
}

TEST(Decode, SvgScalesToAtMostFourTimesAndAtMost4096) {
    struct Case {
        std::string attributes;
        std::uint32_t width, height;
        NaturalSize natural;
    };
    // The factor is 4 unless a side would pass 4096: 2000 × 1000 is scaled by 2.048 to 4096 ×
    // 2048. A missing side follows the viewBox's ratio, so width 60 with 30 × 10 gives a height of
    // 20 and a frame of 240 × 80. With no size at all, the natural size is 300 × 150.
    const Case cases[] = {
        {"width=\"100\" height=\"50\"", 400, 200, {100, 50}},
        {"width=\"2000\" height=\"1000\"", 4096, 2048, {2000, 1000}},
        {"viewBox=\"0 0 30 10\"", 120, 40, {30, 10}},
        {"width=\"60\" viewBox=\"0 0 30 10\"", 240, 80, {60, 20}},
        {"", 1200, 600, {300, 150}},
        {"width=\"1in\" height=\"72pt\"", 384, 384, {96, 96}},
    };
    for (const Case& c : cases) {
        auto decoded = decode(text_bytes(svg_of(c.attributes)));
        ASSERT_TRUE(decoded.ok()) << decoded.error();
        const Frame& frame = decoded->image->frames.at(0);
        EXPECT_EQ(frame.width, c.width) << c.attributes;
        EXPECT_EQ(frame.height, c.height) << c.attributes;
        EXPECT_EQ(decoded->natural, c.natural) << c.attributes;
        EXPECT_EQ(frame.bgra[0], 0);    // blue
        EXPECT_EQ(frame.bgra[2], 255);  // red
        EXPECT_EQ(frame.bgra[3], 255);
    }
}

TEST(Decode, SvgEdgesAreStraightAlpha) {
    auto decoded =
        decode(text_bytes("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\">"
                          "<rect width=\"10\" height=\"10\" fill=\"#204080\" fill-opacity=\"0.5\"/></svg>"));
    ASSERT_TRUE(decoded.ok()) << decoded.error();
    const auto& p = decoded->image->frames[0].bgra;
    // Were the colour still multiplied by its alpha, blue would read about 64 instead of 128. The
    // tolerance of one allows for rounding when the alpha is divided out.
    EXPECT_NEAR(p[0], 0x80, 1);
    EXPECT_NEAR(p[1], 0x40, 1);
    EXPECT_NEAR(p[2], 0x20, 1);
    EXPECT_NEAR(p[3], 128, 1);
}

// The pixels of a line of SVG text in `family`, drawn on a thread of its own (each drawing thread takes
// the installed font configuration when it first draws after an installation).
std::vector<std::uint8_t> svg_text_pixels(std::string_view family) {
    std::vector<std::uint8_t> pixels;
    // The thread writes to pixels by reference, so it is joined before the vector is returned. If
    // decoding fails the vector stays empty, which the caller checks for its first drawing.
    std::thread([&] {
        auto decoded = decode(text_bytes(
            "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"120\" height=\"30\"><text x=\"2\" y=\"22\" "
            "font-size=\"20\" font-family=\"" +
            std::string(family) + "\">Mgjy 0Il</text></svg>"));
        EXPECT_TRUE(decoded.ok()) << decoded.error();
        if (decoded.ok()) pixels = decoded->image->frames[0].bgra;
    }).join();
    return pixels;
}

// The system's configuration with monospace led by "DejaVu Serif", which no system picks for it.
FcConfig* monospace_as_serif() {
    // Built on the first call and then kept for the life of the process, so every drawing thread
    // gets the same pointer. A failed build is kept too, as null.
    static FcConfig* const config = [] {
        FcConfig* made = FcConfigCreate();
        constexpr const char* rules = R"(<?xml version="1.0"?>
<fontconfig>
  <match target="pattern"><test name="family"><string>monospace</string></test>
    <edit name="family" mode="prepend" binding="strong"><string>DejaVu Serif</string></edit></match>
</fontconfig>
)";
        // The null file name loads the system's default configuration. The fonts are built last
        // because the directories to scan come from that configuration.
        const bool loaded = FcConfigParseAndLoadFromMemory(made, reinterpret_cast<const FcChar8*>(rules), FcTrue) &&
                            FcConfigParseAndLoad(made, nullptr, FcTrue) && FcConfigBuildFonts(made);
        return loaded ? made : nullptr;
    }();
    return config;
}

// Text inside SVG is laid out under the font configuration that is installed, on every thread that draws;
// with none, under the thread's default.
TEST(Decode, SvgTextUsesTheInstalledFontConfiguration) {
    // Drawn before anything is installed, as the baseline that the installed rule has to change.
    const auto system_monospace = svg_text_pixels("monospace");
    ASSERT_FALSE(system_monospace.empty());
    ASSERT_NE(monospace_as_serif(), nullptr);
    // Takes the function rather than its result; the assertion above has already made sure that it
    // gives a configuration.
    install_svg_font_config(&monospace_as_serif);
    const auto installed = svg_text_pixels("monospace");
    const auto serif = svg_text_pixels("DejaVu Serif");
    const auto again = svg_text_pixels("monospace");
    // Puts the default back, so that later tests do not draw with the serif rule.
    install_svg_font_config(nullptr);
    EXPECT_EQ(installed, serif);
    EXPECT_EQ(again, installed);
    // Without this check the test would also pass if both family names fell back to the same font
    // and the rule did nothing.
    EXPECT_NE(installed, system_monospace);
}

TEST(Decode, InvalidSvgGivesTheParsersMessage) {
    auto decoded = decode(text_bytes("<svg xmlns=\"http://www.w3.org/2000/svg\"><rect"));
    ASSERT_FALSE(decoded.ok());
    EXPECT_TRUE(decoded.error().starts_with("invalid SVG: ")) << decoded.error();
}

TEST(Decode, SvgLoadsNoFileAndNoWebResource) {
    const std::string file = ::testing::TempDir() + "/red.png";
    {
        // An opaque red picture that really exists at the path: if either form of the file
        // reference were loaded, the alpha checked below would be 255.
        RgbaBuffer red{4, 4, std::vector<std::uint8_t>(64, 255)};
        for (std::size_t i = 0; i < 64; i += 4) red.rgba[i + 1] = red.rgba[i + 2] = 0;
        auto png = encode_png(red);
        ASSERT_TRUE(png.ok());
        FILE* out = std::fopen(file.c_str(), "wb");
        std::fwrite(png->data(), 1, png->size(), out);
        std::fclose(out);
    }
    for (const std::string& href :
         std::vector<std::string>{"file://" + file, file, "/etc/passwd", "http://127.0.0.1:9/x.png"}) {
        auto decoded =
            decode(text_bytes("<svg xmlns=\"http://www.w3.org/2000/svg\" "
                              "xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"4\" "
                              "height=\"4\"><image width=\"4\" height=\"4\" xlink:href=\"" +
                              href + "\"/></svg>"));
        // A reference that is not loaded is no error: the document still decodes and the image
        // element just stays empty.
        ASSERT_TRUE(decoded.ok()) << decoded.error();
        EXPECT_EQ(decoded->image->frames[0].bgra[3], 0) << href;  // nothing was drawn
    }
    // The counterpart to the loop: an embedded image is drawn, so the zeros above do not come from
    // image elements being ignored altogether.
    auto inline_image = decode(text_bytes(
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"4\"><image width=\"4\" height=\"4\" "
        "href=\"data:image/svg+xml,%3Csvg xmlns='http://www.w3.org/2000/svg' width='4' height='4'%3E%3Crect "
        "width='4' height='4' fill='red'/%3E%3C/svg%3E\"/></svg>"));
    ASSERT_TRUE(inline_image.ok());
    EXPECT_EQ(inline_image->image->frames[0].bgra[3], 255);  // data: URLs resolve
}

TEST(Decode, LargeRasterIsScaledToTheLimitKeepingItsNaturalSize) {
    auto decoded = decode(testing::grey_png(20000, 5000, 77));
    ASSERT_TRUE(decoded.ok()) << decoded.error();
    const Frame& frame = decoded->image->frames[0];
    // The longer side sets the factor: 16384 / 20000 = 0.8192, and 5000 × 0.8192 = 4096.
    EXPECT_EQ(frame.width, 16384u);
    EXPECT_EQ(frame.height, 4096u);
    EXPECT_EQ(decoded->natural, (NaturalSize{20000, 5000}));
    EXPECT_EQ(frame.bgra[0], 77);
    EXPECT_EQ(frame.bgra[3], 255);
}

TEST(Decode, FarLongerStripIsScaledInTime) {
    // 4,000,000 × 3 pixels in a few bytes of run-length data: two of palette index 0, then the end.
    auto decoded = decode(testing::rle_bmp(8, 4000000, 3, {{90, 60, 30}}, {2, 0, 0, 1}));
    ASSERT_TRUE(decoded.ok()) << decoded.error();
    const Frame& frame = decoded->image->frames[0];
    EXPECT_EQ(frame.width, 16384u);
    // Three rows at the same factor as the width come to about 0.01 of a row, so the height is
    // held at one.
    EXPECT_EQ(frame.height, 1u);
    EXPECT_EQ(decoded->natural, (NaturalSize{4000000, 3}));
    EXPECT_EQ(frame.bgra.back(), 0);  // transparent where the runs skipped
}

// A few kilobytes of PNG, 2,000,000 × 1 pixels: blocks are averaged before the filter, whose weights
// otherwise took time in proportion to both sides (half a minute here, far more for wider pictures).
TEST(Decode, AVeryLongThinRasterIsScaledDown) {
    auto decoded = decode(testing::grey_png(2000000, 1, 77));
    ASSERT_TRUE(decoded.ok()) << decoded.error();
    const Frame& frame = decoded->image->frames[0];
    EXPECT_EQ(frame.width, 16384u);
    EXPECT_EQ(frame.height, 1u);
    EXPECT_EQ(decoded->natural, (NaturalSize{2000000, 1}));
    // The source is one flat grey, so any change in a pixel, at the ends of the line above all,
    // would come from the averaging or the filter.
    for (std::size_t i = 0; i < frame.bgra.size(); i += 4) {
        ASSERT_EQ(frame.bgra[i], 77) << i;
        ASSERT_EQ(frame.bgra[i + 3], 255) << i;
    }
}

// On Linux ru_maxrss is in KiB and is a high-water mark that never falls, so a difference of two
// readings shows only growth beyond the earlier peak.
long peak_rss_kib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

TEST(Decode, OversizedHeaderFailsBeforeAnyPixelBuffer) {
    const long before = peak_rss_kib();
    // The header claims 30000 × 30000 pixels, 3.6 GB as RGBA, while only 4096 filler bytes follow.
    // The size has to be refused from the header alone, and the limit of 100 MiB on memory growth
    // would expose a buffer that was allocated and filled first.
    Bytes claim = testing::grey_png(30000, 30000, 0, /*pixels=*/false);
    testing::png_chunk(claim, "IDAT", Bytes(4096, 0x55));
    auto decoded = decode(claim);
    ASSERT_FALSE(decoded.ok());
    EXPECT_EQ(decoded.error(), "image too large: 30000×30000 pixels");
    EXPECT_LT(peak_rss_kib() - before, 100 * 1024);
}

TEST(Decode, AnimatedGifGivesItsFirstFrameOnly) {
    // The later frames are corrupt, so success shows that decoding does not depend on them. The
    // expected four bytes are the whole buffer: one opaque red pixel in BGRA.
    auto decoded = decode(testing::gif_frames(5000, /*corrupt_later=*/true));
    ASSERT_TRUE(decoded.ok()) << decoded.error();
    const auto& p = decoded->image->frames[0].bgra;
    EXPECT_EQ(std::vector<std::uint8_t>(p.begin(), p.end()), (std::vector<std::uint8_t>{0, 0, 255, 255}));
}

TEST(Decode, UnknownBytesFail) {
    for (const std::string text : {"", "hello", "\x00\x00\x00\x00ftypavif"}) {
        EXPECT_FALSE(decode(text_bytes(text)).ok());
        EXPECT_FALSE(is_image(text_bytes(text)));
    }
    // The signature alone is enough to recognise the format, but without a header there is no
    // picture to decode.
    EXPECT_FALSE(decode(text_bytes("\x89PNG\r\n\x1a\n")).ok());
}

TEST(IsImage, ReadsHeadersOnly) {
    // Decoding refuses this size, as tested above, yet is_image accepts it: it tells whether the
    // bytes are an image, not whether they can be decoded.
    EXPECT_TRUE(is_image(testing::grey_png(30000, 30000, 0, false)));
    EXPECT_TRUE(is_image(text_bytes("<svg/>")));
    // A leading comment satisfies looks_like_svg, but is_image also wants an element. The next
    // case has one, with a byte that is not valid UTF-8 inside it.
    EXPECT_FALSE(is_image(text_bytes("<!-- no element -->")));
    EXPECT_FALSE(is_image(text_bytes("<svg \xFF/>")));
}

TEST(RenderImage, IdsAreFreshAndRetirementHandlesKeepThem) {
    auto first = to_render_image(RgbaBuffer{1, 1, {1, 2, 3, 4}});
    auto second = to_render_image(RgbaBuffer{1, 1, {1, 2, 3, 4}});
    EXPECT_NE(first->id, second->id);
    EXPECT_EQ(first->frames[0].bgra, (std::vector<std::uint8_t>{3, 2, 1, 4}));
    // The handle has the same id and number of frames as the image, but its frames are empty, so
    // keeping it does not keep the pixels.
    auto handle = retirement_handle(*first);
    EXPECT_EQ(handle->id, first->id);
    ASSERT_EQ(handle->frames.size(), 1u);
    EXPECT_EQ(handle->frames[0].width, 0u);
    EXPECT_TRUE(handle->frames[0].bgra.empty());
    EXPECT_GT(to_render_image(RgbaBuffer{})->id, second->id + 1);  // the handle drew an id too
}

TEST(DataUrl, DecodesBase64AndPercentPayloads) {
    struct Case {
        std::string url;
        std::string bytes;  // or the message
        bool ok;
    };
    // The base64 marker and the scheme are matched in lower case only, so BASE64 leaves the
    // payload as plain text. Spaces around a base64 payload are dropped, but a newline inside it
    // or missing padding is an error. An incomplete percent escape is copied as it stands.
    const Case cases[] = {
        {"data:,Hello%20World", "Hello World", true},
        {"data:text/plain;base64, SGVsbG8= ", "Hello", true},
        {"data:text/plain;BASE64,SGVsbG8=", "SGVsbG8=", true},
        {"data:;base64,SGVs\nbG8=", "", false},
        {"data:;base64,SGVsbG8", "", false},
        {"data:text/plain", "data URL has no payload", false},
        {"DATA:,x", "not a data URL", false},
        {"data", "not a data URL", false},
        {"data:,a%4", "a%4", true},
    };
    for (const Case& c : cases) {
        auto got = decode_data_url(c.url);
        ASSERT_EQ(got.ok(), c.ok) << c.url;
        if (c.ok) {
            EXPECT_EQ(as_text(*got), c.bytes) << c.url;
        } else if (!c.bytes.empty()) {
            // An empty string in a failing case means that only the failure is checked, not its
            // message.
            EXPECT_EQ(got.error(), c.bytes) << c.url;
        }
    }
}

TEST(PercentDecode, CopiesWhatIsNotAnEscape) {
    // An escape needs two hex digits, so a sign as in %+F does not pass, and a plus is not turned
    // into a space. In %%41 the first percent sign is copied and reading goes on at the next
    // character, which gives %A.
    const std::pair<std::string, std::string> cases[] = {
        {"a%20b", "a b"}, {"%4", "%4"},   {"%zz", "%zz"},
        {"%+F", "%+F"},   {"a+b", "a+b"}, {"%e2%82%AC", "\xE2\x82\xAC"},
        {"%%41", "%A"},   {"%", "%"},
    };
    for (const auto& [text, bytes] : cases) EXPECT_EQ(as_text(percent_decode(text)), bytes) << text;
}

TEST(Format, SignaturesAndExtensions) {
    // Signatures with zero bytes are built with an explicit length, since a plain literal would
    // end at the first zero. The AVIF mark stands after four leading bytes, not at the start.
    const std::pair<std::string, std::string> cases[] = {
        {"\x89PNG\r\n\x1a\n", "png"},
        {"\xFF\xD8\xFF\xE0", "jpg"},
        {"GIF87a", "gif"},
        {"RIFF\x01\x02\x03\x04WEBP", "webp"},
        {std::string("II\x2A\x00", 4), "tiff"},
        {"DDS ", "dds"},
        {"BM", "bmp"},
        {std::string("\x00\x00\x01\x00", 4), "ico"},
        {"#?RADIANCE", "hdr"},
        {"\x76\x2F\x31\x01", "exr"},
        {"qoif", "qoi"},
        {"P4", "pbm"},
        {"farbfeld", "ff"},
        {std::string("\x00\x00\x00\x00", 4) + "ftypavif", "avif"},
    };
    for (const auto& [signature, ext] : cases) {
        auto format = guess_format(text_bytes(signature));
        ASSERT_TRUE(format.has_value()) << ext;
        EXPECT_EQ(extension(*format), ext);
    }
    // Recognising a format does not mean it can be decoded: AVIF gets a name and an extension but
    // has no decoder.
    EXPECT_FALSE(has_decoder(Format::Avif));
}

}  // namespace
}  // namespace olvik::images
