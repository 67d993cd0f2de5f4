/*
 * Turns the decrypted DEFLATE stream of a file into named entries. bundle() drives a Decoder:
 * start() first, then counts, lengths, names and data pulled in stream order through integer() and
 * bytes(), and finish() last. Those read from a single window that inflate_window() refills once
 * it is drained, with feed() supplying the input. Two totals are held against the same limit:
 * inflated_ for what zlib produced and handed_ for what callers received.
 */
#include "design-file/decode.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "design-file/zalloc.h"

namespace design_file {

// A linear scan; the pointer leads into `entries` and holds only until that vector changes.
const SecretBytes* Bundle::find(std::string_view name) const {
    for (const auto& entry : entries)
        if (entry.name == name) return &entry.data;
    return nullptr;
}

namespace decode {
namespace {

// Strict UTF-8 (Unicode 15, §3.9 D92): no overlong forms, no surrogates, nothing past U+10FFFF.
bool valid_utf8(std::span<const std::uint8_t> text) {
    std::size_t i = 0;
    while (i < text.size()) {
        std::uint8_t lead = text[i];
        if (lead < 0x80) {
            ++i;
            continue;
        }
        std::size_t length;
        // Only the second byte's range depends on the lead. E0 80 80 would be an overlong form, so
        // E0 needs at least A0; ED A0 80 would be U+D800, a surrogate, so ED stops at 9F; F4 8F BF
        // BF is U+10FFFF, the last code point.
        std::uint8_t low = 0x80, high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0) low = 0xA0;
            if (lead == 0xED) high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;
        } else {
            return false;
        }
        if (text.size() - i < length) return false;
        if (text[i + 1] < low || text[i + 1] > high) return false;
        for (std::size_t k = 2; k < length; ++k)
            if ((text[i + k] & 0xC0) != 0x80) return false;
        i += length;
    }
    return true;
}

}  // namespace

// Borrows `deflated`, which must outlive the decoder; the allocators must be in place before
// start() calls inflateInit2, which uses them.
Decoder::Decoder(std::span<const std::uint8_t> deflated, std::uint64_t limit) : limit_(limit) {
    stream_.zalloc = wiping_zalloc;
    stream_.zfree = wiping_zfree;
    // zlib reads its input through a non-const pointer but never writes it.
    stream_.next_in = const_cast<Bytef*>(deflated.data());
    stream_.avail_in = 0;
    remaining_ = deflated;
}

Decoder::~Decoder() {
    if (started_) inflateEnd(&stream_);
}

Result<Done> Decoder::start() {
    if (!window_.reserve(window_size)) return Error::damaged("entry too large");
    window_.resize_within(window_size);
    std::memset(window_.data(), 0, window_size);
    // Negative window bits tell zlib to expect raw DEFLATE, with no zlib header or checksum.
    if (inflateInit2(&stream_, -MAX_WBITS) != Z_OK) return Error::damaged("contents don't decompress");
    started_ = true;
    return Done{};
}

void Decoder::feed() {
    // avail_in is 32 bits wide; longer plaintexts are handed over in pieces.
    if (stream_.avail_in == 0 && !remaining_.empty()) {
        std::size_t piece = std::min<std::size_t>(remaining_.size(), 1u << 30);
        stream_.next_in = const_cast<Bytef*>(remaining_.data());
        stream_.avail_in = static_cast<uInt>(piece);
        remaining_ = remaining_.subspan(piece);
    }
}

// Overwrites the window, so it may run only when read_ has reached filled_ or the rest is to be
// discarded.
Result<Done> Decoder::inflate_window() {
    read_ = filled_ = 0;
    while (true) {
        feed();
        stream_.next_out = window_.data();
        stream_.avail_out = window_size;
        uInt input_before = stream_.avail_in;
        int status = inflate(&stream_, Z_NO_FLUSH);
        // zlib answers Z_BUF_ERROR when it can make no progress, so a stream cut off before its
        // end fails here instead of looping.
        if (status != Z_OK && status != Z_STREAM_END) return Error::damaged("contents don't decompress");
        std::size_t written = window_size - stream_.avail_out;
        inflated_ += written;
        if (inflated_ > limit_) return Error::damaged("container is too large");
        if (status == Z_STREAM_END) ended_ = true;
        filled_ = written;
        if (written > 0 || ended_) return Done{};
        if (stream_.avail_in == input_before && remaining_.empty())
            return Error::damaged("contents don't decompress");
    }
}

Result<SecretBytes> Decoder::bytes(std::uint64_t n) {
    // With a limit of 100 and 40 bytes handed out, n = 61 is refused before any allocation, while
    // n = 60 is tried.
    std::uint64_t budget = limit_ > handed_ ? limit_ - handed_ : 0;
    if (n > budget) return Error::damaged("entry too large");
    SecretBytes gathered;
    while (gathered.size() < n) {
        if (read_ == filled_) {
            // Checked only once the window is drained, since the last window can still hold unread
            // bytes after ended_ is set.
            if (ended_) return Error::damaged("entry runs past the end");
            if (auto refilled = inflate_window(); !refilled) return refilled.error();
            if (filled_ == 0) return Error::damaged("entry runs past the end");
        }
        std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(n - gathered.size(), filled_ - read_));
        std::size_t needed = gathered.size() + piece;
        if (needed > gathered.capacity()) {
            // Doubling, capped at n, ties memory to bytes really inflated: n = 200000 read from
            // full windows asks for 65536, 131072, then 200000.
            std::size_t grown = std::max(gathered.capacity() * 2, needed);
            if (!gathered.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(grown, n))))
                return Error::damaged("entry too large");
        }
        if (!gathered.append(std::span<const std::uint8_t>(window_.data() + read_, piece)))
            return Error::damaged("entry too large");
        read_ += piece;
    }
    handed_ += n;
    return gathered;
}

Result<std::uint64_t> Decoder::integer(std::size_t size) {
    auto raw = bytes(size);
    if (!raw) return raw.error();
    std::uint64_t value = 0;
    // Starts from the last byte, the most significant: 34 12 gives 0x12, then 0x1234.
    for (std::size_t i = size; i-- > 0;) value = (value << 8) | raw->data()[i];
    return value;
}

Result<Done> Decoder::finish() {
    while (!ended_)
        if (auto refilled = inflate_window(); !refilled) return refilled.error();
    read_ = filled_;
    return Done{};
}

Result<Bundle> bundle(std::span<const std::uint8_t> deflated, std::uint64_t limit) {
    Decoder decoder(deflated, limit);
    if (auto started = decoder.start(); !started) return started.error();
    auto count = decoder.integer(4);
    if (!count) return count.error();
    Bundle result;
    std::unordered_map<std::string, std::size_t> positions;
    for (std::uint64_t i = 0; i < *count; ++i) {
        auto name_length = decoder.integer(2);
        if (!name_length) return name_length.error();
        auto name = decoder.bytes(*name_length);
        if (!name) return name.error();
        if (!valid_utf8(name->bytes())) return Error::damaged("entry name is not UTF-8");
        auto data_length = decoder.integer(8);
        if (!data_length) return data_length.error();
        auto data = decoder.bytes(*data_length);
        if (!data) return data.error();
        std::string text(name->text());
        if (auto found = positions.find(text); found != positions.end()) {
            // A later duplicate wins, in the place of the first.
            result.entries[found->second].data = std::move(data.value());
        } else {
            // Copies the name into the map before `text` is moved away; an index, unlike a
            // pointer, survives the vector's growth.
            positions.emplace(text, result.entries.size());
            result.entries.push_back(Bundle::Entry{std::move(text), std::move(data.value())});
        }
    }
    // Inflating what follows the last entry makes damage or excess output there fail the whole
    // file too.
    if (auto finished = decoder.finish(); !finished) return finished.error();
    return result;
}

}  // namespace decode
}  // namespace design_file
