// The edit operations' geometry (make_absolute, wrap_in_frame, ungroup) on the real layout engine: each
// operation reads the engine's boxes through `LayoutEngine::results`, and the laid-out document after
// the edit keeps every moved box where it was drawn.

#include <gtest/gtest.h>

#include <vector>

#include "design-core/layout/engine.h"
#include "design-core/ops/geometry.h"
#include "design-core/ops/wrap.h"
#include "engine_test_fixture.h"

using namespace design_core;
using design_core::testing::add_node;
using design_core::testing::add_root;
using design_core::testing::add_text;

namespace {

using Fixture = design_core::testing::EngineFixture;

// The tolerance leaves room for the edits writing px values rounded to two decimals, which can
// shift an edge by up to 0.005. `what` tells apart boxes checked by the same four lines.
void expect_near(Rect a, Rect b, const char* what) {
    EXPECT_NEAR(a.x, b.x, 0.01) << what;
    EXPECT_NEAR(a.y, b.y, 0.01) << what;
    EXPECT_NEAR(a.w, b.w, 0.01) << what;
    EXPECT_NEAR(a.h, b.h, 0.01) << what;
}

}  // namespace

// Border, padding, margins and a root away from the origin each add an offset that the new insets
// must account for. The item's percentage also changes meaning: as a flex item 50% is 145px of the
// 290px content width, but out of flow it would be 148px of the 296px padding box, so the size has
// to be fixed in px.
TEST(EngineOps, MakeAbsoluteKeepsTheBoxInPlace) {
    Fixture f;
    const NodeId root = add_root(f.doc, "width: 500px; height: 500px", {30, 40});
    const NodeId parent = add_node(f.doc, root, "div",
                                   "position: relative; display: flex; border: 2px solid #000; margin: 20px 100px; "
                                   "height: 200px; padding: 3px");
    const NodeId item = add_node(f.doc, parent, "div", "width: 50%; height: 25%");
    const NodeId text = add_text(f.doc, parent, "hi", "width: 10%; height: 20%");
    // The edit reads the boxes of the last layout and fails for a node that has none, so the
    // document must be laid out first.
    f.update();
    const Rect item_before = f.rect(item);
    ASSERT_TRUE(ops::make_absolute(f.doc, f.engine.results(), item).ok());
    // This layout does two jobs: it shows where the item ended up, and it gives the second edit
    // the text's new position.
    f.update();
    expect_near(f.rect(item), item_before, "item");
    // The text moved left into the place the item left; a percentage size measures against the
    // padding box once the text is absolutely positioned, so only its corner stays.
    const Rect text_before = f.rect(text);
    ASSERT_TRUE(ops::make_absolute(f.doc, f.engine.results(), text).ok());
    f.update();
    EXPECT_NEAR(f.rect(text).x, text_before.x, 0.01);
    EXPECT_NEAR(f.rect(text).y, text_before.y, 0.01);
}

// One child is anchored at its left and top, the other at its right and bottom. Both kinds of
// inset must be carried over when the frame comes between them and the parent, or one of the boxes
// would jump.
TEST(EngineOps, WrapInFrameKeepsAbsoluteChildrenInPlace) {
    Fixture f;
    const NodeId root = add_root(f.doc, "width: 500px; height: 500px", {1000, 1000});
    const NodeId parent = add_node(f.doc, root, "div", "position: relative; width: 400px; height: 400px; margin: 10px");
    add_node(f.doc, parent, "div", "height: 30px");
    const NodeId a = add_node(f.doc, parent, "div", "position: absolute; left: 10px; top: 10px; width: 50px; height: 50px");
    const NodeId b = add_node(f.doc, parent, "div", "position: absolute; right: 0px; bottom: 5px; width: 20px; height: 20px");
    f.update();
    const Rect a_before = f.rect(a);
    const Rect b_before = f.rect(b);
    // The ids are passed in reverse document order, so the result must not depend on the order of
    // the selection.
    auto frame = ops::wrap_in_frame(f.doc, f.engine.results(), std::vector<NodeId>{b, a});
    ASSERT_TRUE(frame.ok());
    f.update();
    expect_near(f.rect(a), a_before, "a");
    expect_near(f.rect(b), b_before, "b");
}

// The frame must take the siblings' place in the flow with their full height: 20 + 30 keeps `c` at
// y 50. If it left the flow, `c` would slide up to 0.
TEST(EngineOps, WrapInFrameOfInFlowSiblings) {
    Fixture f;
    const NodeId root = add_root(f.doc, "width: 300px", {0, 0});
    const NodeId a = add_node(f.doc, root, "div", "height: 20px");
    const NodeId b = add_node(f.doc, root, "div", "height: 30px");
    const NodeId c = add_node(f.doc, root, "div", "height: 10px");
    f.update();
    const Rect c_before = f.rect(c);
    auto frame = ops::wrap_in_frame(f.doc, f.engine.results(), std::vector<NodeId>{a, b});
    ASSERT_TRUE(frame.ok());
    f.update();
    EXPECT_NEAR(f.rect(a).y, 0, 0.01);
    EXPECT_NEAR(f.rect(b).y, 20, 0.01);
    expect_near(f.rect(c), c_before, "c");
}

// Once the root frame is gone, its children have no parent to measure from. The text's insets must
// become the canvas point (104, 106). The box, drawn at (108, 130) from 8px padding plus its 22px
// margin, must keep its 50% width as drawn and not have the margin counted twice.
TEST(EngineOps, UngroupARootFrame) {
    Fixture f;
    const NodeId frame = add_root(f.doc, "width: 300px; height: 300px; padding: 8px; position: relative", {100, 100});
    const NodeId text = add_text(f.doc, frame, "hi", "position: absolute; left: 4px; top: 6px");
    const NodeId box = add_node(f.doc, frame, "div", "width: 50%; height: 20px; margin-top: 22px");
    f.update();
    const Rect text_before = f.rect(text);
    const Rect box_before = f.rect(box);
    auto kids = ops::ungroup(f.doc, f.engine.results(), frame);
    ASSERT_TRUE(kids.ok());
    f.update();
    expect_near(f.rect(text), text_before, "text");
    expect_near(f.rect(box), Rect{box_before.x, box_before.y, box_before.w, box_before.h}, "box");
}

// The first child has no width of its own and takes 200px from the frame; left in the flow of the
// 493px wide parent it would stretch. Both children must therefore keep their drawn size as well
// as their place, with the first at (37, 30) and the second 20px below it.
TEST(EngineOps, UngroupAnAbsoluteFrameInABlockParent) {
    Fixture f;
    const NodeId root = add_root(f.doc, "width: 500px; height: 500px", {0, 0});
    const NodeId parent = add_node(f.doc, root, "div", "position: relative; height: 400px; margin-left: 7px");
    const NodeId frame = add_node(f.doc, parent, "div", "position: absolute; left: 30px; top: 30px; width: 200px");
    const NodeId a = add_node(f.doc, frame, "div", "height: 20px");
    const NodeId b = add_node(f.doc, frame, "div", "height: 30px; width: 40px");
    f.update();
    const Rect a_before = f.rect(a);
    const Rect b_before = f.rect(b);
    ASSERT_TRUE(ops::ungroup(f.doc, f.engine.results(), frame).ok());
    f.update();
    expect_near(f.rect(a), a_before, "a");
    expect_near(f.rect(b), b_before, "b");
}
