// Floats over the fixed-advance shaper (10 px a character): placement beside earlier floats, clearance,
// enclosing heights, boxes and text beside floats, and the passes that settle them.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "design-core/layout/engine.h"
#include "design-core/text/leaf.h"
#include "engine_test_fixture.h"

using namespace design_core;
using design_core::testing::add_node;
using design_core::testing::add_root;
using design_core::testing::add_text;

namespace {

struct Fixture : design_core::testing::EngineFixture {
    Point offset(NodeId id) const { return engine.float_offsets().at(id); }
};

}  // namespace

TEST(Floats, LeftFloatsBesideAndBelowEachOther) {
    Fixture f;
    const NodeId root = add_root(f.doc, "width: 250px", {10, 20});
    const NodeId a = add_node(f.doc, root, "div", "float: left; width: 100px; height: 50px");
    const NodeId b = add_node(f.doc, root, "div", "float: left; width: 100px; height: 80px");
    const NodeId c = add_node(f.doc, root, "div", "float: left; width: 100px; height: 30px");
    f.update();
    EXPECT_EQ(f.offset(a), (Point{0, 0}));
    EXPECT_EQ(f.offset(b), (Point{100, 0}));
    EXPECT_EQ(f.offset(c), (Point{0, 80}));
    EXPECT_EQ(f.rect(c), (Rect{10, 100, 100, 30}));
    ASSERT_EQ(f.engine.container_floats().at(root).size(), 3u);
    EXPECT_EQ(f.engine.container_floats().at(root)[2].margin_box, (Rect{10, 100, 100, 30}));
    // The canvas root encloses its floats.
    EXPECT_FLOAT_EQ(f.rect(root).h, 110);
}

TEST(Floats, RightFloatsAndWideFloats) {
    struct Case {
        const char* container;
        const char* style;
        Point offset;
    };
    const Case cases[] = {
        {"width: 300px", "float: right; width: 80px; margin: 0 10px; height: 5px", {210, 0}},
        {"width: 300px; padding: 0 7px", "float: left; width: 400px; height: 5px", {7, 0}},
        {"width: 300px", "float: right; width: 400px; height: 5px", {-100, 0}},
    };
    for (const Case& c : cases) {
        Fixture f;
        const NodeId root = add_root(f.doc, c.container);
        const NodeId fl = add_node(f.doc, root, "div", c.style);
        f.update();
        EXPECT_EQ(f.offset(fl), c.offset) << c.style;
    }
}

TEST(Floats, FitToleranceAndFloors) {
    Fixture f;
    const NodeId root = add_root(f.doc, "width: 250px");
    add_node(f.doc, root, "div", "float: left; width: 100px; height: 50px");
    const NodeId close = add_node(f.doc, root, "div", "float: left; width: 150.005px; height: 20px");
    const NodeId para = add_text(f.doc, root, "text", "height: 60px; margin-bottom: 5px; clear: both");
    const NodeId after = add_node(f.doc, root, "div", "float: right; width: 10px; height: 10px");
    const NodeId next = add_node(f.doc, root, "div", "float: left; width: 300px; height: 10px");
    f.update();
    EXPECT_EQ(f.offset(close), (Point{100, 0}));
    const float below_para = f.rect(para).y + f.rect(para).h + 5 - f.rect(root).y;
    EXPECT_FLOAT_EQ(f.offset(after).y, below_para);
    // The wide float does not fit beside the right one and goes below it, never above it.
    EXPECT_FLOAT_EQ(f.offset(next).y, below_para + 10);
}

TEST(Floats, ClearLeftAndClearRight) {
    Fixture f;
    const NodeId root = add_root(f.doc, "width: 400px");
    add_node(f.doc, root, "div", "float: left; width: 100px; height: 80px");
    add_node(f.doc, root, "div", "float: left; width: 100px; height: 30px");
    const NodeId left = add_node(f.doc, root, "div", "float: left; clear: left; width: 50px; height: 10px");
    const NodeId right = add_node(f.doc, root, "div", "float: left; clear: right; width: 50px; height: 10px");
    f.update();
    EXPECT_EQ(f.offset(left), (Point{0, 80}));
    EXPECT_EQ(f.offset(right), (Point{50, 80}));
}

TEST(Floats, EnclosingHeights) {
    struct Case {
        const char* root;
        float height;
    };
    const Case cases[] = {{"width: 200px", 300},
                          {"width: 200px; padding: 10px; border: 2px solid #000", 324},
                          {"width: 200px; height: 40px", 40}};
    for (const Case& c : cases) {
        Fixture f;
        const NodeId root = add_root(f.doc, c.root);
        add_node(f.doc, root, "div", "float: left; width: 50px; height: 280px; margin: 10px 0");
        f.update();
        EXPECT_FLOAT_EQ(f.rect(root).h, c.height) << c.root;
    }
    // A block without its own formatting context does not grow; one that clips does.
    Fixture f;
    const NodeId root = add_root(f.doc, "width: 200px");
    const NodeId plain = add_node(f.doc, root, "div", "");
    add_node(f.doc, plain, "div", "float: left; width: 50px; height: 100px");
    const NodeId clipping = add_node(f.doc, root, "div", "overflow: hidden");
    add_node(f.doc, clipping, "div", "float: left; width: 50px; height: 100px");
    f.update();
    EXPECT_FLOAT_EQ(f.rect(plain).h, 0);
    EXPECT_FLOAT_EQ(f.rect(clipping).h, 100);
}

TEST(Floats, TextFlowsAroundAFloat) {
    Fixture f;
    const NodeId root = add_root(f.doc, "width: 300px; line-height: 20px");
    add_node(f.doc, root, "div", "float: left; width: 100px; height: 30px; margin-right: 20px");
    const NodeId text = add_text(f.doc, root, "aaaa bbbb cccc dddd eeee ffff gggg", "padding-left: 20px");
    f.update();
    const std::vector<Exclusion>& bands = f.engine.float_fix().exclusions.at(text);
    ASSERT_EQ(bands.size(), 1u);
    EXPECT_EQ(bands[0], (Exclusion{0, 30, 100, 0}));
    // The first two lines start right of the float; the third is below it.
    const TextBox& t = *f.engine.get(text)->text;
    ASSERT_GE(t.layout->lines.size(), 3u);
    EXPECT_FLOAT_EQ(t.layout->lines[0].x, 100);
    EXPECT_FLOAT_EQ(t.layout->lines[1].x, 100);
    EXPECT_FLOAT_EQ(t.layout->lines[2].x, 0);
    EXPECT_EQ(f.engine.last_update().layout_passes, 2);
}

TEST(Floats, OwnFormattingContextShiftsBeside) {
    Fixture f;
    const NodeId root = add_root(f.doc, "width: 300px; padding-left: 50px");
    add_node(f.doc, root, "div", "float: left; width: 100px; height: 30px");
    const NodeId box = add_node(f.doc, root, "div", "overflow: hidden; height: 20px");
    add_text(f.doc, box, "inside");
    f.update();
    EXPECT_EQ(f.engine.float_fix().side_shifts.at(box), (std::pair<float, float>{100, 0}));
    EXPECT_FLOAT_EQ(f.rect(box).x, 150);
    EXPECT_FLOAT_EQ(f.rect(box).w, 150);
    EXPECT_TRUE(f.engine.float_fix().exclusions.empty());
}

// A box with its own formatting context that has no room beside the floats goes below them, float bottom
// by float bottom, to the first place its narrowest border box and margins fit for its whole height.
TEST(Floats, OwnFormattingContextBelowFloatsWithoutRoom) {
    // Side by side: 100 x 30 at x 0, 50 x 60 at x 100. One below the other: 100 x 30, then 250 x 20 at y 30.
    const std::vector<const char*> side_by_side = {"width: 100px; height: 30px", "width: 50px; height: 60px"};
    const std::vector<const char*> stacked = {"width: 100px; height: 30px", "width: 250px; height: 20px"};
    struct Case {
        const char* name;
        std::vector<const char*> floats;
        const char* box;
        Rect rect;
    };
    const Case cases[] = {
        {"room beside", side_by_side, "overflow: hidden; height: 20px", {150, 0, 150, 20}},
        {"a fixed width", side_by_side, "overflow: hidden; width: 250px; height: 20px", {0, 60, 250, 20}},
        {"a minimum width and a margin", side_by_side,
         "overflow: hidden; min-width: 150px; margin-left: 60px; height: 20px", {60, 60, 240, 20}},
        {"padding wider than the room", side_by_side, "overflow: hidden; padding: 0 130px", {0, 60, 300, 0}},
        {"room beside the first float", stacked, "overflow: hidden; width: 180px; height: 20px", {100, 0, 180, 20}},
        {"too tall for the room beside the first float", stacked, "overflow: hidden; width: 180px; height: 40px",
         {0, 50, 180, 40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        const NodeId root = add_root(f.doc, "width: 300px");
        for (const char* fl : c.floats) add_node(f.doc, root, "div", std::string("float: left; ") + fl);
        const NodeId box = add_node(f.doc, root, "div", c.box);
        f.update();
        EXPECT_EQ(f.rect(box), c.rect);
    }
}

TEST(Floats, ClearanceOverPercentageAndAutoMargins) {
    for (const char* margin : {"10%", "auto", "4px"}) {
        Fixture f;
        const NodeId root = add_root(f.doc, "width: 300px");
        add_node(f.doc, root, "div", "float: left; width: 100px; height: 50px");
        const NodeId block = add_node(f.doc, root, "div", std::string("clear: left; height: 10px; margin-top: ") + margin);
        f.update();
        const float clearance = f.engine.float_fix().clearances.at(block);
        const box_layout::BoxStyle& style = f.engine.tree().style(f.engine.entry(block)->platform_node);
        // A percentage margin, and an automatic one (0 in block flow), give way to the clearance.
        EXPECT_EQ(style.margin.top.kind, box_layout::Dimension::Kind::Length) << margin;
        if (std::string(margin) == "4px") EXPECT_FLOAT_EQ(style.margin.top.value, 4 + clearance);
        else EXPECT_FLOAT_EQ(style.margin.top.value, clearance) << margin;
        EXPECT_GE(f.rect(block).y, 50 - 0.5f) << margin;
    }
}

TEST(Floats, PercentageWidthOfAFloat) {
    Fixture f;
    const NodeId root = add_root(f.doc, "width: 300px; padding: 0 10px");
    const NodeId fl = add_node(f.doc, root, "div", "float: left; width: 50%; height: 10px");
    f.update();
    EXPECT_FLOAT_EQ(f.rect(fl).w, 140);
}

TEST(Floats, PassesAndTheReset) {
    Fixture f;
    const NodeId root = add_root(f.doc, "width: 300px");
    const NodeId plain = add_node(f.doc, root, "div", "height: 10px");
    f.update();
    EXPECT_EQ(f.engine.last_update().layout_passes, 1);
    const NodeId fl = add_node(f.doc, root, "div", "float: left; width: 10px; height: 100px");
    f.update();
    EXPECT_FLOAT_EQ(f.rect(root).h, 110);
    EXPECT_EQ(f.engine.last_update().layout_passes, 2);
    // An edit elsewhere with the fix settled: the reset, then two passes.
    f.doc.node_mut(plain)->style.set("height", "12px");
    f.update();
    EXPECT_EQ(f.engine.last_update().layout_passes, 2);
    EXPECT_FLOAT_EQ(f.rect(root).h, 112);
    // Without floats the fix empties and the root shrinks back.
    f.doc.remove(fl);
    f.update();
    EXPECT_TRUE(f.engine.float_fix().empty());
    EXPECT_FLOAT_EQ(f.rect(root).h, 12);
}

TEST(Floats, TenThousandFloatsInBoundedTime) {
    Fixture f;
    const NodeId root = add_root(f.doc, "width: 1000px");
    for (int i = 0; i < 10000; ++i)
        add_node(f.doc, root, "div", "float: " + std::string(i % 3 ? "left" : "right") + "; width: " +
                                         std::to_string(10 + i % 7 * 10) + "px; height: " + std::to_string(5 + i % 5) + "px");
    f.update();
    EXPECT_EQ(f.engine.container_floats().at(root).size(), 10000u);
    EXPECT_GT(f.rect(root).h, 100);
}

TEST(Floats, NaNSizesMakeNoCorrection) {
    Fixture f;
    const NodeId root = add_root(f.doc, "width: 300px");
    add_node(f.doc, root, "div", "float: left; width: 10px; height: calc(1px * 1e39)");
    add_node(f.doc, root, "div", "float: left; width: 10px; height: 10px");
    f.update();
    EXPECT_LE(f.engine.last_update().layout_passes, 8);
}

// A clearing box moves below the floats it clears by however little they reach past it: a clearfix
// after a body a fraction of a pixel shorter than its float (a media object's avatar) ends the container at
// the float's bottom.
TEST(Floats, ClearanceOfAFractionOfAPixel) {
    struct Case {
        const char* body;
        float height;
    } cases[] = {{"height: 30px", 40}, {"height: 39.5px", 40}, {"height: 39.9px", 40}, {"height: 39.99px", 40},
                 {"height: 40px", 40}, {"height: 40.25px", 40.25f}};
    for (const Case& c : cases) {
        Fixture f;
        const NodeId root = add_root(f.doc, "width: 300px");
        const NodeId media = add_node(f.doc, root, "div", "");
        add_node(f.doc, media, "div", "float: left; width: 40px; height: 40px");
        add_node(f.doc, media, "div", std::string("overflow: hidden; ") + c.body);
        add_node(f.doc, media, "div", "clear: both");
        f.update();
        EXPECT_FLOAT_EQ(f.rect(media).h, c.height) << c.body;
    }
}

// A float that reaches below its container goes on beside what follows the container in the same
// formatting context: a later section's box with its own formatting context keeps out of it and its text
// flows around it. A container with a formatting context of its own keeps its floats in.
TEST(Floats, FloatsReachPastTheirContainer) {
    struct Case {
        const char* first;
        const char* later;
        float x, width;
    } cases[] = {
        {"", "overflow: hidden", 0, 200},
        {"overflow: hidden", "overflow: hidden", 0, 300},
        {"display: flow-root", "overflow: hidden", 0, 300},
    };
    for (const Case& c : cases) {
        Fixture f;
        const NodeId root = add_root(f.doc, "width: 300px");
        const NodeId first = add_node(f.doc, root, "section", c.first);
        add_node(f.doc, first, "div", "float: right; width: 100px; height: 80px");
        add_text(f.doc, first, "ab");
        const NodeId second = add_node(f.doc, root, "section", "");
        const NodeId box = add_node(f.doc, second, "div", c.later);
        add_text(f.doc, box, "cd");
        f.update();
        EXPECT_FLOAT_EQ(f.rect(box).x, c.x) << c.first << " / " << c.later;
        EXPECT_FLOAT_EQ(f.rect(box).w, c.width) << c.first << " / " << c.later;
    }
    // Text in a later section flows around it.
    Fixture f;
    const NodeId root = add_root(f.doc, "width: 300px");
    const NodeId first = add_node(f.doc, root, "section", "");
    add_node(f.doc, first, "div", "float: left; width: 100px; height: 80px");
    const NodeId second = add_node(f.doc, root, "section", "");
    const NodeId text = add_text(f.doc, second, "ab");
    f.update();
    ASSERT_TRUE(f.engine.get(text)->text);
    EXPECT_FLOAT_EQ(f.engine.get(text)->text->layout->lines[0].x, 100);
}

// A box with its own formatting context keeps out of the floats of every container that reaches it at
// once: the avatar beside it and a figure floated in the section above both narrow a media body.
TEST(Floats, BoxKeepsOutOfTheFloatsOfTwoContainers) {
    Fixture f;
    const NodeId root = add_root(f.doc, "width: 300px");
    const NodeId first = add_node(f.doc, root, "section", "");
    add_node(f.doc, first, "div", "float: right; width: 100px; height: 80px");
    add_text(f.doc, first, "ab");
    const NodeId second = add_node(f.doc, root, "section", "");
    const NodeId media = add_node(f.doc, second, "div", "");
    add_node(f.doc, media, "div", "float: left; width: 40px; height: 40px");
    const NodeId body = add_node(f.doc, media, "div", "overflow: hidden");
    add_text(f.doc, body, "cd");
    f.update();
    EXPECT_FLOAT_EQ(f.rect(body).x, 40);
    EXPECT_FLOAT_EQ(f.rect(body).w, 160);
}

// A box that clears a float reaching below its container is given clearance, whether it follows the
// container or stands inside what follows it.
TEST(Floats, ClearancePastFloatsOfAnEarlierContainer) {
    struct Case {
        const char* name;
        bool nested;
    } cases[] = {{"a later sibling clears", false}, {"a box inside a later sibling clears", true}};
    for (const Case& c : cases) {
        Fixture f;
        const NodeId root = add_root(f.doc, "width: 300px");
        const NodeId first = add_node(f.doc, root, "section", "");
        add_node(f.doc, first, "div", "float: left; width: 100px; height: 80px");
        add_text(f.doc, first, "ab");
        const NodeId parent = c.nested ? add_node(f.doc, root, "section", "") : root;
        const NodeId clearing = add_node(f.doc, parent, "div", "clear: both; height: 10px");
        f.update();
        EXPECT_FLOAT_EQ(f.rect(clearing).y, 80) << c.name;
    }
}

// A float in a box that floats of its formatting context reach into goes beside them: the avatar of a
// note under a figure floated to the same side stands right of the figure (left of it on the right side).
TEST(Floats, FloatGoesBesideTheFloatsReachingIntoItsContainer) {
    struct Case {
        const char* side;
        float x;
    } cases[] = {{"left", 100}, {"right", 160}};
    for (const Case& c : cases) {
        Fixture f;
        const NodeId root = add_root(f.doc, "width: 300px");
        add_node(f.doc, root, "div", std::string("width: 100px; height: 80px; float: ") + c.side);
        const NodeId note = add_node(f.doc, root, "div", "");
        const NodeId avatar = add_node(f.doc, note, "div", std::string("width: 40px; height: 40px; float: ") + c.side);
        add_text(f.doc, note, "ab");
        f.update();
        EXPECT_FLOAT_EQ(f.rect(avatar).x, c.x) << c.side;
    }
}

// Floats with percentage margins keep them beside such a float: the first moves past it by its own
// margin too, and the next one stands its margins further on.
TEST(Floats, FloatsKeepTheirPercentageMarginsBesideAnOuterFloat) {
    Fixture f;
    const NodeId root = add_root(f.doc, "width: 300px");
    add_node(f.doc, root, "div", "float: left; width: 100px; height: 80px");
    const NodeId cards = add_node(f.doc, root, "div", "");
    const NodeId first = add_node(f.doc, cards, "div", "float: left; width: 30%; height: 20px; margin: 0 1%");
    const NodeId second = add_node(f.doc, cards, "div", "float: left; width: 30%; height: 20px; margin: 0 1%");
    f.update();
    EXPECT_FLOAT_EQ(f.rect(first).x, 103);
    EXPECT_FLOAT_EQ(f.rect(second).x, 199);
}

// Notes (an avatar floated beside a body with its own formatting context, no clearfix) beside a tall
// figure: each avatar goes beside the one above it when that one reaches down into its note, each body
// beside both, as Chromium places them. Later notes add no pass (one pass corrects every sibling), so the
// chain of eight settles well before the bound on passes.
TEST(Floats, NotesBesideATallFigureSettle) {
    Fixture f;
    const NodeId root = add_root(f.doc, "width: 420px");
    add_node(f.doc, root, "div", "float: right; width: 160px; height: 360px; margin: 0 0 8px 12px");
    add_node(f.doc, root, "div", "height: 18px; margin-bottom: 12px");
    const float heights[] = {20, 40, 60, 60, 20, 40, 60, 40};
    std::vector<NodeId> avatars;
    std::vector<NodeId> bodies;
    for (float h : heights) {
        const NodeId note = add_node(f.doc, root, "div", "margin-bottom: 8px");
        avatars.push_back(add_node(f.doc, note, "div", "float: left; width: 32px; height: 32px; margin-right: 8px"));
        bodies.push_back(add_node(f.doc, note, "div", "overflow: hidden; height: " + std::to_string(int(h)) + "px"));
    }
    f.update();
    const Rect want_avatars[] = {{0, 30, 32, 32},  {40, 58, 32, 32},  {0, 106, 32, 32}, {0, 174, 32, 32},
                                 {0, 242, 32, 32}, {40, 270, 32, 32}, {0, 318, 32, 32}, {0, 386, 32, 32}};
    const float want_body_x[] = {40, 80, 40, 40, 40, 80, 40, 40};
    for (std::size_t i = 0; i < avatars.size(); ++i) {
        EXPECT_EQ(f.rect(avatars[i]), want_avatars[i]) << i;
        const Rect body = f.rect(bodies[i]);
        EXPECT_FLOAT_EQ(body.x, want_body_x[i]) << i;
        EXPECT_FLOAT_EQ(body.w, (i + 1 < avatars.size() ? 248 : 420) - want_body_x[i]) << i;  // the figure's edge
    }
    EXPECT_LT(f.engine.last_update().layout_passes, 12);
}
