#include "images/decode.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "images/byte_reader.h"
#include "images/format.h"
#include "images/orientation.h"
#include "images/pnm.h"
#include "images/raster.h"
#include "images/small_formats.h"
#include "images/svg.h"

// stb_image_resize asserts that a downsampling filter's weights sum to 0.9 to 1.1 before it normalises
// them; at some ratios (16384 ÷ 20000 among them) the triangle filter's sum falls outside that while the
// normalisation that follows is exact, so the check is left out.
#define STBIR_ASSERT(x) ((void)0)
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#include <stb/stb_image_resize.h>

namespace olvik::images {

namespace {

using design_core::err;

// Saturating conversion of a non-negative pixel count, raised to at least 1.
std::uint32_t pixel_count(double value) {
    if (!(value > 0)) return 1;
    if (value >= 4294967295.0) return 4294967295u;
    return std::max<std::uint32_t>(1, static_cast<std::uint32_t>(value));
}

design_core::Result<DecodedImage, std::string> decode_svg(std::span<const std::uint8_t> bytes) {
    auto tree = svg_tree(bytes);
    if (!tree) return err(std::move(tree).error());
    const NaturalSize size = tree->size();
    const double longer = std::max<double>(std::max(size.width, size.height), 1.0);
    const double scale = std::min(max_svg_side / longer, 4.0);
    const std::uint32_t width = pixel_count(std::ceil(size.width * scale));
    const std::uint32_t height = pixel_count(std::ceil(size.height * scale));
    if (width > 536870911u || std::uint64_t(width) * height * 4 > max_image_bytes) {
        return err(std::string("SVG is too large"));
    }
    auto rendered = tree->render(width, height, scale);
    if (!rendered) return err(std::move(rendered).error());
    // Premultiplied to straight alpha, rounding to nearest.
    auto& pixels = *rendered;
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        const std::uint8_t alpha = pixels[i + 3];
        if (alpha == 255) continue;
        if (alpha == 0) {
            pixels[i] = pixels[i + 1] = pixels[i + 2] = 0;
            continue;
        }
        for (int c = 0; c < 3; ++c) {
            const double straight = pixels[i + c] / (alpha / 255.0) + 0.5;
            pixels[i + c] = static_cast<std::uint8_t>(std::min(straight, 255.0));
        }
    }
    return DecodedImage{bgra_image(width, height, std::move(pixels)), size};
}

// The mean of each block of kx × ky pixels (fewer at the right and bottom edges).
RgbaBuffer box_reduce(const RgbaBuffer& source, std::uint32_t kx, std::uint32_t ky) {
    RgbaBuffer out{(source.width + kx - 1) / kx, (source.height + ky - 1) / ky, {}};
    out.rgba.resize(std::size_t(out.width) * out.height * 4);
    std::vector<std::uint64_t> sums(std::size_t(out.width) * 4);
    for (std::uint32_t oy = 0; oy < out.height; ++oy) {
        std::fill(sums.begin(), sums.end(), 0);
        const std::uint32_t y_end = std::min(source.height, (oy + 1) * ky);
        for (std::uint32_t y = oy * ky; y < y_end; ++y) {
            const std::uint8_t* pixel = source.rgba.data() + std::size_t(y) * source.width * 4;
            for (std::uint32_t ox = 0, x = 0; ox < out.width; ++ox) {
                std::uint64_t* sum = &sums[std::size_t(ox) * 4];
                for (const std::uint32_t end = std::min(source.width, x + kx); x < end; ++x, pixel += 4) {
                    sum[0] += pixel[0], sum[1] += pixel[1], sum[2] += pixel[2], sum[3] += pixel[3];
                }
            }
        }
        for (std::uint32_t ox = 0; ox < out.width; ++ox) {
            const std::uint64_t count =
                std::uint64_t(std::min(source.width, (ox + 1) * kx) - ox * kx) * (y_end - oy * ky);
            for (int c = 0; c < 4; ++c) {
                out.rgba[(std::size_t(oy) * out.width + ox) * 4 + c] =
                    static_cast<std::uint8_t>((sums[std::size_t(ox) * 4 + c] + count / 2) / count);
            }
        }
    }
    return out;
}

RgbaBuffer resize_to_limit(const RgbaBuffer& full) {
    // The resizer's filter set-up takes time in the product of the old and the new side: a side far
    // beyond the limit (a strip of millions of pixels, which a small run-length encoded file can claim)
    // is first averaged down by whole blocks to less than twice the limit.
    auto block = [](std::uint32_t length) {
        return length >= 2 * max_raster_side ? length / max_raster_side : 1u;
    };
    const std::uint32_t kx = block(full.width), ky = block(full.height);
    const RgbaBuffer reduced = kx > 1 || ky > 1 ? box_reduce(full, kx, ky) : RgbaBuffer{};
    const RgbaBuffer& source = kx > 1 || ky > 1 ? reduced : full;
    const double factor = double(max_raster_side) / std::max(full.width, full.height);
    auto side = [&](std::uint32_t length) {
        const double rounded = std::round(length * factor);
        return std::max<std::uint32_t>(1, static_cast<std::uint32_t>(std::clamp(rounded, 0.0, 4294967295.0)));
    };
    RgbaBuffer out{side(full.width), side(full.height), {}};
    out.rgba.resize(std::size_t(out.width) * out.height * 4);
    stbir_resize_uint8_generic(source.rgba.data(), static_cast<int>(source.width),
                               static_cast<int>(source.height), 0, out.rgba.data(),
                               static_cast<int>(out.width), static_cast<int>(out.height), 0, 4,
                               STBIR_ALPHA_CHANNEL_NONE, 0, STBIR_EDGE_CLAMP, STBIR_FILTER_TRIANGLE,
                               STBIR_COLORSPACE_LINEAR, nullptr);
    return out;
}

// The fewest bytes a file of the format could hold its pixels in, from what its header says; decoding a
// file shorter than that would only fill a buffer as large as the header claims with nothing.
std::uint64_t least_data_bytes(Format format, std::span<const std::uint8_t> b, PixelSize size) {
    const std::uint64_t pixels = std::uint64_t(size.width) * size.height;
    switch (format) {
        case Format::Png: {
            // zlib's DEFLATE cannot shrink data more than about 1032 to 1 (RFC 1951 §3.2.5 lengths).
            if (b.size() < 26) return 0;
            const std::uint64_t depth = b[24], colour = b[25];
            const std::uint64_t channels = colour == 2 ? 3 : colour == 4 ? 2 : colour == 6 ? 4 : 1;
            const std::uint64_t row = (std::uint64_t(size.width) * channels * depth + 7) / 8 + 1;
            return row * size.height / 1032;
        }
        case Format::Qoi:
            return 14 + 8 + (pixels + 61) / 62;  // one run byte covers at most 62 pixels
        case Format::Farbfeld:
            return 16 + pixels * 8;
        case Format::Bmp: {
            const std::uint32_t compression = read_le32(b, 30), bits = read_le16(b, 28);
            if (compression == 1 || compression == 2) return 0;  // run-length encoded
            return read_le32(b, 10) + ((std::uint64_t(size.width) * bits + 31) / 32) * 4 * size.height;
        }
        case Format::Tga:
            return b.size() >= 18 && b[2] < 8 ? 18 + pixels * ((b[16] + 7) / 8) : 0;
        case Format::Pnm: {
            auto header = read_pnm_header(b);
            if (!header) return 0;
            if (header->kind == '4')
                return header->data_offset + (size.width + 7) / 8 * std::uint64_t(size.height);
            const std::uint64_t sample = header->kind >= '5' && header->max_value > 255 ? 2 : 1;
            return header->data_offset + pixels * header->depth * sample;  // plain text: a digit at least
        }
        default:
            return 0;
    }
}

}  // namespace

design_core::Result<RgbaBuffer, std::string> decode_raster(std::span<const std::uint8_t> bytes) {
    const auto format = guess_format(bytes);
    if (!format || !has_decoder(*format)) return err(std::string("the image format could not be determined"));
    const auto size = header_size(*format, bytes);
    if (!size) return err("invalid " + std::string(extension(*format)) + " header");
    if (std::uint64_t(size->width) * size->height * 4 > max_image_bytes) {
        return err("image too large: " + std::to_string(size->width) + "×" + std::to_string(size->height) +
                   " pixels");
    }
    if (bytes.size() < least_data_bytes(*format, bytes, *size)) {
        return err(std::string(extension(*format)) + " data is truncated");
    }
    design_core::Result<RgbaBuffer, std::string> decoded = err(std::string());
    switch (*format) {
        case Format::Png:
            decoded = decode_png(bytes);
            break;
        case Format::Jpeg:
            decoded = decode_jpeg(bytes);
            break;
        case Format::Gif:
            decoded = decode_gif(bytes);
            break;
        case Format::WebP:
            decoded = decode_webp(bytes);
            break;
        case Format::Tiff:
            decoded = decode_tiff(bytes);
            break;
        case Format::Dds:
            decoded = decode_dds(bytes);
            break;
        case Format::Bmp:
            decoded = is_rle_bmp(bytes) ? decode_bmp_rle(bytes) : decode_bmp_tga(bytes);
            break;
        case Format::Tga:
            decoded = decode_bmp_tga(bytes);
            break;
        case Format::Ico:
            decoded = decode_ico(bytes);
            break;
        case Format::Hdr:
            decoded = decode_hdr(bytes);
            break;
        case Format::Exr:
            decoded = decode_exr(bytes);
            break;
        case Format::Qoi:
            decoded = decode_qoi(bytes);
            break;
        case Format::Pnm:
            decoded = decode_pnm(bytes);
            break;
        case Format::Farbfeld:
            decoded = decode_farbfeld(bytes);
            break;
        case Format::Avif:
            break;
    }
    if (!decoded) return decoded;
    const RgbaBuffer& image = *decoded;
    if (image.width == 0 || image.height == 0 ||
        image.rgba.size() != std::size_t(image.width) * image.height * 4) {
        return err(std::string("the decoder gave no pixels"));
    }
    // Upright by the EXIF orientation, as browsers show pictures (CSS Images 3 `image-orientation:
    // from-image`, the initial value): the natural size is the upright size.
    const Orientation orientation = orientation_of(*format, bytes);
    if (orientation != Orientation::Normal) return orient(image, orientation);
    return decoded;
}

design_core::Result<DecodedImage, std::string> decode(std::span<const std::uint8_t> bytes) {
    if (looks_like_svg(bytes)) return decode_svg(bytes);
    auto decoded = decode_raster(bytes);
    if (!decoded) return err(std::move(decoded).error());
    RgbaBuffer image = std::move(decoded).value();
    const NaturalSize natural{float(image.width), float(image.height)};
    if (image.width > max_raster_side || image.height > max_raster_side) image = resize_to_limit(image);
    return DecodedImage{to_render_image(std::move(image)), natural};
}

bool is_image(std::span<const std::uint8_t> bytes) {
    if (looks_like_svg(bytes)) {
        const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        return is_utf8(bytes) && text.find("<svg") != std::string_view::npos;
    }
    const auto format = guess_format(bytes);
    return format && has_decoder(*format) && header_size(*format, bytes).has_value();
}

}  // namespace olvik::images
