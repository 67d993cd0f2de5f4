#include "design-core/import/emit.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "design-core/css/value.h"
#include "design-core/import/cascade.h"
#include "design-core/import/property_defaults.h"

namespace design_core::import {

namespace {

constexpr std::string_view NEVER_WRITTEN[] = {
    "cursor",  "content", "user-select", "pointer-events", "-webkit-user-select", "-moz-tab-size",
    "text-size-adjust", "-webkit-text-size-adjust", "-webkit-tap-highlight-color", "-moz-osx-font-smoothing",
};

constexpr std::string_view SIZING[] = {"width",      "height",     "min-width", "min-height",
                                       "max-width",  "max-height", "flex-basis"};
constexpr std::string_view SPACING[] = {
    "padding-top",      "padding-right",      "padding-bottom",      "padding-left",
    "border-top-width", "border-right-width", "border-bottom-width", "border-left-width",
};
constexpr std::string_view SIDES[] = {"top", "right", "bottom", "left"};

bool never_written(std::string_view property, std::string_view value) {
    if (std::find(std::begin(NEVER_WRITTEN), std::end(NEVER_WRITTEN), property) != std::end(NEVER_WRITTEN))
        return true;
    for (std::string_view prefix : {"transition", "animation", "--"}) {
        if (property.starts_with(prefix)) return true;
    }
    return (property == "font-feature-settings" || property == "font-variation-settings") && value == "normal";
}

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// "0", or a number equal to zero before its unit ("0px", "0.0em", "0%", "-0").
bool is_zero(std::string_view value) {
    std::string_view t = trim_ws(value);
    if (t == "0") return true;
    while (!t.empty() && (is_ascii_letter(t.back()) || t.back() == '%')) t.remove_suffix(1);
    auto n = parse_decimal(t);
    return n && *n == 0.0f;
}

// Answers of pure functions of two names or texts, kept per thread. The table is emptied when it grows
// past its bound, so that a long session holds no more than that.
template <typename V>
class PairMemo {
  public:
    template <typename F>
    const V& get(std::string_view a, std::string_view b, F&& compute) {
        key_.assign(a);
        key_ += '\0';
        key_.append(b);
        if (auto it = table_.find(key_); it != table_.end()) return it->second;
        if (table_.size() >= BOUND) table_.clear();
        return table_.emplace(key_, compute()).first->second;
    }

  private:
    static constexpr std::size_t BOUND = 1 << 16;
    std::string key_;
    std::unordered_map<std::string, V, TextHash, std::equal_to<>> table_;
};

// `engine_baseline`, looked up once per tag and property.
const std::optional<std::string>& baseline(std::string_view tag, std::string_view property) {
    thread_local PairMemo<std::optional<std::string>> memo;
    return memo.get(tag, property, [&] { return engine_baseline(tag, property); });
}

const std::string* find(const PropertyValues& values, std::string_view name) {
    auto it = values.find(name);
    return it == values.end() ? nullptr : &it->second;
}

// The value to write for `property`, or nothing when it is not written (css-cascade-5 §7.3 keywords,
// then the comparison with what the engine gives the node by itself).
std::optional<std::string_view> written_value(std::string_view tag, std::string_view property,
                                              std::string_view value, bool page_import) {
    if (value == "inherit") return std::nullopt;
    if (value == "initial") {
        std::string_view iv = initial_value(property);
        const auto& b = baseline(tag, property);
        if (b && !equal_values(property, *b, iv)) {
            value = iv;
        } else if (inherits(property)) {
            value = iv;
        } else {
            return std::nullopt;
        }
    }
    if (!page_import) return value;
    if (const auto& b = baseline(tag, property)) {
        if (*b == "inherit") return value;
        if (equal_values(property, *b, value)) return std::nullopt;
        return value;
    }
    std::string_view iv = initial_value(property);
    if (iv == "0px" && !is_zero(value)) return value;
    if (equal_values(property, iv, value) && !inherits(property)) return std::nullopt;
    return value;
}

// Declarations that cancel engine defaults the page does not share.
void cancel_engine_defaults(std::string_view tag, const PropertyValues& values, Style& style) {
    // Properties the engine gives some tags a value of their own for (an hr's height).
    for (std::string_view property : {"height", "background-color", "border-collapse"}) {
        if (find(values, property)) continue;
        const auto& b = baseline(tag, property);
        std::string_view iv = initial_value(property);
        if (b && *b != "inherit" && !equal_values(property, *b, iv)) style.set(property, iv);
    }
    // CSS's initial border width is medium, the engine's 0: a drawn side without a width of its own
    // gets CSS's.
    bool medium_sides = false;
    for (std::string_view side : SIDES) {
        const std::string width = "border-" + std::string(side) + "-width";
        const std::string* drawn = find(values, "border-" + std::string(side) + "-style");
        if (drawn && !style.get(width) && *drawn != "none" && *drawn != "hidden" && *drawn != "initial" &&
            *drawn != "inherit") {
            style.set(width, "medium");
            medium_sides = true;
        }
    }
    // The engine sizes every box as border-box; CSS's initial box-sizing is content-box.
    if (!find(values, "box-sizing")) {
        auto sized = std::any_of(std::begin(SIZING), std::end(SIZING), [&](std::string_view p) {
            const std::string* v = find(values, p);
            return v && *v != "auto" && *v != "none" && *v != "initial" && *v != "inherit" &&
                   v->find("content") == std::string::npos;
        });
        auto spaced = std::any_of(std::begin(SPACING), std::end(SPACING), [&](std::string_view p) {
            const std::string* v = find(values, p);
            return v && !is_zero(*v) && *v != "initial";
        });
        if (sized && (spaced || medium_sides)) style.set("box-sizing", "content-box");
    }
    // The engine draws a border of any width as solid; CSS's initial border style is none.
    for (std::string_view side : SIDES) {
        std::string width = "border-" + std::string(side) + "-width";
        std::string border_style = "border-" + std::string(side) + "-style";
        const std::string* v = find(values, width);
        if (v && !is_zero(*v) && !find(values, border_style)) style.set(border_style, "none");
    }
    // A box whose borders are all zero keeps none of their parts.
    const Dim* widths[] = {style.border_top_width(), style.border_right_width(), style.border_bottom_width(),
                           style.border_left_width()};
    bool all_zero = std::all_of(std::begin(widths), std::end(widths),
                                [](const Dim* d) { return d && *d == Dim::px(0); });
    if (!all_zero) return;
    for (std::string_view side : SIDES) {
        for (std::string_view part : {"-width", "-style", "-color"})
            style.remove("border-" + std::string(side) + std::string(part));
    }
}

}  // namespace

namespace {

std::string normalize(std::string_view property, std::string_view value) {
    Style style;
    style.set(property, value);
    if (auto text = style.get(property)) return std::move(*text);
    return ascii_lower(trim_ws(value));
}

// `normalized`, worked out once per property and value.
const std::string& normalized_ref(std::string_view property, std::string_view value) {
    thread_local PairMemo<std::string> memo;
    return memo.get(property, value, [&] { return normalize(property, value); });
}

}  // namespace

std::string normalized(std::string_view property, std::string_view value) {
    return normalized_ref(property, value);
}

bool equal_values(std::string_view property, std::string_view a, std::string_view b) {
    if (a == b) return true;
    std::string first = normalized_ref(property, a);  // a copy: the second look-up may empty the table
    return first == normalized_ref(property, b);
}

Style emit(std::string_view tag, const PropertyValues& values, bool page_import) {
    // Typed longhands in the style's own order, then every other property by name.
    constexpr std::size_t OTHER = std::numeric_limits<std::size_t>::max();
    std::vector<std::pair<std::size_t, const std::pair<const std::string, std::string>*>> order;
    order.reserve(values.size());
    for (const auto& entry : values) {
        auto l = longhand_of(entry.first);
        order.emplace_back(l ? static_cast<std::size_t>(*l) : OTHER, &entry);
    }
    std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first < b.first : a.second->first < b.second->first;
    });
    Style style;
    for (const auto& [position, entry] : order) {
        const auto& [property, value] = *entry;
        if (never_written(property, value)) continue;
        if (auto v = written_value(tag, property, value, page_import)) style.set(property, *v);
    }
    if (page_import) cancel_engine_defaults(tag, values, style);
    return style;
}

void order_extras(Style& style) {
    constexpr std::size_t OTHER = std::numeric_limits<std::size_t>::max();
    const auto rank = [&](const std::string& name) {
        auto l = longhand_of(name);
        return l ? static_cast<std::size_t>(*l) : OTHER;
    };
    std::stable_sort(style.extras.begin(), style.extras.end(), [&](const auto& a, const auto& b) {
        const std::size_t ra = rank(a.first), rb = rank(b.first);
        return ra != rb ? ra < rb : a.first < b.first;
    });
}

Style emit_linked(std::string_view tag, const Resolved& resolved, bool page_import) {
    Style style = emit(tag, resolved.props, page_import);
    // By name, so that the style lists its links in the same order on every run.
    std::vector<const std::pair<const std::string, std::string>*> links;
    for (const auto& entry : resolved.links) links.push_back(&entry);
    std::sort(links.begin(), links.end(), [](const auto* a, const auto* b) { return a->first < b->first; });
    for (const auto* entry : links) {
        const auto& [property, link] = *entry;
        const std::string* value = find(resolved.props, property);
        if (!value) continue;
        auto written = style.get(property);
        if (written && *written == normalized_ref(property, *value)) style.link(property, link);
    }
    return style;
}

namespace {

// The same for equal value maps whatever order they hold their entries in.
std::uint64_t hash_of(const PropertyValues& values) {
    std::uint64_t sum = values.size();
    for (const auto& [name, value] : values) {
        std::uint64_t h = std::hash<std::string_view>()(name) * 0x9E3779B97F4A7C15ull ^ std::hash<std::string_view>()(value);
        h ^= h >> 29;
        sum += h * 0xBF58476D1CE4E5B9ull;
    }
    return sum;
}

}  // namespace

Style EmitMemo::emit_linked(std::string_view tag, const Resolved& resolved, bool page_import) {
    const std::uint64_t key = (hash_of(resolved.props) * 31 + hash_of(resolved.links)) * 31 +
                              std::hash<std::string_view>()(tag) * 2 + (page_import ? 1 : 0);
    std::vector<Entry>& bucket = entries_[key];
    for (const Entry& entry : bucket)
        if (entry.page_import == page_import && entry.tag == tag && entry.props == resolved.props &&
            entry.links == resolved.links)
            return entry.style;
    Style style = import::emit_linked(tag, resolved, page_import);
    if (count_ < limit) {
        bucket.push_back(Entry{std::string(tag), page_import, resolved.props, resolved.links, style});
        ++count_;
    } else if (bucket.empty()) {
        entries_.erase(key);
    }
    return style;
}

}  // namespace design_core::import
