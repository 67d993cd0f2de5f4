// The shader store on the UI thread's side and with its "shaders" thread (llvmpipe):
// - a paint's `frame` of a fill whose frame is current (goal: at most 2 µs);
// - the store calls of one paint with 50 fills (goal: at most 0.2 ms);
// - three animated 1000 × 1000 fills painted at 60 Hz for OLVIK_SHADER_SECONDS (60 unless given): the
//   slowest paint, and how often each fill got a new frame (goal: no paint waits, at least 3 a second);
// - four 4K fills rendered for a snapshot through reply jobs, awaited by a 2 ms polling loop standing for
//   the UI thread's timer, against the same four frames rendered straight by a renderer in this run (goal:
//   within 1.1 times, the loop ticking at 50 Hz or more).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "app/shaders/worker.h"
#include "images/shader_store.h"
#include "shaders/catalog.h"

namespace {

using olvik::images::ShaderStore;
using Clock = std::chrono::steady_clock;
using design_core::NodeId;

::shaders::ShaderSpec fill(const char* id, double speed) {
    ::shaders::ShaderSpec spec = ::shaders::ShaderSpec::from_preset(*::shaders::catalog().shader(id), 0);
    spec.set("speed", speed);
    return spec;
}

// A store whose worker answers every job at once with a frame of the job's size, on the caller's thread.
struct Answering {
    std::shared_ptr<olvik::images::ShaderJobChannel> jobs;
    std::shared_ptr<olvik::images::ShaderShared> shared;
    void install(ShaderStore& store) {
        store.set_worker([this](olvik::images::ShaderWorkerArgs args) -> design_core::Result<bool, std::string> {
            jobs = args.jobs;
            shared = args.shared;
            return true;
        });
    }
    void answer() {
        while (auto job = jobs->try_receive()) {
            auto image = olvik::images::bgra_image(job->width, job->height,
                                                   std::vector<std::uint8_t>(std::size_t(job->width) * job->height * 4));
            shared->post({job->target, image, job->epoch, job->key, job->content});
        }
    }
};

void BM_FrameHit(benchmark::State& state) {
    ShaderStore store;
    Answering worker;
    worker.install(store);
    const auto spec = fill("mesh-gradient", 0);
    store.frame(NodeId{1}, spec, 400, 300, 2, 1);
    worker.answer();
    store.collect();
    if (!store.frame(NodeId{1}, spec, 400, 300, 2, 1)) state.SkipWithError("no frame");
    for (auto _ : state) benchmark::DoNotOptimize(store.frame(NodeId{1}, spec, 400, 300, 2, 1));
}
BENCHMARK(BM_FrameHit)->Unit(benchmark::kMicrosecond);

void BM_FiftyFillsPerPaint(benchmark::State& state) {
    ShaderStore store;
    Answering worker;
    worker.install(store);
    std::vector<::shaders::ShaderSpec> specs;
    for (int i = 0; i < 50; ++i) specs.push_back(fill(::shaders::catalog().shaders[i % 20].id.c_str(), 0));
    auto paint = [&] {
        store.collect();
        store.begin_paint();
        for (int i = 0; i < 50; ++i) benchmark::DoNotOptimize(store.frame(NodeId{std::uint64_t(i + 1)}, specs[i], 120, 80, 2, 1));
        store.trim_frames();
        if (store.trim_pending()) store.trim_images();
        benchmark::DoNotOptimize(store.take_wanted());
        (void)store.take_retired();
    };
    for (int i = 0; i < 4; ++i) {
        paint();
        worker.answer();
    }
    for (auto _ : state) paint();
}
BENCHMARK(BM_FiftyFillsPerPaint)->Unit(benchmark::kMillisecond);

double seconds_to_run() {
    const char* text = std::getenv("OLVIK_SHADER_SECONDS");
    return text ? std::atof(text) : 60.0;
}

void BM_ThreeAnimatedFillsAt60Hz(benchmark::State& state) {
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    for (auto _ : state) {
        ShaderStore store;
        store.set_worker([](olvik::images::ShaderWorkerArgs args) { return olvik::shaders::start_worker(std::move(args)); });
        const ::shaders::ShaderSpec specs[3] = {fill("mesh-gradient", 1), fill("grain-gradient", 1), fill("voronoi", 1)};
        std::uint64_t last_id[3] = {0, 0, 0};
        int updates[3] = {0, 0, 0};
        double slowest_ms = 0;
        const auto start = Clock::now();
        const auto end = start + std::chrono::duration<double>(seconds_to_run());
        auto next = start;
        while (Clock::now() < end) {
            const auto t0 = Clock::now();
            store.collect();
            store.begin_paint();
            for (int i = 0; i < 3; ++i) {
                auto image = store.frame(NodeId{std::uint64_t(i + 1)}, specs[i], 1000, 1000, 1, 1);
                if (image && image->id != last_id[i]) {
                    last_id[i] = image->id;
                    ++updates[i];
                }
            }
            store.trim_frames();
            (void)store.take_retired();
            slowest_ms = std::max(slowest_ms, std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
            next += std::chrono::microseconds(16667);
            std::this_thread::sleep_until(next);
        }
        const double secs = std::chrono::duration<double>(Clock::now() - start).count();
        state.counters["slowest_paint_ms"] = slowest_ms;
        for (int i = 0; i < 3; ++i) state.counters["updates_per_s_" + std::to_string(i)] = updates[i] / secs;
        if (auto error = store.error()) state.SkipWithError(error->c_str());
    }
}
BENCHMARK(BM_ThreeAnimatedFillsAt60Hz)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

constexpr std::uint32_t K4W = 3840, K4H = 2160;
const char* const kFour[4] = {"mesh-gradient", "grain-gradient", "voronoi", "warp"};

// The same four frames straight from a renderer of this thread.
void BM_FourFourKFramesRaw(benchmark::State& state) {
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    auto made = ::shaders::gpu::Renderer::create();
    if (!made) {
        state.SkipWithError(made.error().c_str());
        return;
    }
    auto renderer = std::move(made).value();
    for (const char* id : kFour)  // programs built before timing, as the worker's are after its first frame
        (void)renderer->render_mode({fill(id, 0), 0, std::nullopt, 64, 64, 1}, ::shaders::gpu::RenderMode::Premultiplied);
    for (auto _ : state) {
        for (const char* id : kFour) {
            auto frame = renderer->render_mode({fill(id, 0), 0, std::nullopt, K4W, K4H, 1},
                                               ::shaders::gpu::RenderMode::Premultiplied);
            benchmark::DoNotOptimize(frame);
        }
    }
}
BENCHMARK(BM_FourFourKFramesRaw)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Through the store: one gathering paint, the replies awaited by a loop that ticks every 2 ms.
void BM_FourFourKFramesSnapshot(benchmark::State& state) {
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    ShaderStore store;
    store.set_worker([](olvik::images::ShaderWorkerArgs args) { return olvik::shaders::start_worker(std::move(args)); });
    // The worker's programs are built before timing.
    store.set_synchronous(true);
    for (int i = 0; i < 4; ++i) store.frame(NodeId{100 + std::uint64_t(i)}, fill(kFour[i], 0), 64, 64, 1, 1);
    double ticks = 0, seconds = 0;
    int round = 0;
    for (auto _ : state) {
        ++round;
        store.hold_time(true);
        store.set_gathering(true);
        for (int i = 0; i < 4; ++i) {
            auto spec = fill(kFour[i], 0);
            spec.set("frame", double(round));  // a new frame each round
            store.frame(NodeId{std::uint64_t(i + 1)}, spec, K4W, K4H, 1, 1);
        }
        store.set_gathering(false);
        auto awaited = store.take_awaited();
        const auto t0 = Clock::now();
        auto last_tick = t0;
        double worst_gap = 0;
        while (!std::all_of(awaited.begin(), awaited.end(), [](const auto& a) { return a.reply->answered(); })) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            const auto now = Clock::now();
            worst_gap = std::max(worst_gap, std::chrono::duration<double>(now - last_tick).count());
            last_tick = now;
            ++ticks;
        }
        seconds += std::chrono::duration<double>(Clock::now() - t0).count();
        for (const auto& a : awaited) store.deliver(a, *a.reply->try_take());
        store.hold_time(false);
        state.counters["worst_tick_gap_ms"] = std::max(state.counters["worst_tick_gap_ms"].value, worst_gap * 1000);
    }
    state.counters["timer_hz"] = ticks / seconds;
    store.set_synchronous(false);
}
BENCHMARK(BM_FourFourKFramesSnapshot)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
