#pragma once
// The design tokens of one document: base token values and named modes that override some of them;
// resolving var() references against them, and the theme block, the CSS text in which a theme is stored,
// copied and exported.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace design_core {

// One custom property: a name beginning with "--" (compared exactly) and its CSS value text.
struct Token {
    std::string name;
    std::string value;

    bool operator==(const Token&) const = default;
};

// A named set of alternative token values; a subtree enters it through its "data-theme" attribute.
struct Mode {
    std::string name;
    std::vector<Token> overrides;

    bool operator==(const Mode&) const = default;
};

// Resolution gives up (answers nothing) past these, so that a few short tokens referring to each other
// many times over cannot make one resolution build an enormous text: the bytes substituted for var()
// calls, counted at every level of one resolution, and the number of calls replaced. Text outside the
// calls is copied and not counted, so a long value without references resolves to itself.
inline constexpr std::size_t MAX_RESOLVED_BYTES = 4 << 20;
inline constexpr std::size_t MAX_SUBSTITUTIONS = 1024;
// The longest chain of references that resolves.
inline constexpr int MAX_TOKEN_DEPTH = 16;

struct Theme {
    std::vector<Token> tokens;  // base values, in creation order, names unique
    std::vector<Mode> modes;    // in creation order, names unique

    // The base value of a token.
    std::optional<std::string_view> get(std::string_view name) const;
    // Sets a base value (trimmed), appending the token when missing. A value that could end its
    // declaration or block when written (`is_contained_value`) is refused. True when the theme changed.
    bool set(std::string_view name, std::string_view value);
    // Sets a mode's override, creating the mode when missing; refuses values as `set` does.
    bool set_in_mode(std::string_view mode, std::string_view name, std::string_view value);
    // Removes the base token and its overrides in every mode; drops the modes left without overrides.
    void remove(std::string_view name);
    // The base tokens with the overrides of the named mode applied, as a theme without modes.
    Theme in_mode(std::string_view mode) const;
    // Takes over the base tokens and mode overrides this theme lacks. True when anything was added.
    bool extend_missing(const Theme& other);
    // Renames a base token, its overrides and every reference to it in every value. False, with nothing
    // changed, when the names are equal, the new name is taken or the old one is not a base token.
    bool rename(std::string_view old_name, std::string_view new_name);
    // Does the value refer to the token, directly or through other base tokens?
    bool uses(std::string_view value, std::string_view token) const;
    // The value with every var() call replaced by what it refers to, at `depth` of a chain (callers pass
    // 0). Nothing for a missing token without fallback, an unclosed call, a chain longer than
    // MAX_TOKEN_DEPTH, a cycle, or past MAX_RESOLVED_BYTES or MAX_SUBSTITUTIONS.
    std::optional<std::string> resolve_depth(std::string_view value, int depth) const;
    // The value with the calls that resolve replaced and the others left as written.
    std::string resolve_known(std::string_view value) const;

    // The theme block: ":root { … }" with the base tokens, then one "[data-theme="…"] { … }" per mode.
    std::string to_css() const;
    // Reads a theme block (or any sheet text) back: the ":root" blocks give base tokens and the
    // '[data-theme="…"]' blocks modes. Declarations that are not tokens, and other rules, are skipped.
    static Theme from_css(std::string_view text);
    // The tokens among (name, value) pairs, applied in order with `set`.
    static Theme from_declarations(const std::vector<std::pair<std::string, std::string>>& pairs);

    bool operator==(const Theme&) const = default;
};

// One "  name: value;" line per token, leaving out any token whose name or value would end its block.
void write_tokens(std::string& out, const std::vector<Token>& tokens);
// The mode name as a double-quoted CSS string that ends neither itself nor a style element.
std::string quote_mode_name(std::string_view name);

// What a token holds, judged from its name first and its value second; the application groups tokens
// by kind and offers the fitting ones in each property's picker.
struct TokenKind {
    enum class Value : std::uint8_t {
        Color,
        FontFamily,
        FontSize,
        FontWeight,
        LineHeight,
        LetterSpacing,
        Spacing,
        Radius,
        Shadow,
        Size,
        Opacity,
        Other,
    };
    using enum Value;

    Value value = Other;

    constexpr TokenKind() = default;
    constexpr TokenKind(Value v) : value(v) {}  // NOLINT: implicit, so `TokenKind k = TokenKind::Color;`

    static TokenKind of(std::string_view name, std::string_view value);

    friend constexpr bool operator==(TokenKind a, TokenKind b) { return a.value == b.value; }
};

// The token names the value's var() calls refer to, fallbacks included, in order, duplicates kept.
std::vector<std::string> references(std::string_view value);
// The text with every var() reference to `old_name` (also in fallbacks) naming `new_name` instead.
std::string rename_references(std::string_view text, std::string_view old_name, std::string_view new_name);
// The byte index of the first "var(" (any ASCII case) at the start or after a character that is not an
// ASCII letter, digit or "-".
std::optional<std::size_t> find_var(std::string_view text);
// Longer than two bytes, "--" first, then only letters, digits (Unicode), "-" and "_".
bool is_token_name(std::string_view text);
// The first family name of a font-family value, unquoted; nothing for generic families, var() and
// names with characters other than letters, digits and "-".
std::optional<std::string> first_family(std::string_view value);

}  // namespace design_core
