// Paint order, painted bounds, rounded clips and hit testing over the fixed-advance shaper (10 px a
// character).

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "design-core/layout/engine.h"
#include "design-core/layout/paint_order.h"
#include "engine_test_fixture.h"

using namespace design_core;
using design_core::testing::add_node;
using design_core::testing::add_root;
using design_core::testing::add_text;

namespace {

// Paint lists and bounds come from the engine's last update(), so a test that edits a style has to
// update before it reads them. The `hidden` and `locked` flags are different: hit() sees a change
// to them at once, because hit testing reads them from the document at the call.
struct Fixture : design_core::testing::EngineFixture {
    Rect bounds(NodeId id) const { return engine.get(id)->bounds; }
    std::vector<NodeId> paint(NodeId id) const {
        // The span is copied into a vector so that gtest can compare it by value and the list does
        // not depend on engine storage that a later update may change.
        const std::span<const NodeId> s = engine.paint_children(doc, id);
        return {s.begin(), s.end()};
    }
    // An empty predicate refuses no node. One that returns true for a node takes that node and its
    // whole subtree out of the test.
    std::optional<NodeId> hit(float x, float y, const std::function<bool(NodeId)>& skip = {}) const {
        return engine.hit_test(doc, skip, x, y);
    }
    // The paint lists and hoisted boxes of an engine updated once on the document.
    void expect_lists_of_a_fresh_engine() {
        // The engine under test has been updated several times by now, while this one sees just
        // the final document. Both maps are compared whole, so an entry left over from an earlier
        // style fails the test just as a missing one does.
        LayoutEngine fresh{"system-ui, sans-serif"};
        fresh.update(doc, shaper, sizes);
        EXPECT_EQ(engine.paint_orders(), fresh.paint_orders());
        EXPECT_EQ(engine.hoisted(), fresh.hoisted());
    }
};

// Compares each side within a tolerance, since bounds come out of float sums. The default of a
// thousandth of a pixel absorbs rounding but not a wrong edge.
void expect_rect(const Rect& r, Rect e, float tolerance = 1e-3f) {
    EXPECT_NEAR(r.x, e.x, tolerance);
    EXPECT_NEAR(r.y, e.y, tolerance);
    EXPECT_NEAR(r.w, e.w, tolerance);
    EXPECT_NEAR(r.h, e.h, tolerance);
}

}  // namespace

TEST(PaintOrder, ByLayerAndRank) {
    struct Case {
        const char* parent;
        std::vector<const char*> styles;
        std::vector<int> expected;  // indices into the children
    };
    // Each row gives the parent's style, the children's styles and the expected order as child
    // indices. In the row with -3, -5, 7 and no z-index, child 0 is positioned and goes below the
    // blocks, child 1 is not positioned so its -5 is ignored and it stays a block, child 3 paints
    // with the positioned boxes, and the 7 of child 2 puts it last: 0, 1, 3, 2. Equal z-indexes
    // keep the tree order.
    const Case cases[] = {
        // A z-index applies to positioned boxes and flex items only (CSS 2.2 §9.9.1, css-flexbox-1 §4.3).
        {"", {"", "z-index: -1", ""}, {0, 1, 2}},
        {"display: flex", {"", "z-index: -1", ""}, {1, 0, 2}},
        {"", {"position: relative; z-index: 2", "position: relative; z-index: 1", ""}, {2, 1, 0}},
        {"", {"z-index: 5", ""}, {0, 1}},
        {"", {"position: absolute", "", "position: relative; z-index: 0"}, {1, 0, 2}},
        {"", {"order: 2", "", "order: 1"}, {1, 2, 0}},
        {"", {"position: relative; z-index: 3", "position: relative; z-index: 3"}, {0, 1}},
        {"",
         {"position: relative; z-index: -3", "z-index: -5", "position: relative; z-index: 7", "position: relative"},
         {0, 1, 3, 2}},
        // Stacking contexts without a z-index paint in the positioned layer, in tree order.
        {"", {"opacity: 0.5", "", "transform: rotate(10deg)", "", "position: relative"}, {1, 3, 0, 2, 4}},
        // Floats paint after the in-flow blocks and before the positioned boxes (CSS 2.2 Appendix E, step 5);
        // a z-index does not apply to them, and flex items do not float.
        {"", {"float: left; width: 10px", "", "position: relative", "float: right; width: 10px; z-index: 2"}, {1, 0, 3, 2}},
        {"", {"float: left; width: 10px; opacity: 0.5", "", "float: left; width: 10px; position: relative"}, {1, 0, 2}},
        {"display: flex", {"float: left; width: 10px", ""}, {0, 1}},
    };
    for (const Case& c : cases) {
        Fixture f;
        // The parent's style is appended to the root's, so "display: flex" turns the same children
        // into flex items. That is what makes the z-index of an unpositioned child count in the
        // second row.
        const NodeId root = add_root(f.doc, std::string("width: 100px; position: relative; ") + c.parent);
        std::vector<NodeId> kids;
        for (const char* s : c.styles) kids.push_back(add_node(f.doc, root, "div", std::string("height: 5px; ") + s));
        f.update();
        std::vector<NodeId> expected;
        // The table can't name node ids, which exist once the tree is built, so its indices are
        // mapped to ids here.
        for (int i : c.expected) expected.push_back(kids[static_cast<std::size_t>(i)]);
        EXPECT_EQ(f.paint(root), expected) << c.styles.size() << " children, first " << c.styles[1];
        bool in_order = true;
        // An order is stored for a box just where it differs from the tree order. For 0, 1, 3, 2
        // the check fails at index 2, so an entry must exist; for 0, 1, 2 it holds throughout, so
        // there must be none and paint() has to fall back to the children as they stand.
        for (std::size_t i = 0; i < c.expected.size(); ++i) in_order = in_order && c.expected[i] == static_cast<int>(i);
        EXPECT_EQ(f.engine.paint_orders().contains(root), !in_order);
    }
}

TEST(PaintOrder, OneChildTextsAndUnknownIds) {
    Fixture f;
    const NodeId root = add_root(f.doc, "width: 100px");
    // A negative z-index moves a child below its siblings. With no sibling there is nothing to
    // reorder, so the root needs no stored order, yet its paint list must still hold the child.
    const NodeId only = add_node(f.doc, root, "div", "position: relative; z-index: -1");
    const NodeId text = add_text(f.doc, only, "hi");
    f.update();
    EXPECT_FALSE(f.engine.paint_orders().contains(root));
    EXPECT_EQ(f.paint(root), std::vector<NodeId>{only});
    EXPECT_TRUE(f.paint(text).empty());
    // An id that is not in the document gives an empty list instead of a failure, and so does a
    // text, which has no children.
    EXPECT_TRUE(f.paint(NodeId{987654}).empty());
    EXPECT_EQ(paint_role(nullptr), PaintRole{});
}

// The tree of CSS 2.2 Appendix E's hoisting: boxes in the layers of the nearest stacking context, those
// of z-index 0 or auto with their nearest positioned ancestor.
struct HoistingTree : Fixture {
    // The layout gives `a` the rows 0 to 30, `b` 30 to 50 and `c` 50 to 70, all 100 px wide. The
    // hit tests below rely on these positions, so a changed height here moves their points onto
    // other boxes.
    NodeId root, a, a1, a2, a21, a3, b, b1, c, c1;
    HoistingTree() {
        root = add_root(doc, "width: 100px");
        a = add_node(doc, root, "div", "position: relative; height: 30px");
        // `a` is positioned but has no z-index, so it forms no stacking context and can't keep
        // this negative child, which goes to the root and paints below `a` itself.
        a1 = add_node(doc, a, "div",
                      "position: absolute; z-index: -1; left: 50px; top: 20px; width: 10px; height: 10px");
        a2 = add_node(doc, a, "div", "height: 10px");
        // Positioned without a z-index, this box stops at its nearest positioned ancestor. That is
        // `a`, since `a2` is a plain block.
        a21 = add_node(doc, a2, "div", "position: absolute; width: 10px; height: 10px");
        a3 = add_node(doc, a, "div", "position: relative; z-index: 2; height: 10px");
        b = add_node(doc, root, "div", "height: 20px");
        // `b` is not positioned, so this box passes it and lands in the root's list. Without left
        // or top it stays at its place in the flow and covers `b` exactly.
        b1 = add_node(doc, b, "div", "position: absolute; width: 100px; height: 20px");
        c = add_node(doc, root, "div", "height: 20px");
        c1 = add_node(doc, c, "div", "position: relative; z-index: -1; height: 10px");
        update();
    }
};

TEST(PaintOrder, HoistsIntoStackingContextsAndPositionedBoxes) {
    HoistingTree f;
    // The list runs through the layers: both boxes of z-index -1 in tree order, the blocks `b` and
    // `c`, the positioned `a` and `b1` without a z-index, then `a3` with 2. The boxes hoisted out
    // of `a` and `c` stand here as direct entries.
    EXPECT_EQ(f.paint(f.root), (std::vector<NodeId>{f.a1, f.c1, f.b, f.c, f.a, f.b1, f.a3}));
    EXPECT_EQ(f.paint(f.a), (std::vector<NodeId>{f.a2, f.a21}));
    EXPECT_TRUE(f.paint(f.a2).empty());
    EXPECT_TRUE(f.paint(f.b).empty());
    EXPECT_TRUE(f.paint(f.c).empty());
    // Maps a hoisted box to the box whose list it paints in. A box that paints with its own tree
    // parent, such as `a2`, has no entry, and paint_parent() then answers with the tree parent.
    const std::unordered_map<NodeId, NodeId> hoisted{
        {f.a1, f.root}, {f.a3, f.root}, {f.a21, f.a}, {f.b1, f.root}, {f.c1, f.root}};
    EXPECT_EQ(f.engine.hoisted(), hoisted);
    EXPECT_EQ(f.engine.paint_parent(f.doc, f.a21), f.a);
    EXPECT_EQ(f.engine.paint_parent(f.doc, f.a2), f.a);
    EXPECT_EQ(f.engine.paint_parent(f.doc, f.root), std::nullopt);
    // Painted alone, a box holds what its subtree hoists.
    EXPECT_EQ(f.engine.paint_children_alone(f.doc, f.b), std::vector<NodeId>{f.b1});
    // Taken alone, `a` acts as a stacking context, so `a1` and `a3` come back from the root's
    // list: -1 first, then the block `a2`, the positioned `a21`, and 2 last.
    EXPECT_EQ(f.engine.paint_children_alone(f.doc, f.a),
              (std::vector<NodeId>{f.a1, f.a2, f.a21, f.a3}));
    EXPECT_EQ(f.engine.paint_children_alone(f.doc, f.a2), (std::vector<NodeId>{f.a21}));
}

TEST(PaintOrder, ChangesOfRoleListTheContextAgain) {
    HoistingTree f;
    // `c` forms a stacking context below opacity 1 and keeps its negative child; it then paints with the
    // positioned boxes.
    f.doc.node_mut(f.c)->style.set("opacity", "0.5");
    f.update();
    // `c1` leaves the root's list because `c` now holds it. `c` itself moves from the blocks to
    // the positioned layer, where tree order puts it after `b1`; `a3` stays last through its
    // z-index of 2.
    EXPECT_EQ(f.paint(f.root), (std::vector<NodeId>{f.a1, f.b, f.a, f.b1, f.c, f.a3}));
    EXPECT_EQ(f.paint(f.c), std::vector<NodeId>{f.c1});
    f.doc.node_mut(f.c)->style.set("opacity", "1");
    // Two changes go into one update. `c` loses its stacking context, so `c1` must return to the
    // root, while `b` becomes positioned and takes `b1` back from the root.
    f.doc.node_mut(f.b)->style.set("position", "relative");
    f.update();
    EXPECT_EQ(f.paint(f.root), (std::vector<NodeId>{f.a1, f.c1, f.c, f.a, f.b, f.a3}));
    EXPECT_EQ(f.paint(f.b), std::vector<NodeId>{f.b1});
    // `b1` now paints in the list of its own parent, so its old entry has to be removed and not
    // merely pointed at `b`.
    EXPECT_FALSE(f.engine.hoisted().contains(f.b1));
    f.expect_lists_of_a_fresh_engine();
}

TEST(PaintOrder, ZIndexChangeMovesTheChildBack) {
    Fixture f;
    const NodeId root = add_root(f.doc, "width: 100px; position: relative");
    const NodeId a = add_node(f.doc, root, "div", "position: relative; z-index: 1; height: 10px");
    const NodeId b = add_node(f.doc, root, "div", "height: 10px");
    f.update();
    EXPECT_EQ(f.paint(root), (std::vector<NodeId>{b, a}));
    f.doc.node_mut(a)->style.set("z-index", "-1");
    f.update();
    // The new order equals the tree order. An engine that kept the reordered list from the first
    // update would still answer `b`, `a`.
    EXPECT_EQ(f.paint(root), (std::vector<NodeId>{a, b}));
}

// Floats in the layer of the nearest box that paints as if it formed a stacking context: a stacking
// context, a positioned box, a float, an inline-level block or a flex item (CSS 2.2 Appendix E).
struct FloatTree : Fixture {
    // Each branch tries another holder: `a` is a plain block and lets its float pass, `b` is
    // positioned, `c` is itself a float, `d1` is a flex item and `e1` an inline-block. The float
    // in `e1` needs no name because the tests check `e1` alone.
    NodeId root, a, a1, b, b1, b11, b2, b3, c, c1, c2, c3, d, d1, d11, e, e1;
    FloatTree() {
        root = add_root(doc, "width: 200px");
        a = add_node(doc, root, "div", "height: 10px");
        a1 = add_node(doc, a, "div", "float: left; width: 20px; height: 20px");
        b = add_node(doc, root, "div", "position: relative; height: 30px");
        b1 = add_node(doc, b, "div", "height: 10px");
        b11 = add_node(doc, b1, "div", "float: right; width: 20px; height: 20px");
        b2 = add_node(doc, b, "div", "height: 10px");
        b3 = add_node(doc, b, "div", "position: absolute; width: 10px; height: 10px");
        c = add_node(doc, root, "div", "float: left; width: 50px; height: 30px");
        c1 = add_node(doc, c, "div", "float: left; width: 20px; height: 20px");
        c2 = add_node(doc, c, "div", "height: 10px");
        // A float keeps the floats inside it but not the positioned boxes, so this one passes `c`
        // and joins the root's positioned layer.
        c3 = add_node(doc, c, "div", "position: absolute; width: 10px; height: 10px");
        d = add_node(doc, root, "div", "display: flex; clear: both");
        d1 = add_node(doc, d, "div", "width: 50px; height: 10px");
        d11 = add_node(doc, d1, "div", "float: left; width: 20px; height: 20px");
        e = add_node(doc, root, "div", "height: 10px");
        e1 = add_node(doc, e, "div", "display: inline-block; width: 30px; height: 10px");
        add_node(doc, e1, "div", "float: left; width: 5px; height: 5px");
        update();
    }
};

TEST(PaintOrder, FloatsPaintInTheLayerOfTheirHolder) {
    FloatTree f;
    // In-flow boxes `a`, `d` and `e` come first, then the floats `a1` and `c`, then the positioned
    // `b` and `c3`. `c1` and `d11` are absent because `c` and `d1` hold them.
    EXPECT_EQ(f.paint(f.root), (std::vector<NodeId>{f.a, f.d, f.e, f.a1, f.c, f.b, f.c3}));
    EXPECT_EQ(f.paint(f.b), (std::vector<NodeId>{f.b1, f.b2, f.b11, f.b3}));
    EXPECT_EQ(f.paint(f.c), (std::vector<NodeId>{f.c2, f.c1}));
    // `d1` and `e1` each keep their single float, so their order equals the tree order and nothing
    // is stored for them.
    EXPECT_FALSE(f.engine.paint_orders().contains(f.d1));
    EXPECT_FALSE(f.engine.paint_orders().contains(f.e1));
    const std::unordered_map<NodeId, NodeId> hoisted{{f.a1, f.root}, {f.b11, f.b}, {f.c3, f.root}};
    EXPECT_EQ(f.engine.hoisted(), hoisted);
    EXPECT_EQ(f.engine.paint_parent(f.doc, f.a1), f.root);
    EXPECT_EQ(f.engine.paint_children_alone(f.doc, f.a), std::vector<NodeId>{f.a1});

    // A float that stops floating, a block that starts, a flex container that becomes a block.
    f.doc.node_mut(f.c)->style.set("float", "none");
    f.doc.node_mut(f.b2)->style.set("float", "left");
    // `d1` stops being a flex item and becomes a plain block, so its float `d11` is no longer held
    // there and rises to the root.
    f.doc.node_mut(f.d)->style.set("display", "block");
    f.update();
    // `c` is back among the blocks and no longer holds `c1`, so the float layer is now `a1`, `c1`,
    // `d11` in tree order. `c3` stays in the positioned layer, as it did not depend on `c`
    // floating.
    EXPECT_EQ(f.paint(f.root), (std::vector<NodeId>{f.a, f.c, f.d, f.e, f.a1, f.c1, f.d11, f.b, f.c3}));
    // `b2` has moved from the blocks to the floats, after `b11`, which comes earlier in the tree
    // although it sits one level deeper.
    EXPECT_EQ(f.paint(f.b), (std::vector<NodeId>{f.b1, f.b11, f.b2, f.b3}));
    f.expect_lists_of_a_fresh_engine();
}

TEST(HitTest, ReachesAFloatOverTheBlocksItOverlaps) {
    Fixture f;
    const NodeId root = add_root(f.doc, "width: 100px; position: relative");
    // A float and a later block that overlaps it: the float is on top, the block beside it.
    const NodeId flt = add_node(f.doc, root, "div", "float: left; width: 40px; height: 40px");
    const NodeId block = add_node(f.doc, root, "div", "height: 20px");
    // A positioned parent whose float lies under its absolutely positioned box.
    const NodeId parent = add_node(f.doc, root, "div", "position: relative; height: 40px; clear: both");
    const NodeId inner = add_node(f.doc, parent, "div", "float: left; width: 40px; height: 40px");
    const NodeId over = add_node(f.doc, parent, "div", "position: absolute; left: 20px; top: 0; width: 40px; height: 20px");
    // A flex item's float overflows into the next item, which paints over it.
    const NodeId flex = add_node(f.doc, root, "div", "display: flex; height: 20px");
    const NodeId item = add_node(f.doc, flex, "div", "width: 30px");
    const NodeId item_float = add_node(f.doc, item, "div", "float: left; width: 60px; height: 20px");
    const NodeId next = add_node(f.doc, flex, "div", "width: 30px");
    f.update();
    // The rows of the page are the float with its block at y 0 to 40, `parent` at 40 to 80 and
    // `flex` at 80 to 100. At (60, 30) the point is right of the 40 px float and below the 20 px
    // block, so the root is left. At (40, 90) `item_float` reaches to x 60, but `next` starts at
    // 30 and wins.
    const struct {
        float x, y;
        NodeId expected;
    } clicks[] = {
        {10, 10, flt},   {60, 10, block}, {10, 30, flt},   {60, 30, root},       {10, 50, inner},
        {30, 50, over},  {30, 70, inner}, {70, 70, parent}, {10, 90, item_float}, {40, 90, next},
        {70, 90, flex},
    };
    for (const auto& click : clicks)
        EXPECT_EQ(f.hit(click.x, click.y), click.expected) << click.x << ", " << click.y;

    // The text of a block paints over a later block's background (CSS 2.2 Appendix E, steps 4 and 7): a
    // click on the text reaches the text, one beside it the later block.
    Fixture g;
    const NodeId page = add_root(g.doc, "width: 100px");
    const NodeId text = add_text(g.doc, page, "hello", "font-size: 16px; line-height: 20px");
    const NodeId later = add_node(g.doc, page, "div", "height: 20px; margin-top: -10px");
    g.update();
    // "hello" is 50 px wide in a text box of 100 by 20, and `later` covers y 10 to 30. At x 20 the
    // point is on the characters, at x 80 it is beside them, so `later` wins at y 15. At y 5
    // `later` has not begun and the text's own box is hit.
    EXPECT_EQ(g.hit(20, 15), text);
    EXPECT_EQ(g.hit(80, 15), later);
    EXPECT_EQ(g.hit(80, 5), text);
    EXPECT_EQ(g.hit(20, 25), later);
}

TEST(HitTest, ReachesWhatIsPaintedOnTop) {
    HoistingTree f;
    // `b1`, hoisted into the positioned layer, covers `b`; the negative z-indexes lie under the boxes they
    // were hoisted past.
    EXPECT_EQ(f.hit(50, 40), f.b1);
    EXPECT_EQ(f.hit(5, 5), f.a21);
    // The point is inside `a1`, at x 50 to 60 and y 20 to 30, but `a1` paints below `a`. None of
    // these boxes has a background; the box itself takes the hit.
    EXPECT_EQ(f.hit(55, 25), f.a);
    EXPECT_EQ(f.hit(50, 55), f.c);
    // A hoisted box goes with the subtree of a box it was hoisted past.
    f.doc.node_mut(f.b)->hidden = true;
    // `b1` is in the root's paint list, yet it must vanish with its tree ancestor `b`, so looking
    // at the flags of the listed box alone would be wrong. No update runs between these checks.
    EXPECT_EQ(f.hit(50, 40), f.root);
    f.doc.node_mut(f.b)->hidden = false;
    f.doc.node_mut(f.b)->locked = true;
    EXPECT_EQ(f.hit(50, 40), f.root);
    f.doc.node_mut(f.b)->locked = false;
    EXPECT_EQ(f.hit(50, 40, [&](NodeId id) { return id == f.b; }), f.root);
    // With the flags restored and no predicate, `b1` is hit again, so a refusal leaves nothing
    // behind in the engine.
    EXPECT_EQ(f.hit(50, 40), f.b1);
}

TEST(Bounds, ShadowsEffectsAndTransforms) {
    struct Case {
        const char* style;
        Rect expected;
    };
    // A shadow's blur reaches 1.5 times its length, a filter's three times. In the first row that
    // is 6 plus the spread of 2, so the shadow ends at 100 + 10 + 8 = 118 and starts at y -8. A
    // negative spread does not shrink the bounds: the second row still has 6 on each side. An
    // inset shadow adds nothing.
    const Case cases[] = {
        {"box-shadow: 10px 0 4px 2px #000", {0, -8, 118, 66}},
        {"box-shadow: 10px 0 4px -5px #000", {0, -6, 116, 62}},
        {"box-shadow: inset 10px 0 4px 2px #000", {0, 0, 100, 50}},
        {"filter: blur(4px)", {-12, -12, 124, 74}},
    };
    for (const Case& c : cases) {
        Fixture f;
        const NodeId root = add_root(f.doc, std::string("width: 100px; height: 50px; ") + c.style);
        f.update();
        expect_rect(f.bounds(root), c.expected);
    }
    Fixture f;
    const NodeId root = add_root(f.doc, "width: 100px; height: 100px; transform: rotate(45deg)");
    f.update();
    const Rect b = f.bounds(root);
    // A square of 100 turned by 45 degrees has its diagonal, 100 times the square root of 2, as
    // width and height. The centre stays at (50, 50) because the default transform origin is the
    // middle of the box.
    EXPECT_NEAR(b.w, 141.42f, 0.01f);
    EXPECT_NEAR(b.h, 141.42f, 0.01f);
    EXPECT_NEAR(b.x + b.w / 2, 50, 0.01f);
    EXPECT_NEAR(b.y + b.h / 2, 50, 0.01f);
}

TEST(Bounds, ChildrenClipsAndText) {
    Fixture f;
    const NodeId root = add_root(f.doc, "width: 100px; height: 100px; position: relative");
    const NodeId clipper = add_node(f.doc, root, "div", "width: 50px; height: 50px; overflow: hidden; position: relative");
    // This child spans x 40 to 70 and is cut at 50, and the next one starts at 60, wholly outside.
    // Neither may widen the clipper's bounds.
    add_node(f.doc, clipper, "div", "position: absolute; left: 40px; top: 0; width: 30px; height: 10px");
    add_node(f.doc, clipper, "div", "position: absolute; left: 60px; top: 0; width: 30px; height: 10px");
    const NodeId clipped_text = add_text(f.doc, root, "abcdefghijklmnop", "width: 40px; white-space: nowrap; overflow: hidden");
    const NodeId open_text = add_text(f.doc, root, "abcdefghijklmnop", "width: 40px; white-space: nowrap");
    const NodeId hidden = add_node(f.doc, root, "div", "position: absolute; left: 300px; width: 10px; height: 10px");
    const NodeId none = add_node(f.doc, root, "div", "display: none");
    const NodeId locked = add_node(f.doc, root, "div", "position: absolute; top: 400px; width: 10px; height: 10px");
    // The flags are set before the update because the bounds are worked out there. `hidden` would
    // otherwise stretch the root to x 310.
    f.doc.node_mut(hidden)->hidden = true;
    f.doc.node_mut(locked)->locked = true;
    f.update();
    expect_rect(f.bounds(clipper), {0, 0, 50, 50});
    EXPECT_FLOAT_EQ(f.bounds(clipped_text).w, 40);
    // Sixteen characters of 10 px overflow the 40 px box, and with no clip the bounds follow the
    // text.
    EXPECT_FLOAT_EQ(f.bounds(open_text).w, 160);
    (void)none;
    // The open text widens the root; the hidden child does not; the locked one does.
    expect_rect(f.bounds(root), {0, 0, 160, 410});
}

TEST(HitTest, EdgesOverlapsAndClips) {
    Fixture f;
    const NodeId root = add_root(f.doc, "width: 100px; height: 50px; position: relative");
    f.update();
    // The right edge belongs to the box, and a hundredth of a pixel beyond it does not. A NaN
    // coordinate hits nothing.
    EXPECT_EQ(f.hit(100, 25), root);
    EXPECT_EQ(f.hit(100.01f, 25), std::nullopt);
    EXPECT_EQ(f.hit(NAN, 25), std::nullopt);

    Fixture g;
    const NodeId base = add_root(g.doc, "width: 200px; height: 200px; position: relative");
    const NodeId a = add_node(g.doc, base, "div", "position: absolute; left: 0; top: 0; width: 100px; height: 100px");
    const NodeId b = add_node(g.doc, base, "div", "position: absolute; left: 50px; top: 50px; width: 100px; height: 100px");
    const NodeId under = add_node(g.doc, base, "div",
                                  "position: absolute; left: 60px; top: 60px; width: 20px; height: 20px; z-index: -1");
    const NodeId clip = add_node(g.doc, base, "div",
                                 "position: absolute; left: 0; top: 150px; width: 40px; height: 40px; overflow: hidden");
    const NodeId inner = add_node(g.doc, clip, "div", "position: absolute; left: 30px; top: 0; width: 40px; height: 40px");
    // A second root, added later, overlaps the corner of the first one and must win there.
    const NodeId over = add_root(g.doc, "width: 20px; height: 20px", {190, 190});
    g.update();
    EXPECT_EQ(g.hit(75, 75), b);
    EXPECT_EQ(g.hit(25, 25), a);
    EXPECT_EQ(g.hit(65, 65), b);  // the negative z-index child paints under its siblings
    (void)under;
    EXPECT_EQ(g.hit(35, 160), inner);
    EXPECT_EQ(g.hit(45, 160), base);  // outside the clip that hides the rest of `inner`
    EXPECT_EQ(g.hit(195, 195), over);
    // A refused child hides its subtree while the parent's own box is still hit.
    EXPECT_EQ(g.hit(35, 160, [&](NodeId id) { return id == clip; }), base);
    g.doc.node_mut(clip)->locked = true;
    g.doc.node_mut(b)->hidden = true;
    EXPECT_EQ(g.hit(35, 160), base);
    EXPECT_EQ(g.hit(75, 75), a);
    // The result holds the direct children of `base` that the rectangle touches, in tree order:
    // `under` comes after `a` although it paints before it. The hidden `b` and the locked `clip`
    // are left out.
    EXPECT_EQ(g.engine.nodes_in_rect(g.doc, base, {0, 0, 200, 200}), (std::vector<NodeId>{a, under}));
}

TEST(HitTest, MarqueeOnASharedEdge) {
    Fixture f;
    const NodeId root = add_root(f.doc, "width: 200px; height: 100px; display: flex");
    const NodeId a = add_node(f.doc, root, "div", "width: 100px");
    const NodeId b = add_node(f.doc, root, "div", "width: 100px");
    f.update();
    // A rectangle of no size still touches what lies at its point, and x 100 is the edge of both
    // items, so both are returned. With no scope given, as below, the search runs over the roots.
    EXPECT_EQ(f.engine.nodes_in_rect(f.doc, root, {100, 50, 0, 0}), (std::vector<NodeId>{a, b}));
    EXPECT_EQ(f.engine.nodes_in_rect(f.doc, root, {NAN, 50, 0, 0}), std::vector<NodeId>{});
    EXPECT_EQ(f.engine.nodes_in_rect(f.doc, std::nullopt, {10, 10, 1, 1}), std::vector<NodeId>{root});
    EXPECT_TRUE(f.engine.nodes_in_rect(f.doc, NodeId{424242}, {0, 0, 10, 10}).empty());
}

TEST(RoundClip, PointsCornersAndCircularity) {
    // Eight radii, a horizontal and a vertical one for each corner, clockwise from the top left.
    // The corner circle's centre is (10, 10): for (2, 2) the squares give 64 + 64 = 128, more than
    // 100, so it is outside; for (3, 3) they give 98, so it is inside.
    const RoundClip clip{{10, 10, 10, 10, 10, 10, 10, 10}, {0, 0, 100, 100}};
    EXPECT_FALSE(clip.contains(2, 2));
    EXPECT_TRUE(clip.contains(3, 3));
    EXPECT_TRUE(clip.contains(10, 1));
    EXPECT_TRUE(clip.contains(50, 50));
    EXPECT_TRUE(clip.contains(100, 50));
    EXPECT_FALSE(clip.contains(100.5f, 50));
    EXPECT_FALSE(clip.contains(NAN, 50));
    EXPECT_TRUE(clip.is_circular());
    EXPECT_FALSE((RoundClip{{10, 10, 10, 10, 10, 10, 10, 20}, {0, 0, 100, 100}}.is_circular()));
    EXPECT_EQ(clip.cut_corners({20, 20, 60, 60}), (std::array<bool, 4>{false, false, false, false}));
    EXPECT_EQ(clip.cut_corners({0, 0, 100, 100}), (std::array<bool, 4>{true, true, true, true}));
    // This rectangle ends at x 50 and y 10, so it meets the top left corner but not the others.
    // One that lies wholly outside the clip, like the next, reports no corner.
    EXPECT_EQ(clip.cut_corners({-50, -50, 100, 60}), (std::array<bool, 4>{true, false, false, false}));
    EXPECT_EQ(clip.cut_corners({200, 0, 10, 10}), (std::array<bool, 4>{false, false, false, false}));
}

TEST(RectArithmetic, NaNNeverWidens) {
    // A box with NaN sides must not spoil the union of its siblings, so the valid rectangle comes
    // back unchanged.
    EXPECT_EQ(rect_join({0, 0, 10, 10}, {NAN, NAN, NAN, NAN}), (Rect{0, 0, 10, 10}));
    EXPECT_EQ(rect_join({0, 0, 10, 10}, {20, 5, 5, 10}), (Rect{0, 0, 25, 15}));
    // The two are apart in x alone: the overlap would run from 20 back to 10, so the width is held
    // at 0 instead of -10, while the height keeps its real overlap of 5.
    EXPECT_EQ(rect_intersect({0, 0, 10, 10}, {20, 5, 5, 10}), (Rect{20, 5, 0, 5}));
}
