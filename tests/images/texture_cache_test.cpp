/*
 * Checks which images a texture cache keeps and which it hands back as retired. Images enter
 * through insert, get marks them as used in the current frame, and a trim removes the least
 * recently used ones until the entry and byte limits hold, sparing those used since a given frame.
 * Owners add a second way out: a key goes when the last owner listing it drops it. Most outcomes
 * depend on the order of inserts, gets and frame advances, so each test builds a cache of its own.
 */
#include "images/texture_cache.h"

#include <gtest/gtest.h>

namespace olvik::images {
namespace {

// Four bytes per pixel, so an image of width 1 counts as 4 bytes. The budgets below are chosen in
// these units.
SharedImage image_of(std::uint32_t width, std::uint32_t height = 1) {
    return bgra_image(width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 4));
}

TextureKey key(std::uint64_t n) {
    return TextureKey{n, 1, 1};
}

TEST(TextureCache, A4097thEntryEvictsTheLeastRecentlyUsedNotDrawnThisFrame) {
    // The byte budget is far out of reach here, so the limit on the number of entries decides
    // alone.
    TextureCache<TextureKey> cache(1ull << 40);
    cache.advance_frame();  // frame 1
    for (std::uint64_t i = 0; i < 4096; ++i) cache.insert(key(i), image_of(1));
    cache.advance_frame();
    cache.advance_frame();           // frame 3: nothing was drawn in frames 2 or 3
    ASSERT_TRUE(cache.get(key(0)));  // drawn now: spared
    cache.insert(key(9999), image_of(1));
    EXPECT_EQ(cache.size(), 4096u);
    EXPECT_TRUE(cache.contains(key(0)));
    EXPECT_FALSE(cache.contains(key(1)));  // the smallest last_use among the rest
    EXPECT_TRUE(cache.contains(key(2)));
    EXPECT_EQ(cache.retired_count(), 1u);
}

TEST(TextureCache, OneTrimEvictsManyInLastUseOrder) {
    // Room for 100 images of 4 bytes, a third of what is inserted.
    TextureCache<TextureKey> cache(100 * 4);
    for (std::uint64_t i = 0; i < 300; ++i) cache.insert(key(i), image_of(1));
    // Every entry was drawn in frame 0; insert trims with threshold 0, so none could go yet.
    EXPECT_EQ(cache.size(), 300u);
    cache.advance_frame();
    for (std::uint64_t i = 0; i < 300; i += 2) ASSERT_TRUE(cache.get(key(i)));  // drawn in frame 1
    cache.advance_frame();
    // Of 300 entries 200 must go: first the 150 odd keys, last used in frame 0, then the 50 even
    // keys that were read earliest in frame 1, 0 to 98. Keys 100 to 298 remain, so the order
    // within one frame counts as well.
    cache.trim(cache.frame());
    EXPECT_EQ(cache.size(), 100u);
    EXPECT_EQ(cache.bytes(), 400u);
    for (std::uint64_t i = 0; i < 100; ++i)
        EXPECT_TRUE(cache.contains(key(100 + 2 * i))) << i;  // newest uses stay
}

// Two images need 8 bytes against a budget of 4, yet both stay, since removing one would take away
// something the current frame draws.
TEST(TextureCache, EverythingDrawnThisFrameStaysOverBudget) {
    TextureCache<TextureKey> cache(4);
    cache.advance_frame();
    cache.insert(key(1), image_of(1));
    cache.insert(key(2), image_of(1));
    cache.trim(cache.frame());
    EXPECT_EQ(cache.size(), 2u);
    EXPECT_EQ(cache.bytes(), 8u);
}

TEST(TextureCache, ReinsertRetiresTheOldImageAndCountsOnce) {
    TextureCache<TextureKey> cache(1 << 20);
    cache.insert(key(1), image_of(2));
    cache.insert(key(1), image_of(3));
    // 3 pixels of 4 bytes; the 8 bytes of the replaced image are no longer counted.
    EXPECT_EQ(cache.bytes(), 12u);
    EXPECT_EQ(cache.retired_count(), 1u);
    EXPECT_EQ(cache.get(key(1))->frames[0].width, 3u);
}

// An owner lists the keys made for one stamp of its content. A call with another stamp starts the
// list afresh and removes the old keys, except the one given and those that another owner still
// lists.
TEST(TextureCache, OwnersReleaseTheirKeysWhenTheirStampChanges) {
    TextureCache<TextureKey> cache(1 << 20);
    for (std::uint64_t i = 1; i <= 4; ++i) cache.insert(key(i), image_of(1));
    const OwnerKey a{10, 0}, b{11, 0};
    cache.own(a, 7, key(1));
    cache.own(a, 7, key(2));
    cache.own(a, 7, key(2));  // no duplicate
    cache.own(b, 1, key(2));
    EXPECT_EQ(cache.owner(a)->keys, (std::vector<TextureKey>{key(1), key(2)}));
    cache.own(a, 8, key(1));  // new content: key 1 kept (given in the call), key 2 kept (b lists it)
    EXPECT_TRUE(cache.contains(key(1)));
    EXPECT_TRUE(cache.contains(key(2)));
    EXPECT_EQ(cache.owner(a)->keys, (std::vector<TextureKey>{key(1)}));
    cache.own(a, 9, key(3));  // key 1 is listed by nobody else now
    EXPECT_FALSE(cache.contains(key(1)));

    // The stamp is the same as before, so key 2 joins key 3 in the list instead of replacing it.
    cache.own(a, 9, key(2));
    cache.remove(key(2));  // deleted from both lists; the owners stay
    EXPECT_EQ(cache.owner(a)->keys, (std::vector<TextureKey>{key(3)}));
    EXPECT_TRUE(cache.owner(b)->keys.empty());
}

TEST(TextureCache, PruneDropsOwnersOfGoneNodesAndWhatOnlyTheyListed) {
    TextureCache<TextureKey> cache(1 << 20);
    for (std::uint64_t i = 1; i <= 3; ++i) cache.insert(key(i), image_of(1));
    cache.own({1, 0}, 0, key(1));
    cache.own({2, 0}, 0, key(2));
    cache.own({2, 1}, 0, key(1));
    // The argument names the nodes that still exist. Both owners of node 2 survive, and one of
    // them lists key 1.
    cache.prune({2});
    EXPECT_TRUE(cache.contains(key(1)));  // node 2 still lists it
    cache.prune({});
    EXPECT_FALSE(cache.contains(key(1)));
    EXPECT_FALSE(cache.contains(key(2)));
    EXPECT_TRUE(cache.contains(key(3)));  // never owned
    EXPECT_EQ(cache.owner({2, 0}), nullptr);
}

TEST(TextureCache, ClearAndRetireAtlasHandOverEveryImage) {
    TextureCache<std::uint64_t> cache(1 << 20);
    cache.insert(1, image_of(1));
    cache.insert(2, image_of(1));
    const std::uint64_t id = cache.get(1)->id;
    cache.retire_atlas();
    // Retiring the atlas hands out a handle for each image, while the entries stay in the cache.
    EXPECT_EQ(cache.size(), 2u);
    auto handles = cache.take_retired();
    ASSERT_EQ(handles.size(), 2u);
    // Either order is accepted, because the order of the handles is not part of what is tested.
    EXPECT_TRUE(handles[0]->id == id || handles[1]->id == id);
    EXPECT_TRUE(handles[0]->frames[0].bgra.empty());
    const std::uint64_t clock = cache.clock();
    cache.clear();
    EXPECT_EQ(cache.size(), 0u);
    EXPECT_EQ(cache.bytes(), 0u);
    // The clock behind the order of use goes on after a clear and does not restart.
    EXPECT_EQ(cache.clock(), clock);
    // The entries had stayed after retire_atlas, so clearing retires both images a second time.
    // Taking the list empties it, as the next line shows.
    EXPECT_EQ(cache.take_retired().size(), 2u);
    EXPECT_EQ(cache.take_retired().size(), 0u);
}

}  // namespace
}  // namespace olvik::images
