/*
 * Finds how far a dragged rectangle or edge must shift for its lines to meet those of nearby
 * rectangles, and which guides show the matches. Both constructors fill the targets first and end
 * with `index()`, because the queries search only the sorted line lists it builds. `snap_move`,
 * `snap_edge` and `guides` take a slightly wide range from `near` and then apply their own
 * tolerance. A line's order number leads back to its rectangle and settles ties. The queries
 * change nothing, so a resize builds one set at its first step and reuses it for the later ones.
 */
#include "app/canvas/gestures/snapping.h"

#include <algorithm>
#include <array>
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

// The size comes from the far edges: {0, 0, 10, 10} and {20, 5, 10, 10} give {0, 0, 30, 15}.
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

// Halves away from zero.
float round_whole(float v) {
    return std::round(v);
}

}  // namespace

SnapSet::SnapSet(std::vector<Rect> targets, Rect moving) : targets_(std::move(targets)), moving_(moving) {
    index();
}

// A layer without a layout box adds nothing. With no layout at all there are no targets, so every
// query leaves its input unsnapped.
SnapSet::SnapSet(const Editor& editor, std::span<const NodeId> moving_ids) {
    const design_core::Document& doc = editor.document;
    const design_core::LayoutEngine* layout = editor.layout.get();
    auto box_of = [&](NodeId id) { return layout ? layout->get(id) : nullptr; };
    // The union of the moving layers' boxes.
    std::optional<Rect> united;
    for (NodeId id : moving_ids) {
        if (const design_core::LayoutBox* box = box_of(id))
            united = united ? unite(*united, box->rect) : box->rect;
    }
    moving_ = united.value_or(Rect{});
    // The first moving layer decides: its parent and siblings, or the other top-level layers.
    auto add_if_target = [&](NodeId id) {
        const design_core::Node* node = doc.get(id);
        // A moving layer must not be a target: its own box at the press would pull it back to
        // where it started.
        if (!node || node->hidden || listed(moving_ids, id)) return;
        if (const design_core::LayoutBox* box = box_of(id)) targets_.push_back(box->rect);
    };
    const design_core::Node* first = moving_ids.empty() ? nullptr : doc.get(moving_ids.front());
    if (first && first->parent) {
        const NodeId parent = *first->parent;
        if (const design_core::LayoutBox* box = box_of(parent)) {
            // The parent goes in before its children, so its lines have the lower order numbers
            // and win ties.
            targets_.push_back(box->rect);
            // The content box: borders and paddings taken off (top, right, bottom, left).
            const auto& b = box->border;
            const auto& p = box->padding;
            // A box 100 wide at x 0 with borders of 1 and paddings of 10 gives a content box at x
            // 11, 78 wide. The size stops at 0 when borders and paddings exceed the box.
            const Rect content{box->rect.x + b[3] + p[3], box->rect.y + b[0] + p[0],
                               std::max(0.0f, box->rect.w - b[1] - b[3] - p[1] - p[3]),
                               std::max(0.0f, box->rect.h - b[0] - b[2] - p[0] - p[2])};
            if (content != box->rect) targets_.push_back(content);
        }
        for (NodeId child : doc.children(parent)) add_if_target(child);
    } else {
        for (NodeId root : doc.roots()) add_if_target(root);
    }
    index();
}

void SnapSet::index() {
    xs_.clear();
    ys_.clear();
    xs_.reserve(targets_.size() * 3);
    ys_.reserve(targets_.size() * 3);
    for (std::size_t i = 0; i < targets_.size(); ++i) {
        const Lines x = lines_x(targets_[i]), y = lines_y(targets_[i]);
        // Dividing by 3 gives the target and the remainder its line: order 7 is the centre of
        // target 2.
        const auto order = std::uint32_t(i * 3);
        xs_.insert(xs_.end(), {{x.start, order}, {x.centre, order + 1}, {x.end, order + 2}});
        ys_.insert(ys_.end(), {{y.start, order}, {y.centre, order + 1}, {y.end, order + 2}});
    }
    // Equal values may end up in any sequence, so the queries compare `order` themselves on a tie.
    auto by_value = [](const Line& a, const Line& b) { return a.value < b.value; };
    std::sort(xs_.begin(), xs_.end(), by_value);
    std::sort(ys_.begin(), ys_.end(), by_value);
}

namespace {

// The lines whose values lie within `reach` of `at` (a unit more, so that the callers' own tests decide).
template <typename Line>
std::pair<typename std::vector<Line>::const_iterator, typename std::vector<Line>::const_iterator> near(
    const std::vector<Line>& lines, float at, float reach) {
    auto below = [](const Line& l, float v) { return l.value < v; };
    auto above = [](float v, const Line& l) { return v < l.value; };
    return {std::lower_bound(lines.begin(), lines.end(), at - reach - 1, below),
            std::upper_bound(lines.begin(), lines.end(), at + reach + 1, above)};
}

}  // namespace

Point SnapSet::snap_move(Point movement, float zoom) const {
    // Dividing by the zoom keeps the pull the same distance on screen: at zoom 2 it covers half as
    // many canvas units.
    const float t = kSnapDistance / zoom;
    auto snap_axis = [&](float d, const std::vector<Line>& lines, Lines (*of)(Rect)) {
        const Lines m = of(moving_);
        const float moved[] = {m.start + d, m.centre + d, m.end + d};
        // The nine differences per target, in order: each target line onto the moving start, centre, end.
        std::optional<Pull> best;
        for (std::uint64_t k = 0; k < 3; ++k) {
            const auto [from, to] = near(lines, moved[k], t);
            for (auto line = from; line != to; ++line) {
                const float diff = line->value - moved[k];
                if (std::abs(diff) > t) continue;
                const Pull pull{diff, std::uint64_t(line->order) * 3 + k};
                if (!best || std::abs(diff) < std::abs(best->d) ||
                    (std::abs(diff) == std::abs(best->d) && pull.order < best->order))
                    best = pull;
            }
        }
        // Returns the whole movement, not the correction, and rounds it only when something
        // pulled. With a movement of 32.4 and a best difference of 0.6, the result is 33.
        return best ? round_whole(d + best->d) : d;
    };
    return Point{snap_axis(movement.x, xs_, lines_x), snap_axis(movement.y, ys_, lines_y)};
}

// Returns the correction to add to `edge`, or 0 when no line is in reach. It is not rounded;
// `resize_step` rounds the rectangle after adding it.
float SnapSet::snap_edge(float edge, bool along_x, float zoom) const {
    const float t = kSnapDistance / zoom;
    const std::vector<Line>& lines = along_x ? xs_ : ys_;
    std::optional<Pull> best;
    const auto [from, to] = near(lines, edge, t);
    for (auto line = from; line != to; ++line) {
        const float diff = line->value - edge;
        if (std::abs(diff) > t) continue;
        if (!best || std::abs(diff) < std::abs(best->d) ||
            (std::abs(diff) == std::abs(best->d) && line->order < best->order))
            best = Pull{diff, line->order};
    }
    return best ? best->d : 0;
}

// `r` is the rectangle as already placed, so guides show alignments whether or not snapping caused
// them.
std::vector<Guide> SnapSet::guides(Rect r) const {
    // The target lines within 0.5 of one of the rectangle's lines: (target, 0 vertical or 1 horizontal,
    // which line), so that they come out in target order, vertical ones first.
    std::vector<std::array<std::uint32_t, 3>> hits;
    auto collect = [&](const std::vector<Line>& lines, Lines of, std::uint32_t axis) {
        for (float at : {of.start, of.centre, of.end}) {
            const auto [from, to] = near(lines, at, 0.5f);
            for (auto line = from; line != to; ++line) {
                if (std::abs(line->value - at) < 0.5f)
                    hits.push_back({line->order / 3, axis, line->order % 3});
            }
        }
    };
    collect(xs_, lines_x(r), 0);
    collect(ys_, lines_y(r), 1);
    std::sort(hits.begin(), hits.end());
    hits.erase(std::unique(hits.begin(), hits.end()), hits.end());
    std::vector<Guide> out;
    out.reserve(hits.size());
    for (const auto& [i, axis, which] : hits) {
        const Rect& target = targets_[i];
        if (axis == 0) {
            const Lines tx = lines_x(target);
            const float x = which == 0 ? tx.start : which == 1 ? tx.centre : tx.end;
            // The guide lies on the target's line and spans both rectangles: a target from y 0 to
            // 50 and `r` from 80 to 100 give 0 to 100.
            out.push_back(Guide{x, std::min(target.y, r.y), std::max(target.y + target.h, r.y + r.h), true});
        } else {
            const Lines ty = lines_y(target);
            const float y = which == 0 ? ty.start : which == 1 ? ty.centre : ty.end;
            out.push_back(Guide{y, std::min(target.x, r.x), std::max(target.x + target.w, r.x + r.w), false});
        }
    }
    return out;
}

}  // namespace olvik::canvas
