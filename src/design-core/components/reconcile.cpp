#include "design-core/components/reconcile.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "design-core/components/components.h"
#include "design-core/components/guards.h"
#include "design-core/components/rebuild.h"
#include "design-core/css/property.h"

namespace design_core::components {

namespace {

using Json = nlohmann::ordered_json;

constexpr int MAX_PASSES = 8;

// One node of an instance paired with the node at the same place in its main, and the two nodes at
// that place as the previous reconcile saw them (null when there was none).
struct Pairing {
    NodeId instance;
    NodeId main;
    const Node* instance_before = nullptr;
    const Node* main_before = nullptr;
    std::vector<std::size_t> path;
};

// Is the instance's value its own rather than its main's? It must differ from the main's value now,
// and either have been written since the previous call (an edit, or an undo) or have differed from the
// main's previous value too (an override held from before). A value that merely still shows the
// main's previous state is the main's edit on its way, not the instance's.
template <typename V>
bool is_override(const V& instance, const V& main, const std::optional<V>& instance_before,
                 const std::optional<V>& main_before) {
    if (instance == main) return false;
    const bool edited = instance_before && *instance_before != instance;
    const bool held = !main_before || *main_before != instance;
    return edited || held;
}

// The declarations a node's style compares by. On the instance root the instance-local properties
// are left out on both sides: they place the instance and are never the main's. An extra that a typed
// value of the same longhand shadows (the shorthand setters can leave both) is left out too: nothing
// draws it, and writing it back would clear the typed value.
struct StyleValues {
    Declarations list;
    std::unordered_map<std::string, std::string> by_name;

    StyleValues(const Node& node, bool root) {
        Style local;
        if (root) {
            local = node.style;
            for (std::string_view property : INSTANCE_LOCAL_PROPERTIES) local.remove(property);
        }
        const Style& style = root ? local : node.style;
        for (auto& [name, value] : style.declarations()) {
            const bool typed = style.get_longhand(name).state == LonghandRead::State::Set;
            if (typed && style.extra_value(name) == value && style.get_longhand(name).text != value) continue;
            by_name.insert_or_assign(name, value);
            list.emplace_back(std::move(name), std::move(value));
        }
    }

    std::optional<std::string> get(const std::string& name) const {
        auto it = by_name.find(name);
        if (it == by_name.end()) return std::nullopt;
        return it->second;
    }
};

std::optional<std::optional<std::string>> before_value(const std::optional<StyleValues>& values,
                                                       const std::string& name) {
    if (!values) return std::nullopt;
    return values->get(name);
}

std::optional<std::string> text_of(const Node& node) {
    const std::string* text = node.content.text_value();
    return text ? std::optional<std::string>(*text) : std::nullopt;
}

std::optional<std::string> src_of(const Node& node) {
    const std::string* src = node.content.image_src();
    return src ? std::optional<std::string>(*src) : std::nullopt;
}

template <typename Read>
auto before_of(const Node* node, Read read) -> std::optional<decltype(read(*node))> {
    if (!node) return std::nullopt;
    return read(*node);
}

// Does writing or removing a shorthand with these longhands clear `name`?
bool clears(const std::vector<std::string>& longhands, const std::string& name) {
    if (std::find(longhands.begin(), longhands.end(), name) != longhands.end()) return true;
    for (const std::string& part : shorthand_longhands(name)) {
        if (std::find(longhands.begin(), longhands.end(), part) != longhands.end()) return true;
    }
    return false;
}

// The "s" entries of one record, in the order that applying them reproduces the instance's style:
// removals first, then the values to set, wider shorthands before the properties they cover. A
// shorthand that is set or removed clears its longhands, so the instance's own values of those are
// written again after it even where they equal the main's.
Json style_entries(const StyleValues& own, const StyleValues& theirs,
                   const std::optional<StyleValues>& own_before,
                   const std::optional<StyleValues>& theirs_before) {
    std::vector<std::string> removed;
    Declarations set;
    std::unordered_set<std::string> recorded;
    for (const auto& [name, value] : theirs.list) {
        if (own.by_name.contains(name)) continue;
        if (is_override<std::optional<std::string>>(std::nullopt, value, before_value(own_before, name),
                                                    before_value(theirs_before, name))) {
            removed.push_back(name);
            recorded.insert(name);
        }
    }
    for (const auto& [name, value] : own.list) {
        if (is_override<std::optional<std::string>>(value, theirs.get(name), before_value(own_before, name),
                                                    before_value(theirs_before, name))) {
            set.emplace_back(name, value);
            recorded.insert(name);
        }
    }
    std::vector<std::vector<std::string>> clearing;
    auto add_clearing = [&](const std::string& name) {
        std::vector<std::string> longhands = shorthand_longhands(name);
        if (!longhands.empty()) clearing.push_back(std::move(longhands));
    };
    for (const std::string& name : removed) add_clearing(name);
    for (std::size_t i = 0; i < set.size(); ++i) add_clearing(set[i].first);
    // Every pass adds at least one of the instance's declarations, or ends.
    for (bool grew = true; grew;) {
        grew = false;
        for (const auto& [name, value] : own.list) {
            if (recorded.contains(name)) continue;
            const auto& property = name;
            const bool cleared = std::any_of(clearing.begin(), clearing.end(),
                                             [&](const auto& longhands) { return clears(longhands, property); });
            if (!cleared) continue;
            set.emplace_back(name, value);
            recorded.insert(name);
            add_clearing(name);
            grew = true;
        }
    }
    std::stable_sort(set.begin(), set.end(), [](const auto& a, const auto& b) {
        return shorthand_longhands(a.first).size() > shorthand_longhands(b.first).size();
    });

    Json styles = Json::object();
    for (const std::string& name : removed) styles[name] = "";
    for (const auto& [name, value] : set) styles[name] = value;
    return styles;
}

// The record of one pair, or nothing when the instance node holds nothing of its own.
std::optional<Json> record_of(const Node& instance, const Node& main, const Pairing& at) {
    const bool root = at.path.empty();
    const StyleValues own(instance, root);
    const StyleValues theirs(main, root);
    std::optional<StyleValues> own_before;
    std::optional<StyleValues> theirs_before;
    if (at.instance_before) own_before.emplace(*at.instance_before, root);
    if (at.main_before) theirs_before.emplace(*at.main_before, root);

    Json styles = style_entries(own, theirs, own_before, theirs_before);
    Json record = Json::object();
    if (!styles.empty()) record["s"] = std::move(styles);
    if (instance.kind() == NodeKind::Text && main.kind() == NodeKind::Text &&
        is_override(text_of(instance), text_of(main), before_of(at.instance_before, text_of),
                    before_of(at.main_before, text_of))) {
        record["t"] = *instance.content.text_value();
    }
    if (instance.kind() == NodeKind::Image && main.kind() == NodeKind::Image &&
        is_override(src_of(instance), src_of(main), before_of(at.instance_before, src_of),
                    before_of(at.main_before, src_of))) {
        record["src"] = *instance.content.image_src();
    }
    auto hidden_of = [](const Node& node) { return node.hidden; };
    if (is_override(instance.hidden, main.hidden, before_of(at.instance_before, hidden_of),
                    before_of(at.main_before, hidden_of))) {
        record["hidden"] = instance.hidden;
    }
    if (record.empty()) return std::nullopt;
    record["p"] = at.path;
    return record;
}

const Node* child_in(const Nodes& store, const Node* parent, std::size_t index) {
    const auto* kids = parent ? parent->content.child_ids() : nullptr;
    if (!kids || index >= kids->size()) return nullptr;
    return store.get((*kids)[index]);
}

// The override records of an instance against its main, ordered by their paths' JSON text.
std::vector<Json> diff(const Document& doc, NodeId instance, NodeId main, const Nodes& before) {
    std::vector<std::pair<std::string, Json>> records;
    std::vector<Pairing> stack{Pairing{instance, main, before.get(instance), before.get(main), {}}};
    while (!stack.empty()) {
        Pairing at = std::move(stack.back());
        stack.pop_back();
        const Node* own = doc.get(at.instance);
        const Node* theirs = doc.get(at.main);
        if (!own || !theirs) continue;
        if (auto record = record_of(*own, *theirs, at))
            records.emplace_back(Json(at.path).dump(), std::move(*record));
        const auto* own_kids = own->content.child_ids();
        const auto* their_kids = theirs->content.child_ids();
        if (!own_kids || !their_kids) continue;
        const std::size_t n = std::min(own_kids->size(), their_kids->size());
        for (std::size_t j = 0; j < n; ++j) {
            std::vector<std::size_t> path = at.path;
            path.push_back(j);
            stack.push_back(Pairing{(*own_kids)[j], (*their_kids)[j], child_in(before, at.instance_before, j),
                                    child_in(before, at.main_before, j), std::move(path)});
        }
    }
    std::stable_sort(records.begin(), records.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<Json> sorted;
    sorted.reserve(records.size());
    for (auto& entry : records) sorted.push_back(std::move(entry.second));
    return sorted;
}

void record_overrides(Document& doc, NodeId instance, NodeId main, const Nodes& before) {
    const std::vector<Json> records = diff(doc, instance, main, before);
    if (records.empty()) {
        set_attr(doc, instance, OVERRIDES_ATTR, std::nullopt);
        return;
    }
    Json array = Json::array();
    for (const Json& record : records) array.push_back(record);
    // Texts that are not valid UTF-8 are written with replacement characters rather than refused.
    set_attr(doc, instance, OVERRIDES_ATTR, array.dump(-1, ' ', false, Json::error_handler_t::replace));
}

bool is_component_node(const Node& node) {
    return node.attr(COMPONENT_ATTR).has_value() || node.attr(INSTANCE_ATTR).has_value();
}

}  // namespace

std::uint64_t subtree_rev(const Document& doc, NodeId id) {
    std::uint64_t revision = 0;
    for (NodeId below : doc.descendants(id)) {
        if (const Node* node = doc.get(below)) revision = std::max(revision, node->version);
    }
    return revision;
}

void baseline(const Document& doc, Baseline& seen) {
    seen.revisions.clear();
    for (NodeId id : doc.component_nodes()) {
        const Node* node = doc.get(id);
        if (node && is_component_node(*node)) seen.revisions[id] = subtree_rev(doc, id);
    }
    seen.nodes = doc.nodes();
}

void reconcile(Document& doc, Baseline& seen) {
    const Nodes before = seen.nodes;
    for (int pass = 0; pass < MAX_PASSES; ++pass) {
        std::vector<NodeId> changed_mains;
        std::vector<NodeId> changed_instances;
        for (NodeId id : doc.component_nodes()) {
            const Node* node = doc.get(id);
            if (!node || !is_component_node(*node)) continue;
            const std::uint64_t revision = subtree_rev(doc, id);
            auto [entry, fresh] = seen.revisions.try_emplace(id, revision);
            if (!fresh && entry->second != revision) {
                (node->attr(COMPONENT_ATTR) ? changed_mains : changed_instances).push_back(id);
            }
            entry->second = revision;
        }
        if (changed_mains.empty() && changed_instances.empty()) break;

        for (NodeId instance : changed_instances) {
            auto component = instance_of(doc, instance);
            if (!component) continue;
            if (auto main = main_of(doc, *component)) record_overrides(doc, instance, *main, before);
        }

        std::optional<ComponentDependencies> dependencies;
        for (NodeId main : changed_mains) {
            auto component = main_id(doc, main);
            if (!component) continue;
            for (NodeId instance : instances(doc, *component)) {
                if (instance == main || doc.is_ancestor(instance, main) || doc.is_ancestor(main, instance))
                    continue;
                // A main that depends on itself through instances would grow by one level with every
                // rebuild; such a rebuild is left out.
                if (!dependencies) dependencies.emplace(doc);
                if (dependencies->reaches(*component, enclosing_mains(doc, instance))) continue;
                rebuild(doc, instance, main);
            }
        }

        for (const std::vector<NodeId>* changed : {&changed_mains, &changed_instances}) {
            for (NodeId id : *changed) {
                if (doc.contains(id)) seen.revisions[id] = subtree_rev(doc, id);
            }
        }
        for (const Main& main : mains(doc)) {
            for (NodeId instance : instances(doc, main.component))
                seen.revisions[instance] = subtree_rev(doc, instance);
        }
    }
    std::erase_if(seen.revisions, [&](const auto& entry) { return !doc.contains(entry.first); });
    seen.nodes = doc.nodes();
}

}  // namespace design_core::components
