/*
 * Prints the failed check and its source position, then aborts.
 */
#include "box-layout/check.h"

#include <cstdio>
#include <cstdlib>

namespace box_layout {

void invariant_failed(const char* message, const char* file, int line) {
    std::fprintf(stderr, "box-layout: %s (%s:%d)\n", message, file, line);
    // abort() need not flush buffered streams.
    std::fflush(stderr);
    std::abort();
}

}  // namespace box_layout
