#include "app/shaders/siphash.h"

#include <bit>

namespace olvik::shaders {
namespace {

std::uint64_t load_le(const std::uint8_t* p) {
    std::uint64_t value = 0;
    for (int i = 7; i >= 0; --i) value = (value << 8) | p[i];
    return value;
}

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

SipHash13::SipHash13(std::uint64_t k0, std::uint64_t k1)
    : v0_(k0 ^ 0x736f6d6570736575ull),
      v1_(k1 ^ 0x646f72616e646f6dull),
      v2_(k0 ^ 0x6c7967656e657261ull),
      v3_(k1 ^ 0x7465646279746573ull) {}

void SipHash13::compress(std::uint64_t m) {
    v3_ ^= m;
    round(v0_, v1_, v2_, v3_);
    v0_ ^= m;
}

void SipHash13::write(std::span<const std::uint8_t> bytes) {
    length_ += bytes.size();
    std::size_t i = 0;
    if (tail_length_ > 0) {
        while (tail_length_ < 8 && i < bytes.size()) tail_[tail_length_++] = bytes[i++];
        if (tail_length_ < 8) return;
        compress(load_le(tail_.data()));
        tail_length_ = 0;
    }
    for (; i + 8 <= bytes.size(); i += 8) compress(load_le(bytes.data() + i));
    for (; i < bytes.size(); ++i) tail_[tail_length_++] = bytes[i];
}

void SipHash13::write_u64(std::uint64_t value) {
    std::array<std::uint8_t, 8> bytes;
    for (auto& byte : bytes) {
        byte = std::uint8_t(value);
        value >>= 8;
    }
    write(bytes);
}

std::uint64_t SipHash13::finish() const {
    std::uint64_t v0 = v0_, v1 = v1_, v2 = v2_, v3 = v3_;
    std::uint64_t last = (length_ & 0xff) << 56;
    for (std::size_t i = 0; i < tail_length_; ++i) last |= std::uint64_t(tail_[i]) << (8 * i);
    v3 ^= last;
    round(v0, v1, v2, v3);
    v0 ^= last;
    v2 ^= 0xff;
    for (int i = 0; i < 3; ++i) round(v0, v1, v2, v3);
    return v0 ^ v1 ^ v2 ^ v3;
}

std::uint64_t siphash13(std::span<const std::uint8_t> bytes) {
    SipHash13 hasher;
    hasher.write(bytes);
    return hasher.finish();
}

}  // namespace olvik::shaders
