#include "app/canvas/canvas_view.h"

#include <chrono>
#include <memory>
#include <optional>

#include <QPointer>

#include "app/async/timer.h"
#include "app/effects/image_readiness.h"
#include "app/effects/schedule.h"
#include "app/paint/painter.h"
#include "app/workspace/reach.h"

namespace olvik::canvas {

namespace {

// The canvas task, started at the next turn of the event loop so that nothing renders inside the frame,
// with the readiness its effect keys read kept alive for as long as it runs.
async::Task<async::Done> after_the_frame(std::unique_ptr<effects::StoreReadiness> readiness,
                                         async::Task<async::Done> task) {
    co_await async::sleep_for(std::chrono::milliseconds(0));
    co_await std::move(task);
    readiness.reset();
    co_return async::Done{};
}

}  // namespace

CanvasView::CanvasView(EditorHandle editor, QWidget* parent) : QWidget(parent), editor_(std::move(editor)) {}

void CanvasView::paint_frame(paint::Scene& scene) {
    Editor& e = *editor_;
    e.ensure_layout();
    const Camera& camera = e.camera;
    paint::Painter painter(e.document, *e.layout, scene);
    painter.images = &e.images;
    painter.effects = &e.effects;
    painter.zoom = camera.zoom;
    painter.offset = paint::Point{camera.pan_x, camera.pan_y};
    painter.device_scale = float(devicePixelRatioF());
    painter.viewport = {-camera.pan_x / camera.zoom, -camera.pan_y / camera.zoom, float(width()) / camera.zoom,
                        float(height()) / camera.zoom};
    {
        Editor::Update update(e);
        for (design_core::NodeId root : e.document.roots()) painter.paint_node(root, 1.0f);
    }
    render_effects(window());
}

void CanvasView::render_effects(QWidget* window) {
    Editor& e = *editor_;
    auto readiness = std::make_unique<effects::StoreReadiness>(e.images);
    effects::EffectContext context(e.document, *e.layout, e.effects, readiness.get());
    context.fonts = &process_text_system();
    context.reach = workspace::reach_of(editor_, window);
    // After each request and at the end: the editor's views repaint, this one too while it is there.
    auto repaint = [weak = e.weak(), view = QPointer<CanvasView>(this)] {
        if (EditorHandle editor = weak.lock()) editor->notify();
        if (view) view->update();
    };
    std::optional<async::Task<async::Done>> task;
    {
        Editor::Update update(e);
        task = effects::render_effects(std::move(context), std::move(repaint));
    }
    if (task) after_the_frame(std::move(readiness), std::move(*task)).detach();
}

}  // namespace olvik::canvas
