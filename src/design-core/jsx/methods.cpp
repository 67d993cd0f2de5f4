/*
 * Answers built-in methods on script values (texts, numbers, lists, maps, sets and dates) and
 * holds the number formatting and date arithmetic behind them. `Interp::method` is the entry: it
 * takes call, apply and bind first, hands namespace names to `namespace_call`, then switches on
 * the receiver's tag to `string_method`, `array_method`, `map_method` or `date_method`. Those
 * tables report an unknown name through the shared `missing_` flag, because undefined is also an
 * ordinary answer. `method` then asks `js_method` whether JavaScript has the name, and ends in
 * "not supported" or in a TypeError. Loops over script callbacks test `spent()`, so a pending
 * failure or a spent budget ends them early.
 */
#include "design-core/jsx/methods.h"

#include <unicode/coll.h>
#include <unicode/uchar.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <memory>

#include "design-core/jsx/calls.h"
#include "design-core/jsx/interp.h"
#include "design-core/jsx/text.h"

namespace design_core::jsx {

namespace {

// A count: negatives and NaN 0, fractions cut, saturating at the largest count.
uint64_t count_of(const V& v) {
    double n = to_num(v);
    // Written as a negated comparison so that NaN, which fails every comparison, lands here
    // together with zero and the negatives.
    if (!(n > 0)) return 0;
    // The literal rounds to 2^64 as a double. A value that large does not fit the result type and
    // casting it would be undefined behaviour, so it saturates before the cast.
    if (n >= 18446744073709551615.0) return std::numeric_limits<uint64_t>::max();
    return static_cast<uint64_t>(n);
}

// U+FEFF is tested by itself because JavaScript trims it although Unicode does not class it as
// white space. ASCII is decided without ICU: the space and the controls from tab (9) to carriage
// return (13).
bool trim_space(char32_t c) { return c == 0xFEFF || (c < 0x80 ? (c == ' ' || (c >= '\t' && c <= '\r')) : u_isUWhiteSpace(static_cast<UChar32>(c))); }

// Returns a view into `text`, so the result lives no longer than the caller's string. Characters
// are decoded whole because a space outside ASCII takes several bytes.
std::string_view trim(std::string_view text, bool start, bool end) {
    if (start) {
        size_t pos = 0;
        while (pos < text.size()) {
            // `decode_character` moves `pos` past the character it reads, so the place before it
            // is kept to step back to when that character must stay. A text of nothing but spaces
            // runs to the end and leaves an empty view.
            size_t at = pos;
            if (!trim_space(decode_character(text, pos))) {
                pos = at;
                break;
            }
        }
        text.remove_prefix(pos);
    }
    if (end) {
        // The end is found by scanning forwards, which avoids decoding multi-byte characters
        // backwards. `keep` is the byte position just after the last character that is not a
        // space: for "a b  " it goes 1, then 3, and the text is cut to 3 bytes. It stays 0 when
        // there is none.
        size_t keep = 0;
        for (size_t pos = 0; pos < text.size();)
            if (!trim_space(decode_character(text, pos))) keep = pos;
        text = text.substr(0, keep);
    }
    return text;
}

// Evaluator text to ICU's and back, through UTF-16, which keeps lone surrogates as they are.
icu::UnicodeString unicode_string(std::string_view text) {
    const std::u16string wide = to_utf16(text);
    return icu::UnicodeString(reinterpret_cast<const UChar*>(wide.data()), static_cast<int32_t>(wide.size()));
}

std::string evaluator_text(const icu::UnicodeString& u) {
    return from_utf16(std::u16string_view(reinterpret_cast<const char16_t*>(u.getBuffer()), static_cast<size_t>(u.length())));
}

// ASCII text is mapped byte by byte without a trip through UTF-16. Other text goes to ICU with the
// root locale, so the result does not depend on the machine's language settings, and its length
// may change: "ß" in upper case is "SS".
std::string case_mapped(std::string_view text, bool upper) {
    if (is_ascii(text)) {
        std::string out(text);
        for (char& c : out) {
            if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
            if (!upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        }
        return out;
    }
    icu::UnicodeString u = unicode_string(text);
    if (upper) u.toUpper(icu::Locale::getRoot());
    else u.toLower(icu::Locale::getRoot());
    return evaluator_text(u);
}

// The equality of indexOf and includes: strict equality, but built-ins and elements equal nothing.
bool same_item(const V& a, const V& b) {
    if (a.is(V::Tag::Native) || a.is(V::Tag::Element) || b.is(V::Tag::Native) || b.is(V::Tag::Element)) return false;
    return strict_eq(a, b);
}

// Number.prototype.toString with a radix (ECMA-262 §21.1.3.6) for integers below 2^53; other values, and
// radix 10, as ToString.
std::string radix_string(double x, double radix_value) {
    const double radix = std::trunc(radix_value);
    // The comparison is negated so that a NaN radix also falls back to the plain text. Beyond 2^53
    // a double no longer holds every integer, so digits taken by division are limited to smaller
    // magnitudes.
    if (!(radix >= 2 && radix <= 36) || radix == 10 || !std::isfinite(x) || x != std::trunc(x) ||
        std::fabs(x) >= 9007199254740992.0)
        return num_to_string(x);
    const unsigned base = static_cast<unsigned>(radix);
    uint64_t n = static_cast<uint64_t>(std::fabs(x));
    std::string digits;
    // Digits come out lowest first and the sign is appended last, so the reversed string reads
    // correctly: 6 in base 2 gives 0, 1, 1 and becomes "110". The body runs before the test so
    // that 0 yields "0" and not an empty text.
    do {
        digits += "0123456789abcdefghijklmnopqrstuvwxyz"[n % base];
        n /= base;
    } while (n > 0);
    if (x < 0) digits += '-';
    return std::string(digits.rbegin(), digits.rend());
}

bool listed(std::initializer_list<std::string_view> names, std::string_view name) {
    for (std::string_view n : names)
        if (n == name) return true;
    return false;
}

// Sorted, for a binary search: member reads of texts and lists are frequent.
constexpr std::string_view STRING_METHODS[] = {
    "at", "charAt", "charCodeAt", "codePointAt", "concat", "endsWith", "includes", "indexOf", "isWellFormed",
    "lastIndexOf", "localeCompare", "match", "matchAll", "normalize", "padEnd", "padStart", "repeat", "replace",
    "replaceAll", "search", "slice", "split", "startsWith", "substr", "substring", "toLocaleLowerCase",
    "toLocaleUpperCase", "toLowerCase", "toString", "toUpperCase", "toWellFormed", "trim", "trimEnd", "trimLeft",
    "trimRight", "trimStart", "valueOf"};
// Keep this in byte order, upper-case letters before lower-case ones ("toLocaleString" before
// "toReversed"), or the binary search misses names. The table lists what JavaScript has, not what
// `array_method` answers: "copyWithin" is here without an implementation, which is how a call to
// it is reported as not supported and not as a TypeError.
constexpr std::string_view ARRAY_METHODS[] = {
    "at", "concat", "copyWithin", "entries", "every", "fill", "filter", "find", "findIndex", "findLast",
    "findLastIndex", "flat", "flatMap", "forEach", "includes", "indexOf", "join", "keys", "lastIndexOf", "map",
    "pop", "push", "reduce", "reduceRight", "reverse", "shift", "slice", "some", "sort", "splice", "toLocaleString",
    "toReversed", "toSorted", "toSpliced", "toString", "unshift", "values", "with"};

// A binary search that compares first letters before whole names.
template <size_t N>
bool sorted_has(const std::string_view (&names)[N], std::string_view name) {
    // The comparison below reads the first character of both names, so an empty name must leave
    // before the search.
    if (name.empty()) return false;
    auto less = [](std::string_view a, std::string_view b) { return a[0] != b[0] ? a[0] < b[0] : a < b; };
    return std::binary_search(std::begin(names), std::end(names), name, less);
}

bool object_method(std::string_view name) {
    return listed({"hasOwnProperty", "isPrototypeOf", "propertyIsEnumerable", "toLocaleString", "toString", "valueOf"},
                  name);
}

}  // namespace

// Tells whether JavaScript itself has a method of this name on such a value, whether or not the
// evaluator implements it. `Interp::method` uses the answer to choose between "not supported" and
// node's "is not a function", so a name belongs here even while no table answers it.
bool js_method(const V& receiver, std::string_view name) {
    switch (receiver.tag()) {
    case V::Tag::Bool: return listed({"toString", "valueOf"}, name);
    case V::Tag::Num:
        return listed({"toExponential", "toFixed", "toLocaleString", "toPrecision", "toString", "valueOf"}, name);
    case V::Tag::Str: return sorted_has(STRING_METHODS, name);
    case V::Tag::Arr: return sorted_has(ARRAY_METHODS, name);
    case V::Tag::Obj: return object_method(name);
    case V::Tag::Fun: return listed({"apply", "bind", "call", "toString"}, name);
    case V::Tag::Native: {
        const Native& n = receiver.as_native();
        switch (n.kind) {
        case NativeKind::RegExp: return listed({"exec", "test", "toString", "compile"}, name);
        case NativeKind::Error: return object_method(name);
        case NativeKind::Map:
            return listed({"clear", "delete", "entries", "forEach", "get", "has", "keys", "set", "values"}, name);
        case NativeKind::Set:
            return listed({"add", "clear", "delete", "difference", "entries", "forEach", "has", "intersection",
                           "isDisjointFrom", "isSubsetOf", "isSupersetOf", "keys", "symmetricDifference", "union",
                           "values"},
                          name);
        case NativeKind::Namespace:
            // Among the namespace natives only the date value has methods here. Its names are
            // matched by prefix, so `d.setHours(1)` counts as a JavaScript method, and since
            // `date_method` has no setters the call ends as not supported.
            if (n.name != "date") return false;
            for (std::string_view prefix : {"get", "setUTC", "set", "to"})
                if (name.starts_with(prefix)) return true;
            return name == "valueOf";
        default: return false;
        }
    }
    default: return false;
    }
}

// The same question as `js_method`, for the static members of a global, constants such as
// `Math.PI` included. A namespace without a table here answers true for whatever name is asked.
bool js_namespace_member(std::string_view ns, std::string_view name) {
    if (ns == "Math")
        return listed({"abs", "acos", "acosh", "asin", "asinh", "atan", "atanh", "atan2", "cbrt", "ceil", "clz32", "cos",
                       "cosh", "exp", "expm1", "floor", "fround", "hypot", "imul", "log", "log1p", "log10", "log2", "max",
                       "min", "pow", "random", "round", "sign", "sin", "sinh", "sqrt", "tan", "tanh", "trunc", "E",
                       "LN10", "LN2", "LOG10E", "LOG2E", "PI", "SQRT1_2", "SQRT2"},
                      name);
    if (ns == "Number")
        return listed({"EPSILON", "MAX_SAFE_INTEGER", "MAX_VALUE", "MIN_SAFE_INTEGER", "MIN_VALUE", "NaN",
                       "NEGATIVE_INFINITY", "POSITIVE_INFINITY", "isFinite", "isInteger", "isNaN", "isSafeInteger",
                       "parseFloat", "parseInt"},
                      name);
    if (ns == "Object")
        return listed({"assign", "create", "defineProperties", "defineProperty", "entries", "freeze", "fromEntries",
                       "getOwnPropertyDescriptor", "getOwnPropertyDescriptors", "getOwnPropertyNames",
                       "getOwnPropertySymbols", "getPrototypeOf", "groupBy", "hasOwn", "is", "isExtensible", "isFrozen",
                       "isSealed", "keys", "preventExtensions", "seal", "setPrototypeOf", "values"},
                      name);
    if (ns == "Array") return listed({"from", "fromAsync", "isArray", "of"}, name);
    if (ns == "String") return listed({"fromCharCode", "fromCodePoint", "raw"}, name);
    if (ns == "JSON") return listed({"parse", "stringify"}, name);
    if (ns == "Promise") return listed({"all", "allSettled", "any", "race", "reject", "resolve", "withResolvers"}, name);
    if (ns == "Date") return listed({"now", "parse", "UTC"}, name);
    return true;
}

// Turns the two arguments of a slice into a half-open range within `length`, with negative
// positions counted from the end. For length 5, (-3, undefined) gives {2, 5}. (4, 2) gives {4, 4}:
// the end is raised to the start, so callers can subtract or build iterators without checking for
// a reversed range.
std::pair<uint64_t, uint64_t> slice_range(uint64_t length, const V& start, const V& end) {
    auto position = [&](const V& v, uint64_t absent) -> uint64_t {
        if (v.is(V::Tag::Undefined)) return absent;
        int64_t p = to_int64(to_num(v));
        if (p < 0) {
            // Negating the smallest int64 overflows, so its magnitude, 2^63, is written out. The
            // other negatives can be negated directly.
            uint64_t back = p == std::numeric_limits<int64_t>::min() ? uint64_t(1) << 63 : static_cast<uint64_t>(-p);
            return back >= length ? 0 : length - back;
        }
        return std::min<uint64_t>(static_cast<uint64_t>(p), length);
    };
    uint64_t a = position(start, 0);
    uint64_t b = position(end, length);
    return {a, std::max(a, b)};
}

// Number.prototype.toFixed (ECMA-262 §21.1.3.3): the n for which n / 10^f - x is closest to zero, the
// larger n on a tie, read off the exact decimal expansion of the double.
std::string to_fixed(double x, uint64_t digits) {
    if (!std::isfinite(x)) return num_to_string(x);
    std::string sign;
    // The sign is taken by comparison and set aside, so the rounding below works on a magnitude
    // only. A negative number that rounds to zero keeps its sign: -0.001 with 2 digits gives
    // "-0.00".
    if (x < 0) sign = "-";
    x = std::fabs(x);  // -0 is written without its sign
    if (x >= 1e21) {
        // ToString of the number, which writes such magnitudes with an exponent.
        char buffer[64];
        auto r = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::scientific);
        return sign + std::string(buffer, r.ptr);
    }
    // At most 100 fraction digits are kept, which also keeps the read of the digit after them well
    // inside the 1100 that are written out.
    const size_t f = static_cast<size_t>(std::min<uint64_t>(digits, 100));
    // A double below 10^21 has at most 21 integer digits and at most 1074 fraction digits, all exact.
    static constexpr int EXACT = 1100;
    // 21 integer digits, the point and 1100 fraction digits fit with room to spare, so `to_chars`
    // has the space it needs.
    std::vector<char> buffer(32 + EXACT);
    auto r = std::to_chars(buffer.data(), buffer.data() + buffer.size(), x, std::chars_format::fixed, EXACT);
    std::string_view exact(buffer.data(), static_cast<size_t>(r.ptr - buffer.data()));
    size_t point = exact.find('.');
    std::string kept(exact.substr(0, point));
    // `kept` becomes the integer digits and the first `f` fraction digits with no point between
    // them, so that a carry can run across the place of the point.
    kept += exact.substr(point + 1, f);
    // The next digit alone decides, because the expansion is exact and not already rounded. 1.005
    // is stored as 1.00499999999999989..., so with 2 digits the digit looked at is 4 and the
    // answer is "1.00".
    if (exact[point + 1 + f] >= '5') {
        // Adds one to a decimal text: trailing nines turn to zeros and the digit before them goes
        // up. When there is none, a 1 is put in front. 9.96 with 1 digit keeps "99", sees 6,
        // becomes "00" and then "100", which is split below into "10" and "0".
        size_t i = kept.size();
        while (i > 0 && kept[i - 1] == '9') kept[--i] = '0';
        if (i == 0) kept.insert(kept.begin(), '1');
        else ++kept[i - 1];
    }
    // The point goes back `f` digits from the end. Counting from the end stays right when the
    // carry has made the text one digit longer.
    std::string whole = kept.substr(0, kept.size() - f);
    if (f == 0) return sign + whole;
    return sign + whole + "." + kept.substr(kept.size() - f);
}

// Dispatches one method call on the kind of its receiver. `first` and `second` are copies,
// undefined when the argument is absent, so the branches need not check the count unless an absent
// argument differs from an undefined one; those look at `arguments` itself.
V Interp::method(const V& receiver, std::string_view name, std::vector<V> arguments) {
    V first = arguments.empty() ? V() : arguments[0];
    V second = arguments.size() < 2 ? V() : arguments[1];
    // Function.prototype's call, apply and bind, on any callee.
    if (receiver.is(V::Tag::Fun) || (receiver.is(V::Tag::Native) && receiver.as_native().kind != NativeKind::RegExp &&
                                     receiver.as_native().kind != NativeKind::Map &&
                                     receiver.as_native().kind != NativeKind::Set &&
                                     receiver.as_native().kind != NativeKind::Error &&
                                     !(receiver.as_native().kind == NativeKind::Namespace && receiver.as_native().name == "date"))) {
        // The first argument becomes the receiver of the call and the rest are passed on. The
        // `min` keeps the start iterator within the list when `call()` is given nothing at all.
        if (name == "call") return call(receiver, std::vector<V>(arguments.begin() + std::min<size_t>(1, arguments.size()), arguments.end()), &first);
        if (name == "apply") return call(receiver, spread_items(second), &first);
        if (name == "bind") {
            // A bound function: the receiver and the arguments given, before the call's own.
            std::vector<V> bound(arguments.begin() + std::min<size_t>(1, arguments.size()), arguments.end());
            // The bound function is a native value: `a` holds the function to run and `b` the list
            // of arguments that were given after the first.
            V f = native_value(NativeKind::Builtin, "bound");
            f.as_native().a = receiver;
            f.as_native().b = arr(std::move(bound));
            return f;
        }
        if (name == "toString" && receiver.is(V::Tag::Fun)) return s("function () { [native code] }");
    }
    V answer;
    // Cleared before the dispatch so that a flag from an earlier call cannot be taken for this
    // one's. A branch that answers leaves it false, even when the answer is undefined.
    missing_ = false;
    switch (receiver.tag()) {
    case V::Tag::Str: {
        const std::string& text = receiver.as_str();
        // A namespace's functions are methods of its name (Math.max is "Math" "max").
        static constexpr std::string_view NAMESPACES[] = {"Array", "Object", "Number", "String", "Promise",
                                                          "Math", "JSON", "Intl", "Date"};
        // A cheap test that spares most texts the loop over the names. The bound of 7 is the
        // length of "Promise", the longest entry, so a longer namespace needs the bound raised
        // with it.
        if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z' && text.size() <= 7)
            for (std::string_view ns : NAMESPACES)
                if (text == ns) return namespace_call(ns, name, std::move(arguments));
        if (name == "toString" || name == "valueOf") return receiver;
        answer = string_method(receiver, name, first, second, arguments);
        break;
    }
    case V::Tag::Bool:
        if (name == "toString") return s(to_string(receiver));
        if (name == "valueOf") return receiver;
        missing_ = true;
        break;
    case V::Tag::Num: {
        const double x = receiver.as_num();
        // `count_of` reads an absent digit count as 0, so `(2.5).toFixed()` gives "3": a tie goes
        // to the larger magnitude.
        if (name == "toFixed") return s(to_fixed(x, count_of(first)));
        if (name == "toLocaleString") return s(with_thousands(x));
        if (name == "toString") return s(first.is(V::Tag::Undefined) ? num_to_string(x) : radix_string(x, to_num(first)));
        if (name == "valueOf") return receiver;
        if (name == "toPrecision" || name == "toExponential") {
            // ECMA-262 §21.1.3.5, §21.1.3.2: the digits of the double rounded half away from zero.
            if (!std::isfinite(x) || (name == "toPrecision" && first.is(V::Tag::Undefined))) return s(num_to_string(x));
            if (first.is(V::Tag::Undefined)) {
                // toExponential(): as many digits as the number needs.
                char buffer[64];
                auto r = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::scientific);
                std::string_view sci(buffer, static_cast<size_t>(r.ptr - buffer));
                // `to_chars` pads the exponent to two digits ("1e+05") where JavaScript writes
                // "1e+5", so the exponent is parsed and written again.
                size_t epos = sci.find('e');
                int e = 0;
                // `from_chars` accepts a minus sign but no plus sign, so a plus is stepped over
                // first.
                std::from_chars(sci.data() + epos + 1 + (sci[epos + 1] == '+'), sci.data() + sci.size(), e);
                return s(std::string(sci.substr(0, epos)) + "e" + (e >= 0 ? "+" : "-") + std::to_string(e >= 0 ? e : -e));
            }
            double p = std::trunc(to_num(first));
            // NaN counts as 0, which is within the range of `toExponential` but below the minimum
            // of 1 for `toPrecision`, so only the latter throws for it.
            if (std::isnan(p)) p = 0;
            const bool exponential = name == "toExponential";
            if (exponential ? !(p >= 0 && p <= 100) : !(p >= 1 && p <= 100)) {
                throw_error("RangeError", std::string(exponential ? "toExponential()" : "toPrecision()") +
                                              " argument must be between " + (exponential ? "0" : "1") + " and 100");
                return V();
            }
            // Both methods are reduced to a number of significant digits. `toExponential(2)` has
            // one digit before the point and two after it, hence 3.
            const int digits = static_cast<int>(exponential ? p + 1 : p);
            std::string sign = x < 0 ? "-" : "";
            double m = std::fabs(x);
            int e = 0;
            std::string d;
            // Zero has no leading digit to round, so its digits are filled in and the exponent
            // stays 0: `(0).toPrecision(3)` gives "0.00".
            if (m == 0) {
                d.assign(static_cast<size_t>(digits), '0');
            } else {
                // The exact decimal expansion, rounded to `digits` significant digits with ties away from zero.
                std::vector<char> buffer(1200);
                // 1100 digits after the point are more than a double's exact expansion needs, so
                // nothing is rounded yet. They also guarantee that `all[digits]` exists, since
                // `digits` is at most 101.
                auto r = std::to_chars(buffer.data(), buffer.data() + buffer.size(), m, std::chars_format::scientific, 1100);
                std::string_view sci(buffer.data(), static_cast<size_t>(r.ptr - buffer.data()));
                size_t epos = sci.find('e');
                std::string all;
                // Dropping the point leaves the bare digits. The value is then the first digit, a
                // point and the rest, times ten to the power `e`.
                for (char c : sci.substr(0, epos))
                    if (c != '.') all += c;
                std::from_chars(sci.data() + epos + 1 + (sci[epos + 1] == '+'), sci.data() + sci.size(), e);
                d = all.substr(0, static_cast<size_t>(digits));
                // A carry through nothing but nines raises the exponent and keeps the number of
                // digits. For `(99.5).toPrecision(2)` the digits "99" followed by 5 become "00",
                // then "100", cut to "10", and `e` goes from 1 to 2. As 2 is no longer below
                // `digits`, the answer is "1.0e+2".
                if (all[static_cast<size_t>(digits)] >= '5') {
                    size_t i = d.size();
                    while (i > 0 && d[i - 1] == '9') d[--i] = '0';
                    if (i == 0) {
                        d.insert(d.begin(), '1');
                        d.pop_back();
                        ++e;
                    } else {
                        ++d[i - 1];
                    }
                }
            }
            // `toPrecision` turns to exponent form when the number is very small, or when its
            // integer part has more digits than were asked for: 1234 with 2 digits has `e` 3 and
            // gives "1.2e+3".
            if (exponential || (!exponential && (e < -6 || e >= digits))) {
                std::string out = sign + d.substr(0, 1);
                if (d.size() > 1) out += "." + d.substr(1);
                return s(out + "e" + (e >= 0 ? "+" : "-") + std::to_string(e >= 0 ? e : -e));
            }
            // The integer part is the first `e` + 1 digits. 12.34 with 4 digits has `e` 1, so
            // "1234" is split into "12" and "34". No point is written when nothing is left for the
            // fraction.
            if (e >= 0) {
                std::string out = sign + d.substr(0, static_cast<size_t>(e) + 1);
                if (static_cast<size_t>(e) + 1 < d.size()) out += "." + d.substr(static_cast<size_t>(e) + 1);
                return s(out);
            }
            // Below 1 the digits follow -`e` - 1 zeros: 0.0012 with 2 digits has `e` -3, so two
            // zeros come after the point and the text is "0.0012".
            return s(sign + "0." + std::string(static_cast<size_t>(-e - 1), '0') + d);
        }
        missing_ = true;
        break;
    }
    case V::Tag::Arr:
        if (name == "toLocaleString") return s(to_string(receiver));
        answer = array_method(receiver, name, first, second, arguments);
        break;
    case V::Tag::Obj:
        if (name == "hasOwnProperty") return V::boolean(!get(receiver, to_string(first)).is(V::Tag::Undefined));
        if (name == "toString" || name == "toLocaleString") return s("[object Object]");
        if (name == "valueOf") return receiver;
        missing_ = true;
        break;
    case V::Tag::Native: {
        const Native& n = receiver.as_native();
        if (is_regexp(receiver)) return regexp_method(receiver, name, arguments);
        if (n.kind == NativeKind::Map || n.kind == NativeKind::Set) {
            answer = map_method(receiver, name, arguments);
            break;
        }
        if (n.kind == NativeKind::Error && name == "toString") return s(to_string(receiver));
        if (n.kind == NativeKind::Namespace && n.name == "date") {
            answer = date_method(receiver, name, arguments);
            break;
        }
        missing_ = true;
        break;
    }
    default: missing_ = true; break;
    }
    // With a failure already pending the answer is handed back as it is, so that a second error
    // does not take the place of the first.
    if (!missing_ || failing()) return answer;
    // No method answered: one the evaluator lacks, or one JavaScript lacks too.
    missing_ = false;
    // When the expression being evaluated is a call, the message names the whole callee as
    // written, such as "o.x"; otherwise it has only the method's name.
    std::string text = site && site->kind == Kind::CallExpression && site->a ? callee_text(*site->a) : std::string(name);
    if (js_method(receiver, name)) unsupported(text);
    else throw_error("TypeError", text + " is not a function");
    return V();
}

// A text of `bytes` bytes, unless the budget cannot hold it (the run is then wound down).
bool Interp::room_for(uint64_t bytes) {
    // Asks only whether the bytes would fit and reserves nothing. On a refusal the memory bound is
    // marked as spent, so later `spent()` tests wind the run down, and callers return undefined at
    // once.
    if (bytes <= budget.value_bytes_left()) return true;
    budget.spend(Bound::Memory);
    return false;
}

V Interp::string_method(const V& receiver, std::string_view name, const V& first, const V& second,
                        const std::vector<V>& arguments) {
    // The methods that can take a pattern are tried first. An empty optional means the name was
    // not one of them and the tables below go on, while an undefined answer inside it is a real
    // result.
    if (auto answered = pattern_method(receiver, name, arguments)) return *answered;
    const std::string& str = receiver.as_str();
    // Converted only when a branch asks, so methods that ignore their argument do not pay for
    // turning it into text.
    auto t = [&] { return to_string(first); };
    if (name == "at" || name == "charAt" || name == "charCodeAt" || name == "codePointAt") {
        // A position in code units (ECMA-262 §22.1.3.1-4): at counts negative positions from the end; outside
        // the text charAt answers "", charCodeAt NaN, at and codePointAt undefined.
        const uint64_t units = string_units(receiver);
        const double length = static_cast<double>(units);
        double i = std::trunc(to_num(first));
        // A missing position is NaN and counts as 0, so `"abc".charAt()` gives "a".
        if (std::isnan(i)) i = 0;
        if (name == "at" && i < 0) i += length;
        std::optional<char16_t> unit;
        // The position is compared as a double before any cast, so huge and negative values never
        // reach one. When there are as many code units as bytes, each unit is a single byte and
        // can be read by index; otherwise the text has to be decoded.
        if (i >= 0 && i < length)
            unit = units == str.size() ? static_cast<char16_t>(str[static_cast<size_t>(i)]) : code_unit_at(str, static_cast<uint64_t>(i));
        if (!unit) return name == "charAt" ? s("") : name == "charCodeAt" ? V::num(std::nan("")) : V();
        if (name == "charCodeAt") return V::num(*unit);
        if (name == "codePointAt") {
            // A high surrogate followed by a low one gives the character they make.
            auto next = *unit >= 0xD800 && *unit <= 0xDBFF ? code_unit_at(str, static_cast<uint64_t>(i) + 1) : std::nullopt;
            // For U+1F600 the units are D83D and DE00: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A
            // high surrogate without a low one after it falls through and answers with its own
            // value.
            if (next && *next >= 0xDC00 && *next <= 0xDFFF)
                return V::num(0x10000 + ((*unit - 0xD800) << 10) + (*next - 0xDC00));
            return V::num(*unit);
        }
        // A single unit may be half of a surrogate pair; the conversion keeps it as a lone
        // surrogate.
        return s(from_utf16(std::u16string_view(&*unit, 1)));
    }
    if (name == "trim") return s(trim(str, true, true));
    if (name == "trimStart") return s(trim(str, true, false));
    if (name == "trimEnd") return s(trim(str, false, true));
    if (name == "slice" || name == "substring" || name == "substr") {
        const CodeUnits units(str);
        const uint64_t length = units.size();
        if (name == "slice") {
            auto [from, to] = slice_range(length, first, second);
            return s(units.slice(from, to));
        }
        // Positions clamped to the text, negative and NaN as 0 (ECMA-262 §22.1.3.25).
        auto clamped = [&](const V& v, uint64_t absent) -> uint64_t {
            // Only undefined takes the default. null and other values go through `to_num`, so an
            // explicit argument never means "to the end" by accident.
            if (v.is(V::Tag::Undefined)) return absent;
            double n = to_num(v);
            if (std::isnan(n) || n <= 0) return 0;
            return n >= static_cast<double>(length) ? length : static_cast<uint64_t>(n);
        };
        if (name == "substr") {
            // Annex B: a start counted from the end when negative, then a length.
            uint64_t from = slice_range(length, first, V()).first;
            // The count is clamped to the text and then to what follows the start.
            // `"abcdef".substr(-3, 2)` starts at 6 - 3 = 3 and takes 2 units, giving "de".
            uint64_t count = second.is(V::Tag::Undefined) ? length : clamped(second, length);
            return s(units.slice(from, from + std::min(count, length - from)));
        }
        // substring orders its positions.
        uint64_t a = clamped(first, 0), z = clamped(second, length);
        // `"abcdef".substring(4, 1)` therefore gives the same "bcd" as (1, 4), where slice would
        // give an empty text.
        if (a > z) std::swap(a, z);
        return s(units.slice(a, z));
    }
    if (name == "repeat") {
        uint64_t n = count_of(first);
        // Leaves before the division below, which needs a text that is not empty.
        if (str.empty() || n == 0) return s("");
        // The division comes first because `n` may be as large as 2^64 - 1 and the product could
        // wrap round to a small number. Once it has passed, multiplying cannot overflow.
        if (n > budget.value_bytes_left() / str.size() || !room_for(n * str.size())) return budget.spend(Bound::Memory), V();
        std::string out;
        out.reserve(n * str.size());
        for (uint64_t i = 0; i < n; ++i) out += str;
        return s(std::move(out));
    }
    if (name == "padStart" || name == "padEnd") {
        // The filler repeated and cut to the missing code units (ECMA-262 §22.1.3.17.2).
        uint64_t n = count_of(first);
        const std::string filler = second.is(V::Tag::Undefined) ? " " : to_string(second);
        const uint64_t length = string_units(receiver);
        // An empty filler could never make up the missing length, and the loop below takes a
        // remainder by its size, so it must not get that far.
        if (length >= n || filler.empty()) return receiver;
        const uint64_t missing = n - length;
        // One UTF-16 unit takes at most three bytes in the evaluator's text, so a third of the
        // bytes left is a bound that holds for any filler.
        if (missing > budget.value_bytes_left() / 3) return budget.spend(Bound::Memory), V();
        const CodeUnits fill(filler);
        std::u16string wide;
        std::string pad;
        // The filler is repeated unit by unit and may be cut in mid-turn: `"5".padStart(6, "ab")`
        // misses 5 units and gives "ababa5". A filler outside ASCII is gathered as UTF-16 and
        // converted once, so that the two halves of a surrogate pair meet again as one character.
        for (uint64_t i = 0; i < missing; ++i) {
            if (fill.ascii()) pad += fill.bytes()[i % fill.size()];
            else wide += fill[i % fill.size()];
        }
        if (!fill.ascii()) pad = from_utf16(wide);
        return s(name == "padStart" ? pad + str : str + pad);
    }
    if (name == "concat") {
        std::string out = str;
        for (const V& a : arguments) {
            std::string piece = to_string(a);
            // Checked before the piece is appended, so the text does not grow past the budget
            // first.
            if (!room_for(out.size() + piece.size())) return V();
            out += piece;
        }
        return s(std::move(out));
    }
    if (name == "indexOf" || name == "includes" || name == "lastIndexOf" || name == "startsWith" ||
        name == "endsWith") {
        // ECMA-262 §22.1.3: the position argument, clamped to the text, in code units.
        const std::string search = t();
        const CodeUnits hay(str), needle(search);
        const uint64_t length = hay.size();
        // NaN and negatives become 0, so an absent position means the start of the text for
        // `indexOf`, `includes` and `startsWith`.
        auto clamped = [&](double n) -> uint64_t {
            if (std::isnan(n) || n <= 0) return 0;
            return n >= static_cast<double>(length) ? length : static_cast<uint64_t>(n);
        };
        auto position = [](uint64_t at) { return V::num(at == CodeUnits::npos ? -1 : static_cast<double>(at)); };
        if (name == "lastIndexOf") {
            // Here an absent position means the opposite end: NaN searches back from the end of
            // the text instead of from 0.
            double n = to_num(second);
            return position(hay.rfind(needle, std::isnan(n) ? length : clamped(n)));
        }
        if (name == "endsWith") {
            uint64_t end = second.is(V::Tag::Undefined) ? length : clamped(to_num(second));
            // The size is compared first because the subtraction is unsigned and would wrap for a
            // needle longer than the part looked at.
            return V::boolean(needle.size() <= end && hay.matches_at(needle, end - needle.size()));
        }
        uint64_t start = clamped(to_num(second));
        if (name == "startsWith") return V::boolean(hay.matches_at(needle, start));
        uint64_t at = hay.find(needle, start);
        if (name == "includes") return V::boolean(at != CodeUnits::npos);
        return position(at);
    }
    if (name == "toUpperCase" || name == "toLocaleUpperCase") return s(case_mapped(str, true));
    if (name == "toLowerCase" || name == "toLocaleLowerCase") return s(case_mapped(str, false));
    if (name == "localeCompare") {
        // The root collation, as node's default ("a" before "B", accents after their letters).
        thread_local const std::unique_ptr<icu::Collator> collator = [] {
            // The collator is made once per thread and kept, because creating one is costly. If
            // ICU cannot supply it the pointer stays null and the comparison below works without
            // it.
            UErrorCode status = U_ZERO_ERROR;
            std::unique_ptr<icu::Collator> c(icu::Collator::createInstance(icu::Locale::getRoot(), status));
            return U_SUCCESS(status) ? std::move(c) : nullptr;
        }();
        const std::string other = t();
        // Without a collator texts are compared byte by byte, which still gives a consistent
        // order, though "B" then comes before "a".
        if (!collator) return V::num(str < other ? -1 : str > other ? 1 : 0);
        UErrorCode status = U_ZERO_ERROR;
        UCollationResult r = collator->compareUTF8(icu::StringPiece(str.data(), static_cast<int32_t>(str.size())),
                                                   icu::StringPiece(other.data(), static_cast<int32_t>(other.size())), status);
        return V::num(r == UCOL_LESS ? -1 : r == UCOL_GREATER ? 1 : 0);
    }
    if (name == "normalize") {
        // ECMA-262 §22.1.3.15: NFC unless another form is named; ASCII text is in every form already.
        const std::string form = first.is(V::Tag::Undefined) ? "NFC" : t();
        UErrorCode status = U_ZERO_ERROR;
        const icu::Normalizer2* normalizer = form == "NFC"    ? icu::Normalizer2::getNFCInstance(status)
                                             : form == "NFD"  ? icu::Normalizer2::getNFDInstance(status)
                                             : form == "NFKC" ? icu::Normalizer2::getNFKCInstance(status)
                                             : form == "NFKD" ? icu::Normalizer2::getNFKDInstance(status)
                                                              : nullptr;
        if (normalizer == nullptr || U_FAILURE(status)) return V();  // a RangeError in ECMAScript
        // Returned after the form has been checked, so an unknown form is treated the same for
        // ASCII text as for other text.
        if (is_ascii(str)) return receiver;
        icu::UnicodeString normal = normalizer->normalize(unicode_string(str), status);
        return U_FAILURE(status) ? receiver : s(evaluator_text(normal));
    }
    if (name == "toString" || name == "valueOf") return receiver;
    missing_ = true;
    return V();
}

// The branches fall into two groups. Those up to `reverse` work on `own`, the receiver's live
// list; the later ones read `items`, a copy taken before any callback runs. A new method that
// calls script belongs in the second group, since a callback may change the live list and
// invalidate iterators into it.
V Interp::array_method(const V& receiver, std::string_view name, const V& f, const V& second,
                       const std::vector<V>& arguments) {
    if (name == "push") {
        // Items go in one by one at the index equal to the current size, which is read again on
        // each turn because the list has just grown.
        for (const V& a : arguments) set_prop(receiver, std::to_string(receiver.as_arr().items.size()), a);
        return V::num(static_cast<double>(receiver.as_arr().items.size()));
    }
    // The list itself stands for the iterator over its values, so no copy is made.
    if (name == "values") return receiver;
    ArrData& own = receiver.as_arr();
    // The methods that change their receiver (ECMA-262 §23.1.3).
    if (name == "pop") {
        if (own.items.empty()) return V();
        // The item is moved out before its slot is removed, so it outlives the removal.
        V last = std::move(own.items.back());
        own.items.pop_back();
        return last;
    }
    if (name == "shift") {
        if (own.items.empty()) return V();
        V head = std::move(own.items.front());
        own.items.erase(own.items.begin());
        return head;
    }
    if (name == "unshift") {
        if (!arguments.empty()) {
            // `grow` must bring the list to its new length before the move, which takes the last
            // slots as its target. The old items then shift from the back, because the ranges
            // overlap and a forward move would overwrite items not yet moved.
            if (!own.grow(own.items.size() + arguments.size())) return V();
            std::move_backward(own.items.begin(), own.items.end() - static_cast<ptrdiff_t>(arguments.size()), own.items.end());
            std::copy(arguments.begin(), arguments.end(), own.items.begin());
        }
        return V::num(static_cast<double>(own.items.size()));
    }
    if (name == "splice" || name == "toSpliced") {
        const uint64_t length = own.items.size();
        uint64_t start = slice_range(length, f, V()).first;
        // The number of arguments matters here, not only their values: with none nothing is
        // removed, with a start alone everything from it on goes, and otherwise the count is cut
        // to what the list still has.
        uint64_t count = arguments.empty() ? 0 : arguments.size() < 2 ? length - start : std::min<uint64_t>(count_of(second), length - start);
        // With fewer than three arguments both iterators are the end, which makes an empty list
        // instead of stepping past it.
        std::vector<V> inserted(arguments.size() > 2 ? arguments.begin() + 2 : arguments.end(), arguments.end());
        // The edit is made on a copy, which serves both methods: `toSpliced` returns it and
        // `splice` puts it in place of the receiver's items. For [1, 2, 3, 4] with (1, 2, 9) the
        // removed items are [2, 3] and the copy becomes [1, 9, 4].
        std::vector<V> items = own.items;
        std::vector<V> removed(items.begin() + static_cast<ptrdiff_t>(start), items.begin() + static_cast<ptrdiff_t>(start + count));
        items.erase(items.begin() + static_cast<ptrdiff_t>(start), items.begin() + static_cast<ptrdiff_t>(start + count));
        items.insert(items.begin() + static_cast<ptrdiff_t>(start), inserted.begin(), inserted.end());
        if (name == "toSpliced") return arr(std::move(items));
        // Room is asked for only when the list gets longer, and before the items are replaced. A
        // refusal leaves the receiver as it was.
        if (items.size() > length && !own.grow(items.size())) return V();
        own.items = std::move(items);
        return arr(std::move(removed));
    }
    if (name == "fill") {
        // `fill` takes its value first, so the range is in the second and third arguments.
        auto [from, to] = slice_range(own.items.size(), second, arguments.size() > 2 ? arguments[2] : V());
        for (uint64_t i = from; i < to; ++i) own.items[i] = f;
        return receiver;
    }
    if (name == "reverse") {
        std::reverse(own.items.begin(), own.items.end());
        return receiver;
    }
    // A snapshot: callbacks that change the receiver do not change what is visited.
    const std::vector<V> items = receiver.as_arr().items;
    const size_t n = items.size();
    // Callbacks get the item, its index and the receiver itself, not the snapshot, so a callback
    // that changes the list through its third argument changes the real one.
    auto visit = [&](size_t i) { return call(f, {items[i], V::num(static_cast<double>(i)), receiver}, nullptr); };
    if (name == "at") {
        int64_t i = to_int64(to_num(f));
        if (i < 0) i += static_cast<int64_t>(n);
        return i >= 0 && static_cast<uint64_t>(i) < n ? items[static_cast<size_t>(i)] : V();
    }
    if (name == "map" || name == "filter" || name == "flatMap") {
        std::vector<V> out;
        // When the run is wound down in the middle, the loop leaves with the items gathered so
        // far; the pending stop makes the partial list irrelevant.
        for (size_t i = 0; i < n && !spent(); ++i) {
            V r = visit(i);
            // One loop serves three methods: `map` keeps the callback's answer, `filter` keeps the
            // item the answer approves, and `flatMap` opens the answer by one level.
            if (name == "map") out.push_back(std::move(r));
            else if (name == "filter") { if (truthy(r)) out.push_back(items[i]); }
            else for (V& v : spread_items(r)) out.push_back(std::move(v));
        }
        return arr(std::move(out));
    }
    if (name == "find" || name == "findIndex") {
        for (size_t i = 0; i < n && !spent(); ++i)
            if (truthy(visit(i))) return name == "find" ? items[i] : V::num(static_cast<double>(i));
        return name == "find" ? V() : V::num(-1);
    }
    if (name == "findLast" || name == "findLastIndex") {
        // The test compares and then counts down, so the body sees n - 1 to 0 and the unsigned
        // index is never used after passing below zero.
        for (size_t i = n; i-- > 0 && !spent();)
            if (truthy(visit(i))) return name == "findLast" ? items[i] : V::num(static_cast<double>(i));
        return name == "findLast" ? V() : V::num(-1);
    }
    if (name == "with") {
        int64_t i = to_int64(to_num(f));
        // For a list of 3, index -1 becomes 2. An index of -4 becomes -1 and is still out of
        // range, which is an error here, whereas `at` answers undefined for it.
        if (i < 0) i += static_cast<int64_t>(n);
        if (i < 0 || static_cast<uint64_t>(i) >= n) {
            throw_error("RangeError", "Invalid index : " + to_string(f));
            return V();
        }
        std::vector<V> out = items;
        out[static_cast<size_t>(i)] = second;
        return arr(std::move(out));
    }
    if (name == "some" || name == "every") {
        // `some` stops at the first truthy answer with true, `every` at the first falsy one with
        // false. Running out of items gives the opposite, so an empty list answers false to `some`
        // and true to `every`.
        bool want = name == "some";
        for (size_t i = 0; i < n && !spent(); ++i)
            if (truthy(visit(i)) == want) return V::boolean(want);
        return V::boolean(!want);
    }
    if (name == "forEach") {
        for (size_t i = 0; i < n && !spent(); ++i) visit(i);
        return V();
    }
    if (name == "flat") {
        // Lists within lists opened to the depth (1 when absent); other items kept as they are.
        double d = f.is(V::Tag::Undefined) ? 1 : std::trunc(to_num(f));
        // The depth is brought to between 0 and 1000 before the cast, so `flat(Infinity)` becomes
        // 1000 and NaN becomes 0.
        uint32_t depth_left = std::isnan(d) || d < 0 ? 0 : d > 1000 ? 1000 : static_cast<uint32_t>(d);
        std::vector<V> out;
        struct Frame {
            std::vector<V> items;
            size_t next;
            uint32_t depth;
        };
        // An explicit stack takes the place of recursion, so deeply nested lists do not use up the
        // native stack. With [1, [2, [3]]] and depth 1, the inner list is opened with depth 0
        // left, so [3] is kept as an item and the result is [1, 2, [3]].
        std::vector<Frame> stack{{items, 0, depth_left}};
        while (!stack.empty() && !spent()) {
            Frame& top = stack.back();
            if (top.next >= top.items.size()) {
                stack.pop_back();
                continue;
            }
            // The item is copied and the frame advanced before anything is pushed: a push may move
            // the frames in memory and leave `top` dangling. `inner` is read beforehand for the
            // same reason.
            V item = top.items[top.next++];
            // The bound on the stack also ends the walk through a list that contains itself.
            if (item.is(V::Tag::Arr) && top.depth > 0 && stack.size() < 1000) {
                uint32_t inner = top.depth - 1;
                stack.push_back({item.as_arr().items, 0, inner});
            } else {
                out.push_back(std::move(item));
                if (!room_for(out.size() * Budget::entry_bytes)) return V();
            }
        }
        return arr(std::move(out));
    }
    if (name == "reduce" || name == "reduceRight") {
        // A reduction of nothing without a start is node's TypeError.
        const bool right = name == "reduceRight";
        // `k` counts the items already used, and the index is derived from it for either
        // direction. For `reduceRight` on 3 items without a start, the accumulator takes index 2
        // and the loop begins with `k` 1, which is index 1.
        size_t k = 0;
        V acc;
        // The argument count is tested and not the value, so an explicit undefined counts as a
        // start and makes a reduction of an empty list legal.
        if (arguments.size() >= 2) acc = second;
        else if (n == 0) {
            throw_error("TypeError", "Reduce of empty array with no initial value");
            return V();
        } else acc = items[right ? n - 1 - k++ : k++];
        for (; k < n && !spent(); ++k) {
            size_t i = right ? n - 1 - k : k;
            acc = call(f, {acc, items[i], V::num(static_cast<double>(i)), receiver}, nullptr);
        }
        return acc;
    }
    if (name == "join") {
        std::string sep = f.is(V::Tag::Undefined) ? "," : to_string(f);
        std::string out;
        for (size_t i = 0; i < n; ++i) {
            if (i) out += sep;
            // null and undefined add nothing, but their separators stay: [1, null, 2] joins to
            // "1,,2".
            if (!items[i].is_nullish()) out += to_string(items[i]);
            // Checked after each item, so a list of long texts is stopped soon after the budget is
            // passed and not at the end.
            if (!room_for(out.size())) return V();
        }
        return s(std::move(out));
    }
    if (name == "sort" || name == "toSorted") {
        // Undefined items go last, unsorted (ECMA-262 §23.1.3.30.2).
        std::vector<V> out;
        size_t undefined_items = 0;
        for (const V& v : items) {
            if (v.is(V::Tag::Undefined)) ++undefined_items;
            else out.push_back(v);
        }
        if (f.is(V::Tag::Fun) || f.is(V::Tag::Native)) {
            // Merge sort through a buffer: the comparator is script and may answer inconsistently.
            std::vector<V> buffer(out.size());
            // Runs of 1, 2, 4, ... items are merged in turn, which needs no recursion. However the
            // comparator answers, the indices stay inside their two runs, a promise that
            // `std::sort` does not make for an inconsistent order.
            for (size_t width = 1; width < out.size() && !spent(); width *= 2) {
                for (size_t lo = 0; lo < out.size(); lo += 2 * width) {
                    // Both ends are cut to the list, so a last run that is short or has no partner
                    // is simply copied through.
                    size_t mid = std::min(lo + width, out.size()), hi = std::min(lo + 2 * width, out.size());
                    size_t a = lo, b = mid, k = lo;
                    // The comparator is given the right item first, and the right one is taken
                    // only on a negative answer. Ties, and answers that are NaN, keep the left
                    // item, which makes the sort stable.
                    while (a < mid && b < hi)
                        buffer[k++] = to_num(call(f, {out[b], out[a]}, nullptr)) < 0 ? out[b++] : out[a++];
                    while (a < mid) buffer[k++] = out[a++];
                    while (b < hi) buffer[k++] = out[b++];
                }
                // The merged pass is in `buffer`; swapping makes it the input of the next pass and
                // leaves the result in `out` after the last one.
                out.swap(buffer);
            }
        } else {
            // Without a comparator items are ordered by their text, converted once per item and
            // not on every comparison. [10, 9, 1] becomes [1, 10, 9], since "10" comes before "9".
            // The comparison is by UTF-16 code units, as JavaScript orders texts.
            std::vector<std::pair<std::string, V>> keyed;
            for (V& v : out) keyed.emplace_back(to_string(v), std::move(v));
            std::stable_sort(keyed.begin(), keyed.end(),
                             [](const auto& a, const auto& b) { return compare_code_units(a.first, b.first) < 0; });
            out.clear();
            for (auto& [k, v] : keyed) out.push_back(std::move(v));
        }
        // The items counted out at the start come back as default values at the end; a default `V`
        // is undefined.
        out.resize(out.size() + undefined_items);
        if (name == "toSorted") return arr(std::move(out));
        // In place: the receiver holds the sorted items.
        if (out.size() > own.items.size() && !own.grow(out.size())) return V();
        // Written back only after the last comparator call, so script never sees a half-sorted
        // list. The size test above is needed because a comparator may have shortened the receiver
        // meanwhile.
        own.items = std::move(out);
        return receiver;
    }
    if (name == "toReversed") return arr(std::vector<V>(items.rbegin(), items.rend()));
    if (name == "keys") {
        std::vector<V> out;
        for (size_t i = 0; i < n; ++i) out.push_back(V::num(static_cast<double>(i)));
        return arr(std::move(out));
    }
    if (name == "entries") {
        std::vector<V> out;
        for (size_t i = 0; i < n; ++i) out.push_back(arr({V::num(static_cast<double>(i)), items[i]}));
        return arr(std::move(out));
    }
    if (name == "slice") {
        auto [from, to] = slice_range(n, f, second);
        return arr(std::vector<V>(items.begin() + static_cast<ptrdiff_t>(from), items.begin() + static_cast<ptrdiff_t>(to)));
    }
    if (name == "concat") {
        std::vector<V> out = items;
        for (const V& a : arguments) {
            if (!a.is(V::Tag::Arr)) {
                // An argument that is not a list is added whole; only lists are opened, and by one
                // level.
                out.push_back(a);
                continue;
            }
            for (V& v : spread_items(a)) out.push_back(std::move(v));
        }
        return arr(std::move(out));
    }
    if (name == "indexOf" || name == "includes" || name == "lastIndexOf") {
        // ECMA-262 §23.1.3: the start position, counted from the end when negative; includes compares as
        // SameValueZero (NaN finds NaN), indexOf and lastIndexOf strictly.
        const bool last = name == "lastIndexOf";
        const double length = static_cast<double>(n);
        // Again the argument count decides: an absent start means the last item for `lastIndexOf`,
        // while an explicit undefined becomes NaN and then 0.
        double start = arguments.size() >= 2 ? std::trunc(to_num(second)) : (last ? length - 1 : 0);
        if (std::isnan(start)) start = 0;
        // A start that is still negative after this lies before the list. The backward search then
        // finds nothing, while the forward one begins at 0.
        if (start < 0) start += length;
        auto equal = [&](const V& item) {
            if (name == "includes" && item.is(V::Tag::Num) && f.is(V::Tag::Num) && std::isnan(item.as_num()) &&
                std::isnan(f.as_num()))
                return true;
            return same_item(item, f);
        };
        if (last) {
            // The index is a double so that it can pass below 0 and end the loop; an unsigned one
            // would wrap.
            for (double i = std::min(start, length - 1); i >= 0; --i)
                if (equal(items[static_cast<size_t>(i)])) return V::num(i);
            return V::num(-1);
        }
        for (double i = std::max(start, 0.0); i < length; ++i)
            if (equal(items[static_cast<size_t>(i)])) return name == "includes" ? V::boolean(true) : V::num(i);
        return name == "includes" ? V::boolean(false) : V::num(-1);
    }
    if (name == "has") {
        for (size_t i = 0; i < n; ++i)
            if (same_item(items[i], f)) return V::boolean(true);
        return V::boolean(false);
    }
    if (name == "toString") return s(to_string(receiver));
    missing_ = true;
    return V();
}

// Map and Set (ECMA-262 §24.1, §24.2): keys in insertion order, found by SameValueZero (-0 kept as 0).
V Interp::map_method(const V& receiver, std::string_view name, const std::vector<V>& arguments) {
    // A map keeps its keys in `a` and its values in `b`, two lists matched by position, so
    // whatever adds or removes a key must do the same in `b`. A set uses `a` alone.
    Native& self = receiver.as_native();
    const bool is_map = self.kind == NativeKind::Map;
    if (!self.a.is(V::Tag::Arr) || (is_map && !self.b.is(V::Tag::Arr))) return V();
    std::vector<V>& keys = self.a.as_arr().items;
    V first = arguments.empty() ? V() : arguments[0];
    // Negative zero equals zero, so this replaces it with plain zero before it can be stored as a
    // key.
    if (first.is(V::Tag::Num) && first.as_num() == 0) first = V::num(0);
    // A linear search that answers the number of keys when there is no match; callers test for
    // that value before they use the position.
    auto find = [&](const V& key) -> size_t {
        for (size_t i = 0; i < keys.size(); ++i)
            if (same_value_zero(keys[i], key)) return i;
        return keys.size();
    };
    if (name == "get" || name == "has") {
        size_t at = find(first);
        if (name == "has") return V::boolean(at < keys.size());
        return is_map && at < keys.size() ? self.b.as_arr().items[at] : V();
    }
    if ((name == "set" && is_map) || (name == "add" && !is_map)) {
        size_t at = find(first);
        // Only a new key is appended. Setting a known one replaces its value in place, so it keeps
        // its position in the insertion order, and adding a known item to a set changes nothing.
        if (at == keys.size()) {
            if (!self.a.as_arr().push(first)) return V();
            if (is_map && !self.b.as_arr().push(arguments.size() > 1 ? arguments[1] : V())) return V();
        } else if (is_map) {
            self.b.as_arr().items[at] = arguments.size() > 1 ? arguments[1] : V();
        }
        // The receiver is the answer so that calls can be chained, as in `m.set(a, 1).set(b, 2)`.
        return receiver;
    }
    if (name == "delete") {
        size_t at = find(first);
        if (at == keys.size()) return V::boolean(false);
        keys.erase(keys.begin() + static_cast<ptrdiff_t>(at));
        if (is_map) self.b.as_arr().items.erase(self.b.as_arr().items.begin() + static_cast<ptrdiff_t>(at));
        return V::boolean(true);
    }
    if (name == "clear") {
        // The items are moved out and the list emptied first, so the old values are destroyed only
        // when the list no longer holds them.
        std::vector<V> dropped = std::move(keys);
        keys.clear();
        if (is_map) {
            std::vector<V> values = std::move(self.b.as_arr().items);
            self.b.as_arr().items.clear();
        }
        return V();
    }
    // The views: lists (spread, for...of and Array.from read them as the iterators they stand for).
    std::vector<V> snapshot_keys = keys;
    // A set has no values of its own: its keys serve as both, so `entries` gives pairs of the same
    // item twice, as in JavaScript.
    std::vector<V> snapshot_values = is_map ? self.b.as_arr().items : keys;
    if (name == "keys") return arr(std::move(snapshot_keys));
    if (name == "values") return arr(std::move(snapshot_values));
    if (name == "entries") {
        std::vector<V> out;
        for (size_t i = 0; i < snapshot_keys.size() && i < snapshot_values.size(); ++i)
            out.push_back(arr({snapshot_keys[i], snapshot_values[i]}));
        return arr(std::move(out));
    }
    if (name == "forEach") {
        // The loop walks the copies, so entries that the callback adds are not visited and those
        // it deletes still are. The value comes before the key in the callback's arguments.
        for (size_t i = 0; i < snapshot_keys.size() && i < snapshot_values.size() && !spent(); ++i)
            call(first, {snapshot_values[i], snapshot_keys[i], receiver}, nullptr);
        return V();
    }
    missing_ = true;
    return V();
}

namespace {

// MakeDay and MakeTime (ECMA-262 §21.4.1.28-29) of whole fields, the month carried into the year; NaN past
// the range of dates.
double make_time(const double f[7]) {
    // Month 14 gives one year more and month 2; month -1 gives one year less and, after the
    // correction below, month 11. The remainder of a negative number is negative, hence that
    // correction.
    double y = f[0] + std::floor(f[1] / 12);
    double mn = std::fmod(f[1], 12);
    if (mn < 0) mn += 12;
    // Cuts absurd years off before they are cast to an integer. The limit lies beyond the years a
    // date can hold, about 271,800 either way from 1970.
    if (std::fabs(y) > 400000) return std::nan("");
    // Years are counted from March, so that a leap day falls at the end of the year and the month
    // lengths before it are fixed. January and February therefore belong to the year before.
    int64_t yy = static_cast<int64_t>(y) - (mn < 2 ? 1 : 0);
    // Eras are blocks of 400 years, which have the same number of days each. Negative years are
    // shifted first because integer division rounds towards zero and not down.
    int64_t era = (yy >= 0 ? yy : yy - 399) / 400;
    int64_t yoe = yy - era * 400;
    int64_t mp = (static_cast<int64_t>(mn) + 10) % 12;  // months from March
    // Gives the days before a month counted from March: 0 for March, 155 / 5 = 31 for April and
    // 308 / 5 = 61 for May.
    int64_t doy = (153 * mp + 2) / 5;
    int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 146097 is the days in 400 years and 719468 the days from 1 March of year 0 to 1 January
    // 1970. For that day `era` is 4, `yoe` 369, `doy` 306 and `doe` 135080, so 584388 + 135080 -
    // 719468 = 0. The day of the month is added last, unbounded, so day 0 or 32 runs into the
    // neighbouring month.
    double days = static_cast<double>(era * 146097 + doe - 719468) + f[2] - 1;
    double time = days * 86400000.0 + f[3] * 3600000.0 + f[4] * 60000.0 + f[5] * 1000.0 + f[6];
    // JavaScript dates reach 8.64e15 milliseconds, or 100 million days, either side of 1970.
    return std::fabs(time) <= 8.64e15 ? time : std::nan("");
}

}  // namespace

double utc_time(const std::vector<V>& fields) {
    // Year, month from 0, day from 1, hours, minutes, seconds and milliseconds. Fields that are
    // not given keep these defaults, and arguments past the seventh are ignored.
    double f[7] = {0, 0, 1, 0, 0, 0, 0};
    for (size_t i = 0; i < 7 && i < fields.size(); ++i) {
        f[i] = to_num(fields[i]);
        if (!std::isfinite(f[i])) return std::nan("");
        f[i] = std::trunc(f[i]);
    }
    // Years 0 to 99 mean the 1900s, so 99 is 1999. `parse_date` calls `make_time` directly and so
    // reads a written year 0099 as it stands.
    if (!fields.empty() && f[0] >= 0 && f[0] <= 99) f[0] += 1900;
    return make_time(f);
}

namespace {

// The date-time texts Date reads (ECMA-262 §21.4.1.32): YYYY, YYYY-MM, YYYY-MM-DD, each optionally with
// THH:mm, :ss and .sss and a Z or ±HH:mm offset; a date alone is UTC, and so is a time without an offset here.
double parse_date(std::string_view text) {
    size_t i = 0;
    // Reads exactly `digits` digits and moves `i` only on success, so a field that is too short
    // fails the whole text.
    auto number = [&](size_t digits, int64_t& out) {
        if (i + digits > text.size()) return false;
        out = 0;
        for (size_t k = 0; k < digits; ++k) {
            char c = text[i + k];
            if (c < '0' || c > '9') return false;
            out = out * 10 + (c - '0');
        }
        i += digits;
        return true;
    };
    int64_t year = 0, month = 1, day = 1, hours = 0, minutes = 0, seconds = 0, ms = 0, offset = 0;
    int sign = 1;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        sign = text[i] == '-' ? -1 : 1;
        ++i;
        // A signed year has six digits, as in "+002026", where an unsigned one has four.
        if (!number(6, year)) return std::nan("");
    } else if (!number(4, year)) {
        return std::nan("");
    }
    year *= sign;
    if (i < text.size() && text[i] == '-') {
        ++i;
        if (!number(2, month)) return std::nan("");
        if (i < text.size() && text[i] == '-') {
            ++i;
            if (!number(2, day)) return std::nan("");
        }
    }
    if (i < text.size() && (text[i] == 'T' || text[i] == 't' || text[i] == ' ')) {
        ++i;
        // Hours and minutes come together; hours alone fail. The order of the tests matters: the
        // end is checked before the colon is read and stepped over.
        if (!number(2, hours) || i >= text.size() || text[i++] != ':' || !number(2, minutes)) return std::nan("");
        if (i < text.size() && text[i] == ':') {
            ++i;
            if (!number(2, seconds)) return std::nan("");
            if (i < text.size() && text[i] == '.') {
                ++i;
                size_t start = i;
                while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
                if (i == start) return std::nan("");
                // Digits past the third are read but dropped, and short fractions are filled with
                // zeros: ".5" is 500 ms and ".123456" is 123.
                std::string digits(text.substr(start, std::min<size_t>(3, i - start)));
                while (digits.size() < 3) digits += '0';
                ms = std::stoll(digits);
            }
        }
        if (i < text.size() && (text[i] == 'Z' || text[i] == 'z')) {
            ++i;
        } else if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
            int s = text[i] == '-' ? -1 : 1;
            ++i;
            int64_t oh = 0, om = 0;
            if (!number(2, oh) || i >= text.size() || text[i++] != ':' || !number(2, om)) return std::nan("");
            // The offset is in minutes with its sign, so "+02:00" is 120. It is subtracted at the
            // end, which makes 02:00 at that offset midnight UTC.
            offset = s * (oh * 60 + om);
        }
    }
    // The whole text must have been used, so trailing characters make the date invalid. Hour 24 is
    // let through and carried by `make_time` into the next day.
    if (i != text.size() || month < 1 || month > 12 || day < 1 || day > 31 || hours > 24 || minutes > 59 || seconds > 59)
        return std::nan("");
    // Months are written from 1 but `make_time` counts them from 0.
    const double fields[7] = {double(year), double(month - 1), double(day), double(hours),
                              double(minutes), double(seconds), double(ms)};
    double time = make_time(fields);
    // A NaN from `make_time` stays NaN through the subtraction, so no separate test is needed.
    return time - static_cast<double>(offset) * 60000.0;
}

}  // namespace

// Builds the date of a `Date` construction from its argument count. No arguments give `FIXED_NOW`
// and not the clock; one is a text, another date or a time in milliseconds; two or more are
// calendar fields, read as UTC.
V make_date(const std::vector<V>& arguments) {
    if (arguments.empty()) return date_value(FIXED_NOW);
    if (arguments.size() == 1) {
        const V& a = arguments[0];
        if (a.is(V::Tag::Str)) return date_value(parse_date(trim(a.as_str(), true, true)));
        if (a.is(V::Tag::Native) && a.as_native().kind == NativeKind::Namespace && a.as_native().name == "date")
            return date_value(date_time(a));
        return date_value(to_num(a));
    }
    return date_value(utc_time(arguments));
}

V Interp::date_method(const V& receiver, std::string_view name, const std::vector<V>& arguments) {
    const double time = date_time(receiver);
    if (name == "getTime" || name == "valueOf") return V::num(time);
    if (name == "toISOString" || name == "toJSON") {
        auto iso = iso_date(time);
        // An invalid date answers null to `toJSON` but throws for `toISOString`, as in JavaScript,
        // so serialising one does not fail.
        if (!iso && name == "toJSON") return V::null();
        if (!iso) {
            throw_error("RangeError", "Invalid time value");
            return V();
        }
        return s(*iso);
    }
    // The evaluator's dates are UTC: the local getters answer as the UTC ones do.
    std::string_view field = name;
    // The longer prefix is tested first; otherwise `getUTCHours` would leave "UTCHours", which
    // matches no field.
    if (field.starts_with("getUTC")) field.remove_prefix(6);
    else if (field.starts_with("get")) field.remove_prefix(3);
    else field = {};
    if (!field.empty()) {
        // Always 0 for a valid date because dates here are UTC. It comes before the general NaN
        // test only to keep all fields of the calendar below that test.
        if (field == "TimezoneOffset") return V::num(std::isnan(time) ? time : 0);
        if (std::isnan(time)) return V::num(time);
        DateFields d = date_fields(time);
        if (field == "FullYear") return V::num(static_cast<double>(d.year));
        if (field == "Month") return V::num(static_cast<double>(d.month));
        if (field == "Date") return V::num(static_cast<double>(d.day));
        if (field == "Day") return V::num(static_cast<double>(d.weekday));
        if (field == "Hours") return V::num(static_cast<double>(d.hours));
        if (field == "Minutes") return V::num(static_cast<double>(d.minutes));
        if (field == "Seconds") return V::num(static_cast<double>(d.seconds));
        if (field == "Milliseconds") return V::num(static_cast<double>(d.ms));
    }
    if (name == "toLocaleDateString" || name == "toDateString" || name == "toLocaleString" || name == "toString" ||
        name == "toUTCString" || name == "toLocaleTimeString") {
        // The evaluator's one date form, "Oct 24, 2026".
        if (std::isnan(time)) return s("Invalid Date");
        static constexpr const char* MONTHS[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
        // The month counts from 0 and so indexes the names directly.
        DateFields d = date_fields(time);
        return s(std::string(MONTHS[d.month]) + " " + std::to_string(d.day) + ", " + std::to_string(d.year));
    }
    (void)arguments;
    // Reached by setters and by getters with an unknown field; `method` turns the flag into its
    // message.
    missing_ = true;
    return V();
}

}  // namespace design_core::jsx
