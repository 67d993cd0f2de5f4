// Flexbox layout: the freeze loop of css-flexbox-1 §9.7, the automatic minimum size of §4.5 and bad input.
// Layouts against Chromium live in the oracle fixtures (data/flex); these cases pin the arithmetic of the
// hard steps with numbers worked out by hand from the css-flexbox-1 algorithm.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "box-layout/box_layout.h"

namespace box_layout {
namespace {

// A host whose replaced leaves have a natural size (kept per node in a side table).
class NaturalSizeHost : public TreeHost {
  public:
    explicit NaturalSizeHost(Tree& tree) : TreeHost(tree) {}
    void set_natural(NodeId node, Size<float> size) { natural_.push_back({node, size}); }
    Size<float> measure(NodeId node, OptSize known, Size<AvailableSpace>) override {
        for (const auto& [id, n] : natural_) {
            if (!(id == node)) continue;
            if (known.width && known.height) return {*known.width, *known.height};
            if (known.width) return {*known.width, *known.width * n.height / n.width};
            if (known.height) return {*known.height * n.width / n.height, *known.height};
            return n;
        }
        return {known.width.value_or(0), known.height.value_or(0)};
    }

  private:
    std::vector<std::pair<NodeId, Size<float>>> natural_;
};

struct ItemSpec {
    Dimension basis = Dimension::auto_();
    Dimension width = Dimension::auto_();
    float grow = 0;
    float shrink = 1;
    Dimension min_width = Dimension::auto_();
    Dimension max_width = Dimension::auto_();
    float padding_x = 0;
};

BoxStyle item_style(const ItemSpec& spec) {
    BoxStyle s;
    s.flex_basis = spec.basis;
    s.size.width = spec.width;
    s.size.height = Dimension::length(10);
    s.flex_grow = spec.grow;
    s.flex_shrink = spec.shrink;
    s.min_size.width = spec.min_width;
    s.max_size.width = spec.max_width;
    s.padding.left = s.padding.right = LengthPercentage::length(spec.padding_x);
    return s;
}

// Lays out a row container `width` wide holding the items and returns their used widths.
std::vector<float> row_widths(float width, const std::vector<ItemSpec>& specs) {
    Tree tree;
    TreeHost host(tree);
    std::vector<NodeId> items;
    for (const ItemSpec& spec : specs) items.push_back(tree.new_leaf(item_style(spec)));
    BoxStyle container;
    container.display = Display::Flex;
    container.size.width = Dimension::length(width);
    const NodeId root = tree.new_with_children(container, items);
    compute_root_layout(host, root, {AvailableSpace::max_content(), AvailableSpace::max_content()});
    std::vector<float> out;
    for (NodeId item : items) out.push_back(tree.unrounded_layout(item).size.width);
    return out;
}

const Dimension px0 = Dimension::length(0);

struct FreezeCase {
    const char* name;
    std::vector<ItemSpec> items;
    std::vector<float> widths;
};

TEST(FlexFreezeLoop, DistributesAndFreezesAsTheSpecificationSteps) {
    const std::vector<FreezeCase> cases = {
        // Round 1 gives 75/75/150; the first item's max violation (negative total) freezes it at 30, and
        // round 2 shares the remaining 270 as 90/180.
        {"max violation freezes first",
         {{.grow = 1, .max_width = Dimension::length(30)}, {.grow = 1}, {.grow = 2}},
         {30, 90, 180}},
        // Round 1 gives 75/225; the min violation (positive total) freezes the first at 200; the second
        // takes the remaining 100.
        {"min violation freezes first",
         {{.basis = px0, .grow = 1, .min_width = Dimension::length(200)}, {.basis = px0, .grow = 3}},
         {200, 100}},
        // Factors summing to 0.5 distribute half of the initial free space (260 × 0.5).
        {"grow factors under one",
         {{.width = Dimension::length(20), .grow = 0.2f}, {.width = Dimension::length(20), .grow = 0.3f}},
         {72, 98}},
        // Overflow 100 shared by scaled shrink factors 200, 200 and 60 (inner base 60: padding is excluded).
        {"scaled shrink factors",
         {{.width = Dimension::length(200), .min_width = px0},
          {.width = Dimension::length(100), .shrink = 2, .min_width = px0},
          {.width = Dimension::length(100), .min_width = px0, .padding_x = 20}},
         {200 - 100 * 200 / 460.0f, 100 - 100 * 200 / 460.0f, 100 - 100 * 60 / 460.0f}},
        // A min violation while shrinking freezes the item; the other absorbs the rest of the overflow.
        {"shrink min violation",
         {{.width = Dimension::length(200), .min_width = Dimension::length(150)},
          {.width = Dimension::length(200), .min_width = px0}},
         {150, 150}},
        // An item whose base size is above its max size is frozen at its hypothetical size before growing.
        {"inflexible above max",
         {{.basis = Dimension::length(150), .grow = 1, .max_width = Dimension::length(100)}, {.grow = 1}},
         {100, 200}},
        // min beats max.
        {"min over max",
         {{.grow = 1, .min_width = Dimension::length(120), .max_width = Dimension::length(80)}, {.grow = 1}},
         {120, 180}},
        // Shrink factors summing to 0.5 absorb half of the overflow of 100.
        {"shrink factors under one",
         {{.width = Dimension::length(200), .shrink = 0.25f, .min_width = px0},
          {.width = Dimension::length(200), .shrink = 0.25f, .min_width = px0}},
         {175, 175}},
    };
    for (const FreezeCase& c : cases) {
        const std::vector<float> got = row_widths(300, c.items);
        ASSERT_EQ(got.size(), c.widths.size()) << c.name;
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], c.widths[i], 1e-3) << c.name << " item " << i;
    }
}

// Long shrinking lines, where the loop's outcome may be known before it runs: each flexible item at its
// smallest size (its min width, or its padding) when the line cannot hold even those, and the loop's own
// answer where it can, where the shortfall is within rounding, or where the free space is scaled down.
TEST(FlexFreezeLoop, LongShrinkingLinesEndAsTheLoopEnds) {
    auto repeat = [](std::vector<ItemSpec>& items, int n, const ItemSpec& spec) {
        for (int i = 0; i < n; ++i) items.push_back(spec);
    };
    struct LongCase {
        const char* name;
        std::vector<std::pair<int, ItemSpec>> runs;  // (count, item) in order
        std::vector<float> widths;                   // one per run
    };
    const Dimension w100 = Dimension::length(100);
    const std::vector<LongCase> cases = {
        // Smallest sizes sum to 16×40 + 2×50 + 2×30 = 800, past 300: the flexible items stop at their min
        // widths or padding, the inflexible ones keep their widths.
        {"cannot hold the smallest sizes",
         {{16, {.width = w100, .min_width = Dimension::length(40)}},
          {2, {.width = Dimension::length(50), .shrink = 0}},
          {2, {.width = w100, .min_width = px0, .padding_x = 15}}},
         {40, 50, 30}},
        // A far wider item is clamped at its max width in the first round but never frozen there: it
        // shrinks to its min width with the others.
        {"a max width on the way down",
         {{19, {.width = w100, .min_width = Dimension::length(40)}},
          {1, {.width = Dimension::length(10000), .min_width = px0, .max_width = Dimension::length(50)}}},
         {40, 0}},
        // Smallest sizes of 280 fit in 300: the overflow of 1700 is shared evenly.
        {"the smallest sizes fit", {{20, {.width = w100, .min_width = Dimension::length(14)}}}, {15}},
        // Short by 0.2 px, within the rounding the check allows: the loop freezes them all at 15.01.
        {"short by less than the rounding",
         {{20, {.width = w100, .min_width = Dimension::length(15.01f)}}},
         {15.01f}},
        // Factors summing to 0.2 absorb a fifth of the overflow, 17 px each, well above the min widths.
        {"shrink factors under one",
         {{20, {.width = w100, .shrink = 0.01f, .min_width = Dimension::length(40)}}},
         {83}},
    };
    for (const LongCase& c : cases) {
        std::vector<ItemSpec> items;
        std::vector<float> expected;
        for (const auto& [n, spec] : c.runs) repeat(items, n, spec);
        for (std::size_t r = 0; r < c.runs.size(); ++r)
            for (int i = 0; i < c.runs[r].first; ++i) expected.push_back(c.widths[r]);
        const std::vector<float> got = row_widths(300, items);
        ASSERT_EQ(got.size(), expected.size()) << c.name;
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], expected[i], 1e-3) << c.name << " item " << i;
    }
}

// The automatic minimum size (css-flexbox-1 §4.5) of an item shrunk by a wide sibling in a 200 px row.
struct MinimumCase {
    const char* name;
    BoxStyle item;
    float content_width;                 // of the item's only child, a fixed-size block; negative: none
    std::optional<Size<float>> natural;  // the item is replaced, with this natural size
    float expected;
};

TEST(FlexAutomaticMinimumSize, UsesTheContentSpecifiedAndTransferredSuggestions) {
    auto base = [] {
        BoxStyle s;
        s.size.height = Dimension::length(20);
        return s;
    };
    std::vector<MinimumCase> cases;
    {
        BoxStyle s = base();
        s.flex_basis = Dimension::length(0);
        cases.push_back({"content size suggestion", s, 120, std::nullopt, 120});
    }
    {
        BoxStyle s = base();
        s.size.width = Dimension::length(60);
        cases.push_back({"specified size suggestion below the content", s, 120, std::nullopt, 60});
    }
    {
        BoxStyle s = base();
        s.max_size.width = Dimension::length(50);
        cases.push_back({"clamped by the max size", s, 120, std::nullopt, 50});
    }
    {
        BoxStyle s = base();
        s.flex_basis = Dimension::length(150);
        s.overflow = {Overflow::Hidden, Overflow::Hidden};
        cases.push_back({"scroll container: zero", s, 120, std::nullopt, 0});
    }
    {
        BoxStyle s = base();
        s.flex_basis = Dimension::length(150);
        s.overflow = {Overflow::Clip, Overflow::Clip};
        cases.push_back({"overflow clip keeps the content minimum", s, 120, std::nullopt, 120});
    }
    {
        BoxStyle s = base();
        s.flex_basis = Dimension::length(150);
        s.min_size.width = Dimension::length(0);
        cases.push_back({"min-width 0", s, 120, std::nullopt, 0});
    }
    {
        // Replaced, 100 × 50 natural, height 30: the transferred size suggestion 60 is below the content
        // size suggestion (the natural width 100).
        BoxStyle s;
        s.replaced = true;
        s.size.height = Dimension::length(30);
        cases.push_back({"transferred size suggestion", s, -1, Size<float>{100, 50}, 60});
    }
    {
        BoxStyle s;
        s.replaced = true;
        cases.push_back({"replaced natural width", s, -1, Size<float>{100, 50}, 100});
    }
    for (const MinimumCase& c : cases) {
        Tree tree;
        NaturalSizeHost host(tree);
        NodeId item;
        if (c.content_width >= 0) {
            BoxStyle child;
            child.size = {Dimension::length(c.content_width), Dimension::length(10)};
            const NodeId content = tree.new_leaf(child);
            item = tree.new_with_children(c.item, std::vector<NodeId>{content});
        } else {
            item = tree.new_leaf(c.item);
        }
        if (c.natural) host.set_natural(item, *c.natural);
        BoxStyle sibling;
        sibling.size = {Dimension::length(400), Dimension::length(10)};
        sibling.flex_shrink = 0;
        const NodeId wide = tree.new_leaf(sibling);
        BoxStyle container;
        container.display = Display::Flex;
        container.size.width = Dimension::length(200);
        container.align_items = AlignItems::FlexStart;
        const NodeId root = tree.new_with_children(container, std::vector<NodeId>{item, wide});
        compute_root_layout(host, root, {AvailableSpace::max_content(), AvailableSpace::max_content()});
        EXPECT_NEAR(tree.unrounded_layout(item).size.width, c.expected, 1e-3) << c.name;
    }
}

TEST(FlexRobustness, NonFiniteAndNegativeInputsGiveFiniteLayouts) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<float> values = {nan, inf, -inf, -50, 0, 1e30f, 3.0e38f};
    for (float v : values) {
        for (FlexDirection direction : {FlexDirection::Row, FlexDirection::ColumnReverse}) {
            Tree tree;
            TreeHost host(tree);
            std::vector<NodeId> items;
            for (int i = 0; i < 4; ++i) {
                BoxStyle s;
                s.flex_grow = v;
                s.flex_shrink = i % 2 ? v : 1;
                s.flex_basis = i == 0 ? Dimension::length(v) : Dimension::percent(v);
                s.size.width = Dimension::length(i == 1 ? v : 30);
                s.min_size.height = Dimension::length(v);
                s.max_size.width = Dimension::length(i == 2 ? v : 100);
                s.margin.left = LengthPercentageAuto::length(v);
                s.aspect_ratio = i == 3 ? std::optional<float>(v) : std::nullopt;
                items.push_back(tree.new_leaf(s));
            }
            BoxStyle container;
            container.display = Display::Flex;
            container.flex_direction = direction;
            container.flex_wrap = FlexWrap::Wrap;
            container.size = {Dimension::length(v), Dimension::length(120)};
            container.gap = {LengthPercentage::length(v), LengthPercentage::percent(v)};
            const NodeId root = tree.new_with_children(container, items);
            compute_root_layout(host, root, {AvailableSpace::definite(v), AvailableSpace::max_content()});
            for (NodeId item : items) {
                const Layout& l = tree.unrounded_layout(item);
                EXPECT_FALSE(std::isnan(l.size.width) || std::isnan(l.size.height)) << v;
                EXPECT_GE(l.size.width, 0) << v;
                EXPECT_GE(l.size.height, 0) << v;
                EXPECT_FALSE(std::isnan(l.location.x) || std::isnan(l.location.y)) << v;
            }
        }
    }
}

}  // namespace
}  // namespace box_layout
