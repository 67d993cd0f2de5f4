#include "app/canvas/frame/overlays.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPathStroker>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "app/canvas/canvas_view.h"
#include "app/canvas/text/text_editing.h"
#include "app/look/palette.h"
#include "app/look/theme.h"
#include "design-core/css/value.h"

namespace olvik::canvas {

using design_core::Point;
using design_core::Rect;

namespace {

// The size of a handle square, centred on its point.
constexpr float kHandle = 7;
// A selection narrower or lower than this on screen shows three handles.
constexpr float kSmall = 24;
// Artboard labels: 17 above the box, at least 40 wide, 20 high; culled 40 beyond the element.
constexpr float kLabelRise = 17;
constexpr float kLabelMinWidth = 40;
constexpr float kLabelHeight = 20;
constexpr float kLabelBand = 40;
// The label font's size and line height, in window units.
constexpr int kLabelSize = 11;
constexpr float kLabelLine = 14;
// An agent's mark fades over this many seconds.
constexpr double kMarkLife = 1.6;

// The colours the overlays use: one accent for everything of the selection and the tools.
struct Colours {
    QColor accent;
    QColor activity;
    QColor foreground;
    QColor label;
};

Colours colours_of(const Editor& e) {
    const kit::Theme& t = kit::theme();
    return Colours{kit::qcolor(t.highlight), kit::qcolor(t.warning), kit::qcolor(t.foreground),
                   kit::qcolor(palette::canvas_label(e.document))};
}

QColor with_alpha(QColor c, float alpha) {
    c.setAlphaF(c.alphaF() * alpha);
    return c;
}

// The frame's view of the canvas: the camera and the element's window origin.
struct Screen {
    Camera camera;
    Point origin;

    Point at(Point p) const {
        return Point{p.x * camera.zoom + camera.pan_x + origin.x,
                     p.y * camera.zoom + camera.pan_y + origin.y};
    }
    Rect of(Rect r) const {
        const Point o = at(Point{r.x, r.y});
        return Rect{o.x, o.y, r.w * camera.zoom, r.h * camera.zoom};
    }
};

OverlayQuad outline(Rect r, QColor colour, float width = 1) {
    return OverlayQuad{r, QColor(Qt::transparent), width, colour, 0};
}
OverlayQuad filled(Rect r, QColor colour, float radius = 0) {
    return OverlayQuad{r, colour, 0, QColor(Qt::transparent), radius};
}
// A square of side `size` centred on `p`.
Rect centred(Point p, float size) {
    return Rect{p.x - size / 2, p.y - size / 2, size, size};
}

const design_core::LayoutBox* box_of(const Editor& e, NodeId id) {
    return e.layout && e.document.get(id) ? e.layout->get(id) : nullptr;
}

bool is_selected(const Editor& e, NodeId id) {
    return std::find(e.selection.begin(), e.selection.end(), id) != e.selection.end();
}

// What every step reads.
struct Build {
    const CanvasView& view;
    const Editor& e;
    const OverlayInputs& inputs;
    Screen screen;
    Colours colours;
    Overlays out;
};

// A name label above every shown artboard near the element, the accent when selected or hovered.
void artboard_labels(Build& b) {
    const Editor& e = b.e;
    const Rect element = b.view.bounds();
    for (NodeId id : e.document.roots()) {
        const design_core::Node* node = e.document.get(id);
        if (!node || node->parent || node->hidden) continue;
        const std::vector<NodeId>* children = node->content.child_ids();
        if (!children || (children->empty() && !node->name)) continue;
        const design_core::LayoutBox* box = box_of(e, id);
        if (!box) continue;
        const Camera& c = b.screen.camera;
        const float x = box->rect.x * c.zoom + c.pan_x, y = box->rect.y * c.zoom + c.pan_y;
        const float w = box->rect.w * c.zoom;
        if (x + w < 0 || y > element.h + kLabelBand || x > element.w || y < -kLabelBand) continue;
        const Point origin{x + b.screen.origin.x, y - kLabelRise + b.screen.origin.y};
        const bool lit = is_selected(e, id) || e.hovered == id;
        b.out.labels.push_back(
            OverlayLabel{QString::fromStdString(node->display_name()), origin,
                         Rect{origin.x, origin.y, std::max(w, kLabelMinWidth), kLabelHeight},
                         lit ? b.colours.accent : b.colours.label});
    }
}

// A 2-unit ring just outside every layer an agent touched, fading out over 1.6 seconds.
void agent_marks(Build& b) {
    const Editor& e = b.e;
    const Instant now = e.now();
    // In a steady order, whatever the map's.
    std::vector<std::pair<NodeId, Instant>> marks(e.agent.touched.begin(), e.agent.touched.end());
    std::sort(marks.begin(), marks.end(), [](const auto& a, const auto& z) { return a.first < z.first; });
    for (const auto& [id, at] : marks) {
        const design_core::LayoutBox* box = box_of(e, id);
        if (!box) continue;
        const double elapsed = std::chrono::duration<double>(now - at).count();
        const float alpha =
            std::isfinite(elapsed) ? float(std::clamp(1 - elapsed / kMarkLife, 0.0, 1.0)) : 1.0f;
        if (alpha <= 0) continue;
        const Rect r = b.screen.of(box->rect);
        b.out.quads.push_back(
            outline(Rect{r.x - 1, r.y - 1, r.w + 2, r.h + 2}, with_alpha(b.colours.activity, alpha), 2));
    }
}

// The hover's outline, while no gesture runs, unless it is selected.
void hover_outline(Build& b) {
    const Editor& e = b.e;
    if (!e.hovered || !std::holds_alternative<Idle>(b.view.gesture()) || is_selected(e, *e.hovered)) return;
    if (const design_core::LayoutBox* box = box_of(e, *e.hovered))
        b.out.quads.push_back(outline(b.screen.of(box->rect), b.colours.accent));
}

// The container a move would drop into: a 2-unit outline in the success colour.
void drop_target(Build& b) {
    const Move* move = std::get_if<Move>(&b.view.gesture());
    if (!move || !move->drop_target || !move->drop_target->container) return;
    if (const design_core::LayoutBox* box = box_of(b.e, *move->drop_target->container))
        b.out.quads.push_back(outline(b.screen.of(box->rect), kit::qcolor(kit::theme().success), 2));
}

// The selected layers' outlines, unless a vector's points are edited.
void selection_outlines(Build& b) {
    if (b.view.vector_edit()) return;
    for (NodeId id : b.e.selection) {
        if (const design_core::LayoutBox* box = box_of(b.e, id))
            b.out.quads.push_back(outline(b.screen.of(box->rect), b.colours.accent));
    }
}

// The selection's bounds: the union's outline for several layers, and the resize handles with the
// Move tool, in the order they are hit; none while a vector's points are edited, and no handles while a
// text is edited (they would cover its caret and invite a drag the edit does not take).
void selection_bounds(Build& b) {
    const Editor& e = b.e;
    if (b.view.vector_edit() || std::holds_alternative<Marquee>(b.view.gesture())) return;
    const std::optional<Rect> bounds = e.selection_bounds();
    if (!bounds) return;
    const Rect s = b.screen.of(*bounds);
    if (e.selection.size() > 1) b.out.quads.push_back(outline(s, b.colours.accent));
    if (e.tool == Tool::Move && !b.view.text_edit()) {
        const bool small = s.w < kSmall || s.h < kSmall;
        const float left = s.x, centre = s.x + s.w / 2, right = s.x + s.w;
        const float top = s.y, middle = s.y + s.h / 2, bottom = s.y + s.h;
        std::vector<Point> points;
        if (!small) points.insert(points.end(), {{left, top}, {centre, top}, {right, top}});
        points.insert(points.end(), {{right, middle}, {right, bottom}, {centre, bottom}});
        if (!small) points.insert(points.end(), {{left, bottom}, {left, middle}});
        for (Point p : points) {
            b.out.quads.push_back(
                OverlayQuad{centred(p, kHandle), QColor(Qt::white), 1, b.colours.accent, 0});
        }
    }
    // The size label, with every tool: a pill centred 6 below the selection.
    const QString text = size_label(*bounds);
    const float d = float(text.size()) * 6.2f + 10;
    const Rect pill{s.x + s.w / 2 - d / 2, s.y + s.h + 6, d, 16};
    b.out.quads.push_back(filled(pill, b.colours.accent, 3));
    b.out.labels.push_back(OverlayLabel{text, Point{pill.x + 5, pill.y + 1}, pill, QColor(Qt::white)});
}

// The snap guides: lines one window unit thick centred on their positions.
void snap_guides(Build& b) {
    const QColor guide = kit::qcolor(kit::theme().danger);
    const float unit = 1 / b.screen.camera.zoom;
    for (const Guide& g : b.view.guides()) {
        const Rect r = g.vertical ? Rect{g.position - unit / 2, g.start, unit, g.end - g.start}
                                  : Rect{g.start, g.position - unit / 2, g.end - g.start, unit};
        b.out.quads.push_back(filled(b.screen.of(r), guide));
    }
}

// The marquee, and the shape a creation tool drags out.
void gesture_previews(Build& b) {
    const Gesture& g = b.view.gesture();
    if (const Marquee* m = std::get_if<Marquee>(&g)) {
        const Rect r = b.screen.of(marquee_rect(*m));
        b.out.quads.push_back(filled(r, with_alpha(b.colours.accent, 0.08f)));
        b.out.quads.push_back(outline(r, b.colours.accent));
    } else if (const Create* c = std::get_if<Create>(&g)) {
        if (c->tool == Tool::Text) return;
        if (c->tool == Tool::Line) {
            if (std::optional<OverlayPath> line = path_outline({c->start, c->current}, b.screen.origin,
                                                               b.screen.camera, b.colours.accent, 1.5f))
                b.out.paths.push_back(std::move(*line));
            return;
        }
        const Rect r = b.screen.of(marquee_rect(Marquee{c->start, c->current, {}, {}, {}}));
        b.out.quads.push_back(outline(r, b.colours.accent));
    }
}

void add_path(Build& b, const std::vector<Point>& points, QColor colour, float width = 1) {
    if (std::optional<OverlayPath> path =
            path_outline(points, b.screen.origin, b.screen.camera, colour, width))
        b.out.paths.push_back(std::move(*path));
}

// An anchor: a white square (the accent when selected) with a 1-unit accent ring.
void anchor(Build& b, Point canvas_point, bool selected) {
    const Rect r = centred(b.screen.at(canvas_point), 8);
    b.out.quads.push_back(filled(r, selected ? b.colours.accent : QColor(Qt::white)));
    b.out.quads.push_back(outline(r, b.colours.accent));
}

// A handle's line from its anchor and its round knob of `knob` units.
void handle(Build& b, Point from, Point to, float knob) {
    add_path(b, {from, to}, b.colours.accent);
    b.out.quads.push_back(filled(centred(b.screen.at(to), knob), b.colours.accent, knob / 2));
}

// The edited vector: its path, the handles of the points that show them, and every anchor.
void vector_edit(Build& b) {
    const std::optional<VectorEdit>& edit = b.view.vector_edit();
    if (!edit) return;
    const design_core::VectorPath& path = edit->path;
    add_path(b, path.flatten(), b.colours.accent);
    for (std::size_t i : b.inputs.shown_handles) {
        if (i >= path.points.size()) continue;
        const design_core::Anchor& a = path.points[i];
        if (a.in_handle) handle(b, a.point, *a.in_handle, kHandle);
        if (a.out_handle) handle(b, a.point, *a.out_handle, kHandle);
    }
    for (std::size_t i = 0; i < path.points.size(); ++i) anchor(b, path.points[i].point, edit->selected == i);
}

// The pen's path so far, the segment the next point would add, and its points with their handles.
void pen(Build& b) {
    const std::optional<PenPath>& pen = b.view.pen();
    if (!pen) return;
    const std::vector<design_core::Anchor>& points = pen->path.points;
    add_path(b, pen->path.flatten(), b.colours.accent, 1.5f);
    if (!points.empty() && !std::holds_alternative<PenHandle>(b.view.gesture())) {
        // From the last point with its out-handle, so that the preview bends as the next segment will.
        design_core::Anchor from = points.back();
        from.in_handle.reset();
        design_core::Anchor to;
        to.point = pen->preview;
        add_path(b, design_core::VectorPath{{from, to}, false}.flatten(), with_alpha(b.colours.accent, 0.5f));
    }
    for (const design_core::Anchor& a : points) {
        if (a.in_handle) handle(b, a.point, *a.in_handle, 6);
        if (a.out_handle) handle(b, a.point, *a.out_handle, 6);
        anchor(b, a.point, false);
    }
}

// The open text edit: the selection's rectangles, the composition's underline and the caret.
void text_edit(Build& b) {
    if (!b.inputs.text || !b.inputs.text->box) return;
    const TextShown& t = *b.inputs.text;
    const design_core::TextBox& box = *t.box;
    const float zoom = b.screen.camera.zoom;
    const std::size_t from = std::min(t.start, t.end), to = std::max(t.start, t.end);
    if (from != to) {
        for (const Rect& r : box.selection_rects(from, to))
            b.out.quads.push_back(filled(b.screen.of(r), with_alpha(b.colours.accent, 0.25f)));
    }
    if (t.marked) {
        for (const Rect& r : box.selection_rects(t.marked->first, t.marked->second)) {
            b.out.quads.push_back(
                filled(b.screen.of(Rect{r.x, r.y + r.h - 1 / zoom, r.w, 1 / zoom}), b.colours.foreground));
        }
    }
    if (from != to) return;
    const std::size_t caret = t.reversed ? t.start : t.end;
    Point at{box.x, box.y};
    float height = box.layout ? box.layout->line_height : 0;
    if (box.layout && !box.layout->lines.empty()) {
        const std::vector<design_core::TextLine>& lines = box.layout->lines;
        std::size_t line = lines.size() - 1;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (caret < lines[i].start || caret > lines[i].end) continue;
            // At a soft wrap the caret belongs to the next line of the same paragraph.
            if (caret == lines[i].end && i + 1 < lines.size() && lines[i + 1].paragraph == lines[i].paragraph)
                continue;
            line = i;
            break;
        }
        at = Point{box.line_x_of(line, caret).x, box.y + lines[line].top};
    }
    const Point s = b.screen.at(at);
    b.out.quads.push_back(filled(Rect{s.x - 0.75f, s.y, 1.5f, height * zoom}, b.colours.accent));
}

}  // namespace

QString size_label(Rect bounds) {
    // To one decimal, halves away from zero, then as CSS writes numbers.
    const auto tenths = [](float v) { return design_core::fmt_num(std::round(v * 10) / 10); };
    return QString::fromStdString(tenths(bounds.w) + " × " + tenths(bounds.h));
}

OverlayInputs overlay_inputs(const CanvasView& view) {
    OverlayInputs inputs;
    if (view.vector_edit()) inputs.shown_handles = view.vector_edit()->with_handles();
    // The open text edit on its laid-out text, its offsets mapped to the prepared text's.
    const std::optional<TextEdit>& edit = view.text_edit();
    const Editor& e = *view.editor();
    const design_core::LayoutBox* laid = edit && e.layout ? e.layout->get(edit->node) : nullptr;
    if (laid && laid->text) {
        if (const std::optional<TextGeometry> geometry = view.text_editing().geometry()) {
            TextShown shown;
            shown.box = &*laid->text;
            shown.start = geometry->map.to_prepared(edit->start);
            shown.end = geometry->map.to_prepared(edit->end);
            shown.reversed = edit->reversed;
            if (edit->marked) {
                shown.marked = std::pair{geometry->map.to_prepared(edit->marked->first),
                                         geometry->map.to_prepared(edit->marked->second)};
            }
            inputs.text = shown;
        }
    }
    return inputs;
}

std::optional<OverlayPath> path_outline(const std::vector<Point>& points, Point origin, const Camera& camera,
                                        QColor colour, float width) {
    if (points.size() < 2) return std::nullopt;
    OverlayPath path;
    path.width = width;
    path.colour = colour;
    QPainterPath line;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const Point p{points[i].x * camera.zoom + camera.pan_x + origin.x,
                      points[i].y * camera.zoom + camera.pan_y + origin.y};
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return std::nullopt;
        path.points.push_back(p);
        if (i == 0) {
            line.moveTo(p.x, p.y);
        } else {
            line.lineTo(p.x, p.y);
        }
    }
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setMiterLimit(4);
    stroker.setCurveThreshold(0.1);
    stroker.setJoinStyle(Qt::MiterJoin);
    stroker.setCapStyle(Qt::FlatCap);
    path.outline = stroker.createStroke(line);
    if (path.outline.isEmpty()) return std::nullopt;
    return path;
}

Overlays build_overlays(const CanvasView& view, const OverlayInputs& inputs) {
    const Editor& e = *view.editor();
    Build b{view, e, inputs, Screen{e.camera, Point{view.bounds().x, view.bounds().y}}, colours_of(e), {}};
    artboard_labels(b);
    agent_marks(b);
    hover_outline(b);
    drop_target(b);
    selection_outlines(b);
    selection_bounds(b);
    snap_guides(b);
    gesture_previews(b);
    vector_edit(b);
    pen(b);
    text_edit(b);
    return std::move(b.out);
}

Overlays build_overlays(const CanvasView& view) {
    return build_overlays(view, overlay_inputs(view));
}

std::vector<OverlayQuad> overlay_quads(const CanvasView& view) {
    return build_overlays(view).quads;
}

void paint_overlays(QPainter& out, const CanvasView& view, const Overlays& overlays) {
    if (overlays.quads.empty() && overlays.paths.empty() && overlays.labels.empty()) return;
    out.save();
    out.setClipRect(QRectF(view.bounds().x, view.bounds().y, view.bounds().w, view.bounds().h),
                    Qt::IntersectClip);
    out.setPen(Qt::NoPen);
    for (const OverlayQuad& q : overlays.quads) {
        const QRectF r(q.rect.x, q.rect.y, q.rect.w, q.rect.h);
        if (q.radius > 0) {
            // Knobs and pills: antialiased, the border drawn inside.
            out.setRenderHint(QPainter::Antialiasing, true);
            if (q.fill.alpha() > 0) {
                out.setBrush(q.fill);
                out.drawRoundedRect(r, q.radius, q.radius);
            }
            if (q.border > 0) {
                QPainterPath ring;
                ring.addRoundedRect(r, q.radius, q.radius);
                const float b = q.border;
                ring.addRoundedRect(r.adjusted(b, b, -b, -b), std::max(0.f, q.radius - b),
                                    std::max(0.f, q.radius - b));
                out.fillPath(ring, q.border_color);
            }
            out.setRenderHint(QPainter::Antialiasing, false);
            continue;
        }
        out.setRenderHint(QPainter::Antialiasing, false);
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
    out.setRenderHint(QPainter::Antialiasing, true);
    for (const OverlayPath& p : overlays.paths) out.fillPath(p.outline, p.colour);
    if (!overlays.labels.empty()) {
        QFont font = QApplication::font();
        font.setPixelSize(kLabelSize);
        font.setWeight(QFont::Medium);
        font.setItalic(false);
        out.setFont(font);
        const QFontMetricsF metrics(font);
        // The line of 14 units with the text centred in it.
        const float baseline = float((kLabelLine - metrics.height()) / 2 + metrics.ascent());
        for (const OverlayLabel& l : overlays.labels) {
            out.save();
            out.setClipRect(QRectF(l.clip.x, l.clip.y, l.clip.w, l.clip.h), Qt::IntersectClip);
            out.setPen(l.colour);
            out.drawText(QPointF(l.origin.x, l.origin.y + baseline), l.text);
            out.restore();
        }
    }
    out.restore();
}

void paint_overlays(QPainter& out, const CanvasView& view) {
    paint_overlays(out, view, build_overlays(view));
}

}  // namespace olvik::canvas
