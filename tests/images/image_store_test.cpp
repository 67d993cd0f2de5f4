/*
 * Drives an image store through the whole life of a picture without touching disk or network. A
 * source is noted by raster(), started by request() and settled by finish_with_source(), whose
 * results the helpers below make up with known byte sizes, so that budgets can be checked to the
 * byte. Images that are evicted, replaced or dropped leave through take_retired(). The same store
 * also holds vector, gradient and shadow textures, which share its frame protocol of
 * begin_frame(), painting, then end_frame(). Most expectations therefore depend on the order of
 * the calls and on the frame in which a source was last asked for.
 */
#include "images/image_store.h"

#include <gtest/gtest.h>

#include "images/raster.h"
#include "support/fixtures.h"

namespace olvik::images {
namespace {

using design_core::NodeId;
using testing::Bytes;

// One row of zeroed pixels at four bytes each, so the width alone sets the cost against a budget:
// width 10 counts as 40 bytes.
SharedImage image_of(std::uint32_t width) {
    return bgra_image(width, 1, std::vector<std::uint8_t>(std::size_t(width) * 4));
}

// A successful decode in the form finish_with_source() takes; the natural size equals the pixel
// size, so ready(4) reports 4 × 1.
design_core::Result<std::pair<SharedImage, NaturalSize>, std::string> ready(std::uint32_t width) {
    return std::pair{image_of(width), NaturalSize{float(width), 1}};
}

// Stands for a picture's undecoded bytes. Any text will do, because the decoded result is passed
// to the store separately.
SharedBytes bytes_of(std::string text) {
    return std::make_shared<const Bytes>(text.begin(), text.end());
}

// Looks in the map directly, because asking through raster() would add an entry for an unknown
// source. An absent source and one in any other state both give false.
bool is_failed(const ImageStore& store, const std::string& source, const std::string& message) {
    auto found = store.rasters.find(source);
    if (found == store.rasters.end()) return false;
    const auto* failed = std::get_if<Failed>(&found->second.state);
    return failed != nullptr && failed->message == message;
}

// Asking twice gives no image but leaves one entry and one wanted name. The empty source is
// refused by both calls.
TEST(ImageStore, ANewSourceIsWantedOnceAndRequestedOnce) {
    ImageStore store;
    EXPECT_FALSE(store.raster("https://example.com/a.png"));
    EXPECT_FALSE(store.raster("https://example.com/a.png"));
    EXPECT_EQ(store.rasters.size(), 1u);
    EXPECT_EQ(store.take_wanted(), (TextSet{"https://example.com/a.png"}));
    auto first = store.request("https://example.com/a.png");
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->kind, ImageSource::Kind::Http);
    // The first request moved the entry to Loading, so a second one returns nothing and the same
    // picture is not fetched twice.
    EXPECT_FALSE(store.request("https://example.com/a.png").has_value());
    EXPECT_FALSE(store.raster(""));
    EXPECT_FALSE(store.request("").has_value());
}

TEST(ImageStore, StateTableRowByRow) {
    ImageStore store;
    // (absent) → request without a source → Failed, and it stays failed once a folder is known.
    EXPECT_FALSE(store.request("images/a.png").has_value());
    EXPECT_TRUE(is_failed(store, "images/a.png", "relative path without a saved file"));
    // Knowing the folder would now let the path resolve, yet the failure is final: request() still
    // returns nothing, and raster() does not put the name back among the wanted.
    store.folder = "/d";
    EXPECT_FALSE(store.request("images/a.png").has_value());
    EXPECT_FALSE(store.raster("images/a.png"));
    EXPECT_TRUE(store.take_wanted().empty());

    // Wanted → Loading → Ready, then a failure replaces it and retires the image.
    store.raster("b.png");
    // A relative name can be requested here because the folder was set above.
    ASSERT_TRUE(store.request("b.png"));
    EXPECT_TRUE(std::holds_alternative<Loading>(store.rasters.find("b.png")->second.state));
    store.finish_with_source("b.png", ready(4), bytes_of("png bytes"));
    auto shown = store.raster("b.png");
    ASSERT_TRUE(shown.has_value());
    EXPECT_EQ(shown->second, (NaturalSize{4, 1}));
    // 4 × 1 pixels at four bytes each.
    EXPECT_EQ(store.raster_bytes, 16u);
    // The failure takes the image out of the entry: its 16 bytes leave the total and its handle
    // moves to the retired list.
    store.finish_with_source("b.png", design_core::err(std::string("broken")), nullptr);
    EXPECT_TRUE(is_failed(store, "b.png", "broken"));
    EXPECT_EQ(store.raster_bytes, 0u);
    EXPECT_EQ(store.take_retired().size(), 1u);
    EXPECT_EQ(store.rasters.find("b.png")->second.size, (NaturalSize{4, 1}));  // the size stays
}

TEST(ImageStore, ResolvesPaths) {
    ImageStore store;
    EXPECT_EQ(store.resolve_path("file:///home/u/a.png"), "/home/u/a.png");
    EXPECT_EQ(store.resolve_path("a.png"), std::nullopt);
    store.folder = "/d";
    EXPECT_EQ(store.resolve_path("file://a.png"), "/d/a.png");
    // Nothing is left after the prefix, so the result is the folder itself, with no slash added.
    EXPECT_EQ(store.resolve_path("file://"), "/d");
    // Percent escapes are not decoded; the name is taken literally.
    EXPECT_EQ(store.resolve_path("a%20b.png"), "/d/a%20b.png");
    EXPECT_EQ(store.source_of("data:,x")->kind, ImageSource::Kind::Data);
    EXPECT_EQ(store.source_of("data:")->kind, ImageSource::Kind::Data);  // five bytes: a data URL, if empty
    // With the folder set this name would also resolve to a file, but bytes registered under the
    // exact name come first.
    store.sources["pasted-0123456789abcdef.png"] = bytes_of("asset");
    EXPECT_EQ(store.source_of("pasted-0123456789abcdef.png")->kind, ImageSource::Kind::Bytes);
}

TEST(ImageStore, EvictsOverBudgetAndReloadsFromKeptBytes) {
    ImageStore store;
    // Room for two images of 40 bytes, not for three.
    store.raster_budget = 100;
    for (const char* source : {"https://a/1.png", "https://a/2.png", "kept-nothing.png"}) {
        store.raster(source);
        store.request(source);
    }
    store.folder = "/d";
    store.finish_with_source("https://a/1.png", ready(10), bytes_of("web bytes"));  // 40 bytes
    store.finish_with_source("kept-nothing.png", ready(10), nullptr);               // no bytes: never evicted
    // Pictures asked for in the current frame are spared, so without this step 1.png could not be
    // evicted below.
    store.begin_frame();
    store.finish_with_source("https://a/2.png", ready(10), bytes_of("more"));  // 120 > 100: evict 1.png
    // Eviction returns the entry to Wanted, not Failed, so it can be requested again. It stops
    // once the total fits: 120 − 40 = 80.
    EXPECT_TRUE(std::holds_alternative<Wanted>(store.rasters.find("https://a/1.png")->second.state));
    EXPECT_EQ(store.raster_bytes, 80u);
    auto again = store.request("https://a/1.png");
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->kind, ImageSource::Kind::Bytes);  // no fetch
    EXPECT_EQ(std::string(again->bytes->begin(), again->bytes->end()), "web bytes");
}

TEST(ImageStore, TheExportHoldSuspendsEviction) {
    ImageStore store;
    store.raster_budget = 10;
    store.sources["a"] = bytes_of("a");
    store.raster("a");
    store.request("a");
    {
        // Eviction is suspended for as long as this copy lives, which is until the end of the
        // block.
        auto hold = store.export_hold;
        // Makes "a" a picture of an earlier frame, so that the hold alone keeps its 40 bytes over
        // a budget of 10.
        store.begin_frame();
        store.finish_with_source("a", ready(10), nullptr);
        EXPECT_EQ(store.raster_bytes, 40u);
    }
    // The hold has ended, and the same image in the same frame now goes.
    store.trim_rasters();
    EXPECT_EQ(store.raster_bytes, 0u);
}

TEST(ImageStore, LateResultsAfterPruneChangeNothing) {
    ImageStore store;
    design_core::Document document;
    auto id = document.create("img", {}, design_core::Content::image("https://a/kept.png"));
    // The node has to be on the page, or prune() would drop its picture too.
    document.attach(id, std::nullopt, std::nullopt, {0, 0});
    store.raster("https://a/kept.png");
    store.raster("https://a/gone.png");
    store.request("https://a/gone.png");
    // Drops the entry that no node shows, although its load is still under way.
    store.prune(document);
    EXPECT_EQ(store.rasters.size(), 1u);
    EXPECT_EQ(store.take_wanted(), (TextSet{"https://a/kept.png"}));
    // Accepting this result would bring back the entry and count 12 bytes; the store ignores
    // results for sources it no longer knows.
    store.finish_with_source("https://a/gone.png", ready(3), nullptr);
    EXPECT_EQ(store.rasters.size(), 1u);
    EXPECT_EQ(store.raster_bytes, 0u);
}

// A store without pictures asks after the nodes its per-node textures name only: a node deep in a tree
// of the page keeps them; a detached node, a removed one and one on another page lose them.
TEST(ImageStore, PruneKeepsTheTexturesOfNodesOnThePageOnly) {
    design_core::Document document;
    // Attaches the new node under the parent, or directly on the page when there is none.
    auto make = [&](std::optional<NodeId> parent) {
        NodeId id = document.create("div", {}, design_core::Content::children());
        document.attach(id, parent, std::nullopt, {0, 0});
        return id;
    };
    const NodeId root = make(std::nullopt), middle = make(root), deep = make(middle);
    const NodeId detached = document.create("div", {}, design_core::Content::children());
    const NodeId removed = make(root);
    document.remove(removed);
    const NodeId elsewhere = document.create("div", {}, design_core::Content::children());
    document.attach_to_page(elsewhere, document.add_page("Other", std::nullopt), {0, 0});
    // Attached first and then detached, unlike the node above that never had a place in the tree.
    const NodeId detached_child = make(middle);
    document.detach(detached_child);
    struct Case {
        NodeId node;
        bool kept;
    };
    const std::vector<Case> cases = {{root, true},     {deep, true},      {detached, false},
                                     {removed, false}, {elsewhere, false}, {detached_child, false}};
    ImageStore store;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // Each case has its own hash, so every texture has exactly one owner and its fate shows
        // what prune() decided for that node.
        const TextureKey key{i + 1, 1, 1};
        store.vector_textures.insert(key, image_of(1));
        // Inserting only stores the texture; own() ties its key to the node, and that tie is what
        // prune() checks against the page.
        store.vector_textures.own({cases[i].node.value, 0}, 0, key);
        store.gradient_textures.insert(key, image_of(1));
        store.gradient_textures.own({cases[i].node.value, 1}, 0, key);
    }
    store.prune(document);
    EXPECT_TRUE(store.rasters.empty());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const TextureKey key{i + 1, 1, 1};
        SCOPED_TRACE(cases[i].node.to_string());
        EXPECT_EQ(store.vector_textures.contains(key), cases[i].kept);
        EXPECT_EQ(store.gradient_textures.contains(key), cases[i].kept);
    }
}

// The order is decoded images, then vector, gradient and shadow textures.
TEST(ImageStore, TakeRetiredGathersEveryListInOrder) {
    ImageStore store;
    store.raster("s");
    store.request("s");
    store.folder = "/";
    store.finish_with_source("s", ready(1), nullptr);
    // The ids are read before retire_all(), since the store gives up the images there.
    const auto decoded = store.raster("s")->first->id;
    store.vector_textures.insert({1, 1, 1}, image_of(1));
    store.gradient_textures.insert({2, 1, 1}, image_of(1));
    store.shadow_textures.insert(3, image_of(1));
    const std::uint64_t vector = store.vector_textures.get({1, 1, 1})->id;
    const std::uint64_t shadow = store.shadow_textures.get(3)->id;
    store.retire_all();
    auto handles = store.take_retired();
    ASSERT_EQ(handles.size(), 4u);
    EXPECT_EQ(handles[0]->id, decoded);
    EXPECT_EQ(handles[1]->id, vector);
    EXPECT_EQ(handles[3]->id, shadow);
    // Taking the handles empties the lists, so each handle is handed over once.
    EXPECT_TRUE(store.take_retired().empty());
}

TEST(ImageStore, GradientHashesFollowTheRevision) {
    ImageStore store;
    auto red = design_core::parse_bg_image("linear-gradient(red, blue)");
    auto green = design_core::parse_bg_image("linear-gradient(green, blue)");
    ASSERT_TRUE(red && green);
    // The hash is stored with the revision it was made for, so a caller that changes a gradient
    // must also raise the revision or it gets the old hash.
    const auto first = store.gradient_content({5, 0}, 1, *red);
    EXPECT_EQ(store.gradient_content({5, 0}, 1, *green), first);  // same revision: the stored hash
    EXPECT_NE(store.gradient_content({5, 0}, 2, *green), first);
    EXPECT_EQ(store.gradient_content({6, 0}, 1, *red), first);  // content, not node
}

TEST(ImageStore, FrameProtocolAdvancesEveryCounterThenTrimsWhatThisFrameDidNotDraw) {
    ImageStore store;
    // With no budget at all, a decoded image stays only because it was asked for in the current
    // frame.
    store.raster_budget = 0;
    store.sources["a"] = bytes_of("a");
    store.raster("a");
    store.request("a");
    store.finish_with_source("a", ready(2), nullptr);  // drawn in this frame: it stays over budget
    EXPECT_TRUE(store.raster("a").has_value());
    store.gradient_textures.insert({1, 1, 1}, image_of(1 << 21));
    store.gradient_textures.insert({2, 1, 1}, image_of(1 << 21));  // 8 MiB each: within 16 MiB

    // 1. hand over the retired handles, 2. advance, 3. paint, 4. trim, 5. take the wanted set.
    EXPECT_TRUE(store.take_retired().empty());
    // The store and its caches count frames separately, so both values are kept for comparison.
    const std::uint64_t frame = store.frame, cache_frame = store.gradient_textures.frame();
    store.begin_frame();
    EXPECT_EQ(store.frame, frame + 1);
    EXPECT_EQ(store.gradient_textures.frame(), cache_frame + 1);
    EXPECT_EQ(store.shadow_textures.frame(), cache_frame + 1);
    EXPECT_EQ(store.vector_textures.frame(), cache_frame + 1);
    store.gradient_textures.insert({3, 1, 1}, image_of(1 << 21));  // over budget, the older two still spared
    EXPECT_EQ(store.gradient_textures.size(), 3u);
    // Three textures make 24 MiB against 16. Dropping one older texture is enough, so two remain
    // and the new one is among them.
    store.end_frame();  // neither "a" nor the two older textures were drawn in this frame
    EXPECT_TRUE(std::holds_alternative<Wanted>(store.rasters.find("a")->second.state));
    EXPECT_EQ(store.gradient_textures.size(), 2u);
    EXPECT_TRUE(store.gradient_textures.contains({3, 1, 1}));
    EXPECT_EQ(store.take_retired().size(), 2u);  // the decoded image and one texture
    // The evicted picture is asked for again, which puts it in the wanted set; taking that set
    // leaves it empty.
    store.raster("a");
    EXPECT_EQ(store.take_wanted(), (TextSet{"a"}));
    EXPECT_TRUE(store.wanted.empty());
}

// The last argument is part of the key: the first two calls share one entry and the third adds a
// second.
TEST(ImageStore, ShadowsWithEqualInputsShareOneImage) {
    ImageStore store;
    const std::vector<Drop> drops = {Drop{{0, 0, 0, 0.5f}, 0, 4, 12, 0}};
    const Bounds bounds{-20, -20, 140, 90};
    auto first = store.shadow({8, 8, 8, 8}, drops, bounds, 100, 50, 1);
    auto second = store.shadow({8, 8, 8, 8}, drops, bounds, 100, 50, 1);
    EXPECT_EQ(first.get(), second.get());
    auto other = store.shadow({8, 8, 8, 8}, drops, bounds, 100, 50, 2);
    EXPECT_NE(first.get(), other.get());
    EXPECT_EQ(store.shadow_textures.size(), 2u);
}

// Deferred vectors: each key is wanted once; at most `vector_jobs` render at a time; the queue is what
// the last painting wanted; a failed key is not wanted again until failures are many; a landed texture is
// kept and what was painted may differ.
TEST(ImageStore, DeferredVectorsRenderAFewAtATimeFromTheLastPaintingsWants) {
    ImageStore store;
    // Only the hash varies; the size of 4 × 4 matches the 64 bytes of the image that lands below.
    auto key = [](std::uint64_t hash) { return TextureKey{hash, 4, 4}; };
    auto svg = [] { return std::string("<svg/>"); };
    EXPECT_TRUE(store.want_vector(key(1), svg));
    EXPECT_FALSE(store.want_vector(key(1), svg));
    EXPECT_TRUE(store.want_vector(key(2), svg));
    EXPECT_TRUE(store.want_vector(key(3), svg));
    // Nothing can render before this call, which turns the wants gathered while painting into the
    // queue, in the order they were asked for.
    store.queue_wanted_vectors();
    EXPECT_EQ(store.next_vector()->key, key(1));
    EXPECT_EQ(store.next_vector()->key, key(2));
    EXPECT_FALSE(store.next_vector().has_value());  // two render already
    EXPECT_TRUE(store.vectors_pending());
    // Rendering keys are not wanted again; a later painting that no longer wants key 3 drops it.
    EXPECT_FALSE(store.want_vector(key(1), svg));
    EXPECT_TRUE(store.want_vector(key(4), svg));
    // Replaces the queue instead of adding to it: key 3 was still waiting and is dropped, leaving
    // key 4.
    store.queue_wanted_vectors();
    const std::uint64_t generation = store.generation;
    store.finish_vector(key(1), bgra_image(4, 4, std::vector<std::uint8_t>(64, 255)));
    // A higher generation tells that a new painting may look different.
    EXPECT_GT(store.generation, generation);
    EXPECT_TRUE(store.vector_textures.get(key(1)));
    // Key 1 has finished and freed one of the two places, while key 2 still renders.
    EXPECT_EQ(store.next_vector()->key, key(4));
    // A failure frees its place as well, but the key is remembered so that later paintings do not
    // ask for it again.
    store.finish_vector(key(2), design_core::err(std::string("invalid SVG: no")));
    EXPECT_TRUE(store.vector_failed(key(2)));
    EXPECT_FALSE(store.want_vector(key(2), svg));
    store.finish_vector(key(4), design_core::err(std::string("invalid SVG: no")));
    // Keys 1, 2 and 4 have finished and key 3 was dropped, so nothing waits or renders.
    EXPECT_FALSE(store.vectors_pending());
    // Past 256 failures the old ones are forgotten and may be asked again.
    for (std::uint64_t h = 100; h < 100 + 256; ++h) store.finish_vector(key(h), design_core::err(std::string("no")));
    EXPECT_FALSE(store.vector_failed(key(2)));
    EXPECT_TRUE(store.vector_failed(key(355)));
}

}  // namespace
}  // namespace olvik::images
