// Regular expression values and the string methods that take a pattern (ECMA-262 §22.2.6, §22.1.3): exec
// and test with lastIndex, match, matchAll, replace and replaceAll with substitutions and replacer
// functions, split and search. Positions are counted in UTF-16 code units, as everywhere in the evaluator.

#include <cmath>
#include <limits>

#include "design-core/jsx/interp.h"
#include "design-core/jsx/regexp.h"
#include "design-core/jsx/text.h"

namespace design_core::jsx {

namespace {

// `compiled` empties the whole cache when it holds this many entries, so a script that keeps
// building new patterns cannot grow it without end. A pattern dropped that way is compiled again
// at its next use.
constexpr size_t MAX_COMPILED = 512;

// A pattern source as the `source` accessor shows it: "/" and line terminators escaped outside classes, and
// the empty pattern as "(?:)" (ECMA-262 §22.2.6.13.1).
std::string escaped_source(std::string_view raw) {
    if (raw.empty()) return "(?:)";
    std::string out;
    bool in_class = false;
    for (size_t pos = 0; pos < raw.size();) {
        char32_t c = decode_character(raw, pos);
        // The backslash and the character after it are copied as one unit. An already escaped "\/"
        // thus gets no second backslash, and "\[" does not open a class.
        if (c == '\\' && pos < raw.size()) {
            out += '\\';
            append_character(out, decode_character(raw, pos));
            continue;
        }
        // Inside a class a "/" needs no escape: "a/b" becomes "a\/b", while "[/]" stays as it is.
        if (c == '[') in_class = true;
        else if (c == ']') in_class = false;
        if (c == '/' && !in_class) out += "\\/";
        else if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else if (c == 0x2028) out += "\\u2028";
        else if (c == 0x2029) out += "\\u2029";
        else append_character(out, c);
    }
    return out;
}

std::optional<std::string> group_text(const CodeUnits& subject, const RegExpMatch& m, size_t g) {
    // `g` counts from zero, so group 1 of the pattern is index 0. A group that took no part in the
    // match gives nullopt, which callers can tell from a group that matched the empty text.
    if (g >= m.groups.size() || !m.groups[g]) return std::nullopt;
    return subject.slice(m.groups[g]->first, m.groups[g]->second);
}

// GetSubstitution (ECMA-262 §22.1.3.19.1): the replacement template with $$, $&, $`, $', $n, $nn and
// $<name> resolved.
std::string substitute(std::string_view tpl, const CodeUnits& subject, const RegExpMatch& m, const V& named) {
    std::string out;
    const size_t groups = m.groups.size();
    for (size_t i = 0; i < tpl.size();) {
        char c = tpl[i];
        // A "$" at the very end of the template has nothing to select and is copied as text.
        if (c != '$' || i + 1 >= tpl.size()) {
            out += c;
            ++i;
            continue;
        }
        char n = tpl[i + 1];
        if (n == '$') {
            out += '$';
            i += 2;
        } else if (n == '&') {
            out += subject.slice(m.start, m.end);
            i += 2;
        } else if (n == '`') {
            out += subject.slice(0, m.start);
            i += 2;
        } else if (n == '\'') {
            out += subject.slice(m.end, subject.size());
            i += 2;
        } else if (n >= '0' && n <= '9') {
            // Two digits win when they name an existing group, otherwise one digit is tried. With
            // three groups "$12" gives group 1 followed by "2"; with twelve it gives group 12.
            // "$01" is group 1.
            size_t one = static_cast<size_t>(n - '0');
            bool two_digits = i + 2 < tpl.size() && tpl[i + 2] >= '0' && tpl[i + 2] <= '9';
            size_t two = two_digits ? one * 10 + static_cast<size_t>(tpl[i + 2] - '0') : 0;
            if (two_digits && two >= 1 && two <= groups) {
                out += group_text(subject, m, two - 1).value_or("");
                i += 3;
            } else if (one >= 1 && one <= groups) {
                out += group_text(subject, m, one - 1).value_or("");
                i += 2;
            } else {
                // Just the "$" is written here; the digit is copied as plain text on the next
                // turn, so "$0" comes out unchanged.
                out += '$';
                ++i;
            }
        } else if (n == '<') {
            // Without named groups, or without a closing ">", "$<" is plain text and the rest of
            // the template is read on from there.
            size_t close = tpl.find('>', i + 2);
            if (named.is(V::Tag::Undefined) || close == std::string_view::npos) {
                out += "$<";
                i += 2;
                continue;
            }
            V value = get(named, tpl.substr(i + 2, close - i - 2));
            if (!value.is(V::Tag::Undefined)) out += to_string(value);
            i = close + 1;
        } else {
            out += '$';
            ++i;
        }
    }
    return out;
}

}  // namespace

// Returns the matcher for a regular expression, compiling it on first use. The key is flags, "/"
// and source, so /a/g and /a/i get separate entries. The cache owns the result; callers get a
// plain pointer, null when the pattern does not compile.
const RegExp* Interp::compiled(const Native& regexp) {
    std::string key = regexp.library + "/" + regexp.name;
    if (auto it = regexps_.find(key); it != regexps_.end()) return it->second.get();
    auto made = RegExp::compile(regexp.name, regexp.library);
    if (regexps_.size() >= MAX_COMPILED) regexps_.clear();
    // A failed compile is stored as null too, so a bad pattern is not compiled again each time it
    // is used.
    std::shared_ptr<const RegExp> value = made ? made.value() : nullptr;
    return regexps_.emplace(std::move(key), std::move(value)).first->second.get();
}

V Interp::make_regexp(const V& pattern, const V& flags) {
    std::string source;
    std::string letters;
    // An existing expression hands over its source as it is, since escaping it a second time would
    // change it. Its flags are kept unless `flags` is given.
    if (is_regexp(pattern)) {
        source = pattern.as_native().name;
        letters = flags.is(V::Tag::Undefined) ? pattern.as_native().library : to_string(flags);
    } else {
        source = escaped_source(pattern.is(V::Tag::Undefined) ? std::string() : to_string(pattern));
        letters = flags.is(V::Tag::Undefined) ? std::string() : to_string(flags);
    }
    auto parsed = RegExpFlags::parse(letters);
    // Flags that do not parse give undefined instead of an expression; `pattern_method` checks for
    // that with `is_regexp`.
    if (!parsed) return V();
    return regexp_value(std::move(source), parsed->letters());
}

namespace {

// A match as exec gives it: the matched text and the groups, with "index", "input" and "groups".
V match_value(Interp& interp, const RegExp& rx, const V& subject, const CodeUnits& units, const RegExpMatch& m) {
    std::vector<V> items;
    items.reserve(m.groups.size() + 1);
    items.push_back(s(units.slice(m.start, m.end)));
    for (size_t g = 0; g < m.groups.size(); ++g) {
        auto t = group_text(units, m, g);
        items.push_back(t ? s(*t) : V());
    }
    V groups;
    if (!rx.names().empty()) {
        std::vector<std::pair<std::string, V>> entries;
        // `number` counts from one and `items[0]` is the whole match, so the group number indexes
        // `items` directly. This has to run before `items` is moved into the array.
        for (const auto& [name, number] : rx.names()) entries.emplace_back(name, items[number]);
        groups = interp.obj(std::move(entries));
    }
    V result = interp.arr(std::move(items));
    // `arr` can give something other than an array; the named properties are set on a real array
    // and any other result is passed on.
    if (!result.is(V::Tag::Arr)) return result;
    result.as_arr().named = {{"index", V::num(static_cast<double>(m.start))}, {"input", subject}, {"groups", groups}};
    return result;
}

V named_groups(Interp& interp, const RegExp& rx, const CodeUnits& units, const RegExpMatch& m) {
    // Undefined means the pattern names no groups. `substitute` then leaves "$<" as text, and a
    // replacer function gets no groups argument.
    if (rx.names().empty()) return V();
    std::vector<std::pair<std::string, V>> entries;
    for (const auto& [name, number] : rx.names()) {
        auto t = group_text(units, m, number - 1);
        entries.emplace_back(name, t ? s(*t) : V());
    }
    return interp.obj(std::move(entries));
}

}  // namespace

V Interp::regexp_exec(const V& regexp, const V& subject_value) {
    Native& re = regexp.as_native();
    V subject = subject_value.is(V::Tag::Str) ? subject_value : s(to_string(subject_value));
    if (!subject.is(V::Tag::Str)) return V::null();
    const CodeUnits units(subject.as_str());
    const RegExp* rx = compiled(re);
    const bool keeps_position = rx && (rx->flags().global || rx->flags().sticky);
    // `re.number` holds lastIndex. With /a/g on "aba" successive calls leave it at 1, then 3, then
    // find nothing, reset it to 0 and give null. Without g or y the search starts at 0 and the
    // field is left alone.
    const uint64_t from = keeps_position ? re.number : 0;
    if (!rx || from > units.size() || !step()) {
        if (keeps_position) re.number = 0;
        return V::null();
    }
    RegExp::Search search(*rx, units);
    RegExpMatch m;
    MatchOutcome outcome = search.find(from, m);
    if (outcome != MatchOutcome::Found) {
        // A search given up as too costly is charged to the run's budget, so it differs from an
        // ordinary miss although both return null.
        if (outcome == MatchOutcome::TooCostly) budget.spend(Bound::RegExp);
        if (keeps_position) re.number = 0;
        return V::null();
    }
    if (keeps_position) re.number = static_cast<uint32_t>(m.end);
    return match_value(*this, *rx, subject, units, m);
}

V Interp::regexp_method(const V& regexp, std::string_view name, const std::vector<V>& arguments) {
    V first = arguments.empty() ? V() : arguments[0];
    if (name == "exec") return regexp_exec(regexp, first);
    // `test` runs the full exec, so it moves lastIndex in the same way.
    if (name == "test") return V::boolean(regexp_exec(regexp, first).is(V::Tag::Arr));
    if (name == "toString") return s(to_string(regexp));
    return V();
}

std::optional<V> Interp::pattern_method(const V& receiver, std::string_view name, const std::vector<V>& arguments) {
    // nullopt tells the caller that the name is not handled here, as opposed to a method whose
    // result is undefined. The receiver must be a string.
    if (!one_of(name, {"match", "matchAll", "replace", "replaceAll", "split", "search"})) return std::nullopt;
    const CodeUnits text(receiver.as_str());
    const uint64_t length = text.size();
    V first = arguments.empty() ? V() : arguments[0];
    V second = arguments.size() < 2 ? V() : arguments[1];

    // Every match from `from` on (or only the first), empty matches stepping one code unit on (one character
    // under the u flag, AdvanceStringIndex); false when the run was stopped.
    auto advance = [&](const RegExp& rx, uint64_t at) {
        if (rx.flags().unicode && at + 1 < length && text[at] >= 0xD800 && text[at] <= 0xDBFF &&
            text[at + 1] >= 0xDC00 && text[at + 1] <= 0xDFFF)
            return at + 2;
        return at + 1;
    };
    auto each_match = [&](const RegExp& rx, uint64_t from, bool all, auto&& visit) {
        RegExp::Search search(rx, text);
        for (uint64_t at = from; at <= length;) {
            if (!step()) return false;
            RegExpMatch m;
            MatchOutcome outcome = search.find(at, m);
            if (outcome == MatchOutcome::TooCostly) {
                budget.spend(Bound::RegExp);
                return false;
            }
            if (outcome == MatchOutcome::NotFound) break;
            visit(m);
            if (!all) break;
            if (m.end == m.start) {
                if (m.end >= length) break;
                at = advance(rx, m.end);
            } else {
                at = m.end;
            }
        }
        return true;
    };

    if (name == "match" || name == "matchAll" || name == "search") {
        V re = is_regexp(first) ? first : make_regexp(first, name == "matchAll" ? s("g") : V());
        if (!is_regexp(re)) return V::null();
        const RegExp* rx = compiled(re.as_native());
        // search starts at 0 and neither reads nor writes lastIndex. A pattern that does not
        // compile, a stopped run and a miss all give -1.
        if (name == "search") {
            if (!rx) return V::num(-1);
            std::optional<uint64_t> found;
            if (!each_match(*rx, 0, false, [&](const RegExpMatch& m) { found = m.start; })) return V::num(-1);
            return V::num(found ? static_cast<double>(*found) : -1);
        }
        // Without g, match is exec, so its result carries index, input and groups. With g it is a
        // plain list of matched texts, or null when there are none.
        if (name == "match" && (!rx || !rx->flags().global)) return regexp_exec(re, receiver);
        if (!rx) return name == "match" ? V::null() : arr({});
        // match with g starts at 0; matchAll starts where the expression's lastIndex stands.
        const uint64_t from = name == "match" ? 0 : re.as_native().number;
        std::vector<V> out;
        if (from <= length)
            each_match(*rx, from, true, [&](const RegExpMatch& m) {
                if (name == "match") out.push_back(s(text.slice(m.start, m.end)));
                else out.push_back(match_value(*this, *rx, receiver, text, m));
            });
        if (name == "match") {
            re.as_native().number = 0;
            return out.empty() ? V::null() : arr(std::move(out));
        }
        return arr(std::move(out));
    }

    if (name == "replace" || name == "replaceAll") {
        // All matches are gathered before any replacement is made, so replacer functions run after
        // the search has finished.
        std::vector<RegExpMatch> matches;
        const RegExp* rx = nullptr;
        if (is_regexp(first)) {
            rx = compiled(first.as_native());
            if (!rx) return receiver;
            Native& re = first.as_native();
            // replaceAll replaces every match even when the expression lacks g. For a single
            // sticky replacement the search starts at lastIndex, and a lastIndex beyond the text
            // resets it and returns the text unchanged.
            bool all = rx->flags().global || name == "replaceAll";
            uint64_t from = 0;
            if (!all && rx->flags().sticky) {
                from = re.number;
                if (from > length) {
                    re.number = 0;
                    return receiver;
                }
            }
            if (!each_match(*rx, from, all, [&](const RegExpMatch& m) { matches.push_back(m); })) return V();
            if (all || rx->flags().sticky) re.number = 0;
            if (!all && rx->flags().sticky && !matches.empty()) re.number = static_cast<uint32_t>(matches[0].end);
        } else {
            const std::string pattern_text = to_string(first);
            const CodeUnits pattern(pattern_text);
            for (uint64_t at = text.find(pattern, 0); at != CodeUnits::npos;) {
                if (!step()) return V();
                matches.push_back({at, at + pattern.size(), {}});
                if (name == "replace") break;
                // The step is at least one unit, or an empty pattern would be found at the same
                // place for ever. Matches do not overlap: "aa" in "aaa" is found once.
                uint64_t next = at + std::max<uint64_t>(pattern.size(), 1);
                if (next > length) break;
                at = text.find(pattern, next);
            }
        }
        if (matches.empty()) return receiver;
        const bool by_function = second.is(V::Tag::Fun) || second.is(V::Tag::Native);
        const std::string tpl = by_function ? std::string() : to_string(second);
        std::string out;
        uint64_t previous = 0;
        for (const RegExpMatch& m : matches) {
            // Checked for each match because a replacer function may have used up the budget
            // during the previous one.
            if (spent()) return V();
            std::string replacement;
            V named = rx ? named_groups(*this, *rx, text, m) : V();
            if (by_function) {
                // The replacer receives the matched text, the groups, the index and the whole
                // string, then the named groups if the pattern has any.
                std::vector<V> call_args{s(text.slice(m.start, m.end))};
                for (size_t g = 0; g < m.groups.size(); ++g) {
                    auto t = group_text(text, m, g);
                    call_args.push_back(t ? s(*t) : V());
                }
                call_args.push_back(V::num(static_cast<double>(m.start)));
                call_args.push_back(receiver);
                if (!named.is(V::Tag::Undefined)) call_args.push_back(named);
                replacement = to_string(call(second, std::move(call_args), nullptr));
            } else {
                replacement = substitute(tpl, text, m, named);
            }
            std::string before = text.slice(previous, m.start);
            // The size is checked before anything is appended, so a long replacement used many
            // times stops before the memory is taken.
            if (!room_for(out.size() + before.size() + replacement.size())) return V();
            out += before;
            out += replacement;
            previous = m.end;
        }
        out += text.slice(previous, length);
        return s(std::move(out));
    }

    // split (ECMA-262 §22.2.6.14 for patterns, §22.1.3.23 for texts).
    uint64_t limit = UINT32_MAX;
    if (!second.is(V::Tag::Undefined)) {
        // ToUint32: the integer part modulo 2^32.
        double n = to_num(second);
        // -1 becomes 4294967295 and 4294967297 becomes 1; NaN and the infinities become 0, which
        // gives an empty array.
        double wrapped = std::isfinite(n) ? std::fmod(std::trunc(n), 4294967296.0) : 0;
        limit = static_cast<uint64_t>(wrapped < 0 ? wrapped + 4294967296.0 : wrapped);
    }
    std::vector<V> out;
    auto full = [&] { return out.size() >= limit; };
    if (limit == 0) return arr({});
    if (first.is(V::Tag::Undefined)) return arr({receiver});
    if (!is_regexp(first)) {
        const std::string sep_text = to_string(first);
        const CodeUnits sep(sep_text);
        if (sep.size() == 0) {
            // Into code units: an astral character gives its two halves.
            for (uint64_t i = 0; i < length && !full(); ++i) out.push_back(s(text.slice(i, i + 1)));
            return arr(std::move(out));
        }
        // `p` is the start of the piece not yet written. "a,b," split at "," gives "a", "b" and a
        // final empty piece; with a limit of 2 the tail is left out.
        uint64_t p = 0;
        for (uint64_t at; (at = text.find(sep, p)) != CodeUnits::npos && !full(); p = at + sep.size())
            out.push_back(s(text.slice(p, at)));
        if (!full()) out.push_back(s(text.slice(p, length)));
        return arr(std::move(out));
    }
    const RegExp* rx = compiled(first.as_native());
    if (!rx) return arr({receiver});
    RegExp::Search search(*rx, text);
    RegExpMatch m;
    // An empty string has no piece to cut: it gives an empty array if the pattern matches it, and
    // otherwise an array holding the empty string.
    if (length == 0) {
        MatchOutcome outcome = search.find(0, m, false);
        if (outcome == MatchOutcome::TooCostly) budget.spend(Bound::RegExp);
        return outcome == MatchOutcome::Found && m.start == 0 ? arr({}) : arr({receiver});
    }
    uint64_t p = 0;
    for (uint64_t q = 0; q < length;) {
        if (!step()) break;
        MatchOutcome outcome = search.find(q, m, false);
        if (outcome == MatchOutcome::TooCostly) {
            budget.spend(Bound::RegExp);
            break;
        }
        if (outcome == MatchOutcome::NotFound || m.start >= length) break;
        uint64_t e = std::min<uint64_t>(m.end, length);
        if (e == p) {
            q = advance(*rx, m.start);
            continue;
        }
        out.push_back(s(text.slice(p, m.start)));
        if (full()) return arr(std::move(out));
        p = e;
        // Captured groups go between the pieces and count towards the limit: "a1b" split by /(\d)/
        // gives "a", "1", "b".
        for (size_t g = 0; g < m.groups.size(); ++g) {
            auto t = group_text(text, m, g);
            out.push_back(t ? s(*t) : V());
            if (full()) return arr(std::move(out));
        }
        q = p;
    }
    out.push_back(s(text.slice(p, length)));
    return arr(std::move(out));
}

}  // namespace design_core::jsx
