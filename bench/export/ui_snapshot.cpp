// The UI snapshot from start to exit: `olvik --ui-snapshot PAGE OUT --tab theme --select n3` on a page of
// 500 nodes, each run paired in the same iteration with `olvik --render PAGE OUT` of the same page, its
// peer: the row's time is the snapshot's; "render_ms" is the paired renders' mean and "over_render_ms"
// what the snapshot took beyond it. The "render" row is the peer alone.
//
// Targets: the snapshot under 1.5 s, and at most the render's time plus 0.9 s (the snapshot's fixed
// waits: 0.3 s and 0.2 s, and what the window's views take to settle).

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The page: a frame of 248 cards, each a box and its line of text, in a flex wrap (500 nodes with the
// page and the frame).
std::filesystem::path folder() {
    static const std::filesystem::path made = [] {
        auto dir =
            std::filesystem::temp_directory_path() / ("ui-snapshot-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        std::ostringstream html;
        html << "<!doctype html><html><body style=\"margin: 0; font-family: 'DejaVu Sans'\">"
                "<div style=\"display: flex; flex-wrap: wrap; gap: 8px; padding: 16px; width: 1408px\">";
        for (int i = 0; i < 249; ++i) {
            html << "<div style=\"width: " << 80 + i % 7 * 10
                 << "px; padding: 6px; border: 1px solid #888; "
                    "border-radius: 6px; background-color: #f0f0ea\"><p style=\"margin: 0; font-size: 13px\">"
                    "Card "
                 << i << "</p></div>";
        }
        html << "</div></body></html>";
        std::ofstream(dir / "page.html") << html.str();
        return dir;
    }();
    return made;
}

struct Run {
    double seconds = 0;
    int status = -1;
};

// Runs `argv` with its output streams closed, waiting for it.
Run run(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        std::freopen("/dev/null", "w", stdout);
        std::freopen("/dev/null", "w", stderr);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    Run result;
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::vector<std::string> render_command() {
    const auto dir = folder();
    return {OLVIK_PROGRAM, "--render", (dir / "page.html").string(), (dir / "render.png").string()};
}

std::vector<std::string> snapshot_command() {
    const auto dir = folder();
    return {OLVIK_PROGRAM,
            "--ui-snapshot",
            (dir / "page.html").string(),
            (dir / "snapshot.png").string(),
            "--tab",
            "theme",
            "--select",
            "n3"};
}

void BM_UiSnapshotBesideRender(benchmark::State& state) {
    double render_total = 0, snapshot_total = 0;
    std::int64_t pairs = 0;
    for (auto _ : state) {
        const Run render = run(render_command());
        const Run snapshot = run(snapshot_command());
        if (render.status != 0 || snapshot.status != 0) {
            state.SkipWithError("a run failed");
            return;
        }
        state.SetIterationTime(snapshot.seconds);
        render_total += render.seconds;
        snapshot_total += snapshot.seconds;
        ++pairs;
    }
    if (pairs == 0) return;
    state.counters["render_ms"] = render_total / double(pairs) * 1000;
    state.counters["over_render_ms"] = (snapshot_total - render_total) / double(pairs) * 1000;
}

void BM_Render(benchmark::State& state) {
    for (auto _ : state) {
        const Run render = run(render_command());
        if (render.status != 0) {
            state.SkipWithError("the render failed");
            return;
        }
        state.SetIterationTime(render.seconds);
    }
}

}  // namespace

BENCHMARK(BM_UiSnapshotBesideRender)
    ->Name("ui_snapshot")
    ->UseManualTime()
    ->Iterations(8)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Render)->Name("render")->UseManualTime()->Iterations(8)->Unit(benchmark::kMillisecond);
