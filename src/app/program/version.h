#pragma once

#include <string_view>

namespace olvik {

// The program's version, as the release feed and `olvik --version` name it.
std::string_view version();

}  // namespace olvik
