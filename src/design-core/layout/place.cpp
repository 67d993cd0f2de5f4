// Box placement: the platform's results turned into layout boxes in canvas
// coordinates, with corner radii, transforms, clips, placed text and inline objects.

#include <algorithm>
#include <cctype>
#include <cmath>
#include <deque>
#include <string_view>

#include "box-layout/resolve.h"
#include "design-core/css/length.h"
#include "design-core/css/value.h"
#include "design-core/document/document.h"
#include "design-core/layout/engine.h"
#include "design-core/layout/text_place.h"
#include "design-core/text/leaf.h"

namespace design_core {

namespace {

bool iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// A radius length against `basis`: keywords and what cannot be resolved give 0.
float resolve_radius(const Dim& d, const LengthContext& ctx, float basis) {
    if (d.is_keyword()) return 0;
    const std::optional<float> v = d.resolve(ctx, basis);
    return v ? *v : 0.0f;
}

// The used radii and, for elliptical corners or percentages on a box that is not square, the elliptical
// ones. `vertical` holds the vertical radii of elliptical corners.
void corner_radii(const std::array<Dim, 4>& lengths, const std::optional<std::array<Dim, 4>>& vertical,
                  const LengthContext& ctx, float w, float h, LayoutBox& box) {
    const bool percent = std::any_of(lengths.begin(), lengths.end(), [](const Dim& d) { return d.has_percent(); }) ||
                         (vertical && std::any_of(vertical->begin(), vertical->end(), [](const Dim& d) { return d.has_percent(); }));
    auto factor = [](float f, float length, float sum) {
        if (sum > 0 && length < sum) f = std::min(f, length / sum);
        return f;
    };
    if ((percent && std::fabs(w - h) > 0.01f) || vertical) {
        std::array<float, 4> rx{};
        std::array<float, 4> ry{};
        for (std::size_t i = 0; i < 4; ++i) {
            rx[i] = resolve_radius(lengths[i], ctx, w);
            ry[i] = resolve_radius(vertical ? (*vertical)[i] : lengths[i], ctx, h);
        }
        float f = 1;
        f = factor(f, w, rx[0] + rx[1]);
        f = factor(f, h, ry[0] + ry[3]);
        f = factor(f, w, rx[2] + rx[3]);
        f = factor(f, h, ry[1] + ry[2]);
        std::array<float, 8> e{};
        for (std::size_t i = 0; i < 4; ++i) {
            e[2 * i] = rx[i] * f;
            e[2 * i + 1] = ry[i] * f;
            box.radii[i] = std::isnan(ry[i]) ? rx[i] * f : std::fmin(rx[i], ry[i]) * f;
        }
        box.elliptical_radii = e;
        return;
    }
    const float basis = std::isnan(h) ? w : std::fmin(w, h);
    std::array<float, 4> r{};
    for (std::size_t i = 0; i < 4; ++i) r[i] = resolve_radius(lengths[i], ctx, basis);
    float f = 1;
    f = factor(f, w, r[0] + r[1]);
    f = factor(f, w, r[2] + r[3]);
    f = factor(f, h, r[0] + r[3]);
    f = factor(f, h, r[1] + r[2]);
    for (std::size_t i = 0; i < 4; ++i) box.radii[i] = r[i] * f;
    box.elliptical_radii.reset();
}

// The rectangle of a legacy `clip: rect(top, right, bottom, left)` declaration.
std::optional<Rect> legacy_clip(const Style& style, const LengthContext& ctx, Rect rect) {
    const std::string* value = nullptr;
    for (const auto& [name, v] : style.extras)
        if (name == "clip") value = &v;
    if (!value) return std::nullopt;
    const std::string_view text = trim_ws(*value);
    if (text.size() <= 5 || !text.starts_with("rect(") || !text.ends_with(")")) return std::nullopt;
    const std::string_view inner = text.substr(5, text.size() - 6);
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= inner.size(); ++i) {
        if (i == inner.size() || inner[i] == ',' || inner[i] == ' ') {
            const std::string_view piece = trim_ws(inner.substr(start, i - start));
            if (!piece.empty()) parts.push_back(piece);
            start = i + 1;
        }
    }
    if (parts.size() != 4) return std::nullopt;
    std::array<float, 4> v{};
    const std::array<float, 4> autos{0, rect.w, rect.h, 0};
    for (std::size_t i = 0; i < 4; ++i) {
        if (iequals(parts[i], "auto")) {
            v[i] = autos[i];
            continue;
        }
        const CssResult<Dim> dim = Dim::parse_css(parts[i]);
        if (!dim || dim->is_keyword() || dim->has_percent()) return std::nullopt;
        const std::optional<float> px = dim->resolve(ctx, std::nullopt);
        if (!px) return std::nullopt;
        v[i] = *px;
    }
    return Rect{rect.x + v[3], rect.y + v[0], std::max(0.0f, v[1] - v[3]), std::max(0.0f, v[2] - v[0])};
}

// Calc values of the pass's calc map, for the lengths placement resolves itself.
class MapResolver final : public box_layout::CalcResolver {
  public:
    explicit MapResolver(const CalcMap& calcs) : calcs_(calcs) {}
    float resolve_calc(box_layout::CalcHandle handle, float basis) override {
        return design_core::resolve_calc(calcs_, handle, basis);
    }

  private:
    const CalcMap& calcs_;
};

std::array<float, 4> sides(const box_layout::Rect<float>& r) { return {r.top, r.right, r.bottom, r.left}; }

// What the descendants of a placed box inherit of its clipping: its padding box, with the inner corners of
// its radii where they round.
void narrow_clips(const LayoutBox& box, const Computed& c, std::optional<Rect>& clip,
                  std::optional<RoundClip>& round_clip) {
    if (!c.paint.clips) return;
    const Rect p = box.padding_box();
    clip = clip ? rect_intersect(p, *clip) : p;
    std::array<float, 8> inner{};
    bool rounded = false;
    // The two sides each corner touches: (horizontal, vertical) border indices.
    static constexpr std::array<std::pair<std::size_t, std::size_t>, 4> TOUCH{{{3, 0}, {1, 0}, {1, 2}, {3, 2}}};
    for (std::size_t i = 0; i < 4; ++i) {
        const float rx = box.elliptical_radii ? (*box.elliptical_radii)[2 * i] : box.radii[i];
        const float ry = box.elliptical_radii ? (*box.elliptical_radii)[2 * i + 1] : box.radii[i];
        inner[2 * i] = std::max(0.0f, rx - box.border[TOUCH[i].first]);
        inner[2 * i + 1] = std::max(0.0f, ry - box.border[TOUCH[i].second]);
        rounded = rounded || (inner[2 * i] > 0 && inner[2 * i + 1] > 0);
    }
    if (rounded) round_clip = RoundClip{inner, p};
}

// A node's border-box position: its layout's location from the parent's origin, the origin itself for a
// root.
Point border_box_origin(const Node* node, const box_layout::Layout& l, float ox, float oy) {
    if (node && node->parent) return {ox + l.location.x, oy + l.location.y};
    return {ox, oy};
}

// The child lists and offsets of the boxes being moved, one pair for each depth of the walk, kept from move
// to move: a move of thousands of boxes would otherwise allocate two lists for each. (A deque keeps the
// pairs of the depths above where they are while a deeper one is added.)
struct MoveLists {
    std::vector<NodeId> children;
    std::vector<Point> offsets;
};

MoveLists& move_lists(std::size_t depth) {
    static thread_local std::deque<MoveLists> lists;
    while (lists.size() <= depth) lists.emplace_back();
    MoveLists& at = lists[depth];
    at.children.clear();
    at.offsets.clear();
    return at;
}

}  // namespace

Rect LayoutBox::padding_box() const {
    return Rect{rect.x + border[3], rect.y + border[0], std::max(0.0f, rect.w - border[3] - border[1]),
                std::max(0.0f, rect.h - border[0] - border[2])};
}

void LayoutEngine::place(const Document& doc, NodeId id, std::optional<Rect>& clip,
                         std::optional<RoundClip>& round_clip, TextShaper& shaper, float ox, float oy) {
    place_at(doc, id, clip, round_clip, shaper, ox, oy, 0, !keep_placed_);
}

bool LayoutEngine::keeps_placement(NodeId id, float ox, float oy, const std::optional<Rect>& clip,
                                   const std::optional<RoundClip>& round_clip) const {
    // An inline object takes its position from its owner's text, which may have moved.
    if (changed_paths_.contains(id) || inline_owners_.contains(id)) return false;
    const auto box = boxes_.find(id);
    const Entry* e = entry(id);
    if (box == boxes_.end() || !e || !tree_.contains(e->platform_node)) return false;
    const box_layout::Layout& l = tree_.unrounded_layout(e->platform_node);
    const LayoutBox& b = box->second;
    return b.rect.x == ox + l.location.x && b.rect.y == oy + l.location.y && b.clip == clip &&
           b.round_clip == round_clip;
}

void LayoutEngine::place_at(const Document& doc, NodeId id, std::optional<Rect> clip,
                            std::optional<RoundClip> round_clip, TextShaper& shaper, float ox, float oy,
                            std::size_t depth, bool whole) {
    if (depth > MAX_NESTING) return;
    // Look-ups.
    const auto found = entries_.find(id);
    if (found == entries_.end()) return;
    const box_layout::NodeId platform = found->second.platform_node;
    if (!tree_.contains(platform)) return;
    const box_layout::Layout l = tree_.unrounded_layout(platform);
    const Shared<Computed> computed = found->second.computed;
    const Computed& c = *computed;
    const Node* node = doc.get(id);

    auto [x, y] = border_box_origin(node, l, ox, oy);
    if (const auto off = float_offsets_.find(id); off != float_offsets_.end()) {
        x = ox + off->second.x;
        y = oy + off->second.y;
    }
    LayoutBox box;
    box.border = sides(l.border);
    box.padding = sides(l.padding);
    box.margin = sides(l.margin);
    if (const auto owner = inline_owners_.find(id); owner != inline_owners_.end()) {
        // An owner placed later in this pass (it hangs under another containing block) leaves its box
        // of the last pass here: the update places the roots again.
        if (!placed_.contains(owner->second.first)) objects_before_owner_.push_back(id);
        const auto ob = boxes_.find(owner->second.first);
        if (ob != boxes_.end() && ob->second.text) {
            if (std::optional<Point> at =
                    inline_object_position(*ob->second.text, owner->second.second, box.margin[3], box.margin[0])) {
                x = at->x;
                y = at->y;
            }
        }
    }
    const float w = l.size.width;
    const float h = l.size.height;
    box.rect = Rect{x, y, w, h};
    const LengthContext ctx{env_.viewport_width, env_.viewport_height, c.text.font_size, env_.root_font_size};

    // Corner radii.
    corner_radii(c.paint.radii, c.paint.vertical_radii, ctx, w, h, box);

    // Transform.
    if (c.paint.effects && c.paint.effects->has_transform && node)
        box.transform = box_transform(node->style.extras, ctx, box.rect);

    // Legacy clip.
    if (c.out_of_flow && node) {
        if (std::optional<Rect> own = legacy_clip(node->style, ctx, box.rect))
            clip = clip ? rect_intersect(*own, *clip) : *own;
    }

    // Text.
    if (Leaf* leaf = leaf_of(tree_, platform); leaf && leaf->text_leaf())
        box.text = place_text(*leaf->text_leaf(), c, box.rect, box.border, box.padding, shaper);

    // The record.
    box.bounds = box.rect;
    box.clip = clip;
    box.round_clip = round_clip;

    // What the descendants inherit.
    narrow_clips(box, c, clip, round_clip);
    LayoutBox& placed = boxes_[id];
    placed = std::move(box);
    placed_.insert(id);
    log_rewrite(id);
    ++last_update_.boxes_placed;
    if (keep_placed_) {
        // A restyled node places its whole subtree: its style reaches descendants in ways the platform's
        // layouts do not show (list markers read their list's declarations).
        whole = whole || restyled_.contains(id);
        for (const Node* at = node; at && bounds_changed_.insert(at->id).second;)
            at = at->parent ? doc.get(*at->parent) : nullptr;
    }

    // The children, in platform order, and their origins' offsets.
    std::vector<NodeId> children;
    std::vector<Point> offsets;
    children_with_offsets(platform, c, placed, children, offsets);
    if (children.empty()) {
        place_marker(doc, id, shaper);
        return;
    }

    // Floats.
    place_floats(id, children);

    // Recursion. Inline objects come after the other children, so that each finds its owner's text
    // placed in this pass even where CSS `order` lists it before its owner (a box left from an earlier
    // update would otherwise place it, and a fresh layout would not). A child whose subtree kept its
    // layouts and styles keeps its boxes where it stands as it stood, and is moved otherwise.
    std::optional<bool> children_reached;  // by the bounds walk, worked out for the first moved child
    for (const bool objects : {false, true}) {
        for (std::size_t i = 0; i < children.size(); ++i) {
            const NodeId child = children[i];
            if (inline_owners_.contains(child) != objects) continue;
            const float cx = x + offsets[i].x;
            const float cy = y + offsets[i].y;
            if (!whole && !changed_paths_.contains(child)) {
                if (keeps_placement(child, cx, cy, clip, round_clip)) continue;
                if (!children_reached)
                    children_reached = node && !node->hidden && !c.paint.display_none && reached_by_bounds(doc, *node);
                move_at(doc, child, clip, round_clip, shaper, cx, cy, depth + 1, *children_reached);
                continue;
            }
            place_at(doc, child, clip, round_clip, shaper, cx, cy, depth + 1, whole);
        }
    }

    // Marker.
    place_marker(doc, id, shaper);
}

bool LayoutEngine::reached_by_bounds(const Document& doc, const Node& node) const {
    const Node* at = &node;
    for (std::size_t depth = 0; at->parent; ++depth) {
        const NodeId parent = *at->parent;
        at = doc.get(parent);
        const Computed* c = computed(parent);
        if (depth >= MAX_NESTING || !at || !c || !get(parent) || c->paint.display_none || at->hidden) return false;
    }
    return true;
}

void LayoutEngine::move_at(const Document& doc, NodeId id, std::optional<Rect> clip,
                           std::optional<RoundClip> round_clip, TextShaper& shaper, float ox, float oy,
                           std::size_t depth, bool reached) {
    if (depth > MAX_NESTING) return;
    const auto found = entries_.find(id);
    if (found == entries_.end()) return;
    const box_layout::NodeId platform = found->second.platform_node;
    if (!tree_.contains(platform)) return;
    const box_layout::Layout& l = tree_.unrounded_layout(platform);
    const Computed& c = *found->second.computed;
    const auto kept = boxes_.find(id);
    // NOTE: an inline object stands on its owner's text, a float where its container's float placement
    // puts it, and a list item's marker on its first line: their placement works those out again.
    if (kept == boxes_.end() || kept->second.marker || (!inline_owners_.empty() && inline_owners_.contains(id)) ||
        (!float_offsets_.empty() && float_offsets_.contains(id)) ||
        (!container_floats_.empty() && container_floats_.contains(id))) {
        place_at(doc, id, clip, round_clip, shaper, ox, oy, depth, false);
        return;
    }
    LayoutBox& box = kept->second;
    if (!(box.rect.w == l.size.width && box.rect.h == l.size.height && box.border == sides(l.border) &&
          box.padding == sides(l.padding) && box.margin == sides(l.margin))) {
        place_at(doc, id, clip, round_clip, shaper, ox, oy, depth, false);
        return;
    }

    const Node* node = doc.get(id);
    const auto [x, y] = border_box_origin(node, l, ox, oy);
    if (box.rect.x == x && box.rect.y == y && box.clip == clip && box.round_clip == round_clip) return;
    // The caller answered for its own children. A box hung under a containing block beyond its parent asks
    // for itself, and leaves its bounds and those of the nodes above it to the walk after the placement:
    // its parent may have been moved before it.
    const bool hung = node && node->parent != found->second.layout_parent;
    if (hung) {
        reached = reached_by_bounds(doc, *node);
        for (const Node* at = node; at && bounds_changed_.insert(at->id).second;)
            at = at->parent ? doc.get(*at->parent) : nullptr;
    }
    const bool shown = reached && node && !node->hidden && !c.paint.display_none;
    box.rect.x = x;
    box.rect.y = y;
    log_rewrite(id);
    const LengthContext ctx{env_.viewport_width, env_.viewport_height, c.text.font_size, env_.root_font_size};

    // Transform and legacy clip, which follow the box.
    if (c.paint.effects && c.paint.effects->has_transform && node)
        box.transform = box_transform(node->style.extras, ctx, box.rect);
    if (c.out_of_flow && node) {
        if (std::optional<Rect> own = legacy_clip(node->style, ctx, box.rect))
            clip = clip ? rect_intersect(*own, *clip) : *own;
    }

    // Text, in its kept layout. Only the owner of inline objects is looked for among the placed nodes.
    if (box.text) {
        position_text(*box.text, c, box.rect, box.border, box.padding);
        if (const Leaf* leaf = leaf_of(tree_, platform); leaf && leaf->text_leaf() && !leaf->text_leaf()->objects.empty())
            placed_.insert(id);
    }

    // The record. The painted bounds start from the box, as a placed box's do: a box no bounds walk reaches
    // (under a hidden node) keeps them so; one it reaches joins them below, once its children moved.
    box.bounds = box.rect;
    box.clip = clip;
    box.round_clip = round_clip;
    narrow_clips(box, c, clip, round_clip);
    ++last_update_.boxes_moved;

    // The children, inline objects last as `place_at` takes them.
    MoveLists& lists = move_lists(depth);
    const std::vector<NodeId>& children = lists.children;
    const std::vector<Point>& offsets = lists.offsets;
    children_with_offsets(platform, c, box, lists.children, lists.offsets);
    if (inline_owners_.empty()) {
        for (std::size_t i = 0; i < children.size(); ++i)
            move_at(doc, children[i], clip, round_clip, shaper, x + offsets[i].x, y + offsets[i].y, depth + 1, shown);
    } else {
        for (const bool objects : {false, true})
            for (std::size_t i = 0; i < children.size(); ++i)
                if (inline_owners_.contains(children[i]) == objects)
                    move_at(doc, children[i], clip, round_clip, shaper, x + offsets[i].x, y + offsets[i].y,
                            depth + 1, shown);
    }
    if (shown && !hung) join_bounds(doc, *node, c, depth);
}

void LayoutEngine::children_with_offsets(box_layout::NodeId platform, const Computed& c, const LayoutBox& box,
                                         std::vector<NodeId>& children, std::vector<Point>& offsets) const {
    {
        const std::span<const box_layout::NodeId> kids = tree_.children(platform);
        children.reserve(kids.size());
        for (box_layout::NodeId k : kids)
            if (const auto n = node_of_.find(platform_key(k)); n != node_of_.end()) children.push_back(n->second);
    }
    if (children.empty()) return;
    const float w = box.rect.w;
    const float h = box.rect.h;
    const std::array<float, 4>& border = box.border;
    const std::array<float, 4>& padding = box.padding;

    // Text-align share.
    float share = 0;
    const Display d = c.display;
    if (d != Display::Flex && d != Display::InlineFlex && d != Display::Grid && d != Display::InlineGrid) {
        switch (c.text.text_align.value) {
            case TextAlign::Right:
            case TextAlign::End:
                share = 1;
                break;
            case TextAlign::Center:
                share = 0.5f;
                break;
            default:
                break;
        }
    }
    const float content_w =
        std::max(0.0f, std::max(0.0f, w - border[3] - border[1]) - padding[3] - padding[1]);

    // Centring offset.
    float centre = 0;
    if (c.centre_content) {
        const float ch = std::max(0.0f, std::max(0.0f, h - border[0] - border[2]) - padding[0] - padding[2]);
        float bottom = 0;
        for (NodeId child : children) {
            const auto ce = entries_.find(child);
            if (ce == entries_.end() || ce->second.computed->out_of_flow) continue;
            if (!tree_.contains(ce->second.platform_node)) continue;
            const box_layout::Layout& cl = tree_.unrounded_layout(ce->second.platform_node);
            bottom = std::max(bottom, cl.location.y + cl.size.height + cl.margin.bottom - (border[0] + padding[0]));
        }
        centre = std::max(0.0f, (ch - bottom) * 0.5f);
    }

    // Each child's offsets.
    if (share == 0 && centre == 0) {
        offsets.assign(children.size(), Point{0, 0});
        return;
    }
    offsets.reserve(children.size());
    for (NodeId child : children) {
        const auto ce = entries_.find(child);
        float dy = 0;
        float dx = 0;
        if (ce != entries_.end()) {
            const Computed& cc = *ce->second.computed;
            if (!cc.out_of_flow) dy = centre;
            if (share > 0 && cc.layout.shrink_to_fit && !cc.out_of_flow && cc.float_side == FloatSide::None &&
                tree_.contains(ce->second.platform_node)) {
                // The margins as declared (auto as 0): the platform's right margin of a block-level box
                // takes up the rest of the line, which would leave nothing to share.
                const box_layout::Layout& cl = tree_.unrounded_layout(ce->second.platform_node);
                MapResolver resolver(calcs_);
                const box_layout::BoxStyle& cs = tree_.style(ce->second.platform_node);
                const float ml = box_layout::resolve_or_zero(cs.margin.left, content_w, resolver);
                const float mr = box_layout::resolve_or_zero(cs.margin.right, content_w, resolver);
                dx = std::max(0.0f, (content_w - (cl.size.width + ml + mr)) * share);
            }
        }
        offsets.push_back(Point{dx, dy});
    }
}

std::optional<float> LayoutEngine::first_baseline(const Document& doc, NodeId id) const {
    return first_baseline_at(doc, id, 0);
}

std::optional<float> LayoutEngine::first_baseline_at(const Document& doc, NodeId id, std::size_t depth) const {
    if (depth > MAX_NESTING) return std::nullopt;
    const auto b = boxes_.find(id);
    if (b == boxes_.end()) return std::nullopt;
    if (const std::optional<TextBox>& text = b->second.text) {
        if (!text->layout || text->layout->lines.empty()) return std::nullopt;
        const TextLine& first = text->layout->lines.front();
        return text->y + first.top + first.baseline;
    }
    for (NodeId child : doc.children(id)) {
        if (const Entry* e = entry(child); e && e->computed->out_of_flow) continue;
        if (std::optional<float> v = first_baseline_at(doc, child, depth + 1)) return v;
    }
    return std::nullopt;
}

bool EngineResults::has_results() const { return engine_->has_boxes(); }

std::optional<ops::LaidOutBox> EngineResults::get(NodeId id) const {
    const LayoutBox* b = engine_->get(id);
    if (!b) return std::nullopt;
    return ops::LaidOutBox{b->rect, b->border[0], b->border[1], b->border[2], b->border[3]};
}

std::optional<ops::LaidOutStyle> EngineResults::computed(NodeId id) const {
    const Computed* c = engine_->computed(id);
    if (!c) return std::nullopt;
    return ops::LaidOutStyle{c->paint.positioned, std::string(c->display.keyword())};
}

}  // namespace design_core
