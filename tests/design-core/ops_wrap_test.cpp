// Wrapping siblings into a frame and ungrouping frames, checked against a layout from a table: every
// moved box must stay where it was drawn.

#include <gtest/gtest.h>

#include "design-core/ops/wrap.h"
#include "document_fixtures.h"
#include "ops_fake_layout.h"

namespace design_core {
namespace {

using testing::add_frame;
using testing::add_text;
using testing::FakeLayout;
using testing::ids;
using testing::placed_at;

TEST(WrapInFrame, InFlowSiblingsGoIntoAColumn) {
    Document doc;
    NodeId row = add_frame(doc);
    doc.node_mut(row)->style = Style::parse("display: flex");
    NodeId a = add_frame(doc, row);
    NodeId b = add_text(doc, row, "b");
    NodeId c = add_frame(doc, row);
    doc.node_mut(c)->style = Style::parse("width: 10px");
    FakeLayout layout;
    // The layout has a box for `c` but none for `a`: in-flow siblings are wrapped without needing
    // coordinates.
    layout.add(c, {50, 0, 10, 10});
    auto frame = ops::wrap_in_frame(doc, layout, std::vector<NodeId>{c, a});
    ASSERT_TRUE(frame.ok()) << frame.error().message;
    // The ids came as `c, a`, but the frame keeps sibling order, `a` before `c`, and takes the
    // place of the first of them, ahead of `b`.
    EXPECT_EQ(ids(doc.children(row)), (std::vector<NodeId>{*frame, b}));
    EXPECT_EQ(ids(doc.children(*frame)), (std::vector<NodeId>{a, c}));
    EXPECT_EQ(doc.get(*frame)->style.to_css(), "display: flex; flex-direction: column");
    EXPECT_EQ(doc.get(*frame)->name, std::nullopt);
    EXPECT_EQ(doc.get(c)->style.to_css(), "width: 10px");
    EXPECT_TRUE(doc.get(a)->style.is_empty());
}

TEST(WrapInFrame, AbsoluteChildrenKeepTheirPlaces) {
    Document doc;
    NodeId root = add_frame(doc);
    NodeId parent = add_frame(doc, root);
    doc.node_mut(parent)->style = Style::parse("position: relative");
    NodeId before = add_frame(doc, parent);
    NodeId a = add_frame(doc, parent);
    NodeId b = add_text(doc, parent, "b");
    doc.node_mut(a)->style = Style::parse("position: absolute; left: 10px; top: 10px");
    doc.node_mut(b)->style = Style::parse("position: fixed; right: 0px; bottom: 5px");
    FakeLayout layout;
    layout.add(root, {0, 0, 500, 500});
    layout.add(parent, {0, 0, 400, 400}, true);
    layout.add(a, {10, 10, 50, 50});
    layout.add(b, {100, 40, 20, 20});

    auto frame = ops::wrap_in_frame(doc, layout, std::vector<NodeId>{b, a});
    ASSERT_TRUE(frame.ok());
    EXPECT_EQ(ids(doc.children(parent)), (std::vector<NodeId>{before, *frame}));
    // The frame is the union of the two boxes: x from 10 to 120 and y from 10 to 60, hence 110 by
    // 50. The parent sits at 0, 0 with no border, so the corner is written unchanged as the
    // offsets.
    EXPECT_EQ(doc.get(*frame)->style.to_css(),
              "position: absolute; top: 10px; left: 10px; width: 110px; height: 50px");
    EXPECT_EQ(ids(doc.children(*frame)), (std::vector<NodeId>{a, b}));
    EXPECT_EQ(doc.get(a)->style.to_css(), "position: absolute; top: 0px; left: 0px; width: 50px");
    // Offsets are rebased on the frame's corner: 100 - 10 = 90 and 40 - 10 = 30. The old `right`
    // and `bottom` must go, since they would now be measured from the new frame, and `fixed`
    // becomes `absolute` so that the frame is what the child is placed against.
    EXPECT_EQ(doc.get(b)->style.to_css(), "position: absolute; top: 30px; left: 90px");
    EXPECT_EQ(placed_at(doc, layout, a), (Point{10, 10}));
    EXPECT_EQ(placed_at(doc, layout, b), (Point{100, 40}));
}

TEST(WrapInFrame, ChildrenOfAnOffsetContainingBlock) {
    Document doc;
    NodeId root = add_frame(doc, std::nullopt, {1000, 1000});
    NodeId parent = add_frame(doc, root);
    NodeId a = add_frame(doc, parent);
    NodeId b = add_frame(doc, parent);
    for (NodeId id : {a, b}) doc.node_mut(id)->style = Style::parse("position: absolute; width: 5px");
    FakeLayout layout;
    layout.add(root, {1000, 1000, 500, 500}, false, "block", 3);
    // This parent has no `position`, so absolute children are not measured from it; using its 1010
    // would give a `left` of 10.333 instead of 17.333.
    layout.add(parent, {1010, 1010, 400, 400});
    layout.add(a, {1020.333f, 1030, 5, 5});
    layout.add(b, {1100, 1050.5f, 5, 5});
    auto frame = ops::wrap_in_frame(doc, layout, std::vector<NodeId>{a, b});
    ASSERT_TRUE(frame.ok());
    // The root is the containing block: its padding box starts inside its 3px border.
    EXPECT_EQ(doc.get(*frame)->style.get("left"), "17.333px");
    // The higher of the two boxes is at 1030, and the root's padding box starts at 1000 + 3, so
    // the offset is 27.
    EXPECT_EQ(doc.get(*frame)->style.get("top"), "27px");
    for (NodeId id : {a, b}) {
        const auto at = placed_at(doc, layout, id);
        const auto box = layout.get(id)->border_box;
        ASSERT_TRUE(at);
        // Offsets are written as rounded decimals and boxes are floats, so 1003 + 17.333 is
        // compared with 1020.333 by tolerance, not equality.
        EXPECT_NEAR(at->x, box.x, 0.01);
        EXPECT_NEAR(at->y, box.y, 0.01);
    }
}

TEST(WrapInFrame, CanvasRootsGoIntoARootFrame) {
    Document doc;
    NodeId first = add_frame(doc);
    NodeId a = add_frame(doc, std::nullopt, {0, 0});
    NodeId b = add_text(doc, first, "x");
    // `b` is made under `first` and then moved out, which turns it into a canvas root at 200, 50.
    doc.detach(b);
    doc.attach(b, std::nullopt, std::nullopt, {200, 50});
    FakeLayout layout;
    layout.add(a, {0, 0, 100, 100});
    layout.add(b, {200, 50, 100, 100});
    auto frame = ops::wrap_in_frame(doc, layout, std::vector<NodeId>{a, b});
    ASSERT_TRUE(frame.ok());
    EXPECT_EQ(ids(doc.roots()), (std::vector<NodeId>{first, *frame}));
    EXPECT_EQ(doc.root_position(*frame), (Point{0, 0}));
    // A frame on the canvas has its place in `root_position`, so its style holds no `left` or
    // `top`; `position: relative` makes it the block its absolute children are measured from. Its
    // size covers both boxes: 200 + 100 by 50 + 100.
    EXPECT_EQ(doc.get(*frame)->style.to_css(), "position: relative; width: 300px; height: 150px");
    EXPECT_EQ(doc.get(a)->style.to_css(), "position: absolute; top: 0px; left: 0px; width: 100px");
    EXPECT_EQ(doc.get(b)->style.to_css(), "position: absolute; top: 50px; left: 200px");
    EXPECT_EQ(placed_at(doc, layout, b), (Point{200, 50}));
}

TEST(WrapInFrame, Refusals) {
    Document doc;
    NodeId root = add_frame(doc);
    NodeId a = add_frame(doc, root);
    NodeId other = add_frame(doc);
    NodeId b = add_frame(doc, other);
    struct Case {
        std::vector<NodeId> ids;
        const char* message;
    };
    // An id that is not in the document gives the same message as an empty list. The last two
    // cases fail on parents: `a` and `b` have different ones, and `other` is a canvas root with
    // none.
    const Case cases[] = {
        {{}, "nothing to wrap"},
        {{NodeId{99}}, "nothing to wrap"},
        {{a, b}, "only siblings can be wrapped together"},
        {{a, other}, "only siblings can be wrapped together"},
    };
    for (const Case& c : cases) {
        const std::uint64_t version = doc.version();
        auto result = ops::wrap_in_frame(doc, ops::NoLayout{}, c.ids);
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error().message, c.message);
        EXPECT_EQ(doc.version(), version);
    }
}

TEST(WrapInFrame, RefusesToNestPastTheLimit) {
    Document doc;
    const std::vector<NodeId> chain = testing::add_chain(doc, MAX_NESTING);
    const std::uint64_t version = doc.version();
    // The wrapped node is near the top, but everything below it moves down one level too, so the
    // check has to count the deepest descendant and not just the depth of the new frame.
    auto result = ops::wrap_in_frame(doc, ops::NoLayout{}, std::vector<NodeId>{chain[1]});
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().message, "the layers would nest more than 512 deep");
    EXPECT_EQ(doc.version(), version);

    // One level less leaves room for the frame: the wrapped leaf ends at the deepest level.
    Document shallow;
    const std::vector<NodeId> short_chain = testing::add_chain(shallow, MAX_NESTING - 1);
    auto frame = ops::wrap_in_frame(shallow, ops::NoLayout{}, std::vector<NodeId>{short_chain.back()});
    ASSERT_TRUE(frame.ok());
    EXPECT_EQ(shallow.get(short_chain.back())->parent, *frame);
}

TEST(Ungroup, RootFrameChildrenBecomeRootsWithInheritedStyles) {
    Document doc;
    NodeId before = add_frame(doc);
    NodeId frame = add_frame(doc, std::nullopt, {100, 100});
    // `color` and `font-size` are inherited in CSS, `padding` and `position` are not: the children
    // must receive the first two when the frame goes, and must not be given the others.
    doc.node_mut(frame)->style =
        Style::parse("color: red; font-size: 20px; padding: 8px; position: relative");
    NodeId text = add_text(doc, frame, "hi");
    doc.node_mut(text)->style =
        Style::parse("position: absolute; left: 4px; top: 6px; right: 1px; font-size: 9px");
    NodeId box = add_frame(doc, frame);
    // With the frame 300 wide and 8px of padding on both sides, 50% of 284 is the 142 in the
    // layout. As a canvas root the box has no parent for a percentage to refer to, so the width
    // becomes pixels.
    doc.node_mut(box)->style = Style::parse("width: 50%");
    NodeId after = add_frame(doc);
    FakeLayout layout;
    layout.add(frame, {100, 100, 300, 300});
    layout.add(text, {104.004f, 106, 30, 10});
    layout.add(box, {108, 130, 142, 20});

    auto kids = ops::ungroup(doc, layout, frame);
    ASSERT_TRUE(kids.ok());
    EXPECT_EQ(*kids, (std::vector<NodeId>{text, box}));
    EXPECT_FALSE(doc.contains(frame));
    EXPECT_EQ(ids(doc.roots()), (std::vector<NodeId>{before, text, box, after}));
    // On the canvas the place lives in `root_position`, where 104.004 is rounded to 104, so
    // `position` and the offsets leave the style. The text keeps its own 9px over the frame's
    // 20px.
    EXPECT_EQ(doc.root_position(text), (Point{104, 106}));
    EXPECT_EQ(doc.root_position(box), (Point{108, 130}));
    EXPECT_EQ(doc.get(text)->style.to_css(), "color: #FF0000; font-size: 9px");
    EXPECT_EQ(doc.get(box)->style.to_css(), "width: 142px; color: #FF0000; font-size: 20px");
}

TEST(Ungroup, InFlowFrameInABlockParent) {
    Document doc;
    NodeId root = add_frame(doc);
    NodeId first = add_frame(doc, root);
    NodeId frame = add_frame(doc, root);
    doc.node_mut(frame)->style =
        Style::parse("color: #00FF00; font-family: serif; margin: 4px; display: flex");
    NodeId a = add_text(doc, frame, "a");
    NodeId b = add_text(doc, frame, "b");
    doc.node_mut(b)->style = Style::parse("color: #0000FF");
    NodeId last = add_frame(doc, root);
    FakeLayout layout;
    layout.add(root, {0, 0, 500, 500});
    layout.add(a, {4, 4, 10, 10});
    layout.add(b, {14, 4, 10, 10});

    auto kids = ops::ungroup(doc, layout, frame);
    ASSERT_TRUE(kids.ok());
    EXPECT_EQ(ids(doc.children(root)), (std::vector<NodeId>{first, a, b, last}));
    // Both children stay in flow, so no offsets are written although the layout has boxes for
    // them. The frame's `margin` and `display` end with it; its inherited properties are copied
    // where a child has no value of its own, so `b` keeps its blue.
    EXPECT_EQ(doc.get(a)->style.to_css(), "color: #00FF00; font-family: serif");
    EXPECT_EQ(doc.get(b)->style.to_css(), "color: #0000FF; font-family: serif");
}

// An absolute frame: inside a flex parent its in-flow children stay in flow; inside a block parent
// every child becomes absolute where it was laid out.
TEST(Ungroup, AbsoluteFrameByParentDisplay) {
    for (const char* display : {"flex", "inline-grid", "block"}) {
        Document doc;
        NodeId root = add_frame(doc, std::nullopt, {0, 0});
        NodeId parent = add_frame(doc, root);
        doc.node_mut(parent)->style = Style::parse(std::string("position: relative; display: ") + display);
        NodeId frame = add_frame(doc, parent);
        doc.node_mut(frame)->style = Style::parse("position: absolute; left: 30px; top: 30px");
        NodeId flow = add_frame(doc, frame);
        NodeId pinned = add_frame(doc, frame);
        doc.node_mut(pinned)->style =
            Style::parse("position: absolute; left: 5px; top: 5px; bottom: 2px; width: 7px");
        FakeLayout layout;
        layout.add(root, {0, 0, 500, 500});
        // The parent's 1px border puts its padding corner at 51, 61. From there the frame and
        // `flow` at 81, 91 are 30 away and `pinned` at 86, 96 is 35 away, which gives the offsets
        // expected below.
        layout.add(parent, {50, 60, 300, 300}, true, display, 1);
        layout.add(frame, {81, 91, 100, 100});
        layout.add(flow, {81, 91, 100, 20});
        layout.add(pinned, {86, 96, 7, 7});

        ASSERT_TRUE(ops::ungroup(doc, layout, frame).ok());
        const bool block = std::string(display) == "block";
        // The optional is spelled out because a string literal and `nullopt` have no common type
        // for the conditional.
        EXPECT_EQ(doc.get(flow)->style.get("position"),
                  block ? std::optional<std::string>("absolute") : std::nullopt)
            << display;
        if (block) {
            EXPECT_EQ(doc.get(flow)->style.to_css(),
                      "position: absolute; top: 30px; left: 30px; width: 100px");
            EXPECT_EQ(placed_at(doc, layout, flow), (Point{81, 91}));
        }
        // `pinned` stays absolute under each display, because it already was. Its `left` and `top`
        // are rebased on the parent, and `bottom` is dropped, since its 2px was measured from the
        // frame that is gone.
        EXPECT_EQ(doc.get(pinned)->style.to_css(), "position: absolute; top: 35px; left: 35px; width: 7px")
            << display;
        EXPECT_EQ(placed_at(doc, layout, pinned), (Point{86, 96})) << display;
        EXPECT_EQ(ids(doc.children(parent)), (std::vector<NodeId>{flow, pinned}));
    }
}

TEST(Ungroup, Refusals) {
    Document doc;
    NodeId root = add_frame(doc);
    NodeId empty = add_frame(doc, root);
    NodeId text = add_text(doc, root, "t");
    struct Case {
        NodeId id;
        std::string message;
    };
    // An empty frame and a text node get the same answer: what counts is having child nodes, not
    // the kind of node.
    const Case cases[] = {
        {NodeId{99}, "no node with id n99"},
        {empty, "frame has no children"},
        {text, "frame has no children"},
    };
    for (const Case& c : cases) {
        const std::uint64_t version = doc.version();
        auto result = ops::ungroup(doc, ops::NoLayout{}, c.id);
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error().message, c.message);
        EXPECT_EQ(doc.version(), version);
    }
}

TEST(Ungroup, TokenLinkedFrameColourStaysDrawn) {
    Document doc;
    Theme theme;
    theme.set("--ink", "#112233");
    doc.set_theme(theme);
    NodeId root = add_frame(doc);
    NodeId frame = add_frame(doc, root);
    // The link and its value are both set, so the checks below can tell them apart: copying
    // `#112233` alone would keep the drawing but lose `var(--ink)`.
    doc.node_mut(frame)->style.set_resolved("color", "var(--ink)", "#112233");
    NodeId text = add_text(doc, frame, "t");
    ASSERT_TRUE(ops::ungroup(doc, ops::NoLayout{}, frame).ok());
    EXPECT_EQ(doc.get(text)->style.get("color"), "#112233");
    EXPECT_EQ(doc.get(text)->style.token("color"), "var(--ink)");
}

}  // namespace
}  // namespace design_core
