/*
 * Cuts raw CSS text into items and declarations and builds the selectors of nested rules.
 * declarations() drives the scan: skip_separators finds the start of an item, next_item cuts it,
 * and declaration() reads the head of an item that has no block. None of these recognises
 * comments, so strip_comments has to run first. Items are slices of the input and need it to stay
 * alive, while a Declaration owns its strings.
 */
#include "design-core/css/syntax.h"

#include "design-core/css/value.h"

namespace design_core {

namespace {

bool has_ws(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        if (is_css_ws(decode_utf8(text, pos))) return true;
    }
    return false;
}

// Index of the "}" closing the block whose "{" is at `open`, honouring strings and backslash escapes.
std::optional<std::size_t> block_end(std::string_view text, std::size_t open) {
    char quote = 0;
    std::size_t depth = 0;
    for (std::size_t i = open; i < text.size(); ++i) {
        char c = text[i];
        // The skipped character may be a quote or a brace, which must change neither the string
        // state nor the depth.
        if (c == '\\') {
            ++i;
        } else if (quote != 0) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '{') {
            ++depth;
        } else if (c == '}') {
            // text[open] is "{", so depth is already 1 when the first "}" is met and the unsigned
            // counter cannot wrap before the match returns.
            if (--depth == 0) return i;
        }
    }
    return std::nullopt;
}

}  // namespace

std::string strip_comments(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    char quote = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        if (c == '\\') {
            // The pair is copied whole, so an escaped quote does not switch the string state. With
            // a backslash at the very end, substr yields one byte and i passes the end, which
            // stops the loop.
            out.append(text.substr(i, 2));
            i += 2;
            continue;
        }
        if (quote != 0) {
            if (c == quote) quote = 0;
            out.push_back(c);
            ++i;
            continue;
        }
        if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
            auto end = text.find("*/", i + 2);
            out.push_back(' ');
            i = end == std::string_view::npos ? text.size() : end + 2;
            continue;
        }
        out.push_back(c);
        ++i;
    }
    return out;
}

std::string_view skip_separators(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t at = pos;
        char32_t c = decode_utf8(text, pos);
        if (!is_css_ws(c) && c != ';') return text.substr(at);
    }
    return text.substr(text.size());
}

Item next_item(std::string_view text) {
    char quote = 0;
    long depth = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (quote != 0) {
            if (c == '\\') {
                ++i;
            } else if (c == quote) {
                quote = 0;
            }
            continue;
        }
        switch (c) {
            case '"':
            case '\'': quote = c; break;
            case '(':
            case '[': ++depth; break;
            case ')':
            case ']': --depth; break;
            case '\\': ++i; break;
            case ';':
                // A ";" within brackets is content, as in url(data:image/png;base64,AAAA). Testing
                // for above zero means that a stray ")" does not stop later semicolons from ending
                // items.
                if (depth > 0) break;
                [[fallthrough]];
            case '}': return Item{text.substr(0, i), std::nullopt, text.substr(i + 1)};
            case '{': {
                auto end = block_end(text, i);
                // An unclosed block runs to the end of the input and leaves nothing to scan.
                if (!end) return Item{text.substr(0, i), text.substr(i + 1), text.substr(text.size())};
                return Item{text.substr(0, i), text.substr(i + 1, *end - i - 1), text.substr(*end + 1)};
            }
            default: break;
        }
    }
    return Item{text, std::nullopt, text.substr(text.size())};
}

std::optional<Declaration> declaration(std::string_view text) {
    // The first colon divides name from value, so later ones, as in a URL, stay in the value.
    auto colon = text.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    std::string_view name = trim_ws(text.substr(0, colon));
    if (name.empty() || has_ws(name)) return std::nullopt;
    bool custom = name.size() > 1 && name.starts_with("--");

    Declaration decl;
    decl.name = custom ? std::string(name) : ascii_lower(name);
    std::string_view value = trim_ws(text.substr(colon + 1));
    // White space around the word is allowed, so "red ! important" counts. Any other text after
    // the last "!" leaves the value whole.
    auto bang = value.rfind('!');
    if (bang != std::string_view::npos && ascii_iequals(trim_ws(value.substr(bang + 1)), "important")) {
        decl.important = true;
        value = trim_ws(value.substr(0, bang));
    }
    // An empty value is meaningful only for custom properties: "--x:" is kept and "color:" is
    // refused.
    if (value.empty() && !custom) return std::nullopt;
    decl.value = std::string(value);
    return decl;
}

std::vector<Declaration> declarations(std::string_view block) {
    std::vector<Declaration> out;
    std::string_view rest = block;
    while (true) {
        rest = skip_separators(rest);
        if (rest.empty()) break;
        Item item = next_item(rest);
        if (!item.block) {
            if (auto decl = declaration(item.head)) out.push_back(std::move(*decl));
        }
        // The rest is always shorter than the non-empty text that was scanned, so the loop ends.
        rest = item.rest;
    }
    return out;
}

std::optional<std::string> nest_selector(std::string_view parent, std::string_view nested) {
    // Declared outside the branch because p may point into it until the function returns.
    std::string wrapped;
    std::string_view p = parent;
    // Wrapping makes the parent act as one unit. With parent ".a, .b", the nested "&:hover"
    // becomes ":is(.a, .b):hover"; plain substitution would apply :hover to .b alone.
    if (split_commas(parent).size() >= 2 || parent.find(' ') != std::string_view::npos) {
        wrapped = ":is(" + std::string(parent) + ")";
        p = wrapped;
    }
    std::string out;
    for (std::string_view part : split_commas(nested)) {
        if (!out.empty()) out += ", ";
        if (part.find('&') == std::string_view::npos) {
            out.append(p).append(" ").append(part);
        } else {
            for (char c : part) {
                if (c == '&') {
                    out.append(p);
                } else {
                    out.push_back(c);
                }
                // Checked within the loop, so growth stops soon after a replacement crosses the
                // limit and not only once the whole part is expanded.
                if (out.size() > MAX_NESTED_SELECTOR_BYTES) return std::nullopt;
            }
        }
        if (out.size() > MAX_NESTED_SELECTOR_BYTES) return std::nullopt;
    }
    return out;
}

}  // namespace design_core
