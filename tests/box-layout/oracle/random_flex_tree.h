#pragma once
// Seeded random flex trees for the Chromium oracle: flex containers of every direction and wrap mode nested
// with block containers, items with flex factors, bases, min/max sizes, auto margins, alignment, gaps, aspect
// ratios, absolutely positioned and hidden children, and replaced leaves; percentage padding, margins and
// gaps, aspect ratios on containers and items with min/max sizes and percentage children, column flex
// inside column flex, and fit-content and absolutely positioned containers.

#include <cstdint>
#include <string>

#include "random_tree.h"

namespace oracle {

std::string random_flex_fragment(std::uint64_t seed);
std::string random_flex_fragment(std::uint64_t seed, TreeOptions options);

}  // namespace oracle
