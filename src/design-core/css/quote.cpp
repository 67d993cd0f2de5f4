/*
 * Writes text as a double-quoted CSS string, resolves backslash escapes, and cuts quoted or
 * comma-separated text into slices. quote_css_string and unescape_css mirror each other: the
 * hexadecimal escapes written by append_hex_escape are the form that consume_hex_escape reads
 * back. strip_quotes works on text that is still escaped, because it looks at backslashes to tell
 * a closing quote from an escaped one, so it has to run before unescape_css. The slices returned
 * here point into the caller's text, which must outlive them.
 */
#include "design-core/css/quote.h"

#include "design-core/css/value.h"

namespace design_core {

// Each branch puts the length marker in the first byte and six bits in each later one: U+00E9
// gives C3 A9. The value is not checked here; consume_hex_escape replaces unusable ones before
// they arrive.
void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

char32_t consume_hex_escape(std::string_view text, std::size_t& pos) {
    char32_t value = 0;
    int digits = 0;
    // Six digits keep the value at or below 0xFFFFFF, so it cannot overflow. In "0000412" the
    // escape ends after "000041" and the 2 is ordinary text.
    while (pos < text.size() && digits < 6 && hex_value(text[pos]) >= 0) {
        value = value * 16 + static_cast<char32_t>(hex_value(text[pos]));
        ++pos;
        ++digits;
    }
    if (pos < text.size()) {
        if (text[pos] == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n') {
            pos += 2;
        } else if (is_ascii_ws(text[pos])) {
            ++pos;
        }
    }
    if (value == 0 || (value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF) value = 0xFFFD;
    return value;
}

namespace {

void append_hex_escape(std::string& out, char32_t c) {
    static constexpr char kHex[] = "0123456789abcdef";
    // Eight hexadecimal digits hold any 32-bit value. They are produced lowest first and written
    // out backwards: a backslash (0x5C) yields c, then 5, and prints as "5c".
    char digits[8];
    int n = 0;
    do {
        digits[n++] = kHex[c & 0xF];
        c >>= 4;
    } while (c != 0);
    out += '\\';
    while (n > 0) out += digits[--n];
    // The terminating space keeps a following hex digit or space out of the escape.
    out += ' ';
}

bool is_newline(char c) { return c == '\n' || c == '\r' || c == '\f'; }

}  // namespace

std::string quote_css_string(std::string_view text) {
    // Find where the edge characters end, so edge apostrophes and white space can be escaped.
    std::vector<std::size_t> starts;
    // chars[i] is the character whose bytes begin at starts[i]; the two lists grow together.
    std::vector<char32_t> chars;
    for (std::size_t pos = 0; pos < text.size();) {
        starts.push_back(pos);
        chars.push_back(decode_utf8(text, pos));
    }
    auto strippable = [](char32_t c) { return c == '\'' || c == '"' || is_css_ws(c); };
    std::size_t lead = 0;
    while (lead < chars.size() && strippable(chars[lead])) ++lead;
    // Stopping at lead means that text made only of quotes and white space ends with trail equal
    // to lead, so every character counts as an edge and is escaped.
    std::size_t trail = chars.size();
    while (trail > lead && strippable(chars[trail - 1])) --trail;

    std::string out = "\"";
    for (std::size_t i = 0; i < chars.size(); ++i) {
        char32_t c = chars[i];
        bool edge = i < lead || i >= trail;
        if (c == '"' || c == '\\' || c == '\n' || c == '\r' || c == '\f' || (edge && strippable(c))) {
            append_hex_escape(out, c);
        } else {
            // Copies the source bytes and does not re-encode c, so a malformed byte, which decodes
            // to U+FFFD, passes through unchanged.
            std::size_t end = i + 1 < starts.size() ? starts[i + 1] : text.size();
            out.append(text.substr(starts[i], end - starts[i]));
        }
    }
    out += '"';
    return out;
}

std::string unescape_css(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        if (c != '\\') {
            out += c;
            ++i;
            continue;
        }
        ++i;
        if (i == text.size()) break;
        if (is_newline(text[i])) {
            // "\" CR LF is one line break.
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            ++i;
            continue;
        }
        if (hex_value(text[i]) >= 0) {
            append_utf8(out, consume_hex_escape(text, i));
            continue;
        }
        // Any other character stands for itself; copy all of its bytes.
        std::size_t next = i;
        // Called only to step over the character. It moves at least one byte, so the loop always
        // advances.
        decode_utf8(text, next);
        out.append(text.substr(i, next - i));
        i = next;
    }
    return out;
}

std::string_view strip_quotes(std::string_view text) {
    auto is_quote = [](char c) { return c == '"' || c == '\''; };
    std::size_t start = 0;
    while (start < text.size() && is_quote(text[start])) ++start;
    std::size_t end = text.size();
    while (end > start && is_quote(text[end - 1])) {
        // An odd run of backslashes means the last one escapes the quote, an even run is made of
        // escaped backslashes: the quote stays in a\" but goes in a\\".
        std::size_t backslashes = 0;
        while (end - 1 - backslashes > start && text[end - 2 - backslashes] == '\\') ++backslashes;
        if (backslashes % 2 == 1) break;
        --end;
    }
    return text.substr(start, end - start);
}

std::vector<std::string_view> split_commas_escaped(std::string_view text) {
    std::vector<std::string_view> out;
    char quote = 0;
    long depth = 0;
    std::size_t part_start = 0;
    auto flush = [&](std::size_t end) {
        auto part = trim_ws(text.substr(part_start, end - part_start));
        if (!part.empty()) out.push_back(part);
    };
    // Bytes suffice: every character that matters here is ASCII.
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\\') {
            ++i;
            continue;
        }
        // Inside a string, commas and parentheses are plain text, and only the kind of quote that
        // opened it closes it: "A, B", C gives two parts.
        if (quote != 0) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')') {
            --depth;
        } else if (c == ',' && depth == 0) {
            flush(i);
            part_start = i + 1;
        }
    }
    flush(text.size());
    return out;
}

}  // namespace design_core
