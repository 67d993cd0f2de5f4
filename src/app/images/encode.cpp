#include "app/images/encode.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>
#include <png.h>
#include <sodium.h>

namespace olvik::exports {

namespace {

// ---- PNG ----

struct PngWrite {
    std::vector<std::uint8_t> bytes;
    std::string error;
};

void png_error_to_text(png_structp png, png_const_charp message) {
    auto* out = static_cast<PngWrite*>(png_get_error_ptr(png));
    out->error = message != nullptr ? message : "PNG encoder error";
    png_longjmp(png, 1);
}

void png_warning_ignored(png_structp, png_const_charp) {}

void png_append(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<PngWrite*>(png_get_io_ptr(png));
    out->bytes.insert(out->bytes.end(), data, data + length);
}

void png_no_flush(png_structp) {}

design_core::Result<std::vector<std::uint8_t>, std::string> encode_png(const RgbaImage& picture) {
    if (picture.pixels.size() < std::size_t(picture.width) * picture.height * 4) {
        return design_core::err(std::string("the picture holds fewer pixels than its size says"));
    }
    PngWrite out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &out, png_error_to_text, png_warning_ignored);
    if (png == nullptr) return design_core::err(std::string("could not start the PNG encoder"));
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return design_core::err(std::string("could not start the PNG encoder"));
    }
    std::vector<png_const_bytep> rows(picture.height);
    for (std::uint32_t y = 0; y < picture.height; ++y) rows[y] = &picture.pixels[std::size_t(y) * picture.width * 4];
    // libpng reports errors by long jump: nothing with a destructor is created below this point.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return design_core::err(std::move(out.error));
    }
    png_set_write_fn(png, &out, png_append, png_no_flush);
    png_set_IHDR(png, info, picture.width, picture.height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 1);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_ALL_FILTERS);
    png_write_info(png, info);
    png_write_image(png, const_cast<png_bytepp>(rows.data()));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return std::move(out.bytes);
}

// ---- JPEG ----

struct JpegError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// libjpeg's default handler exits the process; this one keeps the text and jumps back.
void jpeg_error_to_text(j_common_ptr cinfo) {
    auto* error = reinterpret_cast<JpegError*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, error->message);
    std::longjmp(error->jump, 1);
}

void jpeg_message_ignored(j_common_ptr) {}

design_core::Result<std::vector<std::uint8_t>, std::string> encode_jpeg(const RgbaImage& picture) {
    std::vector<std::uint8_t> rgb = flatten_on_white(picture);
    jpeg_compress_struct cinfo{};
    JpegError error{};
    cinfo.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = jpeg_error_to_text;
    error.manager.output_message = jpeg_message_ignored;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Jumped to on any libjpeg error: only plain data lives between here and the end.
    if (setjmp(error.jump)) {
        jpeg_destroy_compress(&cinfo);
        std::free(buffer);
        return design_core::err(std::string(error.message));
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = picture.width;
    cinfo.image_height = picture.height;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    // ITU-T T.81 Annex K tables scaled for quality 92, limited to baseline values.
    jpeg_set_quality(&cinfo, 92, TRUE);
    for (int c = 0; c < cinfo.num_components; ++c) {
        cinfo.comp_info[c].h_samp_factor = 1;
        cinfo.comp_info[c].v_samp_factor = 1;
    }
    cinfo.optimize_coding = FALSE;  // the Annex K Huffman tables
    jpeg_start_compress(&cinfo, TRUE);
    const std::size_t stride = std::size_t(picture.width) * 3;
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = rgb.data() + std::size_t(cinfo.next_scanline) * stride;
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    std::vector<std::uint8_t> bytes(buffer, buffer + size);
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
    return bytes;
}

// One channel c at alpha A flattened onto white: c·a + (1 − a)·255 with a = A / 255 in 32-bit floats,
// rounded halves away from zero and clamped.
std::uint8_t flattened(int c, int alpha) {
    float a = float(alpha) / 255.0f;
    float v = std::round(float(c) * a + (1 - a) * 255.0f);
    return std::uint8_t(std::clamp(v, 0.0f, 255.0f));
}

// Every (alpha, channel) pair's flattened value, so the per-pixel work is a lookup.
const std::array<std::uint8_t, 256 * 256>& flattening_table() {
    static const std::array<std::uint8_t, 256 * 256> table = [] {
        std::array<std::uint8_t, 256 * 256> t{};
        for (int alpha = 0; alpha < 256; ++alpha) {
            for (int c = 0; c < 256; ++c) t[std::size_t(alpha) * 256 + c] = flattened(c, alpha);
        }
        return t;
    }();
    return table;
}

}  // namespace

std::vector<std::uint8_t> flatten_on_white(const RgbaImage& picture) {
    std::size_t count = std::min(picture.pixels.size() / 4, std::size_t(picture.width) * picture.height);
    std::vector<std::uint8_t> rgb(std::size_t(picture.width) * picture.height * 3, 255);
    const std::array<std::uint8_t, 256 * 256>& table = flattening_table();
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* p = &picture.pixels[4 * i];
        const std::uint8_t* row = &table[std::size_t(p[3]) * 256];
        rgb[3 * i] = row[p[0]];
        rgb[3 * i + 1] = row[p[1]];
        rgb[3 * i + 2] = row[p[2]];
    }
    return rgb;
}

design_core::Result<std::vector<std::uint8_t>, std::string> encode(RgbaImage picture, Format format) {
    switch (format) {
        case Format::Png: return encode_png(picture);
        case Format::Jpg: return encode_jpeg(picture);
        case Format::Html:
        case Format::React: break;
    }
    return design_core::err(std::string("code formats are not images"));
}

std::string base64(std::span<const std::uint8_t> bytes) {
    std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), bytes.data(), bytes.size(), sodium_base64_VARIANT_ORIGINAL);
    out.pop_back();  // the terminating NUL
    return out;
}

}  // namespace olvik::exports
