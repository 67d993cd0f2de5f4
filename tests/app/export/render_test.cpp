#include "app/export/render.h"

#include <gtest/gtest.h>

#include <cmath>

#include "app/effects/filters/stage.h"
#include "app/export/effect_schedule.h"
#include "app/support/qt_loop.h"
#include "paint_fixture.h"

namespace olvik::exports {
namespace {

using design_core::NodeId;
using design_core::Rect;

struct Design {
    std::unique_ptr<testing::LaidOutPage> page;
    effects::EffectStore store;
    std::uint64_t generation = 0;

    explicit Design(const std::string& html) {
        auto laid = testing::lay_out_page(html);
        EXPECT_TRUE(laid.ok()) << (laid.ok() ? "" : laid.error());
        page = std::move(laid).value();
    }
    NodeId cell(std::string_view name) const { return testing::find_cell(page->document, name).value_or(NodeId{0}); }
    RenderSource source() {
        return RenderSource{effects::EffectContext(page->document, *page->layout, store), [this] { return generation; }, {}};
    }
    design_core::Result<Rendered, std::string> render(std::optional<NodeId> node, float scale, bool alone) {
        auto task = exports::render(source(), node, scale, alone);
        return testing::run_task(task);
    }
};

const std::uint8_t* pixel(const RgbaImage& image, std::uint32_t x, std::uint32_t y) {
    return &image.pixels[(std::size_t(y) * image.width + x) * 4];
}

TEST(ExportRender, Scales) {
    struct Case {
        float requested;
        Rect rect;
        float scale;
    };
    const Case cases[] = {
        {4, {0, 0, 4000, 3000}, 2.048f}, {20, {0, 0, 100, 100}, 8},     {0.01f, {0, 0, 100, 100}, 0.1f},
        {3, {0, 0, 0, 100}, 3},          {NAN, {0, 0, 100, 100}, 1},    {INFINITY, {0, 0, 100, 100}, 1},
    };
    for (const Case& c : cases) EXPECT_NEAR(export_scale(c.requested, c.rect), c.scale, 1e-5f) << c.requested;
}

TEST(ExportRender, CaptureRectangles) {
    Design design(
        "<div data-cell=\"board\" data-canvas-x=\"0\" data-canvas-y=\"0\" style=\"width: 100px; height: 100px\">"
        "<div data-cell=\"layer\" style=\"width: 50px; height: 50px\"><div style=\"width: 80px; height: 10px; "
        "background-color: red\"></div></div><div data-cell=\"wide\" style=\"width: 300px; height: 5px\"></div></div>");
    auto board = capture_rect(design.page->document, *design.page->layout, design.cell("board"));
    ASSERT_TRUE(board);
    EXPECT_EQ(*board, (Rect{0, 0, 100, 100}));  // an artboard at its own frame, overflow left out
    auto layer = capture_rect(design.page->document, *design.page->layout, design.cell("layer"));
    ASSERT_TRUE(layer);
    EXPECT_EQ(layer->w, 80);  // a nested layer with its overflowing child
    EXPECT_FALSE(capture_rect(design.page->document, *design.page->layout, NodeId{9999}));
}

TEST(ExportRender, FailuresComeBackAsMessages) {
    Design empty("");
    auto result = empty.render(std::nullopt, 1, false);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), "the canvas is empty");
    Design design("<div data-canvas-x=\"0\" data-canvas-y=\"0\" style=\"width: 10px; height: 10px\"></div>");
    result = design.render(NodeId{9999}, 1, false);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), "layer has no layout");
}

// The first top-level node, its effect images rendered exactly; alone, nothing else is in the picture.
TEST(ExportRender, LayersWithTheirEffects) {
    Design design(
        "<div data-cell=\"board\" data-canvas-x=\"0\" data-canvas-y=\"0\" style=\"width: 60px; height: 60px; "
        "background-color: white\"><div data-cell=\"blurred\" style=\"margin: 20px; width: 20px; height: 20px; "
        "background-color: black; filter: blur(3px)\"></div></div>");
    auto result = design.render(std::nullopt, 2, false);
    ASSERT_TRUE(result.ok()) << result.error();
    const Rendered& shot = result.value();
    EXPECT_EQ(shot.scale, 2);
    EXPECT_EQ(shot.picture.width, 120u);
    // Blurred: the box's edge is grey, its centre black, and the blur reaches past the box.
    EXPECT_LT(pixel(shot.picture, 60, 60)[0], 40);
    std::uint8_t edge = pixel(shot.picture, 40, 60)[0];
    EXPECT_GT(edge, 60);
    EXPECT_LT(edge, 200);
    EXPECT_LT(pixel(shot.picture, 36, 60)[0], 250);
    const effects::Entry* entry = design.store.entry(design.cell("blurred"));
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->exact);

    auto alone = design.render(design.cell("blurred"), 1, true);
    ASSERT_TRUE(alone.ok()) << alone.error();
    EXPECT_EQ(pixel(alone.value().picture, 0, 0)[3], 0);
}

// Loading pictures are waited for; a document replaced meanwhile ends the render.
TEST(ExportRender, AReplacedDocumentEndsTheWait) {
    Design design("<div data-canvas-x=\"0\" data-canvas-y=\"0\" style=\"width: 10px; height: 10px\"></div>");
    int polls = 0;
    RenderSource source = design.source();
    source.images_pending = [&] {
        if (++polls == 3) design.generation += 1;
        return true;
    };
    auto task = exports::render(source, std::nullopt, 1, false);
    auto result = testing::run_task(task);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), "the document was replaced during export");
    EXPECT_EQ(polls, 3);
}

// Descendants before ancestors: the outer node's render finds the inner node's image.
TEST(EffectSchedule, InnerImagesAreRenderedFirst) {
    Design design("<div data-cell=\"outer\" data-canvas-x=\"0\" data-canvas-y=\"0\" style=\"width: 40px; height: "
                  "40px; filter: blur(1px)\"><div data-cell=\"inner\" style=\"width: 20px; height: 20px; "
                  "background-color: red; transform: rotate(10deg)\"></div></div>");
    auto task = effects::prepare({design.page->document, *design.page->layout, design.store}, design.cell("outer"), 1);
    testing::run_task(task);
    const effects::Entry* inner = design.store.entry(design.cell("inner"));
    const effects::Entry* outer = design.store.entry(design.cell("outer"));
    ASSERT_TRUE(inner && outer && inner->image && outer->image);
    EXPECT_TRUE(inner->exact);
    EXPECT_TRUE(outer->exact);
    // Both were registered, inner first; the outer node's render then looked the inner image up.
    EXPECT_GT(inner->last_used, outer->last_used);
    EXPECT_TRUE(design.store.pending.empty());
}

TEST(EffectRegions, GrowByTheReach) {
    struct Case {
        std::string style;
        float grow;
    };
    const Case cases[] = {
        {"filter: drop-shadow(4px 4px 6px)", 22},
        {"outline-style: solid; outline-width: 2px; outline-offset: -5px", 2},
        {"filter: blur(2px)", 6},
    };
    for (const Case& c : cases) {
        Design design("<div data-cell=\"n\" data-canvas-x=\"0\" data-canvas-y=\"0\" style=\"width: 10px; height: 10px; " +
                      c.style + "\"></div>");
        auto r = effects::region(design.page->document, *design.page->layout, design.cell("n"));
        ASSERT_TRUE(r);
        EXPECT_EQ(*r, (Rect{-c.grow, -c.grow, 10 + 2 * c.grow, 10 + 2 * c.grow})) << c.style;
    }
    // A child sticking out is covered unless the node clips.
    for (auto [clips, width] : {std::pair{false, 30.0f}, std::pair{true, 10.0f}}) {
        Design design(std::string("<div data-cell=\"n\" data-canvas-x=\"0\" data-canvas-y=\"0\" style=\"width: 10px; "
                                  "height: 10px") +
                      (clips ? "; overflow: hidden" : "") + "\"><div style=\"width: 30px; height: 5px\"></div></div>");
        auto r = effects::region(design.page->document, *design.page->layout, design.cell("n"));
        ASSERT_TRUE(r);
        EXPECT_EQ(r->w, width);
    }
}

// The canvas's effect task: one at a time, requests taken after it ends, and a request that no longer needs
// an image is closed as failed.
TEST(EffectSchedule, TheCanvasTask) {
    Design design("<div data-cell=\"n\" data-canvas-x=\"0\" data-canvas-y=\"0\" style=\"width: 10px; height: 10px; "
                  "background-color: red; filter: blur(1px)\"></div>");
    effects::EffectContext context(design.page->document, *design.page->layout, design.store);
    EXPECT_FALSE(effects::render_effects(context, {}));  // nothing pending
    NodeId n = design.cell("n");
    effects::EffectKey stale{1, 0, 1000};
    design.store.lookup_with_quality(n, stale, false);
    int repaints = 0;
    auto task = effects::render_effects(context, [&] { ++repaints; });
    ASSERT_TRUE(task);
    EXPECT_TRUE(design.store.effects_running);
    design.store.lookup_with_quality(NodeId{77}, stale, false);
    EXPECT_FALSE(effects::render_effects(context, {}));  // a task is running
    testing::run_task(*task);
    EXPECT_FALSE(design.store.effects_running);
    EXPECT_EQ(repaints, 2);
    EXPECT_EQ(design.store.entry(n)->failed, stale);  // the real key differs from the one asked for
    EXPECT_TRUE(design.store.entry(n)->image);        // the preparation rendered the current key
    EXPECT_EQ(design.store.pending.size(), 1u);
}

}  // namespace
}  // namespace olvik::exports
