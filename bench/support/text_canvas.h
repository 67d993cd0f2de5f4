#pragma once
// The scene of the benchmarks of a text edited in place: a 1440×900 offscreen window with one canvas over
// a paragraph of 5,000 characters in 60 hard lines, opened with Enter; keys and input-method events sent
// as the window system sends them (keys through the application's key filter), each timed until its
// frame has been painted; and the report of a run's samples (the 95th percentile as the iteration time,
// the median and the largest beside it).

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QTest>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/canvas/canvas_view.h"
#include "design-core/ops/insert.h"
#include "design-core/ops/style.h"
#include "environment.h"
#include "frame_timing.h"
#include "html_fragment.h"
#include "window_probe.h"

namespace olvik::bench::text_canvas {

using Clock = std::chrono::steady_clock;
using olvik::bench::ms_since;
using olvik::bench::percentile;

// The run's samples: the 95th percentile as the iteration time, the median and the largest beside it.
inline void report(benchmark::State& state, const std::vector<double>& samples) {
    state.SetIterationTime(percentile(samples, 0.95) / 1000.0);
    state.counters["p50_ms"] = percentile(samples, 0.5);
    state.counters["p95_ms"] = percentile(samples, 0.95);
    state.counters["max_ms"] = samples.empty() ? 0 : *std::max_element(samples.begin(), samples.end());
}

// 60 lines of words, 5,000 characters in all.
inline std::string paragraph() {
    const char* words[] = {"canvas", "layer", "frame", "text",     "grid",
                           "shadow", "token", "page",  "artboard", "flex"};
    std::string text;
    std::uint32_t state = 7;
    for (int line = 0; line < 60; ++line) {
        std::string row;
        while (row.size() < 5000 / 60 - 1) {
            state = (state * 1103515245u + 12345u) & 0x7fffffffu;
            if (!row.empty()) row += ' ';
            row += words[state % 10];
        }
        text += row.substr(0, 5000 / 60 - 1);
        if (line + 1 < 60) text += '\n';
    }
    return text;
}

// The window with the canvas and the paragraph open for editing, the whole text selected.
struct TextCanvas {
    std::unique_ptr<QWidget> window;
    canvas::CanvasView* view = nullptr;
    EditorHandle editor;
    design_core::NodeId node;

    TextCanvas() {
        ui_test::application();
        testing::bind_keys_once();
        editor = Editor::create(EditorSetup{std::vector<std::string>{"DejaVu Sans"}});
        window = std::make_unique<QWidget>();
        window->resize(1440, 900);
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        view = new canvas::CanvasView(editor, window.get());
        layout->addWidget(view);
        window->show();
        window->activateWindow();
        (void)QTest::qWaitForWindowActive(window.get());
        view->setFocus(Qt::OtherFocusReason);
        auto parsed = design_core::testing::read_html_fragment(
            "<p style=\"margin: 0; width: 1200px; font-family: 'DejaVu Sans'; font-size: 16px; line-height: "
            "20px; "
            "white-space: pre-wrap\">x</p>");
        if (!parsed.ok()) std::exit(1);
        auto placed = design_core::ops::insert_nodes(
            editor->document, std::nullopt, design_core::ops::InsertMode::Append, parsed.value(), {20, 20});
        if (!placed.ok()) std::exit(1);
        node = placed.value().front();
        (void)design_core::ops::set_text(editor->document, node, paragraph());
        editor->changed();
        {
            Editor::Update update(*editor);
            editor->camera = Camera{0, 0, 1};
        }
        view->repaint();
        editor->select({node});
        key(Qt::Key_Return, Qt::NoModifier);
        view->repaint();
    }
    ~TextCanvas() {
        window.reset();
        QApplication::processEvents();
    }
    QObject* focus() const {
        return QApplication::focusWidget() ? static_cast<QObject*>(QApplication::focusWidget())
                                           : window.get();
    }
    // A key press with `text`, until its frame is painted: milliseconds.
    double key(Qt::Key code, Qt::KeyboardModifiers modifiers, const QString& text = QString()) {
        const auto t0 = Clock::now();
        QKeyEvent press(QEvent::KeyPress, code, modifiers, text);
        QApplication::sendEvent(focus(), &press);
        view->repaint();
        return ms_since(t0);
    }
    // An input method's event, until its frame is painted: milliseconds.
    double input_method(QInputMethodEvent& event) {
        const auto t0 = Clock::now();
        QApplication::sendEvent(focus(), &event);
        view->repaint();
        return ms_since(t0);
    }
    // The caret at byte `at` of the text.
    void caret_at(std::size_t at) {
        canvas::TextEdit edit = *view->text_edit();
        edit.move_to(at, false);
        view->set_text_edit(edit);
        view->repaint();
    }
};

}  // namespace olvik::bench::text_canvas
