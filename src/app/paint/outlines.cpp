#include "app/paint/outlines.h"

#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace olvik::paint {

namespace {

// The largest side of a kept mask, in device pixels; larger outlines are the toolkit's.
constexpr int kLargestMask = 512;
// What a key seen once costs the store, about.
constexpr std::size_t kSeenBytes = 48;

// The raster engine's arithmetic for one run of equal coverage c of an opaque colour: the colour times c
// plus the target times 255 - c, each product rounded (`Twice`), or the sum rounded once for runs longer
// than 16 pixels (`LongRunsOnce`) or for all (`Once`). `None`: the engine agrees with neither.
enum class Arithmetic : std::uint8_t { None, Twice, LongRunsOnce, Once };

// The four 8-bit channels of a premultiplied pixel times a / 255, rounded, two channels at a time.
inline std::uint32_t byte_mul(std::uint32_t x, std::uint32_t a) {
    std::uint32_t t = (x & 0xff00ffu) * a;
    t = ((t + ((t >> 8) & 0xff00ffu) + 0x800080u) >> 8) & 0xff00ffu;
    x = ((x >> 8) & 0xff00ffu) * a;
    x = (x + ((x >> 8) & 0xff00ffu) + 0x800080u) & 0xff00ff00u;
    return x | t;
}

// (x × a + y × b) / 255 per channel, rounded once.
inline std::uint32_t interpolate(std::uint32_t x, std::uint32_t a, std::uint32_t y, std::uint32_t b) {
    std::uint32_t t = (x & 0xff00ffu) * a + (y & 0xff00ffu) * b;
    t = ((t + ((t >> 8) & 0xff00ffu) + 0x800080u) >> 8) & 0xff00ffu;
    std::uint32_t u = ((x >> 8) & 0xff00ffu) * a + ((y >> 8) & 0xff00ffu) * b;
    u = (u + ((u >> 8) & 0xff00ffu) + 0x800080u) & 0xff00ff00u;
    return u | t;
}

std::uint64_t hash_of(const std::vector<std::int32_t>& key) {
    std::uint64_t h = 0x9E3779B97F4A7C15ull ^ key.size();
    for (std::int32_t v : key) {
        h ^= std::uint32_t(v);
        h *= 0xff51afd7ed558ccdull;
        h ^= h >> 32;
    }
    return h;
}

// The outline's key (fill rule, contour ends, points in 1/128 device pixel from the rectangle's origin)
// and its device rectangle: the points' bounds on whole pixels with a pixel's margin. False for an
// outline that reaches past `bounds`, is too large or not finite.
bool device_key(const Outline& outline, float device_scale, const QRect& bounds, std::vector<std::int32_t>& key,
                QRect& rect) {
    if (outline.points.empty()) return false;
    const double ds = device_scale;
    double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    for (const QPointF& p : outline.points) {
        const double x = ds * p.x(), y = ds * p.y();
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x);
        y1 = std::max(y1, y);
    }
    if (!(std::isfinite(x0) && std::isfinite(y0) && std::isfinite(x1) && std::isfinite(y1))) return false;
    const double left = std::floor(x0) - 1, top = std::floor(y0) - 1;
    const double right = std::ceil(x1) + 1, bottom = std::ceil(y1) + 1;
    if (left < bounds.left() || top < bounds.top() || right > bounds.right() + 1.0 || bottom > bounds.bottom() + 1.0) {
        return false;
    }
    if (right - left > kLargestMask || bottom - top > kLargestMask) return false;
    rect = QRect(int(left), int(top), int(right - left), int(bottom - top));
    key.clear();
    key.push_back(outline.rule == Qt::OddEvenFill ? 1 : 0);
    key.push_back(std::int32_t(outline.ends.size()));
    for (std::uint32_t end : outline.ends) key.push_back(std::int32_t(end));
    for (const QPointF& p : outline.points) {
        key.push_back(std::int32_t(std::floor((ds * p.x() - left) * 128)));
        key.push_back(std::int32_t(std::floor((ds * p.y() - top) * 128)));
    }
    return true;
}

// The coverage of the outline over `rect` as the raster engine leaves it: the outline filled in opaque
// white on a clear scratch picture moved to the rectangle's origin.
OutlineCoverage::Mask rasterise(const Outline& outline, float device_scale, const QRect& rect, QImage& scratch,
                                std::unique_ptr<QPainter>& painter, QPainterPath& path) {
    if (scratch.width() < rect.width() || scratch.height() < rect.height()) {
        painter.reset();
        scratch = QImage(std::max(rect.width(), scratch.width()), std::max(rect.height(), scratch.height()),
                         QImage::Format_ARGB32_Premultiplied);
    }
    if (!painter) {
        painter = std::make_unique<QPainter>(&scratch);
        painter->setRenderHint(QPainter::Antialiasing, true);
    }
    for (int y = 0; y < rect.height(); ++y) std::memset(scratch.scanLine(y), 0, std::size_t(rect.width()) * 4);
    painter->setTransform(QTransform(device_scale, 0, 0, device_scale, -rect.left(), -rect.top()));
    path.clear();
    path.setFillRule(outline.rule);
    add_outline(path, outline);
    painter->fillPath(path, QColor(255, 255, 255));
    OutlineCoverage::Mask mask;
    for (int y = 0; y < rect.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(scratch.constScanLine(y));
        for (int x = 0; x < rect.width();) {
            const int c = qAlpha(line[x]);
            int end = x + 1;
            while (end < rect.width() && qAlpha(line[end]) == c) ++end;
            if (c != 0) {
                mask.spans.push_back({std::uint16_t(x), std::uint16_t(y), std::uint16_t(end - x), std::uint8_t(c)});
            }
            x = end;
        }
    }
    return mask;
}

// `n` pixels of one colour.
inline void fill_run(std::uint32_t* out, int n, std::uint32_t color) {
    int i = 0;
#ifdef __SSE2__
    const __m128i four = _mm_set1_epi32(int(color));
    for (; i + 4 <= n; i += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), four);
#endif
    for (; i < n; ++i) out[i] = color;
}

// `n` pixels of `source` over what they hold, of which `keep` / 255 stays: `source + byte_mul(pixel, keep)`.
inline void over_run(std::uint32_t* out, int n, std::uint32_t source, std::uint32_t keep) {
    int i = 0;
#ifdef __SSE2__
    // Four pixels at a time, the same products as `byte_mul` in 16-bit lanes.
    const __m128i low = _mm_set1_epi32(0x00ff00ff), half = _mm_set1_epi16(0x80);
    const __m128i by = _mm_set1_epi16(short(keep)), add = _mm_set1_epi32(int(source));
    for (; i + 4 <= n; i += 4) {
        __m128i* at = reinterpret_cast<__m128i*>(out + i);
        const __m128i d = _mm_loadu_si128(at);
        __m128i rb = _mm_mullo_epi16(_mm_and_si128(d, low), by);
        __m128i ag = _mm_mullo_epi16(_mm_srli_epi16(d, 8), by);
        rb = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(rb, _mm_srli_epi16(rb, 8)), half), 8);
        ag = _mm_andnot_si128(low, _mm_add_epi16(_mm_add_epi16(ag, _mm_srli_epi16(ag, 8)), half));
        _mm_storeu_si128(at, _mm_add_epi32(add, _mm_or_si128(ag, rb)));
    }
#endif
    for (; i < n; ++i) out[i] = source + byte_mul(out[i], keep);
}

// The mask blended into the target in an opaque colour, its origin at `origin`.
void blend_mask(QImage& target, const OutlineCoverage::Mask& mask, QPoint origin, QRgb color, Arithmetic arithmetic) {
    uchar* bits = const_cast<uchar*>(target.constBits());  // not shared: no copy on write
    const qsizetype stride = target.bytesPerLine();
    for (const OutlineCoverage::Span& span : mask.spans) {
        std::uint32_t* out = reinterpret_cast<std::uint32_t*>(bits + stride * (origin.y() + span.y)) + origin.x() + span.x;
        const std::uint32_t c = span.coverage;
        if (c == 255) {
            fill_run(out, span.length, color);
            continue;
        }
        const bool once = arithmetic == Arithmetic::Once || (arithmetic == Arithmetic::LongRunsOnce && span.length > 16);
        if (once) {
            for (int i = 0; i < span.length; ++i) out[i] = interpolate(color, c, out[i], 255 - c);
        } else {
            over_run(out, span.length, byte_mul(color, c), 255 - c);
        }
    }
}

// Rounded boxes and rings over a picture of mixed premultiplied pixels, painted by the raster engine and
// blended from their masks by each arithmetic: the first that gives the same pixels.
Arithmetic calibrate() {
    const int w = 96, h = 40;
    QImage start(w, h, QImage::Format_ARGB32_Premultiplied);
    std::uint32_t state = 7;
    auto next = [&] {
        state = (state * 1103515245u + 12345u) & 0x7fffffffu;
        return state >> 7;
    };
    for (int y = 0; y < h; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(start.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const int a = int(next() % 256);
            line[x] = qRgba(int(next() % std::uint32_t(a + 1)), int(next() % std::uint32_t(a + 1)),
                            int(next() % std::uint32_t(a + 1)), a);
        }
    }
    std::vector<Outline> outlines;
    auto box = [](double x0, double y0, double x1, double y1, Outline& into) {
        into.points.insert(into.points.end(), {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
        into.close();
    };
    for (int k = 0; k < 6; ++k) {
        Outline outline;
        const double dx = 0.13 * k, dy = 0.21 * k;
        box(1.3 + dx, 1.6 + dy, 90.45 - dx, 6.7 + dy, outline);  // long rows of partial coverage
        if (k % 2 == 1) {
            outline.rule = Qt::OddEvenFill;
            box(3.4 + dx, 3.1 + dy, 80.2, 5.3 + dy, outline);
        }
        outlines.push_back(outline);
        Outline slanted;
        slanted.points = {{2.2 + dx, 9.1 + k * 5}, {93.6 - dx, 10.4 + k * 5}, {92.9, 13.8 + k * 4.1}, {4.7, 12.9 + k * 5}};
        slanted.close();
        outlines.push_back(slanted);
    }
    QImage theirs = start.copy();
    {
        QPainter painter(&theirs);
        painter.setRenderHint(QPainter::Antialiasing, true);
        QPainterPath path;
        int i = 0;
        for (const Outline& outline : outlines) {
            path.clear();
            path.setFillRule(outline.rule);
            add_outline(path, outline);
            painter.fillPath(path, QColor::fromHslF(float(i % 7) / 7, 0.6f, 0.2f + 0.09f * float(i % 6)));
            ++i;
        }
    }
    QImage scratch;
    std::unique_ptr<QPainter> scratch_painter;
    QPainterPath path;
    for (Arithmetic arithmetic : {Arithmetic::Twice, Arithmetic::LongRunsOnce, Arithmetic::Once}) {
        QImage ours = start.copy();
        int i = 0;
        for (const Outline& outline : outlines) {
            const QRgb color = QColor::fromHslF(float(i % 7) / 7, 0.6f, 0.2f + 0.09f * float(i % 6)).rgba();
            std::vector<std::int32_t> key;
            QRect rect;
            if (!device_key(outline, 1, QRect(0, 0, w, h), key, rect)) return Arithmetic::None;
            const OutlineCoverage::Mask mask = rasterise(outline, 1, rect, scratch, scratch_painter, path);
            blend_mask(ours, mask, rect.topLeft(), color, arithmetic);
            ++i;
        }
        if (ours == theirs) return arithmetic;
    }
    return Arithmetic::None;
}

Arithmetic engine_arithmetic() {
    static const Arithmetic found = calibrate();
    return found;
}

}  // namespace

void add_outline(QPainterPath& path, const Outline& outline) {
    std::size_t start = 0;
    for (std::uint32_t end : outline.ends) {
        for (std::size_t i = start; i < end; ++i) {
            if (i == start) {
                path.moveTo(outline.points[i]);
            } else {
                path.lineTo(outline.points[i]);
            }
        }
        if (end > start) path.closeSubpath();
        start = end;
    }
}

const OutlineCoverage::Mask* OutlineCoverage::find(std::uint64_t hash, const std::vector<std::int32_t>& key,
                                                   bool& seen_before) {
    if (auto found = masks_.find(hash); found != masks_.end() && found->second.key == key) {
        seen_before = true;
        return &found->second;
    }
    seen_before = !seen_.insert(hash).second;
    if (!seen_before) {
        // Zooming sees new outlines at every step: the keys seen count against the budget too.
        bytes_ += kSeenBytes;
        if (bytes_ > budget) clear();
    }
    return nullptr;
}

void OutlineCoverage::clear() {
    masks_.clear();
    seen_.clear();
    placed_.clear();
    recent_.clear();
    bytes_ = 0;
}

const OutlineCoverage::Mask& OutlineCoverage::insert(std::uint64_t hash, Mask mask) {
    const std::size_t size = sizeof(Span) * mask.spans.size() + 4 * mask.key.size() + 96;
    if (bytes_ + size > budget) clear();
    bytes_ += size;
    auto [at, made] = masks_.insert_or_assign(hash, std::move(mask));
    // Another outline of the same hash replaced: the shapes that named the old one no longer may.
    if (!made) {
        placed_.clear();
        recent_.clear();
    }
    return at->second;
}

std::size_t OutlineCoverage::ShapeHash::operator()(const Shape& shape) const {
    std::uint64_t h = 0x9E3779B97F4A7C15ull;
    for (std::uint32_t v : shape.bits) {
        h ^= v;
        h *= 0xff51afd7ed558ccdull;
        h ^= h >> 32;
    }
    return std::size_t(h);
}

const OutlineCoverage::Placed* OutlineCoverage::placed(const Shape& shape, std::size_t& cursor) {
    if (cursor < recent_.size() && recent_[cursor].first == shape) return &recent_[cursor++].second;
    auto found = placed_.find(shape);
    if (found == placed_.end()) return nullptr;
    if (cursor < recent_.size()) {
        recent_[cursor] = {shape, found->second};
    } else {
        bytes_ += sizeof(Shape) + sizeof(Placed);
        recent_.emplace_back(shape, found->second);
    }
    ++cursor;
    return &found->second;
}

void OutlineCoverage::place(const Shape& shape, const Mask& mask, QRect rect) {
    bytes_ += sizeof(Shape) + sizeof(Placed) + 32;
    placed_.insert_or_assign(shape, Placed{&mask, rect});
}

OutlineFiller::OutlineFiller(QImage& target, QPainter& painter, float device_scale, OutlineCoverage& store)
    : target_(target), painter_(painter), device_scale_(device_scale), store_(store),
      // A picture with a device pixel ratio of its own is scaled by the painter once more.
      usable_(painter.deviceTransform().isIdentity()) {}

OutlineFiller::~OutlineFiller() = default;

QRect OutlineFiller::open_area(const std::optional<QRect>& clip) const {
    // Inside the clip by a pixel more, so that the painter's own rounding of it cannot cut the outline.
    QRect bounds = target_.rect();
    if (clip) bounds = bounds.intersected(clip->adjusted(1, 1, -1, -1));
    return bounds;
}

bool OutlineFiller::key_of(const Outline& outline, const std::optional<QRect>& clip) {
    if (!usable_ || !store_.enabled || target_.format() != QImage::Format_ARGB32_Premultiplied) return false;
    const QRect bounds = open_area(clip);
    if (bounds.isEmpty()) return false;
    if (!device_key(outline, device_scale_, bounds, key_, rect_)) return false;
    hash_ = hash_of(key_);
    return true;
}

void OutlineFiller::paint_by_toolkit(const Outline& outline, const QColor& color, QPainterPath& path) {
    path.clear();
    path.setFillRule(outline.rule);
    add_outline(path, outline);
    painter_.fillPath(path, color);
}

OutlineCoverage::Mask OutlineFiller::make_mask(const Outline& outline, QPainterPath& path) {
    OutlineCoverage::Mask mask = rasterise(outline, device_scale_, rect_, scratch_, scratch_painter_, path);
    mask.key = key_;
    return mask;
}

bool OutlineFiller::fill_known(const OutlineCoverage::Shape& shape, const QColor& color,
                               const std::optional<QRect>& clip) {
    if (!usable_ || !store_.enabled || color.alpha() != 255) return false;
    const OutlineCoverage::Placed* placed = store_.placed(shape, cursor_);
    if (placed == nullptr || !open_area(clip).contains(placed->rect)) return false;
    const Arithmetic arithmetic = engine_arithmetic();
    if (arithmetic == Arithmetic::None) return false;
    blend_mask(target_, *placed->mask, placed->rect.topLeft(), color.rgba(), arithmetic);
    return true;
}

void OutlineFiller::fill(const Outline& outline, const QColor& color, const std::optional<QRect>& clip,
                         QPainterPath& path, const OutlineCoverage::Shape* shape) {
    // Only opaque colours: a translucent one is premultiplied by the engine at a precision of its own.
    const Arithmetic arithmetic = color.alpha() == 255 ? engine_arithmetic() : Arithmetic::None;
    if (arithmetic == Arithmetic::None || !key_of(outline, clip)) {
        paint_by_toolkit(outline, color, path);
        return;
    }
    bool seen_before = false;
    const OutlineCoverage::Mask* mask = store_.find(hash_, key_, seen_before);
    if (mask == nullptr && !seen_before) {
        // The first time: painted by the toolkit, and the key noted.
        paint_by_toolkit(outline, color, path);
        return;
    }
    if (mask == nullptr) mask = &store_.insert(hash_, make_mask(outline, path));
    if (shape != nullptr) store_.place(*shape, *mask, rect_);
    blend_mask(target_, *mask, rect_.topLeft(), color.rgba(), arithmetic);
}

}  // namespace olvik::paint
