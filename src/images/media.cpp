/*
 * Turns picture bytes and SVG text into HTML snippets and names derived from content. Raster bytes
 * pass through a format guess, the header's size and the EXIF orientation before a name or snippet
 * is made, so bytes whose size can't be read give nothing. SVG is handled as text: it is cut down
 * to its element and carries no size. A pasted raster is named by the hash of the exact bytes that
 * get embedded, and its snippet refers to them by that name.
 */
#include "images/media.h"

#include <sodium.h>

#include "design-core/html/writer.h"
#include "images/decode.h"
#include "images/orientation.h"
#include "images/raster.h"
#include "images/svg.h"

namespace olvik::media {

using design_core::html::escape_attr;

namespace {

// Fixed ranges instead of the C library's classification, so the answer doesn't depend on the
// locale and bytes above 127 are simply false.
bool ascii_alphanumeric(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

char ascii_lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// A path that ends in "/" gives an empty component, which extension_of turns away.
std::string_view last_component(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The extension of the last path component; a leading "." does not start one.
std::optional<std::string> extension_of(std::string_view path) {
    const std::string_view name = last_component(path);
    // Without the test for "..", its second dot would count as the start of an empty extension.
    if (name.empty() || name == "..") return std::nullopt;
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return std::nullopt;
    // Only the part after the last dot counts: "a.tar.PNG" gives "png". A name that ends in a dot
    // gives an empty extension, not nullopt.
    std::string extension(name.substr(dot + 1));
    for (char& c : extension) c = ascii_lower(c);
    return extension;
}

}  // namespace

std::optional<images::PixelSize> raster_size(std::span<const std::uint8_t> bytes) {
    const auto format = images::guess_format(bytes);
    if (!format || !images::has_decoder(*format)) return std::nullopt;
    auto size = images::header_size(*format, bytes);
    // Orientations 5 to 8 lay the picture on its side: a header of 4000 by 3000 with orientation 6
    // is reported as 3000 by 4000.
    if (size && images::swaps_sides(images::orientation_of(*format, bytes)))
        std::swap(size->width, size->height);
    return size;
}

std::string content_hash(std::span<const std::uint8_t> bytes) {
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, bytes.data(), bytes.size());
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    for (int i = 0; i < 8; ++i) {
        // High half first, so the byte 0x3A becomes "3a".
        out += digits[digest[i] >> 4];
        out += digits[digest[i] & 15];
    }
    return out;
}

std::optional<AssetName> asset_name(std::string_view hint, std::span<const std::uint8_t> bytes) {
    if (!images::is_image(bytes)) return std::nullopt;
    std::string extension = "svg";
    std::optional<images::PixelSize> size;
    // SVG skips the raster checks and leaves the size empty. A raster needs both a known format
    // and a readable size, or it gets no name.
    if (!images::looks_like_svg(bytes)) {
        const auto format = images::guess_format(bytes);
        size = raster_size(bytes);
        if (!format || !size) return std::nullopt;
        extension = images::extension(*format);
    }
    // Characters, not bytes: a multi-byte UTF-8 character becomes one "-".
    std::string stem;
    // Continuation bytes (10xxxxxx) add nothing, so "Über uns" becomes "-ber-uns" and, once
    // trimmed, "ber-uns". Runs of "-" inside the stem are kept.
    for (std::size_t i = 0; i < hint.size(); ++i) {
        const auto c = static_cast<unsigned char>(hint[i]);
        if (ascii_alphanumeric(static_cast<char>(c))) {
            stem += static_cast<char>(c);
        } else if ((c & 0xC0) != 0x80) {
            stem += '-';
        }
    }
    const std::size_t first = stem.find_first_not_of('-');
    // A stem of nothing but "-" has no first position to cut from, so it is emptied here and
    // replaced by "asset" below.
    stem = first == std::string::npos ? "" : stem.substr(first, stem.find_last_not_of('-') - first + 1);
    if (stem.empty()) stem = "asset";
    return AssetName{stem + "-" + content_hash(bytes) + "." + extension, size};
}

// Judges the name alone; the bytes behind the path are not looked at.
bool is_media_path(std::string_view path) {
    const auto extension = extension_of(path);
    if (!extension) return false;
    for (const char* media : {"png", "jpg", "jpeg", "gif", "webp", "bmp", "svg"}) {
        if (*extension == media) return true;
    }
    return false;
}

std::optional<std::string> svg(std::string_view markup, std::string_view name) {
    const std::size_t start = markup.find("<svg");
    if (start == std::string_view::npos) return std::nullopt;
    const std::size_t close = markup.rfind("</svg>");
    // A last "</svg>" before the first "<svg" cuts nothing out: the element runs to the end of the text.
    const std::size_t end = close == std::string_view::npos || close < start ? markup.size() : close + 6;
    // The 4 skips "<svg", so the element's own attributes follow the inserted name. An HTML parser
    // keeps the first of two equal attributes, so this data-name wins over one already in the
    // markup.
    return "<svg data-name=\"" + escape_attr(name) + "\"" +
           std::string(markup.substr(start + 4, end - start - 4));
}

std::string raster(std::string_view name, std::string_view src, std::uint32_t width, std::uint32_t height) {
    return "<img data-name=\"" + escape_attr(name) + "\" src=\"" + escape_attr(src) +
           "\" style=\"width: " + std::to_string(width) + "px; height: " + std::to_string(height) + "px\">";
}

// Gives nothing when the bytes can't be decoded, encoded or measured. The four raster formats that
// are kept embed the clipboard's bytes unchanged.
std::optional<Media> from_clipboard(const ClipboardImage& image) {
    std::string extension;
    images::Bytes bytes;
    switch (image.format) {
        case ClipboardFormat::Png:
            extension = "png", bytes = image.bytes;
            break;
        case ClipboardFormat::Jpeg:
            extension = "jpg", bytes = image.bytes;
            break;
        case ClipboardFormat::WebP:
            extension = "webp", bytes = image.bytes;
            break;
        case ClipboardFormat::Gif:
            extension = "gif", bytes = image.bytes;
            break;
        case ClipboardFormat::Svg: {
            if (!images::is_utf8(image.bytes)) return std::nullopt;
            auto element =
                svg(std::string_view(reinterpret_cast<const char*>(image.bytes.data()), image.bytes.size()),
                    "SVG");
            if (!element) return std::nullopt;
            // The markup itself is the whole picture, so there is no asset to embed and no size to
            // report.
            return Media{std::move(*element), std::nullopt, std::nullopt};
        }
        default: {
            auto decoded = images::decode_raster(image.bytes);
            if (!decoded) return std::nullopt;
            auto encoded = images::encode_png(*decoded);
            if (!encoded) return std::nullopt;
            extension = "png";
            bytes = std::move(encoded).value();
        }
    }
    // Measured on the bytes that will be embedded. encode_png writes no eXIf chunk, so a picture
    // encoded again is not swapped a second time.
    const auto size = raster_size(bytes);
    if (!size) return std::nullopt;
    std::string name = "pasted-" + content_hash(bytes) + "." + extension;
    std::string html = raster("Image", name, size->width, size->height);
    // The name and bytes are moved only now, after the hash, the size and the snippet have been
    // taken from them.
    return Media{std::move(html),
                 Asset{std::move(name), std::make_shared<const images::Bytes>(std::move(bytes))}, size};
}

}  // namespace olvik::media
