#pragma once
// What the painter draws with: the paint primitives of a window scene, in window units. A scene keeps a
// stack of content masks (rectangles, each intersected with the one below) and of layers (groups of
// primitives). Two back ends: `QPainterScene` rasterises into a `QImage`, `RecordingScene` keeps the
// primitives for tests.

#include <QImage>

#include <array>
#include <functional>
#include <cstdint>
#include <optional>
#include <algorithm>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "app/effects/image.h"
#include "app/paint/outlines.h"
#include "design-core/base/geometry.h"
#include "images/render_image.h"

namespace olvik::text {
class TextSystem;
struct FaceSource;
}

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

// One shadow of the toolkit's shadow primitives, window units. `blur` is the Gaussian's standard deviation.
struct BoxShadow {
    Hsla color;
    Point offset;
    float blur = 0;
    float spread = 0;
    bool inset = false;
    bool operator==(const BoxShadow&) const = default;
};

class SceneCache;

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
    // Outer shadows of a rounded box (bounds and radii before the spread, radii already grown by it),
    // painted in list order, not cut out under the box.
    virtual void drop_shadows(Rect bounds, const std::array<float, 4>& radii, std::span<const BoxShadow> shadows) = 0;
    // Inset shadows inside a rounded box, in list order.
    virtual void inset_shadows(Rect bounds, const std::array<float, 4>& radii, std::span<const BoxShadow> shadows) = 0;
    // A picture stretched over `bounds`, limited to `clip` (when given), whose corners get `radii` (the
    // corners of the clip when there is one, else of the bounds).
    virtual void image(Rect bounds, const std::array<float, 4>& radii, const images::SharedImage& image,
                       const std::optional<Rect>& clip) = 0;
    // A glyph of a font (an id of the text system that shaped it) at `size` window units per em, its pen
    // on the baseline at `origin`, in one colour.
    virtual void glyph(std::uint32_t font, std::uint32_t glyph, Point origin, float size, Hsla color) = 0;
    // A colour glyph (emoji) in its own colours, at `opacity`.
    virtual void emoji(std::uint32_t font, std::uint32_t glyph, Point origin, float size, float opacity) = 0;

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
    struct LayerEnd {};
    struct Shadows {
        Rect bounds;
        std::array<float, 4> radii{};
        std::vector<BoxShadow> shadows;
        bool inset = false;
        std::optional<Rect> mask;
    };
    struct Image {
        Rect bounds;
        std::array<float, 4> radii{};
        images::SharedImage image;
        std::optional<Rect> clip;
        std::optional<Rect> mask;
    };
    struct Glyph {
        std::uint32_t font = 0;
        std::uint32_t glyph = 0;
        Point origin;
        float size = 0;
        Hsla color;
        std::optional<Rect> mask;
    };
    struct Emoji {
        std::uint32_t font = 0;
        std::uint32_t glyph = 0;
        Point origin;
        float size = 0;
        float opacity = 1;
        std::optional<Rect> mask;
    };
    using Op = std::variant<Layer, LayerEnd, MaskedQuad, Triangles, Shadows, Image, Glyph, Emoji>;

    std::vector<Op> ops;

    void push_layer(Rect bounds) override { ops.push_back(Layer{bounds, mask()}); }
    void pop_layer() override { ops.push_back(LayerEnd{}); }
    void quad(const Quad& quad) override { ops.push_back(MaskedQuad{quad, mask()}); }
    void triangles(std::span<const Point> points, Hsla color) override {
        ops.push_back(Triangles{std::vector<Point>(points.begin(), points.end()), color, mask()});
    }
    void drop_shadows(Rect bounds, const std::array<float, 4>& radii, std::span<const BoxShadow> shadows) override {
        ops.push_back(Shadows{bounds, radii, {shadows.begin(), shadows.end()}, false, mask()});
    }
    void inset_shadows(Rect bounds, const std::array<float, 4>& radii, std::span<const BoxShadow> shadows) override {
        ops.push_back(Shadows{bounds, radii, {shadows.begin(), shadows.end()}, true, mask()});
    }
    void image(Rect bounds, const std::array<float, 4>& radii, const images::SharedImage& image,
               const std::optional<Rect>& clip) override {
        ops.push_back(Image{bounds, radii, image, clip, mask()});
    }
    void glyph(std::uint32_t font, std::uint32_t glyph, Point origin, float size, Hsla color) override {
        ops.push_back(Glyph{font, glyph, origin, size, color, mask()});
    }
    void emoji(std::uint32_t font, std::uint32_t glyph, Point origin, float size, float opacity) override {
        ops.push_back(Emoji{font, glyph, origin, size, opacity, mask()});
    }

    template <typename T>
    std::vector<T> all() const {
        std::vector<T> found;
        for (const Op& op : ops) {
            if (const T* item = std::get_if<T>(&op)) found.push_back(*item);
        }
        return found;
    }
};

// What a rasterising scene keeps between frames: shadow coverage tiles and pictures made ready to draw,
// by content, within a byte budget (over it, everything is dropped and made again as needed), and the
// coverage of outlines.
class SceneCache {
public:
    static constexpr std::size_t budget = 96u << 20;

    const QImage* find(std::uint64_t key) const;
    const QImage& insert(std::uint64_t key, QImage image);
    std::size_t bytes() const { return bytes_; }

    // The coverage of rounded boxes and rings painted more than once, with a budget of its own.
    OutlineCoverage outlines;

private:
    std::unordered_map<std::uint64_t, QImage> images_;
    std::size_t bytes_ = 0;
};

// Rasterises into a premultiplied ARGB image; window units map to device pixels by `device_scale`.
// Layers group primitives and change no pixel. Without a cache of its caller's, the scene keeps its own.
// Glyphs are drawn from the faces of `fonts`, the text system that shaped the text; without one, none is.
class QPainterScene final : public Scene {
public:
    // Where a scene rasterising away from the text system (on another thread) finds the face of a font id.
    using FaceLookup = std::function<const text::FaceSource*(std::uint32_t font)>;

    QPainterScene(QImage& target, float device_scale, SceneCache* cache = nullptr,
                  const text::TextSystem* fonts = nullptr);
    QPainterScene(QImage& target, float device_scale, SceneCache* cache, FaceLookup faces);
    ~QPainterScene() override;

    // Device pixels per CSS pixel of the text drawn (the device scale times the zoom; the device scale
    // unless set), which chooses how glyphs are fitted to the pixels, as a browser at that device scale
    // does.
    void set_css_scale(float device_pixels_per_css_pixel);

    void push_layer(Rect) override {}
    void pop_layer() override {}
    void quad(const Quad& quad) override;
    void triangles(std::span<const Point> points, Hsla color) override;
    void drop_shadows(Rect bounds, const std::array<float, 4>& radii, std::span<const BoxShadow> shadows) override;
    void inset_shadows(Rect bounds, const std::array<float, 4>& radii, std::span<const BoxShadow> shadows) override;
    void image(Rect bounds, const std::array<float, 4>& radii, const images::SharedImage& image,
               const std::optional<Rect>& clip) override;
    void glyph(std::uint32_t font, std::uint32_t glyph, Point origin, float size, Hsla color) override;
    void emoji(std::uint32_t font, std::uint32_t glyph, Point origin, float size, float opacity) override;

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
