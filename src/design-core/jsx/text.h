#pragma once
// Text helpers of the evaluator: Unicode scalar values of UTF-8 strings and letter case tests.

#include <algorithm>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace design_core::jsx {

// Is the text one of the options (compared exactly)?
inline bool one_of(std::string_view text, std::initializer_list<std::string_view> options) {
    return std::find(options.begin(), options.end(), text) != options.end();
}

// Does the text start with an upper-case (lower-case) letter, ASCII or any Unicode one?
bool starts_upper_case(std::string_view text);
bool starts_lower_case(std::string_view text);
bool is_upper_case(char32_t c);

// One scalar value decoded at `pos` (advanced; invalid bytes read as U+FFFD), and one appended as UTF-8.
char32_t decode_character(std::string_view text, size_t& pos);
void append_character(std::string& out, char32_t c);

// The characters (Unicode scalar values) of a UTF-8 text, each as its own UTF-8 string; invalid bytes read
// as U+FFFD.
std::vector<std::string> characters(std::string_view text);
size_t character_count(std::string_view text);

}  // namespace design_core::jsx
