// The clipboard's HTML, 1 MB held by the real xclip on an X server: `read_html` (two xclip runs with their
// limits, polling and the markup) against the same two xclip commands spawned and read to the end by the
// plainest blocking code, in the same run. Without a DISPLAY the benchmark starts its own Xvfb.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/clipboard/linux_html.h"

extern char** environ;

namespace {

// An X server of the benchmark's own when none is given, ended with the program.
struct Display {
    pid_t server = 0;

    Display() {
        if (std::getenv("DISPLAY") != nullptr) return;
        int ends[2];
        if (::pipe(ends) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const std::string fd = std::to_string(ends[1]);
        std::vector<std::string> words = {"Xvfb", "-displayfd", fd, "-screen", "0", "640x480x24", "-nolisten", "tcp"};
        std::vector<char*> argv;
        for (std::string& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        if (posix_spawnp(&server, "Xvfb", &actions, nullptr, argv.data(), environ) != 0) server = 0;
        posix_spawn_file_actions_destroy(&actions);
        ::close(ends[1]);
        std::string number;
        char c = 0;
        while (::read(ends[0], &c, 1) == 1 && c != '\n') number += c;
        ::close(ends[0]);
        if (!number.empty()) setenv("DISPLAY", (":" + number).c_str(), 1);
    }
    ~Display() {
        if (server > 0) {
            ::kill(server, SIGTERM);
            ::waitpid(server, nullptr, 0);
        }
    }
};

Display& display() {
    static Display instance;
    return instance;
}

// xclip holds a 1 MB page of mixed-script text as "text/html".
bool hold_page() {
    display();
    std::string row = "<p>Grüße, 東京, ½ — naïve café ✓</p>\n";
    std::string page;
    while (page.size() < 1'000'000) page += row;
    const std::string path = "/tmp/olvik-clipboard-bench-" + std::to_string(::getpid()) + ".html";
    std::ofstream(path, std::ios::binary) << page;
    const std::string command = "xclip -selection clipboard -t text/html -i '" + path + "' >/dev/null 2>&1";
    const bool held = std::system(command.c_str()) == 0;
    std::remove(path.c_str());
    return held;
}

// A program's whole output, read with blocking reads until the pipe closes.
std::string plain_run(std::vector<std::string> words) {
    int ends[2];
    if (::pipe(ends) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
    posix_spawn_file_actions_addclose(&actions, ends[0]);
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const bool started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    ::close(ends[1]);
    std::string output;
    char buffer[65536];
    for (ssize_t got; started && (got = ::read(ends[0], buffer, sizeof buffer)) > 0;) output.append(buffer, got);
    ::close(ends[0]);
    if (started) ::waitpid(pid, nullptr, 0);
    return output;
}

void BM_ReadHtml1MB(benchmark::State& state) {
    if (!hold_page()) {
        state.SkipWithError("xclip could not hold the page");
        return;
    }
    unsetenv("WAYLAND_DISPLAY");
    for (auto _ : state) {
        std::optional<std::string> html = olvik::clipboard::read_html();
        if (!html || html->size() < 1'000'000) state.SkipWithError("no page came back");
        benchmark::DoNotOptimize(html);
    }
}
BENCHMARK(BM_ReadHtml1MB)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TwoXclipRunsByHand(benchmark::State& state) {
    if (!hold_page()) {
        state.SkipWithError("xclip could not hold the page");
        return;
    }
    for (auto _ : state) {
        std::string types = plain_run({"xclip", "-selection", "clipboard", "-target", "TARGETS", "-out"});
        std::string html = plain_run({"xclip", "-selection", "clipboard", "-target", "text/html", "-out"});
        if (html.size() < 1'000'000) state.SkipWithError("no page came back");
        benchmark::DoNotOptimize(types);
        benchmark::DoNotOptimize(html);
    }
}
BENCHMARK(BM_TwoXclipRunsByHand)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
