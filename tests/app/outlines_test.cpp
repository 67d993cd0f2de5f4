// Kept outline coverage against the toolkit's own painting: rounded boxes and rings, many of them the same
// shape at other places, painted frame after frame with the coverage kept and with nothing kept, must give
// the same pixels at every device scale, over translucent and opaque pixels, under content masks and at
// the picture's edges.
#include <QGuiApplication>
#include <QImage>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "app/paint/scene.h"
#include "support/qt_loop.h"

namespace {

using namespace olvik::paint;

struct Shape {
    Quad quad;
    std::optional<Rect> mask;
};

std::vector<Shape> shapes(std::uint32_t seed) {
    std::uint32_t state = seed;
    auto below = [&](std::uint32_t n) {
        state = (state * 1103515245u + 12345u) & 0x7fffffffu;
        return (state >> 4) % n;
    };
    auto unit = [&] { return float(below(1000)) / 1000; };
    std::vector<Shape> out;
    for (int i = 0; i < 240; ++i) {
        Shape shape;
        Quad& q = shape.quad;
        // A handful of sizes and radii at many places: whole-pixel moves of one shape, and others.
        const float w = 6 + float(below(5)) * 7.3f, h = 5 + float(below(4)) * 6.1f;
        const float x = float(below(300)) - 8 + (below(3) == 0 ? 0.0f : float(below(8)) * 0.125f + unit() * 0.01f);
        const float y = float(below(200)) - 8 + float(below(4)) * 0.25f;
        q.bounds = Rect{x, y, w, h};
        const float r = float(below(6)) * 1.5f;
        q.radii = {r, below(4) == 0 ? 0.0f : r, r, below(5) == 0 ? r / 2 : r};
        const float alpha = below(6) == 0 ? 0.5f + unit() * 0.4f : 1.0f;
        q.background = Hsla{unit(), unit(), 0.15f + 0.7f * unit(), below(4) == 0 ? 0.0f : alpha};
        if (below(3) != 0) {
            const float b = 0.5f + float(below(6)) * 0.5f;
            q.border_widths = {b, below(3) == 0 ? b * 2 : b, b, b};
            q.border_color = Hsla{unit(), unit(), 0.1f + 0.6f * unit(), below(7) == 0 ? 0.6f : 1.0f};
        }
        if (below(6) == 0) shape.mask = Rect{x + 2.3f, y - 1.7f, w * 0.6f, h};
        out.push_back(shape);
    }
    return out;
}

void paint(QImage& target, float scale, SceneCache& cache, const std::vector<Shape>& list) {
    // Translucent and opaque pixels under the shapes.
    for (int y = 0; y < target.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(target.scanLine(y));
        for (int x = 0; x < target.width(); ++x) {
            const int a = (x * 7 + y * 3) % 2 == 0 ? 255 : (x * 13 + y * 5) % 256;
            line[x] = qRgba((x * 5) % (a + 1), (y * 3) % (a + 1), ((x + y) * 11) % (a + 1), a);
        }
    }
    QPainterScene scene(target, scale, &cache);
    for (const Shape& shape : list) {
        with_mask(scene, shape.mask, [&] { scene.quad(shape.quad); });
    }
}

TEST(OutlineCoverage, KeptOutlinesPaintTheToolkitsPixels) {
    olvik::testing::qt_application();
    for (float scale : {1.0f, 1.5f, 2.0f}) {
        for (std::uint32_t seed : {1u, 2u, 3u}) {
            const std::vector<Shape> list = shapes(seed);
            QImage plain(int(300 * scale), int(200 * scale), QImage::Format_ARGB32_Premultiplied);
            SceneCache nothing_kept;
            nothing_kept.outlines.enabled = false;
            paint(plain, scale, nothing_kept, list);
            SceneCache kept;
            QImage frame(plain.size(), QImage::Format_ARGB32_Premultiplied);
            for (int k = 0; k < 3; ++k) {
                paint(frame, scale, kept, list);
                ASSERT_TRUE(frame == plain) << "scale " << scale << ", seed " << seed << ", frame " << k;
            }
            // Not vacuous: outlines were kept and painted from their coverage.
            EXPECT_GT(kept.outlines.bytes(), 0u) << "scale " << scale;
        }
    }
}

// One shape kept while nothing masks it, then painted under masks that cut through it, that leave it
// whole by less than a pixel and that hold it with room, and at the picture's edge.
TEST(OutlineCoverage, AKeptShapeUnderAMaskThatCutsItIsTheToolkits) {
    olvik::testing::qt_application();
    Quad quad;
    quad.bounds = Rect{20.25f, 10.5f, 40.4f, 22.7f};
    quad.radii = {6, 6, 6, 6};
    quad.background = Hsla{0.3f, 0.6f, 0.4f, 1};
    quad.border_widths = {2, 2, 2, 2};
    quad.border_color = Hsla{0.8f, 0.5f, 0.3f, 1};
    std::vector<Shape> list(4, Shape{quad, std::nullopt});
    float hue = 0;
    for (Rect mask : {Rect{30, 0, 20, 60}, Rect{20.3f, 10.6f, 40.3f, 22.6f}, Rect{0, 0, 100, 60}}) {
        // Each in its own colours, so that paint outside a mask shows.
        Quad coloured = quad;
        coloured.background.h = hue += 0.2f;
        coloured.border_color.h = hue + 0.1f;
        for (int k = 0; k < 3; ++k) list.push_back(Shape{coloured, mask});
    }
    Quad edge = quad;
    edge.bounds.x = 100 - 30.1f;  // past the picture's right edge
    for (int k = 0; k < 4; ++k) list.push_back(Shape{edge, std::nullopt});
    for (float scale : {1.0f, 2.0f}) {
        QImage plain(int(100 * scale), int(60 * scale), QImage::Format_ARGB32_Premultiplied);
        SceneCache nothing_kept;
        nothing_kept.outlines.enabled = false;
        paint(plain, scale, nothing_kept, list);
        SceneCache kept;
        QImage frame(plain.size(), QImage::Format_ARGB32_Premultiplied);
        for (int k = 0; k < 3; ++k) {
            paint(frame, scale, kept, list);
            ASSERT_TRUE(frame == plain) << "scale " << scale << ", frame " << k;
        }
        EXPECT_GT(kept.outlines.bytes(), 0u);
    }
}

}  // namespace

// A border whose only side is the bottom, at fractions of a pixel: where a side of width 0 lets the padding
// edge lie on the outer edge, nothing is painted; the bottom side covers its rows.
TEST(OutlineCoverage, ASideOfWidthZeroPaintsNothing) {
    olvik::testing::qt_application();
    for (float scale : {1.0f, 2.0f, 0.328f}) {
        for (float x : {10.0f, 13.552f, 20.5f}) {
            for (float radius : {0.0f, 3.0f}) {
                QImage target(int(80 * scale) + 2, int(40 * scale) + 2, QImage::Format_ARGB32_Premultiplied);
                target.fill(Qt::transparent);
                Quad quad;
                quad.bounds = Rect{x, 5.25f, 26.2f, 23.0f};
                quad.radii = {0, 0, radius, radius};
                quad.border_widths = {0, 0, 2, 0};
                quad.border_color = Hsla{0, 1, 0.5f, 1};
                {
                    SceneCache cache;
                    QPainterScene scene(target, scale, &cache);
                    scene.quad(quad);
                }
                // Above the bottom side (and its rounded corners) every pixel stays clear.
                const int clear_rows = int((5.25f + 23.0f - 2 - radius) * scale) - 1;
                for (int y = 0; y < clear_rows; ++y) {
                    for (int px = 0; px < target.width(); ++px) {
                        ASSERT_EQ(qAlpha(target.pixel(px, y)), 0)
                            << "scale " << scale << ", x " << x << ", radius " << radius << " at " << px << "," << y;
                    }
                }
                // The bottom side is painted.
                const int row = int((5.25f + 23.0f - 1) * scale);
                EXPECT_GT(qAlpha(target.pixel(int((x + 13) * scale), row)), 0) << scale << " " << x;
            }
        }
    }
}
