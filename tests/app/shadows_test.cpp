/*
 * Checks how CSS box shadows get painted, in two ways. Some tests paint a one-box page into a
 * recording scene and inspect the calls: whether a shadow went out as a shadow primitive or as a
 * picture, and with which bounds, radii and order. Others render real pixels and probe them, or
 * compare the primitive with the shadow picture. Two helper functions are also tested directly,
 * for the picture's scale and for the region it covers. Lengths in the HTML are page units, while
 * recorded values and pixel positions are already multiplied by the zoom or scale.
 */
#include <gtest/gtest.h>

#include <QImage>

#include <cmath>
#include <string>

#include "app/export/snapshot.h"
#include "app/paint/painter.h"
#include "app/paint/scene.h"
#include "app/paint/shadows.h"
#include "images/image_store.h"
#include "paint_fixture.h"

namespace olvik::paint {
namespace {

using design_core::NodeId;

// Puts the box at the page origin, so box coordinates and page coordinates coincide in the
// expectations below. The style lands inside a double-quoted attribute, so it must not contain
// double quotes itself.
std::string root(const std::string& style) {
    return "<div data-canvas-x=\"0\" data-canvas-y=\"0\" style=\"" + style + "\"></div>";
}

// Lays out and paints the page once, in the constructor; the accessors afterwards only filter what
// the scene recorded. The page and the image store are members because the painter works on them
// by reference or pointer.
struct Painted {
    std::unique_ptr<testing::LaidOutPage> page;
    images::ImageStore store;
    RecordingScene scene;

    explicit Painted(const std::string& html, float zoom = 1) {
        auto laid = testing::lay_out_page(html);
        EXPECT_TRUE(laid.ok()) << (laid.ok() ? "" : laid.error());
        page = std::move(laid).value();
        Painter painter(page->document, *page->layout, scene);
        painter.images = &store;
        painter.zoom = zoom;
        // Spans -1e6 to 1e6 on both axes, so every test box lies well inside the viewport.
        painter.viewport = Rect{-1e6, -1e6, 2e6, 2e6};
        for (NodeId id : page->document.roots()) painter.paint_node(id, 1.0f);
    }
    std::vector<RecordingScene::Shadows> shadows() const { return scene.all<RecordingScene::Shadows>(); }
    std::vector<RecordingScene::Image> pictures() const { return scene.all<RecordingScene::Image>(); }
};

TEST(Shadows, SimpleOpaqueBoxesUseTheDropPrimitiveAndOthersOnePicture) {
    const std::string card = "width: 100px; height: 60px; border-radius: 8px; background-color: white; "
                             "box-shadow: 0 4px 12px rgba(0, 0, 0, 0.3)";
    struct Case {
        std::string style;
        bool primitive;
    };
    // Only the first box has an opaque background over its whole border box. In the others the box
    // is faded as a whole, the fill is translucent, the fill stops at the padding edge, or there
    // is no fill, and each must give one picture and no primitive.
    for (const Case& c : {Case{card, true}, Case{card + "; opacity: 0.5", false},
                          Case{"width: 100px; height: 60px; background-color: rgba(255, 255, 255, 0.5); "
                               "box-shadow: 0 4px 12px black",
                               false},
                          Case{"width: 100px; height: 60px; border: 3px solid red; background-color: white; "
                               "background-clip: padding-box; box-shadow: 0 4px 12px black",
                               false},
                          Case{"width: 100px; height: 60px; box-shadow: 0 4px 12px black", false}}) {
        Painted painted(root(c.style), 2);
        EXPECT_EQ(painted.shadows().size(), c.primitive ? 1u : 0u) << c.style;
        EXPECT_EQ(painted.pictures().size(), c.primitive ? 0u : 1u) << c.style;
    }
    // The card at zoom 2: σ = blur / 2 × zoom, radii 8 × zoom, the border box as bounds.
    Painted painted(root(card), 2);
    ASSERT_EQ(painted.shadows().size(), 1u);
    // A copy, not a reference: shadows() returns a temporary vector that is gone at the end of
    // this statement.
    const RecordingScene::Shadows drop = painted.shadows()[0];
    EXPECT_EQ(drop.bounds, (Rect{0, 0, 200, 120}));
    EXPECT_EQ(drop.radii, (std::array<float, 4>{16, 16, 16, 16}));
    ASSERT_EQ(drop.shadows.size(), 1u);
    EXPECT_FLOAT_EQ(drop.shadows[0].blur, 12);
    EXPECT_FLOAT_EQ(drop.shadows[0].spread, 0);
    EXPECT_EQ(drop.shadows[0].offset, (Point{0, 8}));
    EXPECT_FALSE(drop.shadows[0].inset);
}

TEST(Shadows, SpreadGrowsRadiiAndTheFirstShadowEndsOnTop) {
    struct Case {
        float radius, spread, grown;
    };
    // Radius 2 with spread 4 does not simply become 6: a radius smaller than the spread grows by a
    // reduced amount, 4 × (1 + (2/4 - 1)³) = 3.5, giving 5.5. By the same formula a square corner
    // gains 0 and stays square. A negative spread shrinks the radius, and 2 - 3 stops at 0.
    for (const Case& c : {Case{2, 4, 5.5f}, Case{0, 4, 0}, Case{2, -3, 0}}) {
        std::string style = "width: 50px; height: 50px; background-color: white; border-radius: " +
                            std::to_string(c.radius) + "px; box-shadow: 0 0 4px " + std::to_string(c.spread) + "px red";
        Painted painted(root(style));
        ASSERT_EQ(painted.shadows().size(), 1u) << style;
        EXPECT_FLOAT_EQ(painted.shadows()[0].radii[0], c.grown) << style;
    }
    Painted two(root("width: 50px; height: 50px; background-color: white; box-shadow: 0 0 4px red, 0 0 4px blue"));
    ASSERT_EQ(two.shadows().size(), 2u);
    // Later calls cover earlier ones, so blue, listed last, is recorded first and red ends on top.
    // Each drop shadow here is a record of its own.
    EXPECT_EQ(two.shadows()[0].shadows[0].color, hsla(design_core::Color{0, 0, 1, 1}, 1));
    EXPECT_EQ(two.shadows()[1].shadows[0].color, hsla(design_core::Color{1, 0, 0, 1}, 1));
    // A shadow without a colour takes the text colour.
    Painted plain(root("width: 50px; height: 50px; color: lime; background-color: white; box-shadow: 2px 2px 4px"));
    ASSERT_EQ(plain.shadows().size(), 1u);
    EXPECT_EQ(plain.shadows()[0].shadows[0].color, hsla(design_core::Color{0, 1, 0, 1}, 1));
}

TEST(Shadows, PictureScaleFollowsQuarterOctavesWithin2048Pixels) {
    struct Case {
        images::Bounds region;
        float px, scale;
    };
    // Scales snap to powers of 2^(1/4). 1.05 is about 0.28 of a quarter step above 1 and drops to
    // 1, while 1.2 is about 1.05 steps and becomes 2^0.25, roughly 1.19. In the last case 4020 × 2
    // would be 8040 pixels, so the width limit decides and gives 2048 / 4020, which is not
    // snapped.
    for (const Case& c : {Case{{0, 0, 100, 50}, 1, 1}, Case{{0, 0, 100, 50}, 2, 2},
                          Case{{0, 0, 100, 50}, 1.05f, 1}, Case{{0, 0, 100, 50}, 1.2f, std::exp2(0.25f)},
                          Case{{-10, -10, 4020, 120}, 2, 2048.0f / 4020}}) {
        EXPECT_FLOAT_EQ(shadows::image_scale(c.region, c.px), c.scale) << c.px;
    }
    // The margin is 19 on each side: 3 of spread and 16 for a blur of 10. With the offset (2, 4)
    // the region starts at (-17, -15) and is 100 + 2 × 19 = 138 wide.
    images::Bounds region = shadows::region({images::Drop{{0, 0, 0, 1}, 2, 4, 10, 3}}, 100, 50);
    EXPECT_FLOAT_EQ(region.x, 2 - 19);
    EXPECT_FLOAT_EQ(region.y, 4 - 19);
    EXPECT_FLOAT_EQ(region.width, (2 + 100 + 19) - (2 - 19));
}

// Straight-alpha picture of a region at scale 1.
RgbaImage render(const std::string& html, Rect region, float scale = 1) {
    auto page = testing::lay_out_page(html);
    EXPECT_TRUE(page.ok());
    exports::SnapshotOptions options;
    options.region = region;
    options.scale = scale;
    auto picture = exports::render_region({page.value()->document, *page.value()->layout}, options);
    EXPECT_TRUE(picture.ok());
    return std::move(picture).value();
}

// Points at the four RGBA bytes of one pixel inside the image's own buffer, so the image must
// outlive the pointer. x and y count image pixels from the region's corner, not page units, and
// are not range-checked.
const std::uint8_t* pixel(const RgbaImage& image, int x, int y) {
    return &image.pixels[(std::size_t(y) * image.width + std::size_t(x)) * 4];
}

TEST(Shadows, AnUnblurredUnspreadShadowUnderItsBoxLeavesNothing) {
    RgbaImage picture = render(root("width: 40px; height: 40px; background-color: rgba(0, 0, 255, 0.5); "
                                    "box-shadow: 0 0 0 red"),
                               Rect{-10, -10, 60, 60});
    // The box is half transparent, so red painted beneath it would show through; the bound of 8
    // leaves room only for rounding-sized traces.
    for (std::size_t i = 0; i < picture.pixels.size(); i += 4) {
        ASSERT_LT(picture.pixels[i], 8) << "red at pixel " << i / 4;
    }
    // A hard-edged shadow moved out from under the box shows beside it.
    RgbaImage moved = render(root("width: 40px; height: 40px; background-color: rgba(0, 0, 255, 0.5); "
                                  "box-shadow: 10px 0 0 red"),
                             Rect{-10, -10, 70, 60});
    // The region starts at -10, so pixel 55 is page x 45: past the box's edge at 40, but inside
    // the shadow, which runs from 10 to 50. Pixel 62 is page x 52, beyond both.
    EXPECT_EQ(pixel(moved, 55, 30)[0], 255);
    EXPECT_EQ(pixel(moved, 55, 30)[3], 255);
    EXPECT_EQ(pixel(moved, 62, 30)[3], 0);
}

TEST(Shadows, TheDropPrimitiveAndTheStoresPictureAgreeOutsideTheBox) {
    for (float scale : {1.0f, 2.0f}) {
        const Rect box{30, 30, 120, 70};
        const std::array<float, 4> radii{12, 12, 12, 12};
        const float blur = 16, spread = 3, dx = 4, dy = 8;
        const int size = int(220 * scale);
        QImage target(size, size, QImage::Format_ARGB32_Premultiplied);
        target.fill(Qt::transparent);
        {
            QPainterScene scene(target, scale);
            std::array<float, 4> grown{};
            // The primitive expects radii that already include the spread, here 12 + 3 = 15,
            // whereas render_shadow is given the plain radii and the spread separately.
            for (int k = 0; k < 4; ++k) grown[k] = images::spread_radius(radii[k], spread);
            // BoxShadow takes the Gaussian's σ, half the CSS blur, so 8 here; the Drop below takes
            // the full 16.
            BoxShadow shadow{hsla(design_core::Color{0, 0, 0, 1}, 1), Point{dx, dy}, blur / 2, spread, false};
            scene.drop_shadows(box, grown, std::span(&shadow, 1));
        }
        // The picture's region is relative to the box's corner, so starting it at (-30, -30) puts
        // its first pixel on the target's first pixel and lets the loop compare equal indices.
        images::RgbaBuffer theirs = images::render_shadow(
            radii, {images::Drop{{0, 0, 0, 1}, dx, dy, blur, spread}}, images::Bounds{-box.x, -box.y, 220, 220},
            box.w, box.h, scale);
        ASSERT_EQ(theirs.width, std::uint32_t(size));
        double total = 0;
        int count = 0;
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                float cx = (x + 0.5f) / scale, cy = (y + 0.5f) / scale;
                // Pixel centres are turned back into page units, and those within one unit of the
                // box are skipped, so neither the area under the box nor its antialiased edge
                // counts.
                if (cx >= box.x - 1 && cx <= box.x + box.w + 1 && cy >= box.y - 1 && cy <= box.y + box.h + 1) continue;
                int ours = qAlpha(target.pixel(x, y));
                int store = theirs.rgba[(std::size_t(y) * theirs.width + std::size_t(x)) * 4 + 3];
                total += std::abs(ours - store);
                ++count;
            }
        }
        // This bounds the mean difference in alpha levels out of 255, so single pixels may differ
        // by more.
        EXPECT_LE(total / count, 2.0) << "scale " << scale;
    }
}

TEST(Shadows, InsetShadowsSitInsideTheBorder) {
    // A 5-unit ring of red just inside a 5-unit border: the border, the ring, then the background.
    RgbaImage picture = render(root("width: 40px; height: 40px; border: 5px solid rgb(0, 0, 255); "
                                    "background-color: white; box-shadow: inset 0 0 0 5px red"),
                               Rect{0, 0, 50, 50}, 2);
    struct Probe {
        int x;
        std::array<int, 3> rgb;
    };
    // At scale 2, pixels 4, 14 and 25 have their centres at 2.25, 7.25 and 12.75 units: in the
    // border (0 to 5), in the ring (5 to 10) and past it. Row 50 is about 25 units down, clear of
    // the top and bottom rings.
    for (const Probe& p : {Probe{4, {0, 0, 255}}, Probe{14, {255, 0, 0}}, Probe{25, {255, 255, 255}}}) {
        const std::uint8_t* at = pixel(picture, p.x, 50);
        EXPECT_EQ((std::array<int, 3>{at[0], at[1], at[2]}), p.rgb) << "x " << p.x;
    }
    // The inset primitive gets the padding box and the inner radii.
    Painted painted(root("width: 40px; height: 40px; border: 4px solid blue; border-radius: 10px; "
                         "box-shadow: inset 2px 2px 6px red, inset 0 0 0 1px blue"));
    // Unlike drop shadows, both inset shadows share one record, and the box needs no background to
    // get the primitive.
    ASSERT_EQ(painted.shadows().size(), 1u);
    const RecordingScene::Shadows inset = painted.shadows()[0];
    EXPECT_TRUE(inset.inset);
    EXPECT_EQ(inset.bounds, (Rect{4, 4, 32, 32}));  // border-box sizing
    // The inner radius is the outer one less the border width, 10 - 4 = 6.
    EXPECT_EQ(inset.radii, (std::array<float, 4>{6, 6, 6, 6}));
    ASSERT_EQ(inset.shadows.size(), 2u);
    EXPECT_FLOAT_EQ(inset.shadows[0].spread, 1);  // last first
    EXPECT_FLOAT_EQ(inset.shadows[1].blur, 3);
}

}  // namespace
}  // namespace olvik::paint
