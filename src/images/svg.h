#pragma once
// SVG pictures: sniffing, parsing through librsvg and rendering through cairo. A tree is parsed with no
// base file, so it loads no file or web resource; only `data:` URLs inside it resolve.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <fontconfig/fontconfig.h>

#include "design-core/base/result.h"
#include "images/render_image.h"

namespace olvik::images {

// The Fontconfig configuration under which text inside SVG is laid out, asked of whoever installed it
// (the application installs its SVG font configuration, which leads the generic families as browsers'
// SVG does). It must answer the same configuration every time, never freed, or null; with none
// installed, or a null answer, SVG text takes the drawing thread's default Pango font map.
using SvgFontConfig = FcConfig* (*)();
void install_svg_font_config(SvgFontConfig config);

// The first 512 bytes, white space trimmed, start "<svg" or "<!--", or "<?xml" with "<svg" among them.
bool looks_like_svg(std::span<const std::uint8_t> bytes);

// True when the bytes are valid UTF-8 as a whole.
bool is_utf8(std::span<const std::uint8_t> bytes);

class SvgTree {
  public:
    struct Handle;
    explicit SvgTree(std::shared_ptr<Handle> handle, NaturalSize size)
        : handle_(std::move(handle)), size_(size) {}

    // Width and height, else the viewBox, else 300 × 150.
    NaturalSize size() const { return size_; }

    // Renders the tree scaled by `scale` into premultiplied BGRA pixels of the given size.
    design_core::Result<std::vector<std::uint8_t>, std::string> render(std::uint32_t width,
                                                                       std::uint32_t height,
                                                                       double scale) const;
    // The same with a horizontal and a vertical scale of their own: a stretched picture.
    design_core::Result<std::vector<std::uint8_t>, std::string> render(std::uint32_t width,
                                                                       std::uint32_t height, double scale_x,
                                                                       double scale_y) const;

  private:
    std::shared_ptr<Handle> handle_;
    NaturalSize size_;
};

// Parses SVG text: "invalid SVG: {}" with the parser's message on failure. Entities that would cost far
// more than their text are refused before parsing: one whose text refers to another entity ("invalid SVG:
// an entity refers to another entity"), a parameter entity, or references expanding past 16 MiB.
design_core::Result<SvgTree, std::string> svg_tree(std::span<const std::uint8_t> bytes);

// An SVG document drawn into a straight-alpha BGRA image of the given size (each side 1 to 4096 pixels),
// with the failures of `svg_tree` and `SvgTree::render`.
design_core::Result<SharedImage, std::string> vector_texture(std::string_view svg, std::uint32_t width,
                                                             std::uint32_t height);

}  // namespace olvik::images
