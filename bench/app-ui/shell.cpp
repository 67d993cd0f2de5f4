// The window's Shell in a 1440×900 offscreen window, beside the input floor measured in the same run:
//   - an editor notification that changes nothing shown, through the Shell of 20 tabs (goal: under 5 µs);
//   - a click on a tab to the end of its repaint as the front tab (goal: within 2× the floor);
//   - 50 tabs laid out again for a new width (goal: under 2 ms), and one pointer move of a drag over them
//     with its repaint (goal: within a 60 Hz frame, 16.7 ms);
//   - a warm start of a process to the first painted frame of its window (goal: under 400 ms): this
//     program run again, making the application, the palette, the key table and a documents-list window.
#include <QApplication>
#include <QProcess>
#include <QTest>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "app/actions/keymap.h"
#include "app/documents/list.h"
#include "app/editor/editor.h"
#include "app/kit/window_root.h"
#include "app/look/palette.h"
#include "app/shell/frame.h"
#include "app/shell/shell.h"
#include "app/shell/tab.h"
#include "environment.h"
#include "input.h"
#include "input_floor.h"

namespace {

using namespace olvik;
using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

class NoDocuments final : public shell::ShellDocuments {
  public:
    void set_active(kit::WindowRoot*) override {}
    void close_tab(kit::WindowRoot*, std::uint64_t) override {}
    void close_other_tabs(kit::WindowRoot*, std::uint64_t) override {}
    void rename(kit::WindowRoot*, std::uint64_t, std::string) override {}
    void reveal(kit::WindowRoot*, std::uint64_t) override {}
    bool request_window_close(kit::WindowRoot*) override { return false; }
    void close_window(kit::WindowRoot*) override {}
};

class PaintCounter : public QObject {
  public:
    int paints = 0;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

struct Window {
    std::unique_ptr<kit::WindowRoot> root;
    shell::Shell* shell = nullptr;
    std::vector<EditorHandle> editors;
};

Window shown_window(int tabs) {
    ui_test::application();
    palette::apply(kit::Mode::Light);
    Window window;
    window.root = std::make_unique<kit::WindowRoot>();
    window.shell = new shell::Shell(window.root.get(), std::make_shared<NoDocuments>());
    window.root->set_content(window.shell);
    window.root->resize(1440, 900);
    for (int i = 1; i <= tabs; ++i) {
        EditorHandle editor = Editor::create(EditorSetup{std::vector<std::string>{}});
        editor->name = "Design " + std::to_string(i);
        window.shell->add_document(std::uint64_t(i), editor);
        window.editors.push_back(std::move(editor));
    }
    window.root->show();
    (void)QTest::qWaitForWindowExposed(window.root.get());
    ui_test::settle();
    return window;
}

double floor_ms() {
    return ui_test::median(ui_test::input_floor_samples(200));
}

void BM_EditorNotificationThroughTheShell(benchmark::State& state) {
    Window window = shown_window(20);
    Editor& editor = *window.editors[7];
    const std::uint64_t renders = window.shell->renders();
    for (auto _ : state) editor.notify();
    if (window.shell->renders() != renders)
        state.SkipWithError("an unchanged notification rendered the Shell");
    ui_test::settle();
}
BENCHMARK(BM_EditorNotificationThroughTheShell)->Unit(benchmark::kMicrosecond);

void BM_TabClickToItsRepaint(benchmark::State& state) {
    const double floor = floor_ms();
    Window window = shown_window(20);
    std::vector<double> samples;
    for (auto _ : state) {
        for (int i = 0; i < 200; ++i) {
            // The first ten: twenty tabs of 96 px overflow the strip, and the last ones lie past its end.
            shell::TabView* tab = window.shell->frame()->tab_view(std::uint64_t(1 + i % 10));
            PaintCounter counter;
            tab->installEventFilter(&counter);
            const auto start = Clock::now();
            ui_test::click(tab);
            while (counter.paints == 0) QCoreApplication::processEvents();
            samples.push_back(ms_since(start));
            tab->removeEventFilter(&counter);
        }
        state.SetIterationTime(ui_test::median(samples) / 1000.0);
    }
    state.counters["median_ms"] = ui_test::median(samples);
    state.counters["floor_ms"] = floor;
    state.counters["x_floor"] = ui_test::median(samples) / floor;
}
BENCHMARK(BM_TabClickToItsRepaint)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_FiftyTabsLaidOutAgain(benchmark::State& state) {
    Window window = shown_window(50);
    shell::TabBar* bar = window.shell->frame()->tab_bar();
    int width = 1440;
    for (auto _ : state) {
        width = width == 1440 ? 1300 : 1440;
        bar->resize(width, bar->height());
        window.shell->notify();
    }
    ui_test::settle();
}
BENCHMARK(BM_FiftyTabsLaidOutAgain)->Unit(benchmark::kMicrosecond);

void BM_DragMoveOverFiftyTabs(benchmark::State& state) {
    Window window = shown_window(50);
    shell::TabView* dragged = window.shell->frame()->tab_view(1);
    ui_test::press(dragged);
    std::vector<double> samples;
    int step = 0;
    for (auto _ : state) {
        for (int i = 0; i < 200; ++i, ++step) {
            shell::TabView* over = window.shell->frame()->tab_view(std::uint64_t(2 + step % 12));
            const auto start = Clock::now();
            ui_test::hover(over, QPoint(10 + step % 40, 14));
            // What the move dirtied (the preview, the tab under it) is painted before the sample ends.
            ui_test::settle();
            samples.push_back(ms_since(start));
        }
        state.SetIterationTime(ui_test::median(samples) / 1000.0);
    }
    ui_test::release(dragged);
    state.counters["median_ms"] = ui_test::median(samples);
    state.counters["max_ms"] = *std::max_element(samples.begin(), samples.end());
}
BENCHMARK(BM_DragMoveOverFiftyTabs)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The child run of the start-up measure: a fresh process making what start-up makes before the first
// window's frame, then printing once that frame has been painted.
int first_frame_child() {
    ui_test::application();
    palette::apply();
    actions::bind_keys();
    const std::optional<documents::WindowEntry> window = documents::open_window();
    PaintCounter counter;
    qobject_cast<shell::Shell*>(window->tabs.data())->frame()->installEventFilter(&counter);
    while (counter.paints == 0) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    std::puts("frame");
    std::fflush(stdout);
    std::_Exit(0);
}

void BM_WarmStartToTheFirstWindowFrame(benchmark::State& state) {
    std::vector<double> samples;
    const QString program = QCoreApplication::applicationFilePath();
    for (auto _ : state) {
        for (int i = 0; i < 11; ++i) {
            QProcess child;
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert("OLVIK_BENCH_FIRST_FRAME", "1");
            child.setProcessEnvironment(environment);
            const auto start = Clock::now();
            child.start(program, {});
            child.waitForFinished(10000);
            const double took = ms_since(start);
            // The first run warms the caches.
            if (i > 0 && child.readAllStandardOutput().contains("frame")) samples.push_back(took);
        }
        if (samples.empty()) {
            state.SkipWithError("the child painted no frame");
            return;
        }
        state.SetIterationTime(ui_test::median(samples) / 1000.0);
    }
    state.counters["median_ms"] = ui_test::median(samples);
    state.counters["max_ms"] = *std::max_element(samples.begin(), samples.end());
}
BENCHMARK(BM_WarmStartToTheFirstWindowFrame)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (std::getenv("OLVIK_BENCH_FIRST_FRAME") != nullptr) return first_frame_child();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
