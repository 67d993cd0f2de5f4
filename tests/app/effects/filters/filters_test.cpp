#include "app/effects/filters/filters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace olvik::effects {
namespace {

using design_core::ClipPath;
using design_core::Dim;
using design_core::Filter;

Canvas filled(std::uint32_t w, std::uint32_t h, Rgba value) {
    Canvas c = Canvas::blank(w, h);
    std::fill(c.pixels.begin(), c.pixels.end(), value);
    return c;
}

Canvas random_canvas(std::uint32_t w, std::uint32_t h, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(0, 1);
    Canvas c = Canvas::blank(w, h);
    for (Rgba& p : c.pixels) {
        float a = u(rng);
        p = {u(rng) * a, u(rng) * a, u(rng) * a, a};
    }
    return c;
}

float max_difference(const Canvas& a, const Canvas& b) {
    float worst = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i) {
        for (int c = 0; c < 4; ++c) worst = std::max(worst, std::abs(a.pixels[i][c] - b.pixels[i][c]));
    }
    return worst;
}

// The alpha-weighted centre of the picture.
std::pair<double, double> centroid(const Canvas& c) {
    double sx = 0, sy = 0, total = 0;
    for (std::uint32_t y = 0; y < c.height; ++y) {
        for (std::uint32_t x = 0; x < c.width; ++x) {
            double a = c.at(x, y)[3];
            sx += a * x;
            sy += a * y;
            total += a;
        }
    }
    return {sx / total, sy / total};
}

TEST(Filters, FromImagePremultiplies) {
    std::vector<std::uint8_t> rgba{255, 128, 0, 128, 10, 20, 30, 0};
    Canvas c = Canvas::from_image(rgba, 2, 1);
    EXPECT_NEAR(c.pixels[0][0], 128.0 / 255, 1e-6);
    EXPECT_NEAR(c.pixels[0][1], 128.0 / 255 * 128.0 / 255, 1e-6);
    EXPECT_NEAR(c.pixels[0][3], 128.0 / 255, 1e-6);
    EXPECT_EQ(c.pixels[1], (Rgba{0, 0, 0, 0}));
}

TEST(Filters, SmallDeviationsChangeNothing) {
    Canvas original = random_canvas(40, 30, 1);
    for (float sigma : {0.0f, 0.4f, 0.5f, NAN}) {
        Canvas c = original;
        blur(c, sigma);
        EXPECT_EQ(max_difference(c, original), 0) << sigma;
    }
    // blur(0.2px) at scale 2 is a deviation of 0.4.
    Canvas c = original;
    apply_filter(c, Filter::Blur{0.2f}, {0, 0, 0, 1}, 2);
    EXPECT_EQ(max_difference(c, original), 0);
    // σ 1 gives boxes of 2 and 3: the picture changes.
    c = original;
    blur(c, 1);
    EXPECT_GT(max_difference(c, original), 0.01f);
}

// Even boxes alternate their half-pixel offset, so the picture does not drift whatever the deviation.
TEST(Filters, BlurKeepsTheCentroid) {
    for (float sigma = 1; sigma <= 20; sigma += 0.5f) {
        auto margin = std::uint32_t(std::ceil(sigma * 4)) + 4;
        Canvas c = Canvas::blank(2 * margin + 3, 2 * margin + 3);
        c.at(margin + 1, margin + 1) = {1, 1, 1, 1};
        auto [x0, y0] = centroid(c);
        blur(c, sigma);
        auto [x1, y1] = centroid(c);
        EXPECT_NEAR(x1, x0, 0.05) << sigma;
        EXPECT_NEAR(y1, y0, 0.05) << sigma;
    }
}

TEST(Filters, BlurFadesEdgesAndKeepsInteriors) {
    Canvas c = filled(60, 60, {1, 0, 0, 1});
    blur(c, 3);
    EXPECT_NEAR(c.at(30, 30)[3], 1.0f, 1e-4);
    EXPECT_LT(c.at(0, 30)[3], 0.7f);
    EXPECT_LT(c.at(0, 0)[3], c.at(0, 30)[3]);
    EXPECT_NEAR(c.at(0, 30)[0], c.at(0, 30)[3], 1e-5);  // premultiplied red stays red
}

// The row and column passes agree with single box passes run in the order rows, columns, rows, ...
TEST(Filters, BlurEqualsItsBoxPasses) {
    for (float sigma : {1.0f, 2.2f, 5.0f}) {
        Canvas a = random_canvas(37, 23, 7), b = a;
        blur(a, sigma);
        auto d = std::uint32_t(std::floor(sigma * 3 * 2.5066283 / 4 + 0.5));
        struct Step {
            std::uint32_t size;
            BoxBias bias;
        };
        std::vector<Step> steps = d % 2 ? std::vector<Step>{{d, BoxBias::Back}, {d, BoxBias::Back}, {d, BoxBias::Back}}
                                        : std::vector<Step>{{d, BoxBias::Back}, {d, BoxBias::Forward}, {d + 1, BoxBias::Back}};
        for (const Step& s : steps) {
            box_pass(b, s.size, true, s.bias);
            box_pass(b, s.size, false, s.bias);
        }
        EXPECT_LT(max_difference(a, b), 1e-5f) << sigma;
    }
}

TEST(Filters, BoxPassWindows) {
    // d = 4 covers i − 2 to i + 1, or i − 1 to i + 2 forward; every sum is divided by 4.
    Canvas c = Canvas::blank(6, 1);
    c.at(2, 0) = {0, 0, 0, 1};
    Canvas back = c, forward = c;
    box_pass(back, 4, true, BoxBias::Back);
    box_pass(forward, 4, true, BoxBias::Forward);
    std::vector<float> expected_back{0, 0.25f, 0.25f, 0.25f, 0.25f, 0}, expected_forward{0.25f, 0.25f, 0.25f, 0.25f, 0, 0};
    for (std::uint32_t x = 0; x < 6; ++x) {
        EXPECT_FLOAT_EQ(back.at(x, 0)[3], expected_back[x]) << x;
        EXPECT_FLOAT_EQ(forward.at(x, 0)[3], expected_forward[x]) << x;
    }
}

TEST(Filters, ColorFunctions) {
    struct Case {
        const char* name;
        Filter filter;
        Rgba in;
        Rgba out;
    };
    const Case cases[] = {
        {"brightness(0)", Filter::Brightness{0}, {0.3f, 0.2f, 0.1f, 0.5f}, {0, 0, 0, 0.5f}},
        {"invert(1) of white", Filter::Invert{1}, {1, 1, 1, 1}, {0, 0, 0, 1}},
        {"grayscale(1) of red", Filter::Grayscale{1}, {1, 0, 0, 1}, {0.2126f, 0.2126f, 0.2126f, 1}},
        {"saturate(1)", Filter::Saturate{1}, {0.2f, 0.4f, 0.1f, 0.5f}, {0.2f, 0.4f, 0.1f, 0.5f}},
        {"hue-rotate(0deg)", Filter::HueRotate{0}, {0.2f, 0.4f, 0.1f, 0.5f}, {0.2f, 0.4f, 0.1f, 0.5f}},
        {"sepia(0)", Filter::Sepia{0}, {0.2f, 0.4f, 0.1f, 0.5f}, {0.2f, 0.4f, 0.1f, 0.5f}},
        {"contrast(1)", Filter::Contrast{1}, {0.2f, 0.4f, 0.1f, 0.5f}, {0.2f, 0.4f, 0.1f, 0.5f}},
        {"contrast(2) clamps", Filter::Contrast{2}, {0.9f, 0.1f, 0.5f, 1}, {1, 0, 0.5f, 1}},
        {"brightness(3) clamps", Filter::Brightness{3}, {0.2f, 0.4f, 0.1f, 0.5f}, {0.5f, 0.5f, 0.3f, 0.5f}},
        {"opacity(0.5)", Filter::Opacity{0.5f}, {0.2f, 0.4f, 0.1f, 0.5f}, {0.1f, 0.2f, 0.05f, 0.25f}},
        {"opacity of transparent", Filter::Opacity{0.5f}, {0, 0, 0, 0}, {0, 0, 0, 0}},
        {"transparent left alone", Filter::Invert{1}, {0, 0, 0, 0}, {0, 0, 0, 0}},
    };
    for (const Case& k : cases) {
        Canvas c = filled(2, 2, k.in);
        apply_filter(c, k.filter, {0, 0, 0, 1}, 1);
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(c.pixels[3][i], k.out[i], 2e-5f) << k.name << " channel " << i;
    }
}

TEST(Filters, DropShadows) {
    Canvas dot = Canvas::blank(60, 20);
    dot.at(5, 5) = {0, 0, 1, 1};
    // x = 10 at scale 2 moves the shadow 20 pixels; the default colour stands in for a missing one.
    Canvas c = dot;
    apply_filter(c, Filter::DropShadow{std::nullopt, 10, 0, 0}, {1, 0, 0, 0.5f}, 2);
    EXPECT_EQ(c.at(25, 5), (Rgba{0.5f, 0, 0, 0.5f}));
    EXPECT_EQ(c.at(5, 5), (Rgba{0, 0, 1, 1}));
    // A shadow moved off the canvas adds nothing.
    c = dot;
    apply_filter(c, Filter::DropShadow{design_core::Color{0, 1, 0, 1}, 100, 0, 0}, {1, 0, 0, 1}, 1);
    EXPECT_EQ(max_difference(c, dot), 0);
    // The blur length is the shadow's standard deviation; text shadows take half of it.
    Canvas wide = Canvas::blank(101, 1);
    wide.at(50, 0) = {0, 0, 0, 1};
    auto spread = [](const Canvas& s) {
        double m = 0, total = 0;
        for (std::uint32_t x = 0; x < s.width; ++x) {
            m += s.at(x, 0)[3] * (double(x) - 50) * (double(x) - 50);
            total += s.at(x, 0)[3];
        }
        return std::sqrt(m / total);
    };
    EXPECT_NEAR(spread(shadow_of(wide, {0, 0, 0, 1}, 0, 0, 4, 2, ShadowBlur::Deviation)), 8, 0.6);
    EXPECT_NEAR(spread(shadow_of(wide, {0, 0, 0, 1}, 0, 0, 4, 2, ShadowBlur::TextShadow)), 4, 0.4);
}

TEST(Filters, ClipShapes) {
    design_core::Rect box{0, 0, 100, 50};
    struct Case {
        const char* name;
        ClipPath clip;
        design_core::Point point;
        bool inside;
    };
    const Case cases[] = {
        {"circle closest side 25", ClipPath::Circle{}, {50, 25 + 24.9f}, true},
        {"circle closest side 25, outside", ClipPath::Circle{}, {50 + 25.2f, 25}, false},
        {"circle 10px", ClipPath::Circle{Dim::px(10)}, {58, 25}, true},
        {"ellipse of radius 0", ClipPath::Ellipse{Dim::px(0), Dim::px(20)}, {50, 25}, false},
        {"ellipse default radii", ClipPath::Ellipse{}, {99, 25}, true},
        {"ellipse corner", ClipPath::Ellipse{}, {95, 45}, false},
        {"path of one point keeps nothing", ClipPath::Path{"M0 0"}, {10, 10}, false},
        {"path with an error keeps everything", ClipPath::Path{"M0 0 L 100 0 L"}, {-500, 900}, true},
        {"path not starting with a moveto", ClipPath::Path{"L 100 0 L 0 50"}, {-500, 900}, true},
        {"path triangle", ClipPath::Path{"M0 0 L100 0 L0 50 Z"}, {10, 10}, true},
        {"path triangle, outside", ClipPath::Path{"M0 0 L100 0 L0 50 Z"}, {90, 40}, false},
        {"relative commands", ClipPath::Path{"m10 10 h20 v20 h-20 z"}, {20, 20}, true},
        {"relative commands, outside", ClipPath::Path{"m10 10 h20 v20 h-20 z"}, {35, 20}, false},
        {"implicit lines after a moveto", ClipPath::Path{"M10,10 30,10 30,30 10,30z"}, {20, 29}, true},
        {"quadratic bulge", ClipPath::Path{"M0 40 Q50 -40 100 40 Z"}, {50, 5}, true},
        {"quadratic bulge, above", ClipPath::Path{"M0 40 Q50 -40 100 40 Z"}, {50, -1}, false},
        {"smooth quadratic", ClipPath::Path{"M0 25 Q25 0 50 25 T100 25 Z"}, {75, 40}, false},
        {"smooth quadratic, below", ClipPath::Path{"M0 25 Q25 0 50 25 T100 25 Z"}, {75, 30}, true},
        {"cubic", ClipPath::Path{"M0 50 C0 0 100 0 100 50 Z"}, {50, 13}, true},
        {"cubic, above", ClipPath::Path{"M0 50 C0 0 100 0 100 50 Z"}, {50, 11}, false},
        // A half disc of radius 25 around (50, 50), its flags written without separators.
        {"arc", ClipPath::Path{"M25 50a25 25 0 0150 0z"}, {50, 26}, true},
        {"arc, outside", ClipPath::Path{"M25 50a25 25 0 0150 0z"}, {30, 30}, false},
        {"arc of too small radii grows to reach", ClipPath::Path{"M25 50A1 1 0 0 1 75 50Z"}, {50, 26}, true},
        {"path in the box's coordinates", ClipPath::Path{"M0 0 H10 V10 H0 Z"}, {5, 5}, true},
        {"polygon inside", ClipPath::Polygon{{{Dim::px(0), Dim::px(0)}, {Dim::px(100), Dim::px(0)}, {Dim::px(0), Dim::px(50)}}}, {10, 10}, true},
        {"polygon outside", ClipPath::Polygon{{{Dim::px(0), Dim::px(0)}, {Dim::px(100), Dim::px(0)}, {Dim::px(0), Dim::px(50)}}}, {90, 40}, false},
        {"polygon empty", ClipPath::Polygon{}, {10, 10}, false},
    };
    for (const Case& k : cases) EXPECT_EQ(clip_inside(k.clip, box, k.point), k.inside) << k.name;

    // A five-pointed star: its centre, wound twice, is inside by the nonzero rule (a polygon's default, and
    // a path's unless evenodd is given) and outside by the even-odd rule.
    ClipPath::Polygon star;
    std::string d;
    for (int i = 0; i < 5; ++i) {
        double a = -M_PI / 2 + i * 4 * M_PI / 5;
        const float x = float(50 + 40 * std::cos(a)), y = float(50 + 40 * std::sin(a));
        star.points.push_back({Dim::px(x), Dim::px(y)});
        d += (i == 0 ? "M" : " L") + std::to_string(x) + " " + std::to_string(y);
    }
    EXPECT_TRUE(clip_inside(star, {0, 0, 100, 100}, {50, 50}));
    EXPECT_TRUE(clip_inside(star, {0, 0, 100, 100}, {50, 15}));
    ClipPath::Polygon odd_star = star;
    odd_star.even_odd = true;
    EXPECT_FALSE(clip_inside(odd_star, {0, 0, 100, 100}, {50, 50}));
    EXPECT_TRUE(clip_inside(odd_star, {0, 0, 100, 100}, {50, 15}));
    EXPECT_NEAR(ClipShape(odd_star, {0, 0, 100, 100}).mask({0, 0}, 1, 100, 100)[50 * 100 + 50], 0.0f, 0.0001f);
    EXPECT_TRUE(clip_inside(ClipPath::Path{d}, {0, 0, 100, 100}, {50, 50}));
    EXPECT_TRUE(clip_inside(ClipPath::Path{"nonzero, \"" + d}, {0, 0, 100, 100}, {50, 50}));
    EXPECT_FALSE(clip_inside(ClipPath::Path{"evenodd, \"" + d}, {0, 0, 100, 100}, {50, 50}));
    EXPECT_TRUE(clip_inside(ClipPath::Path{"evenodd, \"" + d}, {0, 0, 100, 100}, {50, 15}));
    // The masks agree: the centre pixel kept by nonzero only, a point's pixel by both.
    for (auto [data, centre] : {std::pair{d, 1.0f}, std::pair{"evenodd, '" + d + "'", 0.0f}}) {
        const std::vector<float> mask = ClipShape(ClipPath::Path{data}, {0, 0, 100, 100}).mask({0, 0}, 1, 100, 100);
        EXPECT_NEAR(mask[50 * 100 + 50], centre, 0.0001f) << data;
        EXPECT_NEAR(mask[20 * 100 + 50], 1.0f, 0.0001f) << data;
        EXPECT_EQ(mask[2 * 100 + 2], 0.0f) << data;
    }

    // inset(10px round 100px) on 100 × 100 rounds by 40: the corner arc's centre is at (50, 50).
    ClipPath inset = ClipPath::Inset{Dim::px(10), Dim::px(10), Dim::px(10), Dim::px(10), Dim::px(100)};
    design_core::Rect square{0, 0, 100, 100};
    EXPECT_TRUE(clip_inside(inset, square, {50 - 28.2f, 50 - 28.2f}));
    EXPECT_FALSE(clip_inside(inset, square, {50 - 28.6f, 50 - 28.6f}));
    EXPECT_FALSE(clip_inside(inset, square, {5, 50}));
    EXPECT_TRUE(clip_inside(inset, square, {10, 50}));
}

TEST(Filters, OvalMasksCoverTheirChords) {
    // An oval's mask is the area inside its chords: within a fifth of a pixel inside the curve all round,
    // every value a share of one pixel, the apex row nearly covered, nothing outside. Cut by the grid's
    // edge, a circle keeps only what lies on the grid.
    struct Case {
        ClipPath clip;
        float scale;
        double area;  // of the curve inside the 100 × 60 box, in box units
        double rim;   // its length there
    };
    const Case cases[] = {
        {ClipPath::Ellipse{Dim::px(45), Dim::px(25)}, 1, M_PI * 45 * 25, 2 * M_PI * 36},
        {ClipPath::Ellipse{Dim::px(45), Dim::px(25)}, 2, M_PI * 45 * 25, 2 * M_PI * 36},
        {ClipPath::Circle{}, 1, M_PI * 30 * 30, 2 * M_PI * 30},
        {ClipPath::Circle{Dim::px(30), "50px 0px"}, 2, M_PI * 30 * 30 / 2, M_PI * 30},
    };
    for (const Case& c : cases) {
        const auto w = std::uint32_t(100 * c.scale), h = std::uint32_t(60 * c.scale);
        const std::vector<float> mask = ClipShape(c.clip, {0, 0, 100, 60}).mask({0, 0}, c.scale, w, h);
        ASSERT_EQ(mask.size(), std::size_t(w) * h);
        double sum = 0;
        for (float v : mask) {
            EXPECT_GE(v, 0.0f);
            EXPECT_LE(v, 1.0f);
            sum += v;
        }
        const double area = sum / (c.scale * c.scale);
        EXPECT_LE(area, c.area) << c.scale;
        EXPECT_GE(area, c.area - 0.2 * c.rim) << c.scale;
    }
    const std::vector<float> ellipse = ClipShape(ClipPath::Ellipse{Dim::px(45), Dim::px(25)}, {0, 0, 100, 60}).mask({0, 0}, 1, 100, 60);
    EXPECT_GT(ellipse[5 * 100 + 50], 0.8f);
    EXPECT_EQ(ellipse[4 * 100 + 50], 0.0f);
    EXPECT_EQ(ellipse[30 * 100 + 4], 0.0f);
    EXPECT_EQ(ellipse[30 * 100 + 50], 1.0f);
}

TEST(Filters, SimpleSampler) {
    std::vector<std::uint8_t> rgba(4 * 4 * 4, 255);
    SimpleSampler sample;
    sample.render = RgbaView{rgba, 4, 4};
    sample.opacity = 0.5f;
    EXPECT_EQ(sample(-1, 0), std::nullopt);
    EXPECT_EQ(sample(4, 0), std::nullopt);
    EXPECT_EQ(sample(1, 1), (Rgba{0.5f, 0.5f, 0.5f, 0.5f}));
    // The clip's mask over the render: its coverage multiplies the pixel.
    const std::vector<float> mask(16, 0.25f);
    sample.opacity = 1;
    sample.clip = mask;
    EXPECT_EQ(sample(0, 0), (Rgba{0.25f, 0.25f, 0.25f, 0.25f}));
}

TEST(Filters, UnderText) {
    // Text over its shadow over the rest of the node: an opaque text pixel wins, no text shows the shadow
    // over the node.
    EXPECT_FLOAT_EQ(under_text(0.2f, 0.9f, 0.2f, 1, 1, 1), 0.2f);
    float a = under_text_alpha(0, 0.5f, 1);
    EXPECT_FLOAT_EQ(a, 1);
    EXPECT_FLOAT_EQ(under_text(0, 0.5f, 1, 0, 0.5f, a), 0.5f * 1 + 0.5f);
    EXPECT_FLOAT_EQ(under_text(0, 0, 3, 0, 0, 0.5f), 0.5f);  // clamped to the alpha
}

}  // namespace
}  // namespace olvik::effects
