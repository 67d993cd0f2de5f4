#pragma once
// Text helpers of the evaluator: the characters and UTF-16 code units of its strings, and letter case tests.
//
// The evaluator's strings are UTF-8, generalised to hold what ECMAScript strings hold: a surrogate without
// its partner (a code unit cut from an astral character by slicing) is kept as the three-byte form of its
// value, and a pair is always kept as the four-byte form of its character (WTF-8). Positions count UTF-16
// code units, as ECMAScript's do: an astral character such as an emoji counts 2.

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <optional>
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

// One character decoded at `pos` (advanced; a lone surrogate reads as its value, invalid bytes as U+FFFD),
// and one appended in the evaluator's form.
char32_t decode_character(std::string_view text, size_t& pos);
void append_character(std::string& out, char32_t c);

// The characters (code points, as ECMAScript's string iterator gives them: a lone surrogate is one) of a
// text, each as its own string; invalid bytes read as U+FFFD.
std::vector<std::string> characters(std::string_view text);

// ---- UTF-16 code units ----

bool is_ascii(std::string_view text);
// The number of UTF-16 code units of the text.
uint64_t utf16_length(std::string_view text);
std::u16string to_utf16(std::string_view text);
// Code units as evaluator text: pairs joined into their characters, lone surrogates kept.
std::string from_utf16(std::u16string_view units);
// Joins each lone high surrogate followed by a lone low one into the character they make, as concatenation
// does in ECMAScript; the text is left alone (and false answered) when it holds no such halves.
bool join_surrogate_halves(std::string& text);
// Each lone surrogate replaced by U+FFFD, for text that leaves the evaluator as UTF-8.
void replace_lone_surrogates(std::string& text);
// The texts' order by their code units (ECMA-262 §7.2.13), which differs from the bytes' where an astral
// character meets one from U+E000 to U+FFFF: negative, 0 or positive.
int compare_code_units(std::string_view a, std::string_view b);
// The code unit at `index`; none past the end. Walks the text without copying it.
std::optional<char16_t> code_unit_at(std::string_view text, uint64_t index);
// Whether the text holds a lone surrogate.
bool has_lone_surrogate(std::string_view text);

// The code units of one text: the text itself when it is ASCII (each byte a unit), otherwise its UTF-16
// form. Positions and lengths are code units throughout. An ASCII text is viewed, not copied: it must
// outlive this.
class CodeUnits {
public:
    static constexpr uint64_t npos = UINT64_MAX;

    explicit CodeUnits(std::string_view text);
    bool ascii() const { return ascii_; }
    uint64_t size() const { return ascii_ ? bytes_.size() : wide_.size(); }
    char16_t operator[](uint64_t i) const { return ascii_ ? static_cast<char16_t>(bytes_[i]) : wide_[i]; }
    // The ASCII text (when `ascii()`), or the UTF-16 form.
    std::string_view bytes() const { return bytes_; }
    std::u16string_view wide() const { return wide_; }
    // The units [from, to) as evaluator text.
    std::string slice(uint64_t from, uint64_t to) const;
    // The first (last) place at or after (at or before) `from` where `needle` stands; npos when none.
    uint64_t find(const CodeUnits& needle, uint64_t from) const;
    uint64_t rfind(const CodeUnits& needle, uint64_t from) const;
    bool matches_at(const CodeUnits& needle, uint64_t at) const;

private:
    bool ascii_;
    std::string_view bytes_;
    std::u16string wide_;
};

}  // namespace design_core::jsx
