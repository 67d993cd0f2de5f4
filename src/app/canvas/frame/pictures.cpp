#include "app/canvas/frame/pictures.h"

#include <QPainter>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "app/editor/editor.h"
#include "app/paint/painter.h"

namespace olvik::canvas {

namespace {

using Clock = std::chrono::steady_clock;

// Hands every primitive to the scene of the tile being painted, so that one painter paints all tiles of
// the frame. The content mask is handed over whole: masks are intersections, so the innermost one is all
// the target needs.
class TileScene final : public paint::Scene {
  public:
    void aim(paint::Scene* target) {
        unwind();
        target_ = target;
        mask_changed();
    }

    void push_layer(Rect bounds) override { target_->push_layer(bounds); }
    void pop_layer() override { target_->pop_layer(); }
    void quad(const paint::Quad& quad) override { target_->quad(quad); }
    void triangles(std::span<const paint::Point> points, paint::Hsla color) override {
        target_->triangles(points, color);
    }
    void drop_shadows(Rect bounds, const std::array<float, 4>& radii,
                      std::span<const paint::BoxShadow> shadows) override {
        target_->drop_shadows(bounds, radii, shadows);
    }
    void inset_shadows(Rect bounds, const std::array<float, 4>& radii,
                       std::span<const paint::BoxShadow> shadows) override {
        target_->inset_shadows(bounds, radii, shadows);
    }
    void image(Rect bounds, const std::array<float, 4>& radii, const images::SharedImage& image,
               const std::optional<Rect>& clip) override {
        target_->image(bounds, radii, image, clip);
    }
    void glyph(std::uint32_t font, std::uint32_t glyph, paint::Point origin, float size, paint::Hsla color) override {
        target_->glyph(font, glyph, origin, size, color);
    }
    void emoji(std::uint32_t font, std::uint32_t glyph, paint::Point origin, float size, float opacity) override {
        target_->emoji(font, glyph, origin, size, opacity);
    }

  protected:
    void mask_changed() override {
        if (!target_) return;
        unwind();
        if (std::optional<Rect> m = mask()) {
            target_->push_mask(*m);
            pushed_ = true;
        }
    }

  private:
    void unwind() {
        if (target_ && pushed_) target_->pop_mask();
        pushed_ = false;
    }

    paint::Scene* target_ = nullptr;
    bool pushed_ = false;
};

std::uint32_t bits(float f) { return std::bit_cast<std::uint32_t>(f); }

std::uint64_t mix(std::uint64_t h, std::uint64_t v) {
    h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    return h;
}

bool meets(Rect a, Rect b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

// A tile's pixels, not counting the rest of the rows of the picture it views.
std::size_t pixel_bytes(const QImage& image) { return std::size_t(image.width()) * std::size_t(image.height()) * 4; }

Rect grown(Rect r, float by) { return Rect{r.x - by, r.y - by, r.w + 2 * by, r.h + 2 * by}; }

// A length in pixels, none for anything else.
std::optional<float> pixels(const design_core::Dim* dim) {
    if (dim == nullptr || !dim->is(design_core::Dim::Kind::Px)) return std::nullopt;
    return dim->number();
}

// The frame that stands in for a canvas root with nothing to show yet: its rectangle in canvas units
// (the laid-out one, or else its place with its width and height where they are lengths in pixels) and
// its background colour. None for a root not displayed, without a background colour or of another size.
struct StandIn {
    Rect rect;
    design_core::Color color;
};
std::optional<StandIn> stand_in_of(const design_core::Document& document, NodeId root, std::optional<Rect> laid_out) {
    const design_core::Node* node = document.get(root);
    if (node == nullptr) return std::nullopt;
    const design_core::Style& style = node->style;
    if (const design_core::Display* display = style.display(); display && *display == design_core::Display::None)
        return std::nullopt;
    const design_core::Color* color = style.background_color();
    if (color == nullptr || !(color->a > 0)) return std::nullopt;
    if (laid_out) return StandIn{*laid_out, *color};
    std::optional<float> w = pixels(style.width()), h = pixels(style.height());
    if (!w || !h) return std::nullopt;
    // A content box grows by its padding.
    if (const design_core::BoxSizing* sizing = style.box_sizing();
        sizing && *sizing == design_core::BoxSizing::ContentBox) {
        *w += pixels(style.padding_left()).value_or(0) + pixels(style.padding_right()).value_or(0);
        *h += pixels(style.padding_top()).value_or(0) + pixels(style.padding_bottom()).value_or(0);
    }
    const design_core::Point at = document.root_position(root);
    return StandIn{Rect{at.x, at.y, *w, *h}, *color};
}

// The place of a layer on the device grid along one axis: the whole device pixel its anchor falls in and
// the anchor's phase inside it in 1/4096 of a pixel (a finer step than any anti-aliasing resolves).
struct Grid {
    double origin = 0;  // device pixel of the window
    std::uint16_t phase = 0;

    static Grid of(double device) {
        double whole = std::floor(device);
        double phase = std::round((device - whole) * 4096);
        if (phase >= 4096) {
            whole += 1;
            phase = 0;
        }
        return Grid{whole, std::uint16_t(phase)};
    }
    double anchor() const { return phase / 4096.0; }
};

}  // namespace

Pictures::Pictures() = default;
Pictures::~Pictures() = default;

void Pictures::clear() {
    tiles_.clear();
    provisional_ = 0;
    layers_.clear();
    shown_.clear();  // what it held would keep their pictures alive
    bytes_ = 0;
}

void Pictures::follow(const Editor& editor, NodeId root) {
    Layer& layer = layers_[root.value];
    layer.used = frame_;
    const std::vector<Rect> damage = layer.damage.follow(editor.document, *editor.layout, root);
    if (!damage.empty()) drop_tiles(root, damage);
}

std::map<Pictures::Key, Pictures::Tile>::iterator Pictures::erase(std::map<Key, Tile>::iterator it) {
    bytes_ -= pixel_bytes(it->second.image);
    if (it->first.provisional) --provisional_;
    return tiles_.erase(it);
}

void Pictures::drop_tiles(NodeId root, const std::vector<Rect>& damage) {
    for (auto it = tiles_.lower_bound(Key{root.value, std::numeric_limits<std::int32_t>::min()});
         it != tiles_.end() && it->first.node == root.value;) {
        const Rect r = it->second.canvas;
        const bool hit = std::any_of(damage.begin(), damage.end(), [&](Rect d) {
            // Damage is relative to the top-level node, as the tile's rectangle is.
            return meets(grown(d, 1), r);
        });
        if (hit) {
            it = erase(it);
        } else {
            ++it;
        }
    }
}

Pictures::Counts Pictures::paint(QPainter& out, Editor& editor, const FrameView& view, QColor canvas) {
    ++frame_;
    Counts counts;
    shown_.clear();
    shown_canvas_ = canvas;
    const design_core::Document& document = editor.document;
    const design_core::LayoutEngine& layout = *editor.layout;
    const std::uint64_t stores = mix(mix(mix(layout.epoch(), editor.images.generation), editor.effects.generation),
                                     editor.images.shaders.generation());
    const double s = view.scale, z = view.zoom, zs = z * s;
    const double screen_w = double(view.width) * s, screen_h = double(view.height) * s;
    // A camera that is not a number shows the canvas colour only.
    if (!(zs > 0) || !std::isfinite(zs) || !std::isfinite(view.pan_x) || !std::isfinite(view.pan_y)) {
        last_ = counts;
        return counts;
    }
    const Clock::time_point deadline = Clock::now() + budget;
    bool painted_one = false;
    // A stand-in is one pixel of the background colour drawn over the frame's rectangle, so that the last
    // frame's list repeats it.
    auto stand_in = [&](NodeId root, std::optional<Rect> laid_out) {
        const std::optional<StandIn> frame = stand_in_of(document, root, laid_out);
        if (!frame || !(frame->rect.w > 0) || !(frame->rect.h > 0)) return;
        const QRectF target(view.pan_x + double(frame->rect.x) * z, view.pan_y + double(frame->rect.y) * z,
                            double(frame->rect.w) * z, double(frame->rect.h) * z);
        if (!target.intersects(QRectF(0, 0, view.width, view.height))) return;
        QImage pixel(1, 1, QImage::Format_ARGB32_Premultiplied);
        pixel.fill(QColor::fromRgbF(frame->color.r, frame->color.g, frame->color.b, frame->color.a));
        out.drawImage(target, pixel);
        shown_.push_back(Draw{target, pixel, nullptr});
        ++counts.stand_ins;
    };

    TileScene scene;
    paint::Painter painter(document, layout, scene);
    painter.images = &editor.images;
    painter.effects = &editor.effects;
    painter.zoom = view.zoom;
    painter.device_scale = view.scale;
    painter.moving = view.moving;
    painter.defer_vectors = true;
    painter.lists = &lists_;

    out.save();
    // Scaled tiles are only drawn while the camera moves, and exact ones follow: speed before smoothness.
    out.setRenderHint(QPainter::SmoothPixmapTransform, false);
    for (NodeId root : document.roots()) {
        const design_core::LayoutBox* box = layout.get(root);
        if (!box) {
            if (layout.waiting()) stand_in(root, std::nullopt);
            continue;
        }
        const Rect b = box->bounds;
        if (!(b.w > 0) || !(b.h > 0)) continue;
        const Grid gx = Grid::of(view.pan_x * s + double(box->rect.x) * zs);
        const Grid gy = Grid::of(view.pan_y * s + double(box->rect.y) * zs);
        // The painted area in device pixels from the grid origin, two pixels wider for anti-aliasing.
        const double left = gx.anchor() + double(b.x - box->rect.x) * zs - 2;
        const double right = gx.anchor() + double(b.x + b.w - box->rect.x) * zs + 2;
        const double top = gy.anchor() + double(b.y - box->rect.y) * zs - 2;
        const double bottom = gy.anchor() + double(b.y + b.h - box->rect.y) * zs + 2;
        const double vis_left = std::max(left, -gx.origin), vis_right = std::min(right, screen_w - gx.origin);
        const double vis_top = std::max(top, -gy.origin), vis_bottom = std::min(bottom, screen_h - gy.origin);
        if (!(vis_left < vis_right) || !(vis_top < vis_bottom)) continue;
        // Only what is seen is compared with what was last seen: a layer out of sight catches up when it
        // comes back, before any of its kept tiles is drawn.
        follow(editor, root);
        const int c0 = int(std::floor(vis_left / tile_size)), c1 = int(std::ceil(vis_right / tile_size)) - 1;
        const int r0 = int(std::floor(vis_top / tile_size)), r1 = int(std::ceil(vis_bottom / tile_size)) - 1;

        struct Wanted {
            Key key;
            int x0, y0, x1, y1;  // inside the tile square
            Tile* tile = nullptr;
            bool made = false;
        };
        std::vector<Wanted> wanted;
        std::vector<std::size_t> missing;
        for (int r = r0; r <= r1; ++r) {
            for (int c = c0; c <= c1; ++c) {
                Wanted w;
                w.key = Key{root.value, c, r, bits(view.zoom), bits(view.scale), gx.phase, gy.phase, stores};
                w.x0 = int(std::max(0.0, std::floor(left - double(c) * tile_size)));
                w.x1 = int(std::min(double(tile_size), std::ceil(right - double(c) * tile_size)));
                w.y0 = int(std::max(0.0, std::floor(top - double(r) * tile_size)));
                w.y1 = int(std::min(double(tile_size), std::ceil(bottom - double(r) * tile_size)));
                if (w.x1 <= w.x0 || w.y1 <= w.y0) continue;
                // A kept tile that covers what is wanted: the exact one, or while the camera moves the
                // provisional one; a tile that does not cover it any more goes.
                auto kept = [&](const Key& key) -> Tile* {
                    auto found = tiles_.find(key);
                    if (found == tiles_.end()) return nullptr;
                    const Tile& t = found->second;
                    if (t.x0 <= w.x0 && t.y0 <= w.y0 && t.x0 + t.image.width() >= w.x1 &&
                        t.y0 + t.image.height() >= w.y1)
                        return &found->second;
                    erase(found);
                    return nullptr;
                };
                w.tile = kept(w.key);
                if (view.moving && !w.tile) {
                    w.key.provisional = true;
                    w.tile = kept(w.key);
                }
                if (!w.tile) missing.push_back(wanted.size());
                wanted.push_back(w);
            }
        }
        bool complete = true;
        // Past the budget the layers left are scaled from kept tiles, but each frame paints at least one, so
        // a slow or busy machine still sharpens the view while the camera moves.
        if (!missing.empty() && view.moving && painted_one && Clock::now() > deadline) {
            complete = false;
        } else if (!missing.empty()) {
            // The missing tiles in one pass over the layer: one picture over all of them, cut into tiles.
            // Its place is in device pixels from the grid origin.
            std::int64_t ux0 = std::numeric_limits<std::int64_t>::max(), uy0 = ux0;
            std::int64_t ux1 = std::numeric_limits<std::int64_t>::min(), uy1 = ux1;
            for (std::size_t i : missing) {
                const Wanted& w = wanted[i];
                ux0 = std::min<std::int64_t>(ux0, std::int64_t(w.key.column) * tile_size + w.x0);
                uy0 = std::min<std::int64_t>(uy0, std::int64_t(w.key.row) * tile_size + w.y0);
                ux1 = std::max<std::int64_t>(ux1, std::int64_t(w.key.column) * tile_size + w.x1);
                uy1 = std::max<std::int64_t>(uy1, std::int64_t(w.key.row) * tile_size + w.y1);
            }
            // The tiles are views of this one picture, which lives as long as any of them.
            auto sheet = std::make_shared<QImage>(int(ux1 - ux0), int(uy1 - uy0), QImage::Format_ARGB32_Premultiplied);
            QImage& whole = *sheet;
            whole.fill(Qt::transparent);
            // The layer's anchor lands at its phase less the picture's place.
            const double dx = gx.anchor() - double(ux0), dy = gy.anchor() - double(uy0);
            painter.origin = paint::Point{float(dx / s - box->rect.x * z), float(dy / s - box->rect.y * z)};
            painter.viewport = grown(Rect{float(box->rect.x - dx / zs), float(box->rect.y - dy / zs),
                                          float(whole.width() / zs), float(whole.height() / zs)},
                                     float(1 / z));
            {
                paint::QPainterScene target(whole, view.scale, &scene_cache_, &process_text_system());
                target.set_css_scale(float(view.scale * view.zoom));
                scene.aim(&target);
                painter.paint_node(root, 1.0f);
                scene.aim(nullptr);
            }
            painted_one = true;
            for (std::size_t i : missing) {
                Wanted& w = wanted[i];
                const std::int64_t tx = std::int64_t(w.key.column) * tile_size + w.x0;
                const std::int64_t ty = std::int64_t(w.key.row) * tile_size + w.y0;
                Tile made;
                made.sheet = sheet;
                const uchar* corner = whole.constBits() + std::ptrdiff_t(ty - uy0) * whole.bytesPerLine() +
                                      std::ptrdiff_t(tx - ux0) * 4;
                made.image = QImage(corner, w.x1 - w.x0, w.y1 - w.y0, whole.bytesPerLine(),
                                    QImage::Format_ARGB32_Premultiplied);
                // The scene maps window units to device pixels itself: the ratio is set after painting.
                made.image.setDevicePixelRatio(s);
                made.x0 = w.x0;
                made.y0 = w.y0;
                // The canvas rectangle the tile covers, relative to the layer's anchor.
                made.canvas = Rect{float((double(tx) - gx.anchor()) / zs), float((double(ty) - gy.anchor()) / zs),
                                   float((w.x1 - w.x0) / zs), float((w.y1 - w.y0) / zs)};
                bytes_ += pixel_bytes(made.image);
                auto [placed, added] = tiles_.insert_or_assign(w.key, std::move(made));
                if (added && w.key.provisional) ++provisional_;
                w.tile = &placed->second;
                w.made = true;
                ++counts.made;
            }
        }
        if (complete) {
            for (const Wanted& w : wanted) {
                w.tile->used = frame_;
                const QImage& image = w.tile->image;
                const QRectF target((gx.origin + double(w.key.column) * tile_size + w.tile->x0) / s,
                                    (gy.origin + double(w.key.row) * tile_size + w.tile->y0) / s, image.width() / s,
                                    image.height() / s);
                out.drawImage(target.topLeft(), image);
                shown_.push_back(Draw{target, image, w.tile->sheet});
                if (!w.made) ++counts.reused;
                if (w.key.provisional) ++counts.provisional;
            }
            continue;
        }
        // Not all exact tiles are there while the camera moves: the kept zoom nearest to this one, scaled.
        counts.incomplete = true;
        for (const Wanted& w : wanted) {
            if (w.tile) w.tile->used = frame_;  // made this frame: kept for the next
        }
        std::optional<std::uint32_t> nearest;
        double best = std::numeric_limits<double>::infinity();
        for (auto it = tiles_.lower_bound(Key{root.value, std::numeric_limits<std::int32_t>::min()});
             it != tiles_.end() && it->first.node == root.value; ++it) {
            if (it->first.stores != stores || it->first.scale != bits(view.scale)) continue;
            const double d = std::abs(std::log(double(std::bit_cast<float>(it->first.zoom)) / z));
            if (d < best) {
                best = d;
                nearest = it->first.zoom;
            }
        }
        if (!nearest) {
            stand_in(root, box->rect);
            continue;
        }
        const Key* phase_of = nullptr;
        for (auto it = tiles_.lower_bound(Key{root.value, std::numeric_limits<std::int32_t>::min()});
             it != tiles_.end() && it->first.node == root.value; ++it) {
            const Key& k = it->first;
            if (k.stores != stores || k.scale != bits(view.scale) || k.zoom != *nearest) continue;
            // One phase of that zoom: tiles of two phases would overlap.
            if (!phase_of) phase_of = &k;
            if (k.phase_x != phase_of->phase_x || k.phase_y != phase_of->phase_y ||
                k.provisional != phase_of->provisional)
                continue;
            Tile& t = it->second;
            const QRectF target((view.pan_x + (box->rect.x + t.canvas.x) * z), (view.pan_y + (box->rect.y + t.canvas.y) * z),
                                t.canvas.w * z, t.canvas.h * z);
            if (target.right() < 0 || target.bottom() < 0 || target.left() > view.width || target.top() > view.height)
                continue;
            t.used = frame_;
            out.drawImage(target, t.image);
            shown_.push_back(Draw{target, t.image, t.sheet});
            ++counts.scaled;
            if (k.provisional) ++counts.provisional;
        }
    }
    out.restore();
    // A settled camera: every tile it showed is exact, and the provisional ones are of no more use.
    if (!view.moving && provisional_ > 0) {
        for (auto it = tiles_.begin(); it != tiles_.end();) it = it->first.provisional ? erase(it) : std::next(it);
    }
    trim();
    // Layers long out of sight or off the page are forgotten with their tiles, which nothing could tell
    // stale any more.
    for (auto it = layers_.begin(); it != layers_.end();) {
        if (it->second.used + 600 < frame_) {
            drop_tiles(NodeId{it->first}, {Rect{-1e30f, -1e30f, 2e30f, 2e30f}});
            it = layers_.erase(it);
        } else {
            ++it;
        }
    }
    last_ = counts;
    return counts;
}

void Pictures::paint_direct(QPainter& out, Editor& editor, const FrameView& view, QColor canvas) {
    const double s = view.scale;
    QImage frame(int(std::ceil(view.width * s)), int(std::ceil(view.height * s)), QImage::Format_ARGB32_Premultiplied);
    frame.fill(canvas);
    {
        paint::QPainterScene scene(frame, view.scale, &scene_cache_, &process_text_system());
        scene.set_css_scale(float(view.scale * view.zoom));
        paint::Painter painter(editor.document, *editor.layout, scene);
        painter.images = &editor.images;
        painter.effects = &editor.effects;
        painter.zoom = view.zoom;
        painter.offset = paint::Point{view.pan_x, view.pan_y};
        painter.device_scale = view.scale;
        painter.moving = view.moving;
        painter.defer_vectors = true;
        painter.lists = &lists_;
        painter.viewport = Rect{-view.pan_x / view.zoom, -view.pan_y / view.zoom, view.width / view.zoom,
                                view.height / view.zoom};
        for (NodeId root : editor.document.roots()) painter.paint_node(root, 1.0f);
    }
    frame.setDevicePixelRatio(s);
    out.drawImage(QPointF(0, 0), frame);
    shown_.clear();
    shown_canvas_ = canvas;
    shown_.push_back(Draw{QRectF(0, 0, view.width, view.height), frame, nullptr});
}

void Pictures::paint_last(QPainter& out) const {
    out.fillRect(out.viewport(), shown_canvas_);
    for (const Draw& draw : shown_) {
        if (draw.target.size() * 1.0 == QSizeF(draw.image.size()) / draw.image.devicePixelRatio()) {
            out.drawImage(draw.target.topLeft(), draw.image);
        } else {
            out.drawImage(draw.target, draw.image);
        }
    }
}

void Pictures::trim() {
    if (bytes_ <= memory_budget) return;
    std::vector<std::pair<std::uint64_t, Key>> order;
    order.reserve(tiles_.size());
    for (const auto& [key, tile] : tiles_) {
        if (tile.used != frame_) order.emplace_back(tile.used, key);
    }
    std::sort(order.begin(), order.end());
    for (const auto& [used, key] : order) {
        if (bytes_ <= memory_budget) break;
        erase(tiles_.find(key));
    }
}

}  // namespace olvik::canvas
