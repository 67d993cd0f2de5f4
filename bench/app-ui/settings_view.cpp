// The Settings tab's view in a 1000×700 offscreen window, with the MCP server running and a key held:
//   - the view made and shown to the end of its first painted frame (goal: under 50 ms);
//   - one keystroke in the search box to the end of the repaint it causes (goal: under 8 ms);
//   - a change of the `Settings` global synced into the view, with no widget made (goal: under 2 ms).
#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "app/keys/installed.h"
#include "app/kit/settings_page.h"
#include "app/kit/window_root.h"
#include "app/look/palette.h"
#include "app/mcp_host/start.h"
#include "app/program/globals.h"
#include "app/settings/settings.h"
#include "app/settings_view/settings_view.h"
#include "environment.h"
#include "input.h"
#include "input_floor.h"

namespace {

using namespace olvik;
using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// One counter can watch many widgets, because the filter ignores which object the event was for.
// The count rises before the widget paints; the loops read it after processEvents returns.
class PaintCounter : public QObject {
  public:
    int paints = 0;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

void prepare() {
    static bool done = false;
    if (done) return;
    done = true;
    ui_test::application();
    palette::apply(kit::Mode::Light);
    keys::install_keyring(std::make_shared<keys::MemoryStore>());
    (void)keys::installed_keyring()->set("correct horse battery staple");
    Globals::of_app().set(Settings{});
    mcp_host::start_with(7331, false);
    ui_test::settle();
}

// A Shown must be kept for as long as its view is used, since the view sits in the window that
// root owns. Returning it moves the pointer, not the window.
struct Shown {
    std::unique_ptr<kit::WindowRoot> root;
    settings_view::SettingsView* view = nullptr;
};

Shown shown_view() {
    prepare();
    Shown shown;
    shown.root = std::make_unique<kit::WindowRoot>();
    shown.view = new settings_view::SettingsView;
    shown.root->set_content(shown.view);
    shown.root->resize(1000, 700);
    shown.root->show();
    // Qt gives a widget keyboard focus only in an active window, so the window is activated before
    // the search box asks for focus.
    shown.root->activateWindow();
    (void)QTest::qWaitForWindowExposed(shown.root.get());
    (void)QTest::qWaitForWindowActive(shown.root.get());
    ui_test::settle();
    return shown;
}

void BM_SettingsOpenedToItsFirstFrame(benchmark::State& state) {
    prepare();
    std::vector<double> samples;
    for (auto _ : state) {
        for (int i = 0; i < 30; ++i) {
            auto root = std::make_unique<kit::WindowRoot>();
            root->resize(1000, 700);
            // The empty window is shown and settled before the clock starts, which leaves its own
            // first paint out of the sample.
            root->show();
            (void)QTest::qWaitForWindowExposed(root.get());
            ui_test::settle();
            const auto start = Clock::now();
            auto* view = new settings_view::SettingsView;
            PaintCounter counter;
            // Installed before the view is placed and shown, so that its first paint cannot be
            // missed.
            view->widget()->installEventFilter(&counter);
            root->set_content(view);
            view->show();
            while (counter.paints == 0) QCoreApplication::processEvents();
            samples.push_back(ms_since(start));
            view->widget()->removeEventFilter(&counter);
        }
        // The 30 openings all fall in one benchmark iteration; their median goes in as seconds, so
        // 12 ms becomes 0.012.
        state.SetIterationTime(ui_test::median(samples) / 1000.0);
    }
    state.counters["median_ms"] = ui_test::median(samples);
    state.counters["max_ms"] = *std::max_element(samples.begin(), samples.end());
}
BENCHMARK(BM_SettingsOpenedToItsFirstFrame)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_SearchKeystrokeToItsRepaint(benchmark::State& state) {
    Shown shown = shown_view();
    // What a keystroke repaints: the field with its new text, and the results when they change.
    QWidget* content = shown.view;
    QLineEdit* field = shown.view->widget()->search_field();
    field->setFocus();
    std::vector<double> samples;
    const QString letters = "version";
    for (auto _ : state) {
        for (int i = 0; i < 140; ++i) {
            // The seven letters of the word are typed in turn, 20 times over. At i = 0, 7, 14 and
            // so on the search is reset first, untimed, so the letter v starts from an empty
            // search.
            if (i % letters.size() == 0) {
                shown.view->widget()->set_search({});
                ui_test::settle();
            }
            PaintCounter counter;
            content->installEventFilter(&counter);
            // Collected anew for each keystroke, as the results may have changed the widgets, and
            // before the clock starts, so the walk over them is not timed.
            for (QObject* child : content->findChildren<QWidget*>()) child->installEventFilter(&counter);
            const auto start = Clock::now();
            QTest::keyClick(field, letters.at(i % letters.size()).toLatin1());
            while (counter.paints == 0 && ms_since(start) < 2000) QCoreApplication::processEvents();
            // The wait above gives up after 2,000 ms, so a key that repaints nothing ends the
            // benchmark with an error instead of a hang.
            if (counter.paints == 0) {
                state.SkipWithError("a keystroke repainted nothing");
                return;
            }
            samples.push_back(ms_since(start));
            for (QObject* child : content->findChildren<QWidget*>()) child->removeEventFilter(&counter);
            content->removeEventFilter(&counter);
            // Paints still pending from this key are worked off here, so that they do not count
            // for the next one.
            ui_test::settle();
        }
        state.SetIterationTime(ui_test::median(samples) / 1000.0);
    }
    state.counters["median_ms"] = ui_test::median(samples);
    state.counters["max_ms"] = *std::max_element(samples.begin(), samples.end());
}
BENCHMARK(BM_SearchKeystrokeToItsRepaint)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_SettingsChangeSynced(benchmark::State& state) {
    Shown shown = shown_view();
    const std::uint64_t made = shown.view->widgets_made();
    bool on = false;
    for (auto _ : state) {
        // The value flips after each update, false, true, false, so from the second iteration on
        // the sync has a real change to carry.
        Settings::update([on](Preferences& preferences) { preferences.local_first = on; });
        on = !on;
        shown.view->sync();
    }
    // Compared after the loop, so the check costs no measured time; a single widget made by any of
    // the syncs fails the run.
    if (shown.view->widgets_made() != made) state.SkipWithError("a sync made widgets");
    ui_test::settle();
}
BENCHMARK(BM_SettingsChangeSynced)->Unit(benchmark::kMicrosecond);

}  // namespace
