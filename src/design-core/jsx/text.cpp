#include "design-core/jsx/text.h"

#include <unicode/uchar.h>

#include "design-core/css/quote.h"
#include "design-core/css/value.h"

namespace design_core::jsx {

namespace {
char32_t first_character(std::string_view text) {
    size_t pos = 0;
    return text.empty() ? 0 : decode_utf8(text, pos);
}
}  // namespace

char32_t decode_character(std::string_view text, size_t& pos) { return decode_utf8(text, pos); }
void append_character(std::string& out, char32_t c) { append_utf8(out, c); }

bool is_upper_case(char32_t c) { return c < 0x80 ? (c >= 'A' && c <= 'Z') : u_isupper(static_cast<UChar32>(c)); }

bool starts_upper_case(std::string_view text) { return !text.empty() && is_upper_case(first_character(text)); }

bool starts_lower_case(std::string_view text) {
    if (text.empty()) return false;
    char32_t c = first_character(text);
    return c < 0x80 ? (c >= 'a' && c <= 'z') : u_islower(static_cast<UChar32>(c));
}

std::vector<std::string> characters(std::string_view text) {
    std::vector<std::string> out;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t start = pos;
        char32_t c = decode_utf8(text, pos);
        if (c == 0xFFFD) {
            std::string one;
            append_utf8(one, c);
            out.push_back(std::move(one));
        } else {
            out.emplace_back(text.substr(start, pos - start));
        }
    }
    return out;
}

size_t character_count(std::string_view text) {
    size_t count = 0, pos = 0;
    while (pos < text.size()) {
        decode_utf8(text, pos);
        ++count;
    }
    return count;
}

}  // namespace design_core::jsx
