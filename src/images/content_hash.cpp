/*
 * Computes a keyed 64-bit hash by folding eight-byte little-endian words into four state words,
 * then a closing block that carries the length, then three finishing rounds. Text takes the same
 * path under the default keys, with one 0xFF byte appended first.
 */
#include "images/content_hash.h"

#include <bit>
#include <cstring>
#include <vector>

namespace olvik::images {

namespace {

struct SipState {
    std::uint64_t v0, v1, v2, v3;

    void round() {
        v0 += v1;
        v1 = std::rotl(v1, 13);
        v1 ^= v0;
        v0 = std::rotl(v0, 32);
        v2 += v3;
        v3 = std::rotl(v3, 16);
        v3 ^= v2;
        v0 += v3;
        v3 = std::rotl(v3, 21);
        v3 ^= v0;
        v2 += v1;
        v1 = std::rotl(v1, 17);
        v1 ^= v2;
        v2 = std::rotl(v2, 32);
    }
    void compress(std::uint64_t m) {
        v3 ^= m;
        round();
        v0 ^= m;
    }
};

// Takes n from 0 to 8; absent high bytes stay zero.
std::uint64_t load_le64(const std::uint8_t* p, std::size_t n) {
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < n; ++i) v |= std::uint64_t(p[i]) << (8 * i);
    return v;
}

}  // namespace

std::uint64_t siphash13(std::span<const std::uint8_t> bytes, std::uint64_t k0, std::uint64_t k1) {
    SipState s{k0 ^ 0x736f6d6570736575ull, k1 ^ 0x646f72616e646f6dull, k0 ^ 0x6c7967656e657261ull,
               k1 ^ 0x7465646279746573ull};
    const std::size_t whole = bytes.size() / 8 * 8;
    for (std::size_t i = 0; i < whole; i += 8) s.compress(load_le64(bytes.data() + i, 8));
    // The top byte is the length modulo 256 and the low bytes are the 0 to 7 left over: 10 bytes
    // put 0x0A on top and bytes 8 and 9 at the bottom.
    const std::uint64_t last =
        std::uint64_t(bytes.size() & 0xFF) << 56 | load_le64(bytes.data() + whole, bytes.size() - whole);
    s.compress(last);
    s.v2 ^= 0xFF;
    s.round();
    s.round();
    s.round();
    return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

std::uint64_t hash_of(std::string_view text) {
    // Hashing the text and the end marker in one pass, without a copy, needs the tail assembled by hand.
    std::uint8_t small[256];
    // Strictly less than 256 keeps room for the marker: 255 bytes of text plus 0xFF just fill the
    // buffer.
    if (text.size() < sizeof small) {
        std::memcpy(small, text.data(), text.size());
        small[text.size()] = 0xFF;
        return siphash13(std::span<const std::uint8_t>(small, text.size() + 1));
    }
    std::vector<std::uint8_t> bytes(text.begin(), text.end());
    bytes.push_back(0xFF);
    return siphash13(bytes);
}

}  // namespace olvik::images
