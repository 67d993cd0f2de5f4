#pragma once
// Picture files for tests: an opaque black PNG of a given size, and bytes written to a file.

#include <cstdint>
#include <filesystem>
#include <fstream>

#include "app/images/compare.h"
#include "app/images/encode.h"
#include "images/render_image.h"

namespace olvik::testing {

inline images::Bytes opaque_png(std::uint32_t width, std::uint32_t height) {
    RgbaImage picture = RgbaImage::blank(width, height);
    for (std::size_t i = 0; i < picture.pixels.size(); i += 4) picture.pixels[i + 3] = 255;
    return exports::encode(std::move(picture), exports::Format::Png).value();
}

inline void write_file(const std::filesystem::path& path, const images::Bytes& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

}  // namespace olvik::testing
