// The first start's welcome: from the first window, already shown and painted (1440×900, offscreen,
// a documents-list window on Home), to the welcome's first painted frame over it: `Welcome::open` and
// the window's repaint (goal: under 100 ms, warm), the key step left out (a key is stored), as at a first
// start whose keyring already holds one; and with the key step's view made when it is entered.
#include <QApplication>

#include <benchmark/benchmark.h>

#include <chrono>

#include "app/documents/app_actions.h"
#include "app/documents/list.h"
#include "app/keys/installed.h"
#include "app/keys/keyring.h"
#include "app/kit/window_root.h"
#include "app/look/palette.h"
#include "app/onboarding/welcome.h"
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

void welcome_frames(benchmark::State& state, welcome::Step step, bool with_key) {
    ui_test::application();
    testing::bind_keys_once();
    palette::apply(kit::Mode::Light);
    auto store = std::make_shared<keys::MemoryStore>();
    if (with_key) (void)store->store("correct horse battery staple");
    keys::install_keyring(store);
    std::optional<documents::WindowEntry> entry = documents::open_window();
    if (!entry) {
        state.SkipWithError("no window");
        return;
    }
    kit::WindowRoot* window = documents::root_of(entry->window);
    ui_test::settle();
    window->repaint();
    std::vector<double> samples;
    for (auto _ : state) {
        for (int i = 0; i < 20; ++i) {
            const auto start = Clock::now();
            (void)welcome::Welcome::open(step, *window);
            window->repaint();
            samples.push_back(ms_since(start));
            kit::close_top_dialog(*window);
            ui_test::settle();
        }
        state.SetIterationTime(ui_test::median(samples) / 1000.0);
    }
    state.counters["median_ms"] = ui_test::median(samples);
    documents::Documents::close_all();
}

void BM_FirstWindowToWelcomeFrame(benchmark::State& state) {
    welcome_frames(state, welcome::Step::Intro, true);
}
BENCHMARK(BM_FirstWindowToWelcomeFrame)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_FirstWindowToWelcomeKeyStepFrame(benchmark::State& state) {
    welcome_frames(state, welcome::Step::Key, false);
}
BENCHMARK(BM_FirstWindowToWelcomeKeyStepFrame)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
