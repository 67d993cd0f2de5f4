/*
 * Exercises the layout engine on small hand-built trees, from single leaf requests to whole passes
 * over block and flex containers. A test styles nodes in a Tree, wraps the tree in a CountingHost
 * or a host derived from it, and runs layout through that host. Direct layout_child calls return a
 * LayoutOutput, which shows sizes and baselines; layout_root leaves its results in the tree, where
 * unrounded_layout reads them. Hooks and node ids kept on a host steer what it answers during a
 * layout, so they have to be set before the call they should affect. Expected values are worked
 * out by hand from the styles.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "test_host.h"

namespace box_layout_test {
namespace {

// Builds a size-only request with no known dimensions; the height is max-content unless given.
// Tests that need a final layout or a decided size start from this request and then change
// run_mode or known_dimensions.
LayoutInput size_request(AvailableSpace w, AvailableSpace h = AvailableSpace::max_content()) {
    LayoutInput r;
    r.run_mode = RunMode::ComputeSize;
    r.available_space = {w, h};
    return r;
}

// Layouts depend on max and min to the bit: a NaN operand loses on either side, and of two zeros max keeps
// the first, min the second.
TEST(GeometryTest, MaxAndMinLetANaNLoseAndKeepTheirZeros) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float a, b, max, min;
    };
    // Columns are a, b, expected max, expected min. Both operand orders appear for the NaN and
    // zero rows because the order decides the result there: with -0 first, max gives -0 and min
    // gives +0, and swapping the operands swaps both.
    const Case cases[] = {{1, 2, 2, 1},
                          {2, 1, 2, 1},
                          {nan, 3, 3, 3},
                          {3, nan, 3, 3},
                          {-0.0f, 0.0f, -0.0f, 0.0f},
                          {0.0f, -0.0f, 0.0f, -0.0f},
                          {-5, -7, -5, -7}};
    for (const Case& c : cases) {
        // Compared by bits, since == holds between -0 and +0 and would let the two zero rows pass
        // with the wrong sign.
        EXPECT_TRUE(same_bits(f32_max(c.a, c.b), c.max)) << c.a << " " << c.b;
        EXPECT_TRUE(same_bits(f32_min(c.a, c.b), c.min)) << c.a << " " << c.b;
    }
    // With two NaN operands there is no number to fall back on. Only being NaN is checked, not
    // which NaN comes back.
    EXPECT_TRUE(std::isnan(f32_max(nan, nan)));
}

TEST(LeafTest, MeasureGetsTheSpaceInsidePaddingAndBorder) {
    Tree tree;
    CountingHost host(tree);
    BoxStyle s;
    // The first two values are horizontal and the last two vertical. With the 1 px borders, the
    // edges take 5 + 5 + 1 + 1 = 12 px across and 2 + 2 + 1 + 1 = 6 px down.
    s.padding = {LengthPercentage::length(5), LengthPercentage::length(5), LengthPercentage::length(2),
                 LengthPercentage::length(2)};
    s.border = {1, 1, 1, 1};
    s.margin.left = LengthPercentageAuto::length(10);
    NodeId leaf = tree.new_leaf(s);
    Size<AvailableSpace> seen{};
    OptSize seen_known{};
    host.on_measure = [&](NodeId, OptSize known, Size<AvailableSpace> available) {
        seen = available;
        seen_known = known;
        return Size<float>{40, 20};
    };
    LayoutOutput out = host.layout_child(leaf, size_request(AvailableSpace::definite(100)), nullptr);
    // The margin comes off the available width as well as padding and border: 100 - 10 - 12 = 78
    // is left for content.
    EXPECT_EQ(seen.width, AvailableSpace::definite(100 - 10 - 12));
    // The answer is the border box: measured content 40 by 20 plus edges of 12 and 6. The 10 px
    // margin is not part of it.
    EXPECT_EQ(out.size, (Size<float>{52, 26}));

    // A known width arrives as a definite available width, and as the known content width.
    LayoutInput known = size_request(AvailableSpace::max_content());
    // Known dimensions are border-box sizes, so the content gets 72 - 12 = 60. The margin plays no
    // part here, unlike with an available width.
    known.known_dimensions.width = 72.0f;
    host.layout_child(leaf, known, nullptr);
    EXPECT_EQ(seen.width, AvailableSpace::definite(60));
    EXPECT_EQ(seen_known.width, 60.0f);

    // Both sizes decided: no measuring at all.
    host.measures = 0;
    // The request still holds the width of 72 from above, so this settles the second axis too.
    known.known_dimensions.height = 30.0f;
    host.layout_child(leaf, known, nullptr);
    EXPECT_EQ(host.measures, 0);
}

// Replaced content measured as the design core's host does it.
struct Natural : NodeContext {
    // Natural width and height, from which replaced_measure takes the ratio for a missing
    // dimension.
    float w, h;
    Natural(float w_, float h_) : w(w_), h(h_) {}
};
// Known dimensions win, and a single known one gives the other through the natural ratio: width 50
// on a 200 by 100 box gives 50 * 100 / 200 = 25. With neither known, the natural size itself is
// the answer.
Size<float> replaced_measure(Tree& tree, NodeId n, OptSize known) {
    // The cast is unchecked, so a node measured this way must carry a Natural context.
    auto* c = static_cast<Natural*>(tree.context(n));
    if (known.width && known.height) return {*known.width, *known.height};
    // A natural width of zero has no usable ratio; the height becomes 0 instead of the result of a
    // division by zero. The next line guards the natural height likewise.
    if (known.width) return {*known.width, c->w > 0 ? *known.width * c->h / c->w : 0};
    if (known.height) return {c->h > 0 ? *known.height * c->w / c->h : 0, *known.height};
    return {c->w, c->h};
}

TEST(LeafTest, ReplacedBoxesFollowTheirNaturalRatio) {
    Tree tree;
    CountingHost host(tree);
    host.on_measure = [&](NodeId n, OptSize known, Size<AvailableSpace>) {
        return replaced_measure(tree, n, known);
    };
    BoxStyle s;
    s.replaced = true;
    NodeId img = tree.new_leaf_with_context(s, std::make_unique<Natural>(200.0f, 100.0f));
    // Restyles the one leaf and asks the same request each time, so the expected sizes also depend
    // on set_style dropping the answer cached for the previous style.
    const auto size_of = [&](BoxStyle st) {
        tree.set_style(img, st);
        return host.layout_child(img, size_request(AvailableSpace::definite(500)), nullptr).size;
    };
    EXPECT_EQ(size_of(s), (Size<float>{200, 100}));
    BoxStyle w = s;
    w.size.width = Dimension::length(50);
    EXPECT_EQ(size_of(w), (Size<float>{50, 25}));
    BoxStyle h = s;
    h.size.height = Dimension::length(40);
    EXPECT_EQ(size_of(h), (Size<float>{80, 40}));
    BoxStyle mx = s;
    // The limit applies to the natural width, 200 cut to 100, and the height must follow the ratio
    // down to 50 rather than stay at 100.
    mx.max_size.width = Dimension::length(100);
    EXPECT_EQ(size_of(mx), (Size<float>{100, 50}));
}

TEST(HiddenTest, HiddenSubtreesGetZeroLayouts) {
    Tree tree;
    CountingHost host(tree);
    NodeId deep = tree.new_leaf(sized(10, 10));
    std::vector<NodeId> hk{deep};
    BoxStyle none = sized(50, 50);
    none.display = Display::None;
    NodeId hidden = tree.new_with_children(none, hk);
    NodeId after = tree.new_leaf(sized(10, 10));
    std::vector<NodeId> kids{hidden, after};
    NodeId root = tree.new_with_children({}, kids);
    // Plants a non-zero layout below the hidden node, so that the zeros expected later can only
    // come from the pass clearing it, not from a node's initial state.
    tree.set_unrounded_layout(deep, Layout{{5, 5}, {9, 9}});
    layout_root(host, root);
    EXPECT_EQ(tree.unrounded_layout(hidden).size, (Size<float>{0, 0}));
    EXPECT_EQ(tree.unrounded_layout(deep).size, (Size<float>{0, 0}));
    EXPECT_EQ(tree.unrounded_layout(deep).location, (Point<float>{0, 0}));
    EXPECT_EQ(tree.unrounded_layout(after).location, (Point<float>{0, 0}));
    // Just the visible leaf's size: the hidden node's 50 by 50 style adds nothing to either axis,
    // and the leaf after it starts at the top.
    EXPECT_EQ(tree.unrounded_layout(root).size, (Size<float>{10, 10}));
}

TEST(RootTest, TheRootIsRecordedAtTheOriginWithItsEdges) {
    Tree tree;
    CountingHost host(tree);
    BoxStyle s = sized(100, 50);
    s.margin.left = LengthPercentageAuto::length(7);
    s.padding.top = LengthPercentage::length(3);
    s.border.left = 2;
    NodeId root = tree.new_leaf(s);
    layout_root(host, root);
    const Layout& l = tree.unrounded_layout(root);
    // The left margin of 7 is recorded in the layout below but does not move the root. The size
    // also stays 100 by 50, with padding and border inside it.
    EXPECT_EQ(l.location, (Point<float>{0, 0}));
    EXPECT_EQ(l.size, (Size<float>{100, 50}));
    EXPECT_EQ(l.margin.left, 7);
    EXPECT_EQ(l.padding.top, 3);
    EXPECT_EQ(l.border.left, 2);
}

// A host that hangs an absolutely positioned box under its containing block beyond its parent: `stand_in`
// stands in for it in the parent, and `box` is placed from `from_flow`.
class StandInHost : public CountingHost {
  public:
    using CountingHost::CountingHost;
    bool is_static_position_stand_in(NodeId node) const override { return node == stand_in; }
    // Only `box` gets a position from the flow; for other nodes the empty result says there is
    // none.
    std::optional<StaticPosition> static_position_from_flow(NodeId node) override {
        return node == box ? from_flow : std::nullopt;
    }
    NodeId stand_in{}, box{};
    // `given` stays empty until the layout stores a position for `stand_in`, which lets the test
    // tell a missing call from a wrong value.
    std::optional<StaticPosition> given, from_flow;

  protected:
    void store_static_position(NodeId node, const StaticPosition& position) override {
        if (node == stand_in) given = position;
    }
};

TEST(AbsoluteTest, StandInsTakeTheirStaticPositionAndBoxesArePlacedFromTheFlow) {
    struct Case {
        Display display;
        StaticPosition expected;
    };
    // A parent 200 by 100 with 10 px padding around a 40 by 20 child, then the stand-in.
    const Case cases[] = {
        {Display::Block, {{10, 30}, {180, 0}, {0, 0}}},
        {Display::Flex, {{10, 10}, {180, 80}, {0, 0.5f}}},  // align-items: center
    };
    for (const Case& c : cases) {
        Tree tree;
        StandInHost host(tree);
        BoxStyle absolute = sized(10, 10);
        absolute.position = Position::Absolute;
        host.stand_in = tree.new_leaf(absolute);
        BoxStyle parent = sized(200, 100);
        parent.display = c.display;
        parent.align_items = AlignItems::Center;
        parent.padding = {LengthPercentage::length(10), LengthPercentage::length(10), LengthPercentage::length(10),
                          LengthPercentage::length(10)};
        const NodeId first = tree.new_leaf(sized(40, 20));
        const NodeId container = tree.new_with_children(parent, std::vector<NodeId>{first, host.stand_in});
        host.box = tree.new_leaf(absolute);
        const NodeId root = tree.new_with_children(sized(400, 300), std::vector<NodeId>{container, host.box});
        // With no extent and zero factors there is nothing to align within, so the box's corner
        // lands exactly on this origin.
        host.from_flow = StaticPosition{{110, 70}, {0, 0}, {0, 0}};
        layout_root(host, root);
        ASSERT_TRUE(host.given) << static_cast<int>(c.display);
        EXPECT_EQ(host.given->origin, c.expected.origin);
        EXPECT_EQ(host.given->extent, c.expected.extent);
        EXPECT_EQ(host.given->factor, c.expected.factor);
        // The stand-in itself is never laid out; the box sits where the flow put it.
        EXPECT_TRUE(tree.cache_is_empty(host.stand_in));
        EXPECT_EQ(tree.unrounded_layout(host.box).location, (Point<float>{110, 70}));
    }
}

TEST(BlockTest, MinAndMaxContentWidths) {
    Tree tree;
    CountingHost host(tree);
    // A leaf whose content wraps: 30 wide at min-content, 120 at max-content.
    host.on_measure = [](NodeId, OptSize known, Size<AvailableSpace> a) {
        // Once the width is decided only the height varies: below 120 the content wraps and is 40
        // tall, otherwise it fits in 10.
        if (known.width) return Size<float>{*known.width, *known.width < 120 ? 40.0f : 10.0f};
        if (a.width.kind == AvailableSpace::Kind::MinContent) return Size<float>{30, 40};
        return Size<float>{120, 10};
    };
    NodeId text = tree.new_leaf({});
    BoxStyle fixed = sized(50, 5);
    fixed.margin.right = LengthPercentageAuto::length(10);
    NodeId box = tree.new_leaf(fixed);
    std::vector<NodeId> kids{text, box};
    BoxStyle container;
    container.padding.left = LengthPercentage::length(4);
    NodeId block = tree.new_with_children(container, kids);
    // The widest child decides, margins included: the text needs 30, the fixed box 50 + 10 = 60,
    // and the left padding adds 4.
    EXPECT_EQ(host.layout_child(block, size_request(AvailableSpace::min_content()), nullptr).size.width, 64);
    // At max-content the unwrapped text is the widest child: 120 + 4 = 124.
    EXPECT_EQ(host.layout_child(block, size_request(AvailableSpace::max_content()), nullptr).size.width, 124);
    LayoutInput fit = size_request(AvailableSpace::definite(100));
    EXPECT_EQ(host.layout_child(block, fit, nullptr).size.width, 100);  // stretch
    BoxStyle shrink = container;
    shrink.shrink_to_fit = true;
    std::vector<NodeId> outer_kids{block};
    tree.set_style(block, shrink);
    NodeId outer = tree.new_with_children(sized(90, 100), outer_kids);
    layout_root(host, outer);
    EXPECT_EQ(tree.unrounded_layout(block).size.width, 90);  // min(max(64, 90), 124)
}

// A host whose leaf `text` has its first baseline 8 px below its top, as a host sets a text leaf's baseline.
struct TextBaselineHost : CountingHost {
    using CountingHost::CountingHost;
    NodeId text{};
    LayoutOutput layout_child(NodeId child, const LayoutInput& input, BlockContext* ctx) override {
        LayoutOutput out = CountingHost::layout_child(child, input, ctx);
        // Set after the base host has answered, and for size-only requests too, so a missing
        // baseline on the parent's size-only answer is the parent's doing.
        if (child == text) out.first_baselines.y = 8.0f;
        return out;
    }
};

TEST(BlockTest, FirstBaselinesComeFromTheFirstInFlowChild) {
    Tree tree;
    TextBaselineHost host(tree);
    BoxStyle abs = sized(5, 5);
    abs.position = Position::Absolute;
    NodeId a = tree.new_leaf(abs);
    NodeId spacer = tree.new_leaf(sized(10, 20));
    host.text = tree.new_leaf(sized(10, 10));
    std::vector<NodeId> kids{a, spacer, host.text};
    BoxStyle s;
    s.padding.top = LengthPercentage::length(3);
    NodeId block = tree.new_with_children(s, kids);
    LayoutInput layout = size_request(AvailableSpace::definite(100));
    layout.run_mode = RunMode::PerformLayout;
    LayoutOutput out = host.layout_child(block, layout, nullptr);
    ASSERT_TRUE(out.first_baselines.y.has_value());
    // The absolutely positioned child is passed over and the spacer offers no baseline, so the
    // text's is used: 3 of padding, 20 of spacer and 8 within the text make 31.
    EXPECT_EQ(*out.first_baselines.y, 3 + 20 + 8);
    // A size-only answer carries no baseline, even when the layout that just ran answers it.
    EXPECT_FALSE(
        host.layout_child(block, size_request(AvailableSpace::definite(100)), nullptr).first_baselines.y);
}

// A box with clearance keeps its (grown) top margin apart from its parent's and counts toward the
// parent's height even when empty; a formatting root keeps its children's margins inside.
TEST(BlockTest, ClearanceAndFormattingRootsStopMarginCollapsing) {
    // When everything collapses, margins 10 and 40 join into max(10, 40) = 40 above the wrapper,
    // which stays 0 tall. In the other two cases only the wrapper's 10 lies above it and the
    // child's 40 makes its height. The formatting root is 40 tall and not 45, because the empty
    // child's own margins of 40 and 5 collapse into 40.
    struct Case {
        const char* name;
        bool clearance;
        bool formatting_root;
        float parent_y, parent_h, child_y;
    };
    // An outer root around a wrapper (margin-top 10) around an empty child (margin-top 40, margin-bottom 5)
    // and a 20 px box after the wrapper.
    const Case cases[] = {
        {"collapsing", false, false, 40, 0, 0},
        {"cleared child", true, false, 10, 40, 40},  // its bottom margin still leaves through the wrapper
        {"formatting root", false, true, 10, 40, 40},
    };
    for (const Case& c : cases) {
        Tree tree;
        CountingHost host(tree);
        BoxStyle child_style;
        child_style.margin.top = LengthPercentageAuto::length(40);
        child_style.margin.bottom = LengthPercentageAuto::length(5);
        child_style.has_clearance = c.clearance;
        NodeId child = tree.new_leaf(child_style);
        BoxStyle wrapper_style;
        wrapper_style.margin.top = LengthPercentageAuto::length(10);
        wrapper_style.formatting_root = c.formatting_root;
        const std::vector<NodeId> inner{child};
        NodeId wrapper = tree.new_with_children(wrapper_style, inner);
        NodeId after = tree.new_leaf(sized(10, 20));
        const std::vector<NodeId> outer{wrapper, after};
        NodeId root = tree.new_with_children(BoxStyle{}, outer);
        layout_root(host, root);
        EXPECT_EQ(tree.unrounded_layout(wrapper).location.y, c.parent_y) << c.name;
        EXPECT_EQ(tree.unrounded_layout(wrapper).size.height, c.parent_h) << c.name;
        EXPECT_EQ(tree.unrounded_layout(child).location.y, c.child_y) << c.name;
    }
}

// An empty box that clears floats which end above it has no clearance, but margins do not collapse
// through it: the bottom margin of the box before it stays inside the parent, its own margins after it.
TEST(BlockTest, AnEmptyBoxPastTheFloatsItClearsKeepsTheMarginsBeforeIt) {
    // Collapsing through, margins 12, 3 and 4 merge into 12 and leave the parent: it is 20 tall
    // and the next box starts at 32. Past floats, the 12 stays inside, so the parent is 20 + 12 =
    // 32 tall; only max(3, 4) = 4 follows it, which puts the next box at 36.
    struct Case {
        const char* name;
        bool past_floats;
        float parent_h, cleared_y, after_y;
    };
    const Case cases[] = {
        {"collapsing through", false, 20, 32, 32},
        {"past floats", true, 32, 32, 36},
    };
    for (const Case& c : cases) {
        Tree tree;
        CountingHost host(tree);
        BoxStyle before = sized(10, 20);
        before.margin.bottom = LengthPercentageAuto::length(12);
        BoxStyle cleared;
        cleared.margin.top = LengthPercentageAuto::length(3);
        cleared.margin.bottom = LengthPercentageAuto::length(4);
        cleared.clears_past_floats = c.past_floats;
        const NodeId first = tree.new_leaf(before);
        const NodeId clearing = tree.new_leaf(cleared);
        const std::vector<NodeId> inner{first, clearing};
        const NodeId parent = tree.new_with_children(BoxStyle{}, inner);
        const NodeId after = tree.new_leaf(sized(10, 20));
        const std::vector<NodeId> outer{parent, after};
        const NodeId root = tree.new_with_children(BoxStyle{}, outer);
        layout_root(host, root);
        EXPECT_EQ(tree.unrounded_layout(parent).size.height, c.parent_h) << c.name;
        EXPECT_EQ(tree.unrounded_layout(clearing).location.y, c.cleared_y) << c.name;
        EXPECT_EQ(tree.unrounded_layout(after).location.y, c.after_y) << c.name;
    }
}

TEST(BlockTest, AScrollContainersFirstBaselineStaysWithinItsBorderBox) {
    Tree tree;
    TextBaselineHost host(tree);
    // The text's baseline is 3 + 5 - 30 + 8 = -14 px from the block's top edge, and 8 + 10 + 8 = 26 px with
    // a positive margin (below the 20 px block).
    struct Case {
        const char* name;
        float margin_top;
        bool scroll_container;
        // A scroll container's baseline is clamped to 0 and 20, the edges of its border box;
        // otherwise it is reported as computed. The last case, 3 + 5 - 5 + 8 = 11, already lies
        // inside and is unchanged.
        float baseline;
    };
    const Case cases[] = {
        {"above the top edge: the top edge", -30, true, 0},
        {"above the top edge, not a scroll container", -30, false, -14},
        {"below the bottom edge: the bottom edge", 10, true, 20},
        {"inside", -5, true, 11},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        BoxStyle text = sized(10, 10);
        text.margin.top = LengthPercentageAuto::length(k.margin_top);
        // Each case adds a new leaf to the same tree, so the host must be pointed at the current
        // one or the block would find no baseline.
        host.text = tree.new_leaf(text);
        std::vector<NodeId> kids{host.text};
        BoxStyle s = sized(100, 20);
        s.padding.top = LengthPercentage::length(3);
        s.border.top = 5;
        if (k.scroll_container) s.overflow = {Overflow::Hidden, Overflow::Hidden};
        NodeId block = tree.new_with_children(s, kids);
        LayoutInput layout = size_request(AvailableSpace::definite(100));
        layout.run_mode = RunMode::PerformLayout;
        const LayoutOutput out = host.layout_child(block, layout, nullptr);
        ASSERT_TRUE(out.first_baselines.y.has_value());
        EXPECT_EQ(*out.first_baselines.y, k.baseline);
    }
}

TEST(BlockTest, CalcLengthsGoThroughTheHostOnlyWithABasis) {
    Tree tree;
    CountingHost host(tree);
    BoxStyle child;
    child.size.width = Dimension::from_calc(8);    // 8 px + 50%
    child.size.height = Dimension::from_calc(16);  // no basis: auto
    NodeId leaf = tree.new_leaf(child);
    std::vector<NodeId> kids{leaf};
    NodeId root = tree.new_with_children(sized(200, 100), kids);
    layout_root(host, root);
    // Half of the root's width plus the fixed part: 100 + 8. The height below resolves the same
    // way against the root's 100.
    EXPECT_EQ(tree.unrounded_layout(leaf).size.width, 108);
    EXPECT_EQ(tree.unrounded_layout(leaf).size.height, 16 + 50);
    // Replaces the whole style, which keeps the width at 200 but leaves the height auto. The
    // child's calc height then has no basis, and being empty the child collapses to 0.
    tree.set_style(root, [] {
        BoxStyle s;
        s.size.width = Dimension::length(200);
        return s;
    }());
    host.calc_calls = 0;
    layout_root(host, root);
    EXPECT_EQ(tree.unrounded_layout(leaf).size.height, 0);  // auto: the root's height is not definite
}

TEST(BlockTest, ContentSizeCoversOverflowingChildren) {
    Tree tree;
    CountingHost host(tree);
    BoxStyle wide = sized(300, 20);
    wide.inset.left = LengthPercentageAuto::length(15);  // relative offset
    NodeId a = tree.new_leaf(wide);
    BoxStyle abs = sized(10, 10);
    abs.position = Position::Absolute;
    abs.inset.top = LengthPercentageAuto::length(190);
    NodeId b = tree.new_leaf(abs);
    std::vector<NodeId> kids{a, b};
    NodeId root = tree.new_with_children(sized(100, 100), kids);
    layout_root(host, root);
    // Content reaches past the 100 by 100 box on both axes: the relative offset counts, 15 + 300 =
    // 315, and so does the absolutely positioned child, 190 + 10 = 200.
    EXPECT_EQ(tree.unrounded_layout(root).content_size, (Size<float>{315, 200}));
}

}  // namespace
}  // namespace box_layout_test
