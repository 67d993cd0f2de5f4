#include "app/paint/painter.h"

#include "app/effects/image_readiness.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "design-core/css/value.h"

namespace olvik::paint {

namespace {

constexpr float kOpacityFloor = 0.002f;
// Children from which on a node's list is culled before each child is painted.
constexpr std::size_t kManyChildren = 64;

// The transform a painter applies itself: a positive uniform scale with a translation. Anything else
// (rotation, skew, unequal or mirrored scales) is the effect pipeline's.
bool is_simple(const design_core::Affine& t) {
    bool identity = t.a == 1 && t.b == 0 && t.c == 0 && t.d == 1 && t.e == 0 && t.f == 0;
    return !identity && std::abs(t.b) < 0.000001f && std::abs(t.c) < 0.000001f && std::abs(t.a - t.d) < 0.000001f &&
           t.a > 0;
}

bool overlaps(Rect viewport, Rect b) {
    // Touching edges are visible; any NaN fails every comparison below and culls.
    return !(viewport.x + viewport.w < b.x) && !(b.x + b.w < viewport.x) && !(viewport.y + viewport.h < b.y) &&
           !(b.y + b.h < viewport.y) && !std::isnan(b.x) && !std::isnan(b.y) && !std::isnan(b.w) &&
           !std::isnan(b.h);
}

// The viewport seen through the inverse of a transform: the bounds of its four mapped corners.
Rect inverse_viewport(Rect viewport, const design_core::Affine& t) {
    double det = double(t.a) * t.d - double(t.b) * t.c;
    if (std::abs(det) < 0.000000001) return viewport;
    design_core::Affine inverse{float(t.d / det),
                                float(-t.b / det),
                                float(-t.c / det),
                                float(t.a / det),
                                float((double(t.c) * t.f - double(t.d) * t.e) / det),
                                float((double(t.b) * t.e - double(t.a) * t.f) / det)};
    return inverse.map_rect(viewport);
}

// The readiness of a painter without picture store: nothing is ready, nothing is marked.
class NoImages final : public effects::ImageReadiness {
public:
    bool ready(std::string_view) const override { return false; }
    bool shader_frame_ready(NodeId) const override { return false; }
    void mark_used(std::string_view) override {}
};

}  // namespace

Painter::EffectOutcome Painter::paint_effect_image(NodeId id, const LayoutBox& box, float opacity) {
    static NoImages no_images;
    std::optional<effects::StoreReadiness> store_readiness;
    if (images) store_readiness.emplace(*images);
    effects::ImageReadiness& readiness = store_readiness ? static_cast<effects::ImageReadiness&>(*store_readiness)
                                                         : static_cast<effects::ImageReadiness&>(no_images);
    // The key: content, quality level of the device scale, opacity in thousandths.
    effects::EffectKey key{effects::paint_content_key(document, layout, readiness, id),
                           effects::quality_level(px()), effects::opacity_thousandths(opacity)};
    // The held image, of whatever key; a miss records the request and shows nothing this frame.
    std::optional<effects::EffectImage> held = effects->lookup_with_quality(id, key, snapshot);
    if (!held) return effects->failed_without_image(id, key) ? EffectOutcome::Direct : EffectOutcome::Shown;
    // The image in place of the subtree, under the node's clip rectangle. An image made at this painter's
    // pixel scale is drawn at its own pixel size from the rectangle's origin, so that it lands one to one
    // instead of being resampled across a fraction of a pixel (its pixel count rounds the rectangle up).
    Rect bounds = to_window(held->rect);
    if (held->image && !held->image->frames.empty()) {
        const effects::Frame& frame = held->image->frames.front();
        float w = float(frame.width) / device_scale, h = float(frame.height) / device_scale;
        if (std::abs(w - bounds.w) < 1.5f / device_scale && std::abs(h - bounds.h) < 1.5f / device_scale) {
            bounds.w = w;
            bounds.h = h;
        }
    }
    std::optional<Rect> mask = clip_mask(box);
    with_mask(scene, mask, [&] { with_layer(scene, bounds, [&] { scene.image(bounds, {}, held->image, std::nullopt); }); });
    return EffectOutcome::Shown;
}

void Painter::paint_node(NodeId id, float inherited_opacity) { paint_listed(id, inherited_opacity, std::nullopt); }

void Painter::paint_listed(NodeId id, float inherited_opacity, std::optional<NodeId> lister) {
    // Glyph-only snapshots paint one text node's glyphs and nothing after them.
    if (effect_root == id && glyphs_only == id) {
        if (const LayoutBox* box = layout.get(id)) paint_glyphs(id, *box);
        glyphs_done = true;
        return;
    }
    if (glyphs_only == id || glyphs_done) {
        glyphs_done = true;
        return;
    }
    // The node's box, culled by its painted bounds before the node and its computed style are looked
    // up: most nodes of a large page are outside the viewport.
    const LayoutBox* box = layout.get(id);
    if (box == nullptr || !overlaps(viewport, box->bounds)) return;
    const design_core::Node* node = document.get(id);
    if (node == nullptr || node->hidden) return;
    // A node hoisted into its lister's paint list is hidden with the subtree of a node it was hoisted past.
    if (lister && node->parent != lister && layout.hidden_between(document, *node, *lister)) return;
    const design_core::Computed* computed = layout.computed(id);
    if (computed == nullptr || computed->paint.display_none) return;
    // Under half a device pixel both ways.
    if (box->bounds.w * px() < 0.5f && box->bounds.h * px() < 0.5f) return;
    // Nearly transparent.
    if (inherited_opacity * computed->paint.opacity <= kOpacityFloor) return;
    // A transform the painter can apply by itself.
    bool is_root = effect_root == id;
    bool simple = box->transform && is_simple(*box->transform) && !is_root;
    // Nodes whose effects the scene cannot compose are shown through their effect image.
    if (!is_root && effects != nullptr && effects::needs_effect_image(document, layout, id, inherited_opacity)) {
        // AD-HOC: a key that is known to fail while no image is held would hide the node for good, on the
        // canvas and in exports; it is painted directly instead, without the effects it cannot show.
        if (paint_effect_image(id, *box, inherited_opacity * computed->paint.opacity) == EffectOutcome::Shown) {
            return;
        }
    }

    // Direct painting.
    float opacity = is_root ? inherited_opacity : inherited_opacity * computed->paint.opacity;
    std::optional<Rect> mask = clip_mask(*box);
    Point saved_offset = offset;
    float saved_zoom = zoom;
    Rect saved_viewport = viewport;
    if (simple) {
        const design_core::Affine& t = *box->transform;
        offset = Point{offset.x + zoom * t.e, offset.y + zoom * t.f};
        zoom = zoom * t.a;
        viewport = inverse_viewport(viewport, t);
    }
    bool visible = computed->paint.visible;
    current_ = Current{id, node, computed};
    std::span<const NodeId> children = layout.paint_children(document, id);
    // A node painted alone (not as an effect image in its place) stands as a stacking context.
    std::vector<NodeId> alone;
    const bool painted_alone = !lister && !is_root && node->parent && !computed->paint.stacking;
    if (painted_alone) {
        alone = layout.paint_children_alone(document, id);
        children = alone;
    }
    paint_list(id, *box, visible, mask, children, !painted_alone, opacity);
    current_ = Current{id, node, computed};
    if (visible) with_mask(scene, mask, [&] { paint_outline(id, *box, opacity); });
    current_.reset();
    if (simple) {
        offset = saved_offset;
        zoom = saved_zoom;
        viewport = saved_viewport;
    }
}

std::span<const Rect> ListBounds::of(const design_core::LayoutEngine& layout, NodeId owner,
                                     std::span<const NodeId> list) {
    if (layout_ != &layout || generation_ != layout.generation() || epoch_ != layout.epoch()) {
        lists_.clear();
        layout_ = &layout;
        generation_ = layout.generation();
        epoch_ = layout.epoch();
    }
    Kept& kept = lists_[owner];
    // The same list of the same generation; a few entries read again stand guard against another engine
    // made where this one was.
    auto same_box = [&](std::size_t i) {
        const LayoutBox* box = layout.get(list[i]);
        return box != nullptr ? box->bounds == kept.bounds[i] : std::isnan(kept.bounds[i].x);
    };
    const bool same = kept.data == list.data() && kept.size == list.size() && kept.bounds.size() == list.size() &&
                      (list.empty() || (same_box(0) && same_box(list.size() / 2) && same_box(list.size() - 1)));
    if (!same) {
        constexpr float none = std::numeric_limits<float>::quiet_NaN();
        kept.data = list.data();
        kept.size = list.size();
        kept.bounds.clear();
        kept.bounds.reserve(list.size());
        for (NodeId child : list) {
            const LayoutBox* box = layout.get(child);
            kept.bounds.push_back(box != nullptr ? box->bounds : Rect{none, none, none, none});
        }
    }
    return kept.bounds;
}

void Painter::paint_list(NodeId id, const LayoutBox& box, bool visible, const std::optional<Rect>& mask,
                         std::span<const NodeId> list, bool kept_list, float opacity) {
    using design_core::FlowPhase;
    // Glyph-only snapshots keep tree order: they paint one text node's glyphs.
    if (glyphs_only) {
        if (visible) with_mask(scene, mask, [&] { paint_box(id, box, opacity); });
        for (NodeId child : list) paint_listed(child, opacity, id);
        return;
    }
    const design_core::PaintListParts parts = design_core::paint_list_parts(layout, list);
    // Whether entry i can be seen: the test `paint_node` starts with, on the kept bounds of a long list.
    std::span<const Rect> kept;
    if (lists != nullptr && kept_list && list.size() >= kManyChildren) kept = lists->of(layout, id, list);
    auto seen = [&](std::size_t i) {
        if (!kept.empty()) return overlaps(viewport, kept[i]);
        const LayoutBox* child_box = layout.get(list[i]);
        return child_box != nullptr && overlaps(viewport, child_box->bounds);
    };
    // The entries from..to painted whole; a long list is culled in a loop of its own, whose reads the
    // processor can overlap.
    auto whole = [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
            if (to - from >= kManyChildren && !seen(i)) continue;
            paint_listed(list[i], opacity, id);
        }
    };
    // The node and its computed style, which `paint_listed` set before it came here.
    const design_core::Node* node = node_of(id);
    const design_core::Computed* computed = computed_of(id);
    // The in-flow entries, painted twice: those of a long list culled once, and which of them paint
    // whole (grid and flex items, inline-level boxes) found once, so that the backgrounds phase passes
    // them by and the content phase paints them without asking again.
    std::span<const NodeId> flow = list.subspan(parts.in_flow, parts.floats - parts.in_flow);
    std::vector<NodeId> shown_flow;
    std::vector<bool> paints_whole;
    if (flow.size() >= kManyChildren) {
        for (std::size_t i = parts.in_flow; i < parts.floats; ++i) {
            if (!seen(i)) continue;
            shown_flow.push_back(list[i]);
            paints_whole.push_back(!design_core::paints_in_phases(layout.computed(list[i]), computed));
        }
        flow = shown_flow;
    }
    auto in_flow = [&](FlowPhase phase) {
        for (std::size_t i = 0; i < flow.size(); ++i) {
            if (paints_whole.empty() || !paints_whole[i]) {
                paint_flow(flow[i], id, computed, opacity, phase);
            } else if (phase == FlowPhase::Content) {
                paint_listed(flow[i], opacity, id);
            }
        }
    };
    // CSS 2.2 Appendix E: 1-2. the box; the negative z-indexes; the in-flow blocks' backgrounds;
    // The floats; the content; the positioned boxes and positive z-indexes.
    if (visible) with_mask(scene, mask, [&] { paint_box(id, box, opacity, BoxPart::Background); });
    whole(0, parts.in_flow);
    in_flow(FlowPhase::Backgrounds);
    whole(parts.floats, parts.rest);
    if (visible) {
        current_ = Current{id, node, computed};
        with_mask(scene, mask, [&] { paint_box(id, box, opacity, BoxPart::Content); });
    }
    in_flow(FlowPhase::Content);
    whole(parts.rest, list.size());
}

void Painter::paint_flow(NodeId id, NodeId parent, const design_core::Computed* parent_computed, float opacity,
                         design_core::FlowPhase phase) {
    using design_core::FlowPhase;
    const LayoutBox* box = layout.get(id);
    if (box == nullptr || !overlaps(viewport, box->bounds)) return;
    const design_core::Computed* computed = layout.computed(id);
    if (!design_core::paints_in_phases(computed, parent_computed)) {
        if (phase == FlowPhase::Content) paint_listed(id, opacity, parent);
        return;
    }
    // AD-HOC: a block shown through an effect image (under a rounded clip) paints whole with the block
    // backgrounds, as it did in tree order.
    if (effects != nullptr && effects::needs_effect_image(document, layout, id, opacity)) {
        if (phase == FlowPhase::Backgrounds) paint_listed(id, opacity, parent);
        return;
    }
    const design_core::Node* node = document.get(id);
    if (node == nullptr || node->hidden || computed->paint.display_none) return;
    if (box->bounds.w * px() < 0.5f && box->bounds.h * px() < 0.5f) return;
    // (A block of the normal flow has no opacity of its own: below 1 it would form a stacking context.)
    std::optional<Rect> mask = clip_mask(*box);
    const bool visible = computed->paint.visible;
    const BoxPart part = phase == FlowPhase::Backgrounds ? BoxPart::Background : BoxPart::Content;
    current_ = Current{id, node, computed};
    if (visible) with_mask(scene, mask, [&] { paint_box(id, *box, opacity, part); });
    for (NodeId child : layout.paint_children(document, id)) paint_flow(child, id, computed, opacity, phase);
    current_ = Current{id, node, computed};
    if (visible && phase == FlowPhase::Content) with_mask(scene, mask, [&] { paint_outline(id, *box, opacity); });
    current_.reset();
}

std::pair<Rect, std::array<float, 4>> Painter::shown(const LayoutBox& box, Rect rect, std::array<float, 4> radii) const {
    // An effect image gets its ancestors' rounded clip as a whole mask.
    if (effect_root) {
        if (const LayoutBox* root = layout.get(*effect_root)) {
            if (root->round_clip == box.round_clip) return {rect, radii};
        }
    }
    // Without a rounded clip the rectangle stays as it is.
    if (!box.round_clip) return {rect, radii};
    // Cut to the clip rectangle.
    const design_core::RoundClip& clip = *box.round_clip;
    const Rect& c = clip.rect;
    float x0 = std::max(rect.x, c.x), y0 = std::max(rect.y, c.y);
    float x1 = std::min(rect.x + rect.w, c.x + c.w), y1 = std::min(rect.y + rect.h, c.y + c.h);
    Rect cut{x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
    // Cut away whole, it has no corners.
    if (cut.w <= 0 || cut.h <= 0) return {cut, {0, 0, 0, 0}};
    // Each corner takes its own radius where it kept the rectangle's corner, and the radius that follows
    // the clip's arc where it lies in the clip's rounded corner.
    std::array<float, 4> result{};
    for (int k = 0; k < 4; ++k) {
        bool right = k == 1 || k == 2, bottom = k == 2 || k == 3;
        float cut_x = right ? cut.x + cut.w : cut.x, cut_y = bottom ? cut.y + cut.h : cut.y;
        float clip_x = right ? c.x + c.w : c.x, clip_y = bottom ? c.y + c.h : c.y;
        float own_x = right ? rect.x + rect.w : rect.x, own_y = bottom ? rect.y + rect.h : rect.y;
        float dx = right ? clip_x - cut_x : cut_x - clip_x, dy = bottom ? clip_y - cut_y : cut_y - clip_y;
        float ex = cut_x - own_x, ey = cut_y - own_y;
        float rho = std::min(clip.radii[2 * k], clip.radii[2 * k + 1]);
        float own = std::abs(ex) < 0.01f && std::abs(ey) < 0.01f ? radii[k] : 0.0f;
        float follow = 0;
        if (rho > 0 && dx < rho && dy < rho) {
            if (std::abs(dx) < 0.01f && std::abs(dy) < 0.01f) {
                follow = rho;
            } else {
                follow = std::min((std::hypot(rho - dx, rho - dy) - rho) / 0.41421354f, rho);
            }
        }
        result[k] = std::max(own, follow);
    }
    // Overlapping radii shrink together (css-backgrounds-3 §5.5).
    float f = 1;
    auto side = [&](float length, float a, float b) {
        if (a + b > 0) f = std::min(f, length / (a + b));
    };
    side(cut.w, result[0], result[1]);
    side(cut.h, result[1], result[2]);
    side(cut.w, result[3], result[2]);
    side(cut.h, result[0], result[3]);
    if (f < 1) {
        for (float& r : result) r *= f;
    }
    return {cut, result};
}

Rect Painter::snapped(Rect r) const {
    // Boxes snap to whole device pixels of the picture being painted (zoom × device scale), as a browser
    // on a screen of that scale snaps them in its layout's pixels, which are the screen's: a snapshot at a
    // pixel scale and the canvas at a zoom of the same product alike, so the canvas shows what the render
    // shows. The grid is the picture's own, counted from its origin: a kept tile's picture starts on a
    // whole device pixel of the window, so its edges land where a direct paint of the window puts them at
    // any camera offset, and on the pixel boundaries, where a float's last bit cannot move them. Under
    // one device pixel per CSS pixel they snap to whole CSS pixels of the document instead, so that a
    // zoomed-out canvas keeps its thin boxes. As in a browser, which places boxes in 1/64 of a pixel, an
    // edge is first put on that finer grid and a half rounds up: an edge half-way between two pixels,
    // which round zooms and offsets give often, goes the same way in a tile, a direct paint and an export,
    // whose float sums for it differ in their last bits.
    const double p = double(zoom) * device_scale;
    const bool device = std::isfinite(p) && p >= 1 && std::isfinite(origin.x + offset.x) &&
                        std::isfinite(origin.y + offset.y);
    const double ds = device_scale, z = zoom;
    auto along = [&](double at, double document) {
        if (!device) return std::floor(document + 0.5);
        const double sixty_fourths = std::round((at + document * z) * ds * 64);
        return (std::floor((sixty_fourths + 32) / 64) / ds - at) / z;
    };
    const double ax = double(origin.x) + offset.x, ay = double(origin.y) + offset.y;
    const double x0 = along(ax, r.x), y0 = along(ay, r.y);
    const double x1 = along(ax, double(r.x) + r.w), y1 = along(ay, double(r.y) + r.h);
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1)) return r;
    return Rect{float(x0), float(y0), float(std::max(x1 - x0, 0.0)), float(std::max(y1 - y0, 0.0))};
}

std::optional<Rect> Painter::clip_mask(const LayoutBox& box) const {
    if (!box.clip) return std::nullopt;
    if (effect_root) {
        const LayoutBox* root = layout.get(*effect_root);
        if (root != nullptr && root->transform && root->clip == box.clip) return std::nullopt;
    }
    return to_window(snapped(*box.clip));
}

LayoutBox Painter::painted_box(const LayoutBox& box, const design_core::BoxPaint* paint) const {
    LayoutBox painted;
    painted.rect = snapped(box.rect);
    painted.padding = box.padding;
    painted.border = box.border;
    if (paint != nullptr && paint->centred_border) {
        const auto& half = box.border;  // top, right, bottom, left
        painted.rect = snapped(Rect{box.rect.x - half[3], box.rect.y - half[0], box.rect.w + half[1] + half[3],
                                    box.rect.h + half[0] + half[2]});
        painted.border = paint->border_widths;
    }
    painted.margin = box.margin;
    painted.radii = box.radii;
    painted.bounds = box.bounds;
    painted.elliptical_radii = box.elliptical_radii;
    painted.clip = box.clip;
    painted.round_clip = box.round_clip;
    painted.transform = box.transform;
    return painted;
}

bool clips_to_text(const design_core::Declarations& declarations) {
    auto first = [&](std::string_view name) -> const std::string* {
        for (const auto& [key, value] : declarations) {
            if (key == name) return &value;
        }
        return nullptr;
    };
    for (std::string_view name : {"background-clip", "-webkit-background-clip"}) {
        if (const std::string* value = first(name); value != nullptr && design_core::trim_ws(*value) == "text") {
            return true;
        }
    }
    return false;
}

Rect intersect(Rect a, Rect b) {
    float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    float x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
    return Rect{x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

Rect inset(Rect r, const std::array<float, 4>& by) {
    return Rect{r.x + by[3], r.y + by[0], std::max(0.0f, r.w - by[1] - by[3]), std::max(0.0f, r.h - by[0] - by[2])};
}

Hsla hsla(const Color& color, float opacity) {
    float r = color.r, g = color.g, b = color.b;
    float max = std::max({r, g, b}), min = std::min({r, g, b});
    float l = (max + min) / 2;
    float d = max - min;
    float s = (l == 0 || l == 1) ? 0 : (l < 0.5f ? d / (2 * l) : d / (2 - 2 * l));
    float h = 0;
    if (d != 0) {
        if (max == r) {
            // |g - b| <= d: within (-6, 6), where the remainder by 6 is the number itself.
            h = (g - b) / d;
            if (h < 0) h += 6;
            h /= 6;
        } else if (max == g) {
            h = ((b - r) / d + 2) / 6;
        } else {
            h = ((r - g) / d + 4) / 6;
        }
    }
    return Hsla{h, s, l, color.a * opacity};
}

}  // namespace olvik::paint
