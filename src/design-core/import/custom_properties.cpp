/*
 * Works on property values as text, from the custom properties an element declares to the theme
 * built from the page's root. custom_values resolves each declared name through resolve_custom,
 * which follows references depth first and hands the finished ones to substitute for splicing into
 * the var() calls. The names of one element share a results map, so a property used by several
 * others is worked out once, while the stack of names under way reveals cycles. keep_tokens
 * splices in a similar way but leaves design tokens as references. declared_theme gathers tokens
 * and modes first; resolved_theme then computes their values.
 */
#include "design-core/import/custom_properties.h"

#include "design-core/css/value.h"
#include "design-core/css/var.h"

namespace design_core::import {

namespace {

// Comparing through ascii_iequals makes "VAR(" count as "var(". A needle longer than the remaining
// text fails the loop condition at once, so substr never starts out of range.
std::optional<std::size_t> find_ci(std::string_view text, std::string_view needle, std::size_t from) {
    for (std::size_t i = from; i + needle.size() <= text.size(); ++i) {
        if (ascii_iequals(text.substr(i, needle.size()), needle)) return i;
    }
    return std::nullopt;
}

// The names a declared value refers to, fallbacks included: after each "var(", the text up to the
// next ")" or ",".
std::vector<std::string> referenced_names(std::string_view value) {
    std::vector<std::string> names;
    std::size_t pos = 0;
    while (auto at = find_ci(value, "var(", pos)) {
        std::size_t start = *at + 4;
        std::size_t end = value.find_first_of("),", start);
        if (end == std::string_view::npos) end = value.size();
        names.emplace_back(trim_ws(value.substr(start, end - start)));
        // Continuing from the end of the name, not of the call, is what brings fallbacks in:
        // "var(--a, var(--b))" stops at the comma with "--a", and the next search finds "--b".
        pos = end;
    }
    return names;
}

// Appends to `out`, failing once it outgrows the substitution bound.
bool append_bounded(std::string& out, std::string_view text) {
    // Tested before appending, so a refused piece leaves `out` as it was and the string never
    // passes the bound.
    if (out.size() + text.size() > MAX_SUBSTITUTED_BYTES) return false;
    out += text;
    return true;
}

// One step of `resolve_custom`: either the answer for a name, or a declared value that must be resolved.
struct Lookup {
    // With `declared` null as well, an empty answer means the name has no usable value, and the
    // reference must rely on its fallback.
    std::optional<std::string> answer;
    const std::string* declared = nullptr;  // set when the name needs resolving
};

Lookup look_up(std::string_view name, const PropertyValues& declared, const PropertyValues& inherited,
               CustomResults& results, const ResolutionStack& stack) {
    // A recorded name may hold an empty optional, meaning it was already found invalid. It is
    // returned as such and not resolved again.
    if (auto known = results.find(name); known != results.end()) return {known->second};
    auto own = declared.find(name);
    auto inherited_value = [&]() -> std::optional<std::string> {
        auto it = inherited.find(name);
        return it == inherited.end() ? std::nullopt : std::optional(it->second);
    };
    // Names the element does not declare are answered from the parent without being recorded, so
    // `results` holds declared names only.
    if (own == declared.end()) return {inherited_value()};
    // A name met again while it is being resolved is part of a cycle.
    if (stack.contains(name)) return {};
    std::string keyword = ascii_lower(trim_ws(own->second));
    if (keyword == "initial") {
        results.emplace(std::string(name), std::nullopt);
        return {};
    }
    // Custom properties inherit by default, so "unset" means the same as "inherit"; the two revert
    // keywords are treated alike here. Without an inherited value the recorded answer is empty.
    if (keyword == "inherit" || keyword == "unset" || keyword == "revert" || keyword == "revert-layer") {
        auto value = inherited_value();
        results.emplace(std::string(name), value);
        return {value};
    }
    // Points into `declared`, which must therefore stay unchanged while a frame uses the value.
    return {std::nullopt, &own->second};
}

}  // namespace

// Each frame first settles its references one by one, opening a new frame for those that need
// resolving, and substitutes its own value once none is left. For "--b: calc(var(--a) + 2px)" with
// "--a: 1px", the frame of --a finishes first and passes "1px" down, and --b becomes "calc(1px +
// 2px)".
std::optional<std::string> resolve_custom(std::string_view name, const PropertyValues& declared,
                                          const PropertyValues& inherited, CustomResults& results,
                                          ResolutionStack& stack) {
    // One frame per custom property under resolution, on the heap rather than the call stack.
    struct Frame {
        std::string name;
        const std::string* value;
        std::vector<std::string> references;
        std::size_t next = 0;
        // Holds finished references only. A name missing here makes substitute take the fallback,
        // or fail if there is none.
        PropertyValues resolved;
    };
    Lookup first = look_up(name, declared, inherited, results, stack);
    if (!first.declared) return first.answer;

    std::vector<Frame> frames;
    // The name goes on `stack` and the frame on `frames` together, and both come off together
    // below; look_up depends on this to recognise a cycle.
    auto open = [&](std::string_view n, const std::string* value) {
        stack.emplace(n);
        frames.push_back(Frame{std::string(n), value, referenced_names(*value), 0, {}});
    };
    open(name, first.declared);
    while (true) {
        // Fetched anew each round, because opening a frame can reallocate the vector and leave an
        // older reference dangling.
        Frame& top = frames.back();
        if (top.next < top.references.size()) {
            std::string reference = top.references[top.next++];
            Lookup step = look_up(reference, declared, inherited, results, stack);
            if (step.declared) {
                open(reference, step.declared);
            } else if (step.answer) {
                top.resolved.insert_or_assign(reference, std::move(*step.answer));
            }
            continue;
        }
        std::optional<std::string> value = substitute(*top.value, top.resolved);
        std::string done = std::move(top.name);
        stack.erase(done);
        results.insert_or_assign(done, value);
        frames.pop_back();
        if (frames.empty()) return value;
        // The frame now on top is the one that asked for this name. An invalid value is left out
        // of its map, so its own fallback still gets a chance.
        if (value) frames.back().resolved.insert_or_assign(std::move(done), std::move(*value));
    }
}

PropertyValues custom_values(const PropertyValues& declared, const PropertyValues& inherited) {
    CustomResults results;
    for (const auto& entry : declared) {
        ResolutionStack stack;
        resolve_custom(entry.first, declared, inherited, results, stack);
    }
    // Starting from the parent's values carries over the names this element does not declare.
    // Erasing the invalid ones below matters because the parent may have supplied a value of the
    // same name.
    PropertyValues out = inherited;
    for (auto& [name, value] : results) {
        if (value) {
            out.insert_or_assign(name, std::move(*value));
        } else {
            out.erase(name);
        }
    }
    return out;
}

std::optional<std::string> substitute(std::string_view value, const PropertyValues& values, int depth) {
    std::string out;
    std::size_t pos = 0;
    // Each reference sends the rest of the value one level deeper.
    for (;; ++depth) {
        // Checked before the search, so the round that finds no further reference counts too: from
        // depth 0, sixteen references in a row succeed and a seventeenth fails.
        if (depth > MAX_VAR_DEPTH) return std::nullopt;
        auto at = find_ci(value, "var(", pos);
        if (!at) break;
        auto call = VarCall::parse(value, *at);
        if (!call) return std::nullopt;
        if (!append_bounded(out, value.substr(pos, *at - pos))) return std::nullopt;
        // The inserted text is not searched for var() again, so `values` is expected to hold
        // finished values. The fallback is looked at only when the name is missing, and a bad one
        // does no harm otherwise.
        if (auto known = values.find(call->name); known != values.end()) {
            if (!append_bounded(out, known->second)) return std::nullopt;
        } else if (call->fallback) {
            auto fallback = substitute(*call->fallback, values, depth + 1);
            if (!fallback || !append_bounded(out, *fallback)) return std::nullopt;
        } else {
            return std::nullopt;
        }
        pos = call->end;
    }
    if (!append_bounded(out, value.substr(pos))) return std::nullopt;
    return out;
}

std::optional<std::string> keep_tokens(std::string_view value, const PropertyValues& values,
                                       const PropertyValues& token_links, const TokenTest& is_token,
                                       int depth) {
    if (depth > MAX_VAR_DEPTH) return std::nullopt;
    std::string out;
    std::size_t pos = 0;
    while (auto at = find_ci(value, "var(", pos)) {
        auto call = VarCall::parse(value, *at);
        if (!call) return std::nullopt;
        if (!append_bounded(out, value.substr(pos, *at - pos))) return std::nullopt;
        std::optional<std::string> replacement;
        // The test may be an empty function, and calling one would throw. Tokens are tried before
        // links and links before plain values, so a name that is both token and known value stays
        // a reference.
        if (is_token && is_token(call->name)) {
            replacement = "var(" + std::string(call->name) + ")";
        } else if (auto link = token_links.find(call->name); link != token_links.end()) {
            replacement = link->second;
        } else if (auto known = values.find(call->name); known != values.end()) {
            replacement = known->second;
        } else if (call->fallback) {
            replacement = keep_tokens(*call->fallback, values, token_links, is_token, depth + 1);
        }
        if (!replacement || !append_bounded(out, *replacement)) return std::nullopt;
        pos = call->end;
    }
    if (!append_bounded(out, value.substr(pos))) return std::nullopt;
    return out;
}

namespace {

// NOTE: light-dark() nested deeper than the CSS grammars go is left as written, which bounds the
// recursion into the chosen argument.
std::string light_dark_at(std::string_view value, bool dark, int nesting) {
    constexpr std::string_view CALL = "light-dark(";
    std::string out;
    std::size_t pos = 0;
    while (auto at = find_ci(value, CALL, pos)) {
        // Index of the opening parenthesis itself, the last character of CALL, as matching_paren
        // is given that position.
        std::size_t open = *at + CALL.size() - 1;
        auto close = matching_paren(value, open);
        // Nothing from `pos` on has been copied yet, so leaving the loop lets the final append
        // keep the unclosed call and the text before it.
        if (!close) break;
        out += value.substr(pos, *at - pos);
        auto parts = split_commas(value.substr(open + 1, *close - open - 1));
        // For "1px light-dark(#fff, #000)" the dark scheme gives "1px #000". The chosen argument
        // is processed again because it may contain a call of its own.
        if (parts.size() == 2 && nesting < MAX_CSS_NESTING) {
            out += light_dark_at(trim_ws(parts[dark ? 1 : 0]), dark, nesting + 1);
        } else {
            out += value.substr(*at, *close + 1 - *at);
        }
        pos = *close + 1;
    }
    out += value.substr(pos);
    return out;
}

}  // namespace

std::string light_dark(std::string_view value, bool dark) {
    return light_dark_at(value, dark, 0);
}

bool dark_page(const PropertyValues& root, const PropertyValues& body, bool prefers_dark) {
    if (!prefers_dark) return false;
    auto offers_dark = [](const PropertyValues& declarations) -> std::optional<bool> {
        auto scheme = declarations.find("color-scheme");
        if (scheme == declarations.end()) return std::nullopt;
        return scheme->second.find("dark") != std::string::npos;
    };
    if (offers_dark(root).value_or(false)) return true;
    return offers_dark(body).value_or(false);
}

std::optional<std::string_view> theme_mode(const Rule& rule) {
    const auto& selectors = rule.selectors.selectors;
    if (selectors.size() != 1) return std::nullopt;
    const Complex& complex = selectors.front();
    if (complex.pseudo_element || complex.compounds.size() != 1) return std::nullopt;
    const Compound& compound = complex.compounds.front().second;
    if (compound.tag || compound.id || !compound.classes.empty() || !compound.pseudos.empty() ||
        compound.attrs.size() != 1) {
        return std::nullopt;
    }
    const AttrSelector& attr = compound.attrs.front();
    if (attr.name != "data-theme" || attr.op != AttrOp::Equals || attr.value.empty()) return std::nullopt;
    // This is a view and not a copy, so the selector's text must outlive the result.
    return attr.value;
}

Theme declared_theme(const std::vector<std::pair<std::string, std::string>>& root_customs,
                     const std::vector<Rule>& rules) {
    std::vector<std::pair<std::string, std::string>> tokens;
    for (const auto& custom : root_customs) {
        // The framework's internal variables are no design tokens.
        if (!custom.first.starts_with("--tw-")) tokens.push_back(custom);
    }
    // The tokens have to be in place before the rules are read, since an override is accepted only
    // for a name the theme already has. Ordinary declarations in a data-theme rule drop out the
    // same way.
    Theme theme = Theme::from_declarations(tokens);
    for (const Rule& rule : rules) {
        auto mode = theme_mode(rule);
        if (!mode) continue;
        for (const Declaration& d : *rule.declarations) {
            if (theme.get(d.name)) theme.set_in_mode(*mode, d.name, d.value);
        }
    }
    return theme;
}

Theme resolved_theme(const Theme& declared, const PropertyValues& root_values) {
    Theme resolved;
    for (const Token& token : declared.tokens) {
        if (auto value = root_values.find(token.name); value != root_values.end())
            resolved.set(token.name, value->second);
    }
    for (const Mode& mode : declared.modes) {
        // Overrides are resolved against the theme as it stands in this mode, so one that refers
        // to another token sees that token's value for the mode. Those that cannot be resolved are
        // skipped.
        Theme in_mode = declared.in_mode(mode.name);
        for (const Token& override_ : mode.overrides) {
            if (auto value = in_mode.resolve_depth(override_.value, 0)) {
                resolved.set_in_mode(mode.name, override_.name, *value);
            }
        }
    }
    return resolved;
}

}  // namespace design_core::import
