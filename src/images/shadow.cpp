/*
 * Paints the outer shadows of a rounded box into a straight-alpha RGBA picture, leaving out
 * whatever the box itself covers. Lengths are CSS pixels with the box's top left corner at the
 * origin, and `scale` turns them into device pixels. For each pixel row, `ShadowRow::make` does
 * the vertical half of the blur once per drop, and `ShadowRow::value` then finishes the horizontal
 * half for each pixel. `render_shadow` stacks the drops, cuts out the box and hands bands of rows
 * to threads. The key text writes the same inputs as shortest round-trip numbers, so that
 * differing finite values give differing text.
 */
#include "images/shadow.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "images/parallel_rows.h"

namespace olvik::images {

namespace {

// `std::to_chars` without a precision writes the fewest digits that read back as the same float,
// whatever the locale, so 0.1f becomes "0.1". The result is not null-terminated, hence the
// explicit end.
std::string shortest(float value) {
    char text[32];
    auto [end, error] = std::to_chars(text, text + sizeof text, value);
    return std::string(text, end);
}

// erf by Abramowitz and Stegun 7.1.27.
float erf_approx(float z) {
    // The polynomial holds for z ≥ 0 only; erf is odd, so the sign is put back at the end.
    const float a = std::abs(z);
    const float p = 1 + a * (0.278393f + a * (0.230389f + a * (0.000972f + a * 0.078108f)));
    const float p2 = p * p;
    const float e = 1 - 1 / (p2 * p2);
    return z < 0 ? -e : e;
}

// The normal distribution's CDF at z·√2; beyond ±3 it differs from 0 or 1 by less than 2·10⁻⁵, far below
// one step of an 8-bit channel, so the tails skip the division.
float phi(float z) {
    if (z >= 3) return 1;
    if (z <= -3) return 0;
    return 0.5f + 0.5f * erf_approx(z);
}

// Lengths here are CSS pixels, far from overflow, so the careful std::hypot is not needed.
float length(float x, float y) {
    return std::sqrt(x * x + y * y);
}

// Signed distance of a point from a rounded rectangle centred at the origin with half sizes (hw, hh),
// its corner radius already chosen for the point's quadrant.
float rounded_distance(float dx, float dy, float hw, float hh, float r) {
    // With half sizes 50 and r = 10, the point (46, 48) gives qx = 6 and qy = 8, so the distance
    // is 10 - 10 = 0: it lies on the arc.
    const float qx = std::abs(dx) - hw + r, qy = std::abs(dy) - hh + r;
    // For a square corner the larger axis distance is used, which keeps the corner sharp: a point
    // 3 and 4 outside gives 4, not 5.
    if (r == 0) return std::max(qx, qy);
    return std::min(std::max(qx, qy), 0.0f) + length(std::max(qx, 0.0f), std::max(qy, 0.0f)) - r;
}

// The radius of the corner whose quadrant holds (dx, dy) relative to the centre.
float corner(const Radii& radii, float dx, float dy) {
    // Radii run top left, top right, bottom right, bottom left. A point exactly on a centre line
    // counts as right or bottom.
    if (dy < 0) return dx < 0 ? radii[0] : radii[1];
    return dx < 0 ? radii[3] : radii[2];
}

// Cuts the vertical Gaussian around a row into four slices. `a` is the row's offset from the
// shadow's centre; each sample holds the shape's half width at the slice and the slice's share of
// the Gaussian.
std::array<ShadowRow::Sample, 4> samples(float radius, float a, float half_height, float half_width,
                                         float sigma) {
    std::array<ShadowRow::Sample, 4> out{};
    const float l = std::min({radius, half_width, half_height});
    const float low = a - half_height, high = a + half_height;
    // Only offsets within 3 sigma that still meet the shape count. A row farther away clamps both
    // ends to the same value, the step is 0 and the zero weights make the row empty.
    const float start = std::clamp(-3 * sigma, low, high), end = std::clamp(3 * sigma, low, high);
    const float step = (end - start) / 4;
    if (!(step > 0)) return out;
    for (int i = 0; i < 4; ++i) {
        // Slice midpoints: for sigma 4 well inside a tall shape, the range -12 to 12 gives a step
        // of 6 and t = -9, -3, 3, 9.
        const float t = start + (float(i) + 0.5f) * step;
        // `q` is 0 along the straight side and negative within a corner's height. With half sizes
        // 50, l = 10 and |a - t| = 46, q is -6 and the extent is 40 + sqrt(100 - 36) = 48.
        const float q = std::min((half_height - l) - std::abs(a - t), 0.0f);
        out[i].extent = (half_width - l) + std::sqrt(std::max(l * l - q * q, 0.0f));
        out[i].weight = step * std::exp(-t * t / (2 * sigma * sigma)) / (sigma * 2.5066283f);
    }
    return out;
}

}  // namespace

// This text goes into `shadow_key_text`, so a field that changes the pixels has to appear here.
std::string Drop::debug_text() const {
    return "Drop { color: [" + shortest(color[0]) + ", " + shortest(color[1]) + ", " + shortest(color[2]) +
           ", " + shortest(color[3]) + "], x: " + shortest(x) + ", y: " + shortest(y) +
           ", blur: " + shortest(blur) + ", spread: " + shortest(spread) + " }";
}

// A square corner stays square, and a radius smaller than the spread grows by less than the
// spread, so that nearly square corners do not turn round. Radius 5 with spread 10 gives 5 + (1 -
// 0.125) * 10 = 13.75; at a ratio of 1 both formulas agree.
float spread_radius(float radius, float spread) {
    if (radius <= 0) return 0;
    if (spread <= 0) return std::max(radius + spread, 0.0f);
    const float ratio = radius / spread;
    if (ratio < 1) return radius + (1 + (ratio - 1) * (ratio - 1) * (ratio - 1)) * spread;
    return radius + spread;
}

ShadowRow ShadowRow::make(const Radii& box_radii, const Drop& drop, float row_y, float box_width,
                          float box_height, float pixel_size) {
    ShadowRow row;
    const float s = drop.spread;
    for (int i = 0; i < 4; ++i) row.radii[i] = spread_radius(box_radii[i], s);
    row.rect_left = drop.x - s;
    row.rect_top = drop.y - s;
    row.rect_width = box_width + 2 * s;
    row.rect_height = box_height + 2 * s;
    const float hw = row.rect_width / 2, hh = row.rect_height / 2;
    row.sigma = drop.blur * 0.5f;
    row.row = row_y;
    row.pixel = pixel_size;
    row.center_x = row.rect_left + hw;
    // 1 / (sigma·√2), the scale `phi` expects. It is not finite without blur, so `value` reads it
    // only when sigma is above 0.
    row.k = 0.70710677f / row.sigma;
    row.color = drop.color;
    const float a = row_y - (row.rect_top + hh);
    if (row.sigma > 0) {
        row.left = samples(a < 0 ? row.radii[0] : row.radii[3], a, hh, hw, row.sigma);
        row.right = samples(a < 0 ? row.radii[1] : row.radii[2], a, hh, hw, row.sigma);
    }
    return row;
}

// Each slice contributes its weight times the share of a horizontal Gaussian that falls between
// the shape's two edges on that row, taking the shape as symmetric with the corner of the pixel's
// own side.
float ShadowRow::value(float x) const {
    const float dx = x - center_x;
    float v = 0;
    if (sigma > 0) {
        for (const Sample& sample : dx < 0 ? left : right) {
            v += sample.weight * (phi((sample.extent + dx) * k) - phi((dx - sample.extent) * k));
        }
    } else {
        const float hw = rect_width / 2, hh = rect_height / 2;
        const float dy = row - (rect_top + hh);
        const float r = std::min({corner(radii, dx, dy), hw, hh});
        // Without blur the edge is antialiased over one device pixel: half coverage on the edge,
        // full half a pixel inside.
        v = 0.5f - rounded_distance(dx, dy, hw, hh, r) / pixel;
    }
    return std::clamp(v, 0.0f, 1.0f);
}

RgbaBuffer render_shadow(const Radii& radii, const std::vector<Drop>& drops, const Bounds& bounds,
                         float width, float height, float scale) {
    // At least one pixel, also for NaN, and capped before the cast, which is undefined for values
    // out of range.
    auto pixels = [](double v) {
        if (!(v > 1)) return std::uint32_t(1);
        return v >= 4294967295.0 ? std::uint32_t(4294967295u) : static_cast<std::uint32_t>(v);
    };
    RgbaBuffer out{pixels(std::ceil(double(bounds.width) * scale)),
                   pixels(std::ceil(double(bounds.height) * scale)),
                   {}};
    out.rgba.assign(std::size_t(out.width) * out.height * 4, 0);

    const float largest = std::max(0.0f, *std::max_element(radii.begin(), radii.end()));
    const float half = 0.5f / scale;
    auto clamp_column = [&](double c) {
        return static_cast<std::int64_t>(std::clamp(c, 0.0, double(out.width)));
    };
    // The columns between the corners, at least half a device pixel inside the box. With a largest
    // radius of 8, scale 2 and bounds.x = -20, this is (8.25 + 20) * 2 - 0.5 = 56, whose centre
    // lies at x = 8.25.
    const std::int64_t inner_from = clamp_column(std::ceil((largest + half - bounds.x) * scale - 0.5f));
    const std::int64_t inner_to =
        clamp_column(std::floor((width - largest - half - bounds.x) * scale - 0.5f));
    const float hw = width / 2, hh = height / 2;

    auto render_rows = [&](std::uint32_t from, std::uint32_t to) {
        // Each band owns its row data and writes only its own lines of `out`, so the threads need
        // no lock.
        std::vector<ShadowRow> rows(drops.size());
        for (std::uint32_t v = from; v < to; ++v) {
            const float y = bounds.y + (float(v) + 0.5f) / scale;
            for (std::size_t i = 0; i < drops.size(); ++i)
                rows[i] = ShadowRow::make(radii, drops[i], y, width, height, 1 / scale);
            // Between those columns only the top and bottom edges matter, so a row half a device
            // pixel inside both is fully covered there and keeps its zeros.
            const bool skip_interior = y >= half && y <= height - half && inner_from <= inner_to;
            std::uint8_t* line = out.rgba.data() + std::size_t(v) * out.width * 4;
            for (std::uint32_t u = 0; u < out.width; ++u) {
                if (skip_interior && std::int64_t(u) >= inner_from && std::int64_t(u) <= inner_to) continue;
                const float x = bounds.x + (float(u) + 0.5f) / scale;
                const float r = std::min({corner(radii, x - hw, y - hh), hw, hh});
                const float box =
                    std::clamp(0.5f - rounded_distance(x - hw, y - hh, hw, hh, r) * scale, 0.0f, 1.0f);
                if (box >= 1) continue;
                float colour[3] = {0, 0, 0}, alpha = 0;
                // From the last drop to the first, so the first lies on top (CSS Backgrounds 3 §7.1).
                for (auto row_it = rows.rbegin(); row_it != rows.rend(); ++row_it) {
                    const ShadowRow& row = *row_it;
                    const float R = row.value(x) * row.color[3];
                    if (!(R > 0)) continue;
                    // `colour` is premultiplied while the drops are stacked; the division by
                    // `alpha` below turns it back to straight colour.
                    for (int c = 0; c < 3; ++c) colour[c] = colour[c] * (1 - R) + row.color[c] * R;
                    alpha = alpha * (1 - R) + R;
                }
                // On the box's antialiased edge the shadow fills only the uncovered share of the
                // pixel. A above 0 also means alpha is above 0, so the division is defined.
                const float A = (1 - box) * alpha;
                if (!(A > 0)) continue;
                std::uint8_t* p = line + std::size_t(u) * 4;
                for (int c = 0; c < 3; ++c)
                    p[c] = static_cast<std::uint8_t>(
                        std::lround(255 * std::clamp(colour[c] / alpha, 0.0f, 1.0f)));
                p[3] = static_cast<std::uint8_t>(std::lround(255 * std::min(A, 1.0f)));
            }
        }
    };
    // Rows are independent: large images split them across threads.
    render_rows_in_parallel(out.height,
                            std::uint64_t(out.width) * out.height * std::max<std::size_t>(drops.size(), 1),
                            render_rows);
    return out;
}

// The separators keep neighbouring numbers apart, and the drops stay in order because their order
// decides which lies on top.
std::string shadow_key_text(const Radii& radii, const std::vector<Drop>& drops, float width, float height,
                            float scale) {
    std::string text = shortest(width) + ":" + shortest(height) + ":[" + shortest(radii[0]) + ", " +
                       shortest(radii[1]) + ", " + shortest(radii[2]) + ", " + shortest(radii[3]) + "]:[";
    for (std::size_t i = 0; i < drops.size(); ++i) text += (i ? ", " : "") + drops[i].debug_text();
    return text + "]:" + shortest(scale);
}

}  // namespace olvik::images
