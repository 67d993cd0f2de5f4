#pragma once
// SipHash-1-3 (Aumasson and Bernstein, "SipHash: a fast short-input PRF", with one compression and three
// finalisation rounds) over a sequence of writes, as the picture caches key their entries.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace olvik::shaders {

class SipHash13 {
public:
    explicit SipHash13(std::uint64_t k0 = 0, std::uint64_t k1 = 0);
    void write(std::span<const std::uint8_t> bytes);
    void write_u64(std::uint64_t value);  // little-endian
    std::uint64_t finish() const;

private:
    void compress(std::uint64_t m);
    std::uint64_t v0_, v1_, v2_, v3_;
    std::array<std::uint8_t, 8> tail_{};
    std::size_t tail_length_ = 0;
    std::uint64_t length_ = 0;
};

// SipHash-1-3 of one byte string under the all-zero key.
std::uint64_t siphash13(std::span<const std::uint8_t> bytes);

}  // namespace olvik::shaders
