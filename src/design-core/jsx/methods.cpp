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

#include "design-core/jsx/interp.h"
#include "design-core/jsx/text.h"

namespace design_core::jsx {

namespace {

// A count: negatives and NaN 0, fractions cut, saturating at the largest count.
uint64_t count_of(const V& v) {
    double n = to_num(v);
    if (!(n > 0)) return 0;
    if (n >= 18446744073709551615.0) return std::numeric_limits<uint64_t>::max();
    return static_cast<uint64_t>(n);
}

bool trim_space(char32_t c) { return c == 0xFEFF || (c < 0x80 ? (c == ' ' || (c >= '\t' && c <= '\r')) : u_isUWhiteSpace(static_cast<UChar32>(c))); }

std::string_view trim(std::string_view text, bool start, bool end) {
    if (start) {
        size_t pos = 0;
        while (pos < text.size()) {
            size_t at = pos;
            if (!trim_space(decode_character(text, pos))) {
                pos = at;
                break;
            }
        }
        text.remove_prefix(pos);
    }
    if (end) {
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
    if (!(radix >= 2 && radix <= 36) || radix == 10 || !std::isfinite(x) || x != std::trunc(x) ||
        std::fabs(x) >= 9007199254740992.0)
        return num_to_string(x);
    const unsigned base = static_cast<unsigned>(radix);
    uint64_t n = static_cast<uint64_t>(std::fabs(x));
    std::string digits;
    do {
        digits += "0123456789abcdefghijklmnopqrstuvwxyz"[n % base];
        n /= base;
    } while (n > 0);
    if (x < 0) digits += '-';
    return std::string(digits.rbegin(), digits.rend());
}

}  // namespace

std::pair<uint64_t, uint64_t> slice_range(uint64_t length, const V& start, const V& end) {
    auto position = [&](const V& v, uint64_t absent) -> uint64_t {
        if (v.is(V::Tag::Undefined)) return absent;
        int64_t p = to_int64(to_num(v));
        if (p < 0) {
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
    if (x < 0) sign = "-";
    x = std::fabs(x);  // -0 is written without its sign
    if (x >= 1e21) {
        // ToString of the number, which writes such magnitudes with an exponent.
        char buffer[64];
        auto r = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::scientific);
        return sign + std::string(buffer, r.ptr);
    }
    const size_t f = static_cast<size_t>(std::min<uint64_t>(digits, 100));
    // A double below 10^21 has at most 21 integer digits and at most 1074 fraction digits, all exact.
    static constexpr int EXACT = 1100;
    std::vector<char> buffer(32 + EXACT);
    auto r = std::to_chars(buffer.data(), buffer.data() + buffer.size(), x, std::chars_format::fixed, EXACT);
    std::string_view exact(buffer.data(), static_cast<size_t>(r.ptr - buffer.data()));
    size_t point = exact.find('.');
    std::string kept(exact.substr(0, point));
    kept += exact.substr(point + 1, f);
    if (exact[point + 1 + f] >= '5') {
        size_t i = kept.size();
        while (i > 0 && kept[i - 1] == '9') kept[--i] = '0';
        if (i == 0) kept.insert(kept.begin(), '1');
        else ++kept[i - 1];
    }
    std::string whole = kept.substr(0, kept.size() - f);
    if (f == 0) return sign + whole;
    return sign + whole + "." + kept.substr(kept.size() - f);
}

V Interp::method(const V& receiver, std::string_view name, std::vector<V> arguments) {
    V first = arguments.empty() ? V() : arguments[0];
    V second = arguments.size() < 2 ? V() : arguments[1];
    switch (receiver.tag()) {
    case V::Tag::Str: {
        const std::string& text = receiver.as_str();
        for (std::string_view ns : {"Array", "Object", "Number", "String", "Promise", "Math", "JSON", "Intl"})
            if (text == ns) return namespace_call(ns, name, std::move(arguments));
        return string_method(receiver, name, first, second, arguments);
    }
    case V::Tag::Num:
        if (name == "toFixed") return s(to_fixed(receiver.as_num(), count_of(first)));
        if (name == "toLocaleString") return s(with_thousands(receiver.as_num()));
        if (name == "toString" && !first.is(V::Tag::Undefined)) return s(radix_string(receiver.as_num(), to_num(first)));
        return s(num_to_string(receiver.as_num()));
    case V::Tag::Arr: return array_method(receiver, name, first, second, arguments);
    case V::Tag::Obj:
        if (name == "hasOwnProperty") return V::boolean(!get(receiver, to_string(first)).is(V::Tag::Undefined));
        return s("[object Object]");
    case V::Tag::Native:
        if (is_regexp(receiver)) return regexp_method(receiver, name, arguments);
        if (receiver.as_native().kind == NativeKind::Namespace && receiver.as_native().name == "date")
            return name == "getFullYear" ? V::num(2026) : s("Oct 24, 2026");
        return V();
    default: return s(to_string(receiver));
    }
}

// A text of `bytes` bytes, unless the budget cannot hold it (the run is then wound down).
bool Interp::room_for(uint64_t bytes) {
    if (bytes <= budget.value_bytes_left()) return true;
    budget.spend(Bound::Memory);
    return false;
}

V Interp::string_method(const V& receiver, std::string_view name, const V& first, const V& second,
                        const std::vector<V>& arguments) {
    if (auto answered = pattern_method(receiver, name, arguments)) return *answered;
    const std::string& str = receiver.as_str();
    auto t = [&] { return to_string(first); };
    if (name == "at" || name == "charAt" || name == "charCodeAt" || name == "codePointAt") {
        // A position in code units (ECMA-262 §22.1.3.1-4): at counts negative positions from the end; outside
        // the text charAt answers "", charCodeAt NaN, at and codePointAt undefined.
        const uint64_t units = string_units(receiver);
        const double length = static_cast<double>(units);
        double i = std::trunc(to_num(first));
        if (std::isnan(i)) i = 0;
        if (name == "at" && i < 0) i += length;
        std::optional<char16_t> unit;
        if (i >= 0 && i < length)
            unit = units == str.size() ? static_cast<char16_t>(str[static_cast<size_t>(i)]) : code_unit_at(str, static_cast<uint64_t>(i));
        if (!unit) return name == "charAt" ? s("") : name == "charCodeAt" ? V::num(std::nan("")) : V();
        if (name == "charCodeAt") return V::num(*unit);
        if (name == "codePointAt") {
            // A high surrogate followed by a low one gives the character they make.
            auto next = *unit >= 0xD800 && *unit <= 0xDBFF ? code_unit_at(str, static_cast<uint64_t>(i) + 1) : std::nullopt;
            if (next && *next >= 0xDC00 && *next <= 0xDFFF)
                return V::num(0x10000 + ((*unit - 0xD800) << 10) + (*next - 0xDC00));
            return V::num(*unit);
        }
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
            if (v.is(V::Tag::Undefined)) return absent;
            double n = to_num(v);
            if (std::isnan(n) || n <= 0) return 0;
            return n >= static_cast<double>(length) ? length : static_cast<uint64_t>(n);
        };
        if (name == "substr") {
            // Annex B: a start counted from the end when negative, then a length.
            uint64_t from = slice_range(length, first, V()).first;
            uint64_t count = second.is(V::Tag::Undefined) ? length : clamped(second, length);
            return s(units.slice(from, from + std::min(count, length - from)));
        }
        // substring orders its positions.
        uint64_t a = clamped(first, 0), z = clamped(second, length);
        if (a > z) std::swap(a, z);
        return s(units.slice(a, z));
    }
    if (name == "repeat") {
        uint64_t n = count_of(first);
        if (str.empty() || n == 0) return s("");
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
        if (length >= n || filler.empty()) return receiver;
        const uint64_t missing = n - length;
        if (missing > budget.value_bytes_left() / 3) return budget.spend(Bound::Memory), V();
        const CodeUnits fill(filler);
        std::u16string wide;
        std::string pad;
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
        auto clamped = [&](double n) -> uint64_t {
            if (std::isnan(n) || n <= 0) return 0;
            return n >= static_cast<double>(length) ? length : static_cast<uint64_t>(n);
        };
        auto position = [](uint64_t at) { return V::num(at == CodeUnits::npos ? -1 : static_cast<double>(at)); };
        if (name == "lastIndexOf") {
            double n = to_num(second);
            return position(hay.rfind(needle, std::isnan(n) ? length : clamped(n)));
        }
        if (name == "endsWith") {
            uint64_t end = second.is(V::Tag::Undefined) ? length : clamped(to_num(second));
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
            UErrorCode status = U_ZERO_ERROR;
            std::unique_ptr<icu::Collator> c(icu::Collator::createInstance(icu::Locale::getRoot(), status));
            return U_SUCCESS(status) ? std::move(c) : nullptr;
        }();
        const std::string other = t();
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
        if (is_ascii(str)) return receiver;
        icu::UnicodeString normal = normalizer->normalize(unicode_string(str), status);
        return U_FAILURE(status) ? receiver : s(evaluator_text(normal));
    }
    if (name == "toString" || name == "valueOf") return receiver;
    return V();
}

V Interp::array_method(const V& receiver, std::string_view name, const V& f, const V& second,
                       const std::vector<V>& arguments) {
    if (name == "push") {
        for (const V& a : arguments) set_prop(receiver, std::to_string(receiver.as_arr().items.size()), a);
        return V::num(static_cast<double>(receiver.as_arr().items.size()));
    }
    if (name == "values") return receiver;
    // A snapshot: callbacks that change the receiver do not change what is visited.
    const std::vector<V> items = receiver.as_arr().items;
    const size_t n = items.size();
    auto visit = [&](size_t i) { return call(f, {items[i], V::num(static_cast<double>(i)), receiver}, nullptr); };
    if (name == "at") {
        int64_t i = to_int64(to_num(f));
        if (i < 0) i += static_cast<int64_t>(n);
        return i >= 0 && static_cast<uint64_t>(i) < n ? items[static_cast<size_t>(i)] : V();
    }
    if (name == "map" || name == "filter" || name == "flatMap") {
        std::vector<V> out;
        for (size_t i = 0; i < n && !spent(); ++i) {
            V r = visit(i);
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
    if (name == "some" || name == "every") {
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
        std::vector<V> out;
        for (const V& item : items)
            for (V& v : spread_items(item)) out.push_back(std::move(v));
        return arr(std::move(out));
    }
    if (name == "reduce") {
        size_t i = 0;
        V acc;
        if (arguments.size() >= 2) acc = second;
        else if (n == 0) return V();
        else acc = items[i++];
        for (; i < n && !spent(); ++i) acc = call(f, {acc, items[i], V::num(static_cast<double>(i))}, nullptr);
        return acc;
    }
    if (name == "join") {
        std::string sep = f.is(V::Tag::Undefined) ? "," : to_string(f);
        std::string out;
        for (size_t i = 0; i < n; ++i) {
            if (i) out += sep;
            if (!items[i].is_nullish()) out += to_string(items[i]);
            if (!room_for(out.size())) return V();
        }
        return s(std::move(out));
    }
    if (name == "sort" || name == "toSorted") {
        std::vector<V> out = items;
        if (f.is(V::Tag::Fun)) {
            // Merge sort through a buffer: the comparator is script and may answer inconsistently.
            std::vector<V> buffer(out.size());
            for (size_t width = 1; width < out.size() && !spent(); width *= 2) {
                for (size_t lo = 0; lo < out.size(); lo += 2 * width) {
                    size_t mid = std::min(lo + width, out.size()), hi = std::min(lo + 2 * width, out.size());
                    size_t a = lo, b = mid, k = lo;
                    while (a < mid && b < hi)
                        buffer[k++] = to_num(call(f, {out[b], out[a]}, nullptr)) < 0 ? out[b++] : out[a++];
                    while (a < mid) buffer[k++] = out[a++];
                    while (b < hi) buffer[k++] = out[b++];
                }
                out.swap(buffer);
            }
        } else {
            std::vector<std::pair<std::string, V>> keyed;
            for (V& v : out) keyed.emplace_back(to_string(v), std::move(v));
            std::stable_sort(keyed.begin(), keyed.end(),
                             [](const auto& a, const auto& b) { return compare_code_units(a.first, b.first) < 0; });
            out.clear();
            for (auto& [k, v] : keyed) out.push_back(std::move(v));
        }
        return arr(std::move(out));
    }
    if (name == "reverse" || name == "toReversed") return arr(std::vector<V>(items.rbegin(), items.rend()));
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
    if (name == "fill") return arr(std::vector<V>(n, f));
    if (name == "slice") {
        auto [from, to] = slice_range(n, f, second);
        return arr(std::vector<V>(items.begin() + static_cast<ptrdiff_t>(from), items.begin() + static_cast<ptrdiff_t>(to)));
    }
    if (name == "concat") {
        std::vector<V> out = items;
        for (const V& a : arguments)
            for (V& v : spread_items(a)) out.push_back(std::move(v));
        return arr(std::move(out));
    }
    if (name == "indexOf" || name == "includes" || name == "lastIndexOf") {
        // ECMA-262 §23.1.3: the start position, counted from the end when negative; includes compares as
        // SameValueZero (NaN finds NaN), indexOf and lastIndexOf strictly.
        const bool last = name == "lastIndexOf";
        const double length = static_cast<double>(n);
        double start = arguments.size() >= 2 ? std::trunc(to_num(second)) : (last ? length - 1 : 0);
        if (std::isnan(start)) start = 0;
        if (start < 0) start += length;
        auto equal = [&](const V& item) {
            if (name == "includes" && item.is(V::Tag::Num) && f.is(V::Tag::Num) && std::isnan(item.as_num()) &&
                std::isnan(f.as_num()))
                return true;
            return same_item(item, f);
        };
        if (last) {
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
    return V();
}

}  // namespace design_core::jsx
