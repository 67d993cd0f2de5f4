#pragma once
// The shared toolkit image an effect image is: frames of 8-bit BGRA pixels with straight alpha (what a
// QImage of Format_ARGB32 reads on a little-endian machine), an id from one process-wide counter and a
// scale of 1. The window keeps textures by id; a retirement handle (the id and the frame count, no pixels)
// tells it to release them.
//
// NOTE: the image store keeps the same record for decoded pictures; the effect pipeline holds only this
// much of it, so that both can share one type once they meet.

#include <cstdint>
#include <memory>
#include <vector>

namespace olvik::effects {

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

// A fresh id from the process-wide counter.
std::uint64_t next_image_id();

// Wraps pixels in BGRA order as a one-frame image with a fresh id.
SharedImage bgra_image(std::uint32_t width, std::uint32_t height, std::vector<std::uint8_t> bgra);

// The handle that retires `image`'s textures: its id, one empty frame per frame it had.
SharedImage retirement_handle(const RenderImage& image);

}  // namespace olvik::effects
