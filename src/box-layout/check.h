#pragma once
// Broken internal invariants stop the program with a fixed message. Never used for outside input.

namespace box_layout {
[[noreturn]] void invariant_failed(const char* message, const char* file, int line);
}

#define BOX_LAYOUT_CHECK(condition, message)                                             \
    do {                                                                                 \
        if (!(condition)) ::box_layout::invariant_failed((message), __FILE__, __LINE__); \
    } while (false)
