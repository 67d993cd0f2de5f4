#pragma once
// One font face that a design brought from the web (an `@font-face` rule's chosen source).

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/text/text_system.h"

namespace olvik {

// A unicode-range pair: first and last code point, both included.
using UnicodeRange = std::pair<std::uint32_t, std::uint32_t>;

struct WebFont {
    std::string family;  // the CSS family of the rule
    std::string name;    // the font's own family name, under which the text system knows it
    std::optional<std::vector<UnicodeRange>> ranges;  // none: the page gave no unicode-range
    text::FontBytes data;
};

}  // namespace olvik
