// Media queries (mediaqueries-4) and supports conditions (css-conditional-3 §6) for the one fixed
// environment of an import. Every text arriving here is outside text: nested conditions stop at
// MAX_CSS_NESTING, and a condition nested deeper never matches.

#include <cmath>

#include "design-core/css/value.h"
#include "design-core/css/var.h"
#include "design-core/stylesheet/stylesheet.h"

namespace design_core {

namespace {

// Absolute slack for float rounding in "at least", "at most" and "equal" comparisons, as when 16/9
// is compared with a width divided by a height. Strict "<" and ">" do without it.
constexpr float TOLERANCE = 0.001f;

std::optional<float> number(std::string_view text) { return parse_decimal(trim_ws(text)); }

// Doubles as the test of whether a feature is numeric: `plain_feature` sends names without an
// answer here to `discrete`. A feature that answers 0 is false when written without a value, so
// "(grid)" fails and "(color)" holds.
std::optional<float> numeric_value(std::string_view name, const MediaEnv& env) {
    if (name == "width" || name == "device-width") return env.width;
    if (name == "height" || name == "device-height") return env.height;
    if (name == "aspect-ratio" || name == "device-aspect-ratio") return env.width / env.height;
    if (name == "resolution" || name == "device-pixel-ratio" || name == "-webkit-device-pixel-ratio") {
        return env.resolution;
    }
    if (name == "color") return 8.0f;
    if (name == "grid" || name == "monochrome" || name == "color-index") return 0.0f;
    return std::nullopt;
}

std::optional<float> resolution_dppx(std::string_view text) {
    // "dppx" has to be tested before the bare "x" further down, since it ends in "x" too. All
    // units come out as dots per px: "192dpi" gives 192 / 96 = 2, the same as "2x".
    if (text.ends_with("dppx")) return number(text.substr(0, text.size() - 4));
    if (text.ends_with("dpi")) {
        auto v = number(text.substr(0, text.size() - 3));
        if (!v) return std::nullopt;
        return *v / 96.0f;
    }
    if (text.ends_with("x")) return number(text.substr(0, text.size() - 1));
    return number(text);
}

// The feature's value read the way its kind is written.
std::optional<float> feature_value(std::string_view base, std::string_view value) {
    if (base == "width" || base == "height" || base == "device-width" || base == "device-height") {
        return length_px(value);
    }
    if (base == "resolution") return resolution_dppx(value);
    if (base == "aspect-ratio" || base == "device-aspect-ratio") return ratio(value);
    // Device pixel ratios and colour counts are written as bare numbers, without a unit.
    return number(value);
}

// mediaqueries-4 §4: discrete features, answered for a desktop screen.
bool discrete(std::string_view name, std::optional<std::string_view> value, const MediaEnv& env) {
    // `without_value` answers the bare form, such as "(hover)". With a value, the text must equal
    // one of the listed words exactly; `media_matches` has lowered the case before it gets here.
    auto one_of = [&](std::initializer_list<std::string_view> matching, bool without_value) {
        if (!value) return without_value;
        for (auto m : matching) {
            if (*value == m) return true;
        }
        return false;
    };
    if (name == "hover" || name == "any-hover") return one_of({"hover"}, true);
    if (name == "pointer" || name == "any-pointer") return one_of({"fine"}, true);
    if (name == "update") return one_of({"fast"}, true);
    if (name == "scripting") return one_of({"enabled"}, true);
    if (name == "prefers-color-scheme") return one_of({env.dark ? "dark" : "light"}, true);
    if (name == "orientation") return one_of({env.width >= env.height ? "landscape" : "portrait"}, false);
    if (name == "color-gamut") return one_of({"srgb", "p3"}, false);
    if (name == "display-mode") return one_of({"browser"}, false);
    if (name == "forced-colors" || name == "inverted-colors") return one_of({"none"}, false);
    if (name == "dynamic-range" || name == "video-dynamic-range") return one_of({"standard"}, false);
    if (name == "overflow-block" || name == "overflow-inline") return one_of({"scroll"}, false);
    if (name == "prefers-contrast" || name == "prefers-reduced-motion" || name == "prefers-reduced-transparency" ||
        name == "prefers-reduced-data") {
        return one_of({"no-preference"}, false);
    }
    return false;
}

// Handles "name: value" and the bare "name". For "min-width: 600px" the base becomes "width" and
// the comparison "at least", so a width of 1280 holds because 1280 >= 599.999.
bool plain_feature(std::string_view text, const MediaEnv& env) {
    std::string_view name = text;
    std::optional<std::string_view> value;
    if (auto colon = text.find(':'); colon != std::string_view::npos) {
        name = trim_ws(text.substr(0, colon));
        value = trim_ws(text.substr(colon + 1));
    }
    enum class Cmp { AtLeast, AtMost, Equal } cmp = Cmp::Equal;
    std::string_view base = name;
    struct Prefix {
        std::string_view text;
        Cmp cmp;
    };
    for (const Prefix& p : {Prefix{"min-", Cmp::AtLeast}, Prefix{"max-", Cmp::AtMost},
                            Prefix{"-webkit-min-", Cmp::AtLeast}, Prefix{"-webkit-max-", Cmp::AtMost}}) {
        // The prefix counts only when a numeric feature remains after it, so "min-hover" keeps its
        // full name and fails in `discrete`. The lookup serves to recognise the name, which is why
        // a default environment will do.
        if (name.starts_with(p.text) && numeric_value(name.substr(p.text.size()), MediaEnv{})) {
            base = name.substr(p.text.size());
            cmp = p.cmp;
            break;
        }
    }
    auto f = numeric_value(base, env);
    if (!f) return discrete(name, value, env);
    if (!value) return *f != 0.0f;
    auto v = feature_value(base, *value);
    // A value that can't be read makes the feature false, whichever comparison was asked for.
    if (!v) return false;
    switch (cmp) {
        case Cmp::AtLeast: return *f >= *v - TOLERANCE;
        case Cmp::AtMost: return *f <= *v + TOLERANCE;
        case Cmp::Equal: return std::fabs(*f - *v) < TOLERANCE;
    }
    return false;
}

// mediaqueries-4 §2.4.4: '400px <= width <= 700px' and its relatives.
bool range_feature(std::string_view text, const MediaEnv& env) {
    // Splitting on the operators leaves one operand more than there are operators, so `operands[i
    // + 1]` below stays in range. "400px <= width <= 700px" gives three operands and two "<=", and
    // each neighbouring pair must hold: at width 500, 400 <= 500 and 500 <= 700.
    std::vector<std::string_view> operands;
    std::vector<std::string_view> ops;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c != '<' && c != '>' && c != '=') continue;
        operands.push_back(trim_ws(text.substr(start, i - start)));
        // "<=" and ">=" are taken as one operator; the index then moves past the "=" so that it is
        // not read as an operator of its own.
        std::size_t len = (c != '=' && i + 1 < text.size() && text[i + 1] == '=') ? 2 : 1;
        ops.push_back(text.substr(i, len));
        i += len - 1;
        start = i + 1;
    }
    operands.push_back(trim_ws(text.substr(start)));

    auto value = [&](std::string_view operand) -> std::optional<float> {
        if (operand == "width") return env.width;
        if (operand == "height") return env.height;
        if (operand == "resolution") return env.resolution;
        if (operand == "aspect-ratio") return env.width / env.height;
        // Lengths come before ratios; a text such as "16/9" is left for `ratio` to divide.
        if (auto px = length_px(operand)) return px;
        return ratio(operand);
    };
    for (std::size_t i = 0; i < ops.size(); ++i) {
        auto l = value(operands[i]);
        auto r = value(operands[i + 1]);
        // An operand that is neither a known name nor a readable value fails the whole range.
        if (!l || !r) return false;
        bool holds = ops[i] == "<"    ? *l < *r
                     : ops[i] == ">"  ? *l > *r
                     : ops[i] == "<=" ? *l <= *r + TOLERANCE
                     : ops[i] == ">=" ? *l >= *r - TOLERANCE
                                      : std::fabs(*l - *r) < TOLERANCE;
        if (!holds) return false;
    }
    return true;
}

// Nothing when the condition nests deeper than MAX_CSS_NESTING.
std::optional<bool> condition_at(std::string_view text, const MediaEnv& env, int depth) {
    if (depth > MAX_CSS_NESTING) return std::nullopt;
    text = trim_ws(text);
    bool negate = false;
    // Each "not" flips the flag, so two of them cancel out.
    while (text.starts_with("not")) {
        negate = !negate;
        text = trim_ws(text.substr(3));
    }
    std::vector<std::string_view> groups;
    bool any_or = false;
    bool malformed = false;
    std::string_view rest = text;
    while (true) {
        rest = ltrim_ws(rest);
        if (!rest.starts_with("(")) {
            malformed = true;
            break;
        }
        auto close = matching_paren(rest, 0);
        if (!close) {
            malformed = true;
            break;
        }
        // The group without its parentheses: in "(a) and (b)" the closing one is at index 2, so
        // one byte from index 1 is taken, "a".
        groups.push_back(rest.substr(1, *close - 1));
        rest = ltrim_ws(rest.substr(*close + 1));
        if (rest.empty()) break;
        if (rest.starts_with("and")) {
            rest.remove_prefix(3);
        } else if (rest.starts_with("or")) {
            rest.remove_prefix(2);
            any_or = true;
        } else {
            malformed = true;
            break;
        }
        if (rest.empty()) break;
    }
    if (malformed || groups.empty()) return negate;

    // The neutral start for each joining: true for "and", false for "or".
    bool result = !any_or;
    for (std::string_view group : groups) {
        std::string_view g = ltrim_ws(group);
        bool value;
        // No feature name known here begins with "n", so that letter can stand for a nested "not".
        if (g.starts_with("(") || g.starts_with("n")) {
            auto inner = condition_at(g, env, depth + 1);
            // Passed up as nothing instead of false, because an enclosing "not" would turn false
            // into a match.
            if (!inner) return std::nullopt;
            value = *inner;
        } else {
            value = feature(g, env);
        }
        if (any_or) {
            result = result || value;
        } else {
            result = result && value;
        }
    }
    // Comparing with the flag inverts the result exactly when the number of "not"s was odd.
    return result != negate;
}

// Declarations are not checked against a list of supported ones: each closed term counts as true,
// function forms such as "selector(…)" included. Thus "(display: grid)" holds and "not (display:
// grid)" does not. What can make a term false is a "not" inside a nested group.
std::optional<bool> supports_at(std::string_view text, int depth) {
    if (depth > MAX_CSS_NESTING) return std::nullopt;
    text = trim_ws(text);
    bool negate = false;
    // A space or parenthesis must follow, so a longer word that merely begins with "not" is not
    // taken for a negation.
    while (text.starts_with("not ") || text.starts_with("not(")) {
        negate = !negate;
        text = trim_ws(text.substr(3));
    }
    if (text.empty()) return !negate;

    bool any_term = false;
    bool any_or = false;
    bool all = true;
    bool any = false;
    std::string_view rest = text;
    while (true) {
        rest = ltrim_ws(rest);
        auto open = rest.find('(');
        if (open == std::string_view::npos) break;
        std::string name = ascii_lower(trim_ws(rest.substr(0, open)));
        auto close = matching_paren(rest, open);
        if (!close) break;
        bool value = true;
        std::string_view inner = ltrim_ws(rest.substr(open + 1, *close - open - 1));
        // Only an unnamed group can hold a nested condition; the contents of a named function are
        // not looked into.
        if (name.empty() && (inner.starts_with("(") || inner.starts_with("not"))) {
            auto nested = supports_at(inner, depth + 1);
            if (!nested) return std::nullopt;
            value = *nested;
        }
        any_term = true;
        all = all && value;
        any = any || value;
        rest = ltrim_ws(rest.substr(*close + 1));
        if (rest.starts_with("and")) {
            rest.remove_prefix(3);
        } else if (rest.starts_with("or")) {
            rest.remove_prefix(2);
            any_or = true;
        } else {
            break;
        }
    }
    // A text in which no closed term was found counts as true before negation.
    bool result = !any_term || (any_or ? any : all);
    return result != negate;
}

}  // namespace

std::optional<float> length_px(std::string_view text) {
    text = trim_ws(text);
    // One byte cannot hold a number and a unit, so "0" and its like are read directly.
    if (text.size() < 2) return number(text);
    auto scaled = [&](std::size_t unit_len, float factor) -> std::optional<float> {
        auto v = number(text.substr(0, text.size() - unit_len));
        if (!v) return std::nullopt;
        return *v * factor;
    };
    if (text.ends_with("px")) return scaled(2, 1.0f);
    // Must come before "em", which "rem" also ends in. Both count 16 px, the usual initial font
    // size, since media queries do not follow the page's own font sizes: "40em" is 640. Likewise
    // "12pt" is 16.
    if (text.ends_with("rem")) return scaled(3, 16.0f);
    if (text.ends_with("em")) return scaled(2, 16.0f);
    if (text.ends_with("pt")) return scaled(2, 1.3333334f);
    return number(text);
}

// "16/9" gives about 1.778; a text without a slash is read as a plain number.
std::optional<float> ratio(std::string_view text) {
    auto slash = text.find('/');
    if (slash == std::string_view::npos) return number(text);
    auto a = number(text.substr(0, slash));
    auto b = number(text.substr(slash + 1));
    if (!a || !b) return std::nullopt;
    return *a / *b;
}

bool feature(std::string_view text, const MediaEnv& env) {
    text = trim_ws(text);
    // "=" marks a range only when there is no colon, so "width = 600px" is split at its operator
    // while "width: 600px" goes to `plain_feature`.
    bool range = text.find('<') != std::string_view::npos || text.find('>') != std::string_view::npos ||
                 (text.find('=') != std::string_view::npos && text.find(':') == std::string_view::npos);
    return range ? range_feature(text, env) : plain_feature(text, env);
}

bool condition(std::string_view text, const MediaEnv& env) { return condition_at(text, env, 0).value_or(false); }

// Answers one query of a list: a media type, a condition, or a type followed by "and" and a
// condition. Keywords are compared in lower case, which `media_matches` provides.
bool media_query(std::string_view query, const MediaEnv& env) {
    std::string_view q = trim_ws(query);
    bool negate = false;
    if (q.size() > 4 && q.starts_with("only ")) {
        q = trim_ws(q.substr(5));
    } else if (q.starts_with("not ") && !ltrim_ws(q.substr(4)).starts_with("(")) {
        negate = true;
        q = trim_ws(q.substr(4));
    }
    bool result;
    if (q.starts_with("(") || q.starts_with("not")) {
        auto c = condition_at(q, env, 0);
        // Returns at once so that the final negation cannot turn a condition nested too deeply
        // into a match.
        if (!c) return false;
        result = *c;
    } else {
        std::size_t end = 0;
        while (end < q.size()) {
            std::size_t at = end;
            // Decoding has already moved `end` past the whitespace, so it is set back to where
            // that character begins.
            if (is_css_ws(decode_utf8(q, end))) {
                end = at;
                break;
            }
        }
        std::string_view type = q.substr(0, end);
        bool type_matches = type == "all" || type == "screen";
        std::string_view rest = trim_ws(q.substr(end));
        if (!rest.starts_with("and")) {
            // Without "and" nothing may follow the type.
            result = type_matches && rest.empty();
        } else {
            auto c = condition_at(trim_ws(rest.substr(3)), env, 0);
            if (!c) return false;
            result = type_matches && *c;
        }
    }
    return result != negate;
}

// An empty list matches, as in "@media { … }"; otherwise one matching query is enough.
bool media_matches(std::string_view list, const MediaEnv& env) {
    std::string_view trimmed = trim_ws(list);
    if (trimmed.empty()) return true;
    // A named local, because the queries are views and need the lowered text to outlive the loop.
    std::string lower = ascii_lower(trimmed);
    for (std::string_view query : split_commas(lower)) {
        if (media_query(query, env)) return true;
    }
    return false;
}

bool supports_matches(std::string_view text) { return supports_at(text, 0).value_or(false); }

}  // namespace design_core
