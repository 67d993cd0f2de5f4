#pragma once
// The peer side of a paired benchmark: a node script (headless Chromium, Babel, ...) times the same input
// as ours in the same run. The input goes into a scratch folder of this process, the script prints its
// figures (milliseconds, white-space separated) and the folder goes again.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace olvik::bench {

struct PeerScript {
    std::string_view script;                 // the node script
    std::string_view file = "page.html";     // the name the input is written under, its first argument
    std::string_view arguments = {};         // further arguments, as shell words
    std::string_view environment = {};       // assignments before the command, as "NODE_PATH='...'"
};

// The figures the script prints for `input`; none when it could not be run.
inline std::vector<double> peer_figures(const PeerScript& peer, std::string_view input) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("olvik-peer-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::filesystem::path file = dir / peer.file;
    std::ofstream(file, std::ios::binary) << input;
    std::string command;
    if (!peer.environment.empty()) command.append(peer.environment).append(" ");
    command += "node '" + std::string(peer.script) + "' '" + file.string() + "'";
    if (!peer.arguments.empty()) command.append(" ").append(peer.arguments);
    command += " > '" + (dir / "ms.txt").string() + "'";
    std::vector<double> figures;
    if (std::system(command.c_str()) == 0) {
        std::ifstream in(dir / "ms.txt");
        for (double figure; in >> figure;) figures.push_back(figure);
    }
    std::filesystem::remove_all(dir);
    return figures;
}

// The script's first figure; negative when it could not be run.
inline double peer_milliseconds(const PeerScript& peer, std::string_view input) {
    const std::vector<double> figures = peer_figures(peer, input);
    return figures.empty() ? -1 : figures.front();
}

// Every iteration of a manually timed benchmark takes the peer's `ms`; a negative figure skips it with `why`.
inline void report_peer_time(benchmark::State& state, double ms, const char* why = "Chromium could not be run") {
    if (ms < 0) {
        state.SkipWithError(why);
        return;
    }
    for (auto _ : state) state.SetIterationTime(ms / 1000.0);
}

}  // namespace olvik::bench
