// Gradient textures, shadow images and SVG pictures against headless Chromium: one browser run renders
// every case, then each is compared. Runs with the oracle label (OLVIK_ORACLE set); needs node,
// playwright-core and /usr/bin/chromium.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>

#include "images/decode.h"
#include "images/gradient.h"
#include "images/shadow.h"

namespace olvik::images {
namespace {

// Width and height are CSS pixels and scale is device pixels per CSS pixel: 120 × 80 at scale 2 is
// compared as a 240 × 160 texture.
struct GradientCase {
    std::string css;
    float w, h, scale;
};
// The shadow_css field starts empty. It is filled while the browser request is built and
// afterwards only labels failures.
struct ShadowCase {
    float w, h;
    Radii radii;
    std::vector<Drop> drops;
    std::string shadow_css;
};

// A file that cannot be opened reads as an empty vector, so a missing picture only comes to light
// when its bytes are decoded.
std::vector<std::uint8_t> slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Turns to_string's six decimals into a short CSS length: 10 becomes "10.000000", then "10.", then
// "10px". The dot stops the stripping of zeros, which is why the zero of 10 survives; 1.5 keeps
// its fraction.
std::string px(float v) {
    std::string text = std::to_string(v);
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.') text.pop_back();
    return text + "px";
}

// The region a node's outer shadows cover, as the renderer sizes it: each drop grown by 1.5 × blur +
// spread + 1 on every side.
Bounds shadow_region(const ShadowCase& c) {
    // Coordinates are relative to the box's top left corner. Starting from the box itself keeps it
    // inside the region even when a drop lies wholly to one side.
    float left = 0, top = 0, right = c.w, bottom = c.h;
    for (const Drop& d : c.drops) {
        // For blur 20, spread 5 and offset (0, 6) on the 100 × 60 box, e is 36, so the region runs
        // from (-36, -30) to (136, 102). A negative spread shrinks it: blur 16 with spread -4
        // gives 21.
        const float e = 1.5f * d.blur + d.spread + 1;
        left = std::min(left, d.x - e);
        top = std::min(top, d.y - e);
        right = std::max(right, d.x + c.w + e);
        bottom = std::max(bottom, d.y + c.h + e);
    }
    // Whole CSS pixels, so the screenshot's clip and the image cover the same points.
    left = std::floor(left), top = std::floor(top), right = std::ceil(right), bottom = std::ceil(bottom);
    // The last two values are a size, not the far corner: the example above gives 172 × 132.
    return Bounds{left, top, right - left, bottom - top};
}

// The mean and the largest difference are in steps of an 8-bit channel, while compared counts
// pixels, not channels.
struct Difference {
    double mean = 0;
    int largest = 0;
    std::size_t compared = 0;
};

// Position ties everything together: case i of a list is read back as g, s or v followed by i, or
// as entry i of svg-sizes.json. The lists must therefore keep their order between the request and
// the comparisons.
TEST(ChromiumOracle, GradientsShadowsAndSvgPictures) {
    if (!std::getenv("OLVIK_ORACLE")) GTEST_SKIP() << "runs with the oracle label";
    std::vector<GradientCase> gradients;
    // All twelve gradients come at scale 1 and then again at scale 2, so g12.png is the first
    // gradient at double size.
    for (float scale : {1.0f, 2.0f}) {
        for (const char* css : {
                 "linear-gradient(37deg, red, blue)",
                 "linear-gradient(to top right, #ff0066, #00ccff)",
                 "linear-gradient(to bottom left, red, yellow 30%, blue)",
                 "radial-gradient(circle at 30% 40%, red, blue)",
                 "radial-gradient(ellipse at 70% 20%, #ffffff, #000000)",
                 "radial-gradient(circle at 50% 50%, red, blue 40px, green)",
                 "conic-gradient(from 45deg at 40% 60%, red, yellow, blue, red)",
                 "repeating-linear-gradient(90deg, red, blue 25%)",
                 "linear-gradient(red, transparent)",
                 "linear-gradient(rgba(255, 0, 0, 0.8), rgba(0, 0, 255, 0.2))",
                 "linear-gradient(in oklab, red, blue)",
                 "linear-gradient(in hsl, red, blue)",
             }) {
            gradients.push_back({css, 120, 80, scale});
        }
    }
    std::vector<ShadowCase> shadows;
    // The two rounds add the same four cases; only the index tells them apart. Cases 0 to 3 are
    // drawn at scale 1 and 4 to 7 at scale 2, and the number 4 stands both in the request and in
    // the comparison, so adding a case means changing both.
    for (int round = 0; round < 2; ++round) {
        shadows.push_back({100, 60, {0, 0, 0, 0}, {Drop{{0, 0, 0, 0.8f}, 10, 10, 0, 0}}, ""});
        shadows.push_back({100, 60, {12, 12, 12, 12}, {Drop{{0.2f, 0.2f, 0.6f, 0.7f}, 0, 6, 20, 5}}, ""});
        shadows.push_back({100, 60, {8, 8, 8, 8}, {Drop{{0, 0, 1, 0.6f}, 0, 8, 16, -4}}, ""});
        shadows.push_back({100,
                           60,
                           {4, 16, 8, 0},
                           {Drop{{1, 0, 0, 1}, 4, 4, 8, 0}, Drop{{0, 0.5f, 0, 0.5f}, -6, -2, 12, 3}},
                           ""});
    }
    // CSS takes colour channels from 0 to 255 but alpha from 0 to 1, so only the first three are
    // scaled: a green of 0.5 is written as 128, an alpha of 0.5 stays a fraction.
    auto colour_css = [](const Drop& d) {
        auto c = [](float v) { return std::to_string(int(std::lround(v * 255))); };
        return "rgba(" + c(d.color[0]) + "," + c(d.color[1]) + "," + c(d.color[2]) + "," +
               std::to_string(d.color[3]) + ")";
    };
    // These vary which of width, height and viewBox are given, and so how a missing side is worked
    // out. The order matters, as the entry at index 1 is treated apart below.
    const std::vector<std::string> svgs = {
        "<svg xmlns='http://www.w3.org/2000/svg' width='100' height='50'/>",
        "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 30 10'/>",
        "<svg xmlns='http://www.w3.org/2000/svg' width='60' viewBox='0 0 30 10'/>",
        "<svg xmlns='http://www.w3.org/2000/svg' height='40' viewBox='0 0 30 10'/>",
        "<svg xmlns='http://www.w3.org/2000/svg' width='1in' height='72pt'/>",
        "<svg xmlns='http://www.w3.org/2000/svg' width='70'/>",
        "<svg xmlns='http://www.w3.org/2000/svg'/>",
    };
    // One opaque and one partly transparent shape, so the comparison covers blended alpha as well
    // as solid colour and curved edges.
    const std::string shape =
        "<svg xmlns='http://www.w3.org/2000/svg' width='100' height='50'><circle cx='30' cy='25' r='20' "
        "fill='#c03'/><rect x='55' y='8' width='35' height='34' rx='6' fill='rgba(0,90,200,0.6)'/></svg>";

    // The shot is 400 × 200 because decode draws a 100 × 50 SVG at four times its size, and
    // compare accepts only pictures of equal size.
    nlohmann::json request = {{"gradients", nlohmann::json::array()},
                              {"shadows", nlohmann::json::array()},
                              {"svgs", svgs},
                              {"svgShots", {{{"markup", shape}, {"w", 400}, {"h", 200}}}}};
    for (const auto& g : gradients)
        request["gradients"].push_back({{"css", g.css}, {"w", g.w}, {"h", g.h}, {"scale", g.scale}});
    // Taken by reference, as the loop stores the finished CSS in the case.
    for (auto& s : shadows) {
        std::string css, radius;
        for (std::size_t i = 0; i < s.drops.size(); ++i) {
            const Drop& d = s.drops[i];
            // A CSS shadow is written as offset x, offset y, blur, spread and colour, with commas
            // between drops. The order of the drops is kept because CSS paints the first one on
            // top.
            css += (i ? ", " : "") + px(d.x) + " " + px(d.y) + " " + px(d.blur) + " " + px(d.spread) + " " +
                   colour_css(d);
        }
        for (float r : s.radii) radius += px(r) + " ";
        s.shadow_css = css;
        const Bounds b = shadow_region(s);
        // The case's index is the distance of its address from the first element, which holds
        // because a vector is contiguous and is not resized here. The bounds go along so that the
        // browser's clip is the region render_shadow is given later.
        request["shadows"].push_back({{"w", s.w},
                                      {"h", s.h},
                                      {"radius", radius},
                                      {"shadow", css},
                                      {"bounds", {b.x, b.y, b.width, b.height}},
                                      {"scale", &s - &shadows[0] < 4 ? 1 : 2}});
    }
    const std::string folder = ::testing::TempDir() + "/chromium-paint";
    std::system(("mkdir -p " + folder).c_str());
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before node reads it.
    std::ofstream(folder + "/cases.json") << request.dump();
    const std::string command = "node " OLVIK_CHROMIUM_PAINT_SCRIPT " " + folder + "/cases.json " + folder;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    // The skip callback returns true for pixels to leave out. When the sizes differ, the failure
    // is recorded here and an all-zero Difference is returned, so the callers' limits add no
    // second failure and no index runs past the smaller buffer.
    auto compare = [](const RgbaBuffer& ours, const RgbaBuffer& theirs, auto&& skip) {
        Difference d;
        EXPECT_EQ(ours.width, theirs.width);
        EXPECT_EQ(ours.height, theirs.height);
        if (ours.width != theirs.width || ours.height != theirs.height) return d;
        double total = 0;
        for (std::uint32_t v = 0; v < ours.height; ++v) {
            for (std::uint32_t u = 0; u < ours.width; ++u) {
                if (skip(u, v)) continue;
                const std::size_t i = (std::size_t(v) * ours.width + u) * 4;
                // Colour is compared premultiplied: it means nothing where a pixel is transparent.
                for (int c = 0; c < 4; ++c) {
                    // A channel of 200 at alpha 128 counts as 200 × 128 / 255 = 100 in integer
                    // division. Transparent red and transparent black both come to 0 and so are
                    // equal.
                    const int a = c == 3 ? ours.rgba[i + 3] : ours.rgba[i + c] * ours.rgba[i + 3] / 255;
                    const int b = c == 3 ? theirs.rgba[i + 3] : theirs.rgba[i + c] * theirs.rgba[i + 3] / 255;
                    total += std::abs(a - b);
                    d.largest = std::max(d.largest, std::abs(a - b));
                }
                ++d.compared;
            }
        }
        // Each compared pixel added four channels to the total. If every pixel was skipped, the
        // mean is 0 rather than a division by zero.
        d.mean = d.compared ? total / (4.0 * d.compared) : 0;
        return d;
    };

    for (std::size_t i = 0; i < gradients.size(); ++i) {
        const auto& g = gradients[i];
        auto theirs = decode_raster(slurp(folder + "/g" + std::to_string(i) + ".png"));
        ASSERT_TRUE(theirs.ok()) << theirs.error();
        auto sampler = GradientSampler::make(*design_core::parse_bg_image(g.css), g.w, g.h);
        ASSERT_TRUE(sampler.has_value()) << g.css;
        const auto ours =
            gradient_texture(*sampler, g.w, g.h, std::uint32_t(g.w * g.scale), std::uint32_t(g.h * g.scale));
        const auto d = compare(ours, *theirs, [](auto, auto) { return false; });
        // The mean limits drift over the whole texture, while the largest difference limits each
        // single channel, which an average over 9,600 or more pixels would hide.
        EXPECT_LE(d.mean, 1.0) << g.css << " at " << g.scale;
        EXPECT_LE(d.largest, 8) << g.css << " at " << g.scale;
    }
    for (std::size_t i = 0; i < shadows.size(); ++i) {
        const auto& s = shadows[i];
        const float scale = i < 4 ? 1.0f : 2.0f;
        auto theirs = decode_raster(slurp(folder + "/s" + std::to_string(i) + ".png"));
        ASSERT_TRUE(theirs.ok()) << theirs.error();
        const Bounds b = shadow_region(s);
        const auto ours = render_shadow(s.radii, s.drops, b, s.w, s.h, scale);
        // Outside the box, beyond a one-pixel band at its edge.
        const auto d = compare(ours, *theirs, [&](std::uint32_t u, std::uint32_t v) {
            // Maps the pixel's centre to CSS pixels relative to the box. At scale 1 the band is
            // 1.5, which skips the centre at -0.5 but keeps the one at -1.5; at scale 2 it is 1,
            // which skips -0.25 and -0.75 but keeps -1.25. Either way one CSS pixel around the box
            // is left out, together with its inside.
            const float x = b.x + (u + 0.5f) / scale, y = b.y + (v + 0.5f) / scale,
                        band = 1.0f / scale + 0.5f;
            return x > -band && x < s.w + band && y > -band && y < s.h + band;
        });
        EXPECT_LE(d.mean, 2.0) << s.shadow_css << " at " << scale;
        EXPECT_LE(d.largest, 16) << s.shadow_css << " at " << scale;
    }
    const auto sizes = nlohmann::json::parse(std::ifstream(folder + "/svg-sizes.json"));
    for (std::size_t i = 0; i < svgs.size(); ++i) {
        auto decoded = decode(std::vector<std::uint8_t>(svgs[i].begin(), svgs[i].end()));
        ASSERT_TRUE(decoded.ok()) << decoded.error();
        float width = sizes[i][0].get<float>(), height = sizes[i][1].get<float>();
        if (i == 1) {
            // AD-HOC: with only a viewBox the picture takes the viewBox's size (30 × 10), where Chromium
            // gives the default object width with the viewBox's ratio (300 × 100).
            EXPECT_EQ(width, 300);
            EXPECT_EQ(height, 100);
            // The expected size is replaced only after Chromium's own has been checked, so a
            // browser that stops giving 300 × 100 fails here.
            width = 30, height = 10;
        }
        // The sizes must match exactly. For the fifth picture, 1in and 72pt are both 96 CSS
        // pixels.
        EXPECT_EQ(decoded->natural.width, width) << svgs[i];
        EXPECT_EQ(decoded->natural.height, height) << svgs[i];
    }
    auto theirs = decode_raster(slurp(folder + "/v0.png"));
    ASSERT_TRUE(theirs.ok());
    auto ours = decode(std::vector<std::uint8_t>(shape.begin(), shape.end()));
    ASSERT_TRUE(ours.ok());
    // Decoded frames hold BGRA while compare reads RGBA, so the bytes are copied and blue and red
    // swapped in the copy.
    RgbaBuffer rgba{ours->image->frames[0].width, ours->image->frames[0].height, ours->image->frames[0].bgra};
    for (std::size_t i = 0; i < rgba.rgba.size(); i += 4) std::swap(rgba.rgba[i], rgba.rgba[i + 2]);
    const auto d = compare(rgba, *theirs, [](auto, auto) { return false; });
    // Only the mean is limited here; a single channel, at an antialiased edge for instance, may
    // differ by more.
    EXPECT_LE(d.mean, 2.0) << "the SVG picture";
}

// The eight EXIF orientations of the Pillow corpus (JPEG, PNG, WebP) shown upright as Chromium shows an
// <img> of each: the same natural size and the same pixels.
TEST(ChromiumOracle, ExifOrientationsAsBrowsersShow) {
    if (!std::getenv("OLVIK_ORACLE")) GTEST_SKIP() << "runs with the oracle label";
    const std::string folder = ::testing::TempDir() + "/chromium-orientations";
    const std::string corpus =
        std::string(OLVIK_PILLOW_PYTHON " ") + OLVIK_TEST_DATA "/../oracle/pillow_corpus.py " + folder;
    // Must come before pictures.json is written: nothing in this test creates the folder, so the
    // corpus script has to.
    ASSERT_EQ(std::system(corpus.c_str()), 0) << corpus;
    std::vector<std::string> files;
    // Three files for each orientation, in this order, so p4.png is the browser's view of
    // orientation 2 as PNG.
    for (int orientation = 1; orientation <= 8; ++orientation) {
        for (const char* extension : {"jpg", "png", "webp"})
            files.push_back(folder + "/orientation-" + std::to_string(orientation) + "." + extension);
    }
    std::ofstream(folder + "/pictures.json") << nlohmann::json(files).dump();
    const std::string command =
        "node " OLVIK_CHROMIUM_PICTURES_SCRIPT " " + folder + "/pictures.json " + folder;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const auto sizes = nlohmann::json::parse(std::ifstream(folder + "/sizes.json"));
    ASSERT_EQ(sizes.size(), files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        auto decoded = decode(slurp(files[i]));
        ASSERT_TRUE(decoded.ok()) << files[i] << ": " << decoded.error();
        EXPECT_EQ(decoded->natural.width, sizes[i][0].get<float>()) << files[i];
        EXPECT_EQ(decoded->natural.height, sizes[i][1].get<float>()) << files[i];
        // The file is decoded twice: decode gives the natural size, and decode_raster gives RGBA
        // bytes that compare directly with the screenshot's.
        auto ours = decode_raster(slurp(files[i]));
        auto theirs = decode_raster(slurp(folder + "/p" + std::to_string(i) + ".png"));
        ASSERT_TRUE(ours.ok() && theirs.ok()) << files[i];
        // The byte loop below runs over our buffer and indexes theirs, so unequal sizes must end
        // the test first.
        ASSERT_EQ(ours->width, theirs->width) << files[i];
        ASSERT_EQ(ours->height, theirs->height) << files[i];
        std::size_t differing = 0;
        int largest = 0;
        for (std::size_t b = 0; b < ours->rgba.size(); ++b) {
            const int difference = std::abs(int(ours->rgba[b]) - int(theirs->rgba[b]));
            differing += difference != 0;
            largest = std::max(largest, difference);
        }
        // No tolerance, unlike the painted cases above: one differing byte in any channel, alpha
        // included, fails the file.
        EXPECT_EQ(differing, 0u) << files[i] << ": " << differing << " bytes differ, by up to " << largest;
    }
}

}  // namespace
}  // namespace olvik::images
