/*
 * Moves, sizes and places nodes by editing two kinds of state: the style of a child and the canvas
 * position of a parentless root. Lengths that translate, resize and make_absolute put into a style
 * go through put_px, which rounds them and replaces the old value. Boxes come from a LayoutResults
 * that the caller supplies and nothing here recomputes, so a call made after an edit still sees
 * the boxes from before it. The placement functions take the right edge of laid-out roots plus a
 * gap, while create_artboard builds a styled root at a point the caller has chosen.
 */
#include "design-core/ops/geometry.h"

#include <algorithm>
#include <cmath>

#include "design-core/css/declarations.h"
#include "design-core/ops/style.h"

namespace design_core::ops {

namespace {

// Replaces a property's value with a typed one: its token link and an unparsed text of the same
// name would otherwise win when the style is written out.
void put_value(Style& style, Longhand longhand, LonghandValue value) {
    const std::string_view name = longhand_name(longhand);
    style.forget_token(name);
    style.remove_extra(name);
    style.put(longhand, std::move(value));
}

// Null has two meanings: the style gives no value, or the value is of another type than Dim. That
// is why move_insets first asks style.get whether the inset is set at all.
const Dim* dim_of(const Style& style, Longhand longhand) {
    const LonghandValue* value = style.value(longhand);
    return value ? std::get_if<Dim>(value) : nullptr;
}

bool is_px(const Dim* dim) {
    return dim && dim->is(Dim::Kind::Px);
}

// One axis of `translate`: the start inset (left, top) moves with the delta, else the end inset
// (right, bottom) against it.
void move_insets(Style& style, Longhand start, Longhand end, float delta) {
    const std::string_view start_name = longhand_name(start);
    const std::string_view end_name = longhand_name(end);
    // A set start inset decides alone, even if the end inset is set too. With a delta of 5, left
    // 10px becomes 15px and left auto becomes 5px; a percentage stays as it is.
    if (style.get(start_name)) {
        const Dim* value = dim_of(style, start);
        if (is_px(value)) {
            put_px(style, start, value->number() + delta);
        } else if (value && value->is_auto()) {
            put_px(style, start, delta);
        }
        return;
    }
    if (!style.get(end_name)) {
        put_px(style, start, delta);
        return;
    }
    // The end inset measures from the opposite edge, so the sign flips: with a delta of 5, right
    // 30px becomes 25px, which moves the box 5 to the right.
    const Dim* value = dim_of(style, end);
    if (is_px(value)) {
        put_px(style, end, value->number() - delta);
    } else if (value && value->is_auto()) {
        style.remove(end_name);
    }
}

void keep(std::optional<float>& slot, float v, bool smallest) {
    // A NaN must not get into the slot: comparisons with NaN are false, so no later number could
    // replace it.
    if (std::isnan(v)) return;
    if (!slot || (smallest ? v < *slot : v > *slot)) slot = v;
}

// The largest right edge of the laid-out boxes of `roots`.
std::optional<float> right_edge(std::span<const NodeId> roots, const LayoutResults& layout) {
    // Stays empty when no root has a box, which lets the caller tell an empty canvas from an edge
    // at 0.
    std::optional<float> right;
    for (NodeId id : roots) {
        if (auto box = layout.get(id)) keep(right, box->border_box.x + box->border_box.w, false);
    }
    return right;
}

}  // namespace

std::string px_text(float v) {
    return fmt_num(v) + "px";
}

// For example, 10.126 becomes 1012.6, then 1013, then 10.13.
float round2(float v) {
    return std::round(v * 100.0f) / 100.0f;
}

void put_px(Style& style, Longhand longhand, float px) {
    put_value(style, longhand, Dim::px(round2(px)));
}

void put_absolute(Style& style) {
    put_value(style, Longhand::Position, Position(Position::Absolute));
}

bool is_out_of_flow(const Style& style) {
    const Position* position = style.position();
    return position && (*position == Position::Absolute || *position == Position::Fixed);
}

bool width_follows_container(const Style& style) {
    const Dim* width = style.width();
    return !width || width->is_auto() || width->has_percent();
}

bool translate(Document& doc, NodeId id, float dx, float dy) {
    const Node* node = doc.get(id);
    // NOTE: a stale id answers false, so no caller is told that a node that no longer exists moved.
    if (!node) return false;
    if (node->parent) {
        // Insets do not place an in-flow child this way, so the call answers false before anything
        // is written.
        if (!is_out_of_flow(node->style)) return false;
        Style& style = doc.node_mut(id)->style;
        move_insets(style, Longhand::Left, Longhand::Right, dx);
        move_insets(style, Longhand::Top, Longhand::Bottom, dy);
        return true;
    }
    const Point p = doc.root_position(id);
    const auto& roots = doc.roots();
    if (std::find(roots.begin(), roots.end(), id) != roots.end()) {
        doc.set_root_position(id, {round2(p.x + dx), round2(p.y + dy)});
    }
    return true;
}

OpResult<Unit> resize(Document& doc, NodeId id, std::optional<float> width, std::optional<float> height) {
    if (!doc.contains(id)) return err(OpError::no_node(id));
    // NaN needs its own test because std::max(NaN, 0) gives back its first argument, NaN. Negative
    // sizes become 0, so -5 is written as 0px.
    auto size = [](float v) { return std::isnan(v) ? 0.0f : std::max(v, 0.0f); };
    Style& style = doc.node_mut(id)->style;
    if (width) put_px(style, Longhand::Width, size(*width));
    if (height) put_px(style, Longhand::Height, size(*height));
    return Unit{};
}

OpResult<Unit> make_absolute(Document& doc, const LayoutResults& layout, NodeId id) {
    const Node* node = doc.get(id);
    if (!node) return err(OpError::no_node(id));
    if (!node->parent) return err(OpError("canvas roots are already freely positioned"));
    const std::optional<LaidOutBox> box = layout.get(id);
    if (!box) return err(OpError("node has no layout yet"));
    // The search starts at the parent. Started at the node, it would return the node itself
    // whenever that is already positioned.
    const NodeId block = containing_block(doc, layout, *node->parent);
    const auto block_box = layout.get(block);
    const Point origin = block_box ? block_box->padding_origin() : Point{};
    const bool container = node->content.child_ids() != nullptr;

    Style& style = doc.node_mut(id)->style;
    put_absolute(style);
    // Absolute insets count from the containing block's padding edge while layout boxes share
    // canvas coordinates, hence the subtraction: a box at x 130 in a block whose padding starts at
    // 100 gets left 30px.
    put_px(style, Longhand::Left, box->border_box.x - origin.x);
    put_px(style, Longhand::Top, box->border_box.y - origin.y);
    // A leftover right or bottom would compete with the new left and top, and could stretch a box
    // whose size is auto.
    style.remove("right");
    style.remove("bottom");
    if (container) {
        // Out of flow, an auto width shrinks to the content and a percentage resolves against the
        // containing block, so the laid-out width is pinned. An auto height still follows the
        // content; only a percentage height is pinned below.
        if (width_follows_container(style)) put_px(style, Longhand::Width, box->border_box.w);
        const Dim* height = style.height();
        if (height && height->is(Dim::Kind::Pct)) put_px(style, Longhand::Height, box->border_box.h);
    }
    return Unit{};
}

NodeId containing_block(const Document& doc, const LayoutResults& layout, NodeId id) {
    NodeId current = id;
    for (const Node* node = doc.get(current); node; node = doc.get(current)) {
        if (!node->parent) return current;
        if (auto computed = layout.computed(current); computed && computed->positioned) return current;
        current = *node->parent;
    }
    // Reached when the id, or a parent along the way, names no node; the starting id is then the
    // answer.
    return id;
}

Point next_free_position(std::span<const NodeId> roots, const LayoutResults& layout) {
    if (roots.empty() || !layout.has_results()) return {};
    std::optional<float> top;
    std::optional<float> right;
    bool laid_out = false;
    for (NodeId id : roots) {
        auto box = layout.get(id);
        if (!box) continue;
        laid_out = true;
        keep(top, box->border_box.y, true);
        keep(right, box->border_box.x + box->border_box.w, false);
    }
    if (!laid_out) return {};
    // Roots ending at x 500 with the topmost at y 20.4 give (580, 20). If the boxes held only NaN
    // edges, the fallback 0 gives x 80.
    return {std::round(right.value_or(0) + FREE_SPACE_GAP), std::round(top.value_or(0))};
}

void place_in_free_space(Document& doc, const LayoutResults& layout, std::span<const NodeId> ids) {
    std::vector<NodeId> members;
    for (NodeId id : ids) {
        const Node* node = doc.get(id);
        if (node && !node->parent) members.push_back(id);
    }
    if (members.empty()) return;
    // The leftmost x is fixed before any root moves, since the loop below overwrites the positions
    // it is taken from.
    float leftmost = doc.root_position(members.front()).x;
    for (NodeId id : members) leftmost = std::min(leftmost, doc.root_position(id).x);

    // Stays 0 without laid-out roots, so the group then starts at the canvas origin horizontally.
    float target = 0;
    if (!doc.roots().empty() && layout.has_results()) {
        if (auto right = right_edge(doc.roots(), layout)) target = std::round(*right + FREE_SPACE_GAP);
    }
    const auto& roots = doc.roots();
    for (NodeId id : members) {
        if (std::find(roots.begin(), roots.end(), id) == roots.end()) continue;
        const Point p = doc.root_position(id);
        // One shift applies to the whole group: with a target of 580, roots at x 100 and 250 land
        // at 580 and 730. Only the target is rounded, so the distances between them survive, and y
        // is untouched.
        doc.set_root_position(id, {p.x - leftmost + target, p.y});
    }
}

std::pair<NodeId, std::vector<std::string>> create_artboard(Document& doc, std::string name, float width,
                                                            std::optional<float> height, Point at,
                                                            std::string_view css) {
    Style style = Style::parse(DEFAULT_ARTBOARD_STYLE);
    style.set("width", px_text(width));
    if (height) {
        style.set("height", px_text(*height));
    } else {
        style.set("min-height", "100px");
    }
    const NodeId id = doc.create("div", std::move(style), Content::children());
    doc.node_mut(id)->name = std::move(name);
    doc.attach(id, std::nullopt, std::nullopt, at);
    // Applied last, so that the caller's declarations win over the default style and the sizes set
    // above.
    auto warnings = set_styles(doc, id, parse_declarations(css));
    return {id, warnings ? std::move(warnings).value() : std::vector<std::string>{}};
}

}  // namespace design_core::ops
