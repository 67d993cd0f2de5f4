#pragma once
// Seeded random flex trees for the Chromium oracle: flex containers of every direction and wrap mode nested
// with block containers, items with flex factors, bases, min/max sizes, auto margins, alignment, gaps, aspect
// ratios, absolutely positioned and hidden children, and replaced leaves.

#include <cstdint>
#include <string>

namespace oracle {

std::string random_flex_fragment(std::uint64_t seed);

}  // namespace oracle
