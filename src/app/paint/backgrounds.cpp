#include "app/paint/backgrounds.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "app/paint/painter.h"
#include "design-core/base/hash.h"
#include "design-core/css/length.h"
#include "design-core/css/value.h"
#include "images/gradient.h"
#include "images/image_store.h"

namespace olvik::paint {

namespace backgrounds {

namespace {

std::string lowercase(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    }
    return text;
}

std::optional<float> length(std::string_view word, float basis, const design_core::LengthContext& context) {
    auto dim = design_core::Dim::parse_css(word);
    if (!dim.ok()) return std::nullopt;
    std::optional<float> value = dim.value().resolve(context, basis);
    if (value && !std::isfinite(*value)) return std::nullopt;
    return value;
}

bool positive(float v) { return v > 0 && std::isfinite(v); }

enum class Repeat { Repeat, NoRepeat, Round, Space };

Repeat repeat_word(std::string_view word) {
    if (word == "no-repeat") return Repeat::NoRepeat;
    if (word == "round") return Repeat::Round;
    if (word == "space") return Repeat::Space;
    return Repeat::Repeat;
}

std::pair<Repeat, Repeat> repeat_modes(const std::optional<std::string>& item) {
    if (!item) return {Repeat::Repeat, Repeat::Repeat};
    std::vector<std::string_view> words = design_core::split_ws(*item);
    if (words.empty()) return {Repeat::Repeat, Repeat::Repeat};
    if (words.size() >= 2) return {repeat_word(words[0]), repeat_word(words[1])};
    if (words[0] == "repeat-x") return {Repeat::Repeat, Repeat::NoRepeat};
    if (words[0] == "repeat-y") return {Repeat::NoRepeat, Repeat::Repeat};
    if (words[0] == "no-repeat") return {Repeat::NoRepeat, Repeat::NoRepeat};
    if (words[0] == "round") return {Repeat::Round, Repeat::Round};
    if (words[0] == "space") return {Repeat::Space, Repeat::Space};
    return {Repeat::Repeat, Repeat::Repeat};
}

bool is_vertical_edge(std::string_view w) { return w == "top" || w == "bottom"; }
bool is_horizontal_edge(std::string_view w) { return w == "left" || w == "right"; }

// The positions of tiles along one axis, one `step` apart, that can meet the clip span [start, start + size).
std::vector<float> positions(float at, float step, Repeat repeat, float start, float size) {
    if (repeat == Repeat::NoRepeat) return {at};
    std::vector<float> out;
    float first = at - std::ceil((at - start) / step) * step;
    for (std::size_t i = 0; i < max_positions; ++i) {
        float p = first + float(i) * step;
        if (!(p < start + size)) break;
        out.push_back(p);
    }
    return out;
}

}  // namespace

design_core::LengthContext length_context(float font_size) {
    return design_core::LengthContext{1440, 900, font_size, 16};
}

std::optional<std::string> nth(const design_core::Declarations& declarations, std::string_view property,
                               std::size_t index) {
    for (const auto& [name, value] : declarations) {
        if (name != property) continue;
        std::vector<std::string_view> items = design_core::split_commas(value);
        if (items.empty()) return std::nullopt;
        return std::string(design_core::trim_ws(items[index % items.size()]));
    }
    return std::nullopt;
}

Rect box_rect(const LayoutBox& box, std::string_view name, Rect fallback) {
    if (name == "border-box") return box.rect;
    if (name == "padding-box") return inset(box.rect, box.border);
    if (name == "content-box") return inset(inset(box.rect, box.border), box.padding);
    return fallback;
}

float position(std::string_view word, float available, const design_core::LengthContext& context) {
    if (word == "left" || word == "top") return 0;
    if (word == "center") return available / 2;
    if (word == "right" || word == "bottom") return available;
    return length(word, available, context).value_or(0);
}

std::optional<float> tile_size(std::optional<std::string_view> word, float box_length,
                               const design_core::LengthContext& context) {
    if (!word || *word == "auto") return std::nullopt;
    return length(*word, box_length, context);
}

std::optional<Plan> plan(const LayoutBox& box, const design_core::Declarations& declarations, std::size_t index,
                         std::optional<images::NaturalSize> natural, const design_core::LengthContext& context) {
    Plan plan;
    // The clip box, the origin box.
    plan.clip = box_rect(box, nth(declarations, "background-clip", index).value_or("border-box"), box.rect);
    plan.origin = box_rect(box, nth(declarations, "background-origin", index).value_or("padding-box"), box.padding_box());
    const float W = plan.origin.w, H = plan.origin.h;
    // The tile size.
    const bool has_ratio = natural && natural->width > 0 && natural->height > 0;
    const float ratio = has_ratio ? natural->width / natural->height : 1;
    std::string size = lowercase(nth(declarations, "background-size", index).value_or("auto"));
    float tw = W, th = H;
    if (size == "contain" || size == "cover") {
        if (has_ratio) {
            bool wide = W / ratio < H;  // the box is relatively taller than the picture
            bool by_width = size == "contain" ? wide : !wide;
            tw = by_width ? W : H * ratio;
            th = by_width ? W / ratio : H;
        }
    } else {
        std::vector<std::string_view> words = design_core::split_ws(size);
        std::optional<float> w = tile_size(words.empty() ? std::nullopt : std::optional(words[0]), W, context);
        std::optional<float> h = tile_size(words.size() > 1 ? std::optional(words[1]) : std::nullopt, H, context);
        if (w && h) {
            tw = *w, th = *h;
        } else if (w) {
            tw = *w, th = has_ratio ? *w / ratio : H;
        } else if (h) {
            tw = has_ratio ? *h * ratio : W, th = *h;
        } else if (natural) {
            tw = natural->width, th = natural->height;
        }
    }
    // Repeat modes; round fits a whole number of tiles into the origin box.
    auto [repeat_x, repeat_y] = repeat_modes(nth(declarations, "background-repeat", index));
    if (repeat_x == Repeat::Round && tw > 0) tw = W / std::max(std::round(W / tw), 1.0f);
    if (repeat_y == Repeat::Round && th > 0) th = H / std::max(std::round(H / th), 1.0f);
    // A tile without area paints nothing.
    if (!positive(tw) || !positive(th)) return std::nullopt;
    plan.tile_w = tw, plan.tile_h = th;
    // The position of the tile in the origin box.
    std::string where = lowercase(nth(declarations, "background-position", index).value_or("0% 0%"));
    std::vector<std::string_view> words = design_core::split_ws(where);
    const float ax = W - tw, ay = H - th;
    float x = 0, y = 0;
    if (words.size() == 1) {
        if (is_vertical_edge(words[0])) {
            y = position(words[0], ay, context), x = ax / 2;
        } else {
            x = position(words[0], ax, context), y = ay / 2;
        }
    } else if (words.size() == 2 || words.size() == 3) {
        bool swapped = is_vertical_edge(words[0]) || is_horizontal_edge(words[1]);
        x = position(words[swapped ? 1 : 0], ax, context);
        y = position(words[swapped ? 0 : 1], ay, context);
    } else if (words.size() == 4) {
        for (std::size_t pair = 0; pair < 4; pair += 2) {
            std::string_view edge = words[pair], offset = words[pair + 1];
            if (is_horizontal_edge(edge)) {
                x = length(offset, ax, context).value_or(0);
                if (edge == "right") x = ax - x;
            } else {
                y = length(offset, ay, context).value_or(0);
                if (edge == "bottom") y = ay - y;
            }
        }
    }
    x += plan.origin.x, y += plan.origin.y;
    // AD-HOC: "space" spaces the tiles out as css-backgrounds-3 §3.4 says, rather than tiling as "repeat":
    // as many whole tiles as fit the origin box, the first and last touching its edges, the gaps shared
    // out; with room for fewer than two the one tile goes where the position puts it.
    auto spaced = [](Repeat& repeat, float& at, float& step, float origin, float room, float tile) {
        if (repeat != Repeat::Space) return;
        float count = std::floor(room / tile);
        if (!(count >= 2)) {
            repeat = Repeat::NoRepeat;
            return;
        }
        at = origin;
        step = tile + (room - count * tile) / (count - 1);
    };
    float step_x = tw, step_y = th;
    spaced(repeat_x, x, step_x, plan.origin.x, W, tw);
    spaced(repeat_y, y, step_y, plan.origin.y, H, th);
    // Tile positions, the tiles that meet the clip box.
    const Rect& c = plan.clip;
    std::vector<float> xs = positions(x, step_x, repeat_x, c.x, c.w), ys = positions(y, step_y, repeat_y, c.y, c.h);
    for (float ty : ys) {
        for (float tx : xs) {
            if (plan.tiles.size() == max_tiles) break;
            if (tx <= c.x + c.w && c.x <= tx + tw && ty <= c.y + c.h && c.y <= ty + th) {
                plan.tiles.push_back(Rect{tx, ty, tw, th});
            }
        }
    }
    // A clip without area, or no tile inside it, paints nothing.
    if (!(c.w > 0 && c.h > 0) || plan.tiles.empty()) return std::nullopt;
    return plan;
}

float pattern_scale(const Plan& plan) { return std::min(max_pattern_texels / std::max(plan.clip.w, plan.clip.h), 2.0f); }

std::pair<std::uint32_t, std::uint32_t> texture_size(const Plan& plan, float px) {
    auto side = [](float v, float cap) { return std::uint32_t(std::clamp(std::round(v), 1.0f, cap)); };
    if (plan.tiles.size() < max_tiles) {
        float d = std::max(std::exp2(std::ceil(std::log2(std::max(px, 0.01f)))), 1.0f);
        float q = std::min(max_tile_texels / std::max(plan.tile_w, plan.tile_h), d);
        return {side(plan.tile_w * q, max_tile_texels), side(plan.tile_h * q, max_tile_texels)};
    }
    float s = pattern_scale(plan);
    return {side(plan.clip.w * s, max_pattern_texels), side(plan.clip.h * s, max_pattern_texels)};
}

}  // namespace backgrounds

namespace {

std::uint64_t float_bits(float v) { return std::bit_cast<std::uint32_t>(v); }

// One texel of a gradient: straight colour, alpha times the opacity, as RGBA bytes.
void put_texel(std::uint8_t* out, const design_core::Color& c, float opacity) {
    auto byte = [](float v) { return std::uint8_t(std::lround(std::clamp(std::isfinite(v) ? v : 0.0f, 0.0f, 1.0f) * 255)); };
    out[0] = byte(c.r), out[1] = byte(c.g), out[2] = byte(c.b), out[3] = byte(c.a * opacity);
}

// A tile's corner radii: the shown rectangle's where both sides meeting at the corner touch it.
std::array<float, 4> tile_radii(Rect visible, Rect shown, const std::array<float, 4>& radii, float zoom) {
    auto near = [](float a, float b) { return std::abs(a - b) < 0.01f; };
    bool left = near(visible.x, shown.x), top = near(visible.y, shown.y);
    bool right = near(visible.x + visible.w, shown.x + shown.w), bottom = near(visible.y + visible.h, shown.y + shown.h);
    return {left && top ? radii[0] * zoom : 0, right && top ? radii[1] * zoom : 0,
            right && bottom ? radii[2] * zoom : 0, left && bottom ? radii[3] * zoom : 0};
}

}  // namespace

void Painter::paint_bg_layer(NodeId id, const LayoutBox& box, std::size_t index, const design_core::BgImage& layer,
                             std::uint64_t revision, float opacity, const std::array<float, 4>& radii) {
    // Only a node with a layer that paints, once the picture store is there.
    const design_core::Node* node = document.get(id);
    if (node == nullptr || images == nullptr || std::holds_alternative<design_core::BgImage::None>(layer.layer)) return;
    const design_core::Computed* computed = layout.computed(id);
    const float font_size = computed ? computed->text.font_size : 16;
    // An image layer draws once its picture is loaded.
    images::SharedImage picture;
    std::optional<images::NaturalSize> natural;
    if (const auto* url = std::get_if<design_core::BgImage::Url>(&layer.layer)) {
        auto raster = images->raster(url->url);
        if (!raster) return;
        picture = raster->first;
        natural = raster->second;
    }
    // 3 to 11. The plan: origin and clip boxes, tile size, repeat, position and the tiles over the clip.
    std::optional<backgrounds::Plan> plan =
        backgrounds::plan(box, node->style.extras, index, natural, backgrounds::length_context(font_size));
    if (!plan) return;
    // The clip box's radii: the border radii less its insets from the border box.
    const Rect& c = plan->clip;
    float il = c.x - box.rect.x, it = c.y - box.rect.y;
    float ir = (box.rect.x + box.rect.w) - (c.x + c.w), ib = (box.rect.y + box.rect.h) - (c.y + c.h);
    std::array<float, 4> clip_radii = {std::max(0.0f, radii[0] - std::max(il, it)), std::max(0.0f, radii[1] - std::max(ir, it)),
                                       std::max(0.0f, radii[2] - std::max(ir, ib)), std::max(0.0f, radii[3] - std::max(il, ib))};
    // The clip box as the window shows it, under any rounded clip; an empty one paints nothing.
    auto [shown_rect, shown_radii] = shown(box, c, clip_radii);
    if (!(shown_rect.w > 0 && shown_rect.h > 0)) return;
    // Image tiles.
    if (picture) {
        std::size_t count = std::min(plan->tiles.size(), backgrounds::max_image_draws);
        for (std::size_t i = 0; i < count; ++i) {
            Rect visible = intersect(plan->tiles[i], shown_rect);
            if (!(visible.w > 0 && visible.h > 0)) continue;
            scene.image(to_window(plan->tiles[i]), tile_radii(visible, shown_rect, shown_radii, zoom), picture,
                        to_window(visible));
        }
        return;
    }
    const std::uint8_t opacity_byte = std::uint8_t(std::clamp(255 * opacity, 0.0f, 255.0f));
    const std::uint64_t content = images->gradient_content(images::GradientKey{id.value, index}, revision, layer);
    auto [tex_w, tex_h] = backgrounds::texture_size(*plan, px());
    const float tw = plan->tile_w, th = plan->tile_h;
    if (plan->tiles.size() < backgrounds::max_tiles) {
        // Tile textures, framed by a repeat of their edge texels.
        design_core::SipHasher13 hasher;
        hasher.write_u64(content);
        hasher.write_u64(opacity_byte);
        hasher.write_u64(float_bits(tw));
        hasher.write_u64(float_bits(th));
        const images::TextureKey key{hasher.finish(), tex_w, tex_h};
        images->gradient_textures.own(images::OwnerKey{id.value, index}, revision, key);
        images::SharedImage texture = images->gradient_textures.get(key);
        if (!texture) {
            auto sampler = images::GradientSampler::make(layer, tw, th);
            if (!sampler) return;
            images::RgbaBuffer buffer{tex_w + 2, tex_h + 2, std::vector<std::uint8_t>(std::size_t(tex_w + 2) * (tex_h + 2) * 4)};
            for (std::uint32_t row = 0; row < tex_h + 2; ++row) {
                float sy = (float(std::min(std::max(int(row) - 1, 0), int(tex_h) - 1)) + 0.5f) / float(tex_h) * th;
                for (std::uint32_t col = 0; col < tex_w + 2; ++col) {
                    float sx = (float(std::min(std::max(int(col) - 1, 0), int(tex_w) - 1)) + 0.5f) / float(tex_w) * tw;
                    put_texel(&buffer.rgba[(std::size_t(row) * (tex_w + 2) + col) * 4], sampler->at(sx, sy), opacity);
                }
            }
            texture = images::to_render_image(std::move(buffer));
            images->gradient_textures.insert(key, texture);
        }
        const float texel_w = tw / float(tex_w), texel_h = th / float(tex_h);
        for (const Rect& tile : plan->tiles) {
            Rect visible = intersect(tile, shown_rect);
            if (!(visible.w > 0 && visible.h > 0)) continue;
            Rect framed{tile.x - texel_w, tile.y - texel_h, tile.w + 2 * texel_w, tile.h + 2 * texel_h};
            scene.image(to_window(framed), tile_radii(visible, shown_rect, shown_radii, zoom), texture, to_window(visible));
        }
        return;
    }
    // One pattern texture over the whole clip box.
    const Rect& first = plan->tiles.front();
    design_core::SipHasher13 hasher;
    hasher.write_u64(content);
    hasher.write_u64(opacity_byte);
    for (float v : {first.x, first.y, first.w, first.h, c.x, c.y, c.w, c.h}) hasher.write_u64(float_bits(v));
    const images::TextureKey key{hasher.finish(), tex_w, tex_h};
    images->gradient_textures.own(images::OwnerKey{id.value, index + (std::uint64_t(1) << 32)}, revision, key);
    images::SharedImage texture = images->gradient_textures.get(key);
    if (!texture) {
        auto sampler = images::GradientSampler::make(layer, tw, th);
        if (!sampler) return;
        const float s = backgrounds::pattern_scale(*plan);
        // NOTE: a pattern has over 2,000 periods, each only a few texels: the period is sampled once at four
        // times the texture's resolution (at most 256 a side), and every texel reads the nearest sample.
        const auto table_side = [&](float period) { return int(std::clamp(std::ceil(period * s * 4), 1.0f, 256.0f)); };
        const int nx = table_side(tw), ny = table_side(th);
        std::vector<std::uint8_t> table(std::size_t(nx) * ny * 4);
        for (int j = 0; j < ny; ++j) {
            for (int i = 0; i < nx; ++i) {
                put_texel(&table[(std::size_t(j) * nx + i) * 4],
                          sampler->at((float(i) + 0.5f) / float(nx) * tw, (float(j) + 0.5f) / float(ny) * th), opacity);
            }
        }
        auto cell = [](float p, float period, int n) {
            float u = std::fmod(p, period);
            if (u < 0) u += period;
            return std::clamp(int(u / period * float(n)), 0, n - 1);
        };
        std::vector<int> columns(tex_w);
        for (std::uint32_t col = 0; col < tex_w; ++col) columns[col] = cell(c.x + (float(col) + 0.5f) / s - first.x, tw, nx);
        images::RgbaBuffer buffer{tex_w, tex_h, std::vector<std::uint8_t>(std::size_t(tex_w) * tex_h * 4)};
        for (std::uint32_t row = 0; row < tex_h; ++row) {
            const std::uint8_t* samples = &table[std::size_t(cell(c.y + (float(row) + 0.5f) / s - first.y, th, ny)) * nx * 4];
            std::uint8_t* out = &buffer.rgba[std::size_t(row) * tex_w * 4];
            for (std::uint32_t col = 0; col < tex_w; ++col) std::copy_n(samples + columns[col] * 4, 4, out + col * 4);
        }
        texture = images::to_render_image(std::move(buffer));
        images->gradient_textures.insert(key, texture);
    }
    scene.image(to_window(c), {shown_radii[0] * zoom, shown_radii[1] * zoom, shown_radii[2] * zoom, shown_radii[3] * zoom},
                texture, to_window(shown_rect));
}

}  // namespace olvik::paint
