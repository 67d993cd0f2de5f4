// Rectangle arithmetic and rounded clips.

#include "design-core/layout/hit_test.h"

#include <algorithm>
#include <cmath>

namespace design_core {

float min_or_other(float a, float b) {
    if (std::isnan(a)) return b;
    if (std::isnan(b)) return a;
    return std::min(a, b);
}

float max_or_other(float a, float b) {
    if (std::isnan(a)) return b;
    if (std::isnan(b)) return a;
    return std::max(a, b);
}

Rect rect_join(Rect a, Rect b) {
    const float l = min_or_other(a.x, b.x);
    const float t = min_or_other(a.y, b.y);
    const float r = max_or_other(a.x + a.w, b.x + b.w);
    const float bo = max_or_other(a.y + a.h, b.y + b.h);
    return Rect{l, t, r - l, bo - t};
}

Rect rect_intersect(Rect a, Rect b) {
    const float l = max_or_other(a.x, b.x);
    const float t = max_or_other(a.y, b.y);
    const float r = min_or_other(a.x + a.w, b.x + b.w);
    const float bo = min_or_other(a.y + a.h, b.y + b.h);
    return Rect{l, t, max_or_other(0.0f, r - l), max_or_other(0.0f, bo - t)};
}

namespace {

// Is the point at distances (dx, dy) from a corner's two edges cut away by radii (rx, ry)?
bool outside_corner(float rx, float ry, float dx, float dy) {
    if (!(rx > 0 && ry > 0 && dx < rx && dy < ry)) return false;
    const float u = (rx - dx) / rx;
    const float v = (ry - dy) / ry;
    return u * u + v * v > 1.0001f;
}

}  // namespace

bool RoundClip::contains(float x, float y) const {
    const float left = rect.x;
    const float top = rect.y;
    const float right = rect.x + rect.w;
    const float bottom = rect.y + rect.h;
    if (!(x >= left && y >= top && x <= right && y <= bottom)) return false;
    if (outside_corner(radii[0], radii[1], x - left, y - top)) return false;
    if (outside_corner(radii[2], radii[3], right - x, y - top)) return false;
    if (outside_corner(radii[4], radii[5], right - x, bottom - y)) return false;
    if (outside_corner(radii[6], radii[7], x - left, bottom - y)) return false;
    return true;
}

std::array<bool, 4> RoundClip::cut_corners(Rect r) const {
    const Rect i = rect_intersect(r, rect);
    if (!(i.w > 0 && i.h > 0)) return {false, false, false, false};
    const float left = rect.x;
    const float top = rect.y;
    const float right = rect.x + rect.w;
    const float bottom = rect.y + rect.h;
    const float il = i.x;
    const float it = i.y;
    const float ir = i.x + i.w;
    const float ib = i.y + i.h;
    return {outside_corner(radii[0], radii[1], il - left, it - top),
            outside_corner(radii[2], radii[3], right - ir, it - top),
            outside_corner(radii[4], radii[5], right - ir, bottom - ib),
            outside_corner(radii[6], radii[7], il - left, bottom - ib)};
}

bool RoundClip::is_circular() const {
    for (std::size_t i = 0; i < 4; ++i)
        if (!(std::fabs(radii[2 * i] - radii[2 * i + 1]) < 0.01f)) return false;
    return true;
}

}  // namespace design_core
