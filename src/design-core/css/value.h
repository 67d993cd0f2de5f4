#pragma once
// What every CSS value type shares: the parse error, the one number format of all CSS text we write,
// the splitters that cut values at separators outside quotes and parentheses, and the text conventions
// of every value parser (Unicode white-space trimming, ASCII-only lower-casing, decimal numbers).

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "design-core/base/result.h"

namespace design_core {

// Every recursive CSS grammar (math functions, colours, grid tracks, selectors, media conditions) stops
// at this depth of nesting and fails the parse; outside text can never exhaust the stack.
inline constexpr int MAX_CSS_NESTING = 64;

// A failed parse: what was expected, and the whole text the parser was handed.
struct CssError {
    const char* kind = "";
    std::string value;

    static CssError invalid(const char* kind, std::string_view value) { return CssError{kind, std::string(value)}; }

    // "invalid {kind} value `{value}`"
    std::string message() const;

    bool operator==(const CssError& other) const;
};

template <typename T>
using CssResult = Result<T, CssError>;

// The interface of every CSS value type: one parse, one canonical print.
template <typename T>
concept CssValue = requires(const T& v, std::string_view text) {
    { T::parse_css(text) } -> std::same_as<CssResult<T>>;
    { v.to_css() } -> std::same_as<std::string>;
};

// At most three decimals, halves away from zero, no trailing zeros, no exponent; "0" for NaN and -0.
std::string fmt_num(float x);

// Split at separators outside quotes and at parenthesis depth zero. Parts are views into `text`.
std::vector<std::string_view> split_ws(std::string_view text);
std::vector<std::string_view> split_commas(std::string_view text);
std::vector<std::string_view> split_slash(std::string_view text);
// Declaration pieces at ";" outside quotes and parentheses, untrimmed and with empty pieces kept.
std::vector<std::string_view> split_semicolons(std::string_view text);

// Absolute units (q, pt, pc, in, cm, mm) to CSS pixels; nothing for any other unit.
std::optional<float> absolute_px(std::string_view unit, float value);

// "50%" gives scale × 0.5, "none" gives 0, a plain decimal number gives itself. May be non-finite.
std::optional<float> parse_number_or_percent(std::string_view text, float scale);

// ---- Text conventions shared by the value parsers ----

// Is `c` (a Unicode scalar value) in the Unicode White_Space set?
bool is_css_ws(char32_t c);

// Decode one UTF-8 scalar at `pos`, advancing it; invalid bytes decode as U+FFFD, one byte each.
char32_t decode_utf8(std::string_view text, std::size_t& pos);

// Remove leading and trailing Unicode white space.
std::string_view trim_ws(std::string_view text);
// Remove leading Unicode white space only.
std::string_view ltrim_ws(std::string_view text);

// The white space of CSS syntax itself (TAB, LF, FF, CR, SPACE; not VT), as tokens and escapes see it.
bool is_ascii_ws(char c);

// A character that may continue an identifier: ASCII letter, digit, "-", "_", or any non-ASCII byte.
bool is_ident_char(char c);

// The value of one hexadecimal digit, or -1.
int hex_value(char c);

// Lower-case the ASCII letters only.
std::string ascii_lower(std::string_view text);
bool ascii_iequals(std::string_view a, std::string_view b);

// A decimal number in the whole of `text` (no trimming), correctly rounded to a 32-bit float. Also
// accepts "inf", "infinity" and "nan" in any case; the result may therefore be non-finite.
std::optional<float> parse_decimal(std::string_view text);

// An integer in the whole of `text`: optional sign ("-" only when signed), at least one digit, in range.
std::optional<std::int64_t> parse_integer(std::string_view text, std::int64_t min, std::int64_t max);

}  // namespace design_core
