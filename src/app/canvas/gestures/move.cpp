#include "app/canvas/gestures/move.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "app/canvas/canvas_view.h"
#include "app/canvas/gestures/drop.h"
#include "app/canvas/gestures/gesture.h"
#include "design-core/compute/layout_style.h"
#include "design-core/ops/geometry.h"
#include "design-core/ops/insert.h"

namespace olvik::canvas {

using design_core::Dim;
using design_core::Document;
using design_core::Longhand;
using design_core::Node;
using design_core::NodeId;
using design_core::Point;

namespace {

bool listed(std::span<const NodeId> ids, NodeId id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

std::optional<float> px_of(const Dim* length) {
    if (!length || !length->is(Dim::Kind::Px)) return std::nullopt;
    return length->number();
}

bool is_top_level_here(const Document& doc, NodeId id) {
    const std::vector<NodeId>& roots = doc.roots();
    return std::find(roots.begin(), roots.end(), id) != roots.end();
}

bool inside(design_core::Rect box, Point p) {
    return box.x <= p.x && p.x <= box.x + box.w && box.y <= p.y && p.y <= box.y + box.h;
}

bool flex_or_grid(const Editor& e, NodeId id) {
    const design_core::Computed* computed = e.layout ? e.layout->computed(id) : nullptr;
    return computed && design_core::is_flex_or_grid(computed->display);
}

// The moved nodes move together through a flex or grid parent's flow: one parent for all, none of them
// taken out of the flow.
std::optional<NodeId> flow_group_parent(const Editor& e, std::span<const NodeId> ids) {
    const Document& doc = e.document;
    if (ids.empty()) return std::nullopt;
    std::optional<NodeId> parent;
    for (NodeId id : ids) {
        const Node* node = doc.get(id);
        if (!node || !node->parent || design_core::ops::is_out_of_flow(node->style)) return std::nullopt;
        if (parent && *parent != *node->parent) return std::nullopt;
        parent = node->parent;
    }
    if (!flex_or_grid(e, *parent)) return std::nullopt;
    return parent;
}

std::vector<NodeId> nodes_of(std::span<const MoveItem> items) {
    std::vector<NodeId> ids;
    ids.reserve(items.size());
    for (const MoveItem& item : items) ids.push_back(item.node);
    return ids;
}

}  // namespace

HistoryMark HistoryMark::of(const Document& doc) {
    return HistoryMark{doc.checkpoints(), doc.undo_steps().size()};
}

bool HistoryMark::holds(const Document& doc) const {
    return doc.checkpoints() == checkpoints && doc.undo_steps().size() == undo_depth;
}

bool is_artboard(const Document& doc, NodeId id) {
    const Node* node = doc.get(id);
    if (!node || node->parent) return false;
    const std::vector<NodeId>* children = node->content.child_ids();
    return children && (!children->empty() || node->name.has_value());
}

std::vector<MoveItem> prepare_move(Editor& e, std::span<const MoveItem> items, bool duplicate) {
    Editor::Update update(e);
    Document& doc = e.document;
    // The drag's undo step.
    doc.checkpoint();
    // The moved nodes, without repeats and without nodes whose ancestor moves too.
    std::vector<NodeId> ids = design_core::ops::normalize_selection(doc, nodes_of(items));
    // Alt moves copies, selected in place of their sources, which stay.
    if (duplicate) {
        ids = design_core::ops::duplicate(doc, ids, 0, 0);
        e.select(ids);
        e.ensure_layout();
    }
    // Flex and grid children that move together keep moving through their parent's flow.
    const std::optional<NodeId> group_parent = flow_group_parent(e, ids);
    // Placements.
    std::vector<MoveItem> prepared;
    for (NodeId id : ids) {
        const Node* node = doc.get(id);
        if (!node) continue;
        if (!node->parent) {
            const Point at = doc.root_position(id);
            prepared.push_back(MoveItem{id, Placement::Root, at.x, at.y});
            continue;
        }
        const bool out_of_flow = design_core::ops::is_out_of_flow(node->style);
        const std::optional<float> left = px_of(node->style.left());
        const std::optional<float> top = px_of(node->style.top());
        if (out_of_flow && left && top) {
            prepared.push_back(MoveItem{id, Placement::Offset, *left, *top});
        } else if (!out_of_flow && group_parent == node->parent) {
            prepared.push_back(MoveItem{id, Placement::InFlow, 0, 0});
        } else {
            // NOTE: a node that is not laid out yet stays as it is and moves from (0, 0).
            if (e.layout) (void)design_core::ops::make_absolute(doc, e.layout->results(), id);
            const Node* now = doc.get(id);
            prepared.push_back(MoveItem{id, Placement::Offset, px_of(now->style.left()).value_or(0),
                                        px_of(now->style.top()).value_or(0)});
        }
    }
    e.changed();
    return prepared;
}

std::optional<DropTarget> drag_move(Editor& e, std::span<const MoveItem> items, Point movement,
                                    Point pointer) {
    Editor::Update update(e);
    Document& doc = e.document;
    // Positions.
    for (const MoveItem& item : items) {
        const Point at{item.start_x + movement.x, item.start_y + movement.y};
        if (item.placement == Placement::Root) {
            if (is_top_level_here(doc, item.node) && doc.root_position(item.node) != at)
                doc.set_root_position(item.node, at);
        } else if (item.placement == Placement::Offset) {
            const Node* node = doc.get(item.node);
            if (!node) continue;
            if (px_of(node->style.left()) == at.x && px_of(node->style.top()) == at.y) continue;
            design_core::Style& style = doc.node_mut(item.node)->style;
            design_core::ops::put_px(style, Longhand::Left, at.x);
            design_core::ops::put_px(style, Longhand::Top, at.y);
        }
    }
    // Flow reordering: the first in-flow item and every later one, within their parent's box.
    const auto first_flow = std::find_if(items.begin(), items.end(),
                                         [](const MoveItem& m) { return m.placement == Placement::InFlow; });
    if (first_flow != items.end()) {
        std::vector<NodeId> group{first_flow->node};
        for (auto it = first_flow + 1; it != items.end(); ++it)
            if (it->placement == Placement::InFlow) group.push_back(it->node);
        const Node* first = doc.get(group.front());
        const design_core::LayoutBox* box =
            first && first->parent && e.layout ? e.layout->get(*first->parent) : nullptr;
        if (box && inside(box->rect, pointer)) reorder_group_in_flow(e, group, *first->parent, pointer);
    }
    // Drop target.
    std::optional<DropTarget> target = find_drop_target(e, items, pointer);
    e.changed();
    return target;
}

std::optional<DropTarget> find_drop_target(const Editor& e, std::span<const MoveItem> items, Point pointer) {
    const Document& doc = e.document;
    // Artboards are never reparented.
    const MoveItem* first = nullptr;
    for (const MoveItem& item : items) {
        if (!is_artboard(doc, item.node)) {
            first = &item;
            break;
        }
    }
    if (!first) return std::nullopt;
    // The present parent.
    const Node* first_node = doc.get(first->node);
    const std::optional<NodeId> current = first_node ? first_node->parent : std::nullopt;
    // 5, first: while a flow child's pointer stays inside its parent the drag reorders there, whatever
    // lies under the pointer, so nothing is searched.
    const bool in_flow =
        std::any_of(items.begin(), items.end(), [](const MoveItem& m) { return m.placement == Placement::InFlow; });
    if (in_flow && current && e.layout) {
        if (const design_core::LayoutBox* box = e.layout->get(*current); box && inside(box->rect, pointer))
            return std::nullopt;
    }
    // The frontmost top-level node hit, moved layers and their subtrees passed over.
    std::unordered_set<NodeId> moved;
    for (const MoveItem& item : items) moved.insert(item.node);
    const auto skip = [&](NodeId id) { return moved.contains(id); };
    DropTarget target;  // the canvas unless a container is found
    if (e.layout) {
        const std::vector<NodeId>& roots = doc.roots();
        for (auto root = roots.rbegin(); root != roots.rend(); ++root) {
            const std::optional<NodeId> hit = e.layout->hit_node(doc, *root, skip, pointer.x, pointer.y);
            if (!hit) continue;
            for (std::optional<NodeId> up = hit; up; up = doc.get(*up)->parent) {
                const Node* node = doc.get(*up);
                if (design_core::ops::is_container(*node) && !moved.contains(*up)) {
                    target.container = *up;
                    break;
                }
            }
            break;
        }
    }
    // Its own parent is no target.
    if (target.container == current) return std::nullopt;
    return target;
}

void reorder_group_in_flow(Editor& e, std::span<const NodeId> group, NodeId parent, Point pointer) {
    Document& doc = e.document;
    const std::vector<NodeId> children(doc.children(parent).begin(), doc.children(parent).end());
    auto past = [&](NodeId child) { return pointer_past(e, parent, child, pointer) == true; };
    if (group.size() == 1) {
        const NodeId n = group.front();
        // One more than the place of the last sibling the pointer is past, among all children.
        std::size_t g = 0;
        for (std::size_t j = 0; j < children.size(); ++j)
            if (children[j] != n && past(children[j])) g = j + 1;
        const std::size_t v = doc.index_in_parent(n).value_or(0);
        const std::size_t to = v < g ? g - 1 : g;
        if (to != v) doc.move_node(n, parent, g, {});
        return;
    }
    std::vector<NodeId> others, moving;
    for (NodeId child : children) (listed(group, child) ? moving : others).push_back(child);
    std::size_t k = 0;
    for (std::size_t j = 0; j < others.size(); ++j)
        if (past(others[j])) k = j + 1;
    std::vector<NodeId> order(others.begin(), others.begin() + std::ptrdiff_t(k));
    order.insert(order.end(), moving.begin(), moving.end());
    order.insert(order.end(), others.begin() + std::ptrdiff_t(k), others.end());
    if (order == children) return;
    for (std::size_t j = 0; j < order.size(); ++j) {
        if (doc.index_in_parent(order[j]) != j) doc.move_node(order[j], parent, j, {});
    }
}

void close_drag_step(Editor& e, const std::optional<HistoryMark>& mark) {
    Document& doc = e.document;
    if (!mark || !mark->holds(doc)) return;
    // Positions written back to where they began change nothing, though they were written.
    if (doc.unchanged_since_checkpoint(true)) doc.discard_checkpoint();
}

// ---- The view's drag ----

std::optional<Move> Move::begin(const Editor& e, std::optional<NodeId> click_select, bool duplicate, Point at) {
    Move move;
    move.duplicate = duplicate;
    move.start = at;
    move.current = at;
    move.click_select = click_select;
    // Locked layers stay; with none left and nothing to select at the release there is no gesture.
    for (NodeId id : e.selection) {
        if (!e.is_locked(id)) move.items.push_back(MoveItem{id});
    }
    if (move.items.empty() && !click_select) return std::nullopt;
    return move;
}

void Move::move(const GestureContext& cx, Point, Point at) {
    Editor& e = cx.editor;
    if (!dragging && within_click(e.camera, start, at)) return;
    Move* move = this;
    // The first move past the threshold prepares the drag; the snap targets stay for all of it.
    if (!move->dragging) {
        move->dragging = true;
        const bool duplicate = move->duplicate;
        const std::vector<MoveItem> pressed = move->items;
        std::vector<MoveItem> prepared = prepare_move(e, pressed, duplicate);
        const HistoryMark mark = HistoryMark::of(e.document);
        move = cx.still<Move>();
        if (!move) return;
        move->items = std::move(prepared);
        move->history = mark;
        const std::vector<NodeId> ids = nodes_of(move->items);
        cx.snap = SnapSet(e, ids);
    }
    // The movement in whole canvas units, halves away from zero.
    move->current = at;
    Point movement{std::round(at.x - move->start.x), std::round(at.y - move->start.y)};
    // Snapping, unless every layer moves through a flow or Control is held.
    cx.guides.clear();
    const bool free = std::any_of(move->items.begin(), move->items.end(),
                                  [](const MoveItem& m) { return m.placement != Placement::InFlow; });
    if (free && !cx.modifiers.control && cx.snap) {
        movement = cx.snap->snap_move(movement, e.camera.zoom);
        const design_core::Rect m = cx.snap->moving();
        cx.guides = cx.snap->guides(design_core::Rect{m.x + movement.x, m.y + movement.y, m.w, m.h});
    }
    const std::vector<MoveItem> items = move->items;
    const std::optional<DropTarget> target = drag_move(e, items, movement, at);
    if (Move* still = cx.still<Move>()) still->drop_target = target;
}

void Move::end(const GestureContext& cx) const {
    Editor& e = cx.editor;
    if (!dragging) {
        if (click_select) e.select({*click_select});
        return;
    }
    Editor::Update update(e);
    if (drop_target) {
        const Point delta{current.x - start.x, current.y - start.y};
        drop_items(e, *drop_target, items, current, delta);
    }
    close_drag_step(e, history);
}

}  // namespace olvik::canvas
