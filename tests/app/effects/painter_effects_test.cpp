/*
 * Checks how the painter draws nodes with effects, by recording its drawing operations and reading
 * them back. A paint that finds no image leaves a request in the effect store; the test then plays
 * the renderer, finishing the request with an image or a failure, and paints again to see what is
 * shown. The last test paints with no store at all.
 */
#include <gtest/gtest.h>

#include "app/effects/store.h"
#include "app/paint/painter.h"
#include "app/paint/scene.h"
#include "paint_fixture.h"

namespace olvik::paint {
namespace {

using design_core::NodeId;

// The store lives as long as the page while each paint() makes a new scene and painter. That is
// how a request left by one paint can be answered before the next.
struct EffectPage {
    std::unique_ptr<testing::LaidOutPage> page;
    effects::EffectStore store;

    explicit EffectPage(const std::string& html) {
        auto laid = testing::lay_out_page(html);
        EXPECT_TRUE(laid.ok()) << (laid.ok() ? "" : laid.error());
        page = std::move(laid).value();
    }
    RecordingScene paint(float zoom = 1) {
        RecordingScene scene;
        Painter painter(page->document, *page->layout, scene);
        painter.effects = &store;
        painter.zoom = zoom;
        // Reaches a million units to each side of the origin, so no test node falls outside the
        // view and is skipped.
        painter.viewport = {-1e6, -1e6, 2e6, 2e6};
        for (NodeId root : page->document.roots()) painter.paint_node(root, 1.0f);
        return scene;
    }
};

const char* kBlurred =
    "<div data-canvas-x=\"10\" data-canvas-y=\"20\" style=\"width: 40px; height: 30px; background-color: red; "
    "filter: blur(2px)\"><div style=\"height: 10px; background-color: blue\"></div></div>";

TEST(PainterEffects, AMissingImageHidesTheSubtreeUntilItLands) {
    EffectPage page(kBlurred);
    RecordingScene first = page.paint(2);
    EXPECT_TRUE(first.ops.empty());
    ASSERT_EQ(page.store.pending.size(), 1u);
    auto [node, key] = page.store.pending.front();
    EXPECT_EQ(key.quality, 4);  // px = 2
    EXPECT_EQ(key.opacity, 1000);

    page.store.take_pending();
    // The bounds are in page units: the 40 by 30 box at (10, 20) grown by 6 on each side, three
    // times the 2px blur, gives 4, 14, 52, 42.
    effects::EffectImage image{effects::bgra_image(1, 1, {0, 0, 255, 255}), {4, 14, 52, 42}};
    page.store.finish_with_quality(node, key, image, false);
    RecordingScene second = page.paint(2);
    auto images = second.all<RecordingScene::Image>();
    ASSERT_EQ(images.size(), 1u);
    // The bounds above times the zoom of 2.
    EXPECT_EQ(images[0].bounds, (Rect{8, 28, 104, 84}));
    // The image already contains the box and its child, so painting either as a quad as well would
    // draw it twice.
    EXPECT_TRUE(second.all<RecordingScene::MaskedQuad>().empty());
    EXPECT_TRUE(page.store.pending.empty());

    // Another quality level shows the held image and asks for a new one.
    RecordingScene zoomed = page.paint(1);
    EXPECT_EQ(zoomed.all<RecordingScene::Image>().size(), 1u);
    EXPECT_EQ(page.store.pending.size(), 1u);
}

// An effect that never renders must not hide the node: it is painted without the effect.
TEST(PainterEffects, AFailingEffectStillShowsItsBox) {
    EffectPage page(kBlurred);
    // Painted only to make the store record the request that is then failed.
    page.paint();
    auto [node, key] = page.store.take_pending().front();
    page.store.finish_with_quality(node, key, std::nullopt, false);
    RecordingScene scene = page.paint();
    // One quad for the red box and one for the blue child.
    EXPECT_EQ(scene.all<RecordingScene::MaskedQuad>().size(), 2u);
    EXPECT_TRUE(scene.all<RecordingScene::Image>().empty());
    EXPECT_TRUE(page.store.pending.empty());
}

TEST(PainterEffects, WithoutAStoreEverythingIsPaintedDirectly) {
    auto laid = testing::lay_out_page(kBlurred);
    ASSERT_TRUE(laid.ok());
    RecordingScene scene;
    Painter painter(laid.value()->document, *laid.value()->layout, scene);
    painter.viewport = {-1e6, -1e6, 2e6, 2e6};
    for (NodeId root : laid.value()->document.roots()) painter.paint_node(root, 1.0f);
    EXPECT_EQ(scene.all<RecordingScene::MaskedQuad>().size(), 2u);
}

}  // namespace
}  // namespace olvik::paint
