// The theme panel of a design with 600 tokens (250 colours, a fifth of them references to another colour;
// 350 of the other kinds) over a page of 10,000 layers that use them, shown in its workspace in a
// 1440×860 window. Targets: `ensure_synced` ≤ 10 ms when the tokens revision moved, ≤ 1 µs when it did
// not; the first list ≤ 16 ms; the list after a value edit ≤ 3 ms; the pickers' states ≤ 2 MB in all; a
// step of a picker's drag to its repainted swatch ≤ 16 ms.

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <QApplication>
#include <QTest>

#include <chrono>
#include <string>

#include "app/controls/color_picker.h"
#include "app/editor/editor.h"
#include "app/kit/window_root.h"
#include "app/panels/theme_panel.h"
#include "app/panels/theme_rows.h"
#include "app/workspace/workspace.h"
#include "design-core/ops/insert.h"
#include "design-core/ops/tokens.h"
#include "environment.h"
#include "input.h"

namespace {

using namespace olvik;
using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

const char* const OTHER_PREFIXES[] = {"--spacing-", "--radius-", "--text-", "--font-weight-", "--leading-",
                                      "--tracking-", "--shadow-", "--container-", "--opacity-"};
const char* const OTHER_VALUES[] = {"8px", "6px", "14px", "600", "1.5", "0.01em", "0 1px 2px #0000001A", "40rem", "50%"};

void fill(design_core::Document& document) {
    for (int i = 0; i < 250; ++i) {
        const std::string name = "--color-c" + std::to_string(i);
        char hex[8];
        std::snprintf(hex, sizeof hex, "#%02X%02X%02X", (i * 37) % 256, (i * 91) % 256, (i * 53) % 256);
        (void)design_core::ops::set_token(document, name,
                                          i % 5 == 4 ? "var(--color-c" + std::to_string(i - 1) + ")" : std::string(hex));
    }
    for (int i = 0; i < 350; ++i) {
        const int kind = i % 9;
        (void)design_core::ops::set_token(document, OTHER_PREFIXES[kind] + std::to_string(i), OTHER_VALUES[kind]);
    }
    std::string html;
    for (int frame = 0, n = 0; frame < 100; ++frame) {
        html += "<div style=\"padding: var(--spacing-" + std::to_string((frame * 9) % 350 / 9 * 9) + ")\">";
        for (int box = 0; box < 99; ++box, ++n)
            html += "<div style=\"width: 20px; height: 20px; background-color: var(--color-c" + std::to_string(n % 250) +
                    ")\"></div>";
        html += "</div>";
    }
    (void)design_core::ops::insert_html(document, std::nullopt, design_core::ops::InsertMode::Append, html,
                                        design_core::Point{0, 0});
}

struct Theme {
    bool started = (ui_test::application(), true);
    EditorHandle editor = Editor::create(EditorSetup{std::vector<std::string>{}});
    kit::WindowRoot window;
    workspace::Workspace* view = nullptr;
    Theme() {
        {
            Editor::Update update(*editor);
            fill(editor->document);
            editor->changed();
        }
        view = new workspace::Workspace(editor, &window);
        window.set_content(view);
        window.resize(1440, 860);
        window.show();
        (void)QTest::qWaitForWindowExposed(&window);
        view->choose_left_tab(workspace::LeftTab::Theme);
        ui_test::settle();
    }
    theme_panel::ThemePanel& panel() { return *view->theme_panel(); }
    // A token's value changed behind the panel's back (no event), so that the panel's part can be timed.
    void change_quietly(int step) {
        Editor::Update update(*editor);
        (void)design_core::ops::set_token(editor->document, "--spacing-9", std::to_string(4 + step % 40) + "px");
    }
};

Theme& theme() {
    static Theme* shared = new Theme;
    return *shared;
}

void BM_EnsureSyncedRevisionMoved(benchmark::State& state) {
    Theme& t = theme();
    int step = 0;
    for (auto _ : state) {
        t.change_quietly(++step);
        const auto start = Clock::now();
        t.panel().ensure_synced();
        state.SetIterationTime(seconds_since(start));
    }
    state.counters["tokens"] = double(t.panel().tokens().size());
    state.counters["pickers"] = double(t.panel().picker_count());
    state.counters["nodes"] = double(t.editor->document.all_in_order(t.editor->document.roots()).size());
}
BENCHMARK(BM_EnsureSyncedRevisionMoved)->Iterations(30)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_EnsureSyncedUnchanged(benchmark::State& state) {
    Theme& t = theme();
    t.panel().ensure_synced();
    const std::uint64_t syncs = t.panel().syncs();
    for (auto _ : state) t.panel().ensure_synced();
    state.counters["syncs"] = double(t.panel().syncs() - syncs);
}
BENCHMARK(BM_EnsureSyncedUnchanged)->Unit(benchmark::kNanosecond);

// A fresh panel shown in the window: its first synchronisation (usage, 250 pickers, 600 rows) and its first
// paint.
void BM_FirstList(benchmark::State& state) {
    Theme& t = theme();
    std::uint64_t rows = 0;
    double sync_part = 0;
    for (auto _ : state) {
        auto* host = new QWidget;
        host->resize(248, 800);
        auto* panel = new theme_panel::ThemePanel(t.editor, host);
        panel->resize(248, 800);
        host->show();
        (void)QTest::qWaitForWindowExposed(host);
        ui_test::settle();
        const auto start = Clock::now();
        panel->visible = true;
        panel->ensure_synced();
        sync_part += seconds_since(start);
        panel->repaint();
        state.SetIterationTime(seconds_since(start));
        rows = panel->list()->rows_made();
        delete host;
        ui_test::settle();
    }
    state.counters["rows"] = double(rows);
    state.counters["sync_and_rows_ms"] = sync_part * 1000 / double(state.iterations());
}
BENCHMARK(BM_FirstList)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

// The list rendered after a value edit (rows kept and updated in place), and the whole edit with it.
void BM_ListAfterValueEdit(benchmark::State& state) {
    Theme& t = theme();
    int step = 0;
    double whole = 0;
    const std::uint64_t made = t.panel().list()->rows_made();
    for (auto _ : state) {
        const auto edit = Clock::now();
        t.panel().set_value("--radius-1", std::to_string(2 + ++step % 20) + "px");
        whole += seconds_since(edit);
        const auto start = Clock::now();
        t.panel().render();
        t.panel().repaint();
        state.SetIterationTime(seconds_since(start));
    }
    state.counters["whole_edit_ms"] = whole * 1000 / double(state.iterations());
    state.counters["rows_made"] = double(t.panel().list()->rows_made() - made);
}
BENCHMARK(BM_ListAfterValueEdit)->Iterations(30)->UseManualTime()->Unit(benchmark::kMillisecond);

// The heap the 250 pickers take as the panel makes them (widget, its connection, its colour), popups closed.
void BM_PickerStates(benchmark::State& state) {
    ui_test::application();
    std::size_t bytes = 0;
    for (auto _ : state) {
        QWidget owner;
        const std::size_t before = mallinfo2().uordblks;
        for (int i = 0; i < 250; ++i) {
            auto* picker = new controls::ColorPicker(QStringLiteral("color-picker"), &owner);
            picker->hide();
            QObject::connect(picker, &controls::ColorPicker::changed, &owner, [i](std::optional<paint::Hsla>) { (void)i; });
            picker->set_color(paint::Hsla{float(i) / 250, 0.8f, 0.5f, 1});
        }
        bytes = mallinfo2().uordblks - before;
    }
    state.counters["bytes_all"] = double(bytes);
    state.counters["bytes_each"] = double(bytes) / 250;
}
BENCHMARK(BM_PickerStates)->Iterations(3)->Unit(benchmark::kMillisecond);

// One step of a drag in a colour token's popup: the pointer moves on the square, the token is written
// through the editor, the panel synchronises and the swatch repaints.
void BM_PickerStepToSwatch(benchmark::State& state) {
    Theme& t = theme();
    controls::ColorPicker* picker = t.panel().picker("--color-c0");
    picker->open_popup();
    ui_test::settle();
    QWidget* square = picker->popup()->findChild<QWidget*>("color-square");
    ui_test::press(square, Qt::LeftButton, QPoint(10, 40));
    int x = 10;
    for (auto _ : state) {
        x = x >= 200 ? 10 : x + 3;
        const auto start = Clock::now();
        ui_test::hover(square, QPoint(x, 40));
        picker->repaint();
        state.SetIterationTime(seconds_since(start));
    }
    ui_test::release(square, Qt::LeftButton, QPoint(x, 40));
    picker->close_popup();
    ui_test::settle();
    state.counters["undo_steps"] = double(t.editor->document.undo_steps().size());
}
BENCHMARK(BM_PickerStepToSwatch)->Iterations(60)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
