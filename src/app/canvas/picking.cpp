#include "app/canvas/picking.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace olvik::canvas {

using design_core::Document;
using design_core::NodeId;

namespace {

// The node's ancestors from its top-level node down, then the node.
std::vector<NodeId> hit_chain(const Document& doc, NodeId id) {
    std::vector<NodeId> chain = doc.ancestors(id);
    chain.push_back(id);
    return chain;
}

bool on(const std::vector<NodeId>& chain, NodeId id) {
    return std::find(chain.begin(), chain.end(), id) != chain.end();
}

}  // namespace

bool is_artboard_with_children(const Document& doc, NodeId id) {
    const design_core::Node* node = doc.get(id);
    if (!node || node->parent) return false;
    const std::vector<NodeId>* children = node->content.child_ids();
    return children && !children->empty();
}

std::optional<NodeId> hit(const Editor& editor, design_core::Point canvas_point) {
    if (!editor.layout) return std::nullopt;
    return editor.layout->hit_test(editor.document, {}, canvas_point.x, canvas_point.y);
}

std::optional<NodeId> pick(const Editor& editor, NodeId hit_node, bool deep) {
    const Document& doc = editor.document;
    if (!doc.get(hit_node)) return std::nullopt;
    if (deep) return hit_node;
    const std::vector<NodeId> chain = hit_chain(doc, hit_node);
    // Keep the selected level.
    for (NodeId selected : editor.selection) {
        if (!on(chain, selected)) continue;
        const design_core::Node* node = doc.get(selected);
        if (node->parent) return selected;
        if (!is_artboard_with_children(doc, selected)) return selected;
    }
    // The sibling level: the chain element that shares a selected node's parent.
    for (NodeId selected : editor.selection) {
        const design_core::Node* node = doc.get(selected);
        if (!node || !node->parent) continue;
        for (NodeId element : chain) {
            const design_core::Node* n = doc.get(element);
            if (n && n->parent == node->parent) return element;
        }
    }
    // The default level.
    const NodeId top = chain.front();
    if (!is_artboard_with_children(doc, top)) return top;
    if (hit_node == top) return std::nullopt;
    return chain[1];
}

std::optional<NodeId> frame_at(const Editor& editor, design_core::Point canvas_point) {
    if (!editor.layout) return std::nullopt;
    const Document& doc = editor.document;
    const std::vector<NodeId>& roots = doc.roots();
    for (auto it = roots.rbegin(); it != roots.rend(); ++it) {
        const std::optional<NodeId> hit_node =
            editor.layout->hit_node(doc, *it, {}, canvas_point.x, canvas_point.y);
        if (!hit_node) continue;
        for (const design_core::Node* node = doc.get(*hit_node); node;
             node = node->parent ? doc.get(*node->parent) : nullptr) {
            if (node->content.child_ids()) return node->id;
        }
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<NodeId> label_hit(const Editor& editor, design_core::Point view_point) {
    if (!editor.layout) return std::nullopt;
    const Document& doc = editor.document;
    const Camera& c = editor.camera;
    const std::vector<NodeId>& roots = doc.roots();
    for (auto it = roots.rbegin(); it != roots.rend(); ++it) {
        const design_core::Node* node = doc.get(*it);
        if (!node || node->hidden || node->locked) continue;
        const std::vector<NodeId>* children = node->content.child_ids();
        if (!children || (children->empty() && !node->name)) continue;
        const design_core::LayoutBox* box = editor.layout->get(*it);
        if (!box) continue;
        const float left = box->rect.x * c.zoom + c.pan_x;
        const float top = box->rect.y * c.zoom + c.pan_y - 20;
        const float width = std::max(box->rect.w * c.zoom, 40.f);
        if (left <= view_point.x && view_point.x <= left + width && top <= view_point.y &&
            view_point.y <= top + 18) {
            return *it;
        }
    }
    return std::nullopt;
}

std::optional<SizeHandle> handle_at(const Editor& editor, design_core::Point view_point) {
    if (editor.selection.empty() || editor.tool != Tool::Move) return std::nullopt;
    const Document& doc = editor.document;
    for (NodeId id : editor.selection) {
        const design_core::Node* node = doc.get(id);
        if (node && node->locked) return std::nullopt;
        for (NodeId above : doc.ancestors(id)) {
            if (const design_core::Node* a = doc.get(above); a && a->locked) return std::nullopt;
        }
    }
    const std::optional<design_core::Rect> bounds = editor.selection_bounds();
    if (!bounds) return std::nullopt;
    const Camera& c = editor.camera;
    const float left = bounds->x * c.zoom + c.pan_x, top = bounds->y * c.zoom + c.pan_y;
    const float w = bounds->w * c.zoom, h = bounds->h * c.zoom;
    const float centre = left + w / 2, right = left + w, middle = top + h / 2, bottom = top + h;
    // Not near when either side is not a number.
    const auto near = [](float a, float b) { return std::abs(a - b) <= 8; };
    struct Zone {
        float column, row;
        SizeHandle handle;
    };
    const bool small = w < 24 || h < 24;
    const std::vector<Zone> zones =
        small ? std::vector<Zone>{{right, middle, SizeHandle::Right},
                                  {right, bottom, SizeHandle::BottomRight},
                                  {centre, bottom, SizeHandle::Bottom}}
              : std::vector<Zone>{
                    {left, top, SizeHandle::TopLeft},         {centre, top, SizeHandle::Top},
                    {right, top, SizeHandle::TopRight},       {right, middle, SizeHandle::Right},
                    {right, bottom, SizeHandle::BottomRight}, {centre, bottom, SizeHandle::Bottom},
                    {left, bottom, SizeHandle::BottomLeft},   {left, middle, SizeHandle::Left}};
    for (const Zone& z : zones) {
        if (near(view_point.x, z.column) && near(view_point.y, z.row)) return z.handle;
    }
    return std::nullopt;
}

std::optional<NodeId> drill(const Editor& editor, NodeId hit_node) {
    const Document& doc = editor.document;
    if (!doc.get(hit_node)) return std::nullopt;
    const std::vector<NodeId> chain = hit_chain(doc, hit_node);
    for (NodeId selected : editor.selection) {
        const auto at = std::find(chain.begin(), chain.end(), selected);
        if (at == chain.end()) continue;
        if (at + 1 == chain.end()) return std::nullopt;
        return *(at + 1);
    }
    return std::nullopt;
}

}  // namespace olvik::canvas
