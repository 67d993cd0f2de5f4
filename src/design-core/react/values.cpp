/*
 * Turns CSS values into Tailwind class names by trying the named forms first and falling back to
 * square brackets. The class builders ask token, through token_rest, whether the value is a plain
 * variable reference in their namespace, then test fixed keywords, and finally hand the value to
 * bracketed, which passes it through arb so that it fits in one class name. For padding and
 * margin, sides first splits the shorthand with four and then builds each side through
 * length_class. No state is shared, so calls may come in any order.
 */
#include "design-core/react/values.h"

#include "design-core/css/value.h"

namespace design_core::react {

namespace {

// The rest of a token name after `space`, when the token has at least `min_size` bytes in that space.
std::optional<std::string> token_rest(std::string_view value, std::string_view space, std::size_t min_size) {
    // token trims and validates the reference, so a fallback such as var(--color-a, red) is
    // rejected here and the caller goes on to its next form.
    std::optional<std::string> name = token(value);
    if (!name || name->size() < min_size || !name->starts_with(space)) return std::nullopt;
    return name->substr(space.size());
}

bool is_sizing(std::string_view prefix) {
    for (std::string_view p : {"w", "h", "min-w", "max-w", "min-h", "max-h", "basis"}) {
        if (prefix == p) return true;
    }
    return false;
}

std::string join(std::string_view prefix, std::string_view rest) {
    std::string out(prefix);
    out += '-';
    out += rest;
    return out;
}

// The hint goes in front of the value unescaped, so it must already be valid class text, such as
// "color:" or an empty string.
std::string bracketed(std::string_view prefix, std::string_view hint, std::string_view value) {
    std::string out(prefix);
    out += "-[";
    out += hint;
    out += arb(value);
    out += ']';
    return out;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A decimal floating-point number: optional sign, digits with an optional fraction, optional exponent.
bool is_decimal(std::string_view text) {
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    // Digits on both sides of the point share one count, so "5." and ".5" pass while "." alone
    // fails.
    std::size_t digits = 0;
    while (i < text.size() && is_digit(text[i])) ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && is_digit(text[i])) ++i, ++digits;
    }
    if (digits == 0) return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        std::size_t exponent = 0;
        while (i < text.size() && is_digit(text[i])) ++i, ++exponent;
        if (exponent == 0) return false;
    }
    // Trailing text makes the test fail, so "4px" is not a number here.
    return i == text.size();
}

}  // namespace

std::optional<std::string> token(std::string_view value) {
    std::string_view text = trim_ws(value);
    if (text.size() < 5 || !text.starts_with("var(") || !text.ends_with(')')) return std::nullopt;
    // Five characters are dropped in all: the four of "var(" and the closing parenthesis.
    std::string_view inner = trim_ws(text.substr(4, text.size() - 5));
    if (inner.size() < 2 || !inner.starts_with("--")) return std::nullopt;
    // A space, parenthesis or comma means a fallback or a nested call, which a bare name cannot
    // express.
    if (inner.find_first_of(" (,") != std::string_view::npos) return std::nullopt;
    return std::string(inner);
}

// A class name cannot contain white space, so a run of it becomes one underscore, and a literal
// underscore is escaped to stay distinct. For example, a "b_c" becomes a_'b\_c'.
std::string arb(std::string_view value) {
    std::string_view text = trim_ws(value);
    std::string out;
    out.reserve(text.size());
    bool pending_space = false;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t start = pos;
        char32_t c = decode_utf8(text, pos);
        if (is_css_ws(c)) {
            pending_space = true;
            continue;
        }
        // The underscore is written only once another character follows, which collapses a run of
        // white space into one.
        if (pending_space) out += '_';
        pending_space = false;
        if (c == '_') {
            out += "\\_";
        } else if (c == '"') {
            out += '\'';
        } else {
            out.append(text.substr(start, pos - start));
        }
    }
    return out;
}

std::string property(std::string_view name, std::string_view value) {
    std::string out = "[";
    out += name;
    out += ':';
    out += arb(value);
    out += ']';
    return out;
}

std::optional<std::string> spacing_step(std::string_view value) {
    std::string_view text = trim_ws(value);
    if (text.size() < 6 || !text.starts_with("calc(") || !text.ends_with(')')) return std::nullopt;
    std::string_view inner = text.substr(5, text.size() - 6);
    std::size_t star = inner.find('*');
    if (star == std::string_view::npos) return std::nullopt;
    if (trim_ws(inner.substr(0, star)) != "var(--spacing)") return std::nullopt;
    std::string_view factor = trim_ws(inner.substr(star + 1));
    // Requiring the whole remainder to be a number rejects longer products: "calc(var(--spacing) *
    // 4)" gives "4", but a factor of "4 * 2" gives nothing.
    if (!is_decimal(factor)) return std::nullopt;
    return std::string(factor);
}

// Earlier tests win, so a theme name is preferred to a spacing multiple, and that to a keyword.
// Token and step tests trim the value, but the keyword comparisons need an exact match.
std::string length_class(std::string_view prefix, std::string_view value) {
    if (auto rest = token_rest(value, "--spacing-", 10)) return join(prefix, *rest);
    if (auto rest = token_rest(value, "--container-", 12)) return join(prefix, *rest);
    if (auto step = spacing_step(value)) return join(prefix, *step);
    if (value == "0" || value == "0px") return join(prefix, "0");
    if (value == "auto" && !prefix.starts_with("max")) return join(prefix, "auto");
    if (is_sizing(prefix)) {
        if (value == "100%") return join(prefix, "full");
        if (value == "fit-content") return join(prefix, "fit");
        if (value == "min-content") return join(prefix, "min");
        if (value == "max-content") return join(prefix, "max");
    }
    // The minus sign moves in front of the utility: "mt" with "-4px" gives "-mt-[4px]". Prefixes
    // starting with w or h keep it inside the brackets.
    if (value.starts_with('-') && !prefix.starts_with('w') && !prefix.starts_with('h')) {
        return "-" + bracketed(prefix, "", value.substr(1));
    }
    return bracketed(prefix, "", value);
}

std::string color_class(std::string_view prefix, std::string_view value) {
    if (auto rest = token_rest(value, "--color-", 8)) return join(prefix, *rest);
    if (value.empty()) return bracketed(prefix, "color:", value);
    if (value == "transparent") return join(prefix, "transparent");
    if (value == "currentcolor" || value == "currentColor") return join(prefix, "current");
    if (value.starts_with('#')) return bracketed(prefix, "", value);
    // The hint tells Tailwind that the value is a colour, since a prefix like "text" also serves
    // font sizes. A hex value is recognisable without it.
    return bracketed(prefix, "color:", value);
}

std::string scale_class(std::string_view prefix, std::string_view space, std::string_view hint,
                        std::string_view value) {
    if (auto rest = token_rest(value, space, 0)) return join(prefix, *rest);
    return bracketed(prefix, hint, value);
}

std::string border_width(std::string_view prefix, std::string_view value) {
    if (value == "0" || value == "0px") return join(prefix, "0");
    // The bare utility already means one pixel in Tailwind, so no suffix is added.
    if (value == "1px") return std::string(prefix);
    return bracketed(prefix, "", value);
}

std::string radius(std::string_view prefix, std::string_view value) {
    if (auto rest = token_rest(value, "--radius-", 9)) return join(prefix, *rest);
    if (value == "0" || value == "0px") return join(prefix, "none");
    return bracketed(prefix, "", value);
}

// Follows the CSS shorthand rule in which a missing side copies its opposite: "1px 2px 3px" gives
// 1px, 2px, 3px, 2px. No pieces, or more than four, give nullopt.
std::optional<std::array<std::string, 4>> four(std::string_view value) {
    std::vector<std::string_view> pieces = split_ws(value);
    auto piece = [&](std::size_t i) { return std::string(pieces[i]); };
    switch (pieces.size()) {
        case 1: return std::array{piece(0), piece(0), piece(0), piece(0)};
        case 2: return std::array{piece(0), piece(1), piece(0), piece(1)};
        case 3: return std::array{piece(0), piece(1), piece(2), piece(1)};
        case 4: return std::array{piece(0), piece(1), piece(2), piece(3)};
        default: return std::nullopt;
    }
}

std::vector<std::string> sides(std::string_view letter, std::string_view property_name,
                               std::string_view value) {
    std::optional<std::array<std::string, 4>> p = four(value);
    // A value that does not split into one to four pieces is kept whole as an arbitrary property.
    if (!p) return {property(property_name, value)};
    const auto& [top, right, bottom, left] = *p;
    std::string l(letter);
    // Sides are compared as text, so "0 0px" is not merged into one class but yields a y and an x
    // class, both ending in "-0".
    if (top == right && top == bottom && top == left) return {length_class(l, top)};
    if (top == bottom && right == left) return {length_class(l + "y", top), length_class(l + "x", right)};
    return {length_class(l + "t", top), length_class(l + "r", right), length_class(l + "b", bottom),
            length_class(l + "l", left)};
}

}  // namespace design_core::react
