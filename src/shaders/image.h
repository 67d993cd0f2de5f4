#pragma once
// A decoded picture as the shader renderer and the image processors use it.

#include <cstdint>
#include <memory>
#include <vector>

namespace shaders {

struct ImageData {
    // Red, green, blue, alpha bytes with straight alpha, rows top to bottom, each exactly width × 4
    // bytes. Shared and never changed once made.
    std::shared_ptr<const std::vector<std::uint8_t>> pixels;
    std::uint64_t hash = 0;  // the picture's identity in caches within one run
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

}  // namespace shaders
