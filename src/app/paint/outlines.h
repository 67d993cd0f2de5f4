#pragma once
// Filled outlines as the toolkit's rasteriser covers them, kept to be painted again. An outline of
// straight edges covers the same pixels by the same amounts wherever it is moved by whole device pixels,
// so the coverage of a rounded box or a border ring is taken from the toolkit once (the outline filled in
// opaque white on a clear scratch picture, whose alpha is then the coverage) and later blended into the
// target with the raster engine's own arithmetic for an opaque solid colour: the same pixels without the
// path, its conversion and its scan conversion. Outlines are known by their points in 1/128 device pixel
// from a whole-pixel origin, a finer step than the rasteriser's 1/64, so that two outlines with one key
// reach the rasteriser as the same points. The blend is checked against the raster engine once per
// process; where the two differ nothing is kept and every outline is the toolkit's.

#include <QImage>
#include <QPainter>
#include <QPointF>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace olvik::paint {

// Closed contours of straight edges in window units, as a rounded box or ring is cut into chords.
struct Outline {
    std::vector<QPointF> points;
    std::vector<std::uint32_t> ends;  // the index past each contour's last point
    Qt::FillRule rule = Qt::WindingFill;

    void clear() {
        points.clear();
        ends.clear();
    }
    void close() { ends.push_back(std::uint32_t(points.size())); }
};

// The coverage of outlines seen more than once, within a byte budget (over it, everything is dropped).
class OutlineCoverage {
public:
    static constexpr std::size_t budget = 24u << 20;

    // Off: every outline is the toolkit's (the pictures must be the same either way).
    bool enabled = true;

    // A run of pixels of one coverage, as the rasteriser hands them on: it joins neighbours of equal
    // coverage on a row.
    struct Span {
        std::uint16_t x = 0, y = 0, length = 0;
        std::uint8_t coverage = 0;
    };
    struct Mask {
        std::vector<std::int32_t> key;
        std::vector<Span> spans;  // from the mask's origin, row by row
    };

    // The mask of `key` when it was made; else none, and `key` is marked seen once (`seen_before` tells
    // whether it had been).
    const Mask* find(std::uint64_t hash, const std::vector<std::int32_t>& key, bool& seen_before);
    const Mask& insert(std::uint64_t hash, Mask mask);
    std::size_t bytes() const { return bytes_; }

    // The numbers an outline is made from (its kind, rectangle, radii, widths and the device scale, as
    // bits): the same numbers make the same points, so a mask found once is found again without them.
    struct Shape {
        std::array<std::uint32_t, 15> bits{};
        bool operator==(const Shape&) const = default;
    };
    struct Placed {
        const Mask* mask = nullptr;
        QRect rect;  // the mask's device rectangle
    };
    // The placement of `shape`. Frames paint their shapes in the same order: `cursor` (from 0 for each
    // frame) walks the placements the last frame found, and a shape equal to the one there is found without
    // hashing.
    const Placed* placed(const Shape& shape, std::size_t& cursor);
    void place(const Shape& shape, const Mask& mask, QRect rect);

private:
    void clear();
    struct ShapeHash {
        std::size_t operator()(const Shape& shape) const;
    };
    std::unordered_map<std::uint64_t, Mask> masks_;
    std::unordered_set<std::uint64_t> seen_;
    std::unordered_map<Shape, Placed, ShapeHash> placed_;
    std::vector<std::pair<Shape, Placed>> recent_;  // the placements found, in the order of the last frame
    std::size_t bytes_ = 0;
};

// Fills outlines into a target picture (premultiplied ARGB32 under a painter that scales window units by
// `device_scale`), from the coverage store where it can and by the painter elsewhere.
class OutlineFiller {
public:
    OutlineFiller(QImage& target, QPainter& painter, float device_scale, OutlineCoverage& store);
    ~OutlineFiller();

    // Fills `outline` in `color` within the painter's clip, whose device pixels are `clip` (none: the whole
    // target). `path` is the painter's path to build the outline in when the toolkit paints it. `shape`,
    // when given, names the numbers the outline was made from.
    void fill(const Outline& outline, const QColor& color, const std::optional<QRect>& clip, QPainterPath& path,
              const OutlineCoverage::Shape* shape = nullptr);
    // Fills the outline made from `shape` when its mask is known and lies inside the clip; false otherwise.
    bool fill_known(const OutlineCoverage::Shape& shape, const QColor& color, const std::optional<QRect>& clip);

private:
    // The outline's key and its device rectangle with a pixel's margin; false when it cannot be kept.
    bool key_of(const Outline& outline, const std::optional<QRect>& clip);
    // Where a kept outline may be blended: the target within the clip less a pixel.
    QRect open_area(const std::optional<QRect>& clip) const;
    void paint_by_toolkit(const Outline& outline, const QColor& color, QPainterPath& path);
    OutlineCoverage::Mask make_mask(const Outline& outline, QPainterPath& path);

    QImage& target_;
    QPainter& painter_;
    float device_scale_;
    OutlineCoverage& store_;
    bool usable_;
    std::size_t cursor_ = 0;  // into the store's placements of the last frame
    std::vector<std::int32_t> key_;
    std::uint64_t hash_ = 0;
    QRect rect_;  // the key's device rectangle
    QImage scratch_;
    std::unique_ptr<QPainter> scratch_painter_;
};

// Adds the outline's contours to `path`: a move to each contour's first point, lines to the others, closed.
void add_outline(QPainterPath& path, const Outline& outline);

}  // namespace olvik::paint
