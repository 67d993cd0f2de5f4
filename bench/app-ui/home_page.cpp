// The Home page in a 1440×900 offscreen window with 12 recent designs and 500 cloud designs:
//   - from making the page to its first painted frame (goal: under 30 ms), with the file-system calls the
//     UI thread made meanwhile counted (goal: none; the recent files are read in the background);
//   - a refresh with nothing changed, from the call to the background read's answer applied (goal: no
//     row rebuilt).
#include <QApplication>
#include <QTest>
#include <QThread>

#include <benchmark/benchmark.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdarg>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "app/account/mirror.h"
#include "app/cloud/cloud.h"
#include "app/documents/recent.h"
#include "app/program/globals.h"
#include "signed_in.h"
#include "app/home/start_page.h"
#include "app/kit/window_root.h"
#include "app/look/palette.h"
#include "environment.h"
#include "input.h"

namespace {

// Open from just before the page is made to its first paint, and shut otherwise. The flag and the
// count are atomic because the wrappers below run on whichever thread makes the call.
std::atomic<bool> counting{false};
std::atomic<long> ui_file_calls{0};
Qt::HANDLE ui_thread = nullptr;

void count_call() {
    if (counting && QThread::currentThreadId() == ui_thread) ++ui_file_calls;
}

}  // namespace

// The file-system calls of this process pass here first, so that those of the UI thread are counted.
extern "C" int stat(const char* path, struct stat* info) {
    count_call();
    // RTLD_NEXT finds the definition of the symbol that follows this one in the search order;
    // calling stat by name here would come back to this wrapper and recurse. The static keeps the
    // address, so the lookup runs once.
    static auto next = reinterpret_cast<int (*)(const char*, struct stat*)>(dlsym(RTLD_NEXT, "stat"));
    return next(path, info);
}
extern "C" int lstat(const char* path, struct stat* info) {
    count_call();
    static auto next = reinterpret_cast<int (*)(const char*, struct stat*)>(dlsym(RTLD_NEXT, "lstat"));
    return next(path, info);
}
extern "C" int statx(int dir, const char* path, int flags, unsigned mask, struct statx* info) {
    count_call();
    static auto next =
        reinterpret_cast<int (*)(int, const char*, int, unsigned, struct statx*)>(dlsym(RTLD_NEXT, "statx"));
    return next(dir, path, flags, mask, info);
}

namespace {

using namespace olvik;
using Clock = std::chrono::steady_clock;

// The flag goes up when the paint event arrives, before the widget handles it, but the waiting
// loop tests it after processEvents returns, when the event has been handled. Answering false lets
// the event go on to the widget.
class PaintWatch : public QObject {
  public:
    bool painted = false;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) painted = true;
        return false;
    }
};

// No file has a mirror, and open and remove return at once, so the 500 listed designs have no
// stored content behind them.
class NoStorage final : public cloud::CloudStorage {
  public:
    std::optional<std::string> mirror_file(const std::string&) const override { return std::nullopt; }
    void open(const cloud::RemoteFile&, std::shared_ptr<DocumentsSide>) override {}
    void remove(const cloud::RemoteFile&, std::shared_ptr<WindowSide>) override {}
};

// Runs its body once per process, since both benchmarks call it and share the globals. The calling
// thread becomes the one whose file calls are counted.
void install_globals() {
    static bool done = false;
    if (done) return;
    done = true;
    ui_test::application();
    ui_thread = QThread::currentThreadId();
    palette::apply(kit::Mode::Light);
    const std::filesystem::path folder = ui_test::run_folder() / "home-bench";
    std::filesystem::create_directories(folder);
    Recents recents;
    for (int i = 0; i < 12; ++i) {
        const std::filesystem::path path = folder / ("Design " + std::to_string(i) + ".olvik");
        std::ofstream(path) << "design";
        recents.paths.push_back(path.string());
    }
    Globals::of_app().set(std::move(recents));
    cloud::Cloud listing;
    listing.loaded = true;
    listing.storage = std::make_shared<NoStorage>();
    for (int i = 0; i < 500; ++i)
        listing.files.push_back(
            {"c" + std::to_string(i), "Cloud design " + std::to_string(i), "", 1, "2026-12-01T10:00:00Z"});
    testing::sign_in_as("bench");
    Globals::of_app().set(std::move(listing));
    ui_test::settle();
}

// Events must be processed while waiting, as the background answer is applied on this thread; the
// 200 µs sleep keeps the loop from spinning.
void wait_for(start::StartPage& page) {
    while (page.refreshing()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(200);
    }
}

void BM_FirstPaint(benchmark::State& state) {
    install_globals();
    long calls = 0;
    double made = 0;
    for (auto _ : state) {
        kit::WindowRoot root;
        root.resize(1440, 900);
        PaintWatch watch;
        // The count is cleared before the gate opens, and the gate opens before the constructor
        // runs, so calls made while building the page are included. The window itself is already
        // made and sized.
        ui_file_calls = 0;
        counting = true;
        const auto start = Clock::now();
        auto* page = new start::StartPage;
        made += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        root.set_content(page);
        page->installEventFilter(&watch);
        root.show();
        while (!watch.painted) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        counting = false;
        calls += ui_file_calls;
        // Lets the page's background read finish outside the measured time, before root goes out
        // of scope with the iteration.
        wait_for(*page);
        page->removeEventFilter(&watch);
    }
    // kAvgIterations divides the sum by the iterations: 40 calls over the 20 runs show as 2.
    state.counters["made_ms"] = benchmark::Counter(made, benchmark::Counter::kAvgIterations);
    state.counters["ui_file_calls"] = benchmark::Counter(double(calls), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_FirstPaint)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_RefreshWithNothingChanged(benchmark::State& state) {
    install_globals();
    kit::WindowRoot root;
    root.resize(1440, 900);
    auto* page = new start::StartPage;
    root.set_content(page);
    root.show();
    (void)QTest::qWaitForWindowExposed(&root);
    wait_for(*page);
    ui_test::settle();
    // Taken once the first fill is over, so the rows built for it are left out of the difference
    // below.
    const std::uint64_t built = page->rows_built();
    for (auto _ : state) {
        page->refresh();
        wait_for(*page);
    }
    // A total over all the iterations, not an average: 0 means that no refresh built a row.
    state.counters["rows_built"] = double(page->rows_built() - built);
    state.counters["rows"] = double(built);
}
BENCHMARK(BM_RefreshWithNothingChanged)->Unit(benchmark::kMicrosecond);

}  // namespace
