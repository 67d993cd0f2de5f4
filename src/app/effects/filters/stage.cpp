#include "app/effects/filters/stage.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <new>

namespace olvik::effects {

namespace {

using design_core::Affine;
using design_core::BlendMode;
using design_core::Rect;
using Rgb = std::array<float, 3>;

constexpr double kLargestSide = 16384;

bool is_identity(const Affine& t) { return t.a == 1 && t.b == 0 && t.c == 0 && t.d == 1 && t.e == 0 && t.f == 0; }

std::optional<Affine> own_transform(const design_core::LayoutBox& box) {
    if (box.transform && !is_identity(*box.transform)) return box.transform;
    return std::nullopt;
}

std::optional<Affine> inverse(const Affine& t) {
    double det = double(t.a) * t.d - double(t.b) * t.c;
    if (!(std::abs(det) >= 0.000000001)) return std::nullopt;
    return Affine{float(t.d / det),
                  float(-t.b / det),
                  float(-t.c / det),
                  float(t.a / det),
                  float((double(t.c) * t.f - double(t.d) * t.e) / det),
                  float((double(t.b) * t.e - double(t.a) * t.f) / det)};
}

// The rectangle grown to whole pixels of `scale`: a transformed node's output lands on the device grid,
// where the painter draws it one to one, instead of being moved by up to half a pixel to get there.
Rect on_pixel_grid(Rect r, float scale) {
    const double x0 = std::floor(double(r.x) * scale) / scale, y0 = std::floor(double(r.y) * scale) / scale;
    const double x1 = std::ceil((double(r.x) + r.w) * scale) / scale, y1 = std::ceil((double(r.y) + r.h) * scale) / scale;
    return Rect{float(x0), float(y0), float(x1 - x0), float(y1 - y0)};
}

// The output rectangle of a render of `region` at `scale`: the region, or its bounds after the transform on
// the pixel grid.
Rect output_rect(Rect region, const std::optional<Affine>& t, float scale) {
    return t ? on_pixel_grid(t->map_rect(region), scale) : region;
}

// The output's size in pixels, at least one a side.
std::array<double, 2> output_pixels(Rect out_rect, float scale) {
    return {std::max(std::ceil(double(out_rect.w) * scale), 1.0), std::max(std::ceil(double(out_rect.h) * scale), 1.0)};
}

// A premultiplied pixel as straight RGBA8: colour ÷ alpha clamped, both rounded halves away from zero.
// round(x) with halves away from zero for x ≤ 255 (0 below 0 and for NaN): x + 0.5 is exact in double, so
// truncating it is the rounded value, without a call into the maths library per channel.
std::uint8_t round_byte(float x) { return x >= 0 ? std::uint8_t(double(x) + 0.5) : 0; }

void write_straight(std::uint8_t* out, Rgba v) {
    float a = std::clamp(v[3], 0.0f, 1.0f);
    if (!(a > 0)) {
        out[0] = out[1] = out[2] = out[3] = 0;
        return;
    }
    for (int c = 0; c < 3; ++c) out[c] = round_byte(std::clamp(v[c] / a, 0.0f, 1.0f) * 255.0f);
    out[3] = round_byte(a * 255.0f);
}

Rgba mix(const Rgba& a, const Rgba& b, float t) {
    return {a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t, a[3] + (b[3] - a[3]) * t};
}

// Resampling into the output grid: each output pixel's `taps` × `taps` sub-pixel centres mapped back
// through the transform to the source grid (`sw` × `sh` pixels laid over `source_rect` at `source_scale`),
// each read bilinearly, averaged. A source finer than the output by `taps` reads the output pixel's
// footprint instead of a single blurred point. AD-HOC: samples clamp to the source's edge pixels and the
// result is weighted by how much of the output pixel's footprint the source covers, so edges are
// anti-aliased as browsers draw them instead of fading over a whole pixel towards transparency.
template <typename Sample, typename Write>
void resample(const Affine& back, Rect source_rect, std::uint32_t sw, std::uint32_t sh, float source_scale,
              Rect out_rect, float scale, std::uint32_t ow, std::uint32_t oh, int taps, Sample&& sample, Write&& write) {
    if (sw == 0 || sh == 0) {
        for (std::uint32_t j = 0; j < oh; ++j) {
            for (std::uint32_t i = 0; i < ow; ++i) write(i, j, Rgba{0, 0, 0, 0});
        }
        return;
    }
    auto at = [&](std::int64_t x, std::int64_t y) {
        x = std::clamp<std::int64_t>(x, 0, std::int64_t(sw) - 1);
        y = std::clamp<std::int64_t>(y, 0, std::int64_t(sh) - 1);
        return sample(x, y).value_or(Rgba{0, 0, 0, 0});
    };
    taps = std::max(taps, 1);
    // Half the footprint of one output pixel in source pixels, along each source axis.
    const double ratio = double(source_scale) / scale;
    const double hx = 0.5 * ratio * (std::abs(double(back.a)) + std::abs(double(back.c)));
    const double hy = 0.5 * ratio * (std::abs(double(back.b)) + std::abs(double(back.d)));
    auto cover = [](double u, double extent, double half) {
        double inside = std::min(u, extent - u);
        return half > 0 ? std::clamp(inside / (2 * half) + 0.5, 0.0, 1.0) : (inside >= 0 ? 1.0 : 0.0);
    };
    // Where an output point falls in source pixels.
    auto to_source = [&](double px, double py) {
        design_core::Point q = back.apply({float(px / scale + out_rect.x), float(py / scale + out_rect.y)});
        return std::array<double, 2>{(double(q.x) - source_rect.x) * source_scale, (double(q.y) - source_rect.y) * source_scale};
    };
    auto bilinear = [&](double u, double v) {
        double sx = u - 0.5, sy = v - 0.5;
        double fx0 = std::floor(sx), fy0 = std::floor(sy);
        auto x = std::int64_t(fx0), y = std::int64_t(fy0);
        auto fx = float(sx - fx0), fy = float(sy - fy0);
        Rgba top = mix(at(x, y), at(x + 1, y), fx), bottom = mix(at(x, y + 1), at(x + 1, y + 1), fx);
        return mix(top, bottom, fy);
    };
    const float share = 1.0f / float(taps * taps);
    for (std::uint32_t j = 0; j < oh; ++j) {
        for (std::uint32_t i = 0; i < ow; ++i) {
            const auto [u, v] = to_source(i + 0.5, j + 0.5);
            double coverage = cover(u, sw, hx) * cover(v, sh, hy);
            if (!(coverage > 0) || !std::isfinite(u) || !std::isfinite(v)) {
                write(i, j, Rgba{0, 0, 0, 0});
                continue;
            }
            Rgba value{0, 0, 0, 0};
            if (taps == 1) {
                value = bilinear(u, v);
            } else {
                for (int b = 0; b < taps; ++b) {
                    for (int a = 0; a < taps; ++a) {
                        const auto [su, sv] = to_source(i + (a + 0.5) / taps, j + (b + 0.5) / taps);
                        const Rgba tap = bilinear(su, sv);
                        for (int c = 0; c < 4; ++c) value[c] += tap[c] * share;
                    }
                }
            }
            for (float& c : value) c *= float(coverage);
            write(i, j, value);
        }
    }
}

// The scale of the node's render and of the stage's work before the transform.
float node_scale_of(const EffectJob& job) { return job.node_scale > 0 ? job.node_scale : job.scale; }

// Taps a side per output pixel when resampling the node: one per step of the render's finer scale.
int taps_of(const EffectJob& job) { return std::clamp(int(std::lround(node_scale_of(job) / job.scale)), 1, 4); }

// ---- compositing-1 §5.3: non-separable blend modes ----

float lum(const Rgb& c) { return 0.3f * c[0] + 0.59f * c[1] + 0.11f * c[2]; }

Rgb clip_color(Rgb c) {
    float l = lum(c);
    float n = std::min({c[0], c[1], c[2]}), x = std::max({c[0], c[1], c[2]});
    for (float& v : c) {
        if (n < 0) v = l + (v - l) * l / (l - n);
        if (x > 1) v = l + (v - l) * (1 - l) / (x - l);
    }
    return c;
}

Rgb set_lum(Rgb c, float l) {
    float d = l - lum(c);
    for (float& v : c) v += d;
    return clip_color(c);
}

float sat(const Rgb& c) { return std::max({c[0], c[1], c[2]}) - std::min({c[0], c[1], c[2]}); }

Rgb set_sat(Rgb c, float s) {
    int mx = 0, mn = 0;
    for (int i = 1; i < 3; ++i) {
        if (c[i] > c[mx]) mx = i;
        if (c[i] < c[mn]) mn = i;
    }
    if (mx == mn) return {0, 0, 0};
    int md = 3 - mx - mn;
    Rgb out{};
    out[md] = (c[md] - c[mn]) * s / (c[mx] - c[mn]);
    out[mx] = s;
    out[mn] = 0;
    return out;
}

// ---- compositing-1 §5.2: separable blend modes ----

float separable(BlendMode mode, float cb, float cs) {
    switch (mode.value) {
        case BlendMode::Multiply: return cb * cs;
        case BlendMode::Screen: return cb + cs - cb * cs;
        case BlendMode::Overlay: return separable(BlendMode::HardLight, cs, cb);
        case BlendMode::Darken: return std::min(cb, cs);
        case BlendMode::Lighten: return std::max(cb, cs);
        case BlendMode::ColorDodge:
            if (cb == 0) return 0;
            if (cs >= 1) return 1;
            return std::min(1.0f, cb / (1 - cs));
        case BlendMode::ColorBurn:
            if (cb >= 1) return 1;
            if (cs <= 0) return 0;
            return 1 - std::min(1.0f, (1 - cb) / cs);
        case BlendMode::HardLight:
            return cs <= 0.5f ? cb * 2 * cs : separable(BlendMode::Screen, cb, 2 * cs - 1);
        case BlendMode::SoftLight: {
            if (cs <= 0.5f) return cb - (1 - 2 * cs) * cb * (1 - cb);
            float d = cb <= 0.25f ? ((16 * cb - 12) * cb + 4) * cb : std::sqrt(cb);
            return cb + (2 * cs - 1) * (d - cb);
        }
        case BlendMode::Difference: return std::abs(cb - cs);
        case BlendMode::Exclusion: return cb + cs - 2 * cb * cs;
        default: return cs;
    }
}

// Inside the border box with its circular corners: in a corner square of side r, within r of the arc's
// centre.
bool in_rounded_box(const design_core::LayoutBox& box, design_core::Point p) {
    const Rect& b = box.rect;
    if (!(p.x >= b.x && p.x <= b.x + b.w && p.y >= b.y && p.y <= b.y + b.h)) return false;
    for (int k = 0; k < 4; ++k) {
        float r = box.radii[k];
        if (!(r > 0)) continue;
        bool right = k == 1 || k == 2, bottom = k == 2 || k == 3;
        float cx = right ? b.x + b.w - r : b.x + r, cy = bottom ? b.y + b.h - r : b.y + r;
        bool in_square = (right ? p.x > cx : p.x < cx) && (bottom ? p.y > cy : p.y < cy);
        if (in_square && (p.x - cx) * (p.x - cx) + (p.y - cy) * (p.y - cy) > r * r) return false;
    }
    return true;
}

// The rounded clip of the node's ancestors as a coverage mask on the output's alpha.
void apply_round_clip(EffectOutput& out, const design_core::RoundClip& clip) {
    const Rect& r = out.rect;
    if (out.picture.width == 0 || out.picture.height == 0 || !(r.w > 0) || !(r.h > 0)) return;
    float sx = float(out.picture.width) / r.w, sy = float(out.picture.height) / r.h;
    float rx = 0, ry = 0;
    for (int k = 0; k < 4; ++k) {
        rx = std::max(rx, clip.radii[2 * k]);
        ry = std::max(ry, clip.radii[2 * k + 1]);
    }
    Rect safe{clip.rect.x + rx, clip.rect.y + ry, std::max(0.0f, clip.rect.w - 2 * rx), std::max(0.0f, clip.rect.h - 2 * ry)};
    static constexpr float kSamples[4][2] = {{0.25f, 0.25f}, {0.75f, 0.25f}, {0.25f, 0.75f}, {0.75f, 0.75f}};
    for (std::uint32_t j = 0; j < out.picture.height; ++j) {
        for (std::uint32_t i = 0; i < out.picture.width; ++i) {
            std::uint8_t* px = &out.picture.pixels[(std::size_t(j) * out.picture.width + i) * 4];
            if (px[3] == 0) continue;
            float cx = (float(i) + 0.5f) / sx + r.x, cy = (float(j) + 0.5f) / sy + r.y;
            if (cx >= safe.x && cx <= safe.x + safe.w && cy >= safe.y && cy <= safe.y + safe.h) continue;
            int count = 0;
            for (const auto& s : kSamples) count += clip.contains((float(i) + s[0]) / sx + r.x, (float(j) + s[1]) / sy + r.y);
            if (count < 4) px[3] = std::uint8_t(std::clamp(std::lround(count * px[3] * 0.25f), 0L, 255L));
        }
    }
}

EffectOutput single_transparent_pixel(Rect rect) { return EffectOutput{RgbaImage::blank(1, 1), rect}; }

design_core::Result<EffectOutput, std::string> simple_path(const EffectJob& job, Rect out_rect, std::uint32_t ow,
                                                           std::uint32_t oh) {
    std::optional<Affine> t = own_transform(job.box);
    std::optional<Affine> back = t ? inverse(*t) : std::nullopt;
    // A singular transform leaves nothing visible.
    if (t && !back) return single_transparent_pixel(out_rect);
    // The output picture, within the allocation limit.
    auto output = allocate_rgba(ow, oh);
    if (!output.ok()) return design_core::err(std::move(output).error());
    EffectOutput out{std::move(output).value(), out_rect};
    // Each output pixel samples the render back through the transform, with opacity and clip path.
    SimpleSampler sample;
    sample.render = RgbaView{job.node.pixels, job.node.width, job.node.height};
    sample.opacity = job.opacity;
    std::vector<float> clip;
    if (job.effects && job.effects->clip_path) {
        clip = ClipShape(*job.effects->clip_path, job.box.rect)
                   .mask({job.region.x, job.region.y}, node_scale_of(job), job.node.width, job.node.height);
    }
    sample.clip = clip;
    auto write = [&](std::uint32_t i, std::uint32_t j, Rgba v) {
        write_straight(&out.picture.pixels[(std::size_t(j) * ow + i) * 4], v);
    };
    if (!t) {
        for (std::uint32_t j = 0; j < oh; ++j) {
            for (std::uint32_t i = 0; i < ow; ++i) write(i, j, sample(i, j).value_or(Rgba{0, 0, 0, 0}));
        }
    } else {
        resample(*back, job.region, job.node.width, job.node.height, node_scale_of(job), out_rect, job.scale, ow, oh,
                 taps_of(job), sample, write);
    }
    return out;
}

// Text over its shadows over the rest of the node.
void text_shadows(const EffectJob& job, Canvas& node) {
    std::optional<Canvas> text;
    if (job.text && job.text->width == node.width && job.text->height == node.height) {
        text = Canvas::from_image(job.text->pixels, job.text->width, job.text->height);
    }
    const Canvas& source = text ? *text : node;
    Canvas layer = Canvas::blank(node.width, node.height);
    for (auto it = job.text_shadows.rbegin(); it != job.text_shadows.rend(); ++it) {
        Rgba color = job.color;
        if (it->color) color = {it->color->r, it->color->g, it->color->b, it->color->a};
        Canvas shadow = shadow_of(source, color, it->x, it->y, it->blur, node_scale_of(job), ShadowBlur::TextShadow);
        for (std::size_t p = 0; p < layer.pixels.size(); ++p) {
            float keep = 1 - shadow.pixels[p][3];
            for (int c = 0; c < 4; ++c) layer.pixels[p][c] = shadow.pixels[p][c] + layer.pixels[p][c] * keep;
        }
    }
    for (std::size_t p = 0; p < node.pixels.size(); ++p) {
        Rgba& n = node.pixels[p];
        const Rgba& s = layer.pixels[p];
        if (!text) {
            float keep = 1 - n[3];
            for (int c = 0; c < 4; ++c) n[c] += s[c] * keep;
            continue;
        }
        const Rgba& t = text->pixels[p];
        float a = std::clamp(under_text_alpha(t[3], s[3], n[3]), 0.0f, 1.0f);
        for (int c = 0; c < 3; ++c) n[c] = under_text(t[c], s[c], n[c], t[3], s[3], a);
        n[3] = a;
    }
}

void clip_path_coverage(const EffectJob& job, Canvas& canvas) {
    const std::vector<float> mask = ClipShape(*job.effects->clip_path, job.box.rect)
                                        .mask({job.region.x, job.region.y}, node_scale_of(job), canvas.width, canvas.height);
    for (std::size_t p = 0; p < canvas.pixels.size(); ++p) {
        if (mask[p] < 1) {
            for (float& c : canvas.pixels[p]) c *= mask[p];
        }
    }
}

// The backdrop under the node's pixels, which lie on the output grid at `out_rect`; `back` maps output
// positions into the node's own space (the border box test of backdrop filters).
void composite_backdrop(const EffectJob& job, Canvas& canvas, Rect out_rect, const std::optional<Affine>& back) {
    const PlacedPicture& b = *job.backdrop;
    const float s = job.scale;
    const BlendMode mode = job.effects->blend_mode;
    const bool filtered = !job.effects->backdrop_filters.empty();
    const Canvas backdrop = Canvas::from_image(b.picture.pixels, b.picture.width, b.picture.height);
    // filter-effects-2 §3: the backdrop a filter sees is clipped to the node's border box (here the bounds
    // of its transformed box, from backdrop pixel (x0, y0) on), and its blurs read beyond that edge by
    // mirroring (§2.1). Outside it the node blends with the backdrop as it is.
    Canvas seen;
    std::int64_t x0 = 0, y0 = 0;
    if (filtered) {
        const Rect box = back ? job.box.transform->map_rect(job.box.rect) : job.box.rect;
        auto at = [&](float v, float origin, std::uint32_t n) {
            return std::clamp<std::int64_t>(std::int64_t(std::round(double(v - origin) * s)), 0, n);
        };
        x0 = at(box.x, b.rect.x, backdrop.width);
        y0 = at(box.y, b.rect.y, backdrop.height);
        const std::int64_t x1 = std::max(x0, at(box.x + box.w, b.rect.x, backdrop.width));
        const std::int64_t y1 = std::max(y0, at(box.y + box.h, b.rect.y, backdrop.height));
        seen = Canvas{{}, std::uint32_t(x1 - x0), std::uint32_t(y1 - y0)};
        seen.pixels.reserve(std::size_t(seen.width) * seen.height);
        for (std::uint32_t y = 0; y < seen.height; ++y) {
            const Rgba* row = &backdrop.pixels[(std::size_t(y0) + y) * backdrop.width + std::size_t(x0)];
            seen.pixels.insert(seen.pixels.end(), row, row + seen.width);
        }
        for (const design_core::Filter& f : job.effects->backdrop_filters) {
            if (const auto* blur = std::get_if<design_core::Filter::Blur>(&f)) {
                blur_mirrored(seen, blur->radius * s);
            } else {
                apply_filter(seen, f, job.color, s);
            }
        }
    }
    auto ox = std::int64_t(std::round(double(out_rect.x - b.rect.x) * s));
    auto oy = std::int64_t(std::round(double(out_rect.y - b.rect.y) * s));
    auto pixel = [](const Canvas& c, std::int64_t x, std::int64_t y) -> const Rgba* {
        if (x < 0 || y < 0 || x >= std::int64_t(c.width) || y >= std::int64_t(c.height)) return nullptr;
        return &c.at(std::uint32_t(x), std::uint32_t(y));
    };
    for (std::uint32_t j = 0; j < canvas.height; ++j) {
        for (std::uint32_t i = 0; i < canvas.width; ++i) {
            Rgba& n = canvas.at(i, j);
            std::int64_t bx = std::int64_t(i) + ox, by = std::int64_t(j) + oy;
            const Rgba* found = pixel(seen, bx - x0, by - y0);
            if (found == nullptr) found = pixel(backdrop, bx, by);
            const Rgba under = found ? *found : Rgba{0, 0, 0, 0};
            bool inside = false;
            if (filtered) {
                design_core::Point centre{(float(i) + 0.5f) / s + out_rect.x, (float(j) + 0.5f) / s + out_rect.y};
                if (back) centre = back->apply(centre);
                inside = in_rounded_box(job.box, centre);
            }
            if (n[3] <= 0 && !inside) continue;
            if (mode != BlendMode::Normal && n[3] > 0 && under[3] > 0) {
                n = blend_over(mode, n, under);
            } else if (mode != BlendMode::Normal || inside) {
                float keep = 1 - n[3];
                for (int c = 0; c < 4; ++c) n[c] += under[c] * keep;
            }
        }
    }
}

design_core::Result<EffectOutput, std::string> full_path(const EffectJob& job, Rect out_rect, std::uint32_t ow,
                                                         std::uint32_t oh) {
    Canvas canvas = Canvas::from_image(job.node.pixels, job.node.width, job.node.height);
    // Text shadows, filters, the clip path.
    if (!job.text_shadows.empty()) text_shadows(job, canvas);
    if (job.effects) {
        for (const design_core::Filter& f : job.effects->filters) apply_filter(canvas, f, job.color, node_scale_of(job));
        if (job.effects->clip_path) clip_path_coverage(job, canvas);
    }
    // The transform. AD-HOC: it is applied before the backdrop, so that a rotated or skewed node meets the
    // backdrop at the positions where it is shown; the backdrop is rendered over the output rectangle.
    std::optional<Affine> t = own_transform(job.box);
    std::optional<Affine> back = t ? inverse(*t) : std::nullopt;
    if (t) {
        if (!back) return single_transparent_pixel(out_rect);
        Canvas placed = Canvas::blank(ow, oh);
        auto sample = [&](std::int64_t x, std::int64_t y) -> std::optional<Rgba> {
            if (x < 0 || y < 0 || x >= std::int64_t(canvas.width) || y >= std::int64_t(canvas.height)) return std::nullopt;
            return canvas.at(std::uint32_t(x), std::uint32_t(y));
        };
        resample(*back, job.region, canvas.width, canvas.height, node_scale_of(job), out_rect, job.scale, ow, oh,
                 taps_of(job), sample,
                 [&](std::uint32_t i, std::uint32_t j, Rgba v) { placed.at(i, j) = v; });
        canvas = std::move(placed);
    }
    // The backdrop.
    if (job.backdrop && job.effects) composite_backdrop(job, canvas, t ? out_rect : job.region, back);
    // Opacity.
    if (job.opacity < 1) apply_filter(canvas, design_core::Filter::Opacity{job.opacity}, job.color, job.scale);
    // Output.
    auto output = allocate_rgba(canvas.width, canvas.height);
    if (!output.ok()) return design_core::err(std::move(output).error());
    EffectOutput out{std::move(output).value(), t ? out_rect : job.region};
    for (std::size_t p = 0; p < canvas.pixels.size(); ++p) write_straight(&out.picture.pixels[4 * p], canvas.pixels[p]);
    return out;
}

}  // namespace

design_core::Result<RgbaImage, std::string> allocate_rgba(std::uint32_t width, std::uint32_t height) {
    std::uint64_t count = std::uint64_t(width) * height;
    if (count >= (std::uint64_t(1) << 62)) return design_core::err(std::string("effect image is too large"));
    RgbaImage image;
    image.width = width;
    image.height = height;
    try {
        image.pixels.assign(std::size_t(count) * 4, 0);
    } catch (const std::bad_alloc&) {
        return design_core::err(std::string("not enough memory for effect output"));
    } catch (const std::length_error&) {
        return design_core::err(std::string("not enough memory for effect output"));
    }
    return image;
}

std::array<float, 3> blend_colors(BlendMode mode, Rgb cb, Rgb cs) {
    switch (mode.value) {
        case BlendMode::Hue: return set_lum(set_sat(cs, sat(cb)), lum(cb));
        case BlendMode::Saturation: return set_lum(set_sat(cb, sat(cs)), lum(cb));
        case BlendMode::Color: return set_lum(cs, lum(cb));
        case BlendMode::Luminosity: return set_lum(cb, lum(cs));
        default: return {separable(mode, cb[0], cs[0]), separable(mode, cb[1], cs[1]), separable(mode, cb[2], cs[2])};
    }
}

Rgba blend_over(BlendMode mode, const Rgba& source, const Rgba& backdrop) {
    float as = source[3], ab = backdrop[3];
    if (!(as > 0) || !(ab > 0)) {
        Rgba out;
        for (int c = 0; c < 4; ++c) out[c] = source[c] + backdrop[c] * (1 - as);
        return out;
    }
    Rgb cs{source[0] / as, source[1] / as, source[2] / as}, cb{backdrop[0] / ab, backdrop[1] / ab, backdrop[2] / ab};
    Rgb mixed = blend_colors(mode, cb, cs);
    Rgba out;
    for (int c = 0; c < 3; ++c) {
        float blended = (1 - ab) * cs[c] + ab * std::clamp(mixed[c], 0.0f, 1.0f);
        out[c] = as * blended + (1 - as) * backdrop[c];
    }
    out[3] = as + (1 - as) * ab;
    return out;
}

design_core::Result<EffectOutput, std::string> run_effect_stage(EffectJob job) {
    // The output rectangle: the region, or its bounds after the node's transform.
    std::optional<Affine> t = own_transform(job.box);
    Rect out_rect = output_rect(job.region, t, job.scale);
    // A non-finite rectangle or scale is refused.
    if (!std::isfinite(out_rect.w) || !std::isfinite(out_rect.h) || !std::isfinite(out_rect.x) ||
        !std::isfinite(out_rect.y) || !std::isfinite(job.scale) || !(job.scale > 0)) {
        return design_core::err(std::string("effect output has invalid dimensions"));
    }
    // The output's size in pixels, at most the largest side the stage allocates.
    const auto [ow, oh] = output_pixels(out_rect, job.scale);
    if (ow > kLargestSide || oh > kLargestSide) {
        return design_core::err(std::string("effect output exceeds the renderer's image allocation limit"));
    }
    // The route.
    const design_core::Effects* e = job.effects.get();
    bool simple = !job.backdrop && job.text_shadows.empty() &&
                  (e == nullptr || (e->filters.empty() && e->backdrop_filters.empty() && e->blend_mode == BlendMode::Normal));
    auto out = simple ? simple_path(job, out_rect, std::uint32_t(ow), std::uint32_t(oh))
                      : full_path(job, out_rect, std::uint32_t(ow), std::uint32_t(oh));
    // The ancestors' rounded clip.
    if (out.ok() && job.round_clip) apply_round_clip(out.value(), *job.round_clip);
    return out;
}

float backdrop_reach(const design_core::Effects& effects) {
    float reach = 0;
    for (const design_core::Filter& f : effects.backdrop_filters) {
        if (const auto* s = std::get_if<design_core::Filter::DropShadow>(&f)) {
            reach = std::max(reach, 3 * s->blur + std::max(std::abs(s->x), std::abs(s->y)));
        } else if (const auto* b = std::get_if<design_core::Filter::Blur>(&f)) {
            reach = std::max(reach, 3 * b->radius);
        }
    }
    return reach;
}

std::optional<Rect> region(const design_core::Document& document, const design_core::LayoutEngine& layout,
                           design_core::NodeId id) {
    const design_core::LayoutBox* box = layout.get(id);
    if (box == nullptr) return std::nullopt;
    // The border box.
    float x0 = box->rect.x, y0 = box->rect.y, x1 = box->rect.x + box->rect.w, y1 = box->rect.y + box->rect.h;
    auto grow = [&](Rect r) {
        x0 = std::min(x0, r.x);
        y0 = std::min(y0, r.y);
        x1 = std::max(x1, r.x + r.w);
        y1 = std::max(y1, r.y + r.h);
    };
    // Outer box shadows: the box moved by each one's offset and grown by its spread and blur.
    const design_core::Computed* computed = layout.computed(id);
    if (computed != nullptr) {
        for (const design_core::Shadow& s : computed->paint.box_shadows) {
            if (s.inset) continue;
            const float e = std::max(s.spread, 0.0f) + 1.5f * s.blur;
            grow(Rect{box->rect.x + s.x - e, box->rect.y + s.y - e, box->rect.w + 2 * e, box->rect.h + 2 * e});
        }
    }
    // Children, unless the node clips them.
    if (!(computed != nullptr && computed->paint.clips)) {
        for (design_core::NodeId child : document.children(id)) {
            if (const design_core::LayoutBox* c = layout.get(child)) grow(c->bounds);
        }
    }
    // Text.
    if (box->text && box->text->layout) {
        const design_core::TextBox& text = *box->text;
        grow(Rect{text.x, text.y, std::max(text.width, text.layout->width), text.layout->height});
    }
    // The reach of filters, outline and blurred text shadows.
    float reach = 0;
    if (computed != nullptr && computed->paint.effects) reach = computed->paint.effects->outset();
    std::vector<design_core::Shadow> shadows = blurred_text_shadows(layout, id);
    for (const design_core::Shadow& s : shadows) {
        reach = std::max(reach, s.blur * 1.5f + std::max(std::abs(s.x), std::abs(s.y)));
    }
    // The box grown on every side by that reach.
    return Rect{x0 - reach, y0 - reach, x1 - x0 + 2 * reach, y1 - y0 + 2 * reach};
}

Rect pixel_region(Rect region, const design_core::LayoutBox& box, float scale) {
    if (!(scale > 0) || !std::isfinite(scale)) return region;
    const Rect snapped = on_pixel_grid(region, scale);
    if (!std::isfinite(snapped.w) || !std::isfinite(snapped.h)) return region;
    // NOTE: growing by a pixel a side can take a transformed output past the largest side the stage
    // allocates, at a scale bounded to just fit it: the render then keeps the region as it was.
    const auto [ow, oh] = output_pixels(output_rect(snapped, own_transform(box), scale), scale);
    return ow > kLargestSide || oh > kLargestSide ? region : snapped;
}

float render_scale(Rect region, const design_core::LayoutBox& box, const design_core::Effects* effects,
                   std::span<const design_core::Shadow> text_shadows, bool exact, float requested) {
    // The side limit; std::fmin ignores a NaN operand.
    float w = std::max(region.w, 1.0f), h = std::max(region.h, 1.0f);
    float s = std::fmin(requested, std::fmin(4096 / w, 4096 / h));
    // AD-HOC: an enlarging transform can push the output past 16384 pixels a side, which the stage refuses;
    // the scale is bounded by the transformed output rectangle too, so the node renders smaller instead of
    // vanishing.
    std::optional<Affine> t = own_transform(box);
    float tw = w, th = h;
    if (t) {
        Rect mapped = t->map_rect(Rect{region.x, region.y, w, h});
        tw = std::max(mapped.w, 1.0f);
        th = std::max(mapped.h, 1.0f);
        s = std::fmin(s, std::fmin(float(kLargestSide) / tw, float(kLargestSide) / th));
        // The output grows to whole pixels on the grid, by up to one a side: the scale is bounded by the
        // snapped output the stage allocates, not by the bounds before snapping.
        for (int k = 0; k < 8 && s > 0 && std::isfinite(s); ++k) {
            const auto [ow, oh] = output_pixels(output_rect(region, t, s), s);
            const double over = std::max(ow, oh);
            if (!(over > kLargestSide)) break;
            s = std::nextafter(float(s * (kLargestSide - 1) / over), 0.0f);
        }
    }
    // An exact render keeps the scale asked for.
    if (exact) return s;
    // Working memory at scale 1.
    double area = double(w) * h;
    double bytes = 4.0 * tw * th + 20 * area;
    if (!text_shadows.empty()) bytes += 32 * area;
    if (effects != nullptr) {
        bool drop = std::any_of(effects->filters.begin(), effects->filters.end(),
                                [](const auto& f) { return std::holds_alternative<design_core::Filter::DropShadow>(f); });
        if (drop) bytes += 16 * area;
        if (!effects->backdrop_filters.empty() || effects->blend_mode != BlendMode::Normal) {
            double v = 2.0 * backdrop_reach(*effects);
            bool backdrop_drop = std::any_of(effects->backdrop_filters.begin(), effects->backdrop_filters.end(), [](const auto& f) {
                return std::holds_alternative<design_core::Filter::DropShadow>(f);
            });
            bytes += std::max(region.w + v, 1.0) * std::max(region.h + v, 1.0) * (backdrop_drop ? 36 : 20);
        }
    }
    // The scale at which the working memory stays within 64 MiB, never zero.
    auto memory = float(std::sqrt(67'108'864.0 / std::max(bytes, 1.0)));
    s = std::fmin(s, memory);
    if (std::isnan(s)) return FLT_MIN;
    return std::max(s, FLT_MIN);
}

float node_render_scale(Rect region, const design_core::LayoutBox& box, const design_core::Effects* effects,
                        std::span<const design_core::Shadow> text_shadows, bool exact, float scale) {
    if (!own_transform(box) || !(scale > 0) || !std::isfinite(scale)) return scale;
    const float finer = 2 * scale;
    // The node's render and the stage's work before the transform at the finer scale, within the same
    // limits as any render; the output's scale where they do not allow it.
    return render_scale(region, box, effects, text_shadows, exact, finer) >= finer ? finer : scale;
}

}  // namespace olvik::effects
