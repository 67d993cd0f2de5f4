/*
 * Paints a region of a design into straight RGBA without a window, in two halves. record_region
 * runs the painter into a list of drawing operations and gathers the font faces they use;
 * rasterize replays that list into a QImage, needing only the recording and an optional cache.
 * render_region chains the two. await_shader_frames can run beforehand, so that shader answers are
 * waited for without blocking and delivered to the store before the real paint. The image and
 * shader stores are the shared state: their paint modes are switched on for one pass and off again
 * after it.
 */
#include "app/export/snapshot.h"

#include <QImage>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <type_traits>
#include <variant>

#include "app/async/timer.h"
#include "app/disk/disk.h"
#include "app/paint/painter.h"
#include "app/paint/scene.h"
#include "images/data_url.h"
#include "images/decode.h"
#include "images/image_store.h"

namespace olvik::exports {

namespace {

std::string no_window(const std::string& why) { return "could not open an offscreen window: " + why; }

// A premultiplied channel made straight under alpha `a` (1..254): c × 255 / a, rounded, at most 255.
std::uint8_t straight(unsigned c, unsigned a) { return std::uint8_t(std::min((c * 255u + a / 2) / a, 255u)); }

}  // namespace

// Settles the pictures that a paint asked for and did not find, blocking while it reads and
// decodes. True means at least one was decoded, so painting again will show more; failures alone
// do not count.
bool load_wanted_images(images::ImageStore& store) {
    bool loaded = false;
    for (const std::string& source : store.take_wanted()) {
        std::optional<images::ImageSource> where = store.request(source);
        if (!where) continue;
        // Starts as an error because the result type needs a value before the switch picks the
        // source.
        design_core::Result<images::Bytes, std::string> bytes = design_core::err(std::string("no bytes"));
        images::SharedBytes kept;
        switch (where->kind) {
            case images::ImageSource::Kind::Bytes:
                // `kept` is set only for sources already held in memory, and goes back to the
                // store with the result; a null pointer becomes the "no bytes" error.
                kept = where->bytes;
                bytes = kept ? design_core::Result<images::Bytes, std::string>(*kept)
                             : design_core::err(std::string("no bytes"));
                break;
            case images::ImageSource::Kind::Data: bytes = images::decode_data_url(where->text); break;
            // Reads at most 256 × 2^20 = 268,435,456 bytes.
            case images::ImageSource::Kind::Path: bytes = file::read_bounded(where->text, 256ull << 20); break;
            case images::ImageSource::Kind::Http:
                bytes = design_core::err(std::string("web pictures are not loaded for a snapshot"));
                break;
        }
        design_core::Result<std::pair<images::SharedImage, images::NaturalSize>, std::string> result =
            design_core::err(std::string());
        if (bytes.ok()) {
            auto decoded = images::decode(bytes.value());
            if (decoded.ok()) {
                result = std::pair{decoded.value().image, decoded.value().natural};
                loaded = true;
            } else {
                result = design_core::err(decoded.error());
            }
        } else {
            result = design_core::err(bytes.error());
        }
        // Success and failure both end here, so each source that was requested is also finished.
        store.finish_with_source(source, std::move(result), kept);
    }
    return loaded;
}

// Gathers the shader requests of one paint, polls for the answers, then delivers them. `source`
// and `options` are references, read only before the first wait, so they must be valid when the
// body starts.
async::Task<async::Done> await_shader_frames(const SnapshotSource& source, const SnapshotOptions& options,
                                             float window_scale) {
    // With neither store, record_region would paint into a private one that is gone when it
    // returns, leaving nothing to deliver answers to.
    if (source.shaders == nullptr && source.images == nullptr) co_return async::Done{};
    // The same choice of store as in record_region, so the answers land where the later paint
    // looks for them.
    images::ShaderStore& shaders = source.shaders != nullptr ? *source.shaders : source.images->shaders;
    // A paint that only gathers: each fill's reply job leaves at once, at the held time.
    shaders.set_gathering(true);
    (void)record_region(source, options, window_scale);
    // The recording is thrown away; only the requests it left in the store matter. A size that
    // record_region refuses paints nothing and is not reported here.
    shaders.set_gathering(false);
    std::vector<images::ShaderStore::Awaited> awaited = shaders.take_awaited();
    if (awaited.empty()) co_return async::Done{};
    // Hold the store's answers apart from the store, which may go while this waits.
    const auto deadline = std::chrono::steady_clock::now() + shader_reply_limit;
    // Looks only at the replies held in `awaited`, so polling never touches the store.
    auto all_answered = [&] {
        return std::all_of(awaited.begin(), awaited.end(),
                           [](const images::ShaderStore::Awaited& a) { return a.reply->answered(); });
    };
    // Expires when the store goes. It is checked right after each sleep, before `shaders` is used
    // again; after the last check nothing suspends, so the reference stays valid through the
    // delivery.
    std::weak_ptr<const int> alive = shaders.liveness();
    while (!all_answered() && std::chrono::steady_clock::now() < deadline) {
        co_await async::sleep_for(std::chrono::milliseconds(2));
        if (alive.expired()) co_return async::Done{};
    }
    // Reached when all have answered or the deadline has passed. Answers that came are delivered
    // even if others are missing.
    for (const images::ShaderStore::Awaited& a : awaited) {
        if (std::optional<images::ShaderResult> answer = a.reply->try_take()) {
            shaders.deliver(a, std::move(*answer));
        } else {
            shaders.leave_out(a.node);
        }
    }
    co_return async::Done{};
}

// Works in place on pixels whose colours were multiplied by alpha; a second run over the same
// image would brighten it wrongly.
void unpremultiply(RgbaImage& image) {
    // The smaller of the buffer and the stated size, so a short buffer is not overrun. Widening to
    // size_t first keeps the product out of 32-bit arithmetic.
    std::size_t count = std::min(image.pixels.size(), std::size_t(image.width) * image.height * 4);
    for (std::size_t i = 0; i + 3 < count; i += 4) {
        unsigned a = image.pixels[i + 3];
        // Alpha 0 has no colour to recover and would divide by zero; alpha 255 is straight
        // already.
        if (a == 0 || a == 255) continue;
        // A channel of 64 under alpha 128 becomes (64 × 255 + 64) / 128 = 128.
        for (int c = 0; c < 3; ++c) image.pixels[i + c] = straight(image.pixels[i + c], a);
    }
}

// Fails only on the picture's size; after that it paints, loads pictures if the store is its own,
// and reads the faces. The result can be rasterized without the document or the layout.
design_core::Result<RecordedRegion, std::string> record_region(const SnapshotSource& source,
                                                              const SnapshotOptions& options, float window_scale) {
    // The picture's size in logical pixels.
    auto logical = [&](float extent) -> double {
        // Rounds up to whole logical pixels before the device size is worked out: 101 units at
        // scale 1 and window scale 2 give 50.5, so 51 logical and 102 device pixels. An empty
        // region still gets one pixel.
        double size = std::ceil(double(extent) * options.scale / window_scale);
        return std::max(size, 1.0);
    };
    double logical_w = logical(options.region.w), logical_h = logical(options.region.h);
    double device_w = std::ceil(logical_w * window_scale), device_h = std::ceil(logical_h * window_scale);
    constexpr double kLargest = 32768;
    // Must come before the limit, since NaN compares false there and would pass. `!(window_scale >
    // 0)` catches zero, negative and NaN alike.
    if (!std::isfinite(device_w) || !std::isfinite(device_h) || !(window_scale > 0)) {
        return design_core::err(no_window("the picture's size is not a finite number"));
    }
    // This bound also keeps the casts to int below in range.
    if (device_w > kLargest || device_h > kLargest) {
        return design_core::err(no_window("the picture is larger than 32768 pixels on a side"));
    }
    // A transparent target in place of a hidden window.
    RecordedRegion recorded;
    recorded.width = int(device_w);
    recorded.height = int(device_h);
    recorded.window_scale = window_scale;
    recorded.css_scale = options.scale;
    std::unique_ptr<images::ImageStore> own_store;
    images::ImageStore* store = source.images;
    if (store == nullptr) {
        own_store = std::make_unique<images::ImageStore>();
        store = own_store.get();
    }
    images::ShaderStore& shaders = source.shaders != nullptr ? *source.shaders : store->shaders;
    // May run twice, so it clears the operations first; the second paint replaces the first
    // instead of adding to it.
    auto paint_once = [&] {
        // The snapshot paint: the painter with the region as its culling rectangle.
        recorded.scene.ops.clear();
        paint::Painter painter(source.document, source.layout, recorded.scene);
        painter.images = store;
        painter.shaders = &shaders;
        // Isolation needs a node to isolate; without one the flag has no effect.
        if (options.isolate && options.node) painter.effect_root = options.node;
        painter.glyphs_only = options.stop_at;
        painter.effects = source.effects;
        painter.snapshot = true;
        // Deferred only with a caller's store, because the private one is destroyed when this
        // function returns.
        painter.defer_vectors = options.defer_vectors && !own_store;
        painter.viewport = options.region;
        painter.origin = paint::Point{0, 0};
        // Zoom times the device scale gives the requested scale: 3 at window scale 2 is a zoom of
        // 1.5. The offset then brings the region's corner to the origin, so x = 40 is shifted by
        // -60.
        painter.zoom = options.scale / window_scale;
        painter.offset = paint::Point{-options.region.x * painter.zoom, -options.region.y * painter.zoom};
        painter.device_scale = window_scale;
        if (options.node) {
            painter.paint_node(*options.node, 1.0f);
        } else {
            for (design_core::NodeId root : source.document.roots()) painter.paint_node(root, 1.0f);
        }
    };
    // Shader fills are rendered while the paint waits, each miss at most a bounded time.
    shaders.set_synchronous(true);
    paint_once();
    // With a private store the first paint finds out which pictures are needed, and a second one
    // draws them. A caller's store is left as it is, its loading being the caller's business.
    if (own_store && load_wanted_images(*store)) paint_once();
    // Switched back because the shader store may belong to the caller and serve other paints.
    shaders.set_synchronous(false);
    // The faces are read here, on the text system's thread, so that the rasteriser needs no text system.
    if (source.fonts != nullptr) {
        // Only glyphs and emoji name a font, and each font is stored once. A face that cannot be
        // had is left out, and rasterize's lookup then returns null for it.
        for (const paint::RecordingScene::Op& op : recorded.scene.ops) {
            std::uint32_t font = 0;
            if (const auto* glyph = std::get_if<paint::RecordingScene::Glyph>(&op)) {
                font = glyph->font;
            } else if (const auto* emoji = std::get_if<paint::RecordingScene::Emoji>(&op)) {
                font = emoji->font;
            } else {
                continue;
            }
            if (recorded.faces.contains(font)) continue;
            if (std::optional<text::FaceSource> face = source.fonts->face_source(font)) recorded.faces.emplace(font, std::move(*face));
        }
    }
    return recorded;
}

// Replays the operations in recorded order, since later ones paint over earlier ones. The
// recording is only read, so it can be replayed again.
design_core::Result<RgbaImage, std::string> rasterize(const RecordedRegion& recorded, paint::SceneCache* cache) {
    // A transparent target in place of a hidden window.
    QImage target(recorded.width, recorded.height, QImage::Format_ARGB32_Premultiplied);
    // QImage reports a failed allocation as a null image, not as an exception.
    if (target.isNull()) return design_core::err(no_window("out of memory for the picture"));
    target.fill(Qt::transparent);
    // Declared outside the block so that it outlives the scene that points to it.
    paint::SceneCache own_cache;
    {
        // The scene lives in its own block so that it is finished before the pixels are read back.
        // The lookup returns pointers into `recorded`, which must stay in place meanwhile.
        paint::QPainterScene scene(target, recorded.window_scale, cache ? cache : &own_cache,
                                   [&recorded](std::uint32_t font) -> const text::FaceSource* {
                                       auto found = recorded.faces.find(font);
                                       return found == recorded.faces.end() ? nullptr : &found->second;
                                   });
        scene.set_css_scale(recorded.css_scale);
        std::optional<paint::Rect> mask;
        // Keeps at most one mask pushed and touches the scene only on a change: masks A, A, B,
        // none give push A, nothing, pop and push B, pop.
        auto masked = [&](const std::optional<paint::Rect>& wanted) {
            if (wanted == mask) return;
            if (mask) scene.pop_mask();
            if (wanted) scene.push_mask(*wanted);
            mask = wanted;
        };
        using Recording = paint::RecordingScene;
        for (const Recording::Op& op : recorded.scene.ops) {
            std::visit(
                [&](const auto& item) {
                    using T = std::decay_t<decltype(item)>;
                    if constexpr (std::is_same_v<T, Recording::Layer>) {
                        masked(item.mask);
                        scene.push_layer(item.bounds);
                    } else if constexpr (std::is_same_v<T, Recording::LayerEnd>) {
                        scene.pop_layer();
                    } else if constexpr (std::is_same_v<T, Recording::MaskedQuad>) {
                        masked(item.mask);
                        scene.quad(item.quad);
                    } else if constexpr (std::is_same_v<T, Recording::Triangles>) {
                        masked(item.mask);
                        scene.triangles(item.points, item.color);
                    } else if constexpr (std::is_same_v<T, Recording::Shadows>) {
                        masked(item.mask);
                        if (item.inset) {
                            scene.inset_shadows(item.bounds, item.radii, item.shadows);
                        } else {
                            scene.drop_shadows(item.bounds, item.radii, item.shadows);
                        }
                    } else if constexpr (std::is_same_v<T, Recording::Glyph>) {
                        masked(item.mask);
                        scene.glyph(item.font, item.glyph, item.origin, item.size, item.color);
                    } else if constexpr (std::is_same_v<T, Recording::Emoji>) {
                        masked(item.mask);
                        scene.emoji(item.font, item.glyph, item.origin, item.size, item.opacity);
                    } else {
                        // An operation type added to the recording stops the build here until it
                        // has a branch of its own.
                        static_assert(std::is_same_v<T, Recording::Image>);
                        masked(item.mask);
                        scene.image(item.bounds, item.radii, item.image, item.clip);
                    }
                },
                op);
        }
        // Takes off a mask left by the last operation, so pushes and pops balance before the scene
        // ends.
        masked(std::nullopt);
    }
    // Read back (premultiplied, 0xAARRGGBB words) as straight RGBA, in one pass.
    const int width = target.width(), height = target.height();
    RgbaImage picture = RgbaImage::blank(std::uint32_t(width), std::uint32_t(height));
    for (int y = 0; y < height; ++y) {
        // Rows are fetched one by one because a QImage may pad them, while the output rows are
        // packed at four bytes a pixel.
        const auto* row = reinterpret_cast<const QRgb*>(target.constScanLine(y));
        std::uint8_t* out = &picture.pixels[std::size_t(y) * picture.width * 4];
        for (int x = 0; x < width; ++x) {
            const QRgb p = row[x];
            const unsigned a = qAlpha(p);
            if (a == 0) continue;  // the picture starts transparent
            std::uint8_t* o = out + 4 * x;
            o[3] = std::uint8_t(a);
            // Opaque pixels are copied as they are, which skips the division and keeps `straight`
            // within its alpha range of 1 to 254.
            if (a == 255) {
                o[0] = std::uint8_t(qRed(p));
                o[1] = std::uint8_t(qGreen(p));
                o[2] = std::uint8_t(qBlue(p));
                continue;
            }
            o[0] = straight(qRed(p), a);
            o[1] = straight(qGreen(p), a);
            o[2] = straight(qBlue(p), a);
        }
    }
    return picture;
}


// Does both halves in one call on the caller's thread, including any wait for shader fills. A
// recording error is passed on unchanged, and a null cache makes rasterize use a temporary one.
design_core::Result<RgbaImage, std::string> render_region(const SnapshotSource& source, const SnapshotOptions& options,
                                                          float window_scale) {
    auto recorded = record_region(source, options, window_scale);
    if (!recorded.ok()) return design_core::err(std::move(recorded).error());
    return rasterize(recorded.value(), source.cache);
}

}  // namespace olvik::exports
