/*
 * Refreshes an instance from its main and lays the instance's own differences back on top. The
 * instance node stays in place while its children are replaced by copies of the main's. A
 * temporary clone supplies tag, style, spans, attributes and content, hands its children over and
 * is removed; only then are the override records applied, since their paths are child indexes into
 * the new tree. Reading the records is tolerant: a malformed part is passed over and the remaining
 * ones still count.
 */
#include "design-core/components/rebuild.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "design-core/components/components.h"
#include "design-core/ops/style.h"

namespace design_core::components {

namespace {

using Json = nlohmann::ordered_json;

// Override records nest four levels ([{"s":{...},"p":[...]}]); anything much deeper is not ours and
// is refused before the JSON reader builds it.
constexpr std::size_t MAX_OVERRIDE_NESTING = 16;

// Counts open brackets in the raw text, without checking that it is valid JSON. Sixteen levels
// pass and the seventeenth gives true.
bool nests_too_deep(std::string_view text) {
    std::size_t depth = 0;
    bool in_string = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (in_string) {
            // Skips the escaped character, so that \" does not end the string and later brackets
            // inside it are not counted.
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                in_string = false;
            }
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (++depth > MAX_OVERRIDE_NESTING) return true;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return false;
}

// The stored records, or nothing when the attribute is absent or is not a JSON array.
std::optional<Json> read_overrides(const Document& doc, NodeId instance) {
    const Node* node = doc.get(instance);
    auto text = node ? node->attr(OVERRIDES_ATTR) : std::nullopt;
    if (!text || nests_too_deep(*text)) return std::nullopt;
    // With exceptions turned off, broken JSON comes back as a discarded value instead of throwing.
    Json records = Json::parse(text->begin(), text->end(), nullptr, false);
    if (records.is_discarded() || !records.is_array()) return std::nullopt;
    return records;
}

// The node a record's "p" leads to: the root when "p" holds no usable index, nothing when the path
// leaves the instance's current tree.
std::optional<NodeId> record_target(const Document& doc, NodeId instance, const Json& record) {
    // Follows the path one child index at a time: [0, 2] leads to the third child of the root's
    // first child. Unusable steps are skipped rather than ending the walk, so [0, "x", 2] leads to
    // the same node.
    NodeId at = instance;
    auto path = record.find("p");
    if (path == record.end() || !path->is_array()) return at;
    for (const Json& step : *path) {
        // Non-negative integers only: no fraction, no exponent, no sign.
        if (!step.is_number_unsigned()) continue;
        const Node* node = doc.get(at);
        const auto* kids = node ? node->content.child_ids() : nullptr;
        const auto index = step.get<std::uint64_t>();
        // The comparison is made on the 64-bit value, before the cast, so a huge index cannot be
        // shortened into a valid one.
        if (!kids || index >= kids->size()) return std::nullopt;
        at = (*kids)[static_cast<std::size_t>(index)];
    }
    return at;
}

void apply_record(Document& doc, NodeId target, const Json& record) {
    if (auto styles = record.find("s"); styles != record.end() && styles->is_object()) {
        Declarations declarations;
        // ordered_json keeps members in their stored order, and the declarations are handed over
        // in that order.
        for (const auto& [property, value] : styles->items()) {
            declarations.emplace_back(property, value.is_string() ? value.get<std::string>() : std::string());
        }
        (void)ops::set_styles(doc, target, declarations);
    }
    if (auto text = record.find("t"); text != record.end() && text->is_string()) {
        (void)ops::set_text(doc, target, text->get<std::string>());
    }
    if (auto src = record.find("src"); src != record.end() && src->is_string()) {
        const Node* node = doc.get(target);
        const std::string* current = node ? node->content.image_src() : nullptr;
        // Applies only to a node that holds an image now; a record can't turn another kind of node
        // into one. An equal source is left alone, as is an equal hidden flag below.
        if (current && *current != src->get_ref<const std::string&>()) {
            doc.node_mut(target)->content = Content::image(src->get<std::string>());
        }
    }
    if (auto hidden = record.find("hidden"); hidden != record.end() && hidden->is_boolean()) {
        const Node* node = doc.get(target);
        if (node && node->hidden != hidden->get<bool>()) doc.node_mut(target)->hidden = hidden->get<bool>();
    }
}

void apply_overrides(Document& doc, NodeId instance) {
    std::optional<Json> records = read_overrides(doc, instance);
    if (!records) return;
    // Records apply in stored order, so for the same node a later image source or hidden flag
    // wins.
    for (const Json& record : *records) {
        if (!record.is_object()) continue;
        // A record whose path leads nowhere is skipped, not erased: it stays in the attribute and
        // applies again once the main has a node at that place.
        if (auto target = record_target(doc, instance, record)) apply_record(doc, *target, record);
    }
}

// Levels in the subtree of `id`, itself included.
std::size_t subtree_height(const Document& doc, NodeId id) {
    // A node without children has height 1. The explicit stack avoids recursion on deep trees.
    std::size_t height = 0;
    std::vector<std::pair<NodeId, std::size_t>> stack{{id, 1}};
    while (!stack.empty()) {
        auto [current, level] = stack.back();
        stack.pop_back();
        height = std::max(height, level);
        for (NodeId child : doc.children(current)) stack.emplace_back(child, level + 1);
    }
    return height;
}

bool keeps_instance_attribute(const std::pair<std::string, std::string>& attribute) {
    return attribute.first == INSTANCE_ATTR || attribute.first == OVERRIDES_ATTR;
}

// What must not come over from the main's root: its component id would make the instance a main,
// and the other two would stand beside the instance's own.
bool is_component_attribute(const std::pair<std::string, std::string>& attribute) {
    return attribute.first == COMPONENT_ATTR || keeps_instance_attribute(attribute);
}

}  // namespace

// Does nothing when a node is missing, when the main is the instance or lies inside it, or when
// the result would nest too deep. For the depth, an instance with 3 ancestors and a main of 4
// levels reach level 7, because the main's root level falls on the instance itself.
void rebuild(Document& doc, NodeId instance, NodeId main) {
    if (!doc.contains(instance) || !doc.contains(main)) return;
    // NOTE: an instance holding its own main would delete the main with its old children.
    if (main == instance || doc.is_ancestor(instance, main)) return;
    // The instance's children are replaced by the main's, one level below the instance root.
    if (doc.ancestors(instance).size() + subtree_height(doc, main) > MAX_NESTING) return;

    // Cloned before anything is deleted, so a failed copy leaves the instance as it was.
    std::optional<NodeId> copy = doc.clone_subtree(main);
    if (!copy) return;
    // Both nodes are copied by value, because the steps below change the originals.
    const Node before = *doc.get(instance);
    Node fresh = *doc.get(*copy);

    const std::span<const NodeId> old_children = doc.children(instance);
    // Iterates over a copy of the list, since each removal changes the list the span looks at.
    for (NodeId child : std::vector<NodeId>(old_children.begin(), old_children.end())) doc.remove(child);

    Style style = std::move(fresh.style);
    // For each placing property the main's value goes and the instance's, if it has one, takes
    // over. With left at 10px on the main and 40px on the instance, 40px stays; a margin-top that
    // only the main has disappears.
    for (std::string_view property : INSTANCE_LOCAL_PROPERTIES) {
        style.remove(property);
        if (auto own = before.style.get(property)) style.set(property, *own);
    }

    // The set name and variant properties come from the main, so a switched instance shows those
    // of its new variant. Other attributes put on the instance root alone are not kept.
    Attributes attributes;
    for (auto& attribute : fresh.attributes) {
        if (!is_component_attribute(attribute)) attributes.push_back(std::move(attribute));
    }
    for (const auto& attribute : before.attributes) {
        if (keeps_instance_attribute(attribute)) attributes.push_back(attribute);
    }

    // Name, hidden flag and parent are not assigned, so the instance keeps its own.
    Node* target = doc.node_mut(instance);
    target->tag = std::move(fresh.tag);
    target->style = std::move(style);
    target->spans = std::move(fresh.spans);
    target->attributes = std::move(attributes);
    // Copied rather than moved, because the child list is read from it again just below.
    target->content = fresh.content;

    if (const auto* kids = fresh.content.child_ids()) {
        for (NodeId child : *kids) doc.node_mut(child)->parent = instance;
    }
    // Both nodes list the same children at this point. The clone's list must be emptied before the
    // clone is removed, or the children would go with it.
    if (auto* kids = doc.node_mut(*copy)->content.child_ids()) kids->clear();
    doc.remove(*copy);

    apply_overrides(doc, instance);
}

}  // namespace design_core::components
