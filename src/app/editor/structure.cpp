// Structural edits: deleting, nudging and restacking the selection, moving nodes under another parent,
// hiding and locking layers, placing a component instance and the stroke of vector layers.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <tuple>

#include "app/editor/editor.h"
#include "design-core/components/edit.h"
#include "design-core/css/value.h"
#include "design-core/ops/geometry.h"
#include "design-core/ops/insert.h"
#include "design-core/ops/style.h"
#include "design-core/vector/vector_node.h"

namespace olvik {

using design_core::NodeId;

namespace {

float round_px(float v) { return std::round(v); }

bool is_layout_display(const std::string& display) {
    return display == "flex" || display == "inline-flex" || display == "grid" || display == "inline-grid";
}

// The text with surrounding white space, then every trailing "px", removed.
std::string_view stroke_number(std::string_view value) {
    while (!value.empty() && std::isspace(static_cast<unsigned char>(value.front()))) value.remove_prefix(1);
    while (!value.empty() && std::isspace(static_cast<unsigned char>(value.back()))) value.remove_suffix(1);
    while (value.ends_with("px")) value.remove_suffix(2);
    return value;
}

}  // namespace

bool Editor::is_locked(NodeId id) const {
    const design_core::Node* node = document.get(id);
    if (!node) return false;
    if (node->locked) return true;
    for (NodeId up : document.ancestors(id))
        if (const design_core::Node* a = document.get(up); a && a->locked) return true;
    return false;
}

void Editor::delete_selection() {
    Update update(*this);
    if (selection.empty()) return;
    document.checkpoint();
    const std::vector<NodeId> taken = std::exchange(selection, {});
    for (NodeId id : design_core::ops::normalize_selection(document, taken)) document.remove(id);
    emit_event(EditorEvent::SelectionChanged);
    changed();
}

void Editor::nudge(float dx, float dy) {
    Update update(*this);
    if (selection.empty()) return;
    // Unlocked nodes that are free to move (canvas roots and out-of-flow children), each once.
    std::vector<NodeId> candidates;
    for (NodeId id : selection) {
        if (is_locked(id) || std::find(candidates.begin(), candidates.end(), id) != candidates.end()) continue;
        const design_core::Node* node = document.get(id);
        if (!node || !node->parent || design_core::ops::is_out_of_flow(node->style)) candidates.push_back(id);
    }
    // A node moves with a moving ancestor.
    std::vector<NodeId> moving;
    for (NodeId id : candidates)
        if (std::none_of(candidates.begin(), candidates.end(),
                         [&](NodeId other) { return document.is_ancestor(other, id); }))
            moving.push_back(id);
    // One checkpoint for the move; a move that changed nothing drops it.
    document.checkpoint();
    bool moved = false;
    for (NodeId id : moving) moved = design_core::ops::translate(document, id, dx, dy) || moved;
    if (moved)
        changed();
    else
        document.discard_checkpoint();
}

void Editor::reorder_selection(std::uint8_t direction) {
    Update update(*this);
    if (selection.empty() || direction > 3) return;
    document.checkpoint();
    std::vector<NodeId> list = design_core::ops::normalize_selection(document, selection);
    // Siblings in their stacking order, so each moves past the others only where the direction asks.
    auto key = [&](NodeId id) {
        const design_core::Node* node = document.get(id);
        std::optional<std::uint64_t> parent;
        if (node && node->parent) parent = node->parent->value;
        return std::make_tuple(parent, document.index_in_parent(id));
    };
    std::stable_sort(list.begin(), list.end(), [&](NodeId a, NodeId b) { return key(a) < key(b); });
    const auto step = static_cast<design_core::ops::Reorder>(direction);
    if (direction == 0 || direction == 2) {
        for (auto it = list.rbegin(); it != list.rend(); ++it) (void)design_core::ops::reorder(document, *it, step);
    } else {
        for (NodeId id : list) (void)design_core::ops::reorder(document, id, step);
    }
    changed();
}

void Editor::reparent(const std::vector<NodeId>& ids, std::optional<NodeId> parent, std::optional<std::size_t> index) {
    const design_core::ops::LayoutResults& results = layout->results();
    // Into a flex or grid container the nodes become its items.
    bool into_layout = false;
    if (parent)
        if (auto computed = results.computed(*parent)) into_layout = is_layout_display(computed->display);
    // The top-most nodes of the current page, each once.
    const std::vector<NodeId> list = design_core::ops::normalize_selection(document, ids);
    const NodeId parent_top = parent ? document.root_of(*parent) : NodeId{};
    for (NodeId n : list) {
        // No cycles.
        if (parent && (n == *parent || document.is_ancestor(n, *parent))) continue;
        // Where the node is laid out now.
        float x = 0, y = 0, width = 0;
        if (auto box = results.get(n)) {
            x = box->border_box.x;
            y = box->border_box.y;
            width = round_px(box->border_box.w);
        }
        const design_core::Node* node = document.get(n);
        // Leaving its top-level frame, it keeps the text styles it inherited there.
        if (node && node->parent && (!parent || document.root_of(n) != parent_top))
            design_core::ops::bake_inherited(document, n);
        // Whether the node was free to move where it stood.
        node = document.get(n);
        const bool free = !node || !node->parent || design_core::ops::is_out_of_flow(node->style);
        // The move, to the place it was laid out at.
        const design_core::Point at{round_px(x), round_px(y)};
        if (!document.move_node(n, parent, index, at)) continue;
        // The moved nodes stay together in list order.
        if (index) {
            const auto placed = document.index_in_parent(n);
            index = placed ? *placed + 1 : *index + 1;
        }
        // The new parent's containing block, which absolute offsets are measured from.
        design_core::Point origin{0, 0};
        if (parent) {
            const NodeId block = design_core::ops::containing_block(document, results, *parent);
            if (auto box = results.get(block)) origin = box->padding_origin();
        }
        // Its position: none inside a layout, absolute where it was free, canvas place at the top level.
        design_core::Node* moved = document.node_mut(n);
        if (!moved) continue;
        design_core::Style& style = moved->style;
        if (parent && into_layout) {
            for (const char* property : {"position", "top", "right", "bottom", "left"}) style.remove(property);
        } else if (parent && free) {
            design_core::ops::put_absolute(style);
            design_core::ops::put_px(style, design_core::Longhand::Left, round_px(x - origin.x));
            design_core::ops::put_px(style, design_core::Longhand::Top, round_px(y - origin.y));
            style.remove("right");
            style.remove("bottom");
        } else if (!parent) {
            for (const char* property : {"position", "top", "right", "bottom", "left"}) style.remove(property);
            const bool holds_children = moved->content.child_ids() && !moved->content.child_ids()->empty();
            if (holds_children && !style.has(design_core::Longhand::Width))
                design_core::ops::put_px(style, design_core::Longhand::Width, width);
        }
    }
}

namespace {

void toggle_flag(Editor& editor, const std::vector<NodeId>& ids, bool design_core::Node::*flag) {
    Editor::Update update(editor);
    if (ids.empty()) return;
    editor.document.checkpoint();
    bool value = false;
    for (NodeId id : ids)
        if (const design_core::Node* node = editor.document.get(id); node && !(node->*flag)) value = true;
    for (NodeId id : ids)
        if (editor.document.contains(id)) editor.document.node_mut(id)->*flag = value;
    editor.changed();
}

}  // namespace

void Editor::toggle_hidden(const std::vector<NodeId>& ids) { toggle_flag(*this, ids, &design_core::Node::hidden); }

void Editor::toggle_locked(const std::vector<NodeId>& ids) { toggle_flag(*this, ids, &design_core::Node::locked); }

void Editor::insert_instance(std::string_view component) {
    Update update(*this);
    document.checkpoint();
    const design_core::Point at = design_core::ops::next_free_position(document.roots(), layout->results());
    auto made = design_core::components::create_instance(document, component, at.x, at.y);
    if (!made) {
        document.revert_checkpoint();
        return;
    }
    changed();
    select({*made});
    zoom_to_fit(std::vector<NodeId>{*made});
}

void Editor::set_vector_paint(const std::vector<NodeId>& ids, std::string_view property, std::string_view value,
                              std::optional<std::string_view> key) {
    Update update(*this);
    std::vector<NodeId> vectors;
    for (NodeId id : ids)
        if (design_core::vector_node::is_vector(document, id)) vectors.push_back(id);
    if (vectors.empty()) return;
    const bool took = begin_edit(key);
    for (NodeId id : vectors) {
        if (property == "stroke-width") {
            const std::string_view number = stroke_number(value);
            float width = 0;
            auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), width);
            if (ec != std::errc() || end != number.data() + number.size() || number.empty()) continue;
            if (!(width >= 0)) width = 0;
            design_core::vector_node::restyle(document, id, "stroke-width", design_core::fmt_num(width));
        } else if (property == "dash") {
            const bool dashed = value == "dashed" || value == "dotted";
            design_core::vector_node::restyle(document, id, "data-dash",
                                         dashed ? std::optional<std::string_view>(value) : std::nullopt);
        } else if (property == "start" || property == "end") {
            const std::string attr = property == "start" ? "data-start" : "data-end";
            design_core::vector_node::restyle(document, id, attr,
                                         value == "arrow" ? std::optional<std::string_view>("arrow") : std::nullopt);
        } else {
            design_core::vector_node::set_paint(document, id, property, value);
        }
    }
    end_step(took);
}

}  // namespace olvik
