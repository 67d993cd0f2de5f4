/*
 * Prints the failed invariant's message and source position to stderr, then aborts the process.
 */
#include "design-core/base/check.h"

#include <cstdio>
#include <cstdlib>

namespace design_core {

void invariant_failed(const char* message, const char* file, int line) {
    std::fprintf(stderr, "olvik: %s (%s:%d)\n", message, file, line);
    std::fflush(stderr);
    std::abort();
}

}  // namespace design_core
