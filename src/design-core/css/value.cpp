/*
 * Supplies the text primitives that the other CSS code builds on: white-space and character tests,
 * UTF-8 decoding, trimming, splitting, and reading and printing numbers. Scanning goes through
 * decode_utf8 wherever multi-byte white space matters, and the four splitters share split_scan and
 * differ in their separator and in what they do with empty or padded parts. Trimmed and split
 * results are views into the input, so the input must outlive them. Number parsers return nothing
 * for text they cannot read in full, whereas fmt_num always produces a number.
 */
#include "design-core/css/value.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace design_core {

std::string CssError::message() const {
    std::string out = "invalid ";
    out += kind;
    out += " value `";
    out += value;
    out += '`';
    return out;
}

bool CssError::operator==(const CssError& other) const {
    return std::string_view(kind) == std::string_view(other.kind) && value == other.value;
}

std::string fmt_num(float x) {
    // NaN equals nothing, itself included, so it would miss the whole-number branch and be printed
    // as "nan".
    if (std::isnan(x)) return "0";
    // Rounds to three decimals: 1.23456 becomes 1235 / 1000 and prints as "1.235", while 0.0004
    // becomes 0.
    float r = std::round(x * 1000.0f) / 1000.0f;
    if (std::trunc(r) == r) {
        std::int64_t whole;
        constexpr float kMax = 9223372036854775807.0f;  // 2^63, the first float past INT64_MAX
        // Casting a float outside the int64 range is undefined behaviour, so both ends are clamped
        // first. Infinity lands here too, including the one that x * 1000 gives for a very large
        // x.
        if (r >= kMax) {
            whole = std::numeric_limits<std::int64_t>::max();
        } else if (r <= -kMax) {
            whole = std::numeric_limits<std::int64_t>::min();
        } else {
            whole = static_cast<std::int64_t>(r);
        }
        return std::to_string(whole);
    }
    // A float that still has a fraction is smaller than 2^23, so sign, digits and three decimals
    // fit easily. Trailing zeros are cut afterwards: "2.500" becomes "2.5".
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, r, std::chars_format::fixed, 3);
    std::string out(buf, res.ptr);
    while (!out.empty() && out.back() == '0') out.pop_back();
    if (!out.empty() && out.back() == '.') out.pop_back();
    if (out == "-0") out = "0";
    return out;
}

// Reads the character at pos, which must lie inside text, and moves pos past it. Every path
// advances by at least one byte, and the scanning loops rely on that to finish.
char32_t decode_utf8(std::string_view text, std::size_t& pos) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char b0 = byte(pos);
    if (b0 < 0x80) {
        ++pos;
        return b0;
    }
    int len = 0;
    char32_t cp = 0;
    if ((b0 & 0xE0) == 0xC0) {
        len = 2;
        cp = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3;
        cp = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4;
        cp = b0 & 0x07;
    } else {
        // A continuation byte (0x80 to 0xBF) or a byte from 0xF8 up cannot begin a character.
        ++pos;
        return 0xFFFD;
    }
    if (pos + len > text.size()) {
        ++pos;
        return 0xFFFD;
    }
    for (int i = 1; i < len; ++i) {
        unsigned char b = byte(pos + i);
        if ((b & 0xC0) != 0x80) {
            // Only the first byte is consumed, so the next call starts right after it and no
            // separator is swallowed: the bytes C3 and ";" give U+FFFD and then ";".
            ++pos;
            return 0xFFFD;
        }
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC, the euro
        // sign.
        cp = (cp << 6) | (b & 0x3F);
    }
    pos += len;
    return cp;
}

// Wider than the white space of CSS itself, as it also accepts Unicode spaces such as U+00A0.
// is_ascii_ws is the narrow test, used for the character that ends a hexadecimal escape.
bool is_css_ws(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

std::string_view trim_ws(std::string_view text) {
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t next = start;
        if (!is_css_ws(decode_utf8(text, next))) break;
        start = next;
    }
    // Most values end in ASCII: strip ASCII white space from the back directly.
    std::size_t end = text.size();
    // A byte below 0x80 is never part of a multi-byte character, so stepping back over it cannot
    // split one.
    while (end > start && static_cast<unsigned char>(text[end - 1]) < 0x80) {
        if (!is_css_ws(static_cast<unsigned char>(text[end - 1]))) return text.substr(start, end - start);
        --end;
    }
    if (end == start) return text.substr(start, 0);
    // A non-ASCII last character: scan forward, so multi-byte white space is recognised without
    // decoding backwards.
    std::size_t last = start;
    std::size_t pos = start;
    while (pos < end) {
        char32_t c = decode_utf8(text, pos);
        // last marks the end of the latest character that is not white space, so spaces between
        // words are kept and only the final run is dropped.
        if (!is_css_ws(c)) last = pos;
    }
    return text.substr(start, last - start);
}

std::string_view ltrim_ws(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t at = pos;
        if (!is_css_ws(decode_utf8(text, pos))) return text.substr(at);
    }
    return text.substr(text.size());
}

bool is_ascii_ws(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

bool is_ident_char(char c) {
    // Bytes from 0x80 up count as identifier characters, so a non-ASCII name can be tested byte by
    // byte without decoding.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           static_cast<unsigned char>(c) >= 0x80;
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    // Callers use the negative result as the test for "not a hexadecimal digit", since 0 is a
    // valid value.
    return -1;
}

std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// Folds ASCII letters only and compares other bytes exactly, whatever the locale.
bool ascii_iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

namespace {

// The shared scan of the splitters: separators outside quotes at parenthesis depth zero.
template <typename IsSep>
std::vector<std::string_view> split_scan(std::string_view text, IsSep is_sep) {
    std::vector<std::string_view> parts;
    char32_t quote = 0;
    long depth = 0;
    std::size_t part_start = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t at = pos;
        char32_t c = decode_utf8(text, pos);
        // A backslash has no special meaning in this scan, so an escaped quote still closes the
        // string; split_commas_escaped handles text with escapes.
        if (quote != 0) {
            if (c == quote) quote = 0;
            continue;
        }
        if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')') {
            --depth;
        } else if (depth == 0 && is_sep(c)) {
            // at is the start of the separator and pos is just past it, so a separator of several
            // bytes is left out whole.
            parts.push_back(text.substr(part_start, at - part_start));
            part_start = pos;
        }
    }
    // The last part is added even when empty, so there is always at least one. Each public
    // splitter decides what to do with empty parts.
    parts.push_back(text.substr(part_start));
    return parts;
}

// An out-of-range decimal text (already validated) is either too large or too small for a float.
bool overflows_float(std::string_view body, std::string_view lower) {
    // A double reaches further than a float, so it can often show the direction: 1e39 reads as a
    // huge number and 1e-50 as a tiny one.
    double wide = 0.0;
    auto res = std::from_chars(body.data(), body.data() + body.size(), wide, std::chars_format::general);
    if (res.ec == std::errc()) return std::fabs(wide) >= 1.0;
    // Out of range for a double as well, so the sign of the exponent decides: 1e400 is too large,
    // 1e-400 too small.
    auto epos = lower.find('e');
    return epos != std::string_view::npos && epos + 1 < lower.size() && lower[epos + 1] != '-';
}

}  // namespace

std::vector<std::string_view> split_ws(std::string_view text) {
    auto parts = split_scan(text, is_css_ws);
    std::erase_if(parts, [](std::string_view p) { return p.empty(); });
    return parts;
}

std::vector<std::string_view> split_commas(std::string_view text) {
    auto parts = split_scan(text, [](char32_t c) { return c == ','; });
    std::vector<std::string_view> out;
    for (auto p : parts) {
        auto t = trim_ws(p);
        if (!t.empty()) out.push_back(t);
    }
    return out;
}

std::vector<std::string_view> split_slash(std::string_view text) {
    auto parts = split_scan(text, [](char32_t c) { return c == '/'; });
    // Empty parts are kept, so a caller can see a missing side: "a /" gives "a" and an empty part.
    for (auto& p : parts) p = trim_ws(p);
    return parts;
}

std::vector<std::string_view> split_semicolons(std::string_view text) {
    return split_scan(text, [](char32_t c) { return c == ';'; });
}

std::optional<float> absolute_px(std::string_view unit, float value) {
    // Units must already be lower-case. The factors follow from one inch being 96px, 72pt, 2.54cm
    // or 101.6q, so 12pt gives 16. Any other unit, "px" included, gives nothing.
    if (unit == "q") return value * 96.0f / 101.6f;
    if (unit == "pt") return value * 4.0f / 3.0f;
    if (unit == "pc") return value * 16.0f;
    if (unit == "in") return value * 96.0f;
    if (unit == "cm") return value * 96.0f / 2.54f;
    if (unit == "mm") return value * 96.0f / 25.4f;
    return std::nullopt;
}

std::optional<float> parse_decimal(std::string_view text) {
    if (text.empty()) return std::nullopt;
    std::string_view body = text;
    bool negative = false;
    if (body[0] == '+' || body[0] == '-') {
        negative = body[0] == '-';
        // from_chars accepts no leading "+", so the sign is removed here and applied to the result
        // at the end.
        body.remove_prefix(1);
    }
    if (body.empty()) return std::nullopt;
    if (ascii_iequals(body, "inf") || ascii_iequals(body, "infinity")) {
        return negative ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
    }
    if (ascii_iequals(body, "nan")) return std::numeric_limits<float>::quiet_NaN();

    // Validate the grammar ourselves: from_chars alone is more lenient in places we must not be.
    std::size_t i = 0;
    std::size_t int_digits = 0, frac_digits = 0;
    while (i < body.size() && body[i] >= '0' && body[i] <= '9') ++i, ++int_digits;
    if (i < body.size() && body[i] == '.') {
        ++i;
        while (i < body.size() && body[i] >= '0' && body[i] <= '9') ++i, ++frac_digits;
    }
    // One digit on either side of the point is enough: ".5" and "5." pass, "." does not.
    if (int_digits + frac_digits == 0) return std::nullopt;
    if (i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
        ++i;
        if (i < body.size() && (body[i] == '+' || body[i] == '-')) ++i;
        std::size_t exp_digits = 0;
        while (i < body.size() && body[i] >= '0' && body[i] <= '9') ++i, ++exp_digits;
        // An "e" needs digits after it, so "1em" is refused and not read as 1.
        if (exp_digits == 0) return std::nullopt;
    }
    if (i != body.size()) return std::nullopt;

    float value = 0.0f;
    auto res = std::from_chars(body.data(), body.data() + body.size(), value, std::chars_format::general);
    if (res.ec == std::errc::result_out_of_range) {
        // from_chars leaves value untouched when out of range, so the result is set here: infinity
        // for too large, zero for too small.
        value = overflows_float(body, ascii_lower(body)) ? std::numeric_limits<float>::infinity() : 0.0f;
    } else if (res.ec != std::errc() || res.ptr != body.data() + body.size()) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

std::optional<std::int64_t> parse_integer(std::string_view text, std::int64_t min, std::int64_t max) {
    if (text.empty()) return std::nullopt;
    bool negative = false;
    std::string_view digits = text;
    if (digits[0] == '+' || digits[0] == '-') {
        negative = digits[0] == '-';
        // Where the range has no negative numbers, the minus sign itself is refused, so "-0" fails
        // too.
        if (negative && min >= 0) return std::nullopt;
        digits.remove_prefix(1);
    }
    if (digits.empty()) return std::nullopt;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    // Accumulate towards the sign so the most negative value still fits.
    std::int64_t value = 0;
    for (char c : digits) {
        int d = c - '0';
        if (negative) {
            // Tests before multiplying, since signed overflow is undefined. Division truncates
            // towards zero, which makes the bound exact: for the last 8 of -9223372036854775808 it
            // equals the value so far, and the digit is accepted.
            if (value < (std::numeric_limits<std::int64_t>::min() + d) / 10) return std::nullopt;
            value = value * 10 - d;
        } else {
            if (value > (std::numeric_limits<std::int64_t>::max() - d) / 10) return std::nullopt;
            value = value * 10 + d;
        }
    }
    if (value < min || value > max) return std::nullopt;
    return value;
}

std::optional<float> parse_number_or_percent(std::string_view text, float scale) {
    std::string_view t = trim_ws(text);
    if (!t.empty() && t.back() == '%') {
        auto n = parse_decimal(trim_ws(t.substr(0, t.size() - 1)));
        if (!n) return std::nullopt;
        // Only percentages are scaled: with a scale of 255, "50%" gives 127.5 while "50" stays 50.
        return scale * (*n / 100.0f);
    }
    if (t == "none") return 0.0f;
    return parse_decimal(t);
}

}  // namespace design_core
