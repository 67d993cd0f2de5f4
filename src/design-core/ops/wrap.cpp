/*
 * Puts sibling layers into a new frame and takes a frame apart again, keeping layers at their
 * laid-out places where they are positioned freely. Both operations read boxes from a layout that
 * does not change during the edit, so a box can still be read after its node has moved.
 * Coordinates there are canvas ones, and each `left` or `top` is found by subtracting the origin
 * of the new containing block. Refusals come before the first change to the document.
 */
#include "design-core/ops/wrap.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "design-core/components/guards.h"
#include "design-core/css/value.h"
#include "design-core/ops/geometry.h"
#include "design-core/ops/insert.h"
#include "design-core/ops/style.h"
#include "design-core/style/theme.h"

namespace design_core::ops {

namespace {

// The smallest rectangle around the boxes added. Boxes (10, 20, 100, 50) and (60, 0, 100, 30) give
// edges 10, 0, 160 and 70, so the result is (10, 0, 150, 70). The edges start unset rather than at
// 0, which would otherwise pull the rectangle towards the canvas origin.
struct Bounds {
    std::optional<float> left, top, right, bottom;

    void add(const Rect& r) {
        keep(left, r.x, true);
        keep(top, r.y, true);
        keep(right, r.x + r.w, false);
        keep(bottom, r.y + r.h, false);
    }
    Rect rect() const {
        // With no boxes added, this gives an empty rectangle at (0, 0).
        const float x = left.value_or(0);
        const float y = top.value_or(0);
        return {x, y, right.value_or(x) - x, bottom.value_or(y) - y};
    }

  private:
    static void keep(std::optional<float>& slot, float v, bool smallest) {
        // Each edge skips NaN by itself, so a box with an unusable width still counts for its
        // left, top and bottom.
        if (std::isnan(v)) return;
        if (!slot || (smallest ? v < *slot : v > *slot)) slot = v;
    }
};

// A node's laid-out box, or an empty box at (0, 0) when it has none.
Rect box_of(const LayoutResults& layout, NodeId id) {
    auto box = layout.get(id);
    return box ? box->border_box : Rect{};
}

Point padding_origin_of(const Document& doc, const LayoutResults& layout, NodeId node) {
    // The origin belongs to the containing block, which need not be `node` itself. Without a box
    // for it, canvas coordinates are used as they are.
    auto box = layout.get(containing_block(doc, layout, node));
    return box ? box->padding_origin() : Point{};
}

bool is_inherited_frame_property(std::string_view name) {
    return std::find(INHERITED_TEXT_PROPERTIES.begin(), INHERITED_TEXT_PROPERTIES.end(), name) !=
           INHERITED_TEXT_PROPERTIES.end();
}

// Levels in a subtree, its top included.
std::size_t height_of(const Document& doc, NodeId id) {
    std::size_t deepest = 0;
    // A stack of its own replaces recursion, and each entry carries its level. A node without
    // children gives 1.
    std::vector<std::pair<NodeId, std::size_t>> stack{{id, 1}};
    while (!stack.empty()) {
        auto [current, level] = stack.back();
        stack.pop_back();
        deepest = std::max(deepest, level);
        for (NodeId child : doc.children(current)) stack.emplace_back(child, level + 1);
    }
    return deepest;
}

// Stores the declarations the node's own style lacks. True when one of them holds a var() call.
bool take_missing(Style& style, const Declarations& declarations) {
    bool tokens = false;
    for (const auto& [name, value] : declarations) {
        if (style.get(name)) continue;
        style.set(name, value);
        tokens = tokens || find_var(value).has_value();
    }
    return tokens;
}

// Pins a moved node at a laid-out place given relative to its new containing block.
void pin(Style& style, bool container, Point at, float width) {
    put_absolute(style);
    put_px(style, Longhand::Left, at.x);
    put_px(style, Longhand::Top, at.y);
    // An old `right` or `bottom` was measured from another containing block, and together with
    // `left` or `top` it could stretch the node.
    style.remove("right");
    style.remove("bottom");
    // A width that follows the container would change with the new parent, so the laid-out width
    // is written down.
    if (container && width_follows_container(style)) put_px(style, Longhand::Width, width);
}

bool is_flex_or_grid(const std::string& display) {
    return display == "flex" || display == "inline-flex" || display == "grid" || display == "inline-grid";
}

}  // namespace

OpResult<NodeId> wrap_in_frame(Document& doc, const LayoutResults& layout, std::span<const NodeId> ids) {
    const std::vector<NodeId> selection = normalize_selection(doc, ids);
    if (selection.empty()) return err(OpError("nothing to wrap"));
    // Canvas roots have no parent, and those empty values compare equal, so roots can be wrapped
    // together.
    const std::optional<NodeId> parent = doc.get(selection.front())->parent;
    for (NodeId id : selection) {
        if (doc.get(id)->parent != parent) return err(OpError("only siblings can be wrapped together"));
    }
    // No override record can hold a frame added inside an instance, nor layers moved into it.
    for (NodeId id : selection) {
        if (auto refusal = components::structural_edit_refusal(doc, id)) return err(OpError(std::move(*refusal)));
    }
    // AD-HOC: the frame adds a level; refuse before changing anything rather than leave some of the
    // nodes outside it at the document's nesting limit.
    const std::size_t base = parent ? doc.ancestors(*parent).size() + 2 : 1;
    // `base` counts the levels down to and including the new frame. Under a parent that is a
    // canvas root it is 0 + 2, so a single layer with no children would sit at level 3.
    for (NodeId id : selection) {
        if (base + height_of(doc, id) > MAX_NESTING) {
            return err(OpError("the layers would nest more than " + std::to_string(MAX_NESTING) + " deep"));
        }
    }

    Bounds bounds;
    std::optional<std::size_t> index;
    for (NodeId id : selection) {
        if (auto box = layout.get(id)) bounds.add(box->border_box);
        // The frame takes the place of the foremost selected sibling in child order.
        if (auto i = doc.index_in_parent(id)) index = index ? std::min(*index, *i) : *i;
    }
    const Rect b = bounds.rect();
    // Canvas roots are always free. Under a parent, a single layer still in the flow is enough to
    // choose the flex column instead.
    const bool free = !parent || std::all_of(selection.begin(), selection.end(),
                                             [&](NodeId id) { return is_out_of_flow(doc.get(id)->style); });

    if (!free) {
        Style style;
        style.set("display", "flex");
        style.set("flex-direction", "column");
        const NodeId frame = doc.create("div", std::move(style), Content::children());
        doc.attach(frame, parent, index, {});
        // The layers go in one after the other in selection order and keep their own styles, so
        // the column lays them out.
        for (NodeId id : selection) doc.move_node(id, frame, std::nullopt, {});
        return frame;
    }

    Style style;
    // Either position makes the frame the containing block of the layers placed inside it.
    style.set("position", parent ? "absolute" : "relative");
    // Absolutely positioned children add nothing to a parent's automatic size, so the frame needs
    // its size written out.
    style.set("width", px_text(b.w));
    style.set("height", px_text(b.h));
    if (parent) {
        // With the parent's padding origin at (100, 50) and the bounds at (130, 90), the frame
        // gets `left` 30 and `top` 40.
        const Point o = padding_origin_of(doc, layout, *parent);
        style.set("left", px_text(b.x - o.x));
        style.set("top", px_text(b.y - o.y));
    }
    const NodeId frame = doc.create("div", std::move(style), Content::children());
    doc.attach(frame, parent, index, {b.x, b.y});
    for (NodeId id : selection) {
        const Rect box = box_of(layout, id);
        doc.move_node(id, frame, std::nullopt, {});
        Node* node = doc.node_mut(id);
        put_absolute(node->style);
        // The frame has no border, so its padding origin is the corner of the bounds. A layer at x
        // 150 in bounds starting at 130 gets `left` 20.
        put_px(node->style, Longhand::Left, box.x - b.x);
        put_px(node->style, Longhand::Top, box.y - b.y);
        node->style.remove("right");
        node->style.remove("bottom");
        if (is_container(*node) && !node->style.width()) put_px(node->style, Longhand::Width, box.w);
    }
    return frame;
}

OpResult<std::vector<NodeId>> ungroup(Document& doc, const LayoutResults& layout, NodeId frame) {
    const Node* node = doc.get(frame);
    if (!node) return err(OpError::no_node(frame));
    const std::span<const NodeId> kids_view = doc.children(frame);
    // A copy is needed because the view shows the document's own child list, which the moves below
    // change.
    const std::vector<NodeId> kids(kids_view.begin(), kids_view.end());
    if (kids.empty()) return err(OpError("frame has no children"));
    // The children leave the frame: inside an instance no override record could hold that.
    if (auto refusal = components::structural_edit_refusal(doc, kids.front())) {
        return err(OpError(std::move(*refusal)));
    }
    const std::size_t i = doc.index_in_parent(frame).value_or(0);
    std::vector<NodeId> tokened;

    if (const std::optional<NodeId> parent = node->parent) {
        const auto parent_style = layout.computed(*parent);
        // Children may stay in the flow if the frame was in it, or if the parent is a flex or grid
        // container that can lay them out as items. Otherwise they are pinned where they were
        // drawn.
        const bool in_flow =
            !is_out_of_flow(node->style) || (parent_style && is_flex_or_grid(parent_style->display));
        Declarations inherited;
        // Only the frame's own inherited properties need handing down; ancestors above it still
        // reach the children after the move.
        for (auto& declaration : node->style.declarations()) {
            if (is_inherited_frame_property(declaration.first)) inherited.push_back(std::move(declaration));
        }
        const Point o = padding_origin_of(doc, layout, *parent);
        for (std::size_t k = 0; k < kids.size(); ++k) {
            const NodeId child = kids[k];
            const Rect box = box_of(layout, child);
            // Child `k` goes to `i + k`, just before the frame, so the children keep their order
            // in its old place.
            doc.move_node(child, parent, i + k, {});
            Node* moved = doc.node_mut(child);
            if (take_missing(moved->style, inherited)) tokened.push_back(child);
            // An absolute child's offsets were measured from its old containing block, so it is
            // pinned anew even when its siblings stay in the flow. A box at (150, 90) with origin
            // (100, 50) gives `left` 50 and `top` 40.
            if (!in_flow || is_out_of_flow(moved->style)) {
                pin(moved->style, is_container(*moved), {box.x - o.x, box.y - o.y}, box.w);
            }
        }
    } else {
        for (std::size_t k = 0; k < kids.size(); ++k) {
            const NodeId child = kids[k];
            const Rect box = box_of(layout, child);
            // This has to be read before the move, because a canvas root has no ancestors left to
            // inherit from.
            const Declarations inherited = inherited_style(doc, child).declarations();
            doc.move_node(child, std::nullopt, i + k, {round2(box.x), round2(box.y)});
            Node* moved = doc.node_mut(child);
            if (take_missing(moved->style, inherited)) tokened.push_back(child);
            // A canvas root's place is the point given to `move_node`, so offsets from its time
            // inside the frame must not remain.
            for (const char* inset : {"position", "left", "top", "right", "bottom"})
                moved->style.remove(inset);
            if (is_container(*moved) && width_follows_container(moved->style)) {
                put_px(moved->style, Longhand::Width, box.w);
            }
        }
    }
    // The frame goes last, once it is empty, so no child is removed with it.
    doc.remove(frame);
    // NOTE: a taken-over var() text is stored as written; resolving it keeps it drawn with its
    // token's value.
    if (!tokened.empty()) doc.resolve_tokens(tokened);
    return kids;
}

}  // namespace design_core::ops
