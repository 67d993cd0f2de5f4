// The "shaders" thread: batches, stale jobs, the three modes, failures of the renderer, with a counting
// renderer where the order of work matters and the GPU renderer (llvmpipe) where pixels do.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

#include "app/shaders/worker.h"
#include "support/qt_loop.h"
#include "shaders/catalog.h"

namespace olvik::shaders {
namespace {

using design_core::NodeId;
using images::ShaderJob;
using ::shaders::gpu::Frame;
using ::shaders::gpu::FrameRequest;
using ::shaders::gpu::RenderMode;

struct Calls {
    std::vector<std::pair<double, RenderMode>> renders;  // (time, mode)
};

// A renderer that paints every pixel (10, 20, 30, 200) in the mode's channel order.
MakeRenderer counting(std::shared_ptr<Calls> calls) {
    return [calls]() -> ::shaders::Result<RenderFrame> {
        return RenderFrame([calls](const FrameRequest& request, RenderMode mode, float) {
            calls->renders.emplace_back(request.time_ms, mode);
            Frame frame;
            frame.width = request.width;
            frame.height = request.height;
            for (std::uint32_t i = 0; i < request.width * request.height; ++i) {
                if (mode == RenderMode::Premultiplied)
                    frame.pixels.insert(frame.pixels.end(), {10, 20, 30, 200});
                else
                    frame.pixels.insert(frame.pixels.end(), {30, 20, 10, 200});
            }
            return ::shaders::Result<Frame>(std::move(frame));
        });
    };
}

ShaderJob job(images::Target target, double time, std::uint64_t epoch = 0) {
    ShaderJob j;
    j.spec = ::shaders::ShaderSpec::from_preset(::shaders::catalog().shaders.front(), 0);
    j.target = std::move(target);
    j.time = time;
    j.key = std::uint64_t(time * 10);
    j.epoch = epoch;
    j.width = 4;
    j.height = 2;
    return j;
}

// Runs the worker over jobs queued before it starts, until the channel is empty and closed.
struct WorkerRun {
    std::shared_ptr<images::ShaderJobChannel> jobs = std::make_shared<images::ShaderJobChannel>();
    std::shared_ptr<images::ShaderShared> shared = std::make_shared<images::ShaderShared>();
    std::atomic<int> wakes{0};

    WorkerRun() {
        shared->wake->set([this] { ++wakes; });
    }
    void queue(ShaderJob j) { ASSERT_TRUE(jobs->send(j)); }
    void work_all(const MakeRenderer& make) {
        std::thread thread([&] { work(images::ShaderWorkerArgs{jobs, shared}, make); });
        // Closed once the worker has done everything queued (closing drops what is still queued).
        while (!jobs->idle()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        jobs->close_sending();
        thread.join();
    }
};

TEST(ShaderWorker, QueuedJobsOfOneTargetRenderOnceTheNewestInTheFirstPlace) {
    auto calls = std::make_shared<Calls>();
    WorkerRun run;
    run.queue(job(NodeId{1}, 1));
    run.queue(job(NodeId{2}, 5));
    run.queue(job(NodeId{1}, 2));
    run.queue(job(NodeId{1}, 3));
    run.work_all(counting(calls));
    ASSERT_EQ(calls->renders.size(), 2u);
    EXPECT_EQ(calls->renders[0].first, 3);
    EXPECT_EQ(calls->renders[1].first, 5);
    ASSERT_EQ(run.shared->completions.size(), 2u);
    EXPECT_EQ(run.shared->completions[0].target, images::Target(NodeId{1}));
    EXPECT_EQ(run.shared->completions[0].key, 30u);
    EXPECT_EQ(run.wakes.load(), 2);
}

// The store closes its end while the worker renders the first job of a batch (a document closed, a reset):
// the rest of that batch is dropped, the waiting caller hears "shader worker stopped", and the worker ends.
TEST(ShaderWorker, AStoreClosedDuringABatchEndsTheBatchThere) {
    auto jobs = std::make_shared<images::ShaderJobChannel>();
    auto shared = std::make_shared<images::ShaderShared>();
    std::atomic<int> renders{0};
    std::atomic<bool> rendering{false};
    std::atomic<bool> closed{false};
    MakeRenderer blocking = [&]() -> ::shaders::Result<RenderFrame> {
        return RenderFrame([&](const FrameRequest& request, RenderMode, float) {
            ++renders;
            rendering = true;
            while (!closed) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            Frame frame;
            frame.width = request.width;
            frame.height = request.height;
            frame.pixels.assign(std::size_t(request.width) * request.height * 4, 255);
            return ::shaders::Result<Frame>(std::move(frame));
        });
    };
    ShaderJob waited = job(images::StillTarget{"mesh", 3}, 3);
    waited.reply = std::make_shared<images::ShaderReply>();
    const auto reply = waited.reply;
    for (ShaderJob j : {job(NodeId{1}, 1), job(images::StillTarget{"mesh", 2}, 2)}) ASSERT_TRUE(jobs->send(j));
    ASSERT_TRUE(jobs->send(waited));
    std::thread thread([&] { work(images::ShaderWorkerArgs{jobs, shared}, blocking); });
    while (!rendering) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    jobs->close_sending();
    closed = true;
    thread.join();
    EXPECT_EQ(renders.load(), 1);
    const std::optional<images::ShaderResult> answer = reply->wait_for(std::chrono::milliseconds(0));
    ASSERT_TRUE(answer.has_value());
    ASSERT_FALSE(answer->ok());
    EXPECT_EQ(answer->error(), "shader worker stopped");
}

TEST(ShaderWorker, StaleJobsAreDroppedAndAWaitingCallerHearsItWasSuperseded) {
    auto calls = std::make_shared<Calls>();
    WorkerRun run;
    run.shared->epoch.store(1);
    run.shared->live = std::unordered_set<NodeId>{};  // present and empty: no node is live
    ShaderJob waited = job(NodeId{1}, 1, 1);
    waited.reply = std::make_shared<images::ShaderReply>();
    auto reply = waited.reply;
    run.queue(std::move(waited));
    run.queue(job(NodeId{2}, 1, 1));                        // not live
    run.queue(job(images::StillTarget{"mesh", 0}, 1, 0));   // an earlier epoch
    run.queue(job(images::StillTarget{"mesh", 0}, 2, 1));   // a still of this epoch renders
    run.work_all(counting(calls));
    std::optional<images::ShaderResult> answer = reply->try_take();
    ASSERT_TRUE(answer);
    ASSERT_FALSE(answer->ok());
    EXPECT_EQ(answer->error(), "shader request was superseded");
    ASSERT_EQ(calls->renders.size(), 1u);
    EXPECT_EQ(calls->renders[0].first, 2);
    ASSERT_EQ(run.shared->completions.size(), 1u);
    EXPECT_EQ(run.shared->completions[0].target, images::Target(images::StillTarget{"mesh", 0}));
}

TEST(ShaderWorker, ModesFollowTheReplyAndTheOpacity) {
    auto calls = std::make_shared<Calls>();
    WorkerRun run;
    ShaderJob faded = job(NodeId{1}, 1);
    faded.opacity = 0.5f;
    ShaderJob waited = job(NodeId{2}, 2);
    waited.opacity = 0.5f;
    waited.reply = std::make_shared<images::ShaderReply>();
    auto reply = waited.reply;
    run.queue(job(NodeId{3}, 3));
    run.queue(std::move(faded));
    run.queue(std::move(waited));
    run.work_all(counting(calls));
    ASSERT_EQ(calls->renders.size(), 3u);
    EXPECT_EQ(calls->renders[0].second, RenderMode::Straight);
    EXPECT_EQ(calls->renders[1].second, RenderMode::StraightWithOpacity);
    EXPECT_EQ(calls->renders[2].second, RenderMode::Premultiplied);
    // The reply's pixels: red-first made blue-first, alpha scaled by the opacity here.
    std::optional<images::ShaderResult> answer = reply->try_take();
    ASSERT_TRUE(answer && answer->ok());
    const std::vector<std::uint8_t>& px = answer->value()->frames[0].bgra;
    ASSERT_EQ(px.size(), 4u * 2 * 4);
    EXPECT_EQ((std::vector<std::uint8_t>(px.begin(), px.begin() + 4)), (std::vector<std::uint8_t>{30, 20, 10, 100}));
    // The straight frame with opacity keeps the renderer's alpha: the shader applied it.
    EXPECT_EQ(run.shared->completions[1].result.value()->frames[0].bgra[3], 200);
}

TEST(ShaderWorker, RenderImageChecksTheBufferAndRoundsTheOpacity) {
    images::ShaderResult short_buffer = render_image(3, 2, std::vector<std::uint8_t>(3 * 2 * 4 - 1), 1);
    ASSERT_FALSE(short_buffer.ok());
    EXPECT_EQ(short_buffer.error(), "invalid shader pixel buffer");
    const struct {
        std::uint8_t alpha;
        float opacity;
        std::uint8_t expected;
    } cases[] = {{255, 0.5f, 128}, {3, 0.5f, 2}, {1, 0.5f, 1}, {200, 0.0f, 0}, {77, 1.0f, 77}, {255, 0.999f, 255}};
    for (const auto& c : cases) {
        images::ShaderResult image = render_image(1, 1, {9, 8, 7, c.alpha}, c.opacity);
        ASSERT_TRUE(image.ok());
        const std::vector<std::uint8_t>& px = image.value()->frames[0].bgra;
        EXPECT_EQ(px[3], c.expected) << int(c.alpha) << " at " << c.opacity;
        EXPECT_EQ(px[0], 9);
    }
}

TEST(ShaderWorker, ARendererThatCannotStartAnswersEveryJobWithItsReason) {
    const struct {
        MakeRenderer make;
        std::string text;
    } cases[] = {
        {[]() -> ::shaders::Result<RenderFrame> { return ::shaders::err("No GPU for shaders: none here"); },
         "No GPU for shaders: none here"},
        {[]() -> ::shaders::Result<RenderFrame> { throw ::shaders::gpu::DeviceLost("lost"); },
         "shader device initialization failed"},
    };
    for (const auto& c : cases) {
        WorkerRun run;
        run.queue(job(NodeId{1}, 1));
        run.queue(job(NodeId{2}, 1));
        run.work_all(c.make);
        EXPECT_TRUE(run.shared->stopped.load());
        EXPECT_EQ(run.shared->error, c.text);
        ASSERT_EQ(run.shared->completions.size(), 2u);
        for (const auto& completion : run.shared->completions) {
            ASSERT_FALSE(completion.result.ok());
            EXPECT_EQ(completion.result.error(), c.text);
        }
    }
}

TEST(ShaderWorker, ALostDeviceEndsTheRendererForTheRestOfTheThread) {
    auto renders = std::make_shared<int>(0);
    MakeRenderer losing = [renders]() -> ::shaders::Result<RenderFrame> {
        return RenderFrame([renders](const FrameRequest&, RenderMode, float) -> ::shaders::Result<Frame> {
            ++*renders;
            throw ::shaders::gpu::DeviceLost("context lost");
        });
    };
    WorkerRun run;
    run.queue(job(NodeId{1}, 1));
    run.queue(job(NodeId{2}, 1));
    run.work_all(losing);
    EXPECT_EQ(*renders, 1);
    EXPECT_TRUE(run.shared->stopped.load());
    EXPECT_EQ(run.shared->error, "shader GPU operation failed");
    ASSERT_EQ(run.shared->completions.size(), 2u);
    for (const auto& completion : run.shared->completions) EXPECT_EQ(completion.result.error(), "shader GPU operation failed");
}

// The GPU renderer on this machine (llvmpipe under the gpu label).
TEST(ShaderWorkerGpu, RendersAStillFillAndAWaitedOneAtTheirSizes) {
    WorkerRun run;
    ShaderJob canvas = job(NodeId{1}, 0);
    canvas.width = 64;
    canvas.height = 32;
    ShaderJob waited = job(NodeId{2}, 0);
    waited.width = 16;
    waited.height = 16;
    waited.reply = std::make_shared<images::ShaderReply>();
    auto reply = waited.reply;
    run.queue(std::move(canvas));
    run.queue(std::move(waited));
    run.work_all(gpu_renderer());
    ASSERT_FALSE(run.shared->stopped.load()) << run.shared->error.value_or("");
    ASSERT_EQ(run.shared->completions.size(), 1u);
    ASSERT_TRUE(run.shared->completions[0].result.ok()) << run.shared->completions[0].result.error();
    const auto& frame = run.shared->completions[0].result.value()->frames[0];
    EXPECT_EQ(frame.width, 64u);
    EXPECT_EQ(frame.height, 32u);
    EXPECT_TRUE(std::any_of(frame.bgra.begin(), frame.bgra.end(), [](std::uint8_t b) { return b != 0; }));
    std::optional<images::ShaderResult> answer = reply->wait_for(testing::kHangBound);
    ASSERT_TRUE(answer && answer->ok());
    EXPECT_EQ(answer->value()->frames[0].width, 16u);
}

TEST(ShaderWorkerGpu, TheStartedThreadIsNamedShadersAndEndsWithItsChannel) {
    auto jobs = std::make_shared<images::ShaderJobChannel>();
    auto shared = std::make_shared<images::ShaderShared>();
    const std::size_t before = running_workers();
    ASSERT_TRUE(start_worker(images::ShaderWorkerArgs{jobs, shared}, counting(std::make_shared<Calls>())).ok());
    EXPECT_EQ(running_workers(), before + 1);
    ShaderJob waited = job(NodeId{1}, 0);
    waited.reply = std::make_shared<images::ShaderReply>();
    auto reply = waited.reply;
    ASSERT_TRUE(jobs->send(waited));
    ASSERT_TRUE(reply->wait_for(testing::kHangBound));
    bool named = false;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        named = named || name == "shaders";
    }
    EXPECT_TRUE(named);
    EXPECT_TRUE(end_workers(std::chrono::seconds(5)));
    EXPECT_EQ(running_workers(), before);
}

// A quit while a "shaders" thread renders a 4K animated fill, or has just finished a small one: the
// program's last step ends it with status 0 and nothing on the error stream, twenty times over.
TEST(ShaderWorkerGpu, QuitsDuringRendersEndCleanly) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (int round = 0; round < 20; ++round) {
        const bool large = round % 2 == 0;
        const int pause_ms = 5 + round * 7;
        EXPECT_EXIT(
            {
                images::ShaderStore store;
                store.set_worker([](images::ShaderWorkerArgs args) { return start_worker(std::move(args)); });
                store.set_wake([] {});
                // A snapshot's job: the full budget, 3840 × 2160, nobody waiting in the paint.
                store.set_synchronous(true);
                store.set_gathering(true);
                auto spec = ::shaders::ShaderSpec::from_preset(*::shaders::catalog().shader("mesh-gradient"), 0);
                spec.set("speed", 1.0);
                store.frame(NodeId{1}, spec, large ? 3840 : 64, large ? 2160 : 64, 1, 1);
                std::this_thread::sleep_for(std::chrono::milliseconds(pause_ms));
                end_workers_before_exit(0, std::chrono::milliseconds(300));
                std::exit(0);
            },
            ::testing::ExitedWithCode(0), "^$")
            << "round " << round;
    }
}

// A store dropped while its "shaders" thread is still making its renderer: the test ends with the thread
// inside the GPU libraries' set-up, and the test program's end waits for it before the exit frees those
// libraries' state. The soak entry runs this as the only test of a process, twenty times: each exit clean.
TEST(ShaderWorkerGpu, AStoreDroppedDuringTheRenderersSetUpEndsWithTheProgram) {
    images::ShaderStore store;
    store.set_worker([](images::ShaderWorkerArgs args) { return start_worker(std::move(args)); });
    store.set_wake([] {});
    auto spec = ::shaders::ShaderSpec::from_preset(*::shaders::catalog().shader("mesh-gradient"), 0);
    store.frame(NodeId{1}, spec, 64, 64, 1, 1);
    EXPECT_GE(running_workers(), 1u);
}

}  // namespace
}  // namespace olvik::shaders
