// Rectangle arithmetic and rounded clips.

#include "design-core/layout/hit_test.h"

#include <algorithm>
#include <cmath>

#include "design-core/document/document.h"
#include "design-core/layout/engine.h"
#include "design-core/layout/paint_order.h"

namespace design_core {

// A NaN operand gives way to the other one, whichever side it is on, and the result is NaN only
// when both are. With plain std::min the outcome would depend on the order of the operands.
float min_or_other(float a, float b) {
    if (std::isnan(a)) return b;
    if (std::isnan(b)) return a;
    return std::min(a, b);
}

// Same NaN rule as min_or_other; it also makes the clamp against 0 in rect_intersect turn a NaN
// size into 0.
float max_or_other(float a, float b) {
    if (std::isnan(a)) return b;
    if (std::isnan(b)) return a;
    return std::max(a, b);
}

// Joins by corners, so an empty rectangle still counts as a place: joining {10,10,5,5} with
// {0,0,0,0} gives {0,0,15,15}. Callers must start from a real box and leave out the parts that
// paint nothing.
Rect rect_join(Rect a, Rect b) {
    const float l = min_or_other(a.x, b.x);
    const float t = min_or_other(a.y, b.y);
    const float r = max_or_other(a.x + a.w, b.x + b.w);
    const float bo = max_or_other(a.y + a.h, b.y + b.h);
    return Rect{l, t, r - l, bo - t};
}

// Disjoint or merely touching rectangles give a zero size, not a negative one: {0,0,10,10} with
// {20,0,5,10} gives x 20 and width 0. The position still means something only if both sizes are
// above 0, which callers test.
Rect rect_intersect(Rect a, Rect b) {
    const float l = max_or_other(a.x, b.x);
    const float t = max_or_other(a.y, b.y);
    const float r = min_or_other(a.x + a.w, b.x + b.w);
    const float bo = min_or_other(a.y + a.h, b.y + b.h);
    return Rect{l, t, max_or_other(0.0f, r - l), max_or_other(0.0f, bo - t)};
}

namespace {

// Is the point at distances (dx, dy) from a corner's two edges cut away by radii (rx, ry)?
bool outside_corner(float rx, float ry, float dx, float dy) {
    // Only the rx by ry box at the corner can be cut, and a corner with either radius 0 is square.
    // A NaN fails the comparisons and so cuts nothing.
    if (!(rx > 0 && ry > 0 && dx < rx && dy < ry)) return false;
    // u and v are the distances from the centre of the corner's ellipse, in units of its radii.
    // With radii of 10, the point at (2, 2) gives 0.64 + 0.64 = 1.28 and is cut away, while (3, 3)
    // gives 0.98 and stays. The slack above 1 keeps points on the arc inside despite rounding.
    const float u = (rx - dx) / rx;
    const float v = (ry - dy) / ry;
    return u * u + v * v > 1.0001f;
}

}  // namespace

// The radii are pairs of a horizontal and a vertical radius, clockwise from the top left corner.
// Each corner is tested with the distances measured inwards from its own two edges.
bool RoundClip::contains(float x, float y) const {
    const float left = rect.x;
    const float top = rect.y;
    const float right = rect.x + rect.w;
    const float bottom = rect.y + rect.h;
    if (!(x >= left && y >= top && x <= right && y <= bottom)) return false;
    if (outside_corner(radii[0], radii[1], x - left, y - top)) return false;
    if (outside_corner(radii[2], radii[3], right - x, y - top)) return false;
    if (outside_corner(radii[4], radii[5], right - x, bottom - y)) return false;
    if (outside_corner(radii[6], radii[7], x - left, bottom - y)) return false;
    return true;
}

// Tells which corners of the part of `r` inside the clip fall in a rounded-off corner, clockwise
// from the top left. For a clip {0,0,100,100} with radii of 10 and r {0,0,50,50} only the first is
// true: the other corners lie at least 50 from one of the edges they are measured against.
std::array<bool, 4> RoundClip::cut_corners(Rect r) const {
    const Rect i = rect_intersect(r, rect);
    if (!(i.w > 0 && i.h > 0)) return {false, false, false, false};
    const float left = rect.x;
    const float top = rect.y;
    const float right = rect.x + rect.w;
    const float bottom = rect.y + rect.h;
    const float il = i.x;
    const float it = i.y;
    const float ir = i.x + i.w;
    const float ib = i.y + i.h;
    return {outside_corner(radii[0], radii[1], il - left, it - top),
            outside_corner(radii[2], radii[3], right - ir, it - top),
            outside_corner(radii[4], radii[5], right - ir, bottom - ib),
            outside_corner(radii[6], radii[7], il - left, bottom - ib)};
}

// Compares the two radii within each corner, not the corners with each other: four different
// circular corners still pass. A NaN radius makes the answer false.
bool RoundClip::is_circular() const {
    for (std::size_t i = 0; i < 4; ++i)
        if (!(std::fabs(radii[2 * i] - radii[2 * i + 1]) < 0.01f)) return false;
    return true;
}

namespace {

Rect grown(Rect r, float by) { return Rect{r.x - by, r.y - by, r.w + 2 * by, r.h + 2 * by}; }
Rect moved(Rect r, float dx, float dy) { return Rect{r.x + dx, r.y + dy, r.w, r.h}; }

// Edges included; a NaN coordinate is outside.
bool contains_point(const Rect& r, float x, float y) {
    return r.x <= x && x <= r.x + r.w && r.y <= y && y <= r.y + r.h;
}

// The painted area of a placed text: its block, cut to the padding box of a box that clips, and its
// shadows.
Rect join_text(Rect b, const TextBox& t, const std::optional<Rect>& padding_box) {
    // The wider of the laid-out text and its box counts, so text that runs past its box is still
    // covered. Without a layout the height is 0.
    const float width = t.layout ? max_or_other(t.layout->width, t.width) : t.width;
    Rect r{t.x, t.y, width, t.layout ? t.layout->height : 0.0f};
    // The cut comes before the shadows, which are copies of the already cut block and may
    // themselves reach past the padding box.
    if (padding_box) r = rect_intersect(r, *padding_box);
    b = rect_join(b, r);
    if (t.style)
        for (const Shadow& s : t.style->text_extras().text_shadows) b = rect_join(b, grown(moved(r, s.x, s.y), 1.5f * s.blur));
    return b;
}

// The part of an in-flow box of the normal flow (a child of `parent`) and of its in-flow subtree that
// is painted in `phase`, from the front: the boxes for the backgrounds, the texts and pictures for the
// content; a box that paints whole is searched by `whole`, in the content phase.
std::optional<NodeId> hit_flow(const LayoutEngine& engine, const Document& doc, NodeId id, NodeId parent,
                               FlowPhase phase, const std::function<bool(NodeId)>& skip, float x, float y,
                               std::size_t depth,
                               const std::function<std::optional<NodeId>(NodeId, NodeId, std::size_t)>& whole) {
    // Bounds the recursion: whatever is nested deeper than this cannot be hit.
    if (depth > MAX_NESTING) return std::nullopt;
    const Computed* c = engine.computed(id);
    // A box that paints whole is answered in one phase only, and `whole` then runs the full search
    // on it with its own checks for hidden, locked and skipped nodes.
    if (!paints_in_phases(c, engine.computed(parent)))
        return phase == FlowPhase::Content ? whole(id, parent, depth) : std::nullopt;
    const Node* node = doc.get(id);
    const LayoutBox* box = engine.get(id);
    if (!node || !box || node->hidden || node->locked || c->paint.display_none) return std::nullopt;
    if (skip && skip(id)) return std::nullopt;
    // The bounds enclose the painted subtree, so a miss here rules out the descendants too.
    if (!contains_point(box->bounds, x, y)) return std::nullopt;
    if (box->clip && !contains_point(*box->clip, x, y)) return std::nullopt;
    // Later children paint over earlier ones and children over their parent, hence the reverse
    // order and the box's own test after the loop.
    const std::span<const NodeId> children = engine.paint_children(doc, id);
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        if (std::optional<NodeId> hit = hit_flow(engine, doc, *it, id, phase, skip, x, y, depth + 1, whole)) return hit;
    // The bounds also take in shadows and overflowing children; only the box's own rectangle makes
    // it a hit.
    if (!contains_point(box->rect, x, y)) return std::nullopt;
    if (phase == FlowPhase::Backgrounds || node->kind() == NodeKind::Image || node->kind() == NodeKind::Svg) return id;
    // Text is hit line by line, not by its whole block. A point beside a short line falls through
    // to the floats, and can still find this box later in the backgrounds phase.
    if (box->text && box->text->layout && box->text->text) {
        for (const Rect& line : box->text->selection_rects(0, box->text->text->size()))
            if (contains_point(line, x, y)) return id;
    }
    return std::nullopt;
}

}  // namespace

std::optional<Rect> LayoutEngine::compute_bounds(const Document& doc, NodeId id) {
    return compute_bounds_at(doc, id, 0);
}

// Gives the bounds of a subtree and stores them in its boxes on the way. Nothing is returned for a
// hidden or undisplayed node, or one without a box, so the parent leaves it out of its own join.
std::optional<Rect> LayoutEngine::compute_bounds_at(const Document& doc, NodeId id, std::size_t depth) {
    if (depth > MAX_NESTING) return std::nullopt;
    const Node* node = doc.get(id);
    const Computed* c = computed(id);
    const auto found = boxes_.find(id);
    if (!node || !c || found == boxes_.end()) return std::nullopt;
    if (c->paint.display_none || node->hidden) return std::nullopt;
    // A subtree that kept its placement, or was moved with its bounds, keeps them.
    if (keep_placed_ && !bounds_changed_.contains(id)) return found->second.bounds;
    if (!keep_placed_) return join_bounds(doc, *node, *c, depth);
    // The bounds of a box above a moved one change where the box itself stands: the record names it.
    const Rect before = found->second.bounds;
    const Rect after = join_bounds(doc, *node, *c, depth);
    if (!(after == before)) log_rewrite(id);
    return after;
}

// Builds the bounds from the inside out: own box, outer shadows, marker and text, then the
// children, then effects and transform. The node must already have an entry in `boxes_`, which
// compute_bounds_at checks.
Rect LayoutEngine::join_bounds(const Document& doc, const Node& node, const Computed& computed_style, std::size_t depth) {
    const NodeId id = node.id;
    const Computed* c = &computed_style;
    Rect b{};
    {
        const LayoutBox& box = boxes_.at(id);
        b = box.rect;
        for (const Shadow& s : c->paint.box_shadows) {
            // An inset shadow paints within the box and adds nothing. For an outer one with spread
            // 2 and blur 4 the box grows by 2 + 6 = 8 on each side; a negative spread counts as 0.
            if (s.inset) continue;
            b = rect_join(b, grown(moved(box.rect, s.x, s.y), std::max(s.spread, 0.0f) + 1.5f * s.blur));
        }
        if (box.marker)
            if (const ListMarker::Bullet* bullet = box.marker->bullet()) b = rect_join(b, bullet->rect);
        const std::optional<Rect> padding = c->paint.clips ? std::optional<Rect>(box.padding_box()) : std::nullopt;
        if (box.text) b = join_text(b, *box.text, padding);
        if (box.marker)
            if (const TextBox* t = box.marker->text()) b = join_text(b, *t, padding);
    }
    if (const std::vector<NodeId>* children = node.content.child_ids()) {
        for (NodeId child : *children) {
            std::optional<Rect> cb = compute_bounds_at(doc, child, depth + 1);
            if (!cb) continue;
            // A child's clip limits what it adds. One that is clipped away completely must be
            // skipped, because rect_join would stretch the bounds to its empty rectangle.
            if (const LayoutBox* box = get(child); box && box->clip) {
                cb = rect_intersect(*cb, *box->clip);
                if (!(cb->w > 0 && cb->h > 0)) continue;
            }
            b = rect_join(b, *cb);
        }
    }
    // The boxes may have moved while the children were written: look this one up again.
    LayoutBox& box = boxes_.at(id);
    // The outset is added before the transform so that it is mapped along with the content. The
    // parent joins the stored result as it is, without mapping it again.
    if (c->paint.effects) b = grown(b, c->paint.effects->outset());
    if (box.transform) b = box.transform->map_rect(b);
    box.bounds = b;
    return b;
}

// The search starts without a lister, so the check for hoisted nodes does not apply to `id`
// itself.
std::optional<NodeId> LayoutEngine::hit_node(const Document& doc, NodeId id, const std::function<bool(NodeId)>& skip,
                                             float x, float y) const {
    return hit_node_at(doc, id, std::nullopt, skip, x, y, 0);
}

// Finds the frontmost node at the point within the subtree, or the node itself. `lister` is the
// node whose paint list named this one, which differs from the parent when the node was hoisted.
// The stored bounds prune the search, so they must have been computed since the last change of
// layout.
std::optional<NodeId> LayoutEngine::hit_node_at(const Document& doc, NodeId id, std::optional<NodeId> lister,
                                                const std::function<bool(NodeId)>& skip, float x, float y,
                                                std::size_t depth) const {
    if (depth > MAX_NESTING) return std::nullopt;
    const Node* node = doc.get(id);
    const LayoutBox* box = get(id);
    const Computed* c = computed(id);
    if (!node || !box || !c) return std::nullopt;
    if (node->hidden || node->locked || c->paint.display_none) return std::nullopt;
    if (skip && skip(id)) return std::nullopt;
    if (!contains_point(box->bounds, x, y)) return std::nullopt;
    if (box->clip && !contains_point(*box->clip, x, y)) return std::nullopt;
    // The click reaches what is painted on top: the paint list from its front. A hoisted node is out of
    // reach where a node it was hoisted past hides or locks its subtree.
    if (lister && node->parent != lister &&
        hidden_between(doc, *node, *lister,
                       [&](NodeId between, const Node& n) { return n.locked || (skip && skip(between)); }))
        return std::nullopt;
    // CSS 2.2 Appendix E from the front: the positioned boxes and positive z-indexes, the content of the
    // in-flow blocks, the floats, the in-flow blocks' own boxes, the negative z-indexes, the node's box.
    const std::span<const NodeId> children = paint_children(doc, id);
    // The parts are cut points in the one list: negative z-indexes up to `in_flow`, in-flow blocks
    // up to `floats`, floats up to `rest`, and the positioned ones from there to the end.
    const PaintListParts parts = paint_list_parts(*this, children);
    auto listed = [&](std::size_t from, std::size_t to) -> std::optional<NodeId> {
        // Tests before it decrements, so from 2 to 5 it visits 4, 3, 2, and the unsigned index
        // does not wrap when `from` is 0.
        for (std::size_t i = to; i-- > from;)
            if (std::optional<NodeId> hit = hit_node_at(doc, children[i], id, skip, x, y, depth + 1)) return hit;
        return std::nullopt;
    };
    // Lets hit_flow come back to the full search for a box that paints whole, with its flow parent
    // as the lister and the depth carried on.
    const std::function<std::optional<NodeId>(NodeId, NodeId, std::size_t)> whole =
        [&](NodeId child, NodeId parent, std::size_t at) { return hit_node_at(doc, child, parent, skip, x, y, at); };
    auto in_flow = [&](FlowPhase phase) -> std::optional<NodeId> {
        // The same in-flow children are searched twice, once for each phase, because the floats
        // paint between their backgrounds and their content.
        for (std::size_t i = parts.floats; i-- > parts.in_flow;)
            if (std::optional<NodeId> hit = hit_flow(*this, doc, children[i], id, phase, skip, x, y, depth + 1, whole))
                return hit;
        return std::nullopt;
    };
    if (std::optional<NodeId> hit = listed(parts.rest, children.size())) return hit;
    if (std::optional<NodeId> hit = in_flow(FlowPhase::Content)) return hit;
    if (std::optional<NodeId> hit = listed(parts.floats, parts.rest)) return hit;
    if (std::optional<NodeId> hit = in_flow(FlowPhase::Backgrounds)) return hit;
    if (std::optional<NodeId> hit = listed(0, parts.in_flow)) return hit;
    // The node's own box lies behind all it lists, so it comes last. A point on its outer shadow
    // is within the bounds but hits nothing here.
    if (contains_point(box->rect, x, y)) return id;
    return std::nullopt;
}

std::optional<NodeId> LayoutEngine::hit_test(const Document& doc, const std::function<bool(NodeId)>& skip, float x,
                                             float y) const {
    // The last root is the frontmost, and the first hit ends the search.
    const std::vector<NodeId>& roots = doc.roots();
    for (auto it = roots.rbegin(); it != roots.rend(); ++it)
        if (std::optional<NodeId> hit = hit_node(doc, *it, skip, x, y)) return hit;
    return std::nullopt;
}

// Looks only at the direct children of `parent`, or at the roots without one, and keeps their
// document order. A parent that is missing or cannot have children gives an empty list.
std::vector<NodeId> LayoutEngine::nodes_in_rect(const Document& doc, std::optional<NodeId> parent, Rect r) const {
    std::span<const NodeId> candidates;
    if (parent) {
        const Node* p = doc.get(*parent);
        const std::vector<NodeId>* children = p ? p->content.child_ids() : nullptr;
        if (!children) return {};
        candidates = *children;
    } else {
        candidates = doc.roots();
    }
    std::vector<NodeId> out;
    for (NodeId id : candidates) {
        const Node* n = doc.get(id);
        const LayoutBox* box = get(id);
        if (!n || n->hidden || n->locked || !box) continue;
        const Rect& b = box->rect;
        // Touching counts as overlap: a box {0,0,10,10} is found by r {10,0,5,5}. An r of zero
        // size therefore works as a point. The box's own rectangle is compared, so shadows and
        // overflow do not select a node.
        if (b.x <= r.x + r.w && r.x <= b.x + b.w && b.y <= r.y + r.h && r.y <= b.y + b.h) out.push_back(id);
    }
    return out;
}

}  // namespace design_core
