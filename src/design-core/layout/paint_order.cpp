#include "design-core/layout/paint_order.h"

#include <algorithm>

#include "design-core/document/document.h"
#include "design-core/layout/engine.h"

namespace design_core {

PaintRole paint_role(const Computed* computed) {
    PaintRole role;
    if (!computed) return role;
    role.order = computed->order;
    role.stacking = computed->paint.stacking;
    role.atomic = computed->float_side != FloatSide::None || computed->display == Display::InlineBlock ||
                  computed->display == Display::InlineFlex || computed->display == Display::InlineGrid;
    role.container = is_flex_or_grid(computed->display);
    // A z-index counts only where it applies; a stacking context without one (opacity, a transform, ...)
    // paints as a positioned box of z-index 0 (css-color-4 §14.1, css-transforms-1 §3).
    const std::int32_t z = computed->paint.z_index_applies ? computed->paint.z_index.value_or(0) : 0;
    if (z < 0) {
        role.layer = PaintLayer::Negative;
        role.z = z;
    } else if (z > 0) {
        role.layer = PaintLayer::Positive;
        role.z = z;
    } else if (computed->paint.positioned || computed->paint.stacking) {
        role.layer = PaintLayer::Positioned;
    } else if (computed->float_side != FloatSide::None) {
        role.layer = PaintLayer::Float;
    }
    return role;
}

PaintListParts paint_list_parts(const LayoutEngine& engine, std::span<const NodeId> list) {
    // The layers lie in order, so each part begins where the list's layers pass it: found by bisection, as
    // a long list is looked at every frame.
    auto from = [&](std::span<const NodeId>::iterator start, PaintLayer layer) {
        return std::partition_point(start, list.end(),
                                    [&](NodeId id) { return paint_role(engine.computed(id)).layer < layer; });
    };
    const auto in_flow = from(list.begin(), PaintLayer::InFlow);
    const auto floats = from(in_flow, PaintLayer::Float);
    const auto rest = from(floats, PaintLayer::Positioned);
    return PaintListParts{std::size_t(in_flow - list.begin()), std::size_t(floats - list.begin()),
                          std::size_t(rest - list.begin())};
}

bool paints_in_phases(const Computed* computed, const Computed* parent) {
    if (!computed || (parent && is_flex_or_grid(parent->display))) return false;
    if (paint_role(computed).layer != PaintLayer::InFlow) return false;
    return computed->display == Display::Block || computed->display == Display::FlowRoot ||
           computed->display == Display::Flex || computed->display == Display::Grid;
}

namespace {

using PaintLists = std::unordered_map<NodeId, std::vector<NodeId>>;
using Hoists = std::unordered_map<NodeId, NodeId>;

// The paint lists of one stacking context and of the nodes within it that form none (the nested stacking
// contexts are listed, their own lists left to their own walks).
class StackingWalk {
  public:
    StackingWalk(const Document& doc, const LayoutEngine& engine, PaintLists& lists, Hoists& hoisted,
                 std::vector<NodeId>* nested)
        : doc_(doc), engine_(engine), lists_(lists), hoisted_(hoisted), nested_(nested) {}

    void run(NodeId context) {
        context_ = context;
        negative_.clear();
        positive_.clear();
        std::vector<NodeId> none;
        walk(context, Holders{&none, context, &none, context}, false, 0);
    }

  private:
    // Where the positioned boxes and the floats found in a subtree go: the lists of the nearest boxes that
    // hold them (or of the stacking context), and those boxes.
    struct Holders {
        std::vector<NodeId>* positioned;
        NodeId positioned_holder;
        std::vector<NodeId>* floats;
        NodeId float_holder;
    };

    // Lists `id` and the nodes under it up to the nested stacking contexts; the positioned boxes and
    // floats found go to the layers of `outer` unless `id` holds them itself. `item`: `id` is a flex or
    // grid item.
    void walk(NodeId id, Holders outer, bool item, std::size_t depth) {
        const Node* node = doc_.get(id);
        const std::vector<NodeId>* children = node ? node->content.child_ids() : nullptr;
        if (!children || children->empty() || depth > MAX_NESTING) {
            lists_.erase(id);
            return;
        }
        // Order-modified document order (css-display-3 §2.4).
        std::vector<NodeId> ordered;
        const std::vector<NodeId>* in_order = children;
        if (std::any_of(children->begin(), children->end(), [&](NodeId c) { return order_of(c) != 0; })) {
            ordered = *children;
            std::stable_sort(ordered.begin(), ordered.end(),
                             [&](NodeId a, NodeId b) { return order_of(a) < order_of(b); });
            in_order = &ordered;
        }
        const bool context = id == context_;
        const PaintRole own = paint_role(engine_.computed(id));
        const bool holds_positioned = context || own.layer == PaintLayer::Positioned;
        // CSS 2.2 Appendix E: a float, an inline-level block, a flex or grid item (css-flexbox-1 §4.3,
        // css-grid-2 §9.5) and a positioned box paint their floats as a stacking context does, in a layer
        // of their own.
        const bool holds_floats = holds_positioned || own.atomic || item;
        std::vector<NodeId> own_positioned;
        std::vector<NodeId> own_floats;
        Holders inner = outer;
        if (holds_positioned) {
            inner.positioned = &own_positioned;
            inner.positioned_holder = id;
        }
        if (holds_floats) {
            inner.floats = &own_floats;
            inner.float_holder = id;
        }
        std::vector<NodeId> in_flow;
        for (NodeId child : *in_order) {
            const PaintRole role = paint_role(engine_.computed(child));
            switch (role.layer) {
                case PaintLayer::Negative:
                case PaintLayer::Positive:
                    (role.layer == PaintLayer::Negative ? negative_ : positive_).emplace_back(role.z, child);
                    hoist(child, context_, id);
                    if (nested_) nested_->push_back(child);
                    break;
                case PaintLayer::Positioned:
                    inner.positioned->push_back(child);
                    hoist(child, inner.positioned_holder, id);
                    if (role.stacking) {
                        if (nested_) nested_->push_back(child);
                    } else {
                        walk(child, inner, own.container, depth + 1);
                    }
                    break;
                case PaintLayer::Float:
                    inner.floats->push_back(child);
                    hoist(child, inner.float_holder, id);
                    walk(child, inner, own.container, depth + 1);
                    break;
                case PaintLayer::InFlow:
                    in_flow.push_back(child);
                    hoist(child, id, id);
                    walk(child, inner, own.container, depth + 1);
                    break;
            }
        }
        // The list: CSS 2.2 Appendix E, steps 3 (negative z-index), 4 and 7 (in flow), 5 (floats), 8
        // (positioned, z-index 0 or auto) and 9 (positive z-index). The walk below the context is over, so
        // its layers are whole.
        std::vector<NodeId> list;
        list.reserve(in_flow.size() + own_floats.size() + own_positioned.size() +
                     (context ? negative_.size() + positive_.size() : 0));
        auto by_z = [](const auto& a, const auto& b) { return a.first < b.first; };
        if (context) {
            std::stable_sort(negative_.begin(), negative_.end(), by_z);
            for (const auto& [z, n] : negative_) list.push_back(n);
        }
        list.insert(list.end(), in_flow.begin(), in_flow.end());
        list.insert(list.end(), own_floats.begin(), own_floats.end());
        list.insert(list.end(), own_positioned.begin(), own_positioned.end());
        if (context) {
            std::stable_sort(positive_.begin(), positive_.end(), by_z);
            for (const auto& [z, n] : positive_) list.push_back(n);
        }
        if (list == *children) {
            lists_.erase(id);
        } else {
            lists_.insert_or_assign(id, std::move(list));
        }
    }

    std::int32_t order_of(NodeId id) const {
        const Computed* c = engine_.computed(id);
        return c ? c->order : 0;
    }

    void hoist(NodeId child, NodeId lister, NodeId parent) {
        if (lister == parent) {
            hoisted_.erase(child);
        } else {
            hoisted_.insert_or_assign(child, lister);
        }
    }

    const Document& doc_;
    const LayoutEngine& engine_;
    PaintLists& lists_;
    Hoists& hoisted_;
    std::vector<NodeId>* nested_;
    NodeId context_;
    std::vector<std::pair<std::int32_t, NodeId>> negative_;
    std::vector<std::pair<std::int32_t, NodeId>> positive_;
};

}  // namespace

void LayoutEngine::build_paint_order(const Document& doc, NodeId context, bool nested) {
    if (const Node* node = doc.get(context); node && !node->parent) hoisted_.erase(context);
    std::vector<NodeId> pending{context};
    StackingWalk walk(doc, *this, paint_order_, hoisted_, nested ? &pending : nullptr);
    while (!pending.empty()) {
        const NodeId next = pending.back();
        pending.pop_back();
        walk.run(next);
    }
}

void LayoutEngine::build_paint_order_of_changes(const Document& doc, const std::vector<NodeId>& changed) {
    // Each changed node's stacking context lists its region again; a node that forms one now lists its own.
    std::vector<NodeId> contexts;
    for (NodeId id : changed) {
        const Node* node = doc.get(id);
        if (!node) continue;
        if (paint_role(computed(id)).stacking) contexts.push_back(id);
        NodeId context = id;
        for (std::size_t depth = 0; depth <= MAX_NESTING; ++depth) {
            const Node* at = doc.get(context);
            if (!at || !at->parent) break;
            context = *at->parent;
            if (paint_role(computed(context)).stacking) break;
        }
        contexts.push_back(context);
    }
    std::sort(contexts.begin(), contexts.end());
    contexts.erase(std::unique(contexts.begin(), contexts.end()), contexts.end());
    for (NodeId context : contexts) build_paint_order(doc, context, false);
}

std::span<const NodeId> LayoutEngine::paint_children(const Document& doc, NodeId id) const {
    if (const auto it = paint_order_.find(id); it != paint_order_.end()) return it->second;
    const Node* node = doc.get(id);
    if (!node) return {};
    if (const std::vector<NodeId>* children = node->content.child_ids()) return *children;
    return {};
}

std::vector<NodeId> LayoutEngine::paint_children_alone(const Document& doc, NodeId id) const {
    // Only the list of `id` itself differs from those the engine keeps: what is hoisted past it in the
    // document stops at it.
    PaintLists lists;
    Hoists hoisted;
    StackingWalk(doc, *this, lists, hoisted, nullptr).run(id);
    if (auto it = lists.find(id); it != lists.end()) return std::move(it->second);
    const Node* node = doc.get(id);
    const std::vector<NodeId>* children = node ? node->content.child_ids() : nullptr;
    return children ? *children : std::vector<NodeId>{};
}

std::optional<NodeId> LayoutEngine::paint_parent(const Document& doc, NodeId id) const {
    if (const auto it = hoisted_.find(id); it != hoisted_.end()) return it->second;
    const Node* node = doc.get(id);
    return node ? node->parent : std::nullopt;
}

bool LayoutEngine::hidden_between(const Document& doc, const Node& node, NodeId lister,
                                  const std::function<bool(NodeId, const Node&)>& refuses) const {
    std::optional<NodeId> at = node.parent;
    for (std::size_t depth = 0; at && *at != lister && depth <= MAX_NESTING; ++depth) {
        const Node* between = doc.get(*at);
        if (!between) return false;
        const Computed* c = computed(*at);
        if (between->hidden || (c && c->paint.display_none) || (refuses && refuses(*at, *between))) return true;
        at = between->parent;
    }
    return false;
}

}  // namespace design_core
