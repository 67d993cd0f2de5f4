#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/paint/backgrounds.h"
#include "app/paint/painter.h"
#include "app/paint/scene.h"
#include "images/image_store.h"
#include "paint_fixture.h"

namespace olvik::paint {
namespace {

using backgrounds::Plan;
using design_core::Declarations;

// A box at the origin: 200 × 100 border box, 10-unit borders, 5-unit padding.
design_core::LayoutBox sample_box() {
    design_core::LayoutBox box;
    box.rect = Rect{0, 0, 200, 100};
    box.border = {10, 10, 10, 10};
    box.padding = {5, 5, 5, 5};
    return box;
}

std::optional<Plan> plan_of(const Declarations& declarations, std::optional<images::NaturalSize> natural = {},
                            std::size_t index = 0, design_core::LayoutBox box = sample_box()) {
    return backgrounds::plan(box, declarations, index, natural, backgrounds::length_context(16));
}

TEST(Backgrounds, PropertyListsAreCyclicAndUnknownBoxesFallBack) {
    Declarations declarations = {{"background-repeat", "no-repeat"}, {"background-clip", "padding-box, text"},
                                 {"background-origin", "margin-box"}};
    EXPECT_EQ(backgrounds::nth(declarations, "background-repeat", 1), "no-repeat");
    EXPECT_EQ(backgrounds::nth(declarations, "background-clip", 3), "text");
    EXPECT_EQ(backgrounds::nth(declarations, "background-size", 0), std::nullopt);
    auto second = plan_of(declarations, std::nullopt, 1);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->clip, (Rect{0, 0, 200, 100}));     // "text" in a list clips to the border box
    EXPECT_EQ(second->origin, (Rect{10, 10, 180, 80}));  // an unknown origin is the padding box
    EXPECT_EQ(second->tiles.size(), 1u);                 // both layers take the one "no-repeat"
    auto first = plan_of(declarations, std::nullopt, 0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->clip, (Rect{10, 10, 180, 80}));
    EXPECT_EQ(backgrounds::box_rect(sample_box(), "content-box", Rect{}), (Rect{15, 15, 170, 70}));
}

TEST(Backgrounds, TileSizes) {
    struct Case {
        Declarations declarations;
        std::optional<images::NaturalSize> natural;
        float w, h;
    };
    const images::NaturalSize picture{40, 20};
    for (const Case& c : {
             Case{{{"background-size", "50%"}}, picture, 90, 45},
             Case{{{"background-size", "50%"}}, std::nullopt, 90, 80},
             Case{{{"background-size", "auto 40px"}}, picture, 80, 40},
             Case{{{"background-size", "auto"}}, picture, 40, 20},
             Case{{{"background-size", "auto"}}, std::nullopt, 180, 80},
             Case{{{"background-size", "COVER"}}, picture, 180, 90},
             Case{{{"background-size", "contain"}}, picture, 160, 80},
             Case{{{"background-size", "50vw 10vh"}}, std::nullopt, 720, 90},
             Case{{{"background-size", "2em 3rem"}}, std::nullopt, 32, 48},
             Case{{{"background-size", "30px 30px"}, {"background-repeat", "round"}, {"background-origin", "border-box"}},
                  std::nullopt, 200.0f / 7, 100.0f / 3},
         }) {
        auto plan = plan_of(c.declarations, c.natural);
        ASSERT_TRUE(plan) << c.declarations[0].second;
        EXPECT_FLOAT_EQ(plan->tile_w, c.w) << c.declarations[0].second;
        EXPECT_FLOAT_EQ(plan->tile_h, c.h) << c.declarations[0].second;
    }
    // Space: 180 wide with 40-unit tiles gives four tiles 46.67 apart.
    auto space = plan_of({{"background-size", "40px 20px"}, {"background-repeat", "space"}, {"background-clip", "padding-box"}});
    ASSERT_TRUE(space);
    EXPECT_NEAR(space->tiles[1].x - space->tiles[0].x, 40 + 20.0f / 3, 0.001f);
    EXPECT_NEAR(space->tiles[3].x + 40, 190, 0.001f);
    // Round: 100 wide with 30-unit tiles gives three tiles of 33.33 per row.
    design_core::LayoutBox box;
    box.rect = Rect{0, 0, 100, 30};
    auto round = plan_of({{"background-size", "30px 30px"}, {"background-repeat", "round"}}, std::nullopt, 0, box);
    ASSERT_TRUE(round);
    EXPECT_NEAR(round->tile_w, 33.333f, 0.001f);
    EXPECT_EQ(round->tiles.size(), 3u);
    // Tiles that are not positive stop the layer; huge ones stay within the caps.
    for (const char* size : {"0px 10px", "10px -5px", "0% 50%"}) {
        EXPECT_FALSE(plan_of({{"background-size", size}})) << size;
    }
    auto huge = plan_of({{"background-size", "1e39px 1e39px"}});
    ASSERT_TRUE(huge);
    EXPECT_LE(huge->tiles.size(), 9u);
}

TEST(Backgrounds, PositionsAndRepeats) {
    struct Case {
        std::string position, repeat;
        float x, y;  // the first tile
        std::size_t tiles;
    };
    // Origin box (10, 10, 180, 80), a 40 × 20 tile.
    for (const Case& c : {
             Case{"right 10px bottom 20px", "no-repeat", 10 + 180 - 40 - 10, 10 + 80 - 20 - 20, 1},
             Case{"center", "no-repeat", 10 + 70, 10 + 30, 1},
             Case{"bottom", "no-repeat", 10 + 70, 10 + 60, 1},
             Case{"top right", "no-repeat", 10 + 140, 10, 1},
             Case{"25% 50%", "no-repeat", 10 + 35, 10 + 30, 1},
             Case{"0% 0%", "repeat", -30, -10, 6 * 6},
             // Four tiles 46.67 apart across the origin box from its left edge, repeated over the border box.
             Case{"50% 50%", "space", 10 - 40 - 20.0f / 3, -10, 6 * 6},
             Case{"50% 50%", "space no-repeat", 10 - 40 - 20.0f / 3, 10 + 30, 6},
             Case{"0% 0%", "repeat-x", -30, 10, 6},
             Case{"0% 0%", "repeat no-repeat", -30, 10, 6},
             Case{"right 5vw top", "no-repeat", 10 + 140, 10 + 72, 1},  // three words: the first two count
             Case{"right 5vw top 10%", "no-repeat", 10 + 140 - 72, 10 + 6, 1},
         }) {
        auto plan = plan_of({{"background-size", "40px 20px"}, {"background-position", c.position},
                             {"background-repeat", c.repeat}});
        ASSERT_TRUE(plan) << c.position;
        EXPECT_FLOAT_EQ(plan->tiles[0].x, c.x) << c.position << " " << c.repeat;
        EXPECT_FLOAT_EQ(plan->tiles[0].y, c.y) << c.position << " " << c.repeat;
        EXPECT_EQ(plan->tiles.size(), c.tiles) << c.position << " " << c.repeat;
    }
}

TEST(Backgrounds, TinyTilesBecomeOnePatternWithinTheCaps) {
    design_core::LayoutBox box;
    box.rect = Rect{0, 0, 3000, 3000};
    auto plan = plan_of({{"background-size", "1px 1px"}}, std::nullopt, 0, box);
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->tiles.size(), backgrounds::max_tiles);
    auto [w, h] = backgrounds::texture_size(*plan, 2);
    EXPECT_EQ(w, 2048u);
    EXPECT_EQ(h, 2048u);
    // Tile textures follow the device density rounded up to a power of two, at most 512 a side.
    auto tiles = plan_of({{"background-size", "100px 30px"}});
    ASSERT_TRUE(tiles);
    EXPECT_EQ(backgrounds::texture_size(*tiles, 1.5f), (std::pair<std::uint32_t, std::uint32_t>{200, 60}));
    EXPECT_EQ(backgrounds::texture_size(*tiles, 16), (std::pair<std::uint32_t, std::uint32_t>{512, 154}));
}

struct Painted {
    std::unique_ptr<testing::LaidOutPage> page;
    images::ImageStore store;
    RecordingScene scene;

    explicit Painted(const std::string& style) {
        auto laid = testing::lay_out_page("<div data-canvas-x=\"0\" data-canvas-y=\"0\" style=\"" + style + "\"></div>");
        EXPECT_TRUE(laid.ok());
        page = std::move(laid).value();
        Painter painter(page->document, *page->layout, scene);
        painter.images = &store;
        painter.viewport = Rect{-1e6, -1e6, 2e6, 2e6};
        for (design_core::NodeId id : page->document.roots()) painter.paint_node(id, 1.0f);
    }
    std::vector<RecordingScene::Image> pictures() const { return scene.all<RecordingScene::Image>(); }
};

TEST(Backgrounds, LayersPaintAsPictures) {
    // A row of tiles in a rounded box: only the corners of the tiles at the box's ends are round.
    Painted row("width: 90px; height: 30px; border-radius: 10px; background-image: linear-gradient(red, blue); "
                "background-size: 30px 30px; background-repeat: repeat-x");
    auto tiles = row.pictures();
    ASSERT_EQ(tiles.size(), 3u);
    EXPECT_EQ(tiles[0].radii, (std::array<float, 4>{10, 0, 0, 10}));
    EXPECT_EQ(tiles[1].radii, (std::array<float, 4>{0, 0, 0, 0}));
    EXPECT_EQ(tiles[2].radii, (std::array<float, 4>{0, 10, 10, 0}));
    // One texture for all, framed by a texel on every side.
    EXPECT_EQ(tiles[0].image, tiles[2].image);
    ASSERT_EQ(tiles[0].image->frames.size(), 1u);
    EXPECT_EQ(tiles[0].image->frames[0].width, 32u);
    EXPECT_EQ(tiles[0].bounds, (Rect{-1, -1, 32, 32}));
    EXPECT_EQ(tiles[0].clip, (Rect{0, 0, 30, 30}));
    // Two layers: the last is painted first.
    Painted two("width: 40px; height: 40px; background-image: linear-gradient(red, red), linear-gradient(blue, blue)");
    auto layers = two.pictures();
    ASSERT_EQ(layers.size(), 2u);
    const auto& bottom = layers[0].image->frames[0].bgra;
    EXPECT_EQ((std::array<int, 4>{bottom[0], bottom[1], bottom[2], bottom[3]}), (std::array<int, 4>{255, 0, 0, 255}));
    // A picture that is still loading draws nothing and is asked for.
    Painted loading("width: 40px; height: 40px; background-image: url(pictures/later.png)");
    EXPECT_TRUE(loading.pictures().empty());
    EXPECT_TRUE(loading.store.wanted.contains("pictures/later.png"));
}

}  // namespace
}  // namespace olvik::paint
