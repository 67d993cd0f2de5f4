// The static functions of the global namespaces: Array, Object, Number, Promise, Math, JSON and Intl.

#include <cmath>
#include <limits>

#include "design-core/jsx/interp.h"
#include "design-core/jsx/text.h"

namespace design_core::jsx {

namespace {

constexpr uint64_t MAX_FROM_LENGTH = 10'000;

V math_call(std::string_view name, const std::vector<V>& arguments) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    if (name == "max" || name == "min") {
        bool max = name == "max";
        double best = max ? -inf : inf;
        for (const V& a : arguments) {
            double x = to_num(a);
            if (!std::isnan(x)) best = max ? std::max(best, x) : std::min(best, x);
        }
        return V::num(best);
    }
    if (name == "random") return V::num(0.5);
    if (arguments.empty()) {
        if (name == "sin") return V::num(0);
        if (name == "cos") return V::num(1);
        if (name == "abs" || name == "ceil" || name == "floor" || name == "sqrt" || name == "round" || name == "pow")
            return V::num(nan);
        return V();
    }
    double x = to_num(arguments[0]);
    if (name == "abs") return V::num(std::fabs(x));
    if (name == "ceil") return V::num(std::ceil(x));
    if (name == "floor") return V::num(std::floor(x));
    if (name == "sqrt") return V::num(std::sqrt(x));
    if (name == "round") return V::num(std::round(x));
    if (name == "pow") return V::num(arguments.size() < 2 ? nan : std::pow(x, to_num(arguments[1])));
    if (name == "sin") return V::num(std::sin(x));
    if (name == "cos") return V::num(std::cos(x));
    return V();
}

}  // namespace

V Interp::namespace_call(std::string_view ns, std::string_view name, std::vector<V> arguments) {
    V first = arguments.empty() ? V() : arguments[0];
    V second = arguments.size() < 2 ? V() : arguments[1];
    if (ns == "Math") return math_call(name, arguments);
    if (ns == "Array") {
        if (name == "of") return arr(std::move(arguments));
        if (name == "isArray") return V::boolean(first.is(V::Tag::Arr));
        if (name != "from") return V();
        std::vector<V> items;
        double length = first.is(V::Tag::Obj) ? to_num(get(first, "length")) : 0;
        if (length >= 1) {
            items.resize(static_cast<size_t>(std::min<double>(std::floor(length), MAX_FROM_LENGTH)));
        } else {
            items = spread_items(first);
        }
        if (arguments.size() >= 2)
            for (size_t i = 0; i < items.size() && !spent(); ++i)
                items[i] = call(second, {items[i], V::num(static_cast<double>(i))}, nullptr);
        return arr(std::move(items));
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
            for (size_t i = 1; i < arguments.size(); ++i) {
                if (!arguments[i].is(V::Tag::Obj)) continue;
                // A copy first: the source may be the target itself.
                const auto entries = arguments[i].as_obj().entries;
                for (const auto& [key, value] : entries) set_prop(first, key, value);
            }
            return first.is(V::Tag::Obj) ? first : obj({});
        }
        if (name == "freeze") return first;
        if (name == "fromEntries") {
            V out = obj({});
            for (const V& item : spread_items(first)) set_prop(out, to_string(get(item, "0")), get(item, "1"));
            return out;
        }
        return V();
    }
    if (ns == "Number") {
        if (name == "isInteger") {
            double x = to_num(first);
            return V::boolean(std::isfinite(x) && x == std::trunc(x));
        }
        if (name == "parseFloat" || name == "parseInt") return V::num(to_num(first));
        return V();
    }
    if (ns == "String") {
        if (name == "fromCharCode") {
            // Each argument as ToUint16: its integer part modulo 2^16 (ECMA-262 §22.1.2.1).
            std::u16string units;
            for (const V& a : arguments) {
                double n = to_num(a);
                double wrapped = std::isfinite(n) ? std::fmod(std::trunc(n), 65536.0) : 0;
                units += static_cast<char16_t>(wrapped < 0 ? wrapped + 65536.0 : wrapped);
            }
            return s(from_utf16(units));
        }
        if (name == "fromCodePoint") {
            // A code point that is no integer from 0 to 0x10FFFF is a RangeError; the value is then undefined.
            std::string out;
            for (const V& a : arguments) {
                double n = to_num(a);
                if (!(n >= 0 && n <= 0x10FFFF) || n != std::trunc(n)) return V();
                append_character(out, static_cast<char32_t>(n));
            }
            return s(std::move(out));
        }
        return V();
    }
    if (ns == "Promise") return name == "resolve" ? first : V();
    if (ns == "JSON") return name == "stringify" ? s(to_json(first)) : V();
    if (ns == "Intl") return native_value(NativeKind::Namespace, "intlFormat");
    return V();
}

}  // namespace design_core::jsx
