#include <gtest/gtest.h>

#include "test_host.h"

namespace box_layout_test {
namespace {

TEST(CacheTest, ASecondIdenticalRequestIsAnsweredFromTheCache) {
    Tree tree;
    CountingHost host(tree);
    NodeId leaf = tree.new_leaf({});
    LayoutInput request;
    request.run_mode = RunMode::ComputeSize;
    request.axis = RequestedAxis::Horizontal;
    request.available_space = {AvailableSpace::min_content(), AvailableSpace::max_content()};
    host.layout_child(leaf, request, nullptr);
    EXPECT_EQ(host.misses, 1);
    EXPECT_EQ(host.measures, 1);
    host.layout_child(leaf, request, nullptr);
    EXPECT_EQ(host.hits, 1);
    EXPECT_EQ(host.measures, 1);
    // A different available space is a different key.
    request.available_space.width = AvailableSpace::max_content();
    host.layout_child(leaf, request, nullptr);
    EXPECT_EQ(host.misses, 2);
}

TEST(CacheTest, AFinalLayoutAnswersSizeRequestsButNotTheReverse) {
    Tree tree;
    CountingHost host(tree);
    NodeId leaf = tree.new_leaf({});
    LayoutInput request;
    request.run_mode = RunMode::ComputeSize;
    request.known_dimensions = {10.0f, std::nullopt};
    host.layout_child(leaf, request, nullptr);
    request.run_mode = RunMode::PerformLayout;
    host.layout_child(leaf, request, nullptr);
    EXPECT_EQ(host.misses, 2);
    request.run_mode = RunMode::ComputeSize;
    host.layout_child(leaf, request, nullptr);
    EXPECT_EQ(host.hits, 1);
}

TEST(CacheTest, RelayoutOfACleanTreeHitsTheRootCache) {
    Tree tree;
    CountingHost host(tree);
    NodeId a = tree.new_leaf(sized(10, 10)), b = tree.new_leaf(sized(20, 20));
    std::vector<NodeId> kids{a, b};
    NodeId root = tree.new_with_children(sized(100, 100), kids);
    layout_root(host, root);
    const int misses = host.misses;
    layout_root(host, root);
    EXPECT_EQ(host.misses, misses);
    EXPECT_EQ(host.hits, 1);
}

TEST(CacheTest, DirtyMarkClearsTheNodeAndItsAncestorsOnly) {
    Tree tree;
    CountingHost host(tree);
    NodeId leaf = tree.new_leaf(sized(10, 10)), sibling = tree.new_leaf(sized(5, 5));
    std::vector<NodeId> inner_kids{leaf};
    NodeId inner = tree.new_with_children({}, inner_kids);
    std::vector<NodeId> kids{inner, sibling};
    NodeId root = tree.new_with_children(sized(100, 100), kids);
    layout_root(host, root);
    for (NodeId n : {leaf, sibling, inner, root}) EXPECT_FALSE(tree.cache_is_empty(n));
    tree.mark_dirty(leaf);
    EXPECT_TRUE(tree.cache_is_empty(leaf));
    EXPECT_TRUE(tree.cache_is_empty(inner));
    EXPECT_TRUE(tree.cache_is_empty(root));
    EXPECT_FALSE(tree.cache_is_empty(sibling));

    // Relayout: only the dirty path misses. The leaf answers as before, so inner's and the root's earlier
    // answers stand, and the clean sibling is not asked at all.
    host.hits = host.misses = 0;
    layout_root(host, root);
    EXPECT_EQ(host.misses, 3);  // root, inner, leaf
    EXPECT_EQ(host.hits, 0);
}

TEST(CacheTest, SetStyleMarksDirty) {
    Tree tree;
    CountingHost host(tree);
    NodeId leaf = tree.new_leaf(sized(10, 10));
    std::vector<NodeId> kids{leaf};
    NodeId root = tree.new_with_children({}, kids);
    layout_root(host, root);
    tree.set_style(leaf, sized(30, 10));
    EXPECT_TRUE(tree.cache_is_empty(root));
    layout_root(host, root);
    EXPECT_EQ(tree.unrounded_layout(root).size.width, 30);
}

TEST(CacheTest, ChangingADisplayDropsTheChildrensAnswers) {
    Tree tree;
    CountingHost host(tree);
    BoxStyle collapsing = sized(10, 10);
    collapsing.margin.top = LengthPercentageAuto::length(20);
    NodeId grandchild = tree.new_leaf(collapsing);
    std::vector<NodeId> inner_kids{grandchild};
    NodeId child = tree.new_with_children({}, inner_kids);
    std::vector<NodeId> kids{child};
    BoxStyle flex;
    flex.display = Display::Flex;
    NodeId root = tree.new_with_children(flex, kids);
    layout_root(host, root);
    tree.set_style(root, BoxStyle{});  // now a block container: the child's margins collapse through it
    EXPECT_TRUE(tree.cache_is_empty(child));
    EXPECT_FALSE(tree.cache_is_empty(grandchild));
}

LayoutInput size_request(float available_width, RequestedAxis axis = RequestedAxis::Both) {
    LayoutInput r;
    r.run_mode = RunMode::ComputeSize;
    r.axis = axis;
    r.available_space = {AvailableSpace::definite(available_width), AvailableSpace::max_content()};
    return r;
}

LayoutInput layout_request(float width) {
    LayoutInput r;
    r.known_dimensions = {width, std::nullopt};
    return r;
}

// A box measures and lays out the same whatever the percentage basis unless its own lengths resolve against
// it, so requests differing only in the basis share one answer then, and only then.
TEST(CacheTest, RequestsDifferingOnlyInAnUnusedBasisShareOneAnswer) {
    struct Case {
        const char* name;
        BoxStyle style;
        bool shared;
    };
    BoxStyle lengths;
    lengths.padding.left = LengthPercentage::length(4);
    BoxStyle percent_padding;
    percent_padding.padding.top = LengthPercentage::percent(0.1f);
    BoxStyle percent_max;
    percent_max.max_size.width = Dimension::percent(0.5f);
    BoxStyle flex = lengths;
    flex.display = Display::Flex;
    const Case cases[] = {{"lengths only", lengths, true},
                          {"flex container", flex, true},
                          {"percentage padding", percent_padding, false},
                          {"percentage max-width", percent_max, false}};
    for (const RunMode mode : {RunMode::ComputeSize, RunMode::PerformLayout}) {
        for (const Case& c : cases) {
            Tree tree;
            CountingHost host(tree);
            const std::vector<NodeId> kids{tree.new_leaf(sized(30, 10))};
            const NodeId box = tree.new_with_children(c.style, kids);
            LayoutInput request = mode == RunMode::ComputeSize ? size_request(100) : LayoutInput{};
            request.available_space = {AvailableSpace::definite(100), AvailableSpace::max_content()};
            request.parent_size = {100.0f, std::nullopt};
            const Size<float> first = host.layout_child(box, request, nullptr).size;
            request.parent_size = {40.0f, std::nullopt};
            const int before = host.hits + host.misses;
            const Size<float> second = host.layout_child(box, request, nullptr).size;
            // The box's own request reaches the host either way; only a shared answer asks its child nothing.
            EXPECT_EQ(host.hits + host.misses - before == 1, c.shared)
                << c.name << (mode == RunMode::ComputeSize ? "" : ", laid out");
            if (!c.shared) {
                EXPECT_TRUE(first.width != second.width || first.height != second.height) << c.name;
            }
        }
    }
}

// A single-line column flex container is as wide as its widest item: the height a request for its intrinsic
// width names reaches that width only through a percentage, a ratio or a wrap. A row container adds up its
// items' widths, measured in its height, so it shares the answer only where each of them does. Without such a
// height, requests differing only in that height share one answer.
TEST(CacheTest, FlexWidthRequestsDifferingOnlyInAHeightTheyCannotUseShareOneAnswer) {
    struct Case {
        const char* name;
        FlexDirection direction;
        FlexWrap wrap;
        BoxStyle child;
        bool shared;
    };
    // Children of auto width, which the container asks their widths.
    BoxStyle percent_height;
    percent_height.size.height = Dimension::percent(0.5f);
    BoxStyle flex_child;
    flex_child.display = Display::Flex;
    BoxStyle wrapping_column_child = flex_child;
    wrapping_column_child.flex_direction = FlexDirection::Column;
    wrapping_column_child.flex_wrap = FlexWrap::Wrap;
    BoxStyle ratio_child = flex_child;
    ratio_child.aspect_ratio = 2.0f;
    const Case cases[] = {
        {"column", FlexDirection::Column, FlexWrap::NoWrap, BoxStyle{}, true},
        {"column, a child of percentage height", FlexDirection::Column, FlexWrap::NoWrap, percent_height,
         false},
        {"wrapping column", FlexDirection::Column, FlexWrap::Wrap, BoxStyle{}, false},
        {"row of blocks", FlexDirection::Row, FlexWrap::NoWrap, BoxStyle{}, false},
        {"row of rows", FlexDirection::Row, FlexWrap::NoWrap, flex_child, true},
        {"wrapping row of rows", FlexDirection::Row, FlexWrap::Wrap, flex_child, true},
        {"row of wrapping columns", FlexDirection::Row, FlexWrap::NoWrap, wrapping_column_child, false},
        {"row of rows with a ratio", FlexDirection::Row, FlexWrap::NoWrap, ratio_child, false}};
    for (const Case& c : cases) {
        Tree tree;
        CountingHost host(tree);
        auto child = [&](float w) {
            const std::vector<NodeId> inner{tree.new_leaf(sized(w, 10))};
            return tree.new_with_children(c.child, inner);
        };
        const std::vector<NodeId> kids{child(30), child(20)};
        BoxStyle flex;
        flex.display = Display::Flex;
        flex.flex_direction = c.direction;
        flex.flex_wrap = c.wrap;
        const NodeId box = tree.new_with_children(flex, kids);
        LayoutInput request = size_request(0, RequestedAxis::Horizontal);
        request.available_space = {AvailableSpace::max_content(), AvailableSpace::definite(50)};
        request.known_dimensions.height = 50.0f;
        const float first = host.layout_child(box, request, nullptr).size.width;
        request.available_space.height = AvailableSpace::definite(15);
        request.known_dimensions.height = 15.0f;
        const int before = host.misses + host.hits;
        const float second = host.layout_child(box, request, nullptr).size.width;
        // Shared, the box answers without asking its children anything.
        EXPECT_EQ(host.misses + host.hits - before == 1, c.shared) << c.name;
        if (c.shared) {
            EXPECT_EQ(first, second) << c.name;
        }
        // Asked again, either request is answered from the box's cache.
        const int misses = host.misses;
        host.layout_child(box, request, nullptr);
        EXPECT_EQ(host.misses, misses) << c.name;
    }
}

// A layout performed inside a size-only request delivered nothing: it answers sizes and other such layouts,
// never the final layout. The final layout answers everything with its key.
TEST(CacheTest, OnlyTheFinalLayoutAnswersTheFinalLayout) {
    Cache cache;
    cache.store(layout_request(10), /*final_layout=*/false, nullptr, LayoutOutput::from_size({10, 5}));
    EXPECT_FALSE(cache.get(layout_request(10), true));
    EXPECT_TRUE(cache.get(layout_request(10), false));
    LayoutInput size_only = layout_request(10);
    size_only.run_mode = RunMode::ComputeSize;
    size_only.axis = RequestedAxis::Vertical;
    EXPECT_TRUE(cache.get(size_only, false));

    cache.store(layout_request(10), /*final_layout=*/true, nullptr, LayoutOutput::from_size({10, 6}));
    ASSERT_TRUE(cache.get(layout_request(10), true));
    EXPECT_EQ(cache.get(layout_request(10), true)->size.height, 6);
    EXPECT_FALSE(cache.get(layout_request(11), false));
}

// Incremental relayout may rely on a node's stored answers only while they are all it gave since it was
// last cleared; the cache says when it replaced one.
TEST(CacheTest, SaysWhenItDroppedAnAnswer) {
    struct Case {
        const char* what;
        std::vector<std::pair<LayoutInput, bool>> stores;  // request, final layout
        bool dropped;
    };
    std::vector<std::pair<LayoutInput, bool>> all_slots;
    for (std::size_t i = 0; i < Cache::kMeasureSlots; ++i)
        all_slots.push_back({size_request(float(i)), false});
    std::vector<std::pair<LayoutInput, bool>> one_more = all_slots;
    one_more.push_back({size_request(100), false});
    const Case cases[] = {
        {"every measure slot filled", all_slots, false},
        {"one measure more than the slots", one_more, true},
        {"the same request twice", {{size_request(1), false}, {size_request(1), false}}, false},
        {"a width answer, then a height answer for the same key",
         {{size_request(1, RequestedAxis::Horizontal), false},
          {size_request(1, RequestedAxis::Vertical), false}},
         true},
        {"a one-axis answer, then one for both axes",
         {{size_request(1, RequestedAxis::Horizontal), false}, {size_request(1), false}},
         false},
        {"a second final layout of another size",
         {{layout_request(1), true}, {layout_request(2), true}},
         true},
        {"a final layout and a layout inside a measure",
         {{layout_request(1), true}, {layout_request(2), false}},
         false},
    };
    for (const Case& c : cases) {
        Cache cache;
        for (const auto& [request, final_layout] : c.stores) {
            cache.store(request, final_layout, nullptr, LayoutOutput::from_size({1, 1}));
        }
        EXPECT_EQ(cache.dropped(), c.dropped) << c.what;
        cache.clear();
        EXPECT_FALSE(cache.dropped()) << c.what;
    }
}

}  // namespace
}  // namespace box_layout_test
