#pragma once
// What the painter draws with: the paint primitives of a window scene, in window units. A scene keeps a
// stack of content masks (rectangles, each intersected with the one below) and of layers (groups of
// primitives). Two back ends: `QPainterScene` rasterises into a `QImage`, `RecordingScene` keeps the
// primitives for tests.

#include <QImage>

#include <array>
#include <optional>
#include <algorithm>
#include <memory>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "app/effects/image.h"
#include "design-core/base/geometry.h"

namespace olvik::paint {

using design_core::Point;
using design_core::Rect;

// A colour as hue, saturation, lightness (each 0..1) and alpha.
struct Hsla {
    float h = 0, s = 0, l = 0, a = 0;
    bool operator==(const Hsla&) const = default;
};

// A rounded rectangle with a fill and a border of one colour; radii top-left, top-right, bottom-right,
// bottom-left; border widths top, right, bottom, left.
struct Quad {
    Rect bounds;
    std::array<float, 4> radii{};
    Hsla background;
    std::array<float, 4> border_widths{};
    Hsla border_color;
    bool dashed = false;
    float dash_zoom = 1;  // window units per document unit: dash lengths follow the document's widths
};

class Scene {
public:
    virtual ~Scene() = default;

    // The current content mask; none while nothing masks.
    std::optional<Rect> mask() const { return masks_.empty() ? std::nullopt : std::optional(masks_.back()); }
    void push_mask(Rect rect);
    void pop_mask();

    virtual void push_layer(Rect bounds) = 0;
    virtual void pop_layer() = 0;
    virtual void quad(const Quad& quad) = 0;
    // Triangles, three points each, filled as one path in one colour.
    virtual void triangles(std::span<const Point> points, Hsla color) = 0;
    // A shared image's first frame stretched over `bounds`, square corners.
    virtual void image(Rect bounds, const effects::SharedImage& image) = 0;

protected:
    virtual void mask_changed() {}

private:
    std::vector<Rect> masks_;
};

// The primitives as painted, for tests.
class RecordingScene final : public Scene {
public:
    struct Layer {
        Rect bounds;
        std::optional<Rect> mask;
    };
    struct Triangles {
        std::vector<Point> points;
        Hsla color;
        std::optional<Rect> mask;
    };
    struct MaskedQuad {
        Quad quad;
        std::optional<Rect> mask;
    };
    struct Image {
        Rect bounds;
        effects::SharedImage image;
        std::optional<Rect> mask;
    };
    struct LayerEnd {};
    using Op = std::variant<Layer, LayerEnd, MaskedQuad, Triangles, Image>;

    std::vector<Op> ops;

    void push_layer(Rect bounds) override { ops.push_back(Layer{bounds, mask()}); }
    void pop_layer() override { ops.push_back(LayerEnd{}); }
    void quad(const Quad& quad) override { ops.push_back(MaskedQuad{quad, mask()}); }
    void triangles(std::span<const Point> points, Hsla color) override {
        ops.push_back(Triangles{std::vector<Point>(points.begin(), points.end()), color, mask()});
    }
    void image(Rect bounds, const effects::SharedImage& image) override { ops.push_back(Image{bounds, image, mask()}); }

    template <typename T>
    std::vector<T> all() const {
        std::vector<T> found;
        for (const Op& op : ops) {
            if (const T* item = std::get_if<T>(&op)) found.push_back(*item);
        }
        return found;
    }
};

// Rasterises into a premultiplied ARGB image; window units map to device pixels by `device_scale`.
// Layers group primitives and change no pixel.
class QPainterScene final : public Scene {
public:
    QPainterScene(QImage& target, float device_scale);
    ~QPainterScene() override;

    void push_layer(Rect) override {}
    void pop_layer() override {}
    void quad(const Quad& quad) override;
    void triangles(std::span<const Point> points, Hsla color) override;
    void image(Rect bounds, const effects::SharedImage& image) override;

protected:
    void mask_changed() override;

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Runs `paint` with the content mask intersected with `rect` (none: the mask as it is).
template <typename F>
void with_mask(Scene& scene, const std::optional<Rect>& rect, F&& paint) {
    if (!rect) {
        paint();
        return;
    }
    scene.push_mask(*rect);
    paint();
    scene.pop_mask();
}

// Runs `paint` in a layer over `bounds`; without one when the bounds miss the current mask.
template <typename F>
void with_layer(Scene& scene, Rect bounds, F&& paint) {
    std::optional<Rect> mask = scene.mask();
    bool empty = false;
    if (mask) {
        float x0 = std::max(bounds.x, mask->x), y0 = std::max(bounds.y, mask->y);
        float x1 = std::min(bounds.x + bounds.w, mask->x + mask->w), y1 = std::min(bounds.y + bounds.h, mask->y + mask->h);
        empty = !(x1 > x0 && y1 > y0);
    }
    if (empty) {
        paint();
        return;
    }
    scene.push_layer(bounds);
    paint();
    scene.pop_layer();
}

}  // namespace olvik::paint
