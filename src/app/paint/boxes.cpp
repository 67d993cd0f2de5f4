// Box painting: what a node draws below its children (outer shadows, background colour, background
// layers, inset shadows, border, shader fill, content) and its outline above them.
#include <algorithm>
#include <cmath>

#include "app/paint/borders.h"
#include "app/paint/painter.h"
#include "images/image_store.h"
#include "shaders/params.h"
#include "design-core/css/value.h"

namespace olvik::paint {

namespace {

using design_core::BorderStyle;

Rect unite(Rect a, Rect b) {
    float x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    float x1 = std::max(a.x + a.w, b.x + b.w), y1 = std::max(a.y + a.h, b.y + b.h);
    return Rect{x0, y0, x1 - x0, y1 - y0};
}

// The item of a comma list that applies to the background colour: the one of the last background layer.
std::string colour_clip(const design_core::Declarations& extras, std::size_t layers) {
    for (const auto& [name, value] : extras) {
        if (name != "background-clip") continue;
        std::vector<std::string_view> items;
        std::string_view text = value;
        int depth = 0;
        std::size_t start = 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '(') ++depth;
            if (text[i] == ')') --depth;
            if (text[i] == ',' && depth == 0) {
                items.push_back(text.substr(start, i - start));
                start = i + 1;
            }
        }
        items.push_back(text.substr(start));
        std::size_t index = layers == 0 ? 0 : layers - 1;
        return std::string(design_core::trim_ws(items[std::min(index, items.size() - 1)]));
    }
    return "";
}

// `bounds` grown over the box's text block.
Rect with_text(Rect bounds, const LayoutBox& box) {
    if (!box.text) return bounds;
    const design_core::TextBox& text = *box.text;
    float height = text.layout ? text.layout->height : 0;
    float width = std::max(text.width, text.layout ? text.layout->width : 0.0f);
    return unite(bounds, Rect{text.x, text.y, width, height});
}

std::array<float, 8> pairs(const std::array<float, 4>& radii) {
    return {radii[0], radii[0], radii[1], radii[1], radii[2], radii[2], radii[3], radii[3]};
}

std::array<float, 4> scaled(std::array<float, 4> radii, float zoom) {
    for (float& r : radii) r *= zoom;
    return radii;
}

}  // namespace

void Painter::paint_box(NodeId id, const LayoutBox& laid_out, float opacity, BoxPart part) {
    // The node's computed paint and its box in the window, under any rounded clip. Backgrounds, shadows
    // and the border are painted around the snapped border box; text and pictures where the
    // layout put them.
    const design_core::Computed* computed = computed_of(id);
    const design_core::Node* node = node_of(id);
    if (computed == nullptr || node == nullptr) return;
    const design_core::BoxPaint& paint = computed->paint;
    const LayoutBox box = painted_box(laid_out, &paint);
    Rect border_rect = to_window(box.rect);
    auto [shown_border, radii] = shown(box, box.rect, box.radii);
    (void)shown_border;
    const bool content = part != BoxPart::Background &&
                         (laid_out.text || laid_out.marker || node->kind() != design_core::NodeKind::Frame);
    if (part == BoxPart::Content) {
        if (content) {
            with_layer(scene, to_window(with_text(laid_out.rect, laid_out)),
                       [&] { paint_content(id, laid_out, radii, paint.color, paint.object_fit, opacity); });
        }
        return;
    }
    // Which kinds of box shadow it has.
    bool outer_shadow = false, inset_shadow = false;
    for (const design_core::Shadow& shadow : paint.box_shadows) (shadow.inset ? inset_shadow : outer_shadow) = true;
    // The background layers, from the last to the first; none when they paint the text.
    bool text_clip = clips_to_text(node->style.extras);
    std::size_t layer_count = text_clip ? 0 : paint.background_images.size();
    std::uint64_t revision = document.node_layout_revision(id);
    // Where the background colour goes.
    std::string clip = colour_clip(node->style.extras, paint.background_images.size());
    Rect colour_rect = box.rect;
    if (clip == "padding-box") colour_rect = inset(box.rect, box.border);
    if (clip == "content-box") colour_rect = inset(inset(box.rect, box.border), box.padding);
    // Its radii: the shown radii less the distance between the colour rect and the border box.
    float dl = colour_rect.x - box.rect.x, dt = colour_rect.y - box.rect.y;
    float dr = (box.rect.x + box.rect.w) - (colour_rect.x + colour_rect.w);
    float db = (box.rect.y + box.rect.h) - (colour_rect.y + colour_rect.h);
    std::array<float, 4> colour_radii = {std::max(0.0f, radii[0] - std::max(dl, dt)),
                                         std::max(0.0f, radii[1] - std::max(dr, dt)),
                                         std::max(0.0f, radii[2] - std::max(dr, db)),
                                         std::max(0.0f, radii[3] - std::max(dl, db))};
    // A border shows when its widest side covers a quarter of a device pixel.
    float widest = *std::max_element(box.border.begin(), box.border.end());
    bool border_visible = widest != 0 && px() * widest >= 0.25f;
    // Under an opaque solid or double border of rounded corners the colour stops partway into the border
    // (half its width, a sixth for a double border), so that its anti-aliased rim does not darken the
    // border's: Chromium's background bleed avoidance, which it applies to rounded boxes only.
    const bool rounded_corners = box.elliptical_radii || std::any_of(radii.begin(), radii.end(), [](float r) { return r > 0; });
    bool covered = rounded_corners && border_visible && colour_rect == box.rect;
    float share = 0.5f;
    for (int k = 0; k < 4 && covered; ++k) {
        covered = (paint.border_styles[k] == BorderStyle::Solid || paint.border_styles[k] == BorderStyle::Double) &&
                  paint.border_colors[k].a >= 1 && box.border[k] > 0;
        if (paint.border_styles[k] == BorderStyle::Double) share = 1.0f / 6;
    }
    std::array<float, 4> under{};
    if (covered)
        for (int k = 0; k < 4; ++k) under[k] = box.border[k] * share;
    // A circular corner stays circular where the sides beside it are inset alike.
    const bool even = under[0] == under[1] && under[1] == under[2] && under[2] == under[3];
    Rect fill_rect = colour_rect;
    if (covered && even && !box.elliptical_radii) {
        fill_rect = inset(colour_rect, under);
        for (float& r : colour_radii) r = std::max(0.0f, r - under[0]);
    }
    auto [shown_colour, shown_colour_radii] = shown(box, fill_rect, colour_radii);
    // The layer bounds: the box, what outer shadows reach, and the text.
    Rect bounds = box.rect;
    for (const design_core::Shadow& shadow : paint.box_shadows) {
        if (shadow.inset) continue;
        float grow = std::max(shadow.spread, 0.0f) + 1.5f * shadow.blur;
        bounds = unite(bounds, Rect{box.rect.x + shadow.x - grow, box.rect.y + shadow.y - grow, box.rect.w + 2 * grow,
                                    box.rect.h + 2 * grow});
    }
    Rect layer_bounds = to_window(with_text(bounds, laid_out));

    // Outer shadows and the background colour.
    auto shadows_and_colour = [&] {
        if (outer_shadow) paint_outer_shadows(box, paint, opacity, radii, text_clip, colour_rect);
        if (paint.background_color && paint.background_color->a > 0 && !text_clip) {
            const Color& colour = *paint.background_color;
            if (box.elliptical_radii) {
                std::array<float, 8> fill_radii = *box.elliptical_radii;
                if (covered) {
                    fill_rect = inset(colour_rect, under);
                    for (int c = 0; c < 4; ++c) {
                        float horizontal = (c == 0 || c == 3) ? under[3] : under[1];
                        float vertical = (c == 0 || c == 1) ? under[0] : under[2];
                        fill_radii[2 * c] = std::max(0.0f, fill_radii[2 * c] - horizontal);
                        fill_radii[2 * c + 1] = std::max(0.0f, fill_radii[2 * c + 1] - vertical);
                    }
                }
                Ring ring{fill_radii, fill_rect, {0, 0, 0, 0}, px()};
                paint_triangles(ring.fill(arc_segments(*box.elliptical_radii, px())), colour, opacity);
            } else {
                Quad quad;
                quad.bounds = to_window(shown_colour);
                quad.radii = scaled(shown_colour_radii, zoom);
                quad.background = hsla(colour, opacity);
                scene.quad(quad);
            }
        }
    };
    // Border, shader fill, content.
    auto border_shader_content = [&] {
        if (border_visible) {
            // The toolkit's dashes run straight from corner to corner: rounded dashed borders are the ring's.
            const bool rounded = std::any_of(radii.begin(), radii.end(), [](float r) { return r > 0; });
            const bool dashed = std::any_of(paint.border_styles.begin(), paint.border_styles.end(),
                                            [](BorderStyle s) { return s == BorderStyle::Dashed; });
            if (!box.elliptical_radii && !(rounded && dashed) &&
                quad_can_draw(box.border, paint.border_styles, paint.border_colors)) {
                int first = 0;
                while (first < 4 && !(box.border[first] > 0)) ++first;
                Quad quad;
                quad.bounds = border_rect;
                quad.radii = scaled(radii, zoom);
                quad.border_widths = scaled(box.border, zoom);
                quad.border_color = hsla(paint.border_colors[first < 4 ? first : 0], opacity);
                quad.dashed = paint.border_style == BorderStyle::Dashed;
                quad.dash_zoom = zoom;
                scene.quad(quad);
            } else {
                Ring ring{box.elliptical_radii ? *box.elliptical_radii : pairs(radii), box.rect, box.border, px()};
                paint_ring(ring, paint.border_styles, paint.border_colors, scaled(radii, zoom), opacity);
            }
        }
        paint_shader(id, box, radii, opacity);
        if (content) paint_content(id, laid_out, radii, paint.color, paint.object_fit, opacity);
    };
    // One layer when nothing needs its own; else one each for the layers, the inset shadows and the rest.
    if (layer_count == 0 && !inset_shadow) {
        with_layer(scene, layer_bounds, [&] {
            shadows_and_colour();
            border_shader_content();
        });
        return;
    }
    with_layer(scene, layer_bounds, shadows_and_colour);
    if (layer_count > 0) {
        with_layer(scene, border_rect, [&] {
            for (std::size_t i = layer_count; i-- > 0;) {
                paint_bg_layer(id, box, i, paint.background_images[i], revision, opacity, radii);
            }
        });
    }
    if (inset_shadow) with_layer(scene, border_rect, [&] { paint_inset_shadows(box, paint, opacity, radii); });
    with_layer(scene, layer_bounds, border_shader_content);
}

void Painter::paint_outline(NodeId id, const LayoutBox& laid_out, float opacity) {
    // The node's outline, when it has a width, around the snapped border box.
    const design_core::Computed* computed = computed_of(id);
    if (computed == nullptr || !computed->paint.effects || !computed->paint.effects->outline) return;
    const LayoutBox box = painted_box(laid_out);
    const design_core::Outline& outline = *computed->paint.effects->outline;
    if (!(outline.width > 0)) return;
    // The outer edge, the offset and width out from the border box.
    float e = outline.offset + outline.width;
    Rect outer{box.rect.x - e, box.rect.y - e, box.rect.w + 2 * e, box.rect.h + 2 * e};
    // Round corners grow with the outline; square ones stay square.
    auto [border_shown, border_radii] = shown(box, box.rect, box.radii);
    (void)border_shown;
    std::array<float, 4> radii{};
    for (int k = 0; k < 4; ++k) radii[k] = border_radii[k] > 0 ? std::max(border_radii[k] + e, 0.0f) : 0.0f;
    std::array<float, 8> ring_radii = pairs(radii);
    // Elliptical corners grow by the same distance both ways.
    if (box.elliptical_radii) {
        for (int i = 0; i < 8; ++i) {
            float r = (*box.elliptical_radii)[i];
            ring_radii[i] = r > 0 ? std::max(r + e, 0.0f) : 0.0f;
        }
    }
    // The ring between the outer edge and the outline's width.
    Ring ring{ring_radii, outer, {outline.width, outline.width, outline.width, outline.width}, px()};
    Color colour = outline.color ? *outline.color : computed->paint.color;
    // The ring painted in the outline's colour, or the text colour.
    with_layer(scene, to_window(outer), [&] {
        paint_ring(ring, {outline.style, outline.style, outline.style, outline.style}, {colour, colour, colour, colour},
                   scaled(radii, zoom), opacity);
    });
}

void Painter::paint_shader(NodeId id, const LayoutBox& box, const std::array<float, 4>& radii, float opacity) {
    // The node's fill; pictures and vectors have none.
    images::ShaderStore* store = shaders != nullptr ? shaders : images != nullptr ? &images->shaders : nullptr;
    if (store == nullptr) return;
    const design_core::Node* node = node_of(id);
    if (node == nullptr || !node->attr("data-shader")) return;
    if (node->kind() == design_core::NodeKind::Image || node->kind() == design_core::NodeKind::Svg) return;
    std::optional<::shaders::ShaderSpec> spec = ::shaders::ShaderSpec::from_attrs(node->attributes);
    if (!spec) return;
    // The padding box, at least one device pixel each way.
    const Rect& b = box.rect;
    const Rect padding{b.x + box.border[3], b.y + box.border[0],
                       std::max(b.w - box.border[1] - box.border[3], 0.0f),
                       std::max(b.h - box.border[0] - box.border[2], 0.0f)};
    const float scale = px();
    if (!(padding.w * scale >= 1) || !(padding.h * scale >= 1)) return;
    // The store's newest frame; none yet: a later paint shows it.
    images::SharedImage frame =
        store->frame(id, *spec, padding.w * scale, padding.h * scale, scale, opacity);
    if (!frame) return;
    // Inside the padding box with the border's inner radii.
    std::array<float, 4> inner{};
    const int first[4] = {3, 1, 1, 3}, second[4] = {0, 0, 2, 2};  // left/top, right/top, right/bottom, left/bottom
    for (int k = 0; k < 4; ++k)
        inner[k] = std::max(radii[k] - std::max(box.border[first[k]], box.border[second[k]]), 0.0f);
    auto [rect, shown_radii] = shown(box, padding, inner);
    scene.image(to_window(rect), scaled(shown_radii, zoom), frame, std::nullopt);
}

void Painter::paint_triangles(std::span<const Point> triangles, const Color& color, float opacity) {
    if (triangles.empty()) return;
    std::vector<Point> mapped;
    mapped.reserve(triangles.size());
    for (Point p : triangles) mapped.push_back(to_window(p));
    scene.triangles(mapped, hsla(color, opacity));
}

}  // namespace olvik::paint
