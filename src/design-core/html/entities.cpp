#include "design-core/html/entities.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>

#include "design-core/css/quote.h"
#include "design-core/css/value.h"

namespace design_core::html {

namespace {

// A name longer than this is never a reference, so the search for its end stops here.
constexpr std::size_t MAX_NAME_BYTES = 11;

struct Named {
    std::string_view name;
    char32_t character;
};

// The names imported text and attribute values use in practice; matched with exact case.
constexpr std::array<Named, 27> NAMED = {{
    {"lt", U'<'},        {"gt", U'>'},         {"amp", U'&'},        {"reg", 0x00AE},    {"deg", 0x00B0},
    {"quot", U'"'},      {"apos", U'\''},      {"nbsp", 0x00A0},     {"hellip", 0x2026}, {"copy", 0x00A9},
    {"bull", 0x2022},    {"rarr", 0x2192},     {"larr", 0x2190},     {"uarr", 0x2191},   {"darr", 0x2193},
    {"euro", 0x20AC},    {"trade", 0x2122},    {"middot", 0x00B7},   {"mdash", 0x2014},  {"ndash", 0x2013},
    {"lsquo", 0x2018},   {"rsquo", 0x2019},    {"ldquo", 0x201C},    {"rdquo", 0x201D},  {"times", 0x00D7},
    {"check", 0x2713},   {"pound", 0x00A3},
}};

std::optional<char32_t> named_character(std::string_view name) {
    for (const Named& n : NAMED) {
        if (n.name == name) return n.character;
    }
    return std::nullopt;
}

// The digits of a numeric reference after "#" or "#x": an optional "+", then at least one digit of the
// base, the value fitting 32 bits unsigned.
std::optional<std::uint32_t> parse_reference_number(std::string_view digits, unsigned base) {
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    if (digits.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : digits) {
        int d = base == 16 ? hex_value(c) : (c >= '0' && c <= '9' ? c - '0' : -1);
        if (d < 0) return std::nullopt;
        value = value * base + static_cast<unsigned>(d);
        if (value > UINT32_MAX) return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

// The character a numeric reference's name ("#65", "#x41") stands for, when it is a Unicode scalar
// value. NOTE: unlike the HTML Standard, U+0000 is kept and C1 values are not remapped to Windows-1252.
std::optional<char32_t> numeric_character(std::string_view name) {
    bool hex = name.size() >= 2 && (name[1] == 'x' || name[1] == 'X');
    std::optional<std::uint32_t> value = parse_reference_number(name.substr(hex ? 2 : 1), hex ? 16 : 10);
    if (!value || *value > 0x10FFFF || (*value >= 0xD800 && *value <= 0xDFFF)) return std::nullopt;
    return static_cast<char32_t>(*value);
}

// Where the name starting at `from` ends: the position of its terminator (" ", "&", ";" or any Unicode
// White_Space character), or nothing when the text ends first or the name would outgrow MAX_NAME_BYTES.
std::optional<std::size_t> name_end(std::string_view text, std::size_t from) {
    std::size_t pos = from;
    while (pos < text.size() && pos - from <= MAX_NAME_BYTES) {
        char c = text[pos];
        if (c == '&' || c == ';') return pos;
        std::size_t next = pos;
        if (is_css_ws(decode_utf8(text, next))) return pos;
        pos = next;
    }
    return std::nullopt;
}

}  // namespace

void append_decoded(std::string& out, std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t amp = text.find('&', pos);
        if (amp == std::string_view::npos) break;
        out.append(text, pos, amp - pos);
        pos = amp + 1;
        std::optional<std::size_t> end = name_end(text, pos);
        if (!end || text[*end] != ';' || *end == pos) {
            out.push_back('&');
            continue;
        }
        std::string_view name = text.substr(pos, *end - pos);
        if (name.front() == '#') {
            if (std::optional<char32_t> c = numeric_character(name)) {
                append_utf8(out, *c);
            } else {
                out.append(text, amp, *end + 1 - amp);
            }
            pos = *end + 1;
        } else if (std::optional<char32_t> c = named_character(name)) {
            append_utf8(out, *c);
            pos = *end + 1;
        } else {
            out.push_back('&');
        }
    }
    out.append(text, pos);
}

std::string decode_entities(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    append_decoded(out, text);
    return out;
}

}  // namespace design_core::html
