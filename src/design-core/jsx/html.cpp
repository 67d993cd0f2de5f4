// JSX element values (the JSX specification's elements, attributes and children).

#include "design-core/html/entities.h"
#include "design-core/jsx/interp.h"
#include "design-core/jsx/text.h"

namespace design_core::jsx {

namespace {

V named_component(std::string name) {
    auto* n = new Native();
    n->kind = NativeKind::NamedComponent;
    n->name = std::move(name);
    return V::adopt(V::Tag::Native, n);
}

void append_prop(std::vector<std::pair<std::string, V>>& entries, std::string name, V value) {
    std::erase_if(entries, [&](const auto& e) { return e.first == name; });
    entries.emplace_back(std::move(name), std::move(value));
}

std::string jsx_name_text(const Node& name) {
    if (name.kind == Kind::JSXNamespacedName && name.a && name.b)
        return std::string(name.a->str) + ":" + std::string(name.b->str);
    return std::string(name.str);
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// JSX text: a text with line breaks is split into lines, trimmed at the breaks, empty lines dropped and the
// rest joined with single spaces; a text without a break is kept exactly.
std::string jsx_text(std::string_view raw) {
    if (raw.find('\n') == std::string_view::npos && raw.find('\r') == std::string_view::npos) return std::string(raw);
    std::vector<std::string_view> lines;
    size_t start = 0;
    for (size_t i = 0; i <= raw.size(); ++i) {
        if (i == raw.size() || raw[i] == '\n' || raw[i] == '\r') {
            lines.push_back(raw.substr(start, i - start));
            if (i + 1 < raw.size() && raw[i] == '\r' && raw[i + 1] == '\n') ++i;
            start = i + 1;
        }
    }
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string_view line = lines[i];
        if (i > 0)
            while (!line.empty() && is_space(line.front())) line.remove_prefix(1);
        if (i + 1 < lines.size())
            while (!line.empty() && is_space(line.back())) line.remove_suffix(1);
        if (line.empty()) continue;
        if (!out.empty()) out += ' ';
        out += line;
    }
    return out;
}

}  // namespace

V Interp::jsx_member(const Node& name, const Scope& scope) {
    if (name.kind == Kind::JSXIdentifier) return scope.get(name.str).value_or(V());
    if (name.kind != Kind::JSXMemberExpression || !name.a || !name.b) return V();
    return get_member(jsx_member(*name.a, scope), name.b->str);
}

V Interp::jsx_element(const Node& n, const Scope& scope) {
    auto* e = new Element();
    V element = V::adopt(V::Tag::Element, e);
    const Node* name = n.a;
    if (name == nullptr) {
        e->ty = ElType::Fragment;
    } else if (name->kind == Kind::JSXNamespacedName) {
        e->ty = ElType::Tag;
        e->tag = jsx_name_text(*name);
    } else if (name->kind == Kind::JSXMemberExpression) {
        V value = jsx_member(*name, scope);
        if (value.is(V::Tag::Undefined)) {
            e->ty = ElType::Component;
            e->component = named_component(name->b ? std::string(name->b->str) : std::string());
        } else if (value.is(V::Tag::Str)) {
            e->ty = ElType::Tag;
            e->tag = value.as_str();
        } else {
            e->ty = ElType::Component;
            e->component = value;
        }
    } else if (name->str == "this") {
        e->ty = ElType::Fragment;
    } else if (!starts_upper_case(name->str) && name->str.find('.') == std::string_view::npos &&
               !(name->str.size() > 0 && (name->str[0] == '_' || name->str[0] == '$'))) {
        e->ty = ElType::Tag;
        e->tag = std::string(name->str);
    } else {
        std::optional<V> value = scope.get(name->str);
        if (value && (value->is(V::Tag::Obj) || value->is(V::Tag::Fun) || value->is(V::Tag::Native))) {
            e->ty = ElType::Component;
            e->component = *value;
        } else if (value && value->is(V::Tag::Str)) {
            e->ty = ElType::Tag;
            e->tag = value->as_str();
        } else {
            e->ty = ElType::Component;
            e->component = named_component(std::string(name->str));
        }
    }
    std::vector<std::pair<std::string, V>> props;
    for (const Node* a : n.list) {
        if (a->kind == Kind::JSXSpreadAttribute) {
            V value = a->a ? eval(*a->a, scope) : V();
            if (value.is(V::Tag::Obj)) {
                auto copy = value.as_obj().entries;
                for (auto& [k, v] : copy) append_prop(props, k, std::move(v));
            }
            continue;
        }
        if (a->kind != Kind::JSXAttribute || !a->a) continue;
        V value;
        const Node* v = a->b;
        if (v == nullptr) value = V::boolean(true);
        else if (v->kind == Kind::Literal) value = s(v->str);
        else if (v->kind == Kind::JSXExpressionContainer)
            value = v->a && v->a->kind != Kind::JSXEmptyExpression ? eval(*v->a, scope) : V();
        else value = eval(*v, scope);
        append_prop(props, jsx_name_text(*a->a), std::move(value));
    }
    if (!n.list2.empty()) append_prop(props, "children", jsx_children(n.list2, scope));
    e->props = obj(std::move(props));
    return element;
}

V Interp::jsx_children(std::span<const Node* const> children, const Scope& scope) {
    std::vector<V> out;
    for (const Node* c : children) {
        switch (c->kind) {
        case Kind::JSXText: {
            std::string text = jsx_text(c->str);
            if (text.empty()) break;
            if (text.find('&') != std::string::npos) text = html::decode_entities(text);
            out.push_back(s(std::move(text)));
            break;
        }
        case Kind::JSXElement:
        case Kind::JSXFragment: out.push_back(eval(*c, scope)); break;
        case Kind::JSXExpressionContainer:
            if (c->a && c->a->kind != Kind::JSXEmptyExpression) out.push_back(eval(*c->a, scope));
            break;
        case Kind::JSXSpreadChild:
            for (V& v : spread_items(c->a ? eval(*c->a, scope) : V())) out.push_back(std::move(v));
            break;
        default: break;
        }
    }
    if (out.size() == 1) return std::move(out[0]);
    return arr(std::move(out));
}

}  // namespace design_core::jsx
