#include "shaders/text.h"

#include <cstdint>

namespace shaders {
namespace {

// PropList.txt White_Space: U+0009..000D, 0020, 0085, 00A0, 1680, 2000..200A, 2028, 2029, 202F, 205F, 3000.
bool is_white_space(std::uint32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

// Byte length of the White_Space character at the front of `text`, or 0.
std::size_t space_at_front(std::string_view text) {
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    if (text.empty()) return 0;
    if (b(0) < 0x80) return is_white_space(b(0)) ? 1 : 0;
    if (b(0) == 0xC2 && text.size() >= 2) return is_white_space(0x80u | (b(1) & 0x3F)) && (b(1) & 0xC0) == 0x80 ? 2 : 0;
    if ((b(0) == 0xE1 || b(0) == 0xE2 || b(0) == 0xE3) && text.size() >= 3 && (b(1) & 0xC0) == 0x80 &&
        (b(2) & 0xC0) == 0x80) {
        const std::uint32_t c = ((b(0) & 0x0Fu) << 12) | ((b(1) & 0x3Fu) << 6) | (b(2) & 0x3Fu);
        return is_white_space(c) ? 3 : 0;
    }
    return 0;
}

// Byte length of the White_Space character at the end of `text`, or 0.
std::size_t space_at_back(std::string_view text) {
    for (std::size_t n = 1; n <= 3 && n <= text.size(); ++n) {
        const std::string_view tail = text.substr(text.size() - n);
        if (space_at_front(tail) == n) return n;
    }
    return 0;
}

}  // namespace

std::string_view trim_start(std::string_view text) {
    while (const std::size_t n = space_at_front(text)) text.remove_prefix(n);
    return text;
}

std::string_view trim(std::string_view text) {
    text = trim_start(text);
    while (const std::size_t n = space_at_back(text)) text.remove_suffix(n);
    return text;
}

}  // namespace shaders
