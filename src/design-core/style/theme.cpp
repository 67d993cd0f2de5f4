/*
 * Keeps named style tokens with per-mode overrides and converts them to and from CSS text. Reading
 * splits the text into items, picks out the `:root` and `[data-theme=...]` blocks, and feeds their
 * declarations through the public setters, so trimming and the containment check apply there as
 * well. Writing checks each token again and escapes whatever could end the surrounding style
 * element. References such as `var(--x)` are located by one scanner, shared by listing, renaming,
 * dependency search and substitution. Substitution recurses through the base token list under a
 * depth limit and a budget that one resolving call shares across its branches.
 */
#include "design-core/style/theme.h"

#include <algorithm>

#include "design-core/color/color.h"
#include "design-core/css/declarations.h"
#include "design-core/css/length.h"
#include "design-core/css/quote.h"
#include "design-core/css/syntax.h"
#include "design-core/css/value.h"
#include "design-core/css/var.h"

namespace design_core {

namespace {

// The pointer refers into the vector, so adding or erasing tokens can leave it dangling. With
// duplicate names in a hand-built list, the first one is found.
Token* find_token(std::vector<Token>& tokens, std::string_view name) {
    auto it = std::find_if(tokens.begin(), tokens.end(), [&](const Token& t) { return t.name == name; });
    return it == tokens.end() ? nullptr : &*it;
}

const Token* find_token(const std::vector<Token>& tokens, std::string_view name) {
    auto it = std::find_if(tokens.begin(), tokens.end(), [&](const Token& t) { return t.name == name; });
    return it == tokens.end() ? nullptr : &*it;
}

// Sets or appends (name, trimmed value) in a token list; true when the list changed.
bool put(std::vector<Token>& tokens, std::string_view name, std::string_view value) {
    // Comparison happens after trimming, so a value that differs only in outer white space does
    // not count as a change. An overwritten token keeps its place in the list.
    std::string_view v = trim_ws(value);
    if (Token* t = find_token(tokens, name)) {
        if (t->value == v) return false;
        t->value = std::string(v);
        return true;
    }
    tokens.push_back(Token{std::string(name), std::string(v)});
    return true;
}

Mode* find_mode(std::vector<Mode>& modes, std::string_view name) {
    auto it = std::find_if(modes.begin(), modes.end(), [&](const Mode& m) { return m.name == name; });
    return it == modes.end() ? nullptr : &*it;
}

// Plain range tests keep the answer independent of the locale, and a UTF-8 byte that is negative
// as a char is simply false, where std::isalnum would need a cast first.
bool is_ascii_alnum(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// A letter or digit in the Unicode sense. ASCII exactly; beyond it every character except white space,
// controls, and the punctuation and symbol blocks that names plausibly meet (Latin-1 signs, general
// and supplemental punctuation, CJK punctuation, the replacement character).
// FIXME: exact General_Category needs a Unicode property table (ICU is not linked into this library).
bool is_letter_or_digit(char32_t c) {
    if (c < 0x80) return is_ascii_alnum(static_cast<char>(c));
    if (is_css_ws(c) || c < 0xA0) return false;
    // The excepted code points are letters, superscript digits and fractions lying among the
    // Latin-1 signs; 0xD7 and 0xF7 are the multiplication and division signs amid accented
    // letters.
    if ((c >= 0xA1 && c <= 0xBF && c != 0xAA && c != 0xB2 && c != 0xB3 && c != 0xB5 && c != 0xB9 &&
         c != 0xBA && c != 0xBC && c != 0xBD && c != 0xBE) ||
        c == 0xD7 || c == 0xF7)
        return false;
    // The gaps are deliberate in effect: 0x3004 to 0x3007 includes the ideographic iteration mark
    // and zero, and 0xFF10 to 0xFF19 are the fullwidth digits, so these pass as letters or digits.
    if ((c >= 0x2000 && c <= 0x206F) || (c >= 0x2E00 && c <= 0x2E7F) || (c >= 0x3000 && c <= 0x3003) ||
        (c >= 0x3008 && c <= 0x3020) || c == 0x30FB || c == 0xFFFD || (c >= 0xFE10 && c <= 0xFE6F) ||
        (c >= 0xFF01 && c <= 0xFF0F) || (c >= 0xFF1A && c <= 0xFF20))
        return false;
    return true;
}

// `find_var` from byte `from` on, judging the character before a match in the whole text.
std::optional<std::size_t> find_var_from(std::string_view text, std::size_t from) {
    for (std::size_t i = from; i + 4 <= text.size(); ++i) {
        if (!ascii_iequals(text.substr(i, 4), "var(")) continue;
        if (i == 0) return i;
        // Looks at the whole text even when the scan began at `from`, so resuming in mid-word
        // cannot create a false match. In "calc(var(--a))" the match is at 5, after "("; in
        // "my-var(" the hyphen rules it out.
        char before = text[i - 1];
        if (!is_ascii_alnum(before) && before != '-') return i;
    }
    return std::nullopt;
}

// The name of the call at `at` ("var(" there): from after "var(" up to the first "," or ")", as the
// untrimmed slice.
std::string_view raw_name(std::string_view text, std::size_t at) {
    std::size_t start = at + 4;
    std::size_t end = text.find_first_of(",)", start);
    // An unclosed call yields everything up to the end of the text, so a caller that advances by
    // the slice's length finishes there.
    if (end == std::string_view::npos) end = text.size();
    return text.substr(start, end - start);
}

// Running totals passed by reference through the recursion. Depth alone does not bound the work,
// because references can multiply: if the text uses --a twice, --a uses --b twice and --b is
// "1px", that is already 2 + 4 = 6 substitutions.
struct Budget {
    std::size_t substitutions = 0;
    std::size_t bytes = 0;
};

// All or nothing: one call that cannot be resolved makes the entire text fail. A token that refers
// to itself, directly or through others, has no special check; it ends when the depth or the
// budget runs out.
std::optional<std::string> resolve(const Theme& theme, std::string_view text, int depth, Budget& budget) {
    if (depth > MAX_TOKEN_DEPTH) return std::nullopt;
    std::string out;
    std::size_t pos = 0;
    while (true) {
        auto at = find_var_from(text, pos);
        if (!at) {
            out.append(text.substr(pos));
            break;
        }
        out.append(text.substr(pos, *at - pos));
        auto call = VarCall::parse(text, *at);
        if (!call) return std::nullopt;
        // Counted before descending, so nested calls see the outer ones already charged.
        if (++budget.substitutions > MAX_SUBSTITUTIONS) return std::nullopt;
        std::optional<std::string> inner;
        // An existing token takes precedence over the fallback, even when its value then fails to
        // resolve. The fallback serves just for a name the theme lacks; with neither, `inner`
        // stays empty and the resolution fails.
        if (auto value = theme.get(call->name)) {
            inner = resolve(theme, *value, depth + 1, budget);
        } else if (call->fallback) {
            inner = resolve(theme, *call->fallback, depth + 1, budget);
        }
        if (!inner) return std::nullopt;
        // Text is charged again at each level it is copied through. In the example of --a and --b,
        // four copies of "1px" cost 12 bytes and two of "1px 1px" cost 14, giving 26.
        budget.bytes += inner->size();
        if (budget.bytes > MAX_RESOLVED_BYTES) return std::nullopt;
        out.append(*inner);
        // Scanning continues in the source text after the call, so the inserted result, already
        // resolved by the recursion, is not scanned again.
        pos = call->end;
    }
    return out;
}

// "</" would end the style element the theme block is written into. "<\/" reads as "</" again, inside
// and outside strings, and is what the reader turns back.
constexpr std::string_view kSealedTagOpen = "<\\/";

// The backslash goes between the two characters: "a</b" becomes "a<\/b". A "<" or "/" standing
// alone is left as it is.
std::string seal_value(std::string_view value) {
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        out.push_back(value[i]);
        if (value[i] == '<' && i + 1 < value.size() && value[i + 1] == '/') out.push_back('\\');
    }
    return out;
}

std::string unseal_value(std::string_view value) {
    std::string out;
    std::size_t pos = 0;
    while (true) {
        auto at = value.find(kSealedTagOpen, pos);
        if (at == std::string_view::npos) break;
        out.append(value.substr(pos, at - pos));
        out.append("</");
        pos = at + kSealedTagOpen.size();
    }
    out.append(value.substr(pos));
    return out;
}

}  // namespace

// Keeps list order and drops an unfit token without reporting it, so the output can hold fewer
// declarations than the list.
void write_tokens(std::string& out, const std::vector<Token>& tokens) {
    for (const Token& t : tokens) {
        // Neither can come in through `set`; a theme built by hand must still not break its block.
        if (!is_token_name(t.name) || !is_contained_value(t.value)) continue;
        out.append("  ").append(t.name).append(": ").append(seal_value(t.value)).append(";\n");
    }
}

// The mode name as a double-quoted CSS string that ends neither itself nor the style element. Only
// line breaks need hexadecimal escapes; everything else is escaped by a backslash before it, which
// every reader of CSS strings undoes.
std::string quote_mode_name(std::string_view name) {
    std::string out = "\"";
    for (std::size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        if (c == '\n' || c == '\r' || c == '\f') {
            // The space ends the hexadecimal escape. A line feed followed by "b" gives "\a b";
            // without the space, "\ab" would read as a single escape for another character.
            out.append(c == '\n' ? "\\a " : c == '\r' ? "\\d " : "\\c ");
            continue;
        }
        // A slash needs its backslash just after "<", so "a/b" stays readable while "</" becomes
        // "<\/".
        if (c == '"' || c == '\\' || (c == '/' && i > 0 && name[i - 1] == '<')) out.push_back('\\');
        out.push_back(c);
    }
    out.push_back('"');
    return out;
}

namespace {

// The mode of a '[data-theme="name"]' selector (double or single quotes, or a bare name); nothing for
// any other selector.
std::optional<std::string> mode_selector(std::string_view head) {
    // Expects a head already trimmed and free of comments, and insists that the brackets enclose
    // all of it, so "html[data-theme=x]" is not taken.
    if (head.size() < 2 || head.front() != '[' || head.back() != ']') return std::nullopt;
    std::string_view inner = trim_ws(head.substr(1, head.size() - 2));
    if (!inner.starts_with("data-theme")) return std::nullopt;
    // 10 is the length of "data-theme". Requiring "=" next turns away longer attribute names and
    // operators such as "~=".
    inner = trim_ws(inner.substr(10));
    if (!inner.starts_with('=')) return std::nullopt;
    inner = trim_ws(inner.substr(1));
    if (inner.empty()) return std::nullopt;
    char quote = inner.front();
    if (quote != '"' && quote != '\'') return unescape_css(inner);
    for (std::size_t i = 1; i < inner.size(); ++i) {
        // Steps over the escaped character, so an escaped quote does not close the string.
        if (inner[i] == '\\') {
            ++i;
        } else if (inner[i] == quote) {
            // Text after the closing quote means a different selector, such as a case flag in
            // `"dark" i` or a second attribute test, so it is refused instead of being read as the
            // plain mode.
            if (!trim_ws(inner.substr(i + 1)).empty()) return std::nullopt;
            return unescape_css(inner.substr(1, i - 1));
        }
    }
    return std::nullopt;
}

// The (name, value) declarations of a block: split at ";" outside strings and brackets, escapes
// honoured; names stripped of comments.
std::vector<std::pair<std::string, std::string>> block_declarations(std::string_view block) {
    std::vector<std::pair<std::string, std::string>> out;
    // Splits at the first colon, so later colons stay in the value, as in "--u: url(data:x)". A
    // piece without a colon is dropped. Sealed tag openings in the value are turned back here,
    // before the setters see it.
    auto take = [&](std::string_view piece) {
        auto colon = piece.find(':');
        if (colon == std::string_view::npos) return;
        std::string name(trim_ws(strip_comments(piece.substr(0, colon))));
        out.emplace_back(std::move(name), unseal_value(trim_ws(piece.substr(colon + 1))));
    };
    char quote = 0;
    long depth = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i < block.size(); ++i) {
        char c = block[i];
        // Tested before the quote state, so an escape hides the next character both inside and
        // outside strings.
        if (c == '\\') {
            ++i;
        } else if (quote != 0) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '/' && i + 1 < block.size() && block[i + 1] == '*') {
            auto end = block.find("*/", i + 2);
            // Lands on the closing slash, which the loop's own increment then passes. A comment
            // that is never closed swallows the rest of the block.
            i = end == std::string_view::npos ? block.size() : end + 1;
        } else if (c == '(' || c == '[' || c == '{') {
            ++depth;
        } else if (c == ')' || c == ']' || c == '}') {
            // A stray closer can take the depth below zero. The test for ";" is therefore `depth
            // <= 0`: after "a: 1)" the next semicolon still ends the declaration.
            --depth;
        } else if (c == ';' && depth <= 0) {
            take(block.substr(start, i - start));
            start = i + 1;
        }
    }
    // The last declaration may lack its semicolon.
    if (start < block.size()) take(block.substr(start));
    return out;
}

// Expects lower-case input, which is why the mixed-case system font name is listed in lower case.
bool is_generic_family(std::string_view lower) {
    static constexpr std::string_view kGeneric[] = {
        "serif",     "sans-serif", "monospace",     "cursive",           "fantasy",
        "system-ui", "ui-serif",   "ui-sans-serif", "ui-monospace",      "ui-rounded",
        "math",      "emoji",      "-apple-system", "blinkmacsystemfont"};
    return std::find(std::begin(kGeneric), std::end(kGeneric), lower) != std::end(kGeneric);
}

std::string_view trim_quotes(std::string_view text) {
    while (!text.empty() && (text.front() == '"' || text.front() == '\'')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == '"' || text.back() == '\'')) text.remove_suffix(1);
    return text;
}

}  // namespace

// ---- Theme ----

std::optional<std::string_view> Theme::get(std::string_view name) const {
    // The view points into the token's own string, so it holds until that token or the list is
    // changed.
    if (const Token* t = find_token(tokens, name)) return std::string_view(t->value);
    return std::nullopt;
}

// False covers both a refused value and one equal to what is stored, so the result says whether
// the theme changed, not whether the value was accepted.
bool Theme::set(std::string_view name, std::string_view value) {
    if (!is_contained_value(trim_ws(value))) return false;
    return put(tokens, name, value);
}

bool Theme::set_in_mode(std::string_view mode, std::string_view name, std::string_view value) {
    // Checked before the mode is looked up, so a refused value does not leave a new, empty mode
    // behind.
    if (!is_contained_value(trim_ws(value))) return false;
    Mode* m = find_mode(modes, mode);
    if (!m) {
        modes.push_back(Mode{std::string(mode), {}});
        m = &modes.back();
    }
    return put(m->overrides, name, value);
}

void Theme::remove(std::string_view name) {
    auto named = [&](const Token& t) { return t.name == name; };
    // Also clears out modes that have no overrides left, including those that were empty
    // beforehand. Values that refer to the removed name are not touched.
    std::erase_if(tokens, named);
    for (Mode& m : modes) std::erase_if(m.overrides, named);
    std::erase_if(modes, [](const Mode& m) { return m.overrides.empty(); });
}

// Flattens one mode into a theme without modes: overrides replace base values in place, and names
// known just to the mode are appended. An unknown mode gives the base tokens.
Theme Theme::in_mode(std::string_view mode) const {
    Theme out;
    out.tokens = tokens;
    for (const Mode& m : modes) {
        if (m.name != mode) continue;
        for (const Token& o : m.overrides) put(out.tokens, o.name, o.value);
    }
    return out;
}

bool Theme::extend_missing(const Theme& other) {
    bool changed = false;
    for (const Token& t : other.tokens) {
        if (find_token(tokens, t.name)) continue;
        tokens.push_back(t);
        changed = true;
    }
    for (const Mode& om : other.modes) {
        for (const Token& o : om.overrides) {
            // Looked up afresh for each override, so a mode added for the first one is found for
            // the next. A mode is created when there is something to put in it, so an empty mode
            // in `other` is not carried over.
            Mode* m = find_mode(modes, om.name);
            if (m && find_token(m->overrides, o.name)) continue;
            if (!m) {
                modes.push_back(Mode{om.name, {}});
                m = &modes.back();
            }
            changed |= put(m->overrides, o.name, o.value);
        }
    }
    return changed;
}

// The decision rests on the base list: the old name must be there and the new one must not. Both
// views must point outside this theme's own strings, because names and values are overwritten
// while the views are still being compared.
bool Theme::rename(std::string_view old_name, std::string_view new_name) {
    if (old_name == new_name || find_token(tokens, new_name) || !find_token(tokens, old_name)) return false;
    auto apply = [&](std::vector<Token>& list) {
        for (Token& t : list) {
            if (t.name == old_name) t.name = std::string(new_name);
            // Rewrites values in the base list and in the modes alike, so references follow the
            // token to its new name.
            t.value = rename_references(t.value, old_name, new_name);
        }
    };
    apply(tokens);
    for (Mode& m : modes) apply(m.overrides);
    return true;
}

// Walks references transitively with a stack. With --a set to "var(--b)", the value "var(--a)"
// uses --b. Only base values are followed, not mode overrides, and fallback references count too.
bool Theme::uses(std::string_view value, std::string_view token) const {
    std::vector<std::string> stack = references(value);
    std::vector<std::string> seen;
    while (!stack.empty()) {
        std::string name = std::move(stack.back());
        stack.pop_back();
        if (name == token) return true;
        // Skipping names already expanded is what makes the walk end on circular references.
        if (std::find(seen.begin(), seen.end(), name) != seen.end()) continue;
        if (const Token* t = find_token(tokens, name)) {
            std::vector<std::string> more = references(t->value);
            stack.insert(stack.end(), std::make_move_iterator(more.begin()),
                         std::make_move_iterator(more.end()));
        }
        seen.push_back(std::move(name));
    }
    return false;
}

std::optional<std::string> Theme::resolve_depth(std::string_view value, int depth) const {
    // Each call begins with a fresh budget; just the depth is carried in from the caller.
    Budget budget;
    return resolve(*this, value, depth, budget);
}

std::string Theme::resolve_known(std::string_view value) const {
    std::string out;
    std::size_t pos = 0;
    while (true) {
        auto at = find_var_from(value, pos);
        if (!at) {
            out.append(value.substr(pos));
            break;
        }
        out.append(value.substr(pos, *at - pos));
        // Offset 3 is the "(" of "var(". If it has no partner, the remainder is copied unchanged
        // and the scan stops.
        auto close = matching_paren(value, *at + 3);
        if (!close) {
            out.append(value.substr(*at));
            break;
        }
        std::string_view call = value.substr(*at, *close + 1 - *at);
        // Each outermost call succeeds or fails by itself. With --a as "1px" and --b unset,
        // "var(--a) var(--b)" becomes "1px var(--b)". A failure deep inside leaves the outer call
        // as written.
        if (auto r = resolve_depth(call, 0)) {
            out.append(*r);
        } else {
            out.append(call);
        }
        pos = *close + 1;
    }
    return out;
}

std::string Theme::to_css() const {
    std::string out = ":root {\n";
    write_tokens(out, tokens);
    out.append("}");
    for (const Mode& m : modes) {
        out.append("\n[data-theme=").append(quote_mode_name(m.name)).append("] {\n");
        write_tokens(out, m.overrides);
        out.append("}");
    }
    return out;
}

Theme Theme::from_css(std::string_view text) {
    Theme theme;
    std::string_view rest = text;
    while (true) {
        rest = trim_ws(rest);
        if (rest.empty()) break;
        Item item = next_item(rest);
        rest = item.rest;
        // Statements without a block carry no tokens.
        if (!item.block) continue;
        std::string head(trim_ws(strip_comments(item.head)));
        if (head == ":root") {
            for (auto& [name, value] : block_declarations(*item.block)) {
                if (is_token_name(name)) theme.set(name, value);
            }
        } else if (auto mode = mode_selector(head)) {
            // The mode is recorded before its declarations are read, so an empty block still
            // yields a mode, matching the empty blocks that `to_css` writes. Repeated blocks for
            // one mode merge, with later values winning.
            if (!find_mode(theme.modes, *mode)) theme.modes.push_back(Mode{*mode, {}});
            for (auto& [name, value] : block_declarations(*item.block)) {
                if (is_token_name(name)) theme.set_in_mode(*mode, name, value);
            }
        }
    }
    return theme;
}

Theme Theme::from_declarations(const std::vector<std::pair<std::string, std::string>>& pairs) {
    Theme theme;
    for (const auto& [name, value] : pairs) {
        // Pairs with an unfit name or value are skipped silently; for a repeated name the last
        // accepted value stays.
        if (is_token_name(name)) theme.set(name, value);
    }
    return theme;
}

// ---- Token kinds ----

TokenKind TokenKind::of(std::string_view name, std::string_view value) {
    // The name decides first, and 7 is the length of the shortest prefix tested. Order matters
    // below: "--font-weight-" must precede the broader "--font-", and the special "--text-" forms
    // must precede the plain one.
    if (name.size() >= 7) {
        std::string n = ascii_lower(name);
        auto starts = [&](std::string_view p) { return std::string_view(n).starts_with(p); };
        if (n == "--color" || starts("--color-")) return Color;
        if (starts("--font-weight-")) return FontWeight;
        if (starts("--font-") || starts("--default-font-family") || starts("--default-mono-font-family"))
            return FontFamily;
        if (starts("--text-") && std::string_view(n).ends_with("--line-height")) return LineHeight;
        if (starts("--leading-")) return LineHeight;
        if (starts("--text-shadow-")) return Shadow;
        // Searching from 2 skips the leading dashes. So "--text-lg--line-height" was caught above
        // as LineHeight, "--text-lg--letter-spacing" is Other, and "--text-lg" goes on to
        // FontSize.
        if (starts("--text-") && n.find("--", 2) != std::string::npos) return Other;
        if (starts("--text-")) return FontSize;
        if (starts("--tracking-")) return LetterSpacing;
        if (starts("--spacing")) return Spacing;
        if (starts("--radius")) return Radius;
        if (starts("--shadow-") || starts("--inset-shadow-") || starts("--drop-shadow-")) return Shadow;
        if (starts("--container-") || starts("--breakpoint-") || starts("--width-") || starts("--size-"))
            return Size;
        if (starts("--opacity-")) return Opacity;
    }
    std::string_view v = trim_ws(value);
    // Reached when the name tells nothing. The namespace is spelled out because plain `Color`
    // names the token kind in this scope.
    if (design_core::Color::parse(v).ok()) return Color;
    auto dim = Dim::parse_css(v);
    // Keywords and values with a percentage do not count as spacing and fall through to Other.
    if (dim.ok() && !dim->is_keyword() && !dim->has_percent()) return Spacing;
    return Other;
}

// ---- Free functions ----

std::vector<std::string> references(std::string_view value) {
    std::vector<std::string> out;
    std::size_t pos = 0;
    while (auto at = find_var_from(value, pos)) {
        std::string_view name = raw_name(value, *at);
        std::string_view trimmed = trim_ws(name);
        if (!trimmed.empty()) out.emplace_back(trimmed);
        // Resumes after the name, not after the call, so references in fallbacks are found:
        // "var(--a, var(--b))" gives --a and --b. Duplicates are kept.
        pos = *at + 4 + name.size();
    }
    return out;
}

std::string rename_references(std::string_view text, std::string_view old_name, std::string_view new_name) {
    std::string out;
    std::size_t pos = 0;
    while (auto at = find_var_from(text, pos)) {
        std::string_view name = raw_name(text, *at);
        std::size_t name_start = *at + 4;
        out.append(text.substr(pos, name_start - pos));
        std::string_view trimmed = trim_ws(name);
        if (!trimmed.empty() && trimmed == old_name) {
            // `trimmed` is a view into `name`, so the pointer difference is the count of leading
            // white space. Renaming --a to --b in "var( --a , 1px)" has a lead of 1 and gives
            // "var( --b , 1px)", spacing intact. Whole names are compared, so --a-x is untouched.
            std::size_t lead = static_cast<std::size_t>(trimmed.data() - name.data());
            out.append(name.substr(0, lead));
            out.append(new_name);
            out.append(name.substr(lead + trimmed.size()));
        } else {
            out.append(name);
        }
        pos = name_start + name.size();
    }
    out.append(text.substr(pos));
    return out;
}

std::optional<std::size_t> find_var(std::string_view text) {
    return find_var_from(text, 0);
}

bool is_token_name(std::string_view text) {
    if (text.size() <= 2 || !text.starts_with("--")) return false;
    for (std::size_t pos = 2; pos < text.size();) {
        // `decode_utf8` moves `pos` past the character it reads, which is why the loop has no step
        // of its own.
        char32_t c = decode_utf8(text, pos);
        if (!is_letter_or_digit(c) && c != '-' && c != '_') return false;
    }
    return true;
}

std::optional<std::string> first_family(std::string_view value) {
    // Without a comma `find` returns npos, and the minimum turns that into the full length.
    std::string_view first = value.substr(0, std::min(value.find(','), value.size()));
    // Trimmed outside the quotes and again inside them: `" Open Sans ", serif` gives Open Sans.
    std::string_view name = trim_ws(trim_quotes(trim_ws(first)));
    if (name.empty() || name.starts_with("var(") || is_generic_family(ascii_lower(name))) return std::nullopt;
    for (std::string_view word : split_ws(name)) {
        for (std::size_t pos = 0; pos < word.size();) {
            char32_t c = decode_utf8(word, pos);
            // One unexpected character rejects the name as a whole, with no attempt at the next
            // family in the list.
            if (!is_letter_or_digit(c) && c != '-') return std::nullopt;
        }
    }
    return std::string(name);
}

}  // namespace design_core
