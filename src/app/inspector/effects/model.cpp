#include "app/inspector/effects/model.h"

#include <charconv>
#include <cmath>

#include "design-core/css/value.h"

namespace olvik::inspector::effects {

namespace {

std::string_view trimmed(std::string_view text) {
    constexpr std::string_view blanks = " \t\n\r\f\v";
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

void strip_trailing(std::string_view& text, std::string_view suffix) {
    while (text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix)
        text.remove_suffix(suffix.size());
}

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// A plain decimal number and nothing else; `std::from_chars` reads the same whatever locale Qt set.
std::optional<float> plain_number(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    float value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

bool is_percentage(std::string_view name) {
    const FilterFunction* known = find_function(name);
    return known != nullptr && known->unit == "%";
}

}  // namespace

const FilterFunction* find_function(std::string_view name) {
    for (const FilterFunction& function : FILTER_FUNCTIONS)
        if (function.name == name) return &function;
    return nullptr;
}

std::string_view default_amount(std::string_view name) {
    const FilterFunction* known = find_function(name);
    return known != nullptr ? known->default_amount : std::string_view("100%");
}

std::string_view unit_of(std::string_view name) {
    const FilterFunction* known = find_function(name);
    return known != nullptr ? known->unit : std::string_view();
}

std::string Kind::label() const {
    switch (variant) {
        case Variant::DropShadow:
            return "Drop shadow";
        case Variant::InnerShadow:
            return "Inner shadow";
        case Variant::Filter: {
            const FilterFunction* known = find_function(name);
            return known != nullptr ? std::string(known->label) : "Filter";
        }
        case Variant::Backdrop: {
            static constexpr std::array<std::pair<std::string_view, std::string_view>, 8> LABELS{{
                {"blur", "Background blur"},
                {"brightness", "Background brightness"},
                {"contrast", "Background contrast"},
                {"saturate", "Background saturation"},
                {"grayscale", "Background grayscale"},
                {"hue-rotate", "Background hue rotate"},
                {"invert", "Background invert"},
                {"sepia", "Background sepia"},
            }};
            for (const auto& [known, label] : LABELS)
                if (known == name) return std::string(label);
            return "Background filter";
        }
        case Variant::Other:
            break;
    }
    return "Filter";
}

std::vector<Kind> Model::kinds() const {
    std::vector<Kind> out;
    for (const design_core::Shadow& shadow : shadows)
        out.push_back(Kind{shadow.inset ? Kind::Variant::InnerShadow : Kind::Variant::DropShadow, {}});
    for (const Function& function : filters) {
        if (find_function(function.first) != nullptr) out.push_back(Kind{Kind::Variant::Filter, function.first});
        else out.push_back(Kind{Kind::Variant::Other, {}});
    }
    for (const Function& function : backdrop) {
        if (find_function(function.first) != nullptr) out.push_back(Kind{Kind::Variant::Backdrop, function.first});
        else out.push_back(Kind{Kind::Variant::Other, {}});
    }
    return out;
}

std::vector<std::pair<std::string, std::string>> Model::declarations(const Model& old) const {
    std::vector<std::pair<std::string, std::string>> out;
    if (shadows != old.shadows) {
        out.emplace_back(is_text ? "text-shadow" : "box-shadow",
                         shadows.empty() ? std::string() : design_core::Shadows{shadows}.to_css());
    }
    if (filters != old.filters) out.emplace_back("filter", join_functions(filters));
    if (backdrop != old.backdrop) {
        out.emplace_back("backdrop-filter", join_functions(backdrop));
        out.emplace_back("-webkit-backdrop-filter", "");
    }
    return out;
}

Model effects_of(const design_core::Document& document, design_core::NodeId id) {
    Model model;
    const design_core::Node* node = document.get(id);
    if (node == nullptr) return model;
    if (node->kind() == design_core::NodeKind::Text) {
        model.is_text = true;
        if (const std::optional<std::string> text = node->style.get("text-shadow")) {
            auto parsed = design_core::Shadows::parse_css(*text);
            if (parsed.ok()) model.shadows = parsed.value().shadows;
        }
    } else if (const design_core::Shadows* shadows = node->style.box_shadow()) {
        model.shadows = shadows->shadows;
    }
    std::optional<std::string> backdrop = node->style.get("backdrop-filter");
    if (!backdrop) backdrop = node->style.get("-webkit-backdrop-filter");
    if (const std::optional<std::string> filter = node->style.get("filter")) model.filters = split_functions(*filter);
    if (backdrop) model.backdrop = split_functions(*backdrop);
    return model;
}

std::vector<Function> split_functions(std::string_view text) {
    text = trimmed(text);
    std::vector<Function> out;
    if (lower(text) == "none") return out;
    while (true) {
        const std::size_t open = text.find('(');
        if (open == std::string_view::npos) break;
        std::string name = lower(trimmed(text.substr(0, open)));
        int depth = 0;
        std::size_t close = std::string_view::npos;
        for (std::size_t i = open; i < text.size(); ++i) {
            if (text[i] == '(') ++depth;
            if (text[i] == ')' && --depth == 0) {
                close = i;
                break;
            }
        }
        const std::size_t end = close == std::string_view::npos ? text.size() : close;
        out.emplace_back(std::move(name), std::string(trimmed(text.substr(open + 1, end - open - 1))));
        if (close == std::string_view::npos) break;
        text = trimmed(text.substr(close + 1));
    }
    return out;
}

std::string join_functions(const Functions& functions) {
    std::string out;
    for (const auto& [name, arguments] : functions) {
        if (!out.empty()) out += ' ';
        out += name + "(" + arguments + ")";
    }
    return out;
}

std::string amount_text(const Function& function) {
    const auto& [name, arguments] = function;
    std::string_view a = trimmed(arguments);
    if (name == "blur") {
        strip_trailing(a, "px");
        return std::string(a);
    }
    if (name == "hue-rotate") {
        strip_trailing(a, "deg");
        return std::string(a);
    }
    if (is_percentage(name)) {
        if (!a.empty() && a.back() == '%') return std::string(a.substr(0, a.size() - 1));
        if (const std::optional<float> v = plain_number(a)) return design_core::fmt_num(std::round(*v * 100.0f * 100.0f) / 100.0f);
        return std::string(a);
    }
    return name + "(" + arguments + ")";
}

std::string write_amount(std::string_view name, std::string_view typed) {
    const std::string_view whole = trimmed(typed);
    std::string_view t = whole;
    while (!t.empty()) {
        const std::size_t before = t.size();
        strip_trailing(t, "%");
        strip_trailing(t, "\u00B0");
        if (t.size() == before) break;
    }
    strip_trailing(t, "px");
    strip_trailing(t, "deg");
    t = trimmed(t);
    if (!plain_number(t)) return std::string(whole);
    const std::string_view unit = name == "blur" ? "px" : name == "hue-rotate" ? "deg" : "%";
    return std::string(t) + std::string(unit);
}

}  // namespace olvik::inspector::effects
