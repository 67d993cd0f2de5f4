/*
 * Turns CSS selector text into structures that can be matched against elements, and supplies small
 * tests used in matching. SelectorList::parse sets up a work budget and one Parser, which descends
 * from a comma list to complex selectors, to compounds, to attributes and pseudo-classes, adding
 * up specificity on the way. A functional pseudo-class that takes selectors starts a nested Parser
 * one level deeper, drawing on the same budget and handing its position and weight back. A syntax
 * error travels up as nullopt or false until a forgiving list absorbs it or the whole parse fails.
 */
#include "design-core/selectors/selector.h"

#include <algorithm>

#include "design-core/css/quote.h"
#include "design-core/css/var.h"

namespace design_core {

namespace {

// Strip every Unicode white-space character and lower-case ASCII letters.
std::string squeeze_lower(std::string_view text) {
    std::string out;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t at = pos;
        char32_t c = decode_utf8(text, pos);
        if (!is_css_ws(c)) out.append(text.substr(at, pos - at));
    }
    return ascii_lower(out);
}

// The range is enforced before the cast, so a number that does not fit 32 bits is refused instead
// of being truncated.
std::optional<std::int32_t> parse_i32(std::string_view text) {
    auto v = parse_integer(text, INT32_MIN, INT32_MAX);
    if (!v) return std::nullopt;
    return static_cast<std::int32_t>(*v);
}

// An+B microsyntax (css-syntax-3 §6), over text already stripped of white space and lower-cased.
bool parse_an_plus_b(std::string_view t, std::int32_t& a, std::int32_t& b) {
    if (t == "odd") {
        a = 2, b = 1;
        return true;
    }
    if (t == "even") {
        a = 2, b = 0;
        return true;
    }
    // The text splits at the first "n": "-n+3" gives "-" before it, hence a = -1, and "+3" after
    // it, hence b = 3. Without an "n" the text is a plain integer, and a = 0 selects the single
    // position b.
    auto n = t.find('n');
    if (n == std::string_view::npos) {
        auto v = parse_i32(t);
        if (!v) return false;
        a = 0, b = *v;
        return true;
    }
    std::string_view before = t.substr(0, n);
    if (before.empty() || before == "+") {
        a = 1;
    } else if (before == "-") {
        a = -1;
    } else if (auto v = parse_i32(before)) {
        a = *v;
    } else {
        return false;
    }
    std::string_view after = t.substr(n + 1);
    // Nothing after the "n", as in "3n", means b = 0.
    if (after.empty()) {
        b = 0;
        return true;
    }
    while (!after.empty() && after.front() == '+') after.remove_prefix(1);
    auto v = parse_i32(after);
    if (!v) return false;
    b = *v;
    return true;
}

Pseudo simple(Pseudo::Kind kind) {
    Pseudo p;
    p.kind = kind;
    return p;
}

// With a = 0 and b = 1 this fits position 1 alone, so first-child and its relatives become the
// same Nth pseudo-class as an explicit :nth-child(1). from_end makes that position count from the
// last sibling.
Pseudo nth(bool of_type, bool from_end) {
    Pseudo p = simple(Pseudo::Kind::Nth);
    p.a = 0, p.b = 1, p.of_type = of_type, p.from_end = from_end;
    return p;
}

constexpr Specificity ONE_CLASS{0, 1, 0};

// The work one parse may do per byte of its text, counted as compounds begun and bytes skipped in
// forgiving lists. Reading a list once costs about one unit per byte and nesting level; text whose
// recovery in a forgiving list re-reads what a nested list already read could double the work at every
// level, and fails the parse here instead.
constexpr std::size_t PARSE_WORK_PER_BYTE = 2 * (MAX_CSS_NESTING + 2);

// Recursive-descent parser over a borrowed view, which must outlive it. Methods advance pos as
// they consume; after a failure pos may be left mid-construct, so a caller that wants to go on has
// to reset it, as list() does.
class Parser {
public:
    // `work` is the budget left, shared by the parsers of nested lists.
    Parser(std::string_view text, int depth, std::size_t& work) : text_(text), depth_(depth), work_(work) {}

    // True once the last unit is gone, even if that unit was enough to finish; parse() then
    // rejects the text.
    bool exhausted() const { return work_ == 0; }

    std::size_t pos = 0;

    bool at_end() const { return pos >= text_.size(); }
    // Past the end this yields a NUL, which a NUL byte in the text would also yield. Callers pair
    // it with at_end() where the two must be told apart.
    char peek(std::size_t ahead = 0) const { return pos + ahead < text_.size() ? text_[pos + ahead] : '\0'; }

    bool skip_ws() {
        std::size_t start = pos;
        while (!at_end() && is_ascii_ws(text_[pos])) ++pos;
        return pos != start;
    }

    // css-syntax-3 §4.3.11, with the leniencies of the import: any first character, escapes decoded.
    std::optional<std::string> ident() {
        // Gives nullopt without moving when no identifier character or escape is at the position.
        // Case is kept, so callers lower-case names that compare without regard to case.
        std::string out;
        std::size_t start = pos;
        while (!at_end()) {
            char c = text_[pos];
            if (is_ident_char(c)) {
                out.push_back(c);
                ++pos;
            } else if (c == '\\') {
                // A backslash as the last byte has nothing to escape; the position goes back to
                // the start of the identifier and the whole identifier is refused.
                if (pos + 1 >= text_.size()) {
                    pos = start;
                    return std::nullopt;
                }
                ++pos;
                if (hex_value(text_[pos]) >= 0) {
                    append_utf8(out, consume_hex_escape(text_, pos));
                } else {
                    // Copy the whole (possibly multi-byte) character literally.
                    std::size_t at = pos;
                    decode_utf8(text_, pos);
                    out.append(text_.substr(at, pos - at));
                }
            } else {
                break;
            }
        }
        if (pos == start) return std::nullopt;
        return out;
    }

    // A selector list; a forgiving one drops invalid items (selectors-4 §3.6).
    std::optional<SelectorList> list(bool forgiving) {
        SelectorList out;
        skip_ws();
        while (true) {
            // Recovery restarts from the beginning of the item, not from where parsing failed,
            // because skip_bad_item() must see the brackets the item opened to know which commas
            // and closers belong to it.
            std::size_t item_start = pos;
            auto c = complex();
            if (c) {
                out.selectors.push_back(std::move(*c));
            } else if (!forgiving) {
                return std::nullopt;
            } else {
                pos = item_start;
                skip_bad_item();
            }
            skip_ws();
            // Anything but a comma ends the list without judging it. The caller checks what
            // follows: ")" for a nested list, the end of the text for a top-level one.
            if (peek() != ',' || at_end()) break;
            ++pos;
            skip_ws();
        }
        if (!forgiving && out.selectors.empty()) return std::nullopt;
        return out;
    }

    // A complex selector, with the count of compounds it puts in flight when matched: its own plus
    // the largest count of the selectors nested in it, which matching recurses into.
    std::optional<Complex> complex() {
        // nested_weight_ is saved and cleared so that it gathers the nested selectors of this
        // complex alone, then put back. For "a b:is(c d, e)" the nested weights are 2 and 1, the
        // largest counts, and the result is 2 + 2 = 4.
        std::size_t enclosing = nested_weight_;
        nested_weight_ = 0;
        auto out = complex_compounds();
        std::size_t weight = out ? out->compounds.size() + nested_weight_ : 0;
        nested_weight_ = enclosing;
        if (!out || weight > MAX_SELECTOR_COMPOUNDS) return std::nullopt;
        // The maximum over all complex selectors of this parser is what an enclosing parser reads
        // through nested().
        weight_ = std::max(weight_, weight);
        return out;
    }

    std::optional<Complex> complex_compounds() {
        Complex out;
        std::optional<Combinator> pending;
        while (true) {
            // Tested before another compound begins, so an overlong chain stops here instead of
            // being stored in full first.
            if (out.compounds.size() >= MAX_SELECTOR_COMPOUNDS) return std::nullopt;
            Compound compound;
            Specificity spec;
            bool ended_in_pseudo_element = false;
            std::size_t start = pos;
            if (!this->compound(compound, spec, out.pseudo_element, ended_in_pseudo_element)) return std::nullopt;
            // compound() succeeds without consuming when nothing there starts a compound. Refusing
            // that case rejects empty items and dangling combinators such as "a >", and guarantees
            // that each round of the loop moves forward.
            if (pos == start) return std::nullopt;
            // Each compound is stored with the combinator on its left, and the first has none: "a
            // > b" becomes (none, a), (Child, b).
            out.compounds.emplace_back(pending, std::move(compound));
            out.specificity += spec;
            // A pseudo-element closes the complex selector. In "a::before b" the position stays at
            // "b", which the callers then reject as neither a comma nor the expected end.
            if (ended_in_pseudo_element) {
                skip_ws();
                return out;
            }
            // White space is a descendant combinator only if another compound follows, so its
            // presence is remembered until the next character is known. "a )" has no combinator,
            // "a > b" has Child, and "a b" has Descendant.
            bool skipped = skip_ws();
            char c = peek();
            if (at_end() || c == ')' || c == ',') return out;
            if (c == '~' || c == '+' || c == '>') {
                pending = c == '~' ? Combinator::SubsequentSibling
                                   : c == '+' ? Combinator::NextSibling : Combinator::Child;
                ++pos;
                skip_ws();
            } else if (skipped) {
                pending = Combinator::Descendant;
            } else {
                return out;
            }
        }
    }

    // Pseudo-classes written directly after a pseudo-element: none of them is supported there.
    bool states_after_pseudo_element(Compound& compound) {
        // The test of the second character leaves a further "::" unread, so "::before::after" is
        // not taken as a state and ends up rejected as leftover text.
        while (peek() == ':' && peek(1) != ':' && !at_end()) {
            ++pos;
            auto name = ident();
            if (!name) return false;
            if (peek() == '(' && !skip_parens()) return false;
            // Since no state is supported here, a negated one holds and adds no condition; its
            // argument is skipped unparsed. Any other name records Never. Neither changes the
            // specificity.
            if (ascii_lower(*name) != "not") compound.pseudos.push_back(simple(Pseudo::Kind::Never));
        }
        return true;
    }

private:
    std::string_view text_;
    // Nesting level of this parser, 0 at the top; pseudo_class() compares it with MAX_CSS_NESTING
    // before going deeper.
    int depth_;
    std::size_t& work_;
    std::size_t weight_ = 0;         // the largest weight among the complex selectors parsed here
    std::size_t nested_weight_ = 0;  // the largest weight nested in the complex being parsed

    // Takes one unit from the shared budget. Zero is checked first because the counter is unsigned
    // and would wrap round to a huge budget.
    bool spend() {
        if (work_ == 0) return false;
        --work_;
        return true;
    }

    // To be called after a nested parser succeeds; without it the inner compounds would escape the
    // MAX_SELECTOR_COMPOUNDS limit in complex().
    void nested(const Parser& inner) { nested_weight_ = std::max(nested_weight_, inner.weight_); }

    // From "(" at the position to just after its matching ")"; false when it does not close.
    bool skip_parens() {
        auto close = matching_paren(text_, pos);
        if (!close) return false;
        pos = *close + 1;
        return true;
    }

    // Skip a dropped item of a forgiving list: to the next "," at depth 0, or to a closing bracket that
    // belongs to an enclosing one.
    void skip_bad_item() {
        long depth = 0;
        while (!at_end()) {
            // With the budget gone, jumping to the end makes the enclosing loops stop at once
            // instead of trying further items.
            if (!spend()) {
                pos = text_.size();
                return;
            }
            char c = text_[pos];
            if (c == '(' || c == '[') {
                ++depth;
            } else if (c == ')' || c == ']') {
                // This closer belongs to the caller and stays unread: in ":is(a, %)" the skip
                // stops at ")", which pseudo_class() then consumes.
                if (depth == 0) return;
                --depth;
            } else if (c == ',' && depth == 0) {
                return;
            }
            ++pos;
        }
    }

    // Reads an optional tag or "*", then ids, classes, attributes and pseudo-classes until some
    // other character. It reports a pseudo-element through element and ended, and returns true
    // with nothing consumed if no part is present.
    bool compound(Compound& out, Specificity& spec, std::optional<PseudoElement>& element, bool& ended) {
        if (!spend()) return false;
        char c = peek();
        // The universal selector leaves tag unset and adds no specificity.
        if (c == '*') {
            ++pos;
        } else if (!at_end() && (is_ident_char(c) || c == '\\')) {
            auto name = ident();
            if (!name) return false;
            // Tags are stored in lower case, while ids and classes below keep the case they were
            // written in.
            out.tag = ascii_lower(*name);
            spec.types += 1;
        }
        while (!at_end()) {
            c = peek();
            if (c == '#') {
                ++pos;
                auto name = ident();
                if (!name) return false;
                out.id = std::move(*name);
                spec.ids += 1;
            } else if (c == '.') {
                ++pos;
                auto name = ident();
                if (!name) return false;
                out.classes.push_back(std::move(*name));
                spec.classes += 1;
            } else if (c == '[') {
                ++pos;
                if (!attribute(out)) return false;
                spec.classes += 1;
            } else if (c == ':' && peek(1) == ':') {
                pos += 2;
                auto name = ident();
                if (!name) return false;
                if (peek() == '(' && !skip_parens()) return false;
                // An unknown name becomes Other instead of an error, and an argument in
                // parentheses has been skipped unread. Either way it counts as one type.
                element = pseudo_element(ascii_lower(*name));
                spec.types += 1;
                ended = true;
                return states_after_pseudo_element(out);
            } else if (c == ':') {
                ++pos;
                auto name = ident();
                if (!name) return false;
                std::string lower = ascii_lower(*name);
                // These four are pseudo-elements although written with a single colon, so they add
                // to types rather than classes and end the selector just like the "::" form.
                if (lower == "before" || lower == "after" || lower == "first-line" || lower == "first-letter") {
                    element = pseudo_element(lower);
                    spec.types += 1;
                    ended = true;
                    return states_after_pseudo_element(out);
                }
                if (!pseudo_class(lower, out, spec)) return false;
            } else {
                break;
            }
        }
        return true;
    }

    // Starts just after "[" and, on success, stops just after "]". The selector is added to out
    // only once its closing bracket has been read.
    bool attribute(Compound& out) {
        AttrSelector sel;
        skip_ws();
        auto name = ident();
        if (!name) return false;
        sel.name = ascii_lower(*name);
        skip_ws();
        char c = peek();
        if (at_end()) return false;
        // A bare name such as "[href]" leaves the operator and value at their defaults.
        if (c == ']') {
            ++pos;
            out.attrs.push_back(std::move(sel));
            return true;
        }
        switch (c) {
            case '=': sel.op = AttrOp::Equals; break;
            case '~': sel.op = AttrOp::Includes; break;
            case '|': sel.op = AttrOp::DashMatch; break;
            case '^': sel.op = AttrOp::Prefix; break;
            case '$': sel.op = AttrOp::Suffix; break;
            case '*': sel.op = AttrOp::Substring; break;
            default: return false;
        }
        pos += c == '=' ? 1 : 2;
        skip_ws();
        c = peek();
        if (!at_end() && (c == '"' || c == '\'')) {
            ++pos;
            bool closed = false;
            while (!at_end()) {
                char d = text_[pos++];
                if (d == '\\') {
                    // css-syntax-3 §4.3.5: an escaped newline continues the string; a hexadecimal
                    // escape names a code point; any other escaped character stands for itself.
                    if (at_end()) break;
                    if (text_[pos] == '\n' || text_[pos] == '\f') {
                        ++pos;
                    } else if (text_[pos] == '\r') {
                        // A carriage return followed by a line feed is one newline, so both bytes
                        // are dropped.
                        ++pos;
                        if (peek() == '\n') ++pos;
                    } else if (hex_value(text_[pos]) >= 0) {
                        append_utf8(sel.value, consume_hex_escape(text_, pos));
                    } else {
                        std::size_t at = pos;
                        decode_utf8(text_, pos);
                        sel.value.append(text_.substr(at, pos - at));
                    }
                } else if (d == c) {
                    closed = true;
                    break;
                } else {
                    // Bytes are copied one at a time, which keeps multi-byte characters intact
                    // because no byte of them can equal the quote or the backslash.
                    sel.value.push_back(d);
                }
            }
            if (!closed) return false;
        } else {
            auto value = ident();
            if (!value) return false;
            sel.value = std::move(*value);
        }
        skip_ws();
        c = peek();
        // After a quoted value the flag may follow directly, as in [a="b"i]. An unquoted value
        // needs white space before it, since ident() would otherwise take the letter as part of
        // the value.
        if (!at_end() && (c == 'i' || c == 'I' || c == 's' || c == 'S')) {
            sel.case_insensitive = c == 'i' || c == 'I';
            ++pos;
            skip_ws();
        }
        if (peek() != ']' || at_end()) return false;
        ++pos;
        out.attrs.push_back(std::move(sel));
        return true;
    }

    // Expects a lower-cased name with the position just after it. An opening parenthesis there
    // selects the functional forms; otherwise the name stands alone.
    bool pseudo_class(const std::string& name, Compound& out, Specificity& spec) {
        using K = Pseudo::Kind;
        if (peek() == '(' && !at_end()) {
            bool logical = name == "is" || name == "matches" || name == "any" || name == "-webkit-any" ||
                           name == "where" || name == "not" || name == "has";
            bool nth_name = name == "nth-child" || name == "nth-last-child" || name == "nth-of-type" ||
                            name == "nth-last-of-type";
            // An unsupported function such as ":lang(en)" is valid syntax: its argument is
            // skipped, it counts as one class and is recorded as Never. The other selectors of the
            // list therefore survive.
            if (!logical && !nth_name) {
                if (!skip_parens()) return false;
                out.pseudos.push_back(simple(K::Never));
                spec += ONE_CLASS;
                return true;
            }
            // Every functional pseudo-class nests a selector grammar: bound the recursion.
            if (depth_ + 1 > MAX_CSS_NESTING) return false;
            std::size_t open = pos;
            ++pos;
            skip_ws();
            Pseudo p;
            if (nth_name) {
                if (!nth_argument(name, open, p, spec)) return false;
            } else if (name == "has") {
                if (!relative_list(p, spec)) return false;
            } else {
                // The nested parser reads the same text, so positions can be copied in and out
                // unchanged.
                Parser inner(text_, depth_ + 1, work_);
                inner.pos = pos;
                // An invalid item inside ":not()" fails the whole selector, while the other names
                // here drop it and keep the rest: ":is(a, %)" keeps "a".
                bool forgiving = name != "not";
                auto list = inner.list(forgiving);
                if (!list) return false;
                pos = inner.pos;
                nested(inner);
                p.kind = name == "not" ? K::Not : name == "where" ? K::Where : K::Is;
                // The pseudo-class itself adds nothing; its most specific argument counts, so
                // ":is(#a, b)" adds one id. ":where()" adds nothing at all.
                if (p.kind != K::Where) spec += list->max_specificity();
                p.list = std::move(*list);
            }
            skip_ws();
            if (peek() != ')' || at_end()) return false;
            ++pos;
            out.pseudos.push_back(std::move(p));
            return true;
        }

        // One class is counted for any name without parentheses, including those that end up as
        // Never below.
        spec += ONE_CLASS;
        Pseudo p;
        if (name == "root" || name == "scope") {
            p = simple(K::Root);
        } else if (name == "empty") {
            p = simple(K::Empty);
        } else if (name == "first-child") {
            p = nth(false, false);
        } else if (name == "last-child") {
            p = nth(false, true);
        } else if (name == "first-of-type") {
            p = nth(true, false);
        } else if (name == "last-of-type") {
            p = nth(true, true);
        } else if (name == "only-child" || name == "only-of-type") {
            p = simple(K::Only);
            p.of_type = name == "only-of-type";
        } else if (name == "link" || name == "any-link" || name == "-webkit-any-link") {
            p = simple(K::AnyLink);
        } else if (name == "checked") {
            p = simple(K::Checked);
        } else if (name == "disabled") {
            p = simple(K::Disabled);
        } else if (name == "enabled") {
            p = simple(K::Enabled);
        } else if (name == "required") {
            p = simple(K::Required);
        } else if (name == "optional") {
            p = simple(K::Optional);
        } else if (name == "read-write") {
            p = simple(K::ReadWrite);
        } else if (name == "placeholder-shown") {
            p = simple(K::PlaceholderShown);
        } else if (name == "defined") {
            p = simple(K::Not);  // over an empty list: always passes
        } else {
            p = simple(K::Never);
        }
        out.pseudos.push_back(std::move(p));
        return true;
    }

    // selectors-4 §14.3: the argument of the nth family, with an optional "of S" for the -child forms.
    bool nth_argument(const std::string& name, std::size_t open, Pseudo& p, Specificity& spec) {
        // open is the index of "(". Finding the matching ")" first lets the argument be cut out
        // and examined as a slice of its own.
        auto close = matching_paren(text_, open);
        if (!close) return false;
        std::string_view arg = trim_ws(text_.substr(open + 1, *close - open - 1));
        std::string_view an_b = arg;
        bool child_form = name == "nth-child" || name == "nth-last-child";
        if (child_form) {
            // For "2n+1 of .a" the formula is "2n+1" and the selector list starts four characters
            // on, after " of ".
            auto of = arg.find(" of ");
            if (of != std::string_view::npos) {
                an_b = arg.substr(0, of);
                Parser inner(trim_ws(arg.substr(of + 4)), depth_ + 1, work_);
                auto list = inner.list(false);
                inner.skip_ws();
                // The nested parser sees only the slice, so it must reach its end; leftover text
                // makes the argument invalid.
                if (!list || !inner.at_end()) return false;
                p.of = std::move(*list);
                nested(inner);
            }
        }
        // Squeezing lets "2N + 1" reach the formula parser as "2n+1".
        if (!parse_an_plus_b(squeeze_lower(an_b), p.a, p.b)) return false;
        p.kind = Pseudo::Kind::Nth;
        p.of_type = name.ends_with("of-type");
        p.from_end = name.find("last") != std::string::npos;
        // One class plus the most specific selector of S: ":nth-child(2n of #a)" adds one id and
        // one class.
        Specificity contribution = p.of ? p.of->max_specificity() : Specificity{};
        contribution += ONE_CLASS;
        spec += contribution;
        // Stops on the ")" itself, since pseudo_class() checks for it and consumes it.
        pos = *close;
        return true;
    }

    // selectors-4 §4.3 (:has()): relative selectors, each with an optional leading combinator.
    bool relative_list(Pseudo& p, Specificity& spec) {
        // The list is strict: one invalid item, or a trailing comma, fails it. For ":has(> .a,
        // #b)" it stores Child with ".a" and Descendant with "#b", and adds the larger
        // specificity, one id.
        p.kind = Pseudo::Kind::Has;
        Specificity largest;
        while (true) {
            skip_ws();
            Combinator combinator = Combinator::Descendant;
            char c = peek();
            if (!at_end() && (c == '>' || c == '+' || c == '~')) {
                combinator = c == '>' ? Combinator::Child
                                      : c == '+' ? Combinator::NextSibling : Combinator::SubsequentSibling;
                ++pos;
                skip_ws();
            }
            // Each item gets its own parser and calls complex() directly, because the leading
            // combinator has to be read before the selector it applies to.
            Parser inner(text_, depth_ + 1, work_);
            inner.pos = pos;
            auto complex = inner.complex();
            if (!complex) return false;
            pos = inner.pos;
            nested(inner);
            largest = std::max(largest, complex->specificity);
            p.has.emplace_back(combinator, std::move(*complex));
            skip_ws();
            if (peek() == ',' && !at_end()) {
                ++pos;
                continue;
            }
            if (peek() == ')' && !at_end()) break;
            return false;
        }
        spec += largest;
        return true;
    }
};

}  // namespace

std::optional<SelectorList> SelectorList::parse(std::string_view text) {
    // The extra 1 gives even an empty text a nonzero budget.
    std::size_t work = PARSE_WORK_PER_BYTE * (text.size() + 1);
    Parser parser(text, 0, work);
    auto list = parser.list(false);
    // Exhaustion is tested even when a list came back, because a forgiving list may have dropped
    // an item merely for lack of budget, leaving a result that does not reflect the text.
    if (!list || parser.exhausted()) return std::nullopt;
    parser.skip_ws();
    // Leftover text such as the ")" in "a)" invalidates everything, just as one bad selector in
    // the top-level list does.
    if (!parser.at_end()) return std::nullopt;
    return list;
}

// For an empty list, which a forgiving parse can produce, the result is the default Specificity.
Specificity SelectorList::max_specificity() const {
    Specificity best;
    for (const auto& c : selectors) best = std::max(best, c.specificity);
    return best;
}

// Picks a name that an element must carry to match the last compound, so selectors can be grouped
// by it. An id is preferred, then a class, then the tag: "div .card.big" gives Class "card". One
// class is enough, as all of them are required. A last compound with none of these gives the
// default key.
SelectorKey SelectorKey::of(const Complex& complex) {
    if (complex.compounds.empty()) return {};
    const Compound& last = complex.compounds.back().second;
    if (last.id) return {Kind::Id, *last.id};
    if (!last.classes.empty()) return {Kind::Class, last.classes.front()};
    if (last.tag) return {Kind::Tag, *last.tag};
    return {};
}

// The comparison is exact, so names must arrive in lower case.
PseudoElement pseudo_element(std::string_view name) {
    if (name == "before") return PseudoElement::Before;
    if (name == "after") return PseudoElement::After;
    if (name == "marker") return PseudoElement::Marker;
    if (name == "placeholder" || name == "-webkit-input-placeholder") return PseudoElement::Placeholder;
    return PseudoElement::Other;
}

bool is_form_control(std::string_view tag) {
    return tag == "button" || tag == "input" || tag == "select" || tag == "option" || tag == "optgroup" ||
           tag == "textarea" || tag == "fieldset";
}

namespace selector_detail {

// Compares whole words separated by ASCII white space: "btn primary" contains "btn" but not
// "prim". An empty word, or one with white space in it, matches nothing.
bool words_contain(std::string_view words, std::string_view word) {
    std::size_t i = 0;
    while (i < words.size()) {
        while (i < words.size() && is_ascii_ws(words[i])) ++i;
        std::size_t start = i;
        while (i < words.size() && !is_ascii_ws(words[i])) ++i;
        if (i > start && words.substr(start, i - start) == word) return true;
    }
    return false;
}

// selectors-4 §6.1-6.3.
bool attr_matches(const AttrSelector& sel, std::string_view actual) {
    // Declared outside the branch because actual and v become views into these strings and are
    // read in the switch below.
    std::string lowered_actual, lowered_value;
    std::string_view v = sel.value;
    if (sel.case_insensitive) {
        lowered_actual = ascii_lower(actual);
        lowered_value = ascii_lower(v);
        actual = lowered_actual;
        v = lowered_value;
    }
    switch (sel.op) {
        case AttrOp::Exists: return true;
        case AttrOp::Equals: return actual == v;
        // An empty value is refused here and in the three substring operators below, where
        // starts_with, ends_with and find would otherwise accept it for any attribute.
        case AttrOp::Includes: return !v.empty() && words_contain(actual, v);
        case AttrOp::DashMatch:
            // "en" matches "en" and "en-US" but not "english". The size test comes first so that
            // the index of the "-" stays within the string.
            return actual == v || (actual.size() > v.size() && actual.starts_with(v) && actual[v.size()] == '-');
        case AttrOp::Prefix: return !v.empty() && actual.starts_with(v);
        case AttrOp::Suffix: return !v.empty() && actual.ends_with(v);
        case AttrOp::Substring: return !v.empty() && actual.find(v) != std::string_view::npos;
    }
    return false;
}

// Asks whether position = a*n + b for some whole n >= 0. For 2n+1 at position 5 the difference 4
// gives n = 2, a fit; for -n+3 at position 5 the difference 2 gives n = -2, no fit. The case a = 0
// is handled first to avoid dividing by zero, and 64-bit arithmetic keeps the subtraction of
// 32-bit coefficients from overflowing.
bool nth_fits(std::int64_t a, std::int64_t b, std::int64_t position) {
    if (a == 0) return position == b;
    std::int64_t diff = position - b;
    return diff % a == 0 && diff / a >= 0;
}

}  // namespace selector_detail

}  // namespace design_core
