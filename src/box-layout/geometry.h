#pragma once
// Small geometric value types shared by every formatting context, and the "maybe" arithmetic over optional
// f32 that the W3C sizing algorithms are written in (an absent value means "indefinite" or "auto").

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace box_layout {

template <typename T>
struct Size {
    T width{};
    T height{};
    bool operator==(const Size&) const = default;
};

template <typename T>
struct Point {
    T x{};
    T y{};
    bool operator==(const Point&) const = default;
};

// The four sides of a box, in the order left, right, top, bottom.
template <typename T>
struct Rect {
    T left{};
    T right{};
    T top{};
    T bottom{};
    bool operator==(const Rect&) const = default;
};

template <typename T>
struct Line {
    T start{};
    T end{};
    bool operator==(const Line&) const = default;
};

using OptSize = Size<std::optional<float>>;

// NaN-safe: a NaN operand loses, so a NaN never spreads through max/min (as fmax and fmin).
// NOTE: `a < b` alone would give `a` for a NaN `b` too, but with that shorter form grid layout measured a
// fifth slower (fewer instructions, compiled otherwise around it).
inline float f32_max(float a, float b) {
    return a != a ? b : (b != b ? a : (a < b ? b : a));
}
inline float f32_min(float a, float b) {
    return a != a ? b : (b != b ? a : (a < b ? a : b));
}

// Browsers lay lengths out in 32-bit counts of 1/64 px whose sums saturate: a sum past 2^25 px stops at
// 33,554,431.98 px (2^25 in f32) where f32 would go on, and the boxes after it stay at that end. Lengths
// are held within that range where they are resolved; these sums hold what they add up to there as well.
// An infinite or NaN sum passes as it is (an infinite available size is no length).
inline constexpr float kLayoutLimit = 33554432.0f;
inline float saturating_add(float a, float b) {
    const float sum = a + b;
    if (sum > kLayoutLimit && sum < std::numeric_limits<float>::infinity()) return kLayoutLimit;
    if (sum < -kLayoutLimit && sum > -std::numeric_limits<float>::infinity()) return -kLayoutLimit;
    return sum;
}

inline std::optional<float> maybe_add(std::optional<float> a, float b) {
    return a ? std::optional<float>(saturating_add(*a, b)) : std::nullopt;
}
inline std::optional<float> maybe_sub(std::optional<float> a, float b) {
    return a ? std::optional<float>(*a - b) : std::nullopt;
}
inline std::optional<float> maybe_max(std::optional<float> a, std::optional<float> b) {
    if (a && b) return f32_max(*a, *b);
    return a ? a : b;
}
inline std::optional<float> maybe_min(std::optional<float> a, std::optional<float> b) {
    if (a && b) return f32_min(*a, *b);
    return a ? a : b;
}
// Lengths that are not usable numbers (NaN, infinite) count as 0 or as absent.
inline float finite_or_zero(float v) {
    return std::isfinite(v) ? v : 0.0f;
}
inline std::optional<float> finite_or_none(std::optional<float> v) {
    return v && std::isfinite(*v) ? v : std::nullopt;
}
// The content-box size inside an optional border-box size.
inline std::optional<float> inner_of(std::optional<float> border_box, float pb) {
    if (!border_box) return std::nullopt;
    return f32_max(*border_box - pb, 0);
}

// CSS clamping: the maximum is applied first, then the minimum, so min wins over max.
inline float clamp_min_max(float value, std::optional<float> min, std::optional<float> max) {
    if (max) value = f32_min(value, *max);
    if (min) value = f32_max(value, *min);
    return value;
}
inline std::optional<float> maybe_clamp(std::optional<float> value, std::optional<float> min,
                                        std::optional<float> max) {
    if (!value) return std::nullopt;
    return clamp_min_max(*value, min, max);
}

inline Size<float> horizontal_vertical_sum(const Rect<float>& r) {
    return {saturating_add(r.left, r.right), saturating_add(r.top, r.bottom)};
}

}  // namespace box_layout
