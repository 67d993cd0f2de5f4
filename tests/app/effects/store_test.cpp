#include "app/effects/store.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace olvik::effects {
namespace {

using design_core::NodeId;

constexpr NodeId kA{1}, kB{2}, kC{3};
constexpr EffectKey kOne{11, 0, 1000}, kTwo{22, 0, 1000};

EffectImage picture(std::size_t bytes) {
    return EffectImage{bgra_image(std::uint32_t(bytes / 4), 1, std::vector<std::uint8_t>(bytes, 0)), {0, 0, 10, 10}};
}

std::vector<NodeId> pending_nodes(const EffectStore& store) {
    std::vector<NodeId> nodes;
    for (const auto& [node, key] : store.pending) nodes.push_back(node);
    return nodes;
}

TEST(EffectKeys, QualityLevelsAndOpacity) {
    struct Case {
        float scale;
        std::int32_t level;
    };
    const Case cases[] = {{2, 4}, {1.25f, 1}, {1, 0}, {0.01f, -17}, {0.02f, -17}, {std::nanf(""), 0},
                          {std::numeric_limits<float>::infinity(), std::numeric_limits<std::int32_t>::max()}};
    for (const Case& c : cases) EXPECT_EQ(quality_level(c.scale), c.level) << c.scale;
    EXPECT_EQ(opacity_thousandths(0.25f), 250);
    EXPECT_EQ(opacity_thousandths(0.0005f), 1);  // halves away from zero
    EXPECT_EQ(opacity_thousandths(-1), 0);
    EXPECT_EQ(opacity_thousandths(100), 65535);
}

TEST(EffectStore, LookupsRecordOneRequestPerNode) {
    EffectStore store;
    // A first lookup makes the entry and asks once; asking again adds nothing.
    EXPECT_FALSE(store.lookup_with_quality(kA, kOne, false));
    EXPECT_FALSE(store.lookup_with_quality(kA, kOne, false));
    EXPECT_EQ(pending_nodes(store), (std::vector<NodeId>{kA}));
    // A held image is shown for a newer key, whose request replaces the node's older one, at the end.
    store.finish_with_quality(kA, kOne, picture(64), false);
    EXPECT_FALSE(store.lookup_with_quality(kB, kOne, false));
    store.pending.insert(store.pending.begin(), {kA, kOne});
    auto shown = store.lookup_with_quality(kA, kTwo, false);
    ASSERT_TRUE(shown);
    EXPECT_EQ(store.entry(kA)->image_key, kOne);
    EXPECT_EQ(pending_nodes(store), (std::vector<NodeId>{kB, kA}));
    EXPECT_EQ(store.pending.back().second, kTwo);
    EXPECT_EQ(store.take_pending().size(), 2u);
    EXPECT_TRUE(store.pending.empty());
}

TEST(EffectStore, FinishesThatNoLongerMatchAreDropped) {
    EffectStore store;
    store.lookup_with_quality(kA, kOne, false);
    store.finish_with_quality(kA, kTwo, picture(64), false);  // another key
    store.finish_with_quality(kA, kOne, picture(64), true);   // another exactness
    store.finish_with_quality(kC, kOne, picture(64), false);  // a node never asked about
    EXPECT_FALSE(store.entry(kA)->image);
    EXPECT_EQ(store.size(), 1u);
    store.finish_with_quality(kA, kOne, picture(64), false);
    EXPECT_TRUE(store.entry(kA)->image);
    EXPECT_FALSE(store.entry(kA)->requested);
}

TEST(EffectStore, FailedKeysAreNotAskedForAgain) {
    EffectStore store;
    store.lookup_with_quality(kA, kOne, false);
    store.take_pending();
    store.finish_with_quality(kA, kOne, std::nullopt, false);
    EXPECT_EQ(store.entry(kA)->failed, kOne);
    EXPECT_TRUE(store.failed_without_image(kA, kOne));
    EXPECT_FALSE(store.lookup_with_quality(kA, kOne, false));
    EXPECT_TRUE(store.pending.empty());
    // Another key asks again; an image that lands clears the failure.
    store.lookup_with_quality(kA, kTwo, false);
    store.finish_with_quality(kA, kTwo, picture(64), false);
    EXPECT_FALSE(store.entry(kA)->failed);
    // A failure with an image held keeps the image.
    store.lookup_with_quality(kA, kOne, false);
    store.finish_with_quality(kA, kOne, std::nullopt, false);
    EXPECT_TRUE(store.lookup_with_quality(kA, kOne, false));
    EXPECT_FALSE(store.failed_without_image(kA, kOne));
}

TEST(EffectStore, EachReplacementRetiresOneHandle) {
    EffectStore store;
    store.lookup_with_quality(kA, kOne, false);
    store.finish_with_quality(kA, kOne, picture(4096), false);
    std::uint64_t first = store.entry(kA)->image->image->id;
    store.lookup_with_quality(kA, kTwo, false);
    store.finish_with_quality(kA, kTwo, picture(4096), false);
    auto retired = store.take_retired();
    ASSERT_EQ(retired.size(), 1u);
    EXPECT_EQ(retired[0]->id, first);
    ASSERT_EQ(retired[0]->frames.size(), 1u);
    EXPECT_TRUE(retired[0]->frames[0].bgra.empty());
    EXPECT_EQ(store.held_bytes(), 4096u);
}

TEST(EffectStore, OversizedExactImagesAreReplacedForTheCanvas) {
    EffectStore store;
    store.register_request(kA, kOne, true);
    store.finish_with_quality(kA, kOne, picture(20u << 20), true);
    // A snapshot finds it as a plain hit.
    EXPECT_TRUE(store.lookup_with_quality(kA, kOne, true));
    EXPECT_TRUE(store.pending.empty());
    // The canvas shows it and asks for a canvas-quality one, which replaces it.
    EXPECT_TRUE(store.lookup_with_quality(kA, kOne, false));
    ASSERT_EQ(store.pending.size(), 1u);
    EXPECT_TRUE(store.entry(kA)->oversized);
    store.finish_with_quality(kA, kOne, picture(1024), false);
    EXPECT_FALSE(store.entry(kA)->exact);
    EXPECT_EQ(store.held_bytes(), 1024u);
    // A small exact image is preferred to a canvas render of the same key.
    store.register_request(kB, kOne, true);
    store.finish_with_quality(kB, kOne, picture(1024), true);
    store.register_request(kB, kOne, false);
    store.finish_with_quality(kB, kOne, picture(2048), false);
    EXPECT_TRUE(store.entry(kB)->exact);
    EXPECT_EQ(store.entry(kB)->image->bytes(), 1024u);
}

TEST(EffectStore, TheBudgetEvictsTheLeastRecentlyUsed) {
    EffectStore store;
    constexpr std::size_t kBig = 50u << 20;
    for (NodeId node : {kA, kB, kC}) {
        store.lookup_with_quality(node, kOne, false);
        store.finish_with_quality(node, kOne, picture(kBig), false);
    }
    // The third finish makes 150 MiB: the least recently looked-up other node, A, loses its image.
    EXPECT_EQ(store.held_bytes(), 2 * kBig);
    EXPECT_FALSE(store.entry(kA)->image);
    // A asks again; its finish evicts B, now the least recently used.
    store.lookup_with_quality(kA, kTwo, false);
    store.finish_with_quality(kA, kTwo, picture(kBig), false);
    EXPECT_TRUE(store.entry(kA)->image);
    EXPECT_LE(store.held_bytes(), EffectStore::memory_budget);
    EXPECT_FALSE(store.entry(kB)->image);
    EXPECT_TRUE(store.entry(kC)->image);
    EXPECT_EQ(store.take_retired().size(), 2u);  // A's older image and B's
    // The finished node keeps an image that alone exceeds the budget.
    store.lookup_with_quality(kC, kTwo, false);
    store.finish_with_quality(kC, kTwo, picture(EffectStore::memory_budget + 4), false);
    EXPECT_TRUE(store.entry(kC)->image);
    EXPECT_FALSE(store.entry(kA)->image);
}

TEST(EffectStore, PruneAndRetire) {
    design_core::Document document;
    NodeId kept = document.create("div", {}, design_core::Content::children());
    document.attach(kept, std::nullopt, std::nullopt, {0, 0});
    EffectStore store;
    for (NodeId node : {kept, NodeId{999}}) {
        store.lookup_with_quality(node, kOne, false);
        store.finish_with_quality(node, kOne, picture(64), false);
        store.lookup_with_quality(node, kTwo, false);
    }
    store.prune(document);
    EXPECT_EQ(store.size(), 1u);
    EXPECT_EQ(pending_nodes(store), (std::vector<NodeId>{kept}));
    EXPECT_EQ(store.take_retired().size(), 1u);
    store.retire_atlas();
    EXPECT_EQ(store.take_retired().size(), 1u);
    EXPECT_TRUE(store.entry(kept)->image);
    store.retire_all();
    EXPECT_EQ(store.size(), 0u);
    EXPECT_TRUE(store.pending.empty());
    EXPECT_EQ(store.take_retired().size(), 1u);
    EXPECT_EQ(store.held_bytes(), 0u);
}

}  // namespace
}  // namespace olvik::effects
