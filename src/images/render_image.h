#pragma once
// The decoded picture the renderer draws: shared and immutable, frames of 8-bit BGRA pixels with straight
// alpha (each frame's bytes are what a QImage of Format_ARGB32 reads on a little-endian machine), an id
// from one process-wide counter and a scale of 1. The window keeps textures by id; a retirement handle,
// a pixel-less image with the id and frame count of an image being dropped, tells it to release them.

#include <cstdint>
#include <memory>
#include <vector>

namespace olvik::images {

using Bytes = std::vector<std::uint8_t>;

struct Frame {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> bgra;  // width × height × 4
};

struct RenderImage {
    std::uint64_t id = 0;
    std::vector<Frame> frames;
    float scale = 1.0f;
};

using SharedImage = std::shared_ptr<const RenderImage>;

// A picture's size in CSS pixels.
struct NaturalSize {
    float width = 0;
    float height = 0;
    bool operator==(const NaturalSize&) const = default;
};

// Pixels in red, green, blue, alpha order.
struct RgbaBuffer {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;
};

// A fresh id from the process-wide counter.
std::uint64_t next_image_id();

// Swaps red and blue in place and wraps the buffer as a one-frame image with a fresh id.
SharedImage to_render_image(RgbaBuffer buffer);
// Wraps pixels already in BGRA order.
SharedImage bgra_image(std::uint32_t width, std::uint32_t height, std::vector<std::uint8_t> bgra);

// The handle that retires `image`'s textures: its id, one empty frame per frame it had.
SharedImage retirement_handle(const RenderImage& image);

}  // namespace olvik::images
