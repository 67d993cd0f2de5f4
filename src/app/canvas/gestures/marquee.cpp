#include "app/canvas/gestures/marquee.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "app/canvas/gestures/gesture.h"

namespace olvik::canvas {

Rect marquee_rect(const Marquee& m) {
    return Rect{std::min(m.start.x, m.current.x), std::min(m.start.y, m.current.y),
                std::abs(m.current.x - m.start.x), std::abs(m.current.y - m.start.y)};
}

void Marquee::move(const GestureContext& cx, Point, Point at) {
    current = at;
    select(cx.editor);
    cx.changed();
}

void Marquee::end(const GestureContext& cx) const {
    if (click_select && within_click(cx.editor.camera, start, current)) cx.editor.select({*click_select});
}

void Marquee::select(Editor& e) const {
    if (!e.layout) return;
    const Rect rect = marquee_rect(*this);
    // The hits are distinct; only the base can hold them already.
    const std::unordered_set<NodeId> in_base(base.begin(), base.end());
    std::vector<NodeId> next = base;
    for (NodeId id : e.layout->nodes_in_rect(e.document, scope, rect)) {
        if (!in_base.contains(id)) next.push_back(id);
    }
    e.select(std::move(next));
}

}  // namespace olvik::canvas
