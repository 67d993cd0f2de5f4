#pragma once
// SHA-256 (FIPS 180-4), on the processor's SHA instructions where it has them and through libsodium
// elsewhere: the mirror hashes whole designs, up to 512 MiB, on every changed stamp.

#include <array>
#include <cstdint>
#include <span>

#include <sodium.h>

namespace olvik::cloud {

class Sha256 {
  public:
    Sha256();
    void update(std::span<const std::uint8_t> bytes);
    std::array<std::uint8_t, 32> finish();

    // Whether this processor runs the SHA instructions (tests compare both roads).
    static bool accelerated();
    // Forces the libsodium road for this object (before the first update).
    void use_portable() { accelerated_ = false; }

  private:
    bool accelerated_;
    // The accelerated road's state: the eight words, the bytes so far and a partial block.
    std::array<std::uint32_t, 8> words_;
    std::uint64_t length_ = 0;
    std::array<std::uint8_t, 64> block_{};
    std::size_t filled_ = 0;
    crypto_hash_sha256_state portable_;
};

}  // namespace olvik::cloud
