#include "app/effects/keys.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "app/effects/filters/filters.h"
#include "design-core/base/hash.h"
#include "design-core/layout/hit_test.h"

namespace olvik::effects {

namespace {

using design_core::LayoutBox;
using design_core::NodeId;
using design_core::Rect;

bool plain_scale(const design_core::Affine& t) {
    // Any comparison with NaN fails, so NaN coefficients are not plain.
    return std::abs(t.b) < 0.000001f && std::abs(t.c) < 0.000001f && t.a > 0 && std::abs(t.a - t.d) < 0.000001f;
}

bool reads_backdrop(const design_core::Effects& effects) {
    return !effects.backdrop_filters.empty() || effects.blend_mode != design_core::BlendMode::Normal;
}

bool any_cut(const design_core::RoundClip& clip, Rect r) {
    auto cut = clip.cut_corners(r);
    return cut[0] || cut[1] || cut[2] || cut[3];
}

// Where a line starts within the text's width (css-text-3 §7.1).
float alignment_offset(const design_core::TextBox& text, const design_core::TextLine& line) {
    using A = design_core::TextAlign;
    float free = std::max(text.width - line.x - line.width, 0.0f);
    bool rtl = text.style && text.style->text_extras().rtl;
    A align = text.style ? text.style->text_align : A::Start;
    if (align == A::Right) return free;
    if (align == A::Center) return free / 2;
    if (align == A::Start) return rtl ? free : 0;
    if (align == A::End) return rtl ? 0 : free;
    return 0;
}

bool elliptical_corners(const LayoutBox& box) {
    if (!box.elliptical_radii) return false;
    const auto& r = *box.elliptical_radii;
    for (int k = 0; k < 4; ++k) {
        if (!(std::abs(r[2 * k] - r[2 * k + 1]) < 0.01f)) return true;
    }
    return false;
}

// The picture sources a node shows: its own image, then each url() layer of its background.
template <typename F>
void each_source(const design_core::Node& node, F&& visit) {
    if (const std::string* src = node.content.image_src()) visit(std::string_view(*src));
    if (const design_core::BgImages* layers = node.style.background_image()) {
        for (const design_core::BgImage& layer : layers->layers) {
            if (const auto* url = std::get_if<design_core::BgImage::Url>(&layer.layer)) visit(std::string_view(url->url));
        }
    }
}

void write_f32(design_core::SipHasher13& h, float v) { h.write_u64(std::bit_cast<std::uint32_t>(v)); }
void write_bool(design_core::SipHasher13& h, bool v) {
    std::uint8_t byte = v ? 1 : 0;
    h.write({&byte, 1});
}
void write_rect(design_core::SipHasher13& h, const Rect& r) {
    write_f32(h, r.x);
    write_f32(h, r.y);
    write_f32(h, r.w);
    write_f32(h, r.h);
}

// Both key functions: `marker` sees every source in hashing order (painting marks them as used).
template <typename Marker>
std::uint64_t hash_content(const design_core::Document& document, const design_core::LayoutEngine& layout,
                           const ImageReadiness& images, NodeId id, Marker&& marker) {
    design_core::SipHasher13 h;
    // The layout engine's epoch.
    h.write_u64(layout.epoch());
    // What lies behind the node is part of its pixels.
    const design_core::Computed* computed = layout.computed(id);
    if (computed != nullptr && computed->paint.effects && reads_backdrop(*computed->paint.effects)) {
        h.write_u64(document.layout_revision());
        h.write_u64(layout.generation());
    }
    // Parent first, up to the root.
    std::vector<NodeId> ancestors = document.ancestors(id);
    for (auto it = ancestors.rbegin(); it != ancestors.rend(); ++it) h.write_u64(document.node_layout_revision(*it));
    // The ancestors' rounded clip.
    const LayoutBox* box = layout.get(id);
    if (box != nullptr && box->round_clip) {
        write_rect(h, box->round_clip->rect);
        for (float r : box->round_clip->radii) write_f32(h, r);
    }
    // The subtree, every node before its children. A node's shader frame counts like a picture's
    // readiness: an image made before the frame landed lacks the fill.
    for (NodeId n : document.descendants(id)) {
        h.write_u64(n.value);
        if (const design_core::Node* node = document.get(n)) {
            h.write_u64(document.node_layout_revision(n));
            each_source(*node, [&](std::string_view source) {
                marker(source);
                write_bool(h, images.ready(source));
            });
            if (node->attr("data-shader")) write_bool(h, images.shader_frame_ready(n));
        }
        if (const LayoutBox* b = layout.get(n)) write_rect(h, b->rect);
    }
    return h.finish();
}

}  // namespace

bool needs_effects(const design_core::LayoutEngine& layout, NodeId id) {
    // Filters, a clip path or a backdrop read.
    const design_core::Computed* computed = layout.computed(id);
    if (computed != nullptr && computed->paint.effects) {
        const design_core::Effects& e = *computed->paint.effects;
        if (!e.filters.empty() || e.clip_path || reads_backdrop(e)) return true;
    }
    const LayoutBox* box = layout.get(id);
    if (box == nullptr) return false;
    // A transform other than a plain scale.
    if (box->transform && !plain_scale(*box->transform)) return true;
    // A blurred text shadow.
    if (box->text && box->text->style) {
        const auto& shadows = box->text->style->text_extras().text_shadows;
        if (std::any_of(shadows.begin(), shadows.end(), [](const auto& s) { return s.blur > 0; })) return true;
    }
    return false;
}

bool needs_round_mask(const design_core::Document& document, const design_core::LayoutEngine& layout, NodeId id) {
    // Only a node under a rounded clip.
    const design_core::Computed* computed = layout.computed(id);
    const LayoutBox* box = layout.get(id);
    if (computed == nullptr || box == nullptr || !box->round_clip) return false;
    const design_core::RoundClip& clip = *box->round_clip;
    // Text lines.
    if (box->text && box->text->layout) {
        const design_core::TextBox& text = *box->text;
        for (const design_core::TextLine& line : text.layout->lines) {
            Rect r{text.x + line.x + alignment_offset(text, line), text.y + line.top, line.width, line.height};
            if (any_cut(clip, r)) return true;
        }
    }
    // Outer shadows.
    for (const design_core::Shadow& s : computed->paint.box_shadows) {
        if (s.inset) continue;
        float e = std::max(s.spread, 0.0f) + 1.5f * s.blur;
        Rect r{box->rect.x + s.x - e, box->rect.y + s.y - e, box->rect.w + 2 * e, box->rect.h + 2 * e};
        if (any_cut(clip, r)) return true;
    }
    // The visible box.
    Rect visible = design_core::rect_intersect(box->rect, clip.rect);
    visible.w = std::max(visible.w, 0.0f);
    visible.h = std::max(visible.h, 0.0f);
    std::array<bool, 4> cut = clip.cut_corners(visible);
    if (!(cut[0] || cut[1] || cut[2] || cut[3])) return false;
    // Decorations corner radii cannot follow.
    const design_core::Node* node = document.get(id);
    bool vector = node != nullptr && node->kind() == design_core::NodeKind::Svg;
    bool inset_shadow = std::any_of(computed->paint.box_shadows.begin(), computed->paint.box_shadows.end(),
                                    [](const auto& s) { return s.inset; });
    if (std::any_of(box->border.begin(), box->border.end(), [](float w) { return w != 0; }) || inset_shadow || vector) {
        return true;
    }
    // A fill of its own, or a shader fill.
    bool fill = (computed->paint.background_color && computed->paint.background_color->a > 0) ||
                (node != nullptr && node->kind() == design_core::NodeKind::Image) ||
                !computed->paint.background_images.empty();
    if (!fill && !(node != nullptr && node->attr("data-shader"))) return false;
    if (elliptical_corners(*box) || !clip.is_circular()) return true;
    // A cut corner is drawable with the clip's radius when the visible corner is the clip's corner and the
    // radius fits the visible rectangle.
    const Rect& c = clip.rect;
    for (int k = 0; k < 4; ++k) {
        if (!cut[k]) continue;
        bool right = k == 1 || k == 2, bottom = k == 2 || k == 3;
        float vx = right ? visible.x + visible.w : visible.x, vy = bottom ? visible.y + visible.h : visible.y;
        float cx = right ? c.x + c.w : c.x, cy = bottom ? c.y + c.h : c.y;
        float rx = clip.radii[2 * k];
        bool drawable = std::abs(vx - cx) <= 0.01f && std::abs(vy - cy) <= 0.01f && rx <= visible.w && rx <= visible.h;
        if (!drawable) return true;
    }
    return false;
}

namespace {

constexpr std::size_t kGroupAreas = 256;

struct OwnPaint {
    Rect area;
    bool layered = false;  // two of its own parts overlap: text over a fill or border, a fill under a border
};

// The rectangle a node paints by itself (not its children) in document units: its box with what its
// outer shadows and outline reach, and its text, cut to its clip; none when it paints nothing.
std::optional<OwnPaint> own_paint(const design_core::Document& document, const design_core::LayoutEngine& layout,
                                  NodeId id) {
    const design_core::Node* node = document.get(id);
    const design_core::Computed* computed = layout.computed(id);
    const LayoutBox* box = layout.get(id);
    if (node == nullptr || computed == nullptr || box == nullptr || !computed->paint.visible) return std::nullopt;
    const design_core::BoxPaint& paint = computed->paint;
    auto unite = [](Rect a, Rect b) {
        float x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
        return Rect{x0, y0, std::max(a.x + a.w, b.x + b.w) - x0, std::max(a.y + a.h, b.y + b.h) - y0};
    };
    bool paints = (paint.background_color && paint.background_color->a > 0) || node->attr("data-shader") ||
                  node->kind() == design_core::NodeKind::Image || node->kind() == design_core::NodeKind::Svg ||
                  std::any_of(paint.background_images.begin(), paint.background_images.end(), [](const auto& layer) {
                      return !std::holds_alternative<design_core::BgImage::None>(layer.layer);
                  });
    const bool fill = paints;
    bool border = false;
    for (int k = 0; k < 4; ++k) {
        bool shown = paint.border_styles[k] != design_core::BorderStyle::None &&
                     paint.border_styles[k] != design_core::BorderStyle::Hidden;
        if (box->border[k] > 0 && shown && paint.border_colors[k].a > 0) border = true;
    }
    paints = paints || border;
    bool layered = fill && border;
    Rect area = box->rect;
    for (const design_core::Shadow& shadow : paint.box_shadows) {
        paints = true;
        if (shadow.inset) {
            layered = layered || fill;
            continue;
        }
        float grow = std::max(shadow.spread, 0.0f) + 1.5f * shadow.blur;
        area = unite(area, Rect{box->rect.x + shadow.x - grow, box->rect.y + shadow.y - grow, box->rect.w + 2 * grow,
                                box->rect.h + 2 * grow});
    }
    if (paint.effects && paint.effects->outline && paint.effects->outline->width > 0) {
        paints = true;
        float e = std::max(paint.effects->outline->offset + paint.effects->outline->width, 0.0f);
        area = unite(area, Rect{box->rect.x - e, box->rect.y - e, box->rect.w + 2 * e, box->rect.h + 2 * e});
    }
    if (box->text && box->text->layout && !box->text->layout->lines.empty()) {
        const design_core::TextBox& text = *box->text;
        Rect lines{text.x, text.y, std::max(text.width, text.layout->width), text.layout->height};
        // Glyphs over their sharp shadows, over an inline box's fill or border, under a decoration line.
        bool inline_fill = text.inline_boxes && std::any_of(text.inline_boxes->begin(), text.inline_boxes->end(),
                                                            [](const design_core::InlineBox& inline_box) {
                                                                const auto& p = inline_box.paint;
                                                                return (p.background_color && p.background_color->a > 0) ||
                                                                       std::any_of(p.border_widths.begin(), p.border_widths.end(),
                                                                                   [](float w) { return w > 0; });
                                                            });
        bool decorated = text.style && !text.style->decoration_line.none();
        layered = layered || paints || inline_fill || decorated ||
                  (text.style && !text.style->text_extras().text_shadows.empty());
        area = paints ? unite(area, lines) : lines;
        paints = true;
    }
    if (!paints) return std::nullopt;
    if (box->clip) area = design_core::rect_intersect(area, *box->clip);
    if (!(area.w > 0) || !(area.h > 0)) return std::nullopt;
    return OwnPaint{area, layered};
}

// The painted rectangles of the node's descendants in paint order, at most `kGroupAreas` (then false).
bool descendant_paint(const design_core::Document& document, const design_core::LayoutEngine& layout, NodeId id,
                      std::vector<Rect>& out) {
    for (NodeId child : layout.paint_children(document, id)) {
        const design_core::Node* node = document.get(child);
        const design_core::Computed* computed = layout.computed(child);
        if (node == nullptr || node->hidden || computed == nullptr || computed->paint.display_none) continue;
        if (node->parent != id && layout.hidden_between(document, *node, id)) continue;
        if (computed->paint.opacity * 1000 < 2) continue;
        if (auto own = own_paint(document, layout, child)) {
            // Its own parts over each other count as two overlapping areas.
            out.push_back(own->area);
            if (own->layered) out.push_back(own->area);
        }
        if (out.size() > kGroupAreas || !descendant_paint(document, layout, child, out)) return false;
    }
    return true;
}

}  // namespace

bool group_opacity(const design_core::Document& document, const design_core::LayoutEngine& layout, NodeId id) {
    const design_core::Computed* computed = layout.computed(id);
    if (computed == nullptr || computed->paint.opacity >= 0.999f) return false;
    std::vector<Rect> areas;
    if (auto own = own_paint(document, layout, id)) {
        if (own->layered) return true;
        areas.push_back(own->area);
    }
    // Too many painted descendants to compare: composited as a group, which is always right.
    if (!descendant_paint(document, layout, id, areas)) return true;
    for (std::size_t i = 0; i < areas.size(); ++i) {
        for (std::size_t j = i + 1; j < areas.size(); ++j) {
            Rect both = design_core::rect_intersect(areas[i], areas[j]);
            if (both.w > 0 && both.h > 0) return true;
        }
    }
    return false;
}

bool needs_effect_image(const design_core::Document& document, const design_core::LayoutEngine& layout, NodeId node,
                        float opacity) {
    return needs_effects(layout, node) || needs_round_mask(document, layout, node) ||
           translucent_image(document, layout, node, opacity) || group_opacity(document, layout, node);
}

float inherited_opacity(const design_core::Document& document, const design_core::LayoutEngine& layout, NodeId id) {
    // The ancestors that paint the node, as the painter descends to it: a hoisted node skips those it was
    // hoisted past (none of which has an opacity of its own, as opacity forms a stacking context).
    std::vector<NodeId> painters;
    for (std::optional<NodeId> at = layout.paint_parent(document, id); at && painters.size() <= design_core::MAX_NESTING;
         at = layout.paint_parent(document, *at))
        painters.push_back(*at);
    float opacity = 1;
    for (auto it = painters.rbegin(); it != painters.rend(); ++it) {
        const NodeId ancestor = *it;
        if (needs_effect_image(document, layout, ancestor, opacity)) {
            opacity = 1;
        } else if (const design_core::Computed* computed = layout.computed(ancestor)) {
            opacity *= computed->paint.opacity;
        }
    }
    return opacity;
}

std::uint64_t content_key(const design_core::Document& document, const design_core::LayoutEngine& layout,
                          const ImageReadiness& images, NodeId node) {
    return hash_content(document, layout, images, node, [](std::string_view) {});
}

std::uint64_t paint_content_key(const design_core::Document& document, const design_core::LayoutEngine& layout,
                                ImageReadiness& images, NodeId node) {
    return hash_content(document, layout, images, node, [&](std::string_view source) { images.mark_used(source); });
}

}  // namespace olvik::effects
