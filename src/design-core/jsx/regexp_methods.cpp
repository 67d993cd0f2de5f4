// Regular expression values and the string methods that take a pattern (ECMA-262 §22.2.6, §22.1.3): exec
// and test with lastIndex, match, matchAll, replace and replaceAll with substitutions and replacer
// functions, split and search. Positions are counted in characters, as everywhere in the evaluator.

#include <cmath>
#include <limits>

#include "design-core/jsx/interp.h"
#include "design-core/jsx/regexp.h"
#include "design-core/jsx/text.h"

namespace design_core::jsx {

namespace {

constexpr size_t NO_POSITION = std::string_view::npos;
constexpr size_t MAX_COMPILED = 512;

// The byte offset of character `index`; none past the end.
size_t byte_of_character(std::string_view text, uint64_t index) {
    size_t pos = 0;
    for (uint64_t i = 0; i < index; ++i) {
        if (pos >= text.size()) return NO_POSITION;
        decode_character(text, pos);
    }
    return pos;
}

size_t next_character(std::string_view text, size_t pos) {
    if (pos < text.size()) decode_character(text, pos);
    return pos;
}

// Character positions of byte offsets asked in increasing order, counted once over the text.
class Characters {
public:
    explicit Characters(std::string_view text) : text_(text) {}
    uint64_t at(size_t byte) {
        if (byte < byte_) byte_ = 0, count_ = 0;
        while (byte_ < byte && byte_ < text_.size()) {
            decode_character(text_, byte_);
            ++count_;
        }
        return count_;
    }

private:
    std::string_view text_;
    size_t byte_ = 0;
    uint64_t count_ = 0;
};

// A pattern source as the `source` accessor shows it: "/" and line terminators escaped outside classes, and
// the empty pattern as "(?:)" (ECMA-262 §22.2.6.13.1).
std::string escaped_source(std::string_view raw) {
    if (raw.empty()) return "(?:)";
    std::string out;
    bool in_class = false;
    for (size_t pos = 0; pos < raw.size();) {
        char32_t c = decode_character(raw, pos);
        if (c == '\\' && pos < raw.size()) {
            out += '\\';
            append_character(out, decode_character(raw, pos));
            continue;
        }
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

std::string_view piece(std::string_view text, size_t start, size_t end) { return text.substr(start, end - start); }

std::optional<std::string_view> group_text(std::string_view subject, const RegExpMatch& m, size_t g) {
    if (g >= m.groups.size() || !m.groups[g]) return std::nullopt;
    return piece(subject, m.groups[g]->first, m.groups[g]->second);
}

// GetSubstitution (ECMA-262 §22.1.3.19.1): the replacement template with $$, $&, $`, $', $n, $nn and
// $<name> resolved.
std::string substitute(std::string_view tpl, std::string_view subject, const RegExpMatch& m, const V& named) {
    std::string out;
    const size_t groups = m.groups.size();
    for (size_t i = 0; i < tpl.size();) {
        char c = tpl[i];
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
            out += piece(subject, m.start, m.end);
            i += 2;
        } else if (n == '`') {
            out += subject.substr(0, m.start);
            i += 2;
        } else if (n == '\'') {
            out += subject.substr(m.end);
            i += 2;
        } else if (n >= '0' && n <= '9') {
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
                out += '$';
                ++i;
            }
        } else if (n == '<') {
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

const RegExp* Interp::compiled(const Native& regexp) {
    std::string key = regexp.library + "/" + regexp.name;
    if (auto it = regexps_.find(key); it != regexps_.end()) return it->second.get();
    auto made = RegExp::compile(regexp.name, regexp.library);
    if (regexps_.size() >= MAX_COMPILED) regexps_.clear();
    std::shared_ptr<const RegExp> value = made ? made.value() : nullptr;
    return regexps_.emplace(std::move(key), std::move(value)).first->second.get();
}

V Interp::make_regexp(const V& pattern, const V& flags) {
    std::string source;
    std::string letters;
    if (is_regexp(pattern)) {
        source = pattern.as_native().name;
        letters = flags.is(V::Tag::Undefined) ? pattern.as_native().library : to_string(flags);
    } else {
        source = escaped_source(pattern.is(V::Tag::Undefined) ? std::string() : to_string(pattern));
        letters = flags.is(V::Tag::Undefined) ? std::string() : to_string(flags);
    }
    auto parsed = RegExpFlags::parse(letters);
    if (!parsed) return V();
    return regexp_value(std::move(source), parsed->letters());
}

namespace {

// A match as exec gives it: the matched text and the groups, with "index", "input" and "groups".
V match_value(Interp& interp, const RegExp& rx, const V& subject, const RegExpMatch& m, uint64_t index) {
    std::string_view text = subject.as_str();
    std::vector<V> items;
    items.reserve(m.groups.size() + 1);
    items.push_back(s(piece(text, m.start, m.end)));
    for (size_t g = 0; g < m.groups.size(); ++g) {
        auto t = group_text(text, m, g);
        items.push_back(t ? s(*t) : V());
    }
    V groups;
    if (!rx.names().empty()) {
        std::vector<std::pair<std::string, V>> entries;
        for (const auto& [name, number] : rx.names()) entries.emplace_back(name, items[number]);
        groups = interp.obj(std::move(entries));
    }
    V result = interp.arr(std::move(items));
    if (!result.is(V::Tag::Arr)) return result;
    result.as_arr().named = {{"index", V::num(static_cast<double>(index))}, {"input", subject}, {"groups", groups}};
    return result;
}

V named_groups(Interp& interp, const RegExp& rx, std::string_view text, const RegExpMatch& m) {
    if (rx.names().empty()) return V();
    std::vector<std::pair<std::string, V>> entries;
    for (const auto& [name, number] : rx.names()) {
        auto t = group_text(text, m, number - 1);
        entries.emplace_back(name, t ? s(*t) : V());
    }
    return interp.obj(std::move(entries));
}

}  // namespace

V Interp::regexp_exec(const V& regexp, const V& subject_value) {
    Native& re = regexp.as_native();
    V subject = subject_value.is(V::Tag::Str) ? subject_value : s(to_string(subject_value));
    if (!subject.is(V::Tag::Str)) return V::null();
    const std::string& text = subject.as_str();
    const RegExp* rx = compiled(re);
    const bool keeps_position = rx && (rx->flags().global || rx->flags().sticky);
    size_t from = byte_of_character(text, keeps_position ? re.number : 0);
    if (!rx || from == NO_POSITION || !step()) {
        if (keeps_position) re.number = 0;
        return V::null();
    }
    RegExp::Search search(*rx, text);
    RegExpMatch m;
    MatchOutcome outcome = search.find(from, m);
    if (outcome != MatchOutcome::Found) {
        if (outcome == MatchOutcome::TooCostly) budget.spend(Bound::RegExp);
        if (keeps_position) re.number = 0;
        return V::null();
    }
    uint64_t index = character_count(std::string_view(text).substr(0, m.start));
    if (keeps_position)
        re.number = static_cast<uint32_t>(index + character_count(piece(text, m.start, m.end)));
    return match_value(*this, *rx, subject, m, index);
}

V Interp::regexp_method(const V& regexp, std::string_view name, const std::vector<V>& arguments) {
    V first = arguments.empty() ? V() : arguments[0];
    if (name == "exec") return regexp_exec(regexp, first);
    if (name == "test") return V::boolean(regexp_exec(regexp, first).is(V::Tag::Arr));
    if (name == "toString") return s(to_string(regexp));
    return V();
}

std::optional<V> Interp::pattern_method(const V& receiver, std::string_view name, const std::vector<V>& arguments) {
    if (!one_of(name, {"match", "matchAll", "replace", "replaceAll", "split", "search"})) return std::nullopt;
    const std::string& text = receiver.as_str();
    V first = arguments.empty() ? V() : arguments[0];
    V second = arguments.size() < 2 ? V() : arguments[1];

    // Every match from byte `from` on (or only the first), empty matches stepping one character on;
    // false when the run was stopped.
    auto each_match = [&](const RegExp& rx, size_t from, bool all, auto&& visit) {
        RegExp::Search search(rx, text);
        for (size_t at = from; at <= text.size();) {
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
                if (m.end >= text.size()) break;
                at = next_character(text, m.end);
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
        if (name == "search") {
            if (!rx) return V::num(-1);
            std::optional<size_t> found;
            if (!each_match(*rx, 0, false, [&](const RegExpMatch& m) { found = m.start; })) return V::num(-1);
            return V::num(found ? static_cast<double>(character_count(std::string_view(text).substr(0, *found))) : -1);
        }
        if (name == "match" && (!rx || !rx->flags().global)) return regexp_exec(re, receiver);
        if (!rx) return name == "match" ? V::null() : arr({});
        // match with g starts at 0; matchAll starts where the expression's lastIndex stands.
        size_t from = name == "match" ? 0 : byte_of_character(text, re.as_native().number);
        std::vector<V> out;
        Characters chars(text);
        if (from != NO_POSITION)
            each_match(*rx, from, true, [&](const RegExpMatch& m) {
                if (name == "match") out.push_back(s(piece(text, m.start, m.end)));
                else out.push_back(match_value(*this, *rx, receiver, m, chars.at(m.start)));
            });
        if (name == "match") {
            re.as_native().number = 0;
            return out.empty() ? V::null() : arr(std::move(out));
        }
        return arr(std::move(out));
    }

    if (name == "replace" || name == "replaceAll") {
        std::vector<RegExpMatch> matches;
        const RegExp* rx = nullptr;
        if (is_regexp(first)) {
            rx = compiled(first.as_native());
            if (!rx) return receiver;
            Native& re = first.as_native();
            bool all = rx->flags().global || name == "replaceAll";
            size_t from = 0;
            if (!all && rx->flags().sticky) {
                from = byte_of_character(text, re.number);
                if (from == NO_POSITION) {
                    re.number = 0;
                    return receiver;
                }
            }
            if (!each_match(*rx, from, all, [&](const RegExpMatch& m) { matches.push_back(m); })) return V();
            if (all || rx->flags().sticky) re.number = 0;
            if (!all && rx->flags().sticky && !matches.empty())
                re.number = static_cast<uint32_t>(character_count(std::string_view(text).substr(0, matches[0].end)));
        } else {
            std::string pattern = to_string(first);
            size_t at = text.find(pattern);
            while (at != std::string::npos) {
                if (!step()) return V();
                matches.push_back({at, at + pattern.size(), {}});
                if (name == "replace") break;
                size_t next = pattern.empty() ? next_character(text, at) : at + pattern.size();
                if (next > text.size() || (pattern.empty() && at >= text.size())) break;
                at = text.find(pattern, next);
            }
        }
        if (matches.empty()) return receiver;
        const bool by_function = second.is(V::Tag::Fun) || second.is(V::Tag::Native);
        const std::string tpl = by_function ? std::string() : to_string(second);
        std::string out;
        size_t previous = 0;
        Characters chars(text);
        for (const RegExpMatch& m : matches) {
            if (spent()) return V();
            std::string replacement;
            V named = rx ? named_groups(*this, *rx, text, m) : V();
            if (by_function) {
                std::vector<V> call_args{s(piece(text, m.start, m.end))};
                for (size_t g = 0; g < m.groups.size(); ++g) {
                    auto t = group_text(text, m, g);
                    call_args.push_back(t ? s(*t) : V());
                }
                call_args.push_back(V::num(static_cast<double>(chars.at(m.start))));
                call_args.push_back(receiver);
                if (!named.is(V::Tag::Undefined)) call_args.push_back(named);
                replacement = to_string(call(second, std::move(call_args), nullptr));
            } else {
                replacement = substitute(tpl, text, m, named);
            }
            if (!room_for(out.size() + (m.start - previous) + replacement.size())) return V();
            out += piece(text, previous, m.start);
            out += replacement;
            previous = m.end;
        }
        out += std::string_view(text).substr(previous);
        return s(std::move(out));
    }

    // split (ECMA-262 §22.2.6.14 for patterns, §22.1.3.23 for texts).
    uint64_t limit = UINT32_MAX;
    if (!second.is(V::Tag::Undefined)) {
        // ToUint32: the integer part modulo 2^32.
        double n = to_num(second);
        double wrapped = std::isfinite(n) ? std::fmod(std::trunc(n), 4294967296.0) : 0;
        limit = static_cast<uint64_t>(wrapped < 0 ? wrapped + 4294967296.0 : wrapped);
    }
    std::vector<V> out;
    auto full = [&] { return out.size() >= limit; };
    if (limit == 0) return arr({});
    if (first.is(V::Tag::Undefined)) return arr({receiver});
    if (!is_regexp(first)) {
        std::string sep = to_string(first);
        if (sep.empty()) {
            for (auto& c : characters(text)) {
                if (full()) break;
                out.push_back(s(std::move(c)));
            }
            return arr(std::move(out));
        }
        std::string_view rest = text;
        for (size_t at; (at = rest.find(sep)) != std::string_view::npos && !full(); rest.remove_prefix(at + sep.size()))
            out.push_back(s(rest.substr(0, at)));
        if (!full()) out.push_back(s(rest));
        return arr(std::move(out));
    }
    const RegExp* rx = compiled(first.as_native());
    if (!rx) return arr({receiver});
    RegExp::Search search(*rx, text);
    RegExpMatch m;
    if (text.empty()) {
        MatchOutcome outcome = search.find(0, m, false);
        if (outcome == MatchOutcome::TooCostly) budget.spend(Bound::RegExp);
        return outcome == MatchOutcome::Found && m.start == 0 ? arr({}) : arr({receiver});
    }
    size_t p = 0;
    for (size_t q = 0; q < text.size();) {
        if (!step()) break;
        MatchOutcome outcome = search.find(q, m, false);
        if (outcome == MatchOutcome::TooCostly) {
            budget.spend(Bound::RegExp);
            break;
        }
        if (outcome == MatchOutcome::NotFound || m.start >= text.size()) break;
        size_t e = std::min(m.end, text.size());
        if (e == p) {
            q = next_character(text, m.start);
            continue;
        }
        out.push_back(s(piece(text, p, m.start)));
        if (full()) return arr(std::move(out));
        p = e;
        for (size_t g = 0; g < m.groups.size(); ++g) {
            auto t = group_text(text, m, g);
            out.push_back(t ? s(*t) : V());
            if (full()) return arr(std::move(out));
        }
        q = p;
    }
    out.push_back(s(std::string_view(text).substr(p)));
    return arr(std::move(out));
}

}  // namespace design_core::jsx
