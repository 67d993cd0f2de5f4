// The window's menu button: the program's whole menu list (five menus, their 60 commands and 14
// separators) built into a fresh popup and shown with its first frame painted, from the click on the
// button in a 1440×900 offscreen window of the documents list (goal: under 10 ms), beside the input
// floor of the same run.
#include <QApplication>
#include <QMenu>

#include <benchmark/benchmark.h>

#include <chrono>

#include "app/actions/menu_bar.h"
#include "app/documents/app_actions.h"
#include "app/documents/list.h"
#include "app/kit/window_root.h"
#include "app/look/palette.h"
#include "app/shell/menu_button.h"
#include "environment.h"
#include "input.h"
#include "input_floor.h"
#include "window_probe.h"

namespace {

using namespace olvik;
using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void BM_MenuButtonClickToShownPopup(benchmark::State& state) {
    ui_test::application();
    const double floor = ui_test::median(ui_test::input_floor_samples(200));
    testing::bind_keys_once();
    palette::apply(kit::Mode::Light);
    actions::set_menus();
    documents::register_actions(QString());
    std::optional<documents::WindowEntry> entry = documents::open_window();
    if (!entry) {
        state.SkipWithError("no window");
        return;
    }
    ui_test::settle();
    std::size_t entries = 0;
    for (const actions::Menu& menu : actions::app_menus()) entries += menu.entries.size();
    QWidget* button = documents::root_of(entry->window)->findChild<QWidget*>("menu-button");
    std::vector<double> samples;
    for (auto _ : state) {
        for (int i = 0; i < 50; ++i) {
            const auto start = Clock::now();
            ui_test::click(button);
            auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (popup == nullptr) {
                state.SkipWithError("no popup opened");
                return;
            }
            popup->repaint();
            samples.push_back(ms_since(start));
            popup->close();
            ui_test::settle();
        }
        state.SetIterationTime(ui_test::median(samples) / 1000.0);
    }
    state.counters["median_ms"] = ui_test::median(samples);
    state.counters["floor_ms"] = floor;
    state.counters["entries"] = double(entries);
    documents::Documents::close_all();
}
BENCHMARK(BM_MenuButtonClickToShownPopup)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Building alone: the popup filled from the installed menus, not shown.
void BM_MenuButtonBuild(benchmark::State& state) {
    ui_test::application();
    testing::bind_keys_once();
    actions::set_menus();
    shell::MenuButton button(nullptr);
    for (auto _ : state) {
        QMenu popup;
        button.build(&popup);
        benchmark::DoNotOptimize(popup.actions().size());
    }
}
BENCHMARK(BM_MenuButtonBuild)->Unit(benchmark::kMicrosecond);

}  // namespace
