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

bool inside_inset(const design_core::ClipPath::Inset& s, design_core::Rect b, design_core::Point p) {
    float top = resolve(s.top, b.h), bottom = resolve(s.bottom, b.h);
    float left = resolve(s.left, b.w), right = resolve(s.right, b.w);
    float x0 = b.x + left, x1 = b.x + b.w - right, y0 = b.y + top, y1 = b.y + b.h - bottom;
    if (!(p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1)) return false;
    float r = resolve(s.round, std::min(b.w, b.h));
    r = std::max(0.0f, std::min({r, (x1 - x0) / 2, (y1 - y0) / 2}));
    float cx = std::clamp(p.x, x0 + r, x1 - r), cy = std::clamp(p.y, y0 + r, y1 - r);
    float dx = p.x - cx, dy = p.y - cy;
    return dx * dx + dy * dy <= r * r + 0.001f;
}

bool inside_circle(const design_core::ClipPath::Circle& s, design_core::Rect b, design_core::Point p) {
    design_core::Point c = design_core::parse_origin(s.at, kFixed, b);
    float r = s.radius ? resolve(*s.radius, std::sqrt((b.w * b.w + b.h * b.h) / 2))
                       : std::min({c.x - b.x, b.x + b.w - c.x, c.y - b.y, b.y + b.h - c.y});
    float dx = p.x - c.x, dy = p.y - c.y;
    return dx * dx + dy * dy <= r * r;
}

bool inside_ellipse(const design_core::ClipPath::Ellipse& s, design_core::Rect b, design_core::Point p) {
    design_core::Point c = design_core::parse_origin(s.at, kFixed, b);
    float rx = s.rx ? resolve(*s.rx, b.w) : std::min(c.x - b.x, b.x + b.w - c.x);
    float ry = s.ry ? resolve(*s.ry, b.h) : std::min(c.y - b.y, b.y + b.h - c.y);
    if (!(rx > 0) || !(ry > 0)) return false;
    float u = (p.x - c.x) / rx, v = (p.y - c.y) / ry;
    return u * u + v * v <= 1;
}

// The even-odd rule: crossings of the horizontal ray from the point towards +x.
bool inside_polygon(const design_core::ClipPath::Polygon& s, design_core::Rect b, design_core::Point p) {
    const auto& points = s.points;
    if (points.empty()) return false;
    auto vertex = [&](std::size_t i) {
        return design_core::Point{b.x + resolve(points[i].first, b.w), b.y + resolve(points[i].second, b.h)};
    };
    bool inside = false;
    design_core::Point previous = vertex(points.size() - 1);
    for (std::size_t i = 0; i < points.size(); ++i) {
        design_core::Point v = vertex(i);
        if ((p.y < v.y) != (p.y < previous.y) &&
            p.x < (p.y - v.y) * (previous.x - v.x) / (previous.y - v.y) + v.x) {
            inside = !inside;
        }
        previous = v;
    }
    return inside;
}

}  // namespace

bool clip_inside(const design_core::ClipPath& clip, design_core::Rect box, design_core::Point point) {
    using C = design_core::ClipPath;
    return std::visit(
        [&](const auto& shape) {
            using T = std::decay_t<decltype(shape)>;
            if constexpr (std::is_same_v<T, C::Inset>) return inside_inset(shape, box, point);
            if constexpr (std::is_same_v<T, C::Circle>) return inside_circle(shape, box, point);
            if constexpr (std::is_same_v<T, C::Ellipse>) return inside_ellipse(shape, box, point);
            if constexpr (std::is_same_v<T, C::Polygon>) return inside_polygon(shape, box, point);
            // FIXME: path() shapes do not clip in the effect pipeline yet.
            return true;
        },
        static_cast<const C::variant&>(clip));
}

float clip_coverage(const design_core::ClipPath& clip, design_core::Rect box, design_core::Point origin, float scale,
                    std::uint32_t column, std::uint32_t row) {
    static constexpr float kSamples[4][2] = {{0.25f, 0.25f}, {0.75f, 0.25f}, {0.25f, 0.75f}, {0.75f, 0.75f}};
    int n = 0;
    for (const auto& s : kSamples) {
        design_core::Point p{origin.x + (float(column) + s[0]) / scale, origin.y + (float(row) + s[1]) / scale};
        n += clip_inside(clip, box, p) ? 1 : 0;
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
        float coverage = clip_coverage(*clip, box, origin, scale, std::uint32_t(column), std::uint32_t(row));
        if (coverage < 1) {
            for (float& c : value) c *= coverage;
        }
    }
    return value;
}

}  // namespace olvik::effects
