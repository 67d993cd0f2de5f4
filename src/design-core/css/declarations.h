#pragma once
// Declaration lists as written in a style attribute, and the test that keeps stored text from ending the
// declaration, the block or the element it is written into.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace design_core {

// (property name, value), both owned.
using DeclarationList = std::vector<std::pair<std::string, std::string>>;

// Split a declaration list at the ";" outside quotes and parentheses (no escapes, no comments) and cut
// each piece at its first ":". Names and values are trimmed; pieces without a colon or with an empty name
// are dropped; an empty value is kept. Never fails.
DeclarationList parse_declarations(std::string_view text);

// Can `value` be written after "name: " and read back as exactly this value, both by
// `parse_declarations` and by a CSS parser? False when it holds a ";", "{" or "}" outside strings and
// brackets, a closing bracket without its opening one, or an unclosed string, bracket or comment, read
// either way (with and without backslash escapes and comments).
bool is_contained_value(std::string_view value);

// Is `name` usable as a stored property name: non-empty, and only ASCII letters, digits, "-", "_" and
// non-ASCII characters? Anything else (":", white space, quotes, brackets) could end the declaration.
bool is_plain_property_name(std::string_view name);

}  // namespace design_core
