#include "design-core/jsx/regexp.h"

#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/uniset.h>
#include <unicode/utext.h>

#include <algorithm>
#include <cstdio>

#include "design-core/jsx/text.h"

namespace design_core::jsx {

namespace {

// ECMAScript's character sets in ICU's syntax (ECMA-262 §22.2.2.9). The word and digit sets are ASCII and
// never widen under case folding, so they are wrapped in a case-sensitive group where they stand alone.
constexpr std::string_view DIGITS = "0-9";
constexpr std::string_view WORD = "A-Za-z0-9_";
// WhiteSpace and LineTerminator (ECMA-262 §12.2, §12.3).
constexpr std::string_view SPACE =
    "\\x{9}-\\x{D}\\x{20}\\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}\\x{3000}\\x{FEFF}";
constexpr std::string_view LINE_TERMINATORS = "\\x{A}\\x{D}\\x{2028}\\x{2029}";

std::string hex_char(char32_t c) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "\\x{%X}", static_cast<unsigned>(c));
    return buffer;
}

int hex_digit(char32_t c) {
    if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
    return -1;
}

bool is_digit(char32_t c) { return c >= '0' && c <= '9'; }
bool is_surrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// The UTF-16 code units of a character (one or two).
std::u16string units_of(char32_t c) {
    if (c < 0x10000) return std::u16string(1, static_cast<char16_t>(c));
    return {static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)), static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF))};
}

// Without the u flag a subject's surrogates are matched as characters of their own that stand for them (see
// RegExp::Search::State).
char32_t stand_in(char16_t surrogate) { return 0xF0000 + (surrogate - 0xD800u); }

// A class escape's set: its ICU items for use inside brackets, and whether it is negated.
struct ClassSet {
    std::string items;
    bool negated = false;
};

std::optional<ClassSet> class_escape(char32_t c) {
    switch (c) {
    case 'd': return ClassSet{std::string(DIGITS), false};
    case 'D': return ClassSet{std::string(DIGITS), true};
    case 'w': return ClassSet{std::string(WORD), false};
    case 'W': return ClassSet{std::string(WORD), true};
    case 's': return ClassSet{std::string(SPACE), false};
    case 'S': return ClassSet{std::string(SPACE), true};
    default: return std::nullopt;
    }
}

class Translator {
public:
    Translator(std::string_view source, const RegExpFlags& flags) : flags_(flags) {
        size_t pos = 0;
        while (pos < source.size()) chars_.push_back(decode_character(source, pos));
    }

    Result<IcuPattern, std::string> run() {
        count_groups();
        while (i_ < chars_.size()) {
            if (auto failure = atom()) return err(std::move(*failure));
        }
        if (!open_.empty()) return err(std::string("unterminated group"));
        out_.groups = group_total_;
        return std::move(out_);
    }

private:
    char32_t peek(size_t ahead = 0) const { return i_ + ahead < chars_.size() ? chars_[i_ + ahead] : 0; }
    bool at_end(size_t ahead = 0) const { return i_ + ahead >= chars_.size(); }
    void emit(std::string_view text) { out_.text += text; }
    void emit_literal(char32_t c) {
        if (!flags_.unicode && (c >= 0x10000 || is_surrogate(c))) {
            for (char16_t unit : units_of(c)) out_.text += hex_char(stand_in(unit));
            return;
        }
        if (flags_.ignore_case) {
            emit_caseless(c);
            return;
        }
        if (c < 0x80 && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || is_digit(c))) out_.text += static_cast<char>(c);
        else out_.text += hex_char(c);
    }

    // A character under the i flag: the characters that ECMAScript's Canonicalize (ECMA-262 §22.2.2.7.3)
    // makes equal to it, matched case-sensitively. ICU's own caseless matching folds fully ("ß" would match
    // "SS") and joins characters that ECMAScript keeps apart (the Kelvin sign and "k" without u).
    void emit_caseless(char32_t c) {
        auto key = [&](char32_t x) -> char32_t {
            if (flags_.unicode) return static_cast<char32_t>(u_foldCase(static_cast<UChar32>(x), U_FOLD_CASE_DEFAULT));
            if (x > 0xFFFF) return x;
            char32_t upper = static_cast<char32_t>(u_toupper(static_cast<UChar32>(x)));
            return x >= 0x80 && upper < 0x80 ? x : upper;
        };
        icu::UnicodeSet related(static_cast<UChar32>(c), static_cast<UChar32>(c));
        related.closeOver(USET_CASE_INSENSITIVE);
        related.removeAllStrings();
        std::string members;
        int count = 0;
        for (int32_t r = 0; r < related.getRangeCount(); ++r)
            for (UChar32 x = related.getRangeStart(r); x <= related.getRangeEnd(r); ++x)
                if (key(static_cast<char32_t>(x)) == key(c)) {
                    members += hex_char(static_cast<char32_t>(x));
                    ++count;
                }
        if (count <= 1) out_.text += "(?-i:" + hex_char(c) + ")";
        else out_.text += "(?-i:[" + members + "])";
    }

    // The capturing groups and their names, before translating: a back reference may point forward, and
    // whether `\k` is a reference depends on named groups anywhere in the pattern.
    //
    // A reference to a group that took no part matches the empty string in ECMAScript and fails in ICU. So when
    // the pattern holds references, every capturing group ends with an empty group of its own, its marker,
    // which is set exactly when ICU holds the group; a reference becomes `(?:\N|(?!\M))`, the group's text
    // when it is set and the empty string when it is not.
    //
    // A non-capturing group under a quantifier that holds captures gets a capturing group inside, spanning
    // the last iteration, so that the captures of earlier iterations can be cleared after the match. The
    // numbers ICU gives every group are reckoned here.
    void count_groups() {
        bool in_class = false;
        std::vector<uint32_t> open;  // indices into parens_
        std::vector<std::pair<uint32_t, bool>> events;  // (paren, opens) in the pattern's order
        for (size_t k = 0; k < chars_.size(); ++k) {
            char32_t c = chars_[k];
            if (c == '\\') {
                if (!in_class && k + 1 < chars_.size() && ((chars_[k + 1] >= '1' && chars_[k + 1] <= '9') || chars_[k + 1] == 'k'))
                    references_ = true;
                ++k;
                continue;
            }
            if (in_class) { if (c == ']') in_class = false; continue; }
            if (c == '[') { in_class = true; continue; }
            if (c == ')') {
                if (!open.empty()) {
                    parens_[open.back()].close = k;
                    parens_[open.back()].quantified = quantifier_at(k + 1);
                    events.emplace_back(open.back(), false);
                    open.pop_back();
                }
                continue;
            }
            if (c != '(') continue;
            Paren paren;
            paren.open = k;
            auto at = [&](size_t ahead) { return k + ahead < chars_.size() ? chars_[k + ahead] : 0; };
            if (at(1) != '?') {
                paren.kind = Paren::Capture;
            } else if (at(2) == '<' && at(3) != '=' && at(3) != '!') {
                paren.kind = Paren::Capture;
                has_names_ = true;
                std::string name;
                for (size_t j = k + 3; j < chars_.size() && chars_[j] != '>'; ++j) append_character(name, chars_[j]);
                all_names_.emplace_back(std::move(name), group_total_ + 1);
            } else {
                size_t j = k + 2;
                while (j < chars_.size() && (chars_[j] == 'i' || chars_[j] == 'm' || chars_[j] == 's' || chars_[j] == '-')) ++j;
                paren.kind = j < chars_.size() && chars_[j] == ':' ? Paren::Plain : Paren::Look;
                paren.behind = paren.kind == Paren::Look && at(2) == '<';
            }
            if (paren.kind == Paren::Capture) {
                paren.capture = ++group_total_;
                for (uint32_t o : open) parens_[o].holds_capture = true;
            }
            open.push_back(static_cast<uint32_t>(parens_.size()));
            events.emplace_back(static_cast<uint32_t>(parens_.size()), true);
            parens_.push_back(paren);
        }
        for (Paren& p : parens_) p.hidden = p.kind == Paren::Plain && p.quantified && p.holds_capture;
        uint32_t icu = 0;
        bool renumbered = references_;
        for (auto [index, opens] : events) {
            Paren& p = parens_[index];
            if (opens && p.kind == Paren::Capture) p.icu = ++icu;
            if (opens && p.hidden) p.icu = ++icu, renumbered = true;
            if (!opens && p.kind == Paren::Capture && references_) p.marker = ++icu;
        }
        for (const Paren& p : parens_) {
            if (p.kind == Paren::Capture) {
                icu_group_.push_back(p.icu);
                marker_group_.push_back(p.marker);
            }
            if (!p.holds_capture || !p.quantified || p.kind == Paren::Look || p.close == 0) continue;
            IcuPattern::Repeat repeat{p.icu, {}};
            // A capture in a lookbehind may start before its iteration: such captures are left as ICU holds them.
            auto behind = [&](const Paren& q) {
                for (const Paren& r : parens_)
                    if (r.behind && r.open > p.open && r.open < q.open && q.open < r.close) return true;
                return false;
            };
            for (const Paren& q : parens_)
                if (q.open > p.open && q.open < p.close && (q.kind == Paren::Capture || q.hidden) && !behind(q))
                    repeat.inner.push_back(q.icu);
            out_.repeats.push_back(std::move(repeat));
        }
        out_.icu_total = icu;
        if (renumbered) out_.icu_groups = icu_group_;
    }

    // Whether a quantifier starts at `k`: `*`, `+`, `?` or a braced count.
    bool quantifier_at(size_t k) const {
        if (k >= chars_.size()) return false;
        char32_t c = chars_[k];
        if (c == '*' || c == '+' || c == '?') return true;
        if (c != '{' || k + 1 >= chars_.size() || !is_digit(chars_[k + 1])) return false;
        size_t j = k + 1;
        while (j < chars_.size() && is_digit(chars_[j])) ++j;
        if (j < chars_.size() && chars_[j] == ',') {
            ++j;
            while (j < chars_.size() && is_digit(chars_[j])) ++j;
        }
        return j < chars_.size() && chars_[j] == '}';
    }

    // A reference to group `number` (1 to the total).
    std::string reference(uint32_t number) const {
        if (!references_ || marker_group_[number - 1] == 0) return "(?:\\" + std::to_string(icu_group_[number - 1]) + ")";
        return "(?:\\" + std::to_string(icu_group_[number - 1]) + "|(?!\\" + std::to_string(marker_group_[number - 1]) + "))";
    }

    // A group name after "<", up to ">"; none when malformed.
    std::optional<std::string> group_name() {
        std::string name;
        while (!at_end() && peek() != '>') {
            char32_t c = peek();
            if (c == '\\' || c == '(' || c == ')' || c == '<') return std::nullopt;
            append_character(name, c);
            ++i_;
        }
        if (at_end() || name.empty()) return std::nullopt;
        ++i_;  // ">"
        return name;
    }

    std::optional<std::string> atom() {
        char32_t c = peek();
        ++i_;
        switch (c) {
        case '\\': return escape();
        case '.':
            emit(flags_.dot_all ? "[\\x{0}-\\x{10FFFF}]" : "[^" + std::string(LINE_TERMINATORS) + "]");
            return std::nullopt;
        case '^':
            emit(flags_.multiline ? "(?:^|(?<=[" + std::string(LINE_TERMINATORS) + "]))" : "^");
            return std::nullopt;
        case '$':
            emit(flags_.multiline ? "(?=[" + std::string(LINE_TERMINATORS) + "]|\\z)" : "\\z");
            return std::nullopt;
        case '[': return character_class();
        case '(': return group();
        case ')': {
            if (open_.empty()) return std::string("unmatched ')'");
            const Paren& p = parens_[open_.back()];
            emit(p.kind == Paren::Capture && references_ ? "())" : p.hidden ? "))" : ")");
            open_.pop_back();
            return std::nullopt;
        }
        case '|': case '*': case '+': case '?':
            emit(std::string(1, static_cast<char>(c)));
            return std::nullopt;
        case '{':
            if (auto quantifier = braced_quantifier()) {
                emit(*quantifier);
                return std::nullopt;
            }
            if (flags_.unicode) return std::string("lone quantifier brackets");
            emit_literal(c);
            return std::nullopt;
        case '}': case ']':
            if (flags_.unicode) return std::string("lone quantifier brackets");
            emit_literal(c);
            return std::nullopt;
        default:
            emit_literal(c);
            return std::nullopt;
        }
    }

    // "{n}", "{n,}" or "{n,m}" after the "{" (consumed when it is one); none otherwise.
    std::optional<std::string> braced_quantifier() {
        size_t k = i_;
        std::string text = "{";
        auto digits = [&] {
            size_t start = k;
            while (k < chars_.size() && is_digit(chars_[k])) text += static_cast<char>(chars_[k++]);
            return k > start;
        };
        if (!digits()) return std::nullopt;
        if (k < chars_.size() && chars_[k] == ',') {
            text += ',';
            ++k;
            digits();
        }
        if (k >= chars_.size() || chars_[k] != '}') return std::nullopt;
        i_ = k + 1;
        return text + "}";
    }

    std::optional<std::string> group() {
        const uint32_t index = paren_index_++;
        open_.push_back(index);
        if (peek() != '?') {
            emit("(");
            return std::nullopt;
        }
        if (peek(1) == '<' && peek(2) != '=' && peek(2) != '!') {
            i_ += 2;
            auto name = group_name();
            if (!name) return std::string("invalid capture group name");
            for (const auto& [existing, number] : out_.names)
                if (existing == *name) return std::string("duplicate capture group name");
            out_.names.emplace_back(std::move(*name), parens_[index].capture);
            emit("(");
            return std::nullopt;
        }
        // (?: (?= (?! (?<= (?<! and the modifiers (?i: (?-m: ..., which ICU writes the same way.
        ++i_;
        std::string head = "(?";
        if (peek() == '<') {
            head += '<';
            ++i_;
        }
        if (peek() == ':' || peek() == '=' || peek() == '!') {
            head += static_cast<char>(peek());
            ++i_;
            emit(head);
            if (parens_[index].hidden) emit("(");
            return std::nullopt;
        }
        if (head.size() == 2) {
            while (peek() == 'i' || peek() == 'm' || peek() == 's' || peek() == '-') head += static_cast<char>(chars_[i_++]);
            if (peek() == ':') {
                ++i_;
                emit(head + ":");
                if (parens_[index].hidden) emit("(");
                return std::nullopt;
            }
        }
        return std::string("invalid group");
    }

    // A character written as an escape that stands for one character (inside or outside a class); none when
    // the escape is something else. Consumes what it reads.
    std::optional<char32_t> character_escape(char32_t c, bool in_class) {
        switch (c) {
        case 't': return U'\t';
        case 'n': return U'\n';
        case 'v': return U'\v';
        case 'f': return U'\f';
        case 'r': return U'\r';
        case 'c': {
            char32_t letter = peek();
            if ((letter >= 'a' && letter <= 'z') || (letter >= 'A' && letter <= 'Z') ||
                (in_class && !flags_.unicode && (is_digit(letter) || letter == '_'))) {
                ++i_;
                return letter % 32;
            }
            // Annex B: "\c" not followed by a control letter stands for a backslash and a "c".
            --i_;
            return U'\\';
        }
        case 'x': {
            int a = hex_digit(peek()), b = hex_digit(peek(1));
            if (a < 0 || b < 0) return U'x';
            i_ += 2;
            return static_cast<char32_t>(a * 16 + b);
        }
        case 'u': return unicode_escape();
        case '0':
            if (!is_digit(peek())) return U'\0';
            return legacy_octal(c);
        default: return std::nullopt;
        }
    }

    char32_t unicode_escape() {
        if (flags_.unicode && peek() == '{') {
            size_t k = i_ + 1;
            uint32_t value = 0;
            while (k < chars_.size() && hex_digit(chars_[k]) >= 0 && value <= 0x10FFFF)
                value = value * 16 + static_cast<uint32_t>(hex_digit(chars_[k++]));
            if (k > i_ + 1 && k < chars_.size() && chars_[k] == '}' && value <= 0x10FFFF) {
                i_ = k + 1;
                return value;
            }
            return U'u';
        }
        auto four = [&](size_t at) -> std::optional<char32_t> {
            uint32_t value = 0;
            for (size_t k = 0; k < 4; ++k) {
                int d = at + k < chars_.size() ? hex_digit(chars_[at + k]) : -1;
                if (d < 0) return std::nullopt;
                value = value * 16 + static_cast<uint32_t>(d);
            }
            return value;
        };
        auto unit = four(i_);
        if (!unit) return U'u';
        i_ += 4;
        // A surrogate pair written as two escapes is one character (without the u flag it is written out as
        // its two code units again where it is emitted).
        if (*unit >= 0xD800 && *unit <= 0xDBFF && peek() == '\\' && peek(1) == 'u') {
            if (auto low = four(i_ + 2); low && *low >= 0xDC00 && *low <= 0xDFFF) {
                i_ += 6;
                return 0x10000 + ((*unit - 0xD800) << 10) + (*low - 0xDC00);
            }
        }
        return *unit;
    }

    // Annex B's legacy octal escapes: up to three octal digits, at most 0377; `first` already consumed.
    char32_t legacy_octal(char32_t first) {
        uint32_t value = first - '0';
        for (int k = 0; k < 2 && peek() >= '0' && peek() <= '7' && value * 8 + (peek() - '0') <= 0377; ++k)
            value = value * 8 + (chars_[i_++] - '0');
        return value;
    }

    std::optional<std::string> escape() {
        if (at_end()) return std::string("\\ at end of pattern");
        char32_t c = peek();
        ++i_;
        if (auto set = class_escape(c)) {
            emit(std::string("(?-i:[") + (set->negated ? "^" : "") + set->items + "])");
            return std::nullopt;
        }
        if (c == 'b' || c == 'B') {
            const std::string word = "[" + std::string(WORD) + "]";
            if (c == 'b')
                emit("(?-i:(?:(?<=" + word + ")(?!" + word + ")|(?<!" + word + ")(?=" + word + ")))");
            else
                emit("(?-i:(?:(?<=" + word + ")(?=" + word + ")|(?<!" + word + ")(?!" + word + ")))");
            return std::nullopt;
        }
        if (c >= '1' && c <= '9') {
            size_t start = i_ - 1;
            uint32_t number = c - '0';
            while (is_digit(peek()) && number < 100000) number = number * 10 + (chars_[i_++] - '0');
            if (number <= group_total_) {
                emit(reference(number));
                return std::nullopt;
            }
            if (flags_.unicode) return std::string("invalid escape");
            // Not a reference: a legacy octal escape, or "\8" and "\9" standing for the digits.
            i_ = start + 1;
            emit_literal(c <= '7' ? legacy_octal(c) : c);
            return std::nullopt;
        }
        if (c == 'k' && (has_names_ || flags_.unicode)) {
            if (peek() != '<') return std::string("invalid named reference");
            ++i_;
            auto name = group_name();
            if (!name) return std::string("invalid named reference");
            for (const auto& [existing, number] : all_names_)
                if (existing == *name) {
                    emit(reference(number));
                    return std::nullopt;
                }
            return std::string("invalid named capture referenced");
        }
        if ((c == 'p' || c == 'P') && flags_.unicode) return property_escape(c, false);
        if (auto character = character_escape(c, false)) {
            emit_literal(*character);  // for a lone "\c", the backslash; the "c" is read next as itself
            return std::nullopt;
        }
        if (flags_.unicode && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || is_digit(c)))
            return std::string("invalid escape");
        emit_literal(c);  // an identity escape
        return std::nullopt;
    }

    // \p{...} and \P{...}: ICU reads the same property names and values.
    std::optional<std::string> property_escape(char32_t c, bool in_class) {
        if (peek() != '{') return std::string("invalid property name");
        std::string body;
        size_t k = i_ + 1;
        for (; k < chars_.size() && chars_[k] != '}'; ++k) {
            char32_t ch = chars_[k];
            if (!((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || is_digit(ch) || ch == '_' || ch == '='))
                return std::string("invalid property name");
            body += static_cast<char>(ch);
        }
        if (k >= chars_.size() || body.empty()) return std::string("invalid property name");
        i_ = k + 1;
        std::string text = std::string("\\") + static_cast<char>(c) + "{" + body + "}";
        if (in_class) class_text_ += text;
        else emit(text);
        return std::nullopt;
    }

    // One class atom: a single character, or a set (class escape or property) already written out.
    struct ClassAtom {
        std::optional<char32_t> character;
        bool set = false;
    };

    std::optional<std::string> class_atom(ClassAtom& atom) {
        char32_t c = peek();
        ++i_;
        if (c != '\\') {
            atom.character = c;
            return std::nullopt;
        }
        if (at_end()) return std::string("\\ at end of pattern");
        c = peek();
        ++i_;
        if (auto set = class_escape(c)) {
            class_text_ += set->negated ? "[^" + set->items + "]" : set->items;
            atom.set = true;
            return std::nullopt;
        }
        if ((c == 'p' || c == 'P') && flags_.unicode) {
            atom.set = true;
            return property_escape(c, true);
        }
        if (c == 'b') { atom.character = U'\b'; return std::nullopt; }
        if (c == '-') { atom.character = U'-'; return std::nullopt; }
        if (is_digit(c) && c != '0') {
            if (flags_.unicode) return std::string("invalid class escape");
            atom.character = c <= '7' ? legacy_octal(c) : c;
            return std::nullopt;
        }
        if (auto character = character_escape(c, true)) {
            atom.character = *character;
            return std::nullopt;
        }
        if (flags_.unicode && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || is_digit(c)))
            return std::string("invalid class escape");
        atom.character = c;
        return std::nullopt;
    }

    // One character of a class: without the u flag, each of its code units.
    void class_member(char32_t c) {
        if (flags_.unicode || (c < 0x10000 && !is_surrogate(c))) {
            class_text_ += hex_char(c);
            return;
        }
        for (char16_t unit : units_of(c)) class_text_ += hex_char(stand_in(unit));
    }

    // A range of a class. Without the u flag its ends are code units (an astral end gives the unit next to
    // the "-" and stands for its other unit on its own), and the surrogates in it are their stand-ins.
    std::optional<std::string> class_range(char32_t lo, char32_t hi) {
        if (!flags_.unicode) {
            if (lo >= 0x10000) {
                class_member(units_of(lo)[0]);
                lo = units_of(lo)[1];
            }
            char32_t after = 0;
            if (hi >= 0x10000) {
                after = units_of(hi)[1];
                hi = units_of(hi)[0];
            }
            if (lo > hi) return std::string("range out of order in character class");
            auto span = [&](char32_t a, char32_t b) {
                if (a <= b) class_text_ += hex_char(a) + "-" + hex_char(b);
            };
            span(lo, std::min<char32_t>(hi, 0xD7FF));
            if (lo <= 0xDFFF && hi >= 0xD800) {
                char32_t a = std::max<char32_t>(lo, 0xD800), b = std::min<char32_t>(hi, 0xDFFF);
                class_text_ += hex_char(stand_in(static_cast<char16_t>(a))) + "-" + hex_char(stand_in(static_cast<char16_t>(b)));
            }
            span(std::max<char32_t>(lo, 0xE000), hi);
            if (after) class_member(after);
            return std::nullopt;
        }
        if (lo > hi) return std::string("range out of order in character class");
        class_text_ += hex_char(lo) + "-" + hex_char(hi);
        return std::nullopt;
    }

    std::optional<std::string> character_class() {
        bool negated = peek() == '^';
        if (negated) ++i_;
        if (peek() == ']') {
            ++i_;
            // [] matches nothing; [^] matches every character.
            emit(negated ? "[\\x{0}-\\x{10FFFF}]" : "(?!)");
            return std::nullopt;
        }
        class_text_.clear();
        while (true) {
            if (at_end()) return std::string("unterminated character class");
            if (peek() == ']') {
                ++i_;
                break;
            }
            ClassAtom first;
            if (auto failure = class_atom(first)) return failure;
            if (peek() == '-' && peek(1) != ']' && !at_end(1)) {
                ++i_;
                ClassAtom second;
                if (auto failure = class_atom(second)) return failure;
                if (first.character && second.character) {
                    if (auto failure = class_range(*first.character, *second.character)) return failure;
                    continue;
                }
                if (flags_.unicode) return std::string("invalid character class");
                // Annex B: a range with a class escape at either end is its parts and a literal "-".
                if (first.character) class_member(*first.character);
                class_text_ += hex_char(U'-');
                if (second.character) class_member(*second.character);
                continue;
            }
            if (first.character) class_member(*first.character);
        }
        emit(std::string("[") + (negated ? "^" : "") + class_text_ + "]");
        return std::nullopt;
    }

    // A group of the pattern, found before translating.
    struct Paren {
        enum Kind : uint8_t { Capture, Plain, Look } kind = Plain;
        size_t open = 0, close = 0;  // positions in the pattern
        bool quantified = false;
        bool holds_capture = false;  // a capturing group is nested in it
        bool hidden = false;         // it gets a capturing group of the translation's spanning its contents
        bool behind = false;         // a lookbehind
        uint32_t capture = 0;        // its number in the pattern (Capture)
        uint32_t icu = 0;            // ICU's number (Capture, or its inner group when hidden)
        uint32_t marker = 0;         // ICU's number of its marker (Capture, when the pattern has references)
    };

    RegExpFlags flags_;
    std::vector<char32_t> chars_;
    size_t i_ = 0;
    std::vector<Paren> parens_;  // in the order they open
    uint32_t paren_index_ = 0;
    std::vector<uint32_t> open_;  // indices into parens_ of the open groups
    uint32_t group_total_ = 0;
    bool has_names_ = false;
    std::string class_text_;
    IcuPattern out_;
    std::vector<std::pair<std::string, uint32_t>> all_names_;  // every named group, ahead of the translation
    bool references_ = false;             // the pattern refers back to groups: markers are added
    std::vector<uint32_t> icu_group_;     // ICU's number of each capturing group
    std::vector<uint32_t> marker_group_;  // ICU's number of each group's marker (0 for none)
};

struct UTextCloser {
    void operator()(UText* text) const { utext_close(text); }
};

}  // namespace

std::optional<RegExpFlags> RegExpFlags::parse(std::string_view letters) {
    RegExpFlags f;
    for (char c : letters) {
        bool* flag = nullptr;
        switch (c) {
        case 'd': flag = &f.has_indices; break;
        case 'g': flag = &f.global; break;
        case 'i': flag = &f.ignore_case; break;
        case 'm': flag = &f.multiline; break;
        case 's': flag = &f.dot_all; break;
        case 'u': flag = &f.unicode; break;
        case 'v': flag = &f.unicode_sets; break;
        case 'y': flag = &f.sticky; break;
        default: return std::nullopt;
        }
        if (*flag) return std::nullopt;
        *flag = true;
    }
    if (f.unicode && f.unicode_sets) return std::nullopt;
    if (f.unicode_sets) f.unicode = true;
    return f;
}

std::string RegExpFlags::letters() const {
    std::string out;
    if (has_indices) out += 'd';
    if (global) out += 'g';
    if (ignore_case) out += 'i';
    if (multiline) out += 'm';
    if (dot_all) out += 's';
    if (unicode && !unicode_sets) out += 'u';
    if (unicode_sets) out += 'v';
    if (sticky) out += 'y';
    return out;
}

Result<IcuPattern, std::string> translate_pattern(std::string_view source, const RegExpFlags& flags) {
    return Translator(source, flags).run();
}

struct RegExp::Compiled {
    std::unique_ptr<icu::RegexPattern> pattern;
};

RegExp::~RegExp() = default;

Result<std::shared_ptr<const RegExp>, std::string> RegExp::compile(std::string_view source, std::string_view letters) {
    auto flags = RegExpFlags::parse(letters);
    if (!flags) return err("invalid regular expression flags '" + std::string(letters) + "'");
    auto translated = translate_pattern(source, *flags);
    if (!translated) return err("invalid regular expression /" + std::string(source) + "/: " + translated.error());
    std::shared_ptr<RegExp> regexp(new RegExp());
    regexp->flags_ = *flags;
    regexp->pattern_ = std::move(translated).value();
    const std::string& text = regexp->pattern_.text;
    UErrorCode status = U_ZERO_ERROR;
    UParseError where;
    icu::UnicodeString pattern = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    uint32_t icu_flags = flags->ignore_case ? UREGEX_CASE_INSENSITIVE : 0;
    std::unique_ptr<icu::RegexPattern> compiled(icu::RegexPattern::compile(pattern, icu_flags, where, status));
    if (U_FAILURE(status) || !compiled)
        return err("regular expression /" + std::string(source) + "/ is beyond the engine: " + u_errorName(status));
    regexp->compiled_ = std::make_unique<Compiled>();
    regexp->compiled_->pattern = std::move(compiled);
    return std::shared_ptr<const RegExp>(std::move(regexp));
}

// The subject as ICU reads it. ASCII text is read as it stands (a byte is a code unit); other text as UTF-16,
// where ICU reads a surrogate pair as one character, as ECMAScript does under the u flag. Without it
// ECMAScript reads every code unit on its own, so each surrogate is then replaced by a character of the
// supplementary private use plane that stands for it alone (U+F0000 + its offset in the surrogate block),
// two ICU units for one of the subject's, and the positions are mapped back.
struct RegExp::Search::State {
    const RegExp* regexp = nullptr;
    std::unique_ptr<UText, UTextCloser> text;
    std::unique_ptr<icu::RegexMatcher> matcher;
    std::u16string stand_ins;            // the subject with surrogates replaced, when they are
    std::vector<uint64_t> surrogates;    // the subject's positions of the replaced surrogates
    std::vector<int64_t> starts, ends;   // scratch: every ICU group's span
    bool ready = false;

    int64_t to_icu(uint64_t unit) const {
        auto before = std::lower_bound(surrogates.begin(), surrogates.end(), unit) - surrogates.begin();
        return static_cast<int64_t>(unit) + before;
    }
    // ICU's positions are character boundaries: never inside a stand-in.
    uint64_t from_icu(int64_t position) const {
        if (surrogates.empty() || position < 0) return static_cast<uint64_t>(position);
        // The stand-in of surrogates[j] occupies [surrogates[j] + j, surrogates[j] + j + 2).
        size_t lo = 0, hi = surrogates.size();
        while (lo < hi) {
            size_t mid = (lo + hi) / 2;
            if (static_cast<int64_t>(surrogates[mid] + mid + 2) <= position) lo = mid + 1;
            else hi = mid;
        }
        return static_cast<uint64_t>(position) - lo;
    }
};

RegExp::Search::Search(const RegExp& regexp, const CodeUnits& subject) : state_(std::make_unique<State>()) {
    state_->regexp = &regexp;
    UErrorCode status = U_ZERO_ERROR;
    if (subject.ascii()) {
        state_->text.reset(utext_openUTF8(nullptr, subject.bytes().data(), static_cast<int64_t>(subject.bytes().size()), &status));
    } else {
        std::u16string_view units = subject.wide();
        if (!regexp.flags_.unicode) {
            for (size_t i = 0; i < units.size(); ++i) {
                const char16_t u = units[i];
                if (u < 0xD800 || u > 0xDFFF) continue;
                if (state_->surrogates.empty()) state_->stand_ins.assign(units.substr(0, i));
                state_->surrogates.push_back(i);
                const uint32_t k = u - 0xD800u;
                state_->stand_ins += static_cast<char16_t>(0xDB80 + (k >> 10));
                state_->stand_ins += static_cast<char16_t>(0xDC00 + (k & 0x3FF));
                // The units up to the next surrogate, as they are.
                size_t next = i + 1;
                while (next < units.size() && (units[next] < 0xD800 || units[next] > 0xDFFF)) ++next;
                state_->stand_ins += units.substr(i + 1, next - i - 1);
                i = next - 1;
            }
            if (!state_->surrogates.empty()) units = state_->stand_ins;
        }
        state_->text.reset(utext_openUChars(nullptr, reinterpret_cast<const UChar*>(units.data()), static_cast<int64_t>(units.size()), &status));
    }
    if (U_FAILURE(status)) return;
    state_->matcher.reset(regexp.compiled_->pattern->matcher(status));
    if (U_FAILURE(status) || !state_->matcher) return;
    state_->matcher->reset(state_->text.get());
    state_->matcher->setTimeLimit(REGEXP_TIME_LIMIT, status);
    state_->matcher->setStackLimit(REGEXP_STACK_LIMIT, status);
    // Lookbehind and \b see the text before the start of a search.
    state_->matcher->useTransparentBounds(true);
    state_->ready = U_SUCCESS(status);
}

RegExp::Search::~Search() = default;

MatchOutcome RegExp::Search::find(size_t from, RegExpMatch& out, bool anchored) {
    if (!state_->ready) return MatchOutcome::NotFound;
    State& st = *state_;
    icu::RegexMatcher& m = *st.matcher;
    UErrorCode status = U_ZERO_ERROR;
    const int64_t icu_from = st.to_icu(from);
    bool found = m.find(icu_from, status);
    if (status == U_REGEX_TIME_OUT || status == U_REGEX_STACK_OVERFLOW) return MatchOutcome::TooCostly;
    if (U_FAILURE(status) || !found) return MatchOutcome::NotFound;
    int64_t start = m.start64(status);
    if (anchored && st.regexp->flags_.sticky && start != icu_from) return MatchOutcome::NotFound;
    out.start = st.from_icu(start);
    out.end = st.from_icu(m.end64(status));
    out.groups.clear();
    const IcuPattern& pattern = st.regexp->pattern_;
    // Every group's span, then the captures of earlier iterations cleared, outermost repeat first.
    const uint32_t total = std::max(pattern.icu_total, pattern.groups);
    st.starts.assign(total + 1, -1);
    st.ends.assign(total + 1, -1);
    for (uint32_t g = 1; g <= total; ++g) {
        int64_t a = m.start64(static_cast<int32_t>(g), status);
        if (U_FAILURE(status)) return MatchOutcome::NotFound;
        if (a < 0) continue;
        st.starts[g] = a;
        st.ends[g] = m.end64(static_cast<int32_t>(g), status);
    }
    for (const IcuPattern::Repeat& repeat : pattern.repeats) {
        // NOTE: an empty last iteration is one ICU takes where ECMAScript refuses it (an iteration past the
        // minimum that matches nothing fails, ECMA-262 §22.2.2.3.1 step 2.b), so ECMAScript's last iteration
        // is an earlier one, whose span is not known: the captures are then left as ICU holds them.
        const int64_t start = st.starts[repeat.span];
        if (start >= 0 && st.ends[repeat.span] == start) continue;
        for (uint32_t g : repeat.inner)
            if (start < 0 || st.starts[g] < start) st.starts[g] = -1;
    }
    for (uint32_t g = 1; g <= pattern.groups; ++g) {
        const uint32_t number = pattern.icu_groups.empty() ? g : pattern.icu_groups[g - 1];
        if (st.starts[number] < 0) out.groups.emplace_back(std::nullopt);
        else out.groups.emplace_back(std::make_pair(st.from_icu(st.starts[number]), st.from_icu(st.ends[number])));
    }
    return U_FAILURE(status) ? MatchOutcome::NotFound : MatchOutcome::Found;
}

}  // namespace design_core::jsx
