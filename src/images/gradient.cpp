/*
 * Maps a point of a box to a colour of a CSS gradient and fills textures with the result. make()
 * does the work that does not depend on the point: it reduces the layer to a direction, a centre
 * or radii, turns stop positions into fractions that never fall, and tabulates the colours between
 * stops where the layer names a colour space. at() then reduces a point to one number t along the
 * gradient and mixes the stops on either side of it. gradient_texture() lets row ranges share one
 * sampler, which works because at() changes nothing in it.
 */
#include "images/gradient.h"

#include <algorithm>
#include <cmath>

#include "design-core/color/mix.h"
#include "images/parallel_rows.h"

namespace olvik::images {

namespace {

using design_core::Color;
using design_core::ColorStop;
using design_core::Dim;

constexpr float kPi = 3.14159265358979f;
// Both ends of a segment are among the samples, so 128 samples make 127 steps; make() and at()
// rely on the same count.
constexpr std::size_t kSegmentSamples = 128;
constexpr float kTurn = 6.2831855f;

// The angle of a linear gradient (CSS Images 4 §3.1.1): "to" sides name a side or a corner; a corner's
// angle points its diagonal perpendicular to the other diagonal.
float linear_angle(const design_core::GradientDirection& direction, float width, float height) {
    if (const auto* angle = std::get_if<design_core::GradientAngle>(&direction.value)) return angle->deg;
    const auto& sides = std::get<design_core::GradientSides>(direction.value);
    // Without a horizontal side the answer is 180 (down) unless the side is explicitly the top, so
    // a direction that names no side also points down.
    if (!sides.right) return sides.bottom.value_or(true) ? 180.0f : 0.0f;
    if (!sides.bottom) return *sides.right ? 90.0f : 270.0f;
    // In a 200 × 100 box corner is 26.6°, so "to bottom right" gives 153.4°: the direction (0.447,
    // 0.894), at right angles to the other diagonal (200, -100).
    const float corner = std::atan2(height, width) * 180.0f / kPi;
    if (*sides.right) return *sides.bottom ? 180.0f - corner : corner;
    return *sides.bottom ? 180.0f + corner : 360.0f - corner;
}

// A stop position as a fraction of the gradient length, lengths resolved against a 1440 × 900 viewport
// and 16px fonts.
std::optional<float> stop_fraction(const std::optional<Dim>& position, float length) {
    // An absent position stays absent, so that fix_up() can space the stop between its neighbours.
    if (!position) return std::nullopt;
    // Percentages come before the length test because a conic gradient passes length 0 and still
    // needs them.
    if (position->is(Dim::Kind::Pct)) return position->number() / 100.0f;
    if (length <= 0 || position->is_keyword()) return 0.0f;
    const design_core::LengthContext context{1440, 900, 16, 16};
    const auto px = position->resolve(context, length);
    // On a gradient 360 pixels long, a stop at 72px becomes 0.2.
    return px ? *px / length : 0.0f;
}

// A gradient's centre along one axis of `extent` pixels: a length from the edge, or the fraction of it.
float centre_along(float fraction, const std::optional<Dim>& length, float extent) {
    if (!length) return fraction * extent;
    const design_core::LengthContext context{1440, 900, 16, 16};
    return length->resolve(context, extent).value_or(0.0f);
}

// The radii of a radial gradient's ending shape (CSS Images 3 §3.2.1) centred at (cx, cy) in a box of
// width × height: explicit radii, or the circle or ellipse that reaches the closest or farthest side or
// corner. An ellipse through a corner keeps the aspect ratio of the one that touches the sides.
std::pair<float, float> radial_radii(const design_core::RadialGradient& g, float cx, float cy, float width,
                                     float height) {
    const design_core::LengthContext context{1440, 900, 16, 16};
    if (g.radii) {
        // Percentages of the horizontal radius refer to the width and those of the vertical one to
        // the height. A negative or unresolvable radius becomes 0, which at() treats as a shape of
        // no size.
        const float rx = std::max(g.radii->x.resolve(context, width).value_or(0.0f), 0.0f);
        if (!g.radii->y) return {rx, rx};
        return {rx, std::max(g.radii->y->resolve(context, height).value_or(0.0f), 0.0f)};
    }
    // Absolute distances keep this right for a centre outside the box: with cx = -20 and width 100
    // the sides are 20 and 120 away.
    const float near_x = std::min(std::abs(cx), std::abs(width - cx)), far_x = std::max(std::abs(cx), std::abs(width - cx));
    const float near_y = std::min(std::abs(cy), std::abs(height - cy)), far_y = std::max(std::abs(cy), std::abs(height - cy));
    using Extent = design_core::RadialExtent;
    const bool closest = g.extent == Extent::ClosestSide || g.extent == Extent::ClosestCorner;
    const float sx = closest ? near_x : far_x, sy = closest ? near_y : far_y;
    const bool corner = g.extent == Extent::ClosestCorner || g.extent == Extent::FarthestCorner;
    if (g.circle) {
        if (corner) {
            // The circle passes through the chosen corner: sides 30 and 40 away give a radius of
            // 50.
            const float r = std::hypot(sx, sy);
            return {r, r};
        }
        const float r = closest ? std::min(sx, sy) : std::max(sx, sy);
        return {r, r};
    }
    // Scaling both radii by √2 keeps their ratio and puts the corner (sx, sy) on the ellipse,
    // since there each axis contributes 1/2 to a sum of 1.
    if (corner) return {sx * 1.4142135f, sy * 1.4142135f};
    return {sx, sy};
}

// CSS Images 4 §3.5.3 "Color Stop Fixup".
std::vector<GradientSampler::Stop> fix_up(const std::vector<ColorStop>& stops, float length) {
    std::vector<std::optional<float>> positions;
    for (const ColorStop& stop : stops) positions.push_back(stop_fraction(stop.pos, length));
    if (!positions.empty()) {
        // The first stop is defaulted before the last, so a lone stop without a position lands at
        // 0. With both ends placed, every gap below has a placed stop on each side.
        if (!positions.front()) positions.front() = 0.0f;
        if (!positions.back()) positions.back() = 1.0f;
    }
    float largest = -INFINITY;
    for (auto& position : positions) {
        if (!position) continue;
        // A stop may not precede an earlier one: 0.5 followed by 0.2 becomes 0.5 and 0.5. at()
        // needs this order to search the stops and to measure the span.
        position = std::max(*position, largest);
        largest = *position;
    }
    for (std::size_t i = 0; i < positions.size();) {
        if (positions[i]) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (!positions[end]) ++end;
        // Reading i - 1 is valid because the first stop is placed, and the scan for end stops
        // because the last one is. Stops at 0, none, none, 0.9 have a count of 2 and get 0.3 and
        // 0.6.
        const float previous = *positions[i - 1], next = *positions[end];
        const std::size_t count = end - i;
        for (std::size_t k = 1; k <= count; ++k) {
            positions[i + k - 1] = previous + (next - previous) * float(k) / float(count + 1);
        }
        i = end;
    }
    std::vector<GradientSampler::Stop> out;
    for (std::size_t i = 0; i < stops.size(); ++i) out.push_back({*positions[i], stops[i].color});
    return out;
}

}  // namespace

std::optional<GradientSampler> GradientSampler::make(const design_core::BgImage& layer, float width,
                                                     float height) {
    GradientSampler sampler;
    sampler.width_ = width;
    sampler.height_ = height;
    // Points into the layer only until fix_up() copies positions and colours; the sampler keeps no
    // reference to the layer.
    const std::vector<ColorStop>* stops = nullptr;
    float length = 0;
    if (const auto* linear = std::get_if<design_core::LinearGradient>(&layer.layer)) {
        sampler.kind_ = Kind::Linear;
        sampler.angle_ = linear_angle(linear->direction, width, height);
        const float theta = sampler.angle_ * kPi / 180.0f;
        sampler.dx_ = std::sin(theta);
        // The cosine is negated because y grows downwards: 0° gives (0, -1), up, and 90° gives (1,
        // 0), right.
        sampler.dy_ = -std::cos(theta);
        // The box's extent along the direction, so that t runs from 0 to 1 between the outermost
        // corners: 45° on a 100 × 100 box gives 70.7 + 70.7 = 141.4, its diagonal.
        sampler.length_ = length = std::abs(width * std::sin(theta)) + std::abs(height * std::cos(theta));
        stops = &linear->stops;
        sampler.space_ = linear->interp;
        sampler.repeating_ = linear->repeating;
    } else if (const auto* radial = std::get_if<design_core::RadialGradient>(&layer.layer)) {
        sampler.kind_ = Kind::Radial;
        sampler.cx_ = centre_along(radial->position.x, radial->position.x_length, width);
        sampler.cy_ = centre_along(radial->position.y, radial->position.y_length, height);
        const auto [rx, ry] = radial_radii(*radial, sampler.cx_, sampler.cy_, width, height);
        sampler.rx_ = rx;
        sampler.ry_ = ry;
        // Stop lengths are measured along the horizontal radius, also for an ellipse.
        length = sampler.rx_;
        stops = &radial->stops;
        sampler.space_ = radial->interp;
        sampler.repeating_ = radial->repeating;
    } else if (const auto* conic = std::get_if<design_core::ConicGradient>(&layer.layer)) {
        sampler.kind_ = Kind::Conic;
        sampler.cx_ = centre_along(conic->position.x, conic->position.x_length, width);
        sampler.cy_ = centre_along(conic->position.y, conic->position.y_length, height);
        sampler.start_ = conic->from * kPi / 180.0f;
        stops = &conic->stops;
        sampler.space_ = conic->interp;
        sampler.repeating_ = conic->repeating;
    } else {
        return std::nullopt;
    }
    sampler.stops_ = fix_up(*stops, length);
    // The distance from the first stop to the last is the period of a repeating gradient.
    sampler.span_ =
        sampler.stops_.empty() ? 1.0f : sampler.stops_.back().position - sampler.stops_.front().position;
    if (sampler.space_ && !sampler.stops_.empty()) {
        // Entry i holds the colours between stops i - 1 and i, so entry 0 stays empty and at() can
        // index by the stop that ends the segment.
        sampler.segments_.resize(sampler.stops_.size());
        for (std::size_t i = 1; i < sampler.stops_.size(); ++i) {
            auto& samples = sampler.segments_[i];
            samples.reserve(kSegmentSamples);
            for (std::size_t k = 0; k < kSegmentSamples; ++k) {
                // Dividing by 127 makes the last weight exactly 1, so each segment reaches its end
                // stop.
                const float w = float(k) / float(kSegmentSamples - 1);
                samples.push_back(design_core::interpolate(sampler.stops_[i - 1].color,
                                                           sampler.stops_[i].color, *sampler.space_, w));
            }
        }
    }
    return sampler;
}

Color GradientSampler::at(float x, float y) const {
    float t = 0;
    switch (kind_) {
        case Kind::Linear:
            // Projects the point's offset from the box centre onto the direction; the centre
            // itself is 0.5. At 90° in a box 100 wide, x = 25 gives -25 / 100 + 0.5 = 0.25.
            t = ((x - width_ / 2) * dx_ + (y - height_ / 2) * dy_) / length_ + 0.5f;
            break;
        case Kind::Radial: {
            // A shape of no size leaves every point outside it (CSS Images 3 §3.2.2: degenerate radii).
            if (!(rx_ > 0) || !(ry_ > 0)) {
                t = INFINITY;
                break;
            }
            // Scaling each axis by its radius makes t exactly 1 on the ending shape, whatever its
            // aspect ratio.
            const float u = (x - cx_) / rx_, v = (y - cy_) / ry_;
            t = std::sqrt(u * u + v * v);
            break;
        }
        case Kind::Conic: {
            // With the arguments in this order the angle is 0 straight up and grows clockwise, so
            // a point to the right is a quarter turn, t = 0.25. fmod keeps the sign, hence the
            // added turn: with a start of 90°, straight up becomes -90°, then 270°, t = 0.75.
            float a = std::fmod(std::atan2(x - cx_, -(y - cy_)) - start_, kTurn);
            if (a < 0) a += kTurn;
            t = a / kTurn;
            break;
        }
    }
    // Must come before the reads of front() and back() below.
    if (stops_.empty()) return Color{0, 0, 0, 0};
    // A repeating gradient whose stops all sit at one place paints its last colour everywhere, as browsers
    // paint it.
    if ((repeating_ && !(span_ > 0)) || std::isinf(t)) return stops_.back().color;
    const float first = stops_.front().position;
    if (repeating_ && span_ > 0) {
        // Folds t into one period after the first stop: with stops from 0 to 0.25, t = 0.6 becomes
        // 0.1, and t = -0.1 becomes 0.15 once the span is added.
        float offset = std::fmod(t - first, span_);
        if (offset < 0) offset += span_;
        t = first + offset;
    }
    if (t <= first) return stops_.front().color;
    // The search can start at 1 because points up to the first stop have returned already. It ends
    // at the first stop not before t, so next - 1 is a valid neighbour.
    std::size_t next = 1;
    while (next < stops_.size() && stops_[next].position < t) ++next;
    if (next >= stops_.size()) return stops_.back().color;
    const Stop& a = stops_[next - 1];
    const Stop& b = stops_[next];
    // Stops this close form a hard edge; taking the later colour avoids dividing by almost
    // nothing.
    if (b.position - a.position <= 1.1920929e-7f) return b.color;
    const float w = (t - a.position) / (b.position - a.position);
    if (space_) {
        const auto& samples = segments_[next];
        const float at = std::clamp(w, 0.0f, 1.0f) * float(kSegmentSamples - 1);
        // The cap at 126 keeps low + 1 inside the table: w = 1 gives low 126 and f 1, the last
        // sample. For w = 0.5 the place is 63.5, halfway between samples 63 and 64.
        const std::size_t low = std::min<std::size_t>(static_cast<std::size_t>(at), kSegmentSamples - 2);
        const float f = at - float(low);
        const Color& c0 = samples[low];
        const Color& c1 = samples[low + 1];
        return Color{c0.r + (c1.r - c0.r) * f, c0.g + (c1.g - c0.g) * f, c0.b + (c1.b - c0.b) * f,
                     c0.a + (c1.a - c0.a) * f};
    }
    const float alpha = a.color.a + (b.color.a - a.color.a) * w;
    // A fully transparent result has no colour to recover, and channel() would divide by zero.
    if (!(alpha > 0)) return Color{0, 0, 0, alpha};
    auto channel = [&](float c0, float c1) {
        // Mixes premultiplied channels and divides the alpha out again. Halfway from opaque red to
        // transparent black, alpha is 0.5 and red is (1 - 0.5) / 0.5 = 1, so the fade stays red
        // instead of darkening.
        return (c0 * a.color.a + (c1 * b.color.a - c0 * a.color.a) * w) / alpha;
    };
    return Color{channel(a.color.r, b.color.r), channel(a.color.g, b.color.g), channel(a.color.b, b.color.b),
                 alpha};
}

RgbaBuffer gradient_texture(const GradientSampler& sampler, float box_width, float box_height,
                            std::uint32_t width, std::uint32_t height) {
    // Widening before the multiplication keeps the byte count from overflowing 32 bits.
    RgbaBuffer out{width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 4)};
    const float sx = box_width / float(width), sy = box_height / float(height);
    // Adding 0.5 rounds to the nearest byte, so 0.5 becomes 128; the clamp comes first because
    // interpolated channels may leave 0 to 1.
    auto byte = [](float v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    render_rows_in_parallel(height, std::uint64_t(width) * height, [&](std::uint32_t from, std::uint32_t to) {
        // Each range computes its own start in the buffer, so ranges need no order among
        // themselves and share no write position.
        std::uint8_t* p = out.rgba.data() + std::size_t(from) * width * 4;
        for (std::uint32_t v = from; v < to; ++v) {
            for (std::uint32_t u = 0; u < width; ++u, p += 4) {
                // The half steps sample pixel centres: a texture 50 wide over a box 200 wide has
                // sx = 4 and starts at x = 2.
                const Color c = sampler.at((float(u) + 0.5f) * sx, (float(v) + 0.5f) * sy);
                p[0] = byte(c.r), p[1] = byte(c.g), p[2] = byte(c.b), p[3] = byte(c.a);
            }
        }
    });
    return out;
}

}  // namespace olvik::images
