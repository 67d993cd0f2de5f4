// The CPU filters against librsvg's filter primitives (rsvg-convert, Debian librsvg2-bin): the colour
// functions as feColorMatrix in sRGB, the blur as feGaussianBlur. Runs with OLVIK_ORACLE=1.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>

#include "app/effects/filters/filters.h"

namespace olvik::effects {
namespace {

// Straight, not premultiplied, RGBA: four bytes a pixel, rows packed without padding. png_base64
// passes width * 4 as the stride, so padded rows would shear the picture.
struct Picture {
    std::uint32_t width = 0, height = 0;
    std::vector<std::uint8_t> rgba;
};

// Random colours under random alpha of at least `min_alpha`, inside a transparent margin.
Picture random_picture(std::uint32_t width, std::uint32_t height, std::uint32_t margin, unsigned seed,
                       int min_alpha = 80) {
    // A fixed seed gives the same picture on each run with the same standard library, so a failing
    // case can be repeated.
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> byte(0, 255), alpha(min_alpha, 255);
    Picture p{width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 4, 0)};
    // The margin is added to y rather than taken from the height, since the unsigned difference
    // would wrap for a margin larger than the picture; such a picture just stays transparent. With
    // height 36 and margin 6, rows 6 to 29 are filled.
    for (std::uint32_t y = margin; y + margin < height; ++y) {
        for (std::uint32_t x = margin; x + margin < width; ++x) {
            std::uint8_t* o = &p.rgba[(std::size_t(y) * width + x) * 4];
            o[0] = std::uint8_t(byte(rng));
            o[1] = std::uint8_t(byte(rng));
            o[2] = std::uint8_t(byte(rng));
            o[3] = std::uint8_t(alpha(rng));
        }
    }
    return p;
}

std::string png_base64(const Picture& p) {
    // QImage wraps the bytes of `p` without copying them, so `p` has to outlive it. PNG is
    // lossless, so the reference filter starts from the same bytes as the canvas.
    QImage image(p.rgba.data(), int(p.width), int(p.height), int(p.width) * 4, QImage::Format_RGBA8888);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toBase64().toStdString();
}

// rsvg-convert's picture of `p` through `primitive`; premultiplied channels × 255.
std::optional<std::vector<float>> rsvg(const Picture& p, const std::string& primitive, const QTemporaryDir& dir) {
    std::string svg_path = dir.filePath("in.svg").toStdString(), png_path = dir.filePath("out.png").toStdString();
    // The unnamed stream closes at the end of this statement, so the SVG is complete on disk
    // before the command reads it. The filter region equals the picture, which crops a blur at its
    // edges instead of enlarging the output.
    std::ofstream(svg_path) << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << p.width << "\" height=\""
                            << p.height << "\"><filter id=\"f\" filterUnits=\"userSpaceOnUse\" x=\"0\" y=\"0\" width=\""
                            << p.width << "\" height=\"" << p.height << "\" color-interpolation-filters=\"sRGB\">"
                            << primitive << "</filter><image width=\"" << p.width << "\" height=\"" << p.height
                            << "\" filter=\"url(#f)\" href=\"data:image/png;base64," << png_base64(p) << "\"/></svg>";
    std::string command = "rsvg-convert -f png -o '" + png_path + "' '" + svg_path + "'";
    if (std::system(command.c_str()) != 0) return std::nullopt;
    QImage out(QString::fromStdString(png_path));
    // Callers compare by index, so an output of another size counts as a failure just like a
    // failed command.
    if (out.isNull() || out.width() != int(p.width) || out.height() != int(p.height)) return std::nullopt;
    out = out.convertToFormat(QImage::Format_RGBA8888);
    std::vector<float> values;
    for (int y = 0; y < out.height(); ++y) {
        const std::uint8_t* row = out.constScanLine(y);
        for (int x = 0; x < out.width(); ++x) {
            // The PNG holds straight colours, so they are multiplied by alpha here: 200 under
            // alpha 128 becomes about 100.4. Rounding errors in colours under faint alpha then
            // weigh little.
            float a = row[4 * x + 3] / 255.0f;
            for (int c = 0; c < 3; ++c) values.push_back(row[4 * x + c] * a);
            values.push_back(row[4 * x + 3]);
        }
    }
    return values;
}

// Gives four values a pixel in the order rsvg() returns them. No alpha is multiplied in, as the
// canvas pixels are taken as premultiplied already; the clamp matches the range an 8-bit picture
// can hold.
std::vector<float> premultiplied(const Canvas& canvas) {
    std::vector<float> values;
    for (const Rgba& px : canvas.pixels) {
        for (float c : px) values.push_back(std::clamp(c, 0.0f, 1.0f) * 255.0f);
    }
    return values;
}

// Only the variable's presence counts: OLVIK_ORACLE=0 enables the tests too.
bool oracle_enabled() { return std::getenv("OLVIK_ORACLE") != nullptr; }

TEST(FiltersOracle, ColourMatricesAgreeWithLibrsvg) {
    if (!oracle_enabled()) GTEST_SKIP() << "oracle tests run with OLVIK_ORACLE=1";
    QTemporaryDir dir;
    using design_core::Filter;
    auto matrix = [](const std::string& values) { return "<feColorMatrix type=\"matrix\" values=\"" + values + "\"/>"; };
    // filter-effects-1 §12.2 defines each function as the feColorMatrix or feComponentTransfer given here.
    struct Case {
        Filter filter;
        std::string primitive;
    };
    // The fifth number of each matrix row is a constant offset. Contrast 0.4 has slope 0.4 and
    // offset 0.5 - 0.5 * 0.4 = 0.3; invert 0.75 has slope 1 - 2 * 0.75 = -0.5 and offset 0.75.
    const Case cases[] = {
        {Filter::Saturate{0.3f}, "<feColorMatrix type=\"saturate\" values=\"0.3\"/>"},
        {Filter::Saturate{1.8f}, "<feColorMatrix type=\"saturate\" values=\"1.8\"/>"},
        {Filter::HueRotate{40}, "<feColorMatrix type=\"hueRotate\" values=\"40\"/>"},
        {Filter::HueRotate{200}, "<feColorMatrix type=\"hueRotate\" values=\"200\"/>"},
        {Filter::Grayscale{1}, matrix("0.2126 0.7152 0.0722 0 0 0.2126 0.7152 0.0722 0 0 0.2126 0.7152 0.0722 0 0 0 0 0 1 0")},
        {Filter::Sepia{1}, matrix("0.393 0.769 0.189 0 0 0.349 0.686 0.168 0 0 0.272 0.534 0.131 0 0 0 0 0 1 0")},
        {Filter::Brightness{1.7f}, matrix("1.7 0 0 0 0 0 1.7 0 0 0 0 0 1.7 0 0 0 0 0 1 0")},
        {Filter::Contrast{0.4f}, matrix("0.4 0 0 0 0.3 0 0.4 0 0 0.3 0 0 0.4 0 0.3 0 0 0 1 0")},
        {Filter::Invert{0.75f}, matrix("-0.5 0 0 0 0.75 0 -0.5 0 0 0.75 0 0 -0.5 0 0.75 0 0 0 1 0")},
    };
    // librsvg keeps premultiplied 8-bit pixels between steps: under faint alpha its straight colours are
    // coarse, and a strongly amplifying matrix (saturate 2.5) magnifies that rounding past the tolerance.
    Picture p = random_picture(48, 32, 0, 5, 160);
    for (const Case& c : cases) {
        auto expected = rsvg(p, c.primitive, dir);
        ASSERT_TRUE(expected) << c.primitive;
        // The filter changes the canvas in place, so each case starts from a new one.
        Canvas canvas = Canvas::from_image(p.rgba, p.width, p.height);
        apply_filter(canvas, c.filter, {0, 0, 0, 1}, 1);
        std::vector<float> ours = premultiplied(canvas);
        float worst = 0;
        for (std::size_t i = 0; i < ours.size(); ++i) worst = std::max(worst, std::abs(ours[i] - (*expected)[i]));
        // The limit applies to the worst single channel, in steps of 0 to 255.
        EXPECT_LE(worst, 2.0f) << c.primitive;
    }
}

TEST(FiltersOracle, BlurAgreesWithLibrsvgGaussianBlur) {
    if (!oracle_enabled()) GTEST_SKIP() << "oracle tests run with OLVIK_ORACLE=1";
    QTemporaryDir dir;
    for (float sigma : {2.0f, 3.5f, 6.0f, 12.0f, 20.0f, 30.0f}) {
        // Three sigmas of transparent margin let the blur fade out almost wholly inside the
        // picture, so edge handling hardly affects the comparison. Sigma 3.5 gives margin 11 and a
        // 62 × 46 picture around a 40 × 24 core.
        auto margin = std::uint32_t(std::ceil(3 * sigma));
        Picture p = random_picture(2 * margin + 40, 2 * margin + 24, margin, unsigned(sigma * 10));
        char primitive[96];
        std::snprintf(primitive, sizeof primitive, "<feGaussianBlur stdDeviation=\"%g\"/>", double(sigma));
        auto expected = rsvg(p, primitive, dir);
        ASSERT_TRUE(expected) << primitive;
        Canvas canvas = Canvas::from_image(p.rgba, p.width, p.height);
        blur(canvas, sigma);
        std::vector<float> ours = premultiplied(canvas);
        double total = 0;
        for (std::size_t i = 0; i < ours.size(); ++i) total += std::abs(ours[i] - (*expected)[i]);
        // Here the mean error is bounded, not the worst one, so single channels may differ by more
        // than 1. The margin's values count in the mean as well.
        EXPECT_LE(total / double(ours.size()), 1.0) << primitive;
    }
}

}  // namespace
}  // namespace olvik::effects
