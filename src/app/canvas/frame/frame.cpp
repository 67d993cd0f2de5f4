// The frame of the canvas: everything one paint of the widget does, in order, on the UI thread. Nothing
// here blocks: pictures, effect images and shader fills are only asked for, and arrive in later frames.

#include <QPainter>
#include <QPaintEvent>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>

#include "app/async/task_target.h"
#include "app/async/timer.h"
#include "app/canvas/canvas_view.h"
#include "app/canvas/frame/overlays.h"
#include "app/canvas/frame/pictures.h"
#include "app/canvas/text/text_input.h"
#include "app/effects/image_readiness.h"
#include "app/images/vector_jobs.h"
#include "app/export/effect_schedule.h"
#include "app/look/palette.h"
#include "app/paint/painter.h"

namespace olvik::canvas {

namespace {

using namespace std::chrono_literals;

// The time after a zoom change during which frames follow by themselves.
constexpr auto camera_settle = 180ms;

// The share of a frame that lays out the next slice of a large design shown in view first.
constexpr float layout_slice_ms = 10;

// The canvas task, started at the next turn of the event loop so that nothing renders inside the frame,
// with the readiness its effect keys read kept alive for as long as it runs.
async::Task<async::Done> after_the_frame(std::unique_ptr<effects::StoreReadiness> readiness,
                                         async::Task<async::Done> task) {
    co_await async::sleep_for(std::chrono::milliseconds(0));
    co_await std::move(task);
    readiness.reset();
    co_return async::Done{};
}

QColor qcolor(const paint::Hsla& c) { return QColor::fromHslF(c.h, c.s, c.l, c.a); }

float ms_since(std::chrono::steady_clock::time_point t0) {
    return float(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
}

}  // namespace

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
    context.shaders = &e.images.shaders;
    context.image_store = &e.images;
    context.reach = async::reach_of(editor_, window);
    // After each request and at the end: the editor's views repaint, this one too while it is there.
    auto repaint = [weak = e.weak(), view = QPointer<CanvasView>(this)] {
        if (EditorHandle editor = weak.lock()) editor->notify();
        if (view) view->request_frame();
    };
    std::optional<async::Task<async::Done>> task;
    {
        Editor::Update update(e);
        task = effects::render_effects(std::move(context), std::move(repaint));
    }
    if (task) after_the_frame(std::move(readiness), std::move(*task)).detach();
}

void CanvasView::request_frame() {
    if (frame_timer_) return;
    async::Clock& clock = async::clock();
    std::chrono::milliseconds delay{0};
    if (last_frame_at_) {
        const auto since = clock.now() - *last_frame_at_;
        if (since < async::Clock::frame)
            delay = std::chrono::ceil<std::chrono::milliseconds>(async::Clock::frame - since);
    }
    frame_timer_ = clock.after(delay, this, [this] {
        frame_timer_ = 0;
        update();
    });
}

void CanvasView::paintEvent(QPaintEvent*) {
    QPainter out(this);
    paint(out);
}

Qt::CursorShape CanvasView::choose_cursor() const {
    if (std::holds_alternative<Pan>(gesture_)) return Qt::ClosedHandCursor;
    if (const Resize* resize = std::get_if<Resize>(&gesture_)) {
        switch (resize->handle) {
            case SizeHandle::Top:
            case SizeHandle::Bottom: return Qt::SizeVerCursor;
            case SizeHandle::Left:
            case SizeHandle::Right: return Qt::SizeHorCursor;
            case SizeHandle::TopRight:
            case SizeHandle::BottomLeft: return Qt::SizeBDiagCursor;
            case SizeHandle::TopLeft:
            case SizeHandle::BottomRight: return Qt::SizeFDiagCursor;
        }
    }
    if (std::holds_alternative<Create>(gesture_)) return Qt::CrossCursor;
    if (space_held_) return Qt::OpenHandCursor;
    const Tool tool = editor_->tool;
    if (tool == Tool::Hand) return Qt::OpenHandCursor;
    if (text_edit()) return Qt::IBeamCursor;
    switch (tool) {
        case Tool::Move: return Qt::ArrowCursor;
        case Tool::Text: return Qt::IBeamCursor;
        default: return Qt::CrossCursor;
    }
}

void CanvasView::paint(QPainter& out) {
    Editor& e = *editor_;
    // A paint while the editor is half way through an update (a prompt's or menu's own loop inside one):
    // the last frame again, and a new one once the update is over.
    if (e.updating()) {
        pictures_->paint_last(out);
        paint_overlays(out, *this, *last_overlays_);
        request_frame();
        return;
    }
    // The frame starts: its clock, its bounds.
    const auto t0 = std::chrono::steady_clock::now();
    last_frame_at_ = async::clock().now();
    in_frame_ = true;
    bounds_ = Rect{0, 0, float(width()), float(height())};
    // The cursor for what lies under the pointer.
    cursor_shape_ = choose_cursor();
    if (cursor().shape() != cursor_shape_) setCursor(cursor_shape_);
    // The device pixel scale.
    const float scale = float(devicePixelRatioF());
    bool another = false;
    // The picture store's frame: retired pictures let go, wanted ones queued.
    {
        Editor::Update update(e);
        // Nothing keeps textures of the store's pictures: what they retired is let go.
        (void)e.take_retired_images();
        // The shader frames that finished since the last paint.
        e.images.shaders.collect();
        e.images.shaders.begin_paint();
        // The picture store's frame begins.
        e.images.begin_frame();
        // The view's size.
        e.viewport = Viewport{bounds_.w, bounds_.h};
        // The one layout of the frame: of a large design still being laid out, what is in view, or the next
        // slice of the rest, and another frame follows.
        if (const Camera& camera = e.camera; !(camera.zoom > 0)) {
            e.ensure_layout();
        } else if (e.ensure_layout_for_view(Rect{-camera.pan_x / camera.zoom, -camera.pan_y / camera.zoom,
                                                 bounds_.w / camera.zoom, bounds_.h / camera.zoom},
                                            layout_slice_ms)) {
            another = true;
        }
        // A fit asked for before the size was known; written directly, without a notification.
        if (e.pending_fit) {
            const std::vector<NodeId> nodes = *std::exchange(e.pending_fit, std::nullopt);
            if (std::optional<Rect> content = e.content_bounds(nodes); content && bounds_.w > 0 && bounds_.h > 0) {
                if (std::optional<Camera> fitted =
                        fit_camera(*content, e.viewport, nodes.empty() ? max_fit_all_zoom : max_fit_nodes_zoom)) {
                    e.camera = *fitted;
                }
            }
        }
        // Agents' activity marks that have faded.
        e.agent.prune(e.now());
        // Whether the camera still moves after a zoom: another frame follows until it settles.
        bool moving = false;
        if (e.zoomed_at) {
            const Instant now = e.now();
            if (now < *e.zoomed_at || now - *e.zoomed_at < camera_settle) {
                moving = true;
            } else {
                e.zoomed_at.reset();
            }
            another = true;
        }
        if (!e.agent.touched.empty()) another = true;
        // The canvas colour under everything.
        out.setClipRect(rect());
        const QColor canvas = qcolor(palette::doc_canvas(e.document));
        out.fillRect(rect(), canvas);
        // The layers: from their kept pictures, or painted directly.
        const FrameView view{e.camera.pan_x, e.camera.pan_y, e.camera.zoom, scale, bounds_.w, bounds_.h, moving};
        if (pictures_enabled_) {
            if (pictures_->paint(out, e, view, canvas).incomplete) another = true;
        } else {
            pictures_->paint_direct(out, e, view, canvas);
        }
        // The picture store's frame ends; shader frames no longer shown are trimmed.
        e.images.end_frame();
        e.images.shaders.trim_frames();
        if (e.images.shaders.trim_pending()) e.images.shaders.trim_images();
        // The pictures and shader frames this frame wanted are queued.
        for (const std::string& source : e.images.take_wanted()) e.queue_image(ImageJob::image(source));
        for (auto& [source, processor] : e.images.shaders.take_wanted())
            e.queue_image(ImageJob::shader(source, processor));
        e.start_image_jobs();
        // The vectors drawn without their texture render away from the frame; each repaints as it lands, and
        // the effect images painted with stand-ins are made again.
        vectors::start_vector_jobs(e.images, e.weak(), [weak = e.weak(), view = QPointer<CanvasView>(this)] {
            if (EditorHandle editor = weak.lock()) {
                editor->effects.renew_stand_ins();
                editor->notify();
            }
            if (view) view->request_frame();
        });
    }
    // The effects, shaders and filters that wait for rendering.
    render_effects(window());
    // The overlays, then what later layers draw.
    *last_overlays_ = build_overlays(*this);
    paint_overlays(out, *this, *last_overlays_);
    if (overlay_) overlay_(out, *this);
    // The frame's statistics.
    const async::Instant now = async::clock().now();
    frame_times_.push_back(now);
    count_frames(now);
    paint_ms_ = ms_since(t0);
    e.record_frame(paint_ms_, fps_);
    // A second after the last frame the rate is counted again, so that an idle canvas reports none. Only the
    // statistics line shows it: without it the count is stored quietly, since an update would ask for a frame,
    // whose count would start this again, once a second for as long as the canvas stands idle.
    if (idle_timer_) async::clock().cancel(idle_timer_);
    idle_timer_ = async::clock().after(std::chrono::milliseconds(1001), this, [this] {
        idle_timer_ = 0;
        count_frames(async::clock().now());
        if (!editor_->show_fps) {
            editor_->fps = fps_;
            return;
        }
        Editor::Update update(*editor_);
        editor_->fps = fps_;
    });
    if (e.show_fps) paint_statistics(out);
    in_frame_ = false;
    // Another frame while pictures are incomplete or something asks to redraw.
    if (another || e.continuous_redraw) request_frame();
    // The platform's text input only while text is edited here.
    setAttribute(Qt::WA_InputMethodEnabled, text_edit().has_value());
    text_input_->after_frame();
}

void CanvasView::count_frames(async::Instant now) {
    // An entry exactly one second old still counts.
    while (!frame_times_.empty() && now - frame_times_.front() > std::chrono::seconds(1)) frame_times_.pop_front();
    fps_ = float(frame_times_.size());
}

void CanvasView::paint_statistics(QPainter& out) const {
    const Editor& e = *editor_;
    char line[160];
    std::snprintf(line, sizeof line, "%.0f fps  ·  paint %.1f ms  ·  peak %.1f ms  ·  layout %.1f ms", double(e.fps),
                  double(e.paint_ms), double(e.peak_paint_ms), double(e.layout_ms));
    const QString text = QString::fromUtf8(line);
    QFont font = out.font();
    font.setPixelSize(11);
    out.setFont(font);
    const QFontMetrics metrics(font);
    const QRect box(8, 8, metrics.horizontalAdvance(text) + 12, metrics.height() + 6);
    out.setPen(Qt::NoPen);
    out.setBrush(QColor(0, 0, 0, 170));
    out.drawRoundedRect(box, 4, 4);
    out.setPen(Qt::white);
    out.drawText(box, Qt::AlignCenter, text);
}

}  // namespace olvik::canvas
