#include <gtest/gtest.h>

#include <string>

#include "app/paint/content.h"
#include "app/paint/painter.h"
#include "app/paint/scene.h"
#include "images/image_store.h"
#include "paint_fixture.h"

namespace olvik::paint {
namespace {

using content::ObjectFit;

TEST(Content, ObjectFitPlacesThePicture) {
    struct Case {
        ObjectFit fit;
        images::NaturalSize natural;
        Rect expected;
    };
    const Rect box{10, 20, 100, 100};
    for (const Case& c : {
             Case{ObjectFit::Fill, {200, 100}, box},
             Case{ObjectFit::Contain, {200, 100}, {10, 45, 100, 50}},
             Case{ObjectFit::Cover, {200, 100}, {-40, 20, 200, 100}},
             Case{ObjectFit::ScaleDown, {200, 100}, {10, 45, 100, 50}},
             Case{ObjectFit::None, {200, 100}, {-40, 20, 200, 100}},
             Case{ObjectFit::ScaleDown, {50, 50}, {35, 45, 50, 50}},
             Case{ObjectFit::Cover, {0, 50}, box},
         }) {
        EXPECT_EQ(content::picture_rect(c.fit, box, c.natural), c.expected) << int(c.fit);
    }
}

TEST(Content, PicturesMovedByTheirObjectPosition) {
    const Rect box{10, 20, 100, 100};
    const Rect picture{10, 45, 100, 50};  // centred, 50 px of room below and above
    const Rect wide{-40, 20, 200, 100};   // centred, 100 px of room left and right
    struct Case {
        const char* position;
        Rect of;
        Rect expected;
    };
    for (const Case& c : {
             Case{"bottom", picture, {10, 70, 100, 50}},
             Case{"top", picture, {10, 20, 100, 50}},
             Case{"left", wide, {10, 20, 200, 100}},
             Case{"right", wide, {-90, 20, 200, 100}},
             Case{"left top", wide, {10, 20, 200, 100}},
             Case{"top right", wide, {-90, 20, 200, 100}},
             Case{"center bottom", picture, {10, 70, 100, 50}},
             Case{"25% 100%", picture, {10, 70, 100, 50}},
             Case{"25% 0%", wide, {-15, 20, 200, 100}},
             Case{"5px 10px", picture, {15, 30, 100, 50}},
             Case{"center", picture, picture},
             // Not understood: left centred.
             Case{"left right", wide, wide},
             Case{"1em 2em", picture, picture},
             Case{"right 10px bottom 5px", wide, {-100, 15, 200, 100}},
             Case{"right 10px bottom 5px", picture, {0, 65, 100, 50}},
             Case{"bottom 10% right", picture, {10, 65, 100, 50}},
             Case{"left 5px top", wide, {15, 20, 200, 100}},
             Case{"center top 5px", picture, {10, 25, 100, 50}},
             Case{"center bottom 5px", wide, {-40, 15, 200, 100}},
             Case{"left 5px right 5px", picture, picture},
             Case{"center 5px top", picture, picture},
             Case{"1em 2em", wide, wide},
             Case{"Top", picture, picture},
             Case{"", picture, picture},
         }) {
        EXPECT_EQ(content::positioned(c.of, box, c.position), c.expected) << c.position;
    }
}

TEST(Content, VectorRastersAndTheirDocument) {
    using Size = std::pair<std::uint32_t, std::uint32_t>;
    EXPECT_EQ(content::raster_size(20, 20), (Size{32, 32}));  // 10 units at zoom 1 on a scale-2 window
    EXPECT_EQ(content::raster_size(10, 5), (Size{16, 8}));
    EXPECT_EQ(content::raster_size(3, 2), (Size{8, 5}));
    EXPECT_EQ(content::raster_size(6000, 100), (Size{4096, 68}));

    design_core::Attributes kept = {{"viewBox", "0 0 24 24"}, {"xmlns", "http://www.w3.org/2000/svg"},
                                    {"style", "color: red"}, {"class", "icon"}, {"fill", "a\"b"}, {"width", "24"}};
    EXPECT_EQ(content::svg_text(kept, "<path d=\"M0 0\"/>", {10, 10}, "rgb(0, 0, 0)", 1000, 32, 32),
              "<svg viewBox=\"0 0 24 24\" xmlns=\"http://www.w3.org/2000/svg\" fill=\"a&quot;b\" width=\"32\" "
              "height=\"32\" color=\"rgb(0, 0, 0)\"><path d=\"M0 0\"/></svg>");
    EXPECT_EQ(content::svg_text({}, "<circle/>", {24, 12}, "red", 500, 16, 8),
              "<svg viewBox=\"0 0 24 12\" xmlns=\"http://www.w3.org/2000/svg\" width=\"16\" height=\"8\" "
              "color=\"red\"><g opacity=\"0.5\"><circle/></g></svg>");
}

struct Painted {
    std::unique_ptr<testing::LaidOutPage> page;
    images::ImageStore store;
    RecordingScene scene;

    explicit Painted(const std::string& html, float device_scale = 1) {
        auto laid = testing::lay_out_page(html);
        EXPECT_TRUE(laid.ok()) << (laid.ok() ? "" : laid.error());
        page = std::move(laid).value();
        Painter painter(page->document, *page->layout, scene);
        painter.images = &store;
        painter.device_scale = device_scale;
        painter.viewport = Rect{-1e6, -1e6, 2e6, 2e6};
        for (design_core::NodeId id : page->document.roots()) painter.paint_node(id, 1.0f);
    }
};

TEST(Content, PicturesLoadingShowThePlaceholderAndVectorsARaster) {
    Painted loading("<img data-canvas-x=\"0\" data-canvas-y=\"0\" src=\"later.png\" "
                    "style=\"width: 60px; height: 40px; border-radius: 8px\">");
    auto quads = loading.scene.all<RecordingScene::MaskedQuad>();
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_EQ(quads[0].quad.bounds, (Rect{0, 0, 60, 40}));
    EXPECT_EQ(quads[0].quad.radii, (std::array<float, 4>{8, 8, 8, 8}));
    EXPECT_NEAR(quads[0].quad.background.l, 0.9176f, 1e-4);
    EXPECT_FLOAT_EQ(quads[0].quad.background.a, 1);
    EXPECT_TRUE(loading.store.wanted.contains("later.png"));

    Painted icon("<svg data-canvas-x=\"0\" data-canvas-y=\"0\" width=\"10\" height=\"10\" viewBox=\"0 0 10 10\" style=\"width: 10px; height: 10px\">"
                 "<rect width=\"10\" height=\"10\" fill=\"#00ff00\"></rect></svg>",
                 2);
    auto pictures = icon.scene.all<RecordingScene::Image>();
    ASSERT_EQ(pictures.size(), 1u);
    const images::Frame& frame = pictures[0].image->frames[0];
    EXPECT_EQ(frame.width, 32u);
    EXPECT_EQ(frame.height, 32u);
    EXPECT_EQ((std::array<int, 4>{frame.bgra[0], frame.bgra[1], frame.bgra[2], frame.bgra[3]}),
              (std::array<int, 4>{0, 255, 0, 255}));
    EXPECT_EQ(pictures[0].bounds, (Rect{0, 0, 10, 10}));
}

}  // namespace
}  // namespace olvik::paint
