/*
 * Decodes the embedded noise PNG to RGBA on the first call and returns that same image on every
 * later one.
 */
#include <png.h>

#include "shaders/check.h"
#include "shaders/embedded.h"
#include "shaders/gpu/renderer.h"

namespace shaders::gpu {

const ImageData& noise_image() {
    static const ImageData noise = [] {
        const auto png = embedded::noise_png();
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        SHADERS_CHECK(png_image_begin_read_from_memory(&image, png.data(), png.size()), "noise.png decodes");
        // Set after the header is read, which fills in the file's own format, and before the
        // buffer is sized from it.
        image.format = PNG_FORMAT_RGBA;
        auto pixels = std::make_shared<std::vector<std::uint8_t>>(PNG_IMAGE_SIZE(image));
        SHADERS_CHECK(png_image_finish_read(&image, nullptr, pixels->data(), 0, nullptr), "noise.png decodes");
        return ImageData{std::move(pixels), 0, image.width, image.height};
    }();
    return noise;
}

}  // namespace shaders::gpu
