// The Design panel over a design of 10,000 boxes (100 frames of 100) and a text, in a 280×900 window,
// against the window's input floor (a click to its repaint): a selection switch from the text to a frame
// until the panel has painted ≤ 25 ms; the token groups of a 2,000-token theme rebuilt ≤ 2 ms; one
// pointer move of a drag in the canvas colour's picker until its square has repainted ≤ 3× the floor; a
// click on W's token button until its list of 2,000 size tokens has painted ≤ 16 ms (beside it, the same
// entries as a stock QMenu).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

#include <chrono>
#include <string>
#include <vector>

#include "app/controls/color_picker.h"
#include "app/editor/editor.h"
#include "app/inspector/inspector.h"
#include "app/inspector/menu_place.h"
#include "app/inspector/panel.h"
#include "app/inspector/token_list.h"
#include "app/kit/menu_style.h"
#include "design-core/ops/insert.h"
#include "environment.h"
#include "input.h"
#include "support/frame_timing.h"

namespace {

using namespace olvik;
using design_core::NodeId;
using Clock = std::chrono::steady_clock;

std::string design(int frames) {
    std::string html = "<p>Heading of the page</p>";
    for (int frame = 0; frame < frames; ++frame) {
        html += "<div style=\"display: flex; flex-wrap: wrap; width: 1200px; gap: 4px; padding: 8px\">";
        for (int box = 0; box < 100; ++box)
            html += "<div style=\"width: " + std::to_string(20 + box % 7) + "px; height: 16px\"></div>";
        html += "</div>";
    }
    return html;
}

// Counts paints of one widget.
class PaintCounter : public QObject {
  public:
    int paints = 0;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

// Turns the event loop until the counter moved past `before`, half a second at most.
void until_painted(const PaintCounter& counter, int before) {
    const auto end = Clock::now() + std::chrono::milliseconds(500);
    while (counter.paints == before && Clock::now() < end) QCoreApplication::processEvents();
}

struct Scene {
    bool started = (ui_test::application(), true);
    EditorHandle editor = Editor::create(EditorSetup{std::vector<std::string>{}});
    QWidget window;
    inspector::Inspector* panel = nullptr;
    NodeId text{};
    NodeId frame{};

    Scene() {
        {
            Editor::Update update(*editor);
            auto roots = design_core::ops::insert_html(editor->document, std::nullopt,
                                                       design_core::ops::InsertMode::Append, design(100), {0, 0});
            text = roots.value().front();
            frame = roots.value()[1];
            editor->changed();
        }
        editor->ensure_layout();
        window.resize(280, 900);
        auto* column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        panel = new inspector::Inspector(editor, nullptr, {}, nullptr, &window);
        column->addWidget(panel);
        window.show();
        ui_test::settle();
    }
};

void TextToFrameSwitchPainted(benchmark::State& state) {
    Scene scene;
    PaintCounter counter;
    scene.panel->findChild<QWidget*>("inspector-body")->installEventFilter(&counter);
    for (auto _ : state) {
        scene.editor->select({scene.text});
        ui_test::settle();
        const int before = counter.paints;
        const auto t0 = Clock::now();
        scene.editor->select({scene.frame});
        until_painted(counter, before);
        state.SetIterationTime(bench::ms_since(t0) / 1000.0);
    }
}
BENCHMARK(TextToFrameSwitchPainted)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);

void TokensRebuilt2000(benchmark::State& state) {
    ui_test::application();
    EditorHandle editor = Editor::create(EditorSetup{std::vector<std::string>{}});
    (void)editor->edit_theme([](design_core::Document& doc) -> design_core::Result<design_core::Unit, std::string> {
        design_core::Theme theme = doc.theme();
        for (int i = 0; i < 2000; ++i) {
            switch (i % 4) {
                case 0: theme.set("--color-c" + std::to_string(i), "#3366ff"); break;
                case 1: theme.set("--spacing-s" + std::to_string(i), std::to_string(i % 64) + "px"); break;
                case 2: theme.set("--radius-r" + std::to_string(i), "6px"); break;
                default: theme.set("--font-f" + std::to_string(i), "Inter, sans-serif"); break;
            }
        }
        doc.set_theme(theme);
        return design_core::Unit{};
    });
    inspector::TokenCache cache;
    for (auto _ : state) {
        // A new document generation: the groups are built anew.
        ++editor->reset_count;
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(cache.refresh(*editor));
        state.SetIterationTime(bench::ms_since(t0) / 1000.0);
    }
    state.counters["groups"] = double(cache.groups().size());
}
BENCHMARK(TokensRebuilt2000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

// The design's 2,000 size tokens, the frame selected, and W's visible token button.
QWidget* token_button_over_2000(Scene& scene) {
    (void)scene.editor->edit_theme([](design_core::Document& doc) -> design_core::Result<design_core::Unit, std::string> {
        design_core::Theme theme = doc.theme();
        for (int i = 0; i < 2000; ++i) theme.set("--spacing-s" + std::to_string(i), std::to_string(i % 64) + "px");
        doc.set_theme(theme);
        return design_core::Unit{};
    });
    scene.editor->select({scene.frame});
    ui_test::settle();
    QWidget* button = nullptr;
    for (QWidget* w : scene.panel->findChildren<QWidget*>("token-w"))
        if (w->isVisible()) button = w;
    return button;
}

// Clicks `button` until `popup` has painted, each opening one sample; the first (which makes the entries)
// is counted apart.
void time_openings(benchmark::State& state, QWidget* button, QWidget* popup) {
    PaintCounter counter;
    popup->installEventFilter(&counter);
    bool first = true;
    for (auto _ : state) {
        const int before = counter.paints;
        const auto t0 = Clock::now();
        ui_test::click(button);
        until_painted(counter, before);
        const double ms = bench::ms_since(t0);
        state.SetIterationTime(ms / 1000.0);
        if (first) state.counters["first_ms"] = ms;
        first = false;
        popup->hide();
        ui_test::settle();
    }
    popup->removeEventFilter(&counter);
}

void TokenMenu2000Painted(benchmark::State& state) {
    Scene scene;
    QWidget* button = token_button_over_2000(scene);
    if (button == nullptr) {
        state.SkipWithError("no token button on W");
        return;
    }
    auto* list = button->findChild<inspector::TokenList*>("token-w-menu");
    time_openings(state, button, list);
    state.counters["entries"] = double(list->rows());
}
BENCHMARK(TokenMenu2000Painted)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);

// The same 2,000 entries as a stock QMenu of checkable actions in the kit's menu style (label, tab, value),
// made once and opened below a button by its click: what the token list stands in for.
void StockQMenu2000Painted(benchmark::State& state) {
    Scene scene;
    kit::install_menu_style();
    QWidget* token = token_button_over_2000(scene);
    if (token == nullptr) {
        state.SkipWithError("no token button on W");
        return;
    }
    auto* button = new QToolButton(token->parentWidget());
    button->setGeometry(token->geometry());
    button->show();
    token->hide();
    auto* menu = new QMenu(button);
    for (int i = 0; i < 2000; ++i) {
        QAction* action = menu->addAction("s" + QString::number(i) + '\t' + QString::number(i % 64) + "px");
        action->setCheckable(true);
    }
    menu->addSeparator();
    menu->addAction(QStringLiteral("Detach"))->setVisible(false);
    QObject::connect(button, &QToolButton::clicked, menu, [menu, button] { inspector::open_menu_below(*menu, *button); });
    time_openings(state, button, menu);
    state.counters["entries"] = double(menu->actions().size());
}
BENCHMARK(StockQMenu2000Painted)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);

void PickerDragEventRepainted(benchmark::State& state) {
    Scene scene;
    scene.editor->select({});
    ui_test::settle();
    auto* picker = scene.panel->findChild<controls::ColorPicker*>("color-picker");
    ui_test::click(picker);
    QWidget* square = picker->popup()->findChild<QWidget*>("color-square");
    PaintCounter counter;
    square->installEventFilter(&counter);
    ui_test::press(square, Qt::LeftButton, QPoint(10, 10));
    int x = 10;
    std::vector<double> samples;
    for (auto _ : state) {
        x = x >= 200 ? 11 : x + 1;
        const int before = counter.paints;
        const auto t0 = Clock::now();
        ui_test::hover(square, QPoint(x, 10 + x / 4));
        until_painted(counter, before);
        const double ms = bench::ms_since(t0);
        state.SetIterationTime(ms / 1000.0);
        samples.push_back(ms);
        ui_test::settle();
    }
    ui_test::release(square, Qt::LeftButton, QPoint(x, 10 + x / 4));
    state.counters["p95_ms"] = bench::percentile(samples, 0.95);
    state.counters["undo_steps"] = double(scene.editor->document.undo_steps().size());
}
BENCHMARK(PickerDragEventRepainted)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

// The same move on a picker that nobody listens to: what the picker's own drawing costs.
void LonePickerDragEventRepainted(benchmark::State& state) {
    ui_test::application();
    QWidget window;
    window.resize(200, 80);
    auto* picker = new controls::ColorPicker(QStringLiteral("color-picker"), &window);
    picker->set_color(kit::Hsla{0.6f, 0.5f, 0.5f, 1});
    window.show();
    ui_test::settle();
    ui_test::click(picker);
    QWidget* square = picker->popup()->findChild<QWidget*>("color-square");
    PaintCounter counter;
    square->installEventFilter(&counter);
    ui_test::press(square, Qt::LeftButton, QPoint(10, 10));
    int x = 10;
    for (auto _ : state) {
        x = x >= 200 ? 11 : x + 1;
        const int before = counter.paints;
        const auto t0 = Clock::now();
        ui_test::hover(square, QPoint(x, 10 + x / 4));
        until_painted(counter, before);
        state.SetIterationTime(bench::ms_since(t0) / 1000.0);
        ui_test::settle();
    }
    ui_test::release(square, Qt::LeftButton, QPoint(x, 10 + x / 4));
}
BENCHMARK(LonePickerDragEventRepainted)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

BENCHMARK(bench::input_floor)->Name("floor/click_to_repaint")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
