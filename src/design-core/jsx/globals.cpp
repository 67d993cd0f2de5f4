// The static functions of the global namespaces: Array, Object, Number, Promise, Math, JSON and Intl.

#include <cmath>
#include <limits>
#include <optional>

#include "design-core/jsx/calls.h"
#include "design-core/jsx/interp.h"
#include "design-core/jsx/methods.h"
#include "design-core/jsx/text.h"

namespace design_core::jsx {

namespace {

// Answers calls to built-in functions by comparing a namespace and a function name against chains
// of strings. Control enters at namespace_call, which hands Math names to math_call and the text
// of JSON.parse to a JsonReader, and works out the other groups in place with the interpreter's
// own conversions, property reads and calls. A branch returns as soon as its name is handled; a
// name that nothing handles drops to a shared ending that reports it. A JSON syntax failure climbs
// out of the reader as an empty optional, and namespace_call turns it into a thrown SyntaxError.
constexpr uint64_t MAX_FROM_LENGTH = 10'000;

// Math (ECMA-262 §21.3): each function of its arguments as numbers; none missing is NaN.
std::optional<V> math_call(std::string_view name, const std::vector<V>& arguments) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    if (name == "max" || name == "min") {
        // Any NaN makes the answer NaN; -0 is below +0.
        bool max = name == "max";
        // The start is the identity of the operation, so with no arguments max answers -Infinity
        // and min answers +Infinity.
        double best = max ? -inf : inf;
        for (const V& a : arguments) {
            double x = to_num(a);
            if (std::isnan(x)) return V::num(nan);
            // The two zeros compare equal, so std::max and std::min cannot tell them apart and the
            // sign bit decides. For max(-0, 0), best is -0 when x is +0, its sign bit is set, and
            // x replaces it; for min(0, -0) the sign bit of x makes x the answer.
            if (x == best && x == 0) best = max ? (std::signbit(best) ? x : best) : (std::signbit(x) ? x : best);
            else best = max ? std::max(best, x) : std::min(best, x);
        }
        return V::num(best);
    }
    // A constant, so a script that uses it gives the same result on each run.
    if (name == "random") return V::num(0.5);
    if (name == "hypot") {
        double sum = 0;
        // NaN is remembered instead of returned at once, because an infinity later in the list
        // still wins: hypot(NaN, Infinity) is Infinity.
        bool any_nan = false;
        for (const V& a : arguments) {
            double x = to_num(a);
            if (std::isinf(x)) return V::num(inf);
            if (std::isnan(x)) any_nan = true;
            // Folding pairwise avoids the overflow that squaring large values would cause: 3 and 4
            // go 0, 3, 5. With no arguments the sum stays 0.
            sum = std::hypot(sum, x);
        }
        return V::num(any_nan ? nan : sum);
    }
    // From here on the functions take at most two arguments; max, min and hypot, which take a
    // list, have already returned. A missing argument is NaN, not 0, so abs() answers NaN.
    double x = arguments.empty() ? nan : to_num(arguments[0]);
    double y = arguments.size() < 2 ? nan : to_num(arguments[1]);
    if (name == "abs") return V::num(std::fabs(x));
    if (name == "ceil") return V::num(std::ceil(x));
    if (name == "floor") return V::num(std::floor(x));
    if (name == "sqrt") return V::num(std::sqrt(x));
    if (name == "round") {
        // Halves toward +Infinity (ECMA-262 §21.3.2.28); -0.5 to -0 rounds to -0.
        if (!std::isfinite(x) || x == std::trunc(x)) return V::num(x);
        if (x < 0 && x >= -0.5) return V::num(-0.0);
        // x - floor(x) is exact, where x + 0.5 may round up (0.49999999999999994 + 0.5 is 1).
        double r = std::floor(x);
        // Taking the floor first makes halves go up for negative numbers too: for -2.5, r is -3
        // and the difference 0.5, giving -2; for -1.6, r is -2 and the difference about 0.4,
        // giving -2. std::round would send -2.5 to -3.
        return V::num(x - r >= 0.5 ? r + 1 : r);
    }
    if (name == "pow") {
        // C's pow answers 1 for pow(1, NaN) and for a base of 1 or -1 with an infinite exponent,
        // where JavaScript requires NaN, so these cases must be caught before the library call.
        if (std::isnan(y) || (std::isinf(y) && std::fabs(x) == 1)) return V::num(nan);
        return V::num(std::pow(x, y));
    }
    if (name == "trunc") return V::num(std::trunc(x));
    // NaN and both zeros are returned as they came, which keeps the sign of -0.
    if (name == "sign") return V::num(std::isnan(x) || x == 0 ? x : x > 0 ? 1 : -1);
    if (name == "cbrt") {
        // One Newton step in extended precision: the C library's root may be an ulp off (27 gives 3).
        double r = std::cbrt(x);
        // Zero, the infinities and NaN are already exact, and the step below would spoil them: a
        // root of 0 divides by zero, and an infinite one subtracts infinity from infinity.
        if (!std::isfinite(r) || r == 0) return V::num(r);
        long double e = r;
        // Newton's step for e^3 - x = 0. If r is a hair above 3 for x = 27, the numerator is a
        // small positive number, and dividing it by about 27 gives nearly the whole excess, so e
        // rounds to 3 as a double.
        e -= (e * e * e - static_cast<long double>(x)) / (3 * e * e);
        return V::num(static_cast<double>(e));
    }
    if (name == "log") return V::num(std::log(x));
    if (name == "log2") return V::num(std::log2(x));
    if (name == "log10") return V::num(std::log10(x));
    if (name == "log1p") return V::num(std::log1p(x));
    if (name == "exp") return V::num(std::exp(x));
    if (name == "expm1") return V::num(std::expm1(x));
    if (name == "atan2") return V::num(std::atan2(x, y));
    if (name == "sin") return V::num(std::sin(x));
    if (name == "cos") return V::num(std::cos(x));
    if (name == "tan") return V::num(std::tan(x));
    if (name == "asin") return V::num(std::asin(x));
    if (name == "acos") return V::num(std::acos(x));
    if (name == "atan") return V::num(std::atan(x));
    if (name == "sinh") return V::num(std::sinh(x));
    if (name == "cosh") return V::num(std::cosh(x));
    if (name == "tanh") return V::num(std::tanh(x));
    if (name == "asinh") return V::num(std::asinh(x));
    if (name == "acosh") return V::num(std::acosh(x));
    if (name == "atanh") return V::num(std::atanh(x));
    if (name == "fround") {
        // The nearest binary32 value, ties to even (ECMA-262 §21.3.2.17). From halfway between the largest
        // finite one and 2^128 on, that is the infinity of the sign: said here, since C++ leaves a conversion
        // out of float's range undefined.
        constexpr double overflow = 0x1.ffffffp127;
        // NaN fails this comparison and goes through the conversion below, which keeps it NaN.
        if (std::fabs(x) >= overflow) return V::num(std::copysign(inf, x));
        return V::num(static_cast<double>(static_cast<float>(x)));
    }
    // An empty answer means the name is not handled here, as opposed to a NaN result;
    // namespace_call then goes on to its shared ending.
    return std::nullopt;
}

// JSON.parse (ECMA-262 §25.5.1) over the text; a text that is no JSON answers the SyntaxError's message.
class JsonReader {
public:
    // The reader keeps a view, not a copy, so the caller's string must outlive it.
    JsonReader(Interp& interp, std::string_view text) : interp_(interp), text_(text) {}

    // Reads one value and requires that nothing but white space follows: "1 2" yields 1 and then
    // fails at the 2. An empty result means that error is filled in.
    std::optional<V> document() {
        std::optional<V> v = value(0);
        space();
        if (v && pos_ != text_.size()) return fail();
        return v;
    }
    // Holds the message of the first failure; meaningful after document() has answered empty.
    std::string error;

private:
    // Builds the message from the byte at pos_, so callers must leave pos_ where the fault should
    // be shown. For "[1,]" the value after the comma starts at the bracket, and the message names
    // ']'. A message already set is kept.
    std::optional<V> fail() {
        if (error.empty()) {
            if (pos_ >= text_.size()) error = "Unexpected end of JSON input";
            else error = "Unexpected token '" + std::string(1, text_[pos_]) + "', \"" + std::string(text_.substr(0, 30)) + "\" is not valid JSON";
        }
        return std::nullopt;
    }
    void space() {
        while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\n' || text_[pos_] == '\r')) ++pos_;
    }
    // Moves pos_ past the word on a match and leaves it alone otherwise, so alternatives can be
    // tried in turn. What follows is not checked here: "truex" reads as true, and the x is then
    // rejected by whoever reads on.
    bool literal(std::string_view word) {
        if (text_.substr(pos_, word.size()) != word) return false;
        pos_ += word.size();
        return true;
    }
    // Expects pos_ on the opening quote and leaves it just past the closing one. A raw control
    // character, an unknown escape, bad hex digits or a missing closing quote answers empty
    // without setting error, so the caller must call fail().
    std::optional<std::string> string() {
        ++pos_;  // the opening quote
        std::u16string units;
        std::string out;
        auto flush = [&] {
            if (!units.empty()) out += from_utf16(units);
            units.clear();
        };
        while (pos_ < text_.size()) {
            // Unsigned, because with a signed char the bytes of non-ASCII UTF-8 would be negative
            // and be refused by the control character test below.
            unsigned char c = static_cast<unsigned char>(text_[pos_]);
            if (c == '"') {
                ++pos_;
                flush();
                return out;
            }
            if (c < 0x20) return std::nullopt;
            if (c != '\\') {
                flush();
                out += static_cast<char>(c);
                ++pos_;
                continue;
            }
            if (++pos_ >= text_.size()) return std::nullopt;
            char e = text_[pos_++];
            switch (e) {
            case '"': flush(); out += '"'; break;
            case '\\': flush(); out += '\\'; break;
            case '/': flush(); out += '/'; break;
            case 'b': flush(); out += '\b'; break;
            case 'f': flush(); out += '\f'; break;
            case 'n': flush(); out += '\n'; break;
            case 'r': flush(); out += '\r'; break;
            case 't': flush(); out += '\t'; break;
            case 'u': {
                // All four digits must lie within the text before the loop reads them without
                // further checks.
                if (pos_ + 4 > text_.size()) return std::nullopt;
                unsigned unit = 0;
                for (int k = 0; k < 4; ++k) {
                    char h = text_[pos_++];
                    int d = h >= '0' && h <= '9' ? h - '0' : (h | 0x20) >= 'a' && (h | 0x20) <= 'f' ? (h | 0x20) - 'a' + 10 : -1;
                    if (d < 0) return std::nullopt;
                    unit = unit * 16 + static_cast<unsigned>(d);
                }
                units += static_cast<char16_t>(unit);  // surrogate pairs join when flushed
                break;
            }
            default: return std::nullopt;
            }
        }
        return std::nullopt;
    }
    // Reads one value of any kind from pos_, calling itself for array items and object members,
    // and leaves pos_ just past it. On an empty answer error has already been set by fail().
    std::optional<V> value(int depth) {
        space();
        // The depth limit bounds the recursion, so deeply nested input fails instead of exhausting
        // the C++ stack. Testing spent() here lets a long text stop between values.
        if (pos_ >= text_.size() || depth > 512 || interp_.spent()) return fail();
        char c = text_[pos_];
        if (c == '{' || c == '[') {
            const bool object = c == '{';
            ++pos_;
            V result = object ? interp_.obj({}) : interp_.arr({});
            // The interpreter may answer undefined instead of a new container; as_obj() or
            // as_arr() below must not be reached with that.
            if (result.is(V::Tag::Undefined)) return fail();
            space();
            // The empty container is settled before the loop, so inside the loop an item is
            // required after each comma and a trailing comma is an error.
            if (pos_ < text_.size() && text_[pos_] == (object ? '}' : ']')) {
                ++pos_;
                return result;
            }
            while (true) {
                std::string key;
                if (object) {
                    space();
                    if (pos_ >= text_.size() || text_[pos_] != '"') return fail();
                    auto k = string();
                    if (!k) return fail();
                    key = std::move(*k);
                    space();
                    if (pos_ >= text_.size() || text_[pos_] != ':') return fail();
                    ++pos_;
                }
                auto item = value(depth + 1);
                // The nested call has recorded the message, so the empty answer is just passed up.
                if (!item) return std::nullopt;
                if (object) set_object_entry(result.as_obj(), key, std::move(*item));
                else if (!result.as_arr().push(std::move(*item))) return fail();
                space();
                if (pos_ < text_.size() && text_[pos_] == ',') {
                    ++pos_;
                    continue;
                }
                if (pos_ < text_.size() && text_[pos_] == (object ? '}' : ']')) {
                    ++pos_;
                    return result;
                }
                return fail();
            }
        }
        if (c == '"') {
            size_t at = pos_;
            auto text = string();
            if (!text) {
                // Goes back to the opening quote, so the message names the start of the bad string
                // and not the place where string() gave up.
                pos_ = at;
                return fail();
            }
            return s(std::move(*text));
        }
        if (literal("true")) return V::boolean(true);
        if (literal("false")) return V::boolean(false);
        if (literal("null")) return V::null();
        // A number: -?(0|[1-9]\d*)(\.\d+)?([eE][+-]?\d+)?
        size_t start = pos_;
        if (text_[pos_] == '-') ++pos_;
        // Skips a run of digits and answers how many there were; zero is an error wherever the
        // grammar needs at least one.
        auto digits = [&] {
            size_t from = pos_;
            while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') ++pos_;
            return pos_ - from;
        };
        // A leading 0 ends the integer part, so in "01" the value is 0 and the 1 is left over for
        // the caller to reject.
        if (pos_ < text_.size() && text_[pos_] == '0') ++pos_;
        else if (digits() == 0) return fail();
        if (pos_ < text_.size() && text_[pos_] == '.') {
            ++pos_;
            if (digits() == 0) return fail();
        }
        if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
            ++pos_;
            if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
            if (digits() == 0) return fail();
        }
        // The grammar has been checked by now, so str_to_num sees just the span of a well-formed
        // JSON number, whatever other forms it may accept.
        return V::num(str_to_num(text_.substr(start, pos_ - start)));
    }

    Interp& interp_;
    std::string_view text_;
    // Byte offset of the next unread character, shared by all the reading methods; it does not go
    // past the end of text_.
    size_t pos_ = 0;
};

}  // namespace

V Interp::namespace_call(std::string_view ns, std::string_view name, std::vector<V> arguments) {
    // Copied before any branch moves the argument list away. A missing argument becomes undefined,
    // which the branches below treat like one passed as undefined.
    V first = arguments.empty() ? V() : arguments[0];
    V second = arguments.size() < 2 ? V() : arguments[1];
    if (ns == "Math") {
        if (auto answer = math_call(name, arguments)) return *answer;
    }
    if (ns == "Array") {
        if (name == "of") return arr(std::move(arguments));
        if (name == "isArray") return V::boolean(first.is(V::Tag::Arr));
        if (name == "from") {
            std::vector<V> items;
            // An object without a numeric length converts to NaN, which fails the test below, so
            // it is handled as something to spread.
            double length = first.is(V::Tag::Obj) ? to_num(get(first, "length")) : 0;
            if (length >= 1) {
                // The cap bounds the allocation and must come before the cast: a length of
                // Infinity becomes MAX_FROM_LENGTH, where casting it directly would be undefined.
                // For { length: 3 } this makes three undefined items, which a mapper (_, i) => i
                // turns into 0, 1, 2.
                items.resize(static_cast<size_t>(std::min<double>(std::floor(length), MAX_FROM_LENGTH)));
            } else {
                items = spread_items(first);
        }
        // The mapper gets the item and its index. If spent() becomes true midway, the loop stops
        // and the remaining items stay unmapped.
        if (arguments.size() >= 2)
            for (size_t i = 0; i < items.size() && !spent(); ++i)
                items[i] = call(second, {items[i], V::num(static_cast<double>(i))}, nullptr);
        return arr(std::move(items));
        }
    }
    if (ns == "Object") {
        if (name == "keys") {
            std::vector<V> out;
            if (first.is(V::Tag::Arr))
                for (size_t i = 0; i < first.as_arr().items.size(); ++i) out.push_back(s(std::to_string(i)));
            if (first.is(V::Tag::Obj))
                for (const auto& e : first.as_obj().entries) out.push_back(s(e.first));
            return arr(std::move(out));
        }
        if (name == "values") {
            if (first.is(V::Tag::Arr)) return first;
            std::vector<V> out;
            if (first.is(V::Tag::Obj))
                for (const auto& e : first.as_obj().entries) out.push_back(e.second);
            return arr(std::move(out));
        }
        if (name == "entries") {
            std::vector<V> out;
            if (first.is(V::Tag::Obj)) {
                const auto entries = first.as_obj().entries;
                for (const auto& e : entries) out.push_back(arr({s(e.first), e.second}));
            }
            return arr(std::move(out));
        }
        if (name == "assign") {
            // Sources are applied from left to right, so a later one overrides an earlier one with
            // the same key. Those that are not plain objects are skipped.
            for (size_t i = 1; i < arguments.size(); ++i) {
                if (!arguments[i].is(V::Tag::Obj)) continue;
                // A copy first: the source may be the target itself.
                const auto entries = arguments[i].as_obj().entries;
                for (const auto& [key, value] : entries) set_prop(first, key, value);
            }
            return first.is(V::Tag::Obj) ? first : obj({});
        }
        if (name == "freeze" || name == "seal" || name == "preventExtensions") return first;
        if (name == "is") {
            // SameValue: NaN is NaN, and -0 is not 0.
            if (first.is(V::Tag::Num) && second.is(V::Tag::Num) && first.as_num() == 0 && second.as_num() == 0)
                return V::boolean(std::signbit(first.as_num()) == std::signbit(second.as_num()));
            return V::boolean(same_value_zero(first, second));
        }
        if (name == "hasOwn") return V::boolean(!get(first, to_string(second)).is(V::Tag::Undefined));
        if (name == "fromEntries") {
            V out = obj({});
            // Each item is read as a pair through its properties "0" and "1": ["a", 1] sets a to
            // 1.
            for (const V& item : spread_items(first)) set_prop(out, to_string(get(item, "0")), get(item, "1"));
            return out;
        }
    }
    if (ns == "Number") {
        if (name == "isInteger") {
            // A value that is not a number counts as NaN and is not converted, so isInteger("5")
            // is false. The same holds for isFinite, isNaN and isSafeInteger below, while
            // parseFloat and parseInt convert to text first.
            double x = first.is(V::Tag::Num) ? first.as_num() : NAN;
            return V::boolean(std::isfinite(x) && x == std::trunc(x));
        }
        if (name == "parseFloat") return V::num(parse_float(to_string(first)));
        if (name == "parseInt") return V::num(parse_int(to_string(first), to_num(second)));
        if (name == "isFinite") return V::boolean(first.is(V::Tag::Num) && std::isfinite(first.as_num()));
        if (name == "isNaN") return V::boolean(first.is(V::Tag::Num) && std::isnan(first.as_num()));
        if (name == "isSafeInteger") {
            double x = first.is(V::Tag::Num) ? first.as_num() : NAN;
            // The bound is 2^53 - 1; beyond it neighbouring integers can share one double.
            return V::boolean(std::isfinite(x) && x == std::trunc(x) && std::fabs(x) <= 9007199254740991.0);
        }
    }
    if (ns == "String") {
        if (name == "fromCharCode") {
            // Each argument as ToUint16: its integer part modulo 2^16 (ECMA-262 §22.1.2.1).
            std::u16string units;
            for (const V& a : arguments) {
                double n = to_num(a);
                // fmod keeps the sign of its first operand, so -1 stays -1 here and the next line
                // lifts it to 65535, while 65601 wraps to 65. The result must be in range before
                // the cast, since converting a double that does not fit is undefined.
                double wrapped = std::isfinite(n) ? std::fmod(std::trunc(n), 65536.0) : 0;
                units += static_cast<char16_t>(wrapped < 0 ? wrapped + 65536.0 : wrapped);
            }
            // Converted once at the end, so surrogate halves given as separate arguments can join
            // into one character.
            return s(from_utf16(units));
        }
        if (name == "fromCodePoint") {
            // A code point that is no integer from 0 to 0x10FFFF is a RangeError; the value is then undefined.
            std::string out;
            for (const V& a : arguments) {
                double n = to_num(a);
                // Written as a negated range so that NaN, which fails both comparisons, is caught
                // as well.
                if (!(n >= 0 && n <= 0x10FFFF) || n != std::trunc(n)) return V();
                append_character(out, static_cast<char32_t>(n));
            }
            return s(std::move(out));
        }
        if (name == "raw") {
            // String.raw`...` reads as its template; called with a strings object, the raw parts joined by
            // the substitutions.
            V raw = get(first, "raw");
            std::vector<V> parts = spread_items(raw);
            std::string out;
            for (size_t i = 0; i < parts.size(); ++i) {
                out += to_string(parts[i]);
                // Argument 0 is the strings object, so the substitution after part i is argument i
                // + 1. Parts a, b, c with 1 and 2 give "a1b2c"; surplus substitutions are ignored
                // and missing ones add nothing.
                if (i + 1 < parts.size() && i + 1 < arguments.size()) out += to_string(arguments[i + 1]);
            }
            return s(std::move(out));
        }
    }
    if (ns == "Promise") {
        // Awaiting gives a value as it is, so the combinators of plain values answer them.
        if (name == "resolve") return first;
        if (name == "all") return arr(spread_items(first));
    }
    if (ns == "JSON") {
        if (name == "stringify") {
            // Neither has a JSON form, so the answer is undefined and not a string.
            if (first.is(V::Tag::Undefined) || first.is(V::Tag::Fun)) return V();
            // A null or undefined replacer passes, which keeps the common JSON.stringify(value,
            // null, 2) working.
            if (!second.is_nullish()) {
                unsupported("JSON.stringify with a replacer");
                return V();
            }
            // The indent: a count of spaces or a text, at most 10 (ECMA-262 §25.5.2 step 6).
            std::string indent;
            V space = arguments.size() > 2 ? arguments[2] : V();
            if (space.is(V::Tag::Num)) {
                // Fractions are dropped and large counts capped: 2.7 gives 2 and 20 gives 10.
                // Below 1 the indent stays empty, which also keeps a negative number out of the
                // cast.
                double n = std::min(10.0, std::trunc(space.as_num()));
                if (n >= 1) indent.assign(static_cast<size_t>(n), ' ');
            } else if (space.is(V::Tag::Str)) {
                const CodeUnits units(space.as_str());
                indent = units.slice(0, std::min<uint64_t>(10, units.size()));
            }
            return s(to_json(first, indent));
        }
        if (name == "parse") {
            if (arguments.size() > 1 && !second.is_nullish()) {
                unsupported("JSON.parse with a reviver");
                return V();
            }
            // Held in a local because the reader below views it and does not own it.
            std::string text = to_string(first);
            JsonReader reader(*this, text);
            std::optional<V> value = reader.document();
            if (!value) {
                // When the interpreter is spent, the reader may have stopped for that reason and
                // not because of the text, so no SyntaxError is thrown.
                if (!spent()) throw_error("SyntaxError", reader.error);
                return V();
            }
            return *value;
        }
    }
    if (ns == "Date") {
        // A constant, like Math.random, so results do not depend on when the script runs.
        if (name == "now") return V::num(FIXED_NOW);
        if (name == "UTC") return V::num(utc_time(arguments));
        if (name == "parse") return V::num(date_time(make_date({s(to_string(first))})));
    }
    // Answers for any name under Intl, so such a call does not reach the error reports below.
    if (ns == "Intl") return native_value(NativeKind::Namespace, "intlFormat");
    // With a failure already under way, no second report is made on top of it.
    if (failing()) return V();
    // The message quotes the callee as the script wrote it when the current site is a call;
    // otherwise it is put together from the two names, as in "Math.foo".
    std::string text = site && site->kind == Kind::CallExpression && site->a ? callee_text(*site->a)
                                                                           : std::string(ns) + "." + std::string(name);
    // A name that js_namespace_member recognises is reported as unsupported; any other gets the
    // TypeError that a script would expect from calling something that is not a function.
    if (js_namespace_member(ns, name)) unsupported(text);
    else throw_error("TypeError", text + " is not a function");
    return V();
}

}  // namespace design_core::jsx
