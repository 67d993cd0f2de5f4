#pragma once
// CSS strings in the values we print between double quotes (font family names, url() references):
// writing them so that no held text can end the string early, and reading escapes back (css-syntax-3
// §4.3.7 "consume an escaped code point").

#include <string>
#include <string_view>
#include <vector>

namespace design_core {

// The text between double quotes. '"', '\' and the line breaks (LF, CR, FF) are written as hexadecimal
// escapes, as are an apostrophe or white space at either end (which reading would otherwise strip), so
// the printed string holds no quote or backslash of its own and splitting it stays trivial.
std::string quote_css_string(std::string_view text);

// Every backslash escape resolved: hexadecimal escapes (with their one optional white-space character),
// an escaped line break dropped (a string's line continuation), any other escaped character kept as
// itself; a backslash at the very end is dropped. Zero, surrogates and values past U+10FFFF give U+FFFD.
std::string unescape_css(std::string_view text);

// `text` without the double quotes and apostrophes at either end (any number, in any mix); a quote at the
// end that a backslash escapes stays.
std::string_view strip_quotes(std::string_view text);

// One Unicode scalar value appended as UTF-8.
void append_utf8(std::string& out, char32_t c);

// A hexadecimal escape from its first digit at `pos` (just after the backslash): up to six digits and
// the one white-space character that may end them (CR LF counting as one), `pos` advanced past both.
// Zero, surrogates and values past U+10FFFF give U+FFFD.
char32_t consume_hex_escape(std::string_view text, std::size_t& pos);

// `split_commas` that also honours backslash escapes: an escaped quote neither opens nor closes a string,
// and an escaped comma does not split.
std::vector<std::string_view> split_commas_escaped(std::string_view text);

}  // namespace design_core
