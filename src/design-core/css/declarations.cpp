/*
 * Splits style text into owned name and value pairs, and judges whether stored text can go back
 * into such a list without spilling out of its place. The splitter is lenient and drops pieces it
 * cannot use, while the two checks give a plain yes or no. The value check scans the same text
 * twice, once per way of reading it, and both scans must pass.
 */
#include "design-core/css/declarations.h"

#include "design-core/css/value.h"

namespace design_core {

namespace {

// One reading of a value. `css` reads it as a CSS parser does (backslash escapes, comments, strings
// that a line break ends); otherwise as `parse_declarations` does (quotes only, no escapes).
bool balanced(std::string_view v, bool css) {
    // The closers still owed, innermost last, so "([)]" fails at ")" because "]" is on top.
    std::string closers;
    char quote = 0;
    for (std::size_t i = 0; i < v.size(); ++i) {
        char c = v[i];
        // Tested before the quote state, since an escape counts inside strings and outside them.
        if (css && c == '\\') {
            // A backslash at the very end would escape whatever the writer puts after the value.
            if (i + 1 == v.size()) return false;
            ++i;
            continue;
        }
        if (quote != 0) {
            if (css && (c == '\n' || c == '\r' || c == '\f')) return false;
            if (c == quote) quote = 0;
            continue;
        }
        if (css && c == '/' && i + 1 < v.size() && v[i + 1] == '*') {
            std::size_t end = v.find("*/", i + 2);
            if (end == std::string_view::npos) return false;
            // Leaves `i` on the final "/", and the loop's own step moves past it.
            i = end + 1;
            continue;
        }
        switch (c) {
            case '"':
            case '\'':
                quote = c;
                break;
            case '(':
                closers.push_back(')');
                break;
            case '[':
                closers.push_back(']');
                break;
            case '{':
                // A block may not open at the top level, but inside brackets it is tracked like
                // the other pairs.
                if (closers.empty()) return false;
                closers.push_back('}');
                break;
            case ')':
            case ']':
            case '}':
                if (closers.empty() || closers.back() != c) return false;
                closers.pop_back();
                break;
            case ';':
                if (closers.empty()) return false;
                break;
            default:
                break;
        }
    }
    return quote == 0 && closers.empty();
}

}  // namespace

DeclarationList parse_declarations(std::string_view text) {
    DeclarationList out;
    auto take = [&](std::string_view piece) {
        // Only the first colon cuts, so "background: url(a:b)" keeps "url(a:b)" whole.
        auto colon = piece.find(':');
        if (colon == std::string_view::npos) return;
        std::string_view name = trim_ws(piece.substr(0, colon));
        if (name.empty()) return;
        out.emplace_back(std::string(name), std::string(trim_ws(piece.substr(colon + 1))));
    };
    for (std::string_view piece : split_semicolons(text)) take(piece);
    return out;
}

bool is_contained_value(std::string_view value) {
    // Either reading can miss what the other sees. In "a\" the plain one finds a closed string,
    // while the CSS one takes the last quote as escaped and the string as still open.
    return balanced(value, false) && balanced(value, true);
}

bool is_plain_property_name(std::string_view name) {
    if (name.empty()) return false;
    for (char c : name) {
        // A plain char may be signed, which would make non-ASCII bytes negative and fail the 0x80
        // test.
        auto u = static_cast<unsigned char>(c);
        bool ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '-' ||
                  u == '_' || u >= 0x80;
        if (!ok) return false;
    }
    return true;
}

}  // namespace design_core
