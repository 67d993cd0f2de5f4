#include <algorithm>
#include <cmath>

#include "app/effects/filters/chords.h"
#include "app/effects/filters/filters.h"

namespace olvik::effects {

namespace {

using design_core::Dim;

// The renderer's fixed length context for what it resolves outside the layout engine.
constexpr design_core::LengthContext kFixed{1440, 900, 16, 16};

// A length that does not resolve counts as 0.
float resolve(const Dim& dim, float basis) { return dim.resolve(kFixed, basis).value_or(0.0f); }

using design_core::Point;

// The chords of the ellipse of radii (rx, ry) around c, in pixels, as a browser's rasteriser cuts an oval.
std::vector<Point> flattened_oval(Point c, float rx, float ry) {
    const Point right{c.x + rx, c.y}, bottom{c.x, c.y + ry}, left{c.x - rx, c.y}, top{c.x, c.y - ry};
    std::vector<Point> points;
    append_quarter_chords(points, right, {c.x + rx, c.y + ry}, bottom);
    append_quarter_chords(points, bottom, {c.x - rx, c.y + ry}, left);
    append_quarter_chords(points, left, {c.x - rx, c.y - ry}, top);
    append_quarter_chords(points, top, {c.x + rx, c.y - ry}, right);
    return points;
}

// ---- Area coverage of closed contours ----
// Each edge adds its signed area to the cells it crosses and the rest of its height to the cell after
// them; a running sum along each row is then the covered share of every pixel.
class AreaAccumulator {
public:
    AreaAccumulator(std::uint32_t width, std::uint32_t height)
        : width_(width), height_(height), cells_((std::size_t(width) + 2) * height, 0.0f) {}

    void edge(Point a, Point b) {
        if (a.y == b.y || !std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) || !std::isfinite(b.y)) return;
        float direction = 1;
        if (a.y > b.y) {
            std::swap(a, b);
            direction = -1;
        }
        const double slope = double(b.x - a.x) / double(b.y - a.y);
        const double top = std::max(double(a.y), 0.0), bottom = std::min(double(b.y), double(height_));
        for (double row = std::floor(top); row < bottom; ++row) {
            const double y0 = std::max(row, top), y1 = std::min(row + 1, bottom);
            if (!(y1 > y0)) continue;
            const double xa = clamp_x(a.x + (y0 - a.y) * slope), xb = clamp_x(a.x + (y1 - a.y) * slope);
            span(std::size_t(row) * (width_ + 2), std::min(xa, xb), std::max(xa, xb), direction * (y1 - y0));
        }
    }

    // The running sum is the winding number inside the shape and a share of it on an edge: nonzero keeps
    // any winding, even-odd the odd ones.
    std::vector<float> coverage(FillRule rule = FillRule::NonZero) const {
        std::vector<float> out(std::size_t(width_) * height_);
        for (std::uint32_t y = 0; y < height_; ++y) {
            double sum = 0;
            for (std::uint32_t x = 0; x < width_; ++x) {
                sum += cells_[std::size_t(y) * (width_ + 2) + x];
                const double a = std::abs(sum);
                const double kept = rule == FillRule::EvenOdd ? std::abs(a - 2 * std::floor(a / 2 + 0.5)) : std::min(a, 1.0);
                out[std::size_t(y) * width_ + x] = float(kept);
            }
        }
        return out;
    }

private:
    double clamp_x(double x) const { return std::clamp(x, 0.0, double(width_)); }

    // A piece of an edge over one row, from x0 to x1 (x0 ≤ x1), of signed height d.
    void span(std::size_t line, double x0, double x1, double d) {
        const double first = std::floor(x0);
        const auto i0 = std::size_t(first);
        if (x1 - first <= 1) {
            // Within one pixel: the part right of the edge's middle is covered in this pixel.
            const double middle = 0.5 * (x0 + x1) - first;
            cells_[line + i0] += float(d * (1 - middle));
            cells_[line + i0 + 1] += float(d * middle);
            return;
        }
        // Across pixels: the covered area grows along the edge, a triangle in the first and last.
        const double s = 1 / (x1 - x0);
        const double f0 = x0 - first, last = std::ceil(x1) - 1, f1 = x1 - last;
        const auto i1 = std::size_t(last);
        const double a0 = 0.5 * s * (1 - f0) * (1 - f0);
        const double am = 0.5 * s * f1 * f1;
        cells_[line + i0] += float(d * a0);
        double covered = a0;
        for (std::size_t i = i0 + 1; i < i1; ++i) {
            const double inside = s * (double(i - i0) - f0 + 0.5);  // the edge's share left of pixel i's middle
            const double a = std::min(inside, 1.0);
            cells_[line + i] += float(d * (a - covered));
            covered = a;
        }
        cells_[line + i1] += float(d * (1 - am - covered));
        cells_[line + i1 + 1] += float(d * am);
    }

    std::uint32_t width_, height_;
    std::vector<float> cells_;
};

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
        // css-shapes-1 §3.1: the fill rule is nonzero unless given.
        kind_ = s->points.empty() ? Kind::Nothing : Kind::Outline;
        std::vector<design_core::Point> vertices;
        for (const auto& [x, y] : s->points) vertices.push_back({b.x + resolve(x, b.w), b.y + resolve(y, b.h)});
        if (!vertices.empty()) outline_.contours.push_back(std::move(vertices));
        outline_.rule = s->even_odd ? FillRule::EvenOdd : FillRule::NonZero;
    } else if (const auto* s = std::get_if<C::Path>(&clip)) {
        // The path data in the border box's coordinates, its curves within a fiftieth of a unit. Data with
        // an error makes the declaration invalid, which clips nothing.
        outline_ = read_path_function(s->d, 0.02f);
        kind_ = outline_.valid ? Kind::Outline : Kind::Everything;
        for (auto& contour : outline_.contours) {
            for (design_core::Point& p : contour) p = {b.x + p.x, b.y + p.y};
        }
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
        case Kind::Outline: return outline_contains(outline_, p);
        case Kind::Everything: return true;
        case Kind::Nothing: return false;
    }
    return true;
}

std::vector<float> ClipShape::mask(Point origin, float scale, std::uint32_t width, std::uint32_t height) const {
    if (kind_ == Kind::Circle || kind_ == Kind::Ellipse) {
        const float rx = kind_ == Kind::Circle ? radius_ : rx_, ry = kind_ == Kind::Circle ? radius_ : ry_;
        AreaAccumulator area(width, height);
        if (rx > 0 && ry > 0) {
            const std::vector<Point> chords = flattened_oval(
                Point{(centre_.x - origin.x) * scale, (centre_.y - origin.y) * scale}, rx * scale, ry * scale);
            for (std::size_t i = 0; i < chords.size(); ++i) area.edge(chords[i], chords[(i + 1) % chords.size()]);
        }
        return area.coverage();
    }
    if (kind_ == Kind::Outline) {
        AreaAccumulator area(width, height);
        for (const std::vector<Point>& contour : outline_.contours) {
            auto pixel = [&](Point p) { return Point{(p.x - origin.x) * scale, (p.y - origin.y) * scale}; };
            Point previous = pixel(contour.back());
            for (const Point& v : contour) {
                const Point here = pixel(v);
                area.edge(previous, here);
                previous = here;
            }
        }
        return area.coverage(outline_.rule);
    }
    std::vector<float> out(std::size_t(width) * height);
    for (std::uint32_t j = 0; j < height; ++j) {
        for (std::uint32_t i = 0; i < width; ++i) out[std::size_t(j) * width + i] = clip_coverage(*this, origin, scale, i, j);
    }
    return out;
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
    if (!clip.empty()) {
        const std::size_t at = std::size_t(row) * render.width + std::size_t(column);
        const float coverage = at < clip.size() ? clip[at] : 0.0f;
        if (coverage < 1) {
            for (float& c : value) c *= coverage;
        }
    }
    return value;
}

}  // namespace olvik::effects
