#include "app/paint/borders.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "app/effects/filters/chords.h"
#include "app/paint/painter.h"

namespace olvik::paint {

namespace {

using design_core::BorderStyle;

constexpr float kHalfPi = std::numbers::pi_v<float> / 2;

long round_half_away(double v) { return static_cast<long>(std::round(v)); }

bool same_colour(const Color& a, const Color& b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

bool visible_style(BorderStyle style) { return style != BorderStyle::None && style != BorderStyle::Hidden; }

// The fraction of corner `corner`'s arc, from its start, at which it passes from the side before it to the
// side after it: by the two sides' widths, halfway when both are 0.
float split(const std::array<float, 4>& widths, int side_before, int side_after) {
    float before = widths[side_before], after = widths[side_after];
    if (before == 0 && after == 0) return 0.5f;
    return std::atan2(before, after) / kHalfPi;
}

}  // namespace

std::vector<Point> Ring::side_path(int k, const Insets& d, int n) const {
    // The rectangle and radii at these insets (top, right, bottom, left).
    Rect inner{rect.x + d[3], rect.y + d[0], std::max(0.0f, rect.w - d[3] - d[1]), std::max(0.0f, rect.h - d[0] - d[2])};
    auto corner_radii = [&](int c) {
        float horizontal = (c == 0 || c == 3) ? d[3] : d[1];
        float vertical = (c == 0 || c == 1) ? d[0] : d[2];
        return Point{std::max(0.0f, radii[2 * c] - horizontal), std::max(0.0f, radii[2 * c + 1] - vertical)};
    };
    auto arc_point = [&](int c, float fraction) {
        Point r = corner_radii(c);
        bool right = c == 1 || c == 2, bottom = c == 2 || c == 3;
        Point centre{right ? inner.x + inner.w - r.x : inner.x + r.x, bottom ? inner.y + inner.h - r.y : inner.y + r.y};
        // Top-left runs from π to 3π/2, top-right 3π/2 to 2π, bottom-right 0 to π/2, bottom-left π/2 to π.
        static constexpr float kBase[4] = {2, 3, 0, 1};
        float angle = (kBase[c] + fraction) * kHalfPi;
        return Point{centre.x + r.x * std::cos(angle), centre.y + r.y * std::sin(angle)};
    };
    // The start corner is shared with side k − 1, the end corner with side k + 1.
    int start = k, end = (k + 1) % 4;
    float s = split(widths, (k + 3) % 4, k);
    float e = split(widths, k, (k + 1) % 4);
    std::vector<Point> points;
    points.reserve(2 * (n + 1));
    for (int i = 0; i <= n; ++i) points.push_back(arc_point(start, s + i * (1 - s) / n));
    for (int i = 0; i <= n; ++i) points.push_back(arc_point(end, i * e / n));
    return points;
}

std::vector<std::pair<Point, float>> Ring::side_chords(int k, const Insets& d) const {
    Rect inner{rect.x + d[3], rect.y + d[0], std::max(0.0f, rect.w - d[3] - d[1]), std::max(0.0f, rect.h - d[0] - d[2])};
    // The chords of corner c's arc, from its start, each with its arc fraction (its angle on the ellipse).
    auto corner_chords = [&](int c, std::vector<std::pair<Point, float>>& out) {
        float horizontal = (c == 0 || c == 3) ? d[3] : d[1];
        float vertical = (c == 0 || c == 1) ? d[0] : d[2];
        Point r{std::max(0.0f, radii[2 * c] - horizontal), std::max(0.0f, radii[2 * c + 1] - vertical)};
        bool right = c == 1 || c == 2, bottom = c == 2 || c == 3;
        Point centre{right ? inner.x + inner.w - r.x : inner.x + r.x, bottom ? inner.y + inner.h - r.y : inner.y + r.y};
        if (!(r.x > 0 && r.y > 0)) {
            out.assign({{centre, 0.0f}, {centre, 1.0f}});
            return;
        }
        // The arc's start and end directions (top-left from pointing left to pointing up, clockwise on screen).
        static constexpr float kStart[4][2] = {{-1, 0}, {0, -1}, {1, 0}, {0, 1}};
        const float sx = kStart[c][0], sy = kStart[c][1], ex = -sy, ey = sx;
        const float s = device_px;
        const Point from{(centre.x + r.x * sx) * s, (centre.y + r.y * sy) * s};
        const Point to{(centre.x + r.x * ex) * s, (centre.y + r.y * ey) * s};
        std::vector<Point> points;
        effects::append_quarter_chords(points, from, Point{from.x + to.x - centre.x * s, from.y + to.y - centre.y * s}, to);
        points.push_back(to);
        out.clear();
        for (std::size_t i = 0; i < points.size(); ++i) {
            const Point p{points[i].x / s, points[i].y / s};
            const float u = (p.x - centre.x) / r.x, v = (p.y - centre.y) / r.y;
            float fraction = std::atan2(u * ex + v * ey, u * sx + v * sy) / kHalfPi;
            if (i == 0) fraction = 0;
            if (i + 1 == points.size()) fraction = 1;
            out.push_back({p, std::clamp(fraction, 0.0f, 1.0f)});
        }
    };
    // The polyline's point at arc fraction f, on its chord.
    auto at = [](const std::vector<std::pair<Point, float>>& chords, float f) {
        std::size_t i = 1;
        while (i + 1 < chords.size() && chords[i].second < f) ++i;
        const auto& [a, fa] = chords[i - 1];
        const auto& [b, fb] = chords[i];
        const float t = fb > fa ? std::clamp((f - fa) / (fb - fa), 0.0f, 1.0f) : 0.0f;
        return Point{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
    };
    const int start = k, end = (k + 1) % 4;
    const float s = split(widths, (k + 3) % 4, k), e = split(widths, k, (k + 1) % 4);
    std::vector<std::pair<Point, float>> chords, points;
    corner_chords(start, chords);
    points.push_back({at(chords, s), s});
    for (const auto& chord : chords)
        if (chord.second > s && chord.second < 1) points.push_back(chord);
    points.push_back({chords.back().first, 1.0f});
    corner_chords(end, chords);
    // The straight part runs from progress 1 to 2, so that both ends of it come in turn on both curves.
    points.push_back({chords.front().first, 2.0f});
    for (const auto& chord : chords)
        if (chord.second > 0 && chord.second < e) points.push_back({chord.first, 2 + chord.second});
    points.push_back({at(chords, e), 2 + e});
    return points;
}

std::vector<Point> Ring::band(int k, const Insets& a, const Insets& b, int n) const {
    std::vector<Point> triangles;
    if (device_px > 0) {
        // The two curves' chords zipped together by their progress along the side.
        const auto p = side_chords(k, a), q = side_chords(k, b);
        std::size_t i = 0, j = 0;
        while (i + 1 < p.size() || j + 1 < q.size()) {
            if (j + 1 == q.size() || (i + 1 < p.size() && p[i + 1].second <= q[j + 1].second)) {
                triangles.insert(triangles.end(), {p[i].first, p[i + 1].first, q[j].first});
                ++i;
            } else {
                triangles.insert(triangles.end(), {p[i].first, q[j + 1].first, q[j].first});
                ++j;
            }
        }
        return triangles;
    }
    std::vector<Point> p = side_path(k, a, n), q = side_path(k, b, n);
    for (std::size_t j = 1; j < p.size(); ++j) {
        triangles.insert(triangles.end(), {p[j - 1], p[j], q[j], p[j - 1], q[j - 1], q[j]});
    }
    return triangles;
}

std::vector<Point> Ring::fill(int n) const {
    std::vector<Point> outline;
    for (int k = 0; k < 4; ++k) {
        if (device_px > 0) {
            for (const auto& [point, progress] : side_chords(k, Insets{})) outline.push_back(point);
            continue;
        }
        std::vector<Point> side = side_path(k, Insets{}, n);
        outline.insert(outline.end(), side.begin(), side.end());
    }
    Point centre{rect.x + rect.w / 2, rect.y + rect.h / 2};
    std::vector<Point> triangles;
    triangles.reserve(outline.size() * 3);
    for (std::size_t i = 0; i < outline.size(); ++i) {
        triangles.insert(triangles.end(), {centre, outline[i], outline[(i + 1) % outline.size()]});
    }
    return triangles;
}

std::vector<Point> Ring::dots(int k, int n) const {
    Insets centre_line{widths[0] / 2, widths[1] / 2, widths[2] / 2, widths[3] / 2};
    // Beside a side without a border the centre line would end on the box's edge, and its end dot stick
    // half out of the box: browsers end it half a dot inside.
    for (int neighbour : {(k + 3) % 4, (k + 1) % 4})
        if (widths[neighbour] == 0) centre_line[neighbour] = widths[k] / 2;
    std::vector<Point> path = side_path(k, centre_line, n);
    std::vector<float> lengths;
    float total = 0;
    for (std::size_t i = 1; i < path.size(); ++i) {
        lengths.push_back(std::hypot(path[i].x - path[i - 1].x, path[i].y - path[i - 1].y));
        total += lengths.back();
    }
    if (!(total > 0)) return {};
    long count = std::max(1L, round_half_away(total / (2 * widths[k])));
    std::vector<Point> centres;
    for (long j = 0; j <= count; ++j) {
        float at = j * total / count;
        std::size_t i = 0;
        while (i + 1 < lengths.size() && at > lengths[i]) at -= lengths[i++];
        float t = lengths[i] > 0 ? std::clamp(at / lengths[i], 0.0f, 1.0f) : 0.0f;
        centres.push_back(Point{path[i].x + (path[i + 1].x - path[i].x) * t, path[i].y + (path[i + 1].y - path[i].y) * t});
    }
    return centres;
}

std::vector<Point> Ring::outline_dots(int n) const {
    // The closed centre line, side after side, each side's path from its start corner's split.
    const Insets centre_line{widths[0] / 2, widths[1] / 2, widths[2] / 2, widths[3] / 2};
    std::vector<Point> path;
    for (int k = 0; k < 4; ++k) {
        std::vector<Point> side = side_path(k, centre_line, n);
        path.insert(path.end(), side.begin(), side.end());
    }
    if (path.empty()) return {};
    path.push_back(path.front());
    std::vector<float> lengths;
    float total = 0;
    for (std::size_t i = 1; i < path.size(); ++i) {
        lengths.push_back(std::hypot(path[i].x - path[i - 1].x, path[i].y - path[i - 1].y));
        total += lengths.back();
    }
    if (!(total > 0) || !(widths[0] > 0)) return {};
    long count = std::max(1L, round_half_away(total / (2 * widths[0])));
    std::vector<Point> centres;
    std::size_t i = 0;
    float walked = 0;  // the length of the segments before segment i
    for (long j = 0; j < count; ++j) {
        float at = j * total / count;
        while (i + 1 < lengths.size() && at > walked + lengths[i]) walked += lengths[i++];
        float t = lengths[i] > 0 ? std::clamp((at - walked) / lengths[i], 0.0f, 1.0f) : 0.0f;
        centres.push_back(Point{path[i].x + (path[i + 1].x - path[i].x) * t, path[i].y + (path[i + 1].y - path[i].y) * t});
    }
    return centres;
}

std::vector<Point> Ring::dashes(int k, int n) const {
    // NOTE: browsers stroke a rounded dashed border as one closed path along the whole centre line, from
    // where the top side's straight part begins and clockwise round, and keep of it each side's part: a
    // side's dashes follow from the ring's length and the side's width, not from the side's own length.
    const Insets centre_line{widths[0] / 2, widths[1] / 2, widths[2] / 2, widths[3] / 2};
    std::array<std::vector<float>, 4> walked;  // each side's centre line, measured from its first point
    for (int j = 0; j < 4; ++j) {
        const std::vector<Point> line = side_path(j, centre_line, n);
        walked[j] = {0};
        for (std::size_t i = 1; i < line.size(); ++i) {
            walked[j].push_back(walked[j].back() + std::hypot(line[i].x - line[i - 1].x, line[i].y - line[i - 1].y));
        }
    }
    double total = 0, offset = 0;
    for (int j = 0; j < 4; ++j) {
        if (j == k) offset = total;
        total += walked[j].back();
    }
    // The path begins at the end of the top-left corner's arc: point n of the top side.
    const double begin = walked[0][std::size_t(n)];
    offset -= begin;
    const double w = widths[k];
    if (!(total > 0) || !(w > 0)) return {};
    // Dashes three widths long with two-width gaps (two and one from three units on); of the counts of
    // dashes that fit, as many gaps as dashes round the closed path, the one whose gaps come nearest that
    // gap.
    const bool thick = w >= 3;
    const double dash = w * (thick ? 2.0 : 3.0), nominal = w * (thick ? 1.0 : 2.0);
    std::vector<Point> outer = side_path(k, Insets{}, n), inner = side_path(k, widths, n);
    auto lerp = [](Point a, Point b, float t) { return Point{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; };
    std::vector<Point> triangles;
    auto band = [&](std::size_t i, float t0, float t1) {
        Point o0 = lerp(outer[i - 1], outer[i], t0), o1 = lerp(outer[i - 1], outer[i], t1);
        Point i0 = lerp(inner[i - 1], inner[i], t0), i1 = lerp(inner[i - 1], inner[i], t1);
        triangles.insert(triangles.end(), {o0, o1, i1, o0, i0, i1});
    };
    // A ring too short for two dashes is stroked whole.
    if (total <= 2 * dash) {
        for (std::size_t i = 1; i < outer.size(); ++i) band(i, 0, 1);
        return triangles;
    }
    const double fewer = std::max(1.0, std::floor((total + nominal) / (dash + nominal)));
    double count = fewer, gap = (total - fewer * dash) / fewer;
    const double more_gap = (total - (fewer + 1) * dash) / (fewer + 1);
    if (!(gap > 0) || (more_gap > 0 && std::abs(more_gap - nominal) < std::abs(gap - nominal))) {
        count = fewer + 1;
        gap = more_gap;
    }
    if (!(gap > 0) || !std::isfinite(gap)) {
        for (std::size_t i = 1; i < outer.size(); ++i) band(i, 0, 1);
        return triangles;
    }
    const double period = dash + gap;
    const std::vector<float>& at = walked[k];
    for (std::size_t i = 1; i < at.size(); ++i) {
        double s0 = offset + at[i - 1], s1 = offset + at[i];
        if (!(s1 > s0)) continue;
        // The top side's part before the path's beginning is the path's end.
        if (s0 < 0) {
            s0 += total;
            s1 += total;
        }
        // The dashes that meet this segment.
        for (double m = std::floor(s0 / period); m < count && m * period < s1; ++m) {
            const double a = std::max(s0, m * period), b = std::min(s1, m * period + dash);
            if (!(b > a)) continue;
            band(i, float((a - s0) / (s1 - s0)), float((b - s0) / (s1 - s0)));
        }
    }
    return triangles;
}

int arc_segments(const std::array<float, 8>& radii, float px) {
    // A chord over a quarter of angle t strays r·t²/8 from its arc: within a tenth of a device pixel of
    // the largest radius, as rounded boxes are cut.
    float largest = 0;
    for (float r : radii) largest = std::max(largest, r);
    double n = std::ceil(M_PI_4 * std::sqrt(double(largest) * px / 0.1));
    if (!(n >= 1)) return 1;
    return static_cast<int>(std::min(n, 64.0));
}

std::vector<Piece> ring_pieces(const Ring& ring, const std::array<BorderStyle, 4>& styles,
                               const std::array<Color, 4>& colors, int n) {
    std::vector<Piece> pieces;
    const auto& w = ring.widths;
    const Insets outer{};
    const Insets full{w[0], w[1], w[2], w[3]};
    const Insets half{w[0] / 2, w[1] / 2, w[2] / 2, w[3] / 2};
    // The stripes of a double border, counted in device pixels: a whole-pixel width is split in whole
    // pixels, the outer stripe (w + 1) / 3 and the inner one from (2w + 1) / 3 on (integer division), as
    // browsers split it (8 px: 3, a gap of 2, 3; 2 units at 2 device pixels each: 1, a gap of 2, 1), so that
    // no stripe edge falls inside a pixel. Under 3 device pixels the border is solid.
    const float device = ring.device_px > 0 ? ring.device_px : 1;
    auto stripe = [device](float width, int parts) {
        const float pixels = width * device;
        if (pixels != std::floor(pixels)) return parts * width / 3;
        return std::floor((parts * pixels + 1) / 3) / device;
    };
    const Insets third{stripe(w[0], 1), stripe(w[1], 1), stripe(w[2], 1), stripe(w[3], 1)};
    const Insets two_thirds{stripe(w[0], 2), stripe(w[1], 2), stripe(w[2], 2), stripe(w[3], 2)};
    // A rounded ring dotted alike on all four sides: its dots are spaced evenly around the whole outline, as
    // browsers stroke it as one closed path.
    const bool rounded = std::any_of(ring.radii.begin(), ring.radii.end(), [](float r) { return r > 0; });
    bool all_dotted = rounded && w[0] >= 1 && colors[0].a > 0;
    for (int k = 0; k < 4 && all_dotted; ++k) {
        all_dotted = styles[k] == BorderStyle::Dotted && w[k] == w[0] && same_colour(colors[k], colors[0]);
    }
    if (all_dotted) {
        for (Point centre : ring.outline_dots(n)) pieces.push_back(DotPiece{colors[0], centre, w[0]});
        return pieces;
    }
    for (int k = 0; k < 4; ++k) {
        const Color& color = colors[k];
        if (w[k] <= 0 || !visible_style(styles[k]) || color.a <= 0) continue;
        bool top_or_left = k == 0 || k == 3;
        auto band = [&](const Insets& a, const Insets& b, const Color& c) {
            pieces.push_back(TrianglesPiece{ring.band(k, a, b, n), c});
        };
        switch (styles[k].value) {
            case BorderStyle::Dashed: {
                // The sides of a square box are the toolkit's dashes; those of a rounded one follow its curve.
                if (rounded) {
                    pieces.push_back(TrianglesPiece{ring.dashes(k, n), color});
                } else {
                    pieces.push_back(DashedSidePiece{color, k});
                }
                break;
            }
            case BorderStyle::Dotted:
                if (w[k] >= 1) {
                    for (Point centre : ring.dots(k, n)) pieces.push_back(DotPiece{color, centre, w[k]});
                } else {
                    band(outer, full, color);
                }
                break;
            case BorderStyle::Double:
                if (w[k] * device >= 3) {
                    std::vector<Point> lines = ring.band(k, outer, third, n);
                    std::vector<Point> inner = ring.band(k, two_thirds, full, n);
                    lines.insert(lines.end(), inner.begin(), inner.end());
                    pieces.push_back(TrianglesPiece{std::move(lines), color});
                } else {
                    band(outer, full, color);
                }
                break;
            case BorderStyle::Groove:
                band(outer, half, shade(color, top_or_left));
                band(half, full, shade(color, !top_or_left));
                break;
            case BorderStyle::Ridge:
                band(outer, half, shade(color, !top_or_left));
                band(half, full, shade(color, top_or_left));
                break;
            case BorderStyle::Inset: band(outer, full, shade(color, top_or_left)); break;
            case BorderStyle::Outset: band(outer, full, shade(color, !top_or_left)); break;
            default: band(outer, full, color); break;
        }
    }
    return pieces;
}

Color shade(const Color& color, bool darken) {
    float r = 255 * color.r, g = 255 * color.g, b = 255 * color.b;
    if (darken ? r + g + b <= 48 : r + g + b >= 735) return color;
    double rr = round_half_away(r), gg = round_half_away(g), bb = round_half_away(b);
    double v = std::max({rr, gg, bb}) / 256;
    if (!darken && v == 0) return Color{84 / 255.0f, 84 / 255.0f, 84 / 255.0f, color.a};
    double multiplier = darken ? (v == 0 ? 0 : std::max(0.0, (v - 0.33) / v)) : std::min(v + 0.33, 1.0) / v;
    auto channel = [&](double c) { return static_cast<float>(std::min(std::floor(c * multiplier), 255.0) / 255); };
    return Color{channel(rr), channel(gg), channel(bb), color.a};
}

bool quad_can_draw(const std::array<float, 4>& widths, const std::array<BorderStyle, 4>& styles,
                   const std::array<Color, 4>& colors) {
    int first = -1;
    for (int k = 0; k < 4; ++k) {
        if (widths[k] > 0 && visible_style(styles[k])) {
            first = k;
            break;
        }
    }
    if (first < 0) return true;
    bool uniform = styles[first] == BorderStyle::Solid || styles[first] == BorderStyle::Dashed;
    bool thin_dots = true;
    for (int k = 0; k < 4; ++k) {
        if (!(widths[k] > 0 && visible_style(styles[k]))) continue;
        if (!(styles[k] == styles[first] && same_colour(colors[k], colors[first]))) uniform = false;
        if (!(styles[k] == BorderStyle::Dotted && widths[k] < 1)) thin_dots = false;
    }
    return uniform || thin_dots;
}

void Painter::paint_ring(const Ring& ring, const std::array<BorderStyle, 4>& styles, const std::array<Color, 4>& colors,
                         const std::array<float, 4>& radii, float opacity) {
    int n = arc_segments(ring.radii, px());
    std::vector<Piece> pieces = ring_pieces(ring, styles, colors, n);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const Piece& piece = pieces[i];
        if (const auto* triangles = std::get_if<TrianglesPiece>(&piece)) {
            // Pieces of one colour in a row fill as one path: apart, their anti-aliased edges leave a seam
            // where two sides meet.
            std::vector<Point> joined = triangles->triangles;
            while (i + 1 < pieces.size()) {
                const auto* next = std::get_if<TrianglesPiece>(&pieces[i + 1]);
                if (next == nullptr || !same_colour(next->color, triangles->color)) break;
                joined.insert(joined.end(), next->triangles.begin(), next->triangles.end());
                ++i;
            }
            paint_triangles(joined, triangles->color, opacity);
        } else if (const auto* dot = std::get_if<DotPiece>(&piece)) {
            float side = dot->diameter * zoom;
            Point centre = to_window(dot->centre);
            Quad circle;
            circle.bounds = Rect{centre.x - side / 2, centre.y - side / 2, side, side};
            // NOTE: dots under three device pixels wide (three units where a unit is less than a device
            // pixel) are squares, as browsers draw them.
            float radius = dot->diameter * std::max(1.0f, px()) >= 3 ? side / 2 : 0;
            circle.radii = {radius, radius, radius, radius};
            circle.background = hsla(dot->color, opacity);
            scene.quad(circle);
        } else if (const auto* dashed = std::get_if<DashedSidePiece>(&piece)) {
            Quad side;
            side.bounds = to_window(ring.rect);
            side.radii = radii;
            side.border_widths[dashed->side] = ring.widths[dashed->side] * zoom;
            side.border_color = hsla(dashed->color, opacity);
            side.dashed = true;
            side.dash_zoom = zoom;
            scene.quad(side);
        }
    }
}

}  // namespace olvik::paint
