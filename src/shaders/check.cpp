/*
 * Prints a broken invariant's message to stderr, flushes it and aborts the process.
 */
#include "shaders/check.h"

#include <cstdio>
#include <cstdlib>

namespace shaders {

void invariant_failed(std::string_view message) {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
    std::fflush(stderr);
    std::abort();
}

}  // namespace shaders
