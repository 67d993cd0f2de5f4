/*
 * Turns a box's shadow list, kept in document units, into scene calls in window units. The outer
 * pass handles the entries that are not inset and the inset pass the rest, so each entry is
 * painted by one of them. Where the outer shadows become a picture, `region` first fixes the area
 * it must cover, and `image_scale` then picks its resolution from that area. The same area,
 * shifted by the box's origin, places the picture.
 */
#include "app/paint/shadows.h"

#include <algorithm>
#include <cmath>

#include "app/paint/painter.h"
#include "images/image_store.h"

namespace olvik::paint {

namespace shadows {

// The area starts as the box itself, so it never shrinks below it, even with no drops or a
// strongly negative spread. For example, blur 8, spread 2 and y 4 give e = 15, so the top edge is
// at -11 and the bottom at height + 19.
images::Bounds region(const std::vector<images::Drop>& drops, float width, float height) {
    float x0 = 0, y0 = 0, x1 = width, y1 = height;
    for (const images::Drop& drop : drops) {
        float e = 1.5f * drop.blur + drop.spread + 1;
        x0 = std::min(x0, drop.x - e);
        y0 = std::min(y0, drop.y - e);
        x1 = std::max(x1, drop.x + width + e);
        y1 = std::max(y1, drop.y + height + e);
    }
    return images::Bounds{x0, y0, x1 - x0, y1 - y0};
}

float image_scale(const images::Bounds& region, float px) {
    // std::round takes halves away from zero, as the quarter-octave steps want.
    float quarter = std::round(4 * std::log2(std::max(px, 0.01f))) / 4;
    // A px of 1.5 gives a quarter of 0.5 and so a scale of about 1.41; nearby values share a step.
    float q = std::exp2(quarter);
    return std::min(2048 / std::max({region.width, region.height, 1.0f}), q);
}

}  // namespace shadows

namespace {

Color shadow_color(const design_core::Shadow& shadow, const Color& current) {
    return shadow.color ? *shadow.color : current;
}

}  // namespace

void Painter::paint_outer_shadows(const LayoutBox& box, const design_core::BoxPaint& paint, float opacity,
                                  const std::array<float, 4>& radii, bool text_clip, Rect colour_rect) {
    // The scene's primitive, when the box's own opaque background covers what lies under it.
    bool simple = opacity >= 1 && !text_clip && !box.elliptical_radii && colour_rect == box.rect &&
                  paint.background_color && paint.background_color->a >= 1;
    if (simple) {
        std::array<float, 4> zoomed{};
        // Runs backwards because later calls paint over earlier ones, which leaves the first
        // shadow of the list on top.
        for (auto it = paint.box_shadows.rbegin(); it != paint.box_shadows.rend(); ++it) {
            const design_core::Shadow& shadow = *it;
            if (shadow.inset) continue;
            for (int k = 0; k < 4; ++k) zoomed[k] = images::spread_radius(radii[k], shadow.spread) * zoom;
            // The scene's blur is a standard deviation, half the blur length: 8 becomes 4 before
            // the zoom.
            BoxShadow primitive{hsla(shadow_color(shadow, paint.color), opacity),
                                Point{shadow.x * zoom, shadow.y * zoom}, shadow.blur * 0.5f * zoom,
                                shadow.spread * zoom, false};
            scene.drop_shadows(to_window(box.rect), zoomed, std::span(&primitive, 1));
        }
        return;
    }
    // One picture of all the drops from the image store.
    if (images == nullptr) return;
    images::Radii corners = radii;
    if (box.elliptical_radii) {
        // Each corner has a pair of radii here, and the smaller one stands for both.
        for (int k = 0; k < 4; ++k) corners[k] = std::min((*box.elliptical_radii)[2 * k], (*box.elliptical_radii)[2 * k + 1]);
    }
    std::vector<images::Drop> drops;
    for (const design_core::Shadow& shadow : paint.box_shadows) {
        if (shadow.inset) continue;
        Color c = shadow_color(shadow, paint.color);
        drops.push_back(images::Drop{{c.r, c.g, c.b, c.a * opacity}, shadow.x, shadow.y, shadow.blur, shadow.spread});
    }
    images::Bounds area = shadows::region(drops, box.rect.w, box.rect.h);
    float scale = shadows::image_scale(area, px());
    images::SharedImage picture = images->shadow(corners, drops, area, box.rect.w, box.rect.h, scale);
    Rect bounds{box.rect.x + area.x, box.rect.y + area.y, area.width, area.height};
    scene.image(to_window(bounds), {0, 0, 0, 0}, picture, std::nullopt);
}

void Painter::paint_inset_shadows(const LayoutBox& box, const design_core::BoxPaint& paint, float opacity,
                                  const std::array<float, 4>& radii) {
    // AD-HOC: inset shadows are drawn inside the padding edge (css-backgrounds-3 §7.1), with the inner
    // radii, so that a border covers none of them.
    Rect padding = box.padding_box();
    const auto& b = box.border;  // top, right, bottom, left
    // Each corner loses the wider of its two adjacent borders, stopping at 0: radius 10 with
    // borders 4 and 2 leaves 6.
    std::array<float, 4> inner = {std::max(0.0f, radii[0] - std::max(b[3], b[0])),
                                  std::max(0.0f, radii[1] - std::max(b[1], b[0])),
                                  std::max(0.0f, radii[2] - std::max(b[1], b[2])),
                                  std::max(0.0f, radii[3] - std::max(b[3], b[2]))};
    std::vector<BoxShadow> list;
    for (auto it = paint.box_shadows.rbegin(); it != paint.box_shadows.rend(); ++it) {
        const design_core::Shadow& shadow = *it;
        if (!shadow.inset) continue;
        list.push_back(BoxShadow{hsla(shadow_color(shadow, paint.color), opacity),
                                 Point{shadow.x * zoom, shadow.y * zoom}, shadow.blur * 0.5f * zoom,
                                 shadow.spread * zoom, true});
    }
    // Zoomed only now, since the border widths subtracted above are in document units.
    for (float& r : inner) r *= zoom;
    scene.inset_shadows(to_window(padding), inner, list);
}

}  // namespace olvik::paint
