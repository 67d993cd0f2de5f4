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

// A rectangle with an elliptical arc of (rx, ry) at each corner, walked clockwise from the top left.
void add_rounded_rect(QPainterPath& path, Rect r, const std::array<Point, 4>& corner) {
    double x0 = r.x, y0 = r.y, x1 = double(r.x) + r.w, y1 = double(r.y) + r.h;
    path.moveTo(x0, y0 + corner[0].y);
    if (corner[0].x > 0 && corner[0].y > 0) path.arcTo(x0, y0, 2.0 * corner[0].x, 2.0 * corner[0].y, 180, -90);
    path.lineTo(x1 - corner[1].x, y0);
    if (corner[1].x > 0 && corner[1].y > 0)
        path.arcTo(x1 - 2.0 * corner[1].x, y0, 2.0 * corner[1].x, 2.0 * corner[1].y, 90, -90);
    path.lineTo(x1, y1 - corner[2].y);
    if (corner[2].x > 0 && corner[2].y > 0)
        path.arcTo(x1 - 2.0 * corner[2].x, y1 - 2.0 * corner[2].y, 2.0 * corner[2].x, 2.0 * corner[2].y, 0, -90);
    path.lineTo(x0 + corner[3].x, y1);
    if (corner[3].x > 0 && corner[3].y > 0)
        path.arcTo(x0, y1 - 2.0 * corner[3].y, 2.0 * corner[3].x, 2.0 * corner[3].y, 270, -90);
    path.closeSubpath();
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
    explicit State(QImage& target) : painter(&target) {}
};

QPainterScene::QPainterScene(QImage& target, float device_scale) : state_(std::make_unique<State>(target)) {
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
    if (quad.background.a > 0) {
        QPainterPath fill;
        add_rounded_rect(fill, r, circular(radii));
        p.fillPath(fill, to_qcolor(quad.background));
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
    QPainterPath ring;
    ring.setFillRule(Qt::OddEvenFill);
    add_rounded_rect(ring, r, circular(radii));
    Rect inner{r.x + w[3], r.y + w[0], std::max(0.0f, r.w - w[1] - w[3]), std::max(0.0f, r.h - w[0] - w[2])};
    if (inner.w > 0 && inner.h > 0) {
        std::array<Point, 4> corners = {
            Point{std::max(0.0f, radii[0] - w[3]), std::max(0.0f, radii[0] - w[0])},
            Point{std::max(0.0f, radii[1] - w[1]), std::max(0.0f, radii[1] - w[0])},
            Point{std::max(0.0f, radii[2] - w[1]), std::max(0.0f, radii[2] - w[2])},
            Point{std::max(0.0f, radii[3] - w[3]), std::max(0.0f, radii[3] - w[2])}};
        add_rounded_rect(ring, inner, corners);
    }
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

}  // namespace olvik::paint
