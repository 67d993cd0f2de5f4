#pragma once
// The scene of the canvas drag and resize benchmarks: a 1440×900 offscreen window with one canvas over
// a 10,000-node artboard (an absolutely placed card of 20 nodes and a flex row of 50 inside it) and a
// 20-node top-level layer beside it; mouse events delivered to the canvas as the window gives them, and
// the 95th percentiles of a run's frames, layouts and move handlers.

#include <QApplication>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/canvas/canvas_view.h"
#include "design-core/ops/insert.h"
#include "environment.h"
#include "html_fragment.h"
#include "input_floor.h"
#include "frame_timing.h"

namespace olvik::bench::canvas_drag {

using Clock = std::chrono::steady_clock;
using design_core::NodeId;
using olvik::bench::input_floor;
using olvik::bench::ms_since;
using olvik::bench::percentile;

// A card of `nodes` nodes: a frame holding a title row and small boxes.
inline std::string card(const char* name, const char* style, int nodes) {
    std::ostringstream html;
    html << "<div data-name=\"" << name << "\" style=\"" << style
         << "; width: 160px; display: flex; flex-wrap: wrap; gap: 4px; padding: 8px; "
            "background-color: #ffffff; border: 1px solid #c8c8d0; border-radius: 8px\">";
    for (int i = 1; i < nodes; ++i)
        html << "<div style=\"width: 24px; height: 16px; background-color: rgb(" << (i * 53) % 256
             << ", 120, 200)\"></div>";
    html << "</div>";
    return html.str();
}

// 10,000 small boxes in one artboard, the card and a flex row of 50 placed over them.
inline std::string artboard() {
    std::ostringstream html;
    html << "<div data-name=\"Board\" style=\"position: relative; width: 1200px; height: 800px; display: "
            "flex; "
            "flex-wrap: wrap; align-content: flex-start; gap: 2px; background-color: #f4f4f0\">";
    for (int i = 0; i < 10000; ++i) {
        html << "<div style=\"width: 8px; height: 6px; background-color: rgb(" << (i * 37) % 256 << ", "
             << (i * 91) % 256 << ", 160)\"></div>";
    }
    html << card("Card", "position: absolute; left: 40px; top: 40px", 20);
    html << "<div data-name=\"Row\" style=\"position: absolute; left: 40px; top: 600px; display: flex; gap: "
            "2px\">";
    for (int i = 0; i < 50; ++i)
        html << "<div style=\"width: 20px; height: 20px; background-color: rgb(200, " << (i * 5) % 256
             << ", 80)\"></div>";
    html << "</div></div>";
    return html.str();
}

inline void application() {
    static bool made = [] {
        ui_test::application();
        return true;
    }();
    (void)made;
}

// A window holding one canvas over a new editor, with the artboard and the top-level card.
struct Canvas {
    std::unique_ptr<QWidget> window;
    canvas::CanvasView* view = nullptr;
    EditorHandle editor;

    Canvas() {
        application();
        editor = Editor::create();
        window = std::make_unique<QWidget>();
        window->resize(1440, 900);
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        view = new canvas::CanvasView(editor, window.get());
        layout->addWidget(view);
        window->show();
        QApplication::processEvents();
        insert(artboard(), {0, 0});
        insert(card("Layer", "height: 80px", 20), {1240, 40});
        editor->changed();
        {
            Editor::Update update(*editor);
            editor->camera = Camera{0, 0, 1};
        }
        view->repaint();
    }
    ~Canvas() {
        window.reset();
        QApplication::processEvents();
    }

    void insert(const std::string& html, design_core::Point at) {
        auto parsed = design_core::testing::read_html_fragment(html);
        if (!parsed.ok()) {
            std::fprintf(stderr, "the benchmark page did not read: %s\n", parsed.error().c_str());
            std::exit(1);
        }
        auto placed = design_core::ops::insert_nodes(
            editor->document, std::nullopt, design_core::ops::InsertMode::Append, parsed.value(), at);
        if (!placed.ok()) std::exit(1);
    }
    NodeId named(const std::string& name) const {
        for (NodeId root : editor->document.roots())
            for (NodeId id : editor->document.descendants(root))
                if (editor->document.get(id)->name == name) return id;
        std::fprintf(stderr, "no layer %s\n", name.c_str());
        std::exit(1);
    }
    void send(QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, view->mapToGlobal(at), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(view, &event);
    }
};

struct Samples {
    std::vector<double> frame, layout, handler;
};

// Presses at `from`, moves 120 times by `step`, each move followed by its frame, releases, and undoes
// what the gesture did.
inline Samples press_move_release(Canvas& c, QPointF from, QPointF step) {
    Samples s;
    c.send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    QPointF at = from;
    for (int i = 1; i <= 120; ++i) {
        at += step;
        const auto t0 = Clock::now();
        c.send(QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton);
        s.handler.push_back(ms_since(t0));
        const std::uint64_t laid_out = c.editor->layout->generation();
        c.view->repaint();
        s.frame.push_back(ms_since(t0));
        s.layout.push_back(c.editor->layout->generation() != laid_out ? double(c.editor->layout_ms) : 0.0);
    }
    c.send(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    c.view->repaint();
    c.editor->undo();
    c.view->repaint();
    return s;
}

inline void report(benchmark::State& state, const Samples& s, const std::string& label) {
    state.SetIterationTime(percentile(s.frame, 0.95) / 1000.0);
    state.counters["p50_ms"] = percentile(s.frame, 0.5);
    state.counters["p95_ms"] = percentile(s.frame, 0.95);
    state.counters["max_ms"] = percentile(s.frame, 1.0);
    state.counters["layout_p50_ms"] = percentile(s.layout, 0.5);
    state.counters["layout_p95_ms"] = percentile(s.layout, 0.95);
    state.counters["handler_p95_ms"] = percentile(s.handler, 0.95);
    state.SetLabel(label);
}

// The one scene of the run.
inline Canvas& canvas() {
    static std::unique_ptr<Canvas> made = std::make_unique<Canvas>();
    return *made;
}

}  // namespace olvik::bench::canvas_drag
