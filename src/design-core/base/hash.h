#pragma once
// SipHash-1-3 (Aumasson and Bernstein, "SipHash: a fast short-input PRF", with one compression and three
// finalization rounds) with both keys zero: the program's stable content hash, fed like a streaming
// hasher. A byte string is fed as its length (a little-endian u64) followed by its bytes; a text as its
// UTF-8 bytes followed by one byte 0xFF.

#include <cstdint>
#include <span>
#include <string_view>

namespace design_core {

class SipHasher13 {
  public:
    void write(std::span<const std::uint8_t> bytes);
    void write_u64(std::uint64_t value);
    std::uint64_t finish() const;

  private:
    void compress(std::uint64_t block);

    std::uint64_t v0_ = 0x736f6d6570736575ULL, v1_ = 0x646f72616e646f6dULL, v2_ = 0x6c7967656e657261ULL,
                  v3_ = 0x7465646279746573ULL;
    std::uint64_t tail_ = 0;  // bytes not yet compressed, little-endian
    unsigned tail_bytes_ = 0;
    std::uint64_t length_ = 0;  // all bytes written
};

// SipHash-1-3 of the bytes alone: no length before them, no end marker after.
std::uint64_t siphash13(std::span<const std::uint8_t> bytes);

// The hash of a byte string: its length, then its bytes.
std::uint64_t hash_bytes(std::span<const std::uint8_t> bytes);

// The hash of a text: its bytes, then 0xFF (the same value CPython 3.11's bytes hash gives for
// text + b"\xff" under PYTHONHASHSEED=0). It keys the image caches, stable across runs.
std::uint64_t hash_of(std::string_view text);

}  // namespace design_core
