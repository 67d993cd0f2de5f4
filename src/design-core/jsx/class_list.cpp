/*
 * Turns runtime values into class text. `clsx` flattens each value into a list of parts through
 * `walk_all` and joins them with spaces. `resolve_cva` collects values in order of base, variants,
 * compound variants and the props' own classes, then hands them to `clsx`, which skips null and
 * undefined entries, so its lookups need no checks. The walk counts its steps on the current
 * `Budget`; at the limit it stops with the parts found so far instead of failing.
 */
#include "design-core/jsx/class_list.h"

#include <cmath>

namespace design_core::jsx {

namespace {

// JavaScript truthiness for an object's values: 0, NaN, an empty text, null and undefined fail,
// while an empty list or object passes.
bool passes(const V& v) {
    switch (v.tag()) {
    case V::Tag::Bool: return v.as_bool();
    case V::Tag::Num: return v.as_num() != 0 && !std::isnan(v.as_num());
    case V::Tag::Str: return !v.as_str().empty();
    case V::Tag::Undefined:
    case V::Tag::Null: return false;
    default: return true;
    }
}

std::string_view trim_spaces(std::string_view s) {
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    while (!s.empty() && space(s.front())) s.remove_prefix(1);
    while (!s.empty() && space(s.back())) s.remove_suffix(1);
    return s;
}

// Lists are walked with an explicit stack, so deep nesting costs no native stack, and a list met again on
// its own walk is skipped.
void walk_all(const V& root, std::vector<std::string>& parts) {
    struct Frame {
        const ArrData* list;
        size_t next;
    };
    std::vector<Frame> stack;
    Budget& budget = Budget::current();
    auto visit = [&](const V& v) {
        switch (v.tag()) {
        case V::Tag::Num:
            if (v.as_num() != 0) parts.push_back(num_to_string(v.as_num()));
            break;
        case V::Tag::Str: {
            std::string_view t = trim_spaces(v.as_str());
            if (!t.empty()) parts.emplace_back(t);
            break;
        }
        case V::Tag::Arr: {
            const ArrData* list = &v.as_arr();
            // The stack holds just the lists that enclose this one, so only a list inside itself
            // is skipped; the same list twice side by side adds its parts twice.
            for (const Frame& f : stack)
                if (f.list == list) return;
            stack.push_back({list, 0});
            break;
        }
        case V::Tag::Obj:
            for (const auto& [key, value] : v.as_obj().entries)
                if (passes(value)) parts.push_back(key);
            break;
        default: break;
        }
    };
    visit(root);
    while (!stack.empty()) {
        Frame& top = stack.back();
        // A finished list costs no step, as the size test comes first. Once the limit is reached
        // the count keeps rising, so the remaining frames are popped one after another and the
        // loop ends.
        if (top.next >= top.list->items.size() || ++budget.steps >= budget.step_limit()) {
            stack.pop_back();
            continue;
        }
        // `next` moves on before the visit, because `visit` may push a frame and so invalidate
        // `top`; `item` lives in the list, not in the stack, and stays valid.
        const V& item = top.list->items[top.next++];
        visit(item);
    }
}

bool absent(const V& v) { return v.is_nullish(); }

}  // namespace

void clsx_detail::walk(const V& value, std::vector<std::string>& parts) { walk_all(value, parts); }

std::string clsx(std::span<const V> values) {
    std::vector<std::string> parts;
    for (const V& v : values) clsx_detail::walk(v, parts);
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i) out += ' ';
        out += parts[i];
    }
    return out;
}

V resolve_cva(const V& base, const V& config, const V& props) {
    std::vector<V> classes{base};
    V variants = get(config, "variants");
    V defaults = get(config, "defaultVariants");
    // The value chosen for a variant, as text, so that it can be compared with table keys. A null
    // or undefined prop falls back to the default; with neither, the variant adds no class and no
    // compound condition on it holds.
    auto value_of = [&](const std::string& key) -> std::optional<std::string> {
        V p = get(props, key);
        if (!absent(p)) return to_string(p);
        V d = get(defaults, key);
        if (!absent(d)) return to_string(d);
        return std::nullopt;
    };
    if (variants.is(V::Tag::Obj)) {
        for (const auto& [key, table] : variants.as_obj().entries)
            if (auto v = value_of(key)) classes.push_back(get(table, *v));
    }
    V compounds = get(config, "compoundVariants");
    if (compounds.is(V::Tag::Arr)) {
        for (const V& item : compounds.as_arr().items) {
            if (!item.is(V::Tag::Obj)) continue;
            bool matches = true;
            for (const auto& [key, condition] : item.as_obj().entries) {
                // These two keys carry the result, not a condition; an item with nothing else
                // matches every time.
                if (key == "class" || key == "className") continue;
                auto v = value_of(key);
                bool satisfied = false;
                if (v) {
                    // A list condition holds when one of its options equals the chosen value, so
                    // size: ["sm", "md"] accepts "md".
                    if (condition.is(V::Tag::Arr)) {
                        for (const V& option : condition.as_arr().items)
                            if (to_string(option) == *v) satisfied = true;
                    } else {
                        satisfied = to_string(condition) == *v;
                    }
                }
                if (!satisfied) {
                    matches = false;
                    break;
                }
            }
            if (matches) {
                classes.push_back(get(item, "class"));
                classes.push_back(get(item, "className"));
            }
        }
    }
    // The caller's classes come last, where a merge that favours later classes lets them win.
    classes.push_back(get(props, "class"));
    classes.push_back(get(props, "className"));
    return s(clsx(classes));
}

}  // namespace design_core::jsx
