/*
 * Turns layers and tool results into the text and JSON that tools answer with. A layer's one-line
 * summary is the building block of the indented text tree, while the JSON tree is built from a
 * fuller record per layer; both trees walk the children recursively and stop at a depth limit,
 * giving a child count there. Names, text and hierarchy come from the document, sizes and display
 * modes from the editor's current layout, so layers without layout data simply lack those parts.
 */
#include "app/mcp_tools/format.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "design-core/base/check.h"
#include "design-core/style/style.h"

namespace olvik::mcp_tools {

namespace {

using design_core::Node;
using design_core::NodeId;
using design_core::NodeKind;

// A layout value as JSON: widened without rounding; not finite: null.
ordered_json number(float value) {
    // JSON has no NaN or infinity. Widening is exact, so a float 0.1 shows up as
    // 0.10000000149011612.
    if (!std::isfinite(value)) return nullptr;
    return double(value);
}

// The first `count` Unicode scalar values of UTF-8 text.
std::string_view first_scalars(std::string_view text, std::size_t count) {
    std::size_t seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;  // a continuation byte
        // The cut is made only at the first byte of the next character, so a multi-byte character
        // is never split: "é" is two bytes but counts once.
        if (seen == count) return text.substr(0, i);
        ++seen;
    }
    return text;
}

// Newlines are replaced before the cut, so each one uses up three of the 60 characters and the
// preview stays on one line.
std::string text_preview(const std::string& text) {
    std::string flat;
    flat.reserve(text.size());
    for (char c : text) {
        if (c == '\n') {
            flat += " \u23CE ";
        } else {
            flat += c;
        }
    }
    return std::string(first_scalars(flat, 60));
}

const char* kind_key(NodeKind kind) {
    switch (kind) {
        case NodeKind::Frame: return "frame";
        case NodeKind::Text: return "text";
        case NodeKind::Image: return "image";
        case NodeKind::Svg: return "svg";
    }
    return "frame";
}

// A missing layer and a layer that can't hold children both count as 0.
std::size_t child_count(const Node* node) {
    if (node == nullptr) return 0;
    const auto* ids = node->content.child_ids();
    return ids ? ids->size() : 0;
}

void indent(std::size_t level, std::string& out) { out.append(2 * level, ' '); }

}  // namespace

Items text(std::string text) {
    Items items;
    items.push_back(ToolContent::text(std::move(text)));
    return items;
}

Items text_data(std::string text, ordered_json data) {
    Items items;
    items.push_back(ToolContent::text(std::move(text)));
    items.push_back(ToolContent::json(std::move(data)));
    return items;
}

// dump() throws on text that isn't valid UTF-8; catching it here turns that into an ordinary error
// result.
design_core::Result<std::string, std::string> pretty(const ordered_json& value) {
    try {
        return value.dump(2);
    } catch (const nlohmann::json::exception& e) {
        return design_core::err(std::string(e.what()));
    }
}

// Gives the same value twice, as indented text and as data, and fails if the text can't be
// written.
ToolResult structured(const ordered_json& value) {
    auto written = pretty(value);
    if (!written.ok()) return design_core::err(written.error());
    return text_data(std::move(written).value(), value);
}

// Halves round away from zero: 12.25 becomes 12.3 and -12.25 becomes -12.3.
double round_tenth(double value) { return std::round(value * 10) / 10; }

// A full line looks like n12 <div> "Card" 320×48 flex-row, and parts that don't apply are left
// out. An id without a layer gives just the id, so callers needn't check first.
std::string summary(const Editor& editor, NodeId id) {
    const Node* node = editor.document.get(id);
    if (node == nullptr) return id.to_string();
    // An empty tag is shown as #text.
    std::string line = id.to_string() + " <" + (node->tag.empty() ? std::string("#text") : node->tag) + ">";
    if (node->name) line += " \"" + *node->name + "\"";
    if (const design_core::LayoutBox* box = editor.layout->get(id)) {
        line += " " + fmt_num(float(round_tenth(box->rect.w))) + "\u00D7" + fmt_num(float(round_tenth(box->rect.h)));
    }
    if (const design_core::Computed* computed = editor.layout->computed(id)) {
        using Display = design_core::Display;
        using Direction = design_core::FlexDirection;
        const bool flex = computed->display == Display::Flex || computed->display == Display::InlineFlex;
        const bool column = computed->flex_direction == Direction::Column ||
                            computed->flex_direction == Direction::ColumnReverse;
        if (flex) {
            line += column ? " flex-col" : " flex-row";
        } else if (computed->display == Display::Grid || computed->display == Display::InlineGrid) {
            line += " grid";
        }
        if (computed->out_of_flow) line += " absolute";
    }
    if (node->hidden) line += " hidden";
    if (const std::string* text = node->content.text_value()) line += " \u2014 \"" + text_preview(*text) + "\"";
    return line;
}

// `limit` counts levels, but the starting layer gets its line even at 0. With limit 1 and three
// children the output is that line and an indented "… 3 children"; with limit 2 the children get
// lines of their own.
void tree(const Editor& editor, NodeId id, std::size_t level, std::size_t limit, std::string& out) {
    indent(level, out);
    out += summary(editor, id);
    out += '\n';
    const Node* node = editor.document.get(id);
    const auto* children = node ? node->content.child_ids() : nullptr;
    if (children == nullptr || children->empty()) return;
    if (level + 1 < limit) {
        for (NodeId child : *children) tree(editor, child, level + 1, limit, out);
        return;
    }
    indent(level + 1, out);
    out += "\u2026 " + std::to_string(children->size()) + " children\n";
}

// At depth 1 or 0 a layer carries `child_count`; above that it carries `children` instead, each
// described with one level less. Depth 2 therefore gives the layer, its children and how many
// children each of those has.
ordered_json tree_data(const Editor& editor, NodeId id, std::size_t depth) {
    const Node* node = editor.document.get(id);
    // NOTE: an id that names no layer is outside input here, so it gets a description of its own
    // instead of the summary's broken-invariant stop.
    if (node == nullptr) return ordered_json{{"id", id.to_string()}, {"child_count", 0}};
    ordered_json data = node_summary(editor, id);
    if (depth <= 1) {
        data["child_count"] = child_count(node);
        return data;
    }
    ordered_json children = ordered_json::array();
    // A layer that can't hold children still gets an empty `children` array when depth remains.
    if (const auto* ids = node->content.child_ids()) {
        for (NodeId child : *ids) children.push_back(tree_data(editor, child, depth - 1));
    }
    data["children"] = std::move(children);
    return data;
}

// The layer must exist, otherwise the check fails; tree_data tests for that before calling.
ordered_json node_summary(const Editor& editor, NodeId id) {
    const Node* node = editor.document.get(id);
    OLVIK_CHECK(node != nullptr, "existing node");
    ordered_json data = ordered_json::object();
    data["id"] = id.to_string();
    data["name"] = node->display_name();
    data["tag"] = node->tag;
    data["kind"] = kind_key(node->kind());
    data["parent"] = node->parent ? ordered_json(node->parent->to_string()) : ordered_json(nullptr);
    data["node_revision"] = node->version;
    data["hidden"] = node->hidden;
    data["locked"] = node->locked;
    const std::string* text = node->content.text_value();
    data["text"] = text ? ordered_json(*text) : ordered_json(nullptr);
    // Without a layout box the key is absent rather than null.
    if (const design_core::LayoutBox* box = editor.layout->get(id)) {
        data["box_on_canvas"] = ordered_json{{"x", number(box->rect.x)},
                                             {"y", number(box->rect.y)},
                                             {"width", number(box->rect.w)},
                                             {"height", number(box->rect.h)}};
    }
    return data;
}

// Groups the layers by property name, so a property set on many layers gives one warning instead
// of one per layer.
std::vector<std::string> unrendered(const Editor& editor, const std::vector<NodeId>& ids) {
    std::map<std::string, std::vector<NodeId>> found;  // byte order of the names
    for (NodeId id : ids) {
        const Node* node = editor.document.get(id);
        if (node == nullptr) continue;
        for (const auto& [name, value] : node->style.extras) {
            // Custom properties, whose names start with two hyphens, get no warning.
            if (name.size() >= 2 && name.compare(0, 2, "--") == 0) continue;
            if (design_core::is_rendered_extra(name)) continue;
            found[name].push_back(id);
        }
    }
    std::vector<std::string> warnings;
    for (const auto& [name, on] : found) {
        std::string list;
        // Names at most five layers: with seven, the text lists five ids and ends in "and 2 more".
        for (std::size_t i = 0; i < on.size() && i < 5; ++i) {
            if (i > 0) list += ", ";
            list += on[i].to_string();
        }
        if (on.size() > 5) list += " and " + std::to_string(on.size() - 5) + " more";
        warnings.push_back("`" + name + "` is preserved for export but not rendered (on " + list + ")");
    }
    return warnings;
}

}  // namespace olvik::mcp_tools
