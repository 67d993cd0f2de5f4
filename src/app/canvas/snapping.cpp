#include "app/canvas/snapping.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace olvik::canvas {

using design_core::NodeId;
using design_core::Point;
using design_core::Rect;

namespace {

bool listed(std::span<const NodeId> ids, NodeId id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

Rect unite(Rect a, Rect b) {
    const float x = std::min(a.x, b.x), y = std::min(a.y, b.y);
    return Rect{x, y, std::max(a.x + a.w, b.x + b.w) - x, std::max(a.y + a.h, b.y + b.h) - y};
}

// A rectangle's start, centre and end on one axis.
struct Lines {
    float start, centre, end;
};

Lines lines_x(Rect r) {
    return {r.x, r.x + r.w * 0.5f, r.x + r.w};
}
Lines lines_y(Rect r) {
    return {r.y, r.y + r.h * 0.5f, r.y + r.h};
}

// The smallest difference within `t` of those offered in order; a later one wins only when strictly smaller.
struct Best {
    float t;
    std::optional<float> best;
    void offer(float d) {
        if (std::abs(d) <= t && (!best || std::abs(d) < std::abs(*best))) best = d;
    }
};

// Halves away from zero.
float round_whole(float v) {
    return std::round(v);
}

}  // namespace

SnapSet::SnapSet(const Editor& editor, std::span<const NodeId> moving_ids) {
    const design_core::Document& doc = editor.document;
    const design_core::LayoutEngine* layout = editor.layout.get();
    auto box_of = [&](NodeId id) { return layout ? layout->get(id) : nullptr; };
    // 1. The union of the moving layers' boxes.
    std::optional<Rect> united;
    for (NodeId id : moving_ids) {
        if (const design_core::LayoutBox* box = box_of(id))
            united = united ? unite(*united, box->rect) : box->rect;
    }
    moving = united.value_or(Rect{});
    // 2. The first moving layer decides: its parent and siblings, or the other top-level layers.
    auto add_if_target = [&](NodeId id) {
        const design_core::Node* node = doc.get(id);
        if (!node || node->hidden || listed(moving_ids, id)) return;
        if (const design_core::LayoutBox* box = box_of(id)) targets.push_back(box->rect);
    };
    const design_core::Node* first = moving_ids.empty() ? nullptr : doc.get(moving_ids.front());
    if (first && first->parent) {
        const NodeId parent = *first->parent;
        if (const design_core::LayoutBox* box = box_of(parent)) {
            targets.push_back(box->rect);
            // The content box: borders and paddings taken off (top, right, bottom, left).
            const auto& b = box->border;
            const auto& p = box->padding;
            const Rect content{box->rect.x + b[3] + p[3], box->rect.y + b[0] + p[0],
                               std::max(0.0f, box->rect.w - b[1] - b[3] - p[1] - p[3]),
                               std::max(0.0f, box->rect.h - b[0] - b[2] - p[0] - p[2])};
            if (content != box->rect) targets.push_back(content);
        }
        for (NodeId child : doc.children(parent)) add_if_target(child);
        return;
    }
    for (NodeId root : doc.roots()) add_if_target(root);
}

Point SnapSet::snap_move(Point movement, float zoom) const {
    const float t = kSnapDistance / zoom;
    auto snap_axis = [&](float d, Lines (*lines)(Rect)) {
        const Lines m = lines(moving);
        const float m1 = m.start + d, m2 = m.centre + d, m3 = m.end + d;
        Best best{t, std::nullopt};
        for (const Rect& target : targets) {
            const Lines l = lines(target);
            for (float line : {l.start, l.centre, l.end}) {
                best.offer(line - m1);
                best.offer(line - m2);
                best.offer(line - m3);
            }
        }
        return best.best ? round_whole(d + *best.best) : d;
    };
    return Point{snap_axis(movement.x, lines_x), snap_axis(movement.y, lines_y)};
}

float SnapSet::snap_edge(float edge, bool along_x, float zoom) const {
    Best best{kSnapDistance / zoom, std::nullopt};
    for (const Rect& target : targets) {
        const Lines l = along_x ? lines_x(target) : lines_y(target);
        best.offer(l.start - edge);
        best.offer(l.centre - edge);
        best.offer(l.end - edge);
    }
    return best.best.value_or(0);
}

std::vector<Guide> SnapSet::guides(Rect r) const {
    std::vector<Guide> out;
    auto near = [](Lines of, float line) {
        return std::abs(of.start - line) < 0.5f || std::abs(of.centre - line) < 0.5f ||
               std::abs(of.end - line) < 0.5f;
    };
    const Lines rx = lines_x(r), ry = lines_y(r);
    for (const Rect& target : targets) {
        const Lines tx = lines_x(target), ty = lines_y(target);
        for (float x : {tx.start, tx.centre, tx.end}) {
            if (near(rx, x))
                out.push_back(
                    Guide{x, std::min(target.y, r.y), std::max(target.y + target.h, r.y + r.h), true});
        }
        for (float y : {ty.start, ty.centre, ty.end}) {
            if (near(ry, y))
                out.push_back(
                    Guide{y, std::min(target.x, r.x), std::max(target.x + target.w, r.x + r.w), false});
        }
    }
    return out;
}

}  // namespace olvik::canvas
