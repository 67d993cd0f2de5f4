#pragma once
// The thread "shaders" of one document's shader store: it takes the store's render jobs, merges queued
// jobs of one target into the newest, drops those nobody wants any more, renders the rest with its own
// GPU renderer and hands each frame back, to a waiting caller or to the store's completion list with a
// wake of the UI thread. A failure of the GPU ends the renderer for the rest of the thread's life.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "images/shader_store.h"
#include "shaders/gpu/renderer.h"

namespace olvik::shaders {

// One render of a frame request in a mode at an opacity; it may throw (a lost device among others).
using RenderFrame = std::function<::shaders::Result<::shaders::gpu::Frame>(
    const ::shaders::gpu::FrameRequest&, ::shaders::gpu::RenderMode, float)>;
// Makes the thread's renderer; its error text when there is no GPU. It may throw too.
using MakeRenderer = std::function<::shaders::Result<RenderFrame>()>;

// The GPU renderer of this machine.
MakeRenderer gpu_renderer();

// The body of the thread; returns once the store has dropped the job channel. `ready` runs once the
// renderer has been made (or has failed), before the first job.
void work(images::ShaderWorkerArgs args, const MakeRenderer& make = gpu_renderer(),
          const std::function<void()>& ready = {});

// Pixels in blue, green, red, alpha order with straight alpha as a one-frame image; below 1.0 the
// opacity scales every alpha. "invalid shader pixel buffer" when the bytes are short of the size.
images::ShaderResult render_image(std::uint32_t width, std::uint32_t height, std::vector<std::uint8_t> pixels,
                                  float opacity);

// The editor's starter: a detached thread named "shaders" running `work`.
design_core::Result<bool, std::string> start_worker(images::ShaderWorkerArgs args, MakeRenderer make = gpu_renderer());

// Threads running `work` now, in this process.
std::size_t running_workers();

// At exit: shuts every store's wake, closes every job channel and waits at most `limit` for the threads
// to end. True when none runs any more.
bool end_workers(std::chrono::milliseconds limit);

// The program's last step: the workers are ended as above; when one is still inside a render after
// `limit`, the process ends here with `status`, its output flushed, without running static destructors
// under that thread.
void end_workers_before_exit(int status, std::chrono::milliseconds limit);

}  // namespace olvik::shaders
