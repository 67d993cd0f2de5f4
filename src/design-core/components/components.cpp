/*
 * Keeps track of component mains, their instances and their variant sets, all recorded as
 * attributes on document nodes. Nothing is cached here: queries scan the document's component
 * nodes or read a single node, so they work from the document as it stands. Edits go through one
 * setter, which leaves the node alone when the value is already right. Variant properties are
 * stored as one line of text and parsed into ordered pairs on demand.
 */
#include "design-core/components/components.h"

#include <algorithm>
#include <chrono>
#include <set>

#include "design-core/css/value.h"

namespace design_core::components {

namespace {

constexpr std::uint32_t ID_SPACE = 1u << 24;
// Odd and coprime with 2^24, so the walk visits every id once before it repeats.
constexpr std::uint32_t ID_STEP = 3635641;

// Returns a copy, so the text outlives later edits to the node. A missing node and a missing
// attribute look the same to the caller.
std::optional<std::string> attr_of(const Document& doc, NodeId id, std::string_view name) {
    const Node* node = doc.get(id);
    if (!node) return std::nullopt;
    auto value = node->attr(name);
    if (!value) return std::nullopt;
    return std::string(*value);
}

std::string hex_id(std::uint32_t number) {
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string digits;
    do {
        digits.insert(digits.begin(), DIGITS[number & 0xF]);
        number >>= 4;
    } while (number != 0);
    return "c" + digits;
}

}  // namespace

void set_attr(Document& doc, NodeId id, std::string_view name, std::optional<std::string_view> value) {
    const Node* node = doc.get(id);
    if (!node) return;
    auto current = node->attr(name);
    if (value ? current == value : !current) return;
    Node* writable = doc.node_mut(id);
    // Removes every pair of that name and appends the new one, so a changed attribute moves to the
    // end. The value is copied only after this, so it must not point into this node's attributes.
    std::erase_if(writable->attributes, [&](const auto& pair) { return pair.first == name; });
    if (value) writable->attributes.emplace_back(std::string(name), std::string(*value));
}

std::string new_id_from_seed(const Document& doc, std::uint32_t seed) {
    std::set<std::string> taken;
    for (NodeId id : doc.component_nodes()) {
        const Node* node = doc.get(id);
        if (!node) continue;
        if (auto v = node->attr(COMPONENT_ATTR)) taken.emplace(*v);
        // Instance ids count as taken too, or a new main could capture instances whose own main is
        // gone.
        if (auto v = node->attr(INSTANCE_ATTR)) taken.emplace(*v);
    }
    // At most 2^24 candidates; a document cannot name that many distinct ids in practice, and the
    // walk ends anyway once every candidate has been tried.
    for (std::uint64_t k = 0; k < ID_SPACE; ++k) {
        // k is 64 bits wide, so the product cannot overflow. From seed 0 the walk tries "c0", then
        // 3635641, which is "c3779b9".
        const auto number = static_cast<std::uint32_t>((seed + k * ID_STEP) % ID_SPACE);
        std::string candidate = hex_id(number);
        if (!taken.contains(candidate)) return candidate;
    }
    OLVIK_CHECK(false, "every component id is taken");
    return {};
}

// The id is only chosen, not recorded: put it on a node before asking for another, or the same one
// may come back.
std::string new_id(const Document& doc) {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
    const auto seed =
        nanos < 0 ? 0u : static_cast<std::uint32_t>(static_cast<std::uint64_t>(nanos) % ID_SPACE);
    return new_id_from_seed(doc, seed);
}

void adopt_copies(Document& doc, std::span<const NodeId> roots) {
    for (NodeId root : roots) {
        for (NodeId id : doc.descendants(root)) {
            auto component = main_id(doc, id);
            if (!component) continue;
            // Read again for each main because the edits below change the list. When all mains
            // with one id lie under the roots, the last one visited finds no other and stays main.
            const std::vector<Main> all = mains(doc);
            const bool other_main = std::any_of(all.begin(), all.end(), [&](const Main& m) {
                return m.component == *component && m.node != id;
            });
            if (!other_main) continue;
            set_attr(doc, id, COMPONENT_ATTR, std::nullopt);
            set_attr(doc, id, INSTANCE_ATTR, *component);
        }
    }
}

Props parse_props(std::string_view text) {
    Props props;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t comma = text.find(',', start);
        if (comma == std::string_view::npos) comma = text.size();
        std::string_view piece = text.substr(start, comma - start);
        start = comma + 1;
        // Splits at the first '=', so "a=b=c" gives key "a" and value "b=c". Pieces without one or
        // with an empty key are dropped; empty values and repeated keys are kept.
        const std::size_t eq = piece.find('=');
        if (eq == std::string_view::npos) continue;
        std::string_view key = trim_ws(piece.substr(0, eq));
        if (key.empty()) continue;
        props.emplace_back(std::string(key), std::string(trim_ws(piece.substr(eq + 1))));
    }
    return props;
}

// Nothing is escaped, so for parse_props to read the pairs back, keys must hold no comma or '='
// and values no comma.
std::string format_props(const Props& props) {
    std::string text;
    for (const auto& [key, value] : props) {
        if (!text.empty()) text += ", ";
        text += key;
        text += '=';
        text += value;
    }
    return text;
}

// Base order is kept: Size=S, State=On merged with State=Off, Icon=Yes gives Size=S, State=Off,
// Icon=Yes.
Props merge_props(const Props& base, const Props& props) {
    Props merged = base;
    for (const auto& pair : props) {
        auto it =
            std::find_if(merged.begin(), merged.end(), [&](const auto& p) { return p.first == pair.first; });
        if (it == merged.end()) {
            merged.push_back(pair);
        } else {
            it->second = pair.second;
        }
    }
    return merged;
}

// Order does not matter. With distinct keys, equal sizes and every pair found mean the same set.
bool props_match(const Props& existing, const Props& requested) {
    if (existing.size() != requested.size()) return false;
    return std::all_of(existing.begin(), existing.end(), [&](const auto& pair) {
        return std::find(requested.begin(), requested.end(), pair) != requested.end();
    });
}

std::optional<std::string> instance_of(const Document& doc, NodeId id) {
    return attr_of(doc, id, INSTANCE_ATTR);
}

std::optional<std::string> main_id(const Document& doc, NodeId id) {
    return attr_of(doc, id, COMPONENT_ATTR);
}

std::optional<std::string> set_of(const Document& doc, NodeId id) {
    return attr_of(doc, id, SET_ATTR);
}

Props variant_props(const Document& doc, NodeId id) {
    auto text = attr_of(doc, id, VARIANT_ATTR);
    return text ? parse_props(*text) : Props{};
}

std::optional<NodeId> main_of(const Document& doc, std::string_view component) {
    for (NodeId id : doc.component_nodes()) {
        const Node* node = doc.get(id);
        if (node && node->attr(COMPONENT_ATTR) == component) return id;
    }
    return std::nullopt;
}

// Copies of one main each get their own entry, which is how adopt_copies finds them.
std::vector<Main> mains(const Document& doc) {
    std::vector<Main> found;
    for (NodeId id : doc.component_nodes()) {
        const Node* node = doc.get(id);
        if (!node) continue;
        if (auto v = node->attr(COMPONENT_ATTR)) found.push_back(Main{std::string(*v), id});
    }
    return found;
}

std::vector<NodeId> instances(const Document& doc, std::string_view component) {
    std::vector<NodeId> found;
    for (NodeId id : doc.component_nodes()) {
        const Node* node = doc.get(id);
        if (node && node->attr(INSTANCE_ATTR) == component) found.push_back(id);
    }
    return found;
}

std::vector<Variant> variants(const Document& doc, std::string_view set) {
    std::vector<Variant> found;
    // mains returns a fresh vector, so the ids can be moved out of it.
    for (Main& m : mains(doc)) {
        if (set_of(doc, m.node) != set) continue;
        Props props = variant_props(doc, m.node);
        found.push_back(Variant{std::move(m.component), m.node, std::move(props)});
    }
    return found;
}

}  // namespace design_core::components
