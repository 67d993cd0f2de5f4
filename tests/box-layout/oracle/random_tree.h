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

// What a random tree may use beyond its exact values.
struct TreeOptions {
    // Percentages that are not multiples of 1/64 (10%, 20%, 33%): Chromium's 1/64 px layout units then drift
    // over a chain of them, so such trees are compared at a wider tolerance.
    bool inexact = false;
};

// A second stream of a tree's random choices, for the features added to a generator after its first
// version: a seed keeps the choices it made before, and the new features come on top of them.
inline Random feature_stream(std::uint64_t seed) { return Random(seed ^ 0xA5B7C3D1E9F20468ull); }

// One random block fragment: nested divs (and canvases) using the block-layout properties.
std::string random_block_fragment(std::uint64_t seed);
std::string random_block_fragment(std::uint64_t seed, TreeOptions options);

}  // namespace oracle
