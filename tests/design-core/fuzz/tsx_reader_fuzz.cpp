// libFuzzer target: any bytes through the TSX reader give a tree or a clear failure, within the depth and
// time bounds.

#include <cstddef>
#include <cstdint>
#include <string>

#include "design-core/jsx/syntax.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    auto tree = design_core::jsx::parse(text, "fuzz.tsx");
    if (!tree && tree.error().empty()) __builtin_trap();
    return 0;
}
