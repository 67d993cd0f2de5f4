#include "app/canvas/overlays.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

#include "app/canvas/canvas_view.h"
#include "app/kit/theme.h"

namespace olvik::canvas {

using design_core::Rect;

namespace {

// The size of a handle square, centred on its point.
constexpr float kHandle = 7;
// A selection narrower or lower than this on screen shows three handles.
constexpr float kSmall = 24;

Rect on_screen(const CanvasView& view, Rect r) {
    const Camera& c = view.editor()->camera;
    return Rect{r.x * c.zoom + c.pan_x + view.bounds().x, r.y * c.zoom + c.pan_y + view.bounds().y,
                r.w * c.zoom, r.h * c.zoom};
}

OverlayQuad outline(Rect r, QColor colour, float width = 1) {
    return OverlayQuad{r, QColor(Qt::transparent), width, colour};
}

}  // namespace

std::vector<OverlayQuad> overlay_quads(const CanvasView& view) {
    const Editor& e = *view.editor();
    const QColor accent = kit::qcolor(kit::theme().highlight);
    std::vector<OverlayQuad> quads;
    const bool editing_vector = view.vector_edit().has_value();
    const bool marquee = std::holds_alternative<Marquee>(view.gesture());
    // The hover outline, while no gesture runs.
    if (e.hovered && e.layout && std::holds_alternative<Idle>(view.gesture()) &&
        std::find(e.selection.begin(), e.selection.end(), *e.hovered) == e.selection.end()) {
        if (const design_core::LayoutBox* box = e.layout->get(*e.hovered))
            quads.push_back(outline(on_screen(view, box->rect), accent));
    }
    // The container a move would drop into.
    if (const Move* move = std::get_if<Move>(&view.gesture()); move && move->drop_target &&
                                                                move->drop_target->container && e.layout) {
        if (const design_core::LayoutBox* box = e.layout->get(*move->drop_target->container))
            quads.push_back(outline(on_screen(view, box->rect), kit::qcolor(kit::theme().success), 2));
    }
    // Selection outlines.
    if (!editing_vector && e.layout) {
        for (NodeId id : e.selection) {
            if (const design_core::LayoutBox* box = e.layout->get(id))
                quads.push_back(outline(on_screen(view, box->rect), accent));
        }
    }
    // The selection's bounds and handles.
    if (const std::optional<Rect> bounds = e.selection_bounds(); bounds && !editing_vector && !marquee) {
        const Rect s = on_screen(view, *bounds);
        if (e.selection.size() > 1) quads.push_back(outline(s, accent));
        if (e.tool == Tool::Move) {
            const bool small = s.w < kSmall || s.h < kSmall;
            const float left = s.x, centre = s.x + s.w / 2, right = s.x + s.w;
            const float top = s.y, middle = s.y + s.h / 2, bottom = s.y + s.h;
            std::vector<design_core::Point> points;
            if (!small) points.insert(points.end(), {{left, top}, {centre, top}, {right, top}});
            points.insert(points.end(), {{right, middle}, {right, bottom}, {centre, bottom}});
            if (!small) points.insert(points.end(), {{left, bottom}, {left, middle}});
            for (design_core::Point p : points) {
                quads.push_back(OverlayQuad{Rect{p.x - kHandle / 2, p.y - kHandle / 2, kHandle, kHandle},
                                            QColor(Qt::white), 1, accent});
            }
        }
    }
    // Snap guides: lines one window unit thick centred on their positions.
    const QColor guide = kit::qcolor(kit::theme().danger);
    const float unit = 1 / e.camera.zoom;
    for (const Guide& g : view.guides()) {
        const Rect r = g.vertical ? Rect{g.position - unit / 2, g.start, unit, g.end - g.start}
                                  : Rect{g.start, g.position - unit / 2, g.end - g.start, unit};
        quads.push_back(OverlayQuad{on_screen(view, r), guide, 0, QColor(Qt::transparent)});
    }
    // The marquee: a faint fill of the accent, then its outline.
    if (const Marquee* m = std::get_if<Marquee>(&view.gesture())) {
        const Rect r = on_screen(view, marquee_rect(*m));
        QColor faint = accent;
        faint.setAlphaF(0.08f);
        quads.push_back(OverlayQuad{r, faint, 0, QColor(Qt::transparent)});
        quads.push_back(outline(r, accent));
    }
    return quads;
}

void paint_overlays(QPainter& out, const CanvasView& view) {
    const std::vector<OverlayQuad> quads = overlay_quads(view);
    if (quads.empty()) return;
    out.save();
    out.setRenderHint(QPainter::Antialiasing, false);
    out.setClipRect(QRectF(view.bounds().x, view.bounds().y, view.bounds().w, view.bounds().h));
    for (const OverlayQuad& q : quads) {
        const QRectF r(q.rect.x, q.rect.y, q.rect.w, q.rect.h);
        if (q.fill.alpha() > 0) out.fillRect(r, q.fill);
        if (q.border > 0) {
            // The border lies inside the rectangle, `border` units wide on every side.
            const float b = q.border;
            out.fillRect(QRectF(r.x(), r.y(), r.width(), b), q.border_color);
            out.fillRect(QRectF(r.x(), r.bottom() - b, r.width(), b), q.border_color);
            out.fillRect(QRectF(r.x(), r.y() + b, b, r.height() - 2 * b), q.border_color);
            out.fillRect(QRectF(r.right() - b, r.y() + b, b, r.height() - 2 * b), q.border_color);
        }
    }
    out.restore();
}

}  // namespace olvik::canvas
