#include "app/shaders/worker.h"

#include <pthread.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <unordered_map>

#include "app/shaders/prepare.h"
#include "design-core/base/hash.h"

namespace olvik::shaders {

namespace {

using ::shaders::gpu::FrameRequest;
using ::shaders::gpu::RenderMode;

constexpr const char* kGpuFailed = "shader GPU operation failed";
constexpr const char* kSuperseded = "shader request was superseded";
constexpr std::uint64_t kSampleBudget = 64ull << 20;

// Every worker of the process with its store's channel and wake, so that the exit can end them all.
struct Registry {
    std::mutex mutex;
    std::condition_variable ended;
    std::size_t running = 0;
    struct Entry {
        std::weak_ptr<images::ShaderJobChannel> jobs;
        std::weak_ptr<images::ShaderWake> wake;
    };
    std::vector<Entry> entries;
};

Registry& registry() {
    // Never destroyed: detached threads may still reach it while static destructors run.
    static Registry* r = new Registry();
    return *r;
}

// The process's exit, whichever way it comes: the GPU and compiler libraries free their state as the
// process ends, so a thread still making its renderer, rendering or letting go of it then would use or
// free the same memory again. A program ends its workers before it exits (`end_workers_before_exit`; the
// test programs once their tests have run); these handlers are the last resort for an exit that comes
// elsewhere. The workers end first; one stuck in a render ends the process here, without those handlers.
constexpr std::chrono::seconds kExitLimit{10};

void end_workers_at_exit() {
    if (end_workers(kExitLimit)) return;
    std::fprintf(stderr, "shader threads still running at exit\n");
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(EXIT_FAILURE);
}

// Registered before the first worker starts, and again once one has made its renderer: exit handlers run
// newest first, so the second runs before those the GPU libraries registered while the renderer was made
// (not before those of statics first reached later, in a render: hence the ending before the exit).
void end_workers_at_exit_before_start() {
    static std::once_flag once;
    std::call_once(once, [] { std::atexit(end_workers_at_exit); });
}
void end_workers_at_exit_before_gpu() {
    static std::once_flag once;
    std::call_once(once, [] { std::atexit(end_workers_at_exit); });
}

std::uint64_t sample_key(const images::ShaderJob::Sample& sample) {
    design_core::SipHasher13 h;
    h.write_u64(sample.processor ? 1 : 0);
    if (sample.processor) {
        h.write(std::span(reinterpret_cast<const std::uint8_t*>(sample.processor->data()), sample.processor->size()));
        const std::uint8_t end = 0xFF;
        h.write(std::span(&end, 1));
    }
    return std::uint64_t(reinterpret_cast<std::uintptr_t>(sample.data)) ^ h.finish();
}

bool same_target(const images::ShaderJob& a, const images::ShaderJob& b) { return a.target == b.target; }

}  // namespace

MakeRenderer gpu_renderer() {
    return []() -> ::shaders::Result<RenderFrame> {
        auto made = ::shaders::gpu::Renderer::create();
        if (!made) return ::shaders::err(made.error());
        std::shared_ptr<::shaders::gpu::Renderer> renderer(std::move(made).value());
        return RenderFrame([renderer](const FrameRequest& request, RenderMode mode, float opacity) {
            return renderer->render_mode(request, mode, opacity);
        });
    };
}

images::ShaderResult render_image(std::uint32_t width, std::uint32_t height, std::vector<std::uint8_t> pixels,
                                  float opacity) {
    if (opacity < 1.0f) {
        for (std::size_t i = 3; i < pixels.size(); i += 4) {
            const double a = std::round(double(pixels[i]) * double(opacity));
            pixels[i] = std::uint8_t(std::clamp(a, 0.0, 255.0));
        }
    }
    const unsigned __int128 needed = (unsigned __int128)width * 4u * height;
    if (needed > std::numeric_limits<std::uint64_t>::max() || pixels.size() < std::uint64_t(needed))
        return design_core::err(std::string("invalid shader pixel buffer"));
    pixels.resize(std::size_t(needed));
    return images::bgra_image(width, height, std::move(pixels));
}

void work(images::ShaderWorkerArgs args, const MakeRenderer& make, const std::function<void()>& ready) {
    images::ShaderShared& shared = *args.shared;
    // The renderer, or the text that replaces it.
    std::optional<RenderFrame> renderer;
    std::optional<std::string> broken;
    try {
        auto made = make();
        if (made)
            renderer = std::move(made).value();
        else
            broken = made.error();
    } catch (...) {
        broken = "shader device initialization failed";
    }
    if (broken) {
        shared.stopped.store(true);
        shared.set_error(*broken);
    }
    if (ready) ready();
    std::unordered_map<std::uint64_t, ::shaders::ImageData> samples;
    std::uint64_t sample_bytes = 0;
    for (;;) {
        std::optional<images::ShaderJob> first = args.jobs->receive();
        if (!first) break;
        // The batch: a later job of a target without reply takes its place.
        std::vector<images::ShaderJob> batch;
        batch.push_back(std::move(*first));
        while (std::optional<images::ShaderJob> next = args.jobs->try_receive()) {
            if (!next->reply) {
                auto earlier = std::find_if(batch.begin(), batch.end(), [&](const images::ShaderJob& job) {
                    return !job.reply && same_target(job, *next);
                });
                if (earlier != batch.end()) {
                    *earlier = std::move(*next);
                    continue;
                }
            }
            batch.push_back(std::move(*next));
        }
        for (images::ShaderJob& job : batch) {
            // The store has gone or been reset: the rest of the batch is nobody's.
            if (args.jobs->sending_closed()) {
                if (job.reply) job.reply->close();
                continue;
            }
            // A job for a target or epoch since superseded is answered as such.
            if (!shared.current(job.epoch, job.target)) {
                if (job.reply) job.reply->send(design_core::err(std::string(kSuperseded)));
                continue;
            }
            // The sample picture, prepared once and kept within the sample budget.
            if (job.sample) {
                const std::uint64_t key = sample_key(*job.sample);
                auto found = samples.find(key);
                if (found == samples.end()) {
                    auto prepared = prepare_image(Bytes(job.sample->data, job.sample->size), job.sample->processor);
                    if (prepared) {
                        const std::uint64_t bytes = prepared->pixels ? prepared->pixels->size() : 0;
                        if (sample_bytes + bytes > kSampleBudget) {
                            samples.clear();
                            sample_bytes = 0;
                        }
                        sample_bytes += bytes;
                        found = samples.emplace(key, std::move(prepared).value()).first;
                    }
                }
                job.image = found == samples.end() ? std::nullopt : std::optional(found->second);
            }
            // The frame rendered: straight for the store, premultiplied BGRA for a reply; a renderer that
            // throws is broken for good.
            images::ShaderResult result = design_core::err(std::string());
            if (broken) {
                result = design_core::err(*broken);
            } else {
                FrameRequest request{job.spec, job.time, job.image, job.width, job.height, job.pixel_ratio};
                try {
                    if (!job.reply) {
                        const RenderMode mode =
                            job.opacity < 1.0f ? RenderMode::StraightWithOpacity : RenderMode::Straight;
                        auto frame = (*renderer)(request, mode, job.opacity);
                        result = frame ? render_image(frame->width, frame->height, std::move(frame->pixels), 1.0f)
                                       : images::ShaderResult(design_core::err(frame.error()));
                    } else {
                        auto frame = (*renderer)(request, RenderMode::Premultiplied, 1.0f);
                        if (frame) {
                            std::vector<std::uint8_t>& px = frame->pixels;
                            for (std::size_t i = 0; i + 3 < px.size(); i += 4) std::swap(px[i], px[i + 2]);
                            result = render_image(frame->width, frame->height, std::move(px), job.opacity);
                        } else {
                            result = design_core::err(frame.error());
                        }
                    }
                } catch (...) {
                    broken = kGpuFailed;
                    renderer.reset();
                    shared.stopped.store(true);
                    result = design_core::err(std::string(kGpuFailed));
                }
            }
            // A failure is the store's error to show.
            if (!result.ok()) shared.set_error(result.error());
            // The result to whoever waits: the reply, or the store's completions.
            if (job.reply) {
                job.reply->send(std::move(result));
            } else {
                shared.post(images::ShaderCompletion{job.target, std::move(result), job.epoch, job.key, job.content});
            }
        }
    }
    args.jobs->close_receiving();
}

design_core::Result<bool, std::string> start_worker(images::ShaderWorkerArgs args, MakeRenderer make) {
    end_workers_at_exit_before_start();
    Registry& r = registry();
    {
        std::lock_guard lock(r.mutex);
        std::erase_if(r.entries, [](const Registry::Entry& e) { return e.jobs.expired(); });
        r.entries.push_back({args.jobs, args.shared->wake});
        ++r.running;
    }
    try {
        std::thread thread([args = std::move(args), make = std::move(make)]() mutable {
            // Named once the renderer is made: the threads a software renderer starts for itself take the
            // name of the thread that starts them, and only this one is the document's "shaders" thread.
            work(std::move(args), make, [] {
                pthread_setname_np(pthread_self(), "shaders");
                end_workers_at_exit_before_gpu();
            });
            // Everything of the thread is gone before the exit hears of its end.
            args = {};
            make = {};
            ::shaders::gpu::release_thread();
            Registry& r = registry();
            std::lock_guard lock(r.mutex);
            --r.running;
            r.ended.notify_all();
        });
        thread.detach();
    } catch (const std::system_error& e) {
        std::lock_guard lock(r.mutex);
        --r.running;
        return design_core::err(std::string(e.what()));
    }
    return true;
}

std::size_t running_workers() {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    return r.running;
}

bool end_workers(std::chrono::milliseconds limit) {
    Registry& r = registry();
    std::vector<Registry::Entry> entries;
    {
        std::lock_guard lock(r.mutex);
        entries = r.entries;
    }
    for (const Registry::Entry& e : entries) {
        if (auto wake = e.wake.lock()) wake->shut();
        if (auto jobs = e.jobs.lock()) jobs->close_sending();
    }
    std::unique_lock lock(r.mutex);
    return r.ended.wait_for(lock, limit, [&] { return r.running == 0; });
}

}  // namespace olvik::shaders

namespace olvik::shaders {

void end_workers_before_exit(int status, std::chrono::milliseconds limit) {
    if (end_workers(limit)) return;
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(status);
}

}  // namespace olvik::shaders
