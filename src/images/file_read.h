#pragma once
// Reading a whole file with a size limit, and the name of a path as messages show it.

#include <cstdint>
#include <string>
#include <vector>

#include "design-core/base/result.h"

namespace olvik::file {

// "{} is not a regular file", "{} is larger than {} MiB" or "{}: {}" with the system's error text.
design_core::Result<std::vector<std::uint8_t>, std::string> read_bounded(const std::string& path,
                                                                         std::uint64_t limit);

// The last path component decoded as UTF-8 with invalid sequences replaced, or the whole path without one.
std::string file_name(const std::string& path);

// The same decoding for any bytes.
std::string lossy_utf8(std::string_view bytes);

}  // namespace olvik::file
