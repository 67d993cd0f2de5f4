#pragma once
// The offscreen GPU renderer of shader fills: OpenGL ES 3.0 on EGL (Mesa's surfaceless platform where
// there is no display), one frame at a time, read back into memory. One renderer per thread; every call
// blocks until the GPU has finished.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "shaders/glsl/program.h"
#include "shaders/glsl/sources.h"
#include "shaders/image.h"
#include "shaders/params.h"
#include "shaders/result.h"

namespace shaders::gpu {

using glsl::RenderMode;

// The GPU context was lost or ran out of memory: the renderer cannot be used again.
class DeviceLost : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct FrameRequest {
    ShaderSpec spec;
    double time_ms = 0;
    std::optional<ImageData> image;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    float pixel_ratio = 1;
};

struct Frame {
    // width × height × 4 bytes, rows top to bottom, straight alpha; red first for Premultiplied,
    // blue first for the straight modes.
    std::vector<std::uint8_t> pixels;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// What the caches hold and what they built, for tests and diagnostics.
struct Counters {
    std::size_t pipelines = 0;
    std::size_t draws = 0;
    std::size_t textures = 0;
    std::size_t targets = 0;
    std::uint64_t pipelines_built = 0;
    std::uint64_t draws_made = 0;
    std::uint64_t textures_uploaded = 0;
    std::uint64_t targets_made = 0;
    std::uint64_t texture_bytes = 0;
};

// The mip chain of a picture by 2 × 2 box filtering: level 0 is the picture; each further level halves
// both sides (at least 1) until both are below 2.
std::vector<ImageData> mip_chain(const ImageData& image, bool mipmapped);
// The package's noise texture, decoded.
const ImageData& noise_image();
// Lets go of the calling thread's GPU state (its current context among others), for a thread about to
// end: the EGL libraries otherwise free it while the thread ends, which may be while the process exits
// and frees the same state.
void release_thread();

// Where a renderer takes each shader's fragment source from; the embedded sources unless a test says.
using FragmentSources = std::function<std::optional<std::string_view>(std::string_view id)>;

class Renderer {
public:
    static Result<std::unique_ptr<Renderer>> create(FragmentSources sources = glsl::fragment_source);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Throws DeviceLost when the GPU context is lost or out of memory.
    Result<Frame> render_mode(const FrameRequest& request, RenderMode mode, float opacity = 1.0f);

    Counters counters() const;
    // The largest texture side this renderer draws and uploads.
    std::uint32_t max_texture_size() const;

    struct State;

private:
    explicit Renderer(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace shaders::gpu
