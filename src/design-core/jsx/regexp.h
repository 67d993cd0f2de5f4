#pragma once
// Regular expressions with ECMAScript's syntax and meaning (ECMA-262 §22.2) on ICU's engine. The pattern is
// translated where the two syntaxes differ (ASCII \d \w \b, ECMAScript's \s, `.` `^` `$` under the m and s
// flags, identity escapes, `[^]`, named groups), and every match runs under a time and a backtracking-stack
// limit, so a pattern that backtracks without end stops with a named outcome instead of hanging.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "design-core/base/result.h"
#include "design-core/jsx/text.h"

namespace design_core::jsx {

struct RegExpFlags {
    bool has_indices = false;  // d
    bool global = false;       // g
    bool ignore_case = false;  // i
    bool multiline = false;    // m
    bool dot_all = false;      // s
    bool unicode = false;      // u or v
    bool unicode_sets = false; // v
    bool sticky = false;       // y

    // The flags of a literal or of `new RegExp`; none for an unknown or repeated letter.
    static std::optional<RegExpFlags> parse(std::string_view letters);
    // The canonical letters, in the order of the `flags` accessor ("dgimsuvy").
    std::string letters() const;
};

// An ECMAScript pattern in ICU's syntax, with its capturing groups (all numbered: named groups become plain
// groups and their names are kept here).
struct IcuPattern {
    std::string text;
    uint32_t groups = 0;
    std::vector<std::pair<std::string, uint32_t>> names;  // in the pattern's order
    // ICU's number for each group (1 to `groups`), when the translation added groups of its own; empty when
    // the numbers are the same.
    std::vector<uint32_t> icu_groups;
    uint32_t icu_total = 0;  // every group ICU numbers, the translation's own included
    // A group under a quantifier that holds capturing groups. ECMAScript clears the captures of each
    // iteration as the next begins (ECMA-262 §22.2.2.3.1 RepeatMatcher, step 4), where ICU keeps the last
    // capture each group made: a capture that starts before the last iteration is one ECMAScript cleared.
    struct Repeat {
        uint32_t span = 0;             // ICU's group spanning the last iteration
        std::vector<uint32_t> inner;   // ICU's groups nested in it (captures and inner spans)
    };
    std::vector<Repeat> repeats;  // outermost first
};

// Fails with a message when the pattern is no ECMAScript pattern the translation can carry over.
Result<IcuPattern, std::string> translate_pattern(std::string_view source, const RegExpFlags& flags);

// One match: code unit positions in the subject; groups 1 to n, absent when the group took no part.
struct RegExpMatch {
    size_t start = 0;
    size_t end = 0;
    std::vector<std::optional<std::pair<size_t, size_t>>> groups;
};

enum class MatchOutcome : uint8_t { Found, NotFound, TooCostly };

// The limits every match runs under: ICU's match-time units (roughly milliseconds) and the bytes of its
// backtracking stack.
inline constexpr int32_t REGEXP_TIME_LIMIT = 2000;
inline constexpr int32_t REGEXP_STACK_LIMIT = 8 << 20;

class RegExp {
public:
    static Result<std::shared_ptr<const RegExp>, std::string> compile(std::string_view source, std::string_view flags);
    ~RegExp();
    RegExp(const RegExp&) = delete;
    RegExp& operator=(const RegExp&) = delete;

    const RegExpFlags& flags() const { return flags_; }
    uint32_t groups() const { return pattern_.groups; }
    const std::vector<std::pair<std::string, uint32_t>>& names() const { return pattern_.names; }

    // Matching over one subject, which must outlive the search.
    class Search {
    public:
        Search(const RegExp& regexp, const CodeUnits& subject);
        ~Search();
        Search(const Search&) = delete;
        Search& operator=(const Search&) = delete;
        // The leftmost match starting at code unit `from` or later (only exactly at `from` when the
        // expression is sticky and `anchored`); `from` no further than the subject's end.
        MatchOutcome find(size_t from, RegExpMatch& out, bool anchored = true);

    private:
        struct State;
        std::unique_ptr<State> state_;
    };

private:
    RegExp() = default;
    struct Compiled;
    RegExpFlags flags_;
    IcuPattern pattern_;
    std::unique_ptr<Compiled> compiled_;
};

}  // namespace design_core::jsx
