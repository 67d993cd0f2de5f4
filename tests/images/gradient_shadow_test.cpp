#include <gtest/gtest.h>

#include <cmath>

#include "images/gradient.h"
#include "images/shadow.h"

namespace olvik::images {
namespace {

GradientSampler sampler(const std::string& css, float width, float height) {
    auto layer = design_core::parse_bg_image(css);
    EXPECT_TRUE(layer.has_value()) << css;
    auto made = GradientSampler::make(*layer, width, height);
    EXPECT_TRUE(made.has_value()) << css;
    return *made;
}

std::vector<float> positions(const GradientSampler& s) {
    std::vector<float> out;
    for (const auto& stop : s.stops()) out.push_back(stop.position);
    return out;
}

TEST(GradientSampler, Geometry) {
    EXPECT_NEAR(sampler("linear-gradient(to top right, red, blue)", 200, 100).angle(), 26.565f, 1e-3);
    EXPECT_NEAR(sampler("linear-gradient(to bottom left, red, blue)", 200, 100).angle(), 206.565f, 1e-3);
    EXPECT_FLOAT_EQ(sampler("linear-gradient(to left, red, blue)", 200, 100).angle(), 270);
    EXPECT_FLOAT_EQ(sampler("linear-gradient(red, blue)", 200, 100).length(), 100);
    const auto ellipse = sampler("radial-gradient(red, blue 50px)", 100, 50);
    EXPECT_NEAR(ellipse.rx(), 70.71068f, 1e-4);
    EXPECT_NEAR(ellipse.ry(), 35.35534f, 1e-4);
    EXPECT_NEAR(positions(ellipse)[1], 50 / 70.71068f, 1e-6);
    EXPECT_NEAR(sampler("radial-gradient(circle at 0% 0%, red, blue)", 30, 40).rx(), 50, 1e-4);
    EXPECT_FALSE(GradientSampler::make(*design_core::parse_bg_image("url(a.png)"), 10, 10).has_value());
}

// The ending shape's size: extent keywords from the centre at (30, 10) of a 100 × 50 box, and explicit radii.
TEST(GradientSampler, RadialSizes) {
    struct Row {
        const char* css;
        float rx, ry;
    };
    const Row rows[] = {
        {"radial-gradient(closest-side at 30% 20%, red, blue)", 30, 10},
        {"radial-gradient(farthest-side at 30% 20%, red, blue)", 70, 40},
        {"radial-gradient(closest-corner at 30% 20%, red, blue)", 30 * 1.4142135f, 10 * 1.4142135f},
        {"radial-gradient(circle closest-side at 30% 20%, red, blue)", 10, 10},
        {"radial-gradient(circle farthest-side at 30% 20%, red, blue)", 70, 70},
        {"radial-gradient(circle closest-corner at 30% 20%, red, blue)", std::hypot(30.0f, 10.0f), std::hypot(30.0f, 10.0f)},
        {"radial-gradient(circle at 30% 20%, red, blue)", std::hypot(70.0f, 40.0f), std::hypot(70.0f, 40.0f)},
        {"radial-gradient(circle 12px at 30% 20%, red, blue)", 12, 12},
        {"radial-gradient(40px 1em, red, blue)", 40, 16},
        {"radial-gradient(10% 50%, red, blue)", 10, 25},
    };
    for (const Row& row : rows) {
        const auto s = sampler(row.css, 100, 50);
        EXPECT_NEAR(s.rx(), row.rx, 1e-3) << row.css;
        EXPECT_NEAR(s.ry(), row.ry, 1e-3) << row.css;
    }
    // A shape of no size leaves the whole box in the last colour.
    const auto none = sampler("radial-gradient(circle 0px, red, blue)", 100, 50);
    EXPECT_EQ(none.at(50, 25), (design_core::Color{0, 0, 1, 1}));
}

// A repeating gradient whose stops all sit at one place is one colour, its last, as browsers paint it.
TEST(GradientSampler, CollapsedRepeatingIsItsLastColour) {
    for (const char* css : {"repeating-linear-gradient(red 10px, blue 10px)",
                            "repeating-radial-gradient(red 10px, lime 10px, blue 10px)"}) {
        const auto s = sampler(css, 100, 50);
        for (float y : {1.0f, 9.0f, 30.0f}) EXPECT_EQ(s.at(50, y), (design_core::Color{0, 0, 1, 1})) << css << " at " << y;
    }
}

TEST(GradientSampler, StopFixUp) {
    const std::pair<std::string, std::vector<float>> cases[] = {
        {"linear-gradient(red, blue 20%, green 10%)", {0, 0.2f, 0.2f}},
        {"linear-gradient(red, yellow, lime, blue 100%)", {0, 1 / 3.0f, 2 / 3.0f, 1}},
        {"linear-gradient(red 10px, blue calc(50% + 10px))", {0.1f, 0.6f}},  // box height 100
        {"linear-gradient(red 1em, blue 2rem)", {0.16f, 0.32f}},
    };
    for (const auto& [css, expected] : cases) {
        const auto got = positions(sampler(css, 200, 100));
        ASSERT_EQ(got.size(), expected.size()) << css;
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], expected[i], 1e-6) << css << " " << i;
    }
}

TEST(GradientSampler, Colours) {
    // Repeating: the pattern restarts every 0.2, so t = 0.3 is the 10% stop again.
    const auto repeating = sampler("repeating-linear-gradient(red 10%, blue 30%)", 100, 100);
    const auto at_30 = repeating.at(50, 30);
    EXPECT_NEAR(at_30.r, 1, 1e-4);
    EXPECT_NEAR(at_30.b, 0, 1e-4);
    // A sharp switch at 50%.
    const auto sharp = sampler("linear-gradient(red 50%, blue 50%)", 100, 100);
    EXPECT_FLOAT_EQ(sharp.at(50, 49).r, 1);
    EXPECT_FLOAT_EQ(sharp.at(50, 51).b, 1);
    // Premultiplied: opaque red to transparent blue stays red while it fades.
    const auto fade = sampler("linear-gradient(red, rgba(0, 0, 255, 0))", 100, 100);
    const auto middle = fade.at(50, 50);
    EXPECT_NEAR(middle.r, 1, 1e-5);
    EXPECT_NEAR(middle.b, 0, 1e-5);
    EXPECT_NEAR(middle.a, 0.5f, 1e-5);
    // Conic: a quarter turn from the top is a quarter of the way.
    const auto conic = sampler("conic-gradient(red, blue)", 100, 100);
    EXPECT_NEAR(conic.at(100, 50).b, 0.25f, 1e-3);
    // An interpolation space goes through color::interpolate.
    const auto oklab = sampler("linear-gradient(in oklab, red, blue)", 100, 100);
    const auto mixed = oklab.at(50, 50);
    EXPECT_GT(mixed.r, 0.4f);
    EXPECT_GT(mixed.b, 0.4f);
}

TEST(Shadow, SpreadRadiusRule) {
    EXPECT_FLOAT_EQ(spread_radius(0, 5), 0);
    EXPECT_FLOAT_EQ(spread_radius(4, -6), 0);
    EXPECT_FLOAT_EQ(spread_radius(8, -2), 6);
    EXPECT_FLOAT_EQ(spread_radius(10, 5), 15);
    EXPECT_FLOAT_EQ(spread_radius(2, 4), 2 + (1 + std::pow(0.5f - 1, 3.0f)) * 4);
}

TEST(Shadow, HardEdgeIsAntiAliasedAndTheBoxIsCutOut) {
    // A 10 × 10 box, a drop offset 5 to the right without blur: the pixels right of the box are covered.
    const std::vector<Drop> drops = {Drop{{1, 0, 0, 1}, 5, 0, 0, 0}};
    const auto image = render_shadow({0, 0, 0, 0}, drops, Bounds{0, 0, 20, 10}, 10, 10, 1);
    ASSERT_EQ(image.width, 20u);
    auto alpha = [&](int u, int v) { return image.rgba[(std::size_t(v) * 20 + u) * 4 + 3]; };
    EXPECT_EQ(alpha(2, 5), 0);     // inside the box
    EXPECT_EQ(alpha(12, 5), 255);  // the shadow beyond it
    EXPECT_EQ(alpha(16, 5), 0);    // past the shadow
    EXPECT_EQ(image.rgba[(5 * 20 + 12) * 4], 255);

    // Half a pixel off the grid, the edge pixel is half covered.
    const auto half =
        render_shadow({0, 0, 0, 0}, {Drop{{0, 0, 0, 1}, 5.5f, 0, 0, 0}}, Bounds{0, 0, 20, 10}, 10, 10, 1);
    EXPECT_EQ(half.rgba[(5 * 20 + 15) * 4 + 3], 128);
}

TEST(Shadow, TheFirstDropIsOnTop) {
    // CSS Backgrounds 3 §7.1: the first shadow of the list is painted on top.
    const std::vector<Drop> drops = {Drop{{1, 0, 0, 1}, 0, 10, 0, 0}, Drop{{0, 0, 1, 1}, 0, 10, 0, 0}};
    const auto image = render_shadow({0, 0, 0, 0}, drops, Bounds{0, 0, 10, 20}, 10, 10, 1);
    const std::uint8_t* p = &image.rgba[(15 * 10 + 5) * 4];
    EXPECT_EQ(std::vector<std::uint8_t>(p, p + 4), (std::vector<std::uint8_t>{255, 0, 0, 255}));
}

TEST(Shadow, BlurSpreadsCoverageSymmetrically) {
    const std::vector<Drop> drops = {Drop{{0, 0, 0, 1}, 0, 0, 20, 0}};
    const auto image = render_shadow({0, 0, 0, 0}, drops, Bounds{-40, -40, 180, 180}, 100, 100, 1);
    auto alpha = [&](int x, int y) { return image.rgba[(std::size_t(y + 40) * 180 + (x + 40)) * 4 + 3]; };
    EXPECT_NEAR(alpha(-1, 50), alpha(100, 50), 1);  // left and right edges alike
    EXPECT_NEAR(alpha(50, -1), alpha(50, 100), 1);
    EXPECT_GT(alpha(-1, 50), 100);  // about half at the edge
    EXPECT_LT(alpha(-1, 50), 140);
    EXPECT_LT(alpha(-30, 50), 10);  // far out it fades
    EXPECT_EQ(alpha(50, 50), 0);    // the interior is skipped
}

TEST(Shadow, ShadowRowSamplesAndKey) {
    const Drop drop{{0, 0, 0, 1}, 2, 3, 8, 4};
    const auto row = ShadowRow::make({8, 8, 8, 8}, drop, 30, 100, 50, 0.5f);
    EXPECT_FLOAT_EQ(row.rect_left, -2);
    EXPECT_FLOAT_EQ(row.rect_top, -1);
    EXPECT_FLOAT_EQ(row.rect_width, 108);
    EXPECT_FLOAT_EQ(row.sigma, 4);
    EXPECT_FLOAT_EQ(row.center_x, 52);
    float weights = 0;
    for (const auto& sample : row.left) weights += sample.weight;
    EXPECT_NEAR(weights, 0.997f, 0.01f);  // ±3σ of a unit Gaussian
    EXPECT_NEAR(row.value(52), 0.997f, 0.01f);
    EXPECT_NE(shadow_key_text({8, 8, 8, 8}, {drop}, 100, 50, 1),
              shadow_key_text({8, 8, 8, 8}, {drop}, 100, 50, 2));
    EXPECT_EQ(shadow_key_text({1, 2, 3, 4}, {drop}, 100, 50, 1.5f),
              "100:50:[1, 2, 3, 4]:[Drop { color: [0, 0, 0, 1], x: 2, y: 3, blur: 8, spread: 4 }]:1.5");
}

}  // namespace
}  // namespace olvik::images
