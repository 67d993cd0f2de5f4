/*
 * Moves pictures between PNG files and memory as 8-bit RGBA, four bytes a pixel; a libpng failure
 * comes back as an error holding the path and libpng's message.
 */
#pragma once
// PNG files for the shader tests and the driver (libpng's simplified interface).

#include <png.h>

#include <string>
#include <vector>

#include "shaders/image.h"
#include "shaders/result.h"

namespace shaders::testing {

inline Result<ImageData> read_png(const std::string& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return err(path + ": " + image.message);
    // Set after the header is read, which fills in the file's own format, and before
    // PNG_IMAGE_SIZE, which depends on it: 3 by 2 pixels then need 24 bytes.
    image.format = PNG_FORMAT_RGBA;
    auto pixels = std::make_shared<std::vector<std::uint8_t>>(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels->data(), 0, nullptr)) return err(path + ": " + image.message);
    std::uint64_t hash = 1469598103934665603ull;  // FNV-1a: a stable identity for the test picture
    for (std::uint8_t b : *pixels) hash = (hash ^ b) * 1099511628211ull;
    return ImageData{std::move(pixels), hash, image.width, image.height};
}

// The buffer must hold at least width * height * 4 bytes, top row first, with no padding between
// rows.
inline Result<bool> write_png(const std::string& path, const std::vector<std::uint8_t>& rgba, std::uint32_t width,
                              std::uint32_t height) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = PNG_FORMAT_RGBA;
    if (!png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr)) return err(path + ": " + image.message);
    return true;
}

}  // namespace shaders::testing
