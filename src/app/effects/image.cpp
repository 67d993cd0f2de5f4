#include "app/effects/image.h"

#include <atomic>

namespace olvik::effects {

std::uint64_t next_image_id() {
    static std::atomic<std::uint64_t> counter{1};
    return counter.fetch_add(1, std::memory_order_relaxed);
}

SharedImage bgra_image(std::uint32_t width, std::uint32_t height, std::vector<std::uint8_t> bgra) {
    auto image = std::make_shared<RenderImage>();
    image->id = next_image_id();
    image->frames.push_back(Frame{width, height, std::move(bgra)});
    return image;
}

SharedImage retirement_handle(const RenderImage& image) {
    auto handle = std::make_shared<RenderImage>();
    handle->id = image.id;
    handle->frames.resize(image.frames.size());
    return handle;
}

}  // namespace olvik::effects
