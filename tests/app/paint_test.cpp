#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>

#include <cmath>
#include <set>
#include <cstdio>
#include <string>

#include "app/export/snapshot.h"
#include "app/images/compare.h"
#include "app/paint/borders.h"
#include "app/paint/painter.h"
#include "app/paint/scene.h"
#include "paint_fixture.h"
#include "support/qt_loop.h"

namespace olvik::paint {
namespace {

using design_core::BorderStyle;
using design_core::NodeId;

// A page laid out and painted into a recording scene at a zoom and device scale.
struct Painted {
    std::unique_ptr<testing::LaidOutPage> page;
    RecordingScene scene;

    Painted(const std::string& html, float zoom = 1, float device_scale = 1, Rect viewport = {-1e6, -1e6, 2e6, 2e6}) {
        auto laid = testing::lay_out_page(html);
        EXPECT_TRUE(laid.ok()) << (laid.ok() ? "" : laid.error());
        page = std::move(laid).value();
        Painter painter(page->document, *page->layout, scene);
        painter.zoom = zoom;
        painter.device_scale = device_scale;
        painter.viewport = viewport;
        for (NodeId root : page->document.roots()) painter.paint_node(root, 1.0f);
    }
    std::size_t quads() const { return scene.all<RecordingScene::MaskedQuad>().size(); }
    std::size_t triangle_paths() const { return scene.all<RecordingScene::Triangles>().size(); }
};

std::string root(const std::string& style, const std::string& inner = "") {
    return "<div data-canvas-x=\"0\" data-canvas-y=\"0\" style=\"" + style + "\">" + inner + "</div>";
}

TEST(Painter, WhatIsTooSmallTooFaintOrOutsideIsSkipped) {
    struct Case {
        std::string html;
        float zoom;
        Rect viewport;
        std::size_t quads;
    };
    const Rect everywhere{-1e6, -1e6, 2e6, 2e6};
    for (const Case& c : {
             Case{root("width: 0.4px; height: 300px; background-color: red"), 1, everywhere, 1},
             Case{root("width: 0.4px; height: 0.4px; background-color: red",
                       "<div style=\"width: 0.2px; height: 0.2px; background-color: blue\"></div>"),
                  1, everywhere, 0},
             Case{root("width: 0.4px; height: 0.4px; background-color: red"), 2, everywhere, 1},
             Case{root("width: 100px; height: 50px; background-color: red"), 1, Rect{100, 50, 10, 10}, 1},
             Case{root("width: 100px; height: 50px; background-color: red"), 1, Rect{100.5f, 0, 10, 10}, 0},
             Case{root("width: 100px; height: 50px; background-color: red; opacity: 0.002"), 1, everywhere, 0},
             Case{root("width: 100px; height: 50px; background-color: red; opacity: 0.0021"), 1, everywhere, 1},
             Case{root("width: 100px; height: 50px; opacity: 0.05",
                       "<div style=\"height: 10px; background-color: red; opacity: 0.04\"></div>"),
                  1, everywhere, 0},
             Case{root("width: 100px; height: 50px; background-color: red; visibility: hidden",
                       "<div style=\"height: 10px; background-color: blue; visibility: visible\"></div>"),
                  1, everywhere, 1},
         }) {
        Painted painted(c.html, c.zoom, 1, c.viewport);
        EXPECT_EQ(painted.quads(), c.quads) << c.html;
    }
}

TEST(Painter, HiddenLayersAndTheirSubtreesPaintNothing) {
    auto laid = testing::lay_out_page(root("width: 100px; height: 50px; background-color: red",
                                           "<div style=\"height: 10px; background-color: blue\"></div>"));
    ASSERT_TRUE(laid.ok());
    auto& page = *laid.value();
    page.document.node_mut(page.document.roots()[0])->hidden = true;
    RecordingScene scene;
    Painter painter(page.document, *page.layout, scene);
    painter.viewport = Rect{-1e6, -1e6, 2e6, 2e6};
    painter.paint_node(page.document.roots()[0], 1);
    EXPECT_TRUE(scene.ops.empty());
}

// The painted quads' bounds and masks, in painting order.
std::vector<std::pair<Rect, std::optional<Rect>>> painted_quads(const RecordingScene& scene) {
    std::vector<std::pair<Rect, std::optional<Rect>>> quads;
    for (const auto& q : scene.all<RecordingScene::MaskedQuad>()) quads.emplace_back(q.quad.bounds, q.mask);
    return quads;
}

TEST(Painter, LongListsCulledByKeptBoundsPaintAsTheLookUpsDo) {
    // 300 boxes in a grid and in a column of blocks (whole and in-flow entries), one of them positioned;
    // painted through a window that shows some, with bounds kept across frames and edits.
    std::string cells, blocks;
    for (int i = 0; i < 300; ++i) {
        cells += "<div data-cell=\"g" + std::to_string(i) + "\" style=\"background-color: rgb(" + std::to_string(i % 256) +
                 ", 0, 0)" + (i == 150 ? "; position: relative; left: 5px" : "") + "\"></div>";
        blocks += "<div data-cell=\"b" + std::to_string(i) + "\" style=\"height: 6px; background-color: blue\"></div>";
    }
    auto laid = testing::lay_out_page(
        root("width: 400px; display: grid; grid-template-columns: repeat(10, 1fr); grid-auto-rows: 10px", cells) +
        "<div data-canvas-x=\"500\" data-canvas-y=\"0\" style=\"width: 100px\">" + blocks + "</div>");
    ASSERT_TRUE(laid.ok());
    auto& page = *laid.value();
    ListBounds kept;
    auto paint = [&](Rect viewport, ListBounds* lists) {
        RecordingScene scene;
        Painter painter(page.document, *page.layout, scene);
        painter.viewport = viewport;
        painter.lists = lists;
        for (NodeId r : page.document.roots()) painter.paint_node(r, 1.0f);
        return painted_quads(scene);
    };
    struct Case {
        const char* edit;  // a cell that gets `property: value` first; none: no edit
        const char* property;
        const char* value;
        Rect viewport;
    };
    for (const Case& c : {Case{nullptr, "", "", Rect{0, 0, 600, 80}}, Case{nullptr, "", "", Rect{40, 100, 100, 60}},
                          Case{nullptr, "", "", Rect{520, 900, 50, 200}},
                          Case{"g0", "margin-top", "100px", Rect{0, 95, 400, 20}},
                          Case{"b10", "height", "30px", Rect{500, 1000, 100, 50}},
                          Case{"g295", "display", "none", Rect{0, 280, 400, 30}},
                          Case{"b0", "height", "300px", Rect{500, 0, 100, 400}}}) {
        if (c.edit) {
            std::optional<NodeId> id = testing::find_cell(page.document, c.edit);
            ASSERT_TRUE(id);
            page.document.node_mut(*id)->style.set(c.property, c.value);
            testing::lay_out_again(page);
        }
        const auto looked_up = paint(c.viewport, nullptr);
        EXPECT_FALSE(looked_up.empty());
        EXPECT_EQ(paint(c.viewport, &kept), looked_up) << (c.edit ? c.edit : "") << " " << c.property;
        EXPECT_EQ(paint(c.viewport, &kept), looked_up) << "a second frame";
    }
}

// The widths of the painted colour rectangles, in painting order.
std::vector<float> quad_widths(const RecordingScene& scene) {
    std::vector<float> widths;
    for (const auto& q : scene.all<RecordingScene::MaskedQuad>()) widths.push_back(q.quad.bounds.w);
    return widths;
}

TEST(Painter, LongListsPaintTheirEntriesInThePhasesShortOnesDo) {
    // Labelled boxes in a column of blocks paint all backgrounds before any text (the in-flow phases); as
    // flex items, each paints whole, box and text together. A short column and one long enough to be
    // culled as a list alike.
    for (const char* display : {"block", "flex"}) {
        for (int count : {10, 80}) {
            std::string column;
            for (int i = 0; i < count; ++i) column += "<div style=\"width: 60px; height: 12px; background-color: red\">a</div>";
            Painted painted(root(std::string("width: 100px; flex-direction: column; display: ") + display, column));
            std::string order;  // a box's colour as "b", a glyph as "g", in painting order
            for (const RecordingScene::Op& op : painted.scene.ops) {
                if (std::holds_alternative<RecordingScene::MaskedQuad>(op)) order += 'b';
                if (std::holds_alternative<RecordingScene::Glyph>(op)) order += 'g';
            }
            std::string expected;
            for (int i = 0; i < count; ++i) expected += std::string(display) == "flex" ? "bg" : "b";
            if (std::string(display) == "block") expected += std::string(std::size_t(count), 'g');
            EXPECT_EQ(order, expected) << display << ", " << count << " boxes";
        }
    }
}

TEST(Painter, BoxesPaintInTheLayersOfTheirStackingContext) {
    // A static box (width 100) holding a negative z-index (10) and a positioned box (30), then a later
    // in-flow box (50): the negative one paints under the static box, the positioned one over both.
    const std::string html =
        root("width: 100px; position: relative",
             "<div style=\"height: 20px; background-color: red\">"
             "<div style=\"position: absolute; z-index: -1; width: 10px; height: 10px; background-color: blue\"></div>"
             "<div style=\"position: absolute; width: 30px; height: 30px; background-color: green\"></div></div>"
             "<div style=\"width: 50px; height: 20px; background-color: yellow\"></div>");
    Painted painted(html);
    EXPECT_EQ(quad_widths(painted.scene), (std::vector<float>{10, 100, 50, 30}));

    // A hidden box hides what was hoisted past it.
    auto laid = testing::lay_out_page(html);
    ASSERT_TRUE(laid.ok());
    auto& page = *laid.value();
    const NodeId root_id = page.document.roots()[0];
    const NodeId static_box = page.document.children(root_id)[0];
    page.document.node_mut(static_box)->hidden = true;
    RecordingScene hidden;
    Painter painter(page.document, *page.layout, hidden);
    painter.viewport = Rect{-1e6, -1e6, 2e6, 2e6};
    painter.paint_node(root_id, 1);
    EXPECT_EQ(quad_widths(hidden), std::vector<float>{50});

    // Painted alone, the static box stands as a stacking context and keeps its hoisted boxes.
    page.document.node_mut(static_box)->hidden = false;
    RecordingScene alone;
    Painter alone_painter(page.document, *page.layout, alone);
    alone_painter.viewport = Rect{-1e6, -1e6, 2e6, 2e6};
    alone_painter.paint_node(static_box, 1);
    EXPECT_EQ(quad_widths(alone), (std::vector<float>{100, 10, 30}));
}

TEST(Painter, BlockBackgroundsThenFloatsThenInlineContent) {
    // CSS 2.2 Appendix E: the in-flow blocks' backgrounds (widths 100, 60, 50), the floats (30), then the
    // inline content of the blocks in tree order: the inline-block (40) of the first block over the later
    // blocks' backgrounds; a flex item (20) paints whole with the inline content as well.
    const std::string html = root(
        "width: 100px",
        "<div style='background-color: red'>Text <span data-inline style='display: inline-block; width: 40px; "
        "height: 10px; background-color: blue'></span></div>"
        "<div style='float: left; width: 30px; height: 30px; margin-top: -20px; background-color: green'></div>"
        "<div style='display: flex; width: 60px; margin-top: -10px; background-color: gray'>"
        "<div style='width: 20px; height: 10px; background-color: white'></div></div>"
        "<div style='width: 50px; height: 20px; margin-top: -10px; background-color: yellow'></div>");
    Painted painted(html);
    EXPECT_EQ(quad_widths(painted.scene), (std::vector<float>{100, 60, 50, 30, 40, 20}));
}

TEST(Painter, AUniformScaleIsPaintedDirectlyWithTheZoomChanged) {
    Painted painted(root("width: 100px; height: 50px; padding: 10px",
                         "<div style=\"width: 20px; height: 10px; background-color: red; transform: scale(2) "
                         "translate(10px, 0); transform-origin: 0 0\"></div>"));
    auto quads = painted.scene.all<RecordingScene::MaskedQuad>();
    ASSERT_EQ(quads.size(), 1u);
    // Scaled about its corner (10, 10) and moved 10 px (scaled: 20 px) right.
    EXPECT_FLOAT_EQ(quads[0].quad.bounds.w, 40);
    EXPECT_FLOAT_EQ(quads[0].quad.bounds.h, 20);
    EXPECT_FLOAT_EQ(quads[0].quad.bounds.x, 30);
    EXPECT_FLOAT_EQ(quads[0].quad.bounds.y, 10);
}

TEST(Painter, BoxEdgesLandOnTheDevicePixelsOfThePicture) {
    // A box painted once straight into the window (the camera's pan as offset) and once into a picture
    // that starts on a whole device pixel of the window, the box's corner at the phase it has there, as
    // the canvas keeps its tiles: its edges fall on whole device pixels of each, the same ones.
    struct Case {
        float x, w;  // the box's place and width in the document
        float zoom, scale, pan;
        float right;  // the right edge's device pixel in the window
    };
    for (const Case& c : {
             // 644.5 device pixels on the window, a float's last bit either side: a half rounds up.
             Case{30, 220, 1.37f, 2, -20.25f, 645},
             Case{300, 246, 1, 2, -37.4f, 1017},
             Case{10.3f, 50.5f, 1.5f, 1, 0.25f, 91},
             Case{0.1f, 10.2f, 2, 2, -3.125f, 35},
             Case{5000.2f, 80.3f, 2.5f, 2, -12345.6f, 711},
         }) {
        SCOPED_TRACE(c.x);
        auto laid = testing::lay_out_page("<div data-canvas-x=\"" + std::to_string(c.x) +
                                          "\" data-canvas-y=\"0\" style=\"width: " + std::to_string(c.w) +
                                          "px; height: 30px; background-color: red\"></div>");
        ASSERT_TRUE(laid.ok()) << laid.error();
        const testing::LaidOutPage& page = *laid.value();
        const double s = c.scale, zs = double(c.zoom) * c.scale;
        const double anchor = double(c.pan) * s + double(page.layout->get(page.document.roots()[0])->rect.x) * zs;
        const double whole = std::floor(anchor);
        auto edges = [&](Point origin, Point offset) {
            RecordingScene scene;
            Painter painter(page.document, *page.layout, scene);
            painter.zoom = c.zoom;
            painter.device_scale = c.scale;
            painter.origin = origin;
            painter.offset = offset;
            painter.viewport = Rect{-1e6, -1e6, 2e6, 2e6};
            painter.paint_node(page.document.roots()[0], 1.0f);
            const auto quads = scene.all<RecordingScene::MaskedQuad>();
            EXPECT_EQ(quads.size(), 1u);
            if (quads.empty()) return std::pair{0.0, 0.0};
            const Rect b = quads[0].quad.bounds;
            return std::pair{double(b.x) * s, (double(b.x) + b.w) * s};
        };
        const auto [left, right] = edges(Point{0, 0}, Point{c.pan, 0});
        const float box_x = page.layout->get(page.document.roots()[0])->rect.x;
        const auto [tile_left, tile_right] =
            edges(Point{float((anchor - whole) / s - double(box_x) * c.zoom), 0}, Point{0, 0});
        EXPECT_NEAR(right, c.right, 1e-3);
        EXPECT_NEAR(left, std::round(left), 1e-3);
        EXPECT_NEAR(tile_left + whole, left, 1e-3);
        EXPECT_NEAR(tile_right + whole, right, 1e-3);
    }
}

TEST(Painter, ColourRectsFollowBackgroundClip) {
    struct Case {
        std::string clip;
        Rect bounds;
        float radius;
    };
    for (const Case& c : {Case{"", Rect{0, 0, 100, 60}, 12}, Case{"padding-box", Rect{4, 4, 92, 52}, 8},
                          Case{"content-box", Rect{14, 14, 72, 32}, 0},
                          // With no images there is one layer, so only the first clip counts.
                          Case{"border-box, content-box", Rect{0, 0, 100, 60}, 12},
                          Case{"content-box, border-box", Rect{14, 14, 72, 32}, 0}}) {
        std::string style = "width: 100px; height: 60px; border: 4px solid rgba(0, 0, 0, 0); padding: 10px; "
                            "border-radius: 12px; background-color: red";
        if (!c.clip.empty()) style += "; background-clip: " + c.clip;
        Painted painted(root(style));
        auto quads = painted.scene.all<RecordingScene::MaskedQuad>();
        ASSERT_GE(quads.size(), 1u) << c.clip;
        EXPECT_EQ(quads[0].quad.bounds, c.bounds) << c.clip;
        EXPECT_FLOAT_EQ(quads[0].quad.radii[0], c.radius) << c.clip;
    }
    Painted text_clip(root("width: 100px; height: 60px; background-color: red; -webkit-background-clip: text"));
    EXPECT_EQ(text_clip.quads(), 0u);
}

TEST(Painter, BordersAsOneQuadOrThroughTheRing) {
    struct Case {
        std::string border;
        float zoom;
        std::size_t quads;
        std::size_t triangle_paths;
    };
    for (const Case& c : {
             // A border under a device pixel snaps to one of the layout's (half a CSS pixel at its scale
             // of 2); the painter leaves out one under a quarter of a pixel of the zoom.
             Case{"border: 0.2px solid black", 0.25f, 0, 0},
             Case{"border: 0.2px solid black", 1, 1, 0},
             Case{"border: 0.2px solid black", 2, 1, 0},
             Case{"border: 2px solid black", 1, 1, 0},
             Case{"border: 2px solid black; border-top-style: dotted", 1, 0, 0},
             Case{"border: 2px dashed black", 1, 1, 0},
             // Sides of one colour in a row are one path, so that no seam shows where they meet.
             Case{"border: 2px solid black; border-left-color: red", 1, 0, 2},
             Case{"border: 6px double black", 1, 0, 1},
             // Percent radii on a box that is not square are elliptical.
             Case{"border: 2px solid black; border-radius: 20%", 1, 0, 1},
             Case{"border: 2px solid black; border-radius: 30px / 10px", 1, 0, 1},
             // Dashes on a rounded border follow the curve: triangles, not the toolkit's straight dashes.
             Case{"border: 2px dashed black; border-radius: 10px", 1, 0, 1},
         }) {
        Painted painted(root("width: 100px; height: 60px; " + c.border), c.zoom);
        if (c.border.find("dotted") != std::string::npos) {
            EXPECT_EQ(painted.triangle_paths(), 1u) << c.border;  // the three solid sides in one path
            EXPECT_GT(painted.quads(), 0u) << c.border;
            continue;
        }
        EXPECT_EQ(painted.quads(), c.quads) << c.border;
        EXPECT_EQ(painted.triangle_paths(), c.triangle_paths) << c.border;
    }
}

TEST(Painter, OutlinesGrowRoundCornersAndKeepSquareOnes) {
    for (auto [radius, outer] : {std::pair{"10px", 16.0f}, std::pair{"0", 0.0f}}) {
        Painted painted(root(std::string("width: 100px; height: 60px; outline-style: solid; outline-width: 2px; "
                                         "outline-offset: 4px; outline-color: blue; border-radius: ") +
                             radius));
        auto layers = painted.scene.all<RecordingScene::Layer>();
        ASSERT_FALSE(layers.empty());
        EXPECT_EQ(layers.back().bounds, (Rect{-6, -6, 112, 72}));
        auto triangles = painted.scene.all<RecordingScene::Triangles>();
        // One path: the four sides have one colour.
        ASSERT_EQ(triangles.size(), 1u);
        // The top band's outermost point at the top-left corner lies on the grown radius.
        float lowest_x = 1e9;
        for (const Point& p : triangles[0].points) {
            if (std::abs(p.y - (-6)) < 0.01f) lowest_x = std::min(lowest_x, p.x);
        }
        EXPECT_NEAR(lowest_x, -6 + outer, 0.01) << radius;
    }
}

TEST(Painter, ShownFollowsTheRoundedClipOfItsAncestors) {
    auto laid = testing::lay_out_page(root(
        "width: 100px; height: 100px; border-radius: 20px; overflow: hidden",
        "<div style=\"width: 100px; height: 100px\"></div><div style=\"margin: 40px; width: 10px; height: 10px\"></div>"));
    ASSERT_TRUE(laid.ok());
    auto& page = *laid.value();
    RecordingScene scene;
    Painter painter(page.document, *page.layout, scene);
    auto children = page.document.children(page.document.roots()[0]);
    const LayoutBox* covering = page.layout->get(children[0]);
    ASSERT_NE(covering, nullptr);
    ASSERT_TRUE(covering->round_clip.has_value());
    auto [rect, radii] = painter.shown(*covering, covering->rect, {0, 0, 0, 0});
    EXPECT_EQ(rect, (Rect{0, 0, 100, 100}));
    for (float r : radii) EXPECT_FLOAT_EQ(r, 20);
    // A box inside the clip away from its corners keeps its own radii.
    auto [inside, own] = painter.shown(*covering, Rect{40, 40, 10, 10}, {3, 3, 3, 3});
    EXPECT_EQ(inside, (Rect{40, 40, 10, 10}));
    for (float r : own) EXPECT_FLOAT_EQ(r, 3);
}

TEST(Painter, ClipsToTextAndHsla) {
    using D = design_core::Declarations;
    EXPECT_TRUE(clips_to_text(D{{"-webkit-background-clip", " text "}}));
    EXPECT_TRUE(clips_to_text(D{{"background-clip", "padding-box"}, {"-webkit-background-clip", "text"}}));
    EXPECT_FALSE(clips_to_text(D{{"background-clip", "text, border-box"}}));
    EXPECT_FALSE(clips_to_text(D{{"background-clip", "padding-box"}, {"background-clip", "text"}}));
    struct Case {
        Color rgba;
        Hsla hsla;
    };
    for (const Case& c : {Case{{1, 0, 0, 1}, {0, 1, 0.5f, 1}}, Case{{0, 1, 0, 1}, {1.0f / 3, 1, 0.5f, 1}},
                          Case{{0, 0, 1, 0.5f}, {2.0f / 3, 1, 0.5f, 0.25f}}, Case{{1, 1, 1, 1}, {0, 0, 1, 1}},
                          Case{{1, 0, 1, 1}, {5.0f / 6, 1, 0.5f, 1}}}) {
        float opacity = c.rgba.a == 0.5f ? 0.5f : 1.0f;
        Hsla got = hsla(c.rgba, opacity);
        EXPECT_NEAR(got.h, c.hsla.h, 1e-6);
        EXPECT_NEAR(got.s, c.hsla.s, 1e-6);
        EXPECT_NEAR(got.l, c.hsla.l, 1e-6);
        EXPECT_NEAR(got.a, c.hsla.a, 1e-6);
    }
}

TEST(BorderRings, CornersSplitByTheSideWidths) {
    Ring ring{{10, 10, 10, 10, 10, 10, 10, 10}, Rect{0, 0, 100, 60}, {10, 0, 10, 0}};
    // The top owns the whole top-left arc when the left side has no width: its path starts at the
    // arc's left end.
    std::vector<Point> top = ring.side_path(0, Insets{}, 5);
    ASSERT_EQ(top.size(), 12u);
    EXPECT_NEAR(top.front().x, 0, 1e-4);
    EXPECT_NEAR(top.front().y, 10, 1e-4);
    // Equal widths split at 45°.
    Ring even{{10, 10, 10, 10, 10, 10, 10, 10}, Rect{0, 0, 100, 60}, {4, 4, 4, 4}};
    std::vector<Point> side = even.side_path(0, Insets{}, 4);
    EXPECT_NEAR(side.front().x, 10 - 10 * std::cos(std::numbers::pi / 4), 1e-4);
    EXPECT_NEAR(side.front().y, 10 - 10 * std::sin(std::numbers::pi / 4), 1e-4);
    // Chords within a tenth of a device pixel: ⌈π/4 · √(10 r)⌉ for r device pixels, at most 64.
    EXPECT_EQ(arc_segments(even.radii, 1), 8);
    EXPECT_EQ(arc_segments(even.radii, 10), 25);
    EXPECT_EQ(arc_segments({4, 4, 4, 4, 4, 4, 4, 4}, 1), 5);
    EXPECT_EQ(arc_segments(even.radii, 100), 64);
    EXPECT_EQ(arc_segments({0, 0, 0, 0, 0, 0, 0, 0}, 1), 1);
    EXPECT_EQ(even.band(0, Insets{}, Insets{4, 4, 4, 4}, 4).size(), 9u * 2 * 3);
}

TEST(BorderRings, DotsDoublesAndShades) {
    Ring straight{{}, Rect{0, 0, 11, 40}, {1, 0, 0, 0}};
    // The top's centre line runs 11 long; at width 1 that is round(11 / 2) = 6 gaps, 7 dots... on a line
    // of 10 between the half-width insets of the zero-width sides there are 5 gaps and 6 dots.
    Ring ten{{}, Rect{0, 0, 10, 40}, {1, 0, 0, 0}};
    EXPECT_EQ(ten.dots(0, 1).size(), 6u);
    (void)straight;
    // Beside sides without a border the end dots stay inside the box, half a dot from its edges: an 8 px
    // top over 160 px has 11 dots from 4 to 156, as Chromium draws it.
    Ring top_only{{}, Rect{0, 0, 160, 80}, {8, 0, 0, 0}};
    const std::vector<Point> dots = top_only.dots(0, 1);
    ASSERT_EQ(dots.size(), 11u);
    EXPECT_NEAR(dots.front().x, 4, 1e-4);
    EXPECT_NEAR(dots.back().x, 156, 1e-4);
    EXPECT_NEAR(dots.front().y, 4, 1e-4);
    using S = BorderStyle;
    const Color black{0, 0, 0, 1};
    const std::array<Color, 4> colours{black, black, black, black};
    auto pieces = [&](S style, float width) {
        Ring ring{{}, Rect{0, 0, 100, 60}, {width, width, width, width}};
        return ring_pieces(ring, {style, style, style, style}, colours, 1);
    };
    EXPECT_EQ(pieces(S::Dotted, 0.8f).size(), 4u);  // solid bands
    EXPECT_TRUE(std::holds_alternative<TrianglesPiece>(pieces(S::Double, 2)[0]));
    EXPECT_EQ(std::get<TrianglesPiece>(pieces(S::Double, 2)[0]).triangles.size(), 3u * 2 * 3);
    EXPECT_EQ(std::get<TrianglesPiece>(pieces(S::Double, 3)[0]).triangles.size(), 2u * 3u * 2 * 3);
    EXPECT_EQ(pieces(S::Groove, 4).size(), 8u);
    // A double border is split in device pixels: 2 units at 2 device pixels each are 4 device pixels, a
    // stripe of 1, a gap of 2 and a stripe of 1, as Chromium draws it on a screen of scale 2; 1 unit there
    // is under 3 device pixels and solid.
    for (auto [width, scale, lines] : {std::tuple{2.0f, 2.0f, 2u}, std::tuple{1.0f, 2.0f, 1u},
                                       std::tuple{2.0f, 1.0f, 1u}, std::tuple{1.5f, 2.0f, 2u}}) {
        Ring ring{{}, Rect{0, 0, 100, 60}, {width, width, width, width}, scale};
        const std::vector<Piece> sides = ring_pieces(ring, {S::Double, S::Double, S::Double, S::Double}, colours, 1);
        ASSERT_EQ(sides.size(), 4u);
        const std::vector<Point>& top = std::get<TrianglesPiece>(sides[0]).triangles;
        std::set<float> rows;  // the top side's edges: its stripes' tops and bottoms
        for (const Point& p : top) rows.insert(p.y);
        EXPECT_EQ(rows.size(), 2 * lines) << width << " at " << scale;
        if (width == 2 && scale == 2) EXPECT_EQ(rows, (std::set<float>{0, 0.5f, 1.5f, 2}));
    }
    Ring transparent{{}, Rect{0, 0, 100, 60}, {2, 2, 2, 2}};
    EXPECT_TRUE(ring_pieces(transparent, {S::Solid, S::Solid, S::Solid, S::Solid},
                            {Color{0, 0, 0, 0}, Color{0, 0, 0, 0}, Color{0, 0, 0, 0}, Color{0, 0, 0, 0}}, 1)
                    .empty());

    EXPECT_EQ(shade(black, true), black);
    Color grey = shade(black, false);
    EXPECT_FLOAT_EQ(grey.r, 84 / 255.0f);
    const Color white{1, 1, 1, 1};
    EXPECT_EQ(shade(white, false), white);
    Color dark = shade(Color{200 / 255.0f, 100 / 255.0f, 50 / 255.0f, 0.5f}, true);
    // v = 200 / 256; multiplier = (v − 0.33) / v.
    double v = 200.0 / 256, m = (v - 0.33) / v;
    EXPECT_FLOAT_EQ(dark.r, float(std::floor(200 * m) / 255));
    EXPECT_FLOAT_EQ(dark.a, 0.5f);
}

// A rounded ring dotted alike on every side spaces its dots evenly around the whole outline; rounded dashes
// follow the curve.
TEST(BorderRings, RoundedDotsAndDashesRunAroundTheCurve) {
    using S = BorderStyle;
    const Color black{0, 0, 0, 1};
    const std::array<Color, 4> colours{black, black, black, black};
    Ring ring{{10, 10, 10, 10, 10, 10, 10, 10}, Rect{0, 0, 100, 60}, {2, 2, 2, 2}};
    // The centre line: 2 × (98 − 18) + 2 × (58 − 18) straight and four quarter circles of radius 9.
    const float perimeter = 2 * 80 + 2 * 40 + 2 * 3.14159265f * 9;
    auto pieces = ring_pieces(ring, {S::Dotted, S::Dotted, S::Dotted, S::Dotted}, colours, 32);
    ASSERT_EQ(pieces.size(), std::size_t(std::lround(perimeter / 4)));
    std::vector<Point> centres;
    for (const Piece& piece : pieces) centres.push_back(std::get<DotPiece>(piece).centre);
    for (std::size_t i = 1; i < centres.size(); ++i) {
        float step = std::hypot(centres[i].x - centres[i - 1].x, centres[i].y - centres[i - 1].y);
        EXPECT_NEAR(step, perimeter / float(centres.size()), 0.1f) << i;
    }
    // One side dotted apart from the others keeps the per-side dots.
    auto mixed = ring_pieces(ring, {S::Dotted, S::Solid, S::Solid, S::Solid}, colours, 32);
    EXPECT_TRUE(std::holds_alternative<TrianglesPiece>(mixed.back()));
    // Dashes on a rounded side are triangles whose points all lie within the side's band.
    auto dashed = ring_pieces(ring, {S::Dashed, S::Dashed, S::Dashed, S::Dashed}, colours, 32);
    ASSERT_EQ(dashed.size(), 4u);
    for (const Piece& piece : dashed) {
        const auto& triangles = std::get<TrianglesPiece>(piece).triangles;
        EXPECT_FALSE(triangles.empty());
        for (Point p : triangles) EXPECT_TRUE(p.x >= -0.01f && p.x <= 100.01f && p.y >= -0.01f && p.y <= 60.01f);
    }
    Ring square{{}, Rect{0, 0, 100, 60}, {2, 2, 2, 2}};
    EXPECT_TRUE(std::holds_alternative<DashedSidePiece>(
        ring_pieces(square, {S::Dashed, S::Dashed, S::Dashed, S::Dashed}, colours, 1)[0]));
}

// A rounded dashed ring is one dash pattern round its closed centre line from where the top side's straight
// part begins: measured in headless Chromium at device scale 4, a 200 × 100 box with a 1 px dashed border
// and radius 10 has its top dashes at x = 10 to 13, 15.02 to 18.02 and on every 5.02, and a gap before the
// first of them (the path's last gap).
TEST(BorderRings, RoundedDashesAreOnePatternRoundTheRing) {
    using S = BorderStyle;
    const Color black{0, 0, 0, 1};
    Ring ring{{10, 10, 10, 10, 10, 10, 10, 10}, Rect{0, 0, 200, 100}, {1, 1, 1, 1}};
    auto pieces = ring_pieces(ring, {S::Dashed, S::Dashed, S::Dashed, S::Dashed}, {black, black, black, black}, 32);
    ASSERT_EQ(pieces.size(), 4u);
    // The top side's dashes on its straight part, by their left and right ends.
    std::vector<std::pair<float, float>> top;
    const auto& triangles = std::get<TrianglesPiece>(pieces[0]).triangles;
    ASSERT_EQ(triangles.size() % 6, 0u);
    bool before_first = false;  // ink on the top-left corner's last 1.5 units of arc
    for (std::size_t i = 0; i < triangles.size(); i += 6) {
        float left = triangles[i].x, right = triangles[i].x;
        for (std::size_t j = i; j < i + 6; ++j) {
            left = std::min(left, triangles[j].x);
            right = std::max(right, triangles[j].x);
        }
        if (left >= 9.99f && right <= 190.01f) top.push_back({left, right});
        if (right > 8.5f && left < 9.99f) before_first = true;
    }
    std::sort(top.begin(), top.end());
    ASSERT_GE(top.size(), 30u);
    EXPECT_NEAR(top[0].first, 10, 0.01f);
    EXPECT_NEAR(top[0].second, 13, 0.01f);
    EXPECT_FALSE(before_first);
    for (std::size_t i = 1; i < 10; ++i) {
        EXPECT_NEAR(top[i].first - top[i - 1].first, 5.02f, 0.05f) << i;
        EXPECT_NEAR(top[i].second - top[i].first, 3, 0.01f) << i;
    }
}

// Cut at a device resolution, a ring's corners are a browser's chords: every chord point lies on or at most
// a fifth of a device pixel inside its curve, the sides' bands tile the ring between the outer and inner
// chord polygons exactly (the corners split between sides of unequal widths, whose chord counts differ), and
// the fill covers the outer polygon.
TEST(BorderRings, ChordCutCornersTileTheRing) {
    auto area_of = [](const std::vector<Point>& polygon) {
        double sum = 0;
        for (std::size_t i = 0; i < polygon.size(); ++i) {
            const Point a = polygon[i], b = polygon[(i + 1) % polygon.size()];
            sum += double(a.x) * b.y - double(b.x) * a.y;
        }
        return std::abs(sum) / 2;
    };
    auto triangles_area = [](const std::vector<Point>& t) {
        double sum = 0;
        for (std::size_t i = 0; i + 2 < t.size(); i += 3)
            sum += std::abs(double(t[i + 1].x - t[i].x) * (t[i + 2].y - t[i].y) -
                            double(t[i + 2].x - t[i].x) * (t[i + 1].y - t[i].y)) / 2;
        return sum;
    };
    for (float px : {1.0f, 2.0f, 3.5f}) {
        Ring ring{{50, 20, 40, 16, 12, 30, 0, 0}, Rect{2, 3, 120, 60}, {6, 2, 9, 4}, px};
        const Insets inner{6, 2, 9, 4};
        std::vector<Point> outer_polygon, inner_polygon;
        std::vector<Point> bands;
        for (int k = 0; k < 4; ++k) {
            for (const auto& [point, progress] : ring.side_chords(k, Insets{})) outer_polygon.push_back(point);
            for (const auto& [point, progress] : ring.side_chords(k, inner)) inner_polygon.push_back(point);
            const std::vector<Point> band = ring.band(k, Insets{}, inner, 1);
            bands.insert(bands.end(), band.begin(), band.end());
        }
        const double ring_area = area_of(outer_polygon) - area_of(inner_polygon);
        EXPECT_NEAR(triangles_area(bands), ring_area, 1e-3 * ring_area) << px;
        EXPECT_NEAR(triangles_area(ring.fill(1)), area_of(outer_polygon), 1e-3 * ring_area) << px;
        // The top-left outer arc: centre (52, 23), radii 50 and 20.
        for (const auto& [p, progress] : ring.side_chords(0, Insets{})) {
            if (!(p.x < 52 && p.y < 23)) continue;
            const double u = (p.x - 52) / 50.0, v = (p.y - 23) / 20.0, r = std::hypot(u, v);
            // Distance inside the curve along the ray from the centre, in device pixels.
            const double inside = (1 - r) * std::hypot(u * 50, v * 20) / r * px;
            EXPECT_GE(inside, -0.02) << px;  // the quadratics stray outside the conic by a hair
            EXPECT_LE(inside, 0.2) << px;
        }
    }
}

TEST(BorderRings, WhenAPlainQuadDraws) {
    using S = BorderStyle;
    const Color black{0, 0, 0, 1}, red{1, 0, 0, 1};
    struct Case {
        std::array<float, 4> widths;
        std::array<S, 4> styles;
        std::array<Color, 4> colours;
        bool quad;
    };
    for (const Case& c : {
             Case{{2, 2, 2, 2}, {S::Dashed, S::Dashed, S::Dashed, S::Dashed}, {black, black, black, black}, true},
             Case{{2, 2, 2, 2}, {S::Dashed, S::Dashed, S::Dashed, S::Dashed}, {black, red, black, black}, false},
             Case{{0.5f, 0.5f, 0.5f, 0.5f}, {S::Dotted, S::Dotted, S::Dotted, S::Dotted}, {black, red, black, red}, true},
             Case{{0, 0, 0, 0}, {S::Double, S::Double, S::Double, S::Double}, {black, red, black, red}, true},
             Case{{2, 0, 2, 2}, {S::Solid, S::Dotted, S::Solid, S::Solid}, {black, red, black, black}, true},
             Case{{2, 2, 2, 2}, {S::Solid, S::None, S::Solid, S::Double}, {black, black, black, black}, false},
         }) {
        EXPECT_EQ(quad_can_draw(c.widths, c.styles, c.colours), c.quad);
    }
}

TEST(Snapshot, SizesAndStraightAlpha) {
    olvik::testing::qt_application();
    auto laid = testing::lay_out_page(root("width: 100px; height: 50px; background-color: rgba(0, 0, 255, 0.5); border-radius: 10px"));
    ASSERT_TRUE(laid.ok());
    auto& page = *laid.value();
    exports::SnapshotOptions options;
    options.region = Rect{0, 0, 100.2f, 50};
    options.scale = 2;
    auto picture = exports::render_region({page.document, *page.layout}, options);
    ASSERT_TRUE(picture.ok());
    EXPECT_EQ(picture->width, 201u);
    EXPECT_EQ(picture->height, 100u);
    // The middle is the colour at half alpha, unpremultiplied; the corner outside the radius is empty.
    const std::uint8_t* middle = &picture->pixels[(50 * 201 + 100) * 4];
    EXPECT_EQ(middle[2], 255);
    EXPECT_NEAR(middle[3], 128, 1);
    EXPECT_EQ(picture->pixels[3], 0);
    options.region = Rect{0, 0, 0, 0};
    auto empty = exports::render_region({page.document, *page.layout}, options);
    ASSERT_TRUE(empty.ok());
    EXPECT_EQ(empty->width, 1u);
    options.region = Rect{0, 0, std::nanf(""), 10};
    auto bad = exports::render_region({page.document, *page.layout}, options);
    ASSERT_FALSE(bad.ok());
    EXPECT_TRUE(bad.error().starts_with("could not open an offscreen window: "));

    RgbaImage pixels{3, 1, {64, 32, 0, 128, 10, 20, 30, 0, 200, 100, 50, 100}};
    exports::unpremultiply(pixels);
    EXPECT_EQ(pixels.pixels, (std::vector<std::uint8_t>{128, 64, 0, 128, 10, 20, 30, 0, 255, 255, 128, 100}));
}

}  // namespace
}  // namespace olvik::paint

namespace olvik::compare {
namespace {

RgbaImage filled(std::uint32_t w, std::uint32_t h, std::array<std::uint8_t, 4> rgba) {
    RgbaImage image = RgbaImage::blank(w, h);
    for (std::size_t i = 0; i < image.pixels.size(); i += 4) std::copy(rgba.begin(), rgba.end(), &image.pixels[i]);
    return image;
}

TEST(Compare, IdenticalOppositeAndTransparent) {
    RgbaImage reference = filled(20, 10, {0, 0, 0, 255});
    Comparison same = diff(reference, reference, 0.1f);
    EXPECT_EQ(same.differing_share, 0);
    EXPECT_EQ(same.mean_difference, 0);
    EXPECT_FALSE(same.bounds.has_value());
    EXPECT_TRUE(same.regions.empty());
    EXPECT_EQ(same.overlay.pixels[0], 170);  // black at a third of its contrast: 255 − 255 / 3
    Comparison opposite = diff(filled(20, 10, {255, 255, 255, 255}), reference, 0.1f);
    EXPECT_EQ(opposite.differing_share, 1);
    EXPECT_EQ(opposite.mean_difference, 1);
    EXPECT_EQ(opposite.bounds, (Bounds{0, 0, 20, 10}));
    ASSERT_EQ(opposite.regions.size(), 8u);
    EXPECT_EQ(opposite.regions[1].x, 2u);  // row by row among equals
    EXPECT_EQ(opposite.overlay.pixels[0], 230);
    Comparison clear = diff(filled(4, 4, {0, 0, 0, 0}), filled(4, 4, {255, 255, 255, 255}), 0.0f);
    EXPECT_EQ(clear.differing_share, 0);
}

TEST(Compare, ThresholdAndTheNinthColumn) {
    RgbaImage reference = filled(10, 10, {100, 100, 100, 255});
    for (auto [delta, differs] : {std::pair{25, false}, std::pair{26, true}}) {
        RgbaImage rendering = reference;
        rendering.pixels[0] = std::uint8_t(100 + delta);
        EXPECT_EQ(diff(rendering, reference, 0.1f).differing_share > 0, differs) << delta;
    }
    RgbaImage wide = filled(1001, 500, {255, 255, 255, 255});
    RgbaImage rendering = wide;
    rendering.pixels[(std::size_t(7) * 1001 + 1000) * 4] = 0;
    Comparison result = diff(rendering, wide, 0.1f);
    ASSERT_EQ(result.regions.size(), 1u);
    EXPECT_EQ(result.regions[0].x, 1000u);
    EXPECT_EQ(result.regions[0].w, 1u);
    EXPECT_DOUBLE_EQ(result.regions[0].share, 1.0 / 125);
    EXPECT_EQ(result.bounds, (Bounds{1000, 7, 1, 1}));
    // A rendering of another size is resized first; the overlay has the reference's size.
    Comparison resized = diff(filled(500, 250, {255, 255, 255, 255}), wide, 0.1f);
    EXPECT_EQ(resized.overlay.width, 1001u);
    EXPECT_EQ(resized.differing_share, 0);
    Comparison empty = diff(wide, RgbaImage{}, 0.1f);
    EXPECT_TRUE(empty.regions.empty());
    EXPECT_EQ(empty.differing_share, 0);
}


// A noisy opaque picture from a 31-bit LCG, so that resampling and differences are not trivial.
RgbaImage noise(std::uint32_t w, std::uint32_t h, std::uint32_t seed) {
    RgbaImage image = RgbaImage::blank(w, h);
    std::uint32_t state = seed;
    for (std::size_t i = 0; i < image.pixels.size(); ++i) {
        state = (state * 1103515245u + 12345u) & 0x7fffffffu;
        // Smooth across a row with noise on top, as rendered pictures are.
        const std::size_t x = (i / 4) % w;
        image.pixels[i] = i % 4 == 3 ? 255 : std::uint8_t((x * 255 / w + (state >> 16) % 64) % 256);
    }
    return image;
}

QString save_png(const RgbaImage& image, const QString& path) {
    QImage(image.pixels.data(), int(image.width), int(image.height), int(image.width * 4), QImage::Format_RGBA8888)
        .convertToFormat(QImage::Format_RGB888)
        .save(path);
    return path;
}

std::string run(const std::string& command) {
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[256];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    ::pclose(pipe);
    return out;
}

// ImageMagick judges the mean difference (compare -metric MAE) and the triangle resize.
TEST(Compare, AgreesWithImageMagick) {
    (void)testing::qt_application();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const RgbaImage a = noise(201, 100, 7), b = noise(201, 100, 8);
    const std::string pa = save_png(a, dir.filePath("a.png")).toStdString();
    const std::string pb = save_png(b, dir.filePath("b.png")).toStdString();
    // "compare" prints "absolute (normalised)" on its error stream.
    const std::string mae = run("/usr/bin/compare -metric MAE '" + pa + "' '" + pb + "' null: 2>&1");
    const auto open = mae.find('(');
    ASSERT_NE(open, std::string::npos) << "ImageMagick's compare is not installed: " << mae;
    EXPECT_NEAR(diff(a, b, 0.1f).mean_difference, std::stod(mae.substr(open + 1)), 1e-4);

    for (auto [w, h] : {std::pair{64u, 32u}, std::pair{500u, 250u}, std::pair{201u, 37u}}) {
        const std::string out = dir.filePath("r.png").toStdString();
        run("/usr/bin/convert '" + pa + "' -filter Triangle -resize " + std::to_string(w) + "x" + std::to_string(h) +
            "! '" + out + "'");
        QImage theirs = QImage(QString::fromStdString(out)).convertToFormat(QImage::Format_RGBA8888);
        ASSERT_EQ(theirs.width(), int(w));
        ASSERT_EQ(theirs.height(), int(h));
        const RgbaImage ours = resize_triangle(a, w, h);
        int worst = 0;
        for (std::uint32_t y = 0; y < h; ++y)
            for (std::uint32_t x = 0; x < w * 4; ++x)
                worst = std::max(worst, std::abs(int(ours.pixels[y * w * 4 + x]) - int(theirs.constScanLine(int(y))[x])));
        EXPECT_LE(worst, 2) << w << "x" << h;
    }
}

}  // namespace
}  // namespace olvik::compare
