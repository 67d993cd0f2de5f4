// 1440 × 900 Straight frames of shader fills on the offscreen renderer (llvmpipe), against Chromium's WebGL 2
// (SwiftShader) drawing the same package sources, against a bare loop of the same draw and read-back, and
// against the renderer's path with a trivial shader;
// plus the first frames of all 30 shaders, cold and warm.
#include <benchmark/benchmark.h>

#include <GLES3/gl3.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "peer_times.h"
#include "shaders/catalog.h"
#include "shaders/gpu/renderer.h"

namespace {

using shaders::gpu::FrameRequest;
using shaders::gpu::Renderer;
using shaders::gpu::RenderMode;

constexpr std::uint32_t W = 1440, H = 900;

std::unique_ptr<Renderer> make(shaders::gpu::FragmentSources sources = shaders::glsl::fragment_source) {
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    auto r = Renderer::create(std::move(sources));
    if (!r) {
        std::fprintf(stderr, "%s\n", r.error().c_str());
        std::exit(1);
    }
    return std::move(r).value();
}

FrameRequest request(const std::string& id) {
    return FrameRequest{shaders::ShaderSpec::from_preset(*shaders::catalog().shader(id), 0), 0, std::nullopt, W, H, 1};
}

// Chromium's milliseconds per frame, by shader id, measured once per run.
const std::map<std::string, double>& chromium() {
    static const std::map<std::string, double> times =
        peer_times("node '" OLVIK_SHADER_FRAME_CHROMIUM "' mesh-gradient grain-gradient voronoi");
    return times;
}

void BM_Frame(benchmark::State& state, const std::string& id) {
    auto renderer = make();
    FrameRequest req = request(id);
    if (!renderer->render_mode(req, RenderMode::Straight)) state.SkipWithError("frame failed");
    double t = 0;
    for (auto _ : state) {
        req.time_ms = (t += 16);
        benchmark::DoNotOptimize(renderer->render_mode(req, RenderMode::Straight));
    }
    const auto it = chromium().find(id);
    state.counters["chromium_ms"] = it == chromium().end() ? -1 : it->second;
}
BENCHMARK_CAPTURE(BM_Frame, mesh_gradient, std::string("mesh-gradient"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Frame, grain_gradient, std::string("grain-gradient"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Frame, voronoi, std::string("voronoi"))->Unit(benchmark::kMillisecond);

// The draw alone: after one frame the renderer leaves its program, uniform block, textures, quad and target
// bound, so clearing, drawing and reading back again is the frame without the renderer's own work.
void BM_BareDrawAndRead(benchmark::State& state, const std::string& id) {
    auto renderer = make();
    if (!renderer->render_mode(request(id), RenderMode::Straight)) state.SkipWithError("frame failed");
    std::vector<std::uint8_t> pixels(std::size_t(W) * H * 4);
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT);
        glDrawArrays(GL_TRIANGLES, 0, 6);
        glReadPixels(0, 0, GLsizei(W), GLsizei(H), GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        benchmark::DoNotOptimize(pixels.data());
    }
}
BENCHMARK_CAPTURE(BM_BareDrawAndRead, mesh_gradient, std::string("mesh-gradient"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BareDrawAndRead, grain_gradient, std::string("grain-gradient"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BareDrawAndRead, voronoi, std::string("voronoi"))->Unit(benchmark::kMillisecond);

// The same path with a shader that only writes a colour: the draw, read-back and copy around a frame.
void BM_TrivialDrawAndRead(benchmark::State& state) {
    auto renderer = make([](std::string_view) -> std::optional<std::string_view> {
        return std::string_view("#version 300 es\nout vec4 fragColor;\nvoid main() { fragColor = vec4(0.5); }\n");
    });
    FrameRequest req = request("mesh-gradient");
    double t = 0;
    for (auto _ : state) {
        req.time_ms = (t += 16);
        benchmark::DoNotOptimize(renderer->render_mode(req, RenderMode::Straight));
    }
}
BENCHMARK(BM_TrivialDrawAndRead)->Unit(benchmark::kMillisecond);

// The first 64 × 64 frame of every shader on a new renderer: cold (no shader cache), then warm (the cache
// filled by one earlier run). Mesa reads its cache settings once per process and the EGL display lives as
// long as the process, so each run is a child process: this program again, running FirstFramesChild.
void first_frames() {
    auto renderer = make();
    for (const shaders::Shader& s : shaders::catalog().shaders) {
        FrameRequest req = request(s.id);
        req.width = req.height = 64;
        if (!renderer->render_mode(req, RenderMode::Straight)) std::_Exit(1);
    }
}

const bool kFirstFramesChild = std::getenv("OLVIK_FIRST_FRAMES") &&
                                benchmark::RegisterBenchmark("FirstFramesChild", [](benchmark::State& state) {
                                    for (auto _ : state) first_frames();
                                })->Iterations(1);

bool run_first_frames(bool warm, const std::string& cache) {
    const std::string command = std::string("OLVIK_FIRST_FRAMES=1 MESA_SHADER_CACHE_DIR='") + cache +
                                "' MESA_SHADER_CACHE_DISABLE=" + (warm ? "false" : "true") +
                                " '" + std::filesystem::read_symlink("/proc/self/exe").string() + "' --benchmark_filter=FirstFramesChild >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

void BM_AllFirstFrames(benchmark::State& state) {
    const bool warm = state.range(0) != 0;
    const std::string cache = std::filesystem::temp_directory_path() / ("olvik-first-frames-" + std::to_string(getpid()));
    if (warm && !run_first_frames(true, cache)) state.SkipWithError("the child failed");
    for (auto _ : state) {
        if (!run_first_frames(warm, cache)) state.SkipWithError("the child failed");
    }
    std::filesystem::remove_all(cache);
}
BENCHMARK(BM_AllFirstFrames)->Arg(0)->Arg(1)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace
