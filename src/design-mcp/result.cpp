/*
 * Flushes the message to stderr before aborting, since abort may not flush.
 */
#include "design-mcp/result.h"

#include <cstdio>
#include <cstdlib>

namespace design_mcp {

void invariant_failed(const std::string& message) {
    std::fprintf(stderr, "%s\n", message.c_str());
    std::fflush(stderr);
    std::abort();
}

}  // namespace design_mcp
