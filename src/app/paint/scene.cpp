#include "app/paint/scene.h"

#include <QColor>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "app/images/qimage_view.h"
#include "app/paint/glyphs.h"
#include "app/paint/outlines.h"
#include "app/text/text_system.h"
#include "design-core/base/check.h"
#include "design-core/base/hash.h"
#include "images/shadow.h"

namespace olvik::paint {

namespace {

QColor to_qcolor(Hsla c) {
    // A frame paints a few colours many times: the last conversions are kept by the colour's bits.
    struct Made {
        std::array<std::uint32_t, 4> bits{};
        QColor color;
        bool made = false;
    };
    thread_local std::array<Made, 256> made;
    const std::array<std::uint32_t, 4> bits = {std::bit_cast<std::uint32_t>(c.h), std::bit_cast<std::uint32_t>(c.s),
                                               std::bit_cast<std::uint32_t>(c.l), std::bit_cast<std::uint32_t>(c.a)};
    const std::uint32_t mixed = (bits[0] * 0x9e3779b1u) ^ (bits[1] * 0x85ebca77u) ^ (bits[2] * 0xc2b2ae3du) ^ (bits[3] * 0x27d4eb2fu);
    Made& slot = made[(mixed ^ (mixed >> 15)) & 255u];
    if (slot.made && slot.bits == bits) return slot.color;
    auto unit = [](float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; };
    // Kept as RGB, which the raster engine and the blends read: an HSL colour converts on every read.
    slot = Made{bits, QColor::fromHslF(unit(c.h), unit(c.s), unit(c.l), unit(c.a)).toRgb(), true};
    return slot.color;
}

// The four 8-bit channels of a premultiplied pixel times a / 255, rounded, two channels at a time.
inline uint byte_mul(uint x, uint a) {
    uint t = (x & 0xff00ffu) * a;
    t = ((t + ((t >> 8) & 0xff00ffu) + 0x800080u) >> 8) & 0xff00ffu;
    x = ((x >> 8) & 0xff00ffu) * a;
    x = (x + ((x >> 8) & 0xff00ffu) + 0x800080u) & 0xff00ff00u;
    return x | t;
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
void add_rounded_rect(Outline& path, Rect r, const std::array<Point, 4>& corner, float device_scale) {
    static const QuarterTurns turns;
    const double x0 = r.x, y0 = r.y, x1 = double(r.x) + r.w, y1 = double(r.y) + r.h;
    // The corners' centres; each arc starts pointing left, up, right and down in turn (y down).
    const std::array<std::array<double, 2>, 4> points = {{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}};
    const std::array<std::array<double, 2>, 4> centres = {{{x0 + corner[0].x, y0 + corner[0].y},
                                                           {x1 - corner[1].x, y0 + corner[1].y},
                                                           {x1 - corner[2].x, y1 - corner[2].y},
                                                           {x0 + corner[3].x, y1 - corner[3].y}}};
    auto to = [&](double x, double y) { path.points.emplace_back(x, y); };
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
    path.close();
}

// The numbers a rounded box (kind 1) or ring (kind 2) is cut from.
OutlineCoverage::Shape shape_of(std::uint32_t kind, Rect r, const std::array<float, 4>& radii,
                                const std::array<float, 4>& widths, float device_scale) {
    OutlineCoverage::Shape shape;
    shape.bits = {kind,
                  std::bit_cast<std::uint32_t>(r.x),
                  std::bit_cast<std::uint32_t>(r.y),
                  std::bit_cast<std::uint32_t>(r.w),
                  std::bit_cast<std::uint32_t>(r.h),
                  std::bit_cast<std::uint32_t>(radii[0]),
                  std::bit_cast<std::uint32_t>(radii[1]),
                  std::bit_cast<std::uint32_t>(radii[2]),
                  std::bit_cast<std::uint32_t>(radii[3]),
                  std::bit_cast<std::uint32_t>(widths[0]),
                  std::bit_cast<std::uint32_t>(widths[1]),
                  std::bit_cast<std::uint32_t>(widths[2]),
                  std::bit_cast<std::uint32_t>(widths[3]),
                  std::bit_cast<std::uint32_t>(device_scale),
                  0};
    return shape;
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

const QImage* SceneCache::find(std::uint64_t key) const {
    auto found = images_.find(key);
    return found == images_.end() ? nullptr : &found->second;
}

const QImage& SceneCache::insert(std::uint64_t key, QImage image) {
    std::size_t size = std::size_t(image.sizeInBytes());
    if (bytes_ + size > budget) {
        images_.clear();
        bytes_ = 0;
    }
    bytes_ += size;
    return images_.insert_or_assign(key, std::move(image)).first->second;
}

namespace {

enum class Made : std::uint64_t { DropTile = 1, InsetImage = 2, Picture = 3, FramedPicture = 4 };

// The picture with a one-pixel frame repeating its edge pixels: a texture brush wraps around, and filtering
// at the picture's edge then reads the edge itself rather than the far side.
QImage framed(const QImage& picture) {
    const int w = picture.width(), h = picture.height();
    QImage out(w + 2, h + 2, picture.format());
    for (int y = 0; y < h + 2; ++y) {
        const QRgb* from = reinterpret_cast<const QRgb*>(picture.constScanLine(std::clamp(y - 1, 0, h - 1)));
        QRgb* to = reinterpret_cast<QRgb*>(out.scanLine(y));
        to[0] = from[0];
        std::copy_n(from, w, to + 1);
        to[w + 1] = from[w - 1];
    }
    return out;
}

// The content key of something the scene makes: what it is, a colour or picture id, and the numbers it is
// made from.
std::uint64_t key_of(Made what, std::uint64_t id, std::initializer_list<float> numbers) {
    design_core::SipHasher13 hasher;
    hasher.write_u64(std::uint64_t(what));
    hasher.write_u64(id);
    for (float n : numbers) hasher.write_u64(std::bit_cast<std::uint32_t>(n));
    return hasher.finish();
}

// Coverage (0..1) times a colour, premultiplied.
void tint_row(QRgb* row, const float* coverage, int width, const QColor& color) {
    const float r = float(color.redF()), g = float(color.greenF()), b = float(color.blueF()), a = float(color.alphaF());
    for (int x = 0; x < width; ++x) {
        float alpha = std::clamp(coverage[x], 0.0f, 1.0f) * a;
        row[x] = qRgba(int(std::lround(r * alpha * 255)), int(std::lround(g * alpha * 255)),
                       int(std::lround(b * alpha * 255)), int(std::lround(alpha * 255)));
    }
}

// A picture as the rasteriser draws it. Opaque pixels are the same premultiplied or not, so an opaque
// picture is used in place, kept alive by the image, and any other is converted.
QImage premultiplied(const images::SharedImage& image) {
    const images::Frame& frame = image->frames[0];
    bool opaque = true;
    for (std::size_t i = 3; i < frame.bgra.size() && opaque; i += 4) opaque = frame.bgra[i] == 255;
    if (!opaque) return images::view_as_qimage(frame).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    auto* owner = new images::SharedImage(image);
    return QImage(static_cast<const uchar*>(frame.bgra.data()), int(frame.width), int(frame.height),
                  qsizetype(frame.width) * 4, QImage::Format_ARGB32_Premultiplied,
                  [](void* held) { delete static_cast<images::SharedImage*>(held); }, owner);
}

// The largest side of a shadow picture the scene makes; larger boxes are made coarser.
constexpr float kLargestShadowSide = 4096;
// Glyphs are rasterised at most this many device pixels per em.
constexpr float kLargestGlyph = 1024;
// Drop-shadow tiles are made with at most this many pixels per standard deviation of the blur.
constexpr float kTileSamplesPerSigma = 6;

}  // namespace

struct QPainterScene::State {
    QPainter painter;
    float device_scale;
    QPainterPath path;  // reused, so that its storage is kept between quads
    Outline outline;    // likewise
    SceneCache own_cache;
    SceneCache* cache;
    const text::TextSystem* fonts;
    QPainterScene::FaceLookup lookup;  // in place of `fonts`, when given
    // The face of the last font drawn: text draws many glyphs of one font in a row.
    std::uint32_t last_font = UINT32_MAX;
    std::optional<text::FaceSource> last_face;
    // The glyphs this scene drew, by font id, glyph, size and phase: a frame draws a few glyphs many times,
    // and the shared rasteriser takes a lock and a face look-up for each.
    struct KeptGlyph {
        std::uint32_t font = UINT32_MAX;
        std::uint32_t glyph = 0;
        std::uint32_t size_bits = 0;
        int phase = -1;
        std::optional<GlyphBitmap> bitmap;
    };
    std::array<KeptGlyph, 256> kept_glyphs;
    QImage tinted;  // a glyph's coverage in its colour, reused
    Hsla glyph_color{-1, -1, -1, -1};  // the colour of the last glyph, premultiplied as glyph_rgba
    std::array<float, 4> glyph_rgba{};
    GlyphHinting hinting;
    QImage& target;
    std::optional<QRect> device_mask;  // the content mask in device pixels, whole pixels it touches
    OutlineFiller filler;  // rounded boxes and rings in one opaque colour
    State(QImage& target, float device_scale, SceneCache* cache, const text::TextSystem* fonts)
        : painter(&target), device_scale(device_scale), cache(cache ? cache : &own_cache), fonts(fonts),
          hinting(hinting_for_scale(device_scale)), target(target),
          filler(target, painter, device_scale, this->cache->outlines) {}

    // Coverage laid over the target in one colour (premultiplied r, g, b, a in 0..1), its top-left corner
    // at device pixel (x0, y0), within the content mask. The raster painter writes straight into the
    // target's pixels too, so the two can take turns.
    void blend(const QImage& coverage, bool from_alpha, int x0, int y0, float r, float g, float b, float a) {
        if (target.format() != QImage::Format_ARGB32_Premultiplied) return;
        QRect area = QRect(x0, y0, coverage.width(), coverage.height()).intersected(target.rect());
        if (device_mask) area = area.intersected(*device_mask);
        if (area.isEmpty()) return;
        uchar* bits = const_cast<uchar*>(target.constBits());  // not shared: no copy on write
        const qsizetype stride = target.bytesPerLine();
        const uint colour = qRgba(int(r * 255 + 0.5f), int(g * 255 + 0.5f), int(b * 255 + 0.5f), int(a * 255 + 0.5f));
        // Full coverage of an opaque colour leaves the colour itself (the sum below, without its products).
        const bool opaque = qAlpha(colour) == 255;
        auto each = [&](auto coverage_at) {
            for (int y = area.top(); y <= area.bottom(); ++y) {
                const uchar* line = coverage.constScanLine(y - y0);
                QRgb* row = reinterpret_cast<QRgb*>(bits + stride * y);
                for (int x = area.left(); x <= area.right(); ++x) {
                    const uint k = coverage_at(line, x - x0);
                    if (k == 0) continue;
                    if (k == 255 && opaque) {
                        row[x] = colour;
                        continue;
                    }
                    const uint source = byte_mul(colour, k);
                    row[x] = source + byte_mul(row[x], 255 - qAlpha(source));
                }
            }
        };
        if (from_alpha) {
            each([](const uchar* line, int u) { return uint(qAlpha(reinterpret_cast<const QRgb*>(line)[u])); });
            return;
        }
#ifdef __SSE2__
        // Four pixels at a time: the colour times the coverage, over the pixel times what that leaves, the
        // same products as `byte_mul` in 16-bit lanes (full or no coverage comes out as the sums above).
        const __m128i low = _mm_set1_epi32(0x00ff00ff), half = _mm_set1_epi16(0x80), full = _mm_set1_epi16(255);
        const __m128i zero = _mm_setzero_si128();
        const __m128i rgba = _mm_set1_epi32(int(colour));
        const __m128i colour_rb = _mm_and_si128(rgba, low), colour_ag = _mm_srli_epi16(rgba, 8);
        auto times = [&](__m128i rb, __m128i ag, __m128i by) {
            rb = _mm_mullo_epi16(rb, by);
            ag = _mm_mullo_epi16(ag, by);
            rb = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(rb, _mm_srli_epi16(rb, 8)), half), 8);
            ag = _mm_andnot_si128(low, _mm_add_epi16(_mm_add_epi16(ag, _mm_srli_epi16(ag, 8)), half));
            return _mm_or_si128(ag, rb);
        };
        for (int y = area.top(); y <= area.bottom(); ++y) {
            const uchar* line = coverage.constScanLine(y - y0);
            QRgb* row = reinterpret_cast<QRgb*>(bits + stride * y);
            int x = area.left();
            for (; x + 3 <= area.right(); x += 4) {
                std::uint32_t four;
                std::memcpy(&four, line + (x - x0), 4);
                if (four == 0) continue;
                // The coverage of each pixel in both 16-bit halves of its lane.
                __m128i k = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(int(four)), zero), zero);
                k = _mm_or_si128(k, _mm_slli_epi32(k, 16));
                const __m128i source = times(colour_rb, colour_ag, k);
                __m128i a = _mm_srli_epi32(source, 24);
                a = _mm_sub_epi16(full, _mm_or_si128(a, _mm_slli_epi32(a, 16)));
                __m128i* at = reinterpret_cast<__m128i*>(row + x);
                const __m128i d = _mm_loadu_si128(at);
                const __m128i under = times(_mm_and_si128(d, low), _mm_srli_epi16(d, 8), a);
                _mm_storeu_si128(at, _mm_add_epi32(source, under));
            }
            for (; x <= area.right(); ++x) {
                const uint k = line[x - x0];
                if (k == 0) continue;
                const uint source = byte_mul(colour, k);
                row[x] = source + byte_mul(row[x], 255 - qAlpha(source));
            }
        }
#else
        each([](const uchar* line, int u) { return uint(line[u]); });
#endif
    }

    // A part of `source` laid over the target at its own size, its top-left corner at device pixel
    // (x, y), within the content mask: the raster painter's source-over, without its set-up for each
    // image. False when the part is not whole pixels at its own size (the painter filters it instead).
    bool blend_part(const QImage& source, QRectF part, float x, float y, float w, float h) {
        auto whole = [](double v) { return std::abs(v - std::round(v)) < 0.001; };
        if (target.format() != QImage::Format_ARGB32_Premultiplied ||
            source.format() != QImage::Format_ARGB32_Premultiplied)
            return false;
        if (!whole(part.x()) || !whole(part.y()) || !whole(part.width()) || !whole(part.height()) || !whole(x) ||
            !whole(y) || std::abs(double(w) - part.width()) > 0.001 || std::abs(double(h) - part.height()) > 0.001)
            return false;
        const QRect from(int(std::lround(part.x())), int(std::lround(part.y())), int(std::lround(part.width())),
                         int(std::lround(part.height())));
        if (!source.rect().contains(from)) return false;
        const int x0 = int(std::lround(x)), y0 = int(std::lround(y));
        QRect area = QRect(x0, y0, from.width(), from.height()).intersected(target.rect());
        if (device_mask) area = area.intersected(*device_mask);
        if (area.isEmpty()) return true;
        uchar* bits = const_cast<uchar*>(target.constBits());  // not shared: no copy on write
        const qsizetype stride = target.bytesPerLine();
        for (int v = area.top(); v <= area.bottom(); ++v) {
            const QRgb* in = reinterpret_cast<const QRgb*>(source.constScanLine(from.y() + v - y0)) + from.x() - x0;
            QRgb* out = reinterpret_cast<QRgb*>(bits + stride * v);
            int u = area.left();
            // The row below is a picture's width away, past what the processor fetches ahead by itself.
            if (v < area.bottom()) {
                const uchar* below = reinterpret_cast<const uchar*>(out + u) + stride;
                const uchar* end = reinterpret_cast<const uchar*>(out + area.right()) + stride;
                for (; below <= end; below += 64) __builtin_prefetch(below, 1);
                __builtin_prefetch(end, 1);
            }
#ifdef __SSE2__
            // Four pixels at a time, the same products as `byte_mul` in 16-bit lanes.
            const __m128i low = _mm_set1_epi32(0x00ff00ff), half = _mm_set1_epi16(0x80), full = _mm_set1_epi16(255);
            const __m128i clear = _mm_setzero_si128();
            for (; u + 3 <= area.right(); u += 4) {
                const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + u));
                // Four clear pixels leave the target as it is (a blurred edge's outer rows and columns).
                if (_mm_movemask_epi8(_mm_cmpeq_epi32(s, clear)) == 0xffff) continue;
                const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + u));
                __m128i a = _mm_srli_epi32(s, 24);
                a = _mm_sub_epi16(full, _mm_or_si128(a, _mm_slli_epi32(a, 16)));
                __m128i rb = _mm_mullo_epi16(_mm_and_si128(d, low), a);
                __m128i ag = _mm_mullo_epi16(_mm_srli_epi16(d, 8), a);
                rb = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(rb, _mm_srli_epi16(rb, 8)), half), 8);
                ag = _mm_andnot_si128(low, _mm_add_epi16(_mm_add_epi16(ag, _mm_srli_epi16(ag, 8)), half));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out + u), _mm_add_epi32(s, _mm_or_si128(ag, rb)));
            }
#endif
            for (; u <= area.right(); ++u) out[u] = in[u] + byte_mul(out[u], 255 - qAlpha(in[u]));
        }
        return true;
    }

    const text::FaceSource* face(std::uint32_t font) {
        if (lookup) return lookup(font);
        if (fonts == nullptr) return nullptr;
        if (font != last_font) {
            last_face = fonts->face_source(font);
            last_font = font;
        }
        return last_face ? &*last_face : nullptr;
    }

    // Whether a glyph of `size` device pixels per em with its pen at device point (x, y) can reach the
    // picture; a finite pen within two ems of it.
    bool pen_visible(float x, float y, float size) const {
        if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(size)) return false;
        const QPaintDevice* device = painter.device();
        const float margin = 2 * size;
        return x > -margin && y > -margin && x < float(device->width()) + margin && y < float(device->height()) + margin;
    }

    // A colour glyph's picture scaled to the font size, its pen at device point (x, y).
    void draw_color(const GlyphBitmap& bitmap, float x, float y, float opacity) {
        const float s = bitmap.scale;
        QRectF target((x + float(bitmap.left) * s) / device_scale, (y - float(bitmap.top) * s) / device_scale,
                      float(bitmap.image.width()) * s / device_scale, float(bitmap.image.height()) * s / device_scale);
        painter.setOpacity(std::clamp(opacity, 0.0f, 1.0f));
        painter.drawImage(target, bitmap.image);
        painter.setOpacity(1);
    }

    // Fills the rounded rectangle with a framed picture whose inside is stretched over `bounds`,
    // anti-aliased at its edge.
    void fill_with(const QImage& picture, Rect bounds, Rect shape, const std::array<float, 4>& radii) {
        if (picture.width() < 3 || picture.height() < 3 || !(bounds.w > 0 && bounds.h > 0)) return;
        QBrush brush(picture);
        QTransform transform;
        const float sx = bounds.w / float(picture.width() - 2), sy = bounds.h / float(picture.height() - 2);
        transform.translate(bounds.x - sx, bounds.y - sy);
        transform.scale(sx, sy);
        brush.setTransform(transform);
        outline.clear();
        add_rounded_rect(outline, shape, circular(fitted(shape, radii)), device_scale);
        path.clear();
        path.setFillRule(Qt::WindingFill);
        add_outline(path, outline);
        painter.fillPath(path, brush);
    }
};

QPainterScene::QPainterScene(QImage& target, float device_scale, SceneCache* cache, const text::TextSystem* fonts)
    : state_(std::make_unique<State>(target, device_scale, cache, fonts)) {
    state_->painter.setRenderHint(QPainter::Antialiasing, true);
    state_->painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    state_->painter.scale(device_scale, device_scale);
}

QPainterScene::QPainterScene(QImage& target, float device_scale, SceneCache* cache, FaceLookup faces)
    : QPainterScene(target, device_scale, cache, static_cast<const text::TextSystem*>(nullptr)) {
    state_->lookup = std::move(faces);
}

QPainterScene::~QPainterScene() = default;

void QPainterScene::set_css_scale(float device_pixels_per_css_pixel) {
    state_->hinting = hinting_for_scale(device_pixels_per_css_pixel);
}

void QPainterScene::mask_changed() {
    std::optional<Rect> current = mask();
    state_->device_mask.reset();
    if (current) {
        const float ds = state_->device_scale;
        // The pixels whose centres the mask covers, as the raster painter clips to a rectangle.
        const int x0 = int(std::round(current->x * ds)), y0 = int(std::round(current->y * ds));
        const int x1 = int(std::round((current->x + current->w) * ds)), y1 = int(std::round((current->y + current->h) * ds));
        state_->device_mask = QRect(QPoint(x0, y0), QPoint(x1 - 1, y1 - 1));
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
            const OutlineCoverage::Shape shape = shape_of(1, r, radii, {}, state_->device_scale);
            const QColor color = to_qcolor(quad.background);
            if (!state_->filler.fill_known(shape, color, state_->device_mask)) {
                Outline& outline = state_->outline;
                outline.clear();
                outline.rule = Qt::WindingFill;
                add_rounded_rect(outline, r, circular(radii), state_->device_scale);
                state_->filler.fill(outline, color, state_->device_mask, path, &shape);
            }
        }
    }
    const auto& w = quad.border_widths;  // top, right, bottom, left
    if (quad.border_color.a <= 0 || (w[0] <= 0 && w[1] <= 0 && w[2] <= 0 && w[3] <= 0)) return;
    QColor color = to_qcolor(quad.border_color);
    if (quad.dashed) {
        // Dashes along each side's centre line, corner to corner, a dash at both ends: as browsers draw
        // them, two widths long with one-width gaps (three and two below three device pixels, or three
        // units where a unit is less than a device pixel), the gaps stretched so the side ends on a dash.
        const float device_px = std::max(1.0f, quad.dash_zoom * state_->device_scale);
        const double x0 = r.x, y0 = r.y, x1 = double(r.x) + r.w, y1 = double(r.y) + r.h;
        const QLineF sides[4] = {{x0, y0 + w[0] / 2.0, x1, y0 + w[0] / 2.0},
                                 {x1 - w[1] / 2.0, y0, x1 - w[1] / 2.0, y1},
                                 {x1, y1 - w[2] / 2.0, x0, y1 - w[2] / 2.0},
                                 {x0 + w[3] / 2.0, y1, x0 + w[3] / 2.0, y0}};
        for (int k = 0; k < 4; ++k) {
            if (w[k] <= 0) continue;
            bool thick = w[k] / quad.dash_zoom * device_px >= 3;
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
    const OutlineCoverage::Shape shape = shape_of(2, r, radii, w, state_->device_scale);
    if (state_->filler.fill_known(shape, color, state_->device_mask)) return;
    // The border is the outer shape less the padding edge, whose corners are the outer radii less the
    // widths beside them.
    Rect inner{r.x + w[3], r.y + w[0], std::max(0.0f, r.w - w[1] - w[3]), std::max(0.0f, r.h - w[0] - w[2])};
    const bool hollow = inner.w > 0 && inner.h > 0;
    const std::array<Point, 4> corners = {
        Point{std::max(0.0f, radii[0] - w[3]), std::max(0.0f, radii[0] - w[0])},
        Point{std::max(0.0f, radii[1] - w[1]), std::max(0.0f, radii[1] - w[0])},
        Point{std::max(0.0f, radii[2] - w[1]), std::max(0.0f, radii[2] - w[2])},
        Point{std::max(0.0f, radii[3] - w[3]), std::max(0.0f, radii[3] - w[2])}};
    // The padding edge is walked the other way round under the nonzero rule: where a side of width 0 lets
    // it lie on the outer edge at a fraction of a pixel, the two edges' coverage cancels instead of adding
    // up to a painted column (as it does under the even-odd rule).
    Outline& ring = state_->outline;
    ring.clear();
    ring.rule = Qt::WindingFill;
    add_rounded_rect(ring, r, circular(radii), state_->device_scale);
    if (hollow) {
        const std::size_t from = ring.points.size();
        add_rounded_rect(ring, inner, corners, state_->device_scale);
        std::reverse(ring.points.begin() + std::ptrdiff_t(from), ring.points.end());
    }
    state_->filler.fill(ring, color, state_->device_mask, path, &shape);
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

namespace olvik::paint {

// A blurred rounded rectangle is a nine-patch: within max radius + 3σ of each side its coverage bends,
// further in it is constant along the side. So a tile with just enough of the middle is made once per
// (radii, σ, and the size on an axis too short to stretch) and colour, at device pixels, and drawn with its
// middle row and column stretched over the box.
void QPainterScene::drop_shadows(Rect bounds, const std::array<float, 4>& radii, std::span<const BoxShadow> shadows) {
    State& state = *state_;
    const float ds = state.device_scale;
    for (const BoxShadow& shadow : shadows) {
        if (shadow.color.a <= 0) continue;
        Rect shape{bounds.x + shadow.offset.x - shadow.spread, bounds.y + shadow.offset.y - shadow.spread,
                   bounds.w + 2 * shadow.spread, bounds.h + 2 * shadow.spread};
        if (!(shape.w > 0 && shape.h > 0) || !std::isfinite(shape.w) || !std::isfinite(shape.h)) continue;
        const std::array<float, 4> corner = fitted(shape, radii);
        const QColor color = to_qcolor(shadow.color);
        const float device_sigma = std::isfinite(shadow.blur) ? std::max(shadow.blur, 0.0f) * ds : 0;
        if (device_sigma < 0.25f) {
            state.outline.clear();
            state.outline.rule = Qt::WindingFill;
            add_rounded_rect(state.outline, shape, circular(corner), ds);
            state.filler.fill(state.outline, color, state.device_mask, state.path);
            continue;
        }
        // Tile pixels from here on: device pixels, or coarser for a wide blur, which a few samples per σ
        // render as smoothly when the tile is stretched back with filtering.
        const float res = ds * std::min(1.0f, kTileSamplesPerSigma / device_sigma);
        const float sigma = std::max(shadow.blur, 0.0f) * res;
        const std::array<float, 4> r = {corner[0] * res, corner[1] * res, corner[2] * res, corner[3] * res};
        const float w = shape.w * res, h = shape.h * res;
        const float margin = std::ceil(3 * sigma) + 1;
        const float bend = std::ceil(*std::max_element(r.begin(), r.end()) + 3 * sigma) + 1;
        const bool stretch_x = w > 2 * bend + 2, stretch_y = h > 2 * bend + 2;
        const float virtual_w = stretch_x ? 2 * bend + 2 : w, virtual_h = stretch_y ? 2 * bend + 2 : h;
        const int tile_w = int(std::ceil(virtual_w + 2 * margin)), tile_h = int(std::ceil(virtual_h + 2 * margin));
        if (float(tile_w) > kLargestShadowSide || float(tile_h) > kLargestShadowSide) continue;
        const std::uint64_t key =
            key_of(Made::DropTile, color.rgba(), {sigma, r[0], r[1], r[2], r[3], stretch_x ? 0 : w, stretch_y ? 0 : h});
        const QImage* tile = state.cache->find(key);
        if (tile == nullptr) {
            QImage made(tile_w, tile_h, QImage::Format_ARGB32_Premultiplied);
            const images::Drop drop{{1, 1, 1, 1}, 0, 0, 2 * sigma, 0};
            // A stretched axis is symmetric when the corners on its two ends are equal: half is mirrored.
            const bool mirror_x = stretch_x && r[0] == r[1] && r[3] == r[2];
            const bool mirror_y = stretch_y && r[0] == r[3] && r[1] == r[2];
            const int columns = mirror_x ? (tile_w + 1) / 2 : tile_w, rows = mirror_y ? (tile_h + 1) / 2 : tile_h;
            std::vector<float> coverage(static_cast<std::size_t>(tile_w));
            for (int v = 0; v < rows; ++v) {
                images::ShadowRow row =
                    images::ShadowRow::make(r, drop, float(v) + 0.5f - margin, virtual_w, virtual_h, 1.0f);
                for (int u = 0; u < columns; ++u) coverage[std::size_t(u)] = row.value(float(u) + 0.5f - margin);
                for (int u = columns; u < tile_w; ++u) coverage[std::size_t(u)] = coverage[std::size_t(tile_w - 1 - u)];
                tint_row(reinterpret_cast<QRgb*>(made.scanLine(v)), coverage.data(), tile_w, color);
            }
            for (int v = rows; v < tile_h; ++v) {
                std::copy_n(made.constScanLine(tile_h - 1 - v), std::size_t(tile_w) * 4, made.scanLine(v));
            }
            // Kept at device pixels, so that later frames copy its parts instead of filtering them.
            if (res < ds) {
                made = made.scaled(int(std::lround(tile_w * ds / res)), int(std::lround(tile_h * ds / res)),
                                   Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            }
            tile = &state.cache->insert(key, std::move(made));
        }
        const float up = float(tile->width()) / float(tile_w);  // device pixels per tile pixel
        // On whole device pixels, unscaled parts of the tile are copied rather than filtered; a blurred edge
        // moved by under half a pixel looks the same.
        auto snap = [&](float v) { return std::round(v * ds) / ds; };
        const float left = snap(shape.x), top = snap(shape.y);
        shape = Rect{left, top, snap(shape.x + shape.w) - left, snap(shape.y + shape.h) - top};
        // The tile's columns and rows in three spans each: the near side, the stretched middle, the far side.
        struct Span {
            float source, source_size, target, target_size;
        };
        struct Spans {
            std::array<Span, 3> items{};
            std::size_t count = 0;
        };
        auto spans = [&](bool stretch, float start, float extent, int size) {
            Spans out;
            const float to_window = 1 / res;
            if (!stretch) {
                out.items[out.count++] = {0, float(size), snap(start - margin * to_window), float(size) / ds};
                return out;
            }
            const float near = margin + bend;
            out.items[out.count++] = {0, near * up, start - margin * to_window, near * to_window};
            out.items[out.count++] = {near * up, 2 * up, start + bend * to_window, extent - 2 * bend * to_window};
            out.items[out.count++] = {(near + 2) * up, float(size) - (near + 2) * up, start + extent - bend * to_window,
                                      near * to_window};
            return out;
        };
        const Spans xs = spans(stretch_x, shape.x, shape.w, tile->width());
        const Spans ys = spans(stretch_y, shape.y, shape.h, tile->height());
        for (std::size_t j = 0; j < ys.count; ++j) {
            for (std::size_t i = 0; i < xs.count; ++i) {
                const Span& x = xs.items[i];
                const Span& y = ys.items[j];
                if (!(x.target_size > 0 && y.target_size > 0)) continue;
                if (i == 1 && j == 1) {
                    // The middle is one colour.
                    QRgb middle = tile->pixel(int(x.source), int(y.source));
                    state.painter.fillRect(QRectF(x.target, y.target, x.target_size, y.target_size),
                                           QColor::fromRgba(qUnpremultiply(middle)));
                    continue;
                }
                const float x0 = snap(x.target), y0 = snap(y.target);
                const float x1 = snap(x.target + x.target_size), y1 = snap(y.target + y.target_size);
                const QRectF part(x.source, y.source, x.source_size, y.source_size);
                if (state.blend_part(*tile, part, x0 * ds, y0 * ds, (x1 - x0) * ds, (y1 - y0) * ds)) continue;
                state.painter.drawImage(QRectF(x0, y0, x1 - x0, y1 - y0), *tile, part);
            }
        }
    }
}

// An inset shadow is the complement of the blurred, offset and spread inner shape, inside the box.
void QPainterScene::inset_shadows(Rect bounds, const std::array<float, 4>& radii, std::span<const BoxShadow> shadows) {
    State& state = *state_;
    if (!(bounds.w > 0 && bounds.h > 0) || !std::isfinite(bounds.w) || !std::isfinite(bounds.h)) return;
    const std::array<float, 4> corner = fitted(bounds, radii);
    // Pixels of the picture per window unit: the device's, or fewer for a huge box.
    const float res = std::min(state.device_scale, kLargestShadowSide / std::max(bounds.w, bounds.h));
    const int width = std::max(1, int(std::ceil(bounds.w * res))), height = std::max(1, int(std::ceil(bounds.h * res)));
    const float w = bounds.w * res, h = bounds.h * res;
    const std::array<float, 4> r = {corner[0] * res, corner[1] * res, corner[2] * res, corner[3] * res};
    for (const BoxShadow& shadow : shadows) {
        if (shadow.color.a <= 0) continue;
        const QColor color = to_qcolor(shadow.color);
        const float sigma = std::isfinite(shadow.blur) ? std::max(shadow.blur, 0.0f) * res : 0;
        const float dx = shadow.offset.x * res, dy = shadow.offset.y * res, spread = shadow.spread * res;
        if (!std::isfinite(dx) || !std::isfinite(dy) || !std::isfinite(spread)) continue;
        const std::uint64_t key =
            key_of(Made::InsetImage, color.rgba(), {w, h, r[0], r[1], r[2], r[3], sigma, dx, dy, spread});
        const QImage* picture = state.cache->find(key);
        if (picture == nullptr) {
            QImage made(width, height, QImage::Format_ARGB32_Premultiplied);
            // The inner shape: the box moved by the offset and shrunk by the spread.
            const bool inner = w - 2 * spread > 0 && h - 2 * spread > 0;
            const images::Drop drop{{1, 1, 1, 1}, dx, dy, 2 * sigma, -spread};
            std::vector<float> coverage(std::size_t(width), 1.0f);
            for (int v = 0; v < height; ++v) {
                if (inner) {
                    images::ShadowRow row = images::ShadowRow::make(r, drop, float(v) + 0.5f, w, h, 1.0f);
                    for (int u = 0; u < width; ++u) coverage[std::size_t(u)] = 1 - row.value(float(u) + 0.5f);
                }
                tint_row(reinterpret_cast<QRgb*>(made.scanLine(v)), coverage.data(), width, color);
            }
            picture = &state.cache->insert(key, framed(made));
        }
        state.fill_with(*picture, Rect{bounds.x, bounds.y, float(width) / res, float(height) / res}, bounds, corner);
    }
}

void QPainterScene::image(Rect bounds, const std::array<float, 4>& radii, const images::SharedImage& image,
                          const std::optional<Rect>& clip) {
    if (!image || image->frames.empty() || image->frames[0].width == 0 || image->frames[0].height == 0) return;
    if (!(bounds.w > 0 && bounds.h > 0)) return;
    State& state = *state_;
    const std::uint64_t key = key_of(Made::Picture, image->id, {});
    const QImage* picture = state.cache->find(key);
    if (picture == nullptr) {
        picture = &state.cache->insert(key, premultiplied(image));
    }
    if (!square(radii)) {
        const std::uint64_t framed_key = key_of(Made::FramedPicture, image->id, {});
        const QImage* with_frame = state.cache->find(framed_key);
        if (with_frame == nullptr) with_frame = &state.cache->insert(framed_key, framed(*picture));
        state.fill_with(*with_frame, bounds, clip ? *clip : bounds, radii);
        return;
    }
    QPainter& p = state.painter;
    const float ds = state.device_scale;
    if (std::abs(bounds.w * ds - float(picture->width())) < 0.01f && std::abs(bounds.h * ds - float(picture->height())) < 0.01f) {
        // At its own size on whole device pixels, a picture is copied rather than filtered.
        bounds.x = std::round(bounds.x * ds) / ds;
        bounds.y = std::round(bounds.y * ds) / ds;
    }
    if (clip) {
        p.save();
        p.setClipRect(QRectF(clip->x, clip->y, clip->w, clip->h), Qt::IntersectClip);
    }
    p.drawImage(QRectF(bounds.x, bounds.y, bounds.w, bounds.h), *picture);
    if (clip) p.restore();
}

}  // namespace olvik::paint

namespace olvik::paint {

namespace {

// A pen's window coordinate in device pixels, on a grid of 1/256 pixel. A pen painted into a kept tile, the
// element or a render reaches the same place by sums in other orders, a few float roundings apart; on
// the grid they are one value, so that the phase and the baseline row below are chosen alike.
float pen_device(float window, float device_scale) {
    return float(std::round(double(window) * double(device_scale) * 256) / 256);
}

// A pen's device x as a whole pixel and a phase of 1/kGlyphPhases pixel right of it, to the nearest.
std::pair<float, int> split_pen(float x) {
    float whole = std::floor(x);
    int phase = int(std::lround((x - whole) * kGlyphPhases));
    if (phase == kGlyphPhases) {
        whole += 1;
        phase = 0;
    }
    return {whole, phase};
}

}  // namespace

// Glyph pens keep their fractional x (to a quarter of a device pixel) and sit on whole-pixel baselines;
// a glyph's coverage is copied, tinted, onto whole device pixels. Glyphs larger than kLargestGlyph device
// pixels are rendered at that size and scaled up.
void QPainterScene::glyph(std::uint32_t font, std::uint32_t glyph, Point origin, float size, Hsla color) {
    State& state = *state_;
    if (!(color.a > 0)) return;
    const float ds = state.device_scale;
    const float x = pen_device(origin.x, ds), y = std::round(pen_device(origin.y, ds));
    const float device_size = size * ds;
    if (!state.pen_visible(x, y, device_size)) return;
    const float up = device_size > kLargestGlyph ? device_size / kLargestGlyph : 1.0f;
    auto [whole, phase] = split_pen(x);
    if (up > 1) {
        whole = x;
        phase = 0;
    }
    const float raster_size = device_size / up;
    const std::uint32_t size_bits = std::bit_cast<std::uint32_t>(raster_size);
    const std::uint32_t mixed = (font * 0x9e3779b1u) ^ (glyph * 0x85ebca77u) ^ (size_bits * 0xc2b2ae3du) ^ std::uint32_t(phase);
    State::KeptGlyph& kept = state.kept_glyphs[(mixed ^ (mixed >> 16)) & (state.kept_glyphs.size() - 1)];
    if (kept.font != font || kept.glyph != glyph || kept.size_bits != size_bits || kept.phase != phase) {
        const text::FaceSource* face = state.face(font);
        if (face == nullptr) return;
        kept = State::KeptGlyph{font, glyph, size_bits, phase,
                                GlyphRasteriser::shared().glyph(*face, glyph, raster_size, phase, state.hinting)};
    }
    if (!kept.bitmap) return;
    const GlyphBitmap* bitmap = &*kept.bitmap;
    // A colour glyph in one colour (a shadow's) is its silhouette. Text draws many glyphs in one colour.
    if (!(color == state.glyph_color)) {
        const QColor c = to_qcolor(color);
        const float alpha = float(c.alphaF());
        state.glyph_color = color;
        state.glyph_rgba = {float(c.redF()) * alpha, float(c.greenF()) * alpha, float(c.blueF()) * alpha, alpha};
    }
    const auto [r, g, b, a] = state.glyph_rgba;
    const float s = bitmap->scale * up;
    if (s == 1) {
        state.blend(bitmap->image, bitmap->color, int(whole) + bitmap->left, int(y) - bitmap->top, r, g, b, a);
        return;
    }
    const int w = bitmap->image.width(), h = bitmap->image.height();
    if (state.tinted.width() < w || state.tinted.height() < h) {
        state.tinted = QImage(std::max(w, state.tinted.width()), std::max(h, state.tinted.height()),
                              QImage::Format_ARGB32_Premultiplied);
        if (state.tinted.isNull()) return;
    }
    for (int v = 0; v < h; ++v) {
        const uchar* line = bitmap->image.constScanLine(v);
        QRgb* row = reinterpret_cast<QRgb*>(state.tinted.scanLine(v));
        for (int u = 0; u < w; ++u) {
            const uchar coverage = bitmap->color ? uchar(qAlpha(reinterpret_cast<const QRgb*>(line)[u])) : line[u];
            const float k = float(coverage) * (1.0f / 255);
            row[u] = qRgba(int(r * k * 255 + 0.5f), int(g * k * 255 + 0.5f), int(b * k * 255 + 0.5f), int(a * k * 255 + 0.5f));
        }
    }
    QPainter& p = state.painter;
    p.setWorldTransform(QTransform());
    p.drawImage(QRectF(whole + float(bitmap->left) * s, y - float(bitmap->top) * s, float(w) * s, float(h) * s),
                state.tinted, QRectF(0, 0, w, h));
    p.setWorldTransform(QTransform::fromScale(ds, ds));
}

void QPainterScene::emoji(std::uint32_t font, std::uint32_t glyph, Point origin, float size, float opacity) {
    State& state = *state_;
    if (!(opacity > 0)) return;
    const text::FaceSource* face = state.face(font);
    if (face == nullptr) return;
    const float ds = state.device_scale;
    const float x = pen_device(origin.x, ds), y = std::round(pen_device(origin.y, ds));
    if (!state.pen_visible(x, y, size * ds)) return;
    const float up = size * ds > kLargestGlyph ? size * ds / kLargestGlyph : 1.0f;
    // A strike scaled down to the size is scaled with the pen's phase, so that it is filtered once and
    // copied onto whole pixels; a strike drawn larger is filtered where it lands.
    const auto [whole, phase] = up > 1 ? std::pair{x, 0} : split_pen(x);
    std::optional<GlyphBitmap> bitmap = GlyphRasteriser::shared().glyph(*face, glyph, size * ds / up, phase, state.hinting);
    if (!bitmap) return;
    if (bitmap->color) {
        const bool placed = bitmap->scale == 1 && up == 1;
        bitmap->scale *= up;
        state.draw_color(*bitmap, placed ? whole : x, y, opacity);
        return;
    }
    // A face without colour glyphs draws the emoji's outline in black.
    this->glyph(font, glyph, origin, size, Hsla{0, 0, 0, opacity});
}

}  // namespace olvik::paint
