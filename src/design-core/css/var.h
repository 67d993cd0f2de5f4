#pragma once
// Two raw-text operations of the CSS syntax layer: the parenthesis that closes a given one, and the
// split of a var() call into its custom-property name and its fallback. Neither tokenises the text.

#include <cstddef>
#include <optional>
#include <string_view>

namespace design_core {

// The byte index of the ")" that closes the parenthesis at `open` (normally an opening one), or nothing
// when the text ends first. Every parenthesis counts, also inside quoted strings. Iterative: any depth.
std::optional<std::size_t> matching_paren(std::string_view text, std::size_t open);

// One call 'var(--name, fallback)'. The slices refer to the text that was parsed.
struct VarCall {
    std::string_view name;                    // up to the first top-level comma, trimmed; form not checked
    std::optional<std::string_view> fallback; // after that comma, trimmed; empty for 'var(--a,)'
    std::size_t end = 0;                      // just past the closing parenthesis

    // `start` is the index of the "v" of a "var(" the caller has already found; it is not re-checked.
    // Nothing when the call never closes. A nested call in the fallback is left as text.
    static std::optional<VarCall> parse(std::string_view text, std::size_t start);

    bool operator==(const VarCall&) const = default;
};

}  // namespace design_core
