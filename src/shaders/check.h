#pragma once
// Broken internal invariants of the shader library stop the program with a fixed message.

#include <string_view>

namespace shaders {
[[noreturn]] void invariant_failed(std::string_view message);
}

#define SHADERS_CHECK(condition, message)                           \
    do {                                                            \
        if (!(condition)) ::shaders::invariant_failed((message));   \
    } while (false)
