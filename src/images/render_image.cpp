/*
 * Turns pixel buffers into shared one-frame pictures under fresh ids, and makes the pixel-less
 * handles that release them.
 */
#include "images/render_image.h"

#include <atomic>
#include <utility>

namespace olvik::images {

std::uint64_t next_image_id() {
    static std::atomic<std::uint64_t> counter{0};
    // Relaxed order is enough because only uniqueness matters; adding 1 makes the first id 1,
    // apart from the default 0.
    return counter.fetch_add(1, std::memory_order_relaxed) + 1;
}

SharedImage bgra_image(std::uint32_t width, std::uint32_t height, std::vector<std::uint8_t> bgra) {
    auto image = std::make_shared<RenderImage>();
    image->id = next_image_id();
    image->frames.push_back(Frame{width, height, std::move(bgra)});
    return image;
}

SharedImage to_render_image(RgbaBuffer buffer) {
    auto& pixels = buffer.rgba;
    // The bound i + 3 leaves trailing bytes short of a whole pixel untouched.
    for (std::size_t i = 0; i + 3 < pixels.size(); i += 4) std::swap(pixels[i], pixels[i + 2]);
    return bgra_image(buffer.width, buffer.height, std::move(pixels));
}

SharedImage retirement_handle(const RenderImage& image) {
    auto handle = std::make_shared<RenderImage>();
    (void)next_image_id();  // every new image draws an id, the handle too
    handle->id = image.id;
    handle->frames.resize(image.frames.size());
    return handle;
}

}  // namespace olvik::images
