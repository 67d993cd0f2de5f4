/*
 * Runs apply() on small generated pictures and checks the size, pixels and hash of the result, and
 * which sizes the picture was drawn at. FakeSource stands in for a real picture and logs each
 * draw. The later tests check the blur, the resampling weights and the hash by themselves, on
 * inputs small enough to work out by hand.
 */
#include "shaders/process.h"

#include <gtest/gtest.h>

#include <string>

namespace shaders::process {
namespace {

// A picture of a given natural size that records the sizes it is drawn at: opaque inside a disc (or
// everywhere, or nowhere), red.
class FakeSource : public Source {
public:
    enum class Shape { Disc, Full, Empty, Line };
    FakeSource(float w, float h, bool svg = false, Shape shape = Shape::Disc) : w_(w), h_(h), svg_(svg), shape_(shape) {}
    std::pair<float, float> natural() const override { return {w_, h_}; }
    bool is_svg() const override { return svg_; }
    std::vector<std::uint8_t> draw(std::uint32_t width, std::uint32_t height) const override {
        draws.emplace_back(width, height);
        std::vector<std::uint8_t> px(std::size_t(width) * height * 4, 0);
        for (std::uint32_t y = 0; y < height; ++y) {
            for (std::uint32_t x = 0; x < width; ++x) {
                // Measures from the picture's centre in fractions of its size, so the shape scales
                // with the canvas. 0.16 is 0.4 squared: at 200 pixels the disc reaches 80 pixels
                // from the centre.
                const double dx = (x + 0.5) / width - 0.5, dy = (y + 0.5) / height - 0.5;
                const bool on = shape_ == Shape::Full || (shape_ == Shape::Disc && dx * dx + dy * dy < 0.16) ||
                                (shape_ == Shape::Line && x == width / 2);
                if (!on) continue;
                std::uint8_t* p = &px[(std::size_t(y) * width + x) * 4];
                // Only red and alpha are set; pixels outside the shape stay fully transparent.
                p[0] = 255;
                p[3] = 255;
            }
        }
        return px;
    }
    // Mutable because draw() is const. The order of the entries counts, as tests compare the whole
    // list.
    mutable std::vector<std::pair<std::uint32_t, std::uint32_t>> draws;

private:
    float w_, h_;
    bool svg_;
    Shape shape_;
};

using Size = std::pair<std::uint32_t, std::uint32_t>;

TEST(Process, SizesHeatmapsWithTheirMargins) {
    // The longer side is scaled to 1000 and 750 is added to both: 2000 × 1000 becomes 1000 + 750
    // by 500 + 750. A side never falls below 1, hence 751, and a picture without a size is treated
    // as a square.
    for (const auto& [natural, size] : std::vector<std::pair<Size, Size>>{
             {{2000, 1000}, {1750, 1250}}, {{1000, 2000}, {1250, 1750}}, {{0, 0}, {1750, 1750}}, {{1, 5000}, {751, 1750}}}) {
        const FakeSource source(float(natural.first), float(natural.second));
        const auto out = apply("heatmap", source);
        ASSERT_TRUE(out);
        EXPECT_EQ(Size(out->width, out->height), size) << natural.first << "x" << natural.second;
    }
}

TEST(Process, MakesTransparentPicturesWhiteAndOutside) {
    const FakeSource empty(40, 40, false, FakeSource::Shape::Empty);
    // The heatmap is white in all four channels, while the other two keep red at 255 and green,
    // the coverage, at 0.
    const auto heat = apply("heatmap", empty);
    for (std::size_t i = 0; i < heat->pixels->size(); ++i) ASSERT_EQ((*heat->pixels)[i], 255) << i;
    for (const char* name : {"liquid-metal", "gem-smoke"}) {
        const auto out = apply(name, empty);
        for (std::size_t i = 0; i < out->pixels->size(); i += 4) {
            ASSERT_EQ((*out->pixels)[i], 255) << name;
            ASSERT_EQ((*out->pixels)[i + 1], 0) << name;
        }
    }
}

TEST(Process, WorksPoissonFieldsAtTheirSizes) {
    struct Case {
        const char* processor;
        float w, h;
        bool svg;
        std::vector<Size> draws;  // the working canvas's picture, then the result's
        Size result;
    };
    // The working canvas has a short side of 512, so 300 × 200 is drawn at 768 × 512, and its long
    // side stops at 8192. An SVG is enlarged to 4096 on its long side: 200 × 4096 / 300 = 2730.67,
    // drawn at 2731 but returned at 2730. Gem-smoke draws its picture smaller than the canvas, 94
    // within 100.
    for (const Case& t : std::vector<Case>{
             {"liquid-metal", 300, 200, false, {{768, 512}, {300, 200}}, {300, 200}},
             {"liquid-metal", 100, 100, false, {{512, 512}, {100, 100}}, {100, 100}},
             {"liquid-metal", 300, 200, true, {{768, 512}, {4096, 2731}}, {4096, 2730}},
             {"gem-smoke", 100, 100, false, {{486, 486}, {94, 94}}, {100, 100}},
             {"liquid-metal", 1, 20000, false, {{1, 8192}, {1, 20000}}, {1, 20000}},
         }) {
        const FakeSource source(t.w, t.h, t.svg);
        const auto out = apply(t.processor, source);
        ASSERT_TRUE(out);
        EXPECT_EQ(source.draws, t.draws) << t.processor << " " << t.w << "x" << t.h;
        EXPECT_EQ(Size(out->width, out->height), t.result) << t.processor;
    }
}

TEST(Process, LightsTheEdgesOfTheShape) {
    const FakeSource disc(200, 200);
    const auto out = apply("liquid-metal", disc);
    // The stride of 200 fits only the disc's result, which keeps its natural size.
    const auto at = [&](std::uint32_t x, std::uint32_t y, int c) { return (*out->pixels)[(std::size_t(y) * 200 + x) * 4 + c]; };
    EXPECT_EQ(at(0, 0, 0), 255);      // outside: red 255
    EXPECT_EQ(at(0, 0, 1), 0);        // and no coverage
    EXPECT_EQ(at(100, 100, 1), 255);  // inside
    EXPECT_LT(at(100, 100, 0), 40);   // the middle dark
    // Row 22 lies 77.5 pixels above the centre, 2.5 inside the disc's edge.
    EXPECT_GT(at(100, 22, 0), 150);   // near the edge bright

    const FakeSource line(64, 64, false, FakeSource::Shape::Line);  // no interior pixels
    const auto thin = apply("liquid-metal", line);
    for (std::uint32_t y = 8; y < 56; ++y) {
        // Column 32 is where the line lies, 64 / 2. With no interior to solve for, red stays 0
        // while green still reports full coverage.
        const std::uint8_t* p = &(*thin->pixels)[(std::size_t(y) * 64 + 32) * 4];
        EXPECT_EQ(p[1], 255);
        EXPECT_EQ(p[0], 0);
    }
}

TEST(Process, KnowsOnlyItsThreeProcessors) {
    const FakeSource source(10, 10);
    // Names must match exactly, with no trimming and no change of case.
    for (const char* name : {"Heatmap", "", "liquid metal", "gem-smoke "}) EXPECT_FALSE(apply(name, source)) << name;
}

TEST(Process, BlursWithClippedBoxes) {
    const std::vector<std::uint8_t> grey = {0, 0, 0, 0, 9, 0, 0, 0, 0};
    EXPECT_EQ(blur(grey, 3, 3, 1), (std::vector<std::uint8_t>{2, 2, 2, 2, 1, 2, 2, 2, 2}));  // 9/4 → 2, 9/6 → 2 (1.5 up), 9/9
    EXPECT_EQ(blur(grey, 3, 3, 0), grey);
    const std::vector<std::uint8_t> white(100, 255);
    // The radius exceeds the picture. Dividing by the pixels actually inside the box keeps white
    // white right up to the edges.
    EXPECT_EQ(blur(white, 10, 10, 150), white);
}

TEST(Process, TapsResampleSeparably) {
    const Filter linear;
    const auto same = taps(4, 4, 4, linear);
    // At equal size each output takes its own element with weight 1, so nothing is blurred.
    for (std::uint32_t i = 0; i < 4; ++i) EXPECT_EQ(same[i], (std::vector<Tap>{{i, 1.0}}));
    const auto half = taps(4, 2, 2, linear);  // centres at 0.5 and 2.5
    EXPECT_EQ(half[0], (std::vector<Tap>{{0, 0.5}, {1, 0.5}}));
    EXPECT_EQ(half[1], (std::vector<Tap>{{2, 0.5}, {3, 0.5}}));
    Filter cubic;
    cubic.kind = Filter::Kind::Cubic;
    EXPECT_NEAR(cubic.weight(0), 16.0 / 18.0, 1e-12);  // (6 − 2B) / 6 with B = 1/3
    // The cubic kernel ends at a distance of 2.
    EXPECT_EQ(cubic.weight(2), 0.0);
    const auto up = taps(2, 4, 4, cubic);
    EXPECT_EQ(up[0].front().first, 0u);  // clamped at the first element
}

TEST(Process, HashesByFnv1a) {
    const auto fnv = [](std::string_view text) {
        Fnv1a h;
        h.write({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
        return h.finish();
    };
    // With nothing written, the result is FNV-1a's 64-bit starting value.
    EXPECT_EQ(fnv(""), 0xcbf29ce484222325ull);
    EXPECT_EQ(fnv("a"), 0xaf63dc4c8601ec8cull);
    EXPECT_EQ(fnv("foobar"), 0x85944171f73967e8ull);
    // The text is 17 bytes long; changing the case of one letter must change the hash.
    EXPECT_EQ(fnv("0123456789abcdef!"), fnv("0123456789abcdef!"));
    EXPECT_NE(fnv("0123456789abcdef!"), fnv("0123456789abcdeF!"));
    const FakeSource a(20, 20), b(21, 20);
    // The same picture and processor repeat the hash, while another width or another processor
    // changes it.
    EXPECT_EQ(apply("liquid-metal", a)->hash, apply("liquid-metal", a)->hash);
    EXPECT_NE(apply("liquid-metal", a)->hash, apply("liquid-metal", b)->hash);
    EXPECT_NE(apply("liquid-metal", a)->hash, apply("gem-smoke", a)->hash);
}

}  // namespace
}  // namespace shaders::process
