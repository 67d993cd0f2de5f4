// Floats (css2 §9.5): placement beside earlier floats, the float pass that derives the corrections of
// enclosing heights, clearances, boxes beside floats and text around them, and their application.

#include <algorithm>
#include <cmath>
#include <limits>

#include "box-layout/style.h"
#include "design-core/document/document.h"
#include "design-core/layout/engine.h"
#include "design-core/text/leaf.h"

namespace design_core {

namespace {

constexpr float kLowest = std::numeric_limits<float>::lowest();

float bottom_of(const PlacedFloat& f) { return f.margin_box.y + f.margin_box.h; }

// A margin grown by `v`: auto stays auto (unless `auto_as_zero`), a length grows, anything else becomes
// the length v; grown by nothing, it stays as it is (a percentage keeps its meaning).
box_layout::LengthPercentageAuto grown_margin(box_layout::LengthPercentageAuto m, float v, bool auto_as_zero = false) {
    if ((m.is_auto() && !auto_as_zero) || v == 0.0f) return m;
    if (m.kind == box_layout::LengthPercentageAuto::Kind::Length) return box_layout::LengthPercentageAuto::length(m.value + v);
    return box_layout::LengthPercentageAuto::length(v);
}

// A length or a percentage of `basis`; anything else (auto, calc) as 0.
float length_or_zero(const box_layout::LengthPercentageAuto& v, float basis) {
    switch (v.kind) {
        case box_layout::LengthPercentageAuto::Kind::Length: return v.value;
        case box_layout::LengthPercentageAuto::Kind::Percent: return v.value * basis;
        default: return 0;
    }
}

// The indices from the canvas root down to the node: sorting by them is sorting in document order.
std::vector<std::size_t> document_position(const Document& doc, NodeId id) {
    std::vector<std::size_t> path;
    for (std::optional<NodeId> at = id; at;) {
        const Node* node = doc.get(*at);
        if (!node) break;
        if (node->parent) {
            path.push_back(doc.index_in_parent(*at).value_or(0));
        } else {
            const std::vector<NodeId>& roots = doc.roots();
            path.push_back(static_cast<std::size_t>(std::find(roots.begin(), roots.end(), *at) - roots.begin()));
        }
        at = node->parent;
    }
    std::reverse(path.begin(), path.end());
    return path;
}

// The clearance of a box `id` that clears (its border box at `rect_y`, laid out with the clearance
// `given` holds for it) past the `floats` of the sides it clears, into `fix`; the larger amount stands
// where floats of several containers reach it.
void clear_past(NodeId id, const Computed& c, float rect_y, const std::vector<PlacedFloat>& floats, const FloatFix& given,
                FloatFix& fix) {
    float lowest = kLowest;
    for (const PlacedFloat& f : floats)
        if ((f.right && c.clear_right) || (!f.right && c.clear_left)) lowest = std::max(lowest, bottom_of(f));
    if (lowest == kLowest) return;
    // Where its border box would be without clearance (css2 §9.5.2: clearance puts the border edge,
    // not the margin edge, at the floats' bottom), from the clearance this layout was given.
    const auto was = given.clearances.find(id);
    const float top = rect_y - (was == given.clearances.end() ? 0.0f : was->second);
    // Past the floats it clears, it has no clearance (a zero amount): Chromium still fixes its place
    // there, so that margins do not collapse through it. A float ending a fraction of a pixel below
    // the box still moves it (Chromium's layout unit is 1/64 px).
    const float amount = lowest > top + 1.0f / 128 ? lowest - top : 0.0f;
    const auto [it, added] = fix.clearances.emplace(id, amount);
    if (!added) it->second = std::max(it->second, amount);
}

// A float of the container `box` (its box `fb`) goes beside the `floats` of the formatting context that
// reach into the container (css2 §9.5.1 rules 2 and 7): a left float at the container's left content edge
// moves right of the left ones beside its margin box, a right float at the right edge left of the right
// ones, by a margin that grows (`margin`, its own on that side: a percentage, which the grown margin
// replaces, is added in px). Floats of the container placed beside it follow it there.
void float_beside_floats(const LayoutBox& box, NodeId id, const LayoutBox& fb, bool right,
                         const box_layout::LengthPercentageAuto& margin, const std::vector<PlacedFloat>& floats,
                         FloatFix& fix) {
    const float content_left = box.rect.x + box.border[3] + box.padding[3];
    const float content_right = box.rect.x + box.rect.w - box.border[1] - box.padding[1];
    const float top = fb.rect.y - fb.margin[0];
    const float bottom = fb.rect.y + fb.rect.h + fb.margin[2];
    const float edge = right ? fb.rect.x + fb.rect.w + fb.margin[1] : fb.rect.x - fb.margin[3];
    if (std::abs(edge - (right ? content_right : content_left)) > 0.01f) return;
    float shift = 0;
    for (const PlacedFloat& f : floats) {
        if (f.right != right || !(f.margin_box.y < bottom && top < bottom_of(f))) continue;
        shift = std::max(shift, right ? content_right - f.margin_box.x : f.margin_box.x + f.margin_box.w - content_left);
    }
    if (!(shift > 0)) return;
    if (margin.kind == box_layout::LengthPercentageAuto::Kind::Percent) shift += length_or_zero(margin, content_right - content_left);
    fix.side_shifts[id] = right ? std::pair{0.0f, shift} : std::pair{shift, 0.0f};
}

// `floats` with those of `more` that it does not hold yet.
void add_floats(std::vector<PlacedFloat>& floats, const std::vector<PlacedFloat>& more) {
    for (const PlacedFloat& f : more)
        if (std::none_of(floats.begin(), floats.end(), [&f](const PlacedFloat& g) { return g.node == f.node; }))
            floats.push_back(f);
}

}  // namespace

// Float placement of one container (css2 §9.5.1, the float rules), in coordinates relative to the
// container's border-box origin.
void LayoutEngine::place_floats(NodeId container, const std::vector<NodeId>& children) {
    const bool any = std::any_of(children.begin(), children.end(), [this](NodeId c) {
        const Entry* e = entry(c);
        return e && e->computed->float_side != FloatSide::None;
    });
    if (!any) return;
    const LayoutBox& box = boxes_.at(container);
    // The content edges and the flow line.
    const float cw = std::max(0.0f, std::max(0.0f, box.rect.w - box.border[3] - box.border[1]) - box.padding[3] -
                                        box.padding[1]);
    const float left_edge = box.border[3] + box.padding[3];
    const float right_edge = left_edge + cw;
    float flow = box.border[0] + box.padding[0];
    float floor = flow;
    std::vector<PlacedFloat> placed;
    // NOTE: a float never starts above the floor, so the floats that end above it can meet no later one;
    // only the others are searched, and the lowest bottoms of each side stand in for them in clearance.
    std::vector<std::size_t> active;
    float left_bottom = kLowest;
    float right_bottom = kLowest;
    // The children in placement order.
    for (NodeId child : children) {
        const Entry* e = entry(child);
        if (!e || !tree_.contains(e->platform_node)) continue;
        const Computed& c = *e->computed;
        const box_layout::Layout& l = tree_.unrounded_layout(e->platform_node);
        if (c.float_side == FloatSide::None) {
            if (c.out_of_flow || inline_owners_.contains(child)) continue;
            flow = l.location.y + l.size.height + l.margin.bottom;
            continue;
        }
        const bool right = c.float_side == FloatSide::Right;
        const float ow = l.margin.left + l.size.width + l.margin.right;
        const float oh = l.margin.top + l.size.height + l.margin.bottom;
        // Rules 5 and 6: no higher than the flow line or an earlier float.
        float y = std::isnan(flow) ? floor : std::max(flow, floor);
        // Clearance (css2 §9.5.2).
        if (c.clear_left) {
            y = std::max(y, left_bottom);
            if (c.clear_right) y = std::max(y, right_bottom);
        } else if (c.clear_right) {
            y = std::max(y, right_bottom);
        }
        // Rules 2, 3 and 7: beside the overlapping floats, or below them until it fits. Each round
        // moves y past the bottom of at least one earlier float, so the loop ends.
        float x = 0;
        for (std::size_t round = 0; round <= active.size() + 1; ++round) {
            float left_limit = left_edge;
            float right_limit = right_edge;
            float lowest_bottom = std::numeric_limits<float>::infinity();
            bool overlap = false;
            for (std::size_t i : active) {
                const PlacedFloat& f = placed[i];
                if (!(f.margin_box.y < y + oh && bottom_of(f) > y)) continue;
                overlap = true;
                if (f.right) right_limit = std::min(right_limit, f.margin_box.x);
                else left_limit = std::max(left_limit, f.margin_box.x + f.margin_box.w);
                lowest_bottom = std::min(lowest_bottom, bottom_of(f));
            }
            if (!overlap) {
                x = right ? right_edge - ow : left_edge;
                break;
            }
            if (right_limit - left_limit >= ow - 0.01f) {
                x = right ? right_limit - ow : left_limit;
                break;
            }
            if (!(lowest_bottom > y)) {  // NaN sizes: nowhere further to go
                x = right ? right_edge - ow : left_edge;
                break;
            }
            y = lowest_bottom;
        }
        // The record.
        placed.push_back(PlacedFloat{child, Rect{x, y, ow, oh}, right});
        (right ? right_bottom : left_bottom) = std::max(right ? right_bottom : left_bottom, y + oh);
        floor = y;
        float_offsets_[child] = Point{x + l.margin.left, y + l.margin.top};
        active.push_back(placed.size() - 1);
        std::erase_if(active, [&](std::size_t i) { return !(bottom_of(placed[i]) > floor); });
    }
    // In canvas coordinates.
    for (PlacedFloat& f : placed) {
        f.margin_box.x += box.rect.x;
        f.margin_box.y += box.rect.y;
    }
    container_floats_[container] = std::move(placed);
}

FloatFix LayoutEngine::clean_corrections(const FloatFix& fix, const std::unordered_set<NodeId>& dirty) const {
    FloatFix out;
    auto clean = [&](NodeId id) {
        const Entry* e = entry(id);
        return e && !dirty.contains(e->root);
    };
    auto copy = [&](const auto& from, auto& to) {
        for (const auto& [id, v] : from)
            if (clean(id)) to.emplace(id, v);
    };
    copy(fix.min_heights, out.min_heights);
    copy(fix.clearances, out.clearances);
    copy(fix.side_shifts, out.side_shifts);
    copy(fix.exclusions, out.exclusions);
    copy(fix.float_widths, out.float_widths);
    return out;
}

// The corrections of the roots laid out in this update, from their placed floats, and those of the other
// roots as they stand.
FloatFix LayoutEngine::float_pass(const Document& doc, const std::unordered_set<NodeId>& dirty) const {
    FloatFix fix = clean_corrections(float_fix_, dirty);
    // NOTE: containers in document order, so that the same document always gives the same fix.
    std::vector<NodeId> containers;
    containers.reserve(container_floats_.size());
    for (const auto& [id, list] : container_floats_) {
        const Entry* e = entry(id);
        if (!list.empty() && e && dirty.contains(e->root)) containers.push_back(id);
    }
    std::vector<std::pair<std::vector<std::size_t>, NodeId>> keyed;
    keyed.reserve(containers.size());
    for (NodeId id : containers) keyed.emplace_back(document_position(doc, id), id);
    std::sort(keyed.begin(), keyed.end());
    for (std::size_t i = 0; i < keyed.size(); ++i) containers[i] = keyed[i].second;
    // css2 §9.5: floats belong to the formatting context, not to their container. Those that reach below a
    // container without a formatting context of its own go on beside what follows it there: its later
    // siblings flow around them (or keep out of them), and so on up to the formatting context's root. A
    // sibling that clears them is given its clearance, and ends the walk.
    // A box with its own formatting context keeps out of the floats of every container that reach it at
    // once (an avatar of its own and a figure above it), from `beside`, once the walk is done.
    std::unordered_map<NodeId, std::vector<PlacedFloat>> beside;
    auto overhang = [&](NodeId container, const std::vector<PlacedFloat>& floats) {
        const LayoutBox* box = get(container);
        const Entry* e = entry(container);
        if (!box || !e || e->computed->formatting_root) return;
        std::vector<PlacedFloat> below;
        for (const PlacedFloat& f : floats)
            if (bottom_of(f) > box->rect.y + box->rect.h + 0.01f) below.push_back(f);
        if (below.empty()) return;
        NodeId at = container;
        for (std::size_t depth = 0; depth < MAX_NESTING; ++depth) {
            const Node* node = doc.get(at);
            if (!node || !node->parent) return;
            const std::span<const NodeId> siblings = doc.children(*node->parent);
            auto it = std::find(siblings.begin(), siblings.end(), at);
            if (it == siblings.end()) return;
            for (++it; it != siblings.end(); ++it) {
                const Entry* se = entry(*it);
                if (!se) continue;
                const Computed& sc = *se->computed;
                if (sc.float_side != FloatSide::None || sc.out_of_flow || inline_owners_.contains(*it)) continue;
                if (sc.clear_left || sc.clear_right) {
                    if (const LayoutBox* sb = get(*it)) clear_past(*it, sc, sb->rect.y, below, float_fix_, fix);
                    return;
                }
                flow_around(doc, *it, below, fix, beside, 0);
            }
            const Entry* pe = entry(*node->parent);
            if (!pe || pe->computed->formatting_root) return;
            at = *node->parent;
        }
    };
    for (NodeId container : containers) {
        const std::vector<PlacedFloat>& floats = container_floats_.at(container);
        const LayoutBox* box = get(container);
        const Entry* e = entry(container);
        const Node* node = doc.get(container);
        if (!box || !e || !node) continue;
        // Percentage widths of floats against the container's content width.
        const float cw = box->rect.w - box->border[3] - box->border[1] - box->padding[3] - box->padding[1];
        for (const PlacedFloat& f : floats) {
            const Entry* fe = entry(f.node);
            if (!fe) continue;
            const box_layout::Dimension& width = fe->computed->layout.size.width;
            if (width.kind == box_layout::Dimension::Kind::Percent) fix.float_widths[f.node] = width.value * cw;
        }
        // The floats' bottom.
        float bottom = kLowest;
        for (const PlacedFloat& f : floats) bottom = std::max(bottom, bottom_of(f));
        // Enclosing (css2 §10.6.7): formatting-context roots and canvas roots grow to their floats.
        const Computed& c = *e->computed;
        // AD-HOC: a container that holds a correction keeps one, at the height its floats need now; judged
        // by its height alone (which the correction made) it would lose it in the next pass, regain it in
        // the one after, and never settle, or end its last pass without it when its floats moved up. A
        // minimum below its content's height changes nothing.
        if (c.layout.size.height.is_auto() && (c.formatting_root || !node->parent)) {
            const float needed = bottom - box->rect.y + box->padding[2] + box->border[2];
            const bool held = float_fix_.min_heights.contains(container);
            if (needed > box->rect.h + 0.5f || held) fix.min_heights[container] = needed;
        }
        // Clearance and flow, from the first float on. AD-HOC: a child clears and flows around the
        // floats that come before it in the document only (css2 §9.5.2), not those placed after it.
        const std::span<const NodeId> children = doc.children(container);
        std::vector<PlacedFloat> earlier;
        for (NodeId child : children) {
            if (const auto f = std::find_if(floats.begin(), floats.end(), [child](const PlacedFloat& p) { return p.node == child; });
                f != floats.end()) {
                earlier.push_back(*f);
                continue;
            }
            if (earlier.empty()) continue;
            const Entry* ce = entry(child);
            const LayoutBox* cb = get(child);
            if (!ce || !cb) continue;
            const Computed& cc = *ce->computed;
            if (cc.float_side != FloatSide::None || cc.out_of_flow) continue;
            if (!cc.clear_left && !cc.clear_right) {
                flow_around(doc, child, earlier, fix, beside, 0);
                continue;
            }
            clear_past(child, cc, cb->rect.y, earlier, float_fix_, fix);
        }
        overhang(container, floats);
    }
    for (const auto& [node, floats] : beside) keep_beside_floats(doc, node, floats, fix);
    return fix;
}

void LayoutEngine::flow_around(const Document& doc, NodeId node, const std::vector<PlacedFloat>& floats, FloatFix& fix,
                               std::unordered_map<NodeId, std::vector<PlacedFloat>>& beside, std::size_t depth) const {
    if (depth > MAX_NESTING) return;
    // The floats beside the border box.
    const LayoutBox* box = get(node);
    const Entry* e = entry(node);
    if (!box || !e) return;
    // A box with its own formatting context keeps out of the floats (css2 §9.5), judged from where it
    // would stand without the drop it may have been given.
    if (e->computed->formatting_root) {
        add_floats(beside[node], floats);
        return;
    }
    // The floats beside the border box.
    // NOTE: a box without height (one holding only floats) still stands beside the floats at its top.
    std::vector<const PlacedFloat*> near;
    for (const PlacedFloat& f : floats)
        if ((f.margin_box.y < box->rect.y + box->rect.h || f.margin_box.y <= box->rect.y) && box->rect.y < bottom_of(f))
            near.push_back(&f);
    if (near.empty()) return;
    // Its text flows around them.
    if (const std::optional<TextBox>& text = box->text) {
        std::vector<Exclusion> bands;
        for (const PlacedFloat* f : near) {
            const float left = f->right ? 0.0f : std::max(0.0f, f->margin_box.x + f->margin_box.w - text->x);
            const float right = f->right ? std::max(0.0f, text->x + text->width - f->margin_box.x) : 0.0f;
            if (left > 0 || right > 0)
                bands.push_back(Exclusion{f->margin_box.y - text->y, bottom_of(*f) - text->y, left, right});
        }
        // NOTE: the floats of several containers may reach one text; it flows around all of them.
        if (!bands.empty()) {
            std::vector<Exclusion>& held = fix.exclusions[node];
            held.insert(held.end(), bands.begin(), bands.end());
        }
    }
    // And so do its in-flow children; one that clears them is given its clearance, and the children after
    // it stand below them.
    for (NodeId child : doc.children(node)) {
        const Entry* ce = entry(child);
        if (!ce || ce->computed->out_of_flow) continue;
        if (ce->computed->float_side != FloatSide::None) {
            const bool right = ce->computed->float_side == FloatSide::Right;
            const box_layout::Rect<box_layout::LengthPercentageAuto>& margin = ce->computed->layout.margin;
            if (const LayoutBox* fb = get(child))
                float_beside_floats(*box, child, *fb, right, right ? margin.right : margin.left, floats, fix);
            continue;
        }
        const Computed& cc = *ce->computed;
        if (std::any_of(floats.begin(), floats.end(),
                        [&cc](const PlacedFloat& f) { return f.right ? cc.clear_right : cc.clear_left; })) {
            if (const LayoutBox* cb = get(child)) clear_past(child, cc, cb->rect.y, floats, float_fix_, fix);
            break;
        }
        flow_around(doc, child, floats, fix, beside, depth + 1);
    }
}

// css2 §9.5: the border box of a box with its own formatting context must not overlap the margin box of
// a float; it goes beside the floats where it fits, and below them, float bottom by float bottom, where it
// does not. It fits where the floats beside its border box leave room for its margins and the narrowest
// border box it can have: its padding and borders, or its width, or its minimum width.
void LayoutEngine::keep_beside_floats(const Document& doc, NodeId node, const std::vector<PlacedFloat>& floats,
                                      FloatFix& fix) const {
    const LayoutBox& box = *get(node);
    const Node* n = doc.get(node);
    const LayoutBox* parent = n && n->parent ? get(*n->parent) : nullptr;
    if (!parent) return;
    // The room the parent's content box gives, and what the box needs of it.
    const float content_left = parent->rect.x + parent->border[3] + parent->padding[3];
    const float content_right = parent->rect.x + parent->rect.w - parent->border[1] - parent->padding[1];
    const box_layout::BoxStyle& style = entry(node)->computed->layout;
    const float basis = content_right - content_left;
    const float frame = box.padding[1] + box.padding[3] + box.border[1] + box.border[3];
    float least = style.size.width.is_auto() ? frame : box.rect.w;
    if (!style.min_size.width.is_auto())
        least = std::max(least, length_or_zero(style.min_size.width, basis) +
                                    (style.box_sizing == box_layout::BoxSizing::ContentBox ? frame : 0.0f));
    // NOTE: its own margins, not the used ones: a box of fixed width uses a right margin that fills the row.
    const float needed = least + length_or_zero(style.margin.left, basis) + length_or_zero(style.margin.right, basis);
    // From where it would stand without a drop, down to the first place it fits: beside the floats
    // that meet its height (a room that ends below it), or beside every float that reaches below its top
    // (a room without end, which Chromium keeps even where the left floats reach past the content box).
    // Floats of the two sides that cross leave no room.
    const auto given = float_fix_.clearances.find(node);
    const float top = box.rect.y - (given == float_fix_.clearances.end() ? 0.0f : given->second);
    float y = top;
    std::vector<const PlacedFloat*> beside;
    std::vector<const PlacedFloat*> below;
    auto fits = [&](const std::vector<const PlacedFloat*>& list, bool endless) {
        float left_floats = kLowest;
        float right_floats = std::numeric_limits<float>::max();
        for (const PlacedFloat* f : list) {
            if (f->right) right_floats = std::min(right_floats, f->margin_box.x);
            else left_floats = std::max(left_floats, f->margin_box.x + f->margin_box.w);
        }
        if (left_floats > right_floats) return false;
        const float start = std::max(left_floats, content_left);
        const float end = std::min(right_floats, content_right);
        if (end < start && !endless) return false;
        return std::max(0.0f, end - start) >= needed - 0.01f;
    };
    for (std::size_t round = 0; round <= floats.size(); ++round) {
        beside.clear();
        below.clear();
        std::optional<float> next;
        for (const PlacedFloat& f : floats) {
            if (!(y < bottom_of(f))) continue;
            below.push_back(&f);
            // NOTE: a box without height still stands beside the floats at its top.
            if (!(f.margin_box.y < y + box.rect.h || f.margin_box.y <= y)) continue;
            beside.push_back(&f);
            next = next ? std::min(*next, bottom_of(f)) : bottom_of(f);
        }
        if (fits(beside, false)) break;
        if (fits(below, true)) {
            beside = below;
            break;
        }
        if (!next) break;
        y = *next;
    }
    if (y > top + 0.5f) fix.clearances[node] = y - top;
    // The margins that keep it beside the floats there.
    float left = 0;
    float right = 0;
    for (const PlacedFloat* f : beside) {
        if (f->right)
            right = std::max(right, box.rect.x + box.rect.w + box.margin[1] - f->margin_box.x);
        else
            left = std::max(left, f->margin_box.x + f->margin_box.w - (box.rect.x - box.margin[3]));
    }
    if (left > 0 || right > 0) fix.side_shifts[node] = {left, right};
}

void LayoutEngine::apply_float_fix(FloatFix fix) {
    // Style corrections, from the computed style of every node either fix names.
    std::vector<NodeId> nodes;
    for (const FloatFix* f : {&float_fix_, &fix}) {
        for (const auto& [id, v] : f->min_heights) nodes.push_back(id);
        for (const auto& [id, v] : f->clearances) nodes.push_back(id);
        for (const auto& [id, v] : f->side_shifts) nodes.push_back(id);
        for (const auto& [id, v] : f->float_widths) nodes.push_back(id);
    }
    std::sort(nodes.begin(), nodes.end());
    nodes.erase(std::unique(nodes.begin(), nodes.end()), nodes.end());
    for (NodeId id : nodes) {
        const Entry* e = entry(id);
        if (!e) continue;
        const box_layout::BoxStyle& computed = e->computed->layout;
        box_layout::BoxStyle style = tree_.style(e->platform_node);
        style.size.width = computed.size.width;
        style.min_size.height = computed.min_size.height;
        style.margin = computed.margin;
        style.has_clearance = false;
        style.clears_past_floats = false;
        if (const auto it = fix.float_widths.find(id); it != fix.float_widths.end())
            style.size.width = box_layout::Dimension::length(it->second);
        if (const auto it = fix.min_heights.find(id); it != fix.min_heights.end())
            style.min_size.height = box_layout::Dimension::length(it->second);
        if (const auto it = fix.clearances.find(id); it != fix.clearances.end() && it->second == 0.0f) {
            style.clears_past_floats = true;
        } else if (it != fix.clearances.end()) {
            // AD-HOC: an automatic top margin of a block in flow is 0 (css2 §10.6.3), so the clearance
            // becomes the margin; kept automatic, the block would never move below the floats.
            style.margin.top = grown_margin(style.margin.top, it->second, true);
            style.has_clearance = true;
        }
        if (const auto it = fix.side_shifts.find(id); it != fix.side_shifts.end()) {
            style.margin.left = grown_margin(style.margin.left, it->second.first);
            style.margin.right = grown_margin(style.margin.right, it->second.second);
        }
        if (!(style == tree_.style(e->platform_node))) {
            tree_.set_style(e->platform_node, style);
            tree_.mark_dirty(e->platform_node);
        }
    }
    // Exclusions of text leaves.
    std::vector<NodeId> texts;
    for (const FloatFix* f : {&float_fix_, &fix})
        for (const auto& [id, v] : f->exclusions) texts.push_back(id);
    std::sort(texts.begin(), texts.end());
    texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
    static const std::vector<Exclusion> none;
    for (NodeId id : texts) {
        const Entry* e = entry(id);
        if (!e) continue;
        Leaf* leaf = leaf_of(tree_, e->platform_node);
        if (!leaf || !leaf->text_leaf()) continue;
        const auto it = fix.exclusions.find(id);
        const std::vector<Exclusion>& wanted = it == fix.exclusions.end() ? none : it->second;
        TextLeaf& text = *leaf->text_leaf();
        if (text.exclusions == wanted) continue;
        text.exclusions = wanted;
        text.line_layouts.clear();
        tree_.mark_dirty(e->platform_node);
    }
    // Keep it.
    float_fix_ = std::move(fix);
}

}  // namespace design_core
