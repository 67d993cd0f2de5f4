// Box placement and text placement over the fixed-advance shaper (10 px a
// character; ascent 12, descent 4): canvas positions, radii, clips, round clips, alignment shifts, the
// button centring, first baselines, the ellipsis, text origins and inline objects on their placeholders.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "design-core/layout/engine.h"
#include "design-core/layout/text_place.h"
#include "design-core/ops/geometry.h"
#include "engine_test_fixture.h"

using namespace design_core;
using design_core::testing::add_node;
using design_core::testing::add_root;
using design_core::testing::add_text;

namespace {

using Fixture = design_core::testing::EngineFixture;

// The label goes into each failure message, so that a test looping over a table shows which row
// failed.
void expect_rect(const Rect& r, float x, float y, float w, float h, const char* what = "") {
    EXPECT_NEAR(r.x, x, 1e-3) << what;
    EXPECT_NEAR(r.y, y, 1e-3) << what;
    EXPECT_NEAR(r.w, w, 1e-3) << what;
    EXPECT_NEAR(r.h, h, 1e-3) << what;
}

}  // namespace

TEST(Place, RootAtItsCanvasPosition) {
    Fixture f;
    // A root's margin is reported but does not shift it from its canvas position. The child's
    // margin counts inside the root, so its top is -75 + 5 = -70.
    const NodeId root = add_root(f.doc, "width: 100px; height: 40px; margin: 30px", {250, -75});
    const NodeId child = add_node(f.doc, root, "div", "height: 10px; margin-top: 5px");
    f.update();
    expect_rect(f.box(root).rect, 250, -75, 100, 40);
    expect_rect(f.box(child).rect, 250, -70, 100, 10);
    EXPECT_EQ(f.box(root).margin, (std::array<float, 4>{30, 30, 30, 30}));
    // The child lies inside the root and nothing casts a shadow, so the painted bounds equal the
    // box.
    EXPECT_EQ(f.box(root).bounds, f.box(root).rect);
}

TEST(Place, BordersPaddingAndMarginsTopRightBottomLeft) {
    Fixture f;
    // All eight widths differ, so two swapped sides can't pass unnoticed.
    const NodeId root = add_root(
        f.doc, "width: 100px; border-style: solid; border-width: 1px 2px 3px 4px; padding: 5px 6px 7px 8px");
    f.update();
    EXPECT_EQ(f.box(root).border, (std::array<float, 4>{1, 2, 3, 4}));
    EXPECT_EQ(f.box(root).padding, (std::array<float, 4>{5, 6, 7, 8}));
}

TEST(Place, CornerRadii) {
    Fixture f;
    const NodeId root = add_root(f.doc, "width: 400px; height: 400px");
    // Percentages take the width for the horizontal radius and the height for the vertical one:
    // 50% of 200 by 100 gives 100 and 50. As the two differ, the pairs are kept in
    // `elliptical_radii`, and `radii` holds the smaller of each pair.
    const NodeId pct = add_node(f.doc, root, "div", "width: 200px; height: 100px; border-radius: 50%");
    // Two radii of 80 need 160 px on a side of 100, so all are scaled by 100 / 160 to 50. They
    // remain circular, so no pairs are stored.
    const NodeId px = add_node(f.doc, root, "div", "width: 200px; height: 100px; border-radius: 80px");
    const NodeId square = add_node(f.doc, root, "div", "width: 100px; height: 100px; border-radius: 50%");
    // Two values go to opposite corners: 10 to the top left and bottom right, 20 to the other two.
    const NodeId keyword = add_node(f.doc, root, "div", "width: 100px; height: 100px; border-radius: 10px 20px");
    f.update();
    ASSERT_TRUE(f.box(pct).elliptical_radii);
    EXPECT_EQ(*f.box(pct).elliptical_radii, (std::array<float, 8>{100, 50, 100, 50, 100, 50, 100, 50}));
    EXPECT_EQ(f.box(pct).radii, (std::array<float, 4>{50, 50, 50, 50}));
    EXPECT_FALSE(f.box(px).elliptical_radii);
    EXPECT_EQ(f.box(px).radii, (std::array<float, 4>{50, 50, 50, 50}));
    EXPECT_FALSE(f.box(square).elliptical_radii);
    EXPECT_EQ(f.box(square).radii, (std::array<float, 4>{50, 50, 50, 50}));
    EXPECT_EQ(f.box(keyword).radii, (std::array<float, 4>{10, 20, 10, 20}));
}

// Elliptical corners from the shorthand's "/" and from two-length longhands, scaled down together where
// the radii on one side are longer than it.
TEST(Place, EllipticalCorners) {
    Fixture f;
    const NodeId root = add_root(f.doc, "width: 400px; height: 400px");
    const NodeId slash = add_node(f.doc, root, "div", "width: 140px; height: 60px; border-radius: 60px / 24px");
    // Corners that no longhand names stay at 0 by 0, so the pairs also show the order of the
    // corners: top left, top right, bottom right, bottom left.
    const NodeId longhand = add_node(f.doc, root, "div",
                                     "width: 140px; height: 70px; border-top-left-radius: 60px 24px; "
                                     "border-bottom-right-radius: 40px 16px");
    // The vertical radii need 40 + 40 = 80 px on a side of 40, so the factor is 0.5. It applies to
    // both axes, which turns 10 by 40 into 5 by 20 although the horizontal radii would have
    // fitted.
    const NodeId crowded = add_node(f.doc, root, "div", "width: 100px; height: 40px; border-radius: 10px / 40px");
    f.update();
    ASSERT_TRUE(f.box(slash).elliptical_radii);
    EXPECT_EQ(*f.box(slash).elliptical_radii, (std::array<float, 8>{60, 24, 60, 24, 60, 24, 60, 24}));
    EXPECT_EQ(f.box(slash).radii, (std::array<float, 4>{24, 24, 24, 24}));
    ASSERT_TRUE(f.box(longhand).elliptical_radii);
    EXPECT_EQ(*f.box(longhand).elliptical_radii, (std::array<float, 8>{60, 24, 0, 0, 40, 16, 0, 0}));
    ASSERT_TRUE(f.box(crowded).elliptical_radii);
    EXPECT_EQ(*f.box(crowded).elliptical_radii, (std::array<float, 8>{5, 20, 5, 20, 5, 20, 5, 20}));
}

TEST(Place, LegacyClip) {
    struct Case {
        const char* clip;
        const char* position;
        std::optional<Rect> expected;
    };
    // Offsets count from the top left of the box at (100, 50), and `auto` means the box's own
    // edge. "10px, auto, auto, 5px" gives left 105, top 60, right 180 and bottom 90. In the em row
    // 1em is 16 px, so the bottom is 50 + 1280 = 1330 and the clip reaches far below the box.
    // Percentages, three values, other shapes and boxes that are not absolutely positioned give no
    // clip.
    const Case cases[] = {
        {"rect(10px, auto, auto, 5px)", "absolute", Rect{105, 60, 75, 30}},
        {"rect(10px auto auto 5px)", "absolute", Rect{105, 60, 75, 30}},
        {"rect(10px, auto, auto, 5px)", "relative", std::nullopt},
        {"rect(10%, auto, auto, 0)", "absolute", std::nullopt},
        {"rect(10px, auto, auto)", "absolute", std::nullopt},
        {"rect(1em, 2em, 80em, auto)", "absolute", Rect{100, 66, 32, 1264}},
        {"inset(10px)", "absolute", std::nullopt},
    };
    for (const Case& c : cases) {
        Fixture f;
        const NodeId root = add_root(f.doc, "width: 400px; height: 300px; position: relative");
        const NodeId box = add_node(f.doc, root, "div",
                                    std::string("position: ") + c.position +
                                        "; left: 100px; top: 50px; width: 80px; height: 40px; clip: " + c.clip);
        const NodeId inner = add_node(f.doc, box, "div", "height: 10px");
        f.update();
        if (std::string(c.position) == "absolute") expect_rect(f.box(box).rect, 100, 50, 80, 40, c.clip);
        // This clip applies to the box itself as well as to its content, while the clip from
        // `overflow` in the next test starts at the children.
        EXPECT_EQ(f.box(box).clip, c.expected) << c.clip << " " << c.position;
        EXPECT_EQ(f.box(inner).clip, c.expected) << c.clip;
        EXPECT_FALSE(f.box(root).clip);
    }
}

TEST(Place, RoundClipsUnderThinAndThickBorders) {
    // The inner radius is the outer one less the border: 10 - 2 = 8 under the thin border. A
    // border of 12 px is thicker than the radius, so the inner corners are square and the plain
    // rectangle is enough.
    for (float border : {2.0f, 12.0f}) {
        Fixture f;
        const NodeId root = add_root(f.doc, "width: 400px");
        const NodeId clipper = add_node(f.doc, root, "div",
                                        "width: 100px; height: 80px; overflow: hidden; border-radius: 10px; "
                                        "border-style: solid; border-width: " +
                                            std::to_string(border) + "px");
        const NodeId child = add_node(f.doc, clipper, "div", "height: 200px");
        const NodeId grandchild = add_node(f.doc, child, "div", "height: 20px");
        f.update();
        // The width of 100 includes the borders, and `overflow` clips at their inner edge, so the
        // clip loses one border on each side.
        const Rect padding{border, border, 100 - 2 * border, 80 - 2 * border};
        // A box is not clipped by its own `overflow`; otherwise its borders would be cut away.
        EXPECT_FALSE(f.box(clipper).clip);
        EXPECT_FALSE(f.box(clipper).round_clip);
        EXPECT_EQ(f.box(child).clip, padding);
        EXPECT_EQ(f.box(grandchild).clip, padding);
        if (border == 2) {
            ASSERT_TRUE(f.box(child).round_clip);
            EXPECT_EQ(f.box(child).round_clip->radii, (std::array<float, 8>{8, 8, 8, 8, 8, 8, 8, 8}));
            EXPECT_EQ(f.box(child).round_clip->rect, padding);
            EXPECT_EQ(f.box(grandchild).round_clip, f.box(child).round_clip);
        } else {
            EXPECT_FALSE(f.box(child).round_clip);
        }
    }
}

TEST(Place, NestedClipsIntersectAndSiblingsDoNotShare) {
    Fixture f;
    const NodeId root = add_root(f.doc, "width: 400px");
    const NodeId outer = add_node(f.doc, root, "div", "width: 100px; height: 100px; overflow: hidden");
    const NodeId inner = add_node(f.doc, outer, "div", "margin-left: 50px; width: 100px; height: 50px; overflow: clip");
    const NodeId deep = add_node(f.doc, inner, "div", "height: 10px");
    const NodeId sibling = add_node(f.doc, root, "div", "height: 20px");
    const NodeId sibling_child = add_node(f.doc, sibling, "div", "height: 10px");
    f.update();
    // `inner` carries the clip of `outer` alone, although it spans x 50 to 150 itself. Its child
    // gets the overlap of both, x 50 to 100 and y 0 to 50.
    EXPECT_EQ(f.box(inner).clip, (Rect{0, 0, 100, 100}));
    EXPECT_EQ(f.box(deep).clip, (Rect{50, 0, 50, 50}));
    // The clip must end with the subtree of `outer`; a box placed after it starts again without
    // one.
    EXPECT_FALSE(f.box(sibling).clip);
    EXPECT_FALSE(f.box(sibling_child).clip);
}

TEST(Place, CentredInlineBlockAndUnmovedBlockSibling) {
    Fixture f;
    const NodeId root = add_root(f.doc, "width: 300px; text-align: center");
    // The parent's `text-align` moves inline-level children: (300 - 100) / 2 = 100. The block
    // after it stays at the left edge.
    const NodeId inline_block = add_node(f.doc, root, "div", "display: inline-block; width: 100px; height: 10px");
    const NodeId block = add_node(f.doc, root, "div", "width: 100px; height: 10px");
    const NodeId right = add_node(f.doc, root, "div",
                                  "display: inline-block; width: 100px; height: 10px; text-align: right");
    f.update();
    EXPECT_FLOAT_EQ(f.box(inline_block).rect.x, 100);
    EXPECT_FLOAT_EQ(f.box(block).rect.x, 0);
    // Its own `text-align: right` concerns its content, so the parent's centring still decides
    // where the box goes.
    EXPECT_FLOAT_EQ(f.box(right).rect.x, 100);
}

TEST(Place, ButtonCentresItsContent) {
    Fixture f;
    const NodeId root = add_root(f.doc, "width: 300px");
    // Padding and border are cleared so that the defaults of a button don't enter the sum: (40 -
    // 20) / 2 = 10.
    const NodeId button = add_node(f.doc, root, "button", "width: 100px; height: 40px; padding: 0; border-width: 0");
    const NodeId child = add_node(f.doc, button, "div", "height: 20px");
    f.update();
    ASSERT_TRUE(f.engine.computed(button)->centre_content);
    EXPECT_FLOAT_EQ(f.box(child).rect.y, 10);
}

TEST(Place, FirstBaselineSkipsAbsoluteText) {
    Fixture f;
    const NodeId root = add_root(f.doc, "width: 300px; position: relative");
    // This text comes first in the tree but is out of the flow, so it must not supply the
    // baseline. At y 100 it would also break the upper limit of 27 below.
    add_text(f.doc, root, "absolute", "position: absolute; top: 100px; line-height: 20px");
    const NodeId flow = add_text(f.doc, root, "flow", "line-height: 20px; margin-top: 7px");
    f.update();
    const std::optional<float> b = f.engine.first_baseline(f.doc, root);
    ASSERT_TRUE(b);
    const TextBox& t = *f.box(flow).text;
    // The baseline is counted from the text's origin through the top of its first line. The limits
    // after it are the margin of 7 and the end of the 20 px line.
    EXPECT_FLOAT_EQ(*b, t.y + t.layout->lines[0].top + t.layout->lines[0].baseline);
    EXPECT_GT(*b, 7);
    EXPECT_LT(*b, 27);
    EXPECT_FALSE(f.engine.first_baseline(f.doc, NodeId{999999}));
}

TEST(PlaceText, EllipsisOnlyPastHalfAPixel) {
    struct Case {
        const char* width;
        const char* white_space;
        bool ellipsis;
    };
    // The ten characters take 100 px. At 90 px they overflow by 10 and get an ellipsis; at 99.6 px
    // the overflow of 0.4 is taken as rounding and ignored. With `normal` white space there is
    // none even at 90 px.
    const Case cases[] = {{"90px", "nowrap", true}, {"99.6px", "nowrap", false}, {"90px", "pre", true},
                          {"90px", "normal", false}};
    for (const Case& c : cases) {
        Fixture f;
        const NodeId root = add_root(f.doc, "width: 300px");
        const NodeId text = add_text(f.doc, root, "abcdefghij",
                                     std::string("overflow: hidden; text-overflow: ellipsis; width: ") + c.width +
                                         "; white-space: " + c.white_space);
        f.update();
        const TextBox& t = *f.box(text).text;
        EXPECT_EQ(!t.layout->ellipses.empty(), c.ellipsis) << c.width << " " << c.white_space;
    }
}

TEST(PlaceText, FlexTextOrigin) {
    Fixture f;
    const NodeId root = add_root(f.doc, "width: 300px", {5, 7});
    const NodeId text = add_text(
        f.doc, root, "abcdefghijkl",
        "display: flex; justify-content: center; align-items: flex-end; width: 200px; height: 100px; "
        "line-height: 20px");
    f.update();
    const TextBox& t = *f.box(text).text;
    ASSERT_FLOAT_EQ(t.layout->width, 120);
    ASSERT_FLOAT_EQ(t.layout->height, 20);
    // The text measures 120 by 20 in a box of 200 by 100, so 80 px are free each way. Centring
    // takes half of the width left, 40, and flex-end the whole height left, 80, each added to the
    // root's position. The text's width is its own 120 and not the box's 200.
    EXPECT_FLOAT_EQ(t.x, 5 + 40);
    EXPECT_FLOAT_EQ(t.y, 7 + 80);
    EXPECT_FLOAT_EQ(t.width, 120);
}

TEST(PlaceText, AlignContentAndButtonCentring) {
    Fixture f;
    const NodeId root = add_root(f.doc, "width: 300px");
    const NodeId end = add_text(f.doc, root, "ab", "width: 200px; height: 100px; line-height: 20px; align-content: end");
    const NodeId button = add_node(f.doc, root, "button",
                                   "width: 200px; height: 100px; line-height: 20px; padding: 0; border-width: 0",
                                   Content::text("ab"));
    f.update();
    // The two boxes are stacked, so each text is measured from its own box. Of the 80 px that are
    // free, `end` puts all above the text and the button half.
    EXPECT_FLOAT_EQ(f.box(end).text->y - f.box(end).rect.y, 80);
    EXPECT_FLOAT_EQ(f.box(button).text->y - f.box(button).rect.y, 40);
    EXPECT_FLOAT_EQ(f.box(end).text->width, 200);
}

TEST(PlaceText, FlexColumnTextTakesTheContentWidth) {
    Fixture f;
    const NodeId root = add_root(f.doc, "width: 300px");
    const NodeId text = add_text(f.doc, root, "ab",
                                 "display: flex; flex-direction: column; width: 200px; padding: 0 10px; "
                                 "text-align: center");
    const NodeId start = add_text(f.doc, root, "ab",
                                  "display: flex; flex-direction: column; align-items: center; width: 200px");
    f.update();
    // In a column the text is stretched across by default, so it gets the 200 px less 20 of
    // padding, and `text-align` then works inside that width.
    EXPECT_FLOAT_EQ(f.box(text).text->width, 180);
    EXPECT_FLOAT_EQ(f.box(text).text->x, 10);
    // Centred items are not stretched: the text shrinks to its two characters, 20 px, and starts
    // at (200 - 20) / 2 = 90.
    EXPECT_FLOAT_EQ(f.box(start).text->width, 20);
    EXPECT_FLOAT_EQ(f.box(start).text->x, 90);
}

TEST(PlaceText, InlineObjectsOnTheirPlaceholders) {
    // "a" object "b" object in 400 px: one line.
    Fixture f;
    const NodeId root = add_root(f.doc, "width: 400px; line-height: 20px", {10, 20});
    // The escaped bytes mark where an object goes, and the objects are the siblings that follow,
    // in order. The literal is split before the "b" because that is a hex digit and would be read
    // as part of the escape.
    const NodeId text = add_node(f.doc, root, "", "", Content::text("a\xEF\xBF\xBC" "b\xEF\xBF\xBC"));
    const NodeId first = add_node(f.doc, root, "span", "display: inline-block; width: 20px; height: 10px");
    const NodeId second = add_node(f.doc, root, "span", "display: inline-block; width: 30px; height: 20px; margin-left: 3px");
    f.update();
    const LayoutBox& t = f.box(text);
    ASSERT_TRUE(t.text);
    EXPECT_FLOAT_EQ(f.box(first).rect.x, 10 + 10);
    // The sum is the root's x, "a", the first object, "b" and the second object's left margin. The
    // margin takes room on the line but is not part of the box.
    EXPECT_FLOAT_EQ(f.box(second).rect.x, 10 + 10 + 20 + 10 + 3);
    const TextLine& line = t.text->layout->lines[0];
    const float baseline = t.text->y + line.top + line.baseline;
    // Empty inline-blocks stand with their bottom edge on the baseline, so boxes of 10 and 20 px
    // height end at the same y.
    EXPECT_FLOAT_EQ(f.box(first).rect.y + 10, baseline);
    EXPECT_FLOAT_EQ(f.box(second).rect.y + 20, baseline);
}

TEST(PlaceText, ObjectAfterASoftWrapAndAtAParagraphEnd) {
    // "aaaa bbbb" + object: the object's placeholder ends the soft-wrapped first line of a 60 px text.
    Fixture f;
    const NodeId root = add_root(f.doc, "width: 60px; line-height: 20px");
    // "aaaa " fills 50 of the 60 px, so an object of 20 does not fit and has to wrap.
    const NodeId text = add_node(f.doc, root, "", "", Content::text("aaaa \xEF\xBF\xBC" "bbbb\ncc\xEF\xBF\xBC\ndd"));
    const NodeId wrapped = add_node(f.doc, root, "span", "display: inline-block; width: 20px; height: 10px");
    const NodeId end = add_node(f.doc, root, "span", "display: inline-block; width: 20px; height: 10px");
    f.update();
    const TextBox& t = *f.box(text).text;
    ASSERT_GE(t.layout->lines.size(), 3u);
    // The wrapped object starts the second line; the paragraph-end object stays after "cc".
    EXPECT_FLOAT_EQ(f.box(wrapped).rect.x, t.line_x_of(1, t.layout->lines[1].start).x);
    EXPECT_GE(f.box(wrapped).rect.y, t.y + t.layout->lines[1].top - 1e-3);
    // "dd" is the last line, so the one before it holds "cc" and its object. The checks below ask
    // that the object overlaps this line and starts after two characters, at x 20.
    const std::size_t cc = t.layout->lines.size() - 2;
    EXPECT_FLOAT_EQ(f.box(end).rect.x, 20);
    EXPECT_LT(f.box(end).rect.y, t.y + t.layout->lines[cc].top + t.layout->lines[cc].height);
    EXPECT_GE(f.box(end).rect.y + 10, t.y + t.layout->lines[cc].top);
}

TEST(PlaceText, AlignShares) {
    // The result is the part of the free space that goes before a single item: all of it for the
    // end values, half for SpaceEvenly, none for SpaceBetween or Baseline.
    EXPECT_EQ(align_share(Align::End, 10), 10);
    EXPECT_EQ(align_share(Align::SelfEnd, 10), 10);
    EXPECT_EQ(align_share(Align::SpaceEvenly, 10), 5);
    EXPECT_EQ(align_share(Align::SpaceBetween, 10), 0);
    EXPECT_EQ(align_share(Align::Baseline, 10), 0);
}

TEST(Place, EditOperationsReadTheEngine) {
    Fixture f;
    const NodeId root = add_root(f.doc, "width: 300px; padding: 10px; position: relative", {40, 60});
    const NodeId a = add_node(f.doc, root, "div", "height: 20px");
    const NodeId b = add_node(f.doc, root, "div", "height: 30px");
    f.update();
    const ops::LayoutResults& results = f.engine.results();
    ASSERT_TRUE(results.has_results());
    // The padding gives 40 + 10 = 50 for x and 300 - 20 = 280 for the width; y is 60 + 10 plus the
    // 20 px of `a`.
    EXPECT_EQ(results.get(b)->border_box, (Rect{50, 90, 280, 30}));
    EXPECT_TRUE(results.computed(root)->positioned);
    EXPECT_EQ(results.computed(root)->display, "block");
    // make_absolute keeps the box where it was drawn.
    ASSERT_TRUE(ops::make_absolute(f.doc, results, b));
    f.update();
    // `b` has no width of its own and no content, so once absolute it would shrink unless the
    // operation also fixes its size. The results are fetched again because the update has worked
    // them out anew.
    EXPECT_EQ(f.engine.results().get(b)->border_box, (Rect{50, 90, 280, 30}));
    EXPECT_EQ(f.box(a).rect, (Rect{50, 70, 280, 20}));
}
