#pragma once
// Seeded random block trees for the Chromium oracle: the same seed gives the same fragment on every
// machine (own generator and distributions; the standard library's distributions are not portable).

#include <cstdint>
#include <string>

namespace oracle {

class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {
        state_ = next() ^ 0x5DEECE66Dull;  // decorrelate neighbouring seeds
    }
    std::uint64_t next() {  // splitmix64
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }
    bool chance(int percent) { return below(100) < percent; }

private:
    std::uint64_t state_;
};

// One random block fragment: nested divs (and canvases) using the block-layout properties.
std::string random_block_fragment(std::uint64_t seed);

}  // namespace oracle
