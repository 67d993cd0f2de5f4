#pragma once
// HTML character references: a short fixed list of named references and the decimal and hexadecimal
// numeric forms (HTML Standard §13.1.4). Everything else stays exactly as written.

#include <string>
#include <string_view>

namespace design_core::html {

// `text` with its character references replaced by the characters they stand for. A reference ends in
// ";" and names at most 11 bytes; unknown names, numbers that are no Unicode scalar value and malformed
// numbers are left as written. A text without "&" comes back as an unchanged copy.
std::string decode_entities(std::string_view text);

// The same, appended to `out`.
void append_decoded(std::string& out, std::string_view text);

}  // namespace design_core::html
