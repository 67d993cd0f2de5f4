#pragma once
// Editable vector paths: one contour of anchors with optional absolute Bezier handles, its segments,
// the polyline the canvas draws and measures, hit testing, splitting and smooth-point toggling, and the
// subset of SVG path data (SVG 1.1 §8.3) in which vector nodes store it.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "design-core/base/geometry.h"

namespace design_core {

// Path data is outside text (pasted, imported, hand-edited files): longer texts and more anchors than
// these are refused rather than read.
inline constexpr std::size_t MAX_PATH_DATA_BYTES = std::size_t{4} << 20;
inline constexpr std::size_t MAX_PATH_ANCHORS = 100'000;

// One point of the contour. Handles are absolute positions, not offsets from `point`.
struct Anchor {
    std::optional<Point> in_handle;
    std::optional<Point> out_handle;
    Point point;

    bool operator==(const Anchor&) const = default;
};

namespace segment {
struct Line {
    Point to;
    bool operator==(const Line&) const = default;
};
struct Cubic {
    Point from, c1, c2, to;
    bool operator==(const Cubic&) const = default;
};
}  // namespace segment

// One drawn piece of a path: `Segment::Line` or `Segment::Cubic` through the aliases below.
struct Segment : std::variant<segment::Line, segment::Cubic> {
    using Line = segment::Line;
    using Cubic = segment::Cubic;
    using std::variant<segment::Line, segment::Cubic>::variant;
};

// The segment under a point: which one, where along it, and how far away.
struct SegmentHit {
    std::size_t segment = 0;
    float t = 0.0f;
    float distance = 0.0f;

    bool operator==(const SegmentHit&) const = default;
};

struct VectorPath {
    std::vector<Anchor> points;
    bool closed = false;

    // Path data with every coordinate taken relative to `origin`, rounded to hundredths.
    std::string to_d(Point origin) const;

    // Segment i runs from anchor i to anchor i + 1; a closed path adds one back to anchor 0.
    std::vector<Segment> segments() const;

    // The first anchor, then each line's end point or 24 samples of each cubic.
    std::vector<Point> flatten() const;

    std::optional<SegmentHit> nearest_segment(Point p) const;

    // Splits segment `segment` at `t`; gives the index of the new anchor.
    std::optional<std::size_t> insert_point(std::size_t segment, float t);

    // A smooth anchor becomes a corner; a corner gets handles along its neighbours' direction.
    void toggle_smooth(std::size_t anchor);

    // Replaces every anchor point and every present handle by `f` of it.
    void map(const std::function<Point(Point)>& f);

    bool operator==(const VectorPath&) const = default;
};

// Multiplied by 100, rounded half away from zero, divided by 100: the precision of stored geometry.
float round_hundredths(float v);

// Reads the path data subset that `to_d` writes: absolute M, L, H, V, C and Z with implicit repeats.
// Anything else (relative commands, arcs, quadratics, "+", non-finite numbers, over-long text) gives none.
std::optional<VectorPath> parse_d(std::string_view text);

}  // namespace design_core
