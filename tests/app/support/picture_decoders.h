#pragma once
// Picture decoders for the shader preparation tests: SVG by librsvg, PNG by libpng from memory. Only what
// the tests feed them; the program's own decoders live with its image handling.

#include <png.h>

#include <librsvg/rsvg.h>

#include <string>
#include <string_view>

#include "app/shaders/prepare.h"

namespace olvik::shaders::testing {

inline bool looks_like_svg(Bytes bytes) {
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), std::min<std::size_t>(bytes.size(), 512));
    while (!text.empty() && (text.front() == ' ' || text.front() == '\n' || text.front() == '\t' || text.front() == '\r'))
        text.remove_prefix(1);
    return text.starts_with("<svg") || text.starts_with("<!--") ||
           (text.starts_with("<?xml") && text.find("<svg") != std::string_view::npos);
}

inline Result<SvgTree> svg_tree(Bytes bytes) {
    GError* error = nullptr;
    RsvgHandle* handle = rsvg_handle_new_from_data(bytes.data(), bytes.size(), &error);
    if (!handle) {
        std::string message = "invalid SVG: " + std::string(error ? error->message : "unreadable");
        if (error) g_error_free(error);
        return ::shaders::err(message);
    }
    double width = 0, height = 0;
    if (!rsvg_handle_get_intrinsic_size_in_pixels(handle, &width, &height)) {
        RsvgRectangle ink, logical;
        rsvg_handle_get_geometry_for_element(handle, nullptr, &ink, &logical, nullptr);
        width = logical.width;
        height = logical.height;
    }
    return SvgTree{std::shared_ptr<_RsvgHandle>(handle, g_object_unref), float(width), float(height)};
}

inline Result<ImageData> raster(Bytes bytes) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
        return ::shaders::err("unsupported image format");
    image.format = PNG_FORMAT_RGBA;
    auto pixels = std::make_shared<std::vector<std::uint8_t>>(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels->data(), 0, nullptr)) return ::shaders::err(image.message);
    return ImageData{std::move(pixels), 0, image.width, image.height};
}

inline const Decoders& decoders() {
    static const Decoders kDecoders{looks_like_svg, svg_tree, raster};
    return kDecoders;
}

}  // namespace olvik::shaders::testing
