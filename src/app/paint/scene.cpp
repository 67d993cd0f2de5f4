#include "app/paint/scene.h"

#include <QColor>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <cmath>

#include "design-core/base/check.h"

namespace olvik::paint {

namespace {

QColor to_qcolor(Hsla c) {
    auto unit = [](float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; };
    return QColor::fromHslF(unit(c.h), unit(c.s), unit(c.l), unit(c.a));
}

// Corner radii shrunk together where they overlap (css-backgrounds-3 §5.5).
std::array<float, 4> fitted(Rect r, std::array<float, 4> radii) {
    float f = 1;
    auto side = [&](float length, float a, float b) {
        if (a + b > 0) f = std::min(f, length / (a + b));
    };
    side(r.w, radii[0], radii[1]);
    side(r.h, radii[1], radii[2]);
    side(r.w, radii[3], radii[2]);
    side(r.h, radii[0], radii[3]);
    if (f < 1) {
        for (float& radius : radii) radius *= f;
    }
    return radii;
}

// The chord directions of a quarter turn in n steps, for n up to 64, computed once.
struct QuarterTurns {
    std::array<std::array<std::pair<double, double>, 65>, 65> steps{};
    QuarterTurns() {
        for (int n = 1; n <= 64; ++n)
            for (int i = 0; i <= n; ++i) steps[n][i] = {std::cos(M_PI_2 * i / n), std::sin(M_PI_2 * i / n)};
    }
};

// A rectangle with an elliptical arc of (rx, ry) at each corner, walked clockwise from the top left. The
// arcs are cut into chords here, as many as keep each within about a tenth of a device pixel of the curve
// at `device_scale` (a chord over angle t strays r·t²/8): the rasteriser then fills straight edges only,
// which costs far less than its own flattening of curves for the many small corners of a page.
void add_rounded_rect(QPainterPath& path, Rect r, const std::array<Point, 4>& corner, float device_scale) {
    static const QuarterTurns turns;
    const double x0 = r.x, y0 = r.y, x1 = double(r.x) + r.w, y1 = double(r.y) + r.h;
    // The corners' centres; each arc starts pointing left, up, right and down in turn (y down).
    const std::array<std::array<double, 2>, 4> points = {{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}};
    const std::array<std::array<double, 2>, 4> centres = {{{x0 + corner[0].x, y0 + corner[0].y},
                                                           {x1 - corner[1].x, y0 + corner[1].y},
                                                           {x1 - corner[2].x, y1 - corner[2].y},
                                                           {x0 + corner[3].x, y1 - corner[3].y}}};
    bool first = true;
    auto to = [&](double x, double y) {
        if (first) path.moveTo(x, y);
        else path.lineTo(x, y);
        first = false;
    };
    for (std::size_t k = 0; k < 4; ++k) {
        const double rx = corner[k].x, ry = corner[k].y;
        if (!(rx > 0 && ry > 0)) {
            to(points[k][0], points[k][1]);
            continue;
        }
        const double device_radius = std::max(rx, ry) * device_scale;
        const int n = std::clamp(int(std::ceil(M_PI_4 * std::sqrt(device_radius / 0.1))), 1, 64);
        for (int i = 0; i <= n; ++i) {
            const auto [c, s] = turns.steps[n][i];
            // The direction a quarter turn k further than pointing left, turned on by the step.
            double dx = 0, dy = 0;
            switch (k) {
                case 0: dx = -c; dy = -s; break;
                case 1: dx = s; dy = -c; break;
                case 2: dx = c; dy = s; break;
                default: dx = -s; dy = c; break;
            }
            to(centres[k][0] + rx * dx, centres[k][1] + ry * dy);
        }
    }
    path.closeSubpath();
}

bool square(const std::array<float, 4>& radii) {
    return radii[0] <= 0 && radii[1] <= 0 && radii[2] <= 0 && radii[3] <= 0;
}

std::array<Point, 4> circular(const std::array<float, 4>& radii) {
    return {Point{radii[0], radii[0]}, Point{radii[1], radii[1]}, Point{radii[2], radii[2]},
            Point{radii[3], radii[3]}};
}

}  // namespace

void Scene::push_mask(Rect rect) {
    if (!masks_.empty()) {
        const Rect& m = masks_.back();
        float x0 = std::max(rect.x, m.x), y0 = std::max(rect.y, m.y);
        float x1 = std::min(rect.x + rect.w, m.x + m.w), y1 = std::min(rect.y + rect.h, m.y + m.h);
        rect = Rect{x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
    }
    masks_.push_back(rect);
    mask_changed();
}

void Scene::pop_mask() {
    OLVIK_CHECK(!masks_.empty(), "a content mask popped that was never pushed");
    masks_.pop_back();
    mask_changed();
}

struct QPainterScene::State {
    QPainter painter;
    float device_scale;
    QPainterPath path;  // reused, so that its storage is kept between quads
    State(QImage& target, float device_scale) : painter(&target), device_scale(device_scale) {}
};

QPainterScene::QPainterScene(QImage& target, float device_scale)
    : state_(std::make_unique<State>(target, device_scale)) {
    state_->painter.setRenderHint(QPainter::Antialiasing, true);
    state_->painter.scale(device_scale, device_scale);
}

QPainterScene::~QPainterScene() = default;

void QPainterScene::mask_changed() {
    std::optional<Rect> current = mask();
    if (current) {
        state_->painter.setClipRect(QRectF(current->x, current->y, current->w, current->h), Qt::ReplaceClip);
    } else {
        state_->painter.setClipping(false);
    }
}

void QPainterScene::quad(const Quad& quad) {
    const Rect& r = quad.bounds;
    if (!(r.w > 0 && r.h > 0)) return;
    QPainter& p = state_->painter;
    std::array<float, 4> radii = fitted(r, quad.radii);
    const bool square_corners = square(radii);
    QPainterPath& path = state_->path;
    if (quad.background.a > 0) {
        if (square_corners) {
            p.fillRect(QRectF(r.x, r.y, r.w, r.h), to_qcolor(quad.background));
        } else {
            path.clear();
            path.setFillRule(Qt::WindingFill);
            add_rounded_rect(path, r, circular(radii), state_->device_scale);
            p.fillPath(path, to_qcolor(quad.background));
        }
    }
    const auto& w = quad.border_widths;  // top, right, bottom, left
    if (quad.border_color.a <= 0 || (w[0] <= 0 && w[1] <= 0 && w[2] <= 0 && w[3] <= 0)) return;
    QColor color = to_qcolor(quad.border_color);
    if (quad.dashed) {
        // Dashes along each side's centre line, corner to corner, a dash at both ends: as browsers draw
        // them, two widths long with one-width gaps (three and two below three units), the gaps stretched
        // so the side ends on a dash.
        const double x0 = r.x, y0 = r.y, x1 = double(r.x) + r.w, y1 = double(r.y) + r.h;
        const QLineF sides[4] = {{x0, y0 + w[0] / 2.0, x1, y0 + w[0] / 2.0},
                                 {x1 - w[1] / 2.0, y0, x1 - w[1] / 2.0, y1},
                                 {x1, y1 - w[2] / 2.0, x0, y1 - w[2] / 2.0},
                                 {x0 + w[3] / 2.0, y1, x0 + w[3] / 2.0, y0}};
        for (int k = 0; k < 4; ++k) {
            if (w[k] <= 0) continue;
            bool thick = w[k] / quad.dash_zoom >= 3;
            double dash = w[k] * (thick ? 2.0 : 3.0), gap = w[k] * (thick ? 1.0 : 2.0);
            double length = sides[k].length();
            double count = std::max(1.0, std::round((length + gap) / (dash + gap)));
            if (count > 1) gap = std::max(0.0, (length - count * dash) / (count - 1));
            QPen pen(color, w[k], Qt::CustomDashLine, Qt::FlatCap);
            pen.setDashPattern({dash / w[k], std::max(gap, 0.001) / w[k]});
            p.setPen(pen);
            p.drawLine(sides[k]);
        }
        p.setPen(Qt::NoPen);
        return;
    }
    // The border is the outer shape less the padding edge, whose corners are the outer radii less the
    // widths beside them.
    Rect inner{r.x + w[3], r.y + w[0], std::max(0.0f, r.w - w[1] - w[3]), std::max(0.0f, r.h - w[0] - w[2])};
    const bool hollow = inner.w > 0 && inner.h > 0;
    const std::array<Point, 4> corners = {
        Point{std::max(0.0f, radii[0] - w[3]), std::max(0.0f, radii[0] - w[0])},
        Point{std::max(0.0f, radii[1] - w[1]), std::max(0.0f, radii[1] - w[0])},
        Point{std::max(0.0f, radii[2] - w[1]), std::max(0.0f, radii[2] - w[2])},
        Point{std::max(0.0f, radii[3] - w[3]), std::max(0.0f, radii[3] - w[2])}};
    QPainterPath& ring = path;
    ring.clear();
    ring.setFillRule(Qt::OddEvenFill);
    add_rounded_rect(ring, r, circular(radii), state_->device_scale);
    if (hollow) add_rounded_rect(ring, inner, corners, state_->device_scale);
    p.fillPath(ring, color);
}

void QPainterScene::triangles(std::span<const Point> points, Hsla color) {
    if (points.size() < 3 || color.a <= 0) return;
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    for (std::size_t i = 0; i + 2 < points.size(); i += 3) {
        Point a = points[i], b = points[i + 1], c = points[i + 2];
        // One orientation for every triangle: mixed ones cancel under the winding rule and leave seams.
        float cross = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
        if (cross > 0) std::swap(b, c);
        path.moveTo(a.x, a.y);
        path.lineTo(b.x, b.y);
        path.lineTo(c.x, c.y);
        path.closeSubpath();
    }
    state_->painter.fillPath(path, to_qcolor(color));
}

void QPainterScene::image(Rect bounds, const effects::SharedImage& image) {
    if (!image || image->frames.empty() || !(bounds.w > 0 && bounds.h > 0)) return;
    const effects::Frame& frame = image->frames.front();
    if (frame.width == 0 || frame.height == 0 || frame.bgra.size() < std::size_t(frame.width) * frame.height * 4) return;
    // BGRA bytes with straight alpha are Format_ARGB32 words on a little-endian machine.
    QImage view(frame.bgra.data(), int(frame.width), int(frame.height), int(frame.width) * 4, QImage::Format_ARGB32);
    QPainter& p = state_->painter;
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    p.drawImage(QRectF(bounds.x, bounds.y, bounds.w, bounds.h), view);
    p.restore();
}

}  // namespace olvik::paint
