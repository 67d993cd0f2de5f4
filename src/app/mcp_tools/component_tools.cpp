// The component tools: listing mains with their instances, making a main or a variant of a set,
// switching instances between variants, placing, detaching and resetting instances.

#include "app/mcp_tools/families.h"
#include "design-core/components/components.h"
#include "design-core/components/edit.h"
#include "design-core/components/guards.h"
#include "design-core/css/value.h"
#include "design-core/ops/geometry.h"
#include "design-core/ops/insert.h"

namespace olvik::mcp_tools {

using design_core::NodeId;
namespace components = design_core::components;

namespace {

// The `variant` argument: its members with text values, in order.
components::Props read_props(const Json& args, std::string_view key) {
    // Missing arguments, a value that is no object and members that aren't text are passed over
    // without an error: {"state": "on", "size": 2} gives just state=on. Callers read an empty
    // result as no properties given.
    components::Props props;
    if (!args.is_object()) return props;
    auto found = args.find(key);
    if (found == args.end() || !found->is_object()) return props;
    for (const auto& [name, value] : found->items())
        if (value.is_string()) props.emplace_back(name, value.get<std::string>());
    return props;
}

// Should a name occur twice, the later value wins, since the second assignment overwrites the
// first.
Json props_object(const components::Props& props) {
    Json out = Json::object();
    for (const auto& [key, value] : props) out[key] = value;
    return out;
}

// `component_id`: a component id ("c1a2b3") or the layer id of a main.
ArgResult<std::string> read_component(const Editor& editor, const Json& args) {
    const std::optional<std::string_view> text = arg_str(args, "component_id");
    if (!text || text->empty()) return design_core::err(std::string("component_id is required"));
    const design_core::Document& doc = editor.document;
    // Lookups use the trimmed text, while the last error quotes the argument as the agent sent it.
    const std::string trimmed(design_core::trim_ws(*text));
    // Component ids are tried before layer ids, so text that could be read as both is taken as a
    // component.
    if (components::main_of(doc, trimmed)) return trimmed;
    if (auto id = NodeId::parse(trimmed); id && doc.contains(*id)) {
        // A main's layer id is turned into its component id here, so callers handle one kind of
        // id. Testing for a main before an instance means that a layer that is both is accepted as
        // a main, in step with read_instances, which refuses it.
        if (auto component = components::main_id(doc, *id)) return *component;
        if (components::instance_of(doc, *id))
            return design_core::err(id->to_string() + " is an instance; pass its main component's id");
        return design_core::err(id->to_string() + " is not a component; make it one with create_component");
    }
    return design_core::err("`" + std::string(*text) + "` names no component; call list_components to see them");
}

// The instances among `ids`; the first layer that is none fails.
ArgResult<std::vector<NodeId>> read_instances(const Editor& editor, const Json& args) {
    auto ids = arg_ids(editor, args, "node_ids");
    if (!ids) return design_core::err(std::move(ids).error());
    // Callers can count on at least one id in a successful result.
    if (ids->empty()) return design_core::err(std::string("node_ids is required"));
    // The whole list is checked before a caller changes anything, so a wrong id at the end leaves
    // the layers before it untouched. A layer that is a main is refused even when it is also an
    // instance.
    for (NodeId id : *ids)
        if (!components::instance_of(editor.document, id) || components::main_id(editor.document, id))
            return design_core::err(id.to_string() + " is not a component instance");
    return std::move(ids).value();
}

// The shared answer for one main. `set` and `variant` are either both filled or both null, because
// the properties are read only when the layer belongs to a set.
Json component_object(const design_core::Document& doc, const std::string& component, NodeId node) {
    Json out = Json::object();
    out["component_id"] = component;
    out["node_id"] = node.to_string();
    const std::optional<std::string> set = components::set_of(doc, node);
    out["set"] = set ? Json(*set) : Json(nullptr);
    out["variant"] = set ? props_object(components::variant_props(doc, node)) : Json(nullptr);
    return out;
}

}  // namespace

// Builds the text lines and the JSON entries in the same pass, so both list the mains in the same
// order. It only reads, so nothing is marked as touched or published.
ToolResult list_components(Editor& editor, const Json&) {
    const design_core::Document& doc = editor.document;
    Json list = Json::array();
    std::string text;
    const std::vector<components::Main> mains = components::mains(doc);
    for (const components::Main& main : mains) {
        Json entry = component_object(doc, main.component, main.node);
        // The layer is used without a null test, so components::mains must give only layers that
        // are in the document.
        entry["name"] = doc.get(main.node)->display_name();
        const std::optional<std::size_t> page = doc.page_of(main.node);
        entry["page"] = page ? Json(*page) : Json(nullptr);
        const std::vector<NodeId> instances = components::instances(doc, main.component);
        entry["instances"] = id_list(instances);
        // Each line brings its own leading newline, which lets the heading go in front at the end:
        // two mains give "2 component(s):" and two lines, none gives "0 component(s)." alone.
        text += "\n" + main.component + " " + summary(editor, main.node);
        if (auto set = components::set_of(doc, main.node))
            text += " set \"" + *set + "\" {" + components::format_props(components::variant_props(doc, main.node)) + "}";
        text += " — " + std::to_string(instances.size()) + " instance(s)";
        list.push_back(std::move(entry));
    }
    Json data = Json::object();
    data["components"] = std::move(list);
    return text_data(std::to_string(mains.size()) + " component(s)" + (mains.empty() ? "." : ":") + text,
                               std::move(data));
}

// Works in two steps: the layer becomes a main, and then, if the arguments ask for it, that main
// joins a set as a variant.
ToolResult create_component(Editor& editor, const Json& args) {
    design_core::Document& doc = editor.document;
    auto id = arg_id(editor, args, "node_id");
    if (!id) return design_core::err(std::move(id).error());
    // arg_id separates two cases: an error for an argument it can't accept, handled above, and an
    // empty optional, which is turned into an error here because this tool can't do without the
    // layer.
    if (!*id) return design_core::err(std::string("node_id is required"));
    auto made = components::create_component(doc, **id);
    if (!made) return design_core::err(std::move(made).error());
    const std::optional<std::string_view> set = arg_str(args, "set");
    const components::Props props = read_props(args, "variant");
    // Either a set name or at least one property asks for a variant; a blank set name counts as
    // not given.
    if ((set && !design_core::trim_ws(*set).empty()) || !props.empty()) {
        // Without a set name the layer's display name serves: {"state": "default"} on a layer
        // shown as Button uses the set name Button. Trimming only decides whether the name is
        // blank, and the name itself is passed on as given.
        const std::string set_name =
            set && !design_core::trim_ws(*set).empty() ? std::string(*set) : doc.get(**id)->display_name();
        if (props.empty())
            return design_core::err(std::string(R"(a variant of a set needs its properties, e.g. {"state": "default"})"));
        auto variant = components::make_variant(doc, **id, set_name, props);
        if (!variant) return design_core::err(std::move(variant).error());
    }
    editor.mark_agent_touched({**id});
    editor.changed();
    return text_data("Created component " + *made + " on " + summary(editor, **id),
                               component_object(doc, *made, **id));
}

// Unlike set_variant, this doesn't refuse empty properties itself but hands them to
// components::create_variant, whose error is passed on.
ToolResult create_variant(Editor& editor, const Json& args) {
    design_core::Document& doc = editor.document;
    auto component = read_component(editor, args);
    if (!component) return design_core::err(std::move(component).error());
    const components::Props props = read_props(args, "variant");
    // read_component gives only the id of a component that has a main, which is why the optional
    // is dereferenced untested.
    const NodeId main = *components::main_of(doc, *component);
    // A top-level main gets its new variant 40 px to its right; a nested one next to it in its parent.
    design_core::Point at = doc.get(main)->parent ? design_core::Point{} : doc.root_position(main);
    // The layout box, when there is one, replaces the stored root position: a main at x 100 with
    // width 200 puts the variant at x 340 and the same y. Without a box the point stays at the
    // main's own root position.
    if (const design_core::LayoutBox* box = editor.layout->get(main); box && !doc.get(main)->parent)
        at = {design_core::ops::round2(box->rect.x + box->rect.w + 40), design_core::ops::round2(box->rect.y)};
    auto made = components::create_variant(doc, *component, props, at.x, at.y);
    if (!made) return design_core::err(std::move(made).error());
    editor.mark_agent_touched({made->node});
    editor.changed();
    // The properties shown are read back from the new layer, so the answer tells what the document
    // now holds rather than what was asked for.
    return text_data("Created variant " + made->component + " {" +
                                   components::format_props(components::variant_props(doc, made->node)) + "} as " +
                                   summary(editor, made->node),
                               component_object(doc, made->component, made->node));
}

// Applies the same properties to each instance. The component id that each switch returns is
// collected in loop order, so entry i of `component_ids` belongs to entry i of `node_ids`.
ToolResult set_variant(Editor& editor, const Json& args) {
    design_core::Document& doc = editor.document;
    auto ids = read_instances(editor, args);
    if (!ids) return design_core::err(std::move(ids).error());
    const components::Props props = read_props(args, "variant");
    if (props.empty()) return design_core::err(std::string(R"(variant is required, e.g. {"state": "selected"})"));
    Json followed = Json::array();
    for (NodeId id : *ids) {
        auto switched = components::switch_variant(doc, id, props);
        if (!switched) return design_core::err(std::move(switched).error());
        followed.push_back(*switched);
    }
    editor.mark_agent_touched(*ids);
    editor.changed();
    Json data = Json::object();
    data["node_ids"] = id_list(*ids);
    data["component_ids"] = std::move(followed);
    return text_data("Switched " + std::to_string(ids->size()) + " instance(s) to {" +
                                   components::format_props(props) + "}.",
                               std::move(data));
}

// The instance is first made at a canvas position and then, if a parent was given, moved into it.
// Without a parent it stays at that position.
ToolResult create_instance(Editor& editor, const Json& args) {
    design_core::Document& doc = editor.document;
    auto component = read_component(editor, args);
    if (!component) return design_core::err(std::move(component).error());
    auto parent = arg_id(editor, args, "parent_id");
    if (!parent) return design_core::err(std::move(parent).error());
    // These two refusals depend on the parent alone, so they are settled before an instance is
    // made.
    if (*parent) {
        if (!design_core::ops::is_container(*doc.get(**parent)))
            return design_core::err(parent->value().to_string() + " cannot contain children");
        if (auto refusal = components::insertion_refusal(doc, **parent)) return design_core::err(std::move(*refusal));
    }
    // The coordinates count only as a pair: with x but no y, both are ignored and the next free
    // position is used. With a parent the point is temporary, as the offsets are removed after the
    // move.
    const std::optional<float> x = arg_number(args, "x"), y = arg_number(args, "y");
    const design_core::Point at = x && y ? design_core::Point{*x, *y}
                                         : design_core::ops::next_free_position(doc.roots(), editor.layout->results());
    auto made = components::create_instance(doc, *component, at.x, at.y);
    if (!made) return design_core::err(std::move(made).error());
    if (*parent) {
        const NodeId subtree[] = {*made};
        // This check takes the new layer as input, so unlike insertion_refusal it can't run until
        // the instance exists.
        if (auto refusal = components::cycle_refusal(doc, subtree, **parent)) return design_core::err(std::move(*refusal));
        // arg_index drops negative and fractional numbers, so such an index has the same effect as
        // leaving it out.
        if (!doc.move_node(*made, **parent, arg_index(args, "index"), {}))
            return design_core::err("the instance can't go inside " + parent->value().to_string());
        // Inside a frame it flows with its siblings rather than keeping a canvas place.
        if (design_core::Node* node = doc.node_mut(*made))
            for (const char* property : {"position", "top", "right", "bottom", "left"}) node->style.remove(property);
    }
    editor.mark_agent_touched({*made});
    editor.changed();
    Json data = Json::object();
    data["node_id"] = made->to_string();
    data["component_id"] = *component;
    return text_data("Created instance " + summary(editor, *made) + " of " + *component,
                               std::move(data));
}

// read_instances has accepted every id before the first detach, so a list with one wrong id
// detaches nothing.
ToolResult detach_instance(Editor& editor, const Json& args) {
    auto ids = read_instances(editor, args);
    if (!ids) return design_core::err(std::move(ids).error());
    for (NodeId id : *ids) components::detach(editor.document, id);
    editor.mark_agent_touched(*ids);
    editor.changed();
    Json data = Json::object();
    data["node_ids"] = id_list(*ids);
    return text_data("Detached " + std::to_string(ids->size()) + " instance(s): " + joined(*ids),
                               std::move(data));
}

// Follows the same steps as detach_instance, including the check of the full list before the first
// change; only the core operation differs.
ToolResult reset_instance(Editor& editor, const Json& args) {
    auto ids = read_instances(editor, args);
    if (!ids) return design_core::err(std::move(ids).error());
    for (NodeId id : *ids) components::reset(editor.document, id);
    editor.mark_agent_touched(*ids);
    editor.changed();
    Json data = Json::object();
    data["node_ids"] = id_list(*ids);
    return text_data("Reset " + std::to_string(ids->size()) + " instance(s): " + joined(*ids),
                               std::move(data));
}

}  // namespace olvik::mcp_tools
