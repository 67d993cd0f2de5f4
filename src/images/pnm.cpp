/*
 * Reads Netpbm pictures in two stages. The header stage finds the kind, sides, maximum value,
 * samples per pixel and where the data starts, from white-space separated numbers for kinds 1 to 6
 * and from named lines for kind 7. The decoder runs that stage itself, refuses values out of
 * range, then fills an RGBA buffer by one of three routes: bitmaps, plain decimal samples, or raw
 * binary samples. Data that ends early is an error, not a partly filled picture.
 */
#include "images/pnm.h"

#include <charconv>
#include <string_view>

namespace olvik::images {

namespace {

using design_core::err;

bool is_space(std::uint8_t c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Reads the header's (and a plain picture's) decimal numbers, skipping white space and "#" comments.
class Tokens {
  public:
    Tokens(std::span<const std::uint8_t> bytes, std::size_t at) : b_(bytes), at_(at) {}

    // Nothing at the end of the data, at a character that is not a digit, or for a value above 32
    // bits.
    std::optional<std::uint32_t> number() {
        skip();
        std::uint32_t value = 0;
        const char* begin = reinterpret_cast<const char*>(b_.data()) + at_;
        const char* end = reinterpret_cast<const char*>(b_.data()) + b_.size();
        auto [stop, error] = std::from_chars(begin, end, value);
        if (error != std::errc() || stop == begin) return std::nullopt;
        // Stops right behind the last digit. The white space there is left for the caller, which
        // matters at the end of a raw header.
        at_ += static_cast<std::size_t>(stop - begin);
        return value;
    }
    // A plain PBM's sample: one digit, with or without white space between.
    std::optional<std::uint32_t> bit() {
        skip();
        // number() would take "1101" as one value; here it is four samples.
        if (at_ >= b_.size() || (b_[at_] != '0' && b_[at_] != '1')) return std::nullopt;
        return static_cast<std::uint32_t>(b_[at_++] - '0');
    }
    std::size_t at() const { return at_; }
    // Moves over one byte without looking at it; the caller checks it first.
    void step() { ++at_; }

  private:
    void skip() {
        while (at_ < b_.size()) {
            // The newline that ends a comment is left for the next turn to skip as white space, so
            // comments and blanks may alternate freely.
            if (b_[at_] == '#') {
                while (at_ < b_.size() && b_[at_] != '\n') ++at_;
            } else if (is_space(b_[at_])) {
                ++at_;
            } else {
                break;
            }
        }
    }
    std::span<const std::uint8_t> b_;
    std::size_t at_;
};

std::optional<PnmHeader> read_pam_header(std::span<const std::uint8_t> b) {
    PnmHeader header{.kind = '7'};
    // Starts behind "P7", so the first line is normally just the empty rest of that one.
    std::size_t at = 2;
    bool have_width = false, have_height = false, have_depth = false, have_max = false;
    while (at < b.size()) {
        std::size_t stop = at;
        while (stop < b.size() && b[stop] != '\n') ++stop;
        std::string_view line(reinterpret_cast<const char*>(b.data()) + at, stop - at);
        at = stop + 1;
        while (!line.empty() && is_space(static_cast<std::uint8_t>(line.back()))) line.remove_suffix(1);
        // The four fields may come in any order, but all must have been read by now.
        if (line == "ENDHDR") {
            if (!have_width || !have_height || !have_depth || !have_max) return std::nullopt;
            header.data_offset = at;
            return header;
        }
        // Lines that match no name, such as comments or TUPLTYPE, change nothing. When a field is
        // repeated the later line counts, and one without a readable number makes the field
        // missing again.
        auto field = [&](std::string_view name, std::uint32_t& out, bool& seen) {
            if (!line.starts_with(name)) return;
            std::string_view rest = line.substr(name.size());
            while (!rest.empty() && is_space(static_cast<std::uint8_t>(rest.front()))) rest.remove_prefix(1);
            seen = std::from_chars(rest.data(), rest.data() + rest.size(), out).ec == std::errc();
        };
        field("WIDTH", header.width, have_width);
        field("HEIGHT", header.height, have_height);
        field("DEPTH", header.depth, have_depth);
        field("MAXVAL", header.max_value, have_max);
    }
    return std::nullopt;
}

}  // namespace

std::optional<PnmHeader> read_pnm_header(std::span<const std::uint8_t> b) {
    if (b.size() < 3 || b[0] != 'P' || b[1] < '1' || b[1] > '7') return std::nullopt;
    if (b[1] == '7') return read_pam_header(b);
    PnmHeader header{.kind = static_cast<char>(b[1])};
    Tokens tokens(b, 2);
    // The declarators run from left to right, so the width is read before the height, as the
    // format stores them.
    auto width = tokens.number(), height = tokens.number();
    if (!width || !height) return std::nullopt;
    header.width = *width;
    header.height = *height;
    // Bitmaps have no maximum value in their header. Asking for one would take the first pixels
    // for it, so the default of 1 stays.
    const bool bitmap = header.kind == '1' || header.kind == '4';
    if (!bitmap) {
        auto max_value = tokens.number();
        if (!max_value) return std::nullopt;
        header.max_value = *max_value;
    }
    header.depth = header.kind == '3' || header.kind == '6' ? 3 : 1;
    // One white-space byte ends the header of a raw picture.
    if (tokens.at() < b.size() && is_space(b[tokens.at()])) tokens.step();
    // Just one byte was stepped over: a raw sample may itself have the value of a space or
    // newline, and skipping more would shift the whole picture.
    header.data_offset = tokens.at();
    return header;
}

design_core::Result<RgbaBuffer, std::string> decode_pnm(std::span<const std::uint8_t> b) {
    auto found = read_pnm_header(b);
    if (!found) return err(std::string("invalid PNM header"));
    const PnmHeader h = *found;
    if (h.width == 0 || h.height == 0) return err(std::string("PNM picture has no pixels"));
    if (h.max_value == 0 || h.max_value > 65535) return err(std::string("PNM maximum value out of range"));
    if (h.depth == 0 || h.depth > 4) return err(std::string("PAM depth not supported"));

    // Counted in 64 bits, since the product of two 32-bit sides can exceed 32.
    const std::uint64_t pixels = std::uint64_t(h.width) * h.height;
    RgbaBuffer out{h.width, h.height, {}};
    // Filling with 255 makes pixels opaque from the start; depths 1 and 3 and bitmaps never write
    // alpha.
    out.rgba.assign(pixels * 4, 255);
    // Rounds to the nearest: with a maximum of 15, 7 becomes (1785 + 7) / 15 = 119. A sample above
    // the maximum is cut to it first; otherwise 300 of 255 would wrap to 44.
    auto scale = [&](std::uint32_t v) -> std::uint8_t {
        if (v > h.max_value) v = h.max_value;
        return static_cast<std::uint8_t>((std::uint64_t(v) * 255 + h.max_value / 2) / h.max_value);
    };
    // Depth decides the meaning: grey, grey with alpha, RGB, or RGBA.
    auto put = [&](std::uint64_t pixel, const std::uint32_t* samples) {
        std::uint8_t* p = out.rgba.data() + pixel * 4;
        switch (h.depth) {
            case 1:
                p[0] = p[1] = p[2] = scale(samples[0]);
                break;
            case 2:
                p[0] = p[1] = p[2] = scale(samples[0]), p[3] = scale(samples[1]);
                break;
            case 3:
                p[0] = scale(samples[0]), p[1] = scale(samples[1]), p[2] = scale(samples[2]);
                break;
            default:
                for (int c = 0; c < 4; ++c) p[c] = scale(samples[c]);
        }
    };
    const char* truncated = "PNM picture data is truncated";

    // Handled apart from scale() because the polarity is reversed. A PAM picture with maximum 1
    // doesn't come here, and there 1 becomes 255, white.
    if (h.kind == '1' || h.kind == '4') {
        // Bitmaps: 1 is black.
        Tokens tokens(b, h.data_offset);
        // Raw rows are padded to whole bytes: a width of 10 takes 2 bytes, with 6 bits left over.
        const std::size_t row_bytes = (h.width + 7) / 8;
        if (h.kind == '4' && b.size() - h.data_offset < row_bytes * h.height)
            return err(std::string(truncated));
        for (std::uint32_t y = 0; y < h.height; ++y) {
            for (std::uint32_t x = 0; x < h.width; ++x) {
                std::uint32_t bit = 0;
                if (h.kind == '1') {
                    auto next = tokens.bit();
                    if (!next) return err(std::string(truncated));
                    bit = *next;
                } else {
                    // The highest bit is the leftmost pixel: x = 10 reads byte 1 of the row,
                    // shifted right by 5.
                    bit = (b[h.data_offset + y * row_bytes + x / 8] >> (7 - x % 8)) & 1;
                }
                std::uint8_t* p = out.rgba.data() + (std::uint64_t(y) * h.width + x) * 4;
                p[0] = p[1] = p[2] = bit ? 0 : 255;
            }
        }
        return out;
    }

    // Reused for each pixel; put() reads just the first h.depth entries.
    std::uint32_t samples[4] = {};
    if (h.kind == '2' || h.kind == '3') {
        Tokens tokens(b, h.data_offset);
        for (std::uint64_t pixel = 0; pixel < pixels; ++pixel) {
            for (std::uint32_t c = 0; c < h.depth; ++c) {
                auto value = tokens.number();
                if (!value) return err(std::string(truncated));
                samples[c] = *value;
            }
            put(pixel, samples);
        }
        return out;
    }

    // A maximum above 255 means two bytes per sample, high byte first: 0x01 0x00 is 256.
    const std::size_t sample_bytes = h.max_value > 255 ? 2 : 1;
    if ((b.size() - h.data_offset) / sample_bytes / h.depth < pixels) return err(std::string(truncated));
    const std::uint8_t* data = b.data() + h.data_offset;
    for (std::uint64_t pixel = 0; pixel < pixels; ++pixel) {
        for (std::uint32_t c = 0; c < h.depth; ++c) {
            samples[c] = sample_bytes == 2 ? std::uint32_t(data[0]) << 8 | data[1] : data[0];
            data += sample_bytes;
        }
        put(pixel, samples);
    }
    return out;
}

}  // namespace olvik::images
