#include "design-core/jsx/calls.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "design-core/jsx/class_list.h"
#include "design-core/jsx/classes.h"
#include "design-core/jsx/html.h"
#include "design-core/jsx/interp.h"

namespace design_core::jsx {

namespace {

V builtin(std::string_view name) { return native_value(NativeKind::Builtin, std::string(name)); }

V pair(Interp& interp, V state) { return interp.arr({std::move(state), builtin("noop")}); }

V new_element(Interp& interp, const V& type, std::vector<std::pair<std::string, V>> entries) {
    auto* e = new Element();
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

V date_value() { return native_value(NativeKind::Namespace, "date"); }

double parse_int(std::string_view text) {
    double n = str_to_num(text);
    if (n == 0 && std::none_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::numeric_limits<double>::quiet_NaN();
    return std::trunc(n);
}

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
        for (const V& w : std::vector<V>(weight.as_arr().items)) font.weights.push_back(to_string(w));
    } else if (weight.is(V::Tag::Str) && weight.as_str() != "variable") {
        font.weights.push_back(weight.as_str());
    }
    return font;
}

V Interp::call(const V& callee, std::vector<V> arguments, const V*) {
    if (callee.is(V::Tag::Fun)) return call_fun(callee.as_fun(), std::move(arguments));
    if (!callee.is(V::Tag::Native)) return V();
    // Held for the call: the callee may be released by what the call does.
    V keep = callee;
    const Native& nat = keep.as_native();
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
        fonts.push_back(std::move(font));
        return result;
    }
    case NativeKind::Builtin: break;
    case NativeKind::Namespace:
        // String(x) and Number(x) convert, although the globals are namespaces for their static members.
        if (nat.name == "String") return s(to_string(first));
        if (nat.name == "Number") return V::num(to_num(first));
        return V();
    default: return V();
    }
    const std::string& name = nat.name;
    if (name == "cn" || name == "twMerge") return s(classes::tw_merge(clsx(arguments)));
    if (name == "clsx") return s(clsx(arguments));
    if (name == "cva") {
        V cva = native_value(NativeKind::Cva, "");
        cva.as_native().a = first;
        cva.as_native().b = second;
        return cva;
    }
    if (name == "extendTailwindMerge") return builtin("twMerge");
    if (name == "memo" || name == "lazy" || name == "cache" || name == "identity" || name == "forwardRef" ||
        name == "useCallback" || name == "encodeURIComponent")
        return first;
    if (name == "useState" || name == "useOptimistic")
        return pair(*this, first.is(V::Tag::Fun) ? call(first, {}, nullptr) : first);
    if (name == "useReducer")
        return pair(*this, arguments.size() >= 3 ? call(arguments[2], {second}, nullptr) : second);
    if (name == "useTransition") return pair(*this, V::boolean(false));
    if (name == "useMemo") return call(first, {}, nullptr);
    if (name == "useRef") return obj({{"current", first}});
    if (name == "useId") return s(":r" + std::to_string(next_id++) + ":");
    if (name == "useContext" || name == "use") {
        if (!first.is(V::Tag::Native)) return first;
        if (first.as_native().kind != NativeKind::Context) return V();
        return context_value(first.as_native().number);
    }
    if (name == "hookObject") return obj({});
    if (name == "createContext") {
        V context = native_value(NativeKind::Context, "");
        context.as_native().number = static_cast<uint32_t>(context_defaults.size());
        context_defaults.push_back(first);
        return context;
    }
    if (name == "createElement") {
        std::vector<std::pair<std::string, V>> entries;
        if (second.is(V::Tag::Obj)) entries = second.as_obj().entries;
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
        for (size_t i = 0; i < items.size() && !spent(); ++i)
            out.push_back(call(second, {items[i], V::num(static_cast<double>(i))}, nullptr));
        return arr(std::move(out));
    }
    if (name == "Date") return date_value();
    if (name == "RegExp") return make_regexp(first, second);
    if (name == "String") return s(to_string(first));
    if (name == "Number" || name == "parseFloat") return V::num(to_num(first));
    if (name == "parseInt") return V::num(parse_int(to_string(first)));
    if (name == "isNaN") return V::boolean(std::isnan(to_num(first)));
    if (name == "Boolean") return V::boolean(truthy(first));
    return V();
}

V Interp::context_value(uint32_t number) const {
    for (auto it = context_stack.rbegin(); it != context_stack.rend(); ++it)
        if (it->first == number) return it->second;
    return number < context_defaults.size() ? context_defaults[number] : V();
}

}  // namespace design_core::jsx
