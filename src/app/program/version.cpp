/*
 * Hands out the version text compiled in as OLVIK_VERSION.
 */
#include "app/program/version.h"

namespace olvik {

std::string_view version() { return OLVIK_VERSION; }

}  // namespace olvik
