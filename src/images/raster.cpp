/*
 * Decodes in-memory pictures of ten formats to 8-bit RGBA and encodes RGBA as PNG. Each decoder
 * sets up its library's reader, copies or converts the pixels into a buffer made by sized(), frees
 * the reader and returns either the buffer or an error text. libpng and libjpeg report errors by a
 * long jump, so their reading sits in separate functions whose buffers belong to the caller;
 * OpenEXR reports by exceptions, which are turned into error texts here. Pixels keep their stored
 * orientation, and animated GIF and WebP give their first frame.
 */
#include "images/raster.h"

#include <ImfIO.h>
#include <ImfRgbaFile.h>
#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>
#include <webp/decode.h>
#include <webp/demux.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>

#include "images/tiff_memory.h"

#define QOI_IMPLEMENTATION
#define QOI_NO_STDIO
#include <qoi.h>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_BMP
#define STBI_ONLY_TGA
#define STBI_ONLY_HDR
#define STBI_NO_STDIO
#define STBI_NO_FAILURE_STRINGS_OFF
#include <stb/stb_image.h>

namespace olvik::images {

namespace {

using design_core::err;

// Takes the text as its own string, so it outlives the reader or local buffer it came from.
Decoded fail(std::string message) {
    return err(std::move(message));
}

// The width is widened before multiplying, so the byte count isn't computed in 32 bits. The buffer
// starts as zeros, transparent black, which decode_gif relies on for the screen around a frame.
RgbaBuffer sized(std::uint32_t width, std::uint32_t height) {
    return RgbaBuffer{width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 4)};
}

// Clips to 0 to 1 and rounds: 0.5 gives 127.5 and so 128, and a highlight of 3.0 gives 255.
std::uint8_t unit_to_byte(float v) {
    if (!(v > 0.0f)) return 0;  // also NaN
    if (v >= 1.0f) return 255;
    return static_cast<std::uint8_t>(std::lround(v * 255.0f));
}

// ---- PNG (libpng's full interface: palette, tRNS, low bit depths and interlacing expanded) ----

struct PngSource {
    std::span<const std::uint8_t> bytes;
    // Stays at or below bytes.size(), since png_read_bytes checks before it advances; the
    // subtraction there depends on this.
    std::size_t at = 0;
    // A plain array, because png_fail leaves by a long jump and must not hold objects with
    // destructors.
    char error[256] = {};
};

// libpng requires that its error handler not return. The text is copied first, cut to fit the
// array, and the jump then lands at the setjmp in read_png.
void png_fail(png_structp png, png_const_charp message) {
    auto* source = static_cast<PngSource*>(png_get_error_ptr(png));
    std::snprintf(source->error, sizeof source->error, "%s", message);
    png_longjmp(png, 1);
}

// Warnings don't stop the decoding and are not passed on.
void png_ignore(png_structp, png_const_charp) {}

void png_read_bytes(png_structp png, png_bytep out, png_size_t count) {
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    // png_error doesn't return, so the copy below runs only when enough bytes are left.
    if (count > source->bytes.size() - source->at) png_error(png, "PNG data is truncated");
    std::memcpy(out, source->bytes.data() + source->at, count);
    source->at += count;
}

// ---- JPEG ----

struct JpegError {
    // Must stay the first member: libjpeg holds a pointer to it, and jpeg_fail casts that pointer
    // back to the whole JpegError.
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// Formats the message while the decompressor still holds its details, then jumps to the setjmp in
// read_jpeg.
void jpeg_fail(j_common_ptr info) {
    auto* error = reinterpret_cast<JpegError*>(info->err);
    info->err->format_message(info, error->message);
    std::longjmp(error->jump, 1);
}

// Drops warnings and traces, so data that libjpeg can recover from still gives a picture.
void jpeg_quiet(j_common_ptr, int) {}

// ---- OpenEXR reads from memory ----

class ExrMemory : public Imf::IStream {
  public:
    explicit ExrMemory(std::span<const std::uint8_t> bytes) : Imf::IStream("memory"), bytes_(bytes) {}
    bool read(char c[], int n) override {
        // seekg takes any position, even one past the end. The min makes the remainder 0 there
        // instead of letting the subtraction wrap.
        if (n < 0 ||
            static_cast<std::uint64_t>(n) > bytes_.size() - std::min<std::uint64_t>(at_, bytes_.size())) {
            // Passes through OpenEXR and is caught in decode_exr.
            throw std::runtime_error("OpenEXR data is truncated");
        }
        std::memcpy(c, bytes_.data() + at_, static_cast<std::size_t>(n));
        at_ += static_cast<std::uint64_t>(n);
        // The stream interface wants false once the last byte has been read; that is not an error.
        return at_ < bytes_.size();
    }
    std::uint64_t tellg() override { return at_; }
    void seekg(std::uint64_t position) override { at_ = position; }

  private:
    std::span<const std::uint8_t> bytes_;
    std::uint64_t at_ = 0;
};

struct GifSource {
    std::span<const std::uint8_t> bytes;
    // Advanced by what was really copied, so it never passes the end of the bytes.
    std::size_t at = 0;
};

int gif_read(GifFileType* gif, GifByteType* out, int count) {
    auto* source = static_cast<GifSource*>(gif->UserData);
    // Near the end this returns fewer bytes than asked for, which giflib takes as a read error; a
    // negative count reads nothing.
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(std::max(count, 0)),
                                                source->bytes.size() - source->at);
    std::memcpy(out, source->bytes.data() + source->at, n);
    source->at += n;
    return static_cast<int>(n);
}

// The buffers a decoder fills, owned outside the frame that libpng or libjpeg jumps back to on an error:
// objects of that frame changed after its setjmp are indeterminate after the jump, so a buffer held there
// could leak or be freed twice.
struct PngBuffers {
    RgbaBuffer out;
    std::vector<png_bytep> rows;
};

// False when libpng reported an error (its text is in `source`).
bool read_png(png_structp png, png_infop info, PngSource& source, PngBuffers& buffers) {
    // Errors in the calls below come back here as a second, non-zero return. Everything that must
    // survive the jump is reached through the reference parameters.
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_read_fn(png, &source, &png_read_bytes);
    // Raises libpng's default limit of a million pixels per side to the largest side that PNG
    // allows.
    png_set_user_limits(png, 0x7fffffff, 0x7fffffff);
    png_read_info(png, info);
    const std::uint32_t width = png_get_image_width(png, info), height = png_get_image_height(png, info);
    const int colour = png_get_color_type(png, info);
    // Turns palette entries into RGB, low bit depths into 8 bits and tRNS into alpha.
    png_set_expand(png);
    // Scales 16-bit samples to 8 bits with rounding instead of dropping the low byte.
    png_set_scale_16(png);
    if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    // Adds opaque alpha only where the picture has none. After this each pixel takes four bytes,
    // which the row pointers below assume.
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    // Settles the row layout, so the transformations have to be requested before this call.
    png_read_update_info(png, info);
    buffers.out = sized(width, height);
    // The row pointers lead into buffers.out, which must not be resized until the image is read.
    buffers.rows.resize(height);
    for (std::uint32_t y = 0; y < height; ++y)
        buffers.rows[y] = buffers.out.rgba.data() + std::size_t(y) * width * 4;
    // Reads the whole image in one call, because an interlaced picture returns to the same rows in
    // several passes.
    png_read_image(png, buffers.rows.data());
    return true;
}

struct JpegBuffers {
    RgbaBuffer out;
    // One CMYK scanline; other pictures are written straight to the output.
    std::vector<std::uint8_t> row;
};

// False when libjpeg reported an error (its text is in `error`).
bool read_jpeg(jpeg_decompress_struct& info, JpegError& error, std::span<const std::uint8_t> bytes,
               JpegBuffers& buffers) {
    // Set before the decompressor is created, because creating it can already report an error.
    if (setjmp(error.jump)) return false;
    RgbaBuffer& out = buffers.out;
    std::vector<std::uint8_t>& row = buffers.row;
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    // Known only after the header is read, and the output colour space must be chosen before
    // decompression starts.
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    // Adobe applications store CMYK inverted.
    const bool inverted = cmyk && info.saw_Adobe_marker;
    // libjpeg turns YCCK into CMYK but not CMYK into RGB, so that last step is done below. The
    // RGBA output is an extension of libjpeg-turbo that fills alpha with 255.
    info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
    jpeg_start_decompress(&info);
    out = sized(info.output_width, info.output_height);
    row.resize(std::size_t(info.output_width) * 4);
    while (info.output_scanline < info.output_height) {
        // Worked out before the read, which advances output_scanline.
        std::uint8_t* target = out.rgba.data() + std::size_t(info.output_scanline) * info.output_width * 4;
        JSAMPROW rows[1] = {cmyk ? row.data() : target};
        jpeg_read_scanlines(&info, rows, 1);
        if (!cmyk) continue;
        for (std::size_t x = 0; x < info.output_width; ++x) {
            const std::uint8_t* s = &row[x * 4];
            const int k = inverted ? 255 - s[3] : s[3];
            // What black leaves of the light. Each channel becomes keep times (255 - ink) / 255,
            // written as keep minus the ink's share of it.
            const int keep = 255 - k;
            for (int c = 0; c < 3; ++c) {
                const int ink = inverted ? 255 - s[c] : s[c];
                // Divides by 255 with rounding, using shifts: ink 51 and keep 200 give 10328, then
                // (40 + 10328) >> 8 = 40, so the channel is 200 - 40 = 160.
                const int product = ink * keep + 128;
                target[x * 4 + c] =
                    static_cast<std::uint8_t>(std::clamp(keep - (((product >> 8) + product) >> 8), 0, 255));
            }
            target[x * 4 + 3] = 255;
        }
    }
    jpeg_finish_decompress(&info);
    return true;
}

}  // namespace

Decoded decode_png(std::span<const std::uint8_t> bytes) {
    PngSource source{bytes};
    // The source serves as the error pointer here; read_png registers it as the input pointer too.
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, &png_fail, &png_ignore);
    if (png == nullptr) return fail("out of memory for a PNG reader");
    png_infop info = png_create_info_struct(png);
    // Lives in this frame, not the one jumped back to, so it is destroyed normally after an error.
    PngBuffers buffers;
    const bool read = read_png(png, info, source, buffers);
    // Runs after success and failure alike. The error text is in `source`, so it is still there
    // afterwards.
    png_destroy_read_struct(&png, &info, nullptr);
    if (!read) return fail(source.error);
    // A member isn't moved implicitly on return; without std::move the pixels would be copied.
    return std::move(buffers.out);
}

Decoded decode_jpeg(std::span<const std::uint8_t> bytes) {
    // Zeroed so that jpeg_destroy_decompress finds no memory manager to free if creation failed.
    jpeg_decompress_struct info{};
    JpegError error;
    info.err = jpeg_std_error(&error.manager);
    // Set after jpeg_std_error, which fills in the defaults. The default error_exit would end the
    // whole process.
    error.manager.error_exit = &jpeg_fail;
    error.manager.emit_message = &jpeg_quiet;
    JpegBuffers buffers;
    const bool read = read_jpeg(info, error, bytes, buffers);
    jpeg_destroy_decompress(&info);
    if (!read) return fail(error.message);
    return std::move(buffers.out);
}

// Walks the records up to the first image and draws it on the logical screen, so the result has
// the screen's size even when the frame is smaller or partly outside it. Each way out after
// opening closes the reader.
Decoded decode_gif(std::span<const std::uint8_t> bytes) {
    GifSource source{bytes};
    int error = 0;
    GifFileType* gif = DGifOpen(&source, &gif_read, &error);
    if (gif == nullptr) return fail(GifErrorString(error));
    auto close = [&] { DGifCloseFile(gif, &error); };
    auto gif_fail = [&] {
        // The text is taken before close(), which frees the structure that holds the error code.
        std::string message = GifErrorString(gif->Error) ? GifErrorString(gif->Error) : "invalid GIF";
        close();
        return fail(message);
    };
    const std::uint32_t width = static_cast<std::uint32_t>(gif->SWidth),
                        height = static_cast<std::uint32_t>(gif->SHeight);
    if (width == 0 || height == 0) {
        close();
        return fail("GIF picture has no pixels");
    }
    // No colour index is negative, so -1 means that nothing is transparent.
    int transparent = -1;
    for (;;) {
        GifRecordType record;
        if (DGifGetRecordType(gif, &record) == GIF_ERROR) return gif_fail();
        if (record == TERMINATE_RECORD_TYPE) {
            close();
            return fail("GIF has no image");
        }
        if (record == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* data = nullptr;
            if (DGifGetExtension(gif, &code, &data) == GIF_ERROR) return gif_fail();
            // data[0] is the block's length, bit 0 of data[1] says whether a transparent index is
            // given, and data[4] is that index. The block 4, 1, 10, 0, 7 makes index 7 transparent
            // for the image that follows.
            if (code == GRAPHICS_EXT_FUNC_CODE && data != nullptr && data[0] >= 4 && (data[1] & 1))
                transparent = data[4];
            // The remaining sub-blocks must be read even though they are not used, or the next
            // record would start in the middle of the extension.
            while (data != nullptr) {
                if (DGifGetExtensionNext(gif, &data) == GIF_ERROR) return gif_fail();
            }
            continue;
        }
        if (record != IMAGE_DESC_RECORD_TYPE) continue;
        if (DGifGetImageDesc(gif) == GIF_ERROR) return gif_fail();
        const GifImageDesc& frame = gif->Image;
        // A frame's own colour table takes precedence over the screen's.
        const ColorMapObject* map = frame.ColorMap != nullptr ? frame.ColorMap : gif->SColorMap;
        const int fw = frame.Width, fh = frame.Height;
        if (fw <= 0 || fh <= 0 || fw > 65535 || fh > 65535) {
            close();
            return fail("invalid GIF frame");
        }
        // One row at a time, placed as it comes: a frame may claim far more pixels than the picture's
        // screen, and only the part on the screen is kept.
        RgbaBuffer out = sized(width, height);
        std::vector<GifPixelType> line(static_cast<std::size_t>(fw));
        // Takes a row number within the frame. Parts off the screen are dropped, but the caller
        // has still read their row, since the compressed data can only be read in order.
        auto place = [&](int y) {
            const std::int64_t ty = std::int64_t(frame.Top) + y;
            if (ty < 0 || ty >= height) return;
            for (int x = 0; x < fw; ++x) {
                const std::int64_t tx = std::int64_t(frame.Left) + x;
                if (tx < 0 || tx >= width) continue;
                const int index = line[static_cast<std::size_t>(x)];
                std::uint8_t* p = &out.rgba[(std::size_t(ty) * width + std::size_t(tx)) * 4];
                // An index beyond the table, or a missing table, leaves the colour black.
                if (map != nullptr && index < map->ColorCount) {
                    p[0] = map->Colors[index].Red, p[1] = map->Colors[index].Green,
                    p[2] = map->Colors[index].Blue;
                }
                // The transparent index keeps its colour, with alpha 0.
                p[3] = index == transparent ? 0 : 255;
            }
        };
        if (frame.Interlace) {
            // The stored rows come in four passes. For a frame of 10 rows they are 0 and 8, then
            // 4, then 2 and 6, then 1, 3, 5, 7 and 9.
            static constexpr int start[] = {0, 4, 2, 1}, step[] = {8, 8, 4, 2};
            for (int pass = 0; pass < 4; ++pass) {
                for (int y = start[pass]; y < fh; y += step[pass]) {
                    if (DGifGetLine(gif, line.data(), fw) == GIF_ERROR) return gif_fail();
                    place(y);
                }
            }
        } else {
            for (int y = 0; y < fh; ++y) {
                if (DGifGetLine(gif, line.data(), fw) == GIF_ERROR) return gif_fail();
                place(y);
            }
        }
        close();  // frees the colour maps
        return out;
    }
}

Decoded decode_webp(std::span<const std::uint8_t> bytes) {
    WebPBitstreamFeatures features;
    if (WebPGetFeatures(bytes.data(), bytes.size(), &features) != VP8_STATUS_OK)
        return fail("invalid WebP data");
    if (features.has_animation) {
        // The first frame as the animation shows it: composed on the canvas by libwebp's demuxer.
        const WebPData data{bytes.data(), bytes.size()};
        WebPAnimDecoderOptions options;
        if (!WebPAnimDecoderOptionsInit(&options)) return fail("invalid WebP animation");
        // RGBA with straight alpha, as the decoding of still pictures below gives it.
        options.color_mode = MODE_RGBA;
        options.use_threads = 0;
        WebPAnimDecoder* decoder = WebPAnimDecoderNew(&data, &options);
        if (decoder == nullptr) return fail("invalid WebP animation");
        WebPAnimInfo info;
        // Points into memory the decoder owns, so the frame is copied out before the decoder is
        // deleted.
        std::uint8_t* canvas = nullptr;
        int timestamp = 0;
        if (!WebPAnimDecoderGetInfo(decoder, &info) || info.canvas_width == 0 || info.canvas_height == 0 ||
            !WebPAnimDecoderGetNext(decoder, &canvas, &timestamp)) {
            WebPAnimDecoderDelete(decoder);
            return fail("invalid WebP animation frame");
        }
        RgbaBuffer out = sized(info.canvas_width, info.canvas_height);
        std::memcpy(out.rgba.data(), canvas, out.rgba.size());
        WebPAnimDecoderDelete(decoder);
        return out;
    }
    int width = 0, height = 0;
    std::uint8_t* pixels = WebPDecodeRGBA(bytes.data(), bytes.size(), &width, &height);
    if (pixels == nullptr) return fail("invalid WebP data");
    RgbaBuffer out = sized(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
    // WebPDecodeRGBA packs its rows without gaps, so a single copy of width * height * 4 bytes is
    // enough.
    std::memcpy(out.rgba.data(), pixels, out.rgba.size());
    WebPFree(pixels);
    return out;
}

namespace {

// Strips of 8- or 16-bit grey or RGB samples, interleaved, with or without one extra (alpha) sample:
// read as they are, so unassociated alpha stays straight and 16-bit samples round. Nothing when the
// picture needs libtiff's general RGBA conversion.
std::optional<Decoded> read_plain_tiff(TIFF* tiff, std::uint32_t width, std::uint32_t height) {
    // An empty return sends the caller to the general conversion, while a returned failure is
    // final.
    std::uint16_t bits = 0, samples = 0, photometric = 0, planar = PLANARCONFIG_CONTIG,
                  format = SAMPLEFORMAT_UINT;
    std::uint16_t extra_count = 0;
    std::uint16_t* extra = nullptr;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &format);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_EXTRASAMPLES, &extra_count, &extra);
    // The photometric tag has no default in TIFF, so its absence is tested; the tags above fall
    // back to their standard defaults.
    if (!TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric)) return std::nullopt;
    const bool grey = photometric == PHOTOMETRIC_MINISBLACK, rgb = photometric == PHOTOMETRIC_RGB;
    // 0 stands for every other colour model, such as palettes, YCbCr or grey with white as zero,
    // which the general conversion takes.
    const int colours = grey ? 1 : rgb ? 3 : 0;
    if (colours == 0 || TIFFIsTiled(tiff) || planar != PLANARCONFIG_CONTIG || format != SAMPLEFORMAT_UINT) {
        return std::nullopt;
    }
    if ((bits != 8 && bits != 16) || (samples != colours && samples != colours + 1)) return std::nullopt;
    const bool alpha = samples == colours + 1;
    // Alpha marked as associated, or left unspecified, goes to the general conversion.
    if (alpha && (extra_count != 1 || extra[0] != EXTRASAMPLE_UNASSALPHA)) return std::nullopt;
    RgbaBuffer out = sized(width, height);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(TIFFScanlineSize64(tiff)));
    // The row must hold all samples read below: 100 pixels of 16-bit RGBA need 800 bytes.
    if (row.size() < std::size_t(width) * samples * bits / 8) return std::nullopt;
    // From top to bottom, since compressed strips can't in general be read in random order.
    for (std::uint32_t y = 0; y < height; ++y) {
        if (TIFFReadScanline(tiff, row.data(), y, 0) < 0) return Decoded(fail("unreadable TIFF pixels"));
        for (std::uint32_t x = 0; x < width; ++x) {
            std::uint8_t value[4] = {0, 0, 0, 255};
            for (int c = 0; c < samples; ++c) {
                const std::size_t i = std::size_t(x) * samples + c;
                std::uint32_t v = row[i];
                if (bits == 16) {
                    std::uint16_t wide;
                    std::memcpy(&wide, &row[i * 2], 2);  // libtiff gives samples in host order
                    // 65535 is 255 * 257, so dividing by 257 maps the full range, and 128 rounds:
                    // 32768 becomes 32896 / 257 = 128.
                    v = (wide + 128u) / 257u;
                }
                // The sample after the colours is alpha and goes to the last place, so the second
                // sample of a grey picture lands at 3, not at 1.
                value[c == colours ? 3 : c] = static_cast<std::uint8_t>(v);
            }
            if (grey) value[1] = value[2] = value[0];
            std::memcpy(&out.rgba[(std::size_t(y) * width + x) * 4], value, 4);
        }
    }
    return Decoded(std::move(out));
}

}  // namespace

Decoded decode_tiff(std::span<const std::uint8_t> bytes) {
    // Provides the input and collects the error text, so it has to outlive the open TIFF.
    TiffMemory memory(bytes);
    TIFF* tiff = memory.open();
    if (tiff == nullptr) return fail(memory.error());
    std::uint32_t width = 0, height = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    // Holds a value for a decoded picture and for a read error; both are returned as they are.
    // Only an empty result goes on to the general conversion.
    if (auto plain = read_plain_tiff(tiff, width, height)) {
        TIFFClose(tiff);
        return std::move(*plain);
    }
    RgbaBuffer out = sized(width, height);
    // Rows in the order they are stored, as the plain reader gives them: asking for the file's own
    // orientation makes libtiff flip nothing. Decoding turns every format upright in one place.
    std::uint16_t stored = ORIENTATION_TOPLEFT;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_ORIENTATION, &stored);
    // An orientation outside 1 to 8 is treated as top left.
    if (stored < ORIENTATION_TOPLEFT || stored > ORIENTATION_LEFTBOT) stored = ORIENTATION_TOPLEFT;
    // Packed as A, B, G, R from the high byte: red first in memory on a little-endian machine.
    const int ok = TIFFReadRGBAImageOriented(tiff, width, height,
                                             reinterpret_cast<std::uint32_t*>(out.rgba.data()), stored, 0);
    TIFFClose(tiff);
    // The text belongs to `memory`, so it can be read after the TIFF is closed.
    if (!ok) return fail(memory.error().empty() ? "unreadable TIFF pixels" : memory.error());
    return out;
}

Decoded decode_exr(std::span<const std::uint8_t> bytes) {
    // Covers errors from OpenEXR, from ExrMemory and from failed allocations alike.
    try {
        ExrMemory stream(bytes);
        Imf::RgbaInputFile file(stream, 1);
        const Imath::Box2i window = file.dataWindow();
        // Both corners are inside the window, hence the 1: from 10 to 109 is 100 pixels. Widened
        // first, because the corners can lie far apart in 32 bits.
        const std::int64_t width = std::int64_t(window.max.x) - window.min.x + 1;
        const std::int64_t height = std::int64_t(window.max.y) - window.min.y + 1;
        if (width <= 0 || height <= 0) return fail("OpenEXR picture has no pixels");
        std::vector<Imf::Rgba> pixels(std::size_t(width) * std::size_t(height));
        // OpenEXR addresses pixels by their window coordinates, so the base is shifted to put the
        // window's first pixel at pixels[0]. With a corner at (10, 5) and a width of 100, the
        // shift is 510. The strides count pixels, not bytes.
        file.setFrameBuffer(pixels.data() - window.min.x - window.min.y * width, 1,
                            static_cast<std::size_t>(width));
        file.readPixels(window.min.y, window.max.y);
        RgbaBuffer out = sized(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
        for (std::size_t i = 0; i < pixels.size(); ++i) {
            out.rgba[i * 4] = unit_to_byte(pixels[i].r);
            out.rgba[i * 4 + 1] = unit_to_byte(pixels[i].g);
            out.rgba[i * 4 + 2] = unit_to_byte(pixels[i].b);
            out.rgba[i * 4 + 3] = unit_to_byte(pixels[i].a);
        }
        return out;
    } catch (const std::exception& error) {
        return fail(error.what());
    }
}

Decoded decode_qoi(std::span<const std::uint8_t> bytes) {
    qoi_desc description;
    // The length parameter is an int, so larger inputs are cut to its maximum. The final 4 asks
    // for RGBA even when the file stores RGB.
    void* pixels = qoi_decode(bytes.data(), static_cast<int>(std::min<std::size_t>(bytes.size(), INT32_MAX)),
                              &description, 4);
    if (pixels == nullptr) return fail("invalid QOI data");
    RgbaBuffer out = sized(description.width, description.height);
    std::memcpy(out.rgba.data(), pixels, out.rgba.size());
    // The QOI header allocates with malloc unless told otherwise, so free is its counterpart.
    std::free(pixels);
    return out;
}

Decoded decode_bmp_tga(std::span<const std::uint8_t> bytes) {
    int width = 0, height = 0, channels = 0;
    // The final 4 asks for RGBA whatever the file holds; the file's own channel count goes to
    // `channels`, which is not used.
    stbi_uc* pixels =
        stbi_load_from_memory(bytes.data(), static_cast<int>(std::min<std::size_t>(bytes.size(), INT32_MAX)),
                              &width, &height, &channels, 4);
    if (pixels == nullptr) return fail(stbi_failure_reason());
    RgbaBuffer out = sized(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
    std::memcpy(out.rgba.data(), pixels, out.rgba.size());
    stbi_image_free(pixels);
    // A 32-bit BMP without bit fields (BITMAPINFOHEADER, BI_RGB) has a reserved fourth byte, not alpha.
    const bool reserved_byte = bytes.size() >= 34 && bytes[0] == 'B' && bytes[1] == 'M' && bytes[14] == 40 &&
                               bytes[15] == 0 && bytes[28] == 32 && bytes[30] == 0;
    if (reserved_byte) {
        // Every fourth byte from 3 on is alpha; this makes the picture opaque whatever the
        // reserved bytes hold.
        for (std::size_t i = 3; i < out.rgba.size(); i += 4) out.rgba[i] = 255;
    }
    return out;
}

Decoded decode_hdr(std::span<const std::uint8_t> bytes) {
    int width = 0, height = 0, channels = 0;
    float* pixels =
        stbi_loadf_from_memory(bytes.data(), static_cast<int>(std::min<std::size_t>(bytes.size(), INT32_MAX)),
                               &width, &height, &channels, 4);
    if (pixels == nullptr) return fail(stbi_failure_reason());
    RgbaBuffer out = sized(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
    // Alpha passes through the same conversion: stb gives 1.0 for it, which becomes 255.
    for (std::size_t i = 0; i < out.rgba.size(); ++i) out.rgba[i] = unit_to_byte(pixels[i]);
    stbi_image_free(pixels);
    return out;
}

// Writes 8-bit RGBA without interlacing, and no orientation or other metadata.
design_core::Result<Bytes, std::string> encode_png(const RgbaBuffer& image) {
    struct Sink {
        Bytes bytes;
        char error[256] = {};
    } sink;
    // With no handlers given, libpng uses its own, which jumps to the setjmp below on an error.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &sink, nullptr, nullptr);
    if (png == nullptr) return err(std::string("out of memory for a PNG writer"));
    png_infop info = png_create_info_struct(png);
    // Built before the setjmp, as is the sink, so a jump back doesn't pass over their
    // construction.
    std::vector<png_const_bytep> rows(image.height);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return err(std::string("could not encode PNG"));
    }
    png_set_write_fn(
        png, &sink,
        [](png_structp p, png_bytep data, png_size_t count) {
            // libpng hands over the output in pieces and in order, so each is appended.
            auto* out = static_cast<Sink*>(png_get_io_ptr(p));
            out->bytes.insert(out->bytes.end(), data, data + count);
        },
        nullptr);
    png_set_IHDR(png, info, image.width, image.height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    for (std::uint32_t y = 0; y < image.height; ++y)
        rows[y] = image.rgba.data() + std::size_t(y) * image.width * 4;
    // libpng wants pointers to mutable rows, but writing only reads from them.
    png_set_rows(png, info, const_cast<png_bytepp>(rows.data()));
    // Writes the header, the rows and the end chunk in one call, so the image data must be
    // attached before it.
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::move(sink.bytes);
}

}  // namespace olvik::images
