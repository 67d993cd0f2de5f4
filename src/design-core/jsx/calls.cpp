/*
 * Carries out calls on the interpreter's values, above all the built-in JavaScript, React and
 * class-name functions. Interp::call sends a user function to call_fun, then picks by NativeKind,
 * and finally compares a builtin's name down a chain of ifs; a name that matches nothing gives an
 * empty V. Hooks answer with their initial state, since no update follows. Calls share state on
 * the interpreter: fonts collects the requested fonts, next_id numbers the ids, and
 * context_defaults and context_stack serve the contexts. The free functions above it do the number
 * parsing, URI coding and font naming.
 */
#include "design-core/jsx/calls.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "design-core/jsx/class_list.h"
#include "design-core/jsx/classes.h"
#include "design-core/jsx/html.h"
#include "design-core/jsx/interp.h"
#include "design-core/jsx/text.h"

namespace design_core::jsx {

namespace {

V builtin(std::string_view name) { return native_value(NativeKind::Builtin, std::string(name)); }

// The setter is the builtin "noop", a name Interp::call has no branch for, so calling it falls
// through to the empty V and the state stays as it was.
V pair(Interp& interp, V state) { return interp.arr({std::move(state), builtin("noop")}); }

V new_element(Interp& interp, const V& type, std::vector<std::pair<std::string, V>> entries) {
    auto* e = new Element();
    // The element gets its owner at once, before the props are built; e remains usable through it.
    V element = V::adopt(V::Tag::Element, e);
    if (type.is(V::Tag::Str)) {
        e->ty = ElType::Tag;
        e->tag = type.as_str();
    } else {
        e->ty = ElType::Component;
        e->component = type;
    }
    e->props = interp.obj(std::move(entries));
    return element;
}

}  // namespace

namespace {

// The StrWhiteSpaceChar set of ECMA-262 §7.1.4.1, trimmed off the start.
std::string_view trim_start(std::string_view text) {
    size_t pos = 0;
    while (pos < text.size()) {
        size_t at = pos;
        char32_t c = decode_character(text, pos);
        bool space = c == ' ' || (c >= '\t' && c <= '\r') || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
                     c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000 || c == 0xFEFF;
        if (!space) {
            // decode_character has already moved pos past this character, so it goes back to keep
            // it.
            pos = at;
            break;
        }
    }
    return text.substr(pos);
}

}  // namespace

// Reads digits up to the first that doesn't fit the radix. For "-0x1F" with radix 0 the sign is
// taken off, the prefix sets radix 16, and 1 * 16 + 15 = 31 gives -31.
double parse_int(std::string_view text, double radix_value) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::string_view t = trim_start(text);
    bool negative = false;
    if (!t.empty() && (t[0] == '+' || t[0] == '-')) {
        negative = t[0] == '-';
        t.remove_prefix(1);
    }
    // A radix that is NaN or infinite counts as 0, which leaves the choice between 16 and 10 to
    // the prefix.
    int radix = std::isfinite(radix_value) ? static_cast<int>(static_cast<int64_t>(std::trunc(radix_value))) : 0;
    if (radix != 0 && (radix < 2 || radix > 36)) return nan;
    // With an explicit radix 10 the prefix stays, so "0x1F" reads the 0, stops at the x and gives
    // 0.
    if ((radix == 0 || radix == 16) && t.size() >= 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
        t.remove_prefix(2);
        radix = 16;
    }
    if (radix == 0) radix = 10;
    double value = 0;
    size_t digits = 0;
    for (char c : t) {
        // Setting bit 0x20 folds upper case onto lower case. Other characters get 99, more than
        // the highest radix of 36, and so end the number.
        int d = c >= '0' && c <= '9' ? c - '0' : (c | 0x20) >= 'a' && (c | 0x20) <= 'z' ? (c | 0x20) - 'a' + 10 : 99;
        if (d >= radix) break;
        value = value * radix + d;
        ++digits;
    }
    if (digits == 0) return nan;
    // Up to 15 decimal digits the value stays below 2^53 and the loop above is exact; beyond that
    // its steps may round, so the digits are converted again in one go.
    if (radix == 10 && digits > 15) value = str_to_num(t.substr(0, digits));  // the nearest double, as for literals
    // Negating a double keeps the sign of zero: "-0" gives -0.
    return negative ? -value : value;
}

// Finds where the number ends and leaves the conversion to str_to_num: "3.14abc" passes on "3.14".
double parse_float(std::string_view text) {
    // The longest prefix that is a StrDecimalLiteral.
    std::string_view t = trim_start(text);
    size_t i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    if (t.substr(i).starts_with("Infinity")) return t[0] == '-' ? -INFINITY : INFINITY;
    // Counts the digits on both sides of the point, so ".5" and "5." are numbers while a lone "."
    // or sign gives NaN.
    size_t digits = 0;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++digits;
    if (i < t.size() && t[i] == '.') {
        ++i;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++digits;
    }
    if (digits == 0) return std::numeric_limits<double>::quiet_NaN();
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        // j looks ahead and i follows when at least one exponent digit is there, so "1e+x" ends
        // after the 1.
        size_t j = i + 1;
        if (j < t.size() && (t[j] == '+' || t[j] == '-')) ++j;
        size_t start = j;
        while (j < t.size() && t[j] >= '0' && t[j] <= '9') ++j;
        if (j > start) i = j;
    }
    std::string_view literal = t.substr(0, i);
    // Turns "5." into "5". The literal can't be empty here, as it holds a digit.
    if (literal.back() == '.') literal.remove_suffix(1);
    return str_to_num(literal);
}

namespace {

// encodeURIComponent (ECMA-262 §19.2.6.5): every byte outside the unreserved set as %XX; a lone surrogate
// is node's URIError.
std::optional<std::string> encode_uri_component(std::string_view text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
            std::string_view("-_.!~*'()").find(static_cast<char>(c)) != std::string_view::npos) {
            out += static_cast<char>(c);
            continue;
        }
        // ED followed by A0 or more is a surrogate written as three bytes; valid UTF-8 has 80 to
        // 9F there.
        if (c == 0xED && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0xA0) return std::nullopt;
        // Works byte by byte, so a character of two bytes gives two groups: C3 A9 becomes %C3%A9.
        out += '%';
        out += hex[c >> 4];
        out += hex[c & 15];
    }
    return out;
}

// decodeURIComponent (ECMA-262 §19.2.6.2): %XX sequences that make UTF-8 characters; a malformed one is
// node's URIError.
std::optional<std::string> decode_uri_component(std::string_view text) {
    auto hex = [](char c) { return c >= '0' && c <= '9' ? c - '0' : (c | 0x20) >= 'a' && (c | 0x20) <= 'f' ? (c | 0x20) - 'a' + 10 : -1; };
    std::string out;
    for (size_t i = 0; i < text.size();) {
        if (text[i] != '%') {
            out += text[i++];
            continue;
        }
        std::string bytes;
        size_t j = i;
        // One byte is wanted until the lead byte tells the real length. For "%C3%A9", C3 raises
        // need to 2 and A9 passes the continuation test.
        size_t need = 1;
        while (bytes.size() < need) {
            // Also catches a text that ends inside a group, such as "%4", or a character cut
            // short.
            if (j + 2 >= text.size() || text[j] != '%' || hex(text[j + 1]) < 0 || hex(text[j + 2]) < 0) return std::nullopt;
            unsigned char b = static_cast<unsigned char>(hex(text[j + 1]) * 16 + hex(text[j + 2]));
            if (bytes.empty()) {
                need = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
                if (need == 0) return std::nullopt;
            } else if ((b & 0xC0) != 0x80) {
                return std::nullopt;
            }
            bytes += static_cast<char>(b);
            j += 3;
        }
        // Overlong forms, surrogates and code points past U+10FFFF are malformed.
        size_t pos = 0;
        char32_t cp = decode_character(bytes, pos);
        // decode_character's U+FFFD stands for malformed bytes unless the input really spelled
        // that character as %EF%BF%BD.
        if (cp == 0xFFFD && bytes != "\xEF\xBF\xBD") return std::nullopt;
        if (cp >= 0xD800 && cp <= 0xDFFF) return std::nullopt;
        out += bytes;
        i = j;
    }
    return out;
}

}  // namespace

// The imported name has underscores for spaces: Open_Sans gives the family "Open Sans", the slug
// "open_sans" and the class "__font_open_sans".
Font google_font(std::string_view imported, const V& options) {
    Font font;
    font.family = std::string(imported);
    std::replace(font.family.begin(), font.family.end(), '_', ' ');
    std::string slug;
    for (size_t i = 0; i < font.family.size();) {
        unsigned char c = static_cast<unsigned char>(font.family[i]);
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) slug += static_cast<char>(c);
        else if (c >= 'A' && c <= 'Z') slug += static_cast<char>(c - 'A' + 'a');
        else slug += '_';
        // One underscore per character: skip a multi-byte character's continuation bytes.
        ++i;
        if (c >= 0x80)
            while (i < font.family.size() && (static_cast<unsigned char>(font.family[i]) & 0xC0) == 0x80) ++i;
    }
    font.class_name = "__font_" + slug;
    V variable = get(options, "variable");
    if (variable.is(V::Tag::Str)) {
        font.variable_class = "__variable_" + slug;
        font.variable = variable.as_str();
    }
    V weight = get(options, "weight");
    if (weight.is(V::Tag::Arr)) {
        // Loops over a copy of the items, so the list stays put whatever to_string does.
        for (const V& w : std::vector<V>(weight.as_arr().items)) font.weights.push_back(to_string(w));
    } else if (weight.is(V::Tag::Str) && weight.as_str() != "variable") {
        // The weight "variable" names no single weight and leaves the list empty.
        font.weights.push_back(weight.as_str());
    }
    return font;
}

V Interp::call(const V& callee, std::vector<V> arguments, const V*) {
    if (callee.is(V::Tag::Fun)) return call_fun(callee.as_fun(), std::move(arguments));
    if (!callee.is(V::Tag::Native)) {
        // A callback that is no function ([1].map(5)): node's TypeError.
        if (!failing()) throw_error("TypeError", (callee.is(V::Tag::Str) ? to_json(callee) : to_string(callee)) + " is not a function");
        return V();
    }
    // Held for the call: the callee may be released by what the call does.
    V keep = callee;
    const Native& nat = keep.as_native();
    // Absent arguments read as an empty V, so the branches below need no count unless absence
    // itself matters.
    V first = arguments.empty() ? V() : arguments[0];
    V second = arguments.size() < 2 ? V() : arguments[1];
    switch (nat.kind) {
    case NativeKind::Method: return method(nat.a, nat.name, std::move(arguments));
    case NativeKind::Cva: return resolve_cva(nat.a, nat.b, first);
    case NativeKind::GoogleFont: {
        Font font = google_font(nat.name, first);
        V result = obj({{"className", s(font.class_name)},
                        {"variable", s(font.variable_class.value_or(""))},
                        {"style", obj({{"fontFamily", s("'" + font.family + "'")}})}});
        // Moved last, because the result above still reads from font.
        fonts.push_back(std::move(font));
        return result;
    }
    case NativeKind::Builtin: break;
    case NativeKind::Namespace:
        // String(x) and Number(x) convert, although the globals are namespaces for their static members.
        if (nat.name == "String") return s(arguments.empty() ? std::string() : to_string(first));
        // The count decides, not the value: Number() is 0, while Number(undefined) goes through
        // to_num.
        if (nat.name == "Number") return V::num(arguments.empty() ? 0 : to_num(first));
        if (nat.name == "Array") {
            // Array(n) is n holes; Array(a, b, ...) the list of its arguments.
            if (arguments.size() != 1 || !first.is(V::Tag::Num)) return arr(std::move(arguments));
            double n = first.as_num();
            // Written as !(n >= 0) so that NaN fails too; 4294967295 is the greatest array length
            // in JavaScript.
            if (!(n >= 0) || n != std::trunc(n) || n > 4294967295.0) {
                throw_error("RangeError", "Invalid array length");
                return V();
            }
            // Asked before the vector is allocated, since a length the language allows can still
            // run to billions of items.
            if (!room_for_items(n)) return V();
            return arr(std::vector<V>(static_cast<size_t>(n)));
        }
        return V();
    case NativeKind::Class: unsupported("class " + nat.name); return V();
    default: return V();
    }
    const std::string& name = nat.name;
    // clsx first joins the arguments into one class string, so that tw_merge sees all classes
    // together.
    if (name == "cn" || name == "twMerge") return s(classes::tw_merge(clsx(arguments)));
    if (name == "clsx") return s(clsx(arguments));
    if (name == "cva") {
        // Keeps both arguments for later: calling this value reaches the Cva case above, which
        // hands them to resolve_cva with the chosen props.
        V cva = native_value(NativeKind::Cva, "");
        cva.as_native().a = first;
        cva.as_native().b = second;
        return cva;
    }
    if (name == "extendTailwindMerge") return builtin("twMerge");
    // Wrappers that give back their first argument unchanged: memo(Card) is Card, and
    // useCallback(fn, deps) is fn.
    if (name == "memo" || name == "lazy" || name == "cache" || name == "identity" || name == "forwardRef" ||
        name == "useCallback")
        return first;
    // The stored arguments come first: with 1 stored in b, a call with 2 runs the target with (1,
    // 2).
    if (name == "bound") {
        std::vector<V> all = nat.b.is(V::Tag::Arr) ? nat.b.as_arr().items : std::vector<V>{};
        for (V& a : arguments) all.push_back(std::move(a));
        return call(nat.a, std::move(all), nullptr);
    }
    if (name == "encodeURIComponent" || name == "decodeURIComponent") {
        auto text = name == "encodeURIComponent" ? encode_uri_component(to_string(first)) : decode_uri_component(to_string(first));
        if (!text) {
            throw_error("URIError", "URI malformed");
            return V();
        }
        return s(std::move(*text));
    }
    // A user function as initial state is called for its result, as React does with a lazy
    // initializer.
    if (name == "useState" || name == "useOptimistic")
        return pair(*this, first.is(V::Tag::Fun) ? call(first, {}, nullptr) : first);
    // With a third argument the state is init(second), else second itself; the reducer is not run.
    if (name == "useReducer")
        return pair(*this, arguments.size() >= 3 ? call(arguments[2], {second}, nullptr) : second);
    if (name == "useTransition") return pair(*this, V::boolean(false));
    // The factory runs at each call, whatever the dependency list says.
    if (name == "useMemo") return first.is(V::Tag::Fun) || first.is(V::Tag::Native) ? call(first, {}, nullptr) : V();
    if (name == "useRef") return obj({{"current", first}});
    if (name == "useId") return s(":r" + std::to_string(next_id++) + ":");
    // A value that isn't native is handed back as it is; a context is looked up by its number.
    if (name == "useContext" || name == "use") {
        if (!first.is(V::Tag::Native)) return first;
        if (first.as_native().kind != NativeKind::Context) return V();
        return context_value(first.as_native().number);
    }
    if (name == "hookObject") return obj({});
    if (name == "createContext") {
        V context = native_value(NativeKind::Context, "");
        // Taken before the push, so the number is the index at which the default value lands.
        context.as_native().number = static_cast<uint32_t>(context_defaults.size());
        context_defaults.push_back(first);
        return context;
    }
    if (name == "createElement") {
        std::vector<std::pair<std::string, V>> entries;
        if (second.is(V::Tag::Obj)) entries = second.as_obj().entries;
        // One child is passed bare and several as a list; with none, children from the props stay.
        if (arguments.size() == 3) entries.emplace_back("children", arguments[2]);
        if (arguments.size() > 3)
            entries.emplace_back("children", arr(std::vector<V>(arguments.begin() + 2, arguments.end())));
        return new_element(*this, first, std::move(entries));
    }
    if (name == "cloneElement") {
        if (!first.is(V::Tag::Element)) return first;
        const Element& e = first.as_element();
        auto* copy = new Element();
        V element = V::adopt(V::Tag::Element, copy);
        // Fills a new element, so the original is unchanged for whoever else holds it.
        copy->ty = e.ty;
        copy->tag = e.tag;
        copy->component = e.component;
        copy->props = merge_objects(e.props, second);
        return element;
    }
    if (name == "isValidElement") return V::boolean(first.is(V::Tag::Element));
    if (name == "childrenToArray") return arr(children_list(first));
    if (name == "childrenCount") return V::num(static_cast<double>(children_list(first).size()));
    if (name == "childrenOnly") {
        std::vector<V> items = children_list(first);
        return items.empty() ? V() : items.front();
    }
    if (name == "childrenMap") {
        std::vector<V> items = children_list(first);
        std::vector<V> out;
        out.reserve(items.size());
        // Stops once spent() reports true, so the list may then be shorter than the children.
        for (size_t i = 0; i < items.size() && !spent(); ++i)
            out.push_back(call(second, {items[i], V::num(static_cast<double>(i))}, nullptr));
        return arr(std::move(out));
    }
    if (name == "Date") return make_date({});
    if (name == "RegExp") return make_regexp(first, second);
    if (name == "String") return s(to_string(first));
    if (name == "Number") return V::num(arguments.empty() ? 0 : to_num(first));
    if (name == "parseFloat") return V::num(parse_float(to_string(first)));
    if (name == "parseInt") return V::num(parse_int(to_string(first), to_num(second)));
    if (name == "isNaN") return V::boolean(std::isnan(to_num(first)));
    if (name == "isFinite") return V::boolean(std::isfinite(to_num(first)));
    if (name == "Boolean") return V::boolean(truthy(first));
    if (name == "Error" || name == "TypeError" || name == "RangeError" || name == "SyntaxError")
        return error_value(name, first.is(V::Tag::Undefined) ? std::string() : to_string(first));
    if (name == "Map" || name == "Set") {
        throw_error("TypeError", "Constructor " + name + " requires 'new'");
        return V();
    }
    if (name == "Symbol") unsupported("Symbol");
    return V();
}

// Searches from the top of the stack, so the innermost entry wins: with (0, "light") below (0,
// "dark"), context 0 reads "dark". Without an entry the default from createContext applies.
V Interp::context_value(uint32_t number) const {
    for (auto it = context_stack.rbegin(); it != context_stack.rend(); ++it)
        if (it->first == number) return it->second;
    return number < context_defaults.size() ? context_defaults[number] : V();
}

}  // namespace design_core::jsx
