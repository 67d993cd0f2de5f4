// The shader store with a scripted worker: the test takes the jobs the store sends and answers them, so
// every case runs in a fixed order without a GPU.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <memory>
#include <vector>

#include "design-core/document/document.h"
#include "images/shader_store.h"
#include "shaders/catalog.h"

namespace olvik::images {
namespace {

using design_core::NodeId;
using ::shaders::ShaderSpec;

// Stands in for the worker thread. A start leaves the job channel and the shared state here; the
// test then calls take() to pull jobs out and complete() or fail() to answer them, all on the
// test's own thread.
struct Scripted {
    int starts = 0;
    int wakes = 0;
    std::optional<std::string> refuse;  // the start fails with this text
    // Both pointers are null until a start succeeds, and each later successful start replaces
    // them. A test that starts a second worker therefore finds the new worker's channel here.
    std::shared_ptr<ShaderJobChannel> jobs;
    std::shared_ptr<ShaderShared> shared;

    // Drains the channel with try_receive, which does not block, so an empty result means that the
    // store sent nothing since the last take. Before the first successful start there is no
    // channel and the result is empty too.
    std::vector<ShaderJob> take() {
        std::vector<ShaderJob> out;
        if (!jobs) return out;
        while (auto job = jobs->try_receive()) out.push_back(std::move(*job));
        return out;
    }
    // Builds a frame of exactly the size the job asks for, so a test can recognise a shown frame
    // by its width. The cast to size_t comes first so that the product is not computed in 32 bits.
    static SharedImage picture(const ShaderJob& job) {
        return bgra_image(job.width, job.height, std::vector<std::uint8_t>(std::size_t(job.width) * job.height * 4, 9));
    }
    // Echoes the job's target, epoch, key and content along with the picture. The store needs them
    // to decide whether the answer still belongs to something it waits for, and which fill and
    // time it is for.
    void complete(const ShaderJob& job) {
        shared->post(ShaderCompletion{job.target, picture(job), job.epoch, job.key, job.content});
    }
    // Answers like complete(), but with an error in place of the picture. The content goes along
    // so that the store can remember what failed.
    void fail(const ShaderJob& job) {
        shared->post(ShaderCompletion{job.target, design_core::err(std::string("broken")), job.epoch, job.key,
                                      job.content});
    }
};

class ShaderStoreTest : public ::testing::Test {
  protected:
    // The start callback copies the channel and the shared state out of its arguments and returns
    // at once; no thread is created. Jobs therefore stay queued until the test takes them.
    void SetUp() override {
        store.set_worker([this](ShaderWorkerArgs args) -> design_core::Result<bool, std::string> {
            // Counted before the refusal is checked, so a refused start counts as well.
            ++worker.starts;
            if (worker.refuse) return design_core::err(*worker.refuse);
            worker.jobs = args.jobs;
            worker.shared = args.shared;
            return true;
        });
        store.set_wake([this] { ++worker.wakes; });
    }

    // A fill of the catalog's first shader; animated unless speed is 0.
    static ShaderSpec fill(double speed) {
        // Preset 0 gives the parameters their starting values. Speed and frame are then set
        // explicitly, so the tests do not depend on what the preset holds for them.
        ShaderSpec spec = ShaderSpec::from_preset(::shaders::catalog().shaders.front(), 0);
        spec.set("speed", speed);
        spec.set("frame", 0.0);
        return spec;
    }

    // Paints at scale 1. A null result means that the store has no frame to show for this node
    // yet.
    SharedImage paint(NodeId node, const ShaderSpec& spec, float w, float h, float opacity = 1) {
        return store.frame(node, spec, w, h, 1, opacity);
    }

    // Declared before the store, so it is destroyed after it: the store's callbacks write to this
    // object and must not outlive it.
    Scripted worker;
    ShaderStore store;
};

// A still fill has one picture for all times, so its single completed job must serve each later
// paint.
TEST_F(ShaderStoreTest, AStillFillGetsOneJobAndThenItsCachedFrame) {
    const ShaderSpec still = fill(0);
    EXPECT_EQ(paint(NodeId{1}, still, 100, 50), nullptr);
    std::vector<ShaderJob> jobs = worker.take();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(worker.starts, 1);
    EXPECT_EQ(jobs[0].width, 100u);
    EXPECT_EQ(jobs[0].height, 50u);
    // Without a reply object the answer travels through the shared state and a wake, not to a
    // waiting caller.
    EXPECT_FALSE(jobs[0].reply);
    worker.complete(jobs[0]);
    // Posting the completion is what triggers the wake; collect() has not run yet at this point.
    EXPECT_EQ(worker.wakes, 1);
    // Three rounds show that neither collecting nor starting a new paint makes the cached frame
    // stale.
    for (int i = 0; i < 3; ++i) {
        store.collect();
        store.begin_paint();
        SharedImage shown = paint(NodeId{1}, still, 100, 50);
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->frames[0].width, 100u);
    }
    EXPECT_TRUE(worker.take().empty());
    EXPECT_EQ(worker.starts, 1);
}

// An animated fill wants a new time at each paint, but has at most one job out. The frame of an
// older time fills the gap, so the fill does not go blank between answers.
TEST_F(ShaderStoreTest, AnAnimatedFillShowsItsLastFrameAndSendsTheNextAfterCollecting) {
    const ShaderSpec moving = fill(1);
    EXPECT_EQ(paint(NodeId{1}, moving, 10, 10), nullptr);
    std::vector<ShaderJob> first = worker.take();
    ASSERT_EQ(first.size(), 1u);
    // While the job is out nothing more leaves.
    store.begin_paint();
    EXPECT_EQ(paint(NodeId{1}, moving, 10, 10), nullptr);
    EXPECT_TRUE(worker.take().empty());
    // There is no explicit collect() after this: the next paint picks up the posted completion by
    // itself.
    worker.complete(first[0]);
    store.begin_paint();
    SharedImage shown = paint(NodeId{1}, moving, 10, 10);
    ASSERT_NE(shown, nullptr);  // the older time's frame, as the fallback
    std::vector<ShaderJob> second = worker.take();
    ASSERT_EQ(second.size(), 1u);
    EXPECT_GT(second[0].time, first[0].time);
    // Content stays equal while time moves on, whereas the key changes with the time. That split
    // lets the store use an older frame as a fallback for the same fill and still see that it is
    // not current.
    EXPECT_EQ(second[0].content, first[0].content);
    EXPECT_NE(second[0].key, first[0].key);
}

// Each row paints some small fills first, because the share of a fill is the pixel budget divided
// by the number of fills in the previous paint. Row one: 2000 × 1000 is 2,000,000 pixels against
// 800,000, so each side is scaled by √0.4 ≈ 0.6325, giving 1264.9 and 632.5, rounded to 1265 and
// 632.
TEST_F(ShaderStoreTest, FrameSizesFollowTheSharedBudgetAndTheLargestSide) {
    const struct {
        int painted_before;  // fills painted in the previous paint
        float w, h;
        std::uint32_t frame_w, frame_h;
    } cases[] = {
        {2, 2000, 1000, 1265, 632},   // 800,000 pixels each
        {1, 0.3f, 0.3f, 1, 1},        // never below one pixel
        {1, 20000, 40, 8192, 16},     // a banner: the area fits, the side is scaled to 8192
        {1, 640, 400, 640, 400},      // a fill that fits is unchanged
    };
    std::uint64_t next = 100;
    for (const auto& c : cases) {
        ShaderStore fresh;
        Scripted w;
        fresh.set_worker([&](ShaderWorkerArgs args) -> design_core::Result<bool, std::string> {
            w.jobs = args.jobs;
            w.shared = args.shared;
            return true;
        });
        // The ids keep increasing from 100, so these fills do not collide with node 1, which is
        // measured below.
        for (int i = 0; i < c.painted_before; ++i) fresh.frame(NodeId{next++}, fill(0), 0.5f, 0.5f, 1, 1);
        // Throws away the jobs of the small fills, so that the next take() returns just the job of
        // the measured fill.
        w.take();
        // Closes the paint with the small fills; their number now counts as the previous paint's.
        fresh.begin_paint();
        // The scale of 2 does not enlarge the frame: 640 × 400 stays 640 × 400. It reaches the job
        // through the pixel ratio alone.
        fresh.frame(NodeId{1}, fill(0), c.w, c.h, 2, 1);
        std::vector<ShaderJob> jobs = w.take();
        ASSERT_EQ(jobs.size(), 1u) << c.w << " x " << c.h;
        EXPECT_EQ(jobs[0].width, c.frame_w) << c.w << " x " << c.h;
        EXPECT_EQ(jobs[0].height, c.frame_h) << c.w << " x " << c.h;
        // The pixel ratio shrinks along with the frame, so the pattern keeps its size on screen.
        // For the banner 8192 / 20000 is 0.4096 and the ratio about 0.819. The min covers the tiny
        // fill, where 1 / 0.3 would otherwise look like an enlargement.
        const double factor = std::min(1.0, double(c.frame_w) / c.w);
        EXPECT_NEAR(jobs[0].pixel_ratio, 2 * factor, 0.01 * factor + 1e-6);
    }
}

// In the first paint no count from an earlier paint exists, so the first fill goes out at full
// size, 1,000,000 pixels, and the other two have to wait. The next paint knows of three fills:
// 1,600,000 / 3 is about 533,333 pixels each, a square with a side of 730.
TEST_F(ShaderStoreTest, ThreeLargeFillsSendOneJobAndTheOthersAtTheirShareNextPaint) {
    const ShaderSpec still = fill(0);
    for (std::uint64_t n = 1; n <= 3; ++n) paint(NodeId{n}, still, 1000, 1000);
    std::vector<ShaderJob> first = worker.take();
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].width, 1000u);
    store.begin_paint();
    for (std::uint64_t n = 1; n <= 3; ++n) paint(NodeId{n}, still, 1000, 1000);
    std::vector<ShaderJob> second = worker.take();
    ASSERT_EQ(second.size(), 2u);
    for (const ShaderJob& job : second) {
        EXPECT_EQ(job.width, 730u);
        EXPECT_EQ(job.height, 730u);
        // The first fill's job is still unanswered, so the two new jobs must belong to the other
        // nodes.
        EXPECT_NE(job.target, first[0].target);
    }
}

// A failure is tied to the content that failed. Without that memory each paint would send the same
// broken job again.
TEST_F(ShaderStoreTest, FailedContentIsNotSentAgainUntilSomethingChanges) {
    ShaderSpec spec = fill(0);
    paint(NodeId{1}, spec, 100, 100);
    std::vector<ShaderJob> jobs = worker.take();
    ASSERT_EQ(jobs.size(), 1u);
    worker.fail(jobs[0]);
    store.begin_paint();
    EXPECT_EQ(paint(NodeId{1}, spec, 100, 100), nullptr);
    EXPECT_TRUE(worker.take().empty());
    // Each change of content sends it again, and fails again.
    ShaderSpec other = spec;
    other.set("frame", 5.0);
    // Each row differs from the failure just before it. The last row also differs from the very
    // first failure by opacity alone, which shows that opacity is part of the content.
    const struct {
        ShaderSpec spec;
        float w;
        float opacity;
    } changes[] = {{other, 100, 1}, {spec, 101, 1}, {spec, 100, 0.5f}};
    for (const auto& c : changes) {
        store.begin_paint();
        paint(NodeId{1}, c.spec, c.w, 100, c.opacity);
        std::vector<ShaderJob> again = worker.take();
        ASSERT_EQ(again.size(), 1u);
        // Failing each job as well leaves nothing cached or in flight that could hold back the job
        // of the next row.
        worker.fail(again[0]);
        store.collect();
    }
}

// Follows the byte total through three paints. Going over the budget is allowed for frames that
// the current paint uses; the rest leave in order of completion, oldest first, until the total
// fits.
TEST_F(ShaderStoreTest, FramesOfFillsPaintedNowAreKeptOverTheBudgetAndOthersRetired) {
    const ShaderSpec still = fill(0);
    // The worker answers with frames of 16 MiB each (2048 × 2048 × 4).
    auto land = [&](NodeId node) {
        store.frame(node, still, 100, 100, 1, 1);
        std::vector<ShaderJob> jobs = worker.take();
        ASSERT_EQ(jobs.size(), 1u);
        // The fill asks for 100 × 100 but gets a far larger frame, which makes the budget
        // reachable with three nodes. The store counts the bytes of the image that arrives, not
        // those of the size it requested.
        worker.shared->post(ShaderCompletion{
            jobs[0].target, bgra_image(2048, 2048, std::vector<std::uint8_t>(std::size_t(2048) * 2048 * 4)),
            jobs[0].epoch, jobs[0].key, jobs[0].content});
        store.collect();
    };
    store.begin_paint();
    land(NodeId{1});
    store.begin_paint();
    land(NodeId{2});
    EXPECT_EQ(store.frame_count(), 2u);  // 32 MiB: at the budget, not over it
    // A paint of all three: 48 MiB stay, since every one of them is painted now.
    store.begin_paint();
    store.frame(NodeId{1}, still, 100, 100, 1, 1);
    store.frame(NodeId{2}, still, 100, 100, 1, 1);
    land(NodeId{3});
    store.trim_frames();
    EXPECT_EQ(store.frame_count(), 3u);
    // A paint of the newest alone: the least recently completed goes, retired.
    (void)store.take_retired();
    // Starting a new paint takes the protection from nodes 1 and 2, which are not painted again.
    // Node 3 is painted and stays protected.
    store.begin_paint();
    ASSERT_NE(store.frame(NodeId{3}, still, 100, 100, 1, 1), nullptr);
    store.trim_frames();
    // Removing node 1 brings 48 MiB down to 32 MiB, which is within the budget, so node 2 stays
    // although it was not painted either.
    EXPECT_EQ(store.frame_count(), 2u);
    EXPECT_FALSE(store.frame_ready(NodeId{1}));
    EXPECT_LE(store.frame_bytes(), ShaderStore::frame_budget);
    std::vector<SharedImage> retired = store.take_retired();
    // The retired list was emptied just before this paint, so the one entry is the frame that this
    // trim removed.
    ASSERT_EQ(retired.size(), 1u);
    ASSERT_EQ(retired[0]->frames.size(), 1u);
    // A retired image keeps its frame record but has given up its pixel bytes.
    EXPECT_TRUE(retired[0]->frames[0].bgra.empty());
}

// While someone holds the store, pictures may pile up past their budget: three of 32 MiB make 96
// MiB. After the release a trim brings them down to two, 64 MiB.
TEST_F(ShaderStoreTest, AHeldStoreKeepsItsPicturesUntilTheHoldIsReleased) {
    auto picture = [](std::uint64_t hash) {
        ::shaders::ImageData image;
        image.width = 4096;
        image.height = 2048;  // 32 MiB
        image.pixels = std::make_shared<const std::vector<std::uint8_t>>(std::size_t(4096) * 2048 * 4);
        image.hash = hash;
        return image;
    };
    // The hold lasts as long as this pointer does, so it must stay in a variable; dropping the
    // result would end the hold at once.
    std::shared_ptr<int> held = store.hold();
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(store.request_image("a" + std::to_string(i), std::nullopt));
        // Each picture gets a hash of its own, so the three differ in more than their names.
        store.finish_image("a" + std::to_string(i), std::nullopt, picture(i));
    }
    EXPECT_EQ(store.images().size(), 3u);
    // The trim that was due is remembered as pending, not forgotten, and trim_images() carries it
    // out once the hold is gone.
    EXPECT_TRUE(store.trim_pending());
    held.reset();
    store.trim_images();
    EXPECT_FALSE(store.trim_pending());
    EXPECT_EQ(store.images().size(), 2u);
    // The picture that was finished first is the one to go.
    EXPECT_FALSE(store.images().contains({"a0", std::nullopt}));
}

// The result tells the caller whether it has to load the picture: true for a new key, false for
// one already registered or for an empty source. A key is the source plus an optional processor,
// so the same file counts separately with and without "heatmap".
TEST_F(ShaderStoreTest, RequestImageRegistersEachKeyOnce) {
    EXPECT_FALSE(store.request_image("", std::nullopt));
    EXPECT_TRUE(store.images().empty());
    EXPECT_TRUE(store.request_image("pic.png", std::nullopt));
    EXPECT_FALSE(store.request_image("pic.png", std::nullopt));
    EXPECT_TRUE(store.request_image("pic.png", std::string("heatmap")));
    EXPECT_TRUE(std::holds_alternative<ShaderImagePending>(store.images().at({"pic.png", std::nullopt})));
    // Finishing with an error replaces the pending state and keeps the message, so the key stays
    // registered as failed.
    store.finish_image("pic.png", std::nullopt, design_core::err(std::string("unreadable source")));
    EXPECT_EQ(std::get<ShaderImageFailed>(store.images().at({"pic.png", std::nullopt})).message, "unreadable source");
}

// Painting does not load the picture; it only lists the key as wanted. The fill is meanwhile sent
// without its picture, and again with it once the picture is there.
TEST_F(ShaderStoreTest, AFillsPictureIsWantedOnceAndGoesWithTheJobWhenReady) {
    ShaderSpec spec = fill(0);
    spec.set("image", std::string("pic.png"));
    paint(NodeId{1}, spec, 10, 10);
    ShaderStore::ImageKeys wanted = store.take_wanted();
    ASSERT_EQ(wanted.size(), 1u);
    EXPECT_EQ(wanted.begin()->first, "pic.png");
    std::vector<ShaderJob> first = worker.take();
    ASSERT_EQ(first.size(), 1u);
    EXPECT_FALSE(first[0].image);
    // The first job has to be answered, since a node with a job out gets no second one.
    worker.complete(first[0]);
    // The key is passed on with the processor that the store itself reported, so the finished
    // picture lands under the key that the fill looks up.
    ASSERT_TRUE(store.request_image("pic.png", wanted.begin()->second));
    ::shaders::ImageData image;
    image.width = image.height = 1;
    image.pixels = std::make_shared<const std::vector<std::uint8_t>>(4, 255);
    image.hash = 77;
    store.finish_image("pic.png", wanted.begin()->second, image);
    store.begin_paint();
    paint(NodeId{1}, spec, 10, 10);
    EXPECT_TRUE(store.take_wanted().empty());
    std::vector<ShaderJob> second = worker.take();
    ASSERT_EQ(second.size(), 1u);  // the picture changed the content
    ASSERT_TRUE(second[0].image);
    EXPECT_EQ(second[0].image->hash, 77u);
}

// Two ways for an answer to come too late. A reset moves the whole store to a new epoch, which
// outdates all jobs sent before; a prune outdates the jobs of nodes that are gone while the epoch
// stays the same.
TEST_F(ShaderStoreTest, CompletionsAfterResetOrPruneAreDropped) {
    const ShaderSpec still = fill(0);
    paint(NodeId{1}, still, 10, 10);
    std::vector<ShaderJob> jobs = worker.take();
    ASSERT_EQ(jobs.size(), 1u);
    std::shared_ptr<ShaderJobChannel> old_channel = worker.jobs;
    store.reset();
    EXPECT_TRUE(old_channel->sending_closed());  // the old worker ends
    EXPECT_EQ(worker.shared->epoch.load(), 1u);
    // This job still carries the epoch from before the reset, so its picture is dropped on
    // arrival.
    worker.complete(jobs[0]);
    store.collect();
    EXPECT_EQ(store.frame_count(), 0u);
    // A new job starts a new worker, in the new epoch.
    store.begin_paint();
    paint(NodeId{1}, still, 10, 10);
    EXPECT_EQ(worker.starts, 2);
    std::vector<ShaderJob> fresh = worker.take();
    ASSERT_EQ(fresh.size(), 1u);
    EXPECT_EQ(fresh[0].epoch, 1u);
    // The node leaves the document before its frame lands.
    design_core::Document document;
    store.prune(document);
    worker.complete(fresh[0]);
    store.collect();
    EXPECT_EQ(store.frame_count(), 0u);
    // The epoch 1 is still the right one here; the answer is no because the prune withdrew the
    // target.
    EXPECT_FALSE(worker.shared->current(1, Target(NodeId{1})));
}

// An empty store's prune reads nothing and drops nothing: the job of a node painted after it lands. Once
// the store holds that job, a prune in a document without the node drops it as before.
TEST_F(ShaderStoreTest, AnEmptyStoresPruneLetsLaterJobsLand) {
    design_core::Document without;
    store.prune(without);
    const ShaderSpec still = fill(0);
    paint(NodeId{1}, still, 10, 10);
    std::vector<ShaderJob> jobs = worker.take();
    ASSERT_EQ(jobs.size(), 1u);
    // The worker can ask this before it renders and skip jobs whose answer would be dropped.
    EXPECT_TRUE(worker.shared->current(jobs[0].epoch, Target(NodeId{1})));
    worker.complete(jobs[0]);
    store.collect();
    EXPECT_EQ(store.frame_count(), 1u);
    store.prune(without);
    EXPECT_EQ(store.frame_count(), 0u);
    EXPECT_FALSE(worker.shared->current(jobs[0].epoch, Target(NodeId{1})));
}

// A refused start must not leave the job marked as in flight, or the node would wait for an answer
// that cannot come. The store keeps the error and stops sending until a reset clears it.
TEST_F(ShaderStoreTest, AFailedStartStopsTheStoreWithTheSystemsReason) {
    worker.refuse = "Resource temporarily unavailable";
    EXPECT_EQ(paint(NodeId{1}, fill(0), 10, 10), nullptr);
    EXPECT_EQ(store.error(), "could not start shader worker: Resource temporarily unavailable");
    EXPECT_FALSE(store.in_flight(Target(NodeId{1})));
    // The failed start wakes the owner too, since no completion will arrive to do it.
    EXPECT_EQ(worker.wakes, 1);
    store.begin_paint();
    EXPECT_EQ(paint(NodeId{2}, fill(0), 10, 10), nullptr);
    EXPECT_EQ(worker.starts, 1);  // stopped: nothing more is sent
    EXPECT_EQ(store.error(), "could not start shader worker: Resource temporarily unavailable");
    store.reset();
    EXPECT_EQ(store.error(), std::nullopt);
}

TEST_F(ShaderStoreTest, ANameThatNoCatalogShaderHasPaintsNothingAndSendsNothing) {
    ShaderSpec spec;
    spec.id = "no-such-shader";
    EXPECT_EQ(paint(NodeId{1}, spec, 10, 10), nullptr);
    // The worker starts with the first job, so a fill that yields no job leaves it unstarted.
    EXPECT_EQ(worker.starts, 0);
}

// Goes through three forms of a synchronous miss: answered while the store waits, gathered to be
// awaited by the caller, and never answered.
TEST_F(ShaderStoreTest, ASynchronousMissWaitsForItsReplyAndASlowOneGivesUp) {
    store.set_synchronous(true);
    // The reply comes from another thread while the store waits.
    std::thread answering([&] {
        for (;;) {
            if (worker.jobs) {
                if (auto job = worker.jobs->receive()) {
                    ASSERT_TRUE(job->reply);
                    job->reply->send(Scripted::picture(*job));
                    return;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    SharedImage shown = paint(NodeId{1}, fill(1), 20, 10);
    answering.join();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->frames[0].width, 20u);
    // Gathering: the reply job leaves and is awaited elsewhere; the paint after finds the frame current.
    store.hold_time(true);
    // Time is held since the line above, because this fill is animated: its key must be the same
    // when it is painted again after delivery. Gathering makes the miss return null at once
    // instead of blocking, and puts its reply on the awaited list.
    store.set_gathering(true);
    EXPECT_EQ(paint(NodeId{2}, fill(1), 30, 10), nullptr);
    std::vector<ShaderStore::Awaited> awaited = store.take_awaited();
    ASSERT_EQ(awaited.size(), 1u);
    std::vector<ShaderJob> jobs = worker.take();
    ASSERT_EQ(jobs.size(), 1u);
    jobs[0].reply->send(Scripted::picture(jobs[0]));
    // The reply was sent on the line before, so try_take has a value and can be dereferenced.
    // deliver() then stores the frame for the node it was gathered for.
    store.deliver(awaited[0], *awaited[0].reply->try_take());
    store.set_gathering(false);
    SharedImage current = paint(NodeId{2}, fill(1), 30, 10);
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->frames[0].width, 30u);
    // An empty channel proves that the delivered frame counted as current, not as a fallback with
    // a new job behind it.
    EXPECT_TRUE(worker.take().empty());
    // Nobody answers a changed fill: after the bounded wait the cached frame shows.
    ShaderSpec changed = fill(1);
    changed.set("frame", 9.0);
    const auto asked = std::chrono::steady_clock::now();
    // Comparing pointers shows that the very same cached image comes back, not a new one of equal
    // size.
    EXPECT_EQ(paint(NodeId{2}, changed, 30, 10), current);
    EXPECT_GE(std::chrono::steady_clock::now() - asked, ShaderStore::synchronous_wait);
    store.hold_time(false);
}

}  // namespace
}  // namespace olvik::images

namespace olvik::images {
namespace {

// The store against a worker on a thread of its own that answers every job: paints, resets, waited
// replies and the store's end while the worker still answers (what ThreadSanitizer runs check).
TEST(ShaderStoreThreads, PaintsResetsAndTheStoresEndWhileAWorkerAnswers) {
    // Threads and counter are declared outside the store's block because worker threads use them
    // or run on after the store is gone.
    std::vector<std::thread> workers;
    std::atomic<int> wakes{0};
    {
        ShaderStore store;
        store.set_worker([&](ShaderWorkerArgs args) -> design_core::Result<bool, std::string> {
            // The arguments are captured by value, so the thread shares ownership of the channel
            // and the shared state and can finish its last job after the store has been destroyed.
            workers.emplace_back([args] {
                while (std::optional<ShaderJob> job = args.jobs->receive()) {
                    // After the reset, jobs from the old epoch are skipped here without being
                    // rendered.
                    if (!args.shared->current(job->epoch, job->target)) continue;
                    SharedImage image = bgra_image(job->width, job->height,
                                                   std::vector<std::uint8_t>(std::size_t(job->width) * job->height * 4));
                    if (job->reply)
                        job->reply->send(image);
                    else
                        args.shared->post(ShaderCompletion{job->target, image, job->epoch, job->key, job->content});
                }
                args.jobs->close_receiving();
            });
            return true;
        });
        store.set_wake([&] { ++wakes; });
        ::shaders::ShaderSpec spec = ::shaders::ShaderSpec::from_preset(::shaders::catalog().shaders.front(), 0);
        spec.set("speed", 1.0);
        int shown = 0;
        for (int paint = 0; paint < 300; ++paint) {
            store.collect();
            store.begin_paint();
            for (std::uint64_t n = 1; n <= 3; ++n)
                if (store.frame(NodeId{n}, spec, 40, 30, 1, 1)) ++shown;
            store.trim_frames();
            (void)store.take_retired();
            // Half way through, the reset ends the first worker, and the next job starts a second
            // one while the first may still be busy.
            if (paint == 150) store.reset();
            // True at paints 25, 75, 125 and so on, six times in all, on both sides of the reset.
            // Node 9 is painted nowhere else, so its frames come from these waited replies.
            if (paint % 50 == 25) {
                store.set_synchronous(true);
                EXPECT_NE(store.frame(NodeId{9}, spec, 20, 20, 1, 1), nullptr);
                store.set_synchronous(false);
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        // At most 900 frames can be shown, three in each of 300 paints. The bound is low because
        // how fast the worker answers depends on the machine.
        EXPECT_GT(shown, 100);
        // The store goes while its worker may still be answering.
    }
    // Joined after the store's end, which closes the channel and so ends each worker's receive
    // loop.
    for (std::thread& t : workers) t.join();
    EXPECT_GT(wakes.load(), 0);
}

// Closing has to answer the callers of queued jobs itself, since no worker will receive those jobs
// any more.
TEST(ShaderJobChannelTest, ClosingTheStoresEndDropsTheQueuedJobsAndClosesTheirReplies) {
    ShaderJobChannel channel;
    auto reply = std::make_shared<ShaderReply>();
    for (int i = 0; i < 3; ++i) {
        ShaderJob job;
        job.target = NodeId{std::uint64_t(i + 1)};
        // Just the middle job has a reply. The test keeps its own pointer to it, so the reply
        // outlives the dropped queue and can be read below.
        if (i == 1) job.reply = reply;
        ASSERT_TRUE(channel.send(job));
    }
    EXPECT_FALSE(channel.idle()) << "nobody waits";
    channel.close_sending();
    // The worker finds nothing left and ends; the waiting caller hears at once that no answer comes.
    EXPECT_EQ(channel.receive(), std::nullopt);
    // A wait of zero succeeds only if the answer is already there when close_sending() returns.
    const std::optional<ShaderResult> answer = reply->wait_for(std::chrono::milliseconds(0));
    ASSERT_TRUE(answer.has_value());
    ASSERT_FALSE(answer->ok());
    EXPECT_EQ(answer->error(), "shader worker stopped");
    ShaderJob late;
    EXPECT_FALSE(channel.send(late));
}

// Idle means that a receiver is blocked on an empty queue. The test sees that state twice, before
// a job and again after the worker has taken it and come back for more.
TEST(ShaderJobChannelTest, AWorkerWaitingOnAnEmptyQueueIsIdle) {
    auto channel = std::make_shared<ShaderJobChannel>();
    std::thread worker([channel] {
        while (channel->receive()) {
        }
    });
    while (!channel->idle()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ShaderJob job;
    ASSERT_TRUE(channel->send(job));
    while (!channel->idle()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Makes receive() return nothing, which ends the worker's loop; without it the join would wait
    // forever.
    channel->close_sending();
    worker.join();
}

}  // namespace
}  // namespace olvik::images
