#include <algorithm>
#include <cmath>

#include "app/effects/filters/filters.h"

namespace olvik::effects {

namespace {

using design_core::Dim;

// The renderer's fixed length context for what it resolves outside the layout engine.
constexpr design_core::LengthContext kFixed{1440, 900, 16, 16};

// A length that does not resolve counts as 0.
float resolve(const Dim& dim, float basis) { return dim.resolve(kFixed, basis).value_or(0.0f); }

}  // namespace

ClipShape::ClipShape(const design_core::ClipPath& clip, design_core::Rect b) {
    using C = design_core::ClipPath;
    if (const auto* s = std::get_if<C::Inset>(&clip)) {
        // Top and bottom against the height, left and right against the width; the rounding against the
        // smaller side, at most half the inner rectangle.
        float top = resolve(s->top, b.h), bottom = resolve(s->bottom, b.h);
        float left = resolve(s->left, b.w), right = resolve(s->right, b.w);
        kind_ = Kind::Inset;
        inner_ = {b.x + left, b.y + top, b.w - right - left, b.h - bottom - top};
        float r = resolve(s->round, std::min(b.w, b.h));
        radius_ = std::max(0.0f, std::min({r, inner_.w / 2, inner_.h / 2}));
    } else if (const auto* s = std::get_if<C::Circle>(&clip)) {
        kind_ = Kind::Circle;
        centre_ = design_core::parse_origin(s->at, kFixed, b);
        radius_ = s->radius ? resolve(*s->radius, std::sqrt((b.w * b.w + b.h * b.h) / 2))
                            : std::min({centre_.x - b.x, b.x + b.w - centre_.x, centre_.y - b.y, b.y + b.h - centre_.y});
    } else if (const auto* s = std::get_if<C::Ellipse>(&clip)) {
        centre_ = design_core::parse_origin(s->at, kFixed, b);
        rx_ = s->rx ? resolve(*s->rx, b.w) : std::min(centre_.x - b.x, b.x + b.w - centre_.x);
        ry_ = s->ry ? resolve(*s->ry, b.h) : std::min(centre_.y - b.y, b.y + b.h - centre_.y);
        kind_ = rx_ > 0 && ry_ > 0 ? Kind::Ellipse : Kind::Nothing;
    } else if (const auto* s = std::get_if<C::Polygon>(&clip)) {
        kind_ = s->points.empty() ? Kind::Nothing : Kind::Polygon;
        for (const auto& [x, y] : s->points) vertices_.push_back({b.x + resolve(x, b.w), b.y + resolve(y, b.h)});
    } else {
        // FIXME: path() shapes do not clip in the effect pipeline yet.
        kind_ = Kind::Everything;
    }
}

bool ClipShape::contains(design_core::Point p) const {
    switch (kind_) {
        case Kind::Inset: {
            float x1 = inner_.x + inner_.w, y1 = inner_.y + inner_.h;
            if (!(p.x >= inner_.x && p.x <= x1 && p.y >= inner_.y && p.y <= y1)) return false;
            float cx = std::clamp(p.x, inner_.x + radius_, x1 - radius_);
            float cy = std::clamp(p.y, inner_.y + radius_, y1 - radius_);
            float dx = p.x - cx, dy = p.y - cy;
            return dx * dx + dy * dy <= radius_ * radius_ + 0.001f;
        }
        case Kind::Circle: {
            float dx = p.x - centre_.x, dy = p.y - centre_.y;
            return dx * dx + dy * dy <= radius_ * radius_;
        }
        case Kind::Ellipse: {
            float u = (p.x - centre_.x) / rx_, v = (p.y - centre_.y) / ry_;
            return u * u + v * v <= 1;
        }
        case Kind::Polygon: {
            // The even-odd rule: crossings of the horizontal ray from the point towards +x.
            bool inside = false;
            design_core::Point previous = vertices_.back();
            for (const design_core::Point& v : vertices_) {
                if ((p.y < v.y) != (p.y < previous.y) &&
                    p.x < (p.y - v.y) * (previous.x - v.x) / (previous.y - v.y) + v.x) {
                    inside = !inside;
                }
                previous = v;
            }
            return inside;
        }
        case Kind::Everything: return true;
        case Kind::Nothing: return false;
    }
    return true;
}

bool clip_inside(const design_core::ClipPath& clip, design_core::Rect box, design_core::Point point) {
    return ClipShape(clip, box).contains(point);
}

float clip_coverage(const ClipShape& clip, design_core::Point origin, float scale, std::uint32_t column,
                    std::uint32_t row) {
    static constexpr float kSamples[4][2] = {{0.25f, 0.25f}, {0.75f, 0.25f}, {0.25f, 0.75f}, {0.75f, 0.75f}};
    int n = 0;
    for (const auto& s : kSamples) {
        design_core::Point p{origin.x + (float(column) + s[0]) / scale, origin.y + (float(row) + s[1]) / scale};
        n += clip.contains(p) ? 1 : 0;
    }
    return float(n) * 0.25f;
}

std::optional<Rgba> SimpleSampler::operator()(std::int64_t column, std::int64_t row) const {
    if (column < 0 || row < 0 || column >= std::int64_t(render.width) || row >= std::int64_t(render.height)) {
        return std::nullopt;
    }
    std::size_t i = (std::size_t(row) * render.width + std::size_t(column)) * 4;
    if (i + 3 >= render.pixels.size()) return std::nullopt;
    const std::uint8_t* p = &render.pixels[i];
    float a = float(p[3]) / 255.0f;
    Rgba value{float(p[0]) / 255.0f * a, float(p[1]) / 255.0f * a, float(p[2]) / 255.0f * a, a};
    if (opacity < 1) {
        for (float& c : value) c *= opacity;
    }
    if (clip != nullptr) {
        float coverage = clip_coverage(*clip, origin, scale, std::uint32_t(column), std::uint32_t(row));
        if (coverage < 1) {
            for (float& c : value) c *= coverage;
        }
    }
    return value;
}

}  // namespace olvik::effects
