#pragma once
// Content hashes that key the image caches: SipHash-1-3 with both keys zero over the text's bytes and
// one byte 0xFF, stable across runs (the same value CPython 3.11's bytes hash gives for text + b"\xff"
// under PYTHONHASHSEED=0).

#include <cstdint>
#include <span>
#include <string_view>

namespace olvik::images {

// SipHash-1-3 (Aumasson and Bernstein, "SipHash: a fast short-input PRF", one compression and three
// finalisation rounds) of the bytes under the key (k0, k1).
std::uint64_t siphash13(std::span<const std::uint8_t> bytes, std::uint64_t k0 = 0, std::uint64_t k1 = 0);

std::uint64_t hash_of(std::string_view text);

}  // namespace olvik::images
