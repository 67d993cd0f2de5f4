#pragma once
// Escaping text for HTML: "&", "<", ">" and U+00A0 become entities; every other character is copied.

#include <string>
#include <string_view>

namespace olvik::html {

std::string escape_text(std::string_view text);

}  // namespace olvik::html
