// The colour picker's conversions against Python's colorsys, its hex text, and what `set_color` keeps.

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include <gtest/gtest.h>

#include "app/controls/color_picker.h"
#include "command_output.h"

namespace olvik {
namespace {

using controls::Hsla;
namespace cv = controls::color_values;
using design_core::Color;

TEST(ColorValues, TenThousandSeededColoursAgreeWithColorsysBothWays) {
    std::mt19937 rng(118);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::vector<Hsla> hsl;
    std::vector<Color> rgb;
    // The corners of the square and the seams between the hue's sectors, then seeded colours.
    for (float h : {0.0f, 1 / 6.0f, 2 / 6.0f, 0.5f, 4 / 6.0f, 5 / 6.0f})
        for (float s : {0.0f, 1.0f})
            for (float l : {0.0f, 0.5f, 1.0f}) hsl.push_back(Hsla{h, s, l, 1});
    while (hsl.size() < 10'000) hsl.push_back(Hsla{unit(rng), unit(rng), unit(rng), unit(rng)});
    for (float v : {0.0f, 0.5f, 1.0f}) rgb.push_back(Color{v, v, v, 1});
    while (rgb.size() < 10'000) rgb.push_back(Color{unit(rng), unit(rng), unit(rng), unit(rng)});

    std::ostringstream lines;
    lines.precision(9);
    for (const Hsla& c : hsl) lines << "hsl " << c.h << ' ' << c.s << ' ' << c.l << '\n';
    for (const Color& c : rgb) lines << "rgb " << c.r << ' ' << c.g << ' ' << c.b << '\n';
    const std::filesystem::path input = std::filesystem::temp_directory_path() / "olvik-colorsys-input.txt";
    std::ofstream(input) << lines.str();
    const std::string printed =
        olvik::testing::output_of("/usr/bin/python3 '" OLVIK_APP_ORACLES "/colorsys_hsl.py' < '" + input.string() + "'");
    std::filesystem::remove(input);
    std::istringstream theirs(printed);
    int wrong = 0;
    for (const Hsla& c : hsl) {
        double r, g, b;
        ASSERT_TRUE(theirs >> r >> g >> b) << "Python gave too few answers";
        const Color ours = cv::to_rgb(c);
        if (std::fabs(ours.r - r) > 1e-6 || std::fabs(ours.g - g) > 1e-6 || std::fabs(ours.b - b) > 1e-6) {
            if (++wrong <= 5)
                ADD_FAILURE() << "hsl(" << c.h << ", " << c.s << ", " << c.l << "): ours " << ours.debug() << ", colorsys "
                              << r << ' ' << g << ' ' << b;
        }
        EXPECT_EQ(ours.a, c.a);
    }
    for (const Color& c : rgb) {
        double h, s, l;
        ASSERT_TRUE(theirs >> h >> s >> l) << "Python gave too few answers";
        const Hsla ours = cv::to_hsla(c);
        // The hue is a turn: 0.9999999 and 0 are neighbours.
        const double dh = std::fabs(ours.h - h);
        if (std::min(dh, 1 - dh) > 1e-6 || std::fabs(ours.s - s) > 1e-6 || std::fabs(ours.l - l) > 1e-6) {
            if (++wrong <= 5) ADD_FAILURE() << c.debug() << ": ours " << ours.h << ' ' << ours.s << ' ' << ours.l << ", colorsys " << h << ' ' << s << ' ' << l;
        }
        EXPECT_EQ(ours.a, c.a);
    }
    EXPECT_EQ(wrong, 0);
}

TEST(ColorValues, HuesOutsideATurnTakeTheirSectorsFormula) {
    // Sector 6 is sector 0 (a hue of exactly one turn is red); anything else outside takes sector 5's.
    const Color one_turn = cv::to_rgb(Hsla{1, 1, 0.5f, 1});
    EXPECT_EQ(one_turn, (Color{1, 0, 0, 1}));
    const Color below = cv::to_rgb(Hsla{-0.1f, 1, 0.5f, 1});
    EXPECT_FLOAT_EQ(below.r, 1);
    EXPECT_FLOAT_EQ(below.g, 0);
    const Color beyond = cv::to_rgb(Hsla{1.5f, 1, 0.5f, 1});
    EXPECT_FLOAT_EQ(beyond.r, 1);
    EXPECT_FLOAT_EQ(beyond.g, 0);
    // Out-of-range saturation and lightness come out clamped.
    const Color bright = cv::to_rgb(Hsla{0, 2, 0.9f, 1});
    EXPECT_LE(bright.r, 1);
    EXPECT_GE(bright.b, 0);
}

TEST(ColorValues, HexIsSixDigitsOpaqueAndEightBelowFullAlpha) {
    struct Case {
        Hsla color;
        const char* text;
    };
    for (const Case& c : {Case{Hsla{0, 1, 0.5f, 1}, "#FF0000"}, Case{Hsla{0, 1, 0.5f, 0.5f}, "#FF000080"},
                          Case{Hsla{0, 0, 1, 1}, "#FFFFFF"}, Case{Hsla{0, 0, 0, 0}, "#00000000"},
                          Case{Hsla{2 / 3.0f, 1, 0.25f, 1}, "#000080"}})
        EXPECT_EQ(cv::hex(c.color), c.text);
}

TEST(ColorValues, AGreyKeepsTheShownHueAndBlackOrWhiteItsSaturation) {
    const Hsla shown{0.6f, 0.8f, 0.4f, 1};
    // A mid grey: the hue stays, the saturation is the grey's.
    EXPECT_EQ(cv::kept_in_view(Hsla{0, 0, 0.5f, 1}, shown), (Hsla{0.6f, 0, 0.5f, 1}));
    // Black and white say nothing of hue or saturation.
    EXPECT_EQ(cv::kept_in_view(Hsla{0, 0, 0, 1}, shown), (Hsla{0.6f, 0.8f, 0, 1}));
    EXPECT_EQ(cv::kept_in_view(Hsla{0, 0, 1, 0.5f}, shown), (Hsla{0.6f, 0.8f, 1, 0.5f}));
    // A colour with chroma is taken as it comes.
    EXPECT_EQ(cv::kept_in_view(Hsla{0.1f, 0.5f, 0.5f, 1}, shown), (Hsla{0.1f, 0.5f, 0.5f, 1}));
    // Within 1/512 in every channel counts as the same colour.
    EXPECT_TRUE(cv::same_color(Hsla{0, 0, 0.5f, 1}, Hsla{0, 0, 0.5f + 1 / 1024.0f, 1}));
    EXPECT_FALSE(cv::same_color(Hsla{0, 0, 0.5f, 1}, Hsla{0, 0, 0.5f + 1 / 256.0f, 1}));
    EXPECT_FALSE(cv::same_color(Hsla{0, 0, 0.5f, 1}, Hsla{0, 0, 0.5f, 0.99f}));
}

}  // namespace
}  // namespace olvik
