/*
 * Decides whether a structural edit would be lost at a rebuild or would make a component contain
 * itself, without changing the document. Two checks climb the parent links to the nearest instance
 * root. The cycle check collects the mains around the destination, builds a graph of which
 * component holds instances of which, and searches it from each instance in the incoming subtrees.
 * The graph is a snapshot of the document, so it has to be built anew after an edit.
 */
#include "design-core/components/guards.h"

#include <algorithm>

#include "design-core/components/components.h"

namespace design_core::components {

namespace {

// A node carrying both attributes counts as a main.
bool is_instance_root(const Node& node) {
    return node.attr(INSTANCE_ATTR).has_value() && !node.attr(COMPONENT_ATTR).has_value();
}

// The nearest instance root among `id`'s ancestors (and `id` itself when `inclusive`).
std::optional<NodeId> enclosing_instance(const Document& doc, NodeId id, bool inclusive) {
    const Node* node = doc.get(id);
    // The exclusive form starts at the parent. A node that isn't found skips the loop, so the
    // callers raise no refusal for it.
    if (node && !inclusive) node = node->parent ? doc.get(*node->parent) : nullptr;
    for (; node; node = node->parent ? doc.get(*node->parent) : nullptr) {
        if (is_instance_root(*node)) return node->id;
    }
    return std::nullopt;
}

// "Button": the name of the main an instance follows, or the instance's own when the main is gone.
std::string component_name(const Document& doc, NodeId instance) {
    const Node* node = doc.get(instance);
    if (auto component = instance_of(doc, instance)) {
        if (auto main = main_of(doc, *component)) return doc.get(*main)->display_name();
    }
    return node ? node->display_name() : std::string();
}

std::string inside_instance(const Document& doc, NodeId id, NodeId instance) {
    return id.to_string() + " is inside an instance of " + component_name(doc, instance) +
           "; detach it first";
}

}  // namespace

std::optional<std::string> structural_edit_refusal(const Document& doc, NodeId id) {
    // Leaving out the node itself lets an instance root move freely, while an instance nested
    // inside another instance is still refused.
    auto instance = enclosing_instance(doc, id, false);
    if (!instance) return std::nullopt;
    return inside_instance(doc, id, *instance);
}

std::optional<std::string> insertion_refusal(const Document& doc, NodeId parent) {
    // The parent counts here, because a child placed directly in an instance root would be dropped
    // by a rebuild too.
    auto instance = enclosing_instance(doc, parent, true);
    if (!instance) return std::nullopt;
    return inside_instance(doc, parent, *instance);
}

ComponentDependencies::ComponentDependencies(const Document& doc, std::span<const NodeId> excluded) {
    const std::unordered_set<NodeId> skip(excluded.begin(), excluded.end());
    for (const Main& main : mains(doc)) {
        // Mains that share an id pool their uses under one key. A main with no instances still
        // gets an entry, with an empty list.
        std::vector<std::string>& uses = uses_[main.component];
        std::vector<NodeId> stack;
        // The walk begins below the main's root, so a data-instance on the root itself is not a
        // use. An excluded main keeps its own entry, since moving it does not change what it
        // holds.
        for (NodeId child : doc.children(main.node)) stack.push_back(child);
        while (!stack.empty()) {
            const NodeId id = stack.back();
            stack.pop_back();
            const Node* node = doc.get(id);
            // An excluded node's children are never pushed, which leaves out its whole subtree.
            if (!node || skip.contains(id)) continue;
            if (auto component = node->attr(INSTANCE_ATTR)) uses.emplace_back(*component);
            for (NodeId child : doc.children(id)) stack.push_back(child);
        }
    }
}

// Walks the uses from `from`, testing each id as it is taken off the list, which is why `from`
// itself can match. With c1 using c2 and c2 using c3, a search from c1 for c3 visits c1, c2, c3
// and succeeds. The seen set makes the walk end even when the document already holds a cycle.
bool ComponentDependencies::reaches(const std::string& from,
                                    const std::unordered_set<std::string>& targets) const {
    std::unordered_set<std::string> seen{from};
    std::vector<std::string> queue{from};
    while (!queue.empty()) {
        std::string current = std::move(queue.back());
        queue.pop_back();
        if (targets.contains(current)) return true;
        auto it = uses_.find(current);
        // An id without a main, as an orphaned instance names, is a dead end.
        if (it == uses_.end()) continue;
        for (const std::string& next : it->second) {
            if (seen.insert(next).second) queue.push_back(next);
        }
    }
    return false;
}

std::unordered_set<std::string> enclosing_mains(const Document& doc, NodeId id) {
    std::unordered_set<std::string> found;
    for (const Node* node = doc.get(id); node; node = node->parent ? doc.get(*node->parent) : nullptr) {
        if (auto component = node->attr(COMPONENT_ATTR)) found.emplace(*component);
    }
    return found;
}

std::optional<std::string> cycle_refusal(const Document& doc, std::span<const NodeId> subtrees,
                                         NodeId parent) {
    const std::unordered_set<std::string> enclosing = enclosing_mains(doc, parent);
    // Outside every main the incoming instances add no dependency, so no cycle can arise.
    if (enclosing.empty()) return std::nullopt;
    // The subtrees are left out so that their present position adds no uses, whether the call
    // comes before or after the move.
    const ComponentDependencies dependencies(doc, subtrees);
    for (NodeId root : subtrees) {
        for (NodeId id : doc.descendants(root)) {
            const Node* node = doc.get(id);
            auto component = node ? node->attr(INSTANCE_ATTR) : std::nullopt;
            if (!component || !dependencies.reaches(std::string(*component), enclosing)) continue;
            // Name the innermost enclosing main the instance would lead back to.
            std::string name;
            // Tests one main at a time from the inside out. The search above succeeded for the
            // whole set gathered on this same path, so one of them matches and the name gets set.
            for (const Node* up = doc.get(parent); up; up = up->parent ? doc.get(*up->parent) : nullptr) {
                auto main = up->attr(COMPONENT_ATTR);
                if (main && dependencies.reaches(std::string(*component), {std::string(*main)})) {
                    name = up->display_name();
                    break;
                }
            }
            return root.to_string() + " can't go inside " + name + ": " + name +
                   " would contain an instance of itself";
        }
    }
    return std::nullopt;
}

}  // namespace design_core::components
