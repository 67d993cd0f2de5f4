#pragma once
// Text preparation: the string that is shaped and broken into lines, made from a node's source text by
// white-space processing (css-text-3 §4) and text-transform (css-text-3 §2.1), and the two small tables
// the paragraph layout reads about a prepared paragraph: where a line may break and how many characters
// precede each byte.
//
// All offsets are UTF-8 byte offsets. Line feed is the only hard line break. Malformed UTF-8 is read one
// invalid byte at a time: each counts as one character and is written to the prepared text as U+FFFD,
// so prepared text is always well-formed.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "design-core/css/keywords.h"

namespace design_core {

// A prepared text with its offset map: one entry per source byte plus one; entry i is the prepared
// offset of source byte i (a byte inside a character maps like the start of the next one), the last
// entry the prepared length. The map never decreases.
struct PreparedText {
    std::string text;
    std::vector<std::size_t> map;
};

// White space collapsed or preserved by `white_space`, then `transform` applied to the whole string
// (full Unicode case mappings of the root locale, with the final-sigma rule for lowercase).
std::string prepare_text(std::string_view text, WhiteSpace white_space, TextTransform transform);

// The same in one pass that records where each source byte lands. Lowercase maps each character alone
// (a capital sigma always becomes σ); capitalize is the result of `prepare_text` whenever that has the
// same byte length.
PreparedText prepare_text_with_map(std::string_view text, WhiteSpace white_space, TextTransform transform);

// Appends `ch` with `transform` applied to it alone: full upper- or lower-case mapping, or for
// capitalize the upper-case mapping of an alphanumeric `ch` that does not follow one.
void push_transformed(std::string& out, char32_t ch, TextTransform transform, bool after_alnum);

// The Alphabetic property or a numeric general category (Nd, Nl, No).
bool is_alphanumeric(char32_t ch);

// Is `offset` the start of a character or the end of the text (not inside a character, not beyond)?
bool is_char_boundary(std::string_view text, std::size_t offset);

// One entry per byte plus one: the number of characters that begin before that byte.
std::vector<std::uint32_t> char_offsets(std::string_view text);

// The byte offsets, ascending, of the characters of one paragraph (no line feeds) before which a line
// may break; never 0 or the text length.
std::vector<std::size_t> break_opportunities(std::string_view text);

}  // namespace design_core
