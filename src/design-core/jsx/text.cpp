/*
 * Converts the evaluator's text between UTF-8 style bytes, characters and UTF-16 code units, and
 * searches and orders it by those units. The scans for ASCII, length and a single unit test eight
 * bytes at a time, and characters beyond ASCII are decoded through decode_character, which
 * advances the position it is given. The joining, detecting and replacing of lone surrogates share
 * one byte test, surrogate_at. CodeUnits settles on one of two forms when it is built, viewed
 * bytes or an owned UTF-16 copy, and its searches depend on the form of both sides.
 */
#include "design-core/jsx/text.h"

#include <unicode/uchar.h>

#include <cstring>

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

// ASCII is answered by a range test; only characters from 0x80 up need ICU's tables.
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
        // Ill-formed bytes decode to U+FFFD, so its own encoding is stored instead of the bad
        // slice. A real U+FFFD in the text also comes this way and ends up the same.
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

// ---- UTF-16 code units ----

namespace {

// The top bit of each of eight bytes: a word with none of them set holds eight ASCII bytes.
constexpr uint64_t ASCII_MASK = 0x8080808080808080ull;

bool is_high(uint32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool is_low(uint32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// A lone surrogate's three bytes start with 0xED and a second byte from 0xA0 (0xA0-0xAF high, 0xB0-0xBF low).
bool surrogate_at(std::string_view text, size_t i, bool high) {
    // Too few bytes left means no surrogate, which lets callers probe at + 3 without a bounds
    // check of their own.
    if (i + 3 > text.size()) return false;
    const auto b1 = static_cast<unsigned char>(text[i + 1]);
    return static_cast<unsigned char>(text[i]) == 0xED && (high ? (b1 >= 0xA0 && b1 <= 0xAF) : (b1 >= 0xB0 && b1 <= 0xBF));
}

}  // namespace

bool is_ascii(std::string_view text) {
    size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        uint64_t word;
        // memcpy reads the word without requiring the text to be aligned to eight bytes.
        std::memcpy(&word, text.data() + i, 8);
        if (word & ASCII_MASK) return false;
    }
    for (; i < text.size(); ++i)
        if (static_cast<unsigned char>(text[i]) >= 0x80) return false;
    return true;
}

uint64_t utf16_length(std::string_view text) {
    // Every byte but a continuation byte starts a unit; a four-byte lead starts two.
    uint64_t units = 0;
    size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        uint64_t word;
        std::memcpy(&word, text.data() + i, 8);
        if ((word & ASCII_MASK) == 0) {
            units += 8;
            continue;
        }
        for (size_t k = i; k < i + 8; ++k) {
            const auto b = static_cast<unsigned char>(text[k]);
            // U+1F600 is F0 9F 98 80: its lead byte adds one here and one on the next line, the
            // three continuation bytes add nothing, and the sum is 2.
            units += (b & 0xC0) != 0x80;
            units += b >= 0xF0;
        }
    }
    for (; i < text.size(); ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        units += (b & 0xC0) != 0x80;
        units += b >= 0xF0;
    }
    return units;
}

std::u16string to_utf16(std::string_view text) {
    // At most one unit per byte; written in place, then cut to the units made.
    std::u16string out(text.size(), u'\0');
    char16_t* o = out.data();
    for (size_t pos = 0; pos < text.size();) {
        const auto b = static_cast<unsigned char>(text[pos]);
        if (b < 0x80) {
            *o++ = b;
            ++pos;
            continue;
        }
        const char32_t c = decode_character(text, pos);
        // U+1F600 less 0x10000 is 0xF600: the upper ten bits, 0x3D, give 0xD83D and the lower ten,
        // 0x200, give 0xDE00.
        if (c >= 0x10000) {
            *o++ = static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            *o++ = static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            *o++ = static_cast<char16_t>(c);
        }
    }
    out.resize(static_cast<size_t>(o - out.data()));
    return out;
}

std::string from_utf16(std::u16string_view units) {
    // At most three bytes per unit (a pair's four bytes come from two units).
    std::string out(units.size() * 3, '\0');
    char* o = out.data();
    for (size_t i = 0; i < units.size(); ++i) {
        uint32_t c = units[i];
        if (c < 0x80) {
            *o++ = static_cast<char>(c);
            continue;
        }
        // A high unit directly followed by a low one becomes one character, and ++i consumes the
        // low one. A surrogate without its partner stays as it is and is written below as three
        // bytes.
        if (is_high(c) && i + 1 < units.size() && is_low(units[i + 1])) c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00u);
        if (c < 0x800) {
            *o++ = static_cast<char>(0xC0 | (c >> 6));
        } else if (c < 0x10000) {
            *o++ = static_cast<char>(0xE0 | (c >> 12));
            *o++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        } else {
            *o++ = static_cast<char>(0xF0 | (c >> 18));
            *o++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            *o++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        }
        *o++ = static_cast<char>(0x80 | (c & 0x3F));
    }
    out.resize(static_cast<size_t>(o - out.data()));
    return out;
}

bool join_surrogate_halves(std::string& text) {
    // Searches for the first joinable pair before copying, so a text without one costs only a
    // scan. A pair is six bytes, the high half at `at` and the low half at at + 3.
    size_t at = text.find('\xED');
    while (at != std::string::npos && !(surrogate_at(text, at, true) && surrogate_at(text, at + 3, false)))
        at = text.find('\xED', at + 1);
    if (at == std::string::npos) return false;
    std::string out(text.substr(0, at));
    for (size_t pos = at; pos < text.size();) {
        if (surrogate_at(text, pos, true) && surrogate_at(text, pos + 3, false)) {
            size_t p = pos;
            const char32_t high = decode_character(text, p);
            const char32_t low = decode_character(text, p);
            append_character(out, 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00));
            pos = p;
        } else {
            out += text[pos++];
        }
    }
    text = std::move(out);
    return true;
}

int compare_code_units(std::string_view a, std::string_view b) {
    const size_t common = std::min(a.size(), b.size());
    size_t i = static_cast<size_t>(std::mismatch(a.begin(), a.begin() + static_cast<ptrdiff_t>(common), b.begin()).first - a.begin());
    // One text is a prefix of the other, so the shorter comes first, and equal lengths mean equal
    // texts.
    if (i == common) return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
    const auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    // Two differing ASCII bytes are their own code units, so no conversion is needed.
    if (x < 0x80 && y < 0x80) return x < y ? -1 : 1;
    // From the start of the character where they part: the same in both, as the bytes before it are.
    while (i > 0 && (static_cast<unsigned char>(a[i]) & 0xC0) == 0x80) --i;
    // As bytes U+E000 (EE first) sorts before U+1F600 (F0 first), but its unit 0xE000 is greater
    // than 0xD83D, so the remainders are compared as UTF-16.
    const std::u16string u = to_utf16(a.substr(i)), v = to_utf16(b.substr(i));
    const int c = u.compare(v);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

std::optional<char16_t> code_unit_at(std::string_view text, uint64_t index) {
    uint64_t unit = 0;
    size_t pos = 0;
    // Whole ASCII words first: a byte is a unit there.
    while (pos + 8 <= text.size() && unit + 8 <= index) {
        uint64_t word;
        std::memcpy(&word, text.data() + pos, 8);
        // The slower loop below takes over from this word, with unit already counting what was
        // passed.
        if (word & ASCII_MASK) break;
        pos += 8;
        unit += 8;
    }
    while (pos < text.size()) {
        const auto b = static_cast<unsigned char>(text[pos]);
        if (b < 0x80) {
            if (unit == index) return static_cast<char16_t>(b);
            ++unit;
            ++pos;
            continue;
        }
        const char32_t c = decode_character(text, pos);
        if (c < 0x10000) {
            if (unit == index) return static_cast<char16_t>(c);
            ++unit;
            continue;
        }
        // An astral character covers two indexes: its high half at unit and its low half at unit +
        // 1.
        if (unit == index) return static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
        if (unit + 1 == index) return static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        unit += 2;
    }
    return std::nullopt;
}

bool has_lone_surrogate(std::string_view text) {
    for (size_t at = text.find('\xED'); at != std::string_view::npos; at = text.find('\xED', at + 1))
        if (surrogate_at(text, at, true) || surrogate_at(text, at, false)) return true;
    return false;
}

void replace_lone_surrogates(std::string& text) {
    if (!has_lone_surrogate(text)) return;
    std::string out;
    out.reserve(text.size());
    for (size_t pos = 0; pos < text.size();) {
        if (surrogate_at(text, pos, true) || surrogate_at(text, pos, false)) {
            // U+FFFD takes three bytes, like the surrogate it replaces, so the text keeps its
            // length and the reserved size suffices.
            out += "\xEF\xBF\xBD";
            pos += 3;
        } else {
            out += text[pos++];
        }
    }
    text = std::move(out);
}

CodeUnits::CodeUnits(std::string_view text) : ascii_(is_ascii(text)) {
    // Only one of bytes_ and wide_ is filled; ascii_ tells which, and the other stays empty.
    if (ascii_) bytes_ = text;
    else wide_ = to_utf16(text);
}

std::string CodeUnits::slice(uint64_t from, uint64_t to) const {
    // The end is cut to the text first, so a range that is inverted or starts past the end answers
    // an empty text.
    to = std::min(to, size());
    if (from >= to) return {};
    if (ascii_) return std::string(bytes_.substr(from, to - from));
    // A range that cuts through a pair leaves a lone half, which from_utf16 keeps.
    return from_utf16(std::u16string_view(wide_).substr(from, to - from));
}

bool CodeUnits::matches_at(const CodeUnits& needle, uint64_t at) const {
    // Compares with the room left rather than adding at to the needle's size, a sum that could
    // overflow.
    if (at > size() || needle.size() > size() - at) return false;
    for (uint64_t k = 0; k < needle.size(); ++k)
        if ((*this)[at + k] != needle[k]) return false;
    return true;
}

uint64_t CodeUnits::find(const CodeUnits& needle, uint64_t from) const {
    if (from > size()) return npos;
    if (ascii_ && needle.ascii_) {
        size_t at = bytes_.find(needle.bytes_, from);
        return at == std::string_view::npos ? npos : at;
    }
    if (ascii_) return npos;  // a needle with a unit past ASCII is nowhere in ASCII text
    if (needle.ascii_) {
        // The two forms differ in unit width, so an ASCII needle is widened before the search.
        const std::u16string wide = to_utf16(needle.bytes_);
        size_t at = std::u16string_view(wide_).find(wide, from);
        return at == std::u16string_view::npos ? npos : at;
    }
    size_t at = std::u16string_view(wide_).find(needle.wide_, from);
    return at == std::u16string_view::npos ? npos : at;
}

uint64_t CodeUnits::rfind(const CodeUnits& needle, uint64_t from) const {
    if (ascii_ && needle.ascii_) {
        size_t at = bytes_.rfind(needle.bytes_, from);
        return at == std::string_view::npos ? npos : at;
    }
    if (ascii_) return npos;
    // A named string, so that the view taken of it on the next line stays valid during the search.
    const std::u16string widened = needle.ascii_ ? to_utf16(needle.bytes_) : std::u16string();
    size_t at = std::u16string_view(wide_).rfind(needle.ascii_ ? std::u16string_view(widened) : std::u16string_view(needle.wide_), from);
    return at == std::u16string_view::npos ? npos : at;
}

}  // namespace design_core::jsx
