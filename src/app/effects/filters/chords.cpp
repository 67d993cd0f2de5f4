/*
 * Turns a quarter ellipse into points in two stages: the conic is halved until quadratics can
 * stand in for it, then each is sampled. The halvings are settled once from the whole arc, the
 * steps from each piece's own bend. Pieces and points keep the arc's order, so successive quarters
 * join into one contour.
 */
#include "app/effects/filters/chords.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace olvik::effects {

namespace {

using design_core::Point;

struct Quad {
    Point p0, p1, p2;
};

// At most 2^5 quadratics per conic.
struct Quads {
    std::array<Quad, 32> items;
    std::size_t size = 0;
};

// Writes 2^depth pieces, first half before second; a depth above 5 would overrun the 32 items. At
// depth 0 the weight is dropped.
void halve_conics(Quads& out, Quad q, double w, int depth) {
    if (depth == 0) {
        out.items[out.size++] = q;
        return;
    }
    const double s = 1 / (1 + w);
    const Point m{float((q.p0.x + 2 * w * q.p1.x + q.p2.x) * s * 0.5), float((q.p0.y + 2 * w * q.p1.y + q.p2.y) * s * 0.5)};
    const Point a{float((q.p0.x + w * q.p1.x) * s), float((q.p0.y + w * q.p1.y) * s)};
    const Point b{float((w * q.p1.x + q.p2.x) * s), float((w * q.p1.y + q.p2.y) * s)};
    const double half_w = std::sqrt(0.5 + w * 0.5);
    halve_conics(out, Quad{q.p0, a, m}, half_w, depth - 1);
    halve_conics(out, Quad{m, b, q.p2}, half_w, depth - 1);
}

// The chord steps of one quadratic: 2^k from the distance between its chord's and its curve's midpoints.
int chord_steps(const Quad& q) {
    auto fixed = [](float v) { return std::int64_t(double(v) * 256); };  // 1/64 pixel at four times the size
    const std::int64_t x0 = fixed(q.p0.x), x1 = fixed(q.p1.x), x2 = fixed(q.p2.x);
    const std::int64_t y0 = fixed(q.p0.y), y1 = fixed(q.p1.y), y2 = fixed(q.p2.y);
    std::int64_t dx = std::abs((2 * x1 - x0 - x2) >> 2), dy = std::abs((2 * y1 - y0 - y2) >> 2);
    std::int64_t distance = dx > dy ? dx + (dy >> 1) : dy + (dx >> 1);
    // Rounds to eighths of a pixel. Two bits buy one doubling, since doubling the steps quarters
    // the error: a bend of 512 gives 16, five bits, k = 2 and 4 steps.
    distance = (distance + 16) >> 5;
    int bits = 0;
    while (distance > 0 && bits < 62) {
        ++bits;
        distance >>= 1;
    }
    return 1 << std::clamp(bits >> 1, 1, 6);
}

}  // namespace

void append_quarter_chords(std::vector<Point>& points, Point from, Point corner, Point to) {
    constexpr double kWeight = 0.70710678118654752;
    const Quad quarter{from, corner, to};
    // SkConic::computeQuadPOW2 with a quarter-pixel tolerance.
    const double a = kWeight - 1, k = a / (4 * (2 + a));
    double error = std::hypot(k * (from.x - 2 * corner.x + to.x), k * (from.y - 2 * corner.y + to.y));
    int depth = 0;
    // Each halving quarters the error: a circle of radius 100 starts near 6.07 and drops to 0.09
    // after three, giving 8 quadratics.
    for (; depth < 5 && error > 0.25; ++depth) error *= 0.25;
    Quads quads;
    halve_conics(quads, quarter, kWeight, depth);
    for (std::size_t j = 0; j < quads.size; ++j) {
        const Quad& q = quads.items[j];
        const int n = chord_steps(q);
        // Stops short of t = 1, as the next quadratic starts there and the joint would be doubled.
        for (int i = 0; i < n; ++i) {
            const double t = double(i) / n, u = 1 - t;
            points.push_back({float(u * u * q.p0.x + 2 * t * u * q.p1.x + t * t * q.p2.x),
                              float(u * u * q.p0.y + 2 * t * u * q.p1.y + t * t * q.p2.y)});
        }
    }
}

}  // namespace olvik::effects
