#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "app/images/vector_jobs.h"
#include "app/paint/content.h"
#include "app/paint/painter.h"
#include "app/paint/scene.h"
#include "images/image_store.h"
#include "paint_fixture.h"
#include "support/qt_loop.h"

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

TEST(Content, SelectArrowIsChromiumsChevron) {
    // The ink of headless Chromium's arrow, measured at device scale 4 on boxes of every size, border and
    // padding: from 12.75 to 3.25 left of the padding box's right edge, from 2.75 above the border box's
    // middle to 3.5 below, whatever the font or the padding (the pixels of a quarter unit that hold ink).
    struct Case {
        design_core::Rect box;
        float right_border;
        float left, right, top, bottom;
    };
    const Case cases[] = {
        {{0, 0, 200, 30}, 0, 187.25f, 196.75f, 12.25f, 18.5f},
        {{0, 0, 200, 30}, 1, 186.25f, 195.75f, 12.25f, 18.5f},
        {{0, 0, 200, 30}, 3, 184.25f, 193.75f, 12.25f, 18.5f},
        {{0, 0, 120, 24}, 2, 105.25f, 114.75f, 9.25f, 15.5f},
        {{10, 20, 30, 8}, 0, 27.25f, 36.75f, 21.25f, 27.5f},  // a low box: the arrow keeps its size
    };
    for (const Case& c : cases) {
        const std::vector<design_core::Point> arrow = content::select_arrow(c.box, c.right_border);
        ASSERT_EQ(arrow.size(), 12u);
        float x0 = INFINITY, x1 = -INFINITY, y0 = INFINITY, y1 = -INFINITY, area = 0;
        for (std::size_t i = 0; i < arrow.size(); i += 3) {
            const design_core::Point a = arrow[i], b = arrow[i + 1], d = arrow[i + 2];
            area += std::abs((b.x - a.x) * (d.y - a.y) - (d.x - a.x) * (b.y - a.y)) / 2;
            for (const design_core::Point& p : {a, b, d}) {
                x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
            }
        }
        // Within the quarter pixel the measurement resolves.
        EXPECT_NEAR(x0, c.left, 0.25f);
        EXPECT_NEAR(x1, c.right, 0.25f);
        EXPECT_NEAR(y0, c.top, 0.25f);
        EXPECT_NEAR(y1, c.bottom, 0.25f);
        // Chromium's arrow carries 22.5 square units of ink.
        EXPECT_NEAR(area, 22.5f, 0.5f);
    }
    // `appearance: none`, however it is written, turns the arrow off; any other value keeps it.
    const std::pair<const char*, bool> looks[] = {
        {"none", true}, {" NONE ", true}, {"auto", false}, {"menulist", false}, {"", false}};
    for (const auto& [value, off] : looks) {
        for (const char* name : {"appearance", "-webkit-appearance"}) {
            design_core::Node node;
            node.tag = "select";
            if (*value != 0) node.style.set(name, value);
            EXPECT_EQ(content::appearance_none(node), off) << name << ": " << value;
        }
    }
    EXPECT_FALSE(content::appearance_none(design_core::Node{}));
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

// A canvas painter defers vectors: a vector without its texture shows the picture placeholder (or the same
// vector kept at another size) and is wanted once; the job renders it on the background pool and the next
// paint shows it. A vector that fails is drawn as nothing and not asked again.
TEST(Content, DeferredVectorsShowAStandInUntilTheirTextureLands) {
    auto laid = testing::lay_out_page(
        "<svg data-canvas-x=\"0\" data-canvas-y=\"0\" width=\"10\" height=\"10\" viewBox=\"0 0 10 10\" "
        "style=\"width: 10px; height: 10px\"><filter id=\"s\"><feOffset dx=\"0\" dy=\"0\"></feOffset></filter>"
        "<rect width=\"10\" height=\"10\" fill=\"#00ff00\" filter=\"url(#s)\"></rect></svg>"
        "<svg data-canvas-x=\"20\" data-canvas-y=\"0\" width=\"10\" height=\"10\" style=\"width: 10px; "
        "height: 10px\"><rect width=\"10\" height=\"10\" fill=\"url(#a)\"></rect><use href=\"#a\"></use></svg>"
        // Quick to draw: rendered while painting.
        "<svg data-canvas-x=\"40\" data-canvas-y=\"0\" width=\"10\" height=\"10\" style=\"width: 10px; "
        "height: 10px\"><rect width=\"10\" height=\"10\" fill=\"#0000ff\"></rect></svg>");
    ASSERT_TRUE(laid.ok()) << laid.error();
    std::unique_ptr<testing::LaidOutPage> page = std::move(laid).value();
    images::ImageStore store;
    auto paint = [&](float device_scale) {
        RecordingScene scene;
        Painter painter(page->document, *page->layout, scene);
        painter.images = &store;
        painter.device_scale = device_scale;
        painter.defer_vectors = true;
        painter.viewport = Rect{-1e6, -1e6, 2e6, 2e6};
        store.begin_frame();
        for (design_core::NodeId id : page->document.roots()) painter.paint_node(id, 1.0f);
        store.end_frame();
        return scene;
    };
    auto placeholders = [](RecordingScene& scene) {
        std::vector<Rect> out;
        for (const auto& q : scene.all<RecordingScene::MaskedQuad>())
            if (std::abs(q.quad.background.l - content::placeholder_lightness) < 1e-4) out.push_back(q.quad.bounds);
        return out;
    };
    // The jobs post their textures to the application's thread: it stands before the first starts.
    testing::qt_application();
    auto alive = std::make_shared<int>(0);
    int landed = 0;
    auto render = [&](int jobs) {
        vectors::start_vector_jobs(store, alive, [&] { ++landed; });
        const int until = landed + jobs;
        EXPECT_TRUE(testing::run_until([&] { return landed >= until; }));
        EXPECT_FALSE(store.vectors_pending());
    };

    // The first paint: two placeholders, and the quick vector rendered at once.
    RecordingScene first = paint(1);
    EXPECT_EQ(placeholders(first), (std::vector<Rect>{{0, 0, 10, 10}, {20, 0, 10, 10}}));
    auto quick = first.all<RecordingScene::Image>();
    ASSERT_EQ(quick.size(), 1u);
    EXPECT_EQ(quick[0].bounds, (Rect{40, 0, 10, 10}));
    render(2);
    // Both rendered (the second's unknown paint server and reference draw nothing, but it renders).
    RecordingScene second = paint(1);
    EXPECT_TRUE(placeholders(second).empty());
    auto shown = second.all<RecordingScene::Image>();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].image->frames[0].width, 16u);
    EXPECT_EQ((std::array<int, 4>{shown[0].image->frames[0].bgra[0], shown[0].image->frames[0].bgra[1],
                                  shown[0].image->frames[0].bgra[2], shown[0].image->frames[0].bgra[3]}),
              (std::array<int, 4>{0, 255, 0, 255}));
    // At another scale the kept texture stands in while the new size renders.
    RecordingScene zoomed = paint(2);
    EXPECT_TRUE(placeholders(zoomed).empty());
    auto standing = zoomed.all<RecordingScene::Image>();
    ASSERT_EQ(standing.size(), 3u);
    EXPECT_EQ(standing[0].image->frames[0].width, 16u);
    EXPECT_EQ(standing[0].bounds, (Rect{0, 0, 10, 10}));
    render(2);
    auto sharp = paint(2).all<RecordingScene::Image>();
    ASSERT_EQ(sharp.size(), 3u);
    EXPECT_EQ(sharp[0].image->frames[0].width, 32u);
}

TEST(Content, VectorsQuickToDrawAreSmallAndPlain) {
    struct Case {
        std::string markup;
        std::uint32_t width, height;
        bool quick;
    };
    const Case cases[] = {
        {"<path d=\"M0 0L10 10\"/>", 512, 512, true},
        {"<path d=\"M0 0L10 10\"/>", 513, 512, false},
        {std::string(4097, ' '), 16, 16, false},
        {"<g filter=\"url(#b)\"/>", 16, 16, false},
        {"<use href=\"#a\"/>", 16, 16, false},
        {"<pattern id=\"p\"/>", 16, 16, false},
        {"<mask id=\"m\"/>", 16, 16, false},
        {"<image href=\"data:,\"/>", 16, 16, false},
        {"<text>a</text>", 16, 16, false},
    };
    for (const Case& c : cases) EXPECT_EQ(content::quick_to_draw(c.markup, c.width, c.height), c.quick) << c.markup;
}

TEST(Content, AVectorThatFailsIsDrawnAsNothingAndNotAskedAgain) {
    std::string laughs = "<svg data-canvas-x=\"0\" data-canvas-y=\"0\" width=\"10\" height=\"10\" "
                         "style=\"width: 10px; height: 10px\"><text>&amp;</text></svg>";
    auto laid = testing::lay_out_page(laughs);
    ASSERT_TRUE(laid.ok()) << laid.error();
    std::unique_ptr<testing::LaidOutPage> page = std::move(laid).value();
    // The node's markup made to declare nested entities, as a pasted document could.
    for (design_core::NodeId id : page->document.all_in_order(page->document.roots())) {
        design_core::Node* node = page->document.node_mut(id);
        if (auto* svg = std::get_if<design_core::Content::Svg>(&node->content.payload))
            svg->markup = "<!DOCTYPE svg [<!ENTITY a \"x\"><!ENTITY b \"&a;&a;\">]><text>&b;</text>";
    }
    images::ImageStore store;
    auto paint = [&] {
        RecordingScene scene;
        Painter painter(page->document, *page->layout, scene);
        painter.images = &store;
        painter.defer_vectors = true;
        painter.viewport = Rect{-1e6, -1e6, 2e6, 2e6};
        for (design_core::NodeId id : page->document.roots()) painter.paint_node(id, 1.0f);
        return scene;
    };
    (void)paint();
    testing::qt_application();  // before the job that posts to it
    auto alive = std::make_shared<int>(0);
    bool landed = false;
    const std::uint64_t generation = store.generation;
    vectors::start_vector_jobs(store, alive, [&] { landed = true; });
    ASSERT_TRUE(testing::run_until([&] { return landed; }));
    EXPECT_GT(store.generation, generation);
    RecordingScene after = paint();
    EXPECT_TRUE(after.all<RecordingScene::Image>().empty());
    for (const auto& q : after.all<RecordingScene::MaskedQuad>())
        EXPECT_GT(std::abs(q.quad.background.l - content::placeholder_lightness), 1e-4);
    store.queue_wanted_vectors();
    EXPECT_FALSE(store.next_vector().has_value());
}

}  // namespace
}  // namespace olvik::paint
