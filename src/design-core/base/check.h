#pragma once
// Broken internal invariants stop the program with a fixed message. Never used for outside input.

namespace design_core {
[[noreturn]] void invariant_failed(const char* message, const char* file, int line);
}

#define OLVIK_CHECK(condition, message)                                     \
    do {                                                                    \
        if (!(condition)) ::design_core::invariant_failed((message), __FILE__, __LINE__); \
    } while (false)
