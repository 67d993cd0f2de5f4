/*
 * Computes SipHash-1-3 incrementally: `write` gathers bytes into little-endian 64-bit blocks,
 * `compress` mixes each full block into the four state words, and `finish` folds in the leftover
 * bytes and the length. How the input is split across `write` calls does not change the result.
 */
#include "design-core/base/hash.h"

#include <bit>
#include <cstring>

namespace design_core {

namespace {

void round(std::uint64_t& v0, std::uint64_t& v1, std::uint64_t& v2, std::uint64_t& v3) {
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

}  // namespace

void SipHasher13::compress(std::uint64_t block) {
    v3_ ^= block;
    round(v0_, v1_, v2_, v3_);
    v0_ ^= block;
}

void SipHasher13::write(std::span<const std::uint8_t> bytes) {
    length_ += bytes.size();
    std::size_t i = 0;
    // Fill the pending block first, then whole blocks, then keep the rest.
    while (tail_bytes_ != 0 && i < bytes.size()) {
        tail_ |= std::uint64_t{bytes[i++]} << (8 * tail_bytes_);
        if (++tail_bytes_ == 8) {
            compress(tail_);
            tail_ = 0;
            tail_bytes_ = 0;
        }
    }
    // Bytes remain here only if the tail is empty, so whole blocks can bypass it: 11 bytes on an
    // empty tail give one block here and leave 3 for the tail.
    for (; i + 8 <= bytes.size(); i += 8) {
        std::uint64_t block;
        std::memcpy(&block, bytes.data() + i, 8);
        if constexpr (std::endian::native == std::endian::big) block = __builtin_bswap64(block);
        compress(block);
    }
    for (; i < bytes.size(); ++i) tail_ |= std::uint64_t{bytes[i]} << (8 * tail_bytes_++);
}

void SipHasher13::write_u64(std::uint64_t value) {
    std::uint8_t bytes[8];
    for (unsigned b = 0; b < 8; ++b) bytes[b] = static_cast<std::uint8_t>(value >> (8 * b));
    write(bytes);
}

std::uint64_t SipHasher13::finish() const {
    // Works on copies, so the hasher can take more bytes afterwards.
    std::uint64_t v0 = v0_, v1 = v1_, v2 = v2_, v3 = v3_;
    // The tail holds at most 7 bytes, which leaves the top byte free for the length modulo 256:
    // after 258 bytes it is 2.
    std::uint64_t last = tail_ | (length_ << 56);
    v3 ^= last;
    round(v0, v1, v2, v3);
    v0 ^= last;
    v2 ^= 0xff;
    for (int i = 0; i < 3; ++i) round(v0, v1, v2, v3);
    return v0 ^ v1 ^ v2 ^ v3;
}

std::uint64_t siphash13(std::span<const std::uint8_t> bytes) {
    SipHasher13 hasher;
    hasher.write(bytes);
    return hasher.finish();
}

std::uint64_t hash_bytes(std::span<const std::uint8_t> bytes) {
    SipHasher13 hasher;
    hasher.write_u64(bytes.size());
    hasher.write(bytes);
    return hasher.finish();
}

std::uint64_t hash_of(std::string_view text) {
    SipHasher13 hasher;
    hasher.write({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
    // UTF-8 never contains this byte, so it cannot be mistaken for text.
    const std::uint8_t end = 0xFF;
    hasher.write({&end, 1});
    return hasher.finish();
}

}  // namespace design_core
