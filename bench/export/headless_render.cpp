// A headless render run from start to exit: `olvik --render PAGE OUT --boxes BOXES` on a page of 200
// elements, its wall time and peak resident memory, beside `chromium --headless --screenshot` of the same
// page in this run (the "chromium/" row). The time to the start callback is the run on a design that
// does not exist, which ends right after it.
//
// Targets: the render run at most Chromium's time and under 0.7 s; resident memory under 400 MB. Two
// more rows time the wait for pictures: a page whose picture answers at once is done 0.30 to 0.45 s after
// start-up; one whose picture never answers is rendered without it after 10.3 to 10.6 s.

#include <benchmark/benchmark.h>

#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::filesystem::path folder() {
    static const std::filesystem::path made = [] {
        auto dir = std::filesystem::temp_directory_path() / ("headless-render-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        std::ostringstream html;
        html << "<!doctype html><html><body style=\"margin: 0; font-family: 'DejaVu Sans'\">"
                "<div style=\"display: flex; flex-wrap: wrap; gap: 8px; padding: 16px; width: 1408px\">";
        for (int i = 0; i < 100; ++i) {
            html << "<div style=\"width: " << 80 + i % 7 * 10 << "px; padding: 6px; border: 1px solid #888; "
                    "border-radius: 6px; background-color: #f0f0ea\"><p style=\"margin: 0; font-size: 13px\">"
                    "Card "
                 << i << " with a line of text</p></div>";
        }
        html << "</div></body></html>";
        std::ofstream(dir / "page.html") << html.str();
        return dir;
    }();
    return made;
}

struct Run {
    double seconds = 0;
    long peak_kb = 0;
    int status = -1;
};

// Runs `argv` with its output streams closed, waiting for it: wall time and its peak resident memory.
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
    Run result;
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    result.peak_kb = usage.ru_maxrss;
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

void report(benchmark::State& state, const std::vector<std::string>& argv) {
    long peak = 0;
    for (auto _ : state) {
        const Run r = run(argv);
        state.SetIterationTime(r.seconds);
        peak = std::max(peak, r.peak_kb);
    }
    state.counters["peak_MB"] = double(peak) / 1024;
}

void BM_RenderRunWithBoxes(benchmark::State& state) {
    const auto dir = folder();
    report(state, {OLVIK_PROGRAM, "--render", (dir / "page.html").string(), (dir / "out.png").string(), "--boxes",
                   (dir / "boxes.json").string()});
}

void BM_ToTheStartCallback(benchmark::State& state) {
    const auto dir = folder();
    report(state, {OLVIK_PROGRAM, "--render", (dir / "missing.html").string(), (dir / "out.png").string()});
}

// A page of one picture: a file beside it, or an address where a server takes the connection and never
// answers.
std::filesystem::path picture_page(const std::string& name, const std::string& src) {
    const auto dir = folder();
    std::ofstream(dir / "picture.svg") << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" height=\"40\">"
                                          "<rect width=\"40\" height=\"40\" fill=\"teal\"/></svg>";
    std::ofstream(dir / name) << "<!doctype html><body style=\"margin: 0\"><div style=\"width: 200px; height: 100px\">"
                                 "<img src=\"" << src << "\" style=\"width: 40px; height: 40px\"></div></body>";
    return dir / name;
}

void BM_RenderRunWithPictureAtOnce(benchmark::State& state) {
    const auto page = picture_page("picture-at-once.html", "picture.svg");
    report(state, {OLVIK_PROGRAM, "--render", page.string(), (folder() / "picture.png").string()});
}

void BM_RenderRunWithPictureThatNeverAnswers(benchmark::State& state) {
    const int server = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (server < 0 || ::bind(server, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(server, 16) != 0 ||
        ::getsockname(server, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        state.SkipWithError("no loopback socket");
        return;
    }
    const std::string src = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/never.png";
    const auto page = picture_page("picture-never.html", src);
    report(state, {OLVIK_PROGRAM, "--render", page.string(), (folder() / "never.png").string()});
    ::close(server);
}

void BM_ChromiumScreenshot(benchmark::State& state) {
    const auto dir = folder();
    report(state, {"/usr/bin/chromium", "--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
                   "--disable-background-networking", "--disable-component-update", "--disable-sync",
                   "--window-size=1440,900", "--screenshot=" + (dir / "chromium.png").string(),
                   "file://" + (dir / "page.html").string()});
}

}  // namespace

BENCHMARK(BM_RenderRunWithBoxes)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToTheStartCallback)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderRunWithPictureAtOnce)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderRunWithPictureThatNeverAnswers)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChromiumScreenshot)->Name("chromium/headless_screenshot")->UseManualTime()->Iterations(5)
    ->Unit(benchmark::kMillisecond);
