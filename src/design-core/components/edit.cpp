/*
 * Carries out component edits as attribute changes on document nodes, taking copies from
 * clone_subtree and fresh content from rebuild. Variant creation builds on make_variant, which
 * builds on create_component, so a node has its component id before it gets a set name and
 * properties. Where an instance is switched or reset, its attributes are changed first and rebuild
 * runs after, because rebuild reads them from the node. The refusals run before the step they
 * protect, though create_variant may already have put the main into a set when a later check
 * fails.
 */
#include "design-core/components/edit.h"

#include <optional>
#include <unordered_set>
#include <utility>
#include <vector>

#include "design-core/components/guards.h"
#include "design-core/components/rebuild.h"
#include "design-core/css/value.h"

namespace design_core::components {

namespace {

std::string already_has(std::string_view set, const Props& props, std::string_view component) {
    return std::string(set) + " already has the variant " + format_props(props) + " (" +
           std::string(component) + ")";
}

// The component ids of the mains that enclose `id` (its ancestors, not the node itself).
std::unordered_set<std::string> mains_around(const Document& doc, NodeId id) {
    std::unordered_set<std::string> found;
    // Starts above the node, unlike enclosing_mains, which also counts the node it is given.
    for (NodeId ancestor : doc.ancestors(id)) {
        if (auto component = main_id(doc, ancestor)) found.insert(std::move(*component));
    }
    return found;
}

// Would the instance, rebuilt from `target`, hold its own enclosing mains again: the variant itself,
// or, through the instances the variant holds, a main that depends on one of them?
bool leads_back(const Document& doc, NodeId target, const std::unordered_set<std::string>& around) {
    // Without an enclosing main there is nothing to lead back to, and the dependency graph, which
    // walks every main, need not be built.
    if (around.empty()) return false;
    const ComponentDependencies dependencies(doc);
    for (NodeId id : doc.descendants(target)) {
        const Node* node = doc.get(id);
        if (!node) continue;
        if (auto main = node->attr(COMPONENT_ATTR); main && around.contains(std::string(*main))) return true;
        // Example: the instance lies in main c1, the target holds an instance of c3, and c3's main
        // holds an instance of c1. The walk from c3 arrives at c1, so the switch would nest c1 in
        // itself.
        if (auto used = node->attr(INSTANCE_ATTR); used && dependencies.reaches(std::string(*used), around)) {
            return true;
        }
    }
    return false;
}

}  // namespace

ComponentResult<std::string> create_component(Document& doc, NodeId id) {
    const Node* node = doc.get(id);
    if (!node) return err("there is no layer " + id.to_string());
    // Comes before the instance check, so a node that is already a main gives its id even when it
    // lies inside an instance.
    if (auto component = main_id(doc, id)) return *component;
    // Below an instance root the new attribute would be lost at the next rebuild, which replaces
    // the children. On the root itself it would turn the instance into a main, since a node with
    // both attributes counts as one.
    bool in_instance = instance_of(doc, id).has_value();
    for (NodeId ancestor : doc.ancestors(id))
        in_instance = in_instance || instance_of(doc, ancestor).has_value();
    if (in_instance) return err(std::string("an instance can't become a component; detach it first"));
    std::string component = new_id(doc);
    set_attr(doc, id, COMPONENT_ATTR, component);
    return component;
}

ComponentResult<NodeId> create_instance(Document& doc, std::string_view component, float x, float y) {
    auto main = main_of(doc, component);
    if (!main) return err("there is no component " + std::string(component));
    auto copy = doc.clone_subtree(*main);
    if (!copy) return err(std::string("the component could not be copied"));
    // The copy brings the main's data-component along. It has to go, or the copy would count as a
    // second main with the same id instead of an instance.
    set_attr(doc, *copy, COMPONENT_ATTR, std::nullopt);
    set_attr(doc, *copy, INSTANCE_ATTR, component);
    Node* root = doc.node_mut(*copy);
    // These values place the main in its own surroundings; the copy gets its place from the point
    // handed to attach.
    for (std::string_view property : INSTANCE_LOCAL_PROPERTIES) root->style.remove(property);
    (void)doc.attach(*copy, std::nullopt, std::nullopt, Point{x, y});
    return *copy;
}

ComponentResult<Unit> make_variant(Document& doc, NodeId id, std::string_view set, const Props& props) {
    const std::string_view name = trim_ws(set);
    if (name.empty() || props.empty())
        return err(std::string("a variant needs a set name and at least one property"));
    // The clash check runs before anything is written, so a refused node is not left behind as a
    // new main. The node itself is passed over, which lets a variant be given the properties it
    // already has.
    for (const Variant& variant : variants(doc, name)) {
        if (variant.node != id && props_match(variant.props, props)) {
            return err(already_has(name, props, variant.component));
        }
    }
    // Fails for a node inside an instance, before the set name or the properties are written.
    auto component = create_component(doc, id);
    if (!component) return err(std::move(component).error());
    set_attr(doc, id, SET_ATTR, name);
    set_attr(doc, id, VARIANT_ATTR, format_props(props));
    return Unit{};
}

ComponentResult<Main> create_variant(Document& doc, std::string_view component, const Props& props, float x,
                                     float y) {
    auto main = main_of(doc, component);
    if (!main) return err("there is no component " + std::string(component));
    if (props.empty())
        return err(std::string(R"(give the variant at least one property, e.g. {"state": "selected"})"));
    // The copy goes next to the main: inside an instance it would vanish at the next rebuild.
    if (auto refusal = structural_edit_refusal(doc, *main)) return err(std::move(*refusal));

    // Puts the main into a set before the copy exists: with {"state": "selected"} the main becomes
    // "state=default" and the copy "state=selected". An error further down does not take this
    // back.
    if (!set_of(doc, *main)) {
        Props defaults;
        for (const auto& [key, value] : props) defaults.emplace_back(key, "default");
        auto made = make_variant(doc, *main, doc.get(*main)->display_name(), defaults);
        if (!made) return err(std::move(made).error());
    }
    const std::string set = *set_of(doc, *main);
    // Properties not asked for come from the main: "state=default, size=large" with state=selected
    // gives "state=selected, size=large".
    const Props wanted = merge_props(variant_props(doc, *main), props);
    // The main is in this list too, so asking a main without a set for {"state": "default"} is
    // refused: it has just become that variant itself.
    for (const Variant& variant : variants(doc, set)) {
        if (props_match(variant.props, wanted)) return err(already_has(set, wanted, variant.component));
    }

    auto copy = doc.clone_subtree(*main);
    if (!copy) return err(std::string("the component could not be copied"));
    const std::optional<NodeId> parent = doc.get(*main)->parent;
    // The copy goes one place further on, so a main at index 2 gets its copy at index 3.
    const std::optional<std::size_t> index = doc.index_in_parent(*main);
    (void)doc.attach(*copy, parent, index ? std::optional<std::size_t>(*index + 1) : std::nullopt,
                     Point{x, y});

    std::string id = new_id(doc);
    // Must happen before adopt_copies. While the copy's root still carries the main's id, it would
    // be made an instance of that main; with its own id it stays a main, and only mains nested in
    // the copy become instances.
    set_attr(doc, *copy, COMPONENT_ATTR, id);
    set_attr(doc, *copy, VARIANT_ATTR, format_props(wanted));
    const NodeId roots[] = {*copy};
    adopt_copies(doc, roots);

    std::string name = doc.get(*copy)->name.value_or(set);
    // Cuts off the suffix of an earlier variant, so "Button / state=default" becomes "Button /
    // state=selected" instead of growing with each copy.
    if (auto cut = name.find(" / "); cut != std::string::npos) name.resize(cut);
    doc.node_mut(*copy)->name = name + " / " + format_props(wanted);
    return Main{std::move(id), *copy};
}

ComponentResult<std::string> switch_variant(Document& doc, NodeId instance, const Props& props) {
    auto component = instance_of(doc, instance);
    if (!component) return err(instance.to_string() + " is not an instance");
    auto main = main_of(doc, *component);
    if (!main) return err("there is no component " + *component);
    auto set = set_of(doc, *main);
    if (!set) return err(*component + " has no variants");

    // The starting point is the followed main's properties, not the data-variant copied onto the
    // instance.
    const Props wanted = merge_props(variant_props(doc, *main), props);
    // target points into this vector, so it has to outlive the rebuild below.
    const std::vector<Variant> all = variants(doc, *set);
    const Variant* target = nullptr;
    for (const Variant& variant : all) {
        if (props_match(variant.props, wanted)) {
            target = &variant;
            break;
        }
    }
    if (!target) {
        std::string listed;
        for (const Variant& variant : all) {
            if (!listed.empty()) listed += " | ";
            listed += format_props(variant.props);
        }
        return err(*set + " has no variant " + format_props(wanted) + "; it has: " + listed);
    }
    if (leads_back(doc, target->node, mains_around(doc, instance))) {
        return err(instance.to_string() + " is part of the " + format_props(wanted) +
                   " variant, so it can't switch to it");
    }
    // The new id is written first because rebuild carries data-instance over from the node as it
    // finds it. The overrides stay and are applied to the new variant's tree. An instance that
    // already follows the target is left untouched.
    if (target->component != *component) {
        set_attr(doc, instance, INSTANCE_ATTR, target->component);
        rebuild(doc, instance, target->node);
    }
    return target->component;
}

// Only attributes of this one node are removed and nothing is rebuilt, so instances nested below
// it keep their own ties. data-component is not in the list: a node that is a main stays one.
void detach(Document& doc, NodeId id) {
    for (std::string_view name : {INSTANCE_ATTR, OVERRIDES_ATTR, SET_ATTR, VARIANT_ATTR}) {
        set_attr(doc, id, name, std::nullopt);
    }
}

void reset(Document& doc, NodeId id) {
    // Has to go before the rebuild, which would otherwise apply the same records again. When the
    // main can't be found, the records are still discarded but the layers stay as they are.
    set_attr(doc, id, OVERRIDES_ATTR, std::nullopt);
    auto component = instance_of(doc, id);
    if (!component) return;
    if (auto main = main_of(doc, *component)) rebuild(doc, id, *main);
}

}  // namespace design_core::components
