// The tools that edit many layers in one call: properties and attributes, texts, names, wrapping
// siblings in a frame and dissolving frames.

#include <algorithm>
#include <array>

#include "app/mcp_tools/embed_local_images.h"
#include "app/mcp_tools/families.h"
#include "design-core/components/components.h"
#include "design-core/compute/computed.h"
#include "design-core/css/value.h"
#include "design-core/html/parse.h"
#include "design-core/ops/insert.h"
#include "design-core/ops/style.h"
#include "design-core/ops/wrap.h"

namespace olvik::mcp_tools {

using design_core::NodeId;

namespace {

// Attributes the design file writes from the layer itself; setting them as attributes would contradict it.
constexpr std::array<std::string_view, 10> file_attributes = {
    "data-id", "data-name", "data-hidden", "data-locked", "data-text",
    "data-inline", "data-canvas-x", "data-canvas-y", "data-page", "style",
};
// apply_update refuses these names in an update's attributes but silently skips them when they
// arrive on a pasted <svg> element. The names come from the components module, so a new one there
// must be added to this list, and the array size raised with it.
constexpr std::array<std::string_view, 5> component_attributes = {
    design_core::components::COMPONENT_ATTR, design_core::components::INSTANCE_ATTR,
    design_core::components::SET_ATTR, design_core::components::VARIANT_ATTR, design_core::components::OVERRIDES_ATTR,
};

// An HTML attribute name as the writer can print it back: no white space, quotes, `<`, `>`, `/`, `=`
// or control characters (HTML §13.1.2.3).
bool is_attribute_name(std::string_view name) {
    if (name.empty() || name.size() > 256) return false;
    // The cast to unsigned keeps bytes above 0x7f, as in UTF-8 names, out of the control range; as
    // signed char they would be negative and fall under the 0x20 test.
    return std::none_of(name.begin(), name.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u <= 0x20 || u == 0x7f || c == '"' || c == '\'' || c == '<' || c == '>' || c == '/' || c == '=';
    });
}

bool listed(std::span<const std::string_view> names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// "updates[2]: " before the errors of one element, so the agent sees which one failed.
std::string at(std::size_t i) { return "updates[" + std::to_string(i) + "]: "; }

// The result points into the caller's arguments and is valid only as long as they are. A missing,
// non-array or empty list gives the same error, so callers can count on at least one element.
ArgResult<const Json*> read_updates(const Json& args) {
    auto found = args.is_object() ? args.find("updates") : args.end();
    if (!args.is_object() || found == args.end() || !found->is_array() || found->empty())
        return design_core::err(std::string("updates is required"));
    return &*found;
}

// Two levels are unwrapped: the outer result fails when the id cannot be read, the inner optional
// is empty when node_id was not given. Both errors get the updates[i] prefix.
ArgResult<NodeId> read_update_id(const Editor& editor, const Json& update, std::size_t i) {
    if (!update.is_object()) return design_core::err(at(i) + "each update must be an object");
    auto id = arg_id(editor, update, "node_id");
    if (!id) return design_core::err(at(i) + std::move(id).error());
    if (!*id) return design_core::err(at(i) + "node_id is required");
    return **id;
}

// The layer's new markup: the children of an <svg>, or a whole <svg> element whose attributes merge
// into the layer's. Both read through the HTML importer so the layer holds what an import would.
ArgResult<Json> read_svg(std::string_view markup) {
    const std::string_view trimmed = design_core::trim_ws(markup);
    // Children without an <svg> around them are wrapped so that both forms reach the parser as one
    // element: <path d="M0 0"/> becomes <svg><path d="M0 0"/></svg>. The test ignores case, so
    // <SVG counts as a whole element.
    const bool whole = trimmed.size() >= 4 && design_core::ascii_iequals(trimmed.substr(0, 4), "<svg");
    const std::string html = whole ? std::string(trimmed) : "<svg>" + std::string(trimmed) + "</svg>";
    std::vector<design_core::ParsedNode> parsed = design_core::html::parse_html(html);
    // Two <svg> elements side by side parse to two nodes and are refused here; a single element of
    // another kind fails the Vector test below.
    if (parsed.size() != 1) return design_core::err(std::string("svg_markup must be one <svg> element or its children"));
    const auto* vector = std::get_if<design_core::ParsedContent::Vector>(&parsed.front().content.payload);
    if (!vector) return design_core::err(std::string("svg_markup must be one <svg> element or its children"));
    Json out = Json::object();
    out["markup"] = vector->markup;
    Json attributes = Json::object();
    // Only an <svg> the caller wrote hands over attributes; the wrapper added above says nothing
    // about the layer, so its attributes stay as they were.
    if (whole)
        for (const auto& [name, value] : parsed.front().attributes) attributes[name] = value;
    out["attributes"] = std::move(attributes);
    return out;
}

void set_attribute(design_core::Document& doc, NodeId id, std::string_view name, std::optional<std::string_view> value) {
    design_core::components::set_attr(doc, id, name, value);
}

// One element of `updates`: every property it names, in the order the schema lists them.
ArgResult<design_core::Unit> apply_update(Editor& editor, const Json& update, std::size_t i, NodeId id) {
    // Each step writes straight into the document and the first error returns at once, so steps
    // and updates before it have already been applied when the error comes back. The update must
    // be an object, which read_update_id has checked.
    design_core::Document& doc = editor.document;
    if (auto name = arg_str(update, "name")) {
        auto renamed = design_core::ops::rename(doc, id, *name);
        if (!renamed) return design_core::err(at(i) + renamed.error().message);
    }
    // One loop serves both flags through pointers to members. The node is opened for writing only
    // when the value differs, so setting hidden to true on a hidden layer leaves it untouched.
    for (auto [key, flag] : {std::pair{"hidden", &design_core::Node::hidden}, std::pair{"locked", &design_core::Node::locked}})
        if (auto value = arg_bool(update, key); value && doc.get(id)->*flag != *value) doc.node_mut(id)->*flag = *value;
    if (auto found = update.find("attributes"); found != update.end() && found->is_object()) {
        for (const auto& [name, value] : found->items()) {
            if (!is_attribute_name(name)) return design_core::err(at(i) + "`" + name + "` is not an attribute name");
            if (listed(component_attributes, name))
                return design_core::err(at(i) + "`" + name + "` is reserved for components; use the component tools");
            // This test has to stand before the file_attributes one, which also lists style: here
            // the agent is pointed to update_styles, there it would read about name, hidden and
            // locked.
            if (name == "style") return design_core::err(at(i) + "set styles with update_styles, not the style attribute");
            if (listed(file_attributes, name))
                return design_core::err(at(i) + "`" + name + "` is kept by the design itself; use name, hidden or locked");
            // An image layer holds its source in its content, which image_src below replaces; on
            // layers of other kinds src is set like an ordinary attribute.
            if (name == "src" && doc.get(id)->kind() == design_core::NodeKind::Image)
                return design_core::err(at(i) + "set an image's source with image_src");
            // Numbers and booleans are refused rather than converted: a width of 3 must come as
            // "3". A null goes on as an absent value.
            if (value.is_string())
                set_attribute(doc, id, name, value.get_ref<const std::string&>());
            else if (value.is_null())
                set_attribute(doc, id, name, std::nullopt);
            else
                return design_core::err(at(i) + "the value of `" + name + "` must be a text or null");
        }
    }
    if (auto src = arg_str(update, "image_src")) {
        if (doc.get(id)->kind() != design_core::NodeKind::Image)
            return design_core::err(at(i) + id.to_string() + " is not an image layer");
        // The source can be dereferenced because the kind was checked just above. An equal source
        // leaves the content as it is.
        if (*doc.get(id)->content.image_src() != *src) doc.node_mut(id)->content = design_core::Content::image(std::string(*src));
    }
    if (auto markup = arg_str(update, "svg_markup")) {
        if (doc.get(id)->kind() != design_core::NodeKind::Svg)
            return design_core::err(at(i) + id.to_string() + " is not a vector layer");
        auto svg = read_svg(*markup);
        if (!svg) return design_core::err(at(i) + std::move(svg).error());
        // The markup replaces the layer's whole content, while the attributes below merge one by
        // one, so those the new <svg> does not name keep their values.
        doc.node_mut(id)->content = design_core::Content::svg((*svg)["markup"].get<std::string>());
        // Reserved or unprintable names are skipped here instead of failing the update, since
        // pasted markup may well carry them: viewBox passes these checks, data-id does not.
        for (const auto& [name, value] : (*svg)["attributes"].items())
            if (is_attribute_name(name) && !listed(component_attributes, name) && !listed(file_attributes, name))
                set_attribute(doc, id, name, value.get<std::string>());
    }
    return design_core::Unit{};
}

// AD-HOC: a frame that wraps items of a flex column stacks them as a flex column of its own; it takes
// over the column's row gap and cross-axis alignment so that the items stay where they were drawn.
void keep_column_spacing(Editor& editor, NodeId parent, NodeId frame) {
    // The column's values come from the layout as it stands when wrap_in_frame calls this, before
    // its ensure_layout. A parent without computed values leaves the frame as the wrap made it.
    const design_core::Computed* column = editor.layout->computed(parent);
    const design_core::Node* node = editor.document.get(frame);
    // Spacing is copied only when the wrap gave the frame display: flex itself; on any other frame
    // row-gap and align-items would not stack the items the same way.
    if (!column || !node || node->style.get("display") != "flex") return;
    const bool flex = column->display == design_core::Display::Flex || column->display == design_core::Display::InlineFlex;
    const bool vertical = column->flex_direction == design_core::FlexDirection::Column ||
                          column->flex_direction == design_core::FlexDirection::ColumnReverse;
    if (!flex || !vertical) return;
    std::vector<std::pair<std::string, std::string>> spacing;
    const box_layout::LengthPercentage& gap = column->layout.gap.height;
    // Only a fixed, non-zero length is carried over: a gap of 12.5 becomes row-gap: 12.5px. A
    // percentage is left out, because it would resolve against the new frame and not the column.
    if (gap.kind == box_layout::LengthPercentage::Kind::Length && gap.value != 0)
        spacing.emplace_back("row-gap", design_core::fmt_num(gap.value) + "px");
    // In a flex container normal behaves as stretch, so neither value needs a declaration; center
    // or flex-end does, or the items would lose their place across the column.
    if (column->align_items != design_core::Align::Normal && column->align_items != design_core::Align::Stretch)
        spacing.emplace_back("align-items", column->align_items.to_css());
    // The result is dropped on purpose: when the spacing cannot be set, the wrap still stands and
    // the call goes on.
    if (!spacing.empty()) (void)design_core::ops::set_styles(editor.document, frame, spacing);
}

}  // namespace

// The updates run in the order given, each through read_update_id and apply_update, and the first
// error ends the call. Only after the last one are the pictures embedded and the editor told of
// the change. A layer named in two updates is changed twice and counted twice in the answer.
ToolResult update_nodes(Editor& editor, const Json& args, LocalImages& images) {
    auto updates = read_updates(args);
    if (!updates) return design_core::err(std::move(updates).error());
    std::vector<NodeId> updated;
    std::vector<NodeId> pictures;
    for (std::size_t i = 0; i < (*updates)->size(); ++i) {
        const Json& update = (**updates)[i];
        auto id = read_update_id(editor, update, i);
        if (!id) return design_core::err(std::move(id).error());
        auto applied = apply_update(editor, update, i, *id);
        if (!applied) return design_core::err(std::move(applied).error());
        updated.push_back(*id);
        // apply_update has succeeded by now, so a layer added here is known to be an image.
        if (arg_str(update, "image_src")) pictures.push_back(*id);
    }
    // Local picture files are copied into the document, as write_html does, so they may go away.
    Json warnings = Json::array();
    // An unreadable picture is a warning and not an error: the layer keeps its new source and the
    // other updates stand.
    for (const std::string& source : embed_local_images(editor, pictures, images))
        warnings.push_back("`" + source + "` is not a readable image");
    editor.mark_agent_touched(updated);
    editor.changed();
    std::string text = "Updated " + std::to_string(updated.size()) + " layer(s).";
    // The text is built from the warnings before they are moved into the data below; the other way
    // round the loop would find nothing to print.
    if (!warnings.empty()) {
        text += "\nWarnings:";
        for (const Json& warning : warnings) text += "\n" + warning.get<std::string>();
    }
    Json data = Json::object();
    data["node_ids"] = id_list(updated);
    data["warnings"] = std::move(warnings);
    return text_data(std::move(text), std::move(data));
}

// Takes the same updates list as update_nodes, but text is required in every element, so one
// without it fails the call instead of being skipped.
ToolResult set_texts(Editor& editor, const Json& args) {
    auto updates = read_updates(args);
    if (!updates) return design_core::err(std::move(updates).error());
    std::vector<NodeId> updated;
    for (std::size_t i = 0; i < (*updates)->size(); ++i) {
        const Json& update = (**updates)[i];
        auto id = read_update_id(editor, update, i);
        if (!id) return design_core::err(std::move(id).error());
        const std::optional<std::string_view> text = arg_str(update, "text");
        if (!text) return design_core::err(at(i) + "text is required");
        auto set = design_core::ops::set_text(editor.document, *id, *text);
        if (!set) return design_core::err(at(i) + set.error().message);
        updated.push_back(*id);
    }
    editor.mark_agent_touched(updated);
    editor.changed();
    Json data = Json::object();
    data["node_ids"] = id_list(updated);
    return text_data("Set the text of " + std::to_string(updated.size()) + " layer(s).", std::move(data));
}

// Follows set_texts step by step with name in place of text. The renamed layers are not marked as
// touched by the agent, as the other tools here do with theirs; only the general change is
// announced.
ToolResult rename_nodes(Editor& editor, const Json& args) {
    auto updates = read_updates(args);
    if (!updates) return design_core::err(std::move(updates).error());
    std::vector<NodeId> renamed;
    for (std::size_t i = 0; i < (*updates)->size(); ++i) {
        const Json& update = (**updates)[i];
        auto id = read_update_id(editor, update, i);
        if (!id) return design_core::err(std::move(id).error());
        const std::optional<std::string_view> name = arg_str(update, "name");
        if (!name) return design_core::err(at(i) + "name is required");
        auto done = design_core::ops::rename(editor.document, *id, *name);
        if (!done) return design_core::err(at(i) + done.error().message);
        renamed.push_back(*id);
    }
    editor.changed();
    Json data = Json::object();
    data["node_ids"] = id_list(renamed);
    return text_data("Renamed " + std::to_string(renamed.size()) + " layer(s).", std::move(data));
}

// The steps depend on each other: the parent is noted, the layers are wrapped, the column's
// spacing is copied, the optional name is set, and the layout is brought up to date for the
// answer.
ToolResult wrap_in_frame(Editor& editor, const Json& args) {
    auto ids = arg_ids(editor, args, "node_ids");
    if (!ids) return design_core::err(std::move(ids).error());
    if (ids->empty()) return design_core::err(std::string("node_ids is required"));
    const design_core::Node* first = editor.document.get(ids->front());
    // The parent must be read before the wrap, since afterwards the first layer sits inside the
    // new frame. It is empty for a layer without a parent, and then there is no column to copy
    // spacing from.
    const std::optional<NodeId> parent = first->parent;
    auto frame = design_core::ops::wrap_in_frame(editor.document, editor.layout->results(), *ids);
    if (!frame) return design_core::err(frame.error().message);
    if (parent) keep_column_spacing(editor, *parent, *frame);
    // The name is optional, but one that is given and refused fails the call, although the frame
    // is already in the document.
    if (auto name = arg_str(args, "name")) {
        auto renamed = design_core::ops::rename(editor.document, *frame, *name);
        if (!renamed) return design_core::err(renamed.error().message);
    }
    editor.mark_agent_touched({*frame});
    editor.changed();
    // The answer's summary includes the frame's size, so the new frame has to be laid out first.
    // The other tools here answer with ids and counts and do without this step.
    editor.ensure_layout();
    Json data = Json::object();
    data["node_id"] = frame->to_string();
    data["node_ids"] = id_list(*ids);
    return text_data("Wrapped " + std::to_string(ids->size()) + " layer(s) in " +
                                   summary(editor, *frame),
                               std::move(data));
}

// Dissolves the frames one after another in the order given and gathers the layers each one lets
// go. All of them end up in one list, which is marked, returned as data and written out in the
// text.
ToolResult ungroup(Editor& editor, const Json& args) {
    auto ids = arg_ids(editor, args, "node_ids");
    if (!ids) return design_core::err(std::move(ids).error());
    if (ids->empty()) return design_core::err(std::string("node_ids is required"));
    std::vector<NodeId> released;
    for (NodeId frame : *ids) {
        // The ids were read before any frame was dissolved, so one may be gone by its turn: with
        // n5 listed twice, the first round removes it and the second stops here with an error that
        // names it.
        if (!editor.document.contains(frame))
            return design_core::err(frame.to_string() + " was removed by an earlier ungroup of this call");
        auto children = design_core::ops::ungroup(editor.document, editor.layout->results(), frame);
        if (!children) return design_core::err(children.error().message);
        released.insert(released.end(), children->begin(), children->end());
    }
    editor.mark_agent_touched(released);
    editor.changed();
    Json data = Json::object();
    data["node_ids"] = id_list(released);
    // The count is of the ids asked for, not of the layers released; frames that held nothing give
    // "none" in place of an empty list.
    return text_data("Ungrouped " + std::to_string(ids->size()) + " frame(s); their layers: " +
                                   (released.empty() ? std::string("none") : joined(released)),
                               std::move(data));
}

}  // namespace olvik::mcp_tools
