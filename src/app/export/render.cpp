#include "app/export/render.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include <QImage>
#include <QPixmap>
#include <QWidget>

#include "app/async/executor.h"
#include "app/async/timer.h"
#include "app/export/effect_schedule.h"
#include "app/export/snapshot.h"

namespace olvik::exports {

namespace {

constexpr const char* kReplaced = "the document was replaced during export";

}  // namespace

std::optional<design_core::Rect> capture_rect(const design_core::Document& document,
                                              const design_core::LayoutEngine& layout, design_core::NodeId node) {
    const design_core::LayoutBox* box = layout.get(node);
    if (box == nullptr) return std::nullopt;
    const design_core::Node* n = document.get(node);
    return n != nullptr && n->parent ? box->bounds : box->rect;
}

float export_scale(float requested, design_core::Rect rect) {
    // AD-HOC: a scale that is not a number would otherwise escape the clamp and reach the size limits alone
    // (81.92 for a 100-pixel layer); it counts as 1 before the limits.
    if (!std::isfinite(requested)) requested = 1;
    float s = std::clamp(requested, 0.1f, 8.0f);
    return std::fmin(s, std::fmin(8192 / std::max(rect.w, 1.0f), 8192 / std::max(rect.h, 1.0f)));
}

async::Task<design_core::Result<Rendered, std::string>> render(RenderSource source,
                                                               std::optional<design_core::NodeId> node, float scale,
                                                               bool alone) {
    using Outcome = design_core::Result<Rendered, std::string>;
    // Asked before the design is read and after every wait: a closed window or a quitting program ends
    // the render with its reason, before anything of the design is touched again.
    auto lost = [&]() -> std::optional<std::string> {
        if (auto why = async::unreachable(source.design.reach)) return why->message;
        return std::nullopt;
    };
    if (auto why = lost()) co_return Outcome(design_core::err(std::move(*why)));
    // The stamp.
    auto generation = [&] { return source.cache_generation ? source.cache_generation() : 0; };
    const std::uint64_t stamp = generation();
    // Wait for pictures, polling every 5 ms.
    while (source.images_pending && source.images_pending()) {
        co_await async::sleep_for(std::chrono::milliseconds(5));
        if (auto why = lost()) co_return Outcome(design_core::err(std::move(*why)));
        if (generation() != stamp) co_return Outcome(design_core::err(std::string(kReplaced)));
    }
    // The layer and its rectangle.
    const design_core::Document& document = source.design.document;
    const design_core::LayoutEngine& layout = source.design.layout;
    if (!node) {
        if (document.roots().empty()) co_return Outcome(design_core::err(std::string("the canvas is empty")));
        node = document.roots().front();
    }
    std::optional<design_core::Rect> rect = capture_rect(document, layout, *node);
    if (!rect) co_return Outcome(design_core::err(std::string("layer has no layout")));
    // The layer's effect images, exactly, at the requested scale.
    co_await effects::prepare(source.design, *node, scale);
    if (auto why = lost()) co_return Outcome(design_core::err(std::move(*why)));
    if (generation() != stamp) co_return Outcome(design_core::err(std::string(kReplaced)));
    // The region painted at the export scale, rasterised off the UI thread.
    float effective = export_scale(scale, *rect);
    SnapshotSource snapshot{document, layout, source.pictures, nullptr, &source.design.store, source.design.fonts};
    SnapshotOptions options;
    if (alone) options.node = *node;
    options.region = *rect;
    options.scale = effective;
    // NOTE: the layer is painted into a recording here, on the UI thread, where the document may be read;
    // the recording is rasterised and read back on the background executor, so a large picture never
    // stalls the UI thread.
    // The shader fills' frames are awaited first, at an animation time held until the paint is done.
    std::weak_ptr<const int> shaders_alive;
    if (source.pictures) {
        shaders_alive = source.pictures->shaders.liveness();
        source.pictures->shaders.hold_time(true);
    }
    auto release_time = [&] {
        if (source.pictures && !shaders_alive.expired()) source.pictures->shaders.hold_time(false);
    };
    co_await await_shader_frames(snapshot, options);
    if (auto why = lost()) {
        release_time();
        co_return Outcome(design_core::err(std::move(*why)));
    }
    if (generation() != stamp) {
        release_time();
        co_return Outcome(design_core::err(std::string(kReplaced)));
    }
    auto recorded = record_region(snapshot, options);
    release_time();
    if (!recorded.ok()) co_return Outcome(design_core::err(std::move(recorded).error()));
    auto raster = async::background(
        [recorded = std::make_shared<const RecordedRegion>(std::move(recorded).value())] { return rasterize(*recorded); });
    auto picture = co_await std::move(raster);
    if (auto why = lost()) co_return Outcome(design_core::err(std::move(*why)));
    if (!picture.ok()) co_return Outcome(design_core::err(std::move(picture).error()));
    co_return Outcome(Rendered{std::move(picture).value(), *rect, effective});
}

design_core::Result<RgbaImage, std::string> render_image(QWidget& window) {
    const QImage frame = window.grab().toImage().convertToFormat(QImage::Format_RGBA8888);
    if (frame.isNull() || frame.width() <= 0 || frame.height() <= 0) {
        return design_core::err(std::string("the window has no frame to read"));
    }
    RgbaImage picture = RgbaImage::blank(std::uint32_t(frame.width()), std::uint32_t(frame.height()));
    const std::size_t row = std::size_t(frame.width()) * 4;
    for (int y = 0; y < frame.height(); ++y) {
        std::memcpy(picture.pixels.data() + std::size_t(y) * row, frame.constScanLine(y), row);
    }
    return picture;
}

}  // namespace olvik::exports
