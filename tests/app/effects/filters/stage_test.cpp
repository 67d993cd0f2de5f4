#include "app/effects/filters/stage.h"

#include <gtest/gtest.h>

#include <cmath>

namespace olvik::effects {
namespace {

using design_core::Affine;
using design_core::BlendMode;
using design_core::Rect;

RgbaImage filled(std::uint32_t w, std::uint32_t h, std::array<std::uint8_t, 4> px) {
    RgbaImage image = RgbaImage::blank(w, h);
    for (std::size_t i = 0; i < image.pixels.size(); i += 4) std::copy(px.begin(), px.end(), &image.pixels[i]);
    return image;
}

const std::uint8_t* pixel(const RgbaImage& image, std::uint32_t x, std::uint32_t y) {
    return &image.pixels[(std::size_t(y) * image.width + x) * 4];
}

EffectJob job_over(Rect box, std::array<std::uint8_t, 4> colour, float scale = 1) {
    EffectJob job;
    job.box.rect = box;
    job.region = box;
    job.scale = scale;
    job.node = filled(std::uint32_t(box.w * scale), std::uint32_t(box.h * scale), colour);
    return job;
}

design_core::Shared<design_core::Effects> effects_with(auto&& fill) {
    design_core::Effects e;
    fill(e);
    return design_core::Shared<design_core::Effects>::make(std::move(e));
}

TEST(EffectStage, RenderScale) {
    design_core::LayoutBox plain;
    struct Case {
        Rect region;
        bool exact;
        float requested;
        float scale;
    };
    const Case cases[] = {
        {{0, 0, 10000, 100}, true, 1, 0.4096f},
        {{0, 0, 1000, 1000}, false, 2, 1.672f},
        {{0, 0, 1000, 1000}, true, 2, 2},
        {{0, 0, 0, 100}, true, 8, 8},  // width 0 counts as 1
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(render_scale(c.region, plain, nullptr, {}, c.exact, c.requested), c.scale, 0.001f)
            << c.region.w << " " << c.exact;
    }
    // An enlarging transform: the output rectangle (10,000 wide) keeps the scale within 16384 pixels.
    design_core::LayoutBox enlarged;
    enlarged.transform = Affine::scale(10, 10);
    EXPECT_NEAR(render_scale({0, 0, 1000, 100}, enlarged, nullptr, {}, true, 2), 1.6384f, 0.0001f);
}

TEST(EffectStage, RenderScaleFitsTheOutputOnThePixelGrid) {
    // A 10000 x 10 box scaled by (5, 1.01) about its centre: its output bounds reach 16384 pixels at the
    // bounded scale and would grow past them on the pixel grid. At the scale chosen the stage renders it.
    const Rect box{0, 0, 10000, 10};
    for (Affine t : {Affine::translate(5000, 5) * Affine::scale(5, 1.01f) * Affine::translate(-5000, -5),
                     Affine::translate(0.3f, 0.7f) * Affine::scale(5, 1.01f)}) {
        for (bool exact : {true, false}) {
            EffectJob job;
            job.box.rect = box;
            job.box.transform = t;
            job.region = box;
            job.scale = render_scale(box, job.box, nullptr, {}, exact, 2);
            ASSERT_GT(job.scale, 0.3f) << exact;
            job.node = filled(std::uint32_t(std::ceil(box.w * job.scale)), std::uint32_t(std::ceil(box.h * job.scale)),
                              {0, 0, 255, 255});
            auto out = run_effect_stage(job);
            ASSERT_TRUE(out.ok()) << out.error() << " at " << job.scale;
            EXPECT_LE(std::max(out.value().picture.width, out.value().picture.height), 16384u);
            EXPECT_GE(std::max(out.value().picture.width, out.value().picture.height), 16300u);
        }
    }
}

TEST(EffectStage, PixelRegionGrowsToWholePixelsOfTheScale) {
    // A 120 × 70 box at (10, 20) whose shadow, moved 1 down and blurred by 3, reaches 4.5 past it: its region
    // starts half a pixel into a device pixel at scales 1 and 3, and on one at scale 2.
    design_core::LayoutBox plain;
    struct Case {
        Rect region;
        float scale;
        Rect grown;
    };
    const Case cases[] = {
        {{5.5f, 16.5f, 129, 79}, 1, {5, 16, 130, 80}},
        {{5.5f, 16.5f, 129, 79}, 2, {5.5f, 16.5f, 129, 79}},
        {{5.5f, 16.5f, 129, 79}, 3, {16 / 3.0f, 49 / 3.0f, 388 / 3.0f, 238 / 3.0f}},
        {{0.25f, 0, 10, 10}, 0, {0.25f, 0, 10, 10}},  // no scale to snap to
    };
    for (const Case& c : cases) {
        const Rect r = pixel_region(c.region, plain, c.scale);
        EXPECT_NEAR(r.x, c.grown.x, 1e-4f) << c.scale;
        EXPECT_NEAR(r.y, c.grown.y, 1e-4f) << c.scale;
        EXPECT_NEAR(r.w, c.grown.w, 1e-4f) << c.scale;
        EXPECT_NEAR(r.h, c.grown.h, 1e-4f) << c.scale;
    }
    // A transformed output bounded to just fit the stage's largest side keeps its region.
    design_core::LayoutBox scaled;
    scaled.transform = Affine::scale(5, 1.01f);
    const Rect wide{0.3f, 0, 10000, 10};
    const float s = render_scale(wide, scaled, nullptr, {}, true, 2);
    const Rect kept = pixel_region(wide, scaled, s);
    EffectJob job;
    job.box = scaled;
    job.region = kept;
    job.scale = s;
    job.node = filled(std::uint32_t(std::ceil(kept.w * s)), std::uint32_t(std::ceil(kept.h * s)), {0, 0, 255, 255});
    EXPECT_TRUE(run_effect_stage(std::move(job)).ok());
}

TEST(EffectStage, AllocateRgba) {
    auto empty = allocate_rgba(0, 100);
    ASSERT_TRUE(empty.ok());
    EXPECT_TRUE(empty.value().pixels.empty());
    auto huge = allocate_rgba(1u << 31, 1u << 31);
    ASSERT_FALSE(huge.ok());
    EXPECT_EQ(huge.error(), "effect image is too large");
}

TEST(EffectStage, SimplePathOpacityAndTransforms) {
    // Opacity alone: the render at half alpha.
    EffectJob half = job_over({0, 0, 4, 4}, {200, 100, 50, 255});
    half.opacity = 0.5f;
    auto out = run_effect_stage(half);
    ASSERT_TRUE(out.ok());
    EXPECT_EQ(std::vector<std::uint8_t>(pixel(out.value().picture, 1, 1), pixel(out.value().picture, 1, 1) + 4),
              (std::vector<std::uint8_t>{200, 100, 50, 128}));
    // Rotated by 45°: the bounding box grown to whole pixels of the scale (10 ± 10√2 at scale 1 and 2), so
    // that the picture lands one to one on the device grid; transparent corners, an opaque centre.
    for (float scale : {1.0f, 2.0f}) {
        EffectJob turned = job_over({0, 0, 20, 20}, {0, 0, 255, 255}, scale);
        turned.box.transform = Affine::translate(10, 10) * Affine::rotate(float(M_PI / 4)) * Affine::translate(-10, -10);
        out = run_effect_stage(turned);
        ASSERT_TRUE(out.ok());
        const Rect expected = scale == 1 ? Rect{-5, -5, 30, 30} : Rect{-4.5f, -4.5f, 29, 29};
        EXPECT_EQ(out.value().rect, expected) << scale;
        EXPECT_EQ(out.value().picture.width, std::uint32_t(expected.w * scale)) << scale;
        EXPECT_EQ(pixel(out.value().picture, 0, 0)[3], 0);
        EXPECT_EQ(pixel(out.value().picture, out.value().picture.width / 2, out.value().picture.height / 2)[3], 255);
    }
    // A singular transform leaves one transparent pixel.
    EffectJob flat = job_over({0, 0, 20, 20}, {0, 0, 255, 255});
    flat.box.transform = Affine::scale(0, 1);
    out = run_effect_stage(flat);
    ASSERT_TRUE(out.ok());
    EXPECT_EQ(out.value().picture, RgbaImage::blank(1, 1));
}

TEST(EffectStage, TurnedNodeIsReadAtItsFinerScale) {
    // A turned node is painted at twice the output's scale where the limits allow it; a node without a
    // transform, or one too large for the finer render, at the output's scale.
    design_core::LayoutBox turned, plain;
    turned.rect = {0, 0, 20, 20};
    plain.rect = turned.rect;
    turned.transform = Affine::translate(10, 10) * Affine::rotate(float(M_PI / 36)) * Affine::translate(-10, -10);
    struct Case {
        const design_core::LayoutBox* box;
        Rect region;
        float scale, expected;
    };
    const Case cases[] = {
        {&turned, {0, 0, 20, 20}, 1, 2},
        {&turned, {0, 0, 20, 20}, 2, 4},
        {&plain, {0, 0, 20, 20}, 1, 1},
        {&turned, {0, 0, 3000, 20}, 1, 1},  // 6000 pixels a side at the finer scale
    };
    for (const Case& c : cases) {
        EXPECT_EQ(node_render_scale(c.region, *c.box, nullptr, {}, true, c.scale), c.expected)
            << c.region.w << " at " << c.scale;
    }
    // Turned by a quarter about its centre, a 4 × 4 node painted at scale 2 lands on the same 4 × 4 output
    // pixels as at scale 1, each the mean of the 2 × 2 render pixels it covers: a red node with a blue
    // column three render pixels from its left edge shows one purple output row, as the column turned.
    EffectJob job;
    job.box.rect = {0, 0, 4, 4};
    job.box.transform = Affine{0, 1, -1, 0, 4, 0};  // (x, y) to (4 - y, x), exactly
    job.region = job.box.rect;
    job.scale = 1;
    job.node_scale = 2;
    job.node = filled(8, 8, {255, 0, 0, 255});
    for (std::uint32_t y = 0; y < 8; ++y) std::copy_n(std::array<std::uint8_t, 4>{0, 0, 255, 255}.data(), 4, &job.node.pixels[(y * 8 + 3) * 4]);
    auto out = run_effect_stage(std::move(job));
    ASSERT_TRUE(out.ok());
    ASSERT_EQ(out.value().picture.width, 4u);
    ASSERT_EQ(out.value().picture.height, 4u);
    for (std::uint32_t y = 0; y < 4; ++y) {
        const std::uint8_t* p = pixel(out.value().picture, 2, y);
        const bool purple = y == 1;  // the render's column x = 1.5..2 turned to the row y = 1.5..2
        EXPECT_NEAR(p[0], purple ? 128 : 255, 2) << y;
        EXPECT_NEAR(p[2], purple ? 128 : 0, 2) << y;
        EXPECT_EQ(p[3], 255) << y;
    }
}

TEST(EffectStage, OutputLimits) {
    struct Case {
        float width;
        bool fits;
    };
    for (Case c : {Case{8192, true}, Case{10000, false}}) {
        EffectJob job = job_over({0, 0, 1, 1}, {0, 0, 0, 255}, 2);
        job.box.transform = Affine::scale(c.width, 1);
        auto out = run_effect_stage(job);
        EXPECT_EQ(out.ok(), c.fits) << c.width;
        if (!out.ok()) {
            EXPECT_EQ(out.error(), "effect output exceeds the renderer's image allocation limit");
        }
    }
    EffectJob bad = job_over({0, 0, 2, 2}, {0, 0, 0, 255});
    bad.scale = NAN;
    auto out = run_effect_stage(bad);
    ASSERT_FALSE(out.ok());
    EXPECT_EQ(out.error(), "effect output has invalid dimensions");
}

TEST(EffectStage, MultiplyOverTheBackdrop) {
    // Left half transparent, right half opaque red, over an opaque grey backdrop.
    EffectJob job = job_over({0, 0, 4, 2}, {255, 0, 0, 255});
    for (std::uint32_t y = 0; y < 2; ++y) {
        for (std::uint32_t x = 0; x < 2; ++x) job.node.pixels[(y * 4 + x) * 4 + 3] = 0;
    }
    job.effects = effects_with([](design_core::Effects& e) { e.blend_mode = BlendMode::Multiply; });
    job.backdrop = PlacedPicture{filled(4, 2, {128, 128, 128, 255}), {0, 0, 4, 2}};
    auto out = run_effect_stage(job);
    ASSERT_TRUE(out.ok());
    EXPECT_EQ(pixel(out.value().picture, 0, 0)[3], 0);
    EXPECT_EQ(std::vector<std::uint8_t>(pixel(out.value().picture, 3, 1), pixel(out.value().picture, 3, 1) + 4),
              (std::vector<std::uint8_t>{128, 0, 0, 255}));
}

TEST(EffectStage, BackdropBlurShowsInsideTheRoundedBoxOnly) {
    EffectJob job = job_over({0, 0, 40, 40}, {0, 0, 0, 0});
    job.box.radii = {20, 20, 20, 20};
    job.effects = effects_with([](design_core::Effects& e) { e.backdrop_filters = {design_core::Filter::Blur{2}}; });
    job.backdrop = PlacedPicture{filled(52, 52, {0, 200, 0, 255}), {-6, -6, 52, 52}};
    auto out = run_effect_stage(job);
    ASSERT_TRUE(out.ok());
    EXPECT_EQ(pixel(out.value().picture, 20, 20)[3], 255);
    EXPECT_EQ(pixel(out.value().picture, 20, 20)[1], 200);
    EXPECT_EQ(pixel(out.value().picture, 1, 1)[3], 0);  // outside the rounded corner
}

TEST(EffectStage, BackdropBlurReadsOnlyWhatLiesUnderTheBox) {
    // Green under the box and white around it: the blur mirrors the green at the box's edge, so no white
    // bleeds in, at the edge as in the middle.
    EffectJob job = job_over({0, 0, 40, 20}, {0, 0, 0, 0});
    job.effects = effects_with([](design_core::Effects& e) { e.backdrop_filters = {design_core::Filter::Blur{3}}; });
    RgbaImage backdrop = filled(44, 24, {255, 255, 255, 255});
    for (std::uint32_t y = 2; y < 22; ++y) {
        for (std::uint32_t x = 2; x < 42; ++x) std::copy_n(std::array<std::uint8_t, 4>{0, 200, 0, 255}.data(), 4, &backdrop.pixels[(y * 44 + x) * 4]);
    }
    job.backdrop = PlacedPicture{std::move(backdrop), {-2, -2, 44, 24}};
    auto out = run_effect_stage(job);
    ASSERT_TRUE(out.ok());
    for (auto [x, y] : {std::pair{0u, 0u}, std::pair{39u, 19u}, std::pair{20u, 10u}}) {
        EXPECT_EQ(std::vector<std::uint8_t>(pixel(out.value().picture, x, y), pixel(out.value().picture, x, y) + 4),
                  (std::vector<std::uint8_t>{0, 200, 0, 255}))
            << x << ", " << y;
    }
}

TEST(EffectStage, TextShadowsStackUnderTheText) {
    // A white node with a black "glyph" pixel; red then blue shadows offset by the same amount: red on top.
    EffectJob job = job_over({0, 0, 30, 10}, {255, 255, 255, 255});
    job.text = RgbaImage::blank(30, 10);
    for (std::uint32_t x = 5; x < 10; ++x) {
        std::uint8_t* p = &job.text->pixels[(5 * 30 + x) * 4];
        p[3] = 255;
        std::uint8_t* n = &job.node.pixels[(5 * 30 + x) * 4];
        n[0] = n[1] = n[2] = 0;
    }
    job.text_shadows = {design_core::Shadow{design_core::Color{1, 0, 0, 1}, 10, 0, 1, 0, false},
                        design_core::Shadow{design_core::Color{0, 0, 1, 1}, 10, 0, 1, 0, false}};
    auto out = run_effect_stage(job);
    ASSERT_TRUE(out.ok());
    const std::uint8_t* shadow = pixel(out.value().picture, 17, 5);
    EXPECT_GT(shadow[0], shadow[2]);               // red over blue
    EXPECT_EQ(pixel(out.value().picture, 7, 5)[0], 0);  // the text stays on top
}

TEST(EffectStage, RoundedClipMasksTheOutput) {
    EffectJob job = job_over({0, 0, 20, 20}, {0, 0, 0, 255});
    design_core::RoundClip clip;
    clip.rect = {0, 0, 20, 20};
    clip.radii = {10, 10, 10, 10, 10, 10, 10, 10};
    job.round_clip = clip;
    auto out = run_effect_stage(job);
    ASSERT_TRUE(out.ok());
    EXPECT_EQ(pixel(out.value().picture, 0, 0)[3], 0);
    EXPECT_EQ(pixel(out.value().picture, 10, 10)[3], 255);
}

TEST(EffectStage, BlendFunctions) {
    using M = BlendMode;
    struct Case {
        M mode;
        std::array<float, 3> cb, cs, out;
    };
    const Case cases[] = {
        {M::Multiply, {0.5f, 1, 0}, {0.5f, 0.5f, 1}, {0.25f, 0.5f, 0}},
        {M::Screen, {0.5f, 0, 1}, {0.5f, 0.5f, 0}, {0.75f, 0.5f, 1}},
        {M::Difference, {0.2f, 0.9f, 0.5f}, {0.5f, 0.5f, 0.5f}, {0.3f, 0.4f, 0}},
        {M::Luminosity, {1, 0, 0}, {0, 0, 0}, {0, 0, 0}},
        {M::Color, {0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}},
    };
    for (const Case& c : cases) {
        auto out = blend_colors(c.mode, c.cb, c.cs);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(out[i], c.out[i], 1e-5f) << int(c.mode.value) << " " << i;
    }
}

}  // namespace
}  // namespace olvik::effects
