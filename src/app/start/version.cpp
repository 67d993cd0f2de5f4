/*
 * Hands out OLVIK_VERSION as a string view for callers to read.
 */
#include "app/start/version.h"

namespace olvik {

std::string_view version() { return OLVIK_VERSION; }

}  // namespace olvik
